/*
 * Turns a colour picture into 128 numbers and lets a LIBSVM model label it. Predict loads the
 * model on first use and keeps it for later calls, then scales the picture, has Features measure
 * an 8 x 8 grid of blocks and passes the result to the model. Features relies on RGB2HSV keeping
 * saturation and value below 1, since its bin numbers are built from them. The loaded model is the
 * one state shared between calls.
 */
#include "classify/SIDCopyDistinguish.h"

#include "base/CommanfuncIDCard.h"
#include "base/SvmModelFile.h"

#include <svm.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace libIDCardQuelby {

namespace {
constexpr size_t kPathBytes = 1024;
constexpr int kCopyWidth = 896, kCopyHeight = 569;
} // namespace

void CSIDCopy_Distinguish::ModelDeleter::operator()(svm_model* model) const
{
    svm_free_and_destroy_model(&model);
}

void CSIDCopy_Distinguish::FreeModel()
{
    m_model.reset();
}

int CSIDCopy_Distinguish::LoadModel(const wchar_t* path)
{
    // The old model goes before the path is checked, so a failed load leaves none and the next
    // Predict tries again.
    FreeModel();
    if (!path)
        return 0;
    const std::string utf8 = CCommanfuncIDCard::ws2s(path);
    // The extra 1 counts the terminating zero, so the longest accepted path is 1023 bytes. The
    // file check must come before LIBSVM parses the file.
    if (utf8.empty() || utf8.size() + 1 > kPathBytes || !idcard::SvmModelFileIsSound(utf8.c_str()))
        return 0;
    m_model.reset(svm_load_model(utf8.c_str()));
    return m_model ? 1 : 0;
}

HSV_VALUE CSIDCopy_Distinguish::RGB2HSV(BGR_CORLOR c)
{
    HSV_VALUE out;
    const float mx = std::max({c.r, c.g, c.b});
    const float mn = std::min({c.r, c.g, c.b});
    out.v = mx / 255.0f;
    if (mx == mn) {
        out.s = 0.0f;
        out.h = 0.0f;
    } else {
        out.s = (mx - mn) / mx;
        const float d = mx - mn;
        float h;
        if (c.r == mx)
            h = (c.g - c.b) / d;
        else if (c.g == mx)
            h = 2.0f + (c.b - c.r) / d;
        else
            h = 4.0f + (c.r - c.g) / d;
        h *= 60.0f;
        // Reds that lean to blue come out negative: (255, 0, 128) gives about -30 and wraps to
        // about 330.
        if (h < 0.0f)
            h += 360.0f;
        out.h = h;
    }
    // Features multiplies by 4 and truncates: 0.99 gives level 3, while 1.0 would give 4 and spill
    // into the neighbouring bins.
    if (out.s == 1.0f)
        out.s = 0.99f;
    if (out.v == 1.0f)
        out.v = 0.99f;
    return out;
}

// Bilinear scaling that samples the source at (x / scale, y / scale), clamped to its last row and column.
int CSIDCopy_Distinguish::ResizeImage(CRawImage& image, int width, int height)
{
    const int bits = image.m_nBitCount;
    if ((bits != 8 && bits != 24) || image.IsEmpty())
        return -1;
    const int sw = image.m_nWidth, sh = image.m_nHeight;
    // The larger factor keeps the proportions without cropping: 1000 x 500 for a target of 896 x
    // 569 scales by 1.138 to 1138 x 569.
    const double scale = std::max(double(width) / sw, double(height) / sh);
    const int dw = static_cast<int>(0.5 + sw * scale), dh = static_cast<int>(0.5 + sh * scale);
    if (dw < 1 || dh < 1)
        return -1;
    CRawImage out;
    if (out.Init(dw, dh, bits, 300) != 1 && out.IsEmpty())
        return -1;
    const int channels = bits / 8;
    for (int y = 0; y < dh; ++y) {
        const double fy = y / scale;
        // At the bottom edge both rows are the same one, and as the weights sum to 1 its values
        // are simply repeated.
        const int y0 = std::min(static_cast<int>(fy), sh - 1), y1 = std::min(y0 + 1, sh - 1);
        const double wy = fy - y0;
        const unsigned char* r0 = image.Row(y0);
        const unsigned char* r1 = image.Row(y1);
        unsigned char* dst = out.Row(y);
        for (int x = 0; x < dw; ++x) {
            const double fx = x / scale;
            const int x0 = std::min(static_cast<int>(fx), sw - 1), x1 = std::min(x0 + 1, sw - 1);
            const double wx = fx - x0;
            for (int c = 0; c < channels; ++c) {
                const double top = r0[x0 * channels + c] * (1.0 - wx) + r0[x1 * channels + c] * wx;
                const double bottom = r1[x0 * channels + c] * (1.0 - wx) + r1[x1 * channels + c] * wx;
                const double v = top * (1.0 - wy) + bottom * wy;
                dst[x * channels + c] = static_cast<unsigned char>(std::min(255.0, v));
            }
        }
    }
    image = out;
    return 0;
}

std::vector<double> CSIDCopy_Distinguish::Features(const CRawImage& image)
{
    std::vector<double> features;
    features.reserve(128);
    const int W = image.m_nWidth, H = image.m_nHeight;
    for (int a = 0; a < 64; ++a) {
        const int column = a % 8, row = a / 8;
        // Multiplying before dividing spreads the remainder, so neighbouring blocks share a
        // boundary without gap or overlap: a width of 1138 gives 0, 142, 284 and ends at 1138.
        const int x0 = W * column / 8, x1 = W * (column + 1) / 8;
        const int y0 = H * row / 8, y1 = H * (row + 1) / 8;
        bool present[256] = {};
        int64_t colourSum = 0;
        int64_t count = 0;
        for (int y = y0; y < y1; ++y) {
            const unsigned char* p = image.Row(y);
            for (int x = x0; x < x1; ++x) {
                const int B = p[3 * x], G = p[3 * x + 1], R = p[3 * x + 2];
                const int m = (B + G + R) / 3;
                const float colourfulness = std::sqrt(float((G - m) * (G - m) + (B - m) * (B - m) + (R - m) * (R - m)));
                colourSum = static_cast<int64_t>(static_cast<float>(colourSum) + colourfulness);
                const HSV_VALUE hsv = RGB2HSV(BGR_CORLOR{float(R), float(G), float(B)});
                // 16 hue sectors of 22.5 degrees by 4 saturation by 4 value levels make 256 bins;
                // pure red gives 0 + 12 + 3 = 15.
                const int bin = 16 * static_cast<int>(hsv.h / 22.5f) + 4 * static_cast<int>(hsv.s * 4.0f) +
                                static_cast<int>(hsv.v * 4.0f);
                present[std::clamp(bin, 0, 255)] = true;
                ++count;
            }
        }
        features.push_back(count > 0 ? double(colourSum) / (double(count) * 104.0) : 0.0);
        // Counts distinct bins, not pixels: 32 different bins give 0.125 however often each
        // occurs.
        features.push_back(double(std::count(std::begin(present), std::end(present), true)) / 256.0);
    }
    return features;
}

int CSIDCopy_Distinguish::Predict(CRawImage& image, CStdStr<wchar_t>& engineDir)
{
    if (!m_model) {
        // No separator is added, so engineDir must already end with one.
        const std::wstring path = engineDir + L"SIDcopymodel.txt";
        if (LoadModel(path.c_str()) != 1)
            return -3;
    }
    if (image.m_nBitCount == 8)
        return 1;
    if (image.m_nBitCount != 24 || image.IsEmpty())
        return -1;
    CRawImage picture = image;
    if (ResizeImage(picture, kCopyWidth, kCopyHeight) != 0)
        return -1;
    const std::vector<double> features = Features(picture);
    std::vector<svm_node> nodes(features.size() + 1);
    for (size_t i = 0; i < features.size(); ++i) {
        nodes[i].index = static_cast<int>(i) + 1;
        nodes[i].value = features[i];
    }
    // LIBSVM reads nodes until index -1, which is why the array has one extra element; the feature
    // indices before it start at 1 and ascend.
    nodes.back().index = -1;
    return static_cast<int>(svm_predict(m_model.get(), nodes.data()));
}

} // namespace libIDCardQuelby
