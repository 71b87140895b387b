// CPaster writes a piece into an image at a point; CCombinate joins two images one above the other or side by
// side.
#pragma once

#include "image/ImageProcessor.h"

class CPaster : public CImageProcessor
{
public:
    // The source is the canvas written into.
    explicit CPaster(CRawImage* canvas) : CImageProcessor(canvas) {}

    // Where the piece's top-left corner goes.
    void SetPoint(tagPOINT point) { m_point = point; }

    // Writes the piece into the canvas.
    int ProcessTo(CRawImage* piece) override;
    int Process() override { return 0; }

private:
    tagPOINT m_point;
};

class CCombinate : public CImageProcessor
{
public:
    // The source is the first image.
    explicit CCombinate(CRawImage* source) : CImageProcessor(source) {}

    // Mode 0: the source above second; mode 1: the source left of second.
    int Combinate(CRawImage* second, CRawImage* target, int mode);

    int ProcessTo(CRawImage*) override { return 0; }
    int Process() override { return 0; }
};
