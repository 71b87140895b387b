/*
 * Corrects the text of recognition units against a list of authority names, alternating between
 * ranking the names and promoting candidates until a name is applied or the score stops changing.
 * A unit's results become CUnitChars, the ranking collects the closest names, and the repair loop
 * works on those characters in place. One entry point first asks whether a longer text looks
 * doubtful and afterwards empties a unit without a bureau ending; the other matches without either
 * test. Both load their list before the walk and store a unit's characters only once its matching
 * is finished.
 */
#include "postprocess/IssueAuthority.h"

#include "postprocess/DictionaryMatch.h"
#include "align/TextMatch.h"

#include <algorithm>

using dictmatch::FirstCandidates;

namespace {

bool EndsWith(const std::vector<wchar_t>& text, const wchar_t* tail)
{
    // The length test comes first, so the iterator below cannot start before the beginning of a
    // shorter text.
    const size_t n = std::wcslen(tail);
    return text.size() >= n && std::equal(text.end() - static_cast<std::ptrdiff_t>(n), text.end(), tail);
}

// Step 4: among the names with rising counts of exactly aligned positions, from the highest count down, the one
// whose positions aligned at the same index exceed the best so far; the first noted name when none does.
const DicEntry& ChooseAmongFound(const std::vector<wchar_t>& text, const DicList& found)
{
    std::vector<size_t> noted;
    std::vector<std::vector<CMatch>> alignments(found.size());
    int bestCount = -1;
    for (size_t f = 0; f < found.size(); ++f) {
        CTextMatch().MatchChars(text, 0, found[f], alignments[f]);
        const int count = static_cast<int>(
            std::count_if(alignments[f].begin(), alignments[f].end(), [](const CMatch& m) { return m.score == 100; }));
        if (count > bestCount) {
            bestCount = count;
            // The first name is noted whatever its count, as bestCount starts at -1; the fallback
            // at the end relies on this and on found not being empty.
            noted.push_back(f);
        }
    }
    int bestSame = 0;
    const DicEntry* chosen = nullptr;
    for (auto it = noted.rbegin(); it != noted.rend(); ++it) {
        const std::vector<CMatch>& a = alignments[*it];
        int same = 0;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].index == static_cast<int>(i))
                ++same;
        // Strictly greater, walking from the highest count down: on a tie the name with more exact
        // characters stays chosen.
        if (same > bestSame) {
            bestSame = same;
            chosen = &found[*it];
        }
    }
    return chosen != nullptr ? *chosen : found[noted.front()];
}

} // namespace

int CIssueAuthority::MatchChars(const std::vector<wchar_t>& text, int skip, const std::vector<wchar_t>& name,
                                std::vector<CMatch>& matches)
{
    return CTextMatch().MatchChars(text, skip, name, matches);
}

bool CIssueAuthority::HasBureauEnding(const std::vector<wchar_t>& text)
{
    return EndsWith(text, L"公安局") || EndsWith(text, L"分局") || EndsWith(text, L"县局");
}

int CIssueAuthority::FindMaxMatchIssueAuthority(const CUnitChars& chars, const DicList& names, DicList& found)
{
    found.clear();
    const int n = static_cast<int>(chars.size());
    if (n < 2)
        return n;
    const std::vector<wchar_t> text = FirstCandidates(chars);
    DicList setAside;
    int bestO = 0, result = 0;
    for (const DicEntry& name : names) {
        const int g = static_cast<int>(name.size());
        const int f = dictmatch::AlignmentScore(text, name);
        const int longer = std::max(n, g);
        // Four parts of up to 100 for a full match: score against both lengths, the two length
        // ratios, and score per character read. With n = g = 8 and f = 700 this gives 87 + 100 +
        // 100 + 87 = 374, so o is 93.
        const int m = 2 * f / (g + n) + 100 * g / longer + 100 * n / longer + f / n;
        const int o = m / 4;
        if (o == 100) {
            found.assign(1, name);
            return f;
        }
        if (m < 200)
            continue;
        if (o > bestO) {
            // The group just displaced is kept and appended after the new best one, so a single
            // best name may still leave several entries in found and send the caller on to the
            // candidates.
            setAside.swap(found);
            found.assign(1, name);
            bestO = o;
            result = f;
        } else if (o == bestO) {
            found.push_back(name);
            result = f;
        }
    }
    found.insert(found.end(), setAside.begin(), setAside.end());
    return result;
}

int CIssueAuthority::MatchIssueAuthority(CUnitChars& chars, const DicList& names)
{
    int previous = 0;
    // Each round promotes one candidate, so the rounds are bounded by the characters' candidates.
    for (size_t round = 0; round <= chars.size() * kQuelbyCandidates; ++round) {
        DicList found;
        const int score = FindMaxMatchIssueAuthority(chars, names, found);
        // An unchanged score means the last promotion brought no gain; the characters then stay as
        // that promotion left them.
        if (score == previous || found.empty())
            return 0;
        if (found.size() == 1) {
            dictmatch::ApplyEntry(chars, found.front());
            return 0;
        }
        if (dictmatch::TryCandidates(chars, found, score, 6)) {
            previous = score;
            continue;
        }
        dictmatch::ApplyEntry(chars, ChooseAmongFound(FirstCandidates(chars), found));
        return 0;
    }
    return 0;
}

bool CIssueAuthority::NeedsMatch(const CUnitChars& chars)
{
    const std::vector<wchar_t> text = FirstCandidates(chars);
    if (!HasBureauEnding(text))
        return true;
    // The ending 县局 itself contains 县, so a text with that ending goes to matching here.
    for (wchar_t c : text)
        if (c == L'县' || c == L'市' || c == L'区' || c == L'旗')
            return true;
    const size_t n = chars.size();
    long widths = 0, gaps = 0;
    for (size_t i = 0; i < n; ++i) {
        widths += chars[i].ch.right - chars[i].ch.left;
        if (i + 1 < n)
            gaps += chars[i + 1].ch.left - chars[i].ch.right;
    }
    // The ending test above has already returned for an empty text, so n is not zero here.
    const double meanWidth = static_cast<double>(widths) / static_cast<double>(n);
    const double meanGap = n > 1 ? static_cast<double>(gaps) / static_cast<double>(n - 1) : 0.0;
    for (size_t i = 0; i + 1 < n; ++i) {
        const double gap = chars[i + 1].ch.left - chars[i].ch.right;
        // Overlapping boxes can make the mean gap zero or negative, hence the guard. Gaps of 4, 4,
        // 4 and 12 have a mean of 6, and 12 exceeds 9, so the text is doubtful even when the
        // characters are wider than 12.
        if (gap > meanWidth || (meanGap > 0 && gap > 1.5 * meanGap))
            return true;
    }
    for (const CUnitChar& c : chars) {
        const int d0 = c.ch.wDistance[0], d1 = c.ch.wDistance[1];
        // The first candidate must be clearly nearer than the second: distances 60 and 80 give a
        // margin of 25 and count as unsure, 50 and 100 give 50 and pass. The test for zero also
        // protects the division.
        if (d1 == 0 || d1 <= d0 || static_cast<int>((1.0 - static_cast<double>(d0) / d1) * 100.0) < 30)
            return true;
    }
    return false;
}

int CIssueAuthority::CheckIssueAuthority(COutPutResult& field, const CStdStr<wchar_t>& path, CFieldDictionaries& dics)
{
    if (dics.LoadIssueAuthorityFile(path) == 0)
        return 0;
    for (CRecogUnit& unit : field.vecRecogUnit) {
        CUnitChars chars = MakeUnitChars(unit.recogInfo.vecResult);
        if (chars.empty())
            return 0;
        if (chars.size() < 5 || NeedsMatch(chars))
            MatchIssueAuthority(chars, dics.IssueAuthorities());
        // Length and ending are tested afresh because matching may have changed both.
        if (chars.size() < 5 || !HasBureauEnding(FirstCandidates(chars)))
            chars.clear();
        StoreUnitChars(unit.recogInfo, chars);
    }
    return 1;
}

int CIssueAuthority::GetMaxMatchAuthority4ITS(COutPutResult& field, const CStdStr<wchar_t>& path,
                                              CFieldDictionaries& dics)
{
    if (dics.LoadCondidateAuthority4ITS(path) == 0)
        return 0;
    for (CRecogUnit& unit : field.vecRecogUnit) {
        CUnitChars chars = MakeUnitChars(unit.recogInfo.vecResult);
        if (chars.size() < 2)
            return static_cast<int>(chars.size());
        MatchIssueAuthority(chars, dics.Authorities4ITS());
        StoreUnitChars(unit.recogInfo, chars);
    }
    return 1;
}
