// Slope of the long thin structures of an image (text lines, rules): the image is reduced to grey at a
// resolution-dependent scale, blurred, binarised and cleaned, and the slopes of the long thin components averaged.
#pragma once

#include "image/ImageProcessor.h"

class CSkewDetector : public CImageAnalyzer
{
public:
    explicit CSkewDetector(CRawImage* source) : CImageAnalyzer(source) {}

    // result points to a double that receives the mean slope dy / dx (y downward, positive when the structures
    // descend to the right), 0 when no component qualifies. 0 for an empty source or a failed blur, else 1.
    int Analyse(void* result) override;

    // 1 for a resolution below 100 read from the file, 4 for one of at least 100, 6 when the resolution was not
    // read from a file.
    int GetScale();
    // The grey work image at the scale; 0 when the source is empty.
    int TurnToGray();
    int TrueColorToGray();
    int GrayToGray();
    int BinToGray();

    CRawImage& GreyImage() { return m_grey; }
    CRawImage& BinaryImage() { return m_binary; }

private:
    int m_nScale = 1;
    CRawImage m_grey;
    CRawImage m_binary;
};
