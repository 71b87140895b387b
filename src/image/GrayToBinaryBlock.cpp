/*
 * Converts an 8-bit image to 1-bit in vertical strips, each cropped out and binarised on its own,
 * then joined in one target. Strips need not start on a byte boundary, so their rows are shifted
 * into place and ORed, which relies on the target bits starting at 0.
 */
#include "image/GrayToBinaryBlock.h"

namespace {

// ORs the first width pixels of a packed row into dst starting at pixel x0; dst holds dstBytes bytes.
void OrBitsAt(const unsigned char* src, int width, unsigned char* dst, int dstBytes, int x0)
{
    const int bytes = (width + 7) / 8;
    const int shift = x0 & 7;
    const int first = x0 >> 3;
    for (int j = 0; j < bytes; ++j) {
        unsigned char v = src[j];
        // Clears the padding after the last pixel, which would otherwise be ORed into the next
        // strip: width 13 leaves 5 pixels, mask 0xF8.
        if (j == bytes - 1 && (width & 7))
            v &= static_cast<unsigned char>(0xFF << (8 - (width & 7)));
        if (v == 0)
            continue;
        // At x0 = 13 the shift is 5: the top 3 bits end byte 1 and the other 5 open byte 2.
        dst[first + j] |= static_cast<unsigned char>(v >> shift);
        if (shift != 0 && first + j + 1 < dstBytes)
            dst[first + j + 1] |= static_cast<unsigned char>(v << (8 - shift));
    }
}

} // namespace

// Strip i covers the columns i·s .. (i + 1)·s - 1 with s = width / strips; the last strip reaches the right edge.
int CGrayToBinaryBlock::ProcessTo(CRawImage* target)
{
    if (const auto done =
            OpenProcessTo(target, m_pSource != nullptr && !m_pSource->IsEmpty() && m_pSource->m_nBitCount == 8))
        return *done;
    const int width = m_pSource->m_nWidth;
    const int height = m_pSource->m_nHeight;
    if (!target->Init(width, height, 1, m_pSource->m_nResolutionX))
        return 0;
    if (m_nStrips <= 0)
        return 0;
    // Width 100 in 3 strips gives s = 33 and a last strip of 34; with more strips than columns s
    // is 0 and the last strip takes the whole width.
    const int s = width / m_nStrips;
    for (int i = 0; i < m_nStrips; ++i) {
        const int x0 = i * s;
        const int x1 = i == m_nStrips - 1 ? width : (i + 1) * s;
        if (x1 <= x0)
            continue;
        tagRECT rect;
        rect.left = x0;
        rect.top = 0;
        rect.right = x1;
        rect.bottom = height;
        CRawImage strip;
        if (!m_pSource->Crop(&strip, rect) || strip.IsEmpty())
            continue;
        CRawImage binary;
        strip.GrayToBinary(&binary, m_nMethod);
        // A strip of another size would break the row reads below; a skipped one leaves its
        // columns as Init set them.
        if (binary.IsEmpty() || binary.m_nBitCount != 1 || binary.m_nWidth != x1 - x0 || binary.m_nHeight != height)
            continue;
        for (int y = 0; y < height; ++y)
            OrBitsAt(binary.Row(y), x1 - x0, target->Row(y), target->m_nLineLength, x0);
    }
    return 1;
}

int CGrayToBinaryBlock::Process()
{
    ProcessInPlaceViaCopy();
    return 1;
}

int CRawImage::GrayToBinaryBlock(CRawImage* target, int a, int b)
{
    CGrayToBinaryBlock op(this);
    op.SetParam(a, b);
    if (target != nullptr)
        op.ProcessTo(target);
    else
        op.Process();
    return 1;
}
