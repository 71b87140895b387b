// CDescreenRect: pixelates a rectangle of an image into blocks of s x s pixels, each filled with its mean (which
// removes screen patterns); 1-bit blocks become all black when at least half of their pixels are black.
#pragma once

#include "image/ImageProcessor.h"

class CDescreenRect : public CImageProcessor
{
public:
    explicit CDescreenRect(CRawImage* source) : CImageProcessor(source) {}

    void SetRect(tagRECT& rect) { m_rect = rect; }
    void SetScale(int scale) { m_nScale = scale; }
    // The target becomes a descreened copy of the source. 0 when the source has no pixels, the target cannot be
    // initialised or the rectangle and block size leave nothing to do; else 1.
    int ProcessTo(CRawImage* target) override;
    // Descreens the source itself.
    int Process() override;
    // Descreens image in place. The rectangle is clipped to the image; 0 when nothing of it is left, the block size
    // is below 1 or the image has no pixels.
    int Descreen(CRawImage* image);

private:
    tagRECT m_rect;
    int m_nScale = 1;
};
