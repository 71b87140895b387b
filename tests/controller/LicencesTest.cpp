// The driving licence (5) and its second page (28), the vehicle licence (6) and its second page (30), drawn on
// their designs and photographed, through the recognition driver and the templates of the build's engine
// directory. The field checks meet the misreadings they are made for: the engine reads a drawn licence, the
// characters of one field are broken the way a misreading breaks them (the wrong character first, the right one
// second), and post-processing runs again on a copy of the template.
#include "IdCardFixtures.h"
#include "LicenceGen.h"
#include "RenderTypes.h"
#include "TestData.h"
#include "base/CommanfuncIDCard.h"
#include "classify/FeatureExtract.h"
#include "controller/Process.h"
#include "postprocess/PostProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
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
using idcardtest::ToImage;
using idcardtest::UnitChars;

fs::path Scratch(const std::string& name)
{
    return idcardtest::Scratch("licences", name);
}

// A rendered document as the engine's image: the grey page of a flat shot, or the scene photo's JPEG read back.
CRawImage Photo(const idcardrender::RenderedDocument& d)
{
    if (d.jpeg.empty())
        return ToImage(d.photo);
    CRawImage image;
    const std::string file = idcardrender::SavePhoto(d, (Scratch("photo") / "page").string());
    if (file.empty() || image.Load(CCommanfuncIDCard::s2ws(file).c_str()) != 0)
        image.Unload();
    return image;
}

// Character k read as `wrong`, its reading moved to the second candidate.
void Misread(std::vector<OCR_RESULT>& chars, size_t k, wchar_t wrong)
{
    ASSERT_LT(k, chars.size());
    uint16_t* codes = chars[k].wCode;
    std::copy_backward(codes, codes + kQuelbyCandidates - 1, codes + kQuelbyCandidates);
    codes[0] = static_cast<uint16_t>(wrong);
    chars[k].wDistance[1] = static_cast<uint16_t>(chars[k].wDistance[0] + 2);
}

// A character read in front of the others, in a box of its own `shift` pixels left of the first.
void ReadInFront(std::vector<OCR_RESULT>& chars, wchar_t code, int shift)
{
    ASSERT_FALSE(chars.empty());
    OCR_RESULT extra = chars.front();
    extra.left -= shift;
    extra.right -= shift;
    std::fill(std::begin(extra.wCode), std::end(extra.wCode), 0);
    extra.wCode[0] = static_cast<uint16_t>(code);
    chars.insert(chars.begin(), extra);
}

// The design's drawing with the values in the Song print the licences fill in.
idcardgen::Variation Design()
{
    idcardgen::Variation v;
    v.valueFace = idcardgen::Variation::Ming;
    return v;
}

// Vehicle-licence fields by nIndex.
enum { kPlate, kType, kOwner, kVAddress, kUse, kBrand, kVin, kEngine, kRegistered, kIssued };
// Driving-licence fields by nIndex.
enum { kNumber, kName, kSex, kNationality, kDAddress, kBirth, kFirstIssue, kClass, kValidity, kFrom, kTo };

// Licences of fixed values, of characters the engine reads well in the Ming print, so that a mild photograph of
// the design's drawing is mostly read right to begin with.
idcardgen::VehicleLicenceText Vehicle(idcardgen::LicenceRenderer& renderer, std::mt19937& rng)
{
    idcardgen::VehicleLicenceText t = renderer.DrawVehicle(rng);
    t.plate = L"苏A5B829";
    t.vehicleType = L"小型轿车";
    t.owner = L"王建华";
    t.address = L"江苏省南京市玄武区孝陵卫街道";
    t.use = L"非营运";
    t.brandModel = L"大众汽车牌FV7162BJD";
    t.vin = L"LSVAB2187H2300916";
    t.vin[8] = idcardgen::VinCheckDigit(t.vin);
    t.engine = L"DJN270863";
    t.registered = L"2017-06-12";
    t.issued = L"2017-06-12";
    return t;
}

idcardgen::DrivingLicenceText Driving(idcardgen::LicenceRenderer& renderer, std::mt19937& rng)
{
    idcardgen::DrivingLicenceText t = renderer.DrawDriving(rng);
    t.name = L"王建华";
    t.sex = L"男";
    t.address = L"江苏省南京市玄武区孝陵卫街道";
    t.birth = L"1987-03-12";
    const std::wstring first17 = L"32010219870312001";
    t.number = first17 + idcardgen::CheckCharacter(first17);
    t.firstIssue = L"2008-05-20";
    t.vehicleClass = L"C1";
    t.validFrom = L"2014-05-20";
    t.validTo = L"2024-05-20";
    return t;
}

} // namespace

TEST(Licences, VinCheckDigitAndYearLetter)
{
    // The check digit of the published example VIN and of seventeen ones; the model-year letters skip I, O, Q, U
    // and Z.
    EXPECT_EQ(L'X', idcardgen::VinCheckDigit(L"1M8GDM9A_KP042788"));
    EXPECT_EQ(L'1', idcardgen::VinCheckDigit(L"11111111_11111111"));
    const struct
    {
        int year;
        wchar_t letter;
    } years[] = {{2001, L'1'}, {2009, L'9'}, {2010, L'A'}, {2017, L'H'}, {2018, L'J'}, {2024, L'R'}, {2027, L'V'}};
    for (const auto& y : years)
        EXPECT_EQ(y.letter, idcardgen::VinYearLetter(y.year)) << y.year;
}

// A few photographed renders of each type read as that type: each template answers its type, and the fields its
// checks and labels hold best are read exactly on most of them.
TEST(Licences, RendersAreReadEndToEnd)
{
    idcardrender::Renderers renderers(EngineDir());
    ASSERT_TRUE(renderers.ok());
    renderers.SetFlat(true);
    CProcess engine;
    ASSERT_EQ(0, engine.InitIDCard(nullptr, 1, CCommanfuncIDCard::s2ws(EngineDir()).c_str()));
    const struct
    {
        int mainId;
        std::vector<std::wstring> fields;
    } types[] = {
        {5, {L"姓名", L"性别", L"有效起始日期"}},
        {28, {L"姓名"}},
        {6, {L"号牌号码", L"车辆类型", L"车辆识别代号"}},
        {30, {L"号牌号码"}},
    };
    constexpr int kRenders = 5;
    for (const auto& type : types) {
        const idcardrender::DocumentType* doc = idcardrender::FindType(type.mainId);
        ASSERT_NE(doc, nullptr) << type.mainId;
        std::mt19937 rng(4600 + type.mainId);
        std::map<std::wstring, int> exact;
        for (int n = 0; n < kRenders; ++n) {
            const idcardrender::RenderedDocument d = doc->draw(renderers, rng);
            ASSERT_EQ(type.mainId, Recognise(engine, d.photo, type.mainId, Scratch("read") / "page.png"));
            for (const auto& [name, value] : d.fields)
                exact[name] += Output(engine.CurrentTemplate(), name) == value ? 1 : 0;
        }
        for (const std::wstring& name : type.fields)
            EXPECT_GE(exact[name], kRenders / 2 + 1)
                << "type " << type.mainId << " field " << CCommanfuncIDCard::ws2s(name);
    }
}

// Licences photographed in a scene as the identity card's renders are (a desk, a table, a cloth or a hand, in
// perspective) are cut out of their photos by the licence paths and read through the still-photo mode: the
// fields beside the labels come out exact on most of them. A cut that kept the predicted text block instead of the
// card misplaces the fields of a third of them.
TEST(Licences, ScenePhotosAreCutOutAndRead)
{
    constexpr int kStillPhotoMode = 3;
    idcardrender::Renderers renderers(EngineDir());
    ASSERT_TRUE(renderers.ok());
    if (renderers.Scene() == nullptr)
        GTEST_SKIP() << "no scene photos in this build";
    CProcess engine;
    ASSERT_EQ(0, engine.InitIDCard(nullptr, 1, CCommanfuncIDCard::s2ws(EngineDir()).c_str()));
    const struct
    {
        int mainId;
        std::vector<std::wstring> fields;
    } types[] = {
        {5, {L"姓名", L"性别", L"国籍"}},
        {6, {L"车辆类型", L"所有人", L"使用性质"}},
    };
    constexpr int kRenders = 8;
    for (const auto& type : types) {
        std::mt19937 rng(4800 + type.mainId);
        int exact = 0;
        for (int n = 0; n < kRenders; ++n) {
            const idcardrender::RenderedDocument d = idcardrender::FindType(type.mainId)->draw(renderers, rng);
            ASSERT_FALSE(d.jpeg.empty());
            const std::string file = idcardrender::SavePhoto(d, (Scratch("scene") / "page").string());
            ASSERT_FALSE(file.empty());
            int sub[] = {0};
            engine.SetParameter(kStillPhotoMode, type.mainId);
            ASSERT_EQ(0, engine.SetIDCardID(type.mainId, sub, 1));
            ASSERT_EQ(0, engine.LoadImageToMemory(CCommanfuncIDCard::s2ws(file).c_str(), 1));
            if (engine.RecogIDCard() != type.mainId)
                continue;
            for (const auto& [name, value] : d.fields)
                if (std::find(type.fields.begin(), type.fields.end(), name) != type.fields.end())
                    exact += Output(engine.CurrentTemplate(), name) == value ? 1 : 0;
        }
        EXPECT_GE(exact, 13) << "type " << type.mainId << ": " << exact << " of " << kRenders * type.fields.size();
    }
}

namespace {

// One misreading of a field (and of a second one, or -1) and what is done to the characters of the template's
// units to make it.
struct Misreading
{
    const char* what;
    int field, other;
    std::function<void(CIDCardTemplate&)> make;
};

// Runs each misreading on photographed licences of a few seeds. A licence serves a case when the engine reads the
// case's fields right; the misreading is made and post-processing runs again, and the case holds on it when every
// field comes out as the engine read it before (the misread ones as printed). Each case must be served at least
// twice and hold on most of the licences that serve it.
void ExpectMended(CProcess& engine, const std::function<std::vector<std::wstring>(std::mt19937&)>& read,
                  const std::vector<Misreading>& cases)
{
    std::vector<int> served(cases.size()), mended(cases.size());
    for (unsigned seed : {4611u, 4612u, 4613u, 4614u, 4615u}) {
        std::mt19937 rng(seed);
        const std::vector<std::wstring> truth = read(rng);
        if (truth.empty())
            continue;
        const CIDCardTemplate before = Reprocess(engine, [](CIDCardTemplate&) {});
        for (size_t c = 0; c < cases.size(); ++c) {
            const Misreading& m = cases[c];
            if (Output(before, m.field) != truth[m.field] ||
                (m.other >= 0 && Output(before, m.other) != truth[m.other]))
                continue;
            ++served[c];
            const CIDCardTemplate t = Reprocess(engine, m.make);
            bool all = true;
            for (size_t i = 0; i < truth.size(); ++i)
                all = all && Output(t, static_cast<int>(i)) == Output(before, static_cast<int>(i));
            mended[c] += all ? 1 : 0;
        }
    }
    for (size_t c = 0; c < cases.size(); ++c) {
        EXPECT_GE(served[c], 2) << cases[c].what;
        EXPECT_GE(mended[c] * 2, served[c] + 1) << cases[c].what << ": " << mended[c] << " of " << served[c];
    }
}

std::vector<OCR_RESULT>& Chars(CIDCardTemplate& t, int index)
{
    static std::vector<OCR_RESULT> none;
    std::vector<OCR_RESULT>* chars = UnitChars(t, index);
    return chars != nullptr ? *chars : none;
}

// Position of the first character of a unit read as c, or the unit's length.
size_t Find(std::vector<OCR_RESULT>& chars, wchar_t c)
{
    size_t k = 0;
    while (k < chars.size() && chars[k].wCode[0] != c)
        ++k;
    return k;
}

} // namespace

// The vehicle licence's checks meet the misreadings they are made for, and the other fields keep their right
// readings: the plate's province taken from its candidates, 牌 from a look-alike, a VIN character whose second
// candidate makes the check digit pass and a VIN whose first letter was read as a digit, a character read in front
// of the engine number left of the VIN's column, a date's month tens read 7, the vehicle type and the use taken
// from the printed ones, and the VIN and the engine number read into each other's places.
TEST(Licences, VehicleChecksMendTheirMisreadings)
{
    idcardgen::LicenceRenderer renderer(EngineDir());
    ASSERT_TRUE(renderer.ok());
    CProcess engine;
    ASSERT_EQ(0, engine.InitIDCard(nullptr, 1, CCommanfuncIDCard::s2ws(EngineDir()).c_str()));
    const auto read = [&](std::mt19937& rng) {
        const idcardgen::VehicleLicenceText t = Vehicle(renderer, rng);
        const dictgen::GreyImage photo = idcardgen::Shoot(renderer.VehiclePage(t, Design(), rng), true, rng);
        if (Recognise(engine, photo, 6, Scratch("vehicle") / "v.png") != 6)
            return std::vector<std::wstring>();
        return std::vector<std::wstring>{t.plate,      t.vehicleType, t.owner,  t.address,    t.use,
                                         t.brandModel, t.vin,         t.engine, t.registered, t.issued};
    };
    const std::vector<Misreading> cases = {
        {"plate province", kPlate, -1, [](CIDCardTemplate& t) { Misread(Chars(t, kPlate), 0, L'办'); }},
        {"brand 牌", kBrand, -1,
         [](CIDCardTemplate& t) {
             std::vector<OCR_RESULT>& c = Chars(t, kBrand);
             Misread(c, Find(c, L'牌'), L'脾');
         }},
        {"VIN character", kVin, -1,
         [](CIDCardTemplate& t) {
             std::vector<OCR_RESULT>& c = Chars(t, kVin);
             Misread(c, c.size() > 16 && c[12].wCode[0] != L'0' ? 12 : 13, L'0');
         }},
        {"VIN first letter", kVin, -1, [](CIDCardTemplate& t) { Misread(Chars(t, kVin), 0, L'1'); }},
        {"engine number stray", kEngine, kVin, [](CIDCardTemplate& t) { ReadInFront(Chars(t, kEngine), L'X', 150); }},
        {"date month", kRegistered, -1, [](CIDCardTemplate& t) { Misread(Chars(t, kRegistered), 4, L'7'); }},
        {"vehicle type", kType, -1, [](CIDCardTemplate& t) { Misread(Chars(t, kType), 2, L'娇'); }},
        {"use", kUse, -1, [](CIDCardTemplate& t) { Misread(Chars(t, kUse), 1, L'昔'); }},
        {"VIN and engine number exchanged", kVin, kEngine,
         [](CIDCardTemplate& t) { std::swap(Chars(t, kVin), Chars(t, kEngine)); }},
    };
    ExpectMended(engine, read, cases);
}

// The driving licence's checks: a class read with a digit of no class after it, the century of a birth date and
// of a first issue read wrong, and the 至 between the validity's dates misread.
TEST(Licences, DrivingChecksMendTheirMisreadings)
{
    idcardgen::LicenceRenderer renderer(EngineDir());
    ASSERT_TRUE(renderer.ok());
    CProcess engine;
    ASSERT_EQ(0, engine.InitIDCard(nullptr, 1, CCommanfuncIDCard::s2ws(EngineDir()).c_str()));
    const auto read = [&](std::mt19937& rng) {
        const idcardgen::DrivingLicenceText t = Driving(renderer, rng);
        const dictgen::GreyImage photo = idcardgen::Shoot(renderer.DrivingPage(t, Design(), rng), true, rng);
        if (Recognise(engine, photo, 5, Scratch("driving") / "d.png") != 5)
            return std::vector<std::wstring>();
        return std::vector<std::wstring>{t.number,      t.name,         t.sex,
                                         t.nationality, t.address,      t.birth,
                                         t.firstIssue,  t.vehicleClass, t.validFrom + L"至" + t.validTo,
                                         t.validFrom,   t.validTo};
    };
    const std::vector<Misreading> cases = {
        {"class with a stray digit", kClass, -1,
         [](CIDCardTemplate& t) {
             std::vector<OCR_RESULT>& c = Chars(t, kClass);
             ASSERT_FALSE(c.empty());
             OCR_RESULT extra = c.back();
             std::fill(std::begin(extra.wCode), std::end(extra.wCode), 0);
             extra.wCode[0] = L'7';
             c.push_back(extra);
         }},
        {"birth century", kBirth, -1, [](CIDCardTemplate& t) { Misread(Chars(t, kBirth), 0, L'2'); }},
        {"first issue century", kFirstIssue, -1, [](CIDCardTemplate& t) { Misread(Chars(t, kFirstIssue), 1, L'9'); }},
        {"validity 至", kValidity, kTo, [](CIDCardTemplate& t) { Misread(Chars(t, kValidity), 8, L'争'); }},
    };
    ExpectMended(engine, read, cases);
}

// The page models the build trains tell each licence from its second page on renders they have not seen, shot
// flat and photographed in a scene: 5_28 answers 1 for a driving licence and 0 for its second page, 6_30 answers 2
// (the vehicle licence's sub id) and 0.
TEST(Licences, PageModelsTellEachPage)
{
    idcardrender::Renderers renderers(EngineDir());
    ASSERT_TRUE(renderers.ok());
    const struct
    {
        const char* stem;
        int mainId, label;
        bool flat;
    } pages[] = {{"5_28", 5, 1, true},  {"5_28", 28, 0, true},  {"6_30", 6, 2, true},  {"6_30", 30, 0, true},
                 {"5_28", 5, 1, false}, {"5_28", 28, 0, false}, {"6_30", 6, 2, false}, {"6_30", 30, 0, false}};
    for (const auto& page : pages) {
        renderers.SetFlat(page.flat);
        libIDCardQuelby::CFeatureExtract predictor; // one per model, as the engine keeps them
        CStdStr<wchar_t> model(CCommanfuncIDCard::s2ws(EngineDir() + "CloudClassify/" + page.stem + ".model").c_str());
        CStdStr<wchar_t> range(
            CCommanfuncIDCard::s2ws(EngineDir() + "CloudClassify/" + page.stem + "normal.txt").c_str());
        std::mt19937 rng(4700 + page.mainId); // the build trains on seeds 29 and 30
        int right = 0;
        for (int n = 0; n < 5; ++n) {
            CRawImage image = Photo(idcardrender::FindType(page.mainId)->draw(renderers, rng));
            right += predictor.Predict(image, model, range) == page.label ? 1 : 0;
        }
        EXPECT_GE(right, 4) << "type " << page.mainId << (page.flat ? " flat" : " scene") << ": " << right << " of 5";
    }
}
