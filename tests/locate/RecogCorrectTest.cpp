// Corrections of a read line: hyphen against U+4E00 by widths, and candidates forced or swapped to match the unit's
// expression, on hand-made results.
#include "RecogSupport.h"

#include "locate/Recog.h"

#include <gtest/gtest.h>

using namespace recogtest;

namespace {

// Results laid side by side: one per (first code, width), candidates after the first from `others`.
std::vector<OCR_RESULT> Line(const std::vector<std::pair<char16_t, int>>& chars, const std::u16string& others = u"")
{
    // The boxes keep the given widths with a gap of two pixels: widths 14, 30 and 14 become 0 to
    // 14, 16 to 46 and 48 to 62. Candidate k gets the distance (k + 1) * 100, so a distance seen
    // after a swap tells where it came from.
    std::vector<OCR_RESULT> out;
    int x = 0;
    for (const auto& [code, width] : chars) {
        out.push_back(Result(std::u16string(1, code) + others, {100, 200, 300, 400, 500}, {x, 0, x + width, 30}));
        x += width + 2;
    }
    return out;
}

// A minimum of 0 keeps the early stop for short lines out of the way; a test that wants that stop
// sets the minimum after this call.
CRecogInfo Setting(const wchar_t* expression, std::vector<OCR_RESULT> results, bool match = true)
{
    CRecogInfo s;
    s.charOrder = expression;
    s.bMatchRegExp = match;
    s.vecResult = std::move(results);
    s.locateInfo.nMinElementNum = 0;
    return s;
}

} // namespace

// The correction is called directly, without the matching step around it. The lines carry no
// candidates beyond the first, so a changed code can come only from the neighbours, the widths and
// the expression.
TEST(RecogCorrect, HyphenAgainstIdeographOne)
{
    const char16_t kOne = 0x4E00, kHan = 0x4E2D;
    struct Case
    {
        const char* name;
        const wchar_t* expression;
        std::vector<std::pair<char16_t, int>> chars;
        // First codes after the call. With both kinds of width on the line, a mark 28 wide lies 2
        // from the ideograph's 30 and 14 from the digits' 14, so it becomes U+4E00; one 13 wide
        // lies 1 from 14 and 17 from 30, so it becomes a hyphen.
        std::u16string expected;
    } cases[] = {
        {"between two digits: a hyphen whatever its width", L"\\D\\S-\\D", {{'1', 14}, {kOne, 30}, {'2', 14}}, u"1-2"},
        {"first, only ideograph widths: near them an ideograph",
         L"\\S{2}-",
         {{'-', 29}, {kHan, 30}, {kHan, 30}},
         std::u16string{kOne, kHan, kHan}},
        {"first, only ideograph widths: far from them a hyphen",
         L"\\S{2}-",
         {{kOne, 12}, {kHan, 30}, {kHan, 30}},
         std::u16string{'-', kHan, kHan}},
        {"last, only Latin widths: far from them an ideograph",
         L"\\S-\\D",
         {{'1', 14}, {'2', 14}, {'-', 30}},
         std::u16string{'1', '2', kOne}},
        {"beside an ideograph, both widths: the nearer average",
         L"\\S-\\D",
         {{'1', 14}, {kHan, 30}, {'-', 28}, {'5', 14}},
         std::u16string{'1', kHan, kOne, '5'}},
        {"beside an ideograph, both widths: a narrow one is a hyphen",
         L"\\S-\\D",
         {{'1', 14}, {kHan, 30}, {kOne, 13}, {'5', 14}},
         std::u16string{'1', kHan, '-', '5'}},
        {"no widths to compare: unchanged", L"\\S-", {{kOne, 20}}, std::u16string{kOne}},
        {"no ideograph class: unchanged",
         L"\\D-\\D",
         {{'1', 14}, {kOne, 30}, {'2', 14}},
         std::u16string{'1', kOne, '2'}},
        {"the only hyphen starts a count's -1: unchanged",
         L"\\S{2,-1}",
         {{'1', 14}, {kOne, 30}, {'2', 14}},
         std::u16string{'1', kOne, '2'}},
        {"a hyphen after a count's -1", L"\\S{2,-1}-\\D", {{'1', 14}, {kOne, 30}, {'2', 14}}, u"1-2"},
    };
    CRecog recog;
    for (const Case& c : cases) {
        CRecogInfo s = Setting(c.expression, Line(c.chars));
        // The return is 0 whether or not a code changed, so only comparing the codes shows a
        // correction.
        EXPECT_EQ(0, recog.ConFirmSpecialChar(s));
        EXPECT_EQ(c.expected, FirstCodes(s.vecResult)) << c.name;
    }
}

TEST(RecogCorrect, ProcessRecogResultForcesAndSwaps)
{
    struct Case
    {
        const char* name;
        const wchar_t* expression;
        std::vector<std::pair<char16_t, int>> chars;
        std::u16string others; // candidates 1 .. of every character
        std::u16string expected;
    } cases[] = {
        {"the digit class at a letter: the first digit candidate comes in",
         L"\\D{3}",
         {{'1', 14}, {'O', 14}, {'3', 14}},
         u"QD08",
         u"103"},
        {"the one acceptable character is forced", L"A\\D", {{'B', 14}, {'1', 14}}, u"", u"A1"},
        {"a correct line shorter than allowed stays", L"\\D{3}", {{'1', 14}, {'2', 14}}, u"789", u"12"},
        {"a correct but short line with a literal end stays", L"ABC", {{'A', 14}, {'B', 14}}, u"", u"AB"},
        {"no candidate helps: unchanged", L"\\D{2}", {{'1', 14}, {'X', 14}}, u"YZWV", u"1X"},
        {"candidates past the fifth are not tried", L"\\D", {{'X', 14}}, u"ABCD5", u"X"},
        {"a malformed expression: read without correction", L"(\\D", {{'X', 14}}, u"5", u"X"},
        {"an overlong count: read without correction", L"\\D{999999999}", {{'X', 14}}, u"5", u"X"},
        {"every position in turn", L"\\D\\C\\D", {{'I', 14}, {'8', 14}, {'O', 14}}, u"1B0", u"1B1"},
    };
    CRecog recog;
    for (const Case& c : cases) {
        CRecogInfo s = Setting(c.expression, Line(c.chars, c.others));
        EXPECT_EQ(0, recog.ProcessRecogResult(s));
        EXPECT_EQ(c.expected, FirstCodes(s.vecResult)) << c.name;
        // The reading is saved in each case, also where the expression does not compile or nothing
        // is corrected.
        EXPECT_EQ(c.chars.size(), s.vecSavedResult.size()) << c.name;
    }
    // The swap moves candidate 3's code with its distance; the saved list keeps the reading before correction.
    CRecogInfo s = Setting(L"\\D{3}", Line({{'1', 14}, {'O', 14}, {'3', 14}}, u"QD08"));
    recog.ProcessRecogResult(s);
    // Candidates O, Q, D, 0 and 8 stand at 100 to 500. Entries 0 and 3 change places, so 0 comes
    // first with 400 and O goes to its old place with 100.
    EXPECT_EQ('0', s.vecResult[1].wCode[0]);
    EXPECT_EQ(400, s.vecResult[1].wDistance[0]);
    EXPECT_EQ('O', s.vecResult[1].wCode[3]);
    EXPECT_EQ(100, s.vecResult[1].wDistance[3]);
    EXPECT_EQ('O', s.vecSavedResult[1].wCode[0]);
}

TEST(RecogCorrect, ProcessRecogResultPreconditions)
{
    CRecog recog;
    // Fewer results than the minimum (compared unsigned, so a negative minimum always stops): untouched.
    for (int minimum : {5, -1}) {
        // With a minimum of 0 this line becomes A1, as in the forced case above, so B1 shows that
        // the call stopped before correcting.
        CRecogInfo s = Setting(L"A\\D", Line({{'B', 14}, {'1', 14}}));
        s.locateInfo.nMinElementNum = minimum;
        EXPECT_EQ(0, recog.ProcessRecogResult(s));
        EXPECT_EQ(u"B1", FirstCodes(s.vecResult));
        // The stop comes before the saving too, so a return of 0 does not promise a saved list.
        EXPECT_TRUE(s.vecSavedResult.empty());
    }
    // Without bMatchRegExp: saved and hyphens decided, nothing forced.
    CRecogInfo s = Setting(L"A\\S-\\D", Line({{'B', 14}, {'1', 14}, {0x4E00, 30}, {'2', 14}}), false);
    EXPECT_EQ(0, recog.ProcessRecogResult(s));
    EXPECT_EQ(u"B1-2", FirstCodes(s.vecResult));
    EXPECT_EQ(4u, s.vecSavedResult.size());
}
