// CFlipHorizon: mirrors an image left to right.
#pragma once

#include "image/ImageProcessor.h"

class CFlipHorizon : public CImageProcessor
{
public:
    explicit CFlipHorizon(CRawImage* source) : CImageProcessor(source) {}

    int ProcessTo(CRawImage* target) override;
    int Process() override;
};
