#include "image/RotateProcessor.h"

#include "image/BitRow.h"
#include "image/OperatorTarget.h"
#include "image/Rotator.h"
#include "image/SmallAngleRotator.h"
#include "image/TargetImage.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The inverse mapping of a target row: the sampling position of target pixel (x', y') is
// (x0 + x' * dx, y0 + x' * dy), already offset by one half so that truncation rounds.
struct RowMap
{
    double x0, y0, dx, dy;
};

struct Geometry
{
    double cosT, sinT;
    double cxT, cyT; // centre of the target, exact halves
    int cx, cy;      // centre of the source, integer halves

    RowMap Row(int yT) const
    {
        const double ry = yT - cyT;
        RowMap m;
        m.x0 = -cxT * cosT + ry * sinT + cx + 0.5;
        m.y0 = cxT * sinT + ry * cosT + cy + 0.5;
        m.dx = cosT;
        m.dy = -sinT;
        return m;
    }
};

// The columns [first, last) of a target row whose sampling positions fall inside 0 .. size - 1 on both axes (a
// conservative interval widened by one column; each pixel is still tested).
void InsideSpan(const RowMap& m, int width, int height, int targetWidth, int& first, int& last)
{
    double lo = 0.0;
    double hi = targetWidth;
    auto clip = [&](double start, double step, int size) {
        if (std::fabs(step) < 1e-12) {
            if (start < 0.0 || start >= size)
                hi = lo;
            return;
        }
        double a = (0.0 - start) / step;
        double b = (size - start) / step;
        if (a > b)
            std::swap(a, b);
        lo = std::max(lo, a);
        hi = std::min(hi, b);
    };
    clip(m.x0, m.dx, width);
    clip(m.y0, m.dy, height);
    if (hi <= lo) {
        first = last = 0;
        return;
    }
    first = std::max(0, static_cast<int>(std::floor(lo)) - 1);
    last = std::min(targetWidth, static_cast<int>(std::ceil(hi)) + 1);
}

// Sampling positions in fixed point with 16 fraction bits. The step of each column is rounded once per column
// (not accumulated along the row), so a position is off by at most two units of 2^-16 pixel.
constexpr int kShift = 16;
constexpr int64_t kOne = int64_t(1) << kShift;
// Bilinear weights keep 10 bits: the weighted sum of four bytes stays within 32 bits.
constexpr int kWeightBits = 10;
constexpr int kWeightOne = 1 << kWeightBits;
constexpr int kStripWidth = 256;
constexpr int kPrefetchRows = 4;

struct ColumnSteps
{
    std::vector<int64_t> dx, dy;
    // The low 32 bits of the steps, for the 32-bit positions of the vector rows.
    std::vector<uint32_t> dx32, dy32;

    ColumnSteps(int width, double cosT, double sinT)
        : dx(static_cast<size_t>(width)), dy(static_cast<size_t>(width)), dx32(static_cast<size_t>(width)),
          dy32(static_cast<size_t>(width))
    {
        for (int x = 0; x < width; ++x) {
            dx[static_cast<size_t>(x)] = std::llround(x * cosT * kOne);
            dy[static_cast<size_t>(x)] = std::llround(-x * sinT * kOne);
            dx32[static_cast<size_t>(x)] = static_cast<uint32_t>(dx[static_cast<size_t>(x)]);
            dy32[static_cast<size_t>(x)] = static_cast<uint32_t>(dy[static_cast<size_t>(x)]);
        }
    }
};

// One target row of an 8-bit (Bytes 1) or 24-bit (Bytes 3) rotation. Positions with a coordinate below 0 or at or
// beyond the size keep the background; at the last column or row the pixel itself stands in for its missing
// neighbour.
template <int Bytes, bool Bilinear> struct Sampler
{
    int w, h;
    int64_t x0, y0;
    unsigned char* const* rows;
    const int64_t* sdx;
    const int64_t* sdy;
    unsigned char fill; // the background

    bool Interior(int x) const
    {
        const int64_t X = x0 + sdx[x], Y = y0 + sdy[x];
        return X >= 0 && Y >= 0 && (X >> kShift) < w - 1 && (Y >> kShift) < h - 1;
    }

    // Any position: checks the image and clamps the neighbours; a position outside it gets the background.
    void Edge(int x, unsigned char* out) const
    {
        const int64_t X = x0 + sdx[x];
        const int64_t Y = y0 + sdy[x];
        const int px = static_cast<int>(X >> kShift);
        const int py = static_cast<int>(Y >> kShift);
        if (X < 0 || Y < 0 || px >= w || py >= h) {
            for (int c = 0; c < Bytes; ++c)
                out[static_cast<size_t>(x) * Bytes + c] = fill;
            return;
        }
        const int right = px + 1 < w ? Bytes : 0;
        const unsigned char* r0 = rows[py] + static_cast<size_t>(px) * Bytes;
        const unsigned char* r1 = (py + 1 < h ? rows[py + 1] : rows[py]) + static_cast<size_t>(px) * Bytes;
        Write(X, Y, r0, r1, right, out + static_cast<size_t>(x) * Bytes);
    }

    static void Write(int64_t X, int64_t Y, const unsigned char* r0, const unsigned char* r1, int right,
                      unsigned char* d)
    {
        if (!Bilinear) {
            for (int c = 0; c < Bytes; ++c)
                d[c] = r0[c];
            return;
        }
        const int fx = static_cast<int>((X >> (kShift - kWeightBits)) & (kWeightOne - 1));
        const int fy = static_cast<int>((Y >> (kShift - kWeightBits)) & (kWeightOne - 1));
        // The weighted sum of the four neighbours with weights (1 - fx)(1 - fy), fx (1 - fy), (1 - fx) fy and fx fy in
        // units of 2^-20, grouped by rows: the same integer with three products instead of eight.
        for (int c = 0; c < Bytes; ++c) {
            const int top = r0[c] * kWeightOne + (r0[c + right] - r0[c]) * fx;
            const int bottom = r1[c] * kWeightOne + (r1[c + right] - r1[c]) * fx;
            d[c] = static_cast<unsigned char>((top * kWeightOne + (bottom - top) * fy) >> (2 * kWeightBits));
        }
    }
};

#if defined(__x86_64__) && defined(__GNUC__)
#define IDCARD_HAVE_AVX2_COLOUR 1
// The interior run of a 24-bit bilinear row with the three channels in the lanes of one vector: the same integer
// sums as Sampler::Write, lane by lane. Each neighbour pair is read as two 4-byte words (the right pixel from two
// bytes on, its lanes then shifted down), so no byte past the right neighbour is touched; three bytes are stored.
__attribute__((target("avx2"))) inline __m128i LoadBytes4(const unsigned char* p)
{
    int32_t word;
    std::memcpy(&word, p, sizeof(word));
    return _mm_cvtepu8_epi32(_mm_cvtsi32_si128(word));
}

// Two neighbouring 4-byte words, the first in the low lane, as eight 32-bit lanes.
__attribute__((target("avx2"))) inline __m256i LoadBytes4x2(const unsigned char* p, const unsigned char* q)
{
    int32_t first, second;
    std::memcpy(&first, p, sizeof(first));
    std::memcpy(&second, q, sizeof(second));
    return _mm256_cvtepu8_epi32(_mm_insert_epi32(_mm_cvtsi32_si128(first), second, 1));
}

__attribute__((target("avx2"))) void InteriorColourBilinearAvx2(const unsigned char* base, ptrdiff_t stride, int64_t x0,
                                                                int64_t y0, const int64_t* sdx, const int64_t* sdy,
                                                                uintptr_t ahead, int a, int b, unsigned char* out)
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

// The 32-bit source positions of the eight columns from x (the row's start plus each column's step) and the offset
// of each one's pixel of BytesPerPixel bytes in rows of stride; the source is fetched ahead of the first column.
struct EightPositions
{
    __m256i x, y, offset;
};

template <int BytesPerPixel>
__attribute__((target("avx2"))) inline EightPositions PositionsAt(const unsigned char* base, __m256i x0, __m256i y0,
                                                                  __m256i stride, const uint32_t* sdx,
                                                                  const uint32_t* sdy, int x, uintptr_t ahead)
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

// The interior run of an 8-bit bilinear row, eight columns at a time: the same integer sums as Sampler::Write.
// Positions are taken in 32 bits (the caller keeps the image below 32768 pixels on both sides, so every interior
// position fits, and the low 32 bits of x0 + step are the position itself). A column's two neighbours in its upper
// row are read as the word at the pixel (its last two bytes at most reach into the next row), those of the lower
// row as the word ending at the right neighbour (its first two bytes at most reach back into the row above), so
// no read leaves the block. Answers the first column left to the caller.
__attribute__((target("avx2"))) int InteriorGreyBilinearAvx2(const unsigned char* base, int stride, int64_t x0,
                                                             int64_t y0, const uint32_t* sdx, const uint32_t* sdy,
                                                             uintptr_t ahead, int a, int b, unsigned char* out)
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
__attribute__((target("avx2"))) int InteriorGreyNearestAvx2(const unsigned char* base, int stride, int64_t x0,
                                                            int64_t y0, const uint32_t* sdx, const uint32_t* sdy,
                                                            uintptr_t ahead, int a, int b, unsigned char* out)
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
__attribute__((target("avx2"))) int InteriorColourBilinearGatherAvx2(const unsigned char* base, int stride, int64_t x0,
                                                                     int64_t y0, const uint32_t* sdx,
                                                                     const uint32_t* sdy, uintptr_t ahead, int a, int b,
                                                                     unsigned char* out)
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
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8, 9,
                                          10, 12, 13, 14, -1, -1, -1, -1);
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
        const auto blend = [&](__m256i upper, __m256i lower) __attribute__((target("avx2"))) {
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
#else
#define IDCARD_HAVE_AVX2_COLOUR 0
#endif

// One target row of an 8-bit (Bytes 1) or 24-bit (Bytes 3) rotation. Positions with a coordinate below 0 or at or
// beyond the size keep the background; at the last column or row the pixel itself stands in for its missing
// neighbour. The run of positions whose four neighbours all lie inside is sampled without tests.
template <int Bytes, bool Bilinear>
IDCARD_VECTOR_CLONES void SampleRow(const CRawImage& src, const RowMap& m, const ColumnSteps& steps, int first,
                                    int last, unsigned char fill, unsigned char* out)
{
    Sampler<Bytes, Bilinear> s{
        src.m_nWidth,    src.m_nHeight,  std::llround(m.x0 * kOne), std::llround(m.y0 * kOne), src.m_lpLine.data(),
        steps.dx.data(), steps.dy.data(), fill};
    int a = first, b = last;
    while (a < b && !s.Interior(a))
        s.Edge(a++, out);
    while (b > a && !s.Interior(b - 1))
        s.Edge(--b, out);
    const int64_t x0 = s.x0, y0 = s.y0;
    const int64_t* sdx = s.sdx;
    const int64_t* sdy = s.sdy;
    // The rows lie one after the other in one block, so a row is found by its offset rather than through the table.
    const unsigned char* base = src.Row(0);
    const ptrdiff_t stride = src.m_nLineLength;
    // The pixels that the row kPrefetchRows further down will read at this column are requested now: going down
    // one target row moves the sampling position by (sin, cos).
    const ptrdiff_t prefetchRows = std::lround(kPrefetchRows * m.dx);
    const ptrdiff_t prefetchColumns = std::lround(-kPrefetchRows * m.dy);
    const uintptr_t ahead = static_cast<uintptr_t>(prefetchRows * stride + prefetchColumns * Bytes);
#if IDCARD_HAVE_AVX2_COLOUR
    if (Bytes == 3 && Bilinear && __builtin_cpu_supports("avx2")) {
        if (src.m_nWidth < 32768 && src.m_nHeight < 32768)
            a = InteriorColourBilinearGatherAvx2(base, static_cast<int>(stride), x0, y0, steps.dx32.data(),
                                                 steps.dy32.data(), ahead, a, b, out);
        InteriorColourBilinearAvx2(base, stride, x0, y0, sdx, sdy, ahead, a, b, out);
        return;
    }
    if (Bytes == 1 && Bilinear && src.m_nWidth < 32768 && src.m_nHeight < 32768 && __builtin_cpu_supports("avx2"))
        a = InteriorGreyBilinearAvx2(base, static_cast<int>(stride), x0, y0, steps.dx32.data(), steps.dy32.data(),
                                     ahead, a, b, out);
    if (Bytes == 1 && !Bilinear && src.m_nWidth < 32768 && src.m_nHeight < 32768 && __builtin_cpu_supports("avx2"))
        a = InteriorGreyNearestAvx2(base, static_cast<int>(stride), x0, y0, steps.dx32.data(), steps.dy32.data(),
                                    ahead, a, b, out);
#endif
    for (int x = a; x < b; ++x) {
        const int64_t X = x0 + sdx[x];
        const int64_t Y = y0 + sdy[x];
        const int px = static_cast<int>(X >> kShift);
        const int py = static_cast<int>(Y >> kShift);
        const unsigned char* r0 = base + static_cast<ptrdiff_t>(py) * stride + static_cast<ptrdiff_t>(px) * Bytes;
        __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(r0) + ahead));
        Sampler<Bytes, Bilinear>::Write(X, Y, r0, r0 + stride, Bytes, out + static_cast<size_t>(x) * Bytes);
    }
}

// Pixel x of a 1-bit row as 1 (black) or 0, for the weighted sums.
inline int Bit(const unsigned char* row, int x)
{
    return bitrow::IsBlack(row, x) ? 1 : 0;
}

} // namespace

// The target size: the source's with keep-size, otherwise the rotated box of the corner points about the centre.
void CRotateProcessor::CalculateNewImgSize(int& width, int& height)
{
    width = m_pSource->m_nWidth;
    height = m_pSource->m_nHeight;
    if (m_nKeepSize)
        return;
    const double c = std::fabs(std::cos(m_dAngle));
    const double s = std::fabs(std::sin(m_dAngle));
    const double w1 = m_pSource->m_nWidth - 1;
    const double h1 = m_pSource->m_nHeight - 1;
    width = static_cast<int>(std::floor(w1 * c + h1 * s + 0.5));
    height = static_cast<int>(std::floor(w1 * s + h1 * c + 0.5));
}

// Sizes the target. A 1-bit target is filled with the background here; an 8- or 24-bit target of the right size
// keeps its block, since the row loops fill each row's background just before they sample it (one pass over
// the target instead of three); only the padding after each row's pixels is filled here.
bool CRotateProcessor::PrepareAngleTarget(CRawImage& target, int bitCount)
{
    int w = 0, h = 0;
    CalculateNewImgSize(w, h);
    if (bitCount == 1) {
        if (target.Init(w, h, bitCount, CDib::kDefaultResolution) != 1)
            return false;
    } else {
        if (!imageops::PrepareTarget(target, w, h, bitCount, CDib::kDefaultResolution))
            return false;
        // The padding after the pixels holds the background too, as a target filled whole would.
        FillRowPadding(target, m_nBackground ? 0xFF : 0x00);
    }
    target.m_nLightType = m_pSource->m_nLightType;
    if (bitCount == 1) {
        const unsigned char fill = m_nBackground ? 0x00 : 0xFF;
        if (fill != 0)
            for (int y = 0; y < h; ++y)
                std::memset(target.Row(y), fill, static_cast<size_t>(target.m_nLineLength));
    }
    return true;
}

int CRotateProcessor::RotateClockWise(CRawImage* target)
{
    return target != nullptr ? imageops::TurnQuarter(*m_pSource, *target, 1) : 0;
}

int CRotateProcessor::RotateAntiClockWise(CRawImage* target)
{
    return target != nullptr ? imageops::TurnQuarter(*m_pSource, *target, 3) : 0;
}

int CRotateProcessor::Rotate180(CRawImage* target)
{
    return target != nullptr ? imageops::TurnQuarter(*m_pSource, *target, 2) : 0;
}

namespace {

Geometry MakeGeometry(const CRawImage& src, const CRawImage& dst, double angle)
{
    Geometry g;
    g.cosT = std::cos(angle);
    g.sinT = std::sin(angle);
    g.cxT = (dst.m_nWidth - 1) / 2.0;
    g.cyT = (dst.m_nHeight - 1) / 2.0;
    g.cx = (src.m_nWidth - 1) / 2;
    g.cy = (src.m_nHeight - 1) / 2;
    return g;
}

} // namespace

// 1-bit rotation: the four neighbouring bits (1 for black) weighted as in the bilinear grey form; a sum above 0.3
// gives black. Nearest sampling copies the bit.
int CRotateProcessor::RotateBinImage(CRawImage* target)
{
    const CRawImage& src = *m_pSource;
    if (!PrepareAngleTarget(*target, 1))
        return 0;
    const Geometry g = MakeGeometry(src, *target, m_dAngle);
    const int w = src.m_nWidth;
    const int h = src.m_nHeight;
    for (int yT = 0; yT < target->m_nHeight; ++yT) {
        const RowMap m = g.Row(yT);
        int first = 0, last = 0;
        InsideSpan(m, w, h, target->m_nWidth, first, last);
        unsigned char* out = target->Row(yT);
        for (int x = first; x < last; ++x) {
            const double X = m.x0 + x * m.dx;
            const double Y = m.y0 + x * m.dy;
            if (X < 0.0 || Y < 0.0)
                continue;
            const int px = static_cast<int>(X);
            const int py = static_cast<int>(Y);
            if (px >= w || py >= h)
                continue;
            bool black = false;
            if (m_nInterpolation) {
                const double fx = X - px;
                const double fy = Y - py;
                const unsigned char* r0 = src.Row(py);
                const unsigned char* r1 = src.Row(py + 1 < h ? py + 1 : py);
                const int px1 = px + 1 < w ? px + 1 : px;
                const double v = fy * (fx * Bit(r1, px1) + (1 - fx) * Bit(r1, px)) +
                                 (1 - fy) * (fx * Bit(r0, px1) + (1 - fx) * Bit(r0, px));
                black = v > 0.3;
            } else {
                black = Bit(src.Row(py), px) != 0;
            }
            bitrow::Set(out, x, black);
        }
    }
    return 1;
}

// The 8- and 24-bit rotations. Column strips keep the source rows that one strip reads in cache from one target
// row to the next; each strip of a row gets the samples that fall inside the source and the background elsewhere.
template <int Bytes> int CRotateProcessor::RotateBytes(CRawImage* target)
{
    const CRawImage& src = *m_pSource;
    if (!PrepareAngleTarget(*target, 8 * Bytes))
        return 0;
    const unsigned char fill = m_nBackground ? 0xFF : 0x00;
    const Geometry g = MakeGeometry(src, *target, m_dAngle);
    const ColumnSteps steps(target->m_nWidth, g.cosT, g.sinT);
    for (int strip = 0; strip < target->m_nWidth; strip += kStripWidth) {
        const int stripEnd = std::min(target->m_nWidth, strip + kStripWidth);
        for (int yT = 0; yT < target->m_nHeight; ++yT) {
            unsigned char* row = target->Row(yT);
            const RowMap m = g.Row(yT);
            int first = 0, last = 0;
            InsideSpan(m, src.m_nWidth, src.m_nHeight, target->m_nWidth, first, last);
            first = std::max(first, strip);
            last = std::min(last, stripEnd);
            if (first >= last)
                first = last = stripEnd;
            // The background before and after the span; the span's own positions outside the source get it from
            // the sampler.
            std::memset(row + static_cast<size_t>(strip) * Bytes, fill, static_cast<size_t>(first - strip) * Bytes);
            std::memset(row + static_cast<size_t>(last) * Bytes, fill, static_cast<size_t>(stripEnd - last) * Bytes);
            if (first == last)
                continue;
            if (m_nInterpolation)
                SampleRow<Bytes, true>(src, m, steps, first, last, fill, row);
            else
                SampleRow<Bytes, false>(src, m, steps, first, last, fill, row);
        }
    }
    return 1;
}

int CRotateProcessor::RotateGrayImage(CRawImage* target)
{
    return RotateBytes<1>(target);
}

int CRotateProcessor::RotateColorImage(CRawImage* target)
{
    return RotateBytes<3>(target);
}

// Turns by the option, or rotates by the angle in radians; an angle below 1e-7 writes nothing and succeeds.
int CRotateProcessor::ProcessTo(CRawImage* target)
{
    if (!imageops::HasPixels(m_pSource) || target == nullptr)
        return 0;
    if (target == m_pSource)
        return ProcessInPlaceViaCopy();
    switch (m_nOption) {
    case 1:
        return RotateClockWise(target);
    case 2:
        return Rotate180(target);
    case 3:
        return RotateAntiClockWise(target);
    default:
        break;
    }
    if (std::fabs(m_dAngle) < 1e-7)
        return 1;
    switch (m_pSource->m_nBitCount) {
    case 1:
        return RotateBinImage(target);
    case 8:
        return RotateGrayImage(target);
    case 24:
        return RotateColorImage(target);
    default:
        return 0;
    }
}

int CRotateProcessor::Process()
{
    return ProcessInPlaceViaCopy();
}

int CRotateProcessor::RotateSmallAngle(CRawImage* target, float angle, bool keepSize)
{
    if (!imageops::HasPixels(m_pSource) || target == nullptr)
        return 0;
    CSmallAngleRotator strips(m_pSource);
    return strips.RotateSmallAngle(target, static_cast<double>(angle), keepSize);
}

int CRawImage::RotateEx(CRawImage* target, unsigned long option, double angle, int interpolation, int keepSize,
                        int background)
{
    CRotateProcessor op(this);
    op.SetAngle(angle);
    op.SetOption(option);
    op.SetInterpolationMethod(interpolation);
    op.SetKeepOriginalSize(keepSize);
    op.SetBackGroundColor(background);
    return target != nullptr && target != this ? op.ProcessTo(target) : op.Process();
}
