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

// The scale a still photo of n pixels is searched at: large photos smaller, small ones larger.
inline double StillPhotoScale(int64_t n)
{
    if (n > 15009999)
        return 0.25;
    if (n >= 10010000)
        return 0.3;
    if (n >= 7010000)
        return 0.4;
    if (n >= 5010000)
        return 0.5;
    if (n >= 3010000)
        return 0.6;
    if (n >= 2010000)
        return 0.9;
    if (n >= 800000)
        return 1.0;
    return 1.5;
}

} // namespace autocrop
