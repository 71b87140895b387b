// CCreatThumbImage: shrinks an image into a bounding size by box averaging, keeping its aspect.
#pragma once

#include "image/ImageProcessor.h"

class CCreatThumbImage : public CImageProcessor
{
public:
    explicit CCreatThumbImage(CRawImage* source) : CImageProcessor(source) {}

    void SetSize(tagSIZE size) { m_size = size; }

    int ProcessTo(CRawImage* target) override;
    int Process() override;

private:
    tagSIZE m_size;
};
