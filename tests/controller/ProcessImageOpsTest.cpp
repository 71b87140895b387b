// The image operations between loading and recognition: the auto-crop routing over a recording cropper, the
// operation switch, the orientation calls' answers, the auto-processing selection and runs over a recording unit,
// and the bilinear resampling against OpenCV.
#include "MatImage.h"
#include "ProcessFixture.h"
#include "TestData.h"
#include "controller/Process.h"
#include "templates/ProcessImage.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Answers a card in the images whose width is listed in found, cropped to rect; records every call.
class RecordingCropper : public ICropService
{
public:
    struct Call
    {
        int width, cropType, countIn;
        bool flagIn;
    };
    std::vector<int> found;
    tagRECT rect = {2, 3, 12, 9};
    std::vector<Call> calls;
    int tiltCalls = 0;
    float tiltMin = 0, tiltMax = 0;

    int SetTiltCorrectionInfo(float minAngle, float maxAngle, int, int) override
    {
        ++tiltCalls;
        tiltMin = minAngle;
        tiltMax = maxAngle;
        return 1;
    }
    int AutoCropImage(unsigned char** rows, int width, int, int, int cropType, int& count, bool& flag) override
    {
        EXPECT_NE(rows, nullptr);
        calls.push_back({width, cropType, count, flag});
        bool card = std::find(found.begin(), found.end(), width) != found.end();
        count = card ? 1 : 0;
        flag = true;
        return card ? 1 : 0;
    }
    int GetCropRegion(int index, int& left, int& top, int& right, int& bottom, int& direction, float& angle) override
    {
        EXPECT_EQ(index, 0);
        EXPECT_EQ(direction, -1);
        EXPECT_EQ(angle, 0.0f);
        left = rect.left;
        top = rect.top;
        right = rect.right;
        bottom = rect.bottom;
        return 1;
    }
};

fs::path EngineDirectory(const std::string& name, const std::string& template2 = "")
{
    fs::path dir = fs::path(testdata::ScratchDir()) / "imageops" / name;
    fs::remove_all(dir);
    processfixture::WriteEngineDirectory(dir);
    if (!template2.empty())
        processfixture::WriteFile(dir / "2.xml", processfixture::TemplateFile(template2));
    return dir;
}

std::wstring Wide(const fs::path& dir)
{
    return dir.wstring() + L"/";
}

void LoadGrey(CProcess& engine, int width, int height, int lightType)
{
    // Rows padded to 4 bytes, as the loader takes them.
    std::vector<unsigned char> pixels(static_cast<size_t>((width + 3) / 4 * 4) * height);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>(i * 7);
    ASSERT_EQ(engine.LoadImageData(pixels.data(), width, height, 8, lightType, 300, 300, 0), 0);
}

// What the recording auto-processing unit saw, kept outside the unit since steps are copied with the template.
struct UnitLog
{
    std::vector<std::pair<int, int>> processTypes;
    std::vector<std::pair<int, int>> converts;
    int runs = 0;
    int answer = 0;
    tagRECT cropRect = {0, 0, 0, 0};
    int firstCorner = 0;
};
UnitLog g_log;

class RecordingUnit : public CProcessUnit<RecordingUnit>
{
public:
    int Read(CMarkup&) override { return 1; }
    int Save(CMarkup&) override { return 1; }
    int Process(CRawImage&) override { return 0; }
    int Convert(int width, int height) override
    {
        g_log.converts.emplace_back(width, height);
        return 1;
    }
    int ProcessImageALL(std::vector<CRawImagePlus>&, int) override
    {
        ++g_log.runs;
        return g_log.answer;
    }
    void SetProcessType(int a, int b) override { g_log.processTypes.emplace_back(a, b); }
    void SetCropInfo(tagRECT rect, bool, float) override { g_log.cropRect = rect; }
    void SetFourConers(int x1, int, int, int, int, int, int, int) override { g_log.firstCorner = x1; }
};

// Template 2 with auto-processing modes 0 and 2, one recording step each, and a mode 1 without steps.
const std::string kAutoTemplate =
    "<CIDCardTemplate nMainDocumentID=\"2\" chDocumentName=\"doc\" engDocumentName=\"doc\"><vecAutoProcess>"
    "<vecProcessMode nMode=\"0\"><CAutoProcess processType=\"26\"/></vecProcessMode>"
    "<vecProcessMode nMode=\"1\"/>"
    "<vecProcessMode nMode=\"2\"><CAutoProcess processType=\"26\"/><CAutoProcess processType=\"26\"/>"
    "</vecProcessMode></vecAutoProcess></CIDCardTemplate>";

} // namespace

TEST(ProcessImageOps, AutoCropRoutesEveryImageWithAFreshCountAndKeepsImagesWithoutACard)
{
    fs::path dir = EngineDirectory("crop");
    CProcess engine;
    ASSERT_EQ(engine.InitIDCard(nullptr, 1, Wide(dir).c_str()), 0);
    RecordingCropper cropper;
    EXPECT_EQ(engine.AutoCropImage(2, cropper), 0); // nothing loaded
    EXPECT_TRUE(cropper.calls.empty());

    LoadGrey(engine, 40, 30, 1);
    LoadGrey(engine, 41, 30, 2);
    LoadGrey(engine, 42, 30, 4);
    ASSERT_EQ(engine.Images().size(), 3u);
    cropper.found = {40, 42}; // no card in the second image

    EXPECT_EQ(engine.AutoCropImage(4, cropper), 0); // not a supported type
    EXPECT_TRUE(cropper.calls.empty());

    EXPECT_EQ(engine.AutoCropImage(2, cropper), 1);
    ASSERT_EQ(cropper.calls.size(), 3u);
    EXPECT_EQ(cropper.tiltCalls, 3);
    EXPECT_FLOAT_EQ(cropper.tiltMin, 0.005f);
    EXPECT_FLOAT_EQ(cropper.tiltMax, 0.3f);
    for (const auto& call : cropper.calls) {
        SCOPED_TRACE(call.width);
        EXPECT_EQ(call.cropType, 0);
        EXPECT_EQ(call.countIn, -1); // an earlier image's answer is never carried over
        EXPECT_FALSE(call.flagIn);
    }
    const auto& images = engine.Images();
    EXPECT_EQ(images[0].srcImage.m_nWidth, 10);
    EXPECT_EQ(images[0].srcImage.m_nHeight, 6);
    EXPECT_EQ(images[1].srcImage.m_nWidth, 41); // no card: the picture stays
    EXPECT_EQ(images[1].srcImage.m_nHeight, 30);
    EXPECT_EQ(images[2].srcImage.m_nWidth, 10);
    // The crop holds the source's pixels at the rectangle.
    EXPECT_EQ(images[0].srcImage.Row(0)[0], static_cast<unsigned char>((3 * 40 + 2) * 7));

    // The service's crop type of each supported host type; a card found nowhere still answers 1.
    const std::pair<int, int> types[] = {{3, 0}, {1031, 1}, {1032, 1}, {1030, 2}, {5, 3}, {6, 4}};
    cropper.found.clear();
    for (auto [type, cropType] : types) {
        SCOPED_TRACE(type);
        cropper.calls.clear();
        cropper.tiltCalls = 0;
        EXPECT_EQ(engine.AutoCropImage(type, cropper), 1);
        ASSERT_EQ(cropper.calls.size(), 3u);
        EXPECT_EQ(cropper.calls[0].cropType, cropType);
        EXPECT_EQ(cropper.tiltCalls, 0); // tilt correction only for type 2
    }
}

TEST(ProcessImageOps, OperationSwitchAndOrientationAnswers)
{
    fs::path dir = EngineDirectory("switch");
    CProcess engine;
    ASSERT_EQ(engine.InitIDCard(nullptr, 1, Wide(dir).c_str()), 0);
    EXPECT_EQ(engine.AutoRotateImage(3), 0); // no images
    EXPECT_EQ(engine.RotateImage(), 0);
    EXPECT_EQ(engine.ProcessImage(2), 0);
    LoadGrey(engine, 60, 40, 1);
    EXPECT_EQ(engine.ProcessImage(7), 0); // not supported
    EXPECT_EQ(engine.ProcessImage(0), 0);
    EXPECT_EQ(engine.ProcessImage(3), 0); // the colour check
    EXPECT_EQ(engine.Images()[0].srcImage.m_nWidth, 60);
    // The orientation decision on a picture without text: the call still answers 1.
    EXPECT_EQ(engine.AutoRotateImage(3), 1);
    EXPECT_EQ(engine.RotateImage(), 1);
    EXPECT_EQ(engine.ProcessImage(2), 1);
}

TEST(ProcessImageOps, AutoProcessingSelectionAndRuns)
{
    CAutoUnitRegistrar registrar(AUTO_PERSPECTIVE_DL_MODEL, &MakeUnit<RecordingUnit>);
    ASSERT_TRUE(registrar.Accepted());
    fs::path dir = EngineDirectory("auto", kAutoTemplate);
    CProcess engine;
    g_log = UnitLog();
    engine.SetParameter(0, 2); // before start-up: nothing changes
    EXPECT_EQ(engine.AutoProcessImage(), -1);
    ASSERT_EQ(engine.InitIDCard(nullptr, 1, Wide(dir).c_str()), 0);
    int sub[] = {0};
    ASSERT_EQ(engine.SetIDCardID(2, sub, 1), 0); // template 2 in memory
    LoadGrey(engine, 50, 40, 1);
    {
        SCOPED_TRACE("mode 0 runs the units as SetProcessType configured them");
        engine.SetParameter(0, 2);
        EXPECT_FALSE(engine.AutoProcessLoaded());
        engine.SetProcessType(5, 1);
        EXPECT_TRUE(engine.AutoProcessLoaded());
        ASSERT_EQ(g_log.processTypes.size(), 1u); // only the step of mode 0
        EXPECT_EQ(g_log.processTypes[0], std::make_pair(5, 1));
        EXPECT_EQ(engine.AutoProcessImage(), 0);
        EXPECT_EQ(g_log.runs, 1);
        ASSERT_EQ(g_log.converts.size(), 1u);
        EXPECT_EQ(g_log.converts[0], std::make_pair(50, 40));
        g_log.answer = 7; // the step answers 0 whatever its unit says: runs keep succeeding
        EXPECT_EQ(engine.AutoProcessImage(), 0);
        EXPECT_EQ(g_log.runs, 2);
        g_log.answer = 0;
    }
    {
        SCOPED_TRACE("mode 2 takes the template afresh with the file's settings");
        g_log = UnitLog();
        engine.SetParameter(2, 2);
        engine.SetProcessType(5, 1);
        EXPECT_EQ(g_log.processTypes.size(), 2u);
        g_log.processTypes.clear();
        g_log.answer = 9; // not examined outside mode 0
        EXPECT_EQ(engine.AutoProcessImage(), 0);
        EXPECT_EQ(g_log.runs, 2);
        EXPECT_TRUE(g_log.processTypes.empty()); // the fresh copy is not configured with type 5
        g_log.answer = 0;
    }
    {
        SCOPED_TRACE("a main id without a template");
        engine.SetParameter(0, 77);
        engine.SetProcessType(5, 1);
        EXPECT_FALSE(engine.AutoProcessLoaded());
        EXPECT_EQ(engine.AutoProcessImage(), -2);
        engine.SetParameter(1, 77);
        EXPECT_EQ(engine.AutoProcessImage(), -2);
    }
    engine.FreeIDCard();
    EXPECT_EQ(engine.AutoProcessImage(), -1);
}

// Mode 1 without a template still marks a held frame as processed: the saver then takes the images as they are.
TEST(ProcessImageOps, ModeOneMarksTheFrameProcessedEvenWithoutATemplate)
{
    fs::path dir = EngineDirectory("frame");
    CProcess engine;
    ASSERT_EQ(engine.InitIDCard(nullptr, 1, Wide(dir).c_str()), 0);
    std::vector<unsigned char> frame(64 * 48 * 3 / 2, 120);
    ASSERT_EQ(engine.LoadBufferImageEx(frame.data(), 64, 48, 24, 0), 0);
    EXPECT_FALSE(engine.FrameProcessed());
    engine.SetParameter(1, 77);
    EXPECT_EQ(engine.AutoProcessImage(), -2);
    EXPECT_TRUE(engine.FrameProcessed());
}

TEST(ProcessImageOps, ResizeMatchesBilinearResampling)
{
    cv::Mat grey(48, 64, CV_8UC1), colour(30, 40, CV_8UC3);
    cv::randu(grey, 0, 256);
    cv::randu(colour, 0, 256);
    for (const cv::Mat& source : {grey, colour}) {
        SCOPED_TRACE(source.channels());
        CRawImage image = matimage::FromMat(source);
        ASSERT_EQ(CProcess::ResizeImage(image, 128, 60), 0);
        // The scale covers both sides: max(128 / w, 60 / h).
        double s = std::max(128.0 / source.cols, 60.0 / source.rows);
        ASSERT_EQ(image.m_nWidth, static_cast<int>(std::floor(0.5 + source.cols * s)));
        ASSERT_EQ(image.m_nHeight, static_cast<int>(std::floor(0.5 + source.rows * s)));
        cv::Mat got = matimage::ToMat(image);
        // OpenCV's bilinear with the same source positions (x / s): the borders repeat the last row and column.
        cv::Mat mapX(got.rows, got.cols, CV_32FC1), mapY(got.rows, got.cols, CV_32FC1);
        for (int y = 0; y < got.rows; ++y)
            for (int x = 0; x < got.cols; ++x) {
                mapX.at<float>(y, x) = static_cast<float>(x / s);
                mapY.at<float>(y, x) = static_cast<float>(y / s);
            }
        cv::Mat want;
        cv::remap(source, want, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        cv::Mat diff;
        cv::absdiff(got, want, diff);
        double worst = 0;
        cv::minMaxLoc(diff.reshape(1), nullptr, &worst);
        EXPECT_LE(worst, 1.0); // truncation against OpenCV's rounding
    }
    CRawImage large;
    ASSERT_TRUE(large.Init(1280, 960, 8, 300));
    EXPECT_EQ(CProcess::ResizeImage(large, 2000, 2000), 0);
    EXPECT_EQ(large.m_nWidth, 1280); // already large: left alone
    CRawImage empty;
    EXPECT_EQ(CProcess::ResizeImage(empty, 1280, 960), -1);
    CRawImage bits;
    ASSERT_TRUE(bits.Init(64, 48, 1, 300));
    EXPECT_EQ(CProcess::ResizeImage(bits, 128, 96), -1);
    EXPECT_EQ(bits.m_nWidth, 64);
}

TEST(ProcessImageOps, ReadAllDataGroupsFlagTakesOnlyZeroAndOne)
{
    CProcess engine;
    const std::pair<int, bool> steps[] = {{1, true}, {2, true}, {-1, true}, {0, false}, {7, false}, {1, true}};
    for (auto [value, expected] : steps) {
        engine.SetReadAllDG(value);
        EXPECT_EQ(engine.ReadAllDG(), expected) << value;
    }
}
