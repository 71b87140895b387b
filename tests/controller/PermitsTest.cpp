// Specimen permits of Hong Kong, Macau and Taiwan residents through the recognition driver: the residence permit
// (front 31, back 31002) and the two mainland travel permits (14, 25), drawn by PermitGen, photographed and read
// with the templates of the build's engine directory; the credibility rule of the permit number, the merge rules
// of the front, and the classification of an identity card whose number says it is a permit.
#include "IdCardFixtures.h"
#include "IdCardGen.h"
#include "PermitGen.h"
#include "RenderTypes.h"
#include "base/CommanfuncIDCard.h"
#include "controller/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using idcardgen::PermitRegion;
using idcardgen::PermitRenderer;
using idcardgen::PermitText;
using idcardtest::EngineDir;
using idcardtest::Named;

fs::path Scratch(const std::string& name)
{
    return idcardtest::Scratch("permits", name);
}

// The engine of the build's directory under engine type 1; false when it does not start.
bool Start(CProcess& engine)
{
    return engine.InitIDCard(nullptr, 1, CCommanfuncIDCard::s2ws(EngineDir()).c_str()) == 0;
}

// Reads a page as exactly one main type: the type is requested alone (a request of 31 through SetIDCardID brings
// the identity card with it). The answer of RecogIDCard, or -1000 / -1001 when the page is not written or loaded.
int ReadAs(CProcess& engine, const dictgen::GreyImage& page, int mainId, const fs::path& file)
{
    if (!docpages::SavePng(page, file.string()))
        return -1000;
    int sub[] = {0};
    engine.ResetIDCardID();
    if (engine.AddIDCardID(mainId, sub, 1) != 0 || engine.LoadImageToMemory(file.wstring().c_str(), 1) != 0)
        return -1001;
    return engine.RecogIDCard();
}

// Mild photographs of the design drawing, as the identity card's read tests take them.
dictgen::GreyImage Photo(const dictgen::GreyImage& page, std::mt19937& rng)
{
    return idcardgen::Shoot(page, true, rng);
}

} // namespace

TEST(PermitGen, NumberCarriesRegionBirthSexAndCheck)
{
    struct Case
    {
        PermitRegion region;
        bool male;
        const wchar_t* prefix;
    } const cases[] = {
        {PermitRegion::HongKong, true, L"810000"},
        {PermitRegion::Macau, false, L"820000"},
        {PermitRegion::Taiwan, true, L"830000"},
    };
    std::mt19937 rng(7);
    for (const Case& c : cases) {
        const std::wstring n = idcardgen::PermitNumber(c.region, 1987, 3, 9, c.male, rng);
        ASSERT_EQ(18u, n.size());
        EXPECT_EQ(std::wstring(c.prefix) + L"19870309", n.substr(0, 14));
        EXPECT_EQ(c.male, (n[16] - L'0') % 2 == 1);
        EXPECT_EQ(idcardgen::CheckCharacter(n.substr(0, 17)), n[17]);
    }
}

// A few photographed permits of each type are read end to end: each listed field exact after the checks on at
// least two of three documents.
TEST(PermitRead, EachTypeReadsItsFields)
{
    PermitRenderer renderer(EngineDir());
    ASSERT_TRUE(renderer.ok()) << "font, ProvName.txt or SidIssueAuthority.txt missing";
    CProcess engine;
    ASSERT_TRUE(Start(engine));
    using Draw = std::function<dictgen::GreyImage(const PermitText&, std::mt19937&)>;
    const idcardgen::Variation design;
    struct Case
    {
        int mainId;
        PermitRegion region;
        Draw draw;
        std::vector<std::pair<std::wstring, std::wstring PermitText::*>> fields;
    } const cases[] = {
        {31,
         PermitRegion::HongKong,
         [&](const PermitText& t, std::mt19937& rng) { return renderer.ResidenceFront(t, design, rng); },
         {{L"公民身份号码", &PermitText::number}, {L"出生", &PermitText::birth}, {L"性别", &PermitText::sex}}},
        {31002,
         PermitRegion::Macau,
         [&](const PermitText& t, std::mt19937& rng) { return renderer.ResidenceBack(t, design, rng); },
         {{L"签发机关", &PermitText::authority}, {L"有效期限", &PermitText::validity}}},
        {14,
         PermitRegion::HongKong,
         [&](const PermitText& t, std::mt19937& rng) { return renderer.HongKongMacauPermit(t, design, rng); },
         {{L"姓名", &PermitText::travelName}, {L"有效期限", &PermitText::travelValidity}, {L"性别", &PermitText::sex}}},
        {25,
         PermitRegion::Taiwan,
         [&](const PermitText& t, std::mt19937& rng) { return renderer.TaiwanPermit(t, design, rng); },
         {{L"证件号码", &PermitText::travelNumber}, {L"性别", &PermitText::sex}}},
    };
    const fs::path dir = Scratch("read");
    for (const Case& c : cases) {
        std::mt19937 rng(31 + c.mainId);
        std::vector<int> exact(c.fields.size(), 0);
        for (int n = 0; n < 3; ++n) {
            const PermitText t = renderer.Draw(c.region, rng);
            ASSERT_EQ(c.mainId, ReadAs(engine, Photo(c.draw(t, rng), rng), c.mainId, dir / "permit.png"));
            for (size_t k = 0; k < c.fields.size(); ++k)
                exact[k] += Named(engine, c.fields[k].first) == t.*(c.fields[k].second) ? 1 : 0;
        }
        for (size_t k = 0; k < c.fields.size(); ++k)
            EXPECT_GE(exact[k], 2) << c.mainId << " " << CCommanfuncIDCard::ws2s(c.fields[k].first);
    }
}

// Permits as idcard-render draws them: in colour in scenes where the build has the scene photos (a desk, a cloth, a
// hand; perspective, turn, light, blur and JPEG), found in the photo by the still-photo mode, rectified and read from
// their labels, each type requested alone (SetIDCardID of 31 brings the identity card with it). Of eight documents
// of each type, each field whose reading hangs on the templates' cutting and dictionaries is exact on at least the
// case's count: the names cut whole in the card's dictionary, the numbers with their letter, the issue count's "1"
// beside a digit, the place of issue kept whole.
TEST(PermitRead, PhotographedPermitsAreRead)
{
    constexpr int kStillPhotoMode = 3;
    idcardrender::Renderers renderers(EngineDir());
    ASSERT_TRUE(renderers.ok());
    if (renderers.Scene() == nullptr)
        GTEST_SKIP() << "no scene photos in this build";
    CProcess engine;
    ASSERT_TRUE(Start(engine));
    const struct
    {
        int mainId;
        std::vector<const wchar_t*> fields;
        int atLeast;
    } cases[] = {
        {31, {L"姓名", L"性别", L"公民身份号码"}, 6},
        {31002, {L"签发机关", L"通行证号码", L"签发次数"}, 4},
        {14, {L"姓名", L"证件号码"}, 6},
        {25, {L"签发地点", L"证件号码"}, 7},
    };
    const fs::path dir = Scratch("scenes");
    for (const auto& c : cases) {
        const idcardrender::DocumentType* type = idcardrender::FindType(c.mainId);
        ASSERT_NE(nullptr, type) << c.mainId;
        std::mt19937 rng(4600 + c.mainId);
        std::map<std::wstring, int> exact;
        const int documents = 8;
        for (int n = 0; n < documents; ++n) {
            const idcardrender::RenderedDocument d = type->draw(renderers, rng);
            const std::string file = idcardrender::SavePhoto(d, (dir / "permit").string());
            ASSERT_FALSE(file.empty());
            int sub[] = {0};
            engine.SetParameter(kStillPhotoMode, c.mainId);
            engine.ResetIDCardID();
            ASSERT_EQ(0, engine.AddIDCardID(c.mainId, sub, 1));
            ASSERT_EQ(0, engine.LoadImageToMemory(CCommanfuncIDCard::s2ws(file).c_str(), 1));
            if (engine.RecogIDCard() != c.mainId)
                continue;
            for (const wchar_t* field : c.fields) {
                const auto truth =
                    std::find_if(d.fields.begin(), d.fields.end(), [&](const auto& f) { return f.first == field; });
                ASSERT_NE(d.fields.end(), truth);
                exact[field] += Named(engine, field) == truth->second ? 1 : 0;
            }
        }
        for (const wchar_t* field : c.fields)
            EXPECT_GE(exact[field], c.atLeast) << c.mainId << " " << CCommanfuncIDCard::ws2s(field);
    }
}

// Once credibility testing is on, the permit's number is credible only with the region code of Hong Kong, Macau or
// Taiwan: a number that reads a mainland code (a valid number otherwise, check character included) is refused.
TEST(PermitRead, NumberRegionDecidesCredibility)
{
    PermitRenderer renderer(EngineDir());
    ASSERT_TRUE(renderer.ok());
    CProcess engine;
    ASSERT_TRUE(Start(engine));
    engine.SetIDCardRejectType(31, true);
    struct Case
    {
        const wchar_t* prefix; // replaces the number's region code; empty keeps the permit's
        bool credible;
    } const cases[] = {
        {L"", true},
        {L"110000", false},
        {L"440300", false},
    };
    const fs::path dir = Scratch("credible");
    for (const Case& c : cases) {
        std::mt19937 rng(4501);
        int answered = 0;
        for (int n = 0; n < 3; ++n) {
            PermitText t = renderer.Draw(PermitRegion::HongKong, rng);
            if (*c.prefix != 0) {
                const std::wstring first17 = c.prefix + t.number.substr(6, 11);
                t.number = first17 + idcardgen::CheckCharacter(first17);
            }
            answered += ReadAs(engine, Photo(renderer.ResidenceFront(t, {}, rng), rng), 31, dir / "front.png") == 31;
        }
        if (c.credible)
            EXPECT_GE(answered, 2) << CCommanfuncIDCard::ws2s(c.prefix);
        else
            EXPECT_EQ(answered, 0) << CCommanfuncIDCard::ws2s(c.prefix);
    }
}

// The front's merge rules: a birth date or a sex printed unreadably is rebuilt from a number that passes its
// check, and a right reading is left as it is.
TEST(PermitRead, FrontRulesMendFromTheNumber)
{
    PermitRenderer renderer(EngineDir());
    ASSERT_TRUE(renderer.ok());
    CProcess engine;
    ASSERT_TRUE(Start(engine));
    struct Case
    {
        const char* what;
        std::function<void(PermitText&)> spoil;
    } const cases[] = {
        {"as printed", [](PermitText&) {}},
        {"birth day smudged", [](PermitText& t) { t.birth = t.birth.substr(0, t.birth.find(L'月') + 1) + L"口日"; }},
        {"sex smudged", [](PermitText& t) { t.sex = L"口"; }},
    };
    const fs::path dir = Scratch("rules");
    for (const Case& c : cases) {
        std::mt19937 rng(3107);
        int births = 0, sexes = 0;
        for (int n = 0; n < 3; ++n) {
            const PermitText truth = renderer.Draw(PermitRegion::Taiwan, rng);
            PermitText printed = truth;
            c.spoil(printed);
            ASSERT_EQ(31, ReadAs(engine, Photo(renderer.ResidenceFront(printed, {}, rng), rng), 31, dir / "f.png"));
            births += Named(engine, L"出生") == truth.birth ? 1 : 0;
            sexes += Named(engine, L"性别") == truth.sex ? 1 : 0;
        }
        EXPECT_GE(births, 2) << c.what;
        EXPECT_GE(sexes, 2) << c.what;
    }
}

// Classification among the identity card and the permit: the general classifier takes the card's size, and the
// judging template's reading of the number makes a card whose number begins 810000, 820000 or 830000 a permit.
TEST(PermitClassify, CardWhoseNumberSaysPermitIsReclassified)
{
    PermitRenderer permits(EngineDir());
    idcardgen::CardRenderer cards(EngineDir());
    ASSERT_TRUE(permits.ok() && cards.ok());
    CProcess engine;
    ASSERT_TRUE(Start(engine));
    const fs::path dir = Scratch("classify");
    std::mt19937 rng(1806);
    int permitsRight = 0, cardsRight = 0;
    for (int n = 0; n < 3; ++n) {
        const PermitRegion region = n == 0   ? PermitRegion::HongKong
                                    : n == 1 ? PermitRegion::Macau
                                             : PermitRegion::Taiwan;
        const PermitText t = permits.Draw(region, rng);
        const idcardgen::CardText card = cards.Draw(rng);
        const struct
        {
            dictgen::GreyImage page;
            int expected;
            int* right;
        } shots[] = {{Photo(permits.ResidenceFront(t, {}, rng), rng), 31, &permitsRight},
                     {Photo(cards.Front(card), rng), 2, &cardsRight}};
        for (const auto& s : shots) {
            const fs::path file = dir / "card.png";
            ASSERT_TRUE(docpages::SavePng(s.page, file.string()));
            int sub[] = {0};
            ASSERT_EQ(0, engine.SetIDCardID(31, sub, 1));
            ASSERT_EQ(0, engine.LoadImageToMemory(file.wstring().c_str(), 1));
            int mainId = 0, subId = 0, turn = 0;
            ASSERT_EQ(0, engine.ClassifyIDCard(2, mainId, subId, turn));
            *s.right += mainId == s.expected ? 1 : 0;
        }
    }
    EXPECT_GE(permitsRight, 2);
    EXPECT_GE(cardsRight, 2);
}
