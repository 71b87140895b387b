// The identity card's field checks and merge rules on photographed specimen cards. The engine reads a drawn card;
// the recognised characters of one field are then broken the way a misreading breaks them (the wrong character
// first, the right one second) and post-processing is run again on a copy of the template, so that each rule
// meets the wrong reading it is there to mend. Right readings the rules could spoil are left as read.
#include "IdCardFixtures.h"
#include "IdCardGen.h"
#include "TestData.h"
#include "base/CommanfuncIDCard.h"
#include "controller/Process.h"
#include "postprocess/PostProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using idcardtest::EngineDir;
using idcardtest::Output;
using idcardtest::Recognise;
using idcardtest::Reprocess;
using idcardtest::UnitChars;

fs::path Scratch(const std::string& name)
{
    return idcardtest::Scratch("idchecks", name);
}

std::wstring UnitText(const CIDCardTemplate& t, int index)
{
    std::wstring text;
    for (const CRegion& r : t.vecRegion)
        for (const CLine& l : r.vecLine)
            for (const CRecogUnit& u : l.vecRecogUnit)
                if (u.nIndex == index)
                    for (const OCR_RESULT& c : u.recogInfo.vecResult)
                        text += static_cast<wchar_t>(c.wCode[0]);
    return text;
}

// Character k read as `wrong`, its reading moved to the second candidate.
void Misread(std::vector<OCR_RESULT>& chars, size_t k, wchar_t wrong)
{
    ASSERT_LT(k, chars.size());
    uint16_t* codes = chars[k].wCode;
    std::copy_backward(codes, codes + kQuelbyCandidates - 1, codes + kQuelbyCandidates);
    codes[0] = static_cast<uint16_t>(wrong);
}

// A card of a holder born on 12 March 1987 in Xuanwu, Nanjing (division 320102), whose number holds no 4 or 6:
// the number check's substitutions (4 for 1, 5 for 6) then find nothing to try on a misread digit, and the rule
// that joins number and birth date is the one that mends it.
idcardgen::CardText NanjingCard(idcardgen::CardRenderer& renderer, std::mt19937& rng, const std::wstring& division)
{
    idcardgen::CardText card = renderer.Draw(rng);
    card.name = L"王建华";
    card.sex = L"男";
    card.nation = L"汉";
    card.birth = L"1987年3月12日";
    card.address = L"江苏省南京市玄武区中山路12号";
    const std::wstring first17 = division + L"19870312001";
    card.number = first17 + idcardgen::CheckCharacter(first17);
    return card;
}

// Front fields by nIndex.
enum { kName, kSex, kNation, kBirth, kAddress, kNumber };
// Back fields by nIndex.
enum { kAuthority, kValidity, kPeriod, kStart, kEnd };

} // namespace

// Each front rule meets the wrong reading it mends: a birth date from a number that passes its check, a number's
// date digits from the birth date, a sex that reads neither 男 nor 女 from the number, the ethnic group from the
// names it can be, the address's province and city from the division code. The other fields keep their readings.
TEST(IdCardChecks, FrontRulesMendTheFieldTheyRepair)
{
    idcardgen::CardRenderer renderer(EngineDir());
    ASSERT_TRUE(renderer.ok());
    CProcess engine;
    ASSERT_EQ(0, engine.InitIDCard(nullptr, 1, CCommanfuncIDCard::s2ws(EngineDir()).c_str()));
    std::mt19937 rng(4501);
    const idcardgen::CardText card = NanjingCard(renderer, rng, L"320102");
    ASSERT_EQ(2, Recognise(engine, idcardgen::Shoot(renderer.Front(card), true, rng), 2, Scratch("front") / "f.png"));
    const CIDCardTemplate read = engine.CurrentTemplate();
    const std::wstring truth[] = {card.name, card.sex, card.nation, card.birth, card.address, card.number};
    for (int i = kName; i <= kNumber; ++i)
        ASSERT_EQ(truth[i], Output(read, i)) << "field " << i << " is not read right to begin with";

    const struct
    {
        const char* what;
        int field;
        size_t position;
        wchar_t wrong;
    } cases[] = {
        {"birth day", kBirth, 8, L'8'},             // 1987年3月18日
        {"birth year", kBirth, 3, L'1'},            // 1981年3月12日
        {"birth day unreadable", kBirth, 8, L'口'}, // 1987年3月1口日
        {"number year", kNumber, 9, L'1'},          // 320102198103120017
        {"number day", kNumber, 13, L'9'},          // 320102198703190017
        {"sex", kSex, 0, L'口'},
        {"nation", kNation, 0, L'汊'},
        {"address city", kAddress, 4, L'亰'}, // 江苏省南亰市玄武区...
    };
    for (const auto& c : cases) {
        const CIDCardTemplate t = Reprocess(engine, [&](CIDCardTemplate& tpl) {
            std::vector<OCR_RESULT>* chars = UnitChars(tpl, c.field);
            ASSERT_NE(chars, nullptr);
            Misread(*chars, c.position, c.wrong);
        });
        for (int i = kName; i <= kNumber; ++i)
            EXPECT_EQ(truth[i], Output(t, i)) << c.what << ", field " << i;
    }
}

// A rule never spoils a right reading: a number that fails its check however its date is read leaves the birth
// date as read, and a number whose division names another place than the address leaves the address alone.
TEST(IdCardChecks, FrontRulesLeaveRightReadingsAlone)
{
    idcardgen::CardRenderer renderer(EngineDir());
    ASSERT_TRUE(renderer.ok());
    CProcess engine;
    ASSERT_EQ(0, engine.InitIDCard(nullptr, 1, CCommanfuncIDCard::s2ws(EngineDir()).c_str()));
    std::mt19937 rng(4502);
    const fs::path dir = Scratch("alone");

    const idcardgen::CardText card = NanjingCard(renderer, rng, L"320102");
    ASSERT_EQ(2, Recognise(engine, idcardgen::Shoot(renderer.Front(card), true, rng), 2, dir / "f.png"));
    ASSERT_EQ(card.birth, Output(engine.CurrentTemplate(), kBirth));
    ASSERT_EQ(card.number, Output(engine.CurrentTemplate(), kNumber));
    // Wrong in its year and in its division code: neither the number nor the birth date can mend the other.
    const CIDCardTemplate t = Reprocess(engine, [&](CIDCardTemplate& tpl) {
        std::vector<OCR_RESULT>* chars = UnitChars(tpl, kNumber);
        ASSERT_NE(chars, nullptr);
        Misread(*chars, 9, L'1');
        Misread(*chars, 2, L'5');
    });
    EXPECT_EQ(card.birth, Output(t, kBirth));
    EXPECT_EQ(L"325102198103120017", Output(t, kNumber));

    // Registered in Chang'an, Shijiazhuang (130102), living in Nanjing.
    const idcardgen::CardText moved = NanjingCard(renderer, rng, L"130102");
    ASSERT_EQ(2, Recognise(engine, idcardgen::Shoot(renderer.Front(moved), true, rng), 2, dir / "m.png"));
    EXPECT_EQ(moved.address, Output(engine.CurrentTemplate(), kAddress));
    EXPECT_EQ(moved.number, Output(engine.CurrentTemplate(), kNumber));
    EXPECT_EQ(moved.birth, Output(engine.CurrentTemplate(), kBirth));
}

// The validity line is given with its dots and dash, the start and end dates in the printed form, for a period
// with an end and for a long-term card; the period the date check works on holds the digits and the dash.
TEST(IdCardChecks, ValidityLineKeepsItsDotsAndDash)
{
    idcardgen::CardRenderer renderer(EngineDir());
    ASSERT_TRUE(renderer.ok());
    CProcess engine;
    ASSERT_EQ(0, engine.InitIDCard(nullptr, 1, CCommanfuncIDCard::s2ws(EngineDir()).c_str()));
    std::mt19937 rng(4503);
    const fs::path dir = Scratch("validity");
    const struct
    {
        const wchar_t *printed, *period, *start, *end;
    } cases[] = {
        {L"2008.03.02-2028.03.02", L"20080302-20280302", L"2008.03.02", L"2028.03.02"},
        {L"2016.11.30-2026.11.30", L"20161130-20261130", L"2016.11.30", L"2026.11.30"},
        {L"2018.05.07-长期", L"20180507-长期", L"2018.05.07", L"长期"},
    };
    for (const auto& c : cases) {
        idcardgen::CardText card = renderer.Draw(rng);
        card.validity = c.printed;
        ASSERT_EQ(3, Recognise(engine, idcardgen::Shoot(renderer.Back(card), true, rng), 3, dir / "b.png"));
        const CIDCardTemplate& t = engine.CurrentTemplate();
        EXPECT_EQ(c.printed, Output(t, kValidity)) << "line read as " << testing::PrintToString(UnitText(t, kValidity));
        EXPECT_EQ(c.period, Output(t, kPeriod));
        EXPECT_EQ(c.start, Output(t, kStart));
        EXPECT_EQ(c.end, Output(t, kEnd));
        EXPECT_EQ(card.authority, Output(t, kAuthority));
    }
}

// The back's date repairs: a start year read in the wrong century, an end date whose year is not 5, 10 or 20 after
// the start, an end day or month that is not the start's, an end date read short. Each is mended from the rest of
// the period and the line is written again from the mended dates. A period whose dates cannot be told empties the
// line and its dates rather than giving a wrong one.
TEST(IdCardChecks, BackDateRepairs)
{
    idcardgen::CardRenderer renderer(EngineDir());
    ASSERT_TRUE(renderer.ok());
    CProcess engine;
    ASSERT_EQ(0, engine.InitIDCard(nullptr, 1, CCommanfuncIDCard::s2ws(EngineDir()).c_str()));
    std::mt19937 rng(4504);
    idcardgen::CardText card = renderer.Draw(rng);
    card.validity = L"2012.07.19-2032.07.19";
    ASSERT_EQ(3, Recognise(engine, idcardgen::Shoot(renderer.Back(card), true, rng), 3, Scratch("repair") / "b.png"));
    CIDCardTemplate& read = engine.CurrentTemplate();
    ASSERT_EQ(L"20120719-20320719", UnitText(read, kValidity));
    ASSERT_EQ(card.validity, Output(read, kValidity));

    const struct
    {
        const char* what;
        std::vector<std::pair<size_t, wchar_t>> misreads;
        bool mended;
    } cases[] = {
        {"start century", {{0, L'1'}, {1, L'9'}}, true},          // 19120719-...
        {"end decade", {{11, L'8'}}, true},                       // ...-20820719
        {"end year and day", {{12, L'7'}, {16, L'7'}}, true},     // ...-20370717
        {"end month", {{14, L'2'}}, true},                        // ...-20320219
        {"start digit read as an ideograph", {{2, L'重'}}, true}, // 20重20719-...
        {"start and end month", {{5, L'0'}, {14, L'0'}}, false},  // 20120019-20320019
    };
    for (const auto& c : cases) {
        const CIDCardTemplate t = Reprocess(engine, [&](CIDCardTemplate& tpl) {
            std::vector<OCR_RESULT>* chars = UnitChars(tpl, kValidity);
            ASSERT_NE(chars, nullptr);
            for (const auto& [k, wrong] : c.misreads)
                Misread(*chars, k, wrong);
        });
        if (c.mended) {
            EXPECT_EQ(card.validity, Output(t, kValidity)) << c.what;
            EXPECT_EQ(L"2012.07.19", Output(t, kStart)) << c.what;
            EXPECT_EQ(L"2032.07.19", Output(t, kEnd)) << c.what;
        } else {
            EXPECT_EQ(L"", Output(t, kValidity)) << c.what;
            EXPECT_EQ(L"", Output(t, kStart)) << c.what;
            EXPECT_EQ(L"", Output(t, kEnd)) << c.what;
        }
        EXPECT_EQ(card.authority, Output(t, kAuthority)) << c.what;
    }
    // A line that lost the end date's last digit takes the end day from the start date.
    const CIDCardTemplate shortEnd = Reprocess(engine, [&](CIDCardTemplate& tpl) {
        std::vector<OCR_RESULT>* chars = UnitChars(tpl, kValidity);
        ASSERT_NE(chars, nullptr);
        chars->pop_back();
    });
    EXPECT_EQ(card.validity, Output(shortEnd, kValidity));
}

namespace {

// Fields read exactly before and after the checks, and right readings the checks spoil.
struct Tally
{
    int raw = 0, checked = 0, spoilt = 0;
    void Add(bool rawRight, bool checkedRight)
    {
        raw += rawRight ? 1 : 0;
        checked += checkedRight ? 1 : 0;
        spoilt += rawRight && !checkedRight ? 1 : 0;
    }
};

std::wstring Without(std::wstring s, const wchar_t* drop)
{
    s.erase(std::remove_if(s.begin(), s.end(), [&](wchar_t c) { return std::wcschr(drop, c) != nullptr; }), s.end());
    return s;
}

} // namespace

// The measure of the checks on photographed specimen cards (the full random shot): per field, readings exact as
// recognised (the unit's characters as post-processing receives them; the validity line and its dates compared
// without their dots and dash) and after the checks, right readings the checks spoil, and the time per document.
// Not part of the suite; run with --gtest_also_run_disabled_tests --gtest_filter='*MeasureChecks*'.
// IDCARD_MEASURE_SEED and IDCARD_MEASURE_CARDS choose the draw (9001 and 300); IDCARD_MEASURE_MISREADS=1 prints
// every field the checks leave wrong.
TEST(IdCardChecks, DISABLED_MeasureChecks)
{
    idcardgen::CardRenderer renderer(EngineDir());
    ASSERT_TRUE(renderer.ok());
    CProcess engine;
    ASSERT_EQ(0, engine.InitIDCard(nullptr, 1, CCommanfuncIDCard::s2ws(EngineDir()).c_str()));
    const char* seed = std::getenv("IDCARD_MEASURE_SEED");
    const char* count = std::getenv("IDCARD_MEASURE_CARDS");
    std::mt19937 rng(seed != nullptr ? static_cast<unsigned>(std::atoi(seed)) : 9001u);
    const int cards = count != nullptr && std::atoi(count) > 0 ? std::atoi(count) : 300;
    const bool misreads = std::getenv("IDCARD_MEASURE_MISREADS") != nullptr;
    const fs::path dir = Scratch("measure");
    const char* names[] = {"姓名",         "性别",     "民族",     "出生",     "住址",
                           "公民身份号码", "签发机关", "有效期限", "签发日期", "有效期至"};
    Tally tally[10];
    int fronts = 0, backs = 0;
    double seconds = 0;
    auto timed = [&](const dictgen::GreyImage& page, int mainId, const fs::path& file) {
        docpages::SavePng(page, file.string());
        int sub[] = {0};
        engine.SetIDCardID(mainId, sub, 1);
        const auto start = std::chrono::steady_clock::now();
        int r = engine.LoadImageToMemory(file.wstring().c_str(), 1);
        if (r == 0)
            r = engine.RecogIDCard();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return r;
    };
    // A spoilt field is post-processed again without the merge rules, to tell whether its check or a rule spoilt it.
    auto add = [&](int n, int k, int index, const std::wstring& truth, const std::wstring& raw,
                   const std::wstring& rawTruth, const std::wstring& checked) {
        tally[k].Add(raw == rawTruth, checked == truth);
        if (misreads && checked != truth) {
            const char* by = "";
            if (raw == rawTruth) {
                const CIDCardTemplate t = Reprocess(engine, [](CIDCardTemplate& tpl) { tpl.vecMergeUnit.clear(); });
                by = Output(t, index) == truth ? " (spoilt by a merge rule)" : " (spoilt by the field check)";
            }
            std::printf("%d %s %s: raw %s, checked %s%s\n", n, names[k], CCommanfuncIDCard::ws2s(truth).c_str(),
                        CCommanfuncIDCard::ws2s(raw).c_str(), CCommanfuncIDCard::ws2s(checked).c_str(), by);
        }
    };
    for (int n = 0; n < cards; ++n) {
        const idcardgen::CardText card = renderer.Draw(rng);
        if (timed(idcardgen::Shoot(renderer.Front(card), false, rng), 2, dir / "front.png") == 2) {
            ++fronts;
            CIDCardTemplate& t = engine.CurrentTemplate();
            const std::wstring truth[] = {card.name, card.sex, card.nation, card.birth, card.address, card.number};
            for (int i = kName; i <= kNumber; ++i)
                add(n, i, i, truth[i], UnitText(t, i), truth[i], Output(t, i));
        }
        if (timed(idcardgen::Shoot(renderer.Back(card), false, rng), 3, dir / "back.png") == 3) {
            ++backs;
            CIDCardTemplate& t = engine.CurrentTemplate();
            const std::wstring line = Without(UnitText(t, kValidity), L"-");
            const std::wstring printed = card.validity;
            const size_t dash = printed.find(L'-');
            const std::wstring start = printed.substr(0, dash), end = printed.substr(dash + 1);
            add(n, 6, kAuthority, card.authority, UnitText(t, kAuthority), card.authority, Output(t, kAuthority));
            add(n, 7, kValidity, printed, line, Without(printed, L".-"), Output(t, kValidity));
            add(n, 8, kStart, start, line.substr(0, 8), Without(start, L"."), Output(t, kStart));
            add(n, 9, kEnd, end, line.size() > 8 ? line.substr(8) : L"", Without(end, L"."), Output(t, kEnd));
        }
    }
    std::printf("%d cards, %d fronts and %d backs recognised, %.1f ms per document\n", cards, fronts, backs,
                fronts + backs > 0 ? 1000 * seconds / (fronts + backs) : 0.0);
    for (int k = 0; k < 10; ++k)
        std::printf("%-8s exact raw %3d, checked %3d, spoilt by the checks %d\n", names[k], tally[k].raw,
                    tally[k].checked, tally[k].spoilt);
}
