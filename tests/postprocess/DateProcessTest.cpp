// Date reading and writing by Y/M/D formats, including the century of two-digit years relative to today.
#include "postprocess/DateProcess.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace {

// Gives the local calendar year, so that the century cases move with the clock instead of ageing.
int ThisYear()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900: the year 2024 is stored as 124.
    return local.tm_year + 1900;
}

// Writes the last two digits of a year and keeps a leading zero, so 2005 gives 05 and 2000 gives
// 00.
std::wstring TwoDigits(int year)
{
    wchar_t b[8];
    std::swprintf(b, 8, L"%02d", year % 100);
    return b;
}

} // namespace

TEST(DateProcess, ReadsAndWritesByFormats)
{
    // result is the return value and expected the text left in out. They are separate because a
    // return of 0 can still leave text: 20150301 written as YYYY returns 0 with 2015.
    struct Case
    {
        const wchar_t* in;
        const wchar_t* text;
        const wchar_t* out;
        RECOGTYPE type;
        int result;
        const wchar_t* expected;
    } cases[] = {
        {L"YYYYMMDD", L"20150301", L"YYYY-MM-DD", RECOG_TEXT, 1, L"2015-03-01"},
        {L"YYYYMMDD", L"2015年03月01日", L"YYYY-MM-DD", RECOG_TEXT, 1, L"2015-03-01"}, // read from the text
        {L"YYYY-MM-DD", L"2015.3.7", L"YYYY.M.D", RECOG_TEXT, 1, L"2015.3.7"},
        {L"YYYYMMDD", L"20150307", L"YYYY.M.D", RECOG_TEXT, 1, L"2015.3.7"},
        {L"YYYYMMDD", L"20150301", L"YYMMDD", RECOG_TEXT, 1, L"150301"},
        {L"YYYYMMDD", L"20151501", L"YYYYMMDD", RECOG_TEXT, 1, L"20150501"}, // month 15 read as 05
        {L"DDMMYYYY", L"07032015", L"YYYY-MM-DD", RECOG_TEXT, 1, L"2015-03-07"},
        {L"MMDDYYYY", L"03072015", L"YYYY-MM-DD", RECOG_TEXT, 1, L"2015-03-07"},
        {L"DD MMM YYYY", L"07 MAR 2015", L"YYYY-MM-DD", RECOG_TEXT, 1, L"2015-03-07"},
        {L"DD MMM YYYY", L"7 mar 2015", L"YYYY-MM-DD", RECOG_TEXT, 1, L"2015-03-07"},
        {L"DD MMM YYYY", L"07 DEG 2015", L"YYYY-MM-DD", RECOG_TEXT, 1, L"2015-12-07"}, // best aligned name
        {L"YYMMDD", L"150307", L"YYYYMMDD", RECOG_DATE_EXPIRY, 1, L"20150307"},
        {L"YYMMDD", L"490307", L"YYYYMMDD", RECOG_DATE_EXPIRY, 1, L"20490307"},
        {L"YYMMDD", L"750307", L"YYYYMMDD", RECOG_DATE_EXPIRY, 1, L"20750307"}, // expiry: this century
        {L"YYMMDD", L"750307", L"YYYYMMDD", RECOG_DATE_BIRTH, 1, L"19750307"},
        {L"YYMMDD", L"990307", L"YYYYMMDD", RECOG_DATE_ISSUE, 1, L"19990307"},
        {L"YYMMDD", L"240307", L"YYYYMMDD", RECOG_DATE_BIRTH, 1, L"20240307"}, // not 1924
        {L"YYMMDD", L"240307", L"YYYYMMDD", RECOG_TEXT, 1, L"240307"},
        {L"YYYYMMDD", L"19850307", L"YYYYMMDD", RECOG_DATE_BIRTH, 1, L"19850307"},
        {L"YYYYMMDD", L"18850307", L"YYYYMMDD", RECOG_DATE_BIRTH, 1, L"19850307"}, // misread century
        {L"YYYYMMDD", L"30150307", L"YYYYMMDD", RECOG_DATE_BIRTH, 1, L"20150307"},
        {L"YYYYMMDD", L"00150307", L"YYYYMMDD", RECOG_DATE_EXPIRY, 1, L"20150307"},
        {L"", L"01022020", L"YYYY-MM-DD", RECOG_DATE_BY_DIGITS, 1, L"2020-02-01"},
        {L"", L"20200102", L"YYYY-MM-DD", RECOG_DATE_BY_DIGITS, 1, L"2020-01-02"},
        {L"YYMMDD", L"7203<5", L"YYYY-MM-DD", RECOG_DATE_BIRTH, 1, L"1972-03-05"}, // filler day tens X -> 0
        {L"MM/DD/YYYY", L"3/7/2015", L"YYYY-MM-DD", RECOG_TEXT, 0, L""},           // month first: nothing is read
        {L"YYYYMMDD", L"201", L"YYYY-MM-DD", RECOG_TEXT, 0, L""},
        {L"YYYYMMDD", L"20150301", L"YYYY", RECOG_TEXT, 0, L"2015"}, // no month group in the output
        {L"YYYYMMDD", L"20150301", L"DDMM", RECOG_TEXT, 0, L""},     // no year group
    };
    // One processor serves the whole table, so a row would also show anything carried over from
    // the row before it.
    CDateProcess p;
    for (const Case& c : cases) {
        // The output starts filled, so a row expecting an empty text proves that the call clears
        // it: 201 read as YYYYMMDD returns 0 and must not leave stale behind.
        CStdStr<wchar_t> out = L"stale";
        int r = p.ProcessDateInfo(c.in, c.text, c.out, out, c.type);
        EXPECT_EQ(r, c.result) << c.in << " " << c.text << " " << c.out;
        EXPECT_EQ(out, CStdStr<wchar_t>(c.expected)) << c.in << " " << c.text << " " << c.out;
    }

    // An empty text also returns 0 but leaves the output untouched, unlike a text that was tried
    // and could not be read.
    CStdStr<wchar_t> out = L"kept";
    EXPECT_EQ(p.ProcessDateInfo(L"YYYYMMDD", L"", L"YYYY-MM-DD", out, RECOG_TEXT), 0);
    EXPECT_EQ(out, CStdStr<wchar_t>(L"kept"));
    // 长期 holds no digits, yet as an expiry date it counts as a success and passes through
    // unchanged, whatever the output format.
    EXPECT_EQ(p.ProcessDateInfo(L"YYYYMMDD", L"长期", L"YYYY-MM-DD", out, RECOG_DATE_EXPIRY), 1);
    EXPECT_EQ(out, CStdStr<wchar_t>(L"长期"));
}

TEST(DateProcess, TwoDigitPastYearsFollowTheCurrentYear)
{
    // The cases are built from this one value. With 2024 the digits 24, 23, 25, 00 and 99 must
    // come back as 2024, 2023, 1925, 2000 and 1999.
    const int now = ThisYear();
    CDateProcess p;
    // This year and last year are in this century; next year's digits are a century back.
    struct Case
    {
        int year;
        int expected;
    } cases[] = {{now, now}, {now - 1, now - 1}, {now + 1, now + 1 - 100}, {2000, 2000}, {1999, 1999}};
    for (const Case& c : cases)
        for (RECOGTYPE type : {RECOG_DATE_ISSUE, RECOG_DATE_BIRTH}) {
            wchar_t year[CDateProcess::kPartSize] = {};
            std::wstring two = TwoDigits(c.year);
            // Three characters are the two digits and the terminator, which FormatYear needs
            // because it reads and rewrites the same buffer.
            std::wcsncpy(year, two.c_str(), 3);
            ASSERT_EQ(p.FormatYear(4, year, type), 0);
            EXPECT_EQ(std::wstring(year), std::to_wstring(c.expected)) << c.year;
            // A three-digit reading keeps its last two digits under the same rule.
            std::wstring three = L"9" + two;
            // The buffer still holds the four-digit result of the call above. Copying three digits
            // and the terminator cuts it off, so 2024 becomes 924 and not 9244.
            std::wcsncpy(year, three.c_str(), 4);
            ASSERT_EQ(p.FormatYear(4, year, type), 0);
            EXPECT_EQ(std::wstring(year), std::to_wstring(c.expected)) << three;
        }
}

TEST(DateProcess, PartsNeverOutgrowTheirBuffers)
{
    CDateProcess p;
    // Long letter groups and long digit runs: every part stays within five characters and its terminator.
    const wchar_t* formats[] = {L"YYYYYYYYYYMMMMMMMDDDDDD", L"DDDDDDMMMMMMMMYYYYYYYYYY", L"YYYMD"};
    for (const wchar_t* f : formats) {
        // Sentinel text declared on either side of the part buffers; it must read the same after
        // the call.
        wchar_t guard1[4] = {L'#', L'#', L'#', 0};
        // These are left unset on purpose of the checks below: wcslen is valid here just because
        // GetYMDInfo terminates each part, even one it finds nothing for.
        wchar_t year[CDateProcess::kPartSize], month[CDateProcess::kPartSize], day[CDateProcess::kPartSize];
        wchar_t guard2[4] = {L'#', L'#', L'#', 0};
        p.GetYMDInfo(f, L"123456789012345678901234567890 JANUARY 99999999", f, year, month, day, RECOG_DATE_BIRTH);
        EXPECT_LE(std::wcslen(year), 5u);
        EXPECT_LE(std::wcslen(month), 5u);
        EXPECT_LE(std::wcslen(day), 5u);
        EXPECT_EQ(std::wstring(guard1), L"###");
        EXPECT_EQ(std::wstring(guard2), L"###");
        CStdStr<wchar_t> out;
        p.ProcessDateInfo(f, L"123456789012345678901234567890", f, out, RECOG_DATE_EXPIRY);
        // The written date is bounded by three parts of five characters plus the length of the
        // format, for example 15 + 5 = 20 for YYYMD.
        EXPECT_LE(out.size(), 3u * 5u + std::wcslen(f));
    }
}

TEST(DateProcess, PartNormalisation)
{
    CDateProcess p;
    struct Case
    {
        int kind; // 0 month, 1 day
        // The number of format letters sets the width: month 3 becomes 03 with two letters, and 03
        // becomes 3 with one.
        int letters;
        const wchar_t* in;
        // 0 means the part was accepted, 1 that it was empty and 2 that digits and letters were
        // mixed, as in 1A. XX is accepted and stays as it is.
        int result;
        const wchar_t* out;
    } cases[] = {
        {0, 2, L"15", 0, L"05"},  {0, 2, L"12", 0, L"12"}, {0, 2, L"XX", 0, L"XX"},  {0, 2, L"1A", 2, L"1A"},
        {0, 2, L"MAR", 0, L"03"}, {0, 1, L"MAR", 0, L"3"}, {0, 2, L"NOV", 0, L"11"}, {0, 2, L"3", 0, L"03"},
        {0, 1, L"03", 0, L"3"},   {0, 2, L"", 1, L""},     {1, 2, L"41", 0, L"01"},  {1, 2, L"7", 0, L"07"},
        {1, 1, L"07", 0, L"7"},   {1, 2, L"31", 0, L"31"}, {1, 2, L"", 1, L""},
    };
    for (const Case& c : cases) {
        // The zero fill terminates the copy, since no input in the table is longer than three
        // characters.
        wchar_t part[CDateProcess::kPartSize] = {};
        std::wcsncpy(part, c.in, 5);
        int r = c.kind == 0 ? p.FormatMonth(c.letters, part) : p.FormatDay(c.letters, part);
        EXPECT_EQ(r, c.result) << c.in;
        EXPECT_EQ(std::wstring(part), c.out) << c.in;
    }
    // The index counts from zero, so September is 8. Case does not matter, and 0CT still finds
    // October at 9 because two of its letters agree.
    EXPECT_EQ(p.MatchMonth(L"sep"), 8);
    EXPECT_EQ(p.MatchMonth(L"0CT"), 9);
    EXPECT_EQ(p.MatchMonth(L"JA"), 0); // JAN before JUN on ties
    EXPECT_EQ(p.MatchMonth(L"123"), -1);
    // A two-letter year keeps the last two digits, so 2015 becomes 15.
    wchar_t year[CDateProcess::kPartSize] = L"2015";
    EXPECT_EQ(p.FormatYear(2, year, RECOG_TEXT), 0);
    EXPECT_EQ(std::wstring(year), L"15");
    // One digit is too little to build a four-digit year from, so the call returns 1.
    wchar_t shortYear[CDateProcess::kPartSize] = L"5";
    EXPECT_EQ(p.FormatYear(4, shortYear, RECOG_DATE_BIRTH), 1);
}
