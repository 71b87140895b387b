// Photo loads through the engine: LoadImageToMemory of each shared JPEG photo, request after request, against
// TurboJPEG reading the same file whole (its size first, then one read into a fresh buffer, as the engine does) and
// decoding it into blue-green-red rows of a reused buffer (one thread). Argument: the photo's index in name order;
// the photo's name is the benchmark's label.
#include "base/CommanfuncIDCard.h"
#include "controller/Process.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The list is built on the first call and then kept. Sorting matters because directory_iterator
// gives no fixed order, and an index must mean the same photo in both benchmarks. A missing
// directory gives an empty list, and only the exact extension ".jpg" is taken.
const std::vector<std::string>& Photos()
{
    static const std::vector<std::string> photos = [] {
        std::vector<std::string> out;
        const std::string dir = std::string(IDCARD_TESTDATA_DIR) + "/documents";
        if (std::filesystem::is_directory(dir))
            for (const auto& entry : std::filesystem::directory_iterator(dir))
                if (entry.path().extension() == ".jpg")
                    out.push_back(entry.path().string());
        std::sort(out.begin(), out.end());
        return out;
    }();
    return photos;
}

// The engine is started once, on the first call, and shared by every later one. A failed start is
// remembered in ready, so later calls return nullptr without trying again.
CProcess* Engine()
{
    static CProcess engine;
    static const bool ready = [] {
        const std::wstring dir = CCommanfuncIDCard::s2ws(std::string(IDCARD_BINARY_DIR) + "/engine/");
        return engine.InitIDCard(nullptr, 1, dir.c_str()) == 0;
    }();
    return ready ? &engine : nullptr;
}

// Turns the benchmark's argument into a path. On false the state is already marked as skipped, and
// the caller must return without entering its timing loop.
bool Photo(benchmark::State& state, std::string& path)
{
    const size_t i = static_cast<size_t>(state.range(0));
    if (i >= Photos().size()) {
        state.SkipWithError("no such shared photo");
        return false;
    }
    path = Photos()[i];
    state.SetLabel(std::filesystem::path(path).filename().string());
    return true;
}

void BM_LoadPhoto_Ours(benchmark::State& state)
{
    std::string path;
    if (!Photo(state, path))
        return;
    // Fetched before the loop, so the one-time start of the engine is not timed.
    CProcess* engine = Engine();
    if (engine == nullptr) {
        state.SkipWithError("engine directory missing: build the whole project first");
        return;
    }
    const std::wstring wide = CCommanfuncIDCard::s2ws(path);
    for (auto _ : state) {
        if (engine->LoadImageToMemory(wide.c_str(), 1) != 0) {
            // SkipWithError does not leave a range-based loop by itself, hence the break after it.
            state.SkipWithError("LoadImageToMemory failed");
            break;
        }
    }
}

// The whole file in one read: the size from the end of the file, then the bytes.
bool ReadFile(const std::string& path, std::vector<unsigned char>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    // A failed seek gives -1 here, so the single test length > 0 below turns away a failed seek, a
    // failed ftell and an empty file.
    const long length = ok ? std::ftell(file) : -1;
    ok = length > 0 && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        bytes.resize(static_cast<size_t>(length));
        // A short read counts as failure, though bytes has then already been resized.
        ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    std::fclose(file);
    return ok;
}

void BM_LoadPhoto_TurboJPEG(benchmark::State& state)
{
    std::string path;
    if (!Photo(state, path))
        return;
    tjhandle handle = tjInitDecompress();
    std::vector<unsigned char> bgr;
    for (auto _ : state) {
        // Declared inside the loop so that each pass pays for a fresh file buffer, while bgr
        // outside keeps its memory between passes.
        std::vector<unsigned char> bytes;
        if (!ReadFile(path, bytes)) {
            state.SkipWithError("cannot read the photo");
            break;
        }
        int width = 0, height = 0, subsampling = 0, colorspace = 0;
        // The header is read first because the row length and the size of bgr depend on the
        // photo's dimensions.
        if (tjDecompressHeader3(handle, bytes.data(), static_cast<unsigned long>(bytes.size()), &width, &height,
                                &subsampling, &colorspace) != 0) {
            state.SkipWithError("not a JPEG");
            break;
        }
        // Rounds each row of 3-byte pixels up to a multiple of 4: width 5 gives 15 bytes and a
        // pitch of 16, width 4 stays at 12. The buffer size and tjDecompress2 must use the same
        // pitch.
        const int pitch = (width * 3 + 3) / 4 * 4;
        bgr.resize(static_cast<size_t>(pitch) * static_cast<size_t>(height));
        if (tjDecompress2(handle, bytes.data(), static_cast<unsigned long>(bytes.size()), bgr.data(), width, pitch,
                          height, TJPF_BGR, 0) != 0) {
            state.SkipWithError("tjDecompress2 failed");
            break;
        }
        benchmark::DoNotOptimize(bgr.data());
    }
    // Errors inside the loop break rather than return, so the handle is released on those paths
    // too.
    tjDestroy(handle);
}

// Runs while the benchmarks are registered, before main, so the photo folder is listed then. With
// no photos, index 0 is still registered; Photo then reports the error instead of state.range(0)
// being read without an argument.
void PhotoArguments(benchmark::internal::Benchmark* b)
{
    for (size_t i = 0; i < std::max<size_t>(Photos().size(), 1); ++i)
        b->Arg(static_cast<int64_t>(i));
}

BENCHMARK(BM_LoadPhoto_Ours)->Apply(PhotoArguments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPhoto_TurboJPEG)->Apply(PhotoArguments)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
