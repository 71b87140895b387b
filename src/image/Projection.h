// Row and column projections of packed 1-bit images (see BitRow.h): for every row or column of a rectangle, its
// black pixels and where the black begins and ends. The toolboxes of location, the image-analysis service and the
// classifier check their own rectangles and count through these.
#pragma once

#include "image/ImageTypes.h"

#include <cstdint>

// One row or column of a projection: black pixels, the first black position and the last (one past the last in a
// row projection, the last itself in a column projection).
struct KV_PROJINFO
{
    int32_t nCount = 0;
    int32_t nStart = 0;
    int32_t nEnd = 0;
};

namespace projection {

// out[i] describes row rect.top + i over rect.left <= x < rect.right; a row without black, or an empty span, gives
// (0, left, left). Only the bytes that hold pixels of the span are read; the caller keeps the rectangle inside
// the rows.
void Rows(const unsigned char* const* rows, const tagRECT& rect, KV_PROJINFO* out);

// out[i] describes column rect.left + i over the rows firstRow .. lastRow, both inclusive, which may reach beyond
// the rectangle; a column without black gives (0, rect.top, rect.top). The caller keeps the columns and the rows
// inside the image.
void Columns(const unsigned char* const* rows, const tagRECT& rect, int firstRow, int lastRow, KV_PROJINFO* out);

} // namespace projection
