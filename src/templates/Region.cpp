/*
 * Reads regions and their lines from the template XML and turns their coordinates into pixels.
 * CRegion hands both jobs down to CLocateRegion, CLocateLine and its CLine list. Read comes first
 * and Convert once after it, because Convert overwrites the ten-thousandths with pixels: 5000 at
 * width 800 becomes 400, and a second pass would make 32 of it. The Save methods write nothing and
 * return 1.
 */
#include "templates/Region.h"

using namespace xmlvalue;

// ---- CLocateRegion

int CLocateRegion::Read(CMarkup& xml)
{
    if (!xml.FindElem(L"CLocateRegion"))
        return 0;
    // Attributes are taken while the element itself is current; after IntoElem the position is
    // among its children.
    bAccurateLocate = NonZero(xml, L"bAccurateLocate");
    xml.IntoElem();
    ReadLightTypeList(xml, vecImageLightType);
    CProcessImage::ReadAllProcessInfo(xml, vecProcessImage);
    CRectInfo().Read(xml, rect);
    CAnchorLocateInfo::ReadAllAnchorLocateInfo(xml, vecAnchorLocateInfo);
    CLocateAnchor::ReadAllLocateAnchors(xml, vecCLocateAnchor);
    xml.OutOfElem();
    return 1;
}

int CLocateRegion::Save(CMarkup&)
{
    return 1;
}

int CLocateRegion::Convert(int width, int height)
{
    for (CAnchorLocateInfo& reference : vecAnchorLocateInfo)
        reference.Convert(width, height);
    ConvertRect(rect, width, height);
    for (CProcessImage& step : vecProcessImage)
        step.Convert(width, height);
    return 1;
}

// ---- CLocateLine

int CLocateLine::Read(CMarkup& xml)
{
    if (!xml.FindElem(L"CLocateLine"))
        return 0;
    xml.IntoElem();
    CRectInfo().Read(xml, rectHorizontal);
    CRectInfo().Read(xml, rectVertical);
    locateInfo.SetLocateType(1);
    locateInfo.Read(xml);
    // Without this element the margins keep what they had. In a region list that is the previous
    // region's margins, because ReadRecordList reuses one working record.
    if (xml.FindElem(L"positionPlus")) {
        nLeftPlus = Int(xml, L"nLeftPlus");
        nRightPlus = Int(xml, L"nRightPlus");
        nTopPlus = Int(xml, L"nTopPlus");
        nBottomPlus = Int(xml, L"nBottomPlus");
    }
    xml.OutOfElem();
    return 1;
}

int CLocateLine::Save(CMarkup&)
{
    return 1;
}

int CLocateLine::Convert(int width, int height)
{
    locateInfo.Convert(width, height);
    // Horizontal margins follow the width, vertical ones the height: an nLeftPlus of 250 is 20
    // pixels at width 800.
    nLeftPlus = Scale(nLeftPlus, width);
    nRightPlus = Scale(nRightPlus, width);
    nTopPlus = Scale(nTopPlus, height);
    nBottomPlus = Scale(nBottomPlus, height);
    return 1;
}

// ---- CReconvertInfo

int CReconvertInfo::Read(CMarkup& xml)
{
    if (!xml.FindElem(L"CReconvertInfo"))
        return 1;
    nPosX = Int(xml, L"nPosX");
    nPosY = Int(xml, L"nPosY");
    nCharWidth = Int(xml, L"nCharWidth");
    nCharHeight = Int(xml, L"nCharHeight");
    // Once the element is present, a missing attribute gives 0, so the default of 92 lasts only
    // until the first element is read.
    nWHRatio = Int(xml, L"nWHRatio");
    strContent = Text(xml, L"strContent");
    nThreshold = Int(xml, L"nThreshold");
    return 1;
}

int CReconvertInfo::Save(CMarkup&)
{
    return 1;
}

// ---- CLine

int CLine::Read(CMarkup& xml)
{
    if (!xml.FindElem(L"CLine"))
        return 0;
    nIndex = Int(xml, L"nIndex");
    bExist = NonZero(xml, L"bExist");
    bNeedRecog = NonZero(xml, L"bNeedRecog");
    bStartOffset = NonZero(xml, L"bStartOffset");
    bEndOffset = NonZero(xml, L"bEndOffset");
    nCheckKeyWord = Int(xml, L"nCheckKeyWord");
    xml.IntoElem();
    CRectInfo().Read(xml, rect);
    reconvertInfo.Read(xml);
    recogInfo.Read(xml);
    CRecogUnit::ReadALLRecogUnit(xml, vecRecogUnit);
    CKeyWord::ReadAllKeyWord(xml, vecLineKeyWord);
    CLocateAnchor::ReadAllLocateAnchors(xml, vecCLocateAnchor);
    xml.OutOfElem();
    return 1;
}

int CLine::Save(CMarkup&)
{
    return 1;
}

int CLine::ReadAllLineInfo(CMarkup& xml, std::vector<CLine>& lines)
{
    // The true clears the list even when the wrapper is absent, so a region without vecLine does
    // not take over the lines of the region before it.
    return ReadRecordList(xml, L"vecLine", lines, true);
}

int CLine::Convert(int width, int height)
{
    // An empty or inverted rectangle is passed over with its numbers unchanged.
    if (rect.left < rect.right && rect.top < rect.bottom)
        ConvertRect(rect, width, height);
    recogInfo.Convert(width, height);
    for (CRecogUnit& unit : vecRecogUnit)
        unit.Convert(width, height);
    for (CKeyWord& keyWord : vecLineKeyWord)
        keyWord.Convert(width, height);
    for (CLocateAnchor& reference : vecCLocateAnchor)
        reference.Convert(width, height);
    return 1;
}

// ---- CRegion

int CRegion::Read(CMarkup& xml)
{
    if (!xml.FindElem(L"CRegion"))
        return 0;
    nIndex = Int(xml, L"nIndex");
    nRegionType = Int(xml, L"nRegionType");
    nProcessOrder = Int(xml, L"nProcessOrder");
    xml.IntoElem();
    CProcessImage::ReadAllProcessInfo(xml, vecProcessImage);
    ReadLightTypeList(xml, vecImageLightType);
    locateRegion.Read(xml);
    locateLine.Read(xml);
    CLine::ReadAllLineInfo(xml, vecLine);
    xml.OutOfElem();
    return 1;
}

int CRegion::Save(CMarkup&)
{
    return 1;
}

int CRegion::ReadAllRegionInfo(CMarkup& xml, std::vector<CRegion>& regions)
{
    return ReadRecordList(xml, L"vecRegion", regions, true);
}

int CRegion::Convert(int width, int height)
{
    // Read does not set this rectangle, so whatever it holds at the time is scaled; a position
    // already in pixels must be stored after Convert.
    ConvertRect(rect, width, height);
    locateRegion.Convert(width, height);
    locateLine.Convert(width, height);
    for (CLine& line : vecLine)
        line.Convert(width, height);
    return 1;
}
