// Handing a unit's result image over to the image the unit processes.
#pragma once

#include "image/RawImage.h"

#include <utility>

namespace units {

// image := result, as the copy assignment leaves it, taking over result's block instead of copying it where that
// gives the same bytes: result's block holds its rows and nothing more, and image either gets a new block (another
// geometry) or keeps one of just that length. Otherwise (a block with bytes after its rows on either side) the
// result is copied. result is left empty or unchanged.
inline void TakeResult(CRawImage& image, CRawImage& result)
{
    const bool keepsBlock = !image.IsEmpty() && image.m_nStoreType == CDib::kStoreNormal &&
                            result.m_nStoreType == CDib::kStoreNormal && image.m_nWidth == result.m_nWidth &&
                            image.m_nHeight == result.m_nHeight && image.m_nBitCount == result.m_nBitCount;
    if (result.IsEmpty() || (result.BytesAfterRows() == 0 && (!keepsBlock || image.BytesAfterRows() == 0)))
        image = std::move(result);
    else
        image = result;
}

} // namespace units
