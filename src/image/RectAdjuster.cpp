/*
 * Fits a rectangle to the ink of an image by working on a binary copy of the area it covers. The
 * copy keeps its size while four passes scan it from the top, bottom, left and right, and each
 * moves one edge of the stored rectangle by the offset it found. A pass that meets no ink zeroes
 * the rectangle, which makes the later passes return at once. The surviving rectangle is then
 * tested for area, widened and handed back.
 */
#include "image/RectAdjuster.h"

#include "image/BitRow.h"

#include <algorithm>

// The divisions are integer ones, so the result moves in steps: a length of 400 gives (400 / 80) *
// 2 = 10, and 479 gives the same.
int CRectAdjuster::SetDotDensity(int& threshold, int length)
{
    if (length <= 100)
        threshold = 2;
    else if (length <= 800)
        threshold = (length / 80) * 2;
    else if (length <= 1499)
        threshold = ((length / 50) * 3) / 2;
    else
        threshold = 50;
    return threshold;
}

bool CRectAdjuster::RowInked(int y, int threshold)
{
    const int count = bitrow::CountBlack(m_work.Row(y), 0, m_work.m_nWidth);
    // Eight black pixels are enough whatever the threshold, so a threshold above 8 has no further
    // effect.
    return count >= threshold || count > 7;
}

bool CRectAdjuster::ColumnInked(int x, int threshold)
{
    int count = 0;
    for (int y = 0; y < m_work.m_nHeight; ++y)
        count += bitrow::IsBlack(m_work.Row(y), x) ? 1 : 0;
    return count >= threshold || count > 7;
}

int CRectAdjuster::AjudgeFromTop()
{
    if (IsZero())
        return 0;
    int threshold = 0;
    SetDotDensity(threshold, m_work.m_nWidth);
    for (int y = 0; y < m_work.m_nHeight; ++y) {
        if (RowInked(y, threshold)) {
            m_rect.top += y;
            return 1;
        }
    }
    m_rect = tagRECT();
    return 1;
}

int CRectAdjuster::AjudgeFromBottom()
{
    if (IsZero())
        return 0;
    int threshold = 0;
    SetDotDensity(threshold, m_work.m_nWidth);
    for (int y = m_work.m_nHeight - 1; y >= 0; --y) {
        if (RowInked(y, threshold)) {
            if (y == 0)
                m_rect = tagRECT();
            else
                m_rect.bottom -= m_work.m_nHeight - y;
            return 1;
        }
    }
    m_rect = tagRECT();
    return 1;
}

int CRectAdjuster::AjudgeFromLeft()
{
    if (IsZero())
        return 0;
    int threshold = 0;
    SetDotDensity(threshold, m_work.m_nHeight);
    for (int x = 0; x < m_work.m_nWidth; ++x) {
        if (ColumnInked(x, threshold)) {
            m_rect.left += x;
            return 1;
        }
    }
    m_rect = tagRECT();
    return 1;
}

int CRectAdjuster::AjudgeFromRight()
{
    if (IsZero())
        return 0;
    int threshold = 0;
    SetDotDensity(threshold, m_work.m_nHeight);
    for (int x = m_work.m_nWidth - 1; x >= 0; --x) {
        if (ColumnInked(x, threshold)) {
            if (x == 0)
                m_rect = tagRECT();
            else
                m_rect.right -= m_work.m_nWidth - x;
            return 1;
        }
    }
    m_rect = tagRECT();
    return 1;
}

int CRectAdjuster::RectAdjust(tagRECT& rect)
{
    if (m_pSource == nullptr || m_pSource->IsEmpty() || m_pSource->m_nWidth <= 0 || m_pSource->m_nHeight <= 0)
        return 0;
    m_work.Unload();
    m_pSource->Crop(&m_work, m_rect);
    // Both conversions run in place on the crop, so the source keeps its pixels.
    if (m_work.m_nBitCount == 24) {
        m_work.TrueColorToGray(nullptr, 0);
        m_work.GrayToBinary(nullptr, 1);
    } else if (m_work.m_nBitCount == 8) {
        m_work.GrayToBinary(nullptr, 1);
    }
    if (m_work.IsEmpty() || m_work.m_nBitCount != 1)
        return 1;

    AjudgeFromTop();
    AjudgeFromBottom();
    AjudgeFromLeft();
    AjudgeFromRight();

    tagRECT r = m_rect;
    // The area is tested before the margin is added, in 64 bits so that the product cannot
    // overflow: 5 by 4 passes, 6 by 3 gives the zero rectangle.
    if (static_cast<long long>(r.right - r.left) * (r.bottom - r.top) >= 20) {
        r.top = r.top < 5 ? 0 : r.top - 4;
        r.left = r.left < 5 ? 0 : r.left - 4;
        r.bottom = std::min(r.bottom + 4, m_pSource->m_nHeight - 1);
        r.right = std::min(r.right + 4, m_pSource->m_nWidth - 1);
    } else {
        r = tagRECT();
    }
    m_rect = r;
    rect = r;
    return 1;
}

int CRawImage::AdjustRect(tagRECT& rect)
{
    CRectAdjuster op(this);
    // The search area must be stored first, since RectAdjust crops by the stored rectangle and
    // uses its parameter for output only.
    op.SetRect(rect);
    return op.RectAdjust(rect);
}
