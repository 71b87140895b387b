// Built with -mavx2 on x86 only (image/simd.cmake). Only intrinsics and C headers are included, so no inline
// function shared with the rest of the library is compiled here with AVX2.
#include "image/binarize/SauvolaAvx2.h"
#include "image/Cpu.h"

#if IDCARD_AVX2_KERNELS
#include <immintrin.h>

#include <cstring>

namespace avx2 {

namespace {

// The 0/1 bytes of the eight bits of a compare mask, lowest lane first.
struct MaskBytes
{
    uint64_t v[256];
    constexpr MaskBytes() : v()
    {
        for (int m = 0; m < 256; ++m)
            for (int i = 0; i < 8; ++i)
                v[m] |= static_cast<uint64_t>((m >> i) & 1) << (8 * i);
    }
};
constexpr MaskBytes kMaskBytes;

// The eight bits of a compare mask in reverse order, lane 0 in bit 7.
struct Reversed
{
    unsigned char v[256];
    constexpr Reversed() : v()
    {
        for (int m = 0; m < 256; ++m)
            for (int i = 0; i < 8; ++i)
                v[m] = static_cast<unsigned char>(v[m] | (((m >> i) & 1) << (7 - i)));
    }
};
constexpr Reversed kReversed;

} // namespace

namespace {

// The running sums of eight lanes, each lane the sum of itself and the lanes below it, plus carry in every lane.
inline __m256i Scan(__m256i v, __m256i carry)
{
    v = _mm256_add_epi32(v, _mm256_slli_si256(v, 4));
    v = _mm256_add_epi32(v, _mm256_slli_si256(v, 8));
    // The upper half takes the last sum of the lower half.
    const __m256i low = _mm256_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 3));
    v = _mm256_add_epi32(v, _mm256_permute2x128_si256(low, low, 0x08));
    return _mm256_add_epi32(v, carry);
}

} // namespace

// Integer sums modulo 2^32 are the same in any order: the lanes give the serial loop's values.
int PrefixPair(const uint32_t* a, const uint32_t* b, int width, uint32_t* preA, uint32_t* preB)
{
    const __m256i last = _mm256_set1_epi32(7);
    __m256i carryA = _mm256_set1_epi32(static_cast<int>(preA[0]));
    __m256i carryB = _mm256_set1_epi32(static_cast<int>(preB[0]));
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256i sa = Scan(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + x)), carryA);
        const __m256i sb = Scan(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + x)), carryB);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(preA + x + 1), sa);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(preB + x + 1), sb);
        carryA = _mm256_permutevar8x32_epi32(sa, last);
        carryB = _mm256_permutevar8x32_epi32(sb, last);
    }
    return x;
}

// The first pass on columns x0 .. x1 - 1 of a row whose windows lie wholly inside it, eight columns at a time;
// answers the first column left to the caller. The arithmetic is that of the scalar loop: the variance numerator
// is exact in doubles (below 2^53), the products are not fused, and the integer root of an integer below 16384 is
// the truncated float root.
int ThresholdSpan(const uint32_t* preA, const uint32_t* preB, int half, int x0, int x1, const ThresholdRow& c,
                  const unsigned char* grey, unsigned char* flag)
{
    const __m256d n = _mm256_set1_pd(c.n);
    const __m256d invVar = _mm256_set1_pd(c.invVar);
    const __m256 invN = _mm256_set1_ps(c.invN);
    const __m256 k = _mm256_set1_ps(c.k);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 inv128 = _mm256_set1_ps(1.0f / 128.0f);
    const __m256 limit = _mm256_set1_ps(c.tableLimit);
    const uint64_t* bytes = kMaskBytes.v;
    int x = x0;
    for (; x + 8 <= x1; x += 8) {
        const __m256i s = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(preA + x + half + 1)),
                                           _mm256_loadu_si256(reinterpret_cast<const __m256i*>(preA + x - half)));
        const __m256i q = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(preB + x + half + 1)),
                                           _mm256_loadu_si256(reinterpret_cast<const __m256i*>(preB + x - half)));
        const __m256 mean = _mm256_mul_ps(_mm256_cvtepi32_ps(s), invN);
        const __m256d sLo = _mm256_cvtepi32_pd(_mm256_castsi256_si128(s));
        const __m256d sHi = _mm256_cvtepi32_pd(_mm256_extracti128_si256(s, 1));
        const __m256d qLo = _mm256_cvtepi32_pd(_mm256_castsi256_si128(q));
        const __m256d qHi = _mm256_cvtepi32_pd(_mm256_extracti128_si256(q, 1));
        const __m256d vLo = _mm256_mul_pd(_mm256_sub_pd(_mm256_mul_pd(n, qLo), _mm256_mul_pd(sLo, sLo)), invVar);
        const __m256d vHi = _mm256_mul_pd(_mm256_sub_pd(_mm256_mul_pd(n, qHi), _mm256_mul_pd(sHi, sHi)), invVar);
        const __m256 variance = _mm256_set_m128(_mm256_cvtpd_ps(vHi), _mm256_cvtpd_ps(vLo));
        const __m256 whole =
            _mm256_cvtepi32_ps(_mm256_cvttps_epi32(_mm256_sqrt_ps(_mm256_cvtepi32_ps(_mm256_cvttps_epi32(variance)))));
        const __m256 dev =
            _mm256_blendv_ps(_mm256_sqrt_ps(variance), whole, _mm256_cmp_ps(variance, limit, _CMP_LT_OQ));
        const __m256 t =
            _mm256_mul_ps(mean, _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(dev, inv128), one), k), one));
        int64_t eight;
        std::memcpy(&eight, grey + x, 8);
        const __m256 g = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(eight)));
        const int mask = _mm256_movemask_ps(_mm256_cmp_ps(t, g, _CMP_LE_OQ));
        std::memcpy(flag + x, &bytes[mask], 8);
    }
    return x;
}

// The background surface on columns x0 .. x1 - 1 of a row whose windows lie wholly inside it, eight at a time:
// count and background sum of the window, the surface byte, and the sums of the candidates' depth and of the
// background pixels and their grey levels. Answers the first column left to the caller.
int SurfaceSpan(const uint32_t* preA, const uint32_t* preB, int half, int x0, int x1, const unsigned char* grey,
                const unsigned char* flags, unsigned char* surface, int64_t& depth, int64_t& nb, int64_t& sb)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i oneI = _mm256_set1_epi32(1);
    int x = x0;
    // Lane sums are taken out every 2^16 steps, which keeps them far inside 32 bits.
    while (x + 8 <= x1) {
        __m256i depthSum = zero, countSum = zero, greySum = zero;
        const int stop = x + 8 * ((x1 - x) / 8 < (1 << 16) ? (x1 - x) / 8 : (1 << 16));
        for (; x < stop; x += 8) {
            const __m256i count =
                _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(preA + x + half + 1)),
                                 _mm256_loadu_si256(reinterpret_cast<const __m256i*>(preA + x - half)));
            const __m256i bgSum =
                _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(preB + x + half + 1)),
                                 _mm256_loadu_si256(reinterpret_cast<const __m256i*>(preB + x - half)));
            const __m256i empty = _mm256_cmpeq_epi32(count, zero);
            const __m256 quotient =
                _mm256_div_ps(_mm256_cvtepi32_ps(bgSum), _mm256_cvtepi32_ps(_mm256_max_epi32(count, oneI)));
            const __m256i value = _mm256_andnot_si256(empty, _mm256_cvttps_epi32(quotient));
            int64_t eight;
            std::memcpy(&eight, grey + x, 8);
            const __m256i g = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(eight));
            std::memcpy(&eight, flags + x, 8);
            const __m256i f = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(eight));
            const __m256i background = _mm256_cmpgt_epi32(f, zero);
            const __m256i b = _mm256_blendv_epi8(value, g, background);
            countSum = _mm256_add_epi32(countSum, f);
            greySum = _mm256_add_epi32(greySum, _mm256_and_si256(background, g));
            depthSum = _mm256_add_epi32(depthSum, _mm256_andnot_si256(background, _mm256_sub_epi32(value, g)));
            const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(b), _mm256_extracti128_si256(b, 1));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(surface + x), _mm_packus_epi16(words, words));
        }
        alignas(32) int32_t lanes[3][8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[0]), depthSum);
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[1]), countSum);
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[2]), greySum);
        for (int i = 0; i < 8; ++i) {
            depth += lanes[0][i];
            nb += lanes[1][i];
            sb += lanes[2][i];
        }
    }
    return x;
}

// The final threshold on whole bytes of a row, eight pixels at a time: bit 7 - i of byte x / 8 is set where
// surface - grey > d[surface] at pixel x + i. Answers the first pixel left to the caller.
int PackAboveSurface(const unsigned char* surface, const unsigned char* grey, const int* d, int width,
                     unsigned char* out)
{
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        int64_t eight;
        std::memcpy(&eight, surface + x, 8);
        const __m256i b = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(eight));
        std::memcpy(&eight, grey + x, 8);
        const __m256i g = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(eight));
        const __m256i limit = _mm256_i32gather_epi32(d, b, 4);
        const __m256i black = _mm256_cmpgt_epi32(_mm256_sub_epi32(b, g), limit);
        out[x >> 3] = kReversed.v[_mm256_movemask_ps(_mm256_castsi256_ps(black))];
    }
    return x;
}
} // namespace avx2
#endif
