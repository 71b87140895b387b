#include "image/binarize/ImgPro.h"

#include "image/binarize/BinarizeUtil.h"
#include "image/binarize/ConThld.h"

#include <algorithm>
#include <cmath>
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
            if ((m_pBzRows[y][x >> 3] & (0x80 >> (x & 7))) == 0)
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
