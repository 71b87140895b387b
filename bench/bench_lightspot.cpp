// Glare-spot detection on a 1280 x 720 NV21 preview frame (a lit card scene with one glare patch), beside
// OpenCV's NV21 decode and a brightness mask over the same frame as the reference cost of touching every pixel.
#include "classify/LightSpotDetector.h"
#include "image/NV21.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <vector>

namespace {

constexpr int kWidth = 1280, kHeight = 720;

// A card-like scene: mid-grey background, a lighter card with bright print-free paper, and a 60 x 40 glare patch.
std::vector<unsigned char> Scene()
{
    std::vector<unsigned char> f(size_t(nv21::FrameBytes(kWidth, kHeight)), 128);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            int luma = 90 + (x * 7 + y * 3) % 40;
            if (x >= 200 && x < 1080 && y >= 100 && y < 620)
                luma = 170 + (x + y) % 30;
            if (x >= 600 && x < 660 && y >= 300 && y < 340)
                luma = 255;
            f[size_t(y) * kWidth + x] = static_cast<unsigned char>(luma);
        }
    return f;
}

void BM_GlareNV21_Ours(benchmark::State& state)
{
    std::vector<unsigned char> frame = Scene();
    libIDCardQuelby::CLightSpotDetector det;
    tagRECT roi{0, 0, kWidth, kHeight}, spot;
    for (auto _ : state)
        benchmark::DoNotOptimize(det.detectStreamNV21(frame.data(), kWidth, kHeight, roi, spot, 0));
}
BENCHMARK(BM_GlareNV21_Ours)->Unit(benchmark::kMillisecond);

void BM_GlareNV21_OpenCV(benchmark::State& state)
{
    std::vector<unsigned char> frame = Scene();
    cv::Mat yuv(kHeight * 3 / 2, kWidth, CV_8UC1, frame.data()), bgr, mask;
    for (auto _ : state) {
        cv::cvtColor(yuv, bgr, cv::COLOR_YUV2BGR_NV21);
        cv::inRange(bgr, cv::Scalar(247, 247, 247), cv::Scalar(255, 255, 255), mask);
        benchmark::DoNotOptimize(cv::countNonZero(mask));
    }
}
BENCHMARK(BM_GlareNV21_OpenCV)->Unit(benchmark::kMillisecond);

// OpenCV on one thread, as ours runs.
const bool kOneThread = [] {
    cv::setNumThreads(1);
    return true;
}();

} // namespace

BENCHMARK_MAIN();
