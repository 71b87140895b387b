// Helpers shared by the image operators of this folder.
#pragma once

#include "image/OperatorTarget.h"
#include "image/RawImage.h"

#include <cstring>

// Row loops of the pixel filters are built for plain x86-64 and for AVX2, chosen when the library is loaded.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__)
#define IDCARD_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define IDCARD_VECTOR_CLONES
#endif

// Sets the bytes after the last pixel of each row of an 8- or 24-bit image to value.
inline void FillRowPadding(CRawImage& image, unsigned char value)
{
    const size_t used = static_cast<size_t>(image.m_nWidth) * static_cast<size_t>(image.m_nBitCount / 8);
    for (int y = 0; y < image.m_nHeight; ++y)
        std::memset(image.Row(y) + used, value, static_cast<size_t>(image.m_nLineLength) - used);
}

// Gives target the size and bit count of a filter's result, as Init does. A byte image target that already has that
// geometry is reused without clearing its pixels, which the caller overwrites in full; only the bytes after the last
// pixel of each row are cleared. Returns false when the target cannot be initialised.
inline bool PrepareFilterTarget(CRawImage& target, int width, int height, int bitCount, int resolution)
{
    if (bitCount % 8 != 0)
        return target.Init(width, height, bitCount, resolution) != 0;
    if (!imageops::PrepareTarget(target, width, height, bitCount, resolution))
        return false;
    FillRowPadding(target, 0);
    return true;
}
