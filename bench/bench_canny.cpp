// Canny_PLV beside cv::Canny (aperture 3, L1 and L2, one thread) on a 12-megapixel picture: a shared document photo
// scaled to 4000 x 3000, or a drawn scene when the photos are missing.
#include "ipservice/CannyPLV.h"

#include "MatImage.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <string>

namespace {

const cv::Mat& Picture()
{
    // Built once on first use and shared. Both benchmarks call this before their loops, so
    // decoding and scaling are not timed.
    static const cv::Mat picture = [] {
        cv::Mat grey = cv::imread(std::string(IDCARD_TESTDATA_DIR) + "/documents/id-d.jpg", cv::IMREAD_GRAYSCALE);
        // imread returns an empty matrix for an unreadable file. The drawn scene is 800 x 600, so
        // the resize enlarges it exactly five times each way.
        if (grey.empty()) {
            grey = cv::Mat(600, 800, CV_8UC1, cv::Scalar(200));
            cv::rectangle(grey, cv::Rect(100, 100, 600, 380), cv::Scalar(60), 3);
            cv::putText(grey, "SPECIMEN 12345", cv::Point(150, 300), cv::FONT_HERSHEY_SIMPLEX, 2, cv::Scalar(20), 3);
        }
        cv::Mat large;
        cv::resize(grey, large, cv::Size(4000, 3000), 0, 0, cv::INTER_LINEAR);
        return large;
    }();
    return picture;
}

void BM_CannyPLV_Ours(benchmark::State& state)
{
    CRawImage source = matimage::FromMat(Picture());
    CRawImage target;
    // Argument 0 selects the L1 gradient norm and 1 the L2. Thresholds 30 and 90 and aperture 3
    // must match the cv::Canny call below, or the timings no longer compare like with like.
    Canny_PLV canny(30, 90, 3, state.range(0) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(canny.Process(&source, target));
}
BENCHMARK(BM_CannyPLV_Ours)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CannyPLV_OpenCV(benchmark::State& state)
{
    // The thread count is a process-wide OpenCV setting.
    cv::setNumThreads(1);
    const cv::Mat& picture = Picture();
    cv::Mat edges;
    for (auto _ : state) {
        cv::Canny(picture, edges, 30, 90, 3, state.range(0) != 0);
        benchmark::DoNotOptimize(edges.data);
    }
}
BENCHMARK(BM_CannyPLV_OpenCV)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
