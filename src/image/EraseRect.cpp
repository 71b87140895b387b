/*
 * Paints over the pixels on one side of a rectangle's border, in place or into another image. The
 * rectangle, colour and side have to be set first; the side then picks EraseInner, which writes
 * straight into the source's pixels, or EraseOutter, which builds a new image and copies it to its
 * destination. The two read the rectangle differently: the right column and bottom row belong to
 * it in the first and not in the second.
 */
#include "image/EraseRect.h"

#include "image/BitRow.h"

#include <algorithm>
#include <cstring>

namespace {

bool HasRows(const CRawImage* image)
{
    return image != nullptr && !image->IsEmpty() && image->m_nWidth > 0 && image->m_nHeight > 0;
}

} // namespace

int CEraseRect::EraseInner()
{
    if (!HasRows(m_pSource))
        return 0;
    CRawImage& image = *m_pSource;
    const int width = image.m_nWidth;
    const int height = image.m_nHeight;
    tagRECT r = m_rect;
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    // Right and bottom are inclusive here, so they stop at the last pixel: in an image 100 wide,
    // left 90 and right 150 paint columns 90 to 99. Raising right to at least left keeps the byte
    // count given to memset positive.
    r.right = std::max(std::min(r.right, width - 1), r.left);
    r.bottom = std::max(std::min(r.bottom, height - 1), r.top);
    if (r.left > width - 1 || r.top >= height)
        return 0;
    const unsigned long c = m_nColor;
    switch (image.m_nBitCount) {
    case 8: {
        const unsigned char v = static_cast<unsigned char>(255 - (c & 255));
        for (int y = r.top; y <= r.bottom; ++y)
            std::memset(image.Row(y) + r.left, v, static_cast<size_t>(r.right - r.left + 1));
        break;
    }
    case 24: {
        // Pixels are stored blue, green, red, while red sits in the colour's low byte: colour
        // 0x000010 gives the bytes 255, 255, 239.
        const unsigned char b = static_cast<unsigned char>(255 - ((c >> 16) & 255));
        const unsigned char g = static_cast<unsigned char>(255 - ((c >> 8) & 255));
        const unsigned char red = static_cast<unsigned char>(255 - (c & 255));
        for (int y = r.top; y <= r.bottom; ++y) {
            unsigned char* p = image.Row(y) + 3 * r.left;
            for (int x = r.left; x <= r.right; ++x, p += 3) {
                p[0] = b;
                p[1] = g;
                p[2] = red;
            }
        }
        break;
    }
    case 1: {
        const bool black = (c & 1) != 0;
        for (int y = r.top; y <= r.bottom; ++y)
            for (int x = r.left; x <= r.right; ++x)
                image.Setpointcolor(y, x, black);
        break;
    }
    // Other depths are left unpainted, yet the result is still 1.
    default:
        break;
    }
    return 1;
}

int CEraseRect::EraseOutter(CRawImage* out)
{
    if (!HasRows(m_pSource))
        return 0;
    CRawImage& image = *m_pSource;
    const int width = image.m_nWidth;
    const int height = image.m_nHeight;
    const int bits = image.m_nBitCount;
    tagRECT r = m_rect;
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    // Right is exclusive from here on but is still cut to width - 1: with width 100, a right of
    // 100 becomes 99 and column 98 is the last one kept.
    r.right = std::min(r.right, width - 1);
    r.bottom = std::min(r.bottom, height - 1);
    // The result needs its own image, because with a null out the destination is the source, whose
    // pixels are still being read.
    CRawImage kept;
    if (!kept.Init(width, height, bits, CDib::kDefaultResolution))
        return 0;
    // White is 255 in byte images; a 1-bit image relies on Init leaving it white, as only black
    // pixels are set below.
    if (bits != 1)
        std::memset(kept.Bits(), 255, kept.BlockSize());
    // An empty rectangle keeps nothing, so the result is a wholly white image.
    if (r.left < r.right && r.top < r.bottom) {
        if (bits == 1) {
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x)
                    if (bitrow::IsBlack(image.Row(y), x))
                        kept.Setpointcolor(y, x, true);
        } else {
            const int bytes = bits / 8;
            for (int y = r.top; y < r.bottom; ++y)
                std::memcpy(kept.Row(y) + r.left * bytes, image.Row(y) + r.left * bytes,
                            static_cast<size_t>((r.right - r.left) * bytes));
        }
    }
    (out != nullptr ? out : m_pSource)->Copy(&kept);
    return 1;
}

// The result of the chosen routine is dropped: 1 comes back even when the source has no pixels.
int CEraseRect::Process()
{
    if (m_nSide != 0)
        EraseInner();
    else
        EraseOutter(nullptr);
    return 1;
}

int CEraseRect::ProcessTo(CRawImage* target)
{
    if (const auto done = OpenProcessTo(target, HasRows(m_pSource)))
        return *done;
    if (!target->Init(m_pSource->m_nWidth, m_pSource->m_nHeight, m_pSource->m_nBitCount, m_pSource->m_nResolutionX))
        return 0;
    if (m_nSide != 0) {
        // The inside is painted in a copy, so the source keeps its pixels.
        target->Copy(m_pSource);
        // This second operator has the target as its source, so EraseInner's in-place painting
        // lands there.
        CEraseRect onTarget(target);
        onTarget.SetRect(m_rect);
        onTarget.SetColor(m_nColor);
        onTarget.SetSide(m_nSide);
        onTarget.EraseInner();
    } else {
        EraseOutter(target);
    }
    return 1;
}

int CRawImage::EraseRect(CRawImage* target, tagRECT rect, unsigned long colour, int side)
{
    CEraseRect op(this);
    op.SetRect(rect);
    op.SetColor(colour);
    op.SetSide(side);
    return target != nullptr ? op.ProcessTo(target) : op.Process();
}
