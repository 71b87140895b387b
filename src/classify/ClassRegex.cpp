#include "classify/ClassRegex.h"

#include <algorithm>
#include <cstdlib>

namespace libIDCardQuelby {

namespace {

// Score of a fitting candidate by its rank; ranks 5 to 9 are not looked at.
constexpr int kRankScores[] = {100, 80, 60, 40, 20};
constexpr int kRanksLooked = 5;

// Upper bound of a repeat count and of a compiled pattern: a pattern line is compared with one recognised line of
// a document, so more elements only cost memory and time (without a bound a hostile classifier file exhausts
// memory).
constexpr int kMaxRepeat = 1000;
constexpr size_t kMaxElements = 1000;

enum Kind { kListed = 0, kDigit = 1, kUpper = 2, kLower = 3, kSimplified = 4, kTraditional = 5, kAny = 6 };

} // namespace

CRegexProcessor::CRegexProcessor()
{
    ResetElem();
}

bool CRegexProcessor::IsDigital(uint32_t code)
{
    return code >= '0' && code <= '9';
}

bool CRegexProcessor::IsUpperLetters(uint32_t code)
{
    return code >= 'A' && code <= 'Z';
}

bool CRegexProcessor::IsLowerLetters(uint32_t code)
{
    return code >= 'a' && code <= 'z';
}

bool CRegexProcessor::IsSimplifiedChinese(uint32_t code)
{
    return code >= 0x4E00 && code <= 0x9FA5;
}

bool CRegexProcessor::IsTraditinalChinese(uint32_t code)
{
    return code >= 0x4E00 && code <= 0x9FA5;
}

bool CRegexProcessor::IsSpcifiedCharset(uint32_t code, std::vector<uint32_t> const& chars)
{
    return std::find(chars.begin(), chars.end(), code) != chars.end();
}

bool CRegexProcessor::InSupportCharset(uint32_t code)
{
    return IsDigital(code) || IsUpperLetters(code) || IsLowerLetters(code) || IsSimplifiedChinese(code);
}

// The seven kinds of the element being built, all inactive and without listed characters, and no repeat count.
void CRegexProcessor::ResetElem()
{
    m_curElem.assign(kKindCount, RegexElem());
    for (int k = 0; k < kKindCount; ++k)
        m_curElem[static_cast<size_t>(k)].nType = k;
    m_nRepeat = 0;
}

void CRegexProcessor::PrepareMatch(const wchar_t* pattern, int patternLength, const OCR_RESULT* chars, int charCount)
{
    m_pPattern = pattern;
    m_nPatternLength = patternLength > 0 ? static_cast<uint32_t>(patternLength) : 0;
    m_pOcr = chars;
    m_nOcrCount = charCount > 0 ? static_cast<uint32_t>(charCount) : 0;
    m_nPos = 0;
}

// Compiles the prepared pattern: each element built is appended as many times as its repeat count (up to
// kMaxElements in all).
void CRegexProcessor::AnalyzePattern(std::vector<PatternElem>& compiled)
{
    compiled.clear();
    while (m_nPos < m_nPatternLength && compiled.size() < kMaxElements) {
        BuildElem();
        for (int i = 0; i < m_nRepeat && compiled.size() < kMaxElements; ++i)
            compiled.push_back(m_curElem);
    }
}

// Builds one element: steps are taken while the repeat count is 0, so an element with the count 0 takes in the
// following steps as well.
void CRegexProcessor::BuildElem()
{
    ResetElem();
    while (m_nRepeat == 0 && m_nPos < m_nPatternLength) {
        const uint32_t c = static_cast<uint32_t>(m_pPattern[m_nPos]);
        switch (c) {
        case '[':
            BuildCharset();
            BuildRepeat();
            break;
        case '\\':
            BuildBackref();
            BuildRepeat();
            break;
        case '.':
            m_curElem[kAny].nActive = 1;
            m_nRepeat = 1;
            ++m_nPos;
            BuildRepeat();
            break;
        case '{':
            BuildRepeat();
            break;
        default:
            m_curElem[kListed].vecChars.push_back(c);
            m_curElem[kListed].nActive = 1;
            m_nRepeat = 1;
            ++m_nPos;
            BuildRepeat();
            break;
        }
    }
}

// At "{": the decimal digits up to "}" (other characters skipped) become the repeat count, 0 without digits.
void CRegexProcessor::BuildRepeat()
{
    if (m_nPos >= m_nPatternLength || m_pPattern[m_nPos] != L'{')
        return;
    ++m_nPos;
    int value = 0;
    while (m_nPos < m_nPatternLength && m_pPattern[m_nPos] != L'}') {
        const wchar_t c = m_pPattern[m_nPos];
        if (c >= L'0' && c <= L'9')
            value = std::min(value * 10 + static_cast<int>(c - L'0'), kMaxRepeat);
        ++m_nPos;
    }
    if (m_nPos < m_nPatternLength)
        ++m_nPos; // past "}"
    m_nRepeat = value;
}

// At a backslash: a known escape activates its kind (a quoted character becomes a listed one) and gives the
// repeat count 1; otherwise only the backslash is consumed.
void CRegexProcessor::BuildBackref()
{
    ++m_nPos;
    if (m_nPos >= m_nPatternLength)
        return;
    const wchar_t c = m_pPattern[m_nPos];
    int kind = -1;
    switch (c) {
    case L'D':
        kind = kDigit;
        break;
    case L'U':
        kind = kUpper;
        break;
    case L'L':
        kind = kLower;
        break;
    case L'S':
        kind = kSimplified;
        break;
    case L'T':
        kind = kTraditional;
        break;
    case L'*':
    case L'+':
    case L'.':
    case L'?':
    case L'[':
    case L'\\':
    case L']':
    case L'{':
    case L'}':
        kind = kListed;
        m_curElem[kListed].vecChars.push_back(static_cast<uint32_t>(c));
        break;
    default:
        return;
    }
    m_curElem[static_cast<size_t>(kind)].nActive = 1;
    ++m_nPos;
    m_nRepeat = 1;
}

// At "[": plain characters are listed, escapes activate their kinds, up to "]" or the pattern's end.
void CRegexProcessor::BuildCharset()
{
    ++m_nPos;
    while (m_nPos < m_nPatternLength && m_pPattern[m_nPos] != L']') {
        if (m_pPattern[m_nPos] == L'\\') {
            BuildBackref();
        } else {
            m_curElem[kListed].vecChars.push_back(static_cast<uint32_t>(m_pPattern[m_nPos]));
            m_curElem[kListed].nActive = 1;
            m_nRepeat = 1;
            ++m_nPos;
        }
    }
    if (m_nPos < m_nPatternLength)
        ++m_nPos; // past "]"
}

// Score of one character against one element: the first of candidate ranks 0 to 4 that fits an active kind.
int CRegexProcessor::MatchElem(PatternElem const& elem, const OCR_RESULT& ch)
{
    for (int rank = 0; rank < kRanksLooked; ++rank) {
        const uint32_t code = ch.wCode[rank];
        for (const RegexElem& kind : elem) {
            if (kind.nActive <= 0)
                continue;
            bool fits = false;
            switch (kind.nType) {
            case kListed:
                fits = IsSpcifiedCharset(code, kind.vecChars);
                break;
            case kDigit:
                fits = IsDigital(code);
                break;
            case kUpper:
                fits = IsUpperLetters(code);
                break;
            case kLower:
                fits = IsLowerLetters(code);
                break;
            case kSimplified:
                fits = IsSimplifiedChinese(code);
                break;
            case kTraditional:
                fits = IsTraditinalChinese(code);
                break;
            case kAny:
                fits = InSupportCharset(code);
                break;
            default:
                break;
            }
            if (fits)
                return kRankScores[rank];
        }
    }
    return 0;
}

// Best sum of element scores over the shifts of the shorter of pattern and line along the longer, scaled to
// 0..1000 by the matching type: type 1 gives 1000 x the mean of best / (100 N) and best / (100 E), type 0
// 1000 x best / (100 E).
int CRegexProcessor::MatchPattern(std::vector<PatternElem> const& compiled)
{
    const int64_t e = static_cast<int64_t>(compiled.size());
    const int64_t n = m_pOcr ? static_cast<int64_t>(m_nOcrCount) : 0;
    const int64_t common = std::min(e, n);
    const int64_t limit = std::min(100 * e, 100 * n);
    int64_t best = 0;
    const int64_t lastShift = std::llabs(e - n) + 3;
    for (int64_t s = -3; s <= lastShift; ++s) {
        int64_t sum = 0;
        for (int64_t j = 0; j < common; ++j) {
            const int64_t k = s + j;
            if (e < n) {
                if (k >= 0 && k < n)
                    sum += MatchElem(compiled[static_cast<size_t>(j)], m_pOcr[k]);
            } else if (k >= 0 && k < e) {
                sum += MatchElem(compiled[static_cast<size_t>(k)], m_pOcr[j]);
            }
        }
        best = std::max(best, sum);
        if (best >= limit)
            break;
    }

    // Scaled exactly in 64-bit integers: single precision truncates a full match of a long line to 999.
    if (m_nMatchingType == 1) {
        if (e > 0 && n > 0)
            return static_cast<int>(best * 1000 * (100 * e + 100 * n) / (2 * 100 * e * 100 * n));
        return 0;
    }
    if (e == 0)
        return 0;
    return static_cast<int>(best * 1000 / (100 * e));
}

int CRegexProcessor::MatchOcrResult(const wchar_t* pattern, int patternLength, const OCR_RESULT* chars, int charCount)
{
    if (charCount <= 0 || !chars || patternLength <= 0 || !pattern)
        return 0;
    PrepareMatch(pattern, patternLength, chars, charCount);
    std::vector<PatternElem> compiled;
    AnalyzePattern(compiled);
    return MatchPattern(compiled);
}

// Aligns the lines to the patterns, both in order, by dynamic programming over the table of pattern-line scores,
// and answers the best alignment's total divided by the number of patterns.
double CRegexProcessor::Match(std::vector<std::wstring> const& patterns, std::vector<OCR_RESULT*> const& lines,
                              std::vector<int> const& counts, int& matched, std::vector<MatchResultElem>& results)
{
    const size_t p = patterns.size();
    const size_t l = lines.size();
    if (p < 1 || l < 1)
        return 0.0;

    results.assign(p, MatchResultElem());
    const size_t w = l + 1;
    std::vector<double> score((p + 1) * w, 0.0);
    std::vector<int> steps((p + 1) * w, 0);
    auto at = [w](size_t r, size_t j) { return r * w + j; };

    size_t bestR = 0;
    size_t bestJ = 0;
    double bestValue = 0.0;
    int bestSteps = static_cast<int>(std::max(p, l));
    for (size_t r = p; r-- > 0;) {
        for (size_t j = l; j-- > 0;) {
            const int count = j < counts.size() ? counts[j] : 0;
            const std::wstring& pattern = patterns[r];
            const int u = MatchOcrResult(
                pattern.c_str(), static_cast<int>(std::min<size_t>(pattern.size(), 0x7FFFFFFF)), lines[j], count);
            const double diag = score[at(r + 1, j + 1)] + u;
            const double right = score[at(r, j + 1)];
            const double down = score[at(r + 1, j)];
            if (right < diag && down < diag) {
                score[at(r, j)] = diag;
                steps[at(r, j)] = steps[at(r + 1, j + 1)] + 1;
            } else if (right < down) {
                score[at(r, j)] = down;
                steps[at(r, j)] = steps[at(r + 1, j)] + 1;
            } else {
                score[at(r, j)] = right;
                steps[at(r, j)] = steps[at(r, j + 1)];
            }
            const double value = score[at(r, j)];
            if (value > bestValue) {
                bestR = r;
                bestJ = j;
                bestValue = value;
                bestSteps = steps[at(r, j)];
            }
            if (std::abs(value - bestValue) < 0.000001 && steps[at(r, j)] < bestSteps) {
                bestR = r;
                bestJ = j;
                bestValue = value;
                bestSteps = steps[at(r, j)];
            }
        }
    }

    matched = 0;
    size_t r = bestR;
    size_t j = bestJ;
    while (r < p && j < l && steps[at(r, j)] != 0) {
        const double here = score[at(r, j)];
        if (here > score[at(r, j + 1)] && here > score[at(r + 1, j)]) {
            results[r].nLineIndex = static_cast<int32_t>(j);
            results[r].dScore = here - score[at(r + 1, j + 1)];
            ++matched;
            ++r;
            ++j;
        } else if (score[at(r, j + 1)] > score[at(r + 1, j)]) {
            ++j;
        } else {
            ++r;
        }
    }
    return bestValue / static_cast<double>(p);
}

} // namespace libIDCardQuelby
