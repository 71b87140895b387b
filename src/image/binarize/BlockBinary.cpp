#include "image/binarize/BlockBinary.h"

#include "image/binarize/BinarizeUtil.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

// Row i gives the weights at horizontal distance 3, 2, 1 and 0 for vertical offset i - 3.
const uint32_t kWeights[7][4] = {
    {23, 117, 211, 234},    {117, 540, 915, 1056}, {211, 915, 1549, 1807}, {234, 1056, 1807, 2113},
    {211, 915, 1549, 1807}, {117, 540, 915, 1056}, {23, 117, 211, 234},
};

} // namespace

void CBlockBinary::SetGrayImgBuf(int width, int height, unsigned char** rows)
{
    m_nWidth = width;
    m_nHeight = height;
    m_pGrayRows = rows;
}

void CBlockBinary::SetBzImgBuf(int /*width*/, int /*height*/, unsigned char** rows)
{
    m_pBzRows = rows;
}

uint32_t CBlockBinary::WeightRow(const unsigned char* row, const uint32_t* weights, int c0, int c1, int c2, int c3,
                                 int c4, int c5, int c6)
{
    return weights[3] * row[c3] + weights[2] * (row[c2] + row[c4]) + weights[1] * (row[c1] + row[c5]) +
           weights[0] * (row[c0] + row[c6]);
}

// The image is smoothed with a 7 x 7 kernel (the lattice of even offsets inside the page, the full kernel in the
// three columns at either end); each 8 x 8 block with a smoothed range of at least 41 takes the middle of that
// range as its threshold, the others take the rounded mean of their thresholded neighbours over repeated passes
// (128 when none reaches them). Pixels are compared by their 3 x 3 weighted sum; the first and last rows stay
// white.
int CBlockBinary::Binarize()
{
    const int w = m_nWidth, h = m_nHeight;
    if (m_pGrayRows == nullptr || m_pBzRows == nullptr || w <= 0 || h <= 0)
        return 1;
    unsigned char** src = m_pGrayRows;
    if (w < 7 || h < 7) {
        // No complete smoothing window: every pixel is thresholded at the flat-page level.
        for (int y = 0; y < h; ++y)
            binarize::PackBelow(src[y], w, 128, m_pBzRows[y]);
        return 1;
    }
    const int bw = (w + 7) / 8, bh = (h + 7) / 8;
    std::vector<int> lo, hi, cur, next;
    try {
        const size_t blocks = static_cast<size_t>(bw) * static_cast<size_t>(bh);
        lo.assign(blocks, 255);
        hi.assign(blocks, 0);
        cur.assign(blocks, 0);
        next.assign(blocks, 0);
    } catch (const std::bad_alloc&) {
        binarize::ClearRows(m_pBzRows, w, h);
        return 0;
    }

    for (int j = 0; j + 3 < h - 3; ++j) {
        const unsigned char* r[7];
        for (int i = 0; i < 7; ++i)
            r[i] = src[j + i];
        const size_t brow = static_cast<size_t>(j / 8) * static_cast<size_t>(bw);
        auto note = [&](int x, int v) {
            const size_t b = brow + static_cast<size_t>(x / 8);
            lo[b] = std::min(lo[b], v);
            hi[b] = std::max(hi[b], v);
        };
        for (int x = 3; x <= w - 4; ++x) {
            uint32_t s = 0;
            for (int i = 0; i < 7; ++i) {
                const unsigned char* p = r[i] + x - 3;
                const uint32_t* wt = kWeights[i];
                for (int dx = i & 1; dx < 7; dx += 2)
                    s += wt[3 - std::abs(dx - 3)] * p[dx];
            }
            note(x, static_cast<int>(s >> 14));
        }
        auto full = [&](int x) {
            int c[7];
            for (int d = 0; d < 7; ++d)
                c[d] = std::clamp(x - 3 + d, 0, w - 1);
            uint32_t s = 0;
            for (int i = 0; i < 7; ++i)
                s += WeightRow(r[i], kWeights[i], c[0], c[1], c[2], c[3], c[4], c[5], c[6]);
            note(x, static_cast<int>(s >> 15));
        };
        for (int x = 0; x < 3; ++x)
            full(x);
        for (int x = w - 3; x < w; ++x)
            full(x);
    }
    for (size_t b = 0; b < cur.size(); ++b)
        cur[b] = hi[b] - lo[b] < 41 ? 0 : (lo[b] + hi[b]) / 2;

    for (int pass = 1; pass <= 100; ++pass) {
        bool any = false;
        for (int by = 0; by < bh; ++by) {
            for (int bx = 0; bx < bw; ++bx) {
                const size_t b = static_cast<size_t>(by) * static_cast<size_t>(bw) + static_cast<size_t>(bx);
                next[b] = cur[b];
                if (pass > 2 && cur[b] != 0)
                    continue;
                int sum = 0, count = 0;
                for (int ny = std::max(by - 1, 0); ny <= std::min(by + 1, bh - 1); ++ny)
                    for (int nx = std::max(bx - 1, 0); nx <= std::min(bx + 1, bw - 1); ++nx) {
                        const int v = cur[static_cast<size_t>(ny) * static_cast<size_t>(bw) + static_cast<size_t>(nx)];
                        if (v != 0) {
                            sum += v;
                            ++count;
                        }
                    }
                if (count >= 2) {
                    next[b] = (sum + count / 2) / count;
                    any = true;
                }
            }
        }
        cur.swap(next);
        if (!any)
            break;
    }
    for (int& v : cur)
        if (v == 0)
            v = 128;

    binarize::ClearRows(m_pBzRows, w, h);
    for (int y = 1; y <= h - 2; ++y) {
        const unsigned char* a = src[y - 1];
        const unsigned char* c = src[y];
        const unsigned char* b = src[y + 1];
        unsigned char* out = m_pBzRows[y];
        const int* trow = cur.data() + static_cast<size_t>(y / 8) * static_cast<size_t>(bw);
        auto decide = [&](int x, int s) {
            if (s < 16 * trow[x / 8])
                binarize::SetBlack(out, x);
        };
        decide(0, 2 * (a[0] + a[1] + b[0] + b[1] + 2 * (c[0] + c[1])));
        for (int x = 1; x <= w - 2; ++x) {
            const int s =
                a[x - 1] + a[x + 1] + b[x - 1] + b[x + 1] + 2 * (a[x] + b[x] + c[x - 1] + c[x + 1]) + 4 * c[x];
            decide(x, s);
        }
        decide(w - 1, 2 * (a[w - 2] + a[w - 1] + b[w - 2] + b[w - 1] + 2 * (c[w - 2] + c[w - 1])));
    }
    return 1;
}
