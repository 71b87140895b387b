/*
 * Reads anchors, the references to them and key words from template XML, then scales their
 * distances to the size of an image. Each Read finds its element first and returns 0 before
 * touching a field when there is none. Convert overwrites the values in place, so it belongs after
 * Read and must run once per record. The Save methods write nothing and return 1.
 */
#include "templates/Anchor.h"

#include "templates/XmlValue.h"

using namespace xmlvalue;

int32_t ConvertByAnchorType(int32_t value, int anchorType, int width, int height)
{
    // The two axis tests exclude each other, so a value is scaled at most once: type 6 uses the
    // width, type 5 the height, and type 0, the default of a new record, falls through unchanged.
    if (IsXAnchorType(anchorType))
        return Scale(value, width);
    if (IsYAnchorType(anchorType))
        return Scale(value, height);
    return value;
}

int CAnchor::Read(CMarkup& xml)
{
    if (!xml.FindElem(L"CAnchor"))
        return 0;
    nIndex = Int(xml, L"nIndex");
    anchorType = Int(xml, L"anchorType");
    nMinPos = Int(xml, L"nMinPos");
    nMaxPos = Int(xml, L"nMaxPos");
    anchorPos = Int(xml, L"anchorPos");
    bEnable = NonZero(xml, L"bEnable");
    bInherited = ExactlyOne(xml, L"bInherited");
    return 1;
}

int CAnchor::Save(CMarkup&)
{
    return 1;
}

int CAnchor::ReadAllAnchors(CMarkup& xml, std::vector<CAnchor>& anchors)
{
    return ReadRecordList(xml, L"vecAnchor", anchors, true);
}

int CAnchor::Convert(CAnchor& anchor, int width, int height)
{
    if (!IsXAnchorType(anchor.anchorType) && !IsYAnchorType(anchor.anchorType))
        return 1;
    // Types without an axis have already left, so whatever is not an x type here is a y type.
    int size = IsXAnchorType(anchor.anchorType) ? width : height;
    // The bounds are tested separately, so an anchor may have one of them: with -1 and 200, the -1
    // stays and the 200 is scaled.
    if (anchor.nMinPos >= 0)
        anchor.nMinPos = Scale(anchor.nMinPos, size);
    if (anchor.nMaxPos >= 0)
        anchor.nMaxPos = Scale(anchor.nMaxPos, size);
    return 1;
}

int CLocateAnchor::Read(CMarkup& xml)
{
    if (!xml.FindElem(L"CLocateAnchor"))
        return 0;
    nDisToAnchor = Int(xml, L"nDisToAnchor");
    nAnchorIndex = Int(xml, L"nAnchorIndex");
    anchorType = Int(xml, L"anchorType");
    return 1;
}

int CLocateAnchor::Save(CMarkup&)
{
    return 1;
}

int CLocateAnchor::ReadAllLocateAnchors(CMarkup& xml, std::vector<CLocateAnchor>& references)
{
    return ReadRecordList(xml, L"vecCLocateAnchor", references, true);
}

int CLocateAnchor::Convert(int width, int height)
{
    nDisToAnchor = ConvertByAnchorType(nDisToAnchor, anchorType, width, height);
    return 1;
}

int CAnchorLocateInfo::Read(CMarkup& xml)
{
    if (!xml.FindElem(L"CAnchorLocateInfo"))
        return 0;
    nAnchorIndex = Int(xml, L"nAnchorIndex");
    nDisToAnchor = Int(xml, L"nDisToAnchor");
    anchorType = Int(xml, L"anchorType");
    return 1;
}

int CAnchorLocateInfo::Save(CMarkup&)
{
    return 1;
}

int CAnchorLocateInfo::ReadAllAnchorLocateInfo(CMarkup& xml, std::vector<CAnchorLocateInfo>& references)
{
    return ReadRecordList(xml, L"vecAnchorLocateInfo", references, false);
}

int CAnchorLocateInfo::Convert(int width, int height)
{
    nDisToAnchor = ConvertByAnchorType(nDisToAnchor, anchorType, width, height);
    return 1;
}

int CKeyWord::Read(CMarkup& xml)
{
    if (!xml.FindElem(L"CKeyWord"))
        return 0;
    nConfirmType = Int(xml, L"nConfirmType");
    content = Text(xml, L"content");
    nMinWidth = Int(xml, L"nMinWidth");
    nMaxWidth = Int(xml, L"nMaxWidth");
    nMinHeight = Int(xml, L"nMinHeight");
    nMaxHeight = Int(xml, L"nMaxHeight");
    Conditional(xml, L"nWidth", nWidth);
    Conditional(xml, L"nHeight", nHeight);
    // The references are children of the key word element, so its own values are read before
    // stepping in. Stepping out again lets a search for the next key word continue among its
    // siblings.
    xml.IntoElem();
    CLocateAnchor::ReadAllLocateAnchors(xml, vecCLocateAnchor);
    xml.OutOfElem();
    return 1;
}

int CKeyWord::Save(CMarkup&)
{
    return 1;
}

int CKeyWord::ReadAllKeyWord(CMarkup& xml, std::vector<CKeyWord>& keyWords)
{
    return ReadRecordList(xml, L"vecLineKeyWord", keyWords, true);
}

int CKeyWord::Convert(int width, int height)
{
    nMinWidth = Scale(nMinWidth, width);
    nMaxWidth = Scale(nMaxWidth, width);
    nMinHeight = Scale(nMinHeight, height);
    nMaxHeight = Scale(nMaxHeight, height);
    // Taken by reference, because Convert must change the stored records and not copies.
    for (CLocateAnchor& reference : vecCLocateAnchor)
        reference.Convert(width, height);
    return 1;
}
