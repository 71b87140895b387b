// Grey conversion and 3 x 3 median of a 12-megapixel photo: ours against OpenCV's cvtColor and medianBlur, one
// thread.
#include "MatImage.h"
#include "image/RawImage.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>

namespace {

// A real document photo scaled to 4000 x 3000.
const cv::Mat& Colour()
{
    static cv::Mat bgr = [] {
        cv::Mat m = cv::imread(IDCARD_TESTDATA_DIR "/documents/pass-chn.jpg", cv::IMREAD_COLOR);
        if (m.empty())
            m = cv::Mat(3000, 4000, CV_8UC3, cv::Scalar(128, 128, 128));
        cv::resize(m, m, cv::Size(4000, 3000), 0, 0, cv::INTER_LINEAR);
        return m;
    }();
    return bgr;
}

const cv::Mat& Grey()
{
    static cv::Mat grey = [] {
        cv::Mat g;
        cv::cvtColor(Colour(), g, cv::COLOR_BGR2GRAY);
        return g;
    }();
    return grey;
}

void BM_TrueColorToGray(benchmark::State& state)
{
    CRawImage colour = matimage::FromMat(Colour());
    CRawImage grey;
    for (auto _ : state) {
        colour.TrueColorToGray(&grey, static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(grey.Bits());
    }
}
// Filter -1 is the plain luminance that cvtColor computes; filter 0 is the one the system uses most.
BENCHMARK(BM_TrueColorToGray)->Arg(-1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_OpenCV_CvtColorBGR2GRAY(benchmark::State& state)
{
    cv::setNumThreads(1);
    const cv::Mat& bgr = Colour();
    cv::Mat grey;
    for (auto _ : state) {
        cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
        benchmark::DoNotOptimize(grey.data);
    }
}
BENCHMARK(BM_OpenCV_CvtColorBGR2GRAY)->Unit(benchmark::kMillisecond);

// Argument 8: grey image, 24: colour image.
void BM_MedianFilter(benchmark::State& state)
{
    CRawImage image = matimage::FromMat(state.range(0) == 8 ? Grey() : Colour());
    CRawImage out;
    for (auto _ : state) {
        image.MedianFilter(&out);
        benchmark::DoNotOptimize(out.Bits());
    }
}
BENCHMARK(BM_MedianFilter)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);

void BM_OpenCV_MedianBlur3(benchmark::State& state)
{
    cv::setNumThreads(1);
    const cv::Mat& in = state.range(0) == 8 ? Grey() : Colour();
    cv::Mat out;
    for (auto _ : state) {
        cv::medianBlur(in, out, 3);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_OpenCV_MedianBlur3)->Arg(8)->Arg(24)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
