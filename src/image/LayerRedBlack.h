// CLayerRedBlack: splits a colour page into a 1-bit layer of red ink (stamps, red writing) and a 1-bit layer of
// dark text.
#pragma once

#include "image/ImageProcessor.h"

class CLayerRedBlack : public CImageProcessor
{
public:
    explicit CLayerRedBlack(CRawImage* source) : CImageProcessor(source) {}

    // Both layers become white 1-bit images of the source's size; the answer is the number of red pixels (0 for a
    // source that is not 24-bit or a missing layer).
    int Layer(CRawImage* red, CRawImage* black);
    // The valley between the two main peaks of a histogram of count bins.
    static int GetThreshold(const int* histogram, int count);

    int ProcessTo(CRawImage*) override { return 0; }
    int Process() override { return 0; }
};
