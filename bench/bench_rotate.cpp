// Rotation of a 12-megapixel photo by an arbitrary angle, ours (RotateEx) and OpenCV's warpAffine with the same map
// and interpolation side by side on one thread; quarter turns beside cv::rotate.
#include "MatImage.h"
#include "Mosaic.h"
#include "image/RawImage.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Times a free-angle rotation and a quarter turn of the same page, each through CRawImage and
// through OpenCV. Conversion of the page and computation of the map happen before the loops, so
// they are not timed. The comparison holds only while InverseMap describes the geometry that
// RotateEx uses, with the same kAngle and the same interpolation choice on both sides.
constexpr int kWidth = mosaic::kWidth, kHeight = mosaic::kHeight;
constexpr double kAngle = 0.23; // radians

const cv::Mat& Page(int channels)
{
    // Any count other than 1 selects the colour page; the registrations pass 1 and 3.
    return channels == 1 ? mosaic::Grey() : mosaic::Colour();
}

using matimage::FromMat;

// The inverse map of RotateEx at the source's size (target to source).
cv::Mat InverseMap(bool bilinear)
{
    const double c = std::cos(kAngle), s = std::sin(kAngle);
    const double cxT = (kWidth - 1) / 2.0, cyT = (kHeight - 1) / 2.0;
    // Integer division on purpose differs from cxT and cyT: a width of 4000 gives cxT 1999.5 but
    // cx 1999. The bilinear half brings the sum back to 1999.5, while nearest stays at 1999.
    const int cx = (kWidth - 1) / 2, cy = (kHeight - 1) / 2;
    const double half = bilinear ? 0.5 : 0.0;
    // Putting the target centre (cxT, cyT) into either row cancels the rotation terms and leaves
    // cx + half or cy + half, so the rotation turns about the centre.
    return (cv::Mat_<double>(2, 3) << c, s, -cxT * c - cyT * s + cx + half, -s, c, cxT * s - cyT * c + cy + half);
}

// state.range(0): channels; state.range(1): 1 bilinear, 0 nearest.
void BM_Rotate_Ours(benchmark::State& state)
{
    // The thread count is a process-wide OpenCV setting, so each benchmark sets it and none
    // depends on which others ran before.
    cv::setNumThreads(1);
    CRawImage source = FromMat(Page(static_cast<int>(state.range(0))));
    CRawImage target;
    for (auto _ : state)
        benchmark::DoNotOptimize(source.RotateEx(&target, 0, kAngle, static_cast<int>(state.range(1)), 1, 1));
}

void BM_Rotate_OpenCV(benchmark::State& state)
{
    cv::setNumThreads(1);
    const cv::Mat& page = Page(static_cast<int>(state.range(0)));
    const bool bilinear = state.range(1) != 0;
    const cv::Mat M = InverseMap(bilinear);
    cv::Mat out;
    for (auto _ : state) {
        // WARP_INVERSE_MAP makes OpenCV use M as target to source; without it M would be inverted
        // first and the page would turn the other way. Target pixels that fall outside the page
        // become white.
        cv::warpAffine(page, out, M, page.size(),
                       (bilinear ? cv::INTER_LINEAR : cv::INTER_NEAREST) | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT,
                       cv::Scalar::all(255));
        benchmark::DoNotOptimize(out.data);
    }
}

void BM_QuarterTurn_Ours(benchmark::State& state)
{
    cv::setNumThreads(1);
    CRawImage source = FromMat(Page(static_cast<int>(state.range(0))));
    CRawImage target;
    for (auto _ : state)
        benchmark::DoNotOptimize(source.Rotate(&target, 1, 0.0));
}

void BM_QuarterTurn_OpenCV(benchmark::State& state)
{
    cv::setNumThreads(1);
    const cv::Mat& page = Page(static_cast<int>(state.range(0)));
    cv::Mat out;
    for (auto _ : state) {
        // The output has width and height swapped; it is allocated on the first pass and reused
        // afterwards.
        cv::rotate(page, out, cv::ROTATE_90_CLOCKWISE);
        benchmark::DoNotOptimize(out.data);
    }
}

} // namespace

// The product gives four runs: grey and colour, each with bilinear and nearest.
BENCHMARK(BM_Rotate_Ours)->ArgsProduct({{1, 3}, {1, 0}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rotate_OpenCV)->ArgsProduct({{1, 3}, {1, 0}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuarterTurn_Ours)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuarterTurn_OpenCV)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
