/*
 * Wraps the score table and the aligner for whole texts. Each alignment builds its table locally
 * and keeps it alive until the aligner has finished, so no state remains between calls. Characters
 * score 100 per pair, whole strings 1.
 */
#include "align/TextMatch.h"

int CTextMatch::MatchChars(const std::vector<wchar_t>& a, int skip, const std::vector<wchar_t>& b,
                           std::vector<CMatch>& result)
{
    // Works on a copy, so the caller's text stays intact. With "abc" and skip 2 the rest is "ac",
    // and result[1] describes 'c'; a skip beyond the length removes nothing.
    std::vector<wchar_t> first(a);
    if (skip > 0 && static_cast<size_t>(skip) <= first.size())
        first.erase(first.begin() + (skip - 1));
    result.assign(first.size(), CMatch());
    CMatchTable<wchar_t> table(first, b);
    int** rows = nullptr;
    table.CreateMatchTable(rows);
    CCompare compare(rows, table.FirstLength(), table.SecondLength());
    int total = 0;
    compare.MaximumMatch(result, table.FirstLength(), total);
    return total;
}

int CTextMatch::MatchTString(const CStdStr<wchar_t>& s, const CStdStr<wchar_t>& t)
{
    if (s.IsEmpty() || t.IsEmpty())
        return 0;
    std::vector<CMatch> result;
    return MatchChars(std::vector<wchar_t>(s.begin(), s.end()), 0, std::vector<wchar_t>(t.begin(), t.end()), result);
}

int CTextMatch::MatchString(const std::vector<CStdStr<wchar_t>>& a, const std::vector<CStdStr<wchar_t>>& b)
{
    CMatchTable<CStdStr<wchar_t>> table(a, b);
    int** rows = nullptr;
    table.CreateMatchTable(rows);
    CCompare compare(rows, table.FirstLength(), table.SecondLength());
    std::vector<CMatch> result(a.size());
    int total = 0;
    compare.MaximumMatch(result, table.FirstLength(), total);
    return total;
}
