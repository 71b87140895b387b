// cardshots: photographed resident identity cards for measuring the engine, drawn apart from the renderer the
// templates are tuned on.
//   cardshots --type 2|3 --count N --seed S --out DIR
// writes DIR/0000.jpg ... and DIR/truth.tsv (file, field, value).
#include "Shots.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    int type = 0, count = 0;
    unsigned long long seed = 0;
    std::string out;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--type")
            type = std::atoi(argv[i + 1]);
        else if (a == "--count")
            count = std::atoi(argv[i + 1]);
        else if (a == "--seed")
            seed = std::strtoull(argv[i + 1], nullptr, 10);
        else if (a == "--out")
            out = argv[i + 1];
        else
            type = -1;
    }
    if ((type != 2 && type != 3) || count <= 0 || out.empty() || argc % 2 == 0) {
        std::fprintf(stderr, "usage: cardshots --type 2|3 --count N --seed S --out DIR\n");
        return 2;
    }
    std::string error;
    if (!cardshots::RenderShots(type, count, seed, out, CARDSHOTS_ENGINE_DIR, error)) {
        std::fprintf(stderr, "cardshots: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
