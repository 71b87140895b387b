// The text-line layout analyser: Analyze on a 1000 x 630 card and an A4 page at 300 dpi, its labelling beside
// OpenCV's connectedComponentsWithStats on the same images (one thread), and the row accuracy over a few hundred
// rendered pages and cards (counters of a single pass).
#include "../tests/ipservice/LayoutPages.h"
#include "ipservice/AutoLayout.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <random>
#include <string>
#include <vector>

namespace {

using layoutpages::PageBuilder;
using layoutpages::PageRow;

std::vector<std::string> Fonts()
{
    std::vector<std::string> fonts = dictgen::DejaVuFonts();
    const std::string wqy = layoutpages::WqyFont();
    if (!wqy.empty())
        fonts.push_back(wqy);
    return fonts;
}

// A page of rows of one random font, size and spacing; rows are runs of characters without blanks.
PageBuilder RandomPage(std::mt19937& rng, int width, int height, int rowsWanted)
{
    static const std::vector<std::string> fonts = Fonts();
    const std::string& font = fonts[rng() % fonts.size()];
    const bool cjk = font.find("wqy") != std::string::npos;
    dictgen::GlyphRenderer renderer(font);
    const int size = 24 + static_cast<int>(rng() % 21);
    const int gap = 8 + static_cast<int>(rng() % 17);
    PageBuilder page(width, height);
    int y = 30;
    for (int r = 0; r < rowsWanted; ++r) {
        const int length = 8 + static_cast<int>(rng() % 13);
        const int x = 40 + static_cast<int>(rng() % 60);
        const int h = page.AddText(renderer, layoutpages::RandomWords(rng, 1, cjk, length), size, x, y);
        if (h == 0)
            break;
        y += h + gap;
        if (y + h > height - 30)
            break;
    }
    return page;
}

const CRawImage& Card()
{
    static CRawImage image = [] {
        std::mt19937 rng(1);
        std::vector<PageRow> rows;
        return RandomPage(rng, 1000, 630, 8).Binary(0.0, rows);
    }();
    return image;
}

const CRawImage& A4()
{
    static CRawImage image = [] {
        std::mt19937 rng(2);
        std::vector<PageRow> rows;
        return RandomPage(rng, 2480, 3508, 80).Binary(0.0, rows);
    }();
    return image;
}

const CRawImage& Input(const benchmark::State& state)
{
    return state.range(0) == 0 ? Card() : A4();
}

cv::Mat InkOf(const CRawImage& image)
{
    cv::Mat ink(image.m_nHeight, image.m_nWidth, CV_8U);
    for (int y = 0; y < image.m_nHeight; ++y)
        for (int x = 0; x < image.m_nWidth; ++x)
            ink.at<uint8_t>(y, x) = (image.Row(y)[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
    return ink;
}

void BM_Analyze(benchmark::State& state)
{
    CRawImage image = Input(state);
    size_t lines = 0;
    for (auto _ : state) {
        libIPLayout::CAutoLayout layout;
        benchmark::DoNotOptimize(layout.Analyze(image, {0, 0, image.m_nWidth - 1, image.m_nHeight - 1}, 300));
        lines = layout.m_vecLines.size();
    }
    state.counters["lines"] = static_cast<double>(lines);
}

// Our labelling with the character filter, as Analyze runs it. It and OpenCV's labelling below are figures side by
// side, not a pair: ours gives the blocks of a 1-bit image, OpenCV's writes a 32-bit label image of an 8-bit mask
// besides its stats and centroids.
void BM_LabelBlocks(benchmark::State& state)
{
    CRawImage image = Input(state);
    libIPLayout::CAutoLayout layout;
    tagRECT rect{0, 0, image.m_nWidth - 1, image.m_nHeight - 1};
    layout.PrepareCall(image.Rows(), image.m_nWidth, image.m_nHeight, rect, 300);
    for (auto _ : state) {
        layout.m_arrBlocks.Clear();
        benchmark::DoNotOptimize(layout.CalcConnectComponent1(layout.m_rcSearch, layout.m_arrBlocks));
    }
}

void BM_LabelCvLabelImage(benchmark::State& state)
{
    cv::setNumThreads(1);
    const cv::Mat ink = InkOf(Input(state));
    cv::Mat labels, stats, centroids;
    for (auto _ : state)
        benchmark::DoNotOptimize(cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8, CV_32S));
}

// The share of rows found as exactly one horizontal line with all their characters, and of rows split or merged,
// over 300 pages and 300 cards of random fonts, sizes, spacings and tilts of up to 3 degrees.
void BM_RowAccuracy(benchmark::State& state)
{
    layoutpages::RowTally total;
    for (auto _ : state) {
        std::mt19937 rng(42);
        total = {};
        for (int k = 0; k < 600; ++k) {
            const bool card = k % 2 == 1;
            PageBuilder page = card ? RandomPage(rng, 1000, 630, 8) : RandomPage(rng, 1240, 1754, 40);
            const double angle = static_cast<int>(rng() % 7) - 3;
            std::vector<PageRow> rows;
            CRawImage image = page.Binary(angle, rows);
            libIPLayout::CAutoLayout layout;
            layout.Analyze(image, {0, 0, image.m_nWidth - 1, image.m_nHeight - 1}, 300);
            const layoutpages::RowTally t = layoutpages::TallyRows(layout.m_vecLines, rows);
            total.rows += t.rows;
            total.whole += t.whole;
            total.split += t.split;
            total.merged += t.merged;
        }
    }
    state.counters["rows"] = total.rows;
    state.counters["whole"] = static_cast<double>(total.whole) / std::max(total.rows, 1);
    state.counters["split"] = static_cast<double>(total.split) / std::max(total.rows, 1);
    state.counters["merged"] = static_cast<double>(total.merged) / std::max(total.rows, 1);
}

} // namespace

BENCHMARK(BM_Analyze)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabelBlocks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabelCvLabelImage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowAccuracy)->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
