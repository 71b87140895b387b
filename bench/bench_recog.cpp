// Recognition front speed: CRecog::RecogAllChar over 44-character MRZ lines of known boxes (one MRZ engine with one
// character ratio, so every box goes through the engine choice and the score), beside the engine alone reading the
// same boxes through QuelbyRecogChar. Counter: characters per second.
#include "GlyphRender.h"

#include "engine/Quelby.h"
#include "locate/Recog.h"
#include "templates/RecogUnit.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Measures how many characters per second are read from one shared set of synthetic MRZ lines,
// first through the full character recogniser and then by calling the engine directly. Lines()
// renders, degrades and boxes the set, and both benchmarks fetch it before their timed loop, so
// rendering is not timed. Each benchmark first has StartMrzEngine load the dictionary and returns
// if that fails. The engine pair 1 and 6 has to agree between the settings stored with each line,
// the load call and the parameter call.
const char kMrzSet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ<";

// Degraded OCR-B MRZ lines at pixel size 28 as recognition settings: the grey line image and its boxes.
std::vector<CRecogInfo>& Lines()
{
    // Built on the first call and kept for the whole process, from a fixed seed, so both
    // benchmarks read the same lines. The list is handed out non-const because its result vectors
    // are cleared between passes.
    static std::vector<CRecogInfo> lines = [] {
        std::vector<CRecogInfo> out;
        dictgen::GlyphRenderer r(dictgen::OcrBFont());
        std::mt19937 rng(4242);
        // There are 49 equally likely draws: 0 to 36 pick a character of kMrzSet and 37 to 48
        // become '<'. With index 36 itself the filler gets 13 of 49, about 27 %, and each other
        // character 1 of 49.
        std::uniform_int_distribution<int> pick(0, 36 + 12);
        for (int k = 0; k < 40; ++k) {
            std::u32string text;
            for (int i = 0; i < 44; ++i) {
                const int p = pick(rng);
                text.push_back(static_cast<char32_t>(p < 37 ? kMrzSet[p] : '<'));
            }
            dictgen::GreyImage clean;
            std::vector<dictgen::Box> boxes;
            // A line that fails to render is dropped, so the set may hold fewer than 40 entries.
            // The rate stays right because characters are counted from the stored boxes.
            if (!r.RenderLine(text, 28, clean, boxes))
                continue;
            const dictgen::GreyImage img = dictgen::Degrade(clean, dictgen::RandomDegradation(rng, 28, false), rng);
            CRecogInfo s;
            s.firstImage.Init(img.width, img.height, 8, 300);
            // The source pixels are packed at img.width bytes per row; copying row by row makes no
            // assumption about how the target spaces its rows.
            for (int y = 0; y < img.height; ++y)
                std::memcpy(s.firstImage.Row(y), img.pixels.data() + static_cast<size_t>(y) * img.width,
                            static_cast<size_t>(img.width));
            // Each box grows by one pixel on every side, clamped to the image: a box from 0 to 12
            // across becomes 0 to 13.
            for (const dictgen::Box& b : boxes)
                s.locateInfo.vecCharRect.push_back(tagRECT{std::max(0, b.left - 1), std::max(0, b.top - 1),
                                                           std::min(img.width, b.right + 1),
                                                           std::min(img.height, b.bottom + 1)});
            CQuelbyInfo q;
            q.quelbyMainType = 1;
            q.nQuelbySubType = 6;
            q.nRecogType = 1;
            q.nRecogImgeType = 0;
            CCharRatio ratio;
            ratio.charType = 0;
            ratio.nWHRatio = 70;
            q.vecCharRatio = {ratio};
            s.vecQuelby = {q};
            out.push_back(std::move(s));
        }
        return out;
    }();
    return lines;
}

bool StartMrzEngine(benchmark::State& state)
{
    const std::string dir = std::string(IDCARD_BINARY_DIR) + "/engine/";
    CRecog::SetEngineDirectory(std::wstring(dir.begin(), dir.end()).c_str());
    // d.data() has to pass a writable pointer, which the const dir cannot give.
    std::string d = dir;
    if (QuelbyInit(1, 6, d.data()) != 0) {
        state.SkipWithError("MRZ dictionary missing: build the dictgen_dicts target");
        return false;
    }
    return true;
}

void BM_RecogAllChar_MrzLines(benchmark::State& state)
{
    if (!StartMrzEngine(state))
        return;
    auto& lines = Lines();
    CRecog recog;
    int64_t chars = 0;
    for (auto _ : state) {
        for (CRecogInfo& s : lines) {
            // The settings outlive the pass, so the previous output is emptied to start every pass
            // from the same state.
            s.vecResult.clear();
            s.vecQuelbyIndex.clear();
            benchmark::DoNotOptimize(recog.RecogAllChar(s, true));
            chars += static_cast<int64_t>(s.locateInfo.vecCharRect.size());
        }
    }
    state.counters["chars/s"] = benchmark::Counter(static_cast<double>(chars), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RecogAllChar_MrzLines)->Unit(benchmark::kMillisecond);

void BM_EngineAlone_MrzLines(benchmark::State& state)
{
    if (!StartMrzEngine(state))
        return;
    QuelbySetParameter(1, 6, 0, 0);
    auto& lines = Lines();
    int64_t chars = 0;
    for (auto _ : state) {
        for (CRecogInfo& s : lines) {
            for (const tagRECT& b : s.locateInfo.vecCharRect) {
                OCR_REGION reg;
                reg.left = b.left;
                reg.top = b.top;
                reg.right = b.right;
                reg.bottom = b.bottom;
                // The region refers to the whole line image through its row pointers, with the box
                // in that image's coordinates; no character is cut out first.
                reg.ppImage = s.firstImage.Rows();
                reg.nBitCount = 8;
                reg.nWidth = s.firstImage.m_nWidth;
                reg.nHeight = s.firstImage.m_nHeight;
                OCR_RESULT res;
                benchmark::DoNotOptimize(QuelbyRecogChar(&reg, &res));
            }
            chars += static_cast<int64_t>(s.locateInfo.vecCharRect.size());
        }
    }
    state.counters["chars/s"] = benchmark::Counter(static_cast<double>(chars), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EngineAlone_MrzLines)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
