/*
 * Fills output fields, derived fields and merge rules from the XML cursor, and cuts derived texts
 * out of a source text. A Read moves the cursor to the next element of its own name and returns 0
 * when there is none, except that COand0Classify treats its element as optional; calling it
 * repeatedly therefore walks a list. Readers that enter an element leave it again, so the caller's
 * level is unchanged. For a derived field, GetContent runs the stored searches through FindIndex
 * and cuts between the two positions. The Save methods write nothing and return 1.
 */
#include "templates/OutPutResult.h"

#include "templates/XmlValue.h"

#include <algorithm>
#include <climits>

using namespace xmlvalue;

// ---- COand0Classify

int COand0Classify::Read(CMarkup& xml)
{
    // Without the element strAllIndex keeps the value it had.
    if (xml.FindElem(L"COand0Classify"))
        strAllIndex = Text(xml, L"strAllIndex");
    return 1;
}

int COand0Classify::Save(CMarkup&)
{
    return 1;
}

// ---- COutPutResult

int COutPutResult::Read(CMarkup& xml)
{
    if (!xml.FindElem(L"COutPutResult"))
        return 0;
    nIndex = Int(xml, L"nIndex");
    cellRecogType = Int(xml, L"cellRecogType");
    cellName = Text(xml, L"cellName");
    cellNameEng = Text(xml, L"cellNameEng");
    nOutputThreshold = Int(xml, L"nOutputThreshold");
    nOutputNumber = Int(xml, L"nOutputNumber");
    bMainField = NonZero(xml, L"bMainField");
    bFormatResult = NonZero(xml, L"bFormatResult");
    bRecogOand0 = ExactlyOne(xml, L"bRecogOand0");
    Conditional(xml, L"nRejectThresh", nRejectThresh);
    // Each child is searched from the element's first child, so their order is free.
    if (bFormatResult) {
        // The flags read above decide which children are visited, so they have to be read first.
        xml.ResetChildPos();
        xml.IntoElem();
        formatInfo.Read(xml);
        xml.OutOfElem();
    }
    if (bRecogOand0) {
        // Needed again here: OutOfElem has remembered the child reached in the block above, and a
        // COand0Classify standing before that child would be missed.
        xml.ResetChildPos();
        xml.IntoElem();
        oand0Classify.Read(xml);
        xml.OutOfElem();
    }
    FirstChar(xml, L"bCountryCode", bCountryCode);
    return 1;
}

int COutPutResult::Save(CMarkup&)
{
    return 1;
}

int COutPutResult::ReadALLOutPutResult(CMarkup& xml, std::vector<COutPutResult>& fields)
{
    fields.clear();
    if (!xml.FindElem(L"vecOutPutResult"))
        return 0;
    xml.IntoElem();
    // One record serves the whole list, so a member that Read leaves alone carries over from the
    // field before, for instance formatInfo when bFormatResult is false.
    COutPutResult work;
    while (work.Read(xml)) {
        work.vecRecogUnit.clear();
        // Charged before the copy is stored. When the budget runs out, the fields read so far stay
        // and the result is still 1, so the caller has to ask BudgetSpent.
        if (!xml.Charge(RecordWeight(work)))
            break;
        fields.push_back(work);
    }
    xml.OutOfElem();
    return 1;
}

// ---- CFlagFind

int CFlagFind::Read(CMarkup& xml)
{
    if (!xml.FindElem(L"CFlagFind"))
        return 0;
    nFindType = Int(xml, L"nFindType");
    strFlag = Text(xml, L"strFlag");
    bStart = NonZero(xml, L"bStart");
    nStartIndex = Int(xml, L"nStartIndex");
    nNum = Int(xml, L"nNum");
    nPosType = Int(xml, L"nPosType");
    nIndexPlus = Int(xml, L"nIndexPlus");
    return 1;
}

int CFlagFind::Save(CMarkup&)
{
    return 1;
}

int CFlagFind::ReadAllInfo(CMarkup& xml, std::vector<CFlagFind>& list)
{
    return ReadRecordList(xml, L"vecFlagFind", list, true);
}

// ---- CDeriveUnit

int CDeriveUnit::Read(CMarkup& xml)
{
    if (!xml.FindElem(L"CDeriveUnit"))
        return 0;
    nIndex = Int(xml, L"nIndex");
    nSrcRecogUnitIndex = Int(xml, L"nSrcRecogUnitIndex");
    nStartCharIndex = Int(xml, L"nStartCharIndex");
    nEndCharIndex = Int(xml, L"nEndCharIndex");
    xml.IntoElem();
    // The result is ignored, so a unit without a search list is still accepted. IntoElem needs no
    // ResetChildPos here because FindElem has just cleared the remembered child.
    CFlagFind::ReadAllInfo(xml, vecFlagFind);
    xml.OutOfElem();
    return 1;
}

int CDeriveUnit::Save(CMarkup&)
{
    return 1;
}

int CDeriveUnit::ReadAllInfo(CMarkup& xml, std::vector<CDeriveUnit>& units)
{
    return ReadRecordList(xml, L"vecDeriveUnit", units, true);
}

namespace {

// Position of occurrence nNum of a forward text search, or -1.
int FindForward(const CStdStringW& text, const CFlagFind& search)
{
    int length = text.GetLength();
    // Occurrences count from 1, and a start outside the text finds nothing.
    if (search.nNum < 1 || search.nStartIndex < 0 || search.nStartIndex >= length)
        return -1;
    int from = search.nStartIndex;
    int found = -1;
    for (int k = 0; k < search.nNum; ++k) {
        found = text.Find(search.strFlag.c_str(), from);
        if (found < 0)
            return -1;
        // Advances by one character, not by the flag's length, so overlapping matches count: "aa"
        // occurs in "aaa" at 0 and again at 1.
        from = found + 1;
    }
    return found;
}

// Occurrence nNum, counted from the end, of the flag's first character in the text without its last nStartIndex
// characters, or -1.
int FindBackward(const CStdStringW& text, const CFlagFind& search)
{
    if (search.nNum < 1 || search.nStartIndex < 0)
        return -1;
    int end = text.GetLength() - search.nStartIndex; // positions 0 .. end - 1 are searched
    if (end <= 0)
        return -1;
    // Relies on FindIndex having refused an empty flag. In "A-12-B" with flag "-", nStartIndex 1
    // and nNum 2, end is 5; the scan meets 4 first and returns 1.
    wchar_t wanted = search.strFlag[0];
    int count = 0;
    for (int i = end - 1; i >= 0; --i)
        if (text[static_cast<size_t>(i)] == wanted && ++count == search.nNum)
            return i;
    return -1;
}

// The nNum-th character of the class in scan order, or the last one met when there are fewer; -1 with none.
int FindClass(const CStdStringW& text, const CFlagFind& search)
{
    wchar_t first, last;
    // "\C" stands for the letters A to Z and "\D" for the digits; when the flag holds both, "\C"
    // wins. nStartIndex plays no part in this search.
    if (search.strFlag.Find(L"\\C") >= 0) {
        first = L'A';
        last = L'Z';
    } else if (search.strFlag.Find(L"\\D") >= 0) {
        first = L'0';
        last = L'9';
    } else {
        return -1;
    }
    int length = text.GetLength();
    int found = -1;
    int count = 0;
    for (int k = 0; k < length; ++k) {
        // k counts steps and i is the position, so the result is an index from the front in both
        // directions. In "AB12" a forward "\D" search for the third digit returns 3, the last
        // digit met; an nNum of 0 acts like 1.
        int i = search.bStart ? k : length - 1 - k;
        wchar_t c = text[static_cast<size_t>(i)];
        if (c >= first && c <= last) {
            found = i;
            if (++count >= search.nNum)
                break;
        }
    }
    return found;
}

} // namespace

int CDeriveUnit::FindIndex(const CStdStringW& text, const CFlagFind& search) const
{
    if (search.strFlag.empty() || text.empty())
        return -1;
    int found = -1;
    if (search.nFindType == 0)
        found = search.bStart ? FindForward(text, search) : FindBackward(text, search);
    else if (search.nFindType == 1)
        found = FindClass(text, search);
    // A miss has to be caught before the offset is added, or -1 with nIndexPlus 3 would pass as
    // position 2.
    if (found < 0)
        return -1;
    // Added in 64 bits so that a large offset cannot overflow. The sum may be negative or lie
    // beyond the text; GetContent checks for both.
    return static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(found) + search.nIndexPlus, INT32_MIN, INT32_MAX));
}

int CDeriveUnit::GetContent(const CStdStringW& text)
{
    strContent.clear();
    // A negative index means the position is still to be searched. As the found value is stored in
    // the member, a later call with another text uses it again without searching.
    if (nStartCharIndex < 0) {
        for (const CFlagFind& search : vecFlagFind) {
            if (search.nPosType != 0)
                continue;
            nStartCharIndex = FindIndex(text, search);
            if (nStartCharIndex >= 0)
                break;
        }
    }
    if (nEndCharIndex < 0) {
        // End searches are tried from the back of the list, start searches from the front; in both
        // cases the first one with a usable position wins.
        for (auto it = vecFlagFind.rbegin(); it != vecFlagFind.rend(); ++it) {
            if (it->nPosType != 1)
                continue;
            nEndCharIndex = FindIndex(text, *it);
            if (nEndCharIndex >= 0)
                break;
        }
    }
    // The end is inclusive, so equal positions are valid and give one character. On failure
    // strContent stays empty.
    if (nStartCharIndex < 0 || nEndCharIndex < 0 || nEndCharIndex < nStartCharIndex ||
        nEndCharIndex >= text.GetLength())
        return 1;
    // For "A-12-B", a forward "-" with nIndexPlus 1 gives start 2 and a backward "-" with
    // nIndexPlus -1 gives end 3, so two characters are cut: "12".
    strContent = text.Mid(nStartCharIndex, nEndCharIndex - nStartCharIndex + 1);
    FormatResult(strContent);
    return 0;
}

// Leaves the text as it was cut.
int CDeriveUnit::FormatResult(CStdStringW&)
{
    return 0;
}

// ---- CMergeUnit

int CMergeUnit::Read(CMarkup& xml)
{
    if (!xml.FindElem(L"CMergeUnit"))
        return 0;
    nDestUnitIndex = Int(xml, L"nDestUnitIndex");
    nDestUnitType = Int(xml, L"nDestUnitType");
    nSrcUnitIndex = Int(xml, L"nSrcUnitIndex");
    nSrcUnitType = Int(xml, L"nSrcUnitType");
    nProcessPos = Int(xml, L"nProcessPos");
    nOperateType = Int(xml, L"nOperateType");
    strSrc = Text(xml, L"strSrc");
    strDest = Text(xml, L"strDest");
    // bSynchronous and bMeet are stored as integers, not reduced to true or false like bStart in
    // CFlagFind.
    bSynchronous = Int(xml, L"bSynchronous");
    bMeet = Int(xml, L"bMeet");
    return 1;
}

int CMergeUnit::Save(CMarkup&)
{
    return 1;
}

int CMergeUnit::ReadAllInfo(CMarkup& xml, std::vector<CMergeUnit>& units)
{
    return ReadRecordList(xml, L"vecMergeUnit", units, true);
}
