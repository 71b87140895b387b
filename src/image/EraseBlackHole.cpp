#include "image/EraseBlackHole.h"

#include "image/BitRow.h"
#include "image/ConnectAnalyzer.h"
#include "image/OperatorTarget.h"

#include <cstdint>

// The components inside area that are holes: both sides within the size limits and an inner box (a sixth trimmed
// from each side) at least ratio times as black as white. Holes are whitened only in a 1-bit source, one after
// the other on the target, so that every hole found is erased there.
int CEraseBlackHole::RemoveBlackHoleRect(CRawImage* target, tagRECT area)
{
    CConnectAnalyzer analyzer(&m_bin);
    analyzer.m_nLeft = area.left;
    analyzer.m_nTop = area.top;
    analyzer.m_nRight = area.right;
    analyzer.m_nBottom = area.bottom;
    if (!analyzer.Analyse(nullptr))
        return 0;
    for (int k = 0; k < analyzer.GetBlockCount(); ++k) {
        const CBlockConnect& b = analyzer.GetBlock(k);
        const int w = b.right - b.left;
        const int h = b.bottom - b.top;
        if (w < m_nMinSize || w > m_nMaxSize || h < m_nMinSize || h > m_nMaxSize)
            continue;
        const int x0 = b.left + w / 6, x1 = b.right - w / 6;
        const int y0 = b.top + h / 6, y1 = b.bottom - h / 6;
        int64_t black = 0;
        for (int y = y0; y < y1; ++y)
            black += bitrow::CountBlack(m_bin.Row(y), x0, x1);
        const int64_t area64 = static_cast<int64_t>(x1 - x0) * (y1 - y0);
        if (black < static_cast<int64_t>(m_nRatio) * (area64 - black))
            continue;
        if (m_pSource->m_nBitCount == 1 && target != nullptr)
            target->EraseRect(nullptr, tagRECT{b.left, b.top, b.right, b.bottom}, 0, 1);
    }
    return 1;
}

// Scales the size limits to the work image's resolution and searches the left and right quarters and the top and
// bottom quarters between them.
int CEraseBlackHole::RemoveBlackHoleInBin(CRawImage* target)
{
    if (m_bin.IsEmpty() || m_bin.m_nBitCount != 1)
        return 0;
    const int res = m_bin.m_nResolutionX;
    m_nMinSize = static_cast<int>(static_cast<int64_t>(m_nMinSize) * res / CDib::kDefaultResolution);
    m_nMaxSize = static_cast<int>(static_cast<int64_t>(m_nMaxSize) * res / CDib::kDefaultResolution);
    const int W = m_bin.m_nWidth, H = m_bin.m_nHeight;
    const tagRECT areas[] = {
        {0, 0, W / 4, H}, {3 * W / 4, 0, W, H}, {W / 4, 0, 3 * W / 4, H / 4}, {W / 4, 3 * H / 4, 3 * W / 4, H}};
    for (const tagRECT& a : areas)
        RemoveBlackHoleRect(target, a);
    return 1;
}

int CEraseBlackHole::ProcessTo(CRawImage* target)
{
    if (!imageops::HasPixels(m_pSource))
        return 0;
    if (target == m_pSource)
        return Process();
    switch (m_pSource->m_nBitCount) {
    case 1:
        m_bin.Copy(m_pSource);
        break;
    case 8:
        m_pSource->GrayToBinary(&m_bin, 6);
        break;
    case 24:
        m_pSource->TrueColorToGray(&m_grey, 0);
        m_grey.GrayToBinary(&m_bin, 6);
        break;
    default:
        return 0;
    }
    // The target starts as the source; the holes are whitened in it.
    if (m_pSource->m_nBitCount == 1 && target != nullptr && target->Copy(m_pSource) != 1)
        return 0;
    RemoveBlackHoleInBin(target);
    return 1;
}

int CEraseBlackHole::Process()
{
    if (!imageops::HasPixels(m_pSource))
        return 0;
    CRawImage copy;
    copy.Copy(m_pSource);
    copy.EraseBlackHole(m_pSource, 40, 160, 10);
    return 1;
}

int CRawImage::EraseBlackHole(CRawImage* target, int a, int b, int c)
{
    CEraseBlackHole op(this);
    op.SetCondition(a, b, c);
    return target != nullptr && target != this ? op.ProcessTo(target) : op.Process();
}
