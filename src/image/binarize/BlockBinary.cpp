#include "image/binarize/BlockBinary.h"

#include "image/TargetImage.h"
#include "image/binarize/BinarizeUtil.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

namespace {

// Row i gives the weights at horizontal distance 3, 2, 1 and 0 for vertical offset i - 3.
const uint32_t kWeights[7][4] = {
    {23, 117, 211, 234},    {117, 540, 915, 1056}, {211, 915, 1549, 1807}, {234, 1056, 1807, 2113},
    {211, 915, 1549, 1807}, {117, 540, 915, 1056}, {23, 117, 211, 234},
};

// The lattice of the smoothing kernel: the even rows of the window take their even columns, the odd rows their odd
// ones. Its columns fall into four weighted sums of the window's rows, at horizontal distance 3 (even rows), 1
// (even rows), 2 (odd rows) and 0 (odd rows) from the centre; a smoothed value is the sum of these column sums
// at their distances. SumLatticeColumns gives the four sums of the window rows r[0..6] for every column.
IDCARD_VECTOR_CLONES void SumLatticeColumns(const unsigned char* const* r, int width, uint32_t* __restrict far,
                                            uint32_t* __restrict near, uint32_t* __restrict side,
                                            uint32_t* __restrict centre)
{
    const unsigned char *r0 = r[0], *r1 = r[1], *r2 = r[2], *r3 = r[3], *r4 = r[4], *r5 = r[5], *r6 = r[6];
    for (int x = 0; x < width; ++x) {
        const uint32_t outer = static_cast<uint32_t>(r0[x]) + r6[x], inner = static_cast<uint32_t>(r2[x]) + r4[x];
        const uint32_t odd = static_cast<uint32_t>(r1[x]) + r5[x], mid = r3[x];
        far[x] = kWeights[0][0] * outer + kWeights[2][0] * inner;
        near[x] = kWeights[0][2] * outer + kWeights[2][2] * inner;
        side[x] = kWeights[1][1] * odd + kWeights[3][1] * mid;
        centre[x] = kWeights[1][3] * odd + kWeights[3][3] * mid;
    }
}

// The smoothed values of the columns 3 .. width - 4 into the running minimum and maximum of each column.
IDCARD_VECTOR_CLONES void NoteLattice(const uint32_t* __restrict far, const uint32_t* __restrict near,
                                      const uint32_t* __restrict side, const uint32_t* __restrict centre, int width,
                                      int* __restrict lo, int* __restrict hi)
{
    for (int x = 3; x <= width - 4; ++x) {
        const int v = static_cast<int>((far[x - 3] + far[x + 3] + near[x - 1] + near[x + 1] + side[x - 2] +
                                        side[x + 2] + centre[x]) >>
                                       14);
        lo[x] = std::min(lo[x], v);
        hi[x] = std::max(hi[x], v);
    }
}

// The 3 x 3 weighted sums (1 2 1 / 2 4 2 / 1 2 1) of row c between rows a and b, the edge columns reading the
// kernel's two inner columns twice.
IDCARD_VECTOR_CLONES void SmoothThreeRows(const unsigned char* __restrict a, const unsigned char* __restrict c,
                                          const unsigned char* __restrict b, int width, int16_t* __restrict s)
{
    auto edge = [&](int x0, int x1) {
        return static_cast<int16_t>(2 * (a[x0] + a[x1] + b[x0] + b[x1] + 2 * (c[x0] + c[x1])));
    };
    s[0] = edge(0, 1);
    for (int x = 1; x <= width - 2; ++x)
        s[x] = static_cast<int16_t>(a[x - 1] + a[x + 1] + b[x - 1] + b[x + 1] + 2 * (a[x] + b[x] + c[x - 1] + c[x + 1]) +
                                    4 * c[x]);
    s[width - 1] = edge(width - 2, width - 1);
}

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
// white. The smoothed value of the window starting at row j counts for block row j / 8.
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
    const size_t width = static_cast<size_t>(w);
    std::vector<int> cur, next, colLo, colHi;
    std::vector<int16_t> sums, limits;
    std::vector<uint32_t> far, near, side, centre;
    try {
        const size_t blocks = static_cast<size_t>(bw) * static_cast<size_t>(bh);
        cur.assign(blocks, 0);
        next.assign(blocks, 0);
        colLo.assign(width, 255);
        colHi.assign(width, 0);
        sums.assign(width, 0);
        limits.assign(static_cast<size_t>(bw), 0);
        for (auto* v : {&far, &near, &side, &centre})
            v->assign(width, 0);
    } catch (const std::bad_alloc&) {
        binarize::ClearRows(m_pBzRows, w, h);
        return 0;
    }

    // The range of each block, from the running minimum and maximum of every column over the block row's windows.
    const int windows = h - 6;
    for (int j = 0; j < windows; ++j) {
        const unsigned char* r[7];
        for (int i = 0; i < 7; ++i)
            r[i] = src[j + i];
        SumLatticeColumns(r, w, far.data(), near.data(), side.data(), centre.data());
        NoteLattice(far.data(), near.data(), side.data(), centre.data(), w, colLo.data(), colHi.data());
        auto full = [&](int x) {
            int c[7];
            for (int d = 0; d < 7; ++d)
                c[d] = std::clamp(x - 3 + d, 0, w - 1);
            uint32_t s = 0;
            for (int i = 0; i < 7; ++i)
                s += WeightRow(r[i], kWeights[i], c[0], c[1], c[2], c[3], c[4], c[5], c[6]);
            const int v = static_cast<int>(s >> 15);
            colLo[static_cast<size_t>(x)] = std::min(colLo[static_cast<size_t>(x)], v);
            colHi[static_cast<size_t>(x)] = std::max(colHi[static_cast<size_t>(x)], v);
        };
        for (int x = 0; x < 3; ++x)
            full(x);
        for (int x = w - 3; x < w; ++x)
            full(x);
        if (j % 8 == 7 || j == windows - 1) {
            int* brow = cur.data() + static_cast<size_t>(j / 8) * static_cast<size_t>(bw);
            for (int bx = 0; bx < bw; ++bx) {
                int lo = 255, hi = 0;
                for (int x = 8 * bx; x < std::min(8 * bx + 8, w); ++x) {
                    lo = std::min(lo, colLo[static_cast<size_t>(x)]);
                    hi = std::max(hi, colHi[static_cast<size_t>(x)]);
                }
                brow[bx] = hi - lo < 41 ? 0 : (lo + hi) / 2;
            }
            std::fill(colLo.begin(), colLo.end(), 255);
            std::fill(colHi.begin(), colHi.end(), 0);
        }
    }

    // The rounded mean of the thresholded blocks among a block and its eight neighbours, when there are at least two.
    auto spread = [&](int bx, int by, int& value) {
        int sum = 0, count = 0;
        for (int ny = std::max(by - 1, 0); ny <= std::min(by + 1, bh - 1); ++ny)
            for (int nx = std::max(bx - 1, 0); nx <= std::min(bx + 1, bw - 1); ++nx) {
                const int v = cur[static_cast<size_t>(ny) * static_cast<size_t>(bw) + static_cast<size_t>(nx)];
                if (v != 0) {
                    sum += v;
                    ++count;
                }
            }
        if (count < 2)
            return false;
        value = (sum + count / 2) / count;
        return true;
    };
    // The first two passes smooth every block; from the third on only blocks still without a threshold change,
    // and such a block can change only when one of its neighbours did in the pass before, so each pass looks at the
    // unthresholded neighbours of the previous pass's changes alone (at the third, at every unthresholded block).
    int pass = 1;
    for (; pass <= 2; ++pass) {
        bool any = false;
        for (int by = 0; by < bh; ++by)
            for (int bx = 0; bx < bw; ++bx) {
                const size_t b = static_cast<size_t>(by) * static_cast<size_t>(bw) + static_cast<size_t>(bx);
                next[b] = cur[b];
                if (spread(bx, by, next[b]))
                    any = true;
            }
        cur.swap(next);
        if (!any)
            break;
    }
    if (pass > 2) {
        std::vector<size_t> candidates;
        for (size_t b = 0; b < cur.size(); ++b)
            if (cur[b] == 0)
                candidates.push_back(b);
        // next marks the blocks already listed for a pass by the pass's number.
        std::fill(next.begin(), next.end(), 0);
        std::vector<std::pair<size_t, int>> found;
        for (; pass <= 100 && !candidates.empty(); ++pass) {
            found.clear();
            for (const size_t b : candidates) {
                int value = 0;
                if (spread(static_cast<int>(b % static_cast<size_t>(bw)), static_cast<int>(b / static_cast<size_t>(bw)),
                           value))
                    found.emplace_back(b, value);
            }
            if (found.empty())
                break;
            for (const auto& f : found)
                cur[f.first] = f.second;
            candidates.clear();
            for (const auto& f : found) {
                const int bx = static_cast<int>(f.first % static_cast<size_t>(bw));
                const int by = static_cast<int>(f.first / static_cast<size_t>(bw));
                for (int ny = std::max(by - 1, 0); ny <= std::min(by + 1, bh - 1); ++ny)
                    for (int nx = std::max(bx - 1, 0); nx <= std::min(bx + 1, bw - 1); ++nx) {
                        const size_t n = static_cast<size_t>(ny) * static_cast<size_t>(bw) + static_cast<size_t>(nx);
                        if (cur[n] == 0 && next[n] != pass) {
                            next[n] = pass;
                            candidates.push_back(n);
                        }
                    }
            }
        }
    }
    for (int& v : cur)
        if (v == 0)
            v = 128;

    // Each output byte holds the eight pixels of one block column, so it is decided against one threshold.
    binarize::ClearRows(m_pBzRows, w, 1);
    binarize::ClearRows(m_pBzRows + (h - 1), w, 1);
    for (int y = 1; y <= h - 2; ++y) {
        if (y == 1 || y % 8 == 0) {
            const int* trow = cur.data() + static_cast<size_t>(y / 8) * static_cast<size_t>(bw);
            for (int bx = 0; bx < bw; ++bx)
                limits[static_cast<size_t>(bx)] = static_cast<int16_t>(16 * trow[bx]);
        }
        SmoothThreeRows(src[y - 1], src[y], src[y + 1], w, sums.data());
        binarize::PackBelowByteLimits(sums.data(), limits.data(), w, m_pBzRows[y]);
    }
    return 1;
}
