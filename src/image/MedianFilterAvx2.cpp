// Built with -mavx2 on x86 only (image/simd.cmake). Only intrinsics and C headers are included, so no inline
// function shared with the rest of the library is compiled here with AVX2.
#include "image/MedianFilterAvx2.h"
#include "image/Cpu.h"

#if IDCARD_AVX2_KERNELS
#include <immintrin.h>

namespace avx2 {

namespace {

inline __m256i Load(const unsigned char* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

inline __m256i Median3(__m256i a, __m256i b, __m256i c)
{
    return _mm256_max_epu8(_mm256_min_epu8(a, b), _mm256_min_epu8(_mm256_max_epu8(a, b), c));
}

// The windows of a vector of lanes, built up column by column (left, centre, right) from each column's pair of
// ordered bytes low <= high and its third byte s. With each column of three sorted into low, middle and high, the
// median of the nine is the median of (largest low, median of the middles, smallest high).
struct Window
{
    __m256i maxLow, minHigh, midLow, midHigh, median;

    void Add(int k, __m256i low, __m256i high, __m256i s)
    {
        const __m256i lo = _mm256_min_epu8(low, s);
        const __m256i hi = _mm256_max_epu8(high, s);
        const __m256i mid = _mm256_max_epu8(low, _mm256_min_epu8(high, s));
        if (k == 0) {
            maxLow = lo;
            minHigh = hi;
            midLow = mid;
            return;
        }
        maxLow = _mm256_max_epu8(maxLow, lo);
        minHigh = _mm256_min_epu8(minHigh, hi);
        if (k == 1) {
            midHigh = _mm256_max_epu8(midLow, mid);
            midLow = _mm256_min_epu8(midLow, mid);
        } else {
            median = _mm256_max_epu8(midLow, _mm256_min_epu8(midHigh, mid)); // of the three middles
        }
    }

    __m256i Median() const { return Median3(maxLow, median, minHigh); }
};

// 32 bytes at a time, the middle two rows ordered once for both outputs. Every byte lane is a window of its own at
// one channel (its neighbours are the lanes channels bytes to either side, read by the loads at -channels and
// +channels), so no lane mixes channels. A run that does not end on a whole vector ends with one more, moved back
// to end at to (the bytes it writes twice get the same values).
template <int channels>
void RowPair(const unsigned char* __restrict r0, const unsigned char* __restrict r1, const unsigned char* __restrict r2,
             const unsigned char* __restrict r3, unsigned char* __restrict out0, unsigned char* __restrict out1,
             int from, int to)
{
    for (int j = from; j < to; j += 32) {
        j = j < to - 32 ? j : to - 32;
        // Each output row's window is folded in column by column, so that few registers stay live.
        Window w0, w1;
        for (int k = 0; k < 3; ++k) {
            const int at = j + (k - 1) * channels;
            const __m256i p = Load(r1 + at), q = Load(r2 + at);
            const __m256i low = _mm256_min_epu8(p, q), high = _mm256_max_epu8(p, q);
            w0.Add(k, low, high, Load(r0 + at));
            w1.Add(k, low, high, Load(r3 + at));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out0 + j), w0.Median());
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out1 + j), w1.Median());
    }
}

template <int channels>
void Rows(const unsigned char* __restrict a, const unsigned char* __restrict b, const unsigned char* __restrict c,
          unsigned char* __restrict out, int from, int to)
{
    for (int j = from; j < to; j += 32) {
        j = j < to - 32 ? j : to - 32;
        Window window;
        for (int k = 0; k < 3; ++k) {
            const int at = j + (k - 1) * channels;
            const __m256i p = Load(a + at), q = Load(b + at);
            window.Add(k, _mm256_min_epu8(p, q), _mm256_max_epu8(p, q), Load(c + at));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), window.Median());
    }
}

} // namespace

void MedianOfRowPair(int channels, const unsigned char* r0, const unsigned char* r1, const unsigned char* r2,
                     const unsigned char* r3, unsigned char* out0, unsigned char* out1, int from, int to)
{
    if (channels == 1)
        RowPair<1>(r0, r1, r2, r3, out0, out1, from, to);
    else
        RowPair<3>(r0, r1, r2, r3, out0, out1, from, to);
}

void MedianOfRows(int channels, const unsigned char* a, const unsigned char* b, const unsigned char* c,
                  unsigned char* out, int from, int to)
{
    if (channels == 1)
        Rows<1>(a, b, c, out, from, to);
    else
        Rows<3>(a, b, c, out, from, to);
}

} // namespace avx2
#endif
