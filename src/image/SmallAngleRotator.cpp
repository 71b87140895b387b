#include "image/SmallAngleRotator.h"

#include "image/OperatorTarget.h"

#include <cmath>

void CSmallAngleRotator::CopyRegionFrom(CRawImage& from, CRawImage& to, tagRECT rect, int x, int y)
{
    to.CopyRegionFrom(from, rect, x, y);
}

// Two passes of strips s = floor(1 / |slope|) pixels wide: columns shifted down one pixel per strip, then rows
// (counted from the bottom) shifted right one pixel per strip. Without keepSize the picture grows by the number of
// strips; with it the shifts are centred and the picture keeps its size. Uncovered areas stay zero.
int CSmallAngleRotator::RotateImage(CRawImage* source, CRawImage* result, double angle, bool keepSize)
{
    if (source == nullptr || result == nullptr || !imageops::HasPixels(source) || std::fabs(angle) < 1e-6)
        return 0;
    const double strip = std::floor(1.0 / std::fabs(angle));
    const int width = source->m_nWidth;
    const int height = source->m_nHeight;
    if (strip >= width && strip >= height)
        return 0;
    const int s = static_cast<int>(strip);
    const int bits = source->m_nBitCount;

    CRawImage vertical;
    CRawImage* current = source;
    if (s < width) {
        const int n = (width + s - 1) / s;
        if (vertical.Init(width, keepSize ? height : height + n, bits, CDib::kDefaultResolution) != 1)
            return 0;
        vertical.m_nLightType = source->m_nLightType;
        for (int k = 0; k < n; ++k) {
            int shift;
            if (keepSize)
                shift = angle > 0 ? n / 2 - n + (n - 1 - k) : k - n / 2;
            else
                shift = angle > 0 ? n - 1 - k : k;
            tagRECT r{k * s, 0, std::min(width, (k + 1) * s), height};
            vertical.CopyRegionFrom(*source, r, k * s, shift);
        }
        current = &vertical;
    }

    const int curW = current->m_nWidth;
    const int curH = current->m_nHeight;
    if (s < curH) {
        const int m = (curH + s - 1) / s;
        CRawImage horizontal;
        if (horizontal.Init(keepSize ? curW : curW + m, curH, bits, CDib::kDefaultResolution) != 1)
            return 0;
        horizontal.m_nLightType = source->m_nLightType;
        for (int k = 0; k < m; ++k) {
            int shift;
            if (keepSize)
                shift = angle > 0 ? m / 2 - m + (m - 1 - k) : k - m / 2;
            else
                shift = angle > 0 ? m - 1 - k : k;
            const int top = std::max(0, curH - (k + 1) * s);
            const int bottom = curH - k * s;
            tagRECT r{0, top, curW, bottom};
            horizontal.CopyRegionFrom(*current, r, shift, top);
        }
        result->Copy(&horizontal);
        return 1;
    }
    result->Copy(current);
    return 1;
}

int CSmallAngleRotator::RotateSmallAngle(CRawImage* target, double angle, bool keepSize)
{
    if (target == nullptr)
        return 0;
    CRawImage temporary;
    if (!RotateImage(m_pSource, &temporary, angle, keepSize))
        return 0;
    target->Copy(&temporary);
    return 1;
}

// 1 whenever the source has pixels: a rotation that cannot be made leaves the target as it was.
int CSmallAngleRotator::ProcessTo(CRawImage* target)
{
    if (!imageops::HasPixels(m_pSource) || target == nullptr)
        return 0;
    RotateSmallAngle(target, m_dAngle, m_bKeepSize);
    return 1;
}

int CSmallAngleRotator::Process()
{
    return ProcessTo(m_pSource);
}

int CRawImage::RotateSmallAngle(CRawImage* target, double angle, bool flag)
{
    CSmallAngleRotator op(this);
    op.SetAngle(angle);
    op.SetKeepSize(flag);
    return target != nullptr && target != this ? op.ProcessTo(target) : op.Process();
}
