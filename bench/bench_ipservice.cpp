// The image-analysis service's per-frame measures on a 1280 x 720 camera frame, ours and OpenCV's side by side on
// one thread: sharpness (squared gradient, Roberts, Laplacian, Sobel magnitude, box-mean difference), the
// fixed-point in-place resize beside cv::resize, the double-precision scaler beside cv::remap on the same maps,
// and the glare and MRZ searches on their own.
#include "MatImage.h"
#include "ipservice/CalRegionGradient.h"
#include "ipservice/DetectLightspot.h"
#include "ipservice/DetectMRCode.h"
#include "ipservice/ImageScale.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <string>

namespace {

constexpr int kWidth = 1280, kHeight = 720;

// The two images are built on the first call and shared by every benchmark afterwards, so both
// sides of a comparison see the same pixels. A caller that wants to draw on one must clone it. Any
// channel count other than 3 gives the grey image.
const cv::Mat& Frame(int channels)
{
    static const cv::Mat colour = [] {
        // Setting the thread count here is enough for grey callers too, because the colour image
        // is initialised on the first call whatever the channel count.
        cv::setNumThreads(1);
        cv::Mat photo = cv::imread(std::string(IDCARD_TESTDATA_DIR) + "/documents/id-d.jpg", cv::IMREAD_COLOR);
        // imread reports failure by an empty matrix, not by an exception. The random 400 x 300
        // substitute lets the benchmarks run without the photo, though on different content.
        if (photo.empty()) {
            photo = cv::Mat(300, 400, CV_8UC3);
            cv::randu(photo, 0, 256);
        }
        cv::Mat frame;
        cv::resize(photo, frame, cv::Size(kWidth, kHeight), 0, 0, cv::INTER_AREA);
        return frame;
    }();
    // The grey image is derived from the colour one, so it must be initialised second. The lambda
    // needs no capture because colour is a static.
    static const cv::Mat grey = [] {
        cv::Mat g;
        cv::cvtColor(colour, g, cv::COLOR_BGR2GRAY);
        return g;
    }();
    return channels == 3 ? colour : grey;
}

// Right and bottom hold the full width and height, one past the last column and row.
const tagRECT kRegion{0, 0, kWidth, kHeight};

void BM_Sharpness_Ours(benchmark::State& state)
{
    CRawImage image = matimage::FromMat(Frame(1));
    CCalRegionGradient g;
    const int mode = static_cast<int>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(g.GetRegionGradient(image, kRegion, mode));
}
BENCHMARK(BM_Sharpness_Ours)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMicrosecond);

// The same sums with OpenCV's primitives.
void BM_Sharpness_OpenCV(benchmark::State& state)
{
    const cv::Mat& m = Frame(1);
    const int mode = static_cast<int>(state.range(0));
    // Four views of equal size, 1279 x 719, shifted by one pixel. The same position in each gives
    // a pixel, its right, lower and diagonal neighbours. Leaving out one column and one row keeps
    // every neighbour inside the image.
    const cv::Rect a(0, 0, kWidth - 1, kHeight - 1), right(1, 0, kWidth - 1, kHeight - 1),
        down(0, 1, kWidth - 1, kHeight - 1), diag(1, 1, kWidth - 1, kHeight - 1);
    cv::Mat s16, t1, t2, f;
    // Differences of 8-bit pixels can be negative, so the squared gradient works on signed values.
    // The conversion is done once, outside the timing.
    m.convertTo(s16, CV_16S);
    for (auto _ : state) {
        double value = 0;
        if (mode == 1) {
            // Sums the absolute differences along both diagonals. For the block 10, 20 over 30, 45
            // that is |30 - 20| + |10 - 45| = 45.
            cv::absdiff(m(down), m(right), t1);
            cv::absdiff(m(a), m(diag), t2);
            value = cv::sum(t1)[0] + cv::sum(t2)[0];
        } else if (mode == 2) {
            // Aperture 1 selects the plain four-neighbour kernel with -4 at the centre. The dot
            // product of the result with itself is the sum of squares.
            cv::Laplacian(m, t1, CV_32F, 1);
            value = t1.dot(t1);
        } else if (mode == 3) {
            cv::Mat gx, gy;
            cv::Sobel(m, gx, CV_32F, 1, 0, 3);
            cv::Sobel(m, gy, CV_32F, 0, 1, 3);
            cv::magnitude(gx, gy, t1);
            value = cv::sum(t1)[0];
        } else if (mode == 4) {
            // Depth -1 keeps the mean in 8 bits, so it is rounded before the difference is taken.
            cv::boxFilter(m, t1, -1, cv::Size(7, 7));
            cv::absdiff(m, t1, t2);
            value = cv::sum(t2)[0];
        } else {
            // Reached by mode 0 and any mode not named above. A pixel of 10 with 13 to its right
            // and 6 below adds 9 + 16 = 25.
            cv::subtract(s16(right), s16(a), t1, cv::noArray(), CV_32S);
            cv::subtract(s16(down), s16(a), t2, cv::noArray(), CV_32S);
            value = t1.dot(t1) + t2.dot(t2);
        }
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_Sharpness_OpenCV)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMicrosecond);

void BM_ResizeImage_Ours(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    CRawImage source = matimage::FromMat(Frame(channels));
    for (auto _ : state) {
        // The resize replaces the image in place, so each iteration needs a fresh copy; otherwise
        // the second would start from the already halved one. The copy is part of the time.
        CRawImage image(source);
        CImageScale::ResizeImage(image, 0.5f);
        benchmark::DoNotOptimize(image.Bits());
    }
}
BENCHMARK(BM_ResizeImage_Ours)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_ResizeImage_OpenCV(benchmark::State& state)
{
    const cv::Mat& m = Frame(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        cv::Mat copy = m.clone(), out; // ours works on a copy as well
        // The output is a new matrix in every iteration, so its allocation is timed. The target is
        // 640 x 360, the same factor of 0.5.
        cv::resize(copy, out, cv::Size(kWidth / 2, kHeight / 2), 0, 0, cv::INTER_LINEAR);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_ResizeImage_OpenCV)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_ImageScale_Ours(benchmark::State& state)
{
    CRawImage source = matimage::FromMat(Frame(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        // Starting from an empty output each time keeps the result's allocation inside the
        // measurement, as in the remap counterpart.
        CRawImage out;
        CImageScale::ImageScale(source, out, 0.6, 0.6, 1);
        benchmark::DoNotOptimize(out.Bits());
    }
}
BENCHMARK(BM_ImageScale_Ours)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

// cv::remap on the same corner-aligned maps (built once, outside the timing).
void BM_ImageScale_OpenCV(benchmark::State& state)
{
    const cv::Mat& m = Frame(static_cast<int>(state.range(0)));
    const int w = static_cast<int>(kWidth * 0.6), h = static_cast<int>(kHeight * 0.6);
    cv::Mat mapX(h, w, CV_32FC1), mapY(h, w, CV_32FC1);
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < w; ++j) {
            // Target column 0 reads source column 0 and column 3 reads column 5. The last one,
            // 767, reads 1278.33, whose right neighbour 1279 still exists, so the replicated
            // border isn't needed.
            mapX.at<float>(i, j) = static_cast<float>(j / 0.6);
            mapY.at<float>(i, j) = static_cast<float>(i / 0.6);
        }
    for (auto _ : state) {
        cv::Mat out;
        cv::remap(m, out, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(out.data);
    }
}
BENCHMARK(BM_ImageScale_OpenCV)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_DetectLightspot(benchmark::State& state)
{
    // The clone keeps the white patch drawn below out of the shared frame that the other
    // benchmarks read.
    cv::Mat frame = Frame(static_cast<int>(state.range(0))).clone();
    cv::rectangle(frame, cv::Rect(600, 300, 60, 50), cv::Scalar::all(255), cv::FILLED);
    CRawImage image = matimage::FromMat(frame);
    CDetectLightspot detector;
    for (auto _ : state) {
        tagRECT spot;
        benchmark::DoNotOptimize(detector.DetectLightspot(image, kRegion, spot));
    }
}
BENCHMARK(BM_DetectLightspot)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_DetectCode(benchmark::State& state)
{
    CRawImage image = matimage::FromMat(Frame(1));
    CDetectMRCode detector;
    // Covers 1080 x 300 pixels in the lower part of the frame.
    const tagRECT search{100, 400, 1180, 700};
    for (auto _ : state) {
        tagRECT zone;
        // Declared inside the loop so that no angle from the previous call is carried into the
        // next.
        float angle = 0;
        benchmark::DoNotOptimize(detector.DetectCode(image, search, zone, angle));
    }
}
BENCHMARK(BM_DetectCode)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
