#include "image/Paster.h"

#include "image/BitRow.h"
#include "image/OperatorTarget.h"

#include <cstdint>
#include <cstring>

// Pastes the piece with its top-left corner at the stored point; pixels that fall outside the canvas are dropped.
// 0 for an empty canvas or a null piece, else 1 (nothing written unless both are 1-, 8- or 24-bit alike).
int CPaster::ProcessTo(CRawImage* piece)
{
    if (!imageops::HasPixels(m_pSource) || piece == nullptr)
        return 0;
    const int bitCount = m_pSource->m_nBitCount;
    if (!imageops::HasPixels(piece) || piece->m_nBitCount != bitCount ||
        (bitCount != 1 && bitCount != 8 && bitCount != 24))
        return 1;
    if (piece == m_pSource) {
        CRawImage copy(*piece);
        return ProcessTo(&copy);
    }
    const int64_t left = m_point.x, top = m_point.y;
    const int64_t x0 = std::max<int64_t>(0, -left);
    const int64_t x1 = std::min<int64_t>(piece->m_nWidth, static_cast<int64_t>(m_pSource->m_nWidth) - left);
    const int64_t y0 = std::max<int64_t>(0, -top);
    const int64_t y1 = std::min<int64_t>(piece->m_nHeight, static_cast<int64_t>(m_pSource->m_nHeight) - top);
    if (x0 >= x1 || y0 >= y1)
        return 1;
    for (int64_t py = y0; py < y1; ++py) {
        const unsigned char* src = piece->Row(static_cast<int>(py));
        unsigned char* dst = m_pSource->Row(static_cast<int>(top + py));
        if (bitCount == 1) {
            for (int64_t px = x0; px < x1; ++px)
                bitrow::Set(dst, static_cast<int>(left + px), bitrow::IsBlack(src, static_cast<int>(px)));
        } else {
            const int bytes = bitCount / 8;
            std::memcpy(dst + (left + x0) * bytes, src + x0 * bytes, static_cast<size_t>((x1 - x0) * bytes));
        }
    }
    return 1;
}

// Joins the source and second into the target: mode 0 stacks them (equal widths), mode 1 puts them side by side
// (equal heights). 0 for a null image, different bit counts, unequal sides or a target that cannot be allocated;
// 1 for any other mode, with nothing done. The target may be one of the two inputs.
int CCombinate::Combinate(CRawImage* second, CRawImage* target, int mode)
{
    if (m_pSource == nullptr || second == nullptr || target == nullptr || m_pSource->m_nBitCount != second->m_nBitCount)
        return 0;
    if (mode != 0 && mode != 1)
        return 1;
    if (target == m_pSource || target == second) {
        CRawImage first(*m_pSource), other(*second), joined;
        CCombinate op(&first);
        const int result = op.Combinate(&other, &joined, mode);
        if (result == 1) {
            joined.m_nLightType = target->m_nLightType;
            target->Copy(&joined);
        }
        return result;
    }
    const int w1 = m_pSource->m_nWidth, h1 = m_pSource->m_nHeight;
    const int w2 = second->m_nWidth, h2 = second->m_nHeight;
    tagPOINT at{0, 0};
    int width = 0, height = 0;
    if (mode == 0) {
        if (w1 != w2 || static_cast<int64_t>(h1) + h2 > INT32_MAX)
            return 0;
        width = w1;
        height = h1 + h2;
        at.y = h1;
    } else {
        if (h1 != h2 || static_cast<int64_t>(w1) + w2 > INT32_MAX)
            return 0;
        width = w1 + w2;
        height = h1;
        at.x = w1;
    }
    if (!target->Init(width, height, m_pSource->m_nBitCount, m_pSource->m_nResolutionX))
        return 0;
    target->Paste(m_pSource, tagPOINT{0, 0});
    target->Paste(second, at);
    return 1;
}

int CRawImage::Paste(CRawImage* piece, tagPOINT point)
{
    CPaster op(this);
    op.SetPoint(point);
    return op.ProcessTo(piece);
}

int CRawImage::Combinate(CRawImage* second, CRawImage* target, int mode)
{
    CCombinate op(this);
    return op.Combinate(second, target, mode);
}
