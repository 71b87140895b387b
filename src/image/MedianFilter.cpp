#include "image/MedianFilter.h"

#include "image/TargetImage.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

inline unsigned char Min(unsigned char a, unsigned char b)
{
    return a < b ? a : b;
}

inline unsigned char Max(unsigned char a, unsigned char b)
{
    return a < b ? b : a;
}

inline unsigned char Median3(unsigned char a, unsigned char b, unsigned char c)
{
    return Max(Min(a, b), Min(Max(a, b), c));
}

// The median of the 3 x 3 window whose columns are bytes l, m and r of the rows a, b and c. With each column of
// three sorted into low, middle and high, the median of the nine is the median of (largest low, median of the
// middles, smallest high).
inline unsigned char WindowMedian(const unsigned char* a, const unsigned char* b, const unsigned char* c, int l, int m,
                                  int r)
{
    unsigned char lo[3], mid[3], hi[3];
    const int at[3] = {l, m, r};
    for (int k = 0; k < 3; ++k) {
        const unsigned char p = a[at[k]], q = b[at[k]], s = c[at[k]];
        const unsigned char low = Min(p, q), high = Max(p, q);
        lo[k] = Min(low, s);
        hi[k] = Max(high, s);
        mid[k] = Max(low, Min(high, s));
    }
    return Median3(Max(Max(lo[0], lo[1]), lo[2]), Median3(mid[0], mid[1], mid[2]), Min(Min(hi[0], hi[1]), hi[2]));
}

// One output row's interior (bytes from .. to - 1) straight from the three source rows: each window sorts its own
// columns, so nothing but the rows passes through memory. channels is the byte distance between neighbours.
template <int channels>
IDCARD_VECTOR_CLONES void MedianOfRows(const unsigned char* __restrict a, const unsigned char* __restrict b,
                                       const unsigned char* __restrict c, unsigned char* __restrict out, int from,
                                       int to)
{
    for (int j = from; j < to; ++j)
        out[j] = WindowMedian(a, b, c, j - channels, j, j + channels);
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define IDCARD_MEDIAN_AVX2 1

__attribute__((target("avx2"))) inline __m256i Load(const unsigned char* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

__attribute__((target("avx2"))) inline __m256i Median3(__m256i a, __m256i b, __m256i c)
{
    return _mm256_max_epu8(_mm256_min_epu8(a, b), _mm256_min_epu8(_mm256_max_epu8(a, b), c));
}

// The windows of a vector of lanes, built up column by column (left, centre, right) from each column's pair of
// ordered bytes low <= high and its third byte s.
struct Window
{
    __m256i maxLow, minHigh, midLow, midHigh, median;

    __attribute__((target("avx2"))) void Add(int k, __m256i low, __m256i high, __m256i s)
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

    // The median of the nine: that of the largest low, the median middle and the smallest high.
    __attribute__((target("avx2"))) __m256i Median() const { return Median3(maxLow, median, minHigh); }
};

// MedianOfRows for two output rows at once, 32 bytes at a time: rows r0 .. r2 give out0, rows r1 .. r3 give out1,
// and the middle two rows are ordered once for both. Every byte lane is a window of its own at one channel (its
// neighbours are the lanes channels bytes to either side, read by the loads at -channels and +channels), so no
// lane mixes channels.
template <int channels>
__attribute__((target("avx2"))) void MedianOfRowPairAvx2(const unsigned char* __restrict r0,
                                                         const unsigned char* __restrict r1,
                                                         const unsigned char* __restrict r2,
                                                         const unsigned char* __restrict r3,
                                                         unsigned char* __restrict out0, unsigned char* __restrict out1,
                                                         int from, int to)
{
    if (to - from < 32) {
        for (int j = from; j < to; ++j) {
            out0[j] = WindowMedian(r0, r1, r2, j - channels, j, j + channels);
            out1[j] = WindowMedian(r1, r2, r3, j - channels, j, j + channels);
        }
        return;
    }
    // A run that does not end on a whole vector ends with one more, moved back to end at to (the bytes it writes
    // twice get the same values).
    for (int j = from; j < to; j += 32) {
        j = std::min(j, to - 32);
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

// MedianOfRows 32 bytes at a time, as above for one row.
template <int channels>
__attribute__((target("avx2"))) void MedianOfRowsAvx2(const unsigned char* __restrict a,
                                                      const unsigned char* __restrict b,
                                                      const unsigned char* __restrict c, unsigned char* __restrict out,
                                                      int from, int to)
{
    if (to - from < 32) {
        for (int j = from; j < to; ++j)
            out[j] = WindowMedian(a, b, c, j - channels, j, j + channels);
        return;
    }
    for (int j = from; j < to; j += 32) {
        j = std::min(j, to - 32);
        Window window;
        for (int k = 0; k < 3; ++k) {
            const int at = j + (k - 1) * channels;
            const __m256i p = Load(a + at), q = Load(b + at);
            window.Add(k, _mm256_min_epu8(p, q), _mm256_max_epu8(p, q), Load(c + at));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), window.Median());
    }
}
#else
#define IDCARD_MEDIAN_AVX2 0
#endif

// The edge bytes of output row y (the first and last pixel), whose outer neighbours are the pixels themselves.
template <int channels>
void FilterEdges(const unsigned char* a, const unsigned char* b, const unsigned char* c, unsigned char* out, int n)
{
    const bool interior = n > 2 * channels;
    for (int j = 0; j < n; ++j) {
        if (interior && j == channels)
            j = n - channels;
        const int l = j - channels >= 0 ? j - channels : j;
        const int r = j + channels < n ? j + channels : j;
        out[j] = WindowMedian(a, b, c, l, j, r);
    }
}

// The whole image; rows beyond the edge repeat the edge row, and the first and last pixel of a row stand in for
// their missing outer neighbour.
template <int channels> void FilterRows(const CRawImage& source, CRawImage& target)
{
    const int height = source.m_nHeight;
    const int n = source.m_nWidth * channels;
    const bool interior = n > 2 * channels;
    auto row = [&](int y) { return source.Row(std::min(std::max(y, 0), height - 1)); };
    int y = 0;
#if IDCARD_MEDIAN_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && interior) {
        for (; y + 2 <= height; y += 2) {
            MedianOfRowPairAvx2<channels>(row(y - 1), row(y), row(y + 1), row(y + 2), target.Row(y),
                                          target.Row(y + 1), channels, n - channels);
            FilterEdges<channels>(row(y - 1), row(y), row(y + 1), target.Row(y), n);
            FilterEdges<channels>(row(y), row(y + 1), row(y + 2), target.Row(y + 1), n);
        }
        if (y < height) {
            MedianOfRowsAvx2<channels>(row(y - 1), row(y), row(y + 1), target.Row(y), channels, n - channels);
            FilterEdges<channels>(row(y - 1), row(y), row(y + 1), target.Row(y), n);
        }
        return;
    }
#endif
    for (; y < height; ++y) {
        const unsigned char* a = row(y - 1);
        const unsigned char* b = row(y);
        const unsigned char* c = row(y + 1);
        unsigned char* out = target.Row(y);
        if (interior)
            MedianOfRows<channels>(a, b, c, out, channels, n - channels);
        FilterEdges<channels>(a, b, c, out, n);
    }
}

} // namespace

int CMedianFilter::ProcessTo(CRawImage* target)
{
    if (m_pSource == nullptr || target == nullptr || m_pSource->IsEmpty())
        return 0;
    const int bits = m_pSource->m_nBitCount;
    if (bits != 8 && bits != 24)
        return 0;
    if (target == m_pSource)
        return Process();
    if (!PrepareFilterTarget(*target, m_pSource->m_nWidth, m_pSource->m_nHeight, bits, m_pSource->m_nResolutionX))
        return 0;
    if (bits == 8)
        FilterRows<1>(*m_pSource, *target);
    else
        FilterRows<3>(*m_pSource, *target);
    return 1;
}

int CMedianFilter::Process()
{
    ProcessInPlaceViaCopy();
    return 1;
}

int CRawImage::MedianFilter(CRawImage* target)
{
    CMedianFilter op(this);
    return target != nullptr ? op.ProcessTo(target) : op.Process();
}
