// The dictionary operations of the merge-rule interpreter: administrative divisions, passport places, commercial
// codes and vehicle types, each read from the engine directory on first use.
#include "postprocess/CaseMap.h"
#include "postprocess/OutputOptimizationProcess.h"
#include "align/TextMatch.h"

#include <algorithm>

using Text = CStdStr<wchar_t>;

int COutputOptimizationProcess::IDCheckAddressProcess(const CMergeUnit& unit, const CStdStr<wchar_t>& dir)
{
    Text* s = Source(unit);
    if (s == nullptr)
        return 0;
    m_IDCheckAddress.IDCheckAddressProcess(s, Dest(unit), dir);
    return 1;
}

// The place of birth or issue and its romanised form from the line of "IssueAndBirth.txt" that best aligns with
// both texts together.
int COutputOptimizationProcess::CheckCHNPassportAddress(const CMergeUnit& unit, const CStdStr<wchar_t>& dir)
{
    if (ReadDictionaryFile(dir + L"IssueAndBirth.txt", m_vecIssueAndBirth) == 0)
        return 0;
    Text* s = Source(unit);
    Text* d = Dest(unit);
    if (s == nullptr || d == nullptr)
        return 0;
    Text key = *s + *d;
    casemap::MakeUpper(key);
    CTextMatch match;
    int best = 0;
    const Text* line = nullptr;
    for (const Text& l : m_vecIssueAndBirth) {
        const long n = key.GetLength(), m = l.GetLength();
        const long score = static_cast<long>(match.MatchTString(key, l)) * (n + m) / std::max(1L, 2 * n * m);
        if (score > best) {
            best = static_cast<int>(score);
            line = &l;
        }
    }
    if (line == nullptr || (best <= unit.nProcessPos && match.MatchTString(*s, *line) < 200))
        return 1;
    const int slash = line->Find(L'/');
    if (slash < 0)
        return 1;
    const Text place = *line;
    *s = place.Left(slash);
    *d = place.Mid(slash + 1);
    return 1;
}

// The commercial codes of S as Taiwan characters into D; S becomes the digits that were looked up.
int COutputOptimizationProcess::transChineseCommercialCode(const CMergeUnit& unit, const CStdStr<wchar_t>& dir)
{
    Text* s = Source(unit);
    Text* d = Dest(unit);
    if (s == nullptr || d == nullptr || m_CommercialCode.loadData((dir + L"chinese_commercial_code.txt").c_str()) == 0)
        return 0;
    std::wstring digits = *s, out;
    if (m_CommercialCode.mapCode(digits, 1, out) == 0)
        return 1;
    *s = Text(digits);
    if (!out.empty())
        *d = Text(out);
    return 1;
}

// D corrected by the characters the commercial codes of S name: a character that is neither form takes the Taiwan
// form; a D of another length is replaced by the Taiwan forms when they are at least as long and hold a gap.
int COutputOptimizationProcess::correctChineseByCommercialCode(const CMergeUnit& unit, const CStdStr<wchar_t>& dir)
{
    Text* s = Source(unit);
    Text* d = Dest(unit);
    if (s == nullptr || d == nullptr || m_CommercialCode.loadData((dir + L"chinese_commercial_code.txt").c_str()) == 0)
        return 0;
    std::wstring digits = *s, a, b;
    m_CommercialCode.mapCode(digits, 0, a);
    m_CommercialCode.mapCode(digits, 1, b);
    Text& D = *d;
    if (a.size() == D.size() && b.size() == D.size()) {
        for (size_t i = 0; i < D.size(); ++i)
            if (D[i] != a[i] && D[i] != b[i] && b[i] != L' ')
                D[i] = b[i];
    } else if (!b.empty() && b.size() >= D.size() && b.find(L' ') != std::wstring::npos) {
        D = Text(b);
    }
    return 1;
}

// D becomes the vehicle type that best matches S; below the threshold D keeps its text.
int COutputOptimizationProcess::SelectMaxMatchVehicleType(const CMergeUnit& unit, const CStdStr<wchar_t>& dir)
{
    Text* s = Source(unit);
    Text* d = Dest(unit);
    if (s == nullptr || d == nullptr || m_Vehicle.LoadVehicleType(dir + L"VehicleType.txt") == 0)
        return 0;
    int score = 0;
    const Text type = m_Vehicle.GetMaxMatchVehicleType(*s, unit.nProcessPos, &score);
    if (score > 0 && score >= unit.nProcessPos)
        *d = type;
    return 1;
}
