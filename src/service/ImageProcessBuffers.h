// Images the service's drivers build from caller buffers.
#pragma once

#include "image/RawImage.h"

#include <cstddef>

namespace ipservice {

// The bytes of the pixels of one row of w pixels at bits, without padding: (w x bits + 7) / 8.
size_t PixelRowBytes(int w, int bits);

// w x h at bits from a packed buffer of h rows of PixelRowBytes(w, bits) each, one after the other (an 8-bit frame
// has rows of w bytes); false (image empty) for null data, sizes below 1 or a depth the image model cannot hold.
bool ImageFromPacked(const unsigned char* data, int w, int h, int bits, CRawImage& image);

// w x h at bits from a still photo's buffer whose rows are the image's line length (rounded up to 4 bytes), as the
// single-document corner drivers take it; false (image empty) as ImageFromPacked.
bool ImageFromLines(const unsigned char* data, int w, int h, int bits, CRawImage& image);

// w x h at bits from caller rows that hold the (w x bits + 7) / 8 bytes of their pixels; false (image empty) for
// null rows, a null row, sizes below 1 or a depth the image model cannot hold.
bool ImageFromPixelRows(unsigned char* const* rows, int w, int h, int bits, CRawImage& image);

// The pixels of the image's rows (PixelRowBytes each) into the caller's rows; a null row is skipped.
void CopyRowsOut(const CRawImage& image, unsigned char* const* rows);

} // namespace ipservice
