// The code-page tables are compared with the C library's iconv in both directions, code point by code point.
#include "postprocess/Gb2unicode.h"
#include "postprocess/HkMacTwainCodeToGbk.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <map>
#include <string>

namespace {

// One conversion through iconv; empty output on failure.
std::string Iconv(const char* to, const char* from, const std::string& in)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    std::string src = in;
    char out[16] = {};
    char* pin = src.data();
    char* pout = out;
    size_t inLeft = src.size(), outLeft = sizeof(out);
    size_t r = iconv(cd, &pin, &inLeft, &pout, &outLeft);
    iconv_close(cd);
    // Unread input counts as a failure too, so a result stands for the whole input. The length
    // comes from outLeft and not from a terminator, since UCS-4BE text such as 00 00 55 4A holds
    // zero bytes.
    if (r == static_cast<size_t>(-1) || inLeft != 0)
        return {};
    return std::string(out, sizeof(out) - outLeft);
}

// Zero stands for "no character": any length but four bytes gives it, whether the conversion
// failed or the input decoded as two characters. The bytes 00 00 55 4A give 0x554A.
uint32_t ToCodePoint(const std::string& ucs4be)
{
    if (ucs4be.size() != 4)
        return 0;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(ucs4be.data());
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}

std::string FromCodePoint(uint32_t u)
{
    return std::string{char(u >> 24), char(u >> 16), char(u >> 8), char(u)};
}

// Every two-byte code that iconv decodes in this charset, with its character.
std::map<int, uint32_t> IconvTable(const char* charset, int hiFirst, int loFirst)
{
    std::map<int, uint32_t> table;
    for (int hi = hiFirst; hi <= 0xFE; ++hi)
        for (int lo = loFirst; lo <= 0xFE; ++lo) {
            uint32_t u = ToCodePoint(Iconv("UCS-4BE", charset, std::string{char(hi), char(lo)}));
            // Failed pairs and characters above 0xFFFF are left out. With the lead byte in the
            // high half of the key, the map runs in ascending code order, which the GBK test needs
            // to walk its table by index.
            if (u != 0 && u <= 0xFFFF)
                table[(hi << 8) | lo] = u;
        }
    return table;
}

} // namespace

TEST(Gb2unicode, EveryGb2312CodeRoundTripsThroughOursAndIconv)
{
    const std::map<int, uint32_t> reference = IconvTable("EUC-CN", 0xA1, 0xA1);
    // The loop below visits the reference codes alone and would not notice extra ones in the
    // table; the equal count closes that gap.
    ASSERT_EQ(static_cast<int>(reference.size()), CGb2unicode::nGb2312Count);
    for (const auto& [code, u] : reference) {
        SCOPED_TRACE(code);
        ASSERT_EQ(CGb2unicode::GBcode2Unicode(code), static_cast<int>(u));
        ASSERT_EQ(CGb2unicode::Unicode2GBcode(static_cast<int>(u)), static_cast<unsigned>(code));

        // Bytes -> ours -> iconv back to bytes.
        const char bytes[3] = {char(code >> 8), char(code & 0xFF), 0};
        wchar_t wide[4] = {};
        // len goes in as the capacity of the buffer and comes back as the count with the
        // terminator: 2 here for one character, and 3 further down for two bytes.
        int len = 4;
        ASSERT_EQ(CGb2unicode::strGB2Unicode(bytes, wide, len), 1);
        ASSERT_EQ(len, 2);
        ASSERT_EQ(Iconv("EUC-CN", "UCS-4BE", FromCodePoint(static_cast<uint32_t>(wide[0]))), std::string(bytes, 2));

        // Character -> ours -> iconv back to the character.
        const wchar_t text[2] = {static_cast<wchar_t>(u), 0};
        char out[4] = {};
        len = 4;
        ASSERT_EQ(CGb2unicode::strUnicode2GB(text, out, len), 1);
        ASSERT_EQ(len, 3);
        ASSERT_EQ(ToCodePoint(Iconv("UCS-4BE", "EUC-CN", std::string(out, 2))), u);
    }
    // The table is sorted by Unicode code without duplicates (the lookup bisects it).
    for (int i = 1; i < CGb2unicode::nGb2312Count; ++i)
        ASSERT_LT(CGb2unicode::Unicode_GB2312[i - 1][0], CGb2unicode::Unicode_GB2312[i][0]);
}

TEST(Gb2unicode, EveryGbkCodeRoundTripsThroughOursAndIconv)
{
    const std::map<int, uint32_t> reference = IconvTable("GBK", 0x81, 0x40);
    // Also keeps i inside gbk_to_unicode, since the loop takes one table row per reference entry.
    ASSERT_EQ(static_cast<int>(reference.size()), CGb2unicode::nGbkCount);
    int i = 0;
    for (const auto& [code, u] : reference) {
        SCOPED_TRACE(code);
        ASSERT_EQ(CGb2unicode::gbk_to_unicode[i][0], code);
        ASSERT_EQ(CGb2unicode::gbk_to_unicode[i][1], u);
        ++i;
        int ours = CGb2unicode::gbk2unicode(code);
        ASSERT_EQ(ours, static_cast<int>(u));
        // The way back uses iconv, because Unicode2GBcode gives 0 for a GBK-only character such as
        // 0x4E02.
        const std::string back = Iconv("GBK", "UCS-4BE", FromCodePoint(static_cast<uint32_t>(ours)));
        ASSERT_EQ(back, (std::string{char(code >> 8), char(code & 0xFF)}));
    }
}

TEST(Gb2unicode, FixedCodesAndBufferRules)
{
    // A result of 0 means that the character has no code. ASCII is not simply passed through: '@'
    // gives 0xA1, 0x02 gives 0x24 and the brackets give 0.
    struct Case
    {
        int unicode;
        unsigned gb;
    } cases[] = {
        {0x554A, 0xB0A1}, {'A', 0x41}, {'@', 0xA1},  {0x02, 0x24}, {0x0A, 0x0A}, {0x0D, 0x0D},
        {' ', 0x20},      {'~', 0x7E}, {'[', 0},     {'\\', 0},    {']', 0},     {'^', 0},
        {'_', 0},         {'`', 0},    {0x1F600, 0}, {0x4E02, 0}, // a GBK-only character has no GB2312 code
    };
    for (const Case& c : cases)
        EXPECT_EQ(CGb2unicode::Unicode2GBcode(c.unicode), c.gb) << c.unicode;

    // The commercial at and characters without a code are written as "..".
    char out[16];
    // The text needs 8 bytes: one for a, two dots for @, two bytes for 0x554A, two dots for [ and
    // the terminator.
    int len = sizeof(out);
    ASSERT_EQ(CGb2unicode::strUnicode2GB(L"a@\x554A[", out, len), 1);
    EXPECT_EQ(len, 8);
    EXPECT_EQ(std::string(out), std::string("a..\xB0\xA1.."));
    len = 7; // one byte short of the terminator: nothing is copied
    // The earlier call left 'a' here, so without this marker a second write of the same text would
    // go unseen.
    out[0] = 'z';
    EXPECT_EQ(CGb2unicode::strUnicode2GB(L"a@\x554A[", out, len), 0);
    EXPECT_EQ(len, 8);
    EXPECT_EQ(out[0], 'z');

    wchar_t wide[8];
    len = 8;
    ASSERT_EQ(CGb2unicode::strGB2Unicode("x\xA3\xA4", wide, len), 1);
    EXPECT_EQ(len, 3);
    EXPECT_EQ(wide[0], L'x');
    EXPECT_EQ(wide[1], 0xFFE5);
    EXPECT_EQ(wide[2], 0);
    // Too small a buffer fails but still reports the needed size, 3. Text that cannot be
    // converted, tested next, reports 0, so a caller can tell the two apart.
    len = 2;
    EXPECT_EQ(CGb2unicode::strGB2Unicode("x\xA3\xA4", wide, len), 0);
    EXPECT_EQ(len, 3);
    len = 8; // a code outside the table, and a lead byte cut off by the terminator
    EXPECT_EQ(CGb2unicode::strGB2Unicode("\xAA\xA1", wide, len), 0);
    EXPECT_EQ(len, 0);
    len = 8;
    EXPECT_EQ(CGb2unicode::strGB2Unicode("\xB0", wide, len), 0);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(CGb2unicode::strGB2Unicode(nullptr, wide, len), 0);

    EXPECT_EQ(CGb2unicode::gbk2unicode(0x8140), 0x4E02);
    EXPECT_EQ(CGb2unicode::gbk2unicode(0x0000), 0);
    EXPECT_EQ(CGb2unicode::GBcode2Unicode(0xB0A1), 0x554A);
}

TEST(HkMacTwainCodeToGbk, LettersSpellHexadecimalCodes)
{
    // A to P stand for the hexadecimal digits 0 to F, and Q, the next letter, gives a blank.
    EXPECT_EQ(HK_MAC_TWAIN_CODE_TO_GBK::getMap16(L'A'), L'0');
    EXPECT_EQ(HK_MAC_TWAIN_CODE_TO_GBK::getMap16(L'K'), L'A');
    EXPECT_EQ(HK_MAC_TWAIN_CODE_TO_GBK::getMap16(L'P'), L'F');
    EXPECT_EQ(HK_MAC_TWAIN_CODE_TO_GBK::getMap16(L'Q'), L' ');
    // LAKB reads as B, 0, A, 1, hence 0xB0A1. AAAA is a proper 0, which is why failure has to be
    // -1: a length other than four, a letter beyond P, or lower case.
    struct Case
    {
        const wchar_t* text;
        int value;
    } cases[] = {{L"LAKB", 0xB0A1}, {L"AAAA", 0},  {L"PPPP", 0xFFFF}, {L"LAK", -1},
                 {L"LAKBA", -1},    {L"LAQB", -1}, {L"laKB", -1},     {L"", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(HK_MAC_TWAIN_CODE_TO_GBK::transToGbk(c.text), c.value) << c.text;
}
