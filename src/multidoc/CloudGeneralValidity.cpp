// Four-line candidate validity: whether four boundary lines can outline a document, with the measures the
// selectors score.
#include "multidoc/CloudGeneral.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace cardcrop;

namespace {

int Mid(int a, int b)
{
    return (a + b) / 2;
}

// max / min of two side lengths as float; a zero side gives an unbounded ratio.
float SideRatio(int a, int b)
{
    const int lo = std::min(a, b);
    if (lo <= 0) {
        return HUGE_VALF;
    }
    return static_cast<float>(static_cast<double>(std::max(a, b)) / lo);
}

} // namespace

CCardGeometry CCloudGeneral::Geometry() const
{
    return CCardGeometry(SettingsFor(CardGeometryKind::kCloudGeneral, m_nWorkWidth, m_nWorkHeight));
}

// The middle of each side line lies between the two lines across it.
bool CCloudGeneral::CheckLinePosition(const FOUR_LIINES& outline)
{
    const LIINE_INFO& l = outline.lines[kSideLeft];
    const LIINE_INFO& r = outline.lines[kSideRight];
    const LIINE_INFO& t = outline.lines[kSideTop];
    const LIINE_INFO& b = outline.lines[kSideBottom];
    const int xLo = std::min(l.ptStart.x, l.ptEnd.x);
    const int xHi = std::max(r.ptStart.x, r.ptEnd.x);
    const int yLo = std::min(t.ptStart.y, t.ptEnd.y);
    const int yHi = std::max(b.ptStart.y, b.ptEnd.y);
    auto within = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
    return within(Mid(t.ptStart.x, t.ptEnd.x), xLo, xHi) && within(Mid(b.ptStart.x, b.ptEnd.x), xLo, xHi) &&
           within(Mid(l.ptStart.y, l.ptEnd.y), yLo, yHi) && within(Mid(r.ptStart.y, r.ptEnd.y), yLo, yHi);
}

// Closure, opposite sides, corner angles (and for the slanted test the line positions), separations, aspect ratio,
// then the measures and the trimming of line ends beyond their corners.
bool CCloudGeneral::CheckSkeleton(FOUR_LIINES& outline, float sideLimit, float ratioTolerance, bool positionTest,
                                  bool landscapeOnly, FOUR_POINTS& c)
{
    if (!Geometry().CheckClosedRect(outline, c)) {
        return false;
    }
    const int dL = qzgetDistance(c.ptLT, c.ptLB);
    const int dR = qzgetDistance(c.ptRT, c.ptRB);
    const int dT = qzgetDistance(c.ptLT, c.ptRT);
    const int dB = qzgetDistance(c.ptLB, c.ptRB);
    if (SideRatio(dL, dR) > sideLimit || SideRatio(dT, dB) > sideLimit) {
        return false;
    }
    if (!CheckAngle(c)) {
        return false;
    }
    if (positionTest && !CheckLinePosition(outline)) {
        return false;
    }
    LIINE_INFO& L = outline.lines[kSideLeft];
    LIINE_INFO& R = outline.lines[kSideRight];
    LIINE_INFO& T = outline.lines[kSideTop];
    LIINE_INFO& B = outline.lines[kSideBottom];
    // Distance from the middle of the shorter line of a pair to the longer one (the first when equal).
    auto separation = [](const LIINE_INFO& first, const LIINE_INFO& second) {
        const bool firstShorter = first.nLength <= second.nLength;
        const LIINE_INFO& shorter = firstShorter ? first : second;
        const LIINE_INFO& longer = firstShorter ? second : first;
        const tagPOINT mid{Mid(shorter.ptStart.x, shorter.ptEnd.x), Mid(shorter.ptStart.y, shorter.ptEnd.y)};
        return qzgetDistancePoint2Line(longer.ptStart, longer.ptEnd, mid);
    };
    const int h = separation(T, B);
    const int w = separation(L, R);
    const bool landscape = w >= h;
    if (landscapeOnly && !landscape) {
        return false;
    }
    if (m_bDstRatio) {
        const int num = landscape ? w : h;
        const int den = landscape ? h : w;
        if (den <= 0) {
            return false;
        }
        const float r = static_cast<float>(static_cast<double>(num) / den);
        outline.fRatioDiff = std::fabs(m_fDstRatio - r);
        if (outline.fRatioDiff > ratioTolerance) {
            return false;
        }
    }
    outline.nPerimeter = dL + dR + dT + dB;
    c.bLandscape = landscape ? 1 : 0;
    outline.corners = c;
    outline.rcBound = {std::min(c.ptLT.x, c.ptLB.x), std::min(c.ptLT.y, c.ptRT.y), std::max(c.ptRT.x, c.ptRB.x),
                       std::min(c.ptLB.y, c.ptRB.y)};
    if (T.ptStart.x < c.ptLT.x) {
        T.ptStart = c.ptLT;
    }
    if (T.ptEnd.x > c.ptRT.x) {
        T.ptEnd = c.ptRT;
    }
    if (B.ptStart.x < c.ptLB.x) {
        B.ptStart = c.ptLB;
    }
    if (B.ptEnd.x > c.ptRB.x) {
        B.ptEnd = c.ptRB;
    }
    if (L.ptStart.y < c.ptLT.y) {
        L.ptStart = c.ptLT;
    }
    if (L.ptEnd.y > c.ptLB.y) {
        L.ptEnd = c.ptLB;
    }
    if (R.ptStart.y < c.ptRT.y) {
        R.ptStart = c.ptRT;
    }
    if (R.ptEnd.y > c.ptRB.y) {
        R.ptEnd = c.ptRB;
    }
    outline.nLineLenSum = qzgetDistance(L.ptStart, L.ptEnd) + qzgetDistance(R.ptStart, R.ptEnd) +
                          qzgetDistance(T.ptStart, T.ptEnd) + qzgetDistance(B.ptStart, B.ptEnd);
    return true;
}

// The fullest test: also the share of the perimeter covered by the lines and the share of text inside.
bool CCloudGeneral::Check4LinesValidNew(FOUR_LIINES& outline, const std::vector<tagPOINT>& textPoints,
                                        bool positionTest, int minCovered, int minText)
{
    if (positionTest && !CheckLinePosition(outline)) {
        return false;
    }
    FOUR_POINTS corners{};
    if (!CheckSkeleton(outline, 1.4f, 0.4f, false, false, corners)) {
        return false;
    }
    if (outline.nPerimeter <= 0) {
        return false;
    }
    const int covered = outline.nLineLenSum * 100 / outline.nPerimeter;
    if (covered > 100 || covered < minCovered) {
        return false;
    }
    if (IsImgRectSmall(corners)) {
        return false;
    }
    outline.nTextInPercent = 0;
    if (!textPoints.empty()) {
        const int inside = GetNumOfInRect(outline, textPoints);
        outline.nTextInPercent =
            static_cast<int>(static_cast<long long>(inside) * 100 / static_cast<long long>(textPoints.size()));
    }
    return outline.nTextInPercent >= minText;
}

bool CCloudGeneral::SlantCheck4LinesValid(FOUR_LIINES& outline)
{
    FOUR_POINTS corners{};
    return CheckSkeleton(outline, 1.4f, 0.4f, true, false, corners) && !IsImgRectSmall(corners);
}

// The strict test: tighter side and ratio limits, landscape outlines only.
bool CCloudGeneral::Check4LinesValid(FOUR_LIINES& outline)
{
    FOUR_POINTS corners{};
    return CheckSkeleton(outline, 1.2f, 0.3f, false, true, corners) && !IsImgRectSmall(corners);
}

bool CCloudGeneral::CheckAngle(FOUR_POINTS c)
{
    const int angles[4] = {
        GetLine2LineAngle(c.ptLT, c.ptRT, c.ptLT, c.ptLB),
        GetLine2LineAngle(c.ptLT, c.ptRT, c.ptRT, c.ptRB),
        GetLine2LineAngle(c.ptLB, c.ptRB, c.ptLT, c.ptLB),
        GetLine2LineAngle(c.ptLB, c.ptRB, c.ptRT, c.ptRB),
    };
    for (int a : angles) {
        if (a <= 59 || a >= 121) {
            return false;
        }
    }
    return true;
}

// True when the outline covers 15 % of the work image or less.
bool CCloudGeneral::IsImgRectSmall(FOUR_POINTS& c)
{
    const int h = Mid(qzgetDistancePoint2Line(c.ptLB, c.ptRB, c.ptLT), qzgetDistancePoint2Line(c.ptLB, c.ptRB, c.ptRT));
    const int w = Mid(qzgetDistancePoint2Line(c.ptRT, c.ptRB, c.ptLT), qzgetDistancePoint2Line(c.ptRT, c.ptRB, c.ptLB));
    const double image = static_cast<double>(m_nWorkWidth) * m_nWorkHeight;
    if (image <= 0) {
        return true;
    }
    const float share = static_cast<float>(static_cast<double>(h) * w / image);
    return share <= 0.15f;
}
