#include "image/Cropper.h"

#include "image/OperatorTarget.h"
#include "image/TargetImage.h"

#include <cstring>

// Copies the rectangle, clipped to the source, into the target. 0 for a null target, an empty source, a rectangle
// with nothing inside the image (right < left or bottom < top after clipping) or a target that cannot be
// allocated. An empty rectangle (right = left or bottom = top) succeeds with an empty target of that size.
int CCropper::ProcessTo(CRawImage* target)
{
    if (const auto done = OpenProcessTo(target, imageops::HasPixels(m_pSource), true))
        return *done;
    tagRECT r = m_rect;
    ClipToImage(r, m_pSource->m_nWidth, m_pSource->m_nHeight);
    if (r.right < r.left || r.bottom < r.top)
        return 0;
    const int bitCount = m_pSource->m_nBitCount;
    if (bitCount != 1 && bitCount != 8 && bitCount != 24)
        return 1;
    target->m_nLightType = m_pSource->m_nLightType;
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    // Every pixel is copied: a byte target is not cleared first (its row padding is).
    if (!PrepareFilterTarget(*target, width, height, bitCount, m_pSource->m_nResolutionX))
        return width == 0 || height == 0 ? 1 : 0;
    for (int y = 0; y < height; ++y) {
        const unsigned char* src = m_pSource->Row(r.top + y);
        unsigned char* dst = target->Row(y);
        if (bitCount == 1)
            imageops::CopyBitsToRowStart(src, m_pSource->m_nLineLength, r.left, width, dst);
        else
            std::memcpy(dst, src + static_cast<size_t>(r.left) * (bitCount / 8),
                        static_cast<size_t>(width) * (bitCount / 8));
    }
    return 1;
}

// Crops a copy of the source back into the source; the answer is that of the crop, so a refused rectangle
// reports 0 and leaves the image as it was.
int CCropper::Process()
{
    return ProcessInPlaceViaCopy();
}

int CRawImage::Crop(CRawImage* target, tagRECT rect)
{
    CCropper op(this);
    op.SetRect(rect);
    return target != nullptr && target != this ? op.ProcessTo(target) : op.Process();
}
