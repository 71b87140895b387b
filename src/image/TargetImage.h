// Helpers shared by the image operators of this folder.
#pragma once

#include "image/RawImage.h"

#include <cstring>

// Row loops of the pixel filters are built for plain x86-64 and for AVX2, chosen when the library is loaded.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__)
#define IDCARD_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define IDCARD_VECTOR_CLONES
#endif

// Gives target the size and bit count of a filter's result, as Init does. A target that already has that geometry
// is reused without clearing its pixels, which the caller overwrites in full; only the bytes after the last pixel of
// each row are cleared. Returns false when the target cannot be initialised.
inline bool PrepareFilterTarget(CRawImage& target, int width, int height, int bitCount, int resolution)
{
    if (!target.IsEmpty() && target.m_nWidth == width && target.m_nHeight == height && target.m_nBitCount == bitCount &&
        target.m_nStoreType == CDib::kStoreNormal && bitCount % 8 == 0) {
        const int used = width * (bitCount / 8);
        for (int y = 0; y < height; ++y)
            std::memset(target.Row(y) + used, 0, static_cast<size_t>(target.m_nLineLength - used));
        return true;
    }
    return target.Init(width, height, bitCount, resolution) != 0;
}
