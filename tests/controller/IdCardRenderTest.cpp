// Specimen identity cards through the recognition driver: a drawn front and back, photographed, are read by the
// templates 2 and 3 of the build's engine directory.
#include "IdCardFixtures.h"
#include "IdCardGen.h"
#include "TestData.h"
#include "base/CommanfuncIDCard.h"
#include "classify/FeatureExtract.h"
#include "controller/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using idcardtest::EngineDir;
using idcardtest::Recognise;
using idcardtest::ToImage;

fs::path Scratch(const std::string& name)
{
    return idcardtest::Scratch("idcard", name);
}

std::wstring Field(CProcess& engine, int index)
{
    wchar_t buf[256] = {};
    return engine.GetRecogResult(index, buf, 256) == 0 ? std::wstring(buf) : std::wstring(L"<none>");
}

// The field as the engine read it, before the field checks.
std::wstring RawField(CProcess& engine, int index)
{
    std::wstring raw;
    for (const COutPutResult& f : engine.CurrentTemplate().vecOutPutResult)
        if (f.nIndex == index)
            for (const CRecogUnit& u : f.vecRecogUnit)
                raw += u.strRawResult.c_str();
    return raw;
}

// Fields read exactly before and after the checks, and right readings the checks spoil.
struct Tally
{
    int raw = 0, checked = 0, spoilt = 0;
    void Add(const std::wstring& truth, const std::wstring& rawText, const std::wstring& checkedText)
    {
        raw += rawText == truth ? 1 : 0;
        checked += checkedText == truth ? 1 : 0;
        spoilt += rawText == truth && checkedText != truth ? 1 : 0;
    }
};

} // namespace

TEST(IdCardRender, CheckCharacterOfTheNumber)
{
    // Published specimen numbers and their check characters.
    EXPECT_EQ(L'X', idcardgen::CheckCharacter(L"11010519491231002"));
    EXPECT_EQ(L'4', idcardgen::CheckCharacter(L"44052418800101001"));
}

// Photographed specimen cards with small shifts and tilts: the number of the front and the issuing authority of the
// back are read exactly through RecogIDCard, and most names.
TEST(IdCardRender, NumberAndAuthorityAreRead)
{
    idcardgen::CardRenderer renderer(EngineDir());
    ASSERT_TRUE(renderer.ok()) << "font, ProvName.txt or SidIssueAuthority.txt missing";
    CProcess engine;
    ASSERT_EQ(0, engine.InitIDCard(nullptr, 1, CCommanfuncIDCard::s2ws(EngineDir()).c_str()));
    std::mt19937 rng(21);
    const fs::path dir = Scratch("read");
    int names = 0;
    for (int n = 0; n < 3; ++n) {
        const idcardgen::CardText card = renderer.Draw(rng);
        ASSERT_EQ(2, Recognise(engine, idcardgen::Shoot(renderer.Front(card), true, rng), 2, dir / "front.png"));
        EXPECT_EQ(card.number, Field(engine, 5)) << n;
        names += card.name == Field(engine, 0) ? 1 : 0;
        ASSERT_EQ(3, Recognise(engine, idcardgen::Shoot(renderer.Back(card), true, rng), 3, dir / "back.png"));
        EXPECT_EQ(card.authority, Field(engine, 0)) << n;
    }
    EXPECT_GE(names, 2);
}

// Lines of one or two ideographs (sex, nation) are found by the projection of their filled component boxes first,
// joined across small gaps and grown by a little, so that a character of stacked parts (the 田 over the 力 of 男,
// 回, the 家 of 土家) is read whole rather than by its upper part.
TEST(IdCardRender, ShortLinesAreReadWhole)
{
    idcardgen::CardRenderer renderer(EngineDir());
    ASSERT_TRUE(renderer.ok());
    CProcess engine;
    ASSERT_EQ(0, engine.InitIDCard(nullptr, 1, CCommanfuncIDCard::s2ws(EngineDir()).c_str()));
    std::mt19937 rng(2131);
    const fs::path dir = Scratch("short");
    int nations = 0, men = 0, menRead = 0, women = 0, womenRead = 0;
    const int cards = 12;
    for (int n = 0; n < cards; ++n) {
        const idcardgen::CardText card = renderer.Draw(rng);
        ASSERT_EQ(2, Recognise(engine, idcardgen::Shoot(renderer.Front(card), true, rng), 2, dir / "front.png"));
        nations += card.nation == Field(engine, 2) ? 1 : 0;
        const bool sexRead = card.sex == Field(engine, 1);
        (card.sex == L"男" ? men : women) += 1;
        (card.sex == L"男" ? menRead : womenRead) += sexRead ? 1 : 0;
    }
    EXPECT_GE(nations, cards - 1);
    ASSERT_GT(men, 2) << "the seed draws too few men to tell";
    EXPECT_GE(menRead, men - 1) << menRead << " of " << men;
    EXPECT_GE(womenRead, women - 1) << womenRead << " of " << women;
}

// Names of side-by-side parts (亻 and 可 of 何, 子 and 小 of 孙, the 卩 of 卫) and of stacked parts (吉, 晶, 学) are
// read whole and never joined with a neighbour; addresses read the rarer characters of place names (亳, 谯, 綦, 衢)
// and house numbers whose digits touch.
TEST(IdCardRender, NamesAndAddressesOfComposedCharactersAreRead)
{
    idcardgen::CardRenderer renderer(EngineDir());
    ASSERT_TRUE(renderer.ok());
    CProcess engine;
    ASSERT_EQ(0, engine.InitIDCard(nullptr, 1, CCommanfuncIDCard::s2ws(EngineDir()).c_str()));
    const struct
    {
        const wchar_t* name;
        const wchar_t* address;
    } cards[] = {
        {L"何俊", L"安徽省亳州市谯城区解放路44号"},      {L"孙广宗", L"重庆市綦江区和平路100号"},
        {L"吕万卫", L"浙江省衢州市常山县解放路121号"},   {L"马晶", L"湖北省孝感市大悟县人民路57号"},
        {L"曹学", L"河北省张家口市下花园区中山路144号"},
    };
    std::mt19937 rng(2141);
    const fs::path dir = Scratch("composed");
    for (const auto& c : cards) {
        idcardgen::CardText card = renderer.Draw(rng);
        card.name = c.name;
        card.address = c.address;
        ASSERT_EQ(2, Recognise(engine, idcardgen::Shoot(renderer.Front(card), true, rng), 2, dir / "front.png"));
        EXPECT_EQ(card.name, Field(engine, 0));
        EXPECT_EQ(card.address, Field(engine, 4));
    }
}

// Values printed in another face than the design's (AR PL UMing, WenQuanYi Zen Hei) are read by the card's own
// dictionary: on most cards of each face the name, the birth date and the number are read exactly.
TEST(IdCardRender, ValuesInOtherFacesAreRead)
{
    idcardgen::CardRenderer renderer(EngineDir());
    ASSERT_TRUE(renderer.ok());
    CProcess engine;
    ASSERT_EQ(0, engine.InitIDCard(nullptr, 1, CCommanfuncIDCard::s2ws(EngineDir()).c_str()));
    using Face = idcardgen::Variation::Face;
    const struct
    {
        const char* what;
        Face face;
    } cases[] = {{"AR PL UMing", Face::Ming}, {"WenQuanYi Zen Hei", Face::ZenHei}};
    std::mt19937 rng(4611);
    const fs::path dir = Scratch("faces");
    const int cards = 4;
    for (const auto& c : cases) {
        idcardgen::Variation variation;
        variation.labelFace = c.face;
        variation.valueFace = c.face;
        int names = 0, births = 0, numbers = 0;
        for (int n = 0; n < cards; ++n) {
            const idcardgen::CardText card = renderer.Draw(rng);
            ASSERT_EQ(2, Recognise(engine, idcardgen::Shoot(renderer.Front(card, variation, rng), true, rng), 2,
                                   dir / "front.png"));
            names += card.name == Field(engine, 0) ? 1 : 0;
            births += card.birth == Field(engine, 3) ? 1 : 0;
            numbers += card.number == Field(engine, 5) ? 1 : 0;
        }
        EXPECT_GE(names, cards - 1) << c.what;
        EXPECT_GE(births, cards - 1) << c.what;
        EXPECT_GE(numbers, cards - 1) << c.what;
    }
}

// A district's bureau is printed under the district's short name or its full name; the authority check keeps
// either form as read.
TEST(IdCardRender, AuthorityOfEitherFormIsKept)
{
    idcardgen::CardRenderer renderer(EngineDir());
    ASSERT_TRUE(renderer.ok());
    CProcess engine;
    ASSERT_EQ(0, engine.InitIDCard(nullptr, 1, CCommanfuncIDCard::s2ws(EngineDir()).c_str()));
    const wchar_t* const authorities[] = {L"铜陵市公安局狮子山区分局", L"铜陵市公安局狮子山分局",
                                          L"太原市公安局杏花岭区分局", L"太原市公安局杏花岭分局"};
    std::mt19937 rng(4612);
    const fs::path dir = Scratch("authority");
    for (const wchar_t* authority : authorities) {
        idcardgen::CardText card = renderer.Draw(rng);
        card.authority = authority;
        ASSERT_EQ(3, Recognise(engine, idcardgen::Shoot(renderer.Back(card), true, rng), 3, dir / "back.png"));
        EXPECT_EQ(card.authority, Field(engine, 0)) << "read as " << testing::PrintToString(RawField(engine, 0));
    }
}

namespace {

// What the back's validity fields hold for a printed period "2008.03.02-2028.03.02": the period the date check
// works on (its digits with the dash, "20080302-20280302"), the start and the end date.
std::vector<std::wstring> ValidityFields(const std::wstring& printed)
{
    std::wstring period;
    for (wchar_t c : printed)
        if (c != L'.')
            period += c;
    return {period, printed.substr(0, 10), printed.substr(11, 10)};
}

} // namespace

// The back's validity line is read as its digits, the dash put back between its dates, and the date check of the
// back gets the period and its two dates in the places it takes them from; the line is given as printed.
TEST(IdCardRender, BackGivesTheValidityPeriodAndItsDates)
{
    idcardgen::CardRenderer renderer(EngineDir());
    ASSERT_TRUE(renderer.ok());
    CProcess engine;
    ASSERT_EQ(0, engine.InitIDCard(nullptr, 1, CCommanfuncIDCard::s2ws(EngineDir()).c_str()));
    std::mt19937 rng(2103);
    const fs::path dir = Scratch("validity");
    for (int n = 0; n < 3; ++n) {
        const idcardgen::CardText card = renderer.Draw(rng);
        ASSERT_EQ(3, Recognise(engine, idcardgen::Shoot(renderer.Back(card), true, rng), 3, dir / "back.png"));
        const std::vector<std::wstring> expected = ValidityFields(card.validity);
        EXPECT_EQ(card.validity, Field(engine, 1)) << n;
        EXPECT_EQ(expected[0], Field(engine, 2)) << n;
        EXPECT_EQ(expected[1], Field(engine, 3)) << n;
        EXPECT_EQ(expected[2], Field(engine, 4)) << n;
    }
}

// The card-side model the build trains tells fronts (1) from backs (0) on renders it has not seen.
TEST(IdCardRender, CardSideModelTellsFrontFromBack)
{
    idcardgen::CardRenderer renderer(EngineDir());
    ASSERT_TRUE(renderer.ok());
    CStdStr<wchar_t> model(CCommanfuncIDCard::s2ws(EngineDir() + "CloudClassify/2_3.model").c_str());
    CStdStr<wchar_t> range(CCommanfuncIDCard::s2ws(EngineDir() + "CloudClassify/2_3normal.txt").c_str());
    libIDCardQuelby::CFeatureExtract predictor;
    std::mt19937 rng(977); // the build trains on seed 23
    int right = 0, total = 0;
    for (int n = 0; n < 10; ++n) {
        const idcardgen::CardText card = renderer.Draw(rng);
        CRawImage front = ToImage(idcardgen::Shoot(renderer.Front(card), false, rng));
        CRawImage back = ToImage(idcardgen::Shoot(renderer.Back(card), false, rng));
        right += predictor.Predict(front, model, range) == 1 ? 1 : 0;
        right += predictor.Predict(back, model, range) == 0 ? 1 : 0;
        total += 2;
    }
    EXPECT_GE(right, total - 1) << right << " of " << total;
}

// The measure of the identity card on a few hundred photographed specimen cards (random shifts, scales, tilts to
// 2 degrees, light, blur, noise, JPEG): names, addresses and numbers read exactly through RecogIDCard. Not part of
// the suite; run with --gtest_also_run_disabled_tests --gtest_filter='*Measure*'.
TEST(IdCardRender, DISABLED_MeasureOnSpecimenCards)
{
    idcardgen::CardRenderer renderer(EngineDir());
    ASSERT_TRUE(renderer.ok());
    CProcess engine;
    ASSERT_EQ(0, engine.InitIDCard(nullptr, 1, CCommanfuncIDCard::s2ws(EngineDir()).c_str()));
    std::mt19937 rng(2121);
    const fs::path dir = Scratch("measure");
    // IDCARD_MEASURE_CARDS takes fewer cards (the first ones of the same draw) while a change is tried;
    // IDCARD_MEASURE_MISREADS=1 prints every name, address and number that is not read exactly.
    const char* count = std::getenv("IDCARD_MEASURE_CARDS");
    const int cards = count != nullptr && std::atoi(count) > 0 ? std::atoi(count) : 300;
    const bool misreads = std::getenv("IDCARD_MEASURE_MISREADS") != nullptr;
    Tally names, sexes, nations, addresses, numbers, authorities, periods, starts, ends;
    int fronts = 0, backs = 0;
    for (int n = 0; n < cards; ++n) {
        const idcardgen::CardText card = renderer.Draw(rng);
        if (Recognise(engine, idcardgen::Shoot(renderer.Front(card), false, rng), 2, dir / "front.png") == 2) {
            ++fronts;
            names.Add(card.name, RawField(engine, 0), Field(engine, 0));
            sexes.Add(card.sex, RawField(engine, 1), Field(engine, 1));
            nations.Add(card.nation, RawField(engine, 2), Field(engine, 2));
            addresses.Add(card.address, RawField(engine, 4), Field(engine, 4));
            numbers.Add(card.number, RawField(engine, 5), Field(engine, 5));
            if (misreads)
                for (const auto& [what, truth, index] :
                     {std::make_tuple("name", card.name, 0), std::make_tuple("address", card.address, 4),
                      std::make_tuple("number", card.number, 5)})
                    if (Field(engine, index) != truth)
                        std::printf("%d %s %s: raw %s, checked %s\n", n, what, CCommanfuncIDCard::ws2s(truth).c_str(),
                                    CCommanfuncIDCard::ws2s(RawField(engine, index)).c_str(),
                                    CCommanfuncIDCard::ws2s(Field(engine, index)).c_str());
        }
        if (Recognise(engine, idcardgen::Shoot(renderer.Back(card), false, rng), 3, dir / "back.png") == 3) {
            ++backs;
            authorities.Add(card.authority, RawField(engine, 0), Field(engine, 0));
            const std::vector<std::wstring> validity = ValidityFields(card.validity);
            periods.Add(card.validity, RawField(engine, 1), Field(engine, 1));
            starts.Add(validity[1], L"", Field(engine, 3));
            ends.Add(validity[2], L"", Field(engine, 4));
        }
    }
    std::printf("%d cards, %d fronts and %d backs recognised\n", cards, fronts, backs);
    const std::pair<const char*, const Tally*> rows[] = {{"names", &names},
                                                         {"sexes", &sexes},
                                                         {"nations", &nations},
                                                         {"addresses", &addresses},
                                                         {"numbers", &numbers},
                                                         {"authorities", &authorities},
                                                         {"validity lines", &periods},
                                                         {"start dates", &starts},
                                                         {"end dates", &ends}};
    for (const auto& [what, t] : rows)
        std::printf("%-12s exact raw %d, checked %d, spoilt by the checks %d\n", what, t->raw, t->checked, t->spoilt);
}
