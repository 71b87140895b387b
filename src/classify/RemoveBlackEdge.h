// CRemoveBlackEdge: removes the dark background around a photographed document before classification, by the
// largest white component of the binarised image (method 1) or by the document's straight edges in the grey
// levels (method 2, CRemoveBlackSide).
#pragma once

#include "classify/ConnComponentAnalysis.h"
#include "image/RawImage.h"

#include <cstdint>
#include <vector>

class CRemoveBlackEdge
{
public:
    virtual ~CRemoveBlackEdge() = default;

    // dst becomes the document cut out of src: 1, or 0 when the method fails or is neither 1 nor 2.
    int RemoveBlackEdge(CRawImage& src, CRawImage& dst);
    int RemoveBaseConnComponentAnalysis(CRawImage& src, CRawImage& dst);
    int RemoveBaseGradientAnalysis(CRawImage& src, CRawImage& dst);
    // The largest box is the main one; larger neighbours that line up with it and lie less than 10 pixels away
    // join it. mainIndex is written only when there are blocks; the main block's box is the union.
    void MergeBlocks(std::vector<CConnBlock>& blocks, int& mainIndex);
    // Moves each side of rect to where the black border of the 1-bit image ends.
    void GetPreciseEdge(CRawImage& bilevel, tagRECT& rect);
    // Blackens the last row and, in bands along the borders, every pixel with more than 3 black neighbours.
    int Smooth(CRawImage& bilevel);

    float m_fThresh = 0.7f;
    // 1 connected components, 2 gradients.
    int32_t m_nMethod = 1;
};
