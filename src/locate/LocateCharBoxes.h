// Box measures shared by the character locator's steps. Boxes are right/bottom exclusive.
#pragma once

#include "image/ImageTypes.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace locatechar {

inline int Width(const tagRECT& r)
{
    return r.right - r.left;
}
inline int Height(const tagRECT& r)
{
    return r.bottom - r.top;
}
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

} // namespace locatechar
