// Small rectangle and line measures shared by the auto-crop steps: sizes (right and bottom exclusive), integer
// centres, areas in 64 bits and the deviation of a box from a card ratio.
#pragma once

#include "image/ImageTypes.h"
#include "ipservice/LiineInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace autocrop {

inline int Width(const tagRECT& r)
{
    return r.right - r.left;
}
inline int Height(const tagRECT& r)
{
    return r.bottom - r.top;
}
inline int CentreX(const tagRECT& r)
{
    return (r.left + r.right) / 2;
}
inline int CentreY(const tagRECT& r)
{
    return (r.top + r.bottom) / 2;
}
inline int LineX(const LIINE_INFO& l)
{
    return (l.ptStart.x + l.ptEnd.x) / 2;
}
inline int LineY(const LIINE_INFO& l)
{
    return (l.ptStart.y + l.ptEnd.y) / 2;
}
inline int64_t Area(const tagRECT& r)
{
    return static_cast<int64_t>(std::max(Width(r), 0)) * std::max(Height(r), 0);
}

// Middles of a line by an arithmetic shift, for end points that may lie left of or above the image.
inline int ShiftMidX(const LIINE_INFO& l)
{
    return (l.ptStart.x + l.ptEnd.x) >> 1;
}
inline int ShiftMidY(const LIINE_INFO& l)
{
    return (l.ptStart.y + l.ptEnd.y) >> 1;
}
// The smallest rectangle holding both.
inline tagRECT UnionRect(const tagRECT& a, const tagRECT& b)
{
    return tagRECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                   std::max(a.bottom, b.bottom)};
}

// Deviation of a w x h box from a ratio: w / h against it with horizontal text, h / w with vertical text.
inline double Deviation(int w, int h, bool horText, double ratio)
{
    const double aspect = horText ? static_cast<double>(w) / std::max(h, 1) : static_cast<double>(h) / std::max(w, 1);
    return std::fabs(ratio - aspect);
}

inline double Deviation(const tagRECT& r, bool horText, double ratio)
{
    return Deviation(Width(r), Height(r), horText, ratio);
}

} // namespace autocrop
