// The passport template (request 13) on pages beyond the reach of a text-line tilt estimate and of a zone search
// for wide lines: tilted beyond ten degrees, in perspective, small, filling half the photo, on their side. The pages
// are rendered by the MRZ photo generator with known zones; the shared passport photos are tilted by the test.
#include "MrzGen.h"
#include "TestData.h"
#include "base/CommanfuncIDCard.h"
#include "controller/Process.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path Scratch(const char* name)
{
    const fs::path dir = fs::path(testdata::ScratchDir()) / name;
    fs::create_directories(dir);
    return dir;
}

std::wstring EngineDir()
{
    return CCommanfuncIDCard::s2ws((fs::path(IDCARD_BINARY_DIR) / "engine").string() + "/");
}

// The photo file read as request 13: both zone lines (fields 10 and 11) as read, empty when nothing was read.
std::vector<std::string> ReadAsPassportPage(CProcess& engine, const fs::path& file)
{
    if (engine.LoadImageToMemory(file.wstring().c_str(), 1) != 0)
        return {};
    int sub[] = {0};
    if (engine.SetIDCardID(13, sub, 1) != 0 || engine.RecogIDCard() != 13)
        return {};
    std::vector<std::string> lines;
    for (int i = 0; i < 2; ++i) {
        wchar_t buf[128] = {};
        engine.GetRecogResult(10 + i, buf, 128);
        lines.push_back(CCommanfuncIDCard::ws2s(buf));
    }
    return lines;
}

// The photo turned counter-clockwise by degrees about its centre, on a white canvas that holds all of it.
cv::Mat Tilted(const cv::Mat& photo, double degrees)
{
    const cv::Point2f centre(photo.cols / 2.0f, photo.rows / 2.0f);
    cv::Mat m = cv::getRotationMatrix2D(centre, degrees, 1.0);
    const cv::Rect2f box = cv::RotatedRect(centre, photo.size(), static_cast<float>(degrees)).boundingRect2f();
    m.at<double>(0, 2) += box.width / 2.0 - centre.x;
    m.at<double>(1, 2) += box.height / 2.0 - centre.y;
    cv::Mat out;
    cv::warpAffine(photo, out, m, box.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(255, 255, 255));
    return out;
}

} // namespace

// A clean passport data page on a table, photographed in each of the ways a person still reads at a glance. The
// tilted and half-filled views lie beyond two limits: the text-line tilt estimate finds no line beyond about 12
// degrees, and a zone search for lines spanning 60 % of the photo, with letters 1.5 % of its height, misses a page
// filling half of it. The small and oblique views hold the reads of pages that stay within them.
TEST(MrzPageRoute, RenderedPagesReadWhereAPersonReadsThem)
{
    struct View
    {
        const char* name;
        double tilt;        // degrees, positive when the text rises to the right
        double perspective; // degrees out of the plane
        int size;           // long side of the photo in pixels
        double share;       // how much of the frame the page fills
        int turn;           // clockwise quarter turns of the photo
    };
    const View views[] = {
        {"tilted 12", 12, 0, 1500, 0.7, 0},
        {"tilted -12", -12, 0, 1500, 0.7, 0},
        {"tilted 20", 20, 0, 1500, 0.7, 0},
        {"tilted -20", -20, 0, 1500, 0.7, 0},
        {"in perspective", 2, 20, 1500, 0.7, 0},
        {"half size", 0, 0, 750, 0.7, 0},
        {"small photo", 1, 0, 450, 0.9, 0},
        {"half of the photo", 1, 0, 2400, 0.5, 0},
        {"on its side, tilted 12", 12, 0, 1500, 0.7, 1},
    };
    mrzgen::Generator generator;
    const fs::path scratch = Scratch("mrz-page-route");
    CProcess engine;
    ASSERT_EQ(0, engine.InitIDCard(nullptr, 1, EngineDir().c_str()));
    // Each view on five pages (other names, tables and light): a view holds when at least three are read exactly,
    // since a table's texture or a glare now and then defeats one page of any view.
    const unsigned seeds[] = {54, 57, 60, 61, 64};
    for (const View& v : views) {
        int read = 0;
        for (unsigned seed : seeds) {
            mrzgen::Case c;
            c.kind = mrzgen::ZoneKind::TD3;
            c.tilt = v.tilt;
            c.perspective = v.perspective;
            c.size = v.size;
            c.share = v.share;
            c.turn = v.turn;
            c.jpeg = 0;
            c.seed = seed;
            const mrzgen::Photo photo = generator.Render(c);
            if (!photo.ok)
                GTEST_SKIP() << "the OCR-B font is not installed";
            const fs::path file = scratch / (std::string(v.name) + ".png");
            std::ofstream(file, std::ios::binary)
                .write(reinterpret_cast<const char*>(photo.file.data()),
                       static_cast<std::streamsize>(photo.file.size()));
            read += photo.lines == ReadAsPassportPage(engine, file) ? 1 : 0;
        }
        EXPECT_GE(read, 3) << v.name << ": " << read << " of " << std::size(seeds);
    }
}

// Shared passport photos tilted beyond the reach of the line methods of the tilt estimate, and by a moderate tilt
// the other way: levelled by the projection of their letters, their zones read exactly.
TEST(MrzPageRoute, SharedPhotosTiltedUpToTwentyDegrees)
{
    const struct
    {
        const char* file;
        std::vector<std::string> lines;
    } photos[] = {
        {"passport-td3.jpg",
         {"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<", "L898902C36UTO7408122F1204159ZE184226B<<<<<10"}},
        {"pass-cze.jpg",
         {"P<CZESPECIMEN<<VZOR<<<<<<<<<<<<<<<<<<<<<<<<<", "99003853<1CZE1101018M1207046110101111<<<<<94"}},
        {"pass-pol.png",
         {"P<POLKOWALSKA<<ANNA<<<<<<<<<<<<<<<<<<<<<<<<<", "ZS00001774POL7203305F1607130<<<<<<<<<<<<<<08"}},
    };
    const double tilts[] = {12.0, -12.0, 20.0, -20.0};
    if (testdata::Document(photos[0].file).empty())
        GTEST_SKIP() << "shared photos not present";
    const fs::path scratch = Scratch("mrz-page-route-shared");
    CProcess engine;
    ASSERT_EQ(0, engine.InitIDCard(nullptr, 1, EngineDir().c_str()));
    for (const auto& p : photos) {
        const cv::Mat photo = cv::imread(testdata::Document(p.file), cv::IMREAD_COLOR);
        ASSERT_FALSE(photo.empty()) << p.file;
        for (double degrees : tilts) {
            const std::string label = std::string(p.file) + " tilted " + std::to_string(static_cast<int>(degrees));
            const fs::path file = scratch / (std::to_string(static_cast<int>(degrees)) + "-" + p.file + ".png");
            ASSERT_TRUE(cv::imwrite(file.string(), Tilted(photo, degrees))) << label;
            EXPECT_EQ(p.lines, ReadAsPassportPage(engine, file)) << label;
        }
    }
}
