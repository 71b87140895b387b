// idcardgen --engine DIR --out DIR --count N --seed S
// Writes N photographed fronts to OUT/1 and N backs to OUT/0 (PNG), for the card-side model.
#include "IdCardGen.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    std::string engine, out;
    int count = 0;
    unsigned seed = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--engine") == 0)
            engine = argv[i + 1];
        else if (std::strcmp(argv[i], "--out") == 0)
            out = argv[i + 1];
        else if (std::strcmp(argv[i], "--count") == 0)
            count = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--seed") == 0)
            seed = static_cast<unsigned>(std::atoi(argv[i + 1]));
    }
    if (engine.empty() || out.empty() || count < 1) {
        std::fprintf(stderr, "usage: idcardgen --engine DIR --out DIR --count N --seed S\n");
        return 2;
    }
    idcardgen::CardRenderer renderer(engine + "/");
    if (!renderer.ok()) {
        std::fprintf(stderr, "idcardgen: font or ProvName.txt missing\n");
        return 1;
    }
    std::filesystem::create_directories(out + "/1");
    std::filesystem::create_directories(out + "/0");
    std::mt19937 rng(seed);
    for (int n = 0; n < count; ++n) {
        const idcardgen::CardText card = renderer.Draw(rng);
        char name[32];
        std::snprintf(name, sizeof(name), "/%04d.png", n);
        if (!docpages::SavePng(idcardgen::Shoot(renderer.Front(card), false, rng), out + "/1" + name) ||
            !docpages::SavePng(idcardgen::Shoot(renderer.Back(card), false, rng), out + "/0" + name))
            return 1;
    }
    return 0;
}
