// CLocateLineProcess finds the text lines inside a located region and writes them into the template's lines.
// Lines and boxes are right/bottom exclusive; the region's located-element list
// (region.locateLine.locateInfo.vecCharRect) holds the found lines in image coordinates.
#pragma once

#include "locate/Base.h"
#include "locate/TextLineExtractor.h"
#include "templates/Region.h"

#include <vector>

class CLocateLineProcess : public CBase
{
public:
    // 0 when lines were found and placed, 1 otherwise.
    int LocateLine(CRegion& region, std::vector<CAnchor>& anchors);
    // Settings and margins to pixels (the bands stay in percent). 1.
    int Convert(CLocateLine& locateLine, int width, int height);
    // Lines from connected components placed on the template's lines: 0 placed, 1 none extracted, 2 too few pass
    // the size tests, 3 too few fit the template lines.
    int LocateLineByCc(CRegion& region, CRawImage& grey);
    // With more lines than nMinElementNum, cuts the list before the first gap of at least nMaxSpace. 0, or 1 with
    // the list untouched.
    int CheckLineSpace(CLocateInfo& settings);
    // 1 when a line is taller than 1.32 x nStandardHeight.
    int CheckHeight(CLocateInfo& settings);

private:
    CTextLineExtractor m_extractor;
};
