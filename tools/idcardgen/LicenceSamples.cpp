// licencegen --engine DIR --out DIR --count N --seed S --pair 5|6
// Writes N photographed pages of each side of a licence for its page model: with --pair 5 driving licences to
// OUT/1 and their second pages to OUT/0; with --pair 6 vehicle licences to OUT/2 (the label is the sub id their
// template carries) and their second pages to OUT/0.
#include "LicenceGen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    std::string engine, out;
    int count = 0, pair = 0;
    unsigned seed = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--engine") == 0)
            engine = argv[i + 1];
        else if (std::strcmp(argv[i], "--out") == 0)
            out = argv[i + 1];
        else if (std::strcmp(argv[i], "--count") == 0)
            count = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--pair") == 0)
            pair = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--seed") == 0)
            seed = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
    }
    if (engine.empty() || out.empty() || count < 1 || (pair != 5 && pair != 6)) {
        std::fprintf(stderr, "usage: licencegen --engine DIR --out DIR --count N --seed S --pair 5|6\n");
        return 2;
    }
    idcardgen::LicenceRenderer renderer(engine + "/");
    if (!renderer.ok()) {
        std::fprintf(stderr, "licencegen: font, ProvName.txt, BrandModel.txt or VehicleType.txt missing\n");
        return 1;
    }
    const std::string first = out + (pair == 5 ? "/1" : "/2"), second = out + "/0";
    std::filesystem::create_directories(first);
    std::filesystem::create_directories(second);
    std::mt19937 rng(seed);
    idcardgen::Variation v = idcardgen::VariedDrawing();
    v.valueFace = idcardgen::Variation::Ming;
    for (int n = 0; n < count; ++n) {
        char name[32];
        std::snprintf(name, sizeof(name), "/%04d.png", n);
        bool saved = false;
        if (pair == 5) {
            const idcardgen::DrivingLicenceText t = renderer.DrawDriving(rng);
            saved =
                docpages::SavePng(idcardgen::Shoot(renderer.DrivingPage(t, v, rng), false, rng), first + name) &&
                docpages::SavePng(idcardgen::Shoot(renderer.DrivingSecondPage(t, v, rng), false, rng), second + name);
        } else {
            const idcardgen::VehicleLicenceText t = renderer.DrawVehicle(rng);
            saved =
                docpages::SavePng(idcardgen::Shoot(renderer.VehiclePage(t, v, rng), false, rng), first + name) &&
                docpages::SavePng(idcardgen::Shoot(renderer.VehicleSecondPage(t, v, rng), false, rng), second + name);
        }
        if (!saved)
            return 1;
    }
    return 0;
}
