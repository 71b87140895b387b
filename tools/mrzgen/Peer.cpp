// mrzpeer: the zones of a generated folder read by Tesseract through librecog.so, for comparison with the engine.
//
//   mrzpeer DIR [librecog.so] [--list]
//
// For every photo of DIR/truth.tsv it rectifies the truth's zone quad (the zone as a person locates it), cuts it into
// the zone's lines, reads each with librecog.so's English line recogniser and keeps the MRZ characters of the answer
// (A-Z, 0-9 and '<', lower case raised). Prints lines and documents read exactly and the mean time per photo after
// the recogniser's start (load, rectification and reading), overall and per kind. librecog.so is taken from the
// build's lib folder beside bin when not given. --list prints every line read beside its truth.
#include "RecogApi.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Entry
{
    std::vector<std::string> lines;
    std::string kind;
    std::vector<float> zone;
};

std::map<std::string, Entry> LoadTruth(const std::string& path)
{
    std::map<std::string, Entry> truth;
    std::ifstream in(path);
    std::string row;
    std::getline(in, row); // header
    while (std::getline(in, row)) {
        std::stringstream cells(row);
        std::string file, field, value;
        if (!std::getline(cells, file, '\t') || !std::getline(cells, field, '\t'))
            continue;
        std::getline(cells, value);
        Entry& e = truth[file];
        if (field.size() == 4 && field.compare(0, 3, "MRZ") == 0)
            e.lines.push_back(value);
        else if (field == "kind")
            e.kind = value;
        else if (field == "zone") {
            std::stringstream numbers(value);
            float v = 0;
            while (numbers >> v)
                e.zone.push_back(v);
        }
    }
    return truth;
}

std::string DefaultLibrary()
{
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string();
    dir = dir.substr(0, dir.find_last_of('/'));
    return dir + "/../lib/librecog.so";
}

// The MRZ characters of a recogniser's answer: letters raised, '<' kept, everything else dropped.
std::string MrzText(const RECOG_HANDLE* h)
{
    std::string text;
    for (int i = 0; i < h->nCount; ++i) {
        uint16_t c = h->pCodes[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<uint16_t>(c - 'a' + 'A');
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '<')
            text += static_cast<char>(c);
    }
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: mrzpeer DIR [librecog.so]\n");
        return 1;
    }
    std::vector<std::string> args;
    bool listing = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--list")
            listing = true;
        else
            args.emplace_back(argv[i]);
    }
    if (args.empty()) {
        std::fprintf(stderr, "usage: mrzpeer DIR [librecog.so] [--list]\n");
        return 1;
    }
    const std::string dir = args[0];
    const std::string library = args.size() > 1 ? args[1] : DefaultLibrary();
    void* handle = dlopen(library.c_str(), RTLD_NOW);
    if (handle == nullptr) {
        std::fprintf(stderr, "mrzpeer: cannot open %s\n", library.c_str());
        return 1;
    }
    const auto init = reinterpret_cast<InitRecogFn>(dlsym(handle, "InitRecog"));
    const auto recog = reinterpret_cast<TextLineRecogFn>(dlsym(handle, "TextLineRecog"));
    const auto release = reinterpret_cast<ReleaseRecogFn>(dlsym(handle, "ReleaseRecog"));
    RECOG_HANDLE* slot = nullptr;
    if (init == nullptr || recog == nullptr || release == nullptr || init(&slot, RECOG_LANGUAGE_LATIN, "") != 1) {
        std::fprintf(stderr, "mrzpeer: the recogniser of %s does not start\n", library.c_str());
        return 1;
    }
    const std::map<std::string, Entry> truth = LoadTruth(dir + "/truth.tsv");
    struct Tally
    {
        int lines = 0, linesOk = 0, docs = 0, docsOk = 0;
        double ms = 0;
    };
    std::map<std::string, Tally> tallies;
    for (const auto& [file, e] : truth) {
        if (e.zone.size() != 8 || e.lines.empty())
            continue;
        const auto start = std::chrono::steady_clock::now();
        const cv::Mat grey = cv::imread(dir + "/" + file, cv::IMREAD_GRAYSCALE);
        if (grey.empty())
            continue;
        // The quad rectified at 22 pixels a character, its height kept in proportion, with half a character of
        // paper around it; each line a band of the height's share, widened by a third of a line either way.
        const int rows = static_cast<int>(e.lines.size()), columns = static_cast<int>(e.lines[0].size());
        const std::array<cv::Point2f, 4> quad = {cv::Point2f(e.zone[0], e.zone[1]), cv::Point2f(e.zone[2], e.zone[3]),
                                                 cv::Point2f(e.zone[4], e.zone[5]), cv::Point2f(e.zone[6], e.zone[7])};
        const double quadWidth = (cv::norm(quad[1] - quad[0]) + cv::norm(quad[3] - quad[2])) / 2;
        const double quadHeight = (cv::norm(quad[2] - quad[0]) + cv::norm(quad[3] - quad[1])) / 2;
        const float width = static_cast<float>(columns * 22);
        const float height = static_cast<float>(width * quadHeight / std::max(1.0, quadWidth));
        const float pad = 11;
        const std::vector<cv::Point2f> from(quad.begin(), quad.end());
        const std::vector<cv::Point2f> to = {
            {pad, pad}, {pad + width, pad}, {pad, pad + height}, {pad + width, pad + height}};
        cv::Mat flat;
        cv::warpPerspective(grey, flat, cv::getPerspectiveTransform(from, to),
                            cv::Size(static_cast<int>(width + 2 * pad), static_cast<int>(height + 2 * pad)),
                            cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        const double band = height / rows;
        bool all = true;
        int ok = 0;
        for (int r = 0; r < rows; ++r) {
            const int top = std::max(0, static_cast<int>(pad + r * band - band / 3));
            const int bottom = std::min(flat.rows, static_cast<int>(pad + (r + 1) * band + band / 3));
            cv::Mat line = flat(cv::Rect(0, top, flat.cols, bottom - top)).clone();
            std::string text;
            if (recog(line.data, line.cols, line.rows, &slot, RECOG_LANGUAGE_LATIN) == 1)
                text = MrzText(slot);
            const bool hit = text == e.lines[static_cast<size_t>(r)];
            if (listing)
                std::printf("%s\t%s\t%s\t%s\n", file.c_str(), hit ? "ok" : "miss", text.c_str(),
                            e.lines[static_cast<size_t>(r)].c_str());
            ok += hit ? 1 : 0;
            all = all && hit;
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        for (const std::string& key : {std::string("all"), "kind " + e.kind}) {
            Tally& t = tallies[key];
            t.lines += rows;
            t.linesOk += ok;
            t.docs += 1;
            t.docsOk += all ? 1 : 0;
            t.ms += ms;
        }
    }
    release(slot, RECOG_LANGUAGE_LATIN);
    for (const auto& [key, t] : tallies)
        std::printf("%-12s lines %d/%d (%.1f%%)  documents %d/%d (%.1f%%)  %.0f ms per photo\n", key.c_str(), t.linesOk,
                    t.lines, 100.0 * t.linesOk / std::max(1, t.lines), t.docsOk, t.docs,
                    100.0 * t.docsOk / std::max(1, t.docs), t.ms / std::max(1, t.docs));
    return tallies.empty() ? 2 : 0;
}
