// Grey erosion and dilation of the 12-megapixel photo mosaic against OpenCV's erode and dilate with the same square
// element and replicated border, one thread; and the time of the two skew estimates on the same page binarised and
// tilted (OpenCV has no counterpart).
#include "MatImage.h"
#include "Mosaic.h"
#include "image/GrayMorphology.h"
#include "image/RawImage.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <string>

namespace {

// A real document photo in grey, scaled to 4000 x 3000.
const cv::Mat& Grey()
{
    static cv::Mat grey = [] {
        cv::Mat m = cv::imread(IDCARD_TESTDATA_DIR "/documents/pass-chn.jpg", cv::IMREAD_GRAYSCALE);
        if (m.empty())
            m = cv::Mat(3000, 4000, CV_8UC1, cv::Scalar(128));
        cv::resize(m, m, cv::Size(4000, 3000), 0, 0, cv::INTER_LINEAR);
        return m;
    }();
    return grey;
}

// The page tilted by 3 degrees and binarised (Otsu), as a 1-bit image.
const CRawImage& Binary()
{
    static CRawImage image = [] {
        cv::Mat rotated, mask;
        const cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(2000.0f, 1500.0f), 3.0, 1.0);
        cv::warpAffine(Grey(), rotated, m, Grey().size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        cv::threshold(rotated, mask, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
        return matimage::BinaryFromMat(mask);
    }();
    return image;
}

// A 4000 x 3000 page of printed digit lines (character boxes within the estimator's default size limits) tilted by
// 1 degree, as a 1-bit image: the case the word-line estimate is made for. The lines stand far enough apart that
// each keeps its own band of rows across the page.
const CRawImage& TextPage()
{
    static CRawImage image = [] {
        cv::Mat page(3000, 4000, CV_8UC1, cv::Scalar(255));
        // Digits set apart by spaces, so that each is a component of its own and its neighbours chain.
        const std::string digits = "4 7 1 6 0 2 9 3 8 8 5 1 6 6 2 4 9 1 0 3 7 4 6 5 8 2 0 1 9 4 ";
        for (int y = 200; y < 2850; y += 120)
            cv::putText(page, digits + digits + digits, cv::Point(150, y), cv::FONT_HERSHEY_SIMPLEX, 1.0, cv::Scalar(0),
                        2);
        const cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(2000.0f, 1500.0f), 1.0, 1.0);
        cv::Mat rotated;
        cv::warpAffine(page, rotated, m, page.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(255));
        const cv::Mat ink = rotated < 128;
        return matimage::BinaryFromMat(ink);
    }();
    return image;
}

void BM_Erode_Ours(benchmark::State& state)
{
    const cv::Mat& src = mosaic::Grey();
    cv::Mat dst(src.size(), CV_8UC1);
    const int r = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Erode_Grayscale(src.data, dst.data, src.cols, src.rows, r);
        benchmark::DoNotOptimize(dst.data);
    }
}
BENCHMARK(BM_Erode_Ours)->Arg(1)->Arg(2)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_Erode_OpenCV(benchmark::State& state)
{
    cv::setNumThreads(1);
    const cv::Mat& src = mosaic::Grey();
    const int r = static_cast<int>(state.range(0));
    const cv::Mat element = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * r + 1, 2 * r + 1));
    cv::Mat dst;
    for (auto _ : state) {
        cv::erode(src, dst, element, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(dst.data);
    }
}
BENCHMARK(BM_Erode_OpenCV)->Arg(1)->Arg(2)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_Dilate_Ours(benchmark::State& state)
{
    const cv::Mat& src = mosaic::Grey();
    cv::Mat dst(src.size(), CV_8UC1);
    unsigned char* out = dst.data;
    const int r = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Dilat_Grayscale(src.data, out, src.cols, src.rows, r);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_Dilate_Ours)->Arg(1)->Arg(2)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_Dilate_OpenCV(benchmark::State& state)
{
    cv::setNumThreads(1);
    const cv::Mat& src = mosaic::Grey();
    const int r = static_cast<int>(state.range(0));
    const cv::Mat element = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * r + 1, 2 * r + 1));
    cv::Mat dst;
    for (auto _ : state) {
        cv::dilate(src, dst, element, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(dst.data);
    }
}
BENCHMARK(BM_Dilate_OpenCV)->Arg(1)->Arg(2)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond);

// Methods 0 (long structures, then word lines) and 2 (random-sample fit).
void BM_CalculateSkew(benchmark::State& state)
{
    CRawImage image = Binary();
    const int method = static_cast<int>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(image.CalculateSkewEx(method, 50, 40, 6, 6, -1, -1));
}
BENCHMARK(BM_CalculateSkew)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_DetectSkew(benchmark::State& state)
{
    CRawImage image = Binary();
    for (auto _ : state)
        benchmark::DoNotOptimize(image.DetectSkew());
}
BENCHMARK(BM_DetectSkew)->Unit(benchmark::kMillisecond);

// The default estimate (long structures, then word lines) and the slope detector on the text page.
void BM_CalculateSkewText(benchmark::State& state)
{
    CRawImage image = TextPage();
    for (auto _ : state)
        benchmark::DoNotOptimize(image.CalculateSkew());
    state.counters["degrees"] = image.CalculateSkew() * 180.0 / 3.14159265358979;
}
BENCHMARK(BM_CalculateSkewText)->Unit(benchmark::kMillisecond);

void BM_DetectSkewText(benchmark::State& state)
{
    CRawImage image = TextPage();
    for (auto _ : state)
        benchmark::DoNotOptimize(image.DetectSkew());
    state.counters["slope"] = image.DetectSkew();
}
BENCHMARK(BM_DetectSkewText)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
