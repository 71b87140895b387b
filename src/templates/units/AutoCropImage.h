// Cuts a card out of its background: the four sides are looked for in a half-size copy, first on a smeared
// black-and-white image and, when that fails, on Canny edges; the image is cropped to the rectangle found.
#pragma once

#include "templates/ProcessImgBase.h"

#include <cstdint>

class CAutoCropImage : public CProcessUnit<CAutoCropImage>
{
public:
    int Read(CMarkup& xml) override;
    int Save(CMarkup& xml) override;
    // nCropType 0: CropEdge of a copy into the image; other types do nothing. 0.
    int Process(CRawImage& image) override;
    int ProcessImageALL(std::vector<CRawImagePlus>& images, int reference) override;

    // target becomes source cropped to the card found; 1.
    int CropEdge(CRawImage& source, CRawImage& target);
    // target(x, y) = grey source(factor x, factor y).
    static void ImageScaling(CRawImage& source, CRawImage& target, int factor);
    // The four sides on the smeared image; 1 only when all four were found.
    static int binGetEdges(CRawImage& image, tagRECT& edges);
    // The four sides on Canny edges of the outer thirds. A side without an edge stays at the image's border. 1.
    static int grayGetEdges(CRawImage& image, tagRECT& edges);
    // Position of the side (1 left, 2 top, 3 right, 4 bottom) in the edges of image; 0 when no edge run was found
    // (found then false) or for another side.
    static int GetBoundaryPos(CRawImage& image, int side, double sigma, double ratioLow, double ratioHigh);
    static int GetBoundaryPos(CRawImage& image, int side, double sigma, double ratioLow, double ratioHigh, bool& found);
    static int FindLeftPos(CRawImage* image, long& position);
    static int FindTopPos(CRawImage* image, long& position);
    static int FindRightPos(CRawImage* image, long& position);
    static int FindBottomPos(CRawImage* image, long& position);
    // Closes white gaps shorter than gap between black pixels of each row (column) of area; the image becomes 1-bit.
    static void binSmearingHorz(CRawImage& image, tagRECT area, int gap);
    static void binSmearingVert(CRawImage& image, tagRECT area, int gap);
    // Clears black runs shorter than length that end at a white pixel, first in the columns, then in the rows.
    static void binRemoveSmallRun(CRawImage& image, tagRECT area, int length);
    // Black counts of the rows (columns) top .. bottom - 1 (left .. right - 1) between the other two bounds; 0 for
    // strips of fewer than 5 rows or columns.
    static int HprojectCount(unsigned char** rows, int left, int top, int right, int bottom, int& max, int& maxIndex,
                             int* counts);
    static int VprojectCount(unsigned char** rows, int left, int top, int right, int bottom, int& max, int& maxIndex,
                             int* counts);

    int32_t nCropType = 0;
};
