// The grey working copy the service's measures start from: 8-bit copied, 24-bit converted, 1-bit expanded.
#pragma once

#include "image/RawImage.h"

namespace ipservice {

// grey becomes the grey form of source; false (grey empty) for an empty source or another bit count.
bool GreyCopy(const CRawImage& source, CRawImage& grey);

// An image of w x h at bits from a row table (line length bytes per row); false when nothing was built.
bool ImageFromRows(unsigned char* const* rows, int w, int h, int bits, CRawImage& image);

} // namespace ipservice
