#include "image/GrayProcessor.h"

#include "image/OperatorTarget.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

// Edge magnitudes of the 8-bit source into the target (or the source): pixels within 3 of the border are 0;
// elsewhere type 0 is |sum over the three rows of P(x + 1) - P(x - 1)|, type 1 the same across the three columns
// of P(y + 1) - P(y - 1), type 2 their sum, clamped to 255. 0 for a source that is not 8-bit.
int CGrayProcessor::EdgeExtract(CRawImage* target, int type)
{
    if (!imageops::HasPixels(m_pSource) || m_pSource->m_nBitCount != 8)
        return 0;
    CRawImage copy;
    copy.Copy(m_pSource);
    const int width = copy.m_nWidth, height = copy.m_nHeight;
    CRawImage* out = target != nullptr ? target : m_pSource;
    if (out != m_pSource && !out->Init(width, height, 8, m_pSource->m_nResolutionX))
        return 0;
    for (int y = 0; y < height; ++y) {
        unsigned char* dst = out->Row(y);
        if (y <= 2 || y >= height - 3 || (type < 0 || type > 2)) {
            std::fill(dst, dst + width, 0);
            continue;
        }
        const unsigned char* up = copy.Row(y - 1);
        const unsigned char* mid = copy.Row(y);
        const unsigned char* down = copy.Row(y + 1);
        for (int x = 0; x < width; ++x) {
            if (x <= 2 || x >= width - 3) {
                dst[x] = 0;
                continue;
            }
            int value = 0;
            if (type == 0 || type == 2)
                value += std::abs(up[x + 1] - up[x - 1] + mid[x + 1] - mid[x - 1] + down[x + 1] - down[x - 1]);
            if (type == 1 || type == 2)
                value += std::abs(down[x - 1] - up[x - 1] + down[x] - up[x] + down[x + 1] - up[x + 1]);
            dst[x] = static_cast<unsigned char>(std::min(value, 255));
        }
    }
    return 1;
}

// 3 x 3 averaging of an 8-bit image. With a target the source is copied into it and the target filtered;
// otherwise the source is filtered. Mode 1: every pixel at least 2 from the border becomes the 3 x 3 mean (sum /
// 9). Other modes: every pixel with a full 3 x 3 neighbourhood becomes its mean m, unless the pixel v differs
// from m by exactly 1, when it keeps v; the result is written at the pixel's own place. 0 for a source that is
// not 8-bit.
int CGrayProcessor::coBlurAverage_c(CRawImage* target, int mode)
{
    if (!imageops::HasPixels(m_pSource) || m_pSource->m_nBitCount != 8)
        return 0;
    CRawImage copy;
    copy.Copy(m_pSource);
    CRawImage* out = m_pSource;
    if (target != nullptr && target != m_pSource) {
        if (!target->Copy(m_pSource))
            return 0;
        out = target;
    }
    const int width = copy.m_nWidth, height = copy.m_nHeight;
    const int margin = mode == 1 ? 2 : 1;
    if (width <= 2 * margin || height <= 2 * margin)
        return 1;
    std::vector<int> columns(static_cast<size_t>(width));
    for (int y = margin; y < height - margin; ++y) {
        const unsigned char* up = copy.Row(y - 1);
        const unsigned char* mid = copy.Row(y);
        const unsigned char* down = copy.Row(y + 1);
        for (int x = 0; x < width; ++x)
            columns[static_cast<size_t>(x)] = up[x] + mid[x] + down[x];
        unsigned char* dst = out->Row(y);
        for (int x = margin; x < width - margin; ++x) {
            const int m = (columns[static_cast<size_t>(x) - 1] + columns[static_cast<size_t>(x)] +
                           columns[static_cast<size_t>(x) + 1]) /
                          9;
            if (mode == 1) {
                dst[x] = static_cast<unsigned char>(m);
            } else {
                const int v = mid[x];
                dst[x] = static_cast<unsigned char>(std::abs(v - m) == 1 ? v : m);
            }
        }
    }
    return 1;
}

int CRawImage::GrayEdgeExtract(CRawImage* /*target*/, int /*unused*/)
{
    CGrayProcessor op(this);
    return op.EdgeExtract(nullptr, 0);
}

int CRawImage::coBlurAverage_c(CRawImage* /*target*/, int mode)
{
    CGrayProcessor op(this);
    return op.coBlurAverage_c(nullptr, mode);
}
