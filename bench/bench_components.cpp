// Connected components of a 12-megapixel binary page (argument 0) and of dense noise (argument 1): ours beside
// OpenCV's connectedComponentsWithStats, one thread.
#include "MatImage.h"
#include "image/RawImage.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <vector>

namespace {

// A real document photo scaled to 4000 x 3000 and binarised by Otsu, ink as foreground.
const cv::Mat& Mask()
{
    static cv::Mat mask = [] {
        cv::Mat grey = cv::imread(IDCARD_TESTDATA_DIR "/documents/pass-chn.jpg", cv::IMREAD_GRAYSCALE);
        if (grey.empty())
            grey = cv::Mat(3000, 4000, CV_8UC1, cv::Scalar(255));
        cv::resize(grey, grey, cv::Size(4000, 3000), 0, 0, cv::INTER_LINEAR);
        cv::Mat m;
        cv::threshold(grey, m, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
        return m;
    }();
    return mask;
}

// Random specks at 40 % density: many small components and many unions per row.
const cv::Mat& Noise()
{
    static cv::Mat mask = [] {
        cv::Mat m(3000, 4000, CV_8UC1);
        cv::RNG rng(12345);
        rng.fill(m, cv::RNG::UNIFORM, 0, 100);
        cv::threshold(m, m, 59, 255, cv::THRESH_BINARY);
        return m;
    }();
    return mask;
}

const cv::Mat& Input(const benchmark::State& state)
{
    return state.range(0) == 0 ? Mask() : Noise();
}

// Figures side by side, not a pair: ours gives the boxes of the components of a 1-bit image, while OpenCV's
// labelling (it has no call that gives boxes alone) writes a 32-bit label per pixel of an 8-bit mask besides its
// stats and centroids.
void BM_ConnectedComponentsBoxes(benchmark::State& state)
{
    CRawImage image = matimage::BinaryFromMat(Input(state));
    // A caller sizes the box array to what it expects: the page's own count with a quarter more (the operator
    // clears the whole array, so a far larger one would time the clearing).
    int needed = 0;
    image.GetConnectedComponent(0, nullptr, needed);
    std::vector<tagRECT> rects(static_cast<size_t>(needed) + static_cast<size_t>(needed) / 4 + 1);
    for (auto _ : state) {
        int count = static_cast<int>(rects.size());
        image.GetConnectedComponent(0, rects.data(), count);
        benchmark::DoNotOptimize(count);
        state.counters["components"] = count;
    }
}
BENCHMARK(BM_ConnectedComponentsBoxes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ConnectedComponentsCvLabelImage(benchmark::State& state)
{
    cv::setNumThreads(1);
    const cv::Mat& mask = Input(state);
    cv::Mat labels, stats, centroids;
    for (auto _ : state) {
        int n = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S);
        benchmark::DoNotOptimize(n);
        state.counters["components"] = n - 1;
    }
}
BENCHMARK(BM_ConnectedComponentsCvLabelImage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
