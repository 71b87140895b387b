// The maximum-match alignment against a plain longest-common-subsequence, and the forward-scan rule of FindChars.
#include "align/CharFind.h"
#include "align/Compare.h"
#include "align/TextMatch.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Textbook LCS length.
template <typename T> int LcsLength(const std::vector<T>& a, const std::vector<T>& b)
{
    // Row 0 and column 0 stand for an empty prefix and stay 0, so the recurrence can read i - 1
    // and j - 1 without a bounds check, and an empty text on either side gives length 0.
    std::vector<std::vector<int>> l(a.size() + 1, std::vector<int>(b.size() + 1, 0));
    // After the inner loop l[i][j] holds the length for the first i elements of a and the first j
    // of b: one more than the diagonal on equal elements, else the better of dropping one element.
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j)
            l[i][j] = a[i - 1] == b[j - 1] ? l[i - 1][j - 1] + 1 : std::max(l[i - 1][j], l[i][j - 1]);
    return l[a.size()][b.size()];
}

std::vector<wchar_t> RandomText(std::mt19937& rng, int maxLen, const wchar_t* alphabet, int alphabetSize)
{
    // Both ends of a uniform_int_distribution are inclusive: length 0 does occur, so empty texts
    // are covered, and alphabetSize - 1 keeps the literal's terminator from being picked.
    std::uniform_int_distribution<int> len(0, maxLen), pick(0, alphabetSize - 1);
    std::vector<wchar_t> out(static_cast<size_t>(len(rng)));
    for (auto& c : out)
        c = alphabet[pick(rng)];
    return out;
}

std::vector<wchar_t> W(const wchar_t* s)
{
    return std::vector<wchar_t>(s, s + std::wcslen(s));
}

// The result list must be a valid alignment: partners strictly increasing, equal characters, scores 100.
void ExpectValidAlignment(const std::vector<wchar_t>& a, const std::vector<wchar_t>& b,
                          const std::vector<CMatch>& result, int total)
{
    // The loop indexes a by positions of result, so the sizes must agree first. A failed ASSERT
    // leaves only this helper; the calling trial goes on.
    ASSERT_EQ(result.size(), a.size());
    // Starting at -1 lets position 0 of b count as a valid first partner.
    int last = -1, aligned = 0;
    for (size_t i = 0; i < result.size(); ++i) {
        if (result[i].index < 0) {
            EXPECT_EQ(result[i].index, -1);
            EXPECT_EQ(result[i].score, 0);
            continue;
        }
        ASSERT_LT(result[i].index, static_cast<int>(b.size()));
        // Strictly greater rules out both a partner used twice and two pairs that cross. Unaligned
        // entries leave last as it is, so the order is checked across gaps.
        EXPECT_GT(result[i].index, last);
        EXPECT_EQ(a[i], b[static_cast<size_t>(result[i].index)]);
        EXPECT_EQ(result[i].score, 100);
        last = result[i].index;
        ++aligned;
    }
    EXPECT_EQ(total, 100 * aligned);
}

} // namespace

TEST(Alignment, MatchCharsAndMaximumMatchEqualTheLongestCommonSubsequence)
{
    // The fixed seed gives the same texts on each run with the same standard library, so a failing
    // trial can be repeated.
    std::mt19937 rng(2026);
    // With only five letters and up to 14 positions, repeats are frequent, which gives many
    // equally long alignments to choose between.
    const wchar_t alphabet[] = L"ABC<0";
    for (int trial = 0; trial < 400; ++trial) {
        std::vector<wchar_t> a = RandomText(rng, 14, alphabet, 5), b = RandomText(rng, 14, alphabet, 5);
        SCOPED_TRACE(std::wstring(a.begin(), a.end()) + L" / " + std::wstring(b.begin(), b.end()));
        std::vector<CMatch> result(3, CMatch{7, 7}); // stale content is replaced
        int total = CTextMatch().MatchChars(a, 0, b, result);
        EXPECT_EQ(total, 100 * LcsLength(a, b));
        ExpectValidAlignment(a, b, result, total);

        // The same through the table and CCompare directly.
        CMatchTable<wchar_t> table(a, b);
        int** rows = nullptr;
        ASSERT_EQ(table.CreateMatchTable(rows), 1);
        CCompare compare(rows, static_cast<int>(a.size()), static_cast<int>(b.size()));
        std::vector<CMatch> direct(a.size());
        // No valid total is negative, so -1 would show if MaximumMatch left the total unwritten.
        int directTotal = -1;
        ASSERT_EQ(compare.MaximumMatch(direct, static_cast<int>(a.size()), directTotal), 1);
        EXPECT_EQ(directTotal, total);
        // Equal totals alone would allow different alignments; comparing the partners also fixes
        // that both routes break ties alike.
        for (size_t i = 0; i < a.size(); ++i)
            EXPECT_EQ(direct[i].index, result[i].index);

        // Removing an element first equals aligning the shortened text.
        if (!a.empty()) {
            // The skip counts from 1, since 0 means no removal. Trial 7 with a text of 5 gives 1 +
            // 7 % 5 = 3, which drops the element at index 2.
            int skip = 1 + trial % static_cast<int>(a.size());
            std::vector<wchar_t> shortened(a);
            shortened.erase(shortened.begin() + (skip - 1));
            std::vector<CMatch> skipped;
            EXPECT_EQ(CTextMatch().MatchChars(a, skip, b, skipped), 100 * LcsLength(shortened, b));
            EXPECT_EQ(skipped.size(), shortened.size());
        }

        // Narrow strings: the pair score is the LCS length.
        std::string na(a.begin(), a.end()), nb(b.begin(), b.end());
        // Match on strings returns the plain length, without the factor 100 that MatchChars
        // applies per aligned character.
        EXPECT_EQ(CMatchTable<std::string>::Match(na, nb),
                  LcsLength(std::vector<char>(na.begin(), na.end()), std::vector<char>(nb.begin(), nb.end())));
    }
}

TEST(Alignment, TieBreaksAndFixedCases)
{
    std::vector<CMatch> r;
    EXPECT_EQ(CTextMatch().MatchChars(W(L"ABC"), 0, W(L"AXC"), r), 200);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].index, 0);
    EXPECT_EQ(r[0].score, 100);
    EXPECT_EQ(r[1].index, -1);
    EXPECT_EQ(r[1].score, 0);
    EXPECT_EQ(r[2].index, 2);

    // Skip 3 drops the X, leaving ABC against ABC: three pairs at 100 each, and a result of three
    // entries rather than four.
    EXPECT_EQ(CTextMatch().MatchChars(W(L"ABXC"), 3, W(L"ABC"), r), 300);
    EXPECT_EQ(r.size(), 3u);

    // AB against BA: only A is aligned, with the A at position 1.
    EXPECT_EQ(CTextMatch().MatchChars(W(L"AB"), 0, W(L"BA"), r), 100);
    EXPECT_EQ(r[0].index, 1);
    EXPECT_EQ(r[1].index, -1);

    // A skip beyond the text removes nothing.
    EXPECT_EQ(CTextMatch().MatchChars(W(L"AB"), 5, W(L"AB"), r), 200);
    // r still holds two entries from the call before, so finding it empty shows that an empty
    // first text clears the list.
    EXPECT_EQ(CTextMatch().MatchChars({}, 0, W(L"AB"), r), 0);
    EXPECT_TRUE(r.empty());

    EXPECT_EQ(CTextMatch().MatchTString(L"", L"ABC"), 0);
    EXPECT_EQ(CTextMatch().MatchTString(L"ABC", L""), 0);
    EXPECT_EQ(CTextMatch().MatchTString(L"JUNE", L"JUNE"), 400);

    std::vector<CStdStr<wchar_t>> a = {L"JAN", L"FEB", L"MAR"}, b = {L"FEB", L"XX", L"MAR", L"JAN"};
    // FEB and MAR keep their order in both lists; JAN comes last in b and would cross them. Each
    // equal string counts 1 here, not 100.
    EXPECT_EQ(CTextMatch().MatchString(a, b), 2);
    // Whole strings either match or not: the two shared letters of AB and ABC earn nothing.
    EXPECT_EQ(CMatchTable<CStdStr<wchar_t>>::Match(L"AB", L"ABC"), 0);
}

TEST(Alignment, RectanglesScoreByVerticalOverlap)
{
    struct Case
    {
        tagRECT a, b;
        int score;
    } cases[] = {
        {{0, 0, 10, 10}, {0, 10, 10, 20}, 0},  // touching along an edge
        {{0, 0, 10, 20}, {3, 5, 6, 15}, 100},  // one inside the other
        {{0, 0, 10, 10}, {0, 5, 10, 25}, 50},  // half of the smaller height
        {{0, 0, 10, 30}, {0, 20, 10, 50}, 33}, // truncated
        {{0, 5, 10, 5}, {0, 0, 10, 10}, 0},    // empty height
        {{0, 0, 10, 10}, {50, 2, 60, 9}, 100}, // horizontal position does not matter
    };
    for (const Case& c : cases)
        EXPECT_EQ(CMatchTable<tagRECT>::Match(c.a, c.b), c.score) << c.a.top << "," << c.b.top;

    // Pairing two columns of line rectangles.
    std::vector<tagRECT> left = {{0, 0, 5, 10}, {0, 20, 5, 30}, {0, 40, 5, 50}};
    std::vector<tagRECT> right = {{9, 22, 15, 31}, {9, 41, 15, 49}};
    CMatchTable<tagRECT> table(left, right);
    int** rows = nullptr;
    table.CreateMatchTable(rows);
    CCompare compare(rows, 3, 2);
    std::vector<CMatch> r(3);
    int total = 0;
    compare.MaximumMatch(r, 3, total);
    EXPECT_EQ(r[0].index, -1);
    EXPECT_EQ(r[1].index, 0);
    EXPECT_EQ(r[1].score, 88); // overlap 8 of the smaller height 9
    EXPECT_EQ(r[2].index, 1);
    // The first left line ends at row 10, above both right ones, and stays unpaired. The second
    // scores 8 * 100 / 9 = 88 truncated, the third covers the full smaller height of 8 for 100,
    // together 188.
    EXPECT_EQ(total, 188);
}

TEST(CharFind, ScansForwardWithoutRetryingTheBreakingCharacter)
{
    struct Case
    {
        const wchar_t* text;
        const wchar_t* pat;
        int start;
        int expected;
    } cases[] = {
        {L"abc-def", L"-", 0, 3}, {L"abc-def", L"-", 4, -1}, {L"ab\\Scd", L"\\S", 0, 2},
        {L"x-1y", L"-1", 0, 1},   {L"aaab", L"aab", 0, -1}, // the breaking 'a' is not a new start
        {L"aab", L"aab", 0, 0},   {L"xaab", L"aab", 0, 1},   {L"abab", L"ab", 1, 2},
        {L"abc", L"abc", -3, 0}, // positions below 0 are skipped
        {L"abc", L"abcd", 0, -1}, {L"", L"a", 0, -1},        {L"aXab", L"ab", 0, 2},
    };
    CCharFind find;
    for (const Case& c : cases) {
        int len = static_cast<int>(std::wcslen(c.text));
        // In aaab the first two letters match aab and the third breaks it. The scan goes on with b
        // after that letter, so it gives -1 where a usual substring search would give 1.
        EXPECT_EQ(find.FindChars(c.text, len, c.pat, static_cast<int>(std::wcslen(c.pat)), c.start), c.expected)
            << c.text << " / " << c.pat;
    }
    // Only the first textLen characters are searched.
    EXPECT_EQ(find.FindChars(L"abc-", 3, L"-", 1, 0), -1);
    // An empty pattern counts as not found, unlike std::wstring::find, which would return the
    // start position.
    EXPECT_EQ(find.FindChars(L"abc", 3, L"", 0, 0), -1);

    // The start position itself is examined, then the scan goes down: the dashes sit at 1 and 3,
    // so a start of 4 finds 3 and a start of 2 finds 1.
    EXPECT_EQ(find.ReverseFindChar(L"a-b-c", L'-', 4), 3);
    EXPECT_EQ(find.ReverseFindChar(L"a-b-c", L'-', 2), 1);
    EXPECT_EQ(find.ReverseFindChar(L"-bc", L'-', 0), 0);
    EXPECT_EQ(find.ReverseFindChar(L"a-c", L'-', 0), -1); // from 0 looks at position 0 only
    EXPECT_EQ(find.ReverseFindChar(L"a-c", L'-', -1), -1);
}
