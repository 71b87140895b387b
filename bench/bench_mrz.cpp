// MRZ reading of the shared document photos, one thread, from encoded bytes to fields: ours through the MRZ
// recognisers of the engine (the 44, 36 and 30 character zones tried in the order of the photo's format), and beside
// it Tesseract through our librecog.so reading the same located zone, cut into the format's number of lines.
// Counters: the share of MRZ lines and the number of documents read exactly against mrz.tsv, and the time per photo.
// A third run reads the photos of passports (two lines of 44) through the passport template, as a host that asks
// for it does: request 13, load, recognise, and the zone's lines from its fields 10 and 11. A fourth reads every
// photo by the sample host's routes.
#include "ZonePhotos.h"
#include "base/CommanfuncIDCard.h"
#include "controller/Process.h"
#include "engine/Tesseract400.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using zonephotos::Engine;
using zonephotos::Load;
using zonephotos::Photo;

std::vector<Photo>& Photos()
{
    static std::vector<Photo> photos = zonephotos::Read(std::string(IDCARD_TESTDATA_DIR) + "/documents/");
    return photos;
}

int RecogniseZone(CProcess& engine, const std::string& format)
{
    return format == "TD1"   ? engine.RecogThreeLinesMRZ()
           : format == "TD2" ? engine.RecogTwoLines36MRZ()
                             : engine.RecogMRZEx();
}

// Counts are summed over the iterations; the counters give them per pass over the photos.
void Report(benchmark::State& state, int lines, int exactLines, int docs, int exactDocs)
{
    const double passes = std::max<double>(1.0, static_cast<double>(state.iterations()));
    state.counters["lines_exact_pct"] = lines > 0 ? 100.0 * exactLines / lines : 0.0;
    state.counters["documents_exact"] = exactDocs / passes;
    state.counters["documents"] = docs / passes;
    state.counters["per_photo"] =
        benchmark::Counter(static_cast<double>(docs), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

struct Tally
{
    int lines = 0, exactLines = 0, docs = 0, exactDocs = 0;
};

// Compares the fields from firstField on with the photo's lines; the document counts when the recogniser answered
// and every line is exact. With verbose, each line missed is listed with what was read.
void Score(CProcess& engine, const Photo& p, bool loaded, bool answered, int firstField, bool verbose, Tally& t)
{
    bool all = loaded && answered;
    for (size_t i = 0; i < p.lines.size(); ++i) {
        wchar_t buf[128] = {};
        const bool read = loaded && engine.GetRecogResult(firstField + static_cast<int>(i), buf, 128) == 0;
        const bool hit = read && CCommanfuncIDCard::ws2s(buf) == p.lines[i];
        if (verbose && !hit)
            std::fprintf(stderr, "%s line %zu: %s\n", p.file.c_str(), i + 1,
                         read ? CCommanfuncIDCard::ws2s(buf).c_str() : "(none)");
        ++t.lines;
        t.exactLines += hit ? 1 : 0;
        all = all && hit;
    }
    ++t.docs;
    t.exactDocs += all ? 1 : 0;
}

// MRZ_BENCH_VERBOSE lists the lines missed on every pass.
bool Verbose()
{
    return std::getenv("MRZ_BENCH_VERBOSE") != nullptr;
}

void BM_OursMrz(benchmark::State& state)
{
    CProcess& engine = Engine();
    const bool verbose = Verbose();
    Tally t;
    for (auto _ : state) {
        for (Photo& p : Photos()) {
            const bool loaded = Load(engine, p);
            if (verbose && !loaded)
                std::fprintf(stderr, "%s: not loaded\n", p.file.c_str());
            Score(engine, p, loaded, loaded && RecogniseZone(engine, p.format) > 0, 0, verbose, t);
        }
    }
    Report(state, t.lines, t.exactLines, t.docs, t.exactDocs);
}
BENCHMARK(BM_OursMrz)->Unit(benchmark::kMillisecond);

void BM_OursPassportTemplate(benchmark::State& state)
{
    CProcess engine;
    const std::wstring dir = CCommanfuncIDCard::s2ws(std::string(IDCARD_BINARY_DIR) + "/engine/");
    int sub[] = {0};
    if (engine.InitIDCard(nullptr, 1, dir.c_str()) != 0 || engine.SetIDCardID(13, sub, 1) != 0) {
        state.SkipWithError("the engine did not start");
        return;
    }
    const bool verbose = Verbose();
    Tally t;
    for (auto _ : state) {
        for (Photo& p : Photos()) {
            if (p.format != "TD3")
                continue;
            const bool loaded = Load(engine, p);
            Score(engine, p, loaded, loaded && engine.RecogIDCard() > 0, 10, verbose, t);
        }
    }
    Report(state, t.lines, t.exactLines, t.docs, t.exactDocs);
}
BENCHMARK(BM_OursPassportTemplate)->Unit(benchmark::kMillisecond);

// The photos read as the sample host reads them, not told the format: the zone recognisers (44, 36, then 30
// characters), then the passport template, then the whole-card variant of the three-line template, each route from
// the photo afresh; the first route whose first zone field holds text gives the reading.
void BM_OursSampleHostRoutes(benchmark::State& state)
{
    CProcess& engine = Engine();
    const bool verbose = Verbose();
    int page[] = {0}, wholeCard[] = {2};
    Tally t;
    for (auto _ : state) {
        for (Photo& p : Photos()) {
            bool loaded = false, answered = false;
            int firstField = 0;
            const auto taken = [&](int result, int field) {
                wchar_t buf[128] = {};
                answered = result > 0 && engine.GetRecogResult(field, buf, 128) == 0 && buf[0] != 0;
                firstField = field;
                return answered;
            };
            const auto route = [&](int which) {
                loaded = Load(engine, p);
                if (!loaded)
                    return false;
                switch (which) {
                case 0:
                    return taken(engine.RecogMRZEx(), 0);
                case 1:
                    return taken(engine.RecogTwoLines36MRZ(), 0);
                case 2:
                    return taken(engine.RecogThreeLinesMRZ(), 0);
                case 3:
                    return engine.SetIDCardID(13, page, 1) == 0 && taken(engine.RecogIDCard(), 10);
                default:
                    return engine.SetIDCardID(1033, wholeCard, 1) == 0 && taken(engine.RecogIDCard(), 0);
                }
            };
            for (int which = 0; which < 5 && !route(which); ++which) {
            }
            Score(engine, p, loaded, answered, firstField, verbose, t);
        }
    }
    Report(state, t.lines, t.exactLines, t.docs, t.exactDocs);
}
BENCHMARK(BM_OursSampleHostRoutes)->Unit(benchmark::kMillisecond);

// Tesseract reads the zone our line search located, cut into equal bands, one per MRZ line.
void BM_TesseractOnLocatedZone(benchmark::State& state)
{
    CProcess& engine = Engine();
    libIDCardQuelby::CTesseract400 tesseract;
    tesseract.SetLibraryName(IDCARD_BINARY_DIR "/lib/librecog.so");
    if (tesseract.Init("", 0, 0) != 0) {
        state.SkipWithError("librecog.so did not start");
        return;
    }
    int lines = 0, exactLines = 0, docs = 0, exactDocs = 0;
    for (auto _ : state) {
        for (Photo& p : Photos()) {
            const bool located =
                Load(engine, p) && RecogniseZone(engine, p.format) > 0 && !engine.RecogImages().empty();
            bool all = located;
            CRawImage zone;
            if (located) {
                zone = engine.RecogImages()[0].dstImage;
                if (zone.m_nBitCount == 24)
                    zone.TrueColorToGray(nullptr, 0);
            }
            const int n = static_cast<int>(p.lines.size());
            for (int i = 0; i < n; ++i) {
                std::string text;
                if (located && zone.m_nBitCount == 8) {
                    OCR_REGION region;
                    region.left = 0;
                    region.right = zone.m_nWidth;
                    region.top = zone.m_nHeight * i / n;
                    region.bottom = zone.m_nHeight * (i + 1) / n;
                    region.ppImage = zone.Rows();
                    region.nWidth = zone.m_nWidth;
                    region.nHeight = zone.m_nHeight;
                    std::vector<OCR_RESULT> results;
                    if (tesseract.RecogSingleLine(region, 0, results) == 0)
                        for (const OCR_RESULT& r : results)
                            if (r.wCode[0] != L' ')
                                text += static_cast<char>(r.wCode[0]);
                }
                const bool hit = text == p.lines[static_cast<size_t>(i)];
                ++lines;
                exactLines += hit ? 1 : 0;
                all = all && hit;
            }
            ++docs;
            exactDocs += all ? 1 : 0;
        }
    }
    tesseract.Free();
    Report(state, lines, exactLines, docs, exactDocs);
}
BENCHMARK(BM_TesseractOnLocatedZone)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
