// Line helpers the invoice frame searches share: middles, distances and interval gaps.
#pragma once

#include "cardcrop/CardGeometry.h"

#include <algorithm>

namespace cloudvat {

// Distance within which a line end belongs to a frame line.
constexpr int kNear = 35;

inline tagPOINT Middle(const LIINE_INFO& l)
{
    return tagPOINT{(l.ptStart.x + l.ptEnd.x) >> 1, (l.ptStart.y + l.ptEnd.y) >> 1};
}

inline int DistToLine(const LIINE_INFO& line, const tagPOINT& p)
{
    return cardcrop::qzgetDistancePoint2Line(line.ptStart, line.ptEnd, p);
}

// Separation of two roughly parallel lines: the mean of each middle's distance from the other line.
inline int Separation(const LIINE_INFO& a, const LIINE_INFO& b)
{
    return (DistToLine(a, Middle(b)) + DistToLine(b, Middle(a))) >> 1;
}

// The gap between intervals [a0, a1] and [b0, b1]: union length minus both lengths (negative when they overlap).
inline int Gap(int a0, int a1, int b0, int b1)
{
    return (std::max(a1, b1) - std::min(a0, b0)) - (a1 - a0) - (b1 - b0);
}

} // namespace cloudvat
