#include "image/MedianFilter.h"

#include "image/Cpu.h"
#include "image/MedianFilterAvx2.h"
#include "image/TargetImage.h"

#include <algorithm>
#include <cstring>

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
#if IDCARD_AVX2_KERNELS
    if (n - 2 * channels >= 32 && imagecpu::UseAvx2()) {
        for (; y + 2 <= height; y += 2) {
            avx2::MedianOfRowPair(channels, row(y - 1), row(y), row(y + 1), row(y + 2), target.Row(y),
                                  target.Row(y + 1), channels, n - channels);
            FilterEdges<channels>(row(y - 1), row(y), row(y + 1), target.Row(y), n);
            FilterEdges<channels>(row(y), row(y + 1), row(y + 2), target.Row(y + 1), n);
        }
        if (y < height) {
            avx2::MedianOfRows(channels, row(y - 1), row(y), row(y + 1), target.Row(y), channels, n - channels);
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
    const bool usable =
        m_pSource != nullptr && !m_pSource->IsEmpty() && (m_pSource->m_nBitCount == 8 || m_pSource->m_nBitCount == 24);
    if (const auto done = OpenProcessTo(target, usable))
        return *done;
    const int bits = m_pSource->m_nBitCount;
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
