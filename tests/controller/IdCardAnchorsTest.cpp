// The identity-card templates find their fields from the card itself: cards drawn off the design's places (the
// whole print or the values moved by two millimetres), in other faces and photographed another way are read
// through RecogIDCard, and the anchors the labels place follow the labels as drawn.
#include "IdCardFixtures.h"
#include "IdCardGen.h"
#include "TestData.h"
#include "base/CommanfuncIDCard.h"
#include "controller/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using idcardtest::EngineDir;

fs::path Scratch(const std::string& name)
{
    return idcardtest::Scratch("idanchors", name);
}

// Loads a page into the engine and recognises it as mainId; the answer of RecogIDCard. `ms`, when given, receives
// the time RecogIDCard took.
int Recognise(CProcess& engine, const dictgen::GreyImage& page, int mainId, const fs::path& file, double* ms = nullptr)
{
    if (!docpages::SavePng(page, file.string()))
        return -1000;
    int sub[] = {0};
    if (engine.SetIDCardID(mainId, sub, 1) != 0 || engine.LoadImageToMemory(file.wstring().c_str(), 1) != 0)
        return -1001;
    const auto start = std::chrono::steady_clock::now();
    const int answer = engine.RecogIDCard();
    if (ms != nullptr)
        *ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return answer;
}

// The output field of that name after the checks, and as read before them.
std::wstring Field(CProcess& engine, const std::wstring& name, bool raw = false)
{
    for (const COutPutResult& f : engine.CurrentTemplate().vecOutPutResult) {
        if (std::wstring(f.cellName.c_str()) != name)
            continue;
        if (raw) {
            std::wstring text;
            for (const CRecogUnit& u : f.vecRecogUnit)
                text += u.strRawResult.c_str();
            return text;
        }
        wchar_t buf[256] = {};
        return engine.GetRecogResult(f.nIndex, buf, 256) == 0 ? std::wstring(buf) : std::wstring(L"<none>");
    }
    return L"<no field>";
}

// Where the key word of this content places its anchor of that type, or -1 when no key word of its line was found
// (a region of several labels marks the anchors a key word places, one of a single label the key words found).
int KeyWordAnchor(CProcess& engine, const std::wstring& content, int anchorType)
{
    const CIDCardTemplate& t = engine.CurrentTemplate();
    for (const CRegion& region : t.vecRegion)
        for (const CLine& line : region.vecLine)
            for (const CKeyWord& kw : line.vecLineKeyWord) {
                if (std::wstring(kw.content.c_str()) != content)
                    continue;
                const bool found = std::any_of(line.vecLineKeyWord.begin(), line.vecLineKeyWord.end(),
                                               [](const CKeyWord& k) { return k.nKeyWordPos >= 0; });
                for (const CLocateAnchor& ref : kw.vecCLocateAnchor)
                    if (ref.anchorType == anchorType && ref.nAnchorIndex >= 0 &&
                        static_cast<size_t>(ref.nAnchorIndex) < t.vecAnchor.size()) {
                        const CAnchor& a = t.vecAnchor[static_cast<size_t>(ref.nAnchorIndex)];
                        if (a.bEnable && (a.nKeyWordPos >= 0 || found))
                            return a.anchorPos - ref.nDisToAnchor;
                    }
            }
    return -1;
}

const idcardgen::Placed* Drawn(const std::vector<idcardgen::Placed>& placed, const std::wstring& text)
{
    for (const idcardgen::Placed& p : placed)
        if (p.text == text)
            return &p;
    return nullptr;
}

idcardgen::Variation Moved(double printX, double printY, double valueX, double valueY)
{
    idcardgen::Variation v;
    v.printX = printX;
    v.printY = printY;
    v.valueX = valueX;
    v.valueY = valueY;
    return v;
}

idcardgen::Variation InFaces(idcardgen::Variation::Face labels, idcardgen::Variation::Face values, bool pattern)
{
    idcardgen::Variation v;
    v.labelFace = labels;
    v.valueFace = values;
    v.pattern = pattern;
    return v;
}

} // namespace

// Cards printed two millimetres off the design (the whole print, or the values against their labels), with labels
// in AR PL UMing or WenQuanYi Zen Hei, on patterned paper and photographed another way: the name, the sex, the
// number and the issuing authority are read exactly on each of three cards, and at least two of the three addresses (an
// address holding a character of stacked strokes, as 三, or printed small to fit its line may be misread by the
// character cutting wherever it is found). The values stay in the design's face: the general dictionary is
// trained on it, and values in other faces are misread by the character engine wherever they are found.
TEST(IdCardAnchors, CardsOffTheDesignAreRead)
{
    idcardgen::CardRenderer renderer(EngineDir());
    ASSERT_TRUE(renderer.ok()) << "font, ProvName.txt or SidIssueAuthority.txt missing";
    CProcess engine;
    ASSERT_EQ(0, engine.InitIDCard(nullptr, 1, CCommanfuncIDCard::s2ws(EngineDir()).c_str()));
    using Face = idcardgen::Variation::Face;
    const struct
    {
        const char* what;
        idcardgen::Variation variation;
        bool varied; // photographed another way
    } cases[] = {
        {"print 2 mm right and down", Moved(2, 2, 0, 0), false},
        {"print 2 mm left and up", Moved(-2, -2, 0, 0), false},
        {"values 2 mm right of the design", Moved(0, 0, 2, 0), false},
        {"values 2 mm left and 1 mm up", Moved(0, 0, -2, -1), false},
        {"print 2 mm up, values 2 mm down of their labels", Moved(0, -2, 0, 2), false},
        {"labels in AR PL UMing", InFaces(Face::Ming, Face::Design, false), false},
        {"labels in Zen Hei, patterned paper", InFaces(Face::ZenHei, Face::Design, true), false},
        {"photographed another way", idcardgen::Variation{}, true},
        {"print 2 mm down, photographed another way", Moved(0, 2, 0, 0), true},
    };
    std::mt19937 rng(4511);
    const fs::path dir = Scratch("off");
    for (const auto& c : cases) {
        int addresses = 0;
        for (int n = 0; n < 3; ++n) {
            const idcardgen::CardText card = renderer.Draw(rng);
            const dictgen::GreyImage front = renderer.Front(card, c.variation, rng);
            const dictgen::GreyImage back = renderer.Back(card, c.variation, rng);
            const auto shoot = [&](const dictgen::GreyImage& page) {
                return c.varied ? idcardgen::ShootVaried(page, rng) : idcardgen::Shoot(page, true, rng);
            };
            ASSERT_EQ(2, Recognise(engine, shoot(front), 2, dir / "front.png")) << c.what;
            EXPECT_EQ(card.name, Field(engine, L"姓名")) << c.what << ' ' << n;
            EXPECT_EQ(card.number, Field(engine, L"公民身份号码")) << c.what << ' ' << n;
            EXPECT_EQ(card.sex, Field(engine, L"性别")) << c.what << ' ' << n;
            addresses += card.address == Field(engine, L"住址") ? 1 : 0;
            ASSERT_EQ(3, Recognise(engine, shoot(back), 3, dir / "back.png")) << c.what;
            EXPECT_EQ(card.authority, Field(engine, L"签发机关")) << c.what << ' ' << n;
        }
        EXPECT_GE(addresses, 2) << c.what;
    }
}

// The anchors of every label follow the label as drawn: on clean pages printed off the design or in another face,
// each label's right edge, top and bottom (and the left edge of 民族) are where the label's ink is: within a few
// pixels when the label was read whole, within a third of a character when a misread character left only a part of
// it (its edge then stands the design's advance of characters away, and faces differ in their advance).
TEST(IdCardAnchors, LabelsPlaceTheirAnchors)
{
    idcardgen::CardRenderer renderer(EngineDir());
    ASSERT_TRUE(renderer.ok());
    CProcess engine;
    ASSERT_EQ(0, engine.InitIDCard(nullptr, 1, CCommanfuncIDCard::s2ws(EngineDir()).c_str()));
    using Face = idcardgen::Variation::Face;
    const struct
    {
        const char* what;
        idcardgen::Variation variation;
    } cases[] = {
        {"by the design", idcardgen::Variation{}},
        {"print 2 mm right, 1.5 mm down", Moved(2, 1.5, 0, 0)},
        {"print 2 mm left, 2 mm up", Moved(-2, -2, 0, 0)},
        {"labels in AR PL UMing", InFaces(Face::Ming, Face::Design, false)},
    };
    const wchar_t* const fronts[] = {L"姓名", L"性别", L"民族", L"出生", L"住址", L"公民身份号码"};
    const wchar_t* const backs[] = {L"签发机关", L"有效期限"};
    constexpr int kNear = 12;
    std::mt19937 rng(4521);
    const fs::path dir = Scratch("labels");
    for (const auto& c : cases) {
        const idcardgen::CardText card = renderer.Draw(rng);
        for (const bool front : {true, false}) {
            std::vector<idcardgen::Placed> placed;
            const dictgen::GreyImage page = front ? renderer.Front(card, c.variation, rng, &placed)
                                                  : renderer.Back(card, c.variation, rng, &placed);
            ASSERT_EQ(front ? 2 : 3, Recognise(engine, page, front ? 2 : 3, dir / "page.png")) << c.what;
            for (const wchar_t* label : front ? std::vector<const wchar_t*>(std::begin(fronts), std::end(fronts))
                                              : std::vector<const wchar_t*>(std::begin(backs), std::end(backs))) {
                const idcardgen::Placed* drawn = Drawn(placed, label);
                ASSERT_NE(nullptr, drawn);
                const std::string what = std::string(c.what) + " " + CCommanfuncIDCard::ws2s(label);
                EXPECT_NEAR(drawn->right, KeyWordAnchor(engine, label, ANCHOR_RIGHT), kNear) << what;
                EXPECT_NEAR(drawn->top, KeyWordAnchor(engine, label, ANCHOR_TOP), kNear) << what;
                EXPECT_NEAR(drawn->bottom, KeyWordAnchor(engine, label, ANCHOR_BOTTOM), kNear) << what;
                if (std::wstring(label) == L"民族") {
                    EXPECT_NEAR(drawn->left, KeyWordAnchor(engine, label, ANCHOR_LEFT), kNear) << what;
                }
            }
        }
    }
}

namespace {

std::wstring DigitsOf(const std::wstring& text)
{
    std::wstring digits;
    for (wchar_t c : text)
        if (c >= L'0' && c <= L'9')
            digits += c;
    return digits;
}

// Fields read exactly before and after the checks.
struct Tally
{
    int raw = 0, checked = 0;
};

} // namespace

// The measure of the identity card on photographed specimen cards, by the design's drawing or the varied one: every
// field read exactly (before and after the checks), the labels found, and the mean time of RecogIDCard. Not part of
// the suite; run with --gtest_also_run_disabled_tests --gtest_filter='*AnchorsMeasure*'. These choose what is
// measured: IDCARD_MEASURE_SEED (9001), IDCARD_MEASURE_CARDS (300), IDCARD_MEASURE_VARIED=1 (the varied drawing,
// photographed either way), IDCARD_MEASURE_DESIGN_FACES=1 (the varied drawing in the design's face),
// IDCARD_MEASURE_DESIGN_VALUES=1 (the values in the design's face) and IDCARD_MEASURE_ENGINE (another engine
// directory); IDCARD_MEASURE_MISREADS=1 prints every field not read exactly. The validity line counts as read when
// it is its printed text or its digits.
TEST(IdCardAnchors, DISABLED_AnchorsMeasure)
{
    const char* engineEnv = std::getenv("IDCARD_MEASURE_ENGINE");
    const std::string engineDir = engineEnv != nullptr ? std::string(engineEnv) + "/" : EngineDir();
    idcardgen::CardRenderer renderer(EngineDir());
    ASSERT_TRUE(renderer.ok());
    CProcess engine;
    ASSERT_EQ(0, engine.InitIDCard(nullptr, 1, CCommanfuncIDCard::s2ws(engineDir).c_str()));
    const char* seedEnv = std::getenv("IDCARD_MEASURE_SEED");
    const char* countEnv = std::getenv("IDCARD_MEASURE_CARDS");
    const bool varied = std::getenv("IDCARD_MEASURE_VARIED") != nullptr;
    const bool misreads = std::getenv("IDCARD_MEASURE_MISREADS") != nullptr;
    std::mt19937 rng(seedEnv != nullptr ? static_cast<unsigned>(std::atoi(seedEnv)) : 9001u);
    const int cards = countEnv != nullptr && std::atoi(countEnv) > 0 ? std::atoi(countEnv) : 300;
    idcardgen::Variation variation = varied ? idcardgen::VariedDrawing() : idcardgen::Variation{};
    if (std::getenv("IDCARD_MEASURE_DESIGN_FACES") != nullptr)
        variation.labelFace = variation.valueFace = idcardgen::Variation::Design;
    if (std::getenv("IDCARD_MEASURE_DESIGN_VALUES") != nullptr)
        variation.valueFace = idcardgen::Variation::Design;
    const fs::path dir = Scratch("measure" + std::to_string(::getpid()));
    std::map<std::wstring, Tally> tally;
    std::map<std::wstring, int> labels; // labels whose key words placed their anchors (whole or in part)
    const std::vector<std::wstring> names = {L"姓名", L"性别",         L"民族",     L"出生",
                                             L"住址", L"公民身份号码", L"签发机关", L"有效期限"};
    int fronts = 0, backs = 0;
    double ms = 0;
    for (int n = 0; n < cards; ++n) {
        const idcardgen::CardText card = renderer.Draw(rng);
        const auto shoot = [&](const dictgen::GreyImage& page) {
            return varied && rng() % 2 == 0 ? idcardgen::ShootVaried(page, rng) : idcardgen::Shoot(page, false, rng);
        };
        const std::map<std::wstring, std::wstring> truth = {
            {L"姓名", card.name},          {L"性别", card.sex},         {L"民族", card.nation},
            {L"出生", card.birth},         {L"住址", card.address},     {L"公民身份号码", card.number},
            {L"签发机关", card.authority}, {L"有效期限", card.validity}};
        const auto add = [&](const std::wstring& name) {
            const std::wstring& t = truth.at(name);
            const std::wstring raw = Field(engine, name, true), checked = Field(engine, name);
            const bool digits = name == L"有效期限";
            tally[name].raw += raw == t || (digits && raw == DigitsOf(t)) ? 1 : 0;
            tally[name].checked += checked == t || (digits && checked == DigitsOf(t)) ? 1 : 0;
            if (misreads && checked != t && !(digits && checked == DigitsOf(t)))
                std::printf("%d %s: %s read %s\n", n, CCommanfuncIDCard::ws2s(name).c_str(),
                            CCommanfuncIDCard::ws2s(t).c_str(), CCommanfuncIDCard::ws2s(checked).c_str());
        };
        const auto found = [&](const std::vector<std::wstring>& texts) {
            for (const std::wstring& text : texts)
                labels[text] += KeyWordAnchor(engine, text, ANCHOR_TOP) >= 0 ? 1 : 0;
        };
        double t = 0;
        const dictgen::GreyImage front = shoot(renderer.Front(card, variation, rng));
        if (Recognise(engine, front, 2, dir / "front.png", &t) == 2) {
            ++fronts;
            for (size_t k = 0; k < 6; ++k)
                add(names[k]);
            found({L"姓名", L"性别", L"民族", L"出生", L"住址", L"公民身份号码"});
        }
        ms += t;
        const dictgen::GreyImage back = shoot(renderer.Back(card, variation, rng));
        if (Recognise(engine, back, 3, dir / "back.png", &t) == 3) {
            ++backs;
            for (size_t k = 6; k < names.size(); ++k)
                add(names[k]);
            found({L"签发机关", L"有效期限"});
        }
        ms += t;
    }
    std::printf("%d cards (%s drawing), %d fronts and %d backs recognised, %.1f ms per document\n", cards,
                varied ? "varied" : "design", fronts, backs, ms / (2.0 * cards));
    for (const std::wstring& name : names)
        std::printf("%s exact raw %d, checked %d of %d; label found %d\n", CCommanfuncIDCard::ws2s(name).c_str(),
                    tally[name].raw, tally[name].checked, cards, labels[name]);
}
