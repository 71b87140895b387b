// CGrayToBinary: the one operator that turns an 8-bit grey image into a 1-bit image, by one of twelve methods:
// 0 histogram walk, 1 contrast-histogram thresholds, 2 eight-window contrast test, 3 Niblack, 4 none (white),
// 5 two-threshold stroke test, 6 8 x 8 block thresholds, 7 Otsu after a background clamp, 8 Sauvola with
// background surface, 9 and 10 large- and small-window means, 11 integral-image mean.
#pragma once

#include "image/ImageProcessor.h"

class CGrayToBinary : public CImageProcessor
{
public:
    explicit CGrayToBinary(CRawImage* source) : CImageProcessor(source) {}

    int SetMethod(int method)
    {
        m_nMethod = method;
        return method;
    }

    // Initialises the target as a white 1-bit image of the source's size and binarises into it. 0 when the source
    // is not an 8-bit image with pixels, when the target cannot be initialised, for an unknown method (the target
    // then stays white) and when method 6 or 8 fails; else 1.
    int ProcessTo(CRawImage* target) override;
    // Replaces the source by its 1-bit form; the answer of ProcessTo.
    int Process() override;

private:
    int m_nMethod = -1;
};
