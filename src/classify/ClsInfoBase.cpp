/*
 * Fills filter information objects from a template's XML. The factory picks the concrete kind from
 * a type id, and that object's Read takes its attributes from the current element and, except for
 * the size kind, goes down into child elements for a list of records. IntoElem and OutOfElem are
 * paired, so the cursor is back at the starting level when a Read succeeds. The MRZ kind can also
 * join the flag texts it has read into one string.
 */
#include "classify/ClsInfoBase.h"

#include "classify/Tool.h"
#include "base/CommanfuncIDCard.h"

namespace {

int Int(const CMarkup& xml, const wchar_t* name)
{
    return CCommanfuncIDCard::Wtoi(xml.GetAttrib(name).c_str());
}

float Float(const CMarkup& xml, const wchar_t* name)
{
    return static_cast<float>(CCommanfuncIDCard::Wtof(xml.GetAttrib(name).c_str()));
}

} // namespace

// Both fields are stored even when the answer is 0, so a caller that goes on after a failure works
// with whatever the conversions gave.
int CClsInfoBase::ReadBaseInfo(const CMarkup& xml)
{
    const CStdStringW type = xml.GetAttrib(L"TypeID");
    const CStdStringW order = xml.GetAttrib(L"Index");
    typeId = CTool::str16ToInt(type);
    index = CCommanfuncIDCard::Wtoi(order.c_str());
    return !type.empty() && !order.empty() ? 1 : 0;
}

int CClsSizeInfo::Read(CMarkup& xml)
{
    if (ReadBaseInfo(xml) == 0)
        return 0;
    const CStdStringW sid = xml.GetAttrib(L"SID");
    if (sid.empty())
        return 0;
    sizeType = CCommanfuncIDCard::Wtoi(sid.c_str());
    return 1;
}

int CClsKeyWordInfo::Read(CMarkup& xml)
{
    // Returning before IntoElem leaves the cursor at the level where it came in.
    if (ReadBaseInfo(xml) == 0)
        return 0;
    fCheckThresh = Float(xml, L"CheckThresh");
    xml.IntoElem();
    while (xml.FindElem(L"Region")) {
        KEY_WORD_INFO info;
        info.fLeft = Float(xml, L"Left");
        info.fRight = Float(xml, L"Right");
        info.fTop = Float(xml, L"Top");
        info.fBottom = Float(xml, L"Bottom");
        xml.IntoElem();
        // The search moves on from the last match, as the Region loop relies on, so the three
        // children are looked up in the order KeyWords, OrcEngine, Preprocess.
        if (xml.FindElem(L"KeyWords")) {
            info.strContent = xml.GetAttrib(L"Content");
            info.strCharset = xml.GetAttrib(L"Charset");
            info.nCharType = Int(xml, L"CharType");
            info.nCharNum = Int(xml, L"CharNum");
            info.fCharH = Float(xml, L"CharH");
            info.fCharW = Float(xml, L"CharW");
            info.fBlank = Float(xml, L"Blank");
        }
        // The spelling is the element name looked up in the template; changing it here alone would
        // leave the OCR fields at 0.
        if (xml.FindElem(L"OrcEngine")) {
            info.nOcrMainType = Int(xml, L"OcrMainType");
            info.nOcrSubType = Int(xml, L"OcrSubType");
            info.nFilterType = Int(xml, L"FilterType");
            info.nFillingMethod = Int(xml, L"FillingMethod");
            info.nImgType = Int(xml, L"ImgType");
        }
        if (xml.FindElem(L"Preprocess")) {
            info.nBinarization = Int(xml, L"Binarization");
            info.nRotation = Int(xml, L"Rotation");
        }
        // Back to the Region level, or the next FindElem of the loop would search among this
        // region's children.
        xml.OutOfElem();
        vecRegions.push_back(info);
    }
    xml.OutOfElem();
    // Also 1 when no Region was found; IsEmpty tells that case apart.
    return 1;
}

int CClsMRZInfo::Read(CMarkup& xml)
{
    // The result is not looked at: an MRZ filter lacking TypeID or Index still reads its rules and
    // answers 1, unlike the other kinds.
    ReadBaseInfo(xml);
    xml.IntoElem();
    while (xml.FindElem(L"RULE")) {
        RULE_MRZ_LINE rule;
        rule.nCharNum = Int(xml, L"CharNum");
        rule.nMrzLineIndex = Int(xml, L"MrzLineIndex");
        rule.strFlagPos = xml.GetAttrib(L"FlagPos");
        rule.strFlag = xml.GetAttrib(L"Flag");
        vecRules.push_back(rule);
    }
    xml.OutOfElem();
    return 1;
}

CStdStringW CClsMRZInfo::GetFlagInfo() const
{
    CStdStringW flags;
    for (const RULE_MRZ_LINE& rule : vecRules)
        flags += rule.strFlag;
    return flags;
}

// Positions 0, 1, 5 with flags "ABC" give "AB", three spaces and "C" (5 - 1 - 1 = 3). A first
// position above 0 adds no leading spaces, nothing separates two rules, and the longer of the two
// lists is cut to the shorter.
CStdStringW CClsMRZInfo::GetFlagInfoEx() const
{
    CStdStringW all;
    for (const RULE_MRZ_LINE& rule : vecRules) {
        std::vector<int> positions;
        CTool::str2IntArray(rule.strFlagPos, positions);
        for (size_t i = 0; i < positions.size() && i < rule.strFlag.size(); ++i) {
            // The test also keeps equal or falling positions from turning a negative gap into a
            // huge size_t count.
            if (i > 0 && positions[i] - positions[i - 1] - 1 > 0)
                all.append(static_cast<size_t>(positions[i] - positions[i - 1] - 1), L' ');
            all += rule.strFlag[i];
        }
    }
    return all;
}

int CClsPcaInfo::Read(CMarkup& xml)
{
    if (ReadBaseInfo(xml) == 0)
        return 0;
    xml.IntoElem();
    // PCAID is converted like TypeID, as hexadecimal: "1F" is stored as 31.
    while (xml.FindElem(L"MAP"))
        vecPcaIds.push_back(CTool::str16ToInt(xml.GetAttrib(L"PCAID")));
    xml.OutOfElem();
    return 1;
}

// The new object's own typeId stays 0 until its Read sets it.
std::unique_ptr<CClsInfoBase> CClsInfoFactory::CreateBaseInfo(int typeId)
{
    switch (typeId) {
    case 1:
        return std::make_unique<CClsSizeInfo>();
    case 2:
        return std::make_unique<CClsKeyWordInfo>();
    case 4:
        return std::make_unique<CClsMRZInfo>();
    case 8:
        return std::make_unique<CClsPcaInfo>();
    default:
        return nullptr;
    }
}
