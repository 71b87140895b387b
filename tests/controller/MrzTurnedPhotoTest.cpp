// The MRZ recognisers, and the passport template, on photos of passports as hosts hand them over: turned, tilted
// and scaled by the tests themselves. The fixed zone templates level a tilted zone and turn a zone that was found
// upside down before reading it.
#include "TestData.h"
#include "controller/CommanfuncIDCard.h"
#include "controller/Process.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <filesystem>
#include <string>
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
// either way.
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
    const double turns[] = {0.0, 180.0, 1.0, 181.0, 2.0, -2.0, 182.0};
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

// The passport template on photos of passports as hosts hand them over: lying on either side, upside down, tilted,
// small (300 pixels high) and large (3000 pixels high, 12 megapixels). Its preprocessing brings the page to its
// working size, turns it upright and levels it before the zone's two lines are read.
TEST(MrzTurnedPhoto, PassportTemplateReadsTurnedTiltedAndScaledPages)
{
    const struct
    {
        const char* file;
        std::vector<std::string> lines;
        int smallestHeight;    // smaller views are not read exactly
        bool tilted;           // tilted views are read exactly
        int largestHeight = 0; // larger views are not read exactly (0: none is too large)
    } photos[] = {
        {"passport-td3.jpg",
         {"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<", "L898902C36UTO7408122F1204159ZE184226B<<<<<10"},
         0,
         true},
        {"pass-cze.jpg",
         {"P<CZESPECIMEN<<VZOR<<<<<<<<<<<<<<<<<<<<<<<<<", "99003853<1CZE1101018M1207046110101111<<<<<94"},
         0,
         true},
        // Most fillers of its first line touch in pairs, so the line holds fewer components than characters. At 300
        // pixels high its letters are about 9 pixels high.
        {"pass-fin.png",
         {"P<FINVIRTANEN<<MARIA<OLIVIA<<<<<<<<<<<<<<<<<", "XP82716024FIN7112214F1108213211271<426U<<<04"},
         0,
         true},
        // A visa, its zone below a printed line as long as the zone's lines; only its first line: the passport
        // checks of the second line take the letter I of its optional data for the digit 1.
        {"visa-usa.jpg", {"VIUSATRAVELER<<HAPPYPERSON<<<<<<<<<<<<<<<<<<"}, 0, true},
        // Small, blurred photos (188 and 185 pixels high): zone characters about 6 pixels high, enlarged five
        // times by the template. Tilted, and the Egyptian one at 3000 pixels high, their zones are not found whole.
        {"pass-egy.jpg",
         {"P<EGYMABROUK<<ALAAELDIN<ISMAIL<MOHAMED<<<<<<", "A000513764EGY6002202M1503151<<<<<<<<<<<<<<06"},
         0,
         false,
         300},
        {"pass-gbr.jpg",
         {"P<GBRUNITED<KINGDOM<TWENTY<SIX<<JODIE<PIPPA<", "1071828900GBR8501178F1601312<<<<<<<<<<<<<<06"},
         0,
         false},
    };
    const struct
    {
        double degrees;
        int height; // 0 keeps the photo's size
    } views[] = {{0.0, 0}, {90.0, 0}, {180.0, 0}, {270.0, 0}, {2.0, 0}, {-2.0, 0}, {0.0, 300}, {0.0, 3000}};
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
        for (const auto& v : views) {
            if ((v.height > 0 && v.height < p.smallestHeight) || (p.largestHeight > 0 && v.height > p.largestHeight) ||
                (!p.tilted && std::fmod(v.degrees, 90.0) != 0.0))
                continue;
            const std::string label =
                std::string(p.file) + " turned " + std::to_string(v.degrees) + " at height " + std::to_string(v.height);
            cv::Mat view = photo;
            if (v.height > 0) {
                const double s = static_cast<double>(v.height) / photo.rows;
                cv::resize(photo, view, cv::Size(), s, s, s < 1.0 ? cv::INTER_AREA : cv::INTER_CUBIC);
            }
            const fs::path file = scratch / (std::to_string(static_cast<int>(v.degrees)) + "-" +
                                             std::to_string(v.height) + "-" + p.file + ".bmp");
            ASSERT_TRUE(cv::imwrite(file.string(), Turned(view, v.degrees))) << label;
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
