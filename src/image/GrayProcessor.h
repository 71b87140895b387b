// CGrayProcessor: filters of 8-bit grey images: Prewitt-style edge magnitudes and 3 x 3 averaging.
#pragma once

#include "image/ImageProcessor.h"

class CGrayProcessor : public CImageProcessor
{
public:
    explicit CGrayProcessor(CRawImage* source) : CImageProcessor(source) {}

    // Edge magnitude: type 0 horizontal gradient, 1 vertical, 2 their sum, other types 0. A null target means in
    // place.
    int EdgeExtract(CRawImage* target, int type);
    // 3 x 3 averaging: mode 1 the plain mean, other modes the mean unless the pixel differs from it by exactly 1.
    // A null target means in place.
    int coBlurAverage_c(CRawImage* target, int mode);

    int ProcessTo(CRawImage*) override { return 1; }
    int Process() override { return 1; }
};
