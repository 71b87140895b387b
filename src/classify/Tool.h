// CTool: the small static toolbox of the document-class classifier library: overlap measures of rectangles, row
// and column projections of 1-bit images, millimetre conversion, image turns and bit-depth conversion,
// hexadecimal and list parsing, and a least-squares line fit. Rectangles are right and bottom exclusive.
#pragma once

#include "base/StdStr.h"
#include "image/ImageTypes.h"
#include "image/RawImage.h"

#include <cstdint>
#include <vector>

// One projection entry: black pixels, first black position and the last (see the projection routines).
struct KV_PROJINFOC
{
    int32_t count = 0;
    int32_t first = 0;
    int32_t last = 0;
};

// One component of CTool::GetConnComponent: its box in image coordinates (right and bottom exclusive), its pixel
// count and three words the finder leaves 0.
struct ConnNode
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t count = 0;
    int32_t reserved[3] = {0, 0, 0};
};

class CTool
{
public:
    virtual ~CTool() = default;

    // Overlap length along y divided by the smaller height; 0 when the boxes do not overlap or one is empty.
    static float VertOverlap(tagRECT a, tagRECT b);
    // The same along x.
    static float HoriOverlap(tagRECT a, tagRECT b);
    static tagRECT UnionRect(tagRECT a, tagRECT b);

    // One entry per row of rect (top to bottom - 1) of a 1-bit image: the black pixels with left <= x < right,
    // the x of the first and one past the x of the last; a row without black gives (0, left, left). The caller
    // keeps rect inside the image.
    static void GetHoriProjection(unsigned char** rows, KV_PROJINFOC* out, const tagRECT* rect);
    // One entry per column of rect: the black pixels of the rows top <= y < bottom, the first and the last black
    // row (both inclusive); an empty column gives (0, top, top).
    static void GetVertProjection(unsigned char** rows, KV_PROJINFOC* out, const tagRECT* rect);

    // pixels x 25.4 / dpi in single precision; 0 when dpi is not above 0.
    static float Pixel2mm(int pixels, int dpi);
    static int mm2Pixel(float mm, int dpi);

    // Code 1 a quarter turn clockwise, 2 a half turn, 3 a quarter turn anticlockwise, in place; others leave it.
    static void RotateImage(CRawImage& image, int code);
    // dst becomes src at bits (1, 8 or 24); the same depth or another bits value makes a plain copy; a source
    // depth other than 1, 8 or 24 leaves dst untouched.
    static void ConvertImgType(CRawImage& src, CRawImage& dst, int bits);

    // "0x" (lower-case x) followed by hexadecimal digits; anything else 0; non-digits count as 0.
    static int str16ToInt(const CStdStr<wchar_t>& text);
    static int CharToInt(wchar_t c);
    static int Power16(int n);
    // Comma-separated integers appended to out; a trailing piece after the last comma only when not empty.
    static void str2IntArray(const CStdStr<wchar_t>& text, std::vector<int>& out);

    // Least-squares y = kx + b; false when the x values do not spread (|Sx^2 - n Sxx| < 1e-6).
    static bool CalculateLineKB(const tagPOINT* points, int n, double& k, double& b);
    // The same through the box centres; false only for an empty list (the fit's own answer is not passed on).
    static bool CalculateLineKB(const std::vector<tagRECT>& boxes, double& k, double& b);
    // y = (left + right) k / 2 + b lies within top and bottom, both inclusive.
    static bool RectOnTextLine(tagRECT r, double& k, double& b);
    static bool RectHoriUp(const tagRECT& a, const tagRECT& b) { return a.left < b.left; }

    // ---- extras the library exports but no step calls (ToolExtras.cpp)
    // Mean and variance (mean of squares minus square of mean) of the grey values of row y, columns x0..x1
    // inclusive; nothing for null rows or an empty span.
    static void LineAnalysis(unsigned char** rows, int y, int x0, int x1, float& mean, float& variance);
    // The same over the block of w columns and h rows from (x, y).
    static void HistogramAnalysis(unsigned char** rows, int x, int y, int w, int h, float& mean, float& variance);
    // Text lines of a 1-bit image by row projection, appended to out.
    static void TextLineAnalysisByProj(unsigned char** rows, int width, int height, int charHeight,
                                       std::vector<tagRECT>& out);
    // Text lines of a grey image from row statistics, appended to out. The 3-column strips of the horizontal
    // extent are clipped at column 0.
    static void TextLineAnalysisByGrayDiff(unsigned char** rows, int width, int height, int charHeight,
                                           std::vector<tagRECT>& out);
    // 4-connected black components of a 1-bit image inside rect (its left and top clipped at 0; the caller keeps
    // its right and bottom inside the image) of more than minPixels pixels, appended to out.
    static void GetConnComponent(unsigned char** rows, tagRECT rect, int minPixels, std::vector<ConnNode>& out);
    // "left,top,right,bottom"; any other count gives all zero; a negative left or top becomes 0, a bottom above
    // the top empties the rows and a right left of the left the columns.
    static tagRECT Str2Rect(const CStdStr<wchar_t>& text);
    static void Str2FloatArray(const CStdStr<wchar_t>& text, std::vector<float>& out);
    // Appends i for every set bit 31 - i (i = 0..31); returns the number of set bits.
    static int NumberOf1InOneWord(unsigned long value, std::vector<int>& out);
};
