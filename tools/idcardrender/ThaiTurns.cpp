// thaiturns --out DIR --count N --seed S [--engine DIR] [--model MODEL --range RANGE]
// Writes N photographed Thai identity cards upright into DIR/0 and N turned by half a turn into DIR/1, the samples
// of the card's orientation model. With a model and its range file it instead asks the engine's predictor about
// each photo and prints how many of the 2N it decided right (1 for a turned card, else 0).
#include "RegionalTypes.h"

#include "base/CommanfuncIDCard.h"
#include "classify/FeatureExtract.h"
#include "image/RawImage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// The page turned by half a turn.
dictgen::GreyImage Turned(const dictgen::GreyImage& page)
{
    dictgen::GreyImage out = page;
    std::reverse(out.pixels.begin(), out.pixels.end());
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    std::string out, engine, model, range;
    int count = 0;
    unsigned seed = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--out") == 0)
            out = argv[i + 1];
        else if (std::strcmp(argv[i], "--count") == 0)
            count = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--seed") == 0)
            seed = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
        else if (std::strcmp(argv[i], "--engine") == 0)
            engine = argv[i + 1];
        else if (std::strcmp(argv[i], "--model") == 0)
            model = argv[i + 1];
        else if (std::strcmp(argv[i], "--range") == 0)
            range = argv[i + 1];
    }
    if (out.empty() || count < 1) {
        std::fprintf(stderr, "usage: thaiturns --out DIR --count N --seed S [--engine DIR] [--model M --range R]\n");
        return 2;
    }
    if (engine.empty())
        engine = (fs::absolute(fs::path(argv[0])).parent_path().parent_path() / "engine").string();
    idcardrender::Renderers renderers(engine + "/");
    idcardgen::RegionalRenderer* regional = idcardrender::Regional(renderers);
    if (regional == nullptr) {
        std::fprintf(stderr, "thaiturns: faces or commercial codes missing in %s\n", engine.c_str());
        return 1;
    }
    const bool measure = !model.empty() && !range.empty();
    libIDCardQuelby::CFeatureExtract predictor;
    CStdStr<wchar_t> modelPath(CCommanfuncIDCard::s2ws(model).c_str()),
        rangePath(CCommanfuncIDCard::s2ws(range).c_str());
    std::error_code error;
    for (const char* label : {"0", "1"})
        fs::create_directories(fs::path(out) / label, error);
    std::mt19937 rng(seed);
    int right = 0, asked = 0;
    for (int n = 0; n < count; ++n) {
        const idcardgen::RegionalText text = regional->Draw(idcardgen::RegionalRenderer::Thailand, rng);
        const dictgen::GreyImage page =
            idcardrender::RegionalPage(*regional, idcardgen::RegionalRenderer::Thailand, text, rng);
        for (int turned = 0; turned < 2; ++turned) {
            const dictgen::GreyImage photo = idcardgen::Shoot(turned ? Turned(page) : page, false, rng);
            char name[32];
            std::snprintf(name, sizeof(name), "%04d.png", n);
            const fs::path file = fs::path(out) / (turned ? "1" : "0") / name;
            if (!docpages::SavePng(photo, file.string())) {
                std::fprintf(stderr, "thaiturns: cannot write %s\n", file.string().c_str());
                return 1;
            }
            if (!measure)
                continue;
            CRawImage image;
            if (image.Load(file.wstring().c_str()) != 0)
                continue;
            ++asked;
            right += predictor.Predict(image, modelPath, rangePath) == turned ? 1 : 0;
        }
    }
    if (measure)
        std::printf("half turns decided right: %d of %d (%.2f%%)\n", right, asked, asked ? 100.0 * right / asked : 0.0);
    return 0;
}
