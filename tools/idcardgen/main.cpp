// idcardgen --engine DIR --out DIR --count N --seed S
// Writes N photographed fronts to OUT/1 and N backs to OUT/0 (PNG), for the card-side model.
// idcardgen --engine DIR --front FILE --seed S [--varied 1]
// Writes one drawn front to FILE (PNG, 1280 x 808) and its identity number to FILE.txt, for the host tests; with
// --varied 1 the front is drawn with the renderer's varied drawing and its back is written to FILE.back.png.
#include "IdCardGen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    std::string engine, out, front;
    int count = 0;
    bool varied = false;
    unsigned seed = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--engine") == 0)
            engine = argv[i + 1];
        else if (std::strcmp(argv[i], "--out") == 0)
            out = argv[i + 1];
        else if (std::strcmp(argv[i], "--front") == 0)
            front = argv[i + 1];
        else if (std::strcmp(argv[i], "--count") == 0)
            count = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--varied") == 0)
            varied = std::atoi(argv[i + 1]) != 0;
        else if (std::strcmp(argv[i], "--seed") == 0)
            seed = static_cast<unsigned>(std::atoi(argv[i + 1]));
    }
    if (engine.empty() || (front.empty() && (out.empty() || count < 1))) {
        std::fprintf(stderr, "usage: idcardgen --engine DIR (--out DIR --count N | --front FILE) --seed S\n");
        return 2;
    }
    idcardgen::CardRenderer renderer(engine + "/");
    if (!renderer.ok()) {
        std::fprintf(stderr, "idcardgen: font or ProvName.txt missing\n");
        return 1;
    }
    if (!front.empty()) {
        std::mt19937 rng(seed);
        const idcardgen::CardText card = renderer.Draw(rng);
        std::FILE* text = std::fopen((front + ".txt").c_str(), "w");
        if (text == nullptr)
            return 1;
        for (wchar_t c : card.number)
            std::fputc(static_cast<int>(c), text); // digits and X
        std::fclose(text);
        if (!varied)
            return docpages::SavePng(renderer.Front(card), front) ? 0 : 1;
        const idcardgen::Variation v = idcardgen::VariedDrawing();
        return docpages::SavePng(renderer.Front(card, v, rng), front) &&
                       docpages::SavePng(renderer.Back(card, v, rng), front + ".back.png")
                   ? 0
                   : 1;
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
