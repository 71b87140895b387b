// CRegionProcess places one template region on the images, finds and reads its lines, and in the recognition pass
// produces its recognition units. CLocateRegionProcess turns the region's anchor entries into its rectangle.
// Rectangles are right/bottom exclusive.
#pragma once

#include "locate/Base.h"
#include "locate/LineProcess.h"
#include "locate/LocateAnchorProcess.h"
#include "locate/LocateLineProcess.h"
#include "templates/Region.h"

#include <vector>

class CLocateRegionProcess : public CBase
{
public:
    void SetRegionType(int type) { m_nRegionType = type; }
    // The region's rectangle from its anchor entries on the first image that gives all four sides. 0, 1 none.
    int LocateRegion(CLocateRegion& locateRegion, tagRECT& rect, std::vector<CAnchor>& anchors);
    // Anchor entries, rectangle and units to pixels. 1.
    int Convert(CLocateRegion& locateRegion, int width, int height);
    // Refines the sides of rect that are not fixed from the region's working image: type 3 from the first blank
    // gap of the column projection, else from grey statistics searched outward from the nominal sides. 0, 1 rect
    // beyond the image, 2 type 3 without a gap or on an image that is not 1-bit.
    int ConfirmBoundary(CLocateRegion& locateRegion, tagRECT& rect, bool leftFixed, bool rightFixed, bool topFixed,
                        bool bottomFixed);

    int32_t m_nRegionType = -1;

private:
    CLocateAnchorProcess m_anchorProcess;
};

class CRegionProcess : public CBase
{
public:
    // Locates the region and its lines and reads the lines. 0, 1 no rectangle, 2 line location failed.
    int Process(CRegion& region, std::vector<CAnchor>& anchors);
    int ProcessMRZCard(CRegion& region, std::vector<CAnchor>& anchors) { return Process(region, anchors); }
    // Every recognition unit of every line, in order. 0.
    int RecogUnitProcess(CRegion& region, std::vector<CAnchor>& anchors, int oIndex, CStdStringW& strAllIndex);
    // The region's part of the first image. 0, 1 when its rectangle does not fit the image.
    int GetRegionImage(CRegion& region, CRawImage& image);
    int GetRegionImagePos(CRegion& region, tagRECT& rect);
    // Geometry to pixels (or rescaled by ratios x 10000). 1.
    int Convert(CRegion& region, int width, int height);

    CLocateRegionProcess m_locateRegionProcess;
    CLocateLineProcess m_locateLineProcess;
    CLineProcess m_lineProcess;
    CRecogUnitProcess m_recogUnitProcess;
};
