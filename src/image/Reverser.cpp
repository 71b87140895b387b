#include "image/Reverser.h"

#include "image/BitRow.h"
#include "image/OperatorTarget.h"

// Bytes of 8- and 24-bit images become 255 - value; 1-bit images have their bits toggled. A rectangle reaching
// outside the image is refused rather than written past the rows.
int CReverser::InvertSource()
{
    if (!imageops::HasPixels(m_pSource))
        return 0;
    CRawImage& img = *m_pSource;
    tagRECT r = m_rect;
    if (r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0)
        r = tagRECT{0, 0, img.m_nWidth, img.m_nHeight};
    if (r.left == r.right || r.top == r.bottom)
        return 1;
    if (r.left < 0 || r.top < 0 || r.right > img.m_nWidth || r.bottom > img.m_nHeight || r.left > r.right ||
        r.top > r.bottom)
        return 0;
    const int bits = img.m_nBitCount;
    for (int y = r.top; y < r.bottom; ++y) {
        unsigned char* row = img.Row(y);
        if (bits == 8 || bits == 24) {
            const int bytes = bits / 8;
            for (int i = r.left * bytes; i < r.right * bytes; ++i)
                row[i] = static_cast<unsigned char>(255 - row[i]);
        } else {
            for (int x = r.left; x < r.right; ++x)
                row[x >> 3] ^= bitrow::Mask(x);
        }
    }
    return 1;
}

int CReverser::Process()
{
    return InvertSource();
}

int CReverser::ProcessTo(CRawImage* target)
{
    if (target == nullptr || target == m_pSource)
        return Process();
    if (imageops::HasPixels(m_pSource) &&
        !(m_rect.left == 0 && m_rect.top == 0 && m_rect.right == 0 && m_rect.bottom == 0)) {
        // An empty rectangle does nothing at all, so the target is not written either.
        if (m_rect.left == m_rect.right || m_rect.top == m_rect.bottom)
            return 1;
    }
    const int result = InvertSource();
    if (result != 1)
        return result;
    target->Copy(m_pSource);
    return 1;
}

int CRawImage::Invert(CRawImage* target, tagRECT rect)
{
    CReverser op(this);
    op.SetRect(rect);
    return target != nullptr && target != this ? op.ProcessTo(target) : op.Process();
}
