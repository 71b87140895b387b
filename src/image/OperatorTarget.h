// Small helpers shared by the image operators: preparing a target image and converting float coordinates.
#pragma once

#include "image/RawImage.h"

#include <cmath>
#include <limits>

namespace imageops {

// Gives the target the geometry width x height x bitCount with Init's rules, for a caller that writes every pixel:
// a target already of that geometry keeps its block as it is, a new block is not cleared first (only the bytes
// after the last pixel of each row are), so the outcome equals Init followed by the writes. False when the image
// cannot be allocated.
inline bool PrepareTarget(CRawImage& target, int width, int height, int bitCount, int resolution)
{
    return target.InitForWriting(width, height, bitCount, resolution) == 1;
}

// A float truncated toward zero into an int; NaN gives 0 and values beyond the int range saturate, so a
// degenerate transform never converts out of range.
inline int TruncateToInt(float v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483520.0f)
        return std::numeric_limits<int>::max();
    if (v <= -2147483648.0f)
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// True when the image holds rows and pixels of an ordinary (non-YUY2) format.
inline bool HasPixels(const CRawImage* image)
{
    return image != nullptr && !image->IsEmpty() && image->m_nWidth > 0 && image->m_nHeight > 0;
}

// Copies count bits of a packed 1-bit row, starting at bit first, to the start of dst (whole bytes; the bits
// after the last copied one in dst's last byte are cleared). srcBytes is the length of the source row.
inline void CopyBitsToRowStart(const unsigned char* src, int srcBytes, int first, int count, unsigned char* dst)
{
    if (count <= 0)
        return;
    const int bytes = (count + 7) / 8;
    const int byte0 = first >> 3;
    const int shift = first & 7;
    if (shift == 0) {
        for (int j = 0; j < bytes; ++j)
            dst[j] = src[byte0 + j];
    } else {
        for (int j = 0; j < bytes; ++j) {
            const int a = src[byte0 + j];
            const int b = byte0 + j + 1 < srcBytes ? src[byte0 + j + 1] : 0;
            dst[j] = static_cast<unsigned char>((a << shift) | (b >> (8 - shift)));
        }
    }
    if (count & 7)
        dst[bytes - 1] &= static_cast<unsigned char>(0xFF << (8 - (count & 7)));
}

} // namespace imageops
