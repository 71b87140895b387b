#include "image/binarize/ImgPro.h"

#include "image/BitRow.h"
#include "image/binarize/BinarizeUtil.h"
#include "image/binarize/ConThld.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

void CImgPro::SetGrayImgBuf(int width, int height, unsigned char** rows)
{
    m_nWidth = width;
    m_nHeight = height;
    m_pGrayRows = rows;
}

void CImgPro::SetBzImgBuf(int width, int height, unsigned char** rows)
{
    m_nBzWidth = width;
    m_nBzHeight = height;
    m_pBzRows = rows;
    binarize::ClearRows(rows, width, height);
}

// Window sums of (2a + 1)^2 pixels for every centre at least a from the border, from sliding horizontal sums and
// a running vertical sum. A pixel at least 2a inside the border is black when a pair of opposite diagonal windows
// and a pair of opposite straight windows (a away from it) are both brighter than it by more than d.
int CImgPro::Binarize(int a, float d)
{
    if (m_nProMode == 1)
        return 1;
    const int w = m_nWidth, h = m_nHeight;
    if (m_pGrayRows != nullptr && m_pBzRows != nullptr && a >= 0 && w >= 4 * a + 1 && h >= 4 * a + 1 &&
        (2 * a + 1) * (2 * a + 1) * 255 < 65536) {
        const int side = 2 * a + 1;
        const int area = side * side;
        // means[s] = s / area as the double the comparison uses; limit[v] is the smallest window sum whose mean
        // exceeds v + d.
        const double inv = 1.0 / area;
        const int sums = 256 * area;
        std::vector<int> limit(256, sums);
        for (int v = 0, s = 0; v < 256; ++v) {
            while (s < sums && !(s * inv > v + static_cast<double>(d)))
                ++s;
            limit[static_cast<size_t>(v)] = s;
        }

        // Window sums per centre row (columns a .. w - a - 1 filled).
        std::vector<uint16_t> win(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
        std::vector<uint16_t> horiz(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
        for (int y = 0; y < h; ++y) {
            const unsigned char* p = m_pGrayRows[y];
            uint16_t* hs = horiz.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
            unsigned s = 0;
            for (int x = 0; x < side; ++x)
                s += p[x];
            hs[a] = static_cast<uint16_t>(s);
            for (int x = a + 1; x <= w - a - 1; ++x) {
                s += p[x + a];
                s -= p[x - a - 1];
                hs[x] = static_cast<uint16_t>(s);
            }
        }
        std::vector<unsigned> col(static_cast<size_t>(w), 0);
        for (int y = 0; y < side; ++y)
            for (int x = a; x <= w - a - 1; ++x)
                col[static_cast<size_t>(x)] +=
                    horiz[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
        for (int y = a; y <= h - a - 1; ++y) {
            if (y > a) {
                const uint16_t* in = horiz.data() + static_cast<size_t>(y + a) * static_cast<size_t>(w);
                const uint16_t* out = horiz.data() + static_cast<size_t>(y - a - 1) * static_cast<size_t>(w);
                for (int x = a; x <= w - a - 1; ++x)
                    col[static_cast<size_t>(x)] += in[x] - out[x];
            }
            uint16_t* ws = win.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
            for (int x = a; x <= w - a - 1; ++x)
                ws[x] = static_cast<uint16_t>(col[static_cast<size_t>(x)]);
        }
        auto at = [&](int y, int x) {
            return win[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
        };

        for (int y = 2 * a; y < h - 2 * a; ++y) {
            const unsigned char* p = m_pGrayRows[y];
            unsigned char* out = m_pBzRows[y];
            for (int x = 2 * a; x < w - 2 * a; ++x) {
                const int lim = limit[p[x]];
                const bool n = at(y - a, x) >= lim, s = at(y + a, x) >= lim;
                const bool west = at(y, x - a) >= lim, east = at(y, x + a) >= lim;
                const bool nw = at(y - a, x - a) >= lim, ne = at(y - a, x + a) >= lim;
                const bool sw = at(y + a, x - a) >= lim, se = at(y + a, x + a) >= lim;
                if (((ne && sw) || (nw && se)) && ((west && east) || (n && s)))
                    binarize::SetBlack(out, x);
            }
        }
    }
    m_nProMode = 1;
    m_nHalf = a;
    m_fMargin = d;
    return 1;
}

int CImgPro::Binarize(int a, float d, unsigned char** greyOut)
{
    Binarize(a, d);
    if (greyOut == nullptr || m_pGrayRows == nullptr || m_pBzRows == nullptr)
        return 1;
    const int h = std::min(m_nHeight, m_nBzHeight), w = std::min(m_nWidth, m_nBzWidth);
    for (int y = 0; y < m_nHeight; ++y)
        std::memset(greyOut[y], 255, static_cast<size_t>(m_nWidth));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (!bitrow::IsBlack(m_pBzRows[y], x))
                greyOut[y][x] = m_pGrayRows[y][x];
    return 1;
}

int CImgPro::binary(int bzMethod, int a, float d)
{
    if (bzMethod == 0)
        Binarize(a, d);
    else if (bzMethod == 1)
        Binarize2(a, d);
    return 1;
}

double CImgPro::GetSqrRoot(int column, int row, int a) const
{
    if (m_pGrayRows == nullptr || a < 0 || row - a < 0 || column - a < 0 || row + a >= m_nHeight ||
        column + a >= m_nWidth)
        return 0.0;
    int64_t sum = 0, squares = 0;
    for (int y = row - a; y <= row + a; ++y)
        for (int x = column - a; x <= column + a; ++x) {
            const int v = m_pGrayRows[y][x];
            sum += v;
            squares += v * v;
        }
    const double n = static_cast<double>(2 * a + 1) * (2 * a + 1);
    const double m = static_cast<double>(sum) / n;
    return std::sqrt(std::max(static_cast<double>(squares) / n - m * m, 0.0));
}

void CImgPro::GetHisto(uint64_t hist[256]) const
{
    std::fill(hist, hist + 256, 0);
    binarize::AddHistogram(m_pGrayRows, m_nWidth, m_nHeight, hist);
}

void CImgPro::LocalTest(int a, int lastRow, unsigned char** greyOut)
{
    const int w = m_nWidth, h = m_nHeight;
    if (greyOut != nullptr)
        for (int y = 0; y < h; ++y)
            std::memset(greyOut[y], 255, static_cast<size_t>(w));
    if (m_pGrayRows == nullptr || m_pBzRows == nullptr || a < 0 || w < 2 * a + 1 || h < 2 * a + 1)
        return;
    // The global threshold of the contrast-histogram binariser over the same image.
    CConThld global;
    global.SetInImgBuf(w, h, m_pGrayRows);
    global.GetRunHisto();
    global.GetSlideProfile();
    const int t = global.GetThres();

    // 64-bit integral images of the grey levels and their squares.
    const size_t stride = static_cast<size_t>(w) + 1;
    std::vector<int64_t> sum(stride * (static_cast<size_t>(h) + 1), 0), sq(sum.size(), 0);
    for (int y = 0; y < h; ++y) {
        int64_t rs = 0, rq = 0;
        for (int x = 0; x < w; ++x) {
            const int v = m_pGrayRows[y][x];
            rs += v;
            rq += v * v;
            sum[(y + 1) * stride + x + 1] = sum[y * stride + x + 1] + rs;
            sq[(y + 1) * stride + x + 1] = sq[y * stride + x + 1] + rq;
        }
    }
    auto box = [&](const std::vector<int64_t>& I, int y, int x) {
        return I[(y + a + 1) * stride + x + a + 1] - I[(y - a) * stride + x + a + 1] - I[(y + a + 1) * stride + x - a] +
               I[(y - a) * stride + x - a];
    };
    const double n = static_cast<double>(2 * a + 1) * (2 * a + 1);
    lastRow = std::min(lastRow, h - a - 1);
    for (int y = a; y <= lastRow; ++y) {
        for (int x = a; x <= w - a - 1; ++x) {
            const int v = m_pGrayRows[y][x];
            bool black = false;
            if (v <= t) {
                if (v < 40) {
                    black = true;
                } else {
                    const double m = static_cast<double>(box(sum, y, x)) / n;
                    const double s = std::sqrt(std::max(static_cast<double>(box(sq, y, x)) / n - m * m, 0.0));
                    black = v < m - 0.2 * s;
                }
            }
            if (black)
                binarize::SetBlack(m_pBzRows[y], x);
            else if (greyOut != nullptr)
                greyOut[y][x] = static_cast<unsigned char>(v);
        }
    }
}

int CImgPro::Binarize2(int a, float /*d*/)
{
    LocalTest(a, m_nHeight - a - 2, nullptr);
    return 1;
}

int CImgPro::SubText(unsigned char** greyOut)
{
    LocalTest(7, m_nHeight - 9, greyOut);
    return 1;
}

int CImgPro::GetAVG(int x, int y) const
{
    if (m_pGrayRows == nullptr || x < 2 || y < 2 || x > m_nWidth - 3 || y > m_nHeight - 3)
        return -1;
    // Mean of the (2r + 1)^2 neighbourhood without the levels in the quantised level (level / 4) of its maximum or
    // minimum; -1 when nothing remains.
    auto trimmed = [&](int r) {
        int lo = 255, hi = 0;
        for (int j = y - r; j <= y + r; ++j)
            for (int i = x - r; i <= x + r; ++i) {
                const int v = m_pGrayRows[j][i];
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        int sum = 0, count = 0;
        for (int j = y - r; j <= y + r; ++j)
            for (int i = x - r; i <= x + r; ++i) {
                const int v = m_pGrayRows[j][i];
                if (v / 4 != lo / 4 && v / 4 != hi / 4) {
                    sum += v;
                    ++count;
                }
            }
        return count > 0 ? sum / count : -1;
    };
    int mean = trimmed(1);
    if (mean < 0)
        mean = trimmed(2);
    if (mean < 0)
        mean =
            (m_pGrayRows[y][x - 1] + m_pGrayRows[y - 1][x - 1] + m_pGrayRows[y - 1][x] + m_pGrayRows[y - 1][x + 1]) / 4;
    return mean;
}

int CImgPro::Filter()
{
    if (m_pGrayRows == nullptr)
        return 0;
    for (int y = 5; y < m_nHeight - 5; ++y) {
        unsigned char* p = m_pGrayRows[y];
        for (int x = 5; x < m_nWidth - 5; ++x) {
            const int mean = GetAVG(x, y);
            if (std::abs(p[x] - mean) > 30)
                p[x] = static_cast<unsigned char>(mean);
        }
    }
    return 1;
}

// The window means come from a 64-bit integral image made before any pixel is written, so the result does not
// depend on the order of writing; the window may be larger than the 16-bit sums of Binarize allow.
int CImgPro::GetGradient(int a, float d)
{
    if (m_pGrayRows == nullptr || a < 0)
        return 0;
    const int w = m_nWidth, h = m_nHeight;
    if (w < 2 * a + 2 || h < 2 * a + 2)
        return 1;
    const size_t stride = static_cast<size_t>(w) + 1;
    std::vector<int64_t> integral(stride * (static_cast<size_t>(h) + 1), 0);
    for (int y = 0; y < h; ++y) {
        int64_t rs = 0;
        for (int x = 0; x < w; ++x) {
            rs += m_pGrayRows[y][x];
            integral[(y + 1) * stride + x + 1] = integral[y * stride + x + 1] + rs;
        }
    }
    const double inv = 1.0 / (static_cast<double>(2 * a + 1) * (2 * a + 1));
    auto mean = [&](int y, int x) {
        const int64_t s = integral[(y + a + 1) * stride + x + a + 1] - integral[(y - a) * stride + x + a + 1] -
                          integral[(y + a + 1) * stride + x - a] + integral[(y - a) * stride + x - a];
        return static_cast<double>(s) * inv;
    };
    for (int y = a; y < h - a - 1; ++y) {
        unsigned char* p = m_pGrayRows[y];
        for (int x = a; x < w - a - 1; ++x) {
            const double g = std::fabs(mean(y, x) - mean(y + 1, x + 1)) + std::fabs(mean(y + 1, x) - mean(y, x + 1));
            p[x] = g > static_cast<double>(d) ? 255 : 0;
        }
    }
    return 1;
}

// Two passes over copies of the grey image: B takes, inside the margin, the maximum over the border of the window
// (the maxima of its top and bottom rows and of its left and right columns); C takes, inside the margin, the
// minimum of B over the window, reading B's kept margin where the window reaches it. Both window extrema are
// made from one-dimensional runs.
int CImgPro::morFilter(int a)
{
    if (m_pGrayRows == nullptr || a < 0)
        return 0;
    const int w = m_nWidth, h = m_nHeight;
    if (w < 2 * a + 1 || h < 2 * a + 1)
        return 1;
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    auto idx = [w](int y, int x) { return static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x); };
    std::vector<unsigned char> grey(n), rowExt(n), colExt(n);
    for (int y = 0; y < h; ++y)
        std::memcpy(grey.data() + idx(y, 0), m_pGrayRows[y], static_cast<size_t>(w));

    // rowExt(y, x) / colExt(y, x): extremum of src over columns x - a .. x + a / rows y - a .. y + a, where the run
    // fits in the image.
    auto runs = [&](const std::vector<unsigned char>& src, const auto& pick) {
        for (int y = 0; y < h; ++y)
            for (int x = a; x < w - a; ++x) {
                unsigned char e = src[idx(y, x - a)];
                for (int i = x - a + 1; i <= x + a; ++i)
                    e = pick(e, src[idx(y, i)]);
                rowExt[idx(y, x)] = e;
            }
        for (int y = a; y < h - a; ++y)
            for (int x = 0; x < w; ++x) {
                unsigned char e = src[idx(y - a, x)];
                for (int j = y - a + 1; j <= y + a; ++j)
                    e = pick(e, src[idx(j, x)]);
                colExt[idx(y, x)] = e;
            }
    };
    const auto maxOf = [](unsigned char p, unsigned char q) { return std::max(p, q); };
    const auto minOf = [](unsigned char p, unsigned char q) { return std::min(p, q); };

    std::vector<unsigned char> border(grey);
    runs(grey, maxOf);
    for (int y = a; y < h - a; ++y)
        for (int x = a; x < w - a; ++x)
            border[idx(y, x)] =
                std::max({rowExt[idx(y - a, x)], rowExt[idx(y + a, x)], colExt[idx(y, x - a)], colExt[idx(y, x + a)]});

    // The minimum over the square is the minimum over its rows of the row minima.
    runs(border, minOf);
    for (int y = a; y < h - a; ++y) {
        unsigned char* p = m_pGrayRows[y];
        for (int x = a; x < w - a; ++x) {
            unsigned char e = rowExt[idx(y - a, x)];
            for (int j = y - a + 1; j <= y + a; ++j)
                e = std::min(e, rowExt[idx(j, x)]);
            if (p[x] > e)
                p[x] = e;
        }
    }
    return 1;
}
