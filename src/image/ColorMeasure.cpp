/*
 * Averages the blue, green and red bytes along one column or one row of a 24-bit image. Both
 * measures refuse other images before touching the outputs, clamp the index, add up each colour in
 * 64 bits and divide by the number of pixels visited. The CRawImage methods wrap the image in a
 * measure and pass its answer on.
 */
#include "image/ColorMeasure.h"

#include "image/OperatorTarget.h"

#include <algorithm>
#include <cstdint>

int CGetColumnRGB::GetRGB(int& red, int& green, int& blue, int column)
{
    if (!imageops::HasPixels(m_pSource) || m_pSource->m_nBitCount != 24)
        return 0;
    const int x = std::clamp(column, 0, m_pSource->m_nWidth - 1);
    int64_t sum[3] = {};
    for (int y = 0; y < m_pSource->m_nHeight; ++y) {
        const unsigned char* p = m_pSource->Row(y) + 3 * static_cast<size_t>(x);
        for (int c = 0; c < 3; ++c)
            sum[c] += p[c];
    }
    // The division drops the fraction: blue bytes 10, 11 and 11 sum to 32 and give 10.
    const int64_t n = m_pSource->m_nHeight;
    blue = static_cast<int>(sum[0] / n);
    green = static_cast<int>(sum[1] / n);
    red = static_cast<int>(sum[2] / n);
    return 1;
}

int CGetLineRGB::GetRGB(int& red, int& green, int& blue, int row)
{
    if (!imageops::HasPixels(m_pSource) || m_pSource->m_nBitCount != 24)
        return 0;
    // A negative row measures row 0.
    const unsigned char* p = m_pSource->Row(std::clamp(row, 0, m_pSource->m_nHeight - 1));
    int64_t sum[3] = {};
    for (int x = 0; x < m_pSource->m_nWidth; ++x, p += 3)
        for (int c = 0; c < 3; ++c)
            sum[c] += p[c];
    const int64_t n = m_pSource->m_nWidth;
    blue = static_cast<int>(sum[0] / n);
    green = static_cast<int>(sum[1] / n);
    red = static_cast<int>(sum[2] / n);
    return 1;
}

// The answer is the measure's own: 0 when the image is not 24-bit and nothing was written.
int CRawImage::GetColumnRGB(int& red, int& green, int& blue, int column)
{
    CGetColumnRGB op(this);
    return op.GetRGB(red, green, blue, column);
}

int CRawImage::GetLineRGB(int& red, int& green, int& blue, int row)
{
    CGetLineRGB op(this);
    return op.GetRGB(red, green, blue, row);
}
