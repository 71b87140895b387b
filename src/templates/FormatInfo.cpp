/*
 * Reads the replacement, format and insertion records of the output side from template XML. A
 * format record owns its replacement list and reads it from inside its own element, while an
 * insertion record serves as the working record for its own list.
 */
#include "templates/FormatInfo.h"

#include "templates/XmlValue.h"

using namespace xmlvalue;

int CReplaceChar::Read(CMarkup& xml)
{
    if (!xml.FindElem(L"CReplaceChar"))
        return 0;
    oldChar = Text(xml, L"oldChar");
    newChar = Text(xml, L"newChar");
    return 1;
}

int CReplaceChar::Save(CMarkup&)
{
    return 1;
}

int CReplaceChar::ReadAllInfo(CMarkup& xml, std::vector<CReplaceChar>& list)
{
    // The result is dropped, so a format without replacements still counts as read.
    ReadRecordList(xml, L"vecCReplaceChar", list, true);
    return 1;
}

int CFormatInfo::Read(CMarkup& xml)
{
    if (!xml.FindElem(L"CFormatInfo"))
        return 0;
    strInFormat = Text(xml, L"strInFormat");
    strOutFormat = Text(xml, L"strOutFormat");
    strDefault = Text(xml, L"strDefault");
    vecCReplaceChar.clear();
    xml.IntoElem();
    CReplaceChar::ReadAllInfo(xml, vecCReplaceChar);
    xml.OutOfElem();
    return 1;
}

int CFormatInfo::Save(CMarkup&)
{
    return 1;
}

int CInsertChar::Read(CMarkup& xml)
{
    if (!xml.FindElem(L"CInsertChar"))
        return 0;
    nInsertType = Int(xml, L"nInsertType");
    nMinSpace = Int(xml, L"nMinSpace");
    nMaxSpce = Int(xml, L"nMaxSpce");
    nCharPos = Int(xml, L"nCharPos");
    strInsert = Text(xml, L"strInsert");
    return 1;
}

int CInsertChar::Save(CMarkup&)
{
    return 1;
}

int CInsertChar::ReadAllInfo(CMarkup& xml, std::vector<CInsertChar>& list)
{
    list.clear();
    if (!xml.FindElem(L"vecCInsertChar"))
        return 1;
    xml.IntoElem();
    // A failed Read returns before it changes a field, so after the loop this object still holds
    // the last item of the list.
    while (Read(xml))
        list.push_back(*this);
    xml.OutOfElem();
    return 1;
}

int CInsertChar::Convert(int width, int)
{
    // Both gap limits are horizontal distances; nCharPos is left unscaled.
    nMinSpace = Scale(nMinSpace, width);
    nMaxSpce = Scale(nMaxSpce, width);
    return 1;
}
