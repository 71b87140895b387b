// The per-frame calls of a camera preview loop on a 1280 x 720 NV21 frame (a light card still on a dark textured
// scene), through the engine started on the build's engine directory: all of them in the order a host makes them,
// and each alone. The reference beside them is OpenCV's NV21 decode, Canny edges and contour search over the same
// frame, the usual cost of finding a card in one preview frame.
#include "base/CommanfuncIDCard.h"
#include "controller/Process.h"
#include "image/NV21.h"

#include <benchmark/benchmark.h>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1280, kHeight = 720;

std::vector<unsigned char> Frame()
{
    std::vector<unsigned char> f(static_cast<size_t>(nv21::FrameBytes(kWidth, kHeight)), 128);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const unsigned hash =
                (static_cast<unsigned>(y / 12) * 73856093u) ^ (static_cast<unsigned>(x / 12) * 19349663u);
            int v = 30 + static_cast<int>(hash % 40);
            const int u = x - 220, w = y - 110;
            if (u >= 0 && u < 840 && w >= 0 && w < 530)
                v = (w / 26) % 3 == 1 && u > 250 && u < 780 && (u / 16) % 5 != 4 ? 40 : 225;
            f[static_cast<size_t>(y) * kWidth + x] = static_cast<unsigned char>(v);
        }
    return f;
}

// The engine, started once, set up for real-time corner tracking of an identity card.
CProcess& Engine()
{
    static CProcess engine;
    static bool started = false;
    if (!started) {
        started = true;
        const std::string dir = std::string(IDCARD_BINARY_DIR) + "/engine/";
        engine.InitIDCard(nullptr, 1, CCommanfuncIDCard::s2ws(dir).c_str());
        const int any[] = {0};
        engine.SetIDCardID(2, any, 1);
        engine.SetParameter(1, 2);
        engine.SetVideoStreamCropType(1);
        // The host's guide box around the card, which fills more than 70 % of it each way.
        engine.SetROI(120, 10, 1160, 719);
    }
    return engine;
}

void PreviewCalls(CProcess& engine, std::vector<unsigned char>& frame)
{
    engine.LoadBufferImageEx(frame.data(), kWidth, kHeight, 24, 0, static_cast<int64_t>(frame.size()));
    benchmark::DoNotOptimize(engine.GetAcquireSignalType(frame.data(), kWidth, kHeight));
    float a1 = 0, a2 = 0, a3 = 0, angle = 0;
    benchmark::DoNotOptimize(engine.ConfirmSideLine(frame.data(), kWidth, kHeight, 8, a1, a2, a3, angle));
    benchmark::DoNotOptimize(engine.ConfirmSideLineEx(0));
    int corners[8];
    benchmark::DoNotOptimize(engine.GetRealTimeFourConersEx(corners));
    benchmark::DoNotOptimize(engine.CheckPicIsClear(frame.data(), kWidth, kHeight, 8));
    benchmark::DoNotOptimize(engine.DetectLightspot());
}

// The preview calls and OpenCV's corner search are figures side by side, not a pair: the calls compute the
// signals, side lines, corners, clarity and glare of the frame, the reference only edges and contours.
void BM_PreviewFrameCalls(benchmark::State& state)
{
    std::vector<unsigned char> frame = Frame();
    CProcess& engine = Engine();
    for (auto _ : state)
        PreviewCalls(engine, frame);
}
BENCHMARK(BM_PreviewFrameCalls)->Unit(benchmark::kMillisecond);

void BM_PreviewFrameCvCorners(benchmark::State& state)
{
    std::vector<unsigned char> frame = Frame();
    cv::Mat yuv(kHeight * 3 / 2, kWidth, CV_8UC1, frame.data()), bgr, grey, edges;
    for (auto _ : state) {
        cv::cvtColor(yuv, bgr, cv::COLOR_YUV2BGR_NV21);
        cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
        cv::Canny(grey, edges, 50, 150);
        std::vector<std::vector<cv::Point>> contours;
        cv::findContours(edges, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
        benchmark::DoNotOptimize(contours.size());
    }
}
BENCHMARK(BM_PreviewFrameCvCorners)->Unit(benchmark::kMillisecond);

// Each call alone, the frame loaded once before.
void BM_PreviewCall(benchmark::State& state)
{
    std::vector<unsigned char> frame = Frame();
    CProcess& engine = Engine();
    const int call = static_cast<int>(state.range(0));
    for (auto _ : state) {
        float a1 = 0, a2 = 0, a3 = 0, angle = 0;
        int corners[8];
        switch (call) {
        case 0:
            engine.LoadBufferImageEx(frame.data(), kWidth, kHeight, 24, 0, static_cast<int64_t>(frame.size()));
            break;
        case 1:
            benchmark::DoNotOptimize(engine.GetAcquireSignalType(frame.data(), kWidth, kHeight));
            break;
        case 2:
            benchmark::DoNotOptimize(engine.ConfirmSideLine(frame.data(), kWidth, kHeight, 8, a1, a2, a3, angle));
            break;
        case 3:
            benchmark::DoNotOptimize(engine.ConfirmSideLineEx(0));
            break;
        case 4:
            benchmark::DoNotOptimize(engine.GetRealTimeFourConersEx(corners));
            break;
        case 5:
            benchmark::DoNotOptimize(engine.CheckPicIsClear(frame.data(), kWidth, kHeight, 8));
            break;
        default:
            benchmark::DoNotOptimize(engine.DetectLightspot());
        }
    }
}
// 0 LoadBufferImageEx, 1 GetAcquireSignalType, 2 ConfirmSideLine, 3 ConfirmSideLineEx, 4 GetRealTimeFourConersEx,
// 5 CheckPicIsClear, 6 DetectLightspot.
BENCHMARK(BM_PreviewCall)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

// OpenCV on one thread, as ours runs.
const bool kOneThread = [] {
    cv::setNumThreads(1);
    return true;
}();

} // namespace

BENCHMARK_MAIN();
