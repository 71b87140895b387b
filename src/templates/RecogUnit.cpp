/*
 * Reads the recognition settings of a unit from the template, scales them to the size of an image
 * and assembles the unit's texts from the recognised characters. The records nest, and each Read
 * follows one pattern: find the element, take its attributes, enter it, let the child records read
 * themselves, and leave it so that the caller can go on with the next sibling. Convert goes down
 * the same tree and overwrites the settings, so it belongs once after each read, with the locate
 * type set before it.
 */
#include "templates/RecogUnit.h"

#include <algorithm>

using namespace xmlvalue;

// ---- CCharRatio

int CCharRatio::Read(CMarkup& xml)
{
    if (!xml.FindElem(L"CCharRatio"))
        return 0;
    charType = Int(xml, L"charType");
    nWHRatio = Int(xml, L"nWHRatio");
    strChars = Text(xml, L"strChars");
    return 1;
}

int CCharRatio::Save(CMarkup&)
{
    return 1;
}

int CCharRatio::ReadAll(CMarkup& xml, std::vector<CCharRatio>& ratios)
{
    return ReadRecordList(xml, L"vecCharRatio", ratios, false);
}

// ---- CQuelbyInfo

int CQuelbyInfo::Read(CMarkup& xml)
{
    if (!xml.FindElem(L"CQuelbyInfo"))
        return 0;
    quelbyMainType = Int(xml, L"quelbyMainType");
    nQuelbySubType = Int(xml, L"nQuelbySubType");
    nFilterType = Int(xml, L"nFilterType");
    nFillingMethod = Int(xml, L"nFillingMethod");
    strFilterPlus = Text(xml, L"strFilterPlus");
    nRecogType = Int(xml, L"nRecogType");
    nRecogImgeType = Int(xml, L"nRecogImgeType");
    // ReadAll leaves the list alone when its wrapper is absent, so without this an engine record
    // read a second time could keep the ratios of the previous element.
    vecCharRatio.clear();
    xml.IntoElem();
    CCharRatio::ReadAll(xml, vecCharRatio);
    xml.OutOfElem();
    return 1;
}

int CQuelbyInfo::Save(CMarkup&)
{
    return 1;
}

int CQuelbyInfo::ReadAllQuelbyInfo(CMarkup& xml, std::vector<CQuelbyInfo>& engines)
{
    return ReadRecordList(xml, L"vecQuelby", engines, false);
}

// ---- CLocateMethod

int CLocateMethod::Read(CMarkup& xml)
{
    if (!xml.FindElem(L"CLocateMethod"))
        return 0;
    nLocateMethod = Int(xml, L"nLocateMethod");
    xml.IntoElem();
    CProcessImage::ReadAllProcessInfo(xml, vecProcessImage);
    // Read answers 0 before changing a field, so quelbyInfo may still hold older values; the flag
    // tells whether they come from this element.
    bHaveQuelby = quelbyInfo.Read(xml) == 1;
    xml.OutOfElem();
    return 1;
}

int CLocateMethod::Save(CMarkup&)
{
    return 1;
}

int CLocateMethod::ReadAllInfo(CMarkup& xml, std::vector<CLocateMethod>& methods)
{
    return ReadRecordList(xml, L"vecCLocateMethod", methods, true);
}

// ---- CLocateInfo

int CLocateInfo::Read(CMarkup& xml)
{
    if (!xml.FindElem(L"CLocateInfo"))
        return 0;
    nNumType = Int(xml, L"nNumType");
    nMinElementNum = Int(xml, L"nMinElementNum");
    nMaxElementNum = Int(xml, L"nMaxElementNum");
    nMinWidth = Int(xml, L"nMinWidth");
    nMaxWidth = Int(xml, L"nMaxWidth");
    nMinHeight = Int(xml, L"nMinHeight");
    nMaxHeight = Int(xml, L"nMaxHeight");
    nMinSpace = Int(xml, L"nMinSpace");
    nMaxSpace = Int(xml, L"nMaxSpace");
    nMinWHRatio = Int(xml, L"nMinWHRatio");
    nMaxWHRatio = Int(xml, L"nMaxWHRatio");
    nSplitWHRatio = Int(xml, L"nSplitWHRatio");
    bSplit = NonZero(xml, L"bSplit");
    bWidth = NonZero(xml, L"bWidth");
    bHeight = NonZero(xml, L"bHeight");
    bSpace = NonZero(xml, L"bSpace");
    bPostProcess = NonZero(xml, L"bPostProcess");
    bRemoveLineNoise = NonZero(xml, L"bRemoveLineNoise");
    bEraseStart = NonZero(xml, L"bEraseStart");
    bCheckSpace = ExactlyOne(xml, L"bCheckSpace");
    bAngleCorrection = ExactlyOne(xml, L"bAngleCorrection");
    // Negative values become 0 but larger ones are kept, so this is more than a yes or no: -3
    // gives 0 and 2 stays 2.
    bInpaintLine = std::max(Int(xml, L"bInpaintLine"), 0);
    bCheckHeight = ExactlyOne(xml, L"bCheckHeight") ? 1 : 0;
    nStandardHeight = Int(xml, L"nStandardHeight");
    bRemoveInValidLine = ExactlyOne(xml, L"bRemoveInValidLine") ? 1 : 0;
    Conditional(xml, L"nSmooth", nSmooth);
    xml.IntoElem();
    // FindElem searches forward among the siblings, so the order of these reads has to match the
    // order of the children in the template.
    ReadLightTypeList(xml, vecImageLightType);
    CLocateMethod::ReadAllInfo(xml, vecCLocateMethod);
    xml.OutOfElem();
    return 1;
}

int CLocateInfo::Save(CMarkup&)
{
    return 1;
}

// Has to be called before Convert, which picks the axis for the spaces by this type.
int CLocateInfo::SetLocateType(int t)
{
    nLocateType = (t == 0 || t == 1) ? t : 0;
    return 1;
}

int CLocateInfo::Convert(int width, int height)
{
    // The limits are replaced by their pixel values, so a second call would scale them again. The
    // width to height ratios are left out because they do not depend on the image size.
    nMinWidth = Scale(nMinWidth, width);
    nMaxWidth = Scale(nMaxWidth, width);
    nMinHeight = Scale(nMinHeight, height);
    nMaxHeight = Scale(nMaxHeight, height);
    // Spaces between lines run down the page, those between characters along it. For an image 1000
    // wide and 600 high, type 1 scales the spaces by 600 and type 0 by 1000.
    int spaceSize = nLocateType == 1 ? height : width;
    nMinSpace = Scale(nMinSpace, spaceSize);
    nMaxSpace = Scale(nMaxSpace, spaceSize);
    nStandardHeight = Scale(nStandardHeight, height);
    // The steps of a location method hold units with rectangles of their own, which must be
    // brought to the same image size.
    for (CLocateMethod& method : vecCLocateMethod)
        for (CProcessImage& step : method.vecProcessImage)
            step.Convert(width, height);
    return 1;
}

// ---- CRecogInfo

int CRecogInfo::Read(CMarkup& xml)
{
    if (!xml.FindElem(L"CRecogInfo"))
        return 0;
    bMatchRegExp = NonZero(xml, L"bMatchRegExp");
    charOrder = Text(xml, L"charOrder");
    bConfirmParams = NonZero(xml, L"bConfirmParams");
    bIgnorePoint = NonZero(xml, L"bIgnorePoint");
    bDetectLine = NonZero(xml, L"bDetectLine");
    nMaxPointWidth = Int(xml, L"nMaxPointWidth");
    nMaxPointHeight = Int(xml, L"nMaxPointHeight");
    Conditional(xml, L"nWordFreqType", nWordFreqType);
    xml.IntoElem();
    ReadLightTypeList(xml, vecImageLightType);
    // The result is not needed: when the element is absent, locateInfo keeps the settings it had.
    locateInfo.Read(xml);
    // The engine list is not cleared beforehand, so a record read again keeps its earlier engines
    // if the new element has no such list.
    CQuelbyInfo::ReadAllQuelbyInfo(xml, vecQuelby);
    xml.OutOfElem();
    return 1;
}

int CRecogInfo::Save(CMarkup&)
{
    return 1;
}

int CRecogInfo::Convert(int width, int height)
{
    nMaxPointWidth = Scale(nMaxPointWidth, width);
    nMaxPointHeight = Scale(nMaxPointHeight, height);
    locateInfo.Convert(width, height);
    return 1;
}

// ---- CLocateRecogUnit

int CLocateRecogUnit::Read(CMarkup& xml)
{
    if (!xml.FindElem(L"CLocateRecogUnit"))
        return 0;
    bStart = NonZero(xml, L"bStart");
    nStartIndexInChar = Int(xml, L"nStartIndexInChar");
    bEnd = NonZero(xml, L"bEnd");
    nEndIndexInChar = Int(xml, L"nEndIndexInChar");
    xml.IntoElem();
    CAnchorLocateInfo::ReadAllAnchorLocateInfo(xml, vecAnchorLocateInfo);
    xml.OutOfElem();
    return 1;
}

int CLocateRecogUnit::Save(CMarkup&)
{
    return 1;
}

// ---- CRecogUnit

int CRecogUnit::Read(CMarkup& xml)
{
    if (!xml.FindElem(L"CRecogUnit"))
        return 0;
    nIndex = Int(xml, L"nIndex");
    bLocate = NonZero(xml, L"bLocate");
    bRecog = NonZero(xml, L"bRecog");
    xml.IntoElem();
    // Both flags must be known before this point, since they decide which children are read. A
    // part that is switched off keeps its earlier values, and its element is passed over by the
    // next search.
    if (bLocate)
        locateRecogUnit.Read(xml);
    if (bRecog)
        recogInfo.Read(xml);
    CInsertChar().ReadAllInfo(xml, vecCInsertChar);
    xml.OutOfElem();
    return 1;
}

int CRecogUnit::Save(CMarkup&)
{
    return 1;
}

int CRecogUnit::ReadALLRecogUnit(CMarkup& xml, std::vector<CRecogUnit>& units)
{
    return ReadRecordList(xml, L"vecRecogUnit", units, true);
}

int CRecogUnit::Convert(int width, int height)
{
    // Either flag is enough to scale both parts, so a unit with just bLocate set has its recogInfo
    // converted as well. The inserted characters do not depend on the flags.
    if (bLocate || bRecog) {
        for (CAnchorLocateInfo& reference : locateRecogUnit.vecAnchorLocateInfo)
            reference.Convert(width, height);
        recogInfo.Convert(width, height);
    }
    for (CInsertChar& insert : vecCInsertChar)
        insert.Convert(width, height);
    return 1;
}

int CRecogUnit::GetRecogString()
{
    // Both texts are rebuilt from nothing, so calling this again after a correction does not
    // append to the old text.
    strRecogResult.clear();
    strRawResult.clear();
    for (const OCR_RESULT& result : recogInfo.vecSavedResult)
        strRawResult.push_back(static_cast<wchar_t>(QuelbyTextCode(result.wCode[0])));
    // Each result adds exactly one character, so position i of the text belongs to vecResult[i]:
    // three results give a text of length three, even if one of them has an empty first candidate.
    for (const OCR_RESULT& result : recogInfo.vecResult)
        strRecogResult.push_back(static_cast<wchar_t>(QuelbyTextCode(result.wCode[0])));
    return 1;
}
