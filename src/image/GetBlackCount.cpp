/*
 * Counts the black pixels of a 1-bit image with bitrow::CountBlack, over all rows or over one
 * clipped span of a row; the CRawImage method wraps the whole-image count.
 */
#include "image/GetBlackCount.h"

#include "image/BitRow.h"

#include <algorithm>

int CGetBlackCount::GetBlackCount(int& black, int& white)
{
    if (m_pSource == nullptr || m_pSource->IsEmpty() || m_pSource->m_nBitCount != 1)
        return 0;
    for (int y = 0; y < m_pSource->m_nHeight; ++y)
        black += bitrow::CountBlack(m_pSource->Row(y), 0, m_pSource->m_nWidth);
    white = m_pSource->m_nWidth * m_pSource->m_nHeight - black;
    return 1;
}

int CGetBlackCount::GetBinBlackCount(int row, int from, int to)
{
    if (m_pSource == nullptr || m_pSource->IsEmpty() || m_pSource->m_nBitCount != 1)
        return 0;
    if (row < 0 || row >= m_pSource->m_nHeight)
        return 0;
    // Clipping may empty the range: columns 90 to 120 of an 80-pixel row become 90 to 80, which
    // counts 0.
    from = std::max(from, 0);
    to = std::min(to, m_pSource->m_nWidth);
    return from < to ? bitrow::CountBlack(m_pSource->Row(row), from, to) : 0;
}

int CRawImage::GetBlackCount(int& black, int& white)
{
    CGetBlackCount op(this);
    op.GetBlackCount(black, white);
    return 1;
}
