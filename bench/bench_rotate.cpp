// Rotation of a 12-megapixel page by an arbitrary angle, ours (RotateEx) and OpenCV's warpAffine with the same map
// and interpolation side by side on one thread; quarter turns beside cv::rotate.
#include "MatImage.h"
#include "image/RawImage.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr int kWidth = 4000, kHeight = 3000;
constexpr double kAngle = 0.23; // radians

const cv::Mat& Page(int channels)
{
    static const cv::Mat colour = [] {
        cv::Mat photo = cv::imread(std::string(IDCARD_TESTDATA_DIR) + "/documents/id-d.jpg", cv::IMREAD_COLOR);
        if (photo.empty()) {
            photo = cv::Mat(300, 400, CV_8UC3);
            cv::randu(photo, 0, 256);
        }
        cv::Mat big;
        cv::resize(photo, big, cv::Size(kWidth, kHeight), 0, 0, cv::INTER_LINEAR);
        return big;
    }();
    static const cv::Mat grey = [] {
        cv::Mat g;
        cv::cvtColor(colour, g, cv::COLOR_BGR2GRAY);
        return g;
    }();
    return channels == 1 ? grey : colour;
}

using matimage::FromMat;

// The inverse map of RotateEx at the source's size (target to source).
cv::Mat InverseMap(bool bilinear)
{
    const double c = std::cos(kAngle), s = std::sin(kAngle);
    const double cxT = (kWidth - 1) / 2.0, cyT = (kHeight - 1) / 2.0;
    const int cx = (kWidth - 1) / 2, cy = (kHeight - 1) / 2;
    const double half = bilinear ? 0.5 : 0.0;
    return (cv::Mat_<double>(2, 3) << c, s, -cxT * c - cyT * s + cx + half, -s, c, cxT * s - cyT * c + cy + half);
}

// state.range(0): channels; state.range(1): 1 bilinear, 0 nearest.
void BM_RotateEx(benchmark::State& state)
{
    cv::setNumThreads(1);
    CRawImage source = FromMat(Page(static_cast<int>(state.range(0))));
    CRawImage target;
    for (auto _ : state)
        benchmark::DoNotOptimize(source.RotateEx(&target, 0, kAngle, static_cast<int>(state.range(1)), 1, 1));
}

void BM_WarpAffine(benchmark::State& state)
{
    cv::setNumThreads(1);
    const cv::Mat& page = Page(static_cast<int>(state.range(0)));
    const bool bilinear = state.range(1) != 0;
    const cv::Mat M = InverseMap(bilinear);
    cv::Mat out;
    for (auto _ : state) {
        cv::warpAffine(page, out, M, page.size(),
                       (bilinear ? cv::INTER_LINEAR : cv::INTER_NEAREST) | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT,
                       cv::Scalar::all(255));
        benchmark::DoNotOptimize(out.data);
    }
}

void BM_RotateQuarter(benchmark::State& state)
{
    cv::setNumThreads(1);
    CRawImage source = FromMat(Page(static_cast<int>(state.range(0))));
    CRawImage target;
    for (auto _ : state)
        benchmark::DoNotOptimize(source.Rotate(&target, 1, 0.0));
}

void BM_CvRotateQuarter(benchmark::State& state)
{
    cv::setNumThreads(1);
    const cv::Mat& page = Page(static_cast<int>(state.range(0)));
    cv::Mat out;
    for (auto _ : state) {
        cv::rotate(page, out, cv::ROTATE_90_CLOCKWISE);
        benchmark::DoNotOptimize(out.data);
    }
}

} // namespace

BENCHMARK(BM_RotateEx)->ArgsProduct({{1, 3}, {1, 0}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WarpAffine)->ArgsProduct({{1, 3}, {1, 0}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotateQuarter)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CvRotateQuarter)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
