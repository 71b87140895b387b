// CFeatureExtract: classifies a whole image with a LIBSVM model. The image is reduced to a 192 x 192 grey
// picture (nearest neighbour, inverted, contrast-stretched, directionally smoothed); its Scharr gradients are
// binned by direction into eight maps, summed over a 12 x 12 grid and subsampled to 6 x 6 per map: 288 features,
// scaled by a range file in the svm-scale format and handed to the model.
//
// Range file: the first character must be "x" (else the load fails); then "lower upper"; then "index min max"
// lines up to the first that does not match. A feature without a range line, or whose minimum equals its
// maximum, is left out of the vector, as svm-scale leaves out such features. Paths may be of any length.
// Probabilities are read only from a model that carries them (0 otherwise). Grid sums are 64-bit.
#pragma once

#include "base/StdStr.h"
#include "image/RawImage.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

struct svm_model;
struct svm_node;

namespace libIDCardQuelby {

constexpr int kSvmSide = 192;
constexpr int kSvmFeatures = 288;

struct WM_GRAD_FEAT
{
    uint16_t feat[kSvmFeatures] = {0};
    uint16_t reserved = 0;
};

class CFeatureExtract
{
public:
    CFeatureExtract();
    ~CFeatureExtract();
    CFeatureExtract(const CFeatureExtract&) = delete;
    CFeatureExtract& operator=(const CFeatureExtract&) = delete;

    // The model's label for the image; -3 when no model is loaded and loading fails (the next call tries again),
    // -1 for an image without pixels or not 8-bit after grey conversion, -2 for an image under 2 x 2. The image is
    // read in place, not copied.
    int Predict(const CRawImage& image, CStdStr<wchar_t>& modelPath, CStdStr<wchar_t>& rangePath);
    // The 288 features of an 8-bit image, or of a 24-bit one as its grey form (TrueColorToGray, filter 0) gives
    // them, read without copying the image: 0, -1 for an image without pixels or of another depth, -2 for an
    // image under 2 x 2.
    static int ImageFeatures(const CRawImage& image, unsigned short* features);
    // Range file, then model: 1 when both load.
    int svm_init(const char* modelPath, const char* rangePath);
    int svm_load_normpara(const char* rangePath);
    // 0 with the label and the highest class probability (0 for a model without probabilities); -1 for no rows,
    // -2 when the features cannot be had.
    int svm_classify(unsigned char** rows, int width, int height, int& label, double& probability);
    // 0 with the label and the highest class probability of the features, -3 without a model.
    int ClassifyFeatures(const unsigned short* features, int& label, double& probability) const;
    // The 288 features; 0, or -1 for an image under 2 x 2 or without rows.
    static int extract_feat(unsigned char** rows, int width, int height, unsigned short* features);
    static int extract_sobel_feat(unsigned char** rows, int width, int height, WM_GRAD_FEAT& feat);
    // The sparse vector of the features (index 1..288, ended by index -1) scaled by the loaded ranges.
    std::vector<svm_node> ScaleFeatures(const unsigned short* features) const;
    bool HasModel() const { return m_model != nullptr; }

    // Steps on 192 x 192 pictures, row-major.
    // Nearest-neighbour resample: column x takes source column (int)(width / 192 * (x + 0.5) - 0.5).
    static void normal_image_size(unsigned char** rows, int width, int height, std::vector<uint8_t>& out);
    static int SourceIndex(int size, int target);
    static void enhance_image(std::vector<uint8_t>& picture);
    static void blur_image(std::vector<uint8_t>& picture);
    // Scharr gradients at an inner pixel of a 192-wide picture.
    static void Gradient(const std::vector<uint8_t>& p, int y, int x, int& gx, int& gy);
    // Direction map (0..7) of a non-zero gradient.
    static int DirectionMap(int gx, int gy);
    static void ExtractGradFeature(const std::vector<uint8_t>& picture, unsigned short* features);
    // 12 x 12 cell sums into 6 x 6 weighted values.
    static void SubSampling(const std::array<uint64_t, 144>& sums, std::array<uint64_t, 36>& out);
    // floor(v^0.4), exact for integers.
    static unsigned FeaturePower(uint64_t v);

private:
    struct ModelDeleter
    {
        void operator()(svm_model* m) const;
    };

    std::array<double, kSvmFeatures + 1> m_max;
    std::array<double, kSvmFeatures + 1> m_min;
    double m_lower = 0.0;
    double m_upper = 0.0;
    std::unique_ptr<svm_model, ModelDeleter> m_model;
};

} // namespace libIDCardQuelby
