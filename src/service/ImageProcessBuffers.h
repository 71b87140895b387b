// Images the service's drivers build from caller buffers.
#pragma once

#include "image/RawImage.h"

namespace ipservice {

// w x h at bits from a packed buffer whose rows are the image's line length; false (image empty) for null data,
// sizes below 1 or a depth the image model cannot hold.
bool ImageFromPacked(const unsigned char* data, int w, int h, int bits, CRawImage& image);

// w x h at bits from caller rows that hold the (w x bits + 7) / 8 bytes of their pixels; false (image empty) for
// null rows, a null row, sizes below 1 or a depth the image model cannot hold.
bool ImageFromPixelRows(unsigned char* const* rows, int w, int h, int bits, CRawImage& image);

// The image's rows (line length each) into the caller's rows; a null row is skipped.
void CopyRowsOut(const CRawImage& image, unsigned char* const* rows);

} // namespace ipservice
