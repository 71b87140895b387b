// docpages --set pca|complete --out DIR --count N --seed S [--dpi LOW HIGH]
// Writes rendered sample photographs of our documents as grey PNG files, for the model tools:
//   pca       one folder per page class of the PCA filter: "TD3" (passport and visa pages in turn), "TD2", "TD1"
//             and "Card", N photographs each;
//   complete  the completeness classes "1" (the document whole in its frame) and "0" (cut at a side), N each,
//             of every document kind in turn.
// Resolutions are drawn between LOW and HIGH dots per inch (default 110 to 170). The same arguments give the same
// files.
#include "DocPages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Args
{
    std::string set, out;
    int count = 0;
    unsigned seed = 1;
    int dpiLow = 110, dpiHigh = 170;
};

bool Parse(int argc, char** argv, Args& a)
{
    for (int i = 1; i < argc; ++i) {
        const bool more = i + 1 < argc;
        if (std::strcmp(argv[i], "--set") == 0 && more)
            a.set = argv[++i];
        else if (std::strcmp(argv[i], "--out") == 0 && more)
            a.out = argv[++i];
        else if (std::strcmp(argv[i], "--count") == 0 && more)
            a.count = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--seed") == 0 && more)
            a.seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        else if (std::strcmp(argv[i], "--dpi") == 0 && i + 2 < argc) {
            a.dpiLow = std::atoi(argv[++i]);
            a.dpiHigh = std::atoi(argv[++i]);
        } else
            return false;
    }
    return (a.set == "pca" || a.set == "complete") && !a.out.empty() && a.count > 0 && a.dpiLow >= 50 &&
           a.dpiHigh >= a.dpiLow;
}

bool Write(const dictgen::GreyImage& image, const fs::path& dir, int n)
{
    char name[32];
    std::snprintf(name, sizeof name, "%04d.png", n);
    return docpages::SavePng(image, (dir / name).string());
}

} // namespace

int main(int argc, char** argv)
{
    Args a;
    if (!Parse(argc, argv, a)) {
        std::fprintf(stderr, "usage: docpages --set pca|complete --out DIR --count N --seed S [--dpi LOW HIGH]\n");
        return 2;
    }
    docpages::PageRenderer renderer;
    if (!renderer.ok()) {
        std::fprintf(stderr, "docpages: the OCR-B and DejaVu fonts do not load\n");
        return 1;
    }
    std::mt19937 rng(a.seed);
    std::uniform_int_distribution<int> dpi(a.dpiLow, a.dpiHigh);
    std::error_code ec;
    if (a.set == "pca") {
        const struct
        {
            const char* folder;
            docpages::Kind first, second;
        } classes[] = {{"TD3", docpages::Kind::Passport, docpages::Kind::Visa},
                       {"TD2", docpages::Kind::TD2, docpages::Kind::TD2},
                       {"TD1", docpages::Kind::TD1, docpages::Kind::TD1},
                       {"Card", docpages::Kind::Card, docpages::Kind::Card}};
        for (const auto& c : classes) {
            const fs::path dir = fs::path(a.out) / c.folder;
            fs::create_directories(dir, ec);
            for (int n = 0; n < a.count; ++n) {
                const dictgen::GreyImage page = renderer.Render(n % 2 == 0 ? c.first : c.second, dpi(rng), rng);
                if (!Write(docpages::Photograph(page, docpages::RandomShot(rng), rng), dir, n)) {
                    std::fprintf(stderr, "docpages: cannot write into %s\n", dir.string().c_str());
                    return 1;
                }
            }
        }
        return 0;
    }
    const fs::path whole = fs::path(a.out) / "1", cut = fs::path(a.out) / "0";
    fs::create_directories(whole, ec);
    fs::create_directories(cut, ec);
    for (int n = 0; n < 2 * a.count; ++n) {
        const docpages::Kind kind = docpages::kAllKinds[(n / 2) % std::size(docpages::kAllKinds)];
        const dictgen::GreyImage page = renderer.Render(kind, dpi(rng), rng);
        docpages::Shot shot = docpages::RandomShot(rng);
        shot.dx = shot.dy = 0;
        shot.scale = 1;
        const dictgen::GreyImage framed =
            n % 2 == 0 ? docpages::Framed(page, shot.background, rng) : docpages::CutAtSide(page, shot.background, rng);
        if (!Write(docpages::Photograph(framed, shot, rng), n % 2 == 0 ? whole : cut, n / 2)) {
            std::fprintf(stderr, "docpages: cannot write into %s\n", a.out.c_str());
            return 1;
        }
    }
    return 0;
}
