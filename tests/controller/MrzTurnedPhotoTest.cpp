// The MRZ recognisers, and the passport template, on photos of passports as hosts hand them over: turned, tilted
// and scaled by the tests themselves. The fixed zone templates level a tilted zone and turn a zone that was found
// upside down before reading it.
#include "MrzGen.h"
#include "TestData.h"
#include "base/CommanfuncIDCard.h"
#include "controller/Process.h"
#include "image/RawImage.h"
#include "templates/units/GeometryUnits.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The photo turned about its centre by degrees (counter-clockwise), on a canvas large enough to hold all of it.
cv::Mat Turned(const cv::Mat& photo, double degrees)
{
    const struct
    {
        double degrees;
        int code;
    } quarterTurns[] = {
        {90.0, cv::ROTATE_90_COUNTERCLOCKWISE}, {180.0, cv::ROTATE_180}, {270.0, cv::ROTATE_90_CLOCKWISE}};
    for (const auto& q : quarterTurns)
        if (degrees == q.degrees) {
            cv::Mat out;
            cv::rotate(photo, out, q.code);
            return out;
        }
    const cv::Point2f centre(photo.cols / 2.0f, photo.rows / 2.0f);
    cv::Mat m = cv::getRotationMatrix2D(centre, degrees, 1.0);
    const cv::Rect2f box = cv::RotatedRect(centre, photo.size(), static_cast<float>(degrees)).boundingRect2f();
    m.at<double>(0, 2) += box.width / 2.0 - centre.x;
    m.at<double>(1, 2) += box.height / 2.0 - centre.y;
    cv::Mat out;
    cv::warpAffine(photo, out, m, box.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    return out;
}

// The photo seen at an angle: the side given (0 top, 1 left, 2 bottom, 3 right) is foreshortened by percent of its
// length, evenly at both ends, on a white canvas of the photo's size.
cv::Mat Foreshortened(const cv::Mat& photo, int side, double percent)
{
    const float w = static_cast<float>(photo.cols);
    const float h = static_cast<float>(photo.rows);
    const float f = static_cast<float>(percent / 200.0);
    const cv::Point2f corners[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    cv::Point2f seen[4] = {corners[0], corners[1], corners[2], corners[3]};
    // The two corners of each side, and the direction in which its ends come closer.
    const struct
    {
        int a, b;
        cv::Point2f inward;
    } sides[] = {{0, 1, {f * w, 0}}, {0, 3, {0, f * h}}, {3, 2, {f * w, 0}}, {1, 2, {0, f * h}}};
    const auto& s = sides[side];
    seen[s.a] += s.inward;
    seen[s.b] -= s.inward;
    cv::Mat out;
    cv::warpPerspective(photo, out, cv::getPerspectiveTransform(corners, seen), photo.size(), cv::INTER_LINEAR,
                        cv::BORDER_CONSTANT, cv::Scalar(255, 255, 255));
    return out;
}

// A scratch folder of the test's own under the shared scratch directory.
fs::path Scratch(const char* name)
{
    const fs::path dir = fs::path(testdata::ScratchDir()) / name;
    fs::create_directories(dir);
    return dir;
}

// The engine directory the build fills.
std::wstring EngineDir()
{
    return CCommanfuncIDCard::s2ws((fs::path(IDCARD_BINARY_DIR) / "engine").string() + "/");
}

} // namespace

// The two specimen zones through their recognisers: upright, half turned, tilted by a degree and by two degrees
// either way (which the zone templates level), tilted by 5 to 20 degrees (which the zone search levels first) and
// lying on either side.
TEST(MrzTurnedPhoto, SpecimenZonesReadExactlyWhateverTheirTurn)
{
    const struct
    {
        const char* file;
        bool twoLines36;
        std::vector<std::string> lines;
    } photos[] = {
        {"passport-td3.jpg",
         false,
         {"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<", "L898902C36UTO7408122F1204159ZE184226B<<<<<10"}},
        {"passport-td2.jpg", true, {"I<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<", "D231458907UTO7408122F1204159<<<<<<<6"}},
    };
    const double turns[] = {0.0, 180.0, 1.0, 181.0, 2.0, -2.0, 182.0, 5.0, -8.0, 12.0, -20.0, 90.0, 270.0};
    if (testdata::Document(photos[0].file).empty())
        GTEST_SKIP() << "shared photos not present";
    const fs::path scratch = Scratch("mrz-turned");
    CProcess engine;
    ASSERT_EQ(0, engine.InitIDCard(nullptr, 1, EngineDir().c_str()));
    for (const auto& p : photos) {
        const cv::Mat photo = cv::imread(testdata::Document(p.file), cv::IMREAD_COLOR);
        ASSERT_FALSE(photo.empty()) << p.file;
        for (double degrees : turns) {
            const std::string label = std::string(p.file) + " turned " + std::to_string(degrees);
            const fs::path file = scratch / (std::to_string(static_cast<int>(degrees)) + "-" + p.file + ".png");
            ASSERT_TRUE(cv::imwrite(file.string(), Turned(photo, degrees))) << label;
            ASSERT_EQ(0, engine.LoadImageToMemory(file.wstring().c_str(), 1)) << label;
            const int r = p.twoLines36 ? engine.RecogTwoLines36MRZ() : engine.RecogMRZEx();
            EXPECT_GT(r, 0) << label;
            for (size_t i = 0; i < p.lines.size(); ++i) {
                wchar_t buf[128] = {};
                EXPECT_EQ(0, engine.GetRecogResult(static_cast<int>(i), buf, 128)) << label;
                EXPECT_EQ(p.lines[i], CCommanfuncIDCard::ws2s(buf)) << label << " line " << i + 1;
            }
        }
    }
}

// The zone recognisers on rendered photos of the hard cases of their zone search: tilted by up to 20 degrees
// either way, at a small size (characters of 5 to 7 pixels), lying on their side, an open booklet on its side with
// the data page under half the photo, a card beside its other side, and a TD2 card with widely spaced letters.
// The zone is found in each; where exact, its lines are read exactly.
TEST(MrzTurnedPhoto, ZoneRecognisersFindRenderedHardCases)
{
    using mrzgen::Scene;
    using mrzgen::ZoneKind;
    const struct
    {
        const char* name;
        ZoneKind kind;
        double tilt;
        int turn;
        int size;
        Scene scene;
        bool wideSpacing;
        uint32_t seed;
        bool exact;
    } cases[] = {
        {"TD3 tilted 5", ZoneKind::TD3, 5, 0, 1400, Scene::Table, false, 11, true},
        {"TD3 tilted -12", ZoneKind::TD3, -12, 0, 1400, Scene::Table, false, 12, true},
        {"TD3 tilted 20", ZoneKind::TD3, 20, 0, 1400, Scene::Table, false, 13, true},
        {"TD1 tilted -20", ZoneKind::TD1, -20, 0, 1400, Scene::Table, false, 14, true},
        {"TD2 tilted 12", ZoneKind::TD2, 12, 0, 1400, Scene::Table, false, 15, true},
        {"TD3 small", ZoneKind::TD3, 0, 0, 400, Scene::Table, false, 16, true},
        // Its zone is found, and the template turns the enlarged crop upside down before reading it: the read's
        // check digits fail, so it is answered as not credible (-6).
        {"TD1 small", ZoneKind::TD1, 0, 0, 300, Scene::Table, false, 17, false},
        {"TD3 on its side", ZoneKind::TD3, 0, 1, 1400, Scene::Table, false, 18, true},
        {"TD1 on its other side", ZoneKind::TD1, 0, 3, 1400, Scene::Table, false, 19, true},
        {"booklet on its side", ZoneKind::TD3, 0, 0, 2000, Scene::BookletSide, false, 20, true},
        {"card beside its other side", ZoneKind::TD1, 0, 0, 2000, Scene::TwoSides, false, 21, true},
        {"TD2 widely spaced", ZoneKind::TD2, 0, 0, 1400, Scene::Table, true, 22, true},
    };
    mrzgen::Generator generator;
    const fs::path scratch = Scratch("mrz-rendered");
    CProcess engine;
    ASSERT_EQ(0, engine.InitIDCard(nullptr, 1, EngineDir().c_str()));
    for (const auto& c : cases) {
        mrzgen::Case drawn;
        drawn.kind = c.kind;
        drawn.tilt = c.tilt;
        drawn.turn = c.turn;
        drawn.size = c.size;
        drawn.scene = c.scene;
        drawn.wideSpacing = c.wideSpacing;
        drawn.seed = c.seed;
        drawn.jpeg = 0;
        const mrzgen::Photo photo = generator.Render(drawn);
        if (!photo.ok)
            GTEST_SKIP() << "the OCR-B font is not installed";
        const fs::path file = scratch / (std::string(c.name) + ".png");
        ASSERT_TRUE(cv::imwrite(file.string(), photo.image)) << c.name;
        ASSERT_EQ(0, engine.LoadImageToMemory(file.wstring().c_str(), 1)) << c.name;
        const int r = c.kind == ZoneKind::TD1   ? engine.RecogThreeLinesMRZ()
                      : c.kind == ZoneKind::TD2 ? engine.RecogTwoLines36MRZ()
                                                : engine.RecogMRZEx();
        // A zone found but misread answers -6 (its check digits fail); every other case reads it.
        constexpr int kNotCredible = -6;
        if (c.exact)
            EXPECT_GT(r, 0) << c.name;
        else
            EXPECT_TRUE(r > 0 || r == kNotCredible) << c.name << ": " << r;
        if (!c.exact || r <= 0)
            continue;
        for (size_t i = 0; i < photo.lines.size(); ++i) {
            wchar_t buf[128] = {};
            EXPECT_EQ(0, engine.GetRecogResult(static_cast<int>(i), buf, 128)) << c.name;
            EXPECT_EQ(photo.lines[i], CCommanfuncIDCard::ws2s(buf)) << c.name << " line " << i + 1;
        }
    }
}

// The passport template on photos of passports as hosts hand them over: lying on either side, upside down, tilted
// by up to 8 degrees, seen at an angle (one side of the page foreshortened by 10 or 15 %), small (300 pixels high)
// and large (3000 pixels high, 12 megapixels). Its preprocessing brings the page to its working size, levels it,
// turns it upright and levels it again before the zone's two lines are read.
TEST(MrzTurnedPhoto, PassportTemplateReadsTurnedTiltedAndScaledPages)
{
    const struct
    {
        const char* name;
        double degrees;
        int height;     // 0 keeps the photo's size
        int side;       // the side seen foreshortened (0 top, 1 left, 2 bottom, 3 right), -1 none
        double percent; // by how much
    } views[] = {
        {"upright", 0.0, 0, -1, 0.0},      {"left side", 90.0, 0, -1, 0.0}, {"upside down", 180.0, 0, -1, 0.0},
        {"right side", 270.0, 0, -1, 0.0}, {"tilted 2", 2.0, 0, -1, 0.0},   {"tilted -2", -2.0, 0, -1, 0.0},
        {"tilted 5", 5.0, 0, -1, 0.0},     {"tilted -5", -5.0, 0, -1, 0.0}, {"tilted 8", 8.0, 0, -1, 0.0},
        {"tilted -8", -8.0, 0, -1, 0.0},   {"small", 0.0, 300, -1, 0.0},    {"large", 0.0, 3000, -1, 0.0},
        {"top short", 0.0, 0, 0, 15.0},    {"left short", 0.0, 0, 1, 10.0}, {"bottom short", 0.0, 0, 2, 15.0},
        {"right short", 0.0, 0, 3, 10.0},
    };
    const struct
    {
        const char* file;
        std::vector<std::string> lines;
        std::vector<std::string> unread; // views not read exactly
    } photos[] = {
        {"passport-td3.jpg",
         {"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<", "L898902C36UTO7408122F1204159ZE184226B<<<<<10"},
         {}},
        {"pass-cze.jpg",
         {"P<CZESPECIMEN<<VZOR<<<<<<<<<<<<<<<<<<<<<<<<<", "99003853<1CZE1101018M1207046110101111<<<<<94"},
         {}},
        // Most fillers of its first line touch in pairs, so the line holds fewer components than characters. At 300
        // pixels high its letters are about 9 pixels high. Tilted by 5 degrees or more, or foreshortened at the
        // bottom or on the right, its first line is not read exactly (the last A of MARIA reads O, or the line is
        // not found).
        {"pass-fin.png",
         {"P<FINVIRTANEN<<MARIA<OLIVIA<<<<<<<<<<<<<<<<<", "XP82716024FIN7112214F1108213211271<426U<<<04"},
         {"tilted 5", "tilted -5", "tilted 8", "tilted -8", "bottom short", "right short"}},
        // A visa, its zone below a printed line as long as the zone's lines; the letters of its optional data stay
        // letters. Tilted by 5 degrees either way, the tilt unit finds no estimate on it.
        {"visa-usa.jpg",
         {"VIUSATRAVELER<<HAPPYPERSON<<<<<<<<<<<<<<<<<<", "555123ABC6GBR6502056F0412236IFLND00AMS803085"},
         {"tilted 5", "tilted -5"}},
        // Small, blurred photos (188 and 185 pixels high): zone characters about 6 pixels high, enlarged five
        // times by the template. Tilted or foreshortened, a few of their characters are misread (M as H, 0 as O) or
        // the zone is not found whole; the Egyptian page at 3000 pixels high gives no zone, and lying on its right
        // side it is not turned upright.
        {"pass-egy.jpg",
         {"P<EGYMABROUK<<ALAAELDIN<ISMAIL<MOHAMED<<<<<<", "A000513764EGY6002202M1503151<<<<<<<<<<<<<<06"},
         {"right side", "tilted 2", "tilted -2", "tilted 5", "tilted -5", "tilted 8", "tilted -8", "large", "top short",
          "left short", "bottom short", "right short"}},
        {"pass-gbr.jpg",
         {"P<GBRUNITED<KINGDOM<TWENTY<SIX<<JODIE<PIPPA<", "1071828900GBR8501178F1601312<<<<<<<<<<<<<<06"},
         {"tilted 2", "tilted -2", "tilted 5", "tilted -5", "tilted 8", "tilted -8", "top short", "left short",
          "bottom short", "right short"}},
    };
    if (testdata::Document(photos[0].file).empty())
        GTEST_SKIP() << "shared photos not present";
    const fs::path scratch = Scratch("passport-turned");
    CProcess engine;
    ASSERT_EQ(0, engine.InitIDCard(nullptr, 1, EngineDir().c_str()));
    int sub[] = {0};
    ASSERT_EQ(0, engine.SetIDCardID(13, sub, 1));
    for (const auto& p : photos) {
        const cv::Mat photo = cv::imread(testdata::Document(p.file), cv::IMREAD_COLOR);
        ASSERT_FALSE(photo.empty()) << p.file;
        for (size_t k = 0; k < std::size(views); ++k) {
            const auto& v = views[k];
            if (std::find(p.unread.begin(), p.unread.end(), v.name) != p.unread.end())
                continue;
            const std::string label = std::string(p.file) + " " + v.name;
            cv::Mat view = photo;
            if (v.height > 0) {
                const double s = static_cast<double>(v.height) / photo.rows;
                cv::resize(photo, view, cv::Size(), s, s, s < 1.0 ? cv::INTER_AREA : cv::INTER_CUBIC);
            }
            view = v.side >= 0 ? Foreshortened(view, v.side, v.percent) : Turned(view, v.degrees);
            const fs::path file = scratch / (std::to_string(k) + "-" + p.file + ".bmp");
            ASSERT_TRUE(cv::imwrite(file.string(), view)) << label;
            ASSERT_EQ(0, engine.LoadImageToMemory(file.wstring().c_str(), 1)) << label;
            EXPECT_EQ(13, engine.RecogIDCard()) << label;
            // Fields 10 and 11 hold the zone's two lines whole.
            for (size_t i = 0; i < p.lines.size(); ++i) {
                wchar_t buf[128] = {};
                EXPECT_EQ(0, engine.GetRecogResult(10 + static_cast<int>(i), buf, 128)) << label;
                EXPECT_EQ(p.lines[i], CCommanfuncIDCard::ws2s(buf)) << label << " line " << i + 1;
            }
        }
    }
}

// Measurement, run by hand: which tilts and oblique views the passport template reads exactly on five passport
// pages, with the tilt the tilt unit estimates on each view at the template's working size. One row a page; a cell
// is "ok", "1" or "2" for the line read wrong, or "--" for both, followed by the estimate in degrees.
TEST(MrzTurnedPhoto, DISABLED_MeasurePassportTemplateOnTiltedAndObliquePages)
{
    const struct
    {
        const char* file;
        std::string lines[2];
    } photos[] = {
        {"passport-td3.jpg",
         {"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<", "L898902C36UTO7408122F1204159ZE184226B<<<<<10"}},
        {"pass-cze.jpg",
         {"P<CZESPECIMEN<<VZOR<<<<<<<<<<<<<<<<<<<<<<<<<", "99003853<1CZE1101018M1207046110101111<<<<<94"}},
        {"pass-ltu.jpg",
         {"P<LTUBASANAVICIENE<<BIRUTE<<<<<<<<<<<<<<<<<<", "00000000<0LTU5911239F120101145911231023<<<16"}},
        {"pass-pol.png",
         {"P<POLKOWALSKA<<ANNA<<<<<<<<<<<<<<<<<<<<<<<<<", "ZS00001774POL7203305F1607130<<<<<<<<<<<<<<08"}},
        {"pass-chn.jpg",
         {"P<TWNLIN<<MEI<HUA<<<<<<<<<<<<<<<<<<<<<<<<<<<", "0000000000TWN7601015F1404018A234567893<<<<18"}},
    };
    const double tilts[] = {0, 3, -3, 5, -5, 8, -8, 12, -12, 16, -16, 20, -20};
    const double percents[] = {5, 10, 15};
    if (testdata::Document(photos[0].file).empty())
        GTEST_SKIP() << "shared photos not present";
    const fs::path scratch = Scratch("passport-measure");
    CProcess engine;
    ASSERT_EQ(0, engine.InitIDCard(nullptr, 1, EngineDir().c_str()));
    int sub[] = {0};
    ASSERT_EQ(0, engine.SetIDCardID(13, sub, 1));
    for (const auto& p : photos) {
        const cv::Mat photo = cv::imread(testdata::Document(p.file), cv::IMREAD_COLOR);
        ASSERT_FALSE(photo.empty()) << p.file;
        std::vector<std::pair<std::string, cv::Mat>> views;
        for (double d : tilts)
            views.emplace_back("tilt " + std::to_string(static_cast<int>(d)), Turned(photo, d));
        const char* sides[] = {"top", "left", "bottom", "right"};
        for (int side = 0; side < 4; ++side)
            for (double pc : percents)
                views.emplace_back(std::string(sides[side]) + " " + std::to_string(static_cast<int>(pc)) + "%",
                                   Foreshortened(photo, side, pc));
        std::string row = p.file;
        for (const auto& [name, view] : views) {
            const fs::path file = scratch / (name + "-" + p.file + ".bmp");
            ASSERT_TRUE(cv::imwrite(file.string(), view)) << name;
            CRawImage work;
            ASSERT_EQ(0, work.Load(file.wstring().c_str())) << name;
            CReSizeImage resize;
            resize.Process(work);
            CTiltCorrection tilt;
            double angle = 0.0;
            tilt.Process(work, angle);
            ASSERT_EQ(0, engine.LoadImageToMemory(file.wstring().c_str(), 1)) << name;
            const bool found = engine.RecogIDCard() == 13;
            bool exact[2] = {};
            for (int i = 0; i < 2; ++i) {
                wchar_t buf[128] = {};
                exact[i] =
                    found && engine.GetRecogResult(10 + i, buf, 128) == 0 && CCommanfuncIDCard::ws2s(buf) == p.lines[i];
            }
            char cell[64];
            std::snprintf(cell, sizeof cell, " | %s %s %.1f", name.c_str(),
                          exact[0] && exact[1] ? "ok"
                          : exact[0]           ? "2"
                          : exact[1]           ? "1"
                                               : "--",
                          angle * 180.0 / 3.14159265358979);
            row += cell;
        }
        std::printf("%s\n", row.c_str());
    }
}
