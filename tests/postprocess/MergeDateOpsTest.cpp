// The date, sex and identity-number merge rules: tables of cases, and round trips against Python's datetime and
// python3-stdnum.
#include "MergeFixture.h"
#include "PythonRunner.h"
#include "TemplateFixture.h"
#include "postprocess/OutputOptimizationProcess.h"

// GCC 12 draws a false -Wmaybe-uninitialized from std::regex's own code in the sanitizer build.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <gtest/gtest.h>

#include <random>
#include <regex>

using namespace fixture;
using Text = CStdStr<wchar_t>;

namespace {

// Field 1 holds s, field 2 d, and fields 3 to 6 exist (field 6, at position 5, holds the birth date).
CIDCardTemplate TwoFields(const std::wstring& s, const std::wstring& d, const std::wstring& birth = L"")
{
    CIDCardTemplate t = Template(1, {Field(1), Field(2), Field(3), Field(4), Field(5), Field(6)}, {});
    t.vecOutPutResult[0].strResult = s;
    t.vecOutPutResult[1].strResult = d;
    t.vecOutPutResult[5].strResult = birth;
    return t;
}

void RunCases(const std::vector<OpCase>& cases, const std::wstring& birth = L"1980-01-01")
{
    for (const OpCase& c : cases) {
        CIDCardTemplate t = TwoFields(c.s, c.d, birth);
        t.vecMergeUnit = {c.rule};
        COutputOptimizationProcess merge;
        merge.MergeProcess(&t, L"/x/");
        EXPECT_EQ(t.vecOutPutResult[0].strResult, c.s2) << c.what;
        EXPECT_EQ(t.vecOutPutResult[1].strResult, c.d2) << c.what;
    }
}

// Runs one rule on s and d and answers d.
std::wstring Dest(const CMergeUnit& rule, const std::wstring& s, const std::wstring& d = L"",
                  const std::wstring& birth = L"")
{
    CIDCardTemplate t = TwoFields(s, d, birth);
    t.vecMergeUnit = {rule};
    COutputOptimizationProcess merge;
    merge.MergeProcess(&t, L"/x/");
    return t.vecOutPutResult[1].strResult;
}

std::wstring Wide(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

bool Check(const std::string& n)
{
    int digits[18];
    for (int i = 0; i < 18; ++i)
        digits[i] = n[static_cast<size_t>(i)] - '0';
    return COutputOptimizationProcess::CorrentIDNumber(digits);
}

const char* kValidScript = R"(import sys
from stdnum.cn import ric
for line in open(sys.argv[1]):
    n = line.rstrip('\n')
    print(1 if ric.calc_check_digit(n[:17] + '0') == n[17] else 0)
)";

} // namespace

TEST(MergeDateOps, IdentityCheckAgreesWithStdnum)
{
    const std::string python = pytest::StdnumPython();
    if (python.empty())
        GTEST_SKIP() << "python3-stdnum is not installed";
    std::mt19937 rng(7064);
    std::uniform_int_distribution<int> digit(0, 9);
    std::vector<std::string> numbers;
    for (int i = 0; i < 300; ++i) {
        std::string n;
        for (int k = 0; k < 17; ++k)
            n += static_cast<char>('0' + digit(rng));
        numbers.push_back(n + "0");
    }
    // Make every second number valid with stdnum's own check character, then change one digit of every fourth.
    const std::vector<std::string> first = pytest::RunPython(python, R"(import sys
from stdnum.cn import ric
for line in open(sys.argv[1]):
    print(ric.calc_check_digit(line.rstrip('\n')[:17] + '0'))
)",
                                                             numbers);
    ASSERT_EQ(first.size(), numbers.size());
    for (size_t i = 0; i < numbers.size(); i += 2) {
        numbers[i][17] = first[i][0];
        if (i % 4 == 0)
            numbers[i][i % 17] = static_cast<char>('0' + (numbers[i][i % 17] - '0' + 3) % 10);
    }
    const std::vector<std::string> verdicts = pytest::RunPython(python, kValidScript, numbers);
    ASSERT_EQ(verdicts.size(), numbers.size());
    int valid = 0;
    for (size_t i = 0; i < numbers.size(); ++i) {
        EXPECT_EQ(Check(numbers[i]), verdicts[i] == "1") << numbers[i];
        valid += verdicts[i] == "1";
    }
    EXPECT_GT(valid, 60);
    // An "X" among the first 17 never passes.
    EXPECT_FALSE(Check("11010X194912310020"));

    // Code 31: a valid number gives the birth date; one digit of the date changed is repaired from the birth
    // field when that makes the number pass; a number that passes neither way leaves both fields as they are (its
    // date is no better than the birth field's).
    std::vector<std::string> bodies;
    for (size_t i = 1; i < 40; i += 2)
        bodies.push_back(numbers[i].substr(0, 6) + "19870412" + numbers[i].substr(14));
    const std::vector<std::string> goods = pytest::RunPython(python, R"(import sys
from stdnum.cn import ric
for line in open(sys.argv[1]):
    n = line.rstrip('\n')
    print(n[:17] + ric.calc_check_digit(n[:17] + '0'))
)",
                                                             bodies);
    ASSERT_EQ(goods.size(), bodies.size());
    for (const std::string& good : goods) {
        std::string bad = good;
        bad[9] = bad[9] == '7' ? '1' : '7';
        const std::wstring badDate = Wide(bad.substr(6, 4) + "-" + bad.substr(10, 2) + "-" + bad.substr(12, 2));
        // Wrong in its date and in its division code: a right birth date must not take the number's date.
        std::string badTwice = bad;
        for (char c = '0'; c <= '9' && (badTwice[2] == bad[2] || Check(badTwice)); ++c)
            badTwice[2] = c;
        struct Case
        {
            std::string id;
            std::wstring birth;
            std::string id2;
            std::wstring birth2;
        };
        for (const Case& c :
             {Case{good, L"1999-09-09", good, L"1987-04-12"}, Case{bad, L"1987-04-12", good, L"1987-04-12"},
              Case{bad, L"19870412", bad, L"19870412"}, Case{"12" + bad, L"1999/09/09", "12" + bad, L"1999/09/09"},
              Case{bad, badDate, bad, badDate}, Case{badTwice, L"1987-04-12", badTwice, L"1987-04-12"}}) {
            // The birth date is field 2, first; the identity number field 1, last, its first unit naming it.
            CIDCardTemplate t = Template(1, {Field(2), Field(1)}, {});
            t.vecAllRecogUnit = {TextUnit(9, L"x")};
            t.vecOutPutResult[0].strResult = c.birth;
            t.vecOutPutResult[1].strResult = Wide(c.id);
            t.vecOutPutResult[1].vecRecogUnit = {TextUnit(1, Wide(c.id))};
            t.vecMergeUnit = {Rule(31)};
            COutputOptimizationProcess merge;
            merge.MergeProcess(&t, L"/x/");
            EXPECT_EQ(t.vecOutPutResult[1].strResult, Wide(c.id2)) << c.id;
            EXPECT_EQ(t.vecOutPutResult[0].strResult, c.birth2) << c.id;
        }
    }
}

TEST(MergeDateOps, IssueDateRoundTripsThroughPythonExpiry)
{
    const char* script = R"(import sys, datetime
for line in open(sys.argv[1]):
    y, m, d, term = map(int, line.split())
    issue = datetime.date(y, m, d)
    end = issue.replace(year=y + term) - datetime.timedelta(days=1)
    print(end.strftime('%Y-%m-%d'))
)";
    std::vector<std::string> lines;
    std::vector<std::wstring> issues;
    for (int y = 2011; y <= 2013; ++y)
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= 31; ++d) {
                static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
                if (d > kDays[m - 1] + (m == 2 && y % 4 == 0))
                    continue;
                if (m == 2 && d == 29)
                    continue; // the day after is ambiguous
                for (int term : {5, 10}) {
                    char buf[32];
                    std::snprintf(buf, sizeof(buf), "%d %d %d %d", y, m, d, term);
                    lines.push_back(buf);
                    std::snprintf(buf, sizeof(buf), "%04d-%02d-%02d", y, m, d);
                    issues.push_back(Wide(buf));
                }
            }
    const std::vector<std::string> expiries = pytest::RunPython("python3", script, lines);
    ASSERT_EQ(expiries.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const int year = std::stoi(lines[i]), term = lines[i].back() == '5' ? 5 : 10;
        // A holder of 15 at the issue date gets five years, one of 16 ten.
        const std::wstring birth = std::to_wstring(year - (term == 5 ? 15 : 16)) + L"-06-01";
        EXPECT_EQ(Dest(Rule(20), Wide(expiries[i]), L"", birth), issues[i]) << lines[i];
    }
}

TEST(MergeDateOps, VehicleAndDrivingDatesOverFourDecades)
{
    const char* script = R"(import sys, datetime
d = datetime.date(1990, 1, 1)
while d.year < 2030:
    print(d.strftime('%Y%m%d %y%m%d %Y-%m-%d'))
    d += datetime.timedelta(days=5)
)";
    const std::vector<std::string> dates = pytest::RunPython("python3", script, {});
    ASSERT_GT(dates.size(), 2900u);
    for (const std::string& line : dates) {
        const std::wstring full = Wide(line.substr(0, 8)), six = Wide(line.substr(9, 6)), iso = Wide(line.substr(16));
        ASSERT_EQ(Dest(Rule(24), full), iso) << line;
        ASSERT_EQ(Dest(Rule(25, L"50"), six), iso) << line;
        ASSERT_EQ(Dest(Rule(26, L"2029"), full), iso) << line;
    }
}

TEST(MergeDateOps, DateSexAndCenturyRules)
{
    RunCases({
        {"18 dashes", Rule(18), L"2015年03月07日", L"x", L"2015年03月07日", L"2015-03-07"},
        {"18 short source", Rule(18), L"2015年03", L"x", L"2015年03", L"x"},
        {"19 after the limit", Rule(19, L"2020"), L"2035-05-01", L"", L"2035-05-01", L"1935-05-01"},
        {"19 before the limit", Rule(19, L"2020"), L"2015-05-01", L"x", L"2015-05-01", L"x"},
        {"20 end of June", Rule(20), L"2025-06-30", L"", L"2025-06-30", L"2015-07-01"},
        {"20 end of December moves the year", Rule(20), L"2025-12-31", L"", L"2025-12-31", L"2016-01-01"},
        {"20 four-digit year stays", Rule(20), L"2025-06-30", L"2014", L"2025-06-30", L"2014-07-01"},
        {"20 February of a leap expiry", Rule(20), L"2028-02-29", L"", L"2028-02-29", L"2018-03-01"},
        {"20 leap rule of the expiry year", Rule(20), L"2027-02-28", L"2016", L"2027-02-28", L"2016-03-01"},
        {"20 February of a plain expiry", Rule(20), L"2027-02-28", L"", L"2027-02-28", L"2017-03-01"},
        {"23 keeps 男", Rule(23), L"110105194912310021", L"男", L"110105194912310021", L"男"},
        {"23 even digit", Rule(23), L"110105194912310041", L"", L"110105194912310041", L"女"},
        {"23 odd digit", Rule(23), L"110105194912310031", L"?", L"110105194912310031", L"男"},
        {"23 fifteen X", Rule(23), L"11010549123100X", L"", L"11010549123100X", L"男"},
        {"23 fifteen even", Rule(23), L"110105491231002", L"", L"110105491231002", L"女"},
        {"23 other length", Rule(23), L"1101054912", L"", L"1101054912", L""},
        {"24 nineties", Rule(24), L"X950307", L"", L"X950307", L"1995-03-07"},
        {"24 twenties", Rule(24), L"220307", L"", L"220307", L"2022-03-07"},
        {"24 no decade", Rule(24), L"50307", L"", L"50307", L"2005-03-07"},
        {"24 nothing", Rule(24), L"1234", L"x", L"1234", L""},
        {"25 pivot", Rule(25, L"50"), L"450307", L"", L"450307", L"2045-03-07"},
        {"25 before pivot", Rule(25, L"50"), L"650307", L"", L"650307", L"1965-03-07"},
        {"25 trailing noise", Rule(25, L"50"), L"6503079", L"", L"6503079", L"1965-03-07"},
        {"26 above the limit", Rule(26, L"2030"), L"20350307", L"", L"20350307", L"2035-03-07"},
        {"26 within the limit", Rule(26, L"2030"), L"250307", L"", L"250307", L"2025-03-07"},
        {"26 short", Rule(26, L"2030"), L"50307", L"x", L"50307", L""},
        {"36 replaces the date", Rule(36, L"", L"", 6), L"1987-04-12", L"11010519990101002X", L"1987-04-12",
         L"11010519870412002X"},
        {"36 position outside", Rule(36, L"", L"", 18), L"1987-04-12", L"11010519990101002X", L"1987-04-12",
         L"11010519990101002X"},
        {"41 century B", Rule(41), L"P<CHNZHANG<<SAN<<<<<<<<<<<<<<<B", L"2031-01-01",
         L"P<CHNZHANG<<SAN<<<<<<<<<<<<<<<B", L"2031-01-01"},
    });
    // Code 41 reads position 18.
    std::wstring mrz(40, L'<');
    for (const auto& [letter, century] : {std::pair<wchar_t, const wchar_t*>{L'A', L"1831-01-01"},
                                          {L'B', L"1931-01-01"},
                                          {L'C', L"2031-01-01"},
                                          {L'D', L"2031-01-01"}}) {
        mrz[18] = letter;
        EXPECT_EQ(Dest(Rule(41), mrz, L"2031-01-01"), century) << static_cast<char>(letter);
    }
    EXPECT_EQ(Dest(Rule(41), mrz.substr(0, 29), L"2031-01-01"), L"2031-01-01");
    // Code 17 reads by strSrc and writes by strDest.
    CMergeUnit date = Rule(17, L"YYYYMMDD");
    date.strDest = L"YYYY-MM-DD";
    EXPECT_EQ(Dest(date, L"20150307", L"x"), L"2015-03-07");
    // Without a birth year at position 5 the issue date is emptied; a list of fewer fields is not read past.
    EXPECT_EQ(Dest(Rule(20), L"2025-06-30", L"2014", L""), L"");
    CIDCardTemplate shortList = Template(1, {Field(1), Field(2)}, {});
    shortList.vecOutPutResult[0].strResult = L"2025-06-30";
    shortList.vecOutPutResult[1].strResult = L"2014";
    shortList.vecMergeUnit = {Rule(20)};
    COutputOptimizationProcess merge;
    merge.MergeProcess(&shortList, L"/x/");
    EXPECT_EQ(shortList.vecOutPutResult[1].strResult, L"");
    // Code 31 with a last field without units, or without any post-processing unit, changes nothing.
    for (bool units : {false, true}) {
        CIDCardTemplate t = Template(1, {Field(2), Field(1)}, {});
        t.vecOutPutResult[0].strResult = L"1999-09-09";
        t.vecOutPutResult[1].strResult = L"110105198704120011";
        if (units)
            t.vecAllRecogUnit = {TextUnit(9, L"x")};
        else
            t.vecOutPutResult[1].vecRecogUnit = {TextUnit(1, L"x")};
        t.vecMergeUnit = {Rule(31)};
        merge.MergeProcess(&t, L"/x/");
        EXPECT_EQ(t.vecOutPutResult[0].strResult, L"1999-09-09");
    }
}

TEST(MergeDateOps, DrivingValidity)
{
    RunCases({
        {"33 six years", Rule(33), L"6年", L"2020-01-01", L"6年", L""},
        {"33 ten years", Rule(33), L"10年", L"2020-01-01", L"10年", L""},
        {"33 empty with a date", Rule(33), L"", L"2020-01-01", L"", L"2020-01-01"},
        {"33 empty without", Rule(33), L"", L"2020-01", L"6年", L""},
        {"33 digits with a date", Rule(33), L"20200101", L"2030-01-01", L"", L"2030-01-01"},
        {"33 digits build the date", Rule(33), L"x20300415", L"", L"", L"2030-04-15"},
        {"33 misread 4 in the month", Rule(33), L"20304415", L"", L"6年", L""},
        {"33 misread 4 in the day", Rule(33), L"20300145", L"", L"", L"2030-01-15"},
        {"33 range after 至", Rule(33), L"2020-01-01至2030-01-01", L"", L"", L"2030-01-01"},
        {"33 range without an end", Rule(33), L"2020-01-01至20", L"", L"6年", L""},
        {"33 有效期限 ten", Rule(33), L"有效期限10", L"2030-01-01", L"10年", L""},
        {"33 有效期限 six", Rule(33), L"有效期限6", L"2030-01-01", L"6年", L""},
        {"33 no digits", Rule(33), L"abc", L"", L"6年", L""},
        {"33 ten among digits", Rule(33), L"10", L"", L"10年", L""},
    });
}

TEST(MergeDateOps, DrivingValidityReadsTheDigitLeftOfTheYearSign)
{
    // The validity reads "?年": the destination's last character left of 年 on the same row decides.
    CIDCardTemplate t = TwoFields(L"5年", L"2030-01-01");
    COutPutResult& s = t.vecOutPutResult[0];
    COutPutResult& d = t.vecOutPutResult[1];
    s.vecRecogUnit = {Unit({Char(L"5", 5), Char(L"年", 6)}, 1)};
    d.vecRecogUnit = {Unit({Char(L"1", 4), Char(L"0", 5)}, 2)};
    t.vecMergeUnit = {Rule(33)};
    COutputOptimizationProcess merge;
    merge.MergeProcess(&t, L"/x/");
    EXPECT_EQ(s.strResult, L"10年");
    EXPECT_EQ(d.strResult, L"");
}

TEST(MergeDateOps, IdentityNumberFromDigitCandidates)
{
    // Each character gives its first digit or "X" candidate; one without adds its best candidate.
    CIDCardTemplate t = TwoFields(L"old", L"");
    CRecogUnit u = Unit({Char(L"1"), Char(L"ZX7"), Char(L"O0"), Char(L"口")}, 1);
    t.vecAllRecogUnit = {u};
    t.vecMergeUnit = {Rule(35)};
    COutputOptimizationProcess merge;
    merge.MergeProcess(&t, L"/x/");
    EXPECT_EQ(t.vecOutPutResult[0].strResult, L"1X0口");
    // A number that passes its check (as the number check may have repaired it) is kept.
    t.vecOutPutResult[0].strResult = L"11010519491231002X";
    merge.MergeProcess(&t, L"/x/");
    EXPECT_EQ(t.vecOutPutResult[0].strResult, L"11010519491231002X");
    // A unit recognised by its own template is left alone.
    t.vecOutPutResult[0].strResult = L"old";
    t.vecAllRecogUnit[0].bRecog = true;
    merge.MergeProcess(&t, L"/x/");
    EXPECT_EQ(t.vecOutPutResult[0].strResult, L"old");
}

TEST(MergeDateOps, DateTestAgreesWithAnExpression)
{
    // Day and month by digits; 2020-02-30 passes, the day is not compared with the month.
    const std::wregex date(L"[12][09][0-9]{2}-(0[1-9]|1[0-2])-(0[1-9]|[12][0-9]|3[01])");
    std::mt19937 rng(20200230);
    const std::wstring alphabet = L"0123456789-9-a";
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    int accepted = 0;
    for (int i = 0; i < 20000; ++i) {
        std::wstring t = L"2020-02-30";
        // Change up to three characters of a date, sometimes the length.
        for (int k = 0; k < 1 + i % 3; ++k)
            t[pick(rng) % t.size()] = alphabet[pick(rng)];
        if (i % 50 == 0)
            t.pop_back();
        const bool want = std::regex_match(t, date);
        EXPECT_EQ(COutputOptimizationProcess::isDateYYYYMMDD(t), want) << std::string(t.begin(), t.end());
        accepted += want;
    }
    EXPECT_GT(accepted, 1000);
    EXPECT_TRUE(COutputOptimizationProcess::isDateYYYYMMDD(L"2020-02-30"));
    EXPECT_FALSE(COutputOptimizationProcess::isDateYYYYMMDD(L"2020-1a-30"));
    EXPECT_FALSE(COutputOptimizationProcess::isDateYYYYMMDD(L"2020-10-3-"));
}
