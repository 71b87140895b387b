// What the multi-document cropper needs of the image-analysis service's frame-line detector. The cropper holds
// one by pointer; the service binds its detector behind it. Without one no line is found.
#pragma once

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
