#include "image/GetBlackCount.h"

#include <algorithm>

namespace {

// Black pixels of columns from .. to - 1 of a packed row: whole bytes by their bit count, the ends bit by bit.
int CountRow(const unsigned char* row, int from, int to)
{
    int count = 0;
    int x = from;
    for (; x < to && (x & 7) != 0; ++x)
        count += (row[x >> 3] >> (7 - (x & 7))) & 1;
    for (; x + 8 <= to; x += 8)
        count += __builtin_popcount(row[x >> 3]);
    for (; x < to; ++x)
        count += (row[x >> 3] >> (7 - (x & 7))) & 1;
    return count;
}

} // namespace

int CGetBlackCount::GetBlackCount(int& black, int& white)
{
    if (m_pSource == nullptr || m_pSource->IsEmpty() || m_pSource->m_nBitCount != 1)
        return 0;
    for (int y = 0; y < m_pSource->m_nHeight; ++y)
        black += CountRow(m_pSource->Row(y), 0, m_pSource->m_nWidth);
    white = m_pSource->m_nWidth * m_pSource->m_nHeight - black;
    return 1;
}

int CGetBlackCount::GetBinBlackCount(int row, int from, int to)
{
    if (m_pSource == nullptr || m_pSource->IsEmpty() || m_pSource->m_nBitCount != 1)
        return 0;
    if (row < 0 || row >= m_pSource->m_nHeight)
        return 0;
    from = std::max(from, 0);
    to = std::min(to, m_pSource->m_nWidth);
    return from < to ? CountRow(m_pSource->Row(row), from, to) : 0;
}

int CRawImage::GetBlackCount(int& black, int& white)
{
    CGetBlackCount op(this);
    op.GetBlackCount(black, white);
    return 1;
}
