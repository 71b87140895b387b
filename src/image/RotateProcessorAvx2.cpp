// Built with -mavx2 on x86 only (image/simd.cmake). Only intrinsics and C headers are included, so no inline
// function shared with the rest of the library is compiled here with AVX2.
#include "image/RotateProcessorAvx2.h"
#include "image/Cpu.h"

#if IDCARD_AVX2_KERNELS
#include <immintrin.h>

#include <cstring>

namespace avx2 {

using rotationfixed::kShift;
using rotationfixed::kWeightBits;
using rotationfixed::kWeightOne;

namespace {

// Four bytes from p as four 32-bit lanes.
inline __m128i LoadBytes4(const unsigned char* p)
{
    int32_t word;
    std::memcpy(&word, p, sizeof(word));
    return _mm_cvtepu8_epi32(_mm_cvtsi32_si128(word));
}

// Two neighbouring 4-byte words, the first in the low lane, as eight 32-bit lanes.
inline __m256i LoadBytes4x2(const unsigned char* p, const unsigned char* q)
{
    int32_t first, second;
    std::memcpy(&first, p, sizeof(first));
    std::memcpy(&second, q, sizeof(second));
    return _mm256_cvtepu8_epi32(_mm_insert_epi32(_mm_cvtsi32_si128(first), second, 1));
}

} // namespace

// The interior run of a 24-bit bilinear row with the three channels in the lanes of one vector: the same integer
// sums as Sampler::Write, lane by lane. Each neighbour pair is read as two 4-byte words (the right pixel from two
// bytes on, its lanes then shifted down), so no byte past the right neighbour is touched; three bytes are stored.
void InteriorColourBilinear(const unsigned char* base, ptrdiff_t stride, int64_t x0, int64_t y0, const int64_t* sdx,
                            const int64_t* sdy, uintptr_t ahead, int a, int b, unsigned char* out)
{
    // Two columns at a time, one in each 128-bit lane; the lane shift of the right neighbours stays in its lane.
    for (; a + 2 <= b; a += 2) {
        const int64_t XA = x0 + sdx[a], YA = y0 + sdy[a];
        const int64_t XB = x0 + sdx[a + 1], YB = y0 + sdy[a + 1];
        const unsigned char* rA =
            base + static_cast<ptrdiff_t>(YA >> kShift) * stride + static_cast<ptrdiff_t>(XA >> kShift) * 3;
        const unsigned char* rB =
            base + static_cast<ptrdiff_t>(YB >> kShift) * stride + static_cast<ptrdiff_t>(XB >> kShift) * 3;
        __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(rA) + ahead));
        const __m256i fx =
            _mm256_set_m128i(_mm_set1_epi32(static_cast<int>((XB >> (kShift - kWeightBits)) & (kWeightOne - 1))),
                             _mm_set1_epi32(static_cast<int>((XA >> (kShift - kWeightBits)) & (kWeightOne - 1))));
        const __m256i fy =
            _mm256_set_m128i(_mm_set1_epi32(static_cast<int>((YB >> (kShift - kWeightBits)) & (kWeightOne - 1))),
                             _mm_set1_epi32(static_cast<int>((YA >> (kShift - kWeightBits)) & (kWeightOne - 1))));
        const __m256i a0 = LoadBytes4x2(rA, rB);
        const __m256i b0 = _mm256_srli_si256(LoadBytes4x2(rA + 2, rB + 2), 4);
        const __m256i a1 = LoadBytes4x2(rA + stride, rB + stride);
        const __m256i b1 = _mm256_srli_si256(LoadBytes4x2(rA + stride + 2, rB + stride + 2), 4);
        const __m256i top =
            _mm256_add_epi32(_mm256_slli_epi32(a0, kWeightBits), _mm256_mullo_epi32(_mm256_sub_epi32(b0, a0), fx));
        const __m256i bottom =
            _mm256_add_epi32(_mm256_slli_epi32(a1, kWeightBits), _mm256_mullo_epi32(_mm256_sub_epi32(b1, a1), fx));
        const __m256i v = _mm256_srai_epi32(_mm256_add_epi32(_mm256_slli_epi32(top, kWeightBits),
                                                             _mm256_mullo_epi32(_mm256_sub_epi32(bottom, top), fy)),
                                            2 * kWeightBits);
        const __m256i bytes = _mm256_packus_epi16(_mm256_packus_epi32(v, v), _mm256_setzero_si256());
        const uint32_t rgbA = static_cast<uint32_t>(_mm256_cvtsi256_si32(bytes));
        const uint32_t rgbB = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_extracti128_si256(bytes, 1)));
        unsigned char* d = out + static_cast<size_t>(a) * 3;
        d[0] = static_cast<unsigned char>(rgbA);
        d[1] = static_cast<unsigned char>(rgbA >> 8);
        d[2] = static_cast<unsigned char>(rgbA >> 16);
        d[3] = static_cast<unsigned char>(rgbB);
        d[4] = static_cast<unsigned char>(rgbB >> 8);
        d[5] = static_cast<unsigned char>(rgbB >> 16);
    }
    for (int x = a; x < b; ++x) {
        const int64_t X = x0 + sdx[x];
        const int64_t Y = y0 + sdy[x];
        const int px = static_cast<int>(X >> kShift);
        const int py = static_cast<int>(Y >> kShift);
        const unsigned char* r0 = base + static_cast<ptrdiff_t>(py) * stride + static_cast<ptrdiff_t>(px) * 3;
        const unsigned char* r1 = r0 + stride;
        __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(r0) + ahead));
        const __m128i fx = _mm_set1_epi32(static_cast<int>((X >> (kShift - kWeightBits)) & (kWeightOne - 1)));
        const __m128i fy = _mm_set1_epi32(static_cast<int>((Y >> (kShift - kWeightBits)) & (kWeightOne - 1)));
        const __m128i a0 = LoadBytes4(r0), b0 = _mm_srli_si128(LoadBytes4(r0 + 2), 4);
        const __m128i a1 = LoadBytes4(r1), b1 = _mm_srli_si128(LoadBytes4(r1 + 2), 4);
        const __m128i top = _mm_add_epi32(_mm_slli_epi32(a0, kWeightBits), _mm_mullo_epi32(_mm_sub_epi32(b0, a0), fx));
        const __m128i bottom =
            _mm_add_epi32(_mm_slli_epi32(a1, kWeightBits), _mm_mullo_epi32(_mm_sub_epi32(b1, a1), fx));
        const __m128i v = _mm_srai_epi32(
            _mm_add_epi32(_mm_slli_epi32(top, kWeightBits), _mm_mullo_epi32(_mm_sub_epi32(bottom, top), fy)),
            2 * kWeightBits);
        const __m128i bytes = _mm_packus_epi16(_mm_packus_epi32(v, v), _mm_setzero_si128());
        const uint32_t rgb = static_cast<uint32_t>(_mm_cvtsi128_si32(bytes));
        unsigned char* d = out + static_cast<size_t>(x) * 3;
        d[0] = static_cast<unsigned char>(rgb);
        d[1] = static_cast<unsigned char>(rgb >> 8);
        d[2] = static_cast<unsigned char>(rgb >> 16);
    }
}

namespace {

// The 32-bit source positions of the eight columns from x (the row's start plus each column's step) and the offset
// of each one's pixel of BytesPerPixel bytes in rows of stride; the source is fetched ahead of the first column.
struct EightPositions
{
    __m256i x, y, offset;
};

template <int BytesPerPixel>
inline EightPositions PositionsAt(const unsigned char* base, __m256i x0, __m256i y0, __m256i stride,
                                  const uint32_t* sdx, const uint32_t* sdy, int x, uintptr_t ahead)
{
    const __m256i X = _mm256_add_epi32(x0, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sdx + x)));
    const __m256i Y = _mm256_add_epi32(y0, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sdy + x)));
    __m256i column = _mm256_srai_epi32(X, kShift);
    if (BytesPerPixel != 1)
        column = _mm256_mullo_epi32(column, _mm256_set1_epi32(BytesPerPixel));
    const __m256i offset = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(Y, kShift), stride), column);
    __builtin_prefetch(base + static_cast<uint32_t>(_mm256_extract_epi32(offset, 0)) + ahead);
    return {X, Y, offset};
}

} // namespace

// The interior run of an 8-bit bilinear row, eight columns at a time: the same integer sums as Sampler::Write.
// Positions are taken in 32 bits (the caller keeps the image below 32768 pixels on both sides, so every interior
// position fits, and the low 32 bits of x0 + step are the position itself). A column's two neighbours in its upper
// row are read as the word at the pixel (its last two bytes at most reach into the next row), those of the lower
// row as the word ending at the right neighbour (its first two bytes at most reach back into the row above), so
// no read leaves the block. Answers the first column left to the caller.
int InteriorGreyBilinear(const unsigned char* base, int stride, int64_t x0, int64_t y0, const uint32_t* sdx,
                         const uint32_t* sdy, uintptr_t ahead, int a, int b, unsigned char* out)
{
    const __m256i X0 = _mm256_set1_epi32(static_cast<int>(static_cast<uint32_t>(x0)));
    const __m256i Y0 = _mm256_set1_epi32(static_cast<int>(static_cast<uint32_t>(y0)));
    const __m256i strideV = _mm256_set1_epi32(stride);
    const __m256i lower = _mm256_set1_epi32(stride - 2);
    const __m256i weightMask = _mm256_set1_epi32(kWeightOne - 1);
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    const int* words = reinterpret_cast<const int*>(base);
    int x = a;
    for (; x + 8 <= b; x += 8) {
        const auto [X, Y, offset] = PositionsAt<1>(base, X0, Y0, strideV, sdx, sdy, x, ahead);
        const __m256i up = _mm256_i32gather_epi32(words, offset, 1);
        const __m256i down = _mm256_i32gather_epi32(words, _mm256_add_epi32(offset, lower), 1);
        const __m256i fx = _mm256_and_si256(_mm256_srai_epi32(X, kShift - kWeightBits), weightMask);
        const __m256i fy = _mm256_and_si256(_mm256_srai_epi32(Y, kShift - kWeightBits), weightMask);
        const __m256i p00 = _mm256_and_si256(up, byteMask);
        const __m256i p01 = _mm256_and_si256(_mm256_srli_epi32(up, 8), byteMask);
        const __m256i p10 = _mm256_and_si256(_mm256_srli_epi32(down, 16), byteMask);
        const __m256i p11 = _mm256_srli_epi32(down, 24);
        const __m256i top =
            _mm256_add_epi32(_mm256_slli_epi32(p00, kWeightBits), _mm256_mullo_epi32(_mm256_sub_epi32(p01, p00), fx));
        const __m256i bottom =
            _mm256_add_epi32(_mm256_slli_epi32(p10, kWeightBits), _mm256_mullo_epi32(_mm256_sub_epi32(p11, p10), fx));
        const __m256i v = _mm256_srai_epi32(_mm256_add_epi32(_mm256_slli_epi32(top, kWeightBits),
                                                             _mm256_mullo_epi32(_mm256_sub_epi32(bottom, top), fy)),
                                            2 * kWeightBits);
        const __m128i words16 = _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(words16, words16));
    }
    return x;
}

// The interior run of an 8-bit nearest row, eight columns at a time, with the 32-bit positions of the bilinear form:
// each column's byte is the lowest of the word gathered at its pixel (an interior pixel has a right neighbour and a
// row below, so the word stays inside the block). Answers the first column left to the caller.
int InteriorGreyNearest(const unsigned char* base, int stride, int64_t x0, int64_t y0, const uint32_t* sdx,
                        const uint32_t* sdy, uintptr_t ahead, int a, int b, unsigned char* out)
{
    const __m256i X0 = _mm256_set1_epi32(static_cast<int>(static_cast<uint32_t>(x0)));
    const __m256i Y0 = _mm256_set1_epi32(static_cast<int>(static_cast<uint32_t>(y0)));
    const __m256i strideV = _mm256_set1_epi32(stride);
    // The lowest byte of each word to the first four bytes of its lane, then the two lanes side by side.
    const __m256i lowBytes = _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 4, 8, 12,
                                              -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i lanes = _mm256_setr_epi32(0, 4, 1, 1, 1, 1, 1, 1);
    const int* words = reinterpret_cast<const int*>(base);
    int x = a;
    for (; x + 8 <= b; x += 8) {
        const __m256i offset = PositionsAt<1>(base, X0, Y0, strideV, sdx, sdy, x, ahead).offset;
        const __m256i picked = _mm256_shuffle_epi8(_mm256_i32gather_epi32(words, offset, 1), lowBytes);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x),
                         _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(picked, lanes)));
    }
    return x;
}

// The interior run of a 24-bit bilinear row, eight columns at a time, with the 32-bit positions of the grey form:
// the same integer sums as Sampler::Write, channel by channel. A column's six bytes in each of its two rows are read
// as the words at the pixel and two bytes on, so no read passes the right neighbour's last byte. The three channels
// are put side by side in each lane and packed into 24 bytes. Answers the first column left to the caller.
int InteriorColourBilinearGather(const unsigned char* base, int stride, int64_t x0, int64_t y0, const uint32_t* sdx,
                                 const uint32_t* sdy, uintptr_t ahead, int a, int b, unsigned char* out)
{
    const __m256i X0 = _mm256_set1_epi32(static_cast<int>(static_cast<uint32_t>(x0)));
    const __m256i Y0 = _mm256_set1_epi32(static_cast<int>(static_cast<uint32_t>(y0)));
    const __m256i strideV = _mm256_set1_epi32(stride);
    const __m256i weightMask = _mm256_set1_epi32(kWeightOne - 1);
    const int* words = reinterpret_cast<const int*>(base);
    const int* words2 = reinterpret_cast<const int*>(base + 2);
    // Per 32-bit lane, the words at the pixel (B0 G0 R0 B1) and two bytes on (R0 B1 G1 R1) give each channel's pair
    // of neighbours as two 16-bit halves: bytes 0 and 3 of the first word for blue, of the second for red, and
    // bytes 1 and 2 of (B0 G0 G1 R1), taken half from each word, for green (-1 gives 0).
    const __m256i outer = _mm256_setr_epi8(0, -1, 3, -1, 4, -1, 7, -1, 8, -1, 11, -1, 12, -1, 15, -1, 0, -1, 3, -1, 4,
                                           -1, 7, -1, 8, -1, 11, -1, 12, -1, 15, -1);
    const __m256i inner = _mm256_setr_epi8(1, -1, 2, -1, 5, -1, 6, -1, 9, -1, 10, -1, 13, -1, 14, -1, 1, -1, 2, -1, 5,
                                           -1, 6, -1, 9, -1, 10, -1, 13, -1, 14, -1);
    // Eight B G R 0 lanes into 24 bytes.
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8,
                                          9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i joinLanes = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
    const __m256i one = _mm256_set1_epi32(kWeightOne);
    int x = a;
    for (; x + 8 <= b; x += 8) {
        const auto [X, Y, offset] = PositionsAt<3>(base, X0, Y0, strideV, sdx, sdy, x, ahead);
        const __m256i below = _mm256_add_epi32(offset, strideV);
        const __m256i u0 = _mm256_i32gather_epi32(words, offset, 1);  // upper bytes 0 .. 3
        const __m256i u2 = _mm256_i32gather_epi32(words2, offset, 1); // upper bytes 2 .. 5
        const __m256i l0 = _mm256_i32gather_epi32(words, below, 1);
        const __m256i l2 = _mm256_i32gather_epi32(words2, below, 1);
        const __m256i fx = _mm256_and_si256(_mm256_srai_epi32(X, kShift - kWeightBits), weightMask);
        const __m256i fy = _mm256_and_si256(_mm256_srai_epi32(Y, kShift - kWeightBits), weightMask);
        // (1 - fx, fx) as two 16-bit halves: one multiply-add gives p0 (1 - fx) + p1 fx, which equals
        // p0 + (p1 - p0) fx of Sampler::Write.
        const __m256i wx = _mm256_or_si256(_mm256_sub_epi32(one, fx), _mm256_slli_epi32(fx, 16));
        const auto blend = [&](__m256i upper, __m256i lower) {
            const __m256i top = _mm256_madd_epi16(upper, wx), bottom = _mm256_madd_epi16(lower, wx);
            return _mm256_srai_epi32(_mm256_add_epi32(_mm256_slli_epi32(top, kWeightBits),
                                                      _mm256_mullo_epi32(_mm256_sub_epi32(bottom, top), fy)),
                                     2 * kWeightBits);
        };
        const __m256i blue = blend(_mm256_shuffle_epi8(u0, outer), _mm256_shuffle_epi8(l0, outer));
        const __m256i green = blend(_mm256_shuffle_epi8(_mm256_blend_epi16(u0, u2, 0xAA), inner),
                                    _mm256_shuffle_epi8(_mm256_blend_epi16(l0, l2, 0xAA), inner));
        const __m256i red = blend(_mm256_shuffle_epi8(u2, outer), _mm256_shuffle_epi8(l2, outer));
        // Each value lies in 0 .. 255 (a weighted mean of bytes), so the three fit side by side in a lane.
        const __m256i pixels =
            _mm256_or_si256(blue, _mm256_or_si256(_mm256_slli_epi32(green, 8), _mm256_slli_epi32(red, 16)));
        const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(pixels, pack), joinLanes);
        unsigned char* d = out + static_cast<size_t>(x) * 3;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(packed));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 16), _mm256_extracti128_si256(packed, 1));
    }
    return x;
}

} // namespace avx2
#endif
