// CTrueColorToGray: 24-bit blue, green, red images to 8-bit grey by one of seventeen formulas chosen by a filter
// number. Filter 0, the usual one, darkens blue-green ink and keeps red stamps light; any number outside 0 .. 15
// selects the default luminance (29 B + 77 R + 150 G) >> 8.
#pragma once

#include "image/ImageProcessor.h"

class CTrueColorToGray : public CImageProcessor
{
public:
    explicit CTrueColorToGray(CRawImage* source) : CImageProcessor(source) {}

    int SetFilter(int filter) { return m_nFilter = filter; }
    // 0 unless the source is a 24-bit image with pixels or when the target cannot be initialised; else 1.
    int ProcessTo(CRawImage* target) override;
    // Replaces the source by its grey form; returns 1.
    int Process() override;

private:
    int m_nFilter = -1;
};
