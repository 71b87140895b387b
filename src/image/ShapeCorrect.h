// CShapeCorrect: straightens a quadrilateral of an image (a page or card photographed at an angle) into an
// upright rectangle of its bounding size, following the vanishing points of its opposite edges.
#pragma once

#include "image/RawImage.h"

class CShapeCorrect
{
public:
    explicit CShapeCorrect(CRawImage* source) : m_pSource(source) {}

    // Corners in the order top-left, top-right, bottom-right, bottom-left; the mode is kept but not consulted.
    void SetParams(int mode, tagPOINT topLeft, tagPOINT topRight, tagPOINT bottomRight, tagPOINT bottomLeft);

    // 1 on success; 0 (and target unloaded) for a source that is not 8- or 24-bit or corners out of order.
    int ProcessTo(CRawImage& target);
    // The correction from a copy of the source back into the source; the answer of ProcessTo, so corners out of
    // order report 0 (and leave the source unloaded).
    int Process();

    // Meeting point of the lines a1-a2 and b1-b2. 0 when they are within 1 degree of parallel, when both are
    // vertical or both horizontal within tolerance, or when the point lies beyond +-2^30.
    static int IntersectionD(tagDPOINT& out, tagDPOINT a1, tagDPOINT a2, tagDPOINT b1, tagDPOINT b2, int tolerance);
    static int Intersection(tagPOINT& out, tagPOINT a1, tagPOINT a2, tagPOINT b1, tagPOINT b2, int tolerance);
    // Direction of the line through two points in degrees, atan(dy / dx) * 180 / pi.
    static double calculRotateAngD(tagDPOINT a, tagDPOINT b);
    static float calculRotateAng(tagPOINT a, tagPOINT b);

private:
    int Fallback(CRawImage& target);

    CRawImage* m_pSource = nullptr;
    int m_nMode = 0;
    tagPOINT m_pt[4];
};
