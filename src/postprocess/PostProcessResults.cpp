// The result getters and the credibility tests of the post-processor.
#include "base/CommanfuncIDCard.h"
#include "postprocess/PostProcess.h"
#include "postprocess/RecogType.h"

#include <algorithm>
#include <cwchar>

namespace {

using Text = CStdStr<wchar_t>;

// Position of the field whose nIndex is index: position index first, then index - 1 (fields numbered from 0 or
// from 1), then the first such field anywhere; -1 when none or index is negative.
int FindField(const std::vector<COutPutResult>& fields, int index)
{
    const int n = static_cast<int>(fields.size());
    if (index < 0 || n == 0)
        return -1;
    // For index 3 in a list of ten fields this tries positions 3 and 2. For index 7 in a list of
    // five it has nothing to try, and the full scan below decides.
    for (int p = std::min(n - 1, index); p >= std::max(index - 1, 0); --p)
        if (fields[static_cast<size_t>(p)].nIndex == index)
            return p;
    for (int p = 0; p < n; ++p)
        if (fields[static_cast<size_t>(p)].nIndex == index)
            return p;
    return -1;
}

// The text and its terminator into buf when both fit into len characters (0); else len := the text length and 1.
int CopyOut(const Text& text, wchar_t* buf, int& len)
{
    const int length = text.GetLength();
    // A null buffer counts as no room, so such a call still reports the text length in len. That
    // length leaves out the terminator: for "ABC" a len of 3 returns 1 and a len of 4 succeeds.
    // After both len is 3, so a caller must set it again before reusing the buffer.
    const int capacity = buf == nullptr ? 0 : len;
    len = length;
    if (capacity <= length)
        return 1;
    std::copy(text.begin(), text.end(), buf);
    buf[length] = 0;
    return 0;
}

// At most capacity - 1 characters of text and a terminator; nothing without room for the terminator.
void CopyBounded(const Text& text, wchar_t* buf, int capacity)
{
    if (buf == nullptr || capacity <= 0)
        return;
    const size_t n = std::min(text.size(), static_cast<size_t>(capacity - 1));
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), buf);
    buf[n] = 0;
}

Text FixedName(const wchar_t (&name)[kDocumentNameLength])
{
    // wcsnlen stops at the end of the array, so a name that fills it without a terminator is read
    // no further.
    return Text(std::wstring(name, wcsnlen(name, kDocumentNameLength)));
}

bool StartsWithAny(const Text& text, std::initializer_list<const wchar_t*> prefixes)
{
    for (const wchar_t* p : prefixes)
        if (text.compare(0, std::wcslen(p), p) == 0)
            return true;
    return false;
}

} // namespace

int CPostProcess::GetRecogResult(const std::vector<COutPutResult>& fields, int index, wchar_t* buf, int& len) const
{
    const int p = FindField(fields, index);
    if (p < 0)
        return 3;
    const COutPutResult& f = fields[static_cast<size_t>(p)];
    if (!f.bOutput)
        return 2;
    return CopyOut(f.strResult, buf, len);
}

int CPostProcess::GetFieldName(const std::vector<COutPutResult>& fields, int index, int language, wchar_t* buf,
                               int& len) const
{
    const int p = FindField(fields, index);
    if (p < 0)
        return 3;
    const COutPutResult& f = fields[static_cast<size_t>(p)];
    // Engine types 4 and 6 give the English name whatever language is asked for. With other types
    // only language 1 does, while GetIDCardName takes any non-zero language as English.
    const bool english = m_nEngineType == 4 || m_nEngineType == 6 || language == 1;
    return CopyOut(english ? f.cellNameEng : f.cellName, buf, len);
}

int CPostProcess::GetFieldAttribute(const std::vector<COutPutResult>& fields, int index) const
{
    const int p = FindField(fields, index);
    return p < 0 ? 0 : fields[static_cast<size_t>(p)].nAttribute;
}

int CPostProcess::GetFieldConf(const std::vector<COutPutResult>& fields, int index) const
{
    const int p = FindField(fields, index);
    return p < 0 ? 0 : fields[static_cast<size_t>(p)].nConfidence;
}

int CPostProcess::GetRecogFieldPos(const std::vector<COutPutResult>& fields, int index, int& left, int& top, int& right,
                                   int& bottom) const
{
    const int p = FindField(fields, index);
    if (p < 0) {
        const int n = static_cast<int>(fields.size());
        // Repeats FindField's range of near positions: 3 when that range is empty, 4 when it held
        // a position but no field carries the index. With five fields, index 7 compares 4 with 6
        // and gives 3; index 5 compares 4 with 4 and gives 4.
        return std::min(n - 1, index) < std::max(index - 1, 0) ? 3 : 4;
    }
    const COutPutResult& f = fields[static_cast<size_t>(p)];
    if (!f.bOutput || f.nAttribute != 1)
        return 1;
    // Written before the test for an empty rectangle, so the outputs change with code 2 as well;
    // the earlier returns leave them untouched.
    left = f.rect.left;
    top = f.rect.top;
    right = f.rect.right;
    bottom = f.rect.bottom;
    return (right == left || top == bottom) ? 2 : 0;
}

int CPostProcess::GetOcrResult(const std::vector<COutPutResult>& fields, int index, std::vector<OCR_RESULT>& out) const
{
    out.clear();
    const int p = FindField(fields, index);
    if (p < 0)
        return 3;
    for (const CRecogUnit& u : fields[static_cast<size_t>(p)].vecRecogUnit)
        out.insert(out.end(), u.recogInfo.vecResult.begin(), u.recogInfo.vecResult.end());
    return 0;
}

int CPostProcess::GetIDCardName(CIDCardTemplate& tpl, int language, wchar_t* buf, int& len)
{
    if (tpl.nMainDocumentID == -1)
        return -1;
    const Text name = FixedName(language != 0 ? tpl.engDocumentName : tpl.chDocumentName);
    Text out = name;
    if (tpl.bVariableName) {
        auto f = std::find_if(tpl.vecOutPutResult.begin(), tpl.vecOutPutResult.end(),
                              [](const COutPutResult& r) { return r.bCountryCode; });
        Text country;
        // The dictionary is read from m_strDicPath, which CheckResult sets from its dir argument.
        // Without a country name the plain document name goes out.
        if (f != tpl.vecOutPutResult.end() && !f->strResult.IsEmpty() && m_CountryCode.ReadDicFile(m_strDicPath))
            m_CountryCode.GetCountryName(f->strResult, language != 0, country);
        if (!country.IsEmpty())
            out = language != 0 ? country + L" " + name : country + name;
    }
    // Here len is only the capacity and keeps its value; a name that does not fit is cut and the
    // call still returns 0.
    CopyBounded(out, buf, len);
    return 0;
}

int CPostProcess::CheckRecogResult(CIDCardTemplate& tpl, CStdStr<wchar_t> dir, int mainType)
{
    return CheckResult(tpl, dir, mainType, false);
}

int CPostProcess::CheckRecogResultHigherConfidence(CIDCardTemplate& tpl, CStdStr<wchar_t> dir, int mainType)
{
    return CheckResult(tpl, dir, mainType, true);
}

int CPostProcess::CheckResult(CIDCardTemplate& tpl, const CStdStr<wchar_t>& dir, int mainType, bool higherConfidence)
{
    m_strDicPath = dir;
    // With a copy, the GetRecogString calls below work on units of their own and the template's
    // fields stay as they are. A failed number or MRZ test returns at once and so outranks weak
    // fields, which are only counted.
    std::vector<COutPutResult> fields = tpl.vecOutPutResult;
    int low = 0;
    for (COutPutResult& f : fields) {
        if (!f.bMainField)
            continue;
        const Text& text = f.strResult;
        if (text.IsEmpty()) {
            ++low;
            continue;
        }
        if (f.nConfidence < f.nRejectThresh)
            ++low;
        // These prefixes separate the two card types: an identity number must not start with them,
        // a residence permit number must. The higher-confidence test drops that rule for identity
        // numbers and skips residence permit numbers altogether.
        const bool hkmo = StartsWithAny(text, {L"81", L"82", L"83"});
        if (f.cellRecogType == RECOG_ID_NUMBER) {
            if (CheckSecondIDNumber(text) != 0 || (!higherConfidence && hkmo))
                return -2;
        } else if (f.cellRecogType == RECOG_RESIDENCE_PERMIT && !higherConfidence) {
            if (CheckSecondIDNumber(text) != 0 || !hkmo)
                return -2;
        } else if (f.cellRecogType == RECOG_PP_MRZ1 || f.cellRecogType == RECOG_PP_MRZ1_FLAG) {
            Text units;
            for (CRecogUnit& u : f.vecRecogUnit) {
                u.GetRecogString();
                units += u.strRecogResult;
            }
            // The first character joined from the units must be allowed for mainType and also
            // equal the first of the field's text. With type 12, V in the units and R in the text
            // are both allowed but differ, so the result is -3.
            const wchar_t u = units.GetAt(0), t = text.GetAt(0);
            Text allowed;
            switch (mainType) {
            case 9:
                allowed = L"AW";
                break;
            case 10:
                allowed = L"T";
                break;
            case 11:
                allowed = L"D";
                break;
            case 12:
                allowed = L"VRT";
                break;
            case 13:
                allowed = L"P";
                break;
            default:
                allowed = Text(std::wstring(1, t));
                break;
            }
            if (u == 0 || allowed.find(u) == Text::npos || t != u)
                return -3;
        }
    }
    return low > 0 ? -1 : 0;
}

// Tests the form of a number without computing its check character: -1 for a wrong length, -3 when
// the first three pairs are alike, as in 121212, and -2 for a bad region, century, month or day.
// CheckResult looks only for non-zero.
int CPostProcess::CheckSecondIDNumber(const CStdStr<wchar_t>& number)
{
    const int n = number.GetLength();
    if (n != 15 && n != 18)
        return -1;
    if (number.compare(0, 2, number, 2, 2) == 0 && number.compare(0, 2, number, 4, 2) == 0)
        return -3;
    static const wchar_t* const kRegions[] = {L"11", L"12", L"13", L"14", L"15", L"21", L"22", L"23", L"31",
                                              L"32", L"33", L"34", L"35", L"36", L"37", L"41", L"42", L"43",
                                              L"44", L"45", L"46", L"50", L"51", L"52", L"53", L"54", L"61",
                                              L"62", L"63", L"64", L"65", L"81", L"82", L"83"};
    int bad = 0;
    const Text region = number.Left(2);
    if (std::none_of(std::begin(kRegions), std::end(kRegions), [&](const wchar_t* r) { return region == r; }))
        ++bad;
    if (n == 18 && number.Mid(6, 2) != L"19" && number.Mid(6, 2) != L"20")
        ++bad;
    // Six region digits come first, then a year of four digits in the 18-character form and two in
    // the 15-character one, so the month starts at 10 or 8 and the day two places later.
    const int monthAt = n == 18 ? 10 : 8;
    const int month = CCommanfuncIDCard::Wtoi(number.Mid(monthAt, 2).c_str());
    const int day = CCommanfuncIDCard::Wtoi(number.Mid(monthAt + 2, 2).c_str());
    // Only the 18th character may be an X, so the search leaves it out in the long form.
    const bool x = number.Left(n == 18 ? 17 : 15).Find(L'X') >= 0;
    if (x || day < 1 || day > 31 || month < 1 || month > 12 || bad > 0)
        return -2;
    return 0;
}
