#include "image/binarize/AutoBright.h"

#include "image/binarize/BinarizeUtil.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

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
// the interior, or 20 levels before the peak. The interior lies inside a 100-pixel margin; in a direction of 200
// pixels or fewer the margin would leave nothing, and there the whole extent is counted. Pixels below the level
// turn black; when the walk up from 0 stops at once (level 0 alone holds more than the share, as on a page printed
// in pure black) level 0 is taken too, or the ink of the page would vanish.
int CAutoBright::Binarize1()
{
    if (m_pGrayRows == nullptr || m_pBzRows == nullptr || m_nWidth <= 0 || m_nHeight <= 0)
        return 1;
    binarize::ClearRows(m_pBzRows, m_nWidth, m_nHeight);

    const int marginX = m_nWidth > 200 ? 100 : 0;
    const int marginY = m_nHeight > 200 ? 100 : 0;
    int64_t h[256] = {};
    for (int y = marginY; y < m_nHeight - marginY; ++y) {
        const unsigned char* p = m_pGrayRows[y];
        for (int x = marginX; x < m_nWidth - marginX; ++x)
            ++h[p[x]];
    }
    int peak = 0;
    for (int i = 1; i < 256; ++i)
        if (h[i] > h[peak])
            peak = i;

    const int start = peak < 100 ? 255 : 0;
    const int step = peak < 100 ? -1 : 1;
    const int64_t limit = static_cast<int64_t>(m_nHeight - 2 * marginY) * (m_nWidth - 2 * marginX) / 33;
    int level = start;
    int64_t sum = 0;
    while (level != peak) {
        sum += h[level];
        if (sum > limit || std::abs(level - peak) < 20)
            break;
        level += step;
    }
    if (step > 0 && level == start && start != peak)
        level = start + 1;
    for (int y = 0; y < m_nHeight; ++y)
        binarize::PackBelow(m_pGrayRows[y], m_nWidth, level, m_pBzRows[y]);
    return 1;
}

int CAutoBright::Binarize()
{
    if (m_pGrayRows == nullptr || m_pBzRows == nullptr || m_nWidth <= 0 || m_nHeight <= 0)
        return 1;
    binarize::ClearRows(m_pBzRows, m_nWidth, m_nHeight);
    tagRECT rect{0, 0, m_nWidth, m_nHeight};
    AUTOBRIGHT record{m_nWidth, m_nHeight, m_pGrayRows, &rect, 0};
    AutoSelectBright(record);
    // Black at or below offset + 128, that is below offset + 129.
    const int threshold = record.offset + 129;
    for (int y = 0; y < m_nHeight; ++y)
        binarize::OrBelow(m_pGrayRows[y], m_nWidth, threshold, m_pBzRows[y]);
    return 1;
}

int CAutoBright::TileThreshold(const int h[256])
{
    // Bright tails: d3 and d2 are the last levels from 255 down whose tail holds at most 3000 and 2000 pixels.
    int d3 = 0, d2 = 0;
    {
        int sum = 0;
        bool in3 = true, in2 = true;
        for (int i = 255; i >= 0 && (in3 || in2); --i) {
            sum += h[i];
            if (in3) {
                if (sum <= 3000)
                    d3 = i;
                else
                    in3 = false;
            }
            if (in2) {
                if (sum <= 2000)
                    d2 = i;
                else
                    in2 = false;
            }
        }
    }
    int lo = 0;
    for (int n = 1, sum = 0; n <= 255; ++n) {
        sum += h[n - 1];
        if (sum >= 51) {
            lo = n;
            break;
        }
    }
    int hi = 256;
    for (int i = 255, sum = 0; i >= 1; --i) {
        sum += h[i];
        if (sum >= 51) {
            hi = i - 1;
            break;
        }
    }
    if (hi <= 99)
        return 0;

    // Runs of more than 4 consecutive levels whose counts exceed thr.
    const int thr = 12000 / std::max(hi - lo, 50);
    std::vector<int> start, end;
    int open = -1;
    for (int i = 0; i < 256; ++i) {
        if (h[i] > thr) {
            if (open < 0)
                open = i;
        } else if (open >= 0) {
            if (i - open > 4) {
                start.push_back(open);
                end.push_back(i);
            }
            open = -1;
        }
    }
    if (start.empty())
        return (d3 + d2) / 2;

    // Clusters of runs separated by gaps of at least min(end / 8, 15) levels.
    std::vector<int> gStart{0}, gEnd;
    for (size_t i = 1; i < start.size(); ++i) {
        if (start[i] - end[i - 1] >= std::min(end[i] / 8, 15)) {
            gEnd.push_back(end[i - 1]);
            gStart.push_back(start[i]);
        }
        if (start[i] > 100 && start.size() > 1 && end[i] - start[1] < 8)
            end[i] = end[i - 1];
    }
    gEnd.push_back(end.back());

    int v;
    if (gEnd.size() >= 2) {
        if (gEnd[1] < 120)
            v = gEnd[1] + (hi - gEnd[1]) / 3;
        else if (gEnd.size() == 2)
            v = d3 < gEnd[0] ? gEnd[0] + (hi - gEnd[0]) / 2 : gEnd[0] + (gStart[1] - gEnd[0]) / 2;
        else
            v = d3 + (hi - d3) / 2;
    } else if (hi < 110) {
        v = (2 * hi - lo + 128) / 2;
    } else if (d3 <= gEnd[0]) {
        v = gEnd[0] + (hi - gEnd[0]) / 3;
    } else {
        v = gEnd[0] + (hi - d3) / 2;
        if (v <= d3)
            v = d3;
    }
    return v;
}

int CAutoBright::AutoSelectBright(AUTOBRIGHT& record)
{
    record.offset = 0;
    if (record.rows == nullptr || record.width <= 0 || record.height <= 0)
        return 0;
    tagRECT rect{};
    if (record.rect != nullptr)
        rect = *record.rect;
    else
        FindContent(record.rows, record.width, record.height, rect);
    // Tiles outside the image are not read.
    if (!ClipToImage(rect, record.width, record.height))
        return 0;
    const int tileRows = (rect.bottom - rect.top) / 40;
    const int tileCols = (rect.right - rect.left) / 300;
    int64_t total = 0;
    int tiles = 0;
    for (int ty = 0; ty < tileRows; ++ty)
        for (int tx = 0; tx < tileCols; ++tx) {
            int h[256] = {};
            const int y0 = rect.top + 40 * ty, x0 = rect.left + 300 * tx;
            for (int y = y0; y < y0 + 40; ++y) {
                const unsigned char* p = record.rows[y];
                for (int x = x0; x < x0 + 300; ++x)
                    ++h[p[x]];
            }
            const int v = TileThreshold(h);
            if (v != 0) {
                total += v;
                ++tiles;
            }
        }
    record.offset = tiles > 0 ? static_cast<int32_t>(total / tiles - 128) : 0;
    return 0;
}

void CAutoBright::FindContent(unsigned char** rows, int width, int height, tagRECT& rect)
{
    const int margin = 300;
    rect = tagRECT{margin, margin, width - margin, height - margin};
    if (rows == nullptr || width <= 2 * margin || height <= 2 * margin)
        return;
    auto bright = [&](int x, int y) { return rows[y][x] > 200; };
    // Top: rows downward from the margin; the second bright pixel counted across rows.
    int found = 0;
    for (int y = margin; y < height - margin && found < 2; ++y)
        for (int x = margin; x <= width - margin - 1; ++x)
            if (bright(x, y) && ++found == 2) {
                rect.top = std::max(y - 2, margin);
                break;
            }
    found = 0;
    for (int y = height - margin; y > rect.top && found < 2; --y)
        for (int x = margin; x <= width - margin - 1; ++x)
            if (y < height && bright(x, y) && ++found == 2) {
                rect.bottom = std::min(y + 2, height - margin);
                break;
            }
    found = 0;
    for (int x = margin; x < width - margin && found < 2; ++x)
        for (int y = rect.top; y < rect.bottom; ++y)
            if (bright(x, y) && ++found == 2) {
                rect.left = std::max(x - 2, margin);
                break;
            }
    found = 0;
    for (int x = width - margin; x > rect.left && found < 2; --x)
        for (int y = rect.top; y < rect.bottom; ++y)
            if (x < width && bright(x, y) && ++found == 2) {
                rect.right = std::min(x + 2, width - margin);
                break;
            }
}
