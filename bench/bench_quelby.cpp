// Character engine speed: single characters through QuelbyRecogChar, and whole 44-character MRZ lines read two
// ways on the same rendered and degraded images: our MRZ engine over the lines' known character boxes, and the
// Tesseract-based line recogniser librecog.so over the whole line. Counters: characters per second and the share
// of lines read exactly.
#include "GlyphRender.h"

#include "engine/Quelby.h"
#include "engine/Tesseract400.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

using namespace libIDCardQuelby;

namespace {

std::string EngineDir()
{
    return std::string(IDCARD_BINARY_DIR) + "/engine/";
}

const char kMrzSet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ<";

struct Glyph
{
    char32_t code = 0; // the character drawn
    dictgen::GreyImage image;
    std::vector<unsigned char*> rows;
};

// MRZ-sized glyphs (pixel sizes 20 to 36), degraded, cut at their ink boxes.
std::vector<Glyph>& Glyphs()
{
    static std::vector<Glyph> glyphs = [] {
        std::vector<Glyph> out;
        dictgen::GlyphRenderer r(dictgen::OcrBFont());
        std::mt19937 rng(77);
        for (int size = 20; size <= 36; size += 4)
            for (const char* c = kMrzSet; *c; ++c)
                for (int v = 0; v < 2; ++v) {
                    Glyph g;
                    g.code = static_cast<unsigned char>(*c);
                    if (dictgen::MakeSample(r, static_cast<unsigned char>(*c), size, rng, g.image))
                        out.push_back(std::move(g));
                }
        for (Glyph& g : out)
            for (int y = 0; y < g.image.height; ++y)
                g.rows.push_back(g.image.pixels.data() + static_cast<size_t>(y) * g.image.width);
        return out;
    }();
    return glyphs;
}

struct Line
{
    std::u32string text;
    dictgen::GreyImage image;
    std::vector<dictgen::Box> boxes;
    std::vector<unsigned char*> rows;
};

// Degraded 44-character MRZ lines with random contents (fillers frequent), at pixel size 28.
std::vector<Line>& Lines()
{
    static std::vector<Line> lines = [] {
        std::vector<Line> out;
        dictgen::GlyphRenderer r(dictgen::OcrBFont());
        std::mt19937 rng(4242);
        std::uniform_int_distribution<int> pick(0, 36 + 12);
        for (int k = 0; k < 40; ++k) {
            Line line;
            for (int i = 0; i < 44; ++i) {
                const int p = pick(rng);
                line.text.push_back(static_cast<char32_t>(p < 37 ? kMrzSet[p] : '<'));
            }
            dictgen::GreyImage clean;
            if (!r.RenderLine(line.text, 28, clean, line.boxes))
                continue;
            const dictgen::Degradation d = dictgen::RandomDegradation(rng, 28, false);
            line.image = dictgen::Degrade(clean, d, rng);
            for (dictgen::Box& b : line.boxes) {
                b.left = std::max(0, b.left - 1);
                b.top = std::max(0, b.top - 1);
                b.right = std::min(line.image.width, b.right + 1);
                b.bottom = std::min(line.image.height, b.bottom + 1);
            }
            for (int y = 0; y < line.image.height; ++y)
                line.rows.push_back(line.image.pixels.data() + static_cast<size_t>(y) * line.image.width);
            out.push_back(std::move(line));
        }
        return out;
    }();
    return lines;
}

OCR_REGION RegionOf(unsigned char** rows, int width, int height, int l, int t, int r, int b)
{
    OCR_REGION reg;
    reg.left = l;
    reg.top = t;
    reg.right = r;
    reg.bottom = b;
    reg.ppImage = rows;
    reg.nBitCount = 8;
    reg.nWidth = width;
    reg.nHeight = height;
    return reg;
}

bool StartMrzEngine(benchmark::State& state)
{
    std::string dir = EngineDir();
    if (QuelbyInit(1, 6, dir.data()) != 0) {
        state.SkipWithError("MRZ dictionary missing: build the dictgen_dicts target");
        return false;
    }
    QuelbySetParameter(1, 6, 0, 0);
    return true;
}

void BM_QuelbyRecogChar_MrzGlyph(benchmark::State& state)
{
    if (!StartMrzEngine(state))
        return;
    auto& glyphs = Glyphs();
    size_t i = 0, right = 0, total = 0;
    for (auto _ : state) {
        Glyph& g = glyphs[i++ % glyphs.size()];
        OCR_REGION reg = RegionOf(g.rows.data(), g.image.width, g.image.height, 0, 0, g.image.width, g.image.height);
        OCR_RESULT res;
        benchmark::DoNotOptimize(QuelbyRecogChar(&reg, &res));
        ++total;
        right += static_cast<char32_t>(res.wCode[0]) == g.code ? 1 : 0;
    }
    state.SetItemsProcessed(static_cast<int64_t>(total));
    state.counters["chars/s"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
    // The share of glyphs whose first candidate is the character drawn.
    state.counters["accuracy"] = total != 0 ? static_cast<double>(right) / static_cast<double>(total) : 0.0;
}
BENCHMARK(BM_QuelbyRecogChar_MrzGlyph);

// The two line readings are figures side by side, not a pair: our engine is handed the true character boxes and
// reads glyph by glyph, while the Tesseract recogniser segments the whole line itself. Their times do not compare
// the same work.
void BM_MrzLinesOnTrueBoxes(benchmark::State& state)
{
    if (!StartMrzEngine(state))
        return;
    auto& lines = Lines();
    int64_t chars = 0, exact = 0, read = 0;
    for (auto _ : state) {
        for (Line& line : lines) {
            bool same = true;
            for (size_t k = 0; k < line.boxes.size(); ++k) {
                const dictgen::Box& b = line.boxes[k];
                OCR_REGION reg =
                    RegionOf(line.rows.data(), line.image.width, line.image.height, b.left, b.top, b.right, b.bottom);
                OCR_RESULT res;
                QuelbyRecogChar(&reg, &res);
                same = same && res.wCode[0] == line.text[k];
            }
            chars += static_cast<int64_t>(line.boxes.size());
            exact += same ? 1 : 0;
            ++read;
        }
    }
    state.counters["chars/s"] = benchmark::Counter(static_cast<double>(chars), benchmark::Counter::kIsRate);
    state.counters["exact_lines"] = read ? static_cast<double>(exact) / read : 0.0;
}
BENCHMARK(BM_MrzLinesOnTrueBoxes)->Unit(benchmark::kMillisecond);

void BM_MrzLinesTesseractWholeLine(benchmark::State& state)
{
    // The project's librecog.so: beside libidcard.so in the build's library folder.
    const std::string lib = std::string(IDCARD_BINARY_DIR) + "/lib/librecog.so";
    if (std::filesystem::exists(lib))
        LineRecognizer().SetLibraryName(lib);
    std::string dir = EngineDir();
    if (QuelbyInit(4, 0, dir.data()) != 0) {
        state.SkipWithError("librecog.so did not start");
        return;
    }
    QuelbySetParameter(4, 0, 0, 0);
    auto& lines = Lines();
    int64_t chars = 0, exact = 0, read = 0;
    for (auto _ : state) {
        for (Line& line : lines) {
            OCR_REGION reg = RegionOf(line.rows.data(), line.image.width, line.image.height, 0, 0, line.image.width,
                                      line.image.height);
            QuelbyRecogRegion(&reg);
            int n = 0;
            QuelbyGetRegionResult(nullptr, &n);
            std::vector<OCR_RESULT> res(std::max(n, 1));
            QuelbyGetRegionResult(res.data(), &n);
            std::u32string text;
            for (int k = 0; k < n; ++k)
                if (res[k].wCode[0] != ' ')
                    text.push_back(res[k].wCode[0]);
            chars += static_cast<int64_t>(line.text.size());
            exact += text == line.text ? 1 : 0;
            ++read;
        }
    }
    state.counters["chars/s"] = benchmark::Counter(static_cast<double>(chars), benchmark::Counter::kIsRate);
    state.counters["exact_lines"] = read ? static_cast<double>(exact) / read : 0.0;
    QuelbyFree(4, 0);
}
BENCHMARK(BM_MrzLinesTesseractWholeLine)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
