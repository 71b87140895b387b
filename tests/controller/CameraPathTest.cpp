// The camera path end to end on the build's engine directory and the library's own image-analysis service:
// synthetic NV21 preview frames of a specimen identity card moving over a textured scene, then still. Every frame
// goes through the per-frame calls; the frame on which the presence signal fires is recognised and its number
// read.
#include "IdCardGen.h"
#include "TestData.h"
#include "base/CommanfuncIDCard.h"
#include "controller/Process.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string EngineDir()
{
    return (fs::path(IDCARD_BINARY_DIR) / "engine").string() + "/";
}

cv::Mat ToMat(const dictgen::GreyImage& g)
{
    return cv::Mat(g.height, g.width, CV_8UC1, const_cast<unsigned char*>(g.pixels.data())).clone();
}

// A textured grey scene of width x height.
cv::Mat Scene(int width, int height, std::mt19937& rng)
{
    cv::Mat noise(height / 8, width / 8, CV_8UC1);
    cv::randu(noise, cv::Scalar(20), cv::Scalar(90));
    std::uniform_int_distribution<int> shade(0, 20);
    noise += cv::Scalar(shade(rng));
    cv::Mat scene;
    cv::resize(noise, scene, cv::Size(width, height), 0, 0, cv::INTER_CUBIC);
    return scene;
}

// An NV21 frame of the grey picture with neutral chroma.
std::vector<unsigned char> Nv21Of(const cv::Mat& luma)
{
    std::vector<unsigned char> frame(static_cast<size_t>(luma.cols) * luma.rows * 3 / 2, 128);
    for (int y = 0; y < luma.rows; ++y)
        std::copy_n(luma.ptr<unsigned char>(y), luma.cols, frame.data() + static_cast<size_t>(y) * luma.cols);
    return frame;
}

// The card drawn into the scene with its corners at the given points (top-left, top-right, bottom-left,
// bottom-right; none: the empty scene), as an NV21 frame.
std::vector<unsigned char> Frame(const cv::Mat& scene, const cv::Mat& card, const std::vector<cv::Point2f>& corners)
{
    const std::vector<cv::Point2f> cardCorners = {
        {0, 0},
        {static_cast<float>(card.cols - 1), 0},
        {0, static_cast<float>(card.rows - 1)},
        {static_cast<float>(card.cols - 1), static_cast<float>(card.rows - 1)}};
    cv::Mat luma = scene.clone();
    if (corners.empty())
        return Nv21Of(luma);
    cv::warpPerspective(card, luma, cv::getPerspectiveTransform(cardCorners, corners), scene.size(), cv::INTER_LINEAR,
                        cv::BORDER_TRANSPARENT);
    return Nv21Of(luma);
}

std::vector<cv::Point2f> Placed(float x, float y, const cv::Mat& card, float skew = 0.0f)
{
    const float w = static_cast<float>(card.cols - 1), h = static_cast<float>(card.rows - 1);
    return {{x + skew, y}, {x + w, y + skew}, {x, y + h - skew}, {x + w - skew, y + h}};
}

struct FrameAnswers
{
    int signal, confirm, corners, realTime, clear, spot, load;
    int drawn[8];
};

// The per-frame calls of a host's preview loop.
FrameAnswers RunFrame(CProcess& engine, std::vector<unsigned char>& frame, int width, int height)
{
    FrameAnswers a{};
    a.load = engine.LoadBufferImageEx(frame.data(), width, height, 24, 0, static_cast<int64_t>(frame.size()));
    a.signal = engine.GetAcquireSignalType(frame.data(), width, height);
    float a1 = 0, a2 = 0, a3 = 0, angle = 0;
    a.confirm = engine.ConfirmSideLine(frame.data(), width, height, 8, a1, a2, a3, angle);
    a.corners = engine.ConfirmSideLineEx(0);
    a.realTime = engine.GetRealTimeFourConersEx(a.drawn);
    a.clear = engine.CheckPicIsClear(frame.data(), width, height, 8);
    a.spot = engine.DetectLightspot();
    return a;
}

std::wstring Field(CProcess& engine, int index)
{
    wchar_t buf[256] = {};
    return engine.GetRecogResult(index, buf, 256) == 0 ? std::wstring(buf) : std::wstring(L"<none>");
}

// The still frame blurred is not sharp; a glare patch on a dimmer card is found, the same card without it not.
void ExpectBlurAndGlareSeen(CProcess& engine, const cv::Mat& scene, const cv::Mat& card,
                            const std::vector<cv::Point2f>& corners)
{
    auto frame = Frame(scene, card, corners);
    cv::Mat luma(scene.rows, scene.cols, CV_8UC1, frame.data());
    cv::GaussianBlur(luma.clone(), luma, cv::Size(0, 0), 4.0);
    const FrameAnswers soft = RunFrame(engine, frame, scene.cols, scene.rows);
    EXPECT_EQ(soft.confirm, 1);
    EXPECT_EQ(soft.clear, 0);
    cv::Mat dim = card * 0.75;
    frame = Frame(scene, dim, corners);
    EXPECT_EQ(RunFrame(engine, frame, scene.cols, scene.rows).spot, -2);
    cv::circle(dim, cv::Point(card.cols / 2, card.rows / 2), 90, cv::Scalar(255), cv::FILLED);
    frame = Frame(scene, dim, corners);
    EXPECT_EQ(RunFrame(engine, frame, scene.cols, scene.rows).spot, 0);
}

// What one sequence gave: the still frame the presence signal fired on (-1 none), the recognition's answer and the
// number read, with the card.
struct Outcome
{
    int stillFrame = -1;
    int code = 0;
    std::wstring number;
    idcardgen::CardText card;
    cv::Mat front;
    bool Read() const { return code == 2 && number == card.number; }
};

// One sequence: the card moves over six frames, then stays; the frame on which the presence signal fires is
// recognised as an identity card front.
Outcome ReadSequence(CProcess& engine, idcardgen::CardRenderer& renderer, std::mt19937& rng, bool checkCalls)
{
    const int width = 1920, height = 1080;
    Outcome outcome;
    outcome.card = renderer.Draw(rng);
    const idcardgen::CardText& card = outcome.card;
    outcome.front = ToMat(renderer.Front(card));
    const cv::Mat& front = outcome.front;
    const cv::Mat scene = Scene(width, height, rng);
    std::uniform_real_distribution<float> place(0.0f, 60.0f);
    const float x = 280 + place(rng), y = 120 + place(rng);
    // The host's guide box: the card's place with a margin, so that the card fills more than 70 % of it.
    const int boxLeft = static_cast<int>(x) - 100, boxTop = static_cast<int>(y) - 100;
    engine.SetROI(boxLeft, boxTop, boxLeft + front.cols + 200, boxTop + front.rows + 200);
    // Three frames of the empty scene, too dark to count, then the card moving in.
    for (int i = 0; i < 6; ++i) {
        auto frame =
            i < 3 ? Frame(scene, front, {})
                  : Frame(scene, front, Placed(x - 90 + 30.0f * (i - 3), y + 24 - 8.0f * (i - 3), front, 6.0f - i));
        const FrameAnswers a = RunFrame(engine, frame, width, height);
        if (checkCalls) {
            EXPECT_EQ(a.load, 0) << i;
            EXPECT_EQ(a.signal, 0) << i;
            EXPECT_TRUE(a.clear == 0 || a.clear == 1);
            EXPECT_TRUE(a.spot == 0 || a.spot == -2) << a.spot;
        }
    }
    for (int i = 0; i < 8; ++i) {
        auto frame = Frame(scene, front, Placed(x, y, front));
        const FrameAnswers a = RunFrame(engine, frame, width, height);
        if (checkCalls) {
            EXPECT_EQ(a.load, 0);
            EXPECT_EQ(a.confirm, 1); // the side lines inside the guide box
            EXPECT_EQ(a.clear, 1);
            // From the second still frame on, the tracked corners lie within 1.5 % of the frame's diagonal.
            const std::vector<cv::Point2f> truth = Placed(x, y, front);
            const double limit = 0.015 * std::hypot(width, height);
            for (int k = 0; k < 4 && i >= 1; ++k) {
                EXPECT_EQ(a.realTime, 1);
                EXPECT_LT(std::hypot(a.drawn[2 * k] - truth[k].x, a.drawn[2 * k + 1] - truth[k].y), limit) << k;
            }
        }
        if (a.signal != 1)
            continue;
        const int left = static_cast<int>(x), top = static_cast<int>(y);
        const int code = engine.RecogNV21ImageEx(frame.data(), width, height, left, left + front.cols, top,
                                                 top + front.rows, 0, 2, 0);
        outcome.stillFrame = i;
        outcome.code = code;
        outcome.number = Field(engine, 5);
        if (checkCalls) {
            EXPECT_EQ(code, 2);
            ExpectBlurAndGlareSeen(engine, scene, front, Placed(x, y, front));
        }
        return outcome;
    }
    return outcome;
}

// The number read from the card's front alone, loaded as a grey image, by an engine without auto-processing.
std::wstring NumberOfTheBareCard(CProcess& engine, const cv::Mat& front)
{
    cv::Mat padded;
    cv::copyMakeBorder(front, padded, 0, 0, 0, (4 - front.cols % 4) % 4, cv::BORDER_REPLICATE);
    engine.ResetImageData();
    if (engine.LoadImageData(padded.data, front.cols, front.rows, 8, 1, 300, 300, 0) != 0 || engine.RecogIDCard() != 2)
        return L"<not read>";
    return Field(engine, 5);
}

// The engine on the build's engine directory, asked for identity card fronts, tracking corners in real time.
void StartForCards(CProcess& engine)
{
    ASSERT_EQ(0, engine.InitIDCard(nullptr, 1, CCommanfuncIDCard::s2ws(EngineDir()).c_str()));
    const int sub[] = {0};
    ASSERT_EQ(engine.SetIDCardID(2, sub, 1), 0);
    engine.SetVideoStreamCropType(1);
    engine.SetParameter(1, 2);
}

} // namespace

TEST(CameraPath, StillCardIsRecognisedOnTheSignalledFrame)
{
    idcardgen::CardRenderer renderer(EngineDir());
    ASSERT_TRUE(renderer.ok());
    CProcess engine;
    ASSERT_NO_FATAL_FAILURE(StartForCards(engine));
    std::mt19937 rng(35);
    int read = 0;
    for (int n = 0; n < 2; ++n)
        read += ReadSequence(engine, renderer, rng, true).Read() ? 1 : 0;
    EXPECT_EQ(read, 2);
}

// The corners tracked on the whole frame are carried into the host's rectangle before the perspective step of the
// auto-processing: taken as they were, they moved the card out of the cut by the rectangle's place in the frame
// (the fourth sequence of this seed lost its number that way).
TEST(CameraPath, TrackedCornersFollowTheHostRectangle)
{
    idcardgen::CardRenderer renderer(EngineDir());
    ASSERT_TRUE(renderer.ok());
    CProcess engine;
    ASSERT_NO_FATAL_FAILURE(StartForCards(engine));
    std::mt19937 rng(3500);
    for (int n = 0; n < 4; ++n) {
        const Outcome o = ReadSequence(engine, renderer, rng, false);
        EXPECT_TRUE(o.Read()) << "sequence " << n << ": answer " << o.code;
    }
}

// The measure: the share of generated sequences whose signalled frame is read exactly (run by hand:
// --gtest_also_run_disabled_tests --gtest_filter=CameraPath.DISABLED_*; IDCARD_SEQUENCES sets the count).
TEST(CameraPath, DISABLED_ShareOfSequencesReadExactly)
{
    idcardgen::CardRenderer renderer(EngineDir());
    ASSERT_TRUE(renderer.ok());
    CProcess engine;
    ASSERT_NO_FATAL_FAILURE(StartForCards(engine));
    const char* count = std::getenv("IDCARD_SEQUENCES");
    const int n = count != nullptr ? std::atoi(count) : 200;
    std::mt19937 rng(3500);
    // The misses by cause: no still frame signalled, the signalled frame not answered as a front, the number
    // misread on the frame though read on the bare card, or misread on both.
    CProcess bareReader;
    ASSERT_EQ(0, bareReader.InitIDCard(nullptr, 1, CCommanfuncIDCard::s2ws(EngineDir()).c_str()));
    const int sub[] = {0};
    ASSERT_EQ(bareReader.SetIDCardID(2, sub, 1), 0);
    int read = 0, noSignal = 0, notFront = 0, frameOnly = 0, cardToo = 0;
    for (int i = 0; i < n; ++i) {
        const Outcome o = ReadSequence(engine, renderer, rng, false);
        if (o.Read()) {
            ++read;
            continue;
        }
        if (o.stillFrame < 0) {
            ++noSignal;
            continue;
        }
        if (o.code != 2) {
            ++notFront;
            std::printf("sequence %d: frame %d answered %d\n", i, o.stillFrame, o.code);
            continue;
        }
        const std::wstring bare = NumberOfTheBareCard(bareReader, o.front);
        (bare == o.card.number ? frameOnly : cardToo) += 1;
        std::printf("sequence %d: number %ls read %ls, bare card %ls\n", i, o.card.number.c_str(), o.number.c_str(),
                    bare.c_str());
    }
    std::printf("sequences %d, read exactly %d (%.1f %%); no signal %d, not a front %d, misread on the frame only %d, "
                "on the bare card too %d\n",
                n, read, 100.0 * read / std::max(n, 1), noSignal, notFront, frameOnly, cardToo);
}
