// Chinese address check: a 30-character address against the generated province tree of the engine directory,
// beside the reference scan that aligns the text with every province-city-county path of the tree by the general
// maximum match; and, as counters, how many addresses with one or two misread characters (the right one among
// candidates 2 to 5, anywhere in the division names) come back exact, and how many clean addresses are changed.
#include "postprocess/Address.h"
#include "align/TextMatch.h"

#include "CheckerFields.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

namespace {

using checkerbench::FieldOf;
using checkerbench::TextOf;

// Finds the directory from the running executable, not the working directory, by cutting two path
// components and adding the engine folder: /b/bench/bench_address becomes /b/bench, then /b, then
// /b/engine/. The engine folder must therefore sit beside the executable's own folder. The
// trailing slash matters, because callers append bare file names. When the link can't be read, the
// string stays empty and the result is /engine/.
CStdStr<wchar_t> EngineDir()
{
    char buf[4096];
    // readlink writes no terminating zero, so the string below is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    std::string exe = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
    exe = exe.substr(0, exe.find_last_of('/'));
    exe = exe.substr(0, exe.find_last_of('/')) + "/engine/";
    return CStdStr<wchar_t>(std::wstring(exe.begin(), exe.end()));
}

// Lays the text out as one row of recognised characters, 30 pixels wide at a pitch of 40:
// character 2 spans 80 to 110, leaving gaps of 10.
std::vector<OCR_RESULT> Chars(const std::wstring& text)
{
    std::vector<OCR_RESULT> out;
    for (size_t i = 0; i < text.size(); ++i) {
        OCR_RESULT c{};
        c.left = static_cast<int>(i) * 40;
        c.right = c.left + 30;
        c.top = 10;
        c.bottom = 50;
        for (int k = 0; k < kQuelbyCandidates; ++k) {
            // The true character leads at distance 100. Slots 1 to 3 hold the same filler
            // character and later slots the empty code, all at 400, so a clean address carries no
            // useful alternatives.
            c.wCode[k] = k == 0 ? static_cast<uint16_t>(text[i]) : (k < 4 ? 0x4E01 : kQuelbyEmptyCode);
            c.wDistance[k] = static_cast<uint16_t>(k == 0 ? 100 : 400);
        }
        out.push_back(c);
    }
    return out;
}

struct Path
{
    std::wstring province, city, county;
};

// Flattens the tree into one entry per county. A province without cities, or a city without
// counties, contributes nothing.
std::vector<Path> Paths(const CProvinceTree& tree)
{
    std::vector<Path> out;
    for (const CGroupAddress& p : tree.provinces)
        for (const CSecondAddress& c : p.vecSecond)
            for (const CThirdAddress& k : c.vecThird)
                out.push_back({std::wstring(p.name.begin(), p.name.end()), std::wstring(c.name.begin(), c.name.end()),
                               std::wstring(k.name.begin(), k.name.end())});
    return out;
}

const wchar_t* kAddress = L"广东省深圳市南山区粤海街道科技园南区高新南一道18号楼1单元";

void BM_CheckAddress(benchmark::State& state)
{
    const CStdStr<wchar_t> dir = EngineDir();
    CFieldDictionaries dics;
    CAddress a;
    const std::vector<OCR_RESULT> chars = Chars(kAddress);
    for (auto _ : state) {
        // CheckAddress corrects the field in place, so each iteration needs a fresh one; building
        // it is part of the measured time.
        COutPutResult f = FieldOf(chars);
        benchmark::DoNotOptimize(a.CheckAddress(f, dir + L"ProvName.txt", dir + L"Special.txt", dics));
    }
    state.counters["chars"] = static_cast<double>(chars.size());
}
BENCHMARK(BM_CheckAddress)->Unit(benchmark::kMicrosecond);

// Reference: the best of every path by one alignment of the whole text.
void BM_ReferenceScan(benchmark::State& state)
{
    const CStdStr<wchar_t> dir = EngineDir();
    CFieldDictionaries dics;
    CAddress a;
    // The tree must be loaded before Tree() is read. Loading and flattening stay outside the timed
    // loop, which measures alignment alone.
    a.EnsureTree(dics, dir + L"ProvName.txt");
    std::vector<std::vector<wchar_t>> paths;
    for (const Path& p : Paths(a.Tree())) {
        const std::wstring s = p.province + p.city + p.county;
        paths.emplace_back(s.begin(), s.end());
    }
    const std::wstring text = kAddress;
    const std::vector<wchar_t> t(text.begin(), text.end());
    for (auto _ : state) {
        int best = 0;
        for (const std::vector<wchar_t>& p : paths) {
            std::vector<CMatch> m;
            best = std::max(best, CTextMatch().MatchChars(t, 0, p, m));
        }
        benchmark::DoNotOptimize(best);
    }
    state.counters["paths"] = static_cast<double>(paths.size());
}
BENCHMARK(BM_ReferenceScan)->Unit(benchmark::kMicrosecond);

// Repair rate over misread addresses and changes to clean ones.
void BM_RepairRate(benchmark::State& state)
{
    const CStdStr<wchar_t> dir = EngineDir();
    CFieldDictionaries dics;
    CAddress a;
    a.EnsureTree(dics, dir + L"ProvName.txt");
    const std::vector<Path> paths = Paths(a.Tree());
    // An empty list would make the modulo below divide by zero.
    if (paths.empty()) {
        state.SkipWithError("no address tree in the engine directory");
        return;
    }
    const std::wstring wrong = L"丁丂七丈三上下不与丐丑专且丕世丘";
    double exact = 0, spoilt = 0, total = 0;
    for (auto _ : state) {
        // Reseeding and clearing the totals in each iteration makes every pass draw the same 500
        // addresses, so the rates are repeatable.
        std::mt19937 rng(5);
        exact = spoilt = total = 0;
        for (int n = 0; n < 500; ++n) {
            const Path& p = paths[rng() % paths.size()];
            const std::wstring head = p.province + p.city + p.county;
            const std::wstring address = head + L"人民路8号";
            COutPutResult clean = FieldOf(Chars(address));
            a.CheckAddress(clean, dir + L"ProvName.txt", dir + L"Special.txt", dics);
            if (TextOf(clean) != address)
                ++spoilt;
            std::vector<OCR_RESULT> chars = Chars(address);
            const int misreads = 1 + static_cast<int>(rng() % 2);
            for (int k = 0; k < misreads; ++k) {
                // The index stays within the division names, so the street part is never misread.
                OCR_RESULT& c = chars[rng() % head.size()];
                // The true character must be copied to slot 1 to 4 before slot 0 is overwritten.
                // Distances stay as they were: the wrong character inherits 100 and the true one
                // gets 400.
                c.wCode[1 + rng() % 4] = c.wCode[0];
                c.wCode[0] = wrong[rng() % wrong.size()];
            }
            COutPutResult f = FieldOf(chars);
            a.CheckAddress(f, dir + L"ProvName.txt", dir + L"Special.txt", dics);
            if (TextOf(f) == address)
                ++exact;
            ++total;
        }
    }
    state.counters["exact_pct"] = 100.0 * exact / total;
    state.counters["clean_spoilt_pct"] = 100.0 * spoilt / total;
}
// One iteration is enough, since the counters are the result and further passes would repeat the
// same draws.
BENCHMARK(BM_RepairRate)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
