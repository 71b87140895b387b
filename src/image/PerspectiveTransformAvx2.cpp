// Built with -mavx2 on x86 only (image/simd.cmake). Only intrinsics and C headers are included, so no inline
// function shared with the rest of the library is compiled here with AVX2.
#include "image/PerspectiveTransformAvx2.h"
#include "image/Cpu.h"

#if IDCARD_AVX2_KERNELS
#include <immintrin.h>

#include <cstddef>
#include <cstring>

namespace avx2 {

using perspectivefixed::kFracBits;
using perspectivefixed::kOne;
using perspectivefixed::kPrefetchAhead;
using perspectivefixed::kRound;

// Grey output pixels [begin, end) of one planned row, eight at a time where all eight lie inside the source with a
// right neighbour and two distinct rows that are neither the first nor the last (any other group goes to Blend):
// the same integer sums as Blend. The upper row's pair is read as the word at the pixel (reaching at most into the
// next row), the lower row's as the word ending at the right neighbour (reaching at most back into the row above),
// so no read leaves the block, whose rows lie stride bytes apart. Answers the first pixel left to the caller.
int SampleGrey(const PlannedRow& plan, int begin, int end, int width, const unsigned char* block, int stride,
               int height, unsigned char* out)
{
    const int32_t* px0 = plan.x0;
    const int32_t* pdx = plan.dx;
    const int32_t* py0 = plan.y0;
    const int32_t* py1 = plan.y1;
    const int32_t* pwx = plan.wx;
    const int32_t* pwy = plan.wy;
    const int* words = reinterpret_cast<const int*>(block);
    const __m256i strideV = _mm256_set1_epi32(stride);
    const __m256i back = _mm256_set1_epi32(2);
    const __m256i one = _mm256_set1_epi32(kOne);
    const __m256i round = _mm256_set1_epi32(kRound);
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    const __m256i allOnes = _mm256_set1_epi32(1);
    const __m256i lastRow = _mm256_set1_epi32(height - 2);
    const __m256i zero = _mm256_setzero_si256();
    int x = begin;
    for (; x + 8 <= end; x += 8) {
        const int ahead = x + kPrefetchAhead;
        if (ahead + 8 <= width && px0[ahead] >= 0 && px0[ahead + 7] >= 0) {
            __builtin_prefetch(block + static_cast<size_t>(py0[ahead]) * stride + px0[ahead]);
            __builtin_prefetch(block + static_cast<size_t>(py1[ahead]) * stride + px0[ahead]);
            __builtin_prefetch(block + static_cast<size_t>(py0[ahead + 7]) * stride + px0[ahead + 7]);
            __builtin_prefetch(block + static_cast<size_t>(py1[ahead + 7]) * stride + px0[ahead + 7]);
        }
        const __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(px0 + x));
        const __m256i dx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pdx + x));
        const __m256i y0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(py0 + x));
        const __m256i y1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(py1 + x));
        // Lanes that cannot take the fast reads: outside (x0 < 0), no right neighbour, the last upper row or the
        // first lower row.
        const __m256i bad =
            _mm256_or_si256(_mm256_or_si256(_mm256_cmpgt_epi32(zero, x0), _mm256_cmpgt_epi32(allOnes, dx)),
                            _mm256_or_si256(_mm256_cmpgt_epi32(y0, lastRow), _mm256_cmpgt_epi32(allOnes, y1)));
        if (!_mm256_testz_si256(bad, bad))
            break;
        const __m256i up = _mm256_i32gather_epi32(words, _mm256_add_epi32(_mm256_mullo_epi32(y0, strideV), x0), 1);
        const __m256i down = _mm256_i32gather_epi32(
            words, _mm256_sub_epi32(_mm256_add_epi32(_mm256_mullo_epi32(y1, strideV), x0), back), 1);
        const __m256i wx = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pwx + x));
        const __m256i wy = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pwy + x));
        const __m256i p00 = _mm256_and_si256(up, byteMask);
        const __m256i p10 = _mm256_and_si256(_mm256_srli_epi32(up, 8), byteMask);
        const __m256i p01 = _mm256_and_si256(_mm256_srli_epi32(down, 16), byteMask);
        const __m256i p11 = _mm256_srli_epi32(down, 24);
        const __m256i wx0 = _mm256_sub_epi32(one, wx);
        const __m256i top = _mm256_add_epi32(_mm256_mullo_epi32(wx0, p00), _mm256_mullo_epi32(wx, p10));
        const __m256i bottom = _mm256_add_epi32(_mm256_mullo_epi32(wx0, p01), _mm256_mullo_epi32(wx, p11));
        const __m256i v =
            _mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(one, wy), top),
                                                                _mm256_mullo_epi32(wy, bottom)),
                                               round),
                              2 * kFracBits);
        const __m128i words16 = _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(words16, words16));
    }
    return x;
}

namespace {

// Two 4-byte words, the first in the low 128-bit lane, as eight 32-bit lanes.
inline __m256i LoadWordPair(const unsigned char* p, const unsigned char* q)
{
    int32_t first, second;
    std::memcpy(&first, p, sizeof(first));
    std::memcpy(&second, q, sizeof(second));
    return _mm256_cvtepu8_epi32(_mm_insert_epi32(_mm_cvtsi32_si128(first), second, 1));
}

} // namespace

// Colour output pixels [begin, end) of one planned row, two at a time (one per 128-bit lane, the three channels in
// its lanes) while both lie inside the source with a right neighbour (any other pair goes to Blend): the same
// integer sums as Blend. A pixel and its neighbour are read as the word at the pixel and the word two bytes on,
// whose lanes are shifted down by one, so no read passes the neighbour's last byte. Answers the first pixel left to
// the caller.
int SampleColour(const PlannedRow& plan, int begin, int end, int width, unsigned char* const* rows, unsigned char* out)
{
    const int32_t* px0 = plan.x0;
    const int32_t* pdx = plan.dx;
    const int32_t* py0 = plan.y0;
    const int32_t* py1 = plan.y1;
    const int32_t* pwx = plan.wx;
    const int32_t* pwy = plan.wy;
    const __m256i one = _mm256_set1_epi32(kOne);
    const __m256i round = _mm256_set1_epi32(kRound);
    int x = begin;
    for (; x + 2 <= end; x += 2) {
        const int ahead = x + kPrefetchAhead;
        if (ahead < width && px0[ahead] >= 0) {
            __builtin_prefetch(rows[py0[ahead]] + px0[ahead]);
            __builtin_prefetch(rows[py1[ahead]] + px0[ahead]);
        }
        if (px0[x] < 0 || px0[x + 1] < 0 || pdx[x] != 3 || pdx[x + 1] != 3)
            break;
        const unsigned char* uA = rows[py0[x]] + px0[x];
        const unsigned char* uB = rows[py0[x + 1]] + px0[x + 1];
        const unsigned char* lA = rows[py1[x]] + px0[x];
        const unsigned char* lB = rows[py1[x + 1]] + px0[x + 1];
        const __m256i p00 = LoadWordPair(uA, uB);
        const __m256i p10 = _mm256_srli_si256(LoadWordPair(uA + 2, uB + 2), 4);
        const __m256i p01 = LoadWordPair(lA, lB);
        const __m256i p11 = _mm256_srli_si256(LoadWordPair(lA + 2, lB + 2), 4);
        const __m256i wx = _mm256_set_m128i(_mm_set1_epi32(pwx[x + 1]), _mm_set1_epi32(pwx[x]));
        const __m256i wy = _mm256_set_m128i(_mm_set1_epi32(pwy[x + 1]), _mm_set1_epi32(pwy[x]));
        const __m256i wx0 = _mm256_sub_epi32(one, wx);
        const __m256i top = _mm256_add_epi32(_mm256_mullo_epi32(wx0, p00), _mm256_mullo_epi32(wx, p10));
        const __m256i bottom = _mm256_add_epi32(_mm256_mullo_epi32(wx0, p01), _mm256_mullo_epi32(wx, p11));
        const __m256i v =
            _mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(one, wy), top),
                                                                _mm256_mullo_epi32(wy, bottom)),
                                               round),
                              2 * kFracBits);
        const __m256i bytes = _mm256_packus_epi16(_mm256_packus_epi32(v, v), _mm256_setzero_si256());
        const uint32_t a = static_cast<uint32_t>(_mm256_cvtsi256_si32(bytes));
        const uint32_t b = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_extracti128_si256(bytes, 1)));
        unsigned char* d = out + static_cast<size_t>(x) * 3;
        d[0] = static_cast<unsigned char>(a);
        d[1] = static_cast<unsigned char>(a >> 8);
        d[2] = static_cast<unsigned char>(a >> 16);
        d[3] = static_cast<unsigned char>(b);
        d[4] = static_cast<unsigned char>(b >> 8);
        d[5] = static_cast<unsigned char>(b >> 16);
    }
    return x;
}
} // namespace avx2
#endif
