// CConfirmSideByID: checks a card region of a preview frame by its 18-character ID-number line. The line is
// looked for in the lower part of the region (or, with m_bTryFlip, in the upper part of a card lying upside
// down); the card's rectangle is derived from the line's position and character size, the text skew is measured,
// and the region counts as a level card when that rectangle agrees with it.
//
// Skew comes out in radians (positive when the text rises to the right). The corner form writes its four corners
// clockwise from the top-left (TL, TR, BR, BL), the order its caller reads; ClockwiseToCornerOrder of
// cardcrop/CardConventions.h gives the finders' order.
#pragma once

#include "image/RawImage.h"

#include <vector>

class CConfirmSideByID
{
public:
    // 0 no ID-number line; 1 found but too skewed or not matching the region; 2 confirmed.
    int ConfirmSide(CRawImage& grey, tagRECT region, int divisor, tagRECT& card, float& skew, bool& flipped,
                    bool useRegion);
    // 1 confirmed with the corners written (x, y pairs, clockwise from the top-left), else 0.
    int ConfirmSide(CRawImage& grey, tagRECT region, int corners[4][2], int divisor, float& skew);

    void CalIDPos(const std::vector<tagRECT>& boxes, std::vector<tagRECT>& run, int mode);
    static int CalIDRegionElem(const std::vector<tagRECT>& boxes, int& maxHeight, int& maxWidth, int& meanWidth,
                               int& meanHeight);
    static void ResizeRegionByID(const std::vector<tagRECT>& run, int W, int H, tagRECT& card, bool flipped);
    static void CalAngle(const std::vector<tagRECT>& run, float& skew);

    static bool CompareLeft(const tagRECT& a, const tagRECT& b) { return a.left < b.left; }
    static bool CompareRight(const tagRECT& a, const tagRECT& b) { return a.right > b.right; }
    static bool CompareTop(const tagRECT& a, const tagRECT& b) { return a.top < b.top; }

    float m_fMaxSkew = 3.0f;
    bool m_bTryFlip = false;

    // Character boxes of a strip of the image, halved by reduction or by scaling, in image coordinates.
    static std::vector<tagRECT> StripBoxes(CRawImage& grey, const tagRECT& strip, bool scaleHalf);
};
