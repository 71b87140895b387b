// The engine's authenticity and quality checks on pictures built in code: the ultraviolet paper response, its
// sampling form, glare in a held frame or in rows, the screen test and the Thai bar-code strip.
#include "CopyRender.h"
#include "ProcessFixture.h"
#include "TestData.h"
#include "base/CommanfuncIDCard.h"
#include "controller/Process.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kW = 200, kH = 150;

// A 24-bit picture of one colour (blue, green, red).
std::vector<unsigned char> Colour(int w, int h, int b, int g, int r)
{
    std::vector<unsigned char> px(size_t(w) * h * 3);
    for (size_t i = 0; i < px.size(); i += 3) {
        px[i] = static_cast<unsigned char>(b);
        px[i + 1] = static_cast<unsigned char>(g);
        px[i + 2] = static_cast<unsigned char>(r);
    }
    return px;
}

// An 8-bit infrared picture: black print over the left half, white paper elsewhere.
std::vector<unsigned char> HalfPrinted(int w, int h)
{
    std::vector<unsigned char> px(size_t(w) * h, 255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w / 2; ++x)
            px[size_t(y) * w + x] = 0;
    return px;
}

class ProcessChecks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = fs::path(testdata::ScratchDir()) / "process" / "checks";
        fs::remove_all(dir);
        fs::create_directories(dir);
        processfixture::WriteEngineDirectory(dir);
        ASSERT_EQ(engine.InitIDCard(nullptr, 1, (dir.wstring() + L"/").c_str()), 0);
    }
    void Load(const std::vector<unsigned char>& px, int w, int h, int bits, int light)
    {
        ASSERT_EQ(engine.LoadImageData(px.data(), w, h, bits, light, 300, 300, 0, int64_t(px.size())), 0);
        ASSERT_EQ(int(engine.Images().back().lightType), light);
    }
    fs::path dir;
    CProcess engine;
};

} // namespace

TEST_F(ProcessChecks, UltravioletPaperResponse)
{
    struct Case
    {
        const char* name;
        int uvBits;  // 0: no ultraviolet picture
        int uvLevel; // grey level of the ultraviolet picture
        int irKind;  // 0 none, 1 half printed, 2 all white
        int irWidth;
        int threshold;
        int answer;
    } const cases[] = {
        {"dark paper", 24, 50, 1, kW, 50, 1},
        {"threshold 0", 24, 50, 1, kW, 0, 0},
        {"threshold 100", 24, 50, 1, kW, 100, 0},
        {"bright paper", 24, 220, 1, kW, 50, 0},
        {"too little print", 24, 50, 2, kW, 50, 0},
        {"no infrared", 24, 50, 0, kW, 50, 0},
        {"no ultraviolet", 0, 50, 1, kW, 50, 0},
        {"sizes differ", 24, 50, 1, kW - 4, 50, 0},
        {"8-bit ultraviolet widened", 8, 50, 1, kW, 50, 1},
        {"1-bit ultraviolet", 1, 0, 1, kW, 50, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.ResetImageData();
        Load(Colour(kW, kH, 200, 200, 200), kW, kH, 24, 1);
        if (c.uvBits == 24)
            Load(Colour(kW, kH, c.uvLevel, c.uvLevel, c.uvLevel), kW, kH, 24, 4);
        else if (c.uvBits == 8)
            Load(std::vector<unsigned char>(size_t(kW) * kH, static_cast<unsigned char>(c.uvLevel)), kW, kH, 8, 4);
        else if (c.uvBits == 1)
            Load(std::vector<unsigned char>(size_t((kW + 31) / 32 * 4) * kH, 0xFF), kW, kH, 1,
                 4); // rows of whole words
        if (c.irKind == 1)
            Load(HalfPrinted(c.irWidth, kH), c.irWidth, kH, 8, 2);
        else if (c.irKind == 2)
            Load(std::vector<unsigned char>(size_t(c.irWidth) * kH, 255), c.irWidth, kH, 8, 2);
        EXPECT_EQ(engine.CheckUVDocEx(c.threshold), c.answer);
    }
}

TEST(ProcessCheckUVDoc, SamplingForm)
{
    struct Case
    {
        const char* name;
        int w, h, b, g, r, bits, step, answer;
    } const cases[] = {
        {"dark red", 40, 30, 20, 30, 60, 24, 1, 1},      {"dark red, step 7", 40, 30, 20, 30, 60, 24, 7, 1},
        {"blue-dominant", 40, 30, 60, 30, 20, 24, 1, 0}, {"bright", 40, 30, 90, 200, 200, 24, 1, 0},
        {"nine samples", 3, 3, 20, 30, 60, 24, 1, 0},    {"8 bits", 40, 30, 20, 30, 60, 8, 1, 0},
        {"step 0", 40, 30, 20, 30, 60, 24, 0, 0},        {"step -1", 40, 30, 20, 30, 60, 24, -1, 0},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> px = Colour(c.w, c.h, c.b, c.g, c.r);
        std::vector<unsigned char*> rows;
        for (int y = 0; y < c.h; ++y)
            rows.push_back(px.data() + size_t(y) * c.w * 3);
        EXPECT_EQ(CProcess::CheckUVDoc(rows.data(), c.w, c.h, c.bits, c.step), c.answer) << c.name;
    }
    EXPECT_EQ(CProcess::CheckUVDoc(nullptr, 40, 30, 24, 1), 0);
}

TEST_F(ProcessChecks, GlareInHeldFrameAndRows)
{
    CProcess idle;
    EXPECT_EQ(idle.DetectLightspot(), -1);
    EXPECT_EQ(engine.DetectLightspot(), -3); // no frame held
    EXPECT_EQ(engine.SetROI(100, 50, 500, 450), 0);

    std::vector<unsigned char> frame(640 * 480 * 3 / 2, 128);
    std::fill(frame.begin(), frame.begin() + 640 * 480, 100);
    engine.LoadBufferImageEx(frame.data(), 640, 480, 24, 0, int64_t(frame.size()));
    EXPECT_EQ(engine.DetectLightspot(), -2);
    for (int y = 200; y < 220; ++y)
        std::fill(frame.begin() + y * 640 + 250, frame.begin() + y * 640 + 275, 255);
    engine.LoadBufferImageEx(frame.data(), 640, 480, 24, 0, int64_t(frame.size()));
    EXPECT_EQ(engine.DetectLightspot(), 0);

    // Rows: the detector takes the first requested main id as its mode, and only 2 and 3 are tested.
    std::vector<unsigned char> rows = Colour(640, 480, 100, 100, 100);
    for (int y = 200; y < 220; ++y)
        std::fill(rows.begin() + (y * 640 + 250) * 3, rows.begin() + (y * 640 + 275) * 3, 255);
    engine.LoadBufferImageEx(rows.data(), 640, 480, 24, 1, int64_t(rows.size()));
    EXPECT_EQ(engine.DetectLightspot(), -2); // empty request list
    ASSERT_EQ(engine.SetIDCardID(2, nullptr, 0), 0);
    EXPECT_EQ(engine.DetectLightspot(), 0);
    engine.ResetImageData();
    EXPECT_EQ(engine.DetectLightspot(), -3);
}

TEST_F(ProcessChecks, ScreenTestAnswersNotAvailable)
{
    EXPECT_EQ(engine.MoirePredict(1), -1);
    // A loaded picture has no processed copy yet.
    Load(Colour(64, 40, 10, 20, 30), 64, 40, 24, 1);
    EXPECT_EQ(engine.MoirePredict(1), -1);
    // A converted camera frame has one.
    std::vector<unsigned char> frame(64 * 48 * 3 / 2, 128);
    engine.SetConfirmedRegion(tagRECT{0, 0, 64, 48}, 0.0f);
    engine.LoadBufferImageEx(frame.data(), 64, 48, 24, 0, int64_t(frame.size()));
    engine.NV21toRGBProcess();
    ASSERT_FALSE(engine.Images().empty());
    ASSERT_GT(engine.Images().front().dstImage.m_nWidth, 0);
    EXPECT_EQ(engine.MoirePredict(1), -2);
    EXPECT_EQ(CProcess::CheckColor(), 0);
}

TEST_F(ProcessChecks, ThaiBarCodeStrip)
{
    const fs::path out = dir / "strip.jpg";
    EXPECT_EQ(engine.SaveThaiIDBarCodeImage(out.wstring().c_str()), 1); // no picture
    Load(Colour(640, 400, 10, 20, 30), 640, 400, 24, 1);
    EXPECT_EQ(engine.SaveThaiIDBarCodeImage(out.wstring().c_str()), 0);
    CRawImage saved;
    ASSERT_EQ(saved.Load(out.wstring().c_str()), 0);
    // Columns 10 to 64 and rows 80 to 373, turned a quarter: 293 x 54.
    EXPECT_EQ(saved.m_nWidth, 373 - 80);
    EXPECT_EQ(saved.m_nHeight, 64 - 10);
    EXPECT_EQ(engine.SaveThaiIDBarCodeImage((dir / "missing" / "strip.jpg").wstring().c_str()), 1);
    EXPECT_EQ(engine.SaveThaiIDBarCodeImage(nullptr), 1);
    // A picture too narrow for the strip saves nothing.
    engine.ResetImageData();
    Load(Colour(8, 400, 10, 20, 30), 8, 400, 24, 1);
    EXPECT_EQ(engine.SaveThaiIDBarCodeImage(out.wstring().c_str()), 1);
}

// The Thai landmarks of the first picture's processed copy (here a converted camera frame): a chip alone in its
// fixed region is the only landmark found.
TEST_F(ProcessChecks, ThaiLandmarksOfTheFirstPicture)
{
    int xs[6] = {7, 7, 7, 7, 7, 7}, ys[6] = {7, 7, 7, 7, 7, 7};
    EXPECT_EQ(engine.GetThaiFeaturePos(xs, ys), 1); // no picture
    Load(Colour(1000, 630, 240, 240, 240), 1000, 630, 24, 1);
    EXPECT_EQ(engine.GetThaiFeaturePos(xs, ys), 1); // no processed copy yet
    EXPECT_EQ(xs[0], 7);
    // A grey NV21 frame: paper at 240, the chip at 40.
    std::vector<unsigned char> frame(1000 * 630 * 3 / 2, 128);
    for (int y = 0; y < 630; ++y)
        for (int x = 0; x < 1000; ++x)
            frame[size_t(y) * 1000 + x] = x >= 100 && x < 250 && y >= 200 && y < 350 ? 40 : 240;
    engine.SetConfirmedRegion(tagRECT{0, 0, 1000, 630}, 0.0f);
    engine.LoadBufferImageEx(frame.data(), 1000, 630, 24, 0, int64_t(frame.size()));
    engine.NV21toRGBProcess();
    ASSERT_FALSE(engine.Images().empty());
    ASSERT_EQ(engine.Images().front().dstImage.m_nWidth, 1000);
    EXPECT_EQ(engine.GetThaiFeaturePos(nullptr, ys), 1);
    EXPECT_EQ(engine.GetThaiFeaturePos(xs, nullptr), 1);
    EXPECT_EQ(xs[0], 7);
    ASSERT_EQ(engine.GetThaiFeaturePos(xs, ys), 0);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(xs[i], i == 2 ? 175 : -1) << i;
        EXPECT_EQ(ys[i], i == 2 ? 275 : -1) << i;
    }
}

TEST_F(ProcessChecks, FibresOfTheUltravioletAndInfraredPictures)
{
    // Dark ultraviolet paper with three bright strokes, blank infrared paper.
    cv::Mat uv(480, 640, CV_8UC3, cv::Scalar(40, 25, 25));
    for (const cv::Point c : {cv::Point(150, 200), cv::Point(320, 300), cv::Point(480, 220)})
        cv::ellipse(uv, c, cv::Size(26, 19), 20, 10, 120, cv::Scalar(200, 230, 120), 3);
    cv::Mat ir(480, 640, CV_8UC3, cv::Scalar(225, 225, 225));
    auto load = [&](const cv::Mat& m, int light) {
        ASSERT_EQ(engine.LoadImageData(m.data, m.cols, m.rows, 24, light, 300, 300, 0), 0);
    };
    EXPECT_EQ(engine.FibreDetect(1), -1); // nothing loaded
    load(uv, 4);
    EXPECT_EQ(engine.FibreDetect(1), -1); // no infrared picture
    load(ir, 2);
    EXPECT_EQ(engine.FibreDetect(3), -2);
    const int n = engine.FibreDetect(2);
    ASSERT_EQ(n, 3);
    int l = -1, t = -1, r = -1, b = -1;
    engine.GetFibrePos(0, l, t, r, b);
    EXPECT_GT(r, l);
    EXPECT_GT(b, t);
    int ul = -9, ut = -9, ur = -9, ub = -9;
    engine.GetFibrePos(n, ul, ut, ur, ub);
    engine.GetFibrePos(-1, ul, ut, ur, ub);
    EXPECT_EQ(std::vector<int>({ul, ut, ur, ub}), std::vector<int>({-9, -9, -9, -9}));
}

// The predictor checks on a converted camera frame of an engine directory without model files.
TEST_F(ProcessChecks, PredictorChecksWithoutModels)
{
    EXPECT_EQ(engine.CompleteDetect(1), -1); // no picture
    EXPECT_EQ(engine.IDCopyPredict(1), -1);
    EXPECT_EQ(engine.GetImageSourceType(1, 7), 0);
    std::vector<unsigned char> frame(64 * 48 * 3 / 2, 128);
    engine.SetConfirmedRegion(tagRECT{0, 0, 64, 48}, 0.0f);
    engine.LoadBufferImageEx(frame.data(), 64, 48, 24, 0, int64_t(frame.size()));
    engine.NV21toRGBProcess();
    struct Case
    {
        const char* name;
        int (CProcess::*call)(int);
        int option, answer;
    } const cases[] = {
        {"completeness, option 0", &CProcess::CompleteDetect, 0, -2},
        {"completeness, no model", &CProcess::CompleteDetect, 1, -3},
        {"colour copy, option 0", &CProcess::ColorIDCopyPredict, 0, -2},
        {"colour copy, no model", &CProcess::ColorIDCopyPredict, 1, -3},
        {"copy, option -1", &CProcess::IDCopyPredict, -1, -2},
        {"copy, no model", &CProcess::IDCopyPredict, 1, -3},
    };
    for (const Case& c : cases)
        EXPECT_EQ((engine.*c.call)(c.option), c.answer) << c.name;
    // Source type: no test asked, a failing copy test, and failing predictors all answer 0.
    for (int tests : {0, 1, 2, 3, 4, 6, 7})
        EXPECT_EQ(engine.GetImageSourceType(1, tests), 0) << tests;
    EXPECT_EQ(engine.GetImageSourceType(0, 1), 0);
}

// The source type with the copy models the build trains: camera frames of a drawn genuine card, of a black-and-white
// copy and of a colour reprint (the screen test answers nothing, so bit 2 adds no kind). The colour model also takes
// the dot screen of a black-and-white copy for a reprint: the copy test, asked first, names it.
TEST_F(ProcessChecks, SourceTypeWithTheBuiltModels)
{
    for (const char* name : {"SIDcopymodel.txt", "ColorIDCopyPredict.model", "ColorIDCopynormal.txt"})
        fs::copy_file(fs::path(IDCARD_BINARY_DIR) / "engine" / name, dir / name);
    std::mt19937 rng(31);
    const int w = 896, h = 568;
    CRawImage genuine = copyrender::GenuineCard(rng, w, h);
    CRawImage copy = copyrender::BlackWhiteCopy(genuine, rng);
    CRawImage reprint = copyrender::ColourReprint(copyrender::GenuineCard(rng, w, h), rng);
    struct Case
    {
        const char* name;
        const CRawImage* card;
        int tests, answer;
    } const cases[] = {
        {"genuine", &genuine, 7, 0},
        {"black-and-white copy", &copy, 7, 1},
        {"colour reprint", &reprint, 7, 2},
        {"copy, colour test only", &copy, 2, 2},
        {"reprint, copy test only", &reprint, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cv::Mat bgr(h, w, CV_8UC3), i420;
        for (int y = 0; y < h; ++y)
            std::copy(c.card->Row(y), c.card->Row(y) + 3 * w, bgr.ptr(y));
        cv::cvtColor(bgr, i420, cv::COLOR_BGR2YUV_I420);
        // I420 (Y, U plane, V plane) to NV21 (Y, then V and U interleaved).
        std::vector<unsigned char> frame(size_t(w) * h * 3 / 2);
        const unsigned char* yuv = i420.data;
        const size_t luma = size_t(w) * h, quarter = luma / 4;
        std::copy(yuv, yuv + luma, frame.begin());
        for (size_t i = 0; i < quarter; ++i) {
            frame[luma + 2 * i] = yuv[luma + quarter + i];
            frame[luma + 2 * i + 1] = yuv[luma + i];
        }
        engine.SetConfirmedRegion(tagRECT{0, 0, w, h}, 0.0f);
        engine.LoadBufferImageEx(frame.data(), w, h, 24, 0, int64_t(frame.size()));
        engine.NV21toRGBProcess();
        EXPECT_EQ(engine.GetImageSourceType(1, c.tests), c.answer);
    }
}
