#include "image/MedianFilter.h"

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

// Sorts each vertical triple a[j], b[j], c[j] into lo, mid and hi.
IDCARD_VECTOR_CLONES void SortColumns(const unsigned char* __restrict a, const unsigned char* __restrict b,
                                      const unsigned char* __restrict c, unsigned char* __restrict lo,
                                      unsigned char* __restrict mid, unsigned char* __restrict hi, int n)
{
    for (int j = 0; j < n; ++j) {
        const unsigned char p = a[j], q = b[j], r = c[j];
        const unsigned char l = Min(p, q), h = Max(p, q);
        lo[j] = Min(l, r);
        hi[j] = Max(h, r);
        mid[j] = Max(l, Min(h, r));
    }
}

// One output row from the sorted columns; channels is the byte distance between horizontal neighbours.
template <int channels>
IDCARD_VECTOR_CLONES void MedianOfColumns(const unsigned char* __restrict lo, const unsigned char* __restrict mid,
                                          const unsigned char* __restrict hi, unsigned char* __restrict out, int n)
{
    for (int j = 0; j < n; ++j) {
        const unsigned char maxLo = Max(Max(lo[j], lo[j + channels]), lo[j + 2 * channels]);
        const unsigned char minHi = Min(Min(hi[j], hi[j + channels]), hi[j + 2 * channels]);
        const unsigned char midMid = Median3(mid[j], mid[j + channels], mid[j + 2 * channels]);
        out[j] = Median3(maxLo, midMid, minHi);
    }
}

// Median of 3 x 3 by sorted columns: with each column of three sorted into low, middle and high, the median of the
// nine is the median of (largest low, median of the middles, smallest high). Columns are sorted once per row and
// shared by the three windows that use them; a row is done in chunks that stay in the first-level cache. Rows and
// columns beyond the edge repeat the edge.
template <int channels> void FilterRows(const CRawImage& source, CRawImage& target)
{
    constexpr int kChunk = 1024;
    const int height = source.m_nHeight;
    const int n = source.m_nWidth * channels;
    unsigned char lo[kChunk + 2 * channels];
    unsigned char mid[kChunk + 2 * channels];
    unsigned char hi[kChunk + 2 * channels];
    for (int y = 0; y < height; ++y) {
        const unsigned char* a = source.Row(std::max(y - 1, 0));
        const unsigned char* b = source.Row(y);
        const unsigned char* c = source.Row(std::min(y + 1, height - 1));
        unsigned char* out = target.Row(y);
        for (int j0 = 0; j0 < n; j0 += kChunk) {
            const int len = std::min(kChunk, n - j0);
            // Sorted columns of bytes j0 - channels .. j0 + len + channels - 1, stored from index 0.
            const int first = j0 - channels;
            const int from = std::max(first, 0);
            const int to = std::min(j0 + len + channels, n);
            SortColumns(a + from, b + from, c + from, lo + (from - first), mid + (from - first), hi + (from - first),
                        to - from);
            if (first < 0) {
                for (int k = 0; k < channels; ++k) {
                    lo[k] = lo[k + channels];
                    mid[k] = mid[k + channels];
                    hi[k] = hi[k + channels];
                }
            }
            if (j0 + len + channels > n) {
                const int edge = n - first; // index of byte n
                for (int k = 0; k < channels; ++k) {
                    lo[edge + k] = lo[edge - channels + k];
                    mid[edge + k] = mid[edge - channels + k];
                    hi[edge + k] = hi[edge - channels + k];
                }
            }
            MedianOfColumns<channels>(lo, mid, hi, out + j0, len);
        }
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
