// Reads a rendered glyph through the engine's flat character function, for the evaluation tool and the tests.
#pragma once

#include "GlyphRender.h"

#include "engine/Quelby.h"

#include <vector>

namespace dictgen {

// Reads the whole glyph as one character with the stored engine parameters: QuelbyRecogChar's answer.
inline int ReadGlyph(const GreyImage& glyph, OCR_RESULT& result)
{
    std::vector<unsigned char*> rows;
    for (int y = 0; y < glyph.height; ++y)
        rows.push_back(const_cast<unsigned char*>(glyph.pixels.data()) + static_cast<size_t>(y) * glyph.width);
    OCR_REGION reg;
    reg.left = 0;
    reg.top = 0;
    reg.right = glyph.width;
    reg.bottom = glyph.height;
    reg.ppImage = rows.data();
    reg.nBitCount = 8;
    reg.nWidth = glyph.width;
    reg.nHeight = glyph.height;
    return QuelbyRecogChar(&reg, &result);
}

} // namespace dictgen
