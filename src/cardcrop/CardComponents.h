// The connected-component boxes the card finders read their text from, and the in-place binarisation that comes
// before them.
#pragma once

#include "image/ConnectAnalyzer.h"
#include "image/RawImage.h"

#include <vector>

namespace cardcrop {

// Box of every 8-connected component of a 1-bit image (right and bottom exclusive); empty for another depth.
inline std::vector<tagRECT> ComponentBoxes(CRawImage& binary)
{
    std::vector<tagRECT> boxes;
    if (binary.m_nBitCount != 1)
        return boxes;
    CConnectAnalyzer analyzer(&binary);
    if (!analyzer.Analyse(nullptr))
        return boxes;
    boxes.reserve(static_cast<size_t>(analyzer.GetBlockCount()));
    for (int i = 0; i < analyzer.GetBlockCount(); ++i) {
        const CBlockConnect& b = analyzer.GetBlock(i);
        boxes.push_back({b.left, b.top, b.right, b.bottom});
    }
    return boxes;
}

// The image made binary in place as the text-component steps do: 24-bit through grey (filter 0), then 8-bit by
// the binarisation method; a 1-bit image stays as it is.
inline void MakeBinary(CRawImage& img, int method)
{
    if (img.m_nBitCount == 24)
        img.TrueColorToGray(nullptr, 0);
    if (img.m_nBitCount == 8)
        img.GrayToBinary(nullptr, method);
}

} // namespace cardcrop
