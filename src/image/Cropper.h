// CCropper: cuts a rectangle out of an image.
#pragma once

#include "image/ImageProcessor.h"

class CCropper : public CImageProcessor
{
public:
    explicit CCropper(CRawImage* source) : CImageProcessor(source) {}

    // Right and bottom exclusive.
    void SetRect(tagRECT rect) { m_rect = rect; }

    int ProcessTo(CRawImage* target) override;
    int Process() override;

private:
    tagRECT m_rect;
};
