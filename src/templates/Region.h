// Regions of a document template and the records inside them: how a region is found (CLocateRegion), how its text
// lines are found (CLocateLine), its lines (CLine) and the known content a line may carry for re-fitting the card
// (CReconvertInfo).
#pragma once

#include "image/RawImage.h"
#include "templates/Anchor.h"
#include "templates/Markup.h"
#include "templates/ProcessImage.h"
#include "templates/RecogUnit.h"
#include "templates/XmlValue.h"

#include <cstdint>
#include <vector>

class CLocateRegion
{
public:
    int Read(CMarkup& xml);
    int Save(CMarkup& xml);
    // Anchor references, RECT and preprocessing units to pixels; the enabled-anchor references stay. 1.
    int Convert(int width, int height);

    std::vector<CProcessImage> vecProcessImage;
    CRawImage image; // working image of region location
    tagRECT rect;    // nominal region rectangle
    std::vector<CAnchorLocateInfo> vecAnchorLocateInfo;
    bool bAccurateLocate = false;
    std::vector<CLocateAnchor> vecCLocateAnchor;
    LightTypeList vecImageLightType;
};

class CLocateLine
{
public:
    // Sets the CLocateInfo's locate type to 1 before reading it.
    int Read(CMarkup& xml);
    int Save(CMarkup& xml);
    // The CLocateInfo and the four margins to pixels; the two rectangles stay (percent of the region crop). 1.
    int Convert(int width, int height);

    tagRECT rectHorizontal; // search area of the horizontal projection step
    tagRECT rectVertical;   // search area of the vertical projection step
    CLocateInfo locateInfo;
    int32_t nLeftPlus = 0;
    int32_t nRightPlus = 0;
    int32_t nTopPlus = 0;
    int32_t nBottomPlus = 0;
};

class CReconvertInfo
{
public:
    // 1 whether or not the element is present.
    int Read(CMarkup& xml);
    int Save(CMarkup& xml);

    int32_t nPosX = 0;
    int32_t nPosY = 0;
    int32_t nCharWidth = 0;
    int32_t nCharHeight = 0;
    int32_t nThreshold = 0;
    int32_t nWHRatio = 92;
    CStdStringW strContent;
};

class CLine
{
public:
    int Read(CMarkup& xml);
    int Save(CMarkup& xml);
    // List "vecLine", cleared first; 0 when absent.
    static int ReadAllLineInfo(CMarkup& xml, std::vector<CLine>& lines);
    // RECT (only when left < right and top < bottom), CRecogInfo, units, key words and anchor references. 1.
    int Convert(int width, int height);

    int32_t nIndex = -1;
    bool bStartOffset = false;
    bool bEndOffset = false;
    bool bExist = false;
    bool bNeedRecog = false;
    tagRECT rect;
    CRecogInfo recogInfo;
    std::vector<CRecogUnit> vecRecogUnit;
    std::vector<CKeyWord> vecLineKeyWord;
    std::vector<CLocateAnchor> vecCLocateAnchor;
    int32_t nCheckKeyWord = 0;
    CReconvertInfo reconvertInfo;
    bool bPlaced = false; // run time: a located line was assigned to it (not read or saved)
};

class CRegion
{
public:
    int Read(CMarkup& xml);
    int Save(CMarkup& xml);
    // List "vecRegion", cleared first; 0 when absent.
    static int ReadAllRegionInfo(CMarkup& xml, std::vector<CRegion>& regions);
    // The run-time rectangle, the CLocateRegion, the CLocateLine and every line to pixels. 1.
    int Convert(int width, int height);

    int32_t nIndex = -1;
    int32_t nRegionType = -1;
    int32_t nProcessOrder = -1;
    tagRECT rect; // where the region was found
    LightTypeList vecImageLightType;
    CLocateRegion locateRegion;
    CLocateLine locateLine;
    std::vector<CLine> vecLine;
    std::vector<CProcessImage> vecProcessImage;
    bool bProcessed = false;
};
