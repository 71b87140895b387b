// Small rectangle and line measures shared by the auto-crop steps: sizes (right and bottom exclusive), integer
// centres, areas in 64 bits and the deviation of a box from a card ratio.
#pragma once

#include "image/ImageTypes.h"
#include "image/RawImage.h"
#include "ipservice/LiineInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace autocrop {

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

// A white canvas holding the image at (left, top) of the margins (left, top, right, bottom widths), in place of the
// image. Margins wider or taller than the image itself are refused before anything is allocated: corners that far
// out come from near-parallel edges, not from a document running off the photo.
inline bool PadWithWhite(CRawImage& image, const tagRECT& margins)
{
    if (image.IsEmpty())
        return false;
    const int64_t W = image.m_nWidth;
    const int64_t H = image.m_nHeight;
    if (margins.left < 0 || margins.top < 0 || margins.right < 0 || margins.bottom < 0 || margins.left > W ||
        margins.right > W || margins.top > H || margins.bottom > H)
        return false;
    CRawImage canvas;
    if (canvas.Init(static_cast<int>(margins.left + W + margins.right),
                    static_cast<int>(margins.top + H + margins.bottom), image.m_nBitCount, 300) == 0 ||
        canvas.IsEmpty())
        return false;
    // White: 255 in grey and colour bytes, clear bits in a 1-bit image.
    const unsigned char white = image.m_nBitCount == 1 ? 0 : 255;
    for (int y = 0; y < canvas.m_nHeight; ++y)
        std::fill_n(canvas.Row(y), canvas.m_nLineLength, white);
    canvas.Paste(&image, tagPOINT{margins.left, margins.top});
    image = canvas;
    return true;
}

// The corners moved with the image onto a canvas padded by the margins.
inline void ShiftCorners(tagPOINT& TL, tagPOINT& TR, tagPOINT& BL, tagPOINT& BR, const tagRECT& margins)
{
    for (tagPOINT* p : {&TL, &TR, &BL, &BR}) {
        p->x += margins.left;
        p->y += margins.top;
    }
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
