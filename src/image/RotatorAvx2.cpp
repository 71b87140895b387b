// Built with -mavx2 on x86 only (image/simd.cmake). Only intrinsics and C headers are included, so no inline
// function shared with the rest of the library is compiled here with AVX2.
#include "image/RotatorAvx2.h"
#include "image/Cpu.h"

#if IDCARD_AVX2_KERNELS
#include <immintrin.h>

#include <cstddef>

namespace avx2 {

namespace {

// Eight colour pixels (24 bytes from p, none read past them) as eight 32-bit lanes, the fourth byte zero: the low
// lane takes pixels 0 .. 3 from the first 16 bytes, the high lane pixels 4 .. 7 from the 16 bytes ending at 24.
inline __m256i LoadPixels8(const unsigned char* p)
{
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 4, 5, 6, -1, 7, 8, 9,
                                            -1, 10, 11, 12, -1, 13, 14, 15, -1);
    const __m256i v =
        _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8)), 1);
    return _mm256_shuffle_epi8(v, spread);
}

// The eight 32-bit lanes of v as eight colour pixels, exactly the 24 bytes from d.
inline void StorePixels8(unsigned char* d, __m256i v)
{
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8,
                                          9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i packed =
        _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(v, pack), _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(packed));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 16), _mm256_extracti128_si256(packed, 1));
}

} // namespace

// Eight row loads, a transpose of 8 x 8 lanes and eight row stores. Taking the source rows bottom up for a
// clockwise turn puts each target row's pixels in their order.
void TurnColourBlock(const unsigned char* const* src, unsigned char* const* dst, int width, int height, bool clockwise,
                     int x0, int y0)
{
    const int w = width;
    const int h = height;
    __m256i r[8];
    for (int i = 0; i < 8; ++i)
        r[i] = LoadPixels8(src[clockwise ? y0 + 7 - i : y0 + i] + static_cast<size_t>(x0) * 3);
    __m256i t[8], u[8];
    for (int i = 0; i < 8; i += 2) {
        t[i] = _mm256_unpacklo_epi32(r[i], r[i + 1]);
        t[i + 1] = _mm256_unpackhi_epi32(r[i], r[i + 1]);
    }
    for (int i = 0; i < 8; i += 4) {
        u[i] = _mm256_unpacklo_epi64(t[i], t[i + 2]);
        u[i + 1] = _mm256_unpackhi_epi64(t[i], t[i + 2]);
        u[i + 2] = _mm256_unpacklo_epi64(t[i + 1], t[i + 3]);
        u[i + 3] = _mm256_unpackhi_epi64(t[i + 1], t[i + 3]);
    }
    // Column k of the block: lanes 0 .. 3 from u[k % 4] of the first four rows, 4 .. 7 from u[k % 4 + 4].
    const size_t column = static_cast<size_t>(clockwise ? h - 8 - y0 : y0) * 3;
    for (int k = 0; k < 4; ++k) {
        const __m256i low = _mm256_permute2x128_si256(u[k], u[k + 4], 0x20);
        const __m256i high = _mm256_permute2x128_si256(u[k], u[k + 4], 0x31);
        StorePixels8(dst[clockwise ? x0 + k : w - 1 - x0 - k] + column, low);
        StorePixels8(dst[clockwise ? x0 + k + 4 : w - 5 - x0 - k] + column, high);
    }
}

} // namespace avx2
#endif
