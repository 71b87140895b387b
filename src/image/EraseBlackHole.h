// CEraseBlackHole: finds punched holes (solid dark blobs of a given size) near the borders of a page and whitens
// them in 1-bit pages.
#pragma once

#include "image/ImageProcessor.h"

class CEraseBlackHole : public CImageProcessor
{
public:
    explicit CEraseBlackHole(CRawImage* source) : CImageProcessor(source) {}

    // Smallest and largest hole side at 300 dots per inch, and the least ratio of black to white in a hole's
    // inner box.
    void SetCondition(int minSize, int maxSize, int ratio)
    {
        m_nMinSize = minSize;
        m_nMaxSize = maxSize;
        m_nRatio = ratio;
    }

    int ProcessTo(CRawImage* target) override;
    // Always with sizes 40 and 160 and ratio 10.
    int Process() override;

    int RemoveBlackHoleInBin(CRawImage* target);
    int RemoveBlackHoleRect(CRawImage* target, tagRECT area);

private:
    CRawImage m_grey;
    CRawImage m_bin;
    int m_nMinSize = 40;
    int m_nMaxSize = 160;
    int m_nRatio = 10;
};
