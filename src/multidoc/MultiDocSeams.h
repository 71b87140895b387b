// What the multi-document cropper needs of the image-analysis service: its frame-line detectors, its orientation
// judge, the real-time corner search of a private service object and the card-side check. The cropper holds each
// by pointer; the service binds its own behind them (service/ImageProcessBindings.h). Without a line source no
// line is found; without services nothing is turned, the big-angle search finds nothing and no crop passes the
// side check.
#pragma once

#include "image/RawImage.h"
#include "ipservice/LiineInfo.h"

#include "image/RawImage.h"

#include <vector>

class ICGLineSource
{
public:
    virtual ~ICGLineSource() = default;
    // LSD frame lines of an 8-bit image (on a copy resized by scale unless it is 1): both lists emptied, roughly
    // horizontal lines into the first sorted by start y, roughly vertical ones into the second sorted by start x,
    // end points in the given image's coordinates; 0.
    virtual int qzlsdFrameLineForCG(unsigned char** rows, int width, int height, double scale,
                                    std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical) = 0;
    // Edge Drawing lines of an identity-card image at the scale with the two limits: both lists emptied, 0 for an
    // empty image, else 1.
    virtual int qzDetectLinesBaseED4ID(CRawImage& image, double scale, int a, int b,
                                       std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical) = 0;
};

class ICGServices
{
public:
    virtual ~ICGServices() = default;
    // The Rotate option (1 to 3) that turns the document of an 8-bit grey and a 1-bit binary image upright, 0 when
    // it is upright or undecided; the upright test recognises with the sub type.
    virtual int CheckDirect2017(CRawImage grey, CRawImage binary, bool flag, int subType) = 0;
    // The real-time corner search of a clean service object, set for a general document of width x height with
    // the sharpness threshold 20, over the photo: its outcome (above 0 found) and, when found, the corners
    // x1, y1 .. x4, y4 (top-left, top-right, bottom-left, bottom-right) in the photo's pixels.
    virtual int RTFindFourConers(const CRawImage& photo, int width, int height, int corners[8]) = 0;
    // The card-side check of one rectified card (side 4 front, 5 back): 1 when confirmed.
    virtual int ExclusiveCard(CRawImage image, int side) = 0;
};

// What the cropper needs of the card auto-crop: the text-region estimate of a vehicle licence's back page. The
// cropper holds one by pointer; without one no estimate is made.
class ICGBackEstimator
{
public:
    virtual ~ICGBackEstimator() = default;
    // The back page's rectangle in grey from the text-line rectangles; 1 when estimated, 0 (rect unchanged) when
    // the image or the list is empty.
    virtual int AutoCalVLCardBackRect(CRawImage& grey, std::vector<tagRECT>& rects, tagRECT& rect) = 0;
};
