// Reading speed of every trained dictionary: held-out degraded glyphs of each sub type read one at a time through
// QuelbyRecogChar (features, projection, two-stage template search), beside the same characters matched by OpenCV's
// brute-force nearest neighbour (cv::batchDistance) over all the dictionary's templates (features and projection
// included), the search a dictionary without clusters would need. Counters: characters per second and the share read
// right.
#include "CharSets.h"
#include "GlyphRender.h"

#include "engine/CharFeature.h"
#include "engine/DictFormat.h"
#include "engine/Quelby.h"
#include "engine/TemplateSearch.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace libIDCardQuelby;

namespace {

// Both readers start from this directory: the engine's takes the folder and sub type through
// QuelbyInit, while the brute-force one appends spec->file itself. That append adds no separator,
// so the trailing slash must stay.
std::string EngineDir()
{
    return std::string(IDCARD_BINARY_DIR) + "/engine/";
}

struct Glyph
{
    uint32_t code = 0;
    dictgen::GreyImage image;
    // Points into this glyph's own pixels, one entry per row. Moving a Glyph is how it enters the
    // set; a copy would keep pointing at the source's pixels.
    std::vector<unsigned char*> rows;
};

// 256 degraded glyphs of a dictionary, classes spread over its whole set, at odd sizes 23 to 41 the trainer does
// not render.
const std::vector<Glyph>& Glyphs(const dictgen::DictionarySpec& spec)
{
    // Keyed by the spec's address, not its contents, so both benchmarks registered with the same
    // &spec read the very same glyphs and their hit shares can be compared.
    static std::map<const dictgen::DictionarySpec*, std::vector<Glyph>> cache;
    auto it = cache.find(&spec);
    if (it != cache.end())
        return it->second;
    std::vector<Glyph>& out = cache[&spec];
    const std::vector<dictgen::CharClass> classes = dictgen::ClassesOf(spec);
    std::map<std::string, std::unique_ptr<dictgen::GlyphRenderer>> renderers;
    // The generator restarts for each dictionary, so a set does not depend on which other
    // benchmarks ran before.
    std::mt19937 rng(99);
    const int sizes[] = {23, 29, 35, 41};
    for (int k = 0; k < 256; ++k) {
        // Spreads k evenly over the class list: with 64 classes, k = 0 to 3 all give class 0, once
        // at each of the four sizes; with 512 classes, every second class is taken, once.
        const dictgen::CharClass& c = classes[static_cast<size_t>(k) * classes.size() / 256];
        auto& r = renderers[c.group->fonts[0]];
        if (!r)
            r = std::make_unique<dictgen::GlyphRenderer>(dictgen::FindFont(c.group->fonts[0]));
        Glyph g;
        g.code = c.code;
        // A character that yields no sample is dropped, so the set can hold fewer than 256 glyphs
        // and the readers wrap at its actual size.
        if (!dictgen::MakeSample(*r, c.code, sizes[k % 4], rng, g.image))
            continue;
        for (int y = 0; y < g.image.height; ++y)
            g.rows.push_back(g.image.pixels.data() + static_cast<size_t>(y) * g.image.width);
        out.push_back(std::move(g));
    }
    return out;
}

void BM_QuelbyRecogChar(benchmark::State& state, const dictgen::DictionarySpec* spec)
{
    std::string dir = EngineDir();
    if (QuelbyInit(1, spec->subType, dir.data()) != 0) {
        state.SkipWithError("dictionary missing: build the dictgen_dicts target");
        return;
    }
    QuelbySetParameter(1, spec->subType, 511, 0);
    // Fetched before the timed loop, so the rendering on first use stays out of the measurement.
    const std::vector<Glyph>& glyphs = Glyphs(*spec);
    size_t i = 0, right = 0, total = 0;
    for (auto _ : state) {
        const Glyph& g = glyphs[i++ % glyphs.size()];
        OCR_REGION reg;
        reg.left = 0;
        reg.top = 0;
        reg.right = g.image.width;
        reg.bottom = g.image.height;
        reg.ppImage = const_cast<unsigned char**>(g.rows.data());
        reg.nBitCount = 8;
        reg.nWidth = g.image.width;
        reg.nHeight = g.image.height;
        OCR_RESULT res;
        benchmark::DoNotOptimize(QuelbyRecogChar(&reg, &res));
        ++total;
        // Only the first candidate counts as a reading. The glyphs are cycled, so 384 iterations
        // over 256 glyphs weigh the first 128 twice in the share.
        right += res.wCode[0] == g.code ? 1 : 0;
    }
    // kIsRate makes the library divide the count by the elapsed time when it reports.
    state.counters["chars/s"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
    state.counters["right"] = static_cast<double>(right) / static_cast<double>(total ? total : 1);
    QuelbyFree(1, spec->subType);
}

// The same glyphs through the engine's features and projection, then cv::batchDistance (L2, nearest one) over every
// template.
void BM_OpenCvBruteForce(benchmark::State& state, const dictgen::DictionarySpec* spec)
{
    std::ifstream f(EngineDir() + spec->file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ClassifierContext ctx;
    if (bytes.empty() || DecodeDictionary(bytes.data(), bytes.size(), ctx) != 0) {
        state.SkipWithError("dictionary missing: build the dictgen_dicts target");
        return;
    }
    const int T = ctx.templateCount, M = ctx.projDimension;
    cv::Mat templates(T, M, CV_32F);
    // Templates lie one after another, M values each: with M = 64, component 3 of template 2 is at
    // 2 * 64 + 3 = 131. Converting them here keeps that cost out of the timed loop.
    for (int t = 0; t < T; ++t)
        for (int j = 0; j < M; ++j)
            templates.at<float>(t, j) = ctx.templates[static_cast<size_t>(t) * M + j];
    const std::vector<Glyph>& glyphs = Glyphs(*spec);
    size_t i = 0, right = 0, total = 0;
    std::vector<int16_t> feature;
    uint8_t q[kDictMaxComponents];
    cv::Mat query(1, M, CV_32F);
    cv::Mat dist, nearest;
    for (auto _ : state) {
        const Glyph& g = glyphs[i++ % glyphs.size()];
        ComputeCharFeature(g.image.pixels.data(), g.image.height, g.image.width, g.image.width, ctx.featureType,
                           feature);
        ProjectFeature(ctx, feature.data(), q);
        // The projection gives unsigned bytes while the templates were copied without an offset,
        // so the query is shifted to be centred on zero: 128 becomes 0 and 200 becomes 72.
        for (int j = 0; j < M; ++j)
            query.at<float>(0, j) = static_cast<float>(q[j]) - 128.0f;
        cv::batchDistance(query, templates, dist, CV_32F, nearest, cv::NORM_L2, 1);
        ++total;
        const int t = nearest.at<int>(0, 0);
        // The nearest row number is also the template number, and codes take two bytes each, so
        // template 10 has its code at byte 20. The t >= 0 test comes first, so no code is read for
        // a missing match.
        right += t >= 0 && ReadU16(ctx.codes + 2 * t) == g.code ? 1 : 0;
    }
    state.counters["chars/s"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
    state.counters["right"] = static_cast<double>(right) / static_cast<double>(total ? total : 1);
}

// OpenCV on one thread, as ours runs.
const bool kOneThread = [] {
    // Runs during static initialisation, before main starts any benchmark; the constant exists for
    // this side effect.
    cv::setNumThreads(1);
    return true;
}();

} // namespace

int main(int argc, char** argv)
{
    // Each dictionary gets a pair of benchmarks under one name suffix. They must be registered
    // before RunSpecifiedBenchmarks, and they keep the spec's address, so the specs must outlive
    // the run.
    for (const dictgen::DictionarySpec& spec : dictgen::Dictionaries()) {
        const std::string name = std::to_string(spec.subType) + "_" + spec.name;
        benchmark::RegisterBenchmark(("BM_QuelbyRecogChar_Ours/" + name).c_str(), BM_QuelbyRecogChar, &spec);
        benchmark::RegisterBenchmark(("BM_QuelbyRecogChar_OpenCV/" + name).c_str(), BM_OpenCvBruteForce, &spec);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
