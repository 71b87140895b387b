// dicteval: top-1 accuracy of a trained dictionary on held-out glyphs, read through QuelbyRecogChar from an
// engine directory.
//
//   dicteval --dict NAME --engine DIR/ [--seed S] [--threads N] [--filter F] [--small-captures N]
//
// Samples are drawn as the trainer draws them (the same fonts and degradations: contrast, rotation, blur, noise,
// JPEG, binarisation), at odd pixel sizes 17, 17 + 2·step, ... 63, which the trainer never renders, and from another
// seed, from every face of the family (also where the trainer lets the faces take turns). Reports per class family:
// the top-1 share with the filter (511 unless given), the top-1 share with the family's own class bits as the
// filter (where the engine's rule accepts them), the worst confusions and the top-1 share by face; then the top-1
// share by pixel size. With --small-captures N (by default 40 for sets trained on small captures, 0 for the
// others), N small captures per character and font are read too (small pixel sizes, blurred there and enlarged as a
// page template enlarges a low-resolution photo), with their top-1 share by capture size and worst confusions.
#include "CharSets.h"
#include "GlyphRead.h"
#include "GlyphRender.h"
#include "Parallel.h"

#include "engine/Quelby.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace dictgen;

namespace {

struct Held
{
    int label;
    int size;
    GreyImage image;
    bool small = false; // a small capture; size is the capture's pixel size
    const char* face = nullptr;
};

std::string Utf8(uint32_t c)
{
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

// Reads one sample with the stored parameters; the best code, 0 when refused.
uint16_t Read(const GreyImage& s)
{
    OCR_RESULT res;
    return ReadGlyph(s, res) == 0 ? res.wCode[0] : 0;
}

} // namespace

int main(int argc, char** argv)
{
    const DictionarySpec* spec = nullptr;
    std::string dir;
    unsigned seed = 20261227;
    int threads = 1, filter = 511, smallCaptures = -1;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--dict")
            spec = FindDictionary(argv[i + 1]);
        else if (a == "--engine")
            dir = argv[i + 1];
        else if (a == "--seed")
            seed = static_cast<unsigned>(std::atoi(argv[i + 1]));
        else if (a == "--threads")
            threads = std::clamp(std::atoi(argv[i + 1]), 1, 64);
        else if (a == "--filter")
            filter = std::atoi(argv[i + 1]);
        else if (a == "--small-captures")
            smallCaptures = std::max(0, std::atoi(argv[i + 1]));
    }
    if (spec == nullptr || dir.empty()) {
        std::fprintf(stderr, "usage: dicteval --dict NAME --engine DIR/ [--seed S] [--threads N] [--filter F]\n");
        return 2;
    }
    if (QuelbyInit(1, spec->subType, dir.data()) != 0) {
        std::fprintf(stderr, "dicteval: sub type %d does not load from %s\n", spec->subType, dir.c_str());
        return 1;
    }
    if (smallCaptures < 0)
        smallCaptures = spec->plan.smallCaptures > 0 ? 40 : 0;
    const std::vector<CharClass> classes = ClassesOf(*spec);
    const int K = static_cast<int>(classes.size());

    // Held-out samples, rendered on several threads (each class from its own generator).
    std::vector<std::vector<Held>> perClass(K);
    constexpr int kChunk = 64; // classes sharing one set of renderers
    ParallelFor((K + kChunk - 1) / kChunk, threads, [&](int b) {
        std::map<std::string, std::unique_ptr<GlyphRenderer>> renderers;
        for (int label = b * kChunk; label < std::min(K, (b + 1) * kChunk); ++label) {
            std::seed_seq seq{seed, static_cast<unsigned>(label)};
            std::mt19937 rng(seq);
            for (const char* name : classes[label].group->fonts) {
                auto& r = renderers[name];
                if (!r)
                    r = std::make_unique<GlyphRenderer>(FindFont(name));
                for (int size = 17; size <= 63; size += 2 * spec->plan.sizeStep) {
                    Held h{label, size, {}, false, name};
                    if (MakeSample(*r, classes[label].code, size, rng, h.image, spec->plan.looseX, spec->plan.looseY) &&
                        h.image.width <= 255 && h.image.height <= 255)
                        perClass[label].push_back(std::move(h));
                }
                for (int v = 0; v < smallCaptures; ++v) {
                    Held h{label, 0, {}, true, name};
                    SmallCapture c;
                    if (MakeSmallCaptureSample(*r, classes[label].code, rng, h.image, spec->plan.looseX,
                                               spec->plan.looseY, &c) &&
                        h.image.width <= 255 && h.image.height <= 255) {
                        h.size = c.pixelSize;
                        perClass[label].push_back(std::move(h));
                    }
                }
            }
        }
    });

    // Read every sample with the filter and with the family's own bits.
    struct Tally
    {
        int total = 0, right = 0, ownTotal = 0, ownRight = 0;
        std::map<std::pair<uint32_t, uint32_t>, int> confusions;
        std::map<std::string, std::pair<int, int>> byFace; // (right, total) with the filter
    };
    std::map<const GlyphGroup*, Tally> tallies;
    std::map<int, std::pair<int, int>> bySize;      // pixel size -> (right, total) with the filter
    std::map<int, std::pair<int, int>> smallBySize; // the same for the small captures
    std::map<std::pair<uint32_t, uint32_t>, int> smallConfusions;
    long reads = 0;
    double readSeconds = 0;
    for (int label = 0; label < K; ++label) {
        const CharClass& cls = classes[label];
        Tally& t = tallies[cls.group];
        for (Held& h : perClass[label]) {
            if (h.small) {
                QuelbySetParameter(1, spec->subType, filter, 0);
                const uint16_t got = Read(h.image);
                smallBySize[h.size].first += got == cls.code ? 1 : 0;
                ++smallBySize[h.size].second;
                if (got != cls.code)
                    ++smallConfusions[{cls.code, got}];
                continue;
            }
            const auto start = std::chrono::steady_clock::now();
            QuelbySetParameter(1, spec->subType, filter, 0);
            const uint16_t got = Read(h.image);
            QuelbySetParameter(1, spec->subType, cls.group->bits, 0);
            const uint16_t own = Read(h.image);
            readSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            reads += 2;
            ++t.total;
            t.right += got == cls.code ? 1 : 0;
            bySize[h.size].first += got == cls.code ? 1 : 0;
            ++bySize[h.size].second;
            t.byFace[h.face].first += got == cls.code ? 1 : 0;
            ++t.byFace[h.face].second;
            if (got != cls.code)
                ++t.confusions[{cls.code, got}];
            if (own != 0) {
                ++t.ownTotal;
                t.ownRight += own == cls.code ? 1 : 0;
            }
        }
    }
    std::printf("sub type %d (%s), filter %d, held-out sizes 17 .. 63 step %d, seed %u\n", spec->subType, spec->file,
                filter, 2 * spec->plan.sizeStep, seed);
    for (const GlyphGroup& g : spec->groups) {
        const Tally& t = tallies[&g];
        std::vector<std::pair<int, std::pair<uint32_t, uint32_t>>> worst;
        for (const auto& [pair, count] : t.confusions)
            worst.push_back({count, pair});
        std::stable_sort(worst.begin(), worst.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        std::printf("  %-16s bits %4d: %6d samples, top-1 %6.2f%%", g.family, g.bits, t.total,
                    100.0 * t.right / std::max(t.total, 1));
        if (t.ownTotal > 0)
            std::printf(", own filter %6.2f%%", 100.0 * t.ownRight / t.ownTotal);
        else
            std::printf(", own filter refused");
        std::printf("; worst:");
        for (size_t k = 0; k < std::min<size_t>(5, worst.size()); ++k)
            std::printf(" %s>%s %d", Utf8(worst[k].second.first).c_str(),
                        worst[k].second.second ? Utf8(worst[k].second.second).c_str() : "(none)", worst[k].first);
        std::printf("\n");
        if (g.fonts.size() > 1) {
            std::printf("    by face:");
            for (const char* face : g.fonts) {
                const auto it = t.byFace.find(face);
                if (it != t.byFace.end())
                    std::printf(" %s %.2f%%", face, 100.0 * it->second.first / std::max(it->second.second, 1));
            }
            std::printf("\n");
        }
    }
    std::printf("  by size:");
    for (const auto& [size, rt] : bySize)
        std::printf(" %d px %.2f%%", size, 100.0 * rt.first / std::max(rt.second, 1));
    std::printf("\n");
    if (!smallBySize.empty()) {
        int right = 0, total = 0;
        for (const auto& [size, rt] : smallBySize) {
            right += rt.first;
            total += rt.second;
        }
        std::printf("  small captures (%d per character and font): top-1 %.2f%% of %d; by capture size:", smallCaptures,
                    100.0 * right / std::max(total, 1), total);
        for (const auto& [size, rt] : smallBySize)
            std::printf(" %d px %.2f%%", size, 100.0 * rt.first / std::max(rt.second, 1));
        std::vector<std::pair<int, std::pair<uint32_t, uint32_t>>> worst;
        for (const auto& [pair, count] : smallConfusions)
            worst.push_back({count, pair});
        std::stable_sort(worst.begin(), worst.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        std::printf("; worst:");
        for (size_t k = 0; k < std::min<size_t>(8, worst.size()); ++k)
            std::printf(" %s>%s %d", Utf8(worst[k].second.first).c_str(),
                        worst[k].second.second ? Utf8(worst[k].second.second).c_str() : "(none)", worst[k].first);
        std::printf("\n");
    }
    std::printf("  %.0f characters per second through QuelbyRecogChar (one thread, samples of all sizes)\n",
                reads / std::max(readSeconds, 1e-9));
    QuelbyFreeALL();
    return 0;
}
