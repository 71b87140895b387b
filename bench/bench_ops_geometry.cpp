// Perspective rectification and grey/colour conversions of a 12-megapixel page, ours and OpenCV's side by side on
// one thread.
#include "MatImage.h"
#include "Mosaic.h"
#include "image/RawImage.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = mosaic::kWidth, kHeight = mosaic::kHeight;
constexpr int kCardW = 1000, kCardH = 630;
// The order is top-left, top-right, bottom-left, bottom-right, row by row and not around the
// outline. CardMatrix lists the card's corners in the same order, so reordering one list without
// the other would twist the card.
const cv::Point kCorners[4] = {{520, 610}, {3410, 480}, {470, 2420}, {3560, 2530}};

// The 12-megapixel photo mosaic, colour and grey.
const cv::Mat& Page()
{
    return mosaic::Colour();
}

const cv::Mat& GreyPage()
{
    return mosaic::Grey();
}

using matimage::FromMat;

// The matrix runs from card to page: card pixel (0, 0) goes to (520, 610) and the last pixel (999,
// 629) to (3560, 2530). The corners use width and height minus one because they name pixel
// positions, not sizes.
cv::Mat CardMatrix()
{
    return cv::getPerspectiveTransform(
        std::vector<cv::Point2f>{{0, 0}, {kCardW - 1.0f, 0}, {0, kCardH - 1.0f}, {kCardW - 1.0f, kCardH - 1.0f}},
        std::vector<cv::Point2f>{cv::Point2f(kCorners[0]), cv::Point2f(kCorners[1]), cv::Point2f(kCorners[2]),
                                 cv::Point2f(kCorners[3])});
}

void BM_Rectify_Ours(benchmark::State& state, bool colour)
{
    cv::setNumThreads(1);
    // The page is converted before the loop, so only the rectification is timed.
    CRawImage page = FromMat(colour ? Page() : GreyPage());
    CRawImage card;
    for (auto _ : state) {
        page.PerspectiveTransform(&card, kCorners[0].x, kCorners[0].y, kCorners[1].x, kCorners[1].y, kCorners[2].x,
                                  kCorners[2].y, kCorners[3].x, kCorners[3].y, kCardW, kCardH);
        benchmark::DoNotOptimize(card.Bits());
    }
}

void BM_Rectify_OpenCV(benchmark::State& state, bool colour)
{
    cv::setNumThreads(1);
    const cv::Mat& page = colour ? Page() : GreyPage();
    const cv::Mat m = CardMatrix();
    cv::Mat card;
    for (auto _ : state) {
        // WARP_INVERSE_MAP tells OpenCV that m already leads from output to source. Without the
        // flag it would invert m first and sample the wrong places. Samples outside the page come
        // out white.
        cv::warpPerspective(page, card, m, cv::Size(kCardW, kCardH), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                            cv::BORDER_CONSTANT, cv::Scalar::all(255));
        benchmark::DoNotOptimize(card.data);
    }
}

void BM_GreyToBgr_Ours(benchmark::State& state)
{
    CRawImage grey = FromMat(GreyPage());
    CRawImage colour;
    for (auto _ : state) {
        grey.GrayToTrueColor(&colour);
        benchmark::DoNotOptimize(colour.Bits());
    }
}

void BM_GreyToBgr_OpenCV(benchmark::State& state)
{
    cv::setNumThreads(1);
    cv::Mat colour;
    for (auto _ : state) {
        cv::cvtColor(GreyPage(), colour, cv::COLOR_GRAY2BGR);
        benchmark::DoNotOptimize(colour.data);
    }
}

// 1-bit page to grey: OpenCV has no packed-bit format, so its reference is the nearest operation, a threshold of
// the grey page into 0 / 255.
void BM_BinToGrey_Ours(benchmark::State& state)
{
    CRawImage binary;
    // The packing loop only ORs bits in, so it relies on Init leaving the rows zeroed.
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

void BM_BinToGrey_OpenCV(benchmark::State& state)
{
    cv::setNumThreads(1);
    cv::Mat out;
    for (auto _ : state) {
        // The cut matches the packing loop in BM_BinToGrey_Ours: 127 counts as dark and becomes 0,
        // 128 becomes 255.
        cv::threshold(GreyPage(), out, 127, 255, cv::THRESH_BINARY);
        benchmark::DoNotOptimize(out.data);
    }
}

} // namespace

BENCHMARK_CAPTURE(BM_Rectify_Ours, grey, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Rectify_OpenCV, grey, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Rectify_Ours, colour, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Rectify_OpenCV, colour, true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GreyToBgr_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GreyToBgr_OpenCV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BinToGrey_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BinToGrey_OpenCV)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
