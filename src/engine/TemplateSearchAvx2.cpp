// Built with -mavx2 on x86 only (image/simd.cmake). Only intrinsics and C headers are included, so no inline
// function shared with the rest of the library is compiled here with AVX2.
#include "engine/TemplateSearchAvx2.h"
#include "image/Cpu.h"

#if IDCARD_AVX2_KERNELS
#include <immintrin.h>

namespace avx2 {

// The difference of a component lies in -255 .. 254; its magnitude capped at 30 squares to the table's cost, and
// the pairwise multiply-add sums two squares into each 32-bit lane.
int TrainerDistance(const uint8_t* q, const int8_t* v, int n)
{
    const __m256i offset = _mm256_set1_epi16(128);
    const __m256i cap = _mm256_set1_epi16(30);
    __m256i acc = _mm256_setzero_si256();
    for (int j = 0; j < n; j += 16) {
        const __m256i qq = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + j)));
        const __m256i vv = _mm256_cvtepi8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v + j)));
        const __m256i d = _mm256_min_epi16(_mm256_abs_epi16(_mm256_sub_epi16(_mm256_sub_epi16(qq, offset), vv)), cap);
        acc = _mm256_add_epi32(acc, _mm256_madd_epi16(d, d));
    }
    __m128i s = _mm_add_epi32(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, _MM_SHUFFLE(1, 0, 3, 2)));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(s);
}

} // namespace avx2

#endif
