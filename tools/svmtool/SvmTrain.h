// Trains a LIBSVM model with probabilities on feature vectors of CFeatureExtract, and writes the complete
// svm-scale range file (lower -1, upper 1, every feature's minimum and maximum) that goes with it: the SVM tool's
// core, shared with the tests and the benchmark.
#pragma once

#include "classify/FeatureExtract.h"

#include <svm.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace svmmodel {

using Features = std::vector<unsigned short>;

inline bool WriteRange(const std::vector<Features>& samples, const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr)
        return false;
    std::fprintf(f, "x\n%.17g %.17g\n", -1.0, 1.0);
    for (int n = 0; n < libIDCardQuelby::kSvmFeatures; ++n) {
        unsigned lo = 65535, hi = 0;
        for (const Features& s : samples) {
            lo = std::min<unsigned>(lo, s[static_cast<size_t>(n)]);
            hi = std::max<unsigned>(hi, s[static_cast<size_t>(n)]);
        }
        std::fprintf(f, "%d %u %u\n", n + 1, lo, hi);
    }
    return std::fclose(f) == 0;
}

// Trains on the samples scaled by the range file; true when the model is written.
inline bool Train(const std::vector<Features>& samples, const std::vector<int>& labels, const std::string& modelPath,
                  const std::string& rangePath)
{
    if (!WriteRange(samples, rangePath))
        return false;
    libIDCardQuelby::CFeatureExtract scaler;
    if (!scaler.svm_load_normpara(rangePath.c_str()))
        return false;
    std::vector<std::vector<svm_node>> nodes;
    std::vector<svm_node*> rows;
    std::vector<double> y;
    for (size_t i = 0; i < samples.size(); ++i) {
        nodes.push_back(scaler.ScaleFeatures(samples[i].data()));
        y.push_back(labels[i]);
    }
    for (auto& n : nodes)
        rows.push_back(n.data());
    svm_problem problem{static_cast<int>(rows.size()), y.data(), rows.data()};
    svm_parameter param{};
    param.svm_type = C_SVC;
    param.kernel_type = RBF;
    param.gamma = 1.0 / libIDCardQuelby::kSvmFeatures;
    param.C = 10.0;
    param.cache_size = 20;
    param.eps = 1e-3;
    param.probability = 1;
    param.shrinking = 1;
    if (svm_check_parameter(&problem, &param) != nullptr)
        return false;
    svm_set_print_string_function([](const char*) {});
    svm_model* model = svm_train(&problem, &param);
    const bool ok = svm_save_model(modelPath.c_str(), model) == 0;
    svm_free_and_destroy_model(&model);
    return ok;
}

} // namespace svmmodel
