// idcard-render --type ID --count N --seed S --out DIR [--engine DIR] [--flat 1]
// Draws N photographed documents of main type ID into DIR as NNNN.png (NNNN.jpg for colour photos), with DIR/truth.tsv:
// a header line, then one line per field, file TAB field TAB value (UTF-8), the field named as the engine names it. The
// engine directory (for the address tree and the authorities) defaults to the build's, beside the tool's folder.
// --flat 1 draws the documents photographed in scenes (the cards, permits and licences) shot filling the frame instead.
#include "RenderTypes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    std::string out, engine, type;
    int count = 0;
    unsigned seed = 1;
    bool flat = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--type") == 0)
            type = argv[i + 1];
        else if (std::strcmp(argv[i], "--count") == 0)
            count = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--seed") == 0)
            seed = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
        else if (std::strcmp(argv[i], "--out") == 0)
            out = argv[i + 1];
        else if (std::strcmp(argv[i], "--engine") == 0)
            engine = argv[i + 1];
        else if (std::strcmp(argv[i], "--flat") == 0)
            flat = std::atoi(argv[i + 1]) != 0;
    }
    const idcardrender::DocumentType* doc = type.empty() ? nullptr : idcardrender::FindType(std::atoi(type.c_str()));
    if (doc == nullptr || count < 1 || out.empty()) {
        std::fprintf(stderr,
                     "usage: idcard-render --type ID --count N --seed S --out DIR [--engine DIR] [--flat 1]\ntypes:");
        for (const idcardrender::DocumentType& t : idcardrender::Types())
            std::fprintf(stderr, " %d (%s)", t.mainId, t.what);
        std::fprintf(stderr, "\n");
        return 2;
    }
    if (engine.empty())
        engine = (fs::absolute(fs::path(argv[0])).parent_path().parent_path() / "engine").string();
    idcardrender::Renderers renderers(engine + "/");
    renderers.SetFlat(flat);
    if (!renderers.ok()) {
        std::fprintf(stderr, "idcard-render: font, ProvName.txt or SidIssueAuthority.txt missing in %s\n",
                     engine.c_str());
        return 1;
    }
    std::error_code error;
    fs::create_directories(out, error);
    std::ofstream truth(fs::path(out) / "truth.tsv", std::ios::binary);
    if (!truth) {
        std::fprintf(stderr, "idcard-render: cannot write %s/truth.tsv\n", out.c_str());
        return 1;
    }
    truth << "file\tfield\tvalue\n";
    std::mt19937 rng(seed);
    for (int n = 0; n < count; ++n) {
        const idcardrender::RenderedDocument d = doc->draw(renderers, rng);
        char stem[32];
        std::snprintf(stem, sizeof(stem), "%04d", n);
        const std::string saved = idcardrender::SavePhoto(d, (fs::path(out) / stem).string());
        if (saved.empty()) {
            std::fprintf(stderr, "idcard-render: cannot write %s/%s\n", out.c_str(), stem);
            return 1;
        }
        const std::string name = fs::path(saved).filename().string();
        for (const auto& [field, value] : d.fields)
            truth << name << '\t' << idcardrender::Utf8(field) << '\t' << idcardrender::Utf8(value) << '\n';
    }
    return truth.good() ? 0 : 1;
}
