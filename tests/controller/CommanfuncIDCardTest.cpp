/*
 * Pins down the text helpers of CCommanfuncIDCard: conversion between UTF-8 and wide text, number
 * formatting and parsing, and opening files by wide path. Wide text holds UTF-16 units even where
 * wchar_t is 32 bits wide, so a character beyond U+FFFF comes out of the converters as two
 * elements. Expected wide text is spelled out unit by unit, or taken from iconv as a second
 * opinion. Many output buffers are first filled with '#', so that a missing write and a write too
 * far both show. The tests share no state, and the file tests work in separate folders under the
 * scratch directory.
 */
#include "base/CommanfuncIDCard.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "TestData.h"

namespace {

using C = CCommanfuncIDCard;

// Each number becomes one element with no splitting, so a surrogate pair must be given as its two
// halves. 0x1F600 passed as a single number stays one element, which the wide-to-UTF-8 table
// relies on and which needs a wchar_t of more than 16 bits.
std::vector<wchar_t> Units(std::initializer_list<unsigned> units)
{
    std::vector<wchar_t> out;
    for (unsigned u : units)
        out.push_back(static_cast<wchar_t>(u));
    return out;
}

// UTF-16 units of valid UTF-8 by the system's iconv, as an independent reference.
std::vector<wchar_t> IconvUnits(const std::string& utf8)
{
    // Naming the byte order keeps iconv from putting a byte order mark in front, which would show
    // up as an extra first unit.
    iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    // UTF-16 needs at most two bytes for each UTF-8 byte, reached by ASCII, so four per byte plus
    // four cannot run out.
    std::vector<char> out(utf8.size() * 4 + 4);
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* o = out.data();
    size_t outLeft = out.size();
    EXPECT_NE(iconv(cd, &in, &inLeft, &o, &outLeft), static_cast<size_t>(-1));
    iconv_close(cd);
    std::vector<wchar_t> units;
    // Joins the bytes low one first: 2D 4E gives 0x4E2D. The casts to unsigned char stop a byte of
    // 0x80 or more from being sign-extended into the upper bits.
    for (char* p = out.data(); p < o; p += 2)
        units.push_back(static_cast<wchar_t>(static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1]) << 8));
    return units;
}

std::vector<wchar_t> ToWide(const std::string& utf8)
{
    // One element per byte plus the terminator is the smallest size the converter accepts. The
    // result is then cut at the first zero, so text after a decoded zero is not returned.
    std::vector<wchar_t> out(utf8.size() + 1, L'#');
    EXPECT_EQ(C::UTF8CharToWChar(out.data(), utf8.c_str(), static_cast<int>(out.size())), 0);
    size_t n = std::wcslen(out.data());
    return std::vector<wchar_t>(out.begin(), out.begin() + static_cast<long>(n));
}

TEST(CommanfuncIDCard, Utf8ToWideTable)
{
    struct Case
    {
        const char* name;
        std::string utf8;
        std::vector<wchar_t> wide;
    };
    // A broken sequence gives a single '?', and the byte that broke it is read again as a new
    // start: E4 B8 41 becomes '?', 'A'. The literals are split before 'A' because a hex escape
    // would otherwise take that letter as another digit.
    const Case cases[] = {
        {"ascii", "abc", Units({'a', 'b', 'c'})},
        {"two-byte", "\xC3\xA9", Units({0xE9})},
        {"ideograph", "\xE4\xB8\xAD\xE6\x96\x87", Units({0x4E2D, 0x6587})},
        {"surrogate pair", "\xF0\x9F\x98\x80", Units({0xD83D, 0xDE00})},
        {"pair between letters", "a\xF0\xA0\x80\x80z", Units({'a', 0xD840, 0xDC00, 'z'})},
        {"lone continuation",
         "\x80"
         "A",
         Units({'?', 'A'})},
        {"cut sequence before letter",
         "\xE4\xB8"
         "A",
         Units({'?', 'A'})},
        {"cut sequence at end", "x\xE4\xB8", Units({'x', '?'})},
        {"lead without room for a payload",
         "\xF8"
         "A\xFF",
         Units({'?', 'A', '?'})},
        {"overlong zero ends the text", "a\xC0\x80z", Units({'a'})},
        {"empty", "", Units({})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ToWide(c.utf8), c.wide);
    }
}

TEST(CommanfuncIDCard, ValidUtf8MatchesIconv)
{
    // Only valid UTF-8 belongs here, since IconvUnits expects iconv to succeed. Together the texts
    // cover sequences of one to four bytes.
    const std::string texts[] = {"Passport No. 12345", "\xE5\xB1\x85\xE6\xB0\x91\xE8\xBA\xAB\xE4\xBB\xBD\xE8\xAF\x81",
                                 "\xC3\x9F\xC3\xB8\xC3\xA5 \xF0\x9F\x98\x80\xF0\xA0\x80\x80 \xE0\xB9\x84\xE0\xB8\x97"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ToWide(text), IconvUnits(text));
    }
}

TEST(CommanfuncIDCard, Utf8ToWideBufferSize)
{
    // The buffer must hold as many wide characters as the text has bytes, terminator included.
    struct Case
    {
        std::string utf8;
        int length;
        int result;
    };
    // A refusal returns the size that is needed, counted in bytes and not in units produced: the
    // four-byte character yields two units but still asks for 5. Success returns 0.
    const Case cases[] = {
        {"abc", 3, 4}, {"abc", 4, 0}, {"\xF0\x9F\x98\x80", 4, 5}, {"\xF0\x9F\x98\x80", 5, 0}, {"", 0, 1}, {"", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8 + " / " + std::to_string(c.length));
        // Two elements beyond the stated length act as guards. Length 0 occurs only in a refused
        // case, so the index length - 1 below never goes negative.
        std::vector<wchar_t> out(static_cast<size_t>(c.length) + 2, L'#');
        EXPECT_EQ(C::UTF8CharToWChar(out.data(), c.utf8.c_str(), c.length), c.result);
        if (c.result != 0) {
            for (wchar_t w : out)
                EXPECT_EQ(w, L'#'); // untouched
        } else {
            EXPECT_EQ(out[static_cast<size_t>(c.length) - 1], 0); // zero-filled to the end
            EXPECT_EQ(out[static_cast<size_t>(c.length)], L'#');  // and not beyond
        }
    }
}

TEST(CommanfuncIDCard, WideToUtf8Table)
{
    struct Case
    {
        const char* name;
        std::vector<wchar_t> wide;
        std::string utf8;
    };
    // Surrogates without a partner in the right order become one '?' each, and the unit after them
    // is still converted. The last row sits on the edges of the encoded lengths: 0x7F takes one
    // byte, 0x80 and 0x7FF two, 0x800 and 0xFFFF three.
    const Case cases[] = {
        {"ascii", Units({'a', 'b'}), "ab"},
        {"ideograph", Units({0x4E2D}), "\xE4\xB8\xAD"},
        {"surrogate pair", Units({0xD83D, 0xDE00}), "\xF0\x9F\x98\x80"},
        {"lone high surrogate at end", Units({0xD83D}), "?"},
        {"lone high surrogate before letter", Units({0xD83D, 'A'}), "?A"},
        {"lone low surrogate", Units({0xDE00, 'b'}), "?b"},
        {"reversed pair", Units({0xDE00, 0xD83D}), "??"},
        {"code point in one wide character", Units({0x1F600}), "\xF0\x9F\x98\x80"},
        {"two-byte boundary", Units({0x7F, 0x80, 0x7FF, 0x800, 0xFFFF}),
         "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<wchar_t> in = c.wide;
        in.push_back(0);
        char out[32];
        std::memset(out, '#', sizeof out);
        int n = C::WCharToUTF8Char(out, in.data(), sizeof out);
        EXPECT_EQ(std::string(out, static_cast<size_t>(n)), c.utf8);
        EXPECT_EQ(out[n], 0);
        // A null buffer with capacity 0 asks for the length only. The answer leaves out the
        // terminator, so a caller allocates one byte more.
        EXPECT_EQ(C::WCharToUTF8Char(nullptr, in.data(), 0), static_cast<int>(c.utf8.size()));
    }
}

TEST(CommanfuncIDCard, WideToUtf8NeverPastCapacityAndAlwaysTerminated)
{
    // Text "a" + U+4E2D + U+1F600 is 1 + 3 + 4 = 8 bytes; the terminator needs a ninth.
    const std::vector<wchar_t> in = Units({'a', 0x4E2D, 0xD83D, 0xDE00, 0});
    struct Case
    {
        int capacity;
        std::string written;
    };
    // A character is written only when all its bytes and the terminator still fit. With capacity
    // 5, 'a' and the ideograph take 4 bytes and the zero the fifth; with 4 the ideograph no longer
    // fits and only 'a' remains.
    const Case cases[] = {
        {9, "a\xE4\xB8\xAD\xF0\x9F\x98\x80"}, // exact fit with terminator
        {8, "a\xE4\xB8\xAD"},                 // one too short: the last character is left out
        {5, "a\xE4\xB8\xAD"},
        {4, "a"},
        {2, "a"},
        {1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capacity);
        char out[16];
        std::memset(out, '#', sizeof out);
        int n = C::WCharToUTF8Char(out, in.data(), c.capacity);
        EXPECT_EQ(n, static_cast<int>(c.written.size()));
        EXPECT_EQ(std::string(out, static_cast<size_t>(n)), c.written);
        EXPECT_EQ(out[n], 0);
        for (int i = c.capacity; i < 16; ++i)
            EXPECT_EQ(out[i], '#') << "byte " << i << " written";
    }
    char untouched = '#';
    // With a real buffer, capacity 0 returns 0 rather than the needed length, and not even a
    // terminator is written.
    EXPECT_EQ(C::WCharToUTF8Char(&untouched, in.data(), 0), 0);
    EXPECT_EQ(untouched, '#');
}

TEST(CommanfuncIDCard, Utf16To8Units)
{
    const unsigned short pair[] = {0xD83D, 0xDE00, 0};
    char out[8] = {};
    EXPECT_EQ(C::UTF16To8(out, pair, sizeof out), 4);
    EXPECT_STREQ(out, "\xF0\x9F\x98\x80");
    // Capacity equal to the exact byte length leaves no room for the terminator: the character is not written.
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(C::UTF16To8(out, pair, 4), 0);
    EXPECT_EQ(out[0], 0);
    // No part of the refused character may be left behind the terminator.
    EXPECT_EQ(out[1], '#');
}

TEST(CommanfuncIDCard, RoundTripThroughWide)
{
    const std::string texts[] = {"", "IDCARDS.xml", "\xE4\xB8\xAD\xE5\x9B\xBD \xF0\x9F\x98\x80 \xF0\xA0\x80\x80!",
                                 "\xD0\x9F\xD0\xB0\xD1\x81\xD0\xBF\xD0\xBE\xD1\x80\xD1\x82"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(C::ws2s(C::s2ws(text)), text);
    }
    // The round trip alone would not show which wide form is used, because ws2s accepts both a
    // pair and a single element. These two lines fix it: s2ws produces the pair, ws2s also reads
    // the single element.
    EXPECT_EQ(C::s2ws("\xF0\x9F\x98\x80"), std::wstring(Units({0xD83D, 0xDE00}).data(), 2));
    EXPECT_EQ(C::ws2s(std::wstring(1, static_cast<wchar_t>(0x1F600))), "\xF0\x9F\x98\x80");
}

TEST(CommanfuncIDCard, DecodeCharUTF8LeavesOffendingByte)
{
    const char text[] = "\xC3"
                        "A";
    const char* cursor = text;
    // The cursor stops on the byte that broke the sequence, so the next call decodes 'A' instead
    // of losing it.
    EXPECT_EQ(C::DecodeCharUTF8(cursor, text + 2), -1);
    EXPECT_EQ(cursor, text + 1);
    EXPECT_EQ(C::DecodeCharUTF8(cursor, text + 2), 'A');
    // The end bound is honoured even when the sequence would go on.
    const char euro[] = "\xE2\x82\xAC";
    cursor = euro;
    EXPECT_EQ(C::DecodeCharUTF8(cursor, euro + 2), -1);
    EXPECT_EQ(cursor, euro + 2);
    cursor = euro;
    EXPECT_EQ(C::DecodeCharUTF8(cursor, euro + 3), 0x20AC);
}

TEST(CommanfuncIDCard, Utf8To16Counts)
{
    const char text[] = "a\xF0\x9F\x98\x80"
                        "b";
    EXPECT_EQ(C::UTF8To16(nullptr, text, sizeof text), 4); // units produced
    unsigned short out[8] = {};
    EXPECT_EQ(C::UTF8To16(out, text, sizeof text), 7); // bytes consumed, terminator included
    EXPECT_EQ(out[1], 0xD83D);
    EXPECT_EQ(out[2], 0xDE00);
    EXPECT_EQ(out[4], 0);
}

TEST(CommanfuncIDCard, IntegerText)
{
    struct Case
    {
        int value;
        int radix;
        const char* text;
    };
    // INT_MIN is listed because its magnitude does not fit an int, so simply negating it would
    // overflow. The returned length includes the minus sign. Radix 2 is tried with a small value,
    // as 16 characters could not hold a large one.
    const Case cases[] = {
        {0, 10, "0"}, {-205, 10, "-205"}, {255, 16, "255"}, {INT_MAX, 10, "2147483647"}, {INT_MIN, 10, "-2147483648"},
        {7, 2, "7"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char narrow[16];
        std::memset(narrow, '#', sizeof narrow);
        EXPECT_EQ(C::my_itoa(c.value, narrow, c.radix), static_cast<int>(std::strlen(c.text)));
        EXPECT_STREQ(narrow, c.text);
        wchar_t wide[16];
        EXPECT_EQ(C::my_itows(c.value, wide, c.radix), static_cast<int>(std::strlen(c.text)));
        EXPECT_EQ(C::ws2s(wide), c.text);
    }
}

TEST(CommanfuncIDCard, LenientNumbers)
{
    struct Case
    {
        const wchar_t* text;
        int asInt;
        double asDouble;
    };
    // Parsing skips leading blanks, accepts a sign and stops at the first character that does not
    // fit. So "1e3" is 1 as an integer but 1000 as a double, and text without a number gives 0, as
    // does null.
    const Case cases[] = {{L" 42abc", 42, 42.0}, {L"3.5", 3, 3.5},   {L"", 0, 0.0},       {L"abc", 0, 0.0},
                          {L"-17", -17, -17.0},  {L"\t+8x", 8, 8.0}, {L"1e3", 1, 1000.0}, {nullptr, 0, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? C::ws2s(c.text) : "null");
        EXPECT_EQ(C::Wtoi(c.text), c.asInt);
        EXPECT_DOUBLE_EQ(C::Wtof(c.text), c.asDouble);
        EXPECT_EQ(C::wcstol(c.text, nullptr, 10), c.asInt);
    }
    EXPECT_EQ(C::wcstol(L"ff", nullptr, 16), 255);
    // Radix 0 takes the base from the prefix: 0x1A is 16 + 10 = 26.
    EXPECT_EQ(C::wcstol(L"0x1A", nullptr, 0), 26);
}

TEST(CommanfuncIDCard, LfopenOpensUtf8PathsAndRefusesLongOnes)
{
    namespace fs = std::filesystem;
    const std::string dir = testdata::ScratchDir() + "/lfopen";
    fs::create_directories(dir);
    const std::string name = dir + "/\xE4\xB8\xAD\xF0\x9F\x98\x80.txt";
    {
        std::FILE* f = std::fopen(name.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("x", f);
        std::fclose(f);
    }
    std::FILE* f = C::Lfopen(C::s2ws(name).c_str(), L"rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fgetc(f), 'x');
    std::fclose(f);

    EXPECT_EQ(C::Lfopen(C::s2ws(dir + "/missing").c_str(), L"rb"), nullptr);
    EXPECT_EQ(C::Lfopen(nullptr, L"rb"), nullptr);

    // A path whose UTF-8 form needs more than 1023 bytes is refused, even when a file exists under the name it
    // would be cut to. The folders keep every name component short.
    std::string deep = dir;
    // Each pass adds 101 bytes, so a start below 900 ends between 900 and 1000. That leaves 22 to
    // 122 bytes for the file name that fills the path up to 1023.
    while (deep.size() < 900)
        deep += "/" + std::string(100, 'd');
    fs::create_directories(deep);
    auto touch = [](const std::string& path) {
        std::FILE* t = std::fopen(path.c_str(), "wb");
        ASSERT_NE(t, nullptr);
        std::fclose(t);
    };
    const std::string exact = deep + "/" + std::string(1023 - deep.size() - 1, 'a');
    ASSERT_EQ(exact.size(), 1023u);
    touch(exact);
    std::FILE* fits = C::Lfopen(C::s2ws(exact).c_str(), L"rb");
    EXPECT_NE(fits, nullptr);
    if (fits)
        std::fclose(fits);
    std::FILE* tooLong = C::Lfopen((C::s2ws(exact) + L"b").c_str(), L"rb");
    EXPECT_EQ(tooLong, nullptr);
    if (tooLong)
        std::fclose(tooLong);
    // A multi-byte character that would straddle the limit is refused too, not dropped.
    const std::string stem = deep + "/" + std::string(1021 - deep.size() - 1, 'c');
    // The stem has 1021 bytes and the ideograph adds 3, making 1024. The stem exists as a file, so
    // an opener that dropped the character would open it and fail the check.
    touch(stem);
    std::FILE* straddle = C::Lfopen((C::s2ws(stem) + L"\x4E2D").c_str(), L"rb");
    EXPECT_EQ(straddle, nullptr);
    if (straddle)
        std::fclose(straddle);
}

// Openers with a smaller buffer give its size: the path must fit it, terminator included.
TEST(CommanfuncIDCard, LfopenRefusesPathsBeyondTheGivenBuffer)
{
    const std::string dir = testdata::ScratchDir() + "/lfopen-buffer";
    std::filesystem::create_directories(dir);
    // 259 bytes plus the terminator fill a buffer of 260 exactly. The file exists for each case,
    // so the buffer size alone decides the outcome. The scratch path must stay well under 259
    // bytes, as the subtraction is unsigned.
    const std::string path = dir + "/" + std::string(259 - dir.size() - 1, 'p');
    ASSERT_EQ(path.size(), 259u);
    std::FILE* made = std::fopen(path.c_str(), "wb");
    ASSERT_NE(made, nullptr);
    std::fclose(made);
    struct Case
    {
        int bufferBytes;
        bool opens;
    } const cases[] = {{260, true}, {259, false}, {1, false}, {0, false}, {-5, false}};
    for (const Case& c : cases) {
        std::FILE* f = C::Lfopen(C::s2ws(path).c_str(), L"rb", c.bufferBytes);
        EXPECT_EQ(f != nullptr, c.opens) << c.bufferBytes;
        if (f)
            std::fclose(f);
    }
}

} // namespace
