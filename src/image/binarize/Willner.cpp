#include "image/binarize/Willner.h"

#include "image/binarize/BinarizeUtil.h"

#include <algorithm>
#include <cstdint>
#include <vector>

void CWillnerBinary::SetGrayImgBuf(int width, int height, unsigned char** rows)
{
    m_nWidth = width;
    m_nHeight = height;
    m_pGrayRows = rows;
}

void CWillnerBinary::SetBzImgBuf(int /*width*/, int /*height*/, unsigned char** rows)
{
    m_pBzRows = rows;
}

// Inclusive integral image P (64-bit: a large page overflows 32 bits); the box of (y, x) covers rows y1 + 1 .. y2
// and columns x1 + 1 .. x2 with y1 = y - a, y2 = y + a clipped (a = 9, or H / 32 from 288 rows up). A pixel is
// black when grey * count < box * 82 / 100.
int CWillnerBinary::Binarize()
{
    const int w = m_nWidth, h = m_nHeight;
    if (w <= 0 || h <= 0)
        return 0;
    if (m_pGrayRows == nullptr || m_pBzRows == nullptr)
        return 1;
    std::vector<int64_t> P(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) {
        const unsigned char* p = m_pGrayRows[y];
        int64_t* row = P.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
        const int64_t* above = y > 0 ? row - w : nullptr;
        int64_t run = 0;
        for (int x = 0; x < w; ++x) {
            run += p[x];
            row[x] = run + (above != nullptr ? above[x] : 0);
        }
    }
    auto at = [&](int y, int x) { return P[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)]; };
    const int a = h < 288 ? 9 : h / 32;
    for (int y = 0; y < h; ++y) {
        const int y1 = std::max(y - a, 0), y2 = std::min(y + a, h - 1);
        const unsigned char* p = m_pGrayRows[y];
        unsigned char* out = m_pBzRows[y];
        for (int x = 0; x < w; ++x) {
            const int x1 = std::max(x - a, 0), x2 = std::min(x + a, w - 1);
            const int64_t box = at(y2, x2) + at(y1, x1) - at(y1, x2) - at(y2, x1);
            const int64_t count = static_cast<int64_t>(y2 - y1) * (x2 - x1);
            if (p[x] * count < box * 82 / 100)
                binarize::SetBlack(out, x);
            else
                binarize::SetWhite(out, x);
        }
    }
    return 1;
}
