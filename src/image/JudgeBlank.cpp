/*
 * Reduces a page to one bit per pixel, then judges it in stages: a single colour means blank at
 * once, one oversized connected component means not blank, and otherwise the balance of the two
 * colours decides.
 */
#include "image/JudgeBlank.h"

#include "image/ConnectAnalyzer.h"
#include "image/GetBlackCount.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

int CJudgeBlank::IsBlankPage(int resolution, int maxComponent, int ratio)
{
    if (m_pSource == nullptr)
        return 1;
    if (m_pSource->m_nBitCount == 1)
        return IsBinBlank(m_pSource, resolution, maxComponent, ratio);
    CRawImage work;
    if (m_pSource->m_nBitCount == 8) {
        m_pSource->GrayToBinary(&work, 6);
    } else {
        m_pSource->TrueColorToGray(&work, 0);
        work.GrayToBinary(nullptr, 6);
    }
    return IsBinBlank(&work, resolution, maxComponent, ratio);
}

int CJudgeBlank::IsBinBlank(CRawImage* image, int resolution, int maxComponent, int ratio)
{
    if (image == nullptr || image->IsEmpty() || image->m_nBitCount != 1 || image->m_nWidth <= 0 ||
        image->m_nHeight <= 0)
        return 1;
    // Replacing small, zero or negative values also keeps the divisor below from being zero.
    if (resolution < 50)
        resolution = CDib::kDefaultResolution;
    // The limit is an area, so it grows with both resolutions: 100 pixels at 200 become 100 * 300
    // * 300 / (200 * 200) = 225 on a 300 x 300 image.
    const float scaled = static_cast<float>(maxComponent) * static_cast<float>(image->m_nResolutionX) *
                         static_cast<float>(image->m_nResolutionY) /
                         (static_cast<float>(resolution) * static_cast<float>(resolution));
    const double limit = std::floor(scaled);

    CGetBlackCount counter(image);
    int black = 0, white = 0;
    counter.GetBlackCount(black, white);
    const int64_t pixels = static_cast<int64_t>(image->m_nWidth) * image->m_nHeight;
    if (black == 0 || black == pixels)
        return 1;

    CConnectAnalyzer analyzer(image);
    analyzer.Analyse(nullptr);
    for (int i = 0; i < analyzer.GetBlockCount(); ++i)
        if (analyzer.GetBlock(i).count > limit)
            return 0;

    // Both colours occur here, so fewer is at least 1. With 100 black pixels of 10000 the quotient
    // is 99, blank for a ratio up to 99.
    const int64_t fewer = std::min<int64_t>(black, pixels - black);
    return (pixels - fewer) / fewer >= ratio ? 1 : 0;
}

int CRawImage::IsBlankPage(int a, int b, int c)
{
    CJudgeBlank op(this);
    return op.IsBlankPage(a, b, c);
}
