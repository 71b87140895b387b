// CGetColumnRGB and CGetLineRGB: the mean colour of one column or one row of a 24-bit image.
#pragma once

#include "image/ImageProcessor.h"

class CGetColumnRGB : public CImageProcessor
{
public:
    explicit CGetColumnRGB(CRawImage* source) : CImageProcessor(source) {}
    // The column is clamped into the image; 1, or 0 (nothing written) unless the source is a 24-bit image.
    int GetRGB(int& red, int& green, int& blue, int column);
    int ProcessTo(CRawImage*) override { return 0; }
    int Process() override { return 0; }
};

class CGetLineRGB : public CImageProcessor
{
public:
    explicit CGetLineRGB(CRawImage* source) : CImageProcessor(source) {}
    // The row is clamped into the image; 1, or 0 (nothing written) unless the source is a 24-bit image.
    int GetRGB(int& red, int& green, int& blue, int row);
    int ProcessTo(CRawImage*) override { return 0; }
    int Process() override { return 0; }
};
