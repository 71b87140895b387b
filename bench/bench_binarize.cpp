// Binarisation against OpenCV on one thread, on the grey 12-megapixel photo mosaic: Otsu after the background clamp
// (method 7) against cv::threshold with THRESH_OTSU, and Sauvola (method 8, and its first pass alone) against
// ximgproc::niBlackThreshold with BINARIZATION_SAUVOLA on the same 41 x 41 window and k = 0.2. The block thresholds
// of method 6, which the border searches run on every photo, have no OpenCV counterpart and are timed alone.
#include "Mosaic.h"
#include "image/RawImage.h"
#include "image/binarize/Sauvola.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/ximgproc.hpp>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The grey 12-megapixel photo mosaic.
const cv::Mat& Page()
{
    return mosaic::Grey();
}

const CRawImage& RawPage()
{
    static const CRawImage raw = [] {
        const cv::Mat& page = Page();
        CRawImage img;
        img.Init(page.cols, page.rows, 8, 300);
        for (int y = 0; y < page.rows; ++y)
            std::memcpy(img.Row(y), page.ptr<unsigned char>(y), static_cast<size_t>(page.cols));
        return img;
    }();
    return raw;
}

void BM_Otsu_Ours(benchmark::State& state)
{
    CRawImage src(RawPage());
    CRawImage target;
    for (auto _ : state) {
        benchmark::DoNotOptimize(src.GrayToBinary(&target, 7));
    }
    state.SetItemsProcessed(state.iterations() * src.m_nWidth * src.m_nHeight);
}

void BM_Otsu_OpenCV(benchmark::State& state)
{
    cv::setNumThreads(1);
    const cv::Mat& page = Page();
    cv::Mat dst(page.size(), CV_8UC1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(cv::threshold(page, dst, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU));
    }
    state.SetItemsProcessed(state.iterations() * page.cols * page.rows);
}

void BM_Sauvola_Ours(benchmark::State& state)
{
    CRawImage src(RawPage());
    CRawImage target;
    for (auto _ : state) {
        benchmark::DoNotOptimize(src.GrayToBinary(&target, 8));
    }
    state.SetItemsProcessed(state.iterations() * src.m_nWidth * src.m_nHeight);
}

void BM_SauvolaFirstPass(benchmark::State& state)
{
    CRawImage src(RawPage());
    CSauvolaBinary sauvola;
    sauvola.SetGrayImgBuf(src.m_nWidth, src.m_nHeight, src.Rows());
    std::vector<unsigned char> background;
    for (auto _ : state) {
        sauvola.SauvolaPass(background);
        benchmark::DoNotOptimize(background.data());
    }
    state.SetItemsProcessed(state.iterations() * src.m_nWidth * src.m_nHeight);
}

void BM_BlockThresholds(benchmark::State& state)
{
    CRawImage src(RawPage());
    CRawImage target;
    for (auto _ : state) {
        benchmark::DoNotOptimize(src.GrayToBinary(&target, 6));
    }
    state.SetItemsProcessed(state.iterations() * src.m_nWidth * src.m_nHeight);
}

void BM_Sauvola_OpenCV(benchmark::State& state)
{
    cv::setNumThreads(1);
    const cv::Mat& page = Page();
    cv::Mat dst;
    for (auto _ : state) {
        cv::ximgproc::niBlackThreshold(page, dst, 255, cv::THRESH_BINARY, 41, 0.2, cv::ximgproc::BINARIZATION_SAUVOLA,
                                       128);
        benchmark::DoNotOptimize(dst.data);
    }
    state.SetItemsProcessed(state.iterations() * page.cols * page.rows);
}

} // namespace

BENCHMARK(BM_Otsu_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Otsu_OpenCV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sauvola_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockThresholds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SauvolaFirstPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sauvola_OpenCV)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
