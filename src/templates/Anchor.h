// Anchors and key words: named coordinates that become known during field location, the references that enable
// them from located records and place records from them, and the texts expected on a line that place anchors.
#pragma once

#include "base/StdStr.h"
#include "templates/Markup.h"

#include <cstdint>
#include <vector>

// Which coordinate of a rectangle an anchor stands for; 1, 2 and 6 are x values, 3, 4 and 5 y values.
enum {
    ANCHOR_LEFT = 1,
    ANCHOR_RIGHT = 2,
    ANCHOR_TOP = 3,
    ANCHOR_BOTTOM = 4,
    ANCHOR_VCENTER = 5, // (top + bottom) / 2
    ANCHOR_HCENTER = 6, // (left + right) / 2
};
inline bool IsXAnchorType(int type)
{
    return type == ANCHOR_LEFT || type == ANCHOR_RIGHT || type == ANCHOR_HCENTER;
}
inline bool IsYAnchorType(int type)
{
    return type == ANCHOR_TOP || type == ANCHOR_BOTTOM || type == ANCHOR_VCENTER;
}
// A distance of the anchor type's axis in pixels; types without an axis keep the value.
int32_t ConvertByAnchorType(int32_t value, int anchorType, int width, int height);

class CAnchor
{
public:
    int Read(CMarkup& xml);
    int Save(CMarkup& xml);
    // List "vecAnchor", cleared first; 0 when absent.
    static int ReadAllAnchors(CMarkup& xml, std::vector<CAnchor>& anchors);
    // Bounds of the anchor's axis to pixels; a bound below 0 stays; anchorPos is not converted.
    static int Convert(CAnchor& anchor, int width, int height);

    int32_t nIndex = -1;
    int32_t anchorType = 0;
    int32_t nMinPos = -1;
    int32_t nMaxPos = -1;
    int32_t anchorPos = 0;
    bool bEnable = false;
    bool bInherited = false;
    int32_t nKeyWordPos = -1;
};

// From a located record to an anchor it enables: anchor nAnchorIndex := owner's coordinate + nDisToAnchor.
class CLocateAnchor
{
public:
    int Read(CMarkup& xml);
    int Save(CMarkup& xml);
    // List "vecCLocateAnchor", cleared first; 0 when absent.
    static int ReadAllLocateAnchors(CMarkup& xml, std::vector<CLocateAnchor>& references);
    // nDisToAnchor by the axis of anchorType.
    int Convert(int width, int height);

    int32_t nDisToAnchor = 0;
    int32_t nAnchorIndex = -1;
    int32_t anchorType = 0;
};

// From a record to be located to an enabled anchor: owner's side := anchorPos + nDisToAnchor.
class CAnchorLocateInfo
{
public:
    int Read(CMarkup& xml);
    int Save(CMarkup& xml);
    // List "vecAnchorLocateInfo", cleared only when the wrapper is present; 0 when absent.
    static int ReadAllAnchorLocateInfo(CMarkup& xml, std::vector<CAnchorLocateInfo>& references);
    int Convert(int width, int height);

    int32_t nAnchorIndex = -1;
    int32_t nDisToAnchor = 0;
    int32_t anchorType = 0;
};

class CKeyWord
{
public:
    int Read(CMarkup& xml);
    int Save(CMarkup& xml);
    // List "vecLineKeyWord", cleared first; 0 when absent.
    static int ReadAllKeyWord(CMarkup& xml, std::vector<CKeyWord>& keyWords);
    // Width limits by the width, height limits by the height, each reference by its axis; nWidth, nHeight stay.
    int Convert(int width, int height);

    int32_t nConfirmType = 0;
    CStdStringW content;
    int32_t nMinWidth = 0;
    int32_t nMaxWidth = 0;
    int32_t nMinHeight = 0;
    int32_t nMaxHeight = 0;
    int32_t nWidth = -1;
    int32_t nHeight = -1;
    int32_t nKeyWordPos = -1;
    std::vector<CLocateAnchor> vecCLocateAnchor;
};
