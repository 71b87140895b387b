// CExtractTextColor: the background and ink colours of a region of a colour image.
#pragma once

#include "image/ImageProcessor.h"

class CExtractTextColor : public CImageProcessor
{
public:
    explicit CExtractTextColor(CRawImage* source) : CImageProcessor(source) {}
    ~CExtractTextColor() override;

    void SetRect(tagRECT rect) { m_rect = rect; }

    // Colours packed as (blue << 16) | (green << 8) | red. 1 on success; 0 unless the source is 24-bit with pixels
    // (or the region cannot be cut). A colour is written only when all three of its channel sums are non-zero.
    int ExtractColor(unsigned long& background, unsigned long& ink);

    int ProcessTo(CRawImage*) override { return 1; }
    int Process() override { return 1; }

private:
    tagRECT m_rect;
    CRawImage m_colour;
    CRawImage m_binary;
};
