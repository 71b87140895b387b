// svmtool_sidcopy --samples DIR --model MODEL
// Trains the black-and-white copy model of CSIDCopy_Distinguish: each folder of DIR named by an integer is one
// label (0 a genuine card, 1 a copy), and its 24-bit images (.png, .jpg, .jpeg, .bmp, in name order) are the
// samples. Each is scaled as the predictor scales it and described by the predictor's 128 block features, which
// the model takes unscaled (they lie in 0 .. 1).
#include "classify/SIDCopyDistinguish.h"
#include "base/CommanfuncIDCard.h"
#include "image/RawImage.h"

#include <svm.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using libIDCardQuelby::CSIDCopy_Distinguish;

// Turns folders of labelled pictures into a LIBSVM model file in one pass: collect paths, sort
// them, compute one feature row per picture, train, save. The rows own the feature data, and the
// problem and the trained model only point into them, so the rows must stay in place until the
// model is saved and freed. Exit code 2 means missing arguments, 1 a failed run, 0 a written
// model.
int main(int argc, char** argv)
{
    std::string samples, model;
    // Arguments are read in pairs: a last flag without a value is ignored, and a repeated flag
    // keeps its last value.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--samples") == 0)
            samples = argv[i + 1];
        else if (std::strcmp(argv[i], "--model") == 0)
            model = argv[i + 1];
    }
    if (samples.empty() || model.empty()) {
        std::fprintf(stderr, "usage: svmtool_sidcopy --samples DIR --model MODEL\n");
        return 2;
    }
    std::vector<std::pair<fs::path, int>> files;
    std::error_code ec;
    for (const auto& dir : fs::directory_iterator(samples, ec)) {
        const std::string name = dir.path().filename().string();
        if (!dir.is_directory() || name.empty() || name.find_first_not_of("0123456789-") != std::string::npos)
            continue;
        for (const auto& entry : fs::directory_iterator(dir.path(), ec)) {
            std::string ext = entry.path().extension().string();
            // tolower is undefined for negative values, hence the unsigned char parameter.
            std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
            if (entry.is_regular_file() && (ext == ".jpg" || ext == ".jpeg" || ext == ".png" || ext == ".bmp"))
                files.emplace_back(entry.path(), std::stoi(name));
        }
    }
    // Directory order is unspecified; sorting by path gives LIBSVM the samples in the same order
    // on every run.
    std::sort(files.begin(), files.end());

    std::vector<std::vector<svm_node>> nodes;
    std::vector<double> labels;
    for (const auto& [path, label] : files) {
        CRawImage image;
        if (image.Load(CCommanfuncIDCard::s2ws(path.string()).c_str()) != 0 || image.m_nBitCount != 24)
            continue;
        CSIDCopy_Distinguish::ResizeImage(image, 896, 569);
        const std::vector<double> features = CSIDCopy_Distinguish::Features(image);
        std::vector<svm_node> row;
        for (size_t k = 0; k < features.size(); ++k)
            row.push_back(svm_node{static_cast<int>(k) + 1, features[k]});
        // LIBSVM rows use ascending indices from 1 and end at index -1, so 128 features make 129
        // nodes.
        row.push_back(svm_node{-1, 0.0});
        nodes.push_back(std::move(row));
        labels.push_back(label);
    }
    if (nodes.size() < 2) {
        std::fprintf(stderr, "svmtool_sidcopy: too few samples (%zu)\n", nodes.size());
        return 1;
    }
    // Taken only once nodes is complete, since its rows must not change while these pointers are
    // in use.
    std::vector<svm_node*> rows;
    for (auto& n : nodes)
        rows.push_back(n.data());
    svm_problem problem{static_cast<int>(rows.size()), labels.data(), rows.data()};
    // Zeroed fields leave class weights and probability estimates off.
    svm_parameter param{};
    param.svm_type = C_SVC;
    param.kernel_type = RBF;
    // With 128 features in 0 .. 1 a squared distance is at most 128, so the kernel exp(-gamma *
    // d²) stays between about 0.37 and 1.
    param.gamma = 1.0 / 128;
    param.C = 10.0;
    param.cache_size = 20;
    param.eps = 1e-3;
    param.shrinking = 1;
    // A null result means the parameters are accepted.
    if (svm_check_parameter(&problem, &param) != nullptr)
        return 1;
    svm_set_print_string_function([](const char*) {});
    svm_model* trained = svm_train(&problem, &param);
    const bool ok = svm_save_model(model.c_str(), trained) == 0;
    svm_free_and_destroy_model(&trained);
    if (!ok) {
        std::fprintf(stderr, "svmtool_sidcopy: cannot write %s\n", model.c_str());
        return 1;
    }
    std::printf("svmtool_sidcopy: %zu samples\n", nodes.size());
    return 0;
}
