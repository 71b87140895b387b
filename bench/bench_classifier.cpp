// The document-class classifier of engine types 3 and 4 on a generated 300-dpi passport data page (TD3): the
// whole classification with our engine directory's configuration and trained engines, one thread; beside it the
// labelling of the page's machine-readable zone, ours against OpenCV's connectedComponentsWithStats.
#include "DocumentPages.h"
#include "MatImage.h"

#include "classify/Classifier.h"
#include "classify/ConnComponentAnalysis.h"

#include <benchmark/benchmark.h>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <string>
#include <vector>

namespace {

const cv::Mat& Page()
{
    static cv::Mat page = [] {
        pages::PageRenderer renderer;
        pages::Options o;
        o.jpegQuality = 90;
        return renderer.Render(pages::Kind::Passport, o);
    }();
    return page;
}

// The zone's band, binarised by Otsu with ink as foreground.
const cv::Mat& ZoneMask()
{
    static cv::Mat mask = [] {
        cv::Mat grey;
        cv::cvtColor(Page(), grey, cv::COLOR_BGR2GRAY);
        cv::Mat band = grey(cv::Rect(0, grey.rows * 7 / 10, grey.cols, grey.rows - grey.rows * 7 / 10)).clone();
        cv::Mat m;
        cv::threshold(band, m, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
        return m;
    }();
    return mask;
}

void BM_ClassifyTD3Page(benchmark::State& state)
{
    CClassifier classifier;
    const std::string path = std::string(IDCARD_BINARY_DIR) + "/engine/IDCLASSIFIERANDROID.xml";
    if (classifier.Init(std::wstring(path.begin(), path.end()).c_str()) != 0) {
        state.SkipWithError("the engine directory's configuration does not load");
        return;
    }
    CRawImage image = matimage::FromMat(Page());
    for (auto _ : state) {
        const int decided = classifier.Classify(image, 300, 300);
        benchmark::DoNotOptimize(decided);
    }
    if (classifier.GetResult() == nullptr || classifier.GetResult()->mainId != 13)
        state.SkipWithError("the page was not classified as a passport");
}
BENCHMARK(BM_ClassifyTD3Page)->Unit(benchmark::kMillisecond);

void BM_ZoneComponents_Ours(benchmark::State& state)
{
    CRawImage image = matimage::BinaryFromMat(ZoneMask());
    for (auto _ : state) {
        std::vector<CConnBlock> blocks;
        CConnComponentAnalysis labeller;
        labeller.ConnComponentsAnalysisEx(image, blocks);
        benchmark::DoNotOptimize(blocks.data());
    }
}
BENCHMARK(BM_ZoneComponents_Ours)->Unit(benchmark::kMicrosecond);

void BM_ZoneComponents_OpenCV(benchmark::State& state)
{
    cv::setNumThreads(1);
    cv::Mat labels, stats, centroids;
    for (auto _ : state) {
        const int n = cv::connectedComponentsWithStats(ZoneMask(), labels, stats, centroids, 8, CV_32S);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_ZoneComponents_OpenCV)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
