// CEraseBlackBorder: removes the dark margins that scanning leaves around a 1-bit page. In place it fits a straight
// edge to each side's border with a Hough accumulator and clears beyond it, erases components stuck to the edges
// and clears heavy bands near the corners and strips at the sides; into a target it keeps the largest frame around
// the page whose outline is nearly white.
#pragma once

#include "image/ImageProcessor.h"

class CEraseBlackBorder : public CImageProcessor
{
public:
    // Sides of the page.
    enum {
        kTop = 0,
        kRight = 1,
        kBottom = 2,
        kLeft = 3,
    };

    explicit CEraseBlackBorder(CRawImage* source);

    // 1-bit sources only (else 0): nothing on a blank page, else the four edge fits, the stripe erasure and the
    // corner and side bands; returns 1.
    int Process() override;
    // 1-bit sources only (else 0): the target receives the source inside the first nearly white frame; returns 1.
    int ProcessTo(CRawImage* target) override;
    // Fits the border edge of one side and clears beyond it; 0 when too few border points agree on a line.
    int EraseHugeBlackEdge(int side);
    // Clears the outside of the line of one side given by its two end coordinates.
    int Erase(int side, int first, int second);
    // Erases the components close to the fitted edges or spanning the whole page.
    int EraseStripeBlackEdge();
    // Clears heavy bands in the corners and dark byte columns at the left and right.
    int EraseBlackEdge();
    // Clears the corner blocks of a fortieth of the width and height.
    int EraseCorner();
    // Whether the rectangle lies within distance of the stored edge of a side.
    int RcCloseToEdge(tagRECT rect, int side, int distance);

    // The stored edges: the top and bottom lines as y at x = 0 and at x = width - 1, the right and left lines as x at
    // y = 0 and at y = height - 1.
    int m_nTop[2] = {0, 0};
    int m_nRight[2] = {0, 0};
    int m_nBottom[2] = {0, 0};
    int m_nLeft[2] = {0, 0};

private:
    int* Line(int side);
    void ClearFrom(int row, int x);
    void ClearBefore(int row, int x);
};
