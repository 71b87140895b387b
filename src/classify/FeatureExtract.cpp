/*
 * Classifies a picture with a LIBSVM model on gradient direction features. The picture is sampled
 * to a fixed square, inverted, stretched in contrast and smoothed; its gradients are then summed
 * by direction and cell, condensed to 36 values for each of eight directions and compressed by a
 * power of 0.4. These whole numbers are scaled with the ranges read beside the model and handed to
 * LIBSVM. Model and ranges are shared state that svm_init loads together, and Predict does so on
 * first use. The arithmetic and the feature order must match what the model was trained on.
 */
#include "classify/FeatureExtract.h"

#include "base/CommanfuncIDCard.h"
#include "base/SvmModelFile.h"

#include <svm.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

namespace libIDCardQuelby {

namespace {

constexpr int kSide = kSvmSide;
// kCells * kCell must equal the side, 12 * 16 = 192, since pixel coordinates divided by kCell
// index the 12 x 12 cell sums.
constexpr int kCells = 12;
constexpr int kCell = 16;

struct FileCloser
{
    void operator()(FILE* f) const { std::fclose(f); }
};

// Weights of the 4 x 4 cell window in SubSampling. They sum to 9620, so with the factor 4 there
// and the division by 10000 in ExtractGradFeature, equal cell sums S give about 3.85 * S away from
// the border.
const uint32_t kSubKernel[4][4] = {
    {122, 420, 420, 122}, {420, 1443, 1443, 420}, {420, 1443, 1443, 420}, {122, 420, 420, 122}};

} // namespace

void CFeatureExtract::ModelDeleter::operator()(svm_model* m) const
{
    // LIBSVM clears the pointer it is given; here that is the local copy m.
    svm_free_and_destroy_model(&m);
}

CFeatureExtract::CFeatureExtract()
{
    // Inverted limits mark a feature without a range, which ScaleFeatures recognises and leaves
    // out.
    m_max.fill(-DBL_MAX);
    m_min.fill(DBL_MAX);
}

CFeatureExtract::~CFeatureExtract() = default;

// The paths matter only while no model is loaded; later calls ignore them, and a failed load (-3)
// is tried again on the next call. Otherwise the answer is the code of ImageFeatures or the label.
int CFeatureExtract::Predict(const CRawImage& image, CStdStr<wchar_t>& modelPath, CStdStr<wchar_t>& rangePath)
{
    if (!m_model) {
        const std::string model = CCommanfuncIDCard::ws2s(std::wstring(modelPath.c_str()));
        const std::string range = CCommanfuncIDCard::ws2s(std::wstring(rangePath.c_str()));
        if (!svm_init(model.c_str(), range.c_str()))
            return -3;
    }
    unsigned short features[kSvmFeatures] = {0};
    const int code = ImageFeatures(image, features);
    if (code != 0)
        return code;
    int label = -1;
    double probability = 0.0;
    ClassifyFeatures(features, label, probability);
    return label;
}

int CFeatureExtract::ImageFeatures(const CRawImage& image, unsigned short* features)
{
    if (image.IsEmpty() || (image.m_nBitCount != 8 && image.m_nBitCount != 24))
        return -1;
    if (image.m_nWidth < 2 || image.m_nHeight < 2)
        return -2;
    // The nearest-neighbour picture is taken straight from the page, at its depth. The grey conversion works
    // pixel by pixel, so converting the sampled pixels gives the picture that sampling the converted page gives;
    // and the features' own resample of a 192 x 192 picture takes every pixel where it is.
    const int bytes = image.m_nBitCount / 8;
    CRawImage picture;
    if (!picture.InitForWriting(kSide, kSide, image.m_nBitCount, image.m_nResolutionX))
        return -1;
    int columns[kSide];
    // Byte offsets, worked out once for all rows: source column 10 of a 24-bit image is offset 30.
    for (int x = 0; x < kSide; ++x)
        columns[x] = SourceIndex(image.m_nWidth, x) * bytes;
    for (int y = 0; y < kSide; ++y) {
        const unsigned char* row = image.Row(SourceIndex(image.m_nHeight, y));
        unsigned char* out = picture.Row(y);
        for (int x = 0; x < kSide; ++x)
            for (int c = 0; c < bytes; ++c)
                out[x * bytes + c] = row[columns[x] + c];
    }
    if (bytes == 3)
        picture.TrueColorToGray(nullptr, 0);
    // extract_feat reads one byte per pixel, so a picture that did not become 8-bit has to stop
    // here.
    if (picture.m_nBitCount != 8 || picture.Rows() == nullptr)
        return -1;
    return extract_feat(picture.Rows(), kSide, kSide, features) == 0 ? 0 : -2;
}

// The ranges are read first, so a model is set here only once its ranges are in place. When the
// model is then refused, the new ranges remain.
int CFeatureExtract::svm_init(const char* modelPath, const char* rangePath)
{
    if (modelPath == nullptr || rangePath == nullptr || !svm_load_normpara(rangePath))
        return 0;
    // LIBSVM trusts the file; one it would misread is refused before it reaches it.
    if (!idcard::SvmModelFileIsSound(modelPath))
        return 0;
    m_model.reset(svm_load_model(modelPath));
    return m_model ? 1 : 0;
}

// Reads the range file of svm-scale: an "x" line, the target limits, then one line of index,
// minimum and maximum per feature. Reading ends at the first line that does not fit, and a file
// without feature lines still gives 1.
int CFeatureExtract::svm_load_normpara(const char* rangePath)
{
    std::unique_ptr<FILE, FileCloser> file(rangePath != nullptr ? std::fopen(rangePath, "r") : nullptr);
    if (!file || std::fgetc(file.get()) != 'x')
        return 0;
    double lower = 0.0, upper = 0.0;
    if (std::fscanf(file.get(), "%lf %lf", &lower, &upper) != 2)
        return 0;
    m_lower = lower;
    m_upper = upper;
    // Cleared again so that no range of an earlier file survives for a feature this one does not
    // list.
    m_max.fill(-DBL_MAX);
    m_min.fill(DBL_MAX);
    int index = 0;
    double lo = 0.0, hi = 0.0;
    while (std::fscanf(file.get(), "%d %lf %lf", &index, &lo, &hi) == 3)
        if (index >= 1 && index <= kSvmFeatures) {
            m_min[static_cast<size_t>(index)] = lo;
            m_max[static_cast<size_t>(index)] = hi;
        }
    return 1;
}

// Maps each feature linearly from its range to the target limits: with limits -1 and 1 and a range
// of 0 to 200, 50 becomes -0.5. Nothing is clamped, so 300 becomes 2. The nodes come out in rising
// index order, which LIBSVM needs.
std::vector<svm_node> CFeatureExtract::ScaleFeatures(const unsigned short* features) const
{
    std::vector<svm_node> nodes;
    for (int n = 1; n <= kSvmFeatures; ++n) {
        const double lo = m_min[static_cast<size_t>(n)], hi = m_max[static_cast<size_t>(n)];
        // No range line, or a constant feature: svm-scale leaves it out.
        if (!(hi > lo) || lo == DBL_MAX || hi == -DBL_MAX)
            continue;
        const double f = features[n - 1];
        double value = 0.0;
        // Features are whole numbers while limits may have a fraction, so a limit is matched by
        // its whole part: a minimum of 12.4 sends feature 12 exactly to the lower limit.
        if (f == std::trunc(lo))
            value = m_lower;
        else if (f == std::trunc(hi))
            value = m_upper;
        else
            value = m_lower + (m_upper - m_lower) * (f - lo) / (hi - lo);
        nodes.push_back(svm_node{n, value});
    }
    // Index -1 ends the list; LIBSVM reads nodes until it meets it.
    nodes.push_back(svm_node{-1, 0.0});
    return nodes;
}

// Entry for plain 8-bit rows. It loads nothing: without a model from svm_init the answer is -3.
int CFeatureExtract::svm_classify(unsigned char** rows, int width, int height, int& label, double& probability)
{
    label = -1;
    probability = 0.0;
    if (rows == nullptr)
        return -1;
    unsigned short features[kSvmFeatures] = {0};
    if (extract_feat(rows, width, height, features) != 0)
        return -2;
    return ClassifyFeatures(features, label, probability);
}

int CFeatureExtract::ClassifyFeatures(const unsigned short* features, int& label, double& probability) const
{
    label = -1;
    probability = 0.0;
    if (!m_model)
        return -3;
    const std::vector<svm_node> nodes = ScaleFeatures(features);
    if (svm_check_probability_model(m_model.get())) {
        // LIBSVM writes one probability per class into this buffer, so it must have at least that
        // many entries.
        std::vector<double> p(static_cast<size_t>(std::max(1, svm_get_nr_class(m_model.get()))), 0.0);
        label = static_cast<int>(svm_predict_probability(m_model.get(), nodes.data(), p.data()));
        for (double v : p)
            probability = std::max(probability, v);
    } else {
        // Such a model gives no estimate, and probability stays 0.
        label = static_cast<int>(svm_predict(m_model.get(), nodes.data()));
    }
    return 0;
}

int CFeatureExtract::extract_feat(unsigned char** rows, int width, int height, unsigned short* features)
{
    WM_GRAD_FEAT feat;
    const int code = extract_sobel_feat(rows, width, height, feat);
    if (code == 0 && features != nullptr)
        std::copy(feat.feat, feat.feat + kSvmFeatures, features);
    return code;
}

// The order matters: after the inversion dark strokes are the bright values, which the stretch and
// the maximum in blur_image then work on.
int CFeatureExtract::extract_sobel_feat(unsigned char** rows, int width, int height, WM_GRAD_FEAT& feat)
{
    if (rows == nullptr || width < 2 || height < 2)
        return -1;
    std::vector<uint8_t> picture;
    normal_image_size(rows, width, height, picture);
    for (uint8_t& v : picture)
        v = static_cast<uint8_t>(255 - v);
    enhance_image(picture);
    blur_image(picture);
    ExtractGradFeature(picture, feat.feat);
    feat.reserved = 0;
    return 0;
}

// Nearest source index with pixel centres aligned. A size of 384 has scale 2, so target 0 gives
// 0.5, cut to 0, and target 191 gives 382.5, cut to 382. The clamp keeps rounding from leaving the
// image.
int CFeatureExtract::SourceIndex(int size, int target)
{
    const float scale = static_cast<float>(size) / static_cast<float>(kSide);
    const int s = static_cast<int>(scale * (static_cast<float>(target) + 0.5f) - 0.5f);
    return std::clamp(s, 0, size - 1);
}

void CFeatureExtract::normal_image_size(unsigned char** rows, int width, int height, std::vector<uint8_t>& out)
{
    out.assign(static_cast<size_t>(kSide) * kSide, 0);
    int columns[kSide];
    for (int x = 0; x < kSide; ++x)
        columns[x] = SourceIndex(width, x);
    for (int y = 0; y < kSide; ++y) {
        const unsigned char* row = rows[SourceIndex(height, y)];
        for (int x = 0; x < kSide; ++x)
            out[static_cast<size_t>(y) * kSide + static_cast<size_t>(x)] = row[columns[x]];
    }
}

// Stretches the contrast between two cut points, each the first value, counted from its end, at
// which more than 5 % of the pixels (1843 of 36864) are reached. With cuts at 50 and 200, 125
// becomes 127; values up to 50 become 0 and values from 200 on 255.
void CFeatureExtract::enhance_image(std::vector<uint8_t>& picture)
{
    int histogram[256] = {0};
    for (uint8_t v : picture)
        ++histogram[v];
    const int cut = static_cast<int>(kSide * kSide * 0.05);
    uint8_t table[256];
    for (int v = 0; v < 256; ++v)
        table[v] = static_cast<uint8_t>(v);
    int lo = 0, count = 0;
    for (int v = 0; v < 256; ++v) {
        count += histogram[v];
        table[v] = 0;
        lo = v;
        if (count > cut)
            break;
    }
    int hi = 255;
    count = 0;
    for (int v = 255; v >= 0; --v) {
        count += histogram[v];
        table[v] = 255;
        hi = v;
        if (count > cut)
            break;
    }
    // A nearly flat picture has no span to stretch; it is left as it is, which also avoids
    // dividing by zero.
    if (lo >= hi)
        return;
    for (int v = lo; v < hi; ++v)
        table[v] = static_cast<uint8_t>(
            std::min(255, static_cast<int>(255.0f / static_cast<float>(hi - lo) * static_cast<float>(v - lo))));
    for (uint8_t& v : picture)
        v = table[v];
}

// Takes the largest of four 1-2-1 averages: across, down and along both diagonals. A vertical line
// of 200 on 0 therefore keeps its 200, while a single pixel of 200 drops to 100. The zero border
// lets edge pixels read their neighbours, and reading from the copy keeps results out of later
// sums.
void CFeatureExtract::blur_image(std::vector<uint8_t>& picture)
{
    constexpr int B = kSide + 2;
    std::vector<int> buffer(static_cast<size_t>(B) * B, 0);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            buffer[static_cast<size_t>(y + 1) * B + static_cast<size_t>(x + 1)] =
                picture[static_cast<size_t>(y) * kSide + static_cast<size_t>(x)];
    auto p = [&](int i, int j) { return buffer[static_cast<size_t>(i) * B + static_cast<size_t>(j)]; };
    for (int i = 1; i < kSide; ++i)
        for (int j = 1; j < kSide; ++j) {
            const int c = 2 * p(i, j);
            const int best = std::max({p(i, j - 1) + c + p(i, j + 1), p(i - 1, j) + c + p(i + 1, j),
                                       p(i - 1, j - 1) + c + p(i + 1, j + 1), p(i - 1, j + 1) + c + p(i + 1, j - 1)});
            picture[static_cast<size_t>(i - 1) * kSide + static_cast<size_t>(j - 1)] = static_cast<uint8_t>(best / 4);
        }
}

// Scharr weights 3, 10, 3. gx is positive when brightness rises to the right, gy when it rises
// downwards. x and y must lie in 1 to kSide - 2, as all eight neighbours are read.
void CFeatureExtract::Gradient(const std::vector<uint8_t>& picture, int y, int x, int& gx, int& gy)
{
    auto p = [&](int r, int c) {
        return static_cast<int>(picture[static_cast<size_t>(r) * kSide + static_cast<size_t>(c)]);
    };
    gx = 3 * p(y - 1, x + 1) + 10 * p(y, x + 1) + 3 * p(y + 1, x + 1) - 3 * p(y - 1, x - 1) - 10 * p(y, x - 1) -
         3 * p(y + 1, x - 1);
    gy = 3 * p(y + 1, x - 1) + 10 * p(y + 1, x) + 3 * p(y + 1, x + 1) - 3 * p(y - 1, x - 1) - 10 * p(y - 1, x) -
         3 * p(y - 1, x + 1);
}

// Sector 0 to 7 of 45 degrees each, with y pointing down. (0, 0) has no direction and must be kept
// out by the caller. Axes and diagonals are decided exactly, before rounding can shift them. For
// gx -10, gy 5 the arctangent is cut to -26, plus 180 is 154, sector 3.
int CFeatureExtract::DirectionMap(int gx, int gy)
{
    if (gx == 0)
        return gy > 0 ? 2 : 6;
    if (gy == 0)
        return gx > 0 ? 0 : 4;
    if (gx == gy)
        return gx > 0 ? 1 : 5;
    if (gx == -gy)
        return gx > 0 ? 7 : 3;
    int theta = static_cast<int>(std::atan(static_cast<double>(gy) / gx) * 57.295780181884766);
    if (gx < 0)
        theta += 180;
    else if (gy < 0)
        theta += 360;
    // A slight negative angle is cut to 0 and then raised to 360, as for gx 1000, gy -1; the
    // remainder turns sector 8 into 0.
    return (theta / 45) % 8;
}

// Condenses 12 x 12 cells to 6 x 6 with windows that overlap by two cells. Output row 0 covers
// cell rows -1 to 2; cells outside the grid add nothing and the weights are not rebalanced, so
// border values come out lower.
void CFeatureExtract::SubSampling(const std::array<uint64_t, 144>& sums, std::array<uint64_t, 36>& out)
{
    for (int r = 0; r < 6; ++r)
        for (int q = 0; q < 6; ++q) {
            uint64_t v = 0;
            for (int u = 0; u < 4; ++u)
                for (int w = 0; w < 4; ++w) {
                    const int cr = 2 * r - 1 + u, cq = 2 * q - 1 + w;
                    if (cr >= 0 && cr < kCells && cq >= 0 && cq < kCells)
                        v += kSubKernel[u][w] * sums[static_cast<size_t>(cr * kCells + cq)];
                }
            out[static_cast<size_t>(r * 6 + q)] = 4 * v;
        }
}

namespace {

// An unsigned number of 192 bits in 32-bit limbs, lowest first (32-bit targets have no 128-bit integer type): v^2
// for any 64-bit v, and k^5 for every k below 2^38 without wrapping, so that r^5 of a candidate past v^0.4 never
// wraps to a small number.
constexpr size_t kWideLimbs = 6;
using Wide = std::array<uint32_t, kWideLimbs>;

Wide WideOf(uint64_t v)
{
    Wide w{};
    w[0] = static_cast<uint32_t>(v);
    w[1] = static_cast<uint32_t>(v >> 32);
    return w;
}

// a * m, the top limbs dropped (never reached for the operands above).
Wide WideMul(const Wide& a, uint64_t m)
{
    Wide r{};
    const uint32_t parts[2] = {static_cast<uint32_t>(m), static_cast<uint32_t>(m >> 32)};
    for (size_t p = 0; p < 2; ++p) {
        uint64_t carry = 0;
        for (size_t i = 0; i + p < kWideLimbs; ++i) {
            // Cannot overflow: the largest product plus two full 32-bit addends is exactly 2^64 -
            // 1.
            const uint64_t t = static_cast<uint64_t>(a[i]) * parts[p] + r[i + p] + carry;
            r[i + p] = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
    }
    return r;
}

bool WideLessEqual(const Wide& a, const Wide& b)
{
    // From the highest limb down, since the first difference decides.
    for (size_t i = kWideLimbs; i-- > 0;)
        if (a[i] != b[i])
            return a[i] < b[i];
    return true;
}

} // namespace

// The whole part of v^0.4, exact on any platform: pow gives a first guess, and the integer
// comparison moves it down or up. For v = 32 the answer is 4, as 4^5 = 1024 = 32^2, even if pow
// returned slightly less than 4.
unsigned CFeatureExtract::FeaturePower(uint64_t v)
{
    auto r = static_cast<uint64_t>(std::pow(static_cast<double>(v), 0.4));
    // r <= v^0.4 exactly when r^5 <= v^2.
    const Wide v2 = WideMul(WideOf(v), v);
    auto fits = [&v2](uint64_t k) {
        const Wide k5 = WideMul(WideMul(WideMul(WideMul(WideOf(k), k), k), k), k);
        return WideLessEqual(k5, v2);
    };
    while (r > 0 && !fits(r))
        --r;
    while (fits(r + 1))
        ++r;
    return static_cast<unsigned>(r);
}

void CFeatureExtract::ExtractGradFeature(const std::vector<uint8_t>& picture, unsigned short* features)
{
    // Each pixel's gradient magnitude goes straight into the cell sum of its direction map: the maps themselves are
    // never needed whole.
    std::array<std::array<uint64_t, 144>, 8> sums{};
    // The outermost pixels are left out because Gradient needs a neighbour on each side.
    for (int y = 1; y <= kSide - 2; ++y)
        for (int x = 1; x <= kSide - 2; ++x) {
            int gx = 0, gy = 0;
            Gradient(picture, y, x, gx, gy);
            if (gx == 0 && gy == 0)
                continue;
            // Pixel y 20, x 100 falls into cell 1 * 12 + 6 = 18.
            sums[static_cast<size_t>(DirectionMap(gx, gy))][static_cast<size_t>((y / kCell) * kCells + x / kCell)] +=
                static_cast<uint32_t>(std::abs(gx) + std::abs(gy));
        }
    for (size_t m = 0; m < sums.size(); ++m) {
        std::array<uint64_t, 36> values{};
        SubSampling(sums[m], values);
        // Feature m * 36 + k belongs to direction m and output cell k. Range file and model
        // address features by this position, so the layout cannot change without them. An even
        // cell sum of 1000000 gives 3848000 after the division and 430 after the power.
        for (size_t k = 0; k < 36; ++k)
            features[m * 36 + k] =
                static_cast<unsigned short>(std::min<unsigned>(FeaturePower(values[k] / 10000), 65535u));
    }
}

} // namespace libIDCardQuelby
