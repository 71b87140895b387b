// Box measures shared by the character locator's steps. Boxes are right/bottom exclusive.
#pragma once

#include "image/ImageTypes.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace locatechar {

// 100 x width / height (height at least 1).
inline int Ratio(const tagRECT& r)
{
    return 100 * Width(r) / std::max(Height(r), 1);
}
inline tagRECT Union(const tagRECT& a, const tagRECT& b)
{
    tagRECT u;
    u.left = std::min(a.left, b.left);
    u.top = std::min(a.top, b.top);
    u.right = std::max(a.right, b.right);
    u.bottom = std::max(a.bottom, b.bottom);
    return u;
}
// Width overlap of a and b (positive when they overlap across).
inline int HOverlap(const tagRECT& a, const tagRECT& b)
{
    return Width(a) + Width(b) - Width(Union(a, b));
}
inline int VOverlap(const tagRECT& a, const tagRECT& b)
{
    return Height(a) + Height(b) - Height(Union(a, b));
}
// The gap between neighbours: max(lefts) - min(rights).
inline int Gap(const tagRECT& a, const tagRECT& b)
{
    return std::max(a.left, b.left) - std::min(a.right, b.right);
}
inline bool Inside(const tagRECT& inner, const tagRECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// Removes position i of a list aligned with n boxes (lists of another length stay).
template <typename T> void EraseAligned(std::vector<T>& list, size_t n, size_t i)
{
    if (list.size() == n && i < n)
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
}

// Least-squares line through the points (x, yOf(box)) with x the box's horizontal centre, integer sums: y = intercept
// + slope x (isFunctionOfX 1); when all x are equal, x = slope y - intercept (isFunctionOfX 0). 0 with fewer than 3
// boxes or all boxes at one point.
template <typename YOf>
int FitLine(const std::vector<tagRECT>& boxes, YOf yOf, float& isFunctionOfX, float& intercept, float& slope)
{
    const auto n = static_cast<int64_t>(boxes.size());
    if (n < 3)
        return 0;
    int64_t sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (const tagRECT& b : boxes) {
        const int64_t x = (b.left + b.right) / 2;
        const int64_t y = yOf(b);
        sx += x;
        sy += y;
        sxx += x * x;
        syy += y * y;
        sxy += x * y;
    }
    const int64_t dx = n * sxx - sx * sx;
    if (dx != 0) {
        slope = static_cast<float>(static_cast<double>(n * sxy - sx * sy) / static_cast<double>(dx));
        intercept = static_cast<float>((static_cast<double>(sy) - slope * static_cast<double>(sx)) / n);
        isFunctionOfX = 1;
        return 1;
    }
    const int64_t dy = n * syy - sy * sy;
    if (dy == 0)
        return 0;
    slope = static_cast<float>(static_cast<double>(n * sxy - sx * sy) / static_cast<double>(dy));
    intercept = static_cast<float>(-(static_cast<double>(sx) - slope * static_cast<double>(sy)) / n);
    isFunctionOfX = 0;
    return 1;
}

} // namespace locatechar
