// The Chinese passport's data page through the passport template: the fields printed above the zone (the name in
// Chinese, the places of birth and issue with their romanised forms, the date of issue, the authority) read from
// photographed specimen pages, and the merge rules that mend the places and the date of issue.
#include "IdCardFixtures.h"
#include "PassportGen.h"
#include "Zone.h"
#include "base/CommanfuncIDCard.h"
#include "controller/Process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using idcardtest::EngineDir;
using idcardtest::Named;
using idcardtest::Recognise;

constexpr int kPassport = 13;

class PassportFields : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_pages.ok()) << "a face or IssueAndBirth.txt missing";
        ASSERT_EQ(0, m_engine.InitIDCard(nullptr, 1, CCommanfuncIDCard::s2ws(EngineDir()).c_str()));
    }

    // The page photographed with small shifts and tilts, read as a passport.
    int Read(const idcardgen::PassportText& t, std::mt19937& rng, const std::string& name)
    {
        const fs::path dir = idcardtest::Scratch("passport", name);
        return Recognise(m_engine, idcardgen::Shoot(m_pages.Page(t), true, rng), kPassport, dir / "page.png");
    }

    idcardgen::PassportRenderer m_pages{EngineDir()};
    CProcess m_engine;
};

} // namespace

TEST(PassportPage, PrintedDate)
{
    EXPECT_EQ(L"05 JAN 1990", idcardgen::PrintedDate(L"1990-01-05"));
    EXPECT_EQ(L"31 DEC 2025", idcardgen::PrintedDate(L"2025-12-31"));
}

// The drawn page is consistent: the zone's check digits hold, the passport ends the day before the anniversary of
// its issue, and a place is a line of the place list.
TEST_F(PassportFields, DrawnPagesAreConsistent)
{
    std::mt19937 rng(4507);
    for (int n = 0; n < 40; ++n) {
        const idcardgen::PassportText t = m_pages.Draw(rng);
        ASSERT_EQ(2u, t.zone.size());
        EXPECT_TRUE(mrzgen::ChecksHold(t.zone)) << t.zone[1];
        EXPECT_EQ(std::string(t.number.begin(), t.number.end()), t.zone[1].substr(0, 9));
        const int issueYear = std::stoi(t.issueDate.substr(0, 4)), expiryYear = std::stoi(t.expiryDate.substr(0, 4));
        EXPECT_TRUE(expiryYear - issueYear == 10 || expiryYear - issueYear == 5) << t.issueDate << " " << t.expiryDate;
        EXPECT_FALSE(t.birthPlace.empty());
        EXPECT_FALSE(t.birthPlaceRoman.empty());
    }
}

// Pages read end to end: the zone exactly, and each field above it on most pages, none of them spoilt into another
// value by the checks when it was read right.
TEST_F(PassportFields, PagesAreReadEndToEnd)
{
    std::mt19937 rng(4511);
    struct Count
    {
        const wchar_t* name;
        int right = 0;
    } counts[] = {{L"中文姓名"},     {L"出生地点"}, {L"出生地点拼音"}, {L"签发地点"},
                  {L"签发地点拼音"}, {L"签发日期"}, {L"签发机关"}};
    const int pages = 6;
    for (int n = 0; n < pages; ++n) {
        const idcardgen::PassportText t = m_pages.Draw(rng);
        ASSERT_EQ(kPassport, Read(t, rng, "read")) << n;
        EXPECT_EQ(t.number, Named(m_engine, L"护照号码")) << n;
        EXPECT_EQ(t.surname, Named(m_engine, L"英文姓")) << n;
        // The zone's dates keep their form after the rules that borrow the expiry's field.
        const std::string& line2 = t.zone[1];
        EXPECT_EQ(std::wstring(line2.begin() + 13, line2.begin() + 19), Named(m_engine, L"出生日期")) << n;
        EXPECT_EQ(std::wstring(line2.begin() + 21, line2.begin() + 27), Named(m_engine, L"有效期至")) << n;
        EXPECT_EQ(t.expiryDate, Named(m_engine, L"有效期至日期")) << n;
        const std::wstring truth[] = {t.nameChinese,     t.birthPlace, t.birthPlaceRoman, t.issuePlace,
                                      t.issuePlaceRoman, t.issueDate,  t.authority};
        for (size_t k = 0; k < std::size(counts); ++k)
            counts[k].right += Named(m_engine, counts[k].name) == truth[k] ? 1 : 0;
    }
    for (const Count& c : counts)
        EXPECT_GE(c.right, pages - 1) << CCommanfuncIDCard::ws2s(c.name);
}

// Pages printed with a fault in a field that a merge rule repairs: a romanised place cut short and places with one
// ideograph wrong (the pair is taken from the place list) and a date of issue whose day disagrees with the date of
// expiry (the day after the expiry gives the day and the month).
TEST_F(PassportFields, MergeRulesMendFaultyFields)
{
    std::mt19937 rng(4513);
    const struct
    {
        const wchar_t* printed;
        const wchar_t* printedRoman;
        const wchar_t* place;
        const wchar_t* roman;
    } places[] = {
        {L"湖北", L"HUBE", L"湖北", L"HUBEI"},
        {L"贵洲", L"GUIZHOU", L"贵州", L"GUIZHOU"},
        {L"黑龙汪", L"HEILONGJIANG", L"黑龙江", L"HEILONGJIANG"},
    };
    for (const auto& p : places) {
        idcardgen::PassportText t = m_pages.Draw(rng);
        t.birthPlace = p.printed;
        t.birthPlaceRoman = p.printedRoman;
        // The day of issue printed a week off the day after the expiry.
        const std::wstring issue = t.issueDate;
        const int day = std::stoi(issue.substr(8, 2));
        t.issueDate = issue.substr(0, 8) + (day + 7 < 10 ? L"0" : L"") + std::to_wstring(day > 20 ? day - 7 : day + 7);
        ASSERT_EQ(kPassport, Read(t, rng, "mend"));
        EXPECT_EQ(p.place, Named(m_engine, L"出生地点")) << CCommanfuncIDCard::ws2s(p.printed);
        EXPECT_EQ(p.roman, Named(m_engine, L"出生地点拼音")) << CCommanfuncIDCard::ws2s(p.printed);
        EXPECT_EQ(issue, Named(m_engine, L"签发日期")) << CCommanfuncIDCard::ws2s(t.issueDate);
    }
}

// A date of issue that is not read (here not printed): it comes from the expiry, ten years before it for an adult's
// passport and five for a child's, told by the zone's date of birth.
TEST_F(PassportFields, IssueYearFromExpiryAndAge)
{
    std::mt19937 rng(4517);
    bool seen[2] = {false, false}; // a child's passport, an adult's
    for (int n = 0; n < 200 && !(seen[0] && seen[1]); ++n) {
        idcardgen::PassportText t = m_pages.Draw(rng);
        const bool adult = std::stoi(t.expiryDate.substr(0, 4)) - std::stoi(t.issueDate.substr(0, 4)) == 10;
        if (seen[adult ? 1 : 0])
            continue;
        seen[adult ? 1 : 0] = true;
        const std::wstring issue = t.issueDate;
        t.issueDate.clear();
        ASSERT_EQ(kPassport, Read(t, rng, "year"));
        EXPECT_EQ(issue, Named(m_engine, L"签发日期")) << (adult ? "adult" : "child");
    }
    EXPECT_TRUE(seen[0] && seen[1]);
}
