// The merge-rule interpreter: references, the shared routines and one table per text operation.
#include "MergeFixture.h"
#include "TemplateFixture.h"
#include "postprocess/OutputOptimizationProcess.h"

#include <gtest/gtest.h>

#include <clocale>
#include <random>

using namespace fixture;

namespace {

// Runs each rule on a template whose field 1 holds s and field 2 holds d.
void RunCases(const std::vector<OpCase>& cases)
{
    // Each case gets its own template and merge object, so nothing carries over between rows. The
    // vector counts from 0 while the rule's unit index counts from 1: field 1 is entry 0.
    for (const OpCase& c : cases) {
        CIDCardTemplate t = Template(1, {Field(1), Field(2)}, {});
        t.vecOutPutResult[0].strResult = c.s;
        t.vecOutPutResult[1].strResult = c.d;
        t.vecMergeUnit = {c.rule};
        COutputOptimizationProcess merge;
        // The result is 1 even for rows whose rule changes neither text, so only the two text
        // checks below show whether a rule acted.
        EXPECT_EQ(merge.MergeProcess(&t, L"/x/"), 1);
        EXPECT_EQ(t.vecOutPutResult[0].strResult, c.s2) << c.what;
        EXPECT_EQ(t.vecOutPutResult[1].strResult, c.d2) << c.what;
    }
}

// Plain dynamic-programming edit distance.
size_t Levenshtein(const std::wstring& a, const std::wstring& b)
{
    // d[i][j] is the distance between the first i characters of a and the first j of b. The extra
    // row and column stand for the empty prefix, so empty strings need no special case.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    // Each cell takes the cheapest of a deletion, an insertion and a substitution, which is free
    // when the characters agree. The three neighbours must be filled first, hence the ascending
    // loops. ABC against ABD gives 1.
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j)
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
    return d[a.size()][b.size()];
}

} // namespace

TEST(MergeRules, ReferencesAndOrder)
{
    CIDCardTemplate t = Template(1, {Field(1), Field(2)}, {});
    t.vecOutPutResult[0].strResult = L"one";
    t.vecOutPutResult[1].strResult = L"two";
    CRecogUnit unit = TextUnit(7, L"unit");
    unit.strRecogResult = L"unit";
    t.vecAllRecogUnit = {unit};
    // Copies field 1 into recognition unit 7, since destination type 2 selects vecAllRecogUnit
    // rather than an output field.
    CMergeUnit toUnit = Rule(1);
    toUnit.nDestUnitIndex = 7;
    toUnit.nDestUnitType = 2;
    // Appends unit 7 to field 2. It must run after toUnit: it then reads "one" instead of "unit".
    CMergeUnit fromUnit = Rule(2, L"", L"", -1);
    fromUnit.nSrcUnitIndex = 7;
    fromUnit.nSrcUnitType = 2;
    CMergeUnit missing = Rule(1);
    missing.nSrcUnitIndex = 9;
    CMergeUnit badType = Rule(1);
    badType.nSrcUnitType = 3;
    // Field 2 goes from "two" to "twoone" by fromUnit, then rule 21 puts "!" at position 0. The
    // rules between toUnit and fromUnit must leave it alone: if badType copied field 1, the end
    // would be "!oneone".
    t.vecMergeUnit = {toUnit, Rule(34), Rule(42), Rule(0), Rule(3), missing, badType, fromUnit, Rule(21, L"!", L"", 0)};
    COutputOptimizationProcess merge;
    EXPECT_EQ(merge.MergeProcess(&t, L"/x/"), 1);
    // A type-2 destination leaves the output fields; a later rule reading that unit sees the change.
    EXPECT_EQ(t.vecAllRecogUnit[0].strRecogResult, L"one");
    EXPECT_EQ(t.vecOutPutResult[0].strResult, L"one");
    EXPECT_EQ(t.vecOutPutResult[1].strResult, L"!twoone");
    // Run singly, these rules answer 0, yet the same rules inside the list above neither stopped
    // the run nor changed its result of 1.
    EXPECT_EQ(merge.MergeUnitProcess(Rule(34), L"/x/"), 0);
    EXPECT_EQ(merge.MergeUnitProcess(missing, L"/x/"), 0);
    EXPECT_EQ(merge.MergeProcess(nullptr, L"/x/"), 0);
}

TEST(MergeRules, SimilarityAgreesWithLevenshtein)
{
    // The fixed seed makes the engine give the same numbers on each run, so a failing pair can be
    // reproduced.
    std::mt19937 rng(1505);
    // So few letters make matches frequent between short random strings, and one letter lies
    // outside ASCII.
    const std::wstring alphabet = L"ABC中";
    for (int i = 0; i < 300; ++i) {
        std::wstring a, b;
        // The length is drawn once, in the loop's initialiser, and runs from 0 to 6, so empty
        // strings are covered too.
        for (size_t n = rng() % 7; n > 0; --n)
            a += alphabet[rng() % alphabet.size()];
        for (size_t n = rng() % 7; n > 0; --n)
            b += alphabet[rng() % alphabet.size()];
        // An empty side counts as similarity 0, even when both are empty, which also avoids
        // dividing by zero. Otherwise one edit in three characters gives 1 - 1/3.
        const double expected =
            a.empty() || b.empty() ? 0.0 : 1.0 - double(Levenshtein(a, b)) / double(std::max(a.size(), b.size()));
        EXPECT_DOUBLE_EQ(COutputOptimizationProcess::CalSimilarityOnTwoString(a, b), expected);
    }
    EXPECT_DOUBLE_EQ(COutputOptimizationProcess::CalSimilarityOnTwoString(L"AB", L"AB"), 1.0);
    EXPECT_DOUBLE_EQ(COutputOptimizationProcess::CalSimilarityOnTwoString(L"AB", L"CD"), 0.0);
}

TEST(MergeRules, MaxMatchPosition)
{
    // Starts at a value no match count can have, so the first check proves that the call writes
    // it.
    int count = -1;
    EXPECT_EQ(COutputOptimizationProcess::GetMaxMatchPos(L"BC", L"ABCD", count), 1);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(COutputOptimizationProcess::GetMaxMatchPos(L"ABCD", L"XXCD", count), 0);
    EXPECT_EQ(count, 2);
    // Position 0 is also the answer when nothing matches, so a caller must read the count to tell
    // this from a match at the start. Only an empty first text gives -1.
    EXPECT_EQ(COutputOptimizationProcess::GetMaxMatchPos(L"ZZ", L"ABCD", count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(COutputOptimizationProcess::GetMaxMatchPos(L"", L"ABCD", count), -1);
}

TEST(MergeRules, CopyAndInsert)
{
    // Position -1 appends for rules 2 and 4 but empties the destination for 21 and 22. At or past
    // the end the rules differ as well: 2 inserts nothing at the length, 21 appends. Rule 22
    // counts from the end, so 1 in "abcd" lands before the d.
    RunCases({
        {"1 copies", Rule(1), L"abc", L"x", L"abc", L"abc"},
        {"2 appends at -1", Rule(2, L"", L"", -1), L"ab", L"xy", L"ab", L"xyab"},
        {"2 inserts inside", Rule(2, L"", L"", 1), L"ab", L"xy", L"ab", L"xaby"},
        {"2 at the length inserts nothing", Rule(2, L"", L"", 2), L"ab", L"xy", L"ab", L"xy"},
        {"4 inserts and repeats on the source", Rule(4, L"-", L"", 1, 1, 1), L"ab", L"xy", L"a-b", L"x-y"},
        {"4 without synchronous", Rule(4, L"-", L"", -1), L"ab", L"xy", L"ab", L"xy-"},
        {"21 from the start", Rule(21, L"-", L"", 2), L"", L"abcd", L"", L"ab-cd"},
        {"21 beyond the end", Rule(21, L"-", L"", 9), L"", L"ab", L"", L"ab-"},
        {"21 at -1 empties", Rule(21, L"-", L"", -1), L"", L"abcd", L"", L""},
        {"22 from the end", Rule(22, L"-", L"", 1), L"", L"abcd", L"", L"abc-d"},
        {"22 at -1 empties", Rule(22, L"-", L"", -1), L"", L"abcd", L"", L""},
    });
}

TEST(MergeRules, ConditionalReplace)
{
    // In rule 6 "$" separates the alternatives. With an empty strSrc they are compared with the
    // source: ABD shares two of three characters with ABC and wins, while a threshold of 200 is
    // out of reach. With a strSrc found in the source they are compared with the destination,
    // which is emptied when none fits. Rule 7 with a position replaces only a match starting
    // strictly before it: b at 1 passes for 3, not for 1.
    RunCases({
        {"5 source holds the text", Rule(5, L"X", L"new"), L"aXb", L"old", L"aXb", L"new"},
        {"5 source lacks it", Rule(5, L"X", L"new"), L"ab", L"old", L"ab", L"old"},
        {"5 meet 0 and lacking", Rule(5, L"X", L"new", 0, 0, 1), L"ab", L"old", L"new", L"new"},
        {"6 no alternatives", Rule(6, L"", L"ABC"), L"ABC", L"old", L"ABC", L"old"},
        {"6 best alternative", Rule(6, L"", L"XYZ$ABD$QQ"), L"ABC", L"old", L"ABC", L"ABD"},
        {"6 best below the threshold kept", Rule(6, L"", L"XYZ$ABD", 200), L"ABC", L"old", L"ABC", L"old"},
        {"6 meet 0 takes the last", Rule(6, L"", L"XYZ$QQ", 0, 0), L"ABC", L"old", L"ABC", L"QQ"},
        {"6 dollar first keeps the others", Rule(6, L"", L"$ABD$XYZ"), L"ABC", L"old", L"ABC", L"ABD"},
        {"6 by the destination", Rule(6, L"k", L"AXB$MNO"), L"key", L"AB", L"key", L"AXB"},
        {"6 by the destination, no match", Rule(6, L"k", L"XY$MN"), L"key", L"AB", L"key", L""},
        {"7 every occurrence", Rule(7, L"a", L"XY", -1, 1, 1), L"abab", L"abab", L"XYbXYb", L"XYXYab"},
        {"7 first before a position", Rule(7, L"b", L"Z", 3, 1, 1), L"abab", L"abab", L"aZab", L"aZab"},
        {"7 first not before the position", Rule(7, L"b", L"Z", 1), L"abab", L"abab", L"abab", L"abab"},
        {"7 absent", Rule(7, L"q", L"Z", -1), L"abab", L"abab", L"abab", L"abab"},
    });
}

TEST(MergeRules, Deletions)
{
    // The match is found in the source and its offsets are applied to the destination. "cd" sits
    // at 2 to 3, so position 0 turns "123456" into "1256". Rule 11 drops only the characters
    // listed in strDest before or after the match, but at position 0 it removes the whole span
    // whatever the list holds.
    RunCases({
        {"10 before the match", Rule(10, L"cd", L"", -1, 1, 1), L"abcdef", L"123456", L"cdef", L"3456"},
        {"10 the match", Rule(10, L"cd", L"", 0), L"abcdef", L"123456", L"abcdef", L"1256"},
        {"10 after the match keeps one", Rule(10, L"cd", L"", 1), L"abcdef", L"123456", L"abcdef", L"12345"},
        {"10 match beyond the destination", Rule(10, L"ef", L"", 0), L"abcdef", L"123", L"abcdef", L"123"},
        {"11 before the match", Rule(11, L"cd", L"1", -1), L"abcdef", L"1a1cd1", L"abcdef", L"a1cd1"},
        {"11 the match", Rule(11, L"cd", L"x", 0), L"abcdef", L"123456", L"abcdef", L"1256"},
        {"11 after keeps the match", Rule(11, L"cd", L"5", 1), L"abcdef", L"125555", L"abcdef", L"1255"},
        {"11 after filters only the rest", Rule(11, L"cd", L"c", 1), L"abcdef", L"abcdcc", L"abcdef", L"abcd"},
        {"39 keeps the charset", Rule(39, L"", L"0123456789"), L"", L"a1b2", L"", L"12"},
        {"39 empty charset", Rule(39, L"", L""), L"", L"a1b2", L"", L"a1b2"},
    });
}

TEST(MergeRules, CaseAndTrims)
{
    // Rule 16 measures how much of the destination is in the charset: three of the four characters
    // in "abcx" give 75. That passes 50 but not 75, so the share must exceed the threshold, and
    // then the whole text is upper-cased, x included.
    RunCases({
        {"8 upper-cases both", Rule(8, L"", L"", 0, 1, 1), L"ab", L"élan", L"AB", L"ÉLAN"},
        {"12 upper when aligned", Rule(12, L"", L"", 50), L"abc", L"abd", L"abc", L"ABD"},
        {"12 not when below", Rule(12, L"", L"", 90, 1, 1), L"abc", L"xyz", L"ABC", L"xyz"},
        {"13 trims left", Rule(13, L"", L"", 0, 1, 1), L"  a ", L"\t b ", L"a ", L"b "},
        {"14 trims right", Rule(14), L"  a ", L" b \r\n", L"  a ", L" b"},
        {"16 upper by charset share", Rule(16, L"abc", L"", 50), L"", L"abcx", L"", L"ABCX"},
        {"16 not above the share", Rule(16, L"abc", L"", 75), L"", L"abcx", L"", L"abcx"},
    });
}

TEST(MergeRules, CaseMappingIgnoresTheProcessLocale)
{
    // Copied into a string because a later setlocale call may overwrite the buffer the pointer
    // refers to.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    // The C library's own upper-casing follows the process locale and need not map é under "C", so
    // this row fails if the rule comes to depend on it.
    RunCases({{"8 in the C locale", Rule(8), L"", L"éa", L"", L"ÉA"}});
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(MergeRules, WindowsExchangesAndPartialReplacement)
{
    // Rule 15 lays the source over its best window: BC fits "XC" in AXCD with one of two
    // characters, 50 percent, which meets 50 but not 80. Rule 28 needs more than its threshold:
    // Parxx shares three of five characters with Pariz, exactly 60, and is refused. Rule 29 reads
    // bMeet and bSynchronous as counts from the left and right, so 2 and 1 turn the trimmed
    // "abcdef" into "abf".
    RunCases({
        {"15 window overwritten", Rule(15, L"", L"", 50), L"BC", L"AXCD", L"BC", L"ABCD"},
        {"15 only listed characters", Rule(15, L"D", L"", 50), L"BD", L"ABXD", L"BD", L"ABDD"},
        {"15 below the rate", Rule(15, L"", L"", 80), L"BC", L"AXCD", L"BC", L"AXCD"},
        {"27 VIN in the wrong field", Rule(27), L"LFV2A21K8E4000001", L"ABC123", L"ABC123", L"LFV2A21K8E4000001"},
        {"27 destination already a VIN", Rule(27), L"ABCDEFGHIJKL", L"LFV2A21K", L"ABCDEFGHIJKL", L"LFV2A21K"},
        {"27 short source", Rule(27), L"ABCDEF", L"XYZ", L"ABCDEF", L"XYZ"},
        {"28 replaces the span", Rule(28, L"A$Z", L" Paris$London$$Rome ", 60), L"APariz Z", L"APariz Z", L"AParis Z",
         L"AParis Z"},
        {"28 long left marker", Rule(28, L"To$Z", L"Paris", 60), L"ToPariz Z", L"", L"ToParis Z", L""},
        {"28 similarity equal to the threshold", Rule(28, L"A$Z", L"Parxx", 60), L"APariz Z", L"x", L"APariz Z", L"x"},
        {"28 synchronous lower-cases", Rule(28, L"A$Q", L"PARIS", 50, 1, 1), L"APARIZ Q", L"APARIZ Q", L"Aparis q",
         L"Aparis q"},
        {"28 marker missing", Rule(28, L"A$Q", L"Paris", 10), L"APariz Z", L"x", L"APariz Z", L"x"},
        {"29 both ends", Rule(29, L"", L"", 0, 2, 1), L"  abcdef ", L"x", L"abf", L"abf"},
        {"29 negative count", Rule(29, L"", L"", 0, -1, 1), L"abc", L"x", L"abc", L"x"},
    });
}
