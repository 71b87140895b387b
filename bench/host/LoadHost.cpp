// load_host [library] [engine-directory] [photo]: what a host pays for the engine, step by step. Loads the library
// with dlopen (the binary links nothing of ours, so the library's own start is what is measured), then starts the
// engine, loads a photo and reads its machine-readable zone twice. After each step it prints the process's
// resident memory (VmRSS) and the step's wall time; the first reading beside the second shows what the first
// recognition still loads.
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

long ResidentKiB()
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof(line), status) != nullptr)
        if (std::strncmp(line, "VmRSS:", 6) == 0) {
            kib = std::strtol(line + 6, nullptr, 10);
            break;
        }
    std::fclose(status);
    return kib;
}

std::wstring Wide(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

using Clock = std::chrono::steady_clock;

void Report(const char* step, Clock::time_point start, int code)
{
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::printf("%-22s rss %8.1f MB  time %8.2f ms  code %d\n", step, ResidentKiB() / 1024.0, ms, code);
    std::fflush(stdout);
}

template <typename F> F Symbol(void* library, const char* name)
{
    void* p = dlsym(library, name);
    if (p == nullptr) {
        std::fprintf(stderr, "load_host: no %s\n", name);
        std::exit(1);
    }
    return reinterpret_cast<F>(p);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string library = argc > 1 ? argv[1] : LOAD_HOST_LIBRARY;
    const std::string engine = argc > 2 ? argv[2] : LOAD_HOST_ENGINE;
    const std::string photo = argc > 3 ? argv[3] : LOAD_HOST_PHOTO;

    Report("host", Clock::now(), 0);
    Clock::time_point start = Clock::now();
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "load_host: %s\n", dlerror());
        return 1;
    }
    Report("library loaded", start, 0);

    const auto init = Symbol<int (*)(const wchar_t*, int, const wchar_t*)>(handle, "InitIDCard");
    const auto load = Symbol<int (*)(const wchar_t*, int)>(handle, "LoadImageToMemory");
    const auto readZone = Symbol<int (*)()>(handle, "RecogMRZEx");
    const auto freeEngine = Symbol<void (*)()>(handle, "FreeIDCard");

    start = Clock::now();
    Report("engine started", start, init(L"", 1, Wide(engine + "/").c_str()));
    for (const char* step : {"first recognition", "second recognition"}) {
        start = Clock::now();
        const int loaded = load(Wide(photo).c_str(), 1);
        Report(step, start, loaded != 0 ? loaded : readZone());
    }
    freeEngine();
    dlclose(handle);
    return 0;
}
