// CGrayToBinaryBlock: binarises a grey image in vertical strips, each strip with the same binarisation method, so
// that a page lit unevenly from one side gets a threshold per strip.
#pragma once

#include "image/ImageProcessor.h"

class CGrayToBinaryBlock : public CImageProcessor
{
public:
    explicit CGrayToBinaryBlock(CRawImage* source) : CImageProcessor(source) {}

    void SetParam(int strips, int method)
    {
        m_nStrips = strips;
        m_nMethod = method;
    }
    // The target becomes a 1-bit image of the source's size holding every strip's black pixels. 0 unless the source
    // is an 8-bit image with pixels, when the target cannot be initialised or when the strip count is below 1.
    int ProcessTo(CRawImage* target) override;
    // Replaces the source by its 1-bit form; returns 1.
    int Process() override;

private:
    int m_nStrips = 1;
    int m_nMethod = 6;
};
