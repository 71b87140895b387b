// o0model: trains the letter O / digit 0 model of MRZ lines and writes it as a LIBSVM text model.
//
//   o0model --out FILE [--seed S] [--kernel linear|rbf|poly] [--C C] [--gamma G] [--ocrb N] [--dejavu N]
//           [--eval N]
//
// Samples: "O" and "0" rendered at the even pixel sizes 16 .. 64 with OCR-B (the MRZ dictionary's font, N = 150
// draws each) and optionally with the DejaVu faces of the Latin dictionary (--dejavu draws each, 0 by default: their
// O and 0 differ from OCR-B's, and MRZ text is set in OCR-B only), degraded and cut at their ink box as the
// dictionary trainer does. Features: the engine's own 97 (CMRZ_O_0_Processor::GetFeatures). Model: C-SVC, linear
// kernel, C = 10 (it weighs the aspect feature against the gradient cells, which an RBF kernel over the unscaled
// features cannot); label 1 the letter, 0 the digit. --eval N reads N held-out renders per odd size 17 .. 63 and
// letter (another seed) and prints the share right.
#include "GlyphRender.h"

#include "image/RawImage.h"
#include "locate/MRZ_O_0_Processor.h"

#include <svm.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

void Quiet(const char*) {}

// The features of one rendered sample (the whole sample is the character's box).
bool Features(const dictgen::GreyImage& sample, std::vector<double>& features)
{
    CRawImage image;
    if (!image.Init(sample.width, sample.height, 8, 300))
        return false;
    for (int y = 0; y < sample.height; ++y)
        std::memcpy(image.Row(y), sample.pixels.data() + static_cast<size_t>(y) * sample.width,
                    static_cast<size_t>(sample.width));
    return CMRZ_O_0_Processor::GetFeatures(image, tagRECT{0, 0, sample.width, sample.height}, features);
}

// The LIBSVM nodes of one sample: indices 1 .. 97, then the end mark. False when the glyph gives no sample.
bool SampleRow(dictgen::GlyphRenderer& renderer, uint32_t code, int size, std::mt19937& rng, std::vector<svm_node>& row)
{
    dictgen::GreyImage sample;
    std::vector<double> features;
    if (!dictgen::MakeSample(renderer, code, size, rng, sample) || !Features(sample, features))
        return false;
    row.assign(CMRZ_O_0_Processor::kFeatures + 1, svm_node{-1, 0.0});
    for (int k = 0; k < CMRZ_O_0_Processor::kFeatures; ++k)
        row[static_cast<size_t>(k)] = svm_node{k + 1, features[static_cast<size_t>(k)]};
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::string out;
    unsigned seed = 3;
    std::string kernel = "linear";
    double gamma = 0.05, cost = 10;
    int ocrbDraws = 150, dejavuDraws = 0, evalDraws = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--out") == 0)
            out = argv[i + 1];
        else if (std::strcmp(argv[i], "--seed") == 0)
            seed = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
        else if (std::strcmp(argv[i], "--gamma") == 0)
            gamma = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--C") == 0)
            cost = std::atof(argv[i + 1]);
        else if (std::strcmp(argv[i], "--ocrb") == 0)
            ocrbDraws = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--dejavu") == 0)
            dejavuDraws = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--kernel") == 0)
            kernel = argv[i + 1];
        else if (std::strcmp(argv[i], "--eval") == 0)
            evalDraws = std::atoi(argv[i + 1]);
    }
    if (out.empty()) {
        std::fprintf(stderr, "usage: o0model --out FILE [--seed S]\n");
        return 2;
    }
    const auto started = std::chrono::steady_clock::now();
    struct Font
    {
        std::string path;
        int draws;
    };
    std::vector<Font> fonts{{dictgen::OcrBFont(), ocrbDraws}};
    if (dejavuDraws > 0)
        for (const std::string& f : dictgen::DejaVuFonts())
            fonts.push_back({f, dejavuDraws});
    if (fonts[0].path.empty()) {
        std::fprintf(stderr, "o0model: OCR-B (fonts-ocr-b) not found\n");
        return 1;
    }

    std::mt19937 rng(seed);
    std::vector<double> labels;
    std::vector<std::vector<svm_node>> rows;
    for (const Font& font : fonts) {
        dictgen::GlyphRenderer renderer(font.path);
        if (!renderer.ok())
            continue;
        for (int size = 16; size <= 64; size += 2)
            for (const uint32_t code : {static_cast<uint32_t>('O'), static_cast<uint32_t>('0')})
                for (int d = 0; d < font.draws; ++d) {
                    std::vector<svm_node> row;
                    if (!SampleRow(renderer, code, size, rng, row))
                        continue;
                    rows.push_back(std::move(row));
                    labels.push_back(code == 'O' ? 1.0 : 0.0);
                }
    }
    std::vector<svm_node*> x;
    for (auto& r : rows)
        x.push_back(r.data());
    svm_problem problem;
    problem.l = static_cast<int>(rows.size());
    problem.y = labels.data();
    problem.x = x.data();

    svm_parameter param{};
    param.svm_type = C_SVC;
    param.kernel_type = kernel == "rbf" ? RBF : kernel == "poly" ? POLY : LINEAR;
    param.degree = 2;
    param.coef0 = 1;
    param.gamma = gamma;
    param.C = cost;
    param.cache_size = 64;
    param.eps = 1e-3;
    param.shrinking = 1;
    param.probability = 0;
    svm_set_print_string_function(Quiet);
    if (const char* error = svm_check_parameter(&problem, &param)) {
        std::fprintf(stderr, "o0model: %s\n", error);
        return 1;
    }
    svm_model* model = svm_train(&problem, &param);
    const int saved = svm_save_model(out.c_str(), model);
    int right = 0;
    for (size_t i = 0; i < rows.size(); ++i)
        right += svm_predict(model, x[i]) == labels[i] ? 1 : 0;
    const int sv = svm_get_nr_sv(model);
    // Held-out OCR-B renders: odd sizes, another seed.
    if (evalDraws > 0) {
        dictgen::GlyphRenderer renderer(fonts[0].path);
        std::mt19937 evalRng(seed + 1000);
        int n = 0, ok = 0;
        for (int size = 17; size <= 63; size += 2)
            for (const uint32_t code : {static_cast<uint32_t>('O'), static_cast<uint32_t>('0')})
                for (int d = 0; d < evalDraws; ++d) {
                    std::vector<svm_node> row;
                    if (!SampleRow(renderer, code, size, evalRng, row))
                        continue;
                    ++n;
                    const bool good = (svm_predict(model, row.data()) != 0) == (code == 'O');
                    ok += good ? 1 : 0;
                }
        std::printf("o0model: held-out OCR-B %d of %d right (%.2f%%)\n", ok, n, 100.0 * ok / std::max(n, 1));
    }
    svm_free_and_destroy_model(&model);
    if (saved != 0) {
        std::fprintf(stderr, "o0model: cannot write %s\n", out.c_str());
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("o0model: %zu samples, %d support vectors, %.2f%% of the training set right, %.1f s\n", rows.size(), sv,
                100.0 * right / std::max<size_t>(rows.size(), 1), seconds);
    return 0;
}
