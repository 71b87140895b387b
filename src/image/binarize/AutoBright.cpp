#include "image/binarize/AutoBright.h"

#include "image/binarize/BinarizeUtil.h"

#include <cstdint>
#include <cstdlib>

void CAutoBright::SetGrayImgBuf(int width, int height, unsigned char** rows)
{
    m_nWidth = width;
    m_nHeight = height;
    m_pGrayRows = rows;
}

void CAutoBright::SetBzImgBuf(int /*width*/, int /*height*/, unsigned char** rows)
{
    m_pBzRows = rows;
}

// The peak of the interior histogram is found; from the far end of the grey scale (255 for a dark peak, 0 for a
// bright one) the walk goes towards the peak and stops where the tail it passed holds more than a thirty-third of
// the interior, or 20 levels before the peak.
int CAutoBright::Binarize1()
{
    if (m_pGrayRows == nullptr || m_pBzRows == nullptr || m_nWidth <= 0 || m_nHeight <= 0)
        return 1;
    binarize::ClearRows(m_pBzRows, m_nWidth, m_nHeight);

    int64_t h[256] = {};
    for (int y = 100; y <= m_nHeight - 101; ++y) {
        const unsigned char* p = m_pGrayRows[y];
        for (int x = 100; x <= m_nWidth - 101; ++x)
            ++h[p[x]];
    }
    int peak = 0;
    for (int i = 1; i < 256; ++i)
        if (h[i] > h[peak])
            peak = i;

    const int start = peak < 100 ? 255 : 0;
    const int step = peak < 100 ? -1 : 1;
    const int64_t limit = static_cast<int64_t>(m_nHeight - 200) * (m_nWidth - 200) / 33;
    int level = start;
    int64_t sum = 0;
    while (level != peak) {
        sum += h[level];
        if (sum > limit || std::abs(level - peak) < 20)
            break;
        level += step;
    }
    for (int y = 0; y < m_nHeight; ++y)
        binarize::PackBelow(m_pGrayRows[y], m_nWidth, level, m_pBzRows[y]);
    return 1;
}
