// CReverser: inverts the pixels of an image inside a rectangle.
#pragma once

#include "image/ImageProcessor.h"

class CReverser : public CImageProcessor
{
public:
    explicit CReverser(CRawImage* source) : CImageProcessor(source) {}

    // Right and bottom exclusive; an all-zero rectangle means the whole image.
    void SetRect(tagRECT rect) { m_rect = rect; }

    // Inverts the source in place and copies it into the target: both hold the inverted picture.
    int ProcessTo(CRawImage* target) override;
    int Process() override;

private:
    // 0 for an empty source or a rectangle outside the image; 1 otherwise (also when it is empty).
    int InvertSource();

    tagRECT m_rect;
};
