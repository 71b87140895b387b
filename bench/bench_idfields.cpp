// Name and address fields of the Chinese identity card read from renders: names drawn from the frequency lists and
// addresses from the generated province tree, drawn in WenQuanYi Micro Hei at 28 to 40 pixels, degraded (blur,
// noise, contrast, JPEG) and read box by box with the general engine. Counters: fields exact before and after the
// name and address checks, and fields read right that the checks spoil. One thread.
#include "GlyphRender.h"

#include "base/CommanfuncIDCard.h"
#include "locate/Recog.h"
#include "postprocess/Address.h"
#include "postprocess/NameCH.h"

#include "CheckerFields.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using checkerbench::FieldOf;
using checkerbench::TextOf;

// The characters of one rendered field in reading order. A reading that stops early may hold some
// of them, so chars counts only when ok is true.
struct Reading
{
    std::vector<OCR_RESULT> chars;
    bool ok = false;
};

std::string EngineDir()
{
    // The closing slash is needed, as file names are appended to this path directly.
    return std::string(IDCARD_BINARY_DIR) + "/engine/";
}

// Renders text, degrades it and reads every character box with the general engine.
Reading Read(dictgen::GlyphRenderer& font, const std::wstring& text, std::mt19937& rng)
{
    Reading r;
    std::uniform_int_distribution<int> size(28, 40);
    const int px = size(rng);
    dictgen::GreyImage line;
    std::vector<dictgen::Box> boxes;
    // Each wchar_t becomes one code point, which holds for characters that fit a single wchar_t.
    const std::u32string t(text.begin(), text.end());
    if (!font.RenderLine(t, px, line, boxes))
        return r;
    // The degradation is drawn for the same pixel size the line was rendered at, from the caller's
    // generator, so each field also advances the sequence that later fields depend on.
    const dictgen::Degradation d = dictgen::RandomDegradation(rng, px, false);
    const dictgen::GreyImage g = dictgen::Degrade(line, d, rng);
    CRawImage image;
    if (image.Init(g.width, g.height, 8, 300) != 1)
        return r;
    for (int y = 0; y < g.height; ++y)
        std::memcpy(image.Row(y), g.pixels.data() + static_cast<size_t>(y) * g.width, static_cast<size_t>(g.width));
    CRecog recog;
    for (const dictgen::Box& b : boxes) {
        OCR_RESULT c{};
        const tagRECT box{b.left, b.top, b.right, b.bottom};
        // Zero means success here, while Init above reports it with 1. One failed box gives up the
        // whole field, so a shortened text is never scored as a misreading.
        if (recog.RecogCharEx(&image, c, box) != 0)
            return r;
        r.chars.push_back(c);
    }
    r.ok = true;
    return r;
}

// Scores over the fields that were read through; failed readings do not enter total. Spoilt fields
// are counted apart because the two exact rates show only the net effect: with 240 exact before,
// 270 after and 6 spoilt, the checks repaired 36.
struct Tally
{
    double total = 0, rawExact = 0, checkedExact = 0, spoilt = 0;
    void Add(const std::wstring& truth, const std::wstring& raw, const std::wstring& checked)
    {
        ++total;
        rawExact += raw == truth;
        checkedExact += checked == truth;
        spoilt += raw == truth && checked != truth;
    }
    void Report(benchmark::State& state, const std::string& what) const
    {
        state.counters[what + "_raw_pct"] = 100.0 * rawExact / total;
        state.counters[what + "_checked_pct"] = 100.0 * checkedExact / total;
        state.counters[what + "_spoilt_pct"] = 100.0 * spoilt / total;
    }
};

void BM_IdCardFields(benchmark::State& state)
{
    const std::string dir = EngineDir();
    // Must come before the first Read, whose CRecog is given no directory of its own.
    CRecog::SetEngineDirectory(CCommanfuncIDCard::s2ws(dir).c_str());
    dictgen::GlyphRenderer font(dictgen::FindFont("wqy-microhei.ttc"));
    if (!font.ok()) {
        state.SkipWithError("WenQuanYi Micro Hei missing");
        return;
    }
    const CStdStr<wchar_t> wdir(CCommanfuncIDCard::s2ws(dir).c_str());
    CFieldDictionaries dics;
    CAddress address;
    if (!address.EnsureTree(dics, wdir + L"ProvName.txt")) {
        state.SkipWithError("ProvName.txt missing");
        return;
    }
    // Flattens the tree into province, city and county names joined without separators. A
    // second-level entry with no third level adds no path.
    std::vector<std::wstring> paths;
    for (const CGroupAddress& p : address.Tree().provinces)
        for (const CSecondAddress& c : p.vecSecond)
            for (const CThirdAddress& k : c.vecThird)
                paths.push_back(std::wstring(p.name.begin(), p.name.end()) +
                                std::wstring(c.name.begin(), c.name.end()) +
                                std::wstring(k.name.begin(), k.name.end()));
    Tally names, addresses;
    for (auto _ : state) {
        // The argument serves as both field count and seed, and reseeding with the tallies cleared
        // makes each iteration repeat the same draws and the report cover one pass.
        std::mt19937 rng(static_cast<unsigned>(state.range(0)));
        names = Tally();
        addresses = Tally();
        for (int n = 0; n < state.range(0); ++n) {
            // Takes one of the first 60 surnames and one or two of the first 300 given-name
            // characters, so names are two or three characters long.
            std::wstring name(1, static_cast<wchar_t>(charfreq::kSurnameList[rng() % 60]));
            const int given = 1 + static_cast<int>(rng() % 2);
            for (int k = 0; k < given; ++k)
                name += static_cast<wchar_t>(charfreq::kGivenNameList[rng() % 300]);
            Reading r = Read(font, name, rng);
            if (r.ok) {
                // The check works on f, while the raw text is taken from r.chars, so both versions
                // can be scored against the truth.
                COutPutResult f = FieldOf(r.chars);
                CNameCH().CheckName(f, true);
                names.Add(name, TextOf(r.chars), TextOf(f));
            }
            const std::wstring addr =
                paths[rng() % paths.size()] + L"人民路" + std::to_wstring(1 + rng() % 200) + L"号";
            r = Read(font, addr, rng);
            if (r.ok) {
                COutPutResult f = FieldOf(r.chars);
                address.CheckAddress(f, wdir + L"ProvName.txt", wdir + L"Special.txt", dics);
                addresses.Add(addr, TextOf(r.chars), TextOf(f));
            }
        }
    }
    names.Report(state, "name");
    addresses.Report(state, "address");
}
// A single pass over 300 names and 300 addresses; its time includes rendering and degrading as
// well as recognition and checks.
BENCHMARK(BM_IdCardFields)->Arg(300)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
