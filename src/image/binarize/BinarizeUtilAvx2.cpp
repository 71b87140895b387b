// Built with -mavx2 on x86 only (image/simd.cmake). Only intrinsics and C headers are included, so no inline
// function shared with the rest of the library is compiled here with AVX2.
#include "image/binarize/BinarizeUtilAvx2.h"
#include "image/Cpu.h"

#if IDCARD_AVX2_KERNELS
#include <immintrin.h>

namespace avx2 {

namespace {

// The pixel bytes of each group of eight in reverse order: movemask then puts pixel 0 of each group in the top bit
// of its byte, as the 1-bit rows want it.
inline __m256i ReverseEights(__m256i v)
{
    const __m256i order = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,
                                           15, 14, 13, 12, 11, 10, 9, 8);
    return _mm256_shuffle_epi8(v, order);
}

// The 32-bit movemask of ReverseEights pixels as four 1-bit bytes: byte k from bits 8k .. 8k + 7.
inline void StoreMask32(unsigned mask, unsigned char* out)
{
    out[0] = static_cast<unsigned char>(mask);
    out[1] = static_cast<unsigned char>(mask >> 8);
    out[2] = static_cast<unsigned char>(mask >> 16);
    out[3] = static_cast<unsigned char>(mask >> 24);
}

} // namespace

// Pixels 0 .. x - 1 of grey below threshold (1..255) packed 32 at a time; x, a multiple of 32, is returned.
int PackBelowRow(const unsigned char* grey, int width, int threshold, unsigned char* out)
{
    const __m256i below = _mm256_set1_epi8(static_cast<char>(threshold - 1));
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        const __m256i v = ReverseEights(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(grey + x)));
        const unsigned mask =
            static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(v, below), v)));
        StoreMask32(mask, out + (x >> 3));
    }
    return x;
}

// As PackBelowRow with the levels above clamp (0..255) black.
int PackClampedBelowRow(const unsigned char* grey, int width, int clamp, int threshold, unsigned char* out)
{
    const __m256i below = _mm256_set1_epi8(static_cast<char>(threshold - 1));
    const __m256i top = _mm256_set1_epi8(static_cast<char>(clamp));
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        const __m256i v = ReverseEights(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(grey + x)));
        const __m256i dark = _mm256_cmpeq_epi8(_mm256_min_epu8(v, below), v);
        const __m256i kept = _mm256_cmpeq_epi8(_mm256_min_epu8(v, top), v); // v <= clamp
        const unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_or_si256(dark, ~kept)));
        StoreMask32(mask, out + (x >> 3));
    }
    return x;
}

} // namespace avx2
#endif
