// Binarisation against OpenCV on one thread, on a 12-megapixel grey page: Otsu after the background clamp
// (method 7) against cv::threshold with THRESH_OTSU, and Sauvola (method 8, and its first pass alone) against
// ximgproc::niBlackThreshold with BINARIZATION_SAUVOLA on the same 41 x 41 window and k = 0.2.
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

// A real document photo scaled to 4000 x 3000, or a synthetic page when the shared photos are absent.
const cv::Mat& Page()
{
    static const cv::Mat page = [] {
        cv::setNumThreads(1);
        cv::Mat grey = cv::imread(std::string(IDCARD_TESTDATA_DIR) + "/documents/visa-usa.jpg", cv::IMREAD_GRAYSCALE);
        cv::Mat out;
        if (grey.empty()) {
            out.create(3000, 4000, CV_8UC1);
            for (int y = 0; y < out.rows; ++y)
                for (int x = 0; x < out.cols; ++x)
                    out.at<unsigned char>(y, x) = (x % 40 < 6 && y % 60 < 40) ? 40 : 200 + (x + y) % 40;
        } else {
            cv::resize(grey, out, cv::Size(4000, 3000), 0, 0, cv::INTER_LINEAR);
        }
        return out;
    }();
    return page;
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

void BM_SauvolaFirstPass_Ours(benchmark::State& state)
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
BENCHMARK(BM_SauvolaFirstPass_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sauvola_OpenCV)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
