// Class regular expressions: every construct of the pattern syntax, the rank scores, the shift search and the two
// scalings of one line, and the alignment of several lines to several patterns.
#include "classify/ClassRegex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using libIDCardQuelby::CRegexProcessor;

namespace {

constexpr uint16_t kEmpty = 0xFFFF;

// One recognised character: the given codes as candidates 0, 1, ..., the rest empty.
OCR_RESULT Char(std::initializer_list<uint16_t> codes)
{
    OCR_RESULT r{};
    for (int i = 0; i < 10; ++i) {
        r.wCode[i] = kEmpty;
        r.wDistance[i] = 60000;
    }
    int i = 0;
    for (uint16_t c : codes)
        r.wCode[i++] = c;
    return r;
}

// A line whose best candidates spell text.
std::vector<OCR_RESULT> Line(const std::wstring& text)
{
    std::vector<OCR_RESULT> line;
    for (wchar_t c : text)
        line.push_back(Char({static_cast<uint16_t>(c)}));
    return line;
}

int Score(const std::wstring& pattern, const std::vector<OCR_RESULT>& line, int matchingType = 1)
{
    CRegexProcessor regex;
    regex.SetMatchingType(matchingType);
    return regex.MatchOcrResult(pattern.c_str(), static_cast<int>(pattern.size()), line.data(),
                                static_cast<int>(line.size()));
}

struct LineCase
{
    const wchar_t* pattern;
    const wchar_t* text;
    int expected;
};

} // namespace

TEST(ClassRegex, PatternConstructsAgainstBestCandidates)
{
    const LineCase cases[] = {
        // digits repeated: E = N = 3, 300 of 300
        {L"\\D{3}", L"123", 1000},
        // 3 elements, 2 characters: best 200 -> 200 * 1000 * 500 / (2 * 300 * 200)
        {L"\\D{3}", L"12", 833},
        // 4 elements, 2 characters fitting elements 2 and 3: 200 * 1000 * 600 / 160000
        {L"ab12", L"12", 750},
        {L"A", L"A", 1000},
        {L"A", L"B", 0},
        {L"A", L"a", 0},
        // any supported character: digits, letters and the CJK range, nothing else
        {L".", L"x", 1000},
        {L".", L"7", 1000},
        {L".", L"\u4E2D", 1000},
        {L".", L"<", 0},
        {L".", L"-", 0},
        // sets
        {L"[AB]", L"A", 1000},
        {L"[AB]", L"B", 1000},
        {L"[AB]", L"C", 0},
        {L"[\\D\\U]", L"7", 1000},
        {L"[\\D\\U]", L"Q", 1000},
        {L"[\\D\\U]", L"q", 0},
        {L"[<\\U]", L"<", 1000},
        {L"[A", L"A", 1000},    // a set ends at the pattern's end
        {L"[\\x]", L"x", 1000}, // unknown escape in a set: the character is listed
        {L"[\\]]", L"]", 1000}, // quoted "]" in a set
        // kinds
        {L"\\U\\L", L"Ab", 1000},
        // shifted by one either way only one of the two fits: 100 * 1000 * 400 / (2 * 200 * 200)
        {L"\\U\\L", L"aB", 500},
        // shifts run from -3: the line may start before the pattern or after it
        {L"ab", L"xa", 500},
        {L"ab", L"bx", 500},
        {L"abc", L"xxxab", 533},  // shift 3: 200 * 1000 * 800 / (2 * 300 * 500)
        {L"xxxa", L"abcde", 225}, // shift -3: 100 * 1000 * 900 / (2 * 400 * 500)
        {L"xxxxa", L"abcdef", 0}, // shift -4 is not tried
        {L"\\L", L"z", 1000},
        {L"\\L", L"Z", 0},
        {L"\\S", L"\u4E00", 1000},
        {L"\\S", L"\u9FA5", 1000},
        {L"\\S", L"\u9FA6", 0},
        {L"\\T", L"\u4DFF", 0},
        {L"\\T", L"\u6F22", 1000},
        {L"\\S", L"a", 0},
        {L"\\D", L"/", 0},
        {L"\\D", L":", 0},
        // quoted special characters are listed characters
        {L"\\[", L"[", 1000},
        {L"\\[", L"a", 0},
        {L"\\*", L"*", 1000},
        {L"\\+", L"+", 1000},
        {L"\\.", L".", 1000},
        {L"\\.", L"a", 0}, // a quoted dot is not the any-character element
        {L"\\?", L"?", 1000},
        {L"\\\\", L"\\", 1000},
        {L"\\]", L"]", 1000},
        {L"\\{", L"{", 1000},
        {L"\\}", L"}", 1000},
        // a backslash before another character is dropped and the character read as plain
        {L"\\x", L"x", 1000},
        {L"\\x", L"\\", 0},
        {L"a\\", L"a", 1000}, // a trailing backslash adds nothing
        // repeats
        {L"a{1x2}", L"aaaaaaaaaaaa", 1000}, // other characters in braces are skipped: 12
        {L"a{1x2}", L"aaa", 625},           // 300 * 1000 * 1500 / (2 * 1200 * 300)
        {L"a{3", L"aaa", 1000},             // braces end at the pattern's end
        // a count of 0 lets the element take in the next step: one element accepting a or b
        {L"a{0}b", L"b", 1000},
        {L"a{}b", L"a", 1000},
        {L"ab", L"b", 750}, // the same without the 0: two elements
        // an element ending the pattern with a count of 0 is dropped
        {L"ab{0}", L"a", 1000},
        // braces opening an element give elements that accept nothing: 100 * 1000 * 400 / (2 * 300 * 100)
        {L"{2}a", L"a", 666},
        {L"{2}a", L"x", 0},
    };
    for (const LineCase& c : cases)
        EXPECT_EQ(Score(c.pattern, Line(c.text)), c.expected)
            << "pattern " << testing::PrintToString(c.pattern) << " text " << testing::PrintToString(c.text);
}

TEST(ClassRegex, CandidateRanksScoreDownToRankFour)
{
    struct RankCase
    {
        int rank;
        int expected;
    };
    // One digit element against one character whose only digit is at the given rank.
    const RankCase cases[] = {{0, 1000}, {1, 800}, {2, 600}, {3, 400}, {4, 200}, {5, 0}, {9, 0}};
    for (const RankCase& c : cases) {
        OCR_RESULT ch = Char({});
        for (int i = 0; i < 10; ++i)
            ch.wCode[i] = static_cast<uint16_t>('a' + i);
        ch.wCode[c.rank] = '5';
        EXPECT_EQ(Score(L"\\D", {ch}), c.expected) << "rank " << c.rank;
    }

    // Three digits that are only the second candidates: 80 each.
    std::vector<OCR_RESULT> line = {Char({'l', '1'}), Char({'Z', '2'}), Char({'B', '3'})};
    EXPECT_EQ(Score(L"\\D{3}", line), 800);
    // The first candidate that fits any active kind decides, whatever the kind order.
    EXPECT_EQ(Score(L"[\\DZ]", {Char({'Z', '2'})}), 1000);
    // Empty candidates fit nothing.
    EXPECT_EQ(Score(L".", {Char({})}), 0);
}

TEST(ClassRegex, PatternOnlyScaling)
{
    // Matching type 0 scales by the pattern alone: 200 * 1000 / 300.
    EXPECT_EQ(Score(L"\\D{3}", Line(L"12"), 0), 666);
    EXPECT_EQ(Score(L"\\D{2}", Line(L"123"), 0), 1000);
    EXPECT_EQ(Score(L"\\D{3}", Line(L"123"), 0), 1000);
}

TEST(ClassRegex, EmptyInputsScoreZero)
{
    CRegexProcessor regex;
    const std::vector<OCR_RESULT> line = Line(L"12");
    EXPECT_EQ(regex.MatchOcrResult(nullptr, 3, line.data(), 2), 0);
    EXPECT_EQ(regex.MatchOcrResult(L"\\D", 0, line.data(), 2), 0);
    EXPECT_EQ(regex.MatchOcrResult(L"\\D", -1, line.data(), 2), 0);
    EXPECT_EQ(regex.MatchOcrResult(L"\\D", 2, nullptr, 2), 0);
    EXPECT_EQ(regex.MatchOcrResult(L"\\D", 2, line.data(), 0), 0);
    EXPECT_EQ(regex.MatchOcrResult(L"\\D", 2, line.data(), -4), 0);
    // A pattern that compiles to nothing scores 0 against any line.
    EXPECT_EQ(Score(L"a{0}", line), 0);
    EXPECT_EQ(Score(L"{}", line), 0);
}

TEST(ClassRegex, HugeRepeatCountsStayBounded)
{
    // A count far beyond any line is held at 1000 copies: 100 * 1000 * 100100 / (2 * 100000 * 100).
    EXPECT_EQ(Score(L"a{99999999999999999999}", Line(L"a")), 500);
    EXPECT_EQ(Score(L"a{1000}", Line(L"a")), 500);
    // So is the compiled pattern as a whole: 1000 elements, however many the text asks for.
    std::wstring many;
    for (int i = 0; i < 5000; ++i)
        many += L"a{1000}";
    EXPECT_EQ(Score(many, Line(L"a")), 500);
    EXPECT_EQ(Score(std::wstring(200000, L'a'), Line(L"a")), 500);
}

TEST(ClassRegex, LinesAlignToPatternsInOrder)
{
    const std::vector<std::wstring> patterns = {L"\\D{3}", L"\\U{2}"};
    std::vector<OCR_RESULT> digits = Line(L"123");
    std::vector<OCR_RESULT> letters = Line(L"AB");

    {
        // Both lines in pattern order: each pattern takes its line.
        CRegexProcessor regex;
        std::vector<OCR_RESULT*> lines = {digits.data(), letters.data()};
        std::vector<int> counts = {3, 2};
        int matched = -1;
        std::vector<CRegexProcessor::MatchResultElem> results;
        EXPECT_DOUBLE_EQ(regex.Match(patterns, lines, counts, matched, results), 1000.0);
        EXPECT_EQ(matched, 2);
        ASSERT_EQ(results.size(), 2u);
        EXPECT_EQ(results[0].nLineIndex, 0);
        EXPECT_DOUBLE_EQ(results[0].dScore, 1000.0);
        EXPECT_EQ(results[1].nLineIndex, 1);
        EXPECT_DOUBLE_EQ(results[1].dScore, 1000.0);
    }
    {
        // Lines in the other order: the alignment keeps the order, so only one pattern gets its line.
        CRegexProcessor regex;
        std::vector<OCR_RESULT*> lines = {letters.data(), digits.data()};
        std::vector<int> counts = {2, 3};
        int matched = -1;
        std::vector<CRegexProcessor::MatchResultElem> results;
        EXPECT_DOUBLE_EQ(regex.Match(patterns, lines, counts, matched, results), 500.0);
        EXPECT_EQ(matched, 1);
        ASSERT_EQ(results.size(), 2u);
        EXPECT_EQ(results[0].nLineIndex, -1);
        EXPECT_DOUBLE_EQ(results[0].dScore, 0.0);
        EXPECT_EQ(results[1].nLineIndex, 0);
        EXPECT_DOUBLE_EQ(results[1].dScore, 1000.0);
    }
    {
        // A line between two fitting ones is skipped.
        CRegexProcessor regex;
        std::vector<OCR_RESULT> noise = Line(L"\u4E2D\u6587");
        std::vector<OCR_RESULT*> lines = {digits.data(), noise.data(), letters.data()};
        std::vector<int> counts = {3, 2, 2};
        int matched = 0;
        std::vector<CRegexProcessor::MatchResultElem> results;
        EXPECT_DOUBLE_EQ(regex.Match(patterns, lines, counts, matched, results), 1000.0);
        EXPECT_EQ(matched, 2);
        EXPECT_EQ(results[0].nLineIndex, 0);
        EXPECT_EQ(results[1].nLineIndex, 2);
    }
}

TEST(ClassRegex, EqualLinesGoToTheLaterLine)
{
    // Two equally fitting lines: the alignment found first while filling from the end takes the later line.
    CRegexProcessor regex;
    std::vector<OCR_RESULT> a = Line(L"123");
    std::vector<OCR_RESULT> b = Line(L"123");
    int matched = 0;
    std::vector<CRegexProcessor::MatchResultElem> results;
    EXPECT_DOUBLE_EQ(regex.Match({L"\\D{3}"}, {a.data(), b.data()}, {3, 3}, matched, results), 1000.0);
    EXPECT_EQ(matched, 1);
    EXPECT_EQ(results[0].nLineIndex, 1);
}

TEST(ClassRegex, MatchWithoutPatternsOrLinesLeavesResults)
{
    CRegexProcessor regex;
    std::vector<OCR_RESULT> digits = Line(L"123");
    std::vector<OCR_RESULT*> lines = {digits.data()};
    std::vector<int> counts = {3};
    int matched = 7;
    std::vector<CRegexProcessor::MatchResultElem> results(1);
    results[0].nLineIndex = 5;

    EXPECT_DOUBLE_EQ(regex.Match({}, lines, counts, matched, results), 0.0);
    EXPECT_DOUBLE_EQ(regex.Match({L"\\D"}, {}, {}, matched, results), 0.0);
    EXPECT_EQ(matched, 7);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].nLineIndex, 5);

    // A count list shorter than the line list reads the lines without a count as empty.
    EXPECT_DOUBLE_EQ(regex.Match({L"\\D{3}"}, lines, {}, matched, results), 0.0);
    EXPECT_EQ(matched, 0);
    // A null line scores 0.
    EXPECT_DOUBLE_EQ(regex.Match({L"\\D{3}"}, {nullptr}, {3}, matched, results), 0.0);
}
