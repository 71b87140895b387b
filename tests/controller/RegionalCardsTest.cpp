// Identity cards of Hong Kong, Macau, Taiwan and Thailand drawn by idcard-render's regional renderer and read
// through the templates of the build's engine directory: the fields that the cards' checks and engines serve,
// the Thai card's half turn decided by its orientation model, and traditional characters read on a name line.
#include "IdCardFixtures.h"
#include "RegionalTypes.h"
#include "base/CommanfuncIDCard.h"
#include "classify/FeatureExtract.h"
#include "controller/Process.h"
#include "postprocess/RegionalNumbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using idcardtest::EngineDir;
using idcardtest::Named;
using Card = idcardgen::RegionalRenderer::Card;

fs::path Scratch(const std::string& name)
{
    return idcardtest::Scratch("regional", name);
}

dictgen::GreyImage HalfTurn(dictgen::GreyImage page)
{
    std::reverse(page.pixels.begin(), page.pixels.end());
    return page;
}

class RegionalCards : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Shot filling the frame: the tests read the photo's pixels and place the card's features on them.
        renderers.SetFlat(true);
        regional = idcardrender::Regional(renderers);
        ASSERT_NE(regional, nullptr) << "faces or chinese_commercial_code.txt missing";
        ASSERT_EQ(0, engine.InitIDCard(nullptr, 1, CCommanfuncIDCard::s2ws(EngineDir()).c_str()));
    }

    idcardrender::Renderers renderers{EngineDir()};
    idcardgen::RegionalRenderer* regional = nullptr;
    CProcess engine;
};

} // namespace

TEST(RegionalNumbersOfRenders, DrawnNumbersCarryTheirChecks)
{
    // The renderer's check characters agree with the engine's published rules, and with specimen numbers.
    EXPECT_EQ(L'3', idcardgen::HongKongCheckCharacter(L"A123456"));
    EXPECT_EQ(L'9', idcardgen::TaiwanCheckDigit(L"A12345678"));
    EXPECT_EQ(L'5', idcardgen::ThaiCheckDigit(L"310060044563"));
    idcardrender::Renderers renderers(EngineDir());
    idcardgen::RegionalRenderer* regional = idcardrender::Regional(renderers);
    ASSERT_NE(regional, nullptr);
    std::mt19937 rng(49);
    for (int n = 0; n < 20; ++n) {
        EXPECT_TRUE(IsValidTaiwanIdNumber(regional->Draw(Card::Taiwan, rng).number));
        EXPECT_TRUE(IsValidThaiIdNumber(regional->Draw(Card::Thailand, rng).number));
    }
}

// A few photographed renders of each card are recognised as their type; on most of them the field each card's
// engine or check serves best is exact: the Hong Kong number through its check (type 28), the Taiwan sex, the
// Macau number, the Thai number.
TEST_F(RegionalCards, RendersAreReadEndToEnd)
{
    struct Case
    {
        int mainId;
        const wchar_t* field;
    } cases[] = {
        {idcardrender::kHongKongIdCardMainId, L"身份證號碼"},
        {idcardrender::kTaiwanIdCardMainId, L"性別"},
        {idcardrender::kMacauIdCardMainId, L"身份證編號"},
        {idcardrender::kThaiIdCardMainId, L"Identification Number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mainId);
        const idcardrender::DocumentType* type = idcardrender::FindType(c.mainId);
        ASSERT_NE(type, nullptr);
        std::mt19937 rng(4900 + c.mainId);
        int recognised = 0, exact = 0;
        const int count = 5;
        for (int n = 0; n < count; ++n) {
            const idcardrender::RenderedDocument d = type->draw(renderers, rng);
            const int answer = idcardtest::Recognise(engine, d.photo, c.mainId, Scratch("cards") / "card.png");
            recognised += answer == c.mainId ? 1 : 0;
            for (const auto& [name, value] : d.fields)
                if (name == c.field)
                    exact += Named(engine, name) == value ? 1 : 0;
        }
        EXPECT_EQ(recognised, count);
        EXPECT_GE(exact, 3) << idcardrender::Utf8(c.field);
    }
}

// The Thai card's English print mixes capitals and small letters: where a date is read at its length (its blanks
// and dots aside), the small letters of its month come out small (a line whose cut lists no small letters' shape
// puts a capital or a digit candidate before a nearer small letter: e read as 8, p as C).
TEST_F(RegionalCards, ThaiLatinLinesKeepTheirSmallLetters)
{
    const idcardrender::DocumentType* type = idcardrender::FindType(idcardrender::kThaiIdCardMainId);
    ASSERT_NE(type, nullptr);
    const auto bare = [](std::wstring s) {
        s.erase(std::remove_if(s.begin(), s.end(), [](wchar_t c) { return c == L' ' || c == L'.'; }), s.end());
        return s;
    };
    std::mt19937 rng(2011);
    int small = 0, keptSmall = 0;
    for (int n = 0; n < 8; ++n) {
        const idcardrender::RenderedDocument d = type->draw(renderers, rng);
        idcardtest::Recognise(engine, d.photo, idcardrender::kThaiIdCardMainId, Scratch("latin") / "card.png");
        for (const auto& [name, value] : d.fields) {
            const std::wstring truth = bare(value), read = bare(Named(engine, name));
            if (name.rfind(L"Date of", 0) != 0 || read.size() != truth.size())
                continue;
            for (size_t i = 0; i < truth.size(); ++i) {
                if (!std::iswlower(truth[i]))
                    continue;
                ++small;
                keptSmall += std::iswlower(read[i]) ? 1 : 0;
            }
        }
    }
    ASSERT_GE(small, 10);
    EXPECT_GE(keptSmall * 4, small * 3);
}

// The sex of the Hong Kong and Macau cards, "男 M" or "女 F", is read by the traditional set: its second box is
// fitted to a capital's shape, so that the letter is not given way to an ideograph candidate (M read as 閔).
TEST_F(RegionalCards, SexLetterStaysACapital)
{
    for (const int mainId : {idcardrender::kHongKongIdCardMainId, idcardrender::kMacauIdCardMainId}) {
        SCOPED_TRACE(mainId);
        const idcardrender::DocumentType* type = idcardrender::FindType(mainId);
        ASSERT_NE(type, nullptr);
        std::mt19937 rng(1000 + mainId);
        int letters = 0;
        const int count = 8;
        for (int n = 0; n < count; ++n) {
            const idcardrender::RenderedDocument d = type->draw(renderers, rng);
            idcardtest::Recognise(engine, d.photo, mainId, Scratch("sex") / "card.png");
            const std::wstring sex = Named(engine, L"性別");
            letters += sex.size() == 3 && (sex[2] == L'M' || sex[2] == L'F') ? 1 : 0;
        }
        EXPECT_GE(letters, count * 3 / 4);
    }
}

// The orientation model decides the Thai card's half turn: upright photos answer 0, turned ones 1; and a turned
// card requested as 2011 in auto-process mode 1 is turned upright before its number is read.
TEST_F(RegionalCards, ThaiHalfTurnIsDecidedByTheModel)
{
    libIDCardQuelby::CFeatureExtract predictor;
    CStdStr<wchar_t> model((CCommanfuncIDCard::s2ws(EngineDir()) + L"ThaiIDDirect.model").c_str());
    CStdStr<wchar_t> range((CCommanfuncIDCard::s2ws(EngineDir()) + L"ThaiIDDirectnormal.txt").c_str());
    std::mt19937 rng(2049);
    int right = 0, turnedAndRead = 0;
    const int count = 6;
    for (int n = 0; n < count; ++n) {
        const idcardgen::RegionalText text = regional->Draw(Card::Thailand, rng);
        const dictgen::GreyImage page = idcardrender::RegionalPage(*regional, Card::Thailand, text, rng);
        for (int turned = 0; turned < 2; ++turned) {
            const fs::path file = Scratch("thai") / (turned ? "turned.png" : "upright.png");
            ASSERT_TRUE(docpages::SavePng(idcardgen::Shoot(turned ? HalfTurn(page) : page, false, rng), file.string()));
            CRawImage image;
            ASSERT_EQ(0, image.Load(file.wstring().c_str()));
            right += predictor.Predict(image, model, range) == turned ? 1 : 0;
            if (!turned)
                continue;
            int sub[] = {0};
            ASSERT_EQ(0, engine.SetIDCardID(idcardrender::kThaiIdCardMainId, sub, 1));
            engine.SetParameter(1, idcardrender::kThaiIdCardMainId);
            ASSERT_EQ(0, engine.LoadImageToMemory(file.wstring().c_str(), 1));
            engine.RecogIDCard();
            turnedAndRead += engine.ImageTurned() && Named(engine, L"Identification Number") ==
                                                         idcardgen::ThaiPrintedNumber(text.number)
                                 ? 1
                                 : 0;
        }
    }
    EXPECT_EQ(right, 2 * count);
    EXPECT_GE(turnedAndRead, count / 2);
}

// Traditional characters: the Taiwan card's name line, drawn in the traditional faces, is read by the traditional
// dictionary exactly on most renders.
TEST_F(RegionalCards, TraditionalNameLineIsRead)
{
    const idcardrender::DocumentType* type = idcardrender::FindType(idcardrender::kTaiwanIdCardMainId);
    ASSERT_NE(type, nullptr);
    std::mt19937 rng(1949);
    int exact = 0;
    const int count = 8;
    for (int n = 0; n < count; ++n) {
        const idcardrender::RenderedDocument d = type->draw(renderers, rng);
        idcardtest::Recognise(engine, d.photo, idcardrender::kTaiwanIdCardMainId, Scratch("names") / "card.png");
        exact += Named(engine, L"姓名") == d.fields.front().second ? 1 : 0;
    }
    EXPECT_GE(exact, count * 2 / 3);
}

// The Taiwan card's crop (auto-crop type 1031, the Taiwan card's text region, frame lines and title line) cuts a
// photographed render down to a card's shape around the card; a type no crop knows leaves the image as it was.
TEST_F(RegionalCards, TaiwanCropCutsTheCard)
{
    const idcardrender::DocumentType* type = idcardrender::FindType(idcardrender::kTaiwanIdCardMainId);
    ASSERT_NE(type, nullptr);
    std::mt19937 rng(1031);
    int shaped = 0;
    const int count = 4;
    for (int n = 0; n < count; ++n) {
        const idcardrender::RenderedDocument d = type->draw(renderers, rng);
        const fs::path file = Scratch("taiwan") / "card.png";
        ASSERT_TRUE(docpages::SavePng(d.photo, file.string()));
        ASSERT_EQ(0, engine.LoadImageToMemory(file.wstring().c_str(), 1));
        EXPECT_EQ(0, engine.AutoCropImage(1033));
        ASSERT_FALSE(engine.Images().empty());
        EXPECT_EQ(engine.Images().front().srcImage.m_nWidth, d.photo.width);
        ASSERT_EQ(1, engine.AutoCropImage(idcardrender::kTaiwanIdCardMainId));
        const CRawImage& cut = engine.Images().front().dstImage.IsEmpty() ? engine.Images().front().srcImage
                                                                          : engine.Images().front().dstImage;
        const double ratio = static_cast<double>(cut.m_nWidth) / std::max(1, cut.m_nHeight);
        shaped += ratio >= 1.4 && ratio <= 1.8 && cut.m_nWidth >= d.photo.width / 2 ? 1 : 0;
    }
    EXPECT_GE(shaped, count - 1);
}

// The Thai card's features on a render: the emblem, the bar code and the chip are found where the card prints
// them, and the bar code lies inside the strip at the card's left edge that the bar-code crop cuts and saves (a
// W/64 to W/10 by H/5 to 14H/15 band of the picture).
TEST_F(RegionalCards, ThaiFeaturesAndBarCodeStrip)
{
    const idcardrender::DocumentType* type = idcardrender::FindType(idcardrender::kThaiIdCardMainId);
    ASSERT_NE(type, nullptr);
    std::mt19937 rng(7111);
    int found = 0, inStrip = 0;
    const int count = 4;
    for (int n = 0; n < count; ++n) {
        const idcardrender::RenderedDocument d = type->draw(renderers, rng);
        // The features are sought on the picture a recognition prepared.
        idcardtest::Recognise(engine, d.photo, idcardrender::kThaiIdCardMainId, Scratch("thai") / "features.png");
        int xs[6], ys[6];
        ASSERT_EQ(0, engine.GetThaiFeaturePos(xs, ys));
        const int W = d.photo.width, H = d.photo.height;
        const double sx = W / 1280.0, sy = H / 808.0;
        const auto near = [&](int i, double x, double y) {
            return std::abs(xs[i] - x * sx) < 60 * sx && std::abs(ys[i] - y * sy) < 80 * sy;
        };
        // Drawn centres: emblem (105, 100), bars (78, 475), chip (240, 380).
        found += near(0, 105, 100) && near(1, 78, 475) && near(2, 240, 380) ? 1 : 0;
        const fs::path strip = Scratch("thai") / "barcode.jpg";
        fs::remove(strip);
        EXPECT_EQ(0, engine.SaveThaiIDBarCodeImage(strip.wstring().c_str()));
        EXPECT_TRUE(fs::exists(strip));
        inStrip += xs[1] > W / 64 && xs[1] < W / 10 && ys[1] > H / 5 && ys[1] < 14 * H / 15 ? 1 : 0;
    }
    EXPECT_GE(found, count - 1);
    EXPECT_GE(inStrip, count - 1);
}
