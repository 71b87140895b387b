// Perspective rectification and grey/colour conversions of a 12-megapixel page, ours and OpenCV's side by side on
// one thread.
#include "MatImage.h"
#include "image/RawImage.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 4000, kHeight = 3000;
constexpr int kCardW = 1000, kCardH = 630;
const cv::Point kCorners[4] = {{520, 610}, {3410, 480}, {470, 2420}, {3560, 2530}};

// A 12 MP colour page made from a shared photo scaled up (or a synthetic pattern when the photo is missing).
const cv::Mat& Page()
{
    static const cv::Mat page = [] {
        cv::Mat photo = cv::imread(std::string(IDCARD_TESTDATA_DIR) + "/documents/id-d.jpg", cv::IMREAD_COLOR);
        if (photo.empty()) {
            photo = cv::Mat(300, 400, CV_8UC3);
            cv::randu(photo, 0, 256);
        }
        cv::Mat big;
        cv::resize(photo, big, cv::Size(kWidth, kHeight), 0, 0, cv::INTER_LINEAR);
        return big;
    }();
    return page;
}

const cv::Mat& GreyPage()
{
    static const cv::Mat grey = [] {
        cv::Mat g;
        cv::cvtColor(Page(), g, cv::COLOR_BGR2GRAY);
        return g;
    }();
    return grey;
}

using matimage::FromMat;

cv::Mat CardMatrix()
{
    return cv::getPerspectiveTransform(
        std::vector<cv::Point2f>{{0, 0}, {kCardW - 1.0f, 0}, {0, kCardH - 1.0f}, {kCardW - 1.0f, kCardH - 1.0f}},
        std::vector<cv::Point2f>{cv::Point2f(kCorners[0]), cv::Point2f(kCorners[1]), cv::Point2f(kCorners[2]),
                                 cv::Point2f(kCorners[3])});
}

void Ours_Rectify(benchmark::State& state, bool colour)
{
    cv::setNumThreads(1);
    CRawImage page = FromMat(colour ? Page() : GreyPage());
    CRawImage card;
    for (auto _ : state) {
        page.PerspectiveTransform(&card, kCorners[0].x, kCorners[0].y, kCorners[1].x, kCorners[1].y, kCorners[2].x,
                                  kCorners[2].y, kCorners[3].x, kCorners[3].y, kCardW, kCardH);
        benchmark::DoNotOptimize(card.Bits());
    }
}

void OpenCV_Rectify(benchmark::State& state, bool colour)
{
    cv::setNumThreads(1);
    const cv::Mat& page = colour ? Page() : GreyPage();
    const cv::Mat m = CardMatrix();
    cv::Mat card;
    for (auto _ : state) {
        cv::warpPerspective(page, card, m, cv::Size(kCardW, kCardH), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                            cv::BORDER_CONSTANT, cv::Scalar::all(255));
        benchmark::DoNotOptimize(card.data);
    }
}

void Ours_GrayToTrueColor(benchmark::State& state)
{
    CRawImage grey = FromMat(GreyPage());
    CRawImage colour;
    for (auto _ : state) {
        grey.GrayToTrueColor(&colour);
        benchmark::DoNotOptimize(colour.Bits());
    }
}

void OpenCV_GrayToBGR(benchmark::State& state)
{
    cv::setNumThreads(1);
    cv::Mat colour;
    for (auto _ : state) {
        cv::cvtColor(GreyPage(), colour, cv::COLOR_GRAY2BGR);
        benchmark::DoNotOptimize(colour.data);
    }
}

// BGR to grey: the colour-to-grey operator's plain luminance (filter -1) against OpenCV's.
void Ours_TrueColorToGray(benchmark::State& state)
{
    CRawImage colour = FromMat(Page());
    CRawImage grey;
    for (auto _ : state) {
        colour.TrueColorToGray(&grey, -1);
        benchmark::DoNotOptimize(grey.Bits());
    }
}

void OpenCV_BGRToGray(benchmark::State& state)
{
    cv::setNumThreads(1);
    cv::Mat grey;
    for (auto _ : state) {
        cv::cvtColor(Page(), grey, cv::COLOR_BGR2GRAY);
        benchmark::DoNotOptimize(grey.data);
    }
}

// 1-bit page to grey: OpenCV has no packed-bit format, so its reference is the nearest operation, a threshold of
// the grey page into 0 / 255.
void Ours_BinToGray(benchmark::State& state)
{
    CRawImage binary;
    binary.Init(kWidth, kHeight, 1, 300);
    const cv::Mat& grey = GreyPage();
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (grey.at<uchar>(y, x) < 128)
                binary.Row(y)[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
    CRawImage out;
    for (auto _ : state) {
        binary.BinToGray(&out);
        benchmark::DoNotOptimize(out.Bits());
    }
}

void OpenCV_ThresholdToGray(benchmark::State& state)
{
    cv::setNumThreads(1);
    cv::Mat out;
    for (auto _ : state) {
        cv::threshold(GreyPage(), out, 127, 255, cv::THRESH_BINARY);
        benchmark::DoNotOptimize(out.data);
    }
}

} // namespace

BENCHMARK_CAPTURE(Ours_Rectify, grey, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OpenCV_Rectify, grey, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Ours_Rectify, colour, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OpenCV_Rectify, colour, true)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_GrayToTrueColor)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenCV_GrayToBGR)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_TrueColorToGray)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenCV_BGRToGray)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_BinToGray)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenCV_ThresholdToGray)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
