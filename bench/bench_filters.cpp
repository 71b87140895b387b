// Grey conversion and 3 x 3 median of a 12-megapixel photo: ours against OpenCV's cvtColor and medianBlur, one
// thread.
#include "MatImage.h"
#include "Mosaic.h"
#include "image/RawImage.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>

namespace {

// The 12-megapixel photo mosaic, colour and grey.
const cv::Mat& Colour()
{
    return mosaic::Colour();
}

const cv::Mat& Grey()
{
    return mosaic::Grey();
}

void GreyConversion(benchmark::State& state, int filter)
{
    CRawImage colour = matimage::FromMat(Colour());
    CRawImage grey;
    for (auto _ : state) {
        colour.TrueColorToGray(&grey, filter);
        benchmark::DoNotOptimize(grey.Bits());
    }
}
// Filter -1 is the plain luminance that cvtColor computes; filter 0, the one the system uses most, has no
// counterpart.
void BM_BgrToGrey_Ours(benchmark::State& state)
{
    GreyConversion(state, -1);
}
BENCHMARK(BM_BgrToGrey_Ours)->Unit(benchmark::kMillisecond);

void BM_TrueColorToGrayFilter0(benchmark::State& state)
{
    GreyConversion(state, 0);
}
BENCHMARK(BM_TrueColorToGrayFilter0)->Unit(benchmark::kMillisecond);

void BM_BgrToGrey_OpenCV(benchmark::State& state)
{
    cv::setNumThreads(1);
    const cv::Mat& bgr = Colour();
    cv::Mat grey;
    for (auto _ : state) {
        cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
        benchmark::DoNotOptimize(grey.data);
    }
}
BENCHMARK(BM_BgrToGrey_OpenCV)->Unit(benchmark::kMillisecond);

// Argument 8: grey image, 24: colour image.
void BM_Median3_Ours(benchmark::State& state)
{
    CRawImage image = matimage::FromMat(state.range(0) == 8 ? Grey() : Colour());
    CRawImage out;
    for (auto _ : state) {
        image.MedianFilter(&out);
        benchmark::DoNotOptimize(out.Bits());
    }
}
BENCHMARK(BM_Median3_Ours)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);

void BM_Median3_OpenCV(benchmark::State& state)
{
    cv::setNumThreads(1);
    const cv::Mat& in = state.range(0) == 8 ? Grey() : Colour();
    cv::Mat out;
    for (auto _ : state) {
        cv::medianBlur(in, out, 3);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_Median3_OpenCV)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
