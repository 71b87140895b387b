// Chinese name check: the frequency tables, the unit cleaning (specks, noise at the ends, the middle dot), the fixed
// replacements and the surname set, the choice between units, and the decoding of coded names against iconv.
#include "CharsFixture.h"
#include "postprocess/NameCH.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <string>

using fixture::Char;
using fixture::Chars;
using fixture::Text;

namespace {

// A character with its box given, candidates and distances chosen.
OCR_RESULT Box(const std::wstring& cands, int left, int top, int right, int bottom, int d0 = 100, int step = 100)
{
    OCR_RESULT c = Char(cands, 0, d0);
    c.left = left;
    c.top = top;
    c.right = right;
    c.bottom = bottom;
    for (size_t k = 0; k < cands.size(); ++k)
        c.wDistance[k] = static_cast<uint16_t>(d0 + step * static_cast<int>(k));
    return c;
}

// A line of well-read characters 30 wide and 40 high, 10 apart, at slots of 40.
std::vector<OCR_RESULT> Line(const std::wstring& text)
{
    std::vector<OCR_RESULT> out;
    for (size_t i = 0; i < text.size(); ++i) {
        const int x = static_cast<int>(i) * 40;
        out.push_back(Box(std::wstring(1, text[i]) + L"丁丂七", x, 10, x + 30, 50));
    }
    return out;
}

COutPutResult Field(const std::vector<std::vector<OCR_RESULT>>& units)
{
    COutPutResult f;
    for (const auto& u : units)
        f.vecRecogUnit.push_back(fixture::Unit(u));
    return f;
}

std::wstring FieldText(const COutPutResult& f, size_t unit = 0)
{
    return Text(f.vecRecogUnit[unit].recogInfo.vecResult);
}

} // namespace

TEST(CharFrequency, ScoresAreLinearInRankBetweenTheGivenRows)
{
    CCharFrequency f;
    EXPECT_EQ(f.GetSurnameFreqDist(L'王'), 317);
    EXPECT_EQ(f.GetSurnameFreqDist(L'艾'), 911);
    EXPECT_EQ(f.GetSurnameFreqDist(L'龘'), 911);
    EXPECT_EQ(f.GetNameFreqDist(L'华'), 477);
    EXPECT_EQ(f.GetNameFreqDist(L'盈'), 1070);
    EXPECT_EQ(f.GetNameFreqDist(L'龘'), 1070);
    EXPECT_EQ(f.GetAddrFreqDist(L'市'), 353);
    EXPECT_EQ(f.GetAddrFreqDist(L'件'), 1088);
    EXPECT_EQ(f.GetAddrFreqDist(L'龘'), 0);
    // Scores never fall along a list.
    int last = 0;
    for (int i = 0; i < charfreq::kGivenNameCount; ++i) {
        const int s = f.GetNameFreqDist(charfreq::kGivenNameList[i]);
        if (s < last)
            ADD_FAILURE() << "given-name score falls at " << i;
        last = s;
    }
}

TEST(CharFrequency, AddressCountsAndRareCharacters)
{
    EXPECT_EQ(CCharFrequency::AddressCount(L'市'), 13780);
    EXPECT_EQ(CCharFrequency::AddressCount(L'号'), 13382);
    EXPECT_EQ(CCharFrequency::AddressCount(L'区'), 12801);
    EXPECT_EQ(CCharFrequency::AddressCount(L'1'), 11842);
    EXPECT_EQ(CCharFrequency::AddressCount(0x10000 + L'市'), 13780); // compared in the low 16 bits
    EXPECT_EQ(CCharFrequency::AddressCount(L'龘'), 0);
    ASSERT_EQ(CCharFrequency::Unicodes().size(), 2053u);
    for (size_t i = 1; i < CCharFrequency::Unicodes().size(); ++i)
        ASSERT_LT(CCharFrequency::Unicodes()[i - 1], CCharFrequency::Unicodes()[i]);
    CCharFrequency f;
    EXPECT_EQ(f.CalculateCharFrequency({}, 10), -1);
    EXPECT_EQ(f.AverageCharFrequency({}), -1);
    EXPECT_EQ(f.CalculateCharFrequency(Chars(L"市龘号"), 100), 1);
    EXPECT_EQ(f.AverageCharFrequency(Chars(L"市龘")), 13780 / 2);
}

TEST(NameCheck, ConfidenceMeasures)
{
    std::vector<OCR_RESULT> chars = {Box(L"王李", 0, 0, 10, 10, 100, 100), Box(L"明", 0, 0, 10, 10, 50, 0)};
    chars[1].wDistance[1] = 40; // d0 > d1: not counted
    EXPECT_EQ(CNameCH::cacuRecogConf(chars), 50);
    EXPECT_EQ(CNameCH::cacuRecogConf({}), 0);
    int d0 = 0;
    // Candidates 王(100) and 李(200): (300 - 100) * 100 / 300.
    EXPECT_EQ(CNameCH::ConfirmConfidence(chars, 0, 0, d0), 66);
    EXPECT_EQ(d0, 100);
    EXPECT_EQ(CNameCH::ConfirmConfidence(chars, 1, 0, d0), -1);
    EXPECT_EQ(CNameCH::ConfirmConfidence(chars, 0, 2, d0), -1);
    std::vector<OCR_RESULT> zero = {Box(L"王", 0, 0, 10, 10, 0, 0)};
    EXPECT_EQ(CNameCH::ConfirmConfidence(zero, 0, 0, d0), 0);
}

TEST(NameCheck, UnitCleaning)
{
    struct Case
    {
        const char* name;
        std::vector<OCR_RESULT> chars;
        int minElements;
        std::wstring text;
        int result;
    };
    std::vector<Case> cases;
    {
        // A speck narrower than 0.4 of the mean width before a two-character name.
        std::vector<OCR_RESULT> c = Line(L"丁张伟");
        c[0].left = 0;
        c[0].right = 8;
        cases.push_back({"leading speck", c, 0, L"张伟", 0});
    }
    cases.push_back({"Latin and digits removed", Line(L"张A伟1"), 0, L"张伟", 0});
    // Rare name characters of the first extension and past U+9FA5 stay.
    cases.push_back({"rare ideographs kept", Line(L"张\u3400\u9FB0"), 0, L"张\u3400\u9FB0", 0});
    cases.push_back({"nothing left", Line(L"AB"), 0, L"", 1});
    cases.push_back({"one character left", Line(L"张A"), 0, L"张", 1});
    {
        // A four-character foreign name with a wide gap in the middle: both halves read well.
        std::vector<OCR_RESULT> c = Line(L"约翰史密");
        for (size_t i = 2; i < 4; ++i) {
            c[i].left += 40;
            c[i].right += 40;
        }
        cases.push_back({"middle dot", c, 0, L"约翰\u00B7史密", 0});
    }
    {
        // The right half reads weakly and two characters are the least a part may keep: it goes.
        std::vector<OCR_RESULT> c = Line(L"约翰史密");
        for (size_t i = 2; i < 4; ++i) {
            c[i].left += 40;
            c[i].right += 40;
            c[i].wDistance[0] = 1000;
            for (int k = 1; k < 4; ++k)
                c[i].wDistance[k] = 100;
        }
        cases.push_back({"weak right part", c, 2, L"约翰", 0});
    }
    for (const Case& c : cases) {
        CRecogUnit u = fixture::Unit(c.chars);
        u.recogInfo.locateInfo.nMinElementNum = c.minElements;
        EXPECT_EQ(CNameCH().ModifyName(u.recogInfo), c.result) << c.name;
        EXPECT_EQ(Text(u.recogInfo.vecResult), c.text) << c.name;
        ASSERT_EQ(u.recogInfo.locateInfo.vecCharRect.size(), u.recogInfo.vecResult.size()) << c.name;
        ASSERT_EQ(u.recogInfo.vecQuelbyIndex.size(), u.recogInfo.vecResult.size()) << c.name;
    }
}

TEST(NameCheck, MiddleDotBoxLiesInsideTheGap)
{
    std::vector<OCR_RESULT> c = Line(L"约翰史密");
    for (size_t i = 2; i < 4; ++i) {
        c[i].left += 40;
        c[i].right += 40;
    }
    // The other gaps are wide too, so that an inset by the smallest gap would cross the dot's box over.
    c[1].left += 8;
    c[1].right += 8;
    CRecogUnit u = fixture::Unit(c);
    ASSERT_EQ(CNameCH().ModifyName(u.recogInfo), 0);
    ASSERT_EQ(Text(u.recogInfo.vecResult), L"约翰\u00B7史密");
    const OCR_RESULT& dot = u.recogInfo.vecResult[2];
    EXPECT_GE(dot.left, c[1].right);
    EXPECT_LE(dot.right, c[2].left);
    EXPECT_LE(dot.left, dot.right);
    // The other characters keep their rectangles and engine indexes; the dot has its own.
    const std::vector<int> origins = fixture::Origins(u);
    EXPECT_EQ(origins[0], 0);
    EXPECT_EQ(origins[1], 1);
    EXPECT_EQ(origins[3], 2);
    EXPECT_EQ(origins[4], 3);
    EXPECT_EQ(u.recogInfo.vecQuelbyIndex[2].nQuelbyIndex, -1);
}

TEST(NameCheck, FixedReplacementsAndSurnames)
{
    struct Case
    {
        std::vector<std::wstring> cands; // per character, best first
        std::wstring text;
    } cases[] = {
        {{L"丑", L"明", L"华"}, L"王明华"},
        {{L"主", L"明"}, L"王明"},
        {{L"洗洸", L"明"}, L"冼明"},
        {{L"昊吴", L"明"}, L"吴明"},
        {{L"粱", L"明"}, L"梁明"},
        {{L"百", L"明"}, L"白明"},
        {{L"张", L"滇", L"夭"}, L"张淇天"},
        {{L"张", L"桕", L"汊"}, L"张柏汉"},
        // Not a surname, the third candidate is: it is promoted.
        {{L"卟叭陈", L"明"}, L"陈明"},
        // Four characters: the surname set is not consulted.
        {{L"卟叭陈", L"明", L"华", L"强"}, L"卟明华强"},
    };
    for (const Case& c : cases) {
        std::vector<OCR_RESULT> chars;
        for (size_t i = 0; i < c.cands.size(); ++i) {
            const int x = static_cast<int>(i) * 40;
            chars.push_back(Box(c.cands[i], x, 10, x + 30, 50, 100, 300));
        }
        COutPutResult f = Field({chars});
        EXPECT_EQ(CNameCH().CheckName(f, true), 0) << Text(chars);
        EXPECT_EQ(FieldText(f), c.text) << Text(chars);
    }
}

TEST(NameCheck, FrequencyRanksCloseCandidates)
{
    // 钱 and 王 read almost alike as a surname: 王 is far more common.
    std::vector<OCR_RESULT> chars = {Box(L"钱王", 0, 10, 30, 50, 1000, 50), Box(L"明", 40, 10, 70, 50, 100, 300)};
    COutPutResult f = Field({chars});
    CNameCH().CheckName(f, false);
    EXPECT_EQ(FieldText(f), L"王明");
    // A confusion pair stays as read.
    chars[0] = Box(L"玉王", 0, 10, 30, 50, 1000, 50);
    f = Field({chars});
    CNameCH().CheckName(f, false);
    EXPECT_EQ(FieldText(f), L"玉明");
    // Far apart: no re-ranking.
    chars[0] = Box(L"钱王", 0, 10, 30, 50, 1000, 400);
    f = Field({chars});
    CNameCH().CheckName(f, false);
    EXPECT_EQ(FieldText(f), L"钱明");
}

TEST(NameCheck, UnitChoice)
{
    const std::vector<OCR_RESULT> weak = {Box(L"张李", 0, 10, 30, 50, 100, 10), Box(L"伟明", 40, 10, 70, 50, 100, 10)};
    const std::vector<OCR_RESULT> strong = {Box(L"陈李", 0, 10, 30, 50, 100, 900),
                                            Box(L"明伟", 40, 10, 70, 50, 100, 900)};
    // Type 0: the better unit alone.
    COutPutResult f = Field({weak, strong});
    CNameCH().CheckName(f, true);
    ASSERT_EQ(f.vecRecogUnit.size(), 1u);
    EXPECT_EQ(FieldText(f), L"陈明");
    // Without the choice the first unit that keeps two characters is taken; one too short is dropped before it.
    f = Field({Line(L"A张"), weak, strong});
    CNameCH().CheckName(f, false);
    ASSERT_EQ(f.vecRecogUnit.size(), 1u);
    EXPECT_EQ(FieldText(f), L"张伟");
    // The last unit stays even when it is too short.
    f = Field({Line(L"AB"), Line(L"张")});
    EXPECT_EQ(CNameCH().CheckName(f, false), 1);
    EXPECT_EQ(f.vecRecogUnit.size(), 1u);
    // Type 17 leaves fields with a unit longer than four characters alone.
    f = Field({Line(L"张A伟明华强")});
    EXPECT_EQ(CNameCH().CheckNameEx(f), 0);
    EXPECT_EQ(FieldText(f), L"张A伟明华强");
    f = Field({Line(L"张A伟")});
    CNameCH().CheckNameEx(f);
    EXPECT_EQ(FieldText(f), L"张伟");
    // A field without units, or with an empty first unit, is left as it is.
    COutPutResult empty;
    EXPECT_EQ(CNameCH().CheckName(empty, true), 0);
    f = Field({{}});
    EXPECT_EQ(CNameCH().CheckName(f, true), 0);
}

TEST(NameCheck, ErasesMinorityDots)
{
    std::vector<OCR_RESULT> chars = Line(L"张丶三丰");
    chars[1].top = 10;
    chars[1].bottom = 18; // a mark high in the line
    CNameCH().eraseMinorityDot(chars);
    EXPECT_EQ(Text(chars), L"张三丰");
    chars = Line(L"张丶三丰");
    chars[1].top = 42;
    chars[1].bottom = 50; // low
    CNameCH().eraseMinorityDot(chars);
    EXPECT_EQ(Text(chars), L"张三丰");
    chars = Line(L"张丶三");
    chars[1].top = 10;
    chars[1].bottom = 18;
    CNameCH().eraseMinorityDot(chars); // three characters: untouched
    EXPECT_EQ(Text(chars), L"张丶三");
}

namespace {

// iconv's reading of two bytes in a code page; 0 when it has none.
wchar_t IconvChar(const char* codepage, unsigned hi, unsigned lo)
{
    iconv_t cd = iconv_open("WCHAR_T", codepage);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return 0;
    char in[2] = {static_cast<char>(hi), static_cast<char>(lo)};
    wchar_t out[4] = {0, 0, 0, 0};
    char* ip = in;
    char* op = reinterpret_cast<char*>(out);
    size_t il = 2, ol = sizeof out;
    const size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    return (r == static_cast<size_t>(-1) || il != 0) ? 0 : out[0];
}

} // namespace

TEST(NameCheck, CodedNamesAgainstIconv)
{
    CNameCH n;
    const wchar_t hex[] = L"ABCDEFGHIJKLMNOP";
    int checked = 0;
    for (unsigned hi = 0x81; hi <= 0xFE; ++hi)
        for (unsigned lo = 0x40; lo <= 0xFE; ++lo) {
            if (lo == 0x7F)
                continue;
            const wchar_t expect = IconvChar("GBK", hi, lo);
            const unsigned code = hi * 256 + lo;
            std::wstring letters = {hex[(code >> 12) & 15], hex[(code >> 8) & 15], hex[(code >> 4) & 15],
                                    hex[code & 15]};
            CStdStr<wchar_t> out;
            ASSERT_EQ(n.ProcessNameInfo(L"CCCC", letters.c_str(), L"", out), 1);
            if (expect >= 0xE000 && expect <= 0xF8FF)
                continue; // private-use mappings differ between tables
            ASSERT_EQ(std::wstring(out.c_str()), expect == 0 ? std::wstring() : std::wstring(1, expect))
                << std::hex << code;
            ++checked;
        }
    EXPECT_GT(checked, 20000);
    // Zone-position codes are read through the GBK table: every GB2312 code gives a character, the one GBK
    // gives its bytes (the two differ on a few punctuation marks such as the middle dot).
    for (unsigned zone = 1; zone <= 94; ++zone)
        for (unsigned pos = 1; pos <= 94; ++pos) {
            const bool inGb2312 = IconvChar("GB2312", zone + 0xA0, pos + 0xA0) != 0;
            const wchar_t expect = IconvChar("GBK", zone + 0xA0, pos + 0xA0);
            wchar_t digits[5];
            std::swprintf(digits, 5, L"%02u%02u", zone, pos);
            CStdStr<wchar_t> out;
            ASSERT_EQ(n.ProcessNameInfo(L"DDDD", digits, L"", out), 1);
            if (inGb2312) {
                ASSERT_EQ(out.GetLength(), 1) << zone << " " << pos;
            }
            if (expect != 0 && !(expect >= 0xE000 && expect <= 0xF8FF)) {
                ASSERT_EQ(std::wstring(out.c_str()), std::wstring(1, expect)) << zone << " " << pos;
            }
        }
}

TEST(NameCheck, CodedNameCases)
{
    CNameCH n;
    struct Case
    {
        const wchar_t* format;
        const wchar_t* text;
        int result;
        std::wstring out;
    } cases[] = {
        {L"CCCC", L"LAKB", 1, L"啊"},     {L"DDDD", L"1601", 1, L"啊"}, {L"CCCC", L"LAKBLAKB", 1, L"啊啊"},
        {L"CCCC", L"AAAA", 1, L""},       // code 0x0000 is not in the table
        {L"CCCC", L"LAKBA", 0, L""},      // five letters
        {L"CCCC", L"LAKBz123", 1, L"啊"}, // the run of letters ends at the first other character
        {L"", L"16011", 0, L""},
    };
    for (const Case& c : cases) {
        CStdStr<wchar_t> out = L"old";
        EXPECT_EQ(n.ProcessNameInfo(c.format, c.text, L"", out), c.result) << c.text;
        EXPECT_EQ(std::wstring(out.c_str()), c.out) << c.text;
    }
    CStdStr<wchar_t> out = L"old";
    EXPECT_EQ(n.ProcessNameInfo(L"CCCC", L"", L"", out), 0);
    EXPECT_EQ(std::wstring(out.c_str()), L"old");
    EXPECT_EQ(CNameCH::str16ToNum10("b0a1"), 0xB0A1);
    EXPECT_EQ(CNameCH::Power16(3), 4096);
}
