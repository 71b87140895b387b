// CRegexProcessor: scores how well recognised text lines agree with the text-line patterns of a document class.
// A pattern is a small regular expression over character kinds:
//   c        the character itself            .      any supported character
//   [..]     a set of listed characters and escaped kinds
//   \D \U \L digit, upper-case, lower-case   \S \T  simplified, traditional Chinese (U+4E00..U+9FA5)
//   \* \+ \. \? \[ \\ \] \{ \}  that character itself; a backslash before anything else is dropped
//   {n}      after an element: n copies of it; {0} or {} lets the element absorb the next step as well
// A recognised line is a run of OCR_RESULT records with ten candidates each; an element scores 100, 80, 60, 40 or 20
// by the rank (0 to 4) of the first candidate that fits it. Lines are aligned to patterns by dynamic programming.
#pragma once

#include "engine/QuelbyTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace libIDCardQuelby {

class CRegexProcessor
{
public:
    // One character kind of a pattern element.
    struct RegexElem
    {
        // 0 listed characters, 1 digit, 2 upper-case, 3 lower-case, 4 simplified Chinese, 5 traditional Chinese,
        // 6 any supported character.
        int32_t nType = 0;
        std::vector<uint32_t> vecChars;
        int32_t nActive = 0;
    };

    // The OCR line matched to one pattern line: its index (-1 when none) and its score.
    struct MatchResultElem
    {
        int32_t nLineIndex = -1;
        double dScore = 0.0;
    };

    static constexpr int kKindCount = 7;

    CRegexProcessor();

    // 1 scores a line by the mean of its coverage of the pattern and of the line; 0 by the pattern only.
    void SetMatchingType(int type) { m_nMatchingType = type; }

    // lines[i] holds counts[i] characters. Returns the average pattern-line score (0 to 1000) of the best
    // alignment; matched counts the pattern lines that got a line, results[r] tells which line and its score.
    double Match(std::vector<std::wstring> const& patterns, std::vector<OCR_RESULT*> const& lines,
                 std::vector<int> const& counts, int& matched, std::vector<MatchResultElem>& results);

    // Score (0 to 1000) of one pattern line against one OCR line.
    int MatchOcrResult(const wchar_t* pattern, int patternLength, const OCR_RESULT* chars, int charCount);

    // Character kinds, tested on a 16-bit candidate code.
    static bool IsDigital(uint32_t code);
    static bool IsUpperLetters(uint32_t code);
    static bool IsLowerLetters(uint32_t code);
    static bool IsSimplifiedChinese(uint32_t code);
    static bool IsTraditinalChinese(uint32_t code);
    static bool IsSpcifiedCharset(uint32_t code, std::vector<uint32_t> const& chars);
    static bool InSupportCharset(uint32_t code);

private:
    using PatternElem = std::vector<RegexElem>;

    void PrepareMatch(const wchar_t* pattern, int patternLength, const OCR_RESULT* chars, int charCount);
    void AnalyzePattern(std::vector<PatternElem>& compiled);
    void BuildElem();
    void BuildCharset();
    void BuildBackref();
    void BuildRepeat();
    int MatchPattern(std::vector<PatternElem> const& compiled);
    static int MatchElem(PatternElem const& elem, const OCR_RESULT& ch);
    void ResetElem();

    uint32_t m_nPatternLength = 0;
    uint32_t m_nPos = 0;
    uint32_t m_nOcrCount = 0;
    int32_t m_nRepeat = 0;
    int32_t m_nMatchingType = 1;
    const wchar_t* m_pPattern = nullptr;
    const OCR_RESULT* m_pOcr = nullptr;
    PatternElem m_curElem;
};

} // namespace libIDCardQuelby
