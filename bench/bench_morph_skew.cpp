// Grey erosion and dilation of a 12-megapixel page against OpenCV's erode and dilate with the same square element
// and replicated border, one thread; and the time of the two skew estimates on the same page binarised and tilted
// (OpenCV has no counterpart).
#include "image/GrayMorphology.h"
#include "image/RawImage.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>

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
        CRawImage out;
        out.Init(mask.cols, mask.rows, 1, 300);
        for (int y = 0; y < mask.rows; ++y) {
            const unsigned char* src = mask.ptr(y);
            unsigned char* dst = out.Row(y);
            for (int x = 0; x < mask.cols; ++x)
                if (src[x])
                    dst[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
        }
        return out;
    }();
    return image;
}

void BM_Erode_Grayscale(benchmark::State& state)
{
    const cv::Mat& src = Grey();
    cv::Mat dst(src.size(), CV_8UC1);
    const int r = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Erode_Grayscale(src.data, dst.data, src.cols, src.rows, r);
        benchmark::DoNotOptimize(dst.data);
    }
}
BENCHMARK(BM_Erode_Grayscale)->Arg(1)->Arg(2)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_OpenCV_Erode(benchmark::State& state)
{
    cv::setNumThreads(1);
    const cv::Mat& src = Grey();
    const int r = static_cast<int>(state.range(0));
    const cv::Mat element = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * r + 1, 2 * r + 1));
    cv::Mat dst;
    for (auto _ : state) {
        cv::erode(src, dst, element, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(dst.data);
    }
}
BENCHMARK(BM_OpenCV_Erode)->Arg(1)->Arg(2)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_Dilat_Grayscale(benchmark::State& state)
{
    const cv::Mat& src = Grey();
    cv::Mat dst(src.size(), CV_8UC1);
    unsigned char* out = dst.data;
    const int r = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Dilat_Grayscale(src.data, out, src.cols, src.rows, r);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_Dilat_Grayscale)->Arg(1)->Arg(2)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_OpenCV_Dilate(benchmark::State& state)
{
    cv::setNumThreads(1);
    const cv::Mat& src = Grey();
    const int r = static_cast<int>(state.range(0));
    const cv::Mat element = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * r + 1, 2 * r + 1));
    cv::Mat dst;
    for (auto _ : state) {
        cv::dilate(src, dst, element, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(dst.data);
    }
}
BENCHMARK(BM_OpenCV_Dilate)->Arg(1)->Arg(2)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond);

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

} // namespace

BENCHMARK_MAIN();
