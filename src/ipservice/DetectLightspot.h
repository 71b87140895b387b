// CDetectLightspot decides whether a compact bright patch (a lamp or flash reflected by a laminated card) lies
// inside a search rectangle of an 8-bit grey or 24-bit colour image, and returns its bounding rectangle.
#pragma once

#include "image/RawImage.h"

#include <vector>

class CDetectLightspot
{
public:
    // true with spot set when a glare spot was found inside S (clipped to the image).
    bool DetectLightspot(CRawImage& image, tagRECT S, tagRECT& spot);
    // The brightness threshold (170 .. 255): the level above which lie the brightest 6,000 pixels of S.
    int CalculateBrightTH(CRawImage& image, tagRECT S);
    // The longest dense run of columns and of rows of the points; 1, or 0 for no points or an image without pixels.
    int SearchLightSpotRegion(CRawImage& image, std::vector<tagPOINT>& points, tagRECT& spot);
};
