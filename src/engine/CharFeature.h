// Gradient-direction features of one grey character image, the input of the template classifiers.
#pragma once

#include <cstdint>
#include <vector>

namespace libIDCardQuelby {

// Geometry of a feature type: normalised grid N, block grid c, output grid d, block size E, raw dimension L.
struct FeatureGeometry
{
    int N;
    int c;
    int d;
    int E;
    int L;
};

// The geometry of feature type 513 or 514; false for any other type (no feature computation is defined).
bool GetFeatureGeometry(int featureType, FeatureGeometry& geometry);

// Raw feature vector of an H x W grey character (rows of `stride` bytes, 0 black), 1 <= H, W <= 255: scaled
// towards N, inverted, contrast-stretched, normalised by centroid and aspect into N x N, then Sobel gradients in
// eight direction planes, spread, block-summed, smoothed, subsampled and compressed. Writes L values into `out`.
// False (out untouched) for a type without a computation or a size outside the range.
bool ComputeCharFeature(const uint8_t* pixels, int height, int width, int stride, int featureType,
                        std::vector<int16_t>& out);

// Working image after scaling (step 2), exposed for tests: H' x W' and the k used (negative when down-sampled).
struct ScaledSize
{
    int height;
    int width;
    int factor;
};
ScaledSize ScaledCharSize(int height, int width, int N);

// Compression of a smoothed value (step 11): the answer of the bisection over 0 .. 255, which is the largest x of
// 0 .. 254 with x * x below v / 64 (0 when v / 64 is 0 or less).
int CompressFeatureValue(int v);

// Adds the gradient (a, b) to the eight direction accumulators (step 7); planes[k] is direction k * 45 degrees
// counter-clockwise from "right".
void AddGradientToPlanes(int a, int b, int planes[8]);

} // namespace libIDCardQuelby
