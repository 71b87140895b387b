// Character insertion into a recognition unit's characters: fixed positions and gaps, and the line-recogniser form.
#include "TemplateTestSupport.h"
#include "templates/FormatInfo.h"
#include "templates/RecogUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using templatetest::Load;

namespace {

// One entry per character, boxes 10 wide; a space in the text widens the gap before the next box by 20.
std::vector<OCR_RESULT> Chars(const std::string& text)
{
    std::vector<OCR_RESULT> out;
    int x = 0;
    for (char c : text) {
        if (c == ' ') {
            x += 20;
            continue;
        }
        OCR_RESULT r{};
        r.left = x;
        r.right = x + 10;
        r.top = 5;
        r.bottom = 25;
        r.wCode[0] = static_cast<uint16_t>(c);
        r.wCode[1] = '?';
        r.wDistance[0] = 7;
        out.push_back(r);
        x += 12;
    }
    return out;
}

// The best candidates as text.
std::string Text(const std::vector<OCR_RESULT>& chars)
{
    std::string s;
    for (const OCR_RESULT& r : chars)
        s += static_cast<char>(r.wCode[0]);
    return s;
}

// The characters of a Chars() text without its gap marks.
std::string Letters(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

CInsertChar Rule(int type, int pos, const wchar_t* text, int minSpace = 0, int maxSpace = 0)
{
    CInsertChar rule;
    rule.nInsertType = type;
    rule.nCharPos = pos;
    rule.strInsert = text;
    rule.nMinSpace = minSpace;
    rule.nMaxSpce = maxSpace;
    return rule;
}

} // namespace

TEST(UnitsInsertChar, Rules)
{
    struct Case
    {
        const char* chars;
        CInsertChar rule;
        const char* expected;
    } cases[] = {
        {"20150301", Rule(2, 4, L"-"), "2015-0301"},
        {"2015-0301", Rule(2, 7, L"-"), "2015-03-01"},
        {"ABC", Rule(2, -1, L"<<"), "ABC<<"},
        {"ABC", Rule(2, -2, L"-"), "AB-C"},
        {"ABC", Rule(2, -4, L"-"), "-ABC"},
        {"ABC", Rule(2, -5, L"-"), "ABC"},
        {"ABC", Rule(2, 3, L"-"), "ABC"},
        {"ABC", Rule(2, 0, L"xy"), "xyABC"},
        // Gaps: ordinary gaps are 2 pixels, a space makes 22.
        {"AB CD EF", Rule(1, 0, L"-", 15, 30), "AB-CD EF"},
        {"AB CD EF", Rule(3, 5, L"-", 15, 30), "AB-CD EF"},
        {"AB CD EF", Rule(3, 6, L"-", 15, 30), "AB CD EF"},
        {"AB CD EF", Rule(0, 0, L"<<", 15, 30), "AB<<CD<<EF"},
        {"AB CD EF", Rule(0, 0, L"-", 1, 2), "A-B C-D E-F"},
        {"AB CD EF", Rule(1, 0, L"-", 23, 40), "AB CD EF"},
    };
    for (Case& c : cases) {
        std::vector<OCR_RESULT> chars = Chars(c.chars);
        EXPECT_EQ(1, c.rule.InSertChar(chars)) << c.chars << " -> " << c.expected;
        EXPECT_EQ(Letters(c.expected), Text(chars)) << c.chars << " type " << c.rule.nInsertType;
    }
    std::vector<OCR_RESULT> empty;
    CInsertChar append = Rule(2, -1, L"<");
    EXPECT_EQ(0, append.InSertChar(empty));
    EXPECT_EQ(0, append.InSertCharForTESSERACT(empty));
    EXPECT_TRUE(empty.empty());
}

// Inserted entries copy a neighbour: at a fixed position the entry they stand before, in a gap the entry after
// the gap with the box stretched over the gap; candidates other than the best and distances stay.
TEST(UnitsInsertChar, InsertedEntries)
{
    std::vector<OCR_RESULT> chars = Chars("AB CD");
    CInsertChar gap = Rule(1, 0, L"-", 15, 30);
    gap.InSertChar(chars);
    ASSERT_EQ(5u, chars.size());
    EXPECT_EQ(22, chars[2].left);  // right of B
    EXPECT_EQ(44, chars[2].right); // left of C
    EXPECT_EQ(5, chars[2].top);
    EXPECT_EQ('?', chars[2].wCode[1]);
    EXPECT_EQ(7, chars[2].wDistance[0]);

    std::vector<OCR_RESULT> fixed = Chars("ABC");
    Rule(2, 1, L"-").InSertChar(fixed);
    EXPECT_EQ(fixed[2].left, fixed[1].left);
    std::vector<OCR_RESULT> fromEnd = Chars("ABC");
    Rule(2, -2, L"-").InSertChar(fromEnd);
    EXPECT_EQ(fromEnd[0].left, fromEnd[2].left); // a copy of the first entry
}

// The line recogniser's boxes do not show gaps: only fixed positions are inserted into what it read.
TEST(UnitsInsertChar, RecognitionInfoForm)
{
    struct Case
    {
        int mainType;
        CInsertChar rule;
        const char* expected;
    } cases[] = {
        {1, Rule(1, 0, L"-", 15, 30), "AB-CD"},
        {4, Rule(1, 0, L"-", 15, 30), "AB CD"},
        {4, Rule(2, 2, L"-"), "AB-CD"},
    };
    for (Case& c : cases) {
        CRecogInfo info;
        CQuelbyInfo other, engine;
        engine.quelbyMainType = c.mainType;
        info.vecQuelby = {other, engine};
        libIDCardQuelby::QUELBYINDEX index;
        index.nQuelbyIndex = 1;
        info.vecQuelbyIndex = {index};
        info.vecResult = Chars("AB CD");
        EXPECT_EQ(1, c.rule.InSertCharEx(info));
        EXPECT_EQ(Letters(c.expected), Text(info.vecResult)) << c.mainType;
    }
    CRecogInfo none;
    EXPECT_EQ(0, Rule(2, -1, L"<").InSertCharEx(none));
    EXPECT_TRUE(none.vecResult.empty());
}

TEST(UnitsInsertChar, ReadAndConvert)
{
    CMarkup xml;
    Load(
        xml,
        R"(<vecCInsertChar><CInsertChar nInsertType="1" nMinSpace="50" nMaxSpce="300" nCharPos="2" strInsert="-"/><CInsertChar nInsertType="2"/></vecCInsertChar>)");
    std::vector<CInsertChar> rules;
    ASSERT_EQ(1, CInsertChar().ReadAllInfo(xml, rules));
    ASSERT_EQ(2u, rules.size());
    rules[0].Convert(2000, 1000);
    EXPECT_EQ(10, rules[0].nMinSpace);
    EXPECT_EQ(60, rules[0].nMaxSpce);
    EXPECT_EQ(L"-", rules[0].strInsert);
}
