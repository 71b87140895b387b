// cardgen: writes synthetic card frames and their truth.
//   cardgen --kind idfront|idback|licence|business|inner|latin|military|police [--count N] [--seed S] [--out DIR]
//           [--dark] [--nv21] [--jpeg Q]
// Each frame is DIR/frame_NNN.png; DIR/truth.txt holds one truth line per frame.
#include "CardGen.h"

#include <opencv2/imgcodecs.hpp>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    std::string kind = "idfront", out = ".";
    int count = 10, jpeg = 0;
    unsigned seed = 1;
    bool dark = false, nv21 = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--kind" && more)
            kind = argv[++i];
        else if (a == "--count" && more)
            count = std::atoi(argv[++i]);
        else if (a == "--seed" && more)
            seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        else if (a == "--out" && more)
            out = argv[++i];
        else if (a == "--jpeg" && more)
            jpeg = std::atoi(argv[++i]);
        else if (a == "--dark")
            dark = true;
        else if (a == "--nv21")
            nv21 = true;
        else {
            std::fprintf(stderr, "cardgen: unknown argument %s\n", a.c_str());
            return 2;
        }
    }
    cardgen::CardKind k = cardgen::CardKind::kIDFront;
    if (kind == "idback")
        k = cardgen::CardKind::kIDBack;
    else if (kind == "licence")
        k = cardgen::CardKind::kLicence;
    else if (kind == "business")
        k = cardgen::CardKind::kBusinessCard;
    else if (kind == "inner")
        k = cardgen::CardKind::kInnerFrame;
    else if (kind == "latin")
        k = cardgen::CardKind::kLatinCard;
    else if (kind == "military")
        k = cardgen::CardKind::kMilitaryCard;
    else if (kind == "police")
        k = cardgen::CardKind::kPoliceCard;
    else if (kind != "idfront") {
        std::fprintf(stderr, "cardgen: unknown kind %s\n", kind.c_str());
        return 2;
    }
    std::mt19937 rng(seed);
    std::ofstream truth(out + "/truth.txt");
    for (int i = 0; i < count; ++i) {
        const cardgen::Card card = cardgen::RenderCard({k, dark, seed + static_cast<unsigned>(i)});
        std::uniform_real_distribution<double> angle(-6, 6), shift(-60, 60);
        cardgen::Placement p;
        p.angleDegrees = angle(rng);
        p.centreShift = {shift(rng), shift(rng)};
        p.quarterTurns = static_cast<int>(rng() % 4);
        cardgen::Degrade d;
        d.blurSigma = 0.8;
        d.noiseSigma = 4;
        d.strayEdges = 3;
        d.jpegQuality = jpeg;
        d.nv21 = nv21;
        const cardgen::Frame f = cardgen::MakeFrame(card, p, d, rng);
        char name[64];
        std::snprintf(name, sizeof name, "/frame_%03d.png", i);
        cv::imwrite(out + name, f.grey);
        truth << name + 1 << ' ' << cardgen::TruthLine(f.truth) << '\n';
    }
    return 0;
}
