// Built with -mavx2 on x86 only (image/simd.cmake). Only intrinsics and C headers are included, so no inline
// function shared with the rest of the library is compiled here with AVX2. The products and the sum are those of
// the plain loop (no fused multiply-add), so both give the same doubles.
#include "image/ImageScaleAvx2.h"
#include "image/Cpu.h"

#if IDCARD_AVX2_KERNELS
#include <immintrin.h>

namespace avx2 {

namespace {

inline __m256d Pixel(const unsigned char* p)
{
    return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_loadu_si32(p)));
}

} // namespace

int ScaleMixRow3(const unsigned char* p, const int* i0, const int* i1, const double* g0, const double* g1, int from,
                 int to, double* mix)
{
    for (int j = from; j < to; ++j) {
        const __m256d m = _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(g0[j]), Pixel(p + 3 * i0[j])),
                                        _mm256_mul_pd(_mm256_set1_pd(g1[j]), Pixel(p + 3 * i1[j])));
        // The fourth lane lands on the next pixel's first channel, which that pixel writes again.
        _mm256_storeu_pd(mix + 3 * j, m);
    }
    return to;
}

int ScaleMixRow1(const unsigned char* p, const int* i0, const int* i1, const double* g0, const double* g1, int from,
                 int to, double* mix)
{
    int j = from;
    for (; j + 4 <= to; j += 4) {
        const __m128i a = _mm_setr_epi32(p[i0[j]], p[i0[j + 1]], p[i0[j + 2]], p[i0[j + 3]]);
        const __m128i b = _mm_setr_epi32(p[i1[j]], p[i1[j + 1]], p[i1[j + 2]], p[i1[j + 3]]);
        const __m256d m = _mm256_add_pd(_mm256_mul_pd(_mm256_loadu_pd(g0 + j), _mm256_cvtepi32_pd(a)),
                                        _mm256_mul_pd(_mm256_loadu_pd(g1 + j), _mm256_cvtepi32_pd(b)));
        _mm256_storeu_pd(mix + j, m);
    }
    for (; j < to; ++j)
        mix[j] = g0[j] * p[i0[j]] + g1[j] * p[i1[j]];
    return to;
}

void ScaleBlendRow(const double* a, const double* b, double gy, double fy, int count, unsigned char* out)
{
    const double* __restrict upper = a;
    const double* __restrict lower = b;
    unsigned char* __restrict o = out;
    for (int n = 0; n < count; ++n) {
        const int v = static_cast<int>(gy * upper[n] + fy * lower[n]);
        o[n] = static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
}

} // namespace avx2

#endif
