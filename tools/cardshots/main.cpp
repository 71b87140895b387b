// cardshots: photographed documents for measuring the engine, drawn apart from the renderer the templates are tuned
// on.
//   cardshots --type ID --count N --seed S --out DIR
// writes DIR/0000.jpg ... and DIR/truth.tsv (file, field, value).
#include "Shots.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    int count = 0;
    unsigned long long seed = 0;
    std::string type, out;
    bool bad = argc % 2 == 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--type")
            type = argv[i + 1];
        else if (a == "--count")
            count = std::atoi(argv[i + 1]);
        else if (a == "--seed")
            seed = std::strtoull(argv[i + 1], nullptr, 10);
        else if (a == "--out")
            out = argv[i + 1];
        else
            bad = true;
    }
    std::string types;
    for (const std::string& t : cardshots::ShotTypes())
        types += (types.empty() ? "" : "|") + t;
    if (bad || count <= 0 || out.empty() || type.empty()) {
        std::fprintf(stderr, "usage: cardshots --type %s --count N --seed S --out DIR\n", types.c_str());
        return 2;
    }
    std::string error;
    if (!cardshots::RenderShots(type, count, seed, out, CARDSHOTS_ENGINE_DIR, error)) {
        std::fprintf(stderr, "cardshots: %s\n", error.c_str());
        return error.rfind("unknown type", 0) == 0 ? 2 : 1;
    }
    return 0;
}
