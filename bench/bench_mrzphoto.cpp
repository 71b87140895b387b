// The MRZ read of the shared document photos as the sample host reads them by default, after start-up, one
// thread, from the encoded bytes in memory to the fields: the zone recognisers (44, 36, then 30 characters), the
// passport template, then the whole-card variant of the three-line template, each route from the photo afresh;
// the first reading whose check digits all hold is taken, else the first reading of all, read again. The time is
// per photo (the mean over the photos); BM_MrzReadPhoto_Ours/N reads photo N alone, for profiling.
// MRZ_PHOTO_DIR reads the photos of another folder (mrz.tsv lists them) instead of the shared ones.
#include "../sample/ZoneChecks.h"
#include "ZonePhotos.h"
#include "base/CommanfuncIDCard.h"
#include "controller/Process.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using zonephotos::Photo;

std::vector<Photo>& Photos()
{
    static std::vector<Photo> photos = [] {
        const char* other = std::getenv("MRZ_PHOTO_DIR");
        return zonephotos::Read(other != nullptr ? std::string(other) + "/"
                                                 : std::string(IDCARD_TESTDATA_DIR) + "/documents/");
    }();
    return photos;
}

CProcess& Engine()
{
    CProcess& engine = zonephotos::Engine();
    static const bool language = [&engine] { return engine.SetLanguage(1) == 0; }();
    (void)language;
    return engine;
}

std::vector<std::string> ZoneLines(CProcess& engine)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 64; ++i) {
        wchar_t name[300] = {}, value[300] = {};
        if (engine.GetFieldName(i, name, 300) != 0)
            break;
        engine.GetRecogResult(i, value, 300);
        const std::string field = CCommanfuncIDCard::ws2s(name);
        if (field.size() == 4 && field.rfind("MRZ", 0) == 0 && field[3] >= '1' && field[3] <= '3' && value[0] != 0)
            lines.push_back(CCommanfuncIDCard::ws2s(value));
    }
    return lines;
}

// The sample host's default route over one photo: the template number read, or a value of 0 or less.
int ReadPhoto(CProcess& engine, const Photo& p)
{
    const auto load = [&] { return zonephotos::Load(engine, p); };
    const auto taken = [&](int result) {
        wchar_t first[300] = {};
        return result > 0 && engine.GetRecogResult(0, first, 300) == 0 && first[0] != 0 ? result : -10;
    };
    const auto run = [&](int route) {
        if (!load())
            return -10;
        int page[] = {0}, wholeCard[] = {2};
        switch (route) {
        case 0: {
            const int r = engine.RecogMRZEx();
            return taken(r == idcard::kRecogNotCredible ? 1034 : r);
        }
        case 1: {
            const int r = engine.RecogTwoLines36MRZ();
            return taken(r == idcard::kRecogNotCredible ? 1036 : r);
        }
        case 2: {
            const int r = engine.RecogThreeLinesMRZ();
            return taken(r == idcard::kRecogNotCredible ? 1033 : r);
        }
        case 3:
            engine.SetIDCardID(13, page, 1);
            return taken(engine.RecogIDCard());
        default:
            engine.SetIDCardID(1033, wholeCard, 1);
            return taken(engine.RecogIDCard());
        }
    };
    int first = -1, result = -10;
    for (int route = 0; route < 5; ++route) {
        const int read = run(route);
        if (read <= 0)
            continue;
        if (first < 0) {
            first = route;
            result = read;
        }
        if (sample::ZoneChecksHold(ZoneLines(engine)))
            return read;
    }
    // The engine holds the last route's reading: the first one is read again.
    return first >= 0 && first != 4 ? run(first) : result;
}

void BM_MrzReadPhoto_Ours(benchmark::State& state)
{
    CProcess& engine = Engine();
    std::vector<Photo>& photos = Photos();
    const bool one = state.range(0) >= 0;
    if (photos.empty() || (one && state.range(0) >= static_cast<int64_t>(photos.size()))) {
        state.SkipWithError("no such photo");
        return;
    }
    int64_t read = 0, count = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < photos.size(); ++i) {
            if (one && static_cast<int64_t>(i) != state.range(0))
                continue;
            read += ReadPhoto(engine, photos[i]) > 0 ? 1 : 0;
            ++count;
        }
    }
    if (one)
        state.SetLabel(photos[static_cast<size_t>(state.range(0))].file);
    state.counters["read"] = static_cast<double>(read) / static_cast<double>(std::max<int64_t>(count, 1));
    state.counters["per_photo"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MrzReadPhoto_Ours)->Arg(-1)->DenseRange(0, 13)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
