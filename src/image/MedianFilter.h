// CMedianFilter: 3 x 3 median smoothing of 8-bit grey and 24-bit colour images (each byte position of a colour pixel
// on its own). Pixels on the edge take the median of their neighbourhood with the edge rows and columns repeated
// outward, so the picture keeps its border.
#pragma once

#include "image/ImageProcessor.h"

class CMedianFilter : public CImageProcessor
{
public:
    explicit CMedianFilter(CRawImage* source) : CImageProcessor(source) {}

    // 0 for a 1-bit source, a source without pixels of 8 or 24 bits, a null target or one that cannot be
    // initialised; else 1.
    int ProcessTo(CRawImage* target) override;
    // Replaces the source by its filtered form; returns 1.
    int Process() override;
    // Descending order of bytes.
    static bool Compare(unsigned char a, unsigned char b) { return a > b; }
};
