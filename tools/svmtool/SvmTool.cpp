// svmtool --samples DIR --model MODEL --range RANGE
// Trains a model of the SVM image classifier: each folder of DIR named by an integer is one label, and its images
// (.jpg, .jpeg, .png, .bmp, in name order) are the samples. The engine's own features are scaled by a complete
// svm-scale range file written to RANGE, and the model is trained with probabilities.
#include "SvmTrain.h"

#include "base/CommanfuncIDCard.h"
#include "image/RawImage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    std::string samples, model, range;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--samples") == 0)
            samples = argv[i + 1];
        else if (std::strcmp(argv[i], "--model") == 0)
            model = argv[i + 1];
        else if (std::strcmp(argv[i], "--range") == 0)
            range = argv[i + 1];
    }
    if (samples.empty() || model.empty() || range.empty()) {
        std::fprintf(stderr, "usage: svmtool --samples DIR --model MODEL --range RANGE\n");
        return 2;
    }
    std::vector<fs::path> files;
    std::vector<int> fileLabels;
    std::error_code ec;
    for (const auto& dir : fs::directory_iterator(samples, ec)) {
        const std::string name = dir.path().filename().string();
        if (!dir.is_directory() || name.empty() || name.find_first_not_of("0123456789-") != std::string::npos)
            continue;
        for (const auto& entry : fs::directory_iterator(dir.path(), ec)) {
            std::string ext = entry.path().extension().string();
            std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
            if (entry.is_regular_file() && (ext == ".jpg" || ext == ".jpeg" || ext == ".png" || ext == ".bmp")) {
                files.push_back(entry.path());
                fileLabels.push_back(std::stoi(name));
            }
        }
    }
    std::vector<size_t> order(files.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return files[a] < files[b]; });
    libIDCardQuelby::CFeatureExtract extract;
    std::vector<svmmodel::Features> features;
    std::vector<int> labels;
    for (size_t i : order) {
        CRawImage image;
        if (image.Load(CCommanfuncIDCard::s2ws(files[i].string()).c_str()) != 0)
            continue;
        if (image.m_nBitCount == 24)
            image.TrueColorToGray(nullptr, 0);
        svmmodel::Features f(libIDCardQuelby::kSvmFeatures);
        if (image.m_nBitCount != 8 ||
            extract.extract_feat(image.Rows(), image.m_nWidth, image.m_nHeight, f.data()) != 0)
            continue;
        features.push_back(f);
        labels.push_back(fileLabels[i]);
    }
    if (features.size() < 2 || !svmmodel::Train(features, labels, model, range)) {
        std::fprintf(stderr, "svmtool: training failed (%zu samples)\n", features.size());
        return 1;
    }
    std::printf("svmtool: %zu samples\n", features.size());
    return 0;
}
