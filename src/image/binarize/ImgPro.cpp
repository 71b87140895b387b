#include "image/binarize/ImgPro.h"

#include "image/binarize/BinarizeUtil.h"

#include <algorithm>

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
                col[static_cast<size_t>(x)] += horiz[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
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
        auto at = [&](int y, int x) { return win[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)]; };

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
