// CTextLineExtractor: text lines of a 1-bit image built bottom-up from its connected components: a row profile of
// the components of character height cut into bands, each component given to the band it overlaps most, and each
// band's boxes kept along the line fitted through their centres. Rectangles are right/bottom exclusive.
#pragma once

#include "image/ImageTypes.h"
#include "image/RawImage.h"

#include <vector>

class CTextLineExtractor
{
public:
    // Lines of the image with the boxes of each. 1.
    int getTextLines(CRawImage& image, std::vector<tagRECT>& lines, std::vector<std::vector<tagRECT>>& boxesPerLine,
                     int minHeight, int maxHeight);
    // The image's components, each grown by one pixel on every side within the image. 1.
    int getComponent(CRawImage& image, std::vector<tagRECT>& boxes);
    // The band cutter of the row profile. 0.
    int calTextLinePos(const double* profile, int count, int width, std::vector<tagRECT>& lines);
    // Least-squares line through the boxes' centres (bottoms with useBottom). 0 with fewer than 3 boxes or one
    // point.
    int makeLine(const std::vector<tagRECT>& boxes, int useBottom, float& isFunctionOfX, float& intercept,
                 float& slope);
    static int mid3(int a, int b, int c);
    static bool sort_x(const tagRECT& a, const tagRECT& b) { return a.left < b.left; }
};
