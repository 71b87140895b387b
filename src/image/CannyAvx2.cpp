// Built with -mavx2 on x86 only (image/simd.cmake). Only intrinsics and C headers are included, so no inline
// function shared with the rest of the library is compiled here with AVX2. The float operations are those of the
// plain loops in the same order (no fused multiply-add), so both give the same bytes.
#include "image/CannyAvx2.h"
#include "image/Cpu.h"

#if IDCARD_AVX2_KERNELS
#include <immintrin.h>

namespace avx2 {

namespace {

inline __m256i Bytes8(const unsigned char* p)
{
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

inline __m256i Words8(const uint16_t* p)
{
    return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// Eight lanes of 0 .. 65535 (or 0 .. 255) to eight words (or bytes) in the low half.
inline __m128i PackWords(__m256i v)
{
    return _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
}

} // namespace

int CannyMagnitudeRow(const unsigned char* up, const unsigned char* cur, const unsigned char* down, int from, int to,
                      uint16_t* mag)
{
    const __m256 half = _mm256_set1_ps(0.5f);
    int x = from;
    for (; x + 8 <= to; x += 8) {
        const __m256i gx = _mm256_sub_epi32(Bytes8(cur + x + 1), Bytes8(cur + x - 1));
        const __m256i gy = _mm256_sub_epi32(Bytes8(down + x), Bytes8(up + x));
        const __m256i s = _mm256_add_epi32(_mm256_mullo_epi32(gx, gx), _mm256_mullo_epi32(gy, gy));
        const __m256 root = _mm256_add_ps(_mm256_sqrt_ps(_mm256_cvtepi32_ps(s)), half);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(mag + x), PackWords(_mm256_cvttps_epi32(root)));
    }
    return x;
}

int CannyNonmaxRow(const uint16_t* mu, const uint16_t* m, const uint16_t* md, const unsigned char* pu,
                   const unsigned char* p, const unsigned char* pd, int from, int to, unsigned char* label)
{
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i mark = _mm256_set1_epi32(128);
    int x = from;
    for (; x + 8 <= to; x += 8) {
        const __m256i centre = Words8(m + x);
        const __m256i dx = _mm256_sub_epi32(Bytes8(p + x + 1), Bytes8(p + x - 1));
        const __m256i dy = _mm256_sub_epi32(Bytes8(pd + x), Bytes8(pu + x));
        const __m256i adx = _mm256_abs_epi32(dx), ady = _mm256_abs_epi32(dy);
        // steep: |dx| < |dy|, the gradient closer to the vertical; same: dx * dy > 0.
        const __m256i steep = _mm256_cmpgt_epi32(ady, adx);
        const __m256i same = _mm256_cmpgt_epi32(_mm256_mullo_epi32(dx, dy), zero);
        const __m256 weight = _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_blendv_epi8(ady, adx, steep)),
                                            _mm256_cvtepi32_ps(_mm256_blendv_epi8(adx, ady, steep)));
        const __m256i upLeft = Words8(mu + x - 1), upMid = Words8(mu + x), upRight = Words8(mu + x + 1);
        const __m256i left = Words8(m + x - 1), right = Words8(m + x + 1);
        const __m256i downLeft = Words8(md + x - 1), downMid = Words8(md + x), downRight = Words8(md + x + 1);
        const __m256i g2 = _mm256_blendv_epi8(right, upMid, steep);
        const __m256i g4 = _mm256_blendv_epi8(left, downMid, steep);
        const __m256i g1 = _mm256_blendv_epi8(upRight, _mm256_blendv_epi8(downRight, upLeft, steep), same);
        const __m256i g3 = _mm256_blendv_epi8(downLeft, _mm256_blendv_epi8(upLeft, downRight, steep), same);
        const __m256 rest = _mm256_sub_ps(one, weight);
        const __m256 t1 =
            _mm256_add_ps(_mm256_mul_ps(weight, _mm256_cvtepi32_ps(g1)), _mm256_mul_ps(rest, _mm256_cvtepi32_ps(g2)));
        const __m256 t2 =
            _mm256_add_ps(_mm256_mul_ps(weight, _mm256_cvtepi32_ps(g3)), _mm256_mul_ps(rest, _mm256_cvtepi32_ps(g4)));
        const __m256 mf = _mm256_cvtepi32_ps(centre);
        const __m256 keep = _mm256_and_ps(_mm256_cmp_ps(mf, t1, _CMP_GE_OQ), _mm256_cmp_ps(mf, t2, _CMP_GE_OQ));
        const __m256i marked =
            _mm256_andnot_si256(_mm256_cmpeq_epi32(centre, zero), _mm256_and_si256(_mm256_castps_si256(keep), mark));
        const __m128i words = PackWords(marked);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(label + x), _mm_packus_epi16(words, words));
    }
    return x;
}

} // namespace avx2

#endif
