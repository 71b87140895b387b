// CImageTool: stateless image measures shared by location, recognition and the preprocessing units: projections of
// 1-bit images, grey means and spreads, connected-component boxes with a character-size test, erasure of one
// component, text-line bands from character boxes and the comparators that order boxes.
#pragma once

#include "image/BitRow.h"
#include "image/ImageTypes.h"
#include "image/Projection.h"
#include "image/RawImage.h"

#include <cstdint>
#include <vector>

class CLocateInfo;

class CImageTool
{
public:
    // Horizontal projection of a 1-bit image: entries[i] describes row rect.top + i over left <= x < right. The
    // caller gives one entry per row of the rectangle. 1 when written; 0 (nothing written) when the image is not
    // a 1-bit image with pixels or the rectangle is not inside it.
    int HGetProjInfo(CRawImage& image, KV_PROJINFO* entries, tagRECT rect);
    // Vertical projection of a 1-bit image given by its rows: entries[i] counts column rect.left + i over the rows
    // max(top - 1, 0) .. min(bottom + 1, height - 1). 1 when written, 0 when the rectangle is not inside the image.
    int VGetProjInfo(unsigned char** rows, int width, int height, KV_PROJINFO* entries, tagRECT rect);
    // Integer mean of nCount over entries first .. last.
    int GetAverageProj(int first, int last, const KV_PROJINFO* entries);
    // Integer mean of the positive nCount values over entries first .. last; 0 when there is none.
    int GetAverageProjEx(int first, int last, const KV_PROJINFO* entries);

    // Mean and spread (standard deviation) of the w x h block at (x, y) of an 8-bit image; nothing written for an
    // empty block.
    void HistogramAnalysis(unsigned char** rows, int x, int y, int w, int h, float& mean, float& spread);
    void HistogramAnalysisAverage(unsigned char** rows, int x, int y, int w, int h, float& mean);
    // Mean and variance of row y from x0 to x1 inclusive; nothing written when x0 >= x1.
    void LineAnalysis(unsigned char** rows, int y, int x0, int x1, float& mean, float& variance);
    void LineAnalysisAverage(unsigned char** rows, int y, int x0, int x1, float& mean);

    // Components of more than 4 pixels of the 1-bit image inside rect (connectivity 2: eight neighbours, else
    // four) replace the located elements of info, as boxes 1-based relative to the rectangle with right and bottom
    // inclusive; sorted by CompareCcInfo unless noSort. 1, or 0 for an empty rectangle or a failed allocation.
    int GetConnectedComponent(CLocateInfo& info, CRawImage& image, tagRECT rect, bool& noSort, int connectivity);
    // The located elements become the components of more than 4 pixels of the whole image (exclusive right and
    // bottom), sorted by CompareCcInfo unless noSort; rect and connectivity are not used. 1.
    int GetConnectedComponentEx(CLocateInfo& info, CRawImage& image, tagRECT rect, bool& noSort, int connectivity);
    // The located elements become the image's own component search with size 5 (at most 200), sorted. 1, or 0
    // when the buffer cannot be had.
    int GetConnectedComponentRawImage(CLocateInfo& info, CRawImage& image);
    // Boxes of the character-like components of the whole 1-bit image; unless keepAll, the other components are
    // erased from the image and only character-like ones are listed. 1.
    int GetConnectedComponentEx(CRawImage& image, tagRECT rect, std::vector<tagRECT>& boxes, bool keepAll);
    // Keeps the boxes that pass the character test (without its pixel-count and area terms), in order, and erases
    // the components of the others from the image. 1.
    int GetAccurentVecPos(CRawImage& image, std::vector<tagRECT>& boxes);
    // Clears the pixels of the component whose bounding box (exclusive right and bottom) is exactly rect.
    void EraseBlackRect(CRawImage& image, tagRECT rect);
    // Outline of rect in a 24-bit image (colour: red bits 0..7, green 8..15, blue 16..23).
    void DrawRegionBorder(CRawImage& image, tagRECT rect, unsigned long colour);

    // Text-line bands (0, start, width - 1, end) from character boxes; the list is replaced. 1.
    int CalWordLinePos(CRawImage& image, const std::vector<tagRECT>& boxes, std::vector<tagRECT>& lines);
    // The band cutter over a row profile of count values; the list is replaced. 1.
    int CalWordLinePos(const double* profile, int count, int width, std::vector<tagRECT>& lines);
    // Takes the boxes of the text line in lineRect out of boxes, appends the longest chain of neighbours to lines
    // and refits lineRect to it. 1 when a line was built, else 0.
    int CalCurTextLine(tagRECT& lineRect, std::vector<tagRECT>& boxes, std::vector<std::vector<tagRECT>>& lines);
    static bool IsValidNNC(const tagRECT& a, const tagRECT& b);
    static int mid(int a, int b, int c);

    static bool CompareCcInfo(const tagRECT& a, const tagRECT& b);
    static bool sort_x(const tagRECT& a, const tagRECT& b);
    static bool CompareCcInfoMutilines(const tagRECT& a, const tagRECT& b);

    static const unsigned char m_mask1[8];
    static const unsigned char m_mask0[8];
    static constexpr const unsigned char (&m_lmask)[8] = bitrow::kMaskFrom;
    static constexpr const unsigned char (&m_rmask)[8] = bitrow::kMaskBefore;
    // The byte tables of 1-bit rows are constants of bitrow, ready before any call.
    static constexpr const bitrow::ByteTable& m_LeftBlank = bitrow::kLeftBlank;
    static constexpr const bitrow::ByteTable& m_RightBlank = bitrow::kRightBlank;
    static constexpr const bitrow::ByteTable& m_NumOfBlackDot = bitrow::kBlackCount;
    static constexpr bool bInitBits = true;
};
