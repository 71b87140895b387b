// CIPImageTool: the image-analysis service's small toolbox. Row and column projections of 1-bit images, grey
// statistics, drawing of rectangles, lines and histograms, box comparators and a histogram peak filter.
//
// 1-bit rows are read byte-wise, most significant bit the leftmost pixel, a set bit black. Rectangles are
// exclusive at right and bottom. Colours are 0x00BBGGRR (red in the low byte).
#pragma once

#include "image/Projection.h"
#include "image/RawImage.h"

#include <cstdint>
#include <vector>

class CIPImageTool
{
public:
    // One projection entry: black pixels, first black position, last position (exclusive in the row projection,
    // inclusive in the column projection).
    using KV_PROJINFO = ::KV_PROJINFO;

    // One entry per row of rect of a 1-bit image; nothing is written for a rectangle outside the image.
    static void HGetProjInfo(CRawImage& image, KV_PROJINFO* out, tagRECT* rect);
    // One entry per column of rect of packed 1-bit rows, counted over the rows rect.top - 1 .. rect.bottom + 1
    // (clipped); nothing is written unless 0 <= left <= right <= w and 0 <= top <= bottom <= h.
    static void VGetProjInfo(unsigned char** rows, int w, int h, KV_PROJINFO* out, tagRECT* rect);
    // Mean count of entries from..to inclusive.
    static int GetAverageProj(int from, int to, KV_PROJINFO* proj);
    // Mean of the positive counts of entries from..to inclusive.
    int GetAverageProjEx(int from, int to, KV_PROJINFO* proj);

    static void HistogramAnalysis(unsigned char** rows, int x0, int y0, int w, int h, float* mean, float* deviation);
    static void HistogramAnalysisAverage(unsigned char** rows, int x0, int y0, int w, int h, float* mean);
    static void LineAnalysis(unsigned char** rows, int row, int from, int to, float* mean, float* variance);
    static void LineAnalysisAverage(unsigned char** rows, int row, int from, int to, float* mean);

    // Drawing turns a 1-bit image into 8-bit grey and an 8-bit image into 24-bit colour first; every pixel is
    // clipped to the image.
    static void DrawRegionBorder(CRawImage& image, tagRECT rect, unsigned long color);
    // A line three pixels thick between p1 and p2 (ends in either order).
    static void DrawLine(CRawImage& image, tagPOINT p1, tagPOINT p2, unsigned long color);
    // Bars of the histogram from the bottom row, one column per bin; fill 0 draws the top pixel only.
    static void DrawHistogram(std::vector<int>& hist, CRawImage& image, unsigned long color, int fill);

    static bool CompareCcInfo(tagRECT a, tagRECT b);
    static bool CompareCcInfoMutilines(tagRECT a, tagRECT b);

    // Keeps the scores of the dominant peaks of the histogram, every other bin 0.
    static void EnhanceHistogram(std::vector<int>& hist);

    // Byte tables: leading zero bits, trailing zero bits, set bits (0 for the blank counts of byte 0).
    static const unsigned char* LeftBlank();
    static const unsigned char* RightBlank();
    static const unsigned char* NumOfBlackDot();

private:
    static bool ToColour(CRawImage& image);
};
