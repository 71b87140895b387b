// CLineToRect grows a box around the text along a line given by two points (for example the ends of a line the
// host drew) and writes the boxed part of the image to a file. In the 8-bit image used for measuring 0 is ink.
// The box is inclusive: right and bottom are the last column and row of the text.
#pragma once

#include "image/ImageTypes.h"
#include "image/RawImage.h"

class CLineToRect
{
public:
    // The box of the text along (x1, y1)-(x2, y2); the coordinates come back as the box. 0 when a box higher than
    // 10 pixels was found and written to path, 1 otherwise (also for points outside the image or a failed save).
    int GetRectPos(CRawImage& image, int& x1, int& y1, int& x2, int& y2, int spare, const wchar_t* path);
    // The same for a vehicle number, which may be light characters on a dark plate; the coordinates come back
    // relative to the search window around the points.
    int GetRectPosVehicleNum(CRawImage& image, int& x1, int& y1, int& x2, int& y2, int spare, const wchar_t* path);
    // The box search on an 8-bit image. 0 with the box in rect and the coordinates updated; 1 (rect zero) when the
    // image is not 8-bit or a point lies outside it.
    int GetRectPosFromLine(CRawImage& image, int& x1, int& y1, int& x2, int& y2, int spare, tagRECT& rect);
    // Black (0) pixels of row `fixed` (alongRow) or column `fixed` from `from` to `to`, both ends included.
    int CalculateBlackPoint(CRawImage& image, int from, int to, int fixed, bool alongRow);

private:
    // Grey, binarised by method 6 and back to black-and-white 8-bit; false when nothing usable results.
    static bool BlackWhite(CRawImage& image, CRawImage& out, bool smooth);
    // Cuts rect (inclusive) out of image and saves it by the path's extension; false when not written.
    static bool SaveBox(CRawImage& image, const tagRECT& rect, const wchar_t* path);
};
