// IFrameLineSource: what the card finders need of the card frame-line detector. The finders hold one by pointer
// and call it with the detector's own names and argument orders; the image-analysis service supplies the detector
// behind it.
#pragma once

#include "image/RawImage.h"
#include "ipservice/LiineInfo.h"

#include <vector>

class IFrameLineSource
{
public:
    virtual ~IFrameLineSource() = default;

    // Straight lines of a frame: both lists cleared, lines at 45..135 degrees into the first (tag 2), the others
    // into the second (tag 1), coordinates of the given image; non-zero only when both lists are non-empty.
    virtual int RTqzDetectCardLineBaseRNFALines(CRawImage& image, std::vector<LIINE_INFO>& vertical,
                                                std::vector<LIINE_INFO>& horizontal) = 0;
    // Edge Drawing lines of the whole image at a scale with the two limits: horizontal into the first list,
    // vertical into the second; 0 for an empty image, 1 when either list is non-empty.
    virtual int qzDetectLinesBaseEDNew(CRawImage& grey, double scale, int a, int b, std::vector<LIINE_INFO>& horizontal,
                                       std::vector<LIINE_INFO>& vertical) = 0;
    // The crossing of the line through p1, p2 with the line through p3, p4, each coordinate in double rounded by
    // adding 0.5 and truncating; (-1, -1) for parallel lines.
    virtual tagPOINT qzgetCrossPoint(tagPOINT p1, tagPOINT p2, tagPOINT p3, tagPOINT p4) = 0;
    // LSD frame lines of an 8-bit image given by its rows, found at a zoom and mapped back: near-level lines into
    // the first list sorted by start y, near-upright ones into the second sorted by start x; returns 0. A source
    // without the LSD detector finds no line.
    virtual int qzlsdFrameLine(unsigned char** rows, int width, int height, double scale,
                               std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical)
    {
        (void)rows;
        (void)width;
        (void)height;
        (void)scale;
        horizontal.clear();
        vertical.clear();
        return 0;
    }
    // The rectangle the frame lines of a business card enclose, with a tolerance: rect holds the preset frame on
    // entry and comes back unchanged when either list is empty. A source without that search leaves it.
    virtual void qzGetBusinessCardRegion(std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical,
                                         int tolerance, tagRECT& rect)
    {
        (void)horizontal;
        (void)vertical;
        (void)tolerance;
        (void)rect;
    }
    // Lines of the four edges of a card inside region, sought between the inner and outer windows at a zoom: lists
    // left, top, right, bottom; found[i] set for each edge that has lines. A source without that search finds none.
    virtual int qzDetectCardLineBaseLSDFourEdge(CRawImage& image, tagRECT region, tagRECT inner, tagRECT outer,
                                                double scale, std::vector<LIINE_INFO>& left,
                                                std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& right,
                                                std::vector<LIINE_INFO>& bottom, int* found, bool allRequired)
    {
        (void)image;
        (void)region;
        (void)inner;
        (void)outer;
        (void)scale;
        (void)found;
        (void)allRequired;
        left.clear();
        top.clear();
        right.clear();
        bottom.clear();
        return 0;
    }
    // The offset scale s of the four-edge searches' bands (below 1 refused: 0, else 1).
    virtual int setXY_offScale(int scale)
    {
        (void)scale;
        return 0;
    }
    // The RNFA lines in each edge's band around roi (band reach w / s outwards, w / (s - 2) inwards), as lists
    // left, top, right, bottom; 1 with the four flags set when all four lists are filled, else 0. A source without
    // the four-edge searches finds no line.
    virtual int qzDetectCardLineBaseRNFALines(CRawImage& image, tagRECT roi, std::vector<LIINE_INFO>& left,
                                              std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& right,
                                              std::vector<LIINE_INFO>& bottom, int* edgeFlags)
    {
        (void)image;
        (void)roi;
        (void)edgeFlags;
        left.clear(), top.clear(), right.clear(), bottom.clear();
        return 0;
    }
    // Edge Drawing lines of a card's four edges in the image, sought between the inner and outer windows around
    // region at a scale: lists left, top, right, bottom and a flag per edge found; 1 when all four were found. A
    // source without that search finds none.
    virtual int qzDetectCardLineBaseEDRegions(CRawImage& image, tagRECT region, tagRECT inner, tagRECT outer,
                                              double scale, std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top,
                                              std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& bottom,
                                              int* edgeFlags)
    {
        (void)image;
        (void)region;
        (void)inner;
        (void)outer;
        (void)scale;
        (void)edgeFlags;
        left.clear(), top.clear(), right.clear(), bottom.clear();
        return 0;
    }
    // One Edge Drawing line per edge band of an 8-bit image given by its rows, in the order left, top, right,
    // bottom; 0 at the first edge without a line, 1 when all four were found.
    virtual int qzDetectCardLineBaseED(unsigned char** rows, int width, int height, tagRECT roi, double param,
                                       std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top,
                                       std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& bottom, int* edgeFlags)
    {
        (void)rows;
        (void)width;
        (void)height;
        (void)roi;
        (void)param;
        (void)edgeFlags;
        left.clear(), top.clear(), right.clear(), bottom.clear();
        return 0;
    }
};
