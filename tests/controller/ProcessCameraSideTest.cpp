// The side-line, corner, clarity and border calls over a recording image-analysis service: what the engine sends
// in which order, what it keeps of the answers and how it translates the service's codes.
#include "ProcessFixture.h"
#include "TestData.h"
#include "controller/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Records every call as text and answers from its scripted fields.
class RecordingService : public IFrameService
{
public:
    std::vector<std::string> calls;
    int loadAnswer = 1;
    int confirmAnswer = 1;
    int confirmExAnswer = 1;
    tagRECT region = {11, 12, 311, 212};
    bool turned = false;
    int cornersAnswer = 13;
    int corners[8] = {10, 20, 110, 22, 12, 90, 108, 92};
    int drawCorners[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    int gradient = 100;
    int sideLineAnswer = 1;
    int borderAnswer = 1;
    struct BorderReply
    {
        bool quadrilateral = true;
        std::array<int, 8> corners = {50, 51, 52, 53, 54, 55, 56, 57};
        int direction = 2;
        float angle = 0.01f;
    };
    BorderReply border;

    void Log(const std::string& name, std::initializer_list<double> values = {})
    {
        std::string text = name;
        for (double v : values) {
            std::string number = std::to_string(v);
            number.erase(number.find_last_not_of('0') + 1);
            if (number.back() == '.')
                number.pop_back();
            text += " " + number;
        }
        calls.push_back(text);
    }
    int SetROI(int l, int t, int r, int b) override { return Log("SetROI", {1.0 * l, 1.0 * t, 1.0 * r, 1.0 * b}), 0; }
    int SetMinRegionInfo(int w, int h, double ratio) override
    {
        return Log("SetMinRegionInfo", {1.0 * w, 1.0 * h, ratio}), 0;
    }
    int SetIDCardType(int type) override { return Log("SetIDCardType", {1.0 * type}), 0; }
    int SetDetectSideLineMethod(int m) override { return Log("SetDetectSideLineMethod", {1.0 * m}), 0; }
    int SetVideoStreamDetectSideLineMethod(int m) override
    {
        return Log("SetVideoStreamDetectSideLineMethod", {1.0 * m}), 0;
    }
    int IsDetectRegionValid(bool on) override { return Log("IsDetectRegionValid", {on ? 1.0 : 0.0}), 0; }
    int IsDetect180Rotate(bool on) override { return Log("IsDetect180Rotate", {on ? 1.0 : 0.0}), 0; }
    void SetPixClear(int t) override { Log("SetPixClear", {1.0 * t}); }
    void SetCardScale(int w, int h) override { Log("SetCardScale", {1.0 * w, 1.0 * h}); }
    int SetGradientRegion(int l, int t, int r, int b) override
    {
        return Log("SetGradientRegion", {1.0 * l, 1.0 * t, 1.0 * r, 1.0 * b}), 0;
    }
    void SetExpandCardType(int p, int w, int h) override { Log("SetExpandCardType", {1.0 * p, 1.0 * w, 1.0 * h}); }
    int LoadImageData(unsigned char* data, int w, int h, int bits) override
    {
        EXPECT_NE(data, nullptr);
        return Log("LoadImageData", {1.0 * w, 1.0 * h, 1.0 * bits}), loadAnswer;
    }
    int ConfirmSideLine(unsigned char*, int w, int h, int bits, float& a1, float& a2, float& a3, float& a4) override
    {
        a1 = a2 = a3 = 0.5f;
        a4 = 0.25f;
        return Log("ConfirmSideLine", {1.0 * w, 1.0 * h, 1.0 * bits}), confirmAnswer;
    }
    int ConfirmSideLineEx(int option, float& angle) override
    {
        EXPECT_EQ(angle, 0.0f);
        angle = 0.125f;
        return Log("ConfirmSideLineEx", {1.0 * option}), confirmExAnswer;
    }
    int GetConfirmRegion(int& l, int& t, int& r, int& b) override
    {
        l = region.left;
        t = region.top;
        r = region.right;
        b = region.bottom;
        return Log("GetConfirmRegion"), 1;
    }
    int IsRotateConfirmRegion(bool& rotated) override
    {
        rotated = turned;
        return Log("IsRotateConfirmRegion"), 1;
    }
    int GetSideLine(int (&lines)[16]) override
    {
        for (int i = 0; i < 16; ++i)
            lines[i] = 100 + i;
        return Log("GetSideLine"), sideLineAnswer;
    }
    int GetFourCorners(int (&c)[8]) override
    {
        std::copy(std::begin(corners), std::end(corners), c);
        return Log("GetFourCorners"), cornersAnswer;
    }
    int GetFourCornersRT(int (&c)[8]) override
    {
        std::copy(std::begin(corners), std::end(corners), c);
        return Log("GetFourCornersRT"), cornersAnswer;
    }
    int GetDrawCorners(int (&c)[8]) override
    {
        std::copy(std::begin(drawCorners), std::end(drawCorners), c);
        return Log("GetDrawCorners"), 1;
    }
    int GetRegionGradient(unsigned char*, int w, int h, int bits, int mode) override
    {
        return Log("GetRegionGradient", {1.0 * w, 1.0 * h, 1.0 * bits, 1.0 * mode}), gradient;
    }
    int GetRegionGradientEx(int mode) override { return Log("GetRegionGradientEx", {1.0 * mode}), gradient; }
    int DetectCardBorderEx(unsigned char**, int w, int h, int bits, bool& quad, bool& flag2, int (&c)[8], bool o1,
                           float value, bool o2) override
    {
        quad = border.quadrilateral;
        flag2 = false;
        for (int i = 0; i < 8; ++i)
            c[i] = border.corners[static_cast<size_t>(i)];
        Log("DetectCardBorderEx", {1.0 * w, 1.0 * h, 1.0 * bits, o1 ? 1.0 : 0.0, value, o2 ? 1.0 : 0.0});
        return borderAnswer;
    }
    int GetProdDirectAngle(int& direction, float& angle) override
    {
        direction = border.direction;
        angle = border.angle;
        return Log("GetProdDirectAngle"), 1;
    }
};

using Calls = std::vector<std::string>;

// Template 2 with auto-processing mode 1 holding the given steps.
std::string TemplateWithMode(const std::string& steps)
{
    return "<CIDCardTemplate nMainDocumentID=\"2\" chDocumentName=\"doc\" engDocumentName=\"doc\"><vecAutoProcess>"
           "<vecProcessMode nMode=\"1\">" +
           steps + "</vecProcessMode></vecAutoProcess></CIDCardTemplate>";
}

const std::string kPerspectiveStep = "<CAutoProcess processType=\"24\"><PerspectiveTransform nWidth=\"1004\" "
                                     "nHeight=\"638\" nType=\"7\" bIs180Rotate=\"1\"/></CAutoProcess>";
const std::string kSideLineStep = "<CAutoProcess processType=\"23\"><CIDCardAutoProcessEx2 nCropType=\"5\" "
                                  "bIs180Rotate=\"1\" bIsValid=\"0\"/></CAutoProcess>";

// An engine started on a fixture whose template 2 holds the given auto-processing steps, with one grey image.
class CameraSide : public ::testing::Test
{
protected:
    void Start(const std::string& steps, bool loadImage = true)
    {
        fs::path dir = fs::path(testdata::ScratchDir()) / "cameraside" /
                       ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        processfixture::WriteEngineDirectory(dir);
        processfixture::WriteFile(dir / "2.xml", processfixture::TemplateFile(TemplateWithMode(steps)));
        ASSERT_EQ(engine.InitIDCard(nullptr, 1, (dir.wstring() + L"/").c_str()), 0);
        engine.UseFrameService(&service);
        const int sub[] = {1};
        ASSERT_EQ(engine.SetIDCardID(2, sub, 1), 0); // template 2 in memory
        engine.SetParameter(1, 2);
        if (loadImage) {
            std::vector<unsigned char> pixels(64 * 48, 128);
            ASSERT_EQ(engine.LoadImageData(pixels.data(), 64, 48, 8, 0, 300, 300, 0), 0);
        }
        service.calls.clear();
    }
    CProcess engine;
    RecordingService service;
};

} // namespace

// The region of interest goes to the service before the confirmation, with the least card size of 70 %.
TEST_F(CameraSide, ConfirmSideLineSendsTheRegionOfInterestFirst)
{
    Start("");
    engine.SetROI(100, 50, 1100, 750);
    unsigned char frame[16] = {};
    float a1 = 0, a2 = 0, a3 = 0, angle = 0;
    service.confirmAnswer = 7;
    EXPECT_EQ(engine.ConfirmSideLine(frame, 4, 4, 8, a1, a2, a3, angle), 7);
    EXPECT_EQ(service.calls, (Calls{"SetROI 100 50 1100 750", "SetMinRegionInfo 700 490 1.5", "ConfirmSideLine 4 4 8",
                                    "GetConfirmRegion"}));
    EXPECT_EQ(engine.ConfirmedRegion().left, 11);
    EXPECT_EQ(engine.ConfirmedRegion().bottom, 212);
    EXPECT_FLOAT_EQ(angle, 0.25f);
}

// A perspective step makes the confirmation a corner search with its scale; an identity card side found by the
// search classifies the engine; the clarity test then answers without measuring.
TEST_F(CameraSide, PerspectiveStepMakesACornerSearch)
{
    Start(kPerspectiveStep);
    engine.SetROI(5, 6, 700, 500);
    engine.SetPixClear(64);
    service.cornersAnswer = 2;
    EXPECT_EQ(engine.ConfirmSideLineEx(3), 2);
    EXPECT_EQ(service.calls,
              (Calls{"LoadImageData 64 48 8", "IsDetect180Rotate 1", "SetVideoStreamDetectSideLineMethod 7",
                     "SetCardScale 1004 638", "SetPixClear 64", "SetROI 5 6 700 500", "GetFourCorners"}));
    EXPECT_TRUE(engine.CornersValid());
    EXPECT_TRUE(engine.Classified());
    EXPECT_EQ(engine.ClassifiedMainId(), 2);
    EXPECT_EQ(engine.GetSubID(), 1);
    ASSERT_NE(engine.PerspectiveUnit(), nullptr);
    EXPECT_EQ(engine.PerspectiveUnit()->m_nDst[2], 1003);
    service.calls.clear();
    EXPECT_EQ(engine.CheckPicIsClearEx(), 0);
    EXPECT_TRUE(service.calls.empty());

    // The corner search's answers pass unchanged, except those that would read as the engine's own refusals.
    const std::pair<int, int> answers[] = {{13, 13}, {-202, -202}, {-143, -143}, {-1, -4}, {-2, -4}, {-3, -4}};
    for (auto [answer, expected] : answers) {
        SCOPED_TRACE(answer);
        service.cornersAnswer = answer;
        EXPECT_EQ(engine.ConfirmSideLineEx(3), expected);
        EXPECT_FALSE(engine.Classified());
    }
}

// With real-time tracking the corners for display are fetched and handed out until the next search.
TEST_F(CameraSide, RealTimeCornersAreHandedOut)
{
    Start(kPerspectiveStep);
    int out[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_EQ(engine.GetRealTimeFourConersEx(out), -1);
    for (int v : out)
        EXPECT_EQ(v, 0);
    engine.SetVideoStreamCropType(1);
    EXPECT_EQ(engine.ConfirmSideLineEx(0), 13);
    EXPECT_EQ(service.calls.back(), "GetDrawCorners");
    EXPECT_EQ(service.calls[service.calls.size() - 2], "GetFourCornersRT");
    EXPECT_EQ(engine.GetRealTimeFourConersEx(out), 1);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(out[i], i + 1);
}

// Without a perspective step the side lines are confirmed with the settings of the side-line step; the service's
// answers are translated.
TEST_F(CameraSide, SideLineConfirmationAndItsCodes)
{
    Start(kSideLineStep);
    engine.SetROI(0, 0, 1000, 600);
    EXPECT_EQ(engine.ConfirmSideLineEx(9), 0);
    EXPECT_EQ(service.calls, (Calls{"LoadImageData 64 48 8", "SetDetectSideLineMethod 5", "IsDetect180Rotate 1",
                                    "IsDetectRegionValid 0", "SetROI 0 0 1000 600", "SetMinRegionInfo 700 420 1.5",
                                    "ConfirmSideLineEx 9", "GetConfirmRegion"}));
    EXPECT_FALSE(engine.CornersValid());
    EXPECT_EQ(engine.ConfirmedRegion().right, 311);
    const std::pair<int, int> answers[] = {{1, 0},  {1033, 1033}, {1034, 1034}, {1036, 1036},
                                           {5, -4}, {0, -4},      {-1, -4}};
    for (auto [answer, expected] : answers) {
        SCOPED_TRACE(answer);
        service.confirmExAnswer = answer;
        EXPECT_EQ(engine.ConfirmSideLineEx(9), expected);
    }
}

// The refusals: not started, no template for the auto-process main id, no image, the service refusing the frame.
TEST_F(CameraSide, ConfirmationRefusals)
{
    CProcess idle;
    RecordingService quiet;
    idle.UseFrameService(&quiet);
    EXPECT_EQ(idle.ConfirmSideLineEx(0), -1);
    EXPECT_EQ(idle.CheckPicIsClearEx(), -1);
    EXPECT_EQ(idle.CropBySideLine(), -1);
    int lines[16] = {};
    EXPECT_EQ(idle.GetFourSideLines(lines), -1);
    EXPECT_TRUE(quiet.calls.empty());

    Start(kSideLineStep, false);
    EXPECT_EQ(engine.ConfirmSideLineEx(0), -3); // no image
    engine.SetParameter(1, 0);
    EXPECT_EQ(engine.ConfirmSideLineEx(0), -2); // main id 0 has no template
    engine.SetParameter(1, 2);
    std::vector<unsigned char> pixels(64 * 48, 128);
    ASSERT_EQ(engine.LoadImageData(pixels.data(), 64, 48, 8, 0, 300, 300, 0), 0);
    service.loadAnswer = 0;
    EXPECT_EQ(engine.ConfirmSideLineEx(0), -3);
    EXPECT_EQ(service.calls.back(), "LoadImageData 64 48 8");
}

// Both clarity tests measure the half of the confirmed region on the card's left, or its right when turned, and
// use the fixed limit 80.
TEST_F(CameraSide, ClarityMeasuresHalfTheConfirmedRegion)
{
    Start("");
    engine.SetConfirmedRegion(tagRECT{200, 100, 800, 500}, 0.0f);
    unsigned char frame[16] = {};
    struct Case
    {
        bool turned;
        int gradient, clear, clearEx;
        const char* region;
    };
    const Case cases[] = {
        {false, 80, 0, -2, "SetGradientRegion 200 100 500 500"},
        {false, 81, 1, 0, "SetGradientRegion 200 100 500 500"},
        {true, 81, 1, 0, "SetGradientRegion 500 100 800 500"},
        {true, 200, 1, 0, "SetGradientRegion 500 100 800 500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gradient);
        service.turned = c.turned;
        service.gradient = c.gradient;
        service.calls.clear();
        EXPECT_EQ(engine.CheckPicIsClear(frame, 4, 4, 8), c.clear);
        EXPECT_EQ(service.calls, (Calls{"IsRotateConfirmRegion", c.region, "GetRegionGradient 4 4 8 0"}));
        service.calls.clear();
        EXPECT_EQ(engine.CheckPicIsClearEx(), c.clearEx);
        EXPECT_EQ(service.calls, (Calls{"IsRotateConfirmRegion", c.region, "GetRegionGradientEx 0"}));
    }
}

// Side lines, border detection with the expected card size, and the crop to the confirmed region.
TEST_F(CameraSide, SideLinesBorderAndCrop)
{
    Start("");
    int lines[16] = {};
    EXPECT_EQ(engine.GetFourSideLines(lines), 0);
    EXPECT_EQ(lines[15], 115);
    service.sideLineAnswer = 0;
    EXPECT_EQ(engine.GetFourSideLines(lines), -2);

    engine.SetExpandCardType(3, 856, 540);
    service.calls.clear();
    bool quad = false, flag2 = true;
    int corners[8] = {};
    int direction = -1;
    float angle = 0;
    service.borderAnswer = 4;
    EXPECT_EQ(engine.DetectCardBorderEx(nullptr, 10, 20, 24, quad, flag2, corners, true, 0.5f, direction, angle, false),
              4);
    EXPECT_EQ(service.calls,
              (Calls{"SetExpandCardType 3 856 540", "DetectCardBorderEx 10 20 24 1 0.5 0", "GetProdDirectAngle"}));
    EXPECT_TRUE(quad);
    EXPECT_EQ(corners[7], 57);
    EXPECT_EQ(direction, 2);
    EXPECT_FLOAT_EQ(angle, 0.01f);

    engine.SetConfirmedRegion(tagRECT{4, 6, 30, 40}, 0.0f);
    EXPECT_EQ(engine.CropBySideLine(), 0);
    EXPECT_EQ(engine.Images().front().srcImage.m_nWidth, 26);
    EXPECT_EQ(engine.Images().front().srcImage.m_nHeight, 34);
    engine.ResetImageData();
    EXPECT_EQ(engine.CropBySideLine(), -1);

    // The three pass-through settings.
    service.calls.clear();
    EXPECT_EQ(engine.SetConfirmSideMethod(2), 0);
    EXPECT_EQ(engine.IsDetectRegionValid(true), 0);
    EXPECT_EQ(engine.IsDetect180Rotate(false), 0);
    EXPECT_EQ(engine.SetDetectIDCardType(6), 0);
    EXPECT_EQ(service.calls,
              (Calls{"SetDetectSideLineMethod 2", "IsDetectRegionValid 1", "IsDetect180Rotate 0", "SetIDCardType 6"}));
}

// A frame recognised after a corner search classified the engine answers as it did before the classification.
TEST_F(CameraSide, FrameRecognitionInheritsNoClassification)
{
    Start(kPerspectiveStep);
    std::vector<unsigned char> frame(320 * 240, 90);
    const int fresh = engine.RecogNV21ImageEx(frame.data(), 320, 240, 0, 320, 0, 240, 0, 2, 1);
    service.cornersAnswer = 3; // the back of an identity card
    ASSERT_EQ(engine.ConfirmSideLineEx(0), 3);
    ASSERT_TRUE(engine.Classified());
    EXPECT_EQ(engine.RecogNV21ImageEx(frame.data(), 320, 240, 0, 320, 0, 240, 0, 2, 1), fresh);
    EXPECT_NE(engine.ClassifiedMainId(), 3);
}

// Recognition runs the selected auto-processing first: its units cut the confirmed region out of the image, and
// a selection without a template fails the recognition with -7.
TEST_F(CameraSide, RecognitionAutoProcessesFirst)
{
    Start(kSideLineStep);
    engine.SetParameter(1, 77);
    EXPECT_EQ(engine.RecogIDCard(), -7);
    EXPECT_EQ(engine.Images().front().srcImage.m_nWidth, 64);
    engine.SetParameter(1, 2);
    engine.SetConfirmedRegion(tagRECT{4, 6, 40, 30}, 0.0f);
    EXPECT_NE(engine.RecogIDCard(), -7);
    EXPECT_EQ(engine.Images().front().srcImage.m_nWidth, 36);
    EXPECT_EQ(engine.Images().front().srcImage.m_nHeight, 24);
}

// The passport reader's crop: the infrared picture's border, widened by 15 pixels, cuts and turns every picture;
// the host's expected card size comes back after the detection.
TEST_F(CameraSide, PassportReaderCropFollowsTheInfraredBorder)
{
    Start("", false);
    auto load = [&](int lightType, int resolution) {
        std::vector<unsigned char> pixels(200 * 150);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<unsigned char>(i % 200);
        ASSERT_EQ(engine.LoadImageData(pixels.data(), 200, 150, 8, lightType, resolution, resolution, 0), 0);
    };
    load(1, 300);
    EXPECT_EQ(engine.CroppingImagePassportReader(), 1); // one image: nothing done
    load(4, 300);
    EXPECT_EQ(engine.CroppingImagePassportReader(), 2); // no infrared guide: nothing cut
    EXPECT_EQ(engine.Images()[0].srcImage.m_nWidth, 200);
    EXPECT_TRUE(service.calls.empty());

    engine.ResetImageData();
    load(1, 300);
    load(2, 400);
    engine.SetExpandCardType(3, 856, 540);
    service.borderAnswer = 0;
    EXPECT_EQ(engine.CroppingImagePassportReader(), 2);
    EXPECT_EQ(engine.Images()[0].srcImage.m_nWidth, 200);

    // Upright rectangle 50..57 widened to (35, 36) .. (71, 72); direction 2 turns both by half a turn.
    service.borderAnswer = 1;
    service.calls.clear();
    RecordingService::BorderReply reply;
    reply.quadrilateral = false;
    reply.corners = {50, 51, 56, 51, 50, 57, 56, 57};
    service.border = reply;
    EXPECT_EQ(engine.CroppingImagePassportReader(), 0);
    EXPECT_EQ(service.calls,
              (Calls{"SetExpandCardType 0 0 0", "DetectCardBorderEx 200 150 8 1 0.5 0", "GetProdDirectAngle"}));
    for (const CRawImagePlus& plus : engine.Images()) {
        EXPECT_EQ(plus.srcImage.m_nWidth, 71 - 35);
        EXPECT_EQ(plus.srcImage.m_nHeight, 72 - 36);
        EXPECT_EQ(plus.srcImage.Row(plus.srcImage.m_nHeight - 1)[plus.srcImage.m_nWidth - 1], 35); // turned
        EXPECT_EQ(plus.nResolutionX, 400);
        EXPECT_EQ(plus.nResolutionY, 400);
    }
    // The host's expected card size is back for its own border detection.
    service.calls.clear();
    bool quad = false, flag2 = false;
    int corners[8] = {};
    int direction = 0;
    float angle = 0;
    engine.DetectCardBorderEx(nullptr, 1, 1, 8, quad, flag2, corners, false, 0.0f, direction, angle, false);
    EXPECT_EQ(service.calls.front(), "SetExpandCardType 3 856 540");

    // A skewed border is detected again on the levelled guide; only an answer of 1 replaces the corners, and
    // then every picture, the first too, is levelled like the guide.
    reply.angle = 0.05f;
    reply.direction = 0;
    service.border = reply;
    service.calls.clear();
    engine.ResetImageData();
    load(1, 300);
    load(2, 400);
    EXPECT_EQ(engine.CroppingImagePassportReader(), 0);
    EXPECT_EQ(std::count(service.calls.begin(), service.calls.end(), "DetectCardBorderEx 200 150 8 1 0.5 1"), 1);
    for (const CRawImagePlus& plus : engine.Images())
        EXPECT_EQ(plus.srcImage.m_nWidth, 71 - 35);
}

// A held frame whose corners the corner search found is rectified to the perspective step's size for saving and
// the checks; without the step, to the standard card size.
TEST_F(CameraSide, HeldFrameIsRectifiedToThePerspectiveStep)
{
    Start(kPerspectiveStep, false);
    std::vector<unsigned char> frame(static_cast<size_t>(CProcess::NV21FrameBytes(160, 120)), 128);
    ASSERT_EQ(engine.LoadBufferImageEx(frame.data(), 160, 120, 24, 0, static_cast<int64_t>(frame.size())), 0);
    EXPECT_EQ(engine.ConfirmSideLineEx(0), 13);
    ASSERT_TRUE(engine.CornersValid());
    engine.NV21toRGBProcess();
    EXPECT_EQ(engine.Images().front().srcImage.m_nWidth, 1004);
    EXPECT_EQ(engine.Images().front().srcImage.m_nHeight, 638);

    CameraSide::Start("", false);
    ASSERT_EQ(engine.LoadBufferImageEx(frame.data(), 160, 120, 24, 0, static_cast<int64_t>(frame.size())), 0);
    const int corners[8] = {10, 20, 110, 22, 12, 90, 108, 92};
    engine.SetFrameCorners(corners, true);
    engine.NV21toRGBProcess();
    EXPECT_EQ(engine.Images().front().srcImage.m_nWidth, 896);
    EXPECT_EQ(engine.Images().front().srcImage.m_nHeight, 569);
}
