// CGetBlackCount: counts the black pixels of a 1-bit image.
#pragma once

#include "image/ImageProcessor.h"

class CGetBlackCount : public CImageProcessor
{
public:
    explicit CGetBlackCount(CRawImage* source) : CImageProcessor(source) {}

    int ProcessTo(CRawImage* /*target*/) override { return 0; }
    int Process() override { return 0; }
    // Adds the black pixels of the source to black (callers pass 0) and sets white to the rest of the pixels;
    // 0 unless the source is a 1-bit image with pixels.
    int GetBlackCount(int& black, int& white);
    // Black pixels of a row in columns from .. to - 1 (clipped to the image).
    int GetBinBlackCount(int row, int from, int to);
};
