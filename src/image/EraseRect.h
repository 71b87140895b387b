// CEraseRect: paints the inside of a rectangle (right column and bottom row included) with a colour, or whitens
// everything outside it. The colour is an amount of ink, 0 meaning white: an 8-bit pixel becomes 255 - (colour &
// 255), a 24-bit one 255 minus each of the colour's red (bits 0..7), green (8..15) and blue (16..23); a 1-bit pixel
// becomes black when bit 0 of the colour is set.
#pragma once

#include "image/ImageProcessor.h"

class CEraseRect : public CImageProcessor
{
public:
    explicit CEraseRect(CRawImage* source) : CImageProcessor(source) {}

    void SetRect(tagRECT rect) { m_rect = rect; }
    void SetColor(unsigned long colour) { m_nColor = colour; }
    // Non-zero erases the inside, 0 the outside.
    void SetSide(int side) { m_nSide = side; }

    // Paints the inside of the rectangle in the source. 0 when the source has no pixels or the rectangle lies
    // right of or below the image; else 1.
    int EraseInner();
    // Keeps columns left .. right - 1 and rows top .. bottom - 1 (clamped to the last column and row) and whitens
    // the rest, into out or, when out is null, into the source; the result has 300 dots per inch. 0 when the source
    // has no pixels.
    int EraseOutter(CRawImage* out);
    int Process() override;
    // The erased image goes to the target; the source is left unchanged.
    int ProcessTo(CRawImage* target) override;

private:
    tagRECT m_rect;
    unsigned long m_nColor = 0;
    int m_nSide = 0;
};
