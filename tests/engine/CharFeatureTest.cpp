// Feature pipeline steps with known answers, and properties of the whole feature vector.
#include "engine/CharFeature.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

using namespace libIDCardQuelby;

TEST(CharFeature, ScalingTowardsTheGrid)
{
    struct Case
    {
        int height, width, N;
        ScaledSize expected;
    };
    const Case cases[] = {
        {200, 50, 39, {39, 9, -5}}, // down-sampled by 5
        {12, 10, 39, {34, 28, 3}},  // up-sampled by (3250 + 700) / 1000
        {39, 39, 39, {38, 38, -1}}, // g = 1000: down-sampling by 1
        {38, 20, 39, {38, 20, 1}},  // g = 1026: k = 1, a copy
        {255, 1, 39, {42, 1, -6}},  // a thin stroke keeps at least one column
        {1, 1, 18, {1, 1, 18}},
    };
    for (const Case& c : cases) {
        const ScaledSize s = ScaledCharSize(c.height, c.width, c.N);
        EXPECT_EQ(s.height, c.expected.height) << c.height << "x" << c.width;
        EXPECT_EQ(s.width, c.expected.width) << c.height << "x" << c.width;
        EXPECT_EQ(s.factor, c.expected.factor) << c.height << "x" << c.width;
    }
}

TEST(CharFeature, GradientsIntoDirectionPlanes)
{
    struct Case
    {
        int a, b;
        int planes[8];
    };
    const Case cases[] = {
        {5, 5, {0, 5, 0, 0, 0, 0, 0, 0}}, {5, -2, {3, 0, 0, 0, 0, 0, 0, 2}}, {-1, -4, {0, 0, 0, 0, 0, 1, 3, 0}},
        {0, 7, {0, 0, 7, 0, 0, 0, 0, 0}}, {-6, 2, {0, 0, 0, 2, 4, 0, 0, 0}}, {0, -3, {0, 0, 0, 0, 0, 0, 3, 0}},
    };
    for (const Case& c : cases) {
        int planes[8] = {0};
        AddGradientToPlanes(c.a, c.b, planes);
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(planes[k], c.planes[k]) << "(" << c.a << ", " << c.b << ") plane " << k;
    }
}

TEST(CharFeature, CompressionIsAMonotoneRootBelow255)
{
    EXPECT_EQ(CompressFeatureValue(0), 0);
    EXPECT_EQ(CompressFeatureValue(2000000000), 254);
    int previous = 0;
    for (int v = 0; v < 5000000; v += 977) {
        const int x = CompressFeatureValue(v);
        EXPECT_GE(x, previous) << v;
        EXPECT_LE(x * x, v / 64 + 1) << v;
        previous = x;
    }
}

TEST(CharFeature, VectorShapeAndBlankCharacters)
{
    std::vector<uint8_t> white(30 * 20, 255), black(30 * 20, 0);
    std::vector<int16_t> f;
    ASSERT_TRUE(ComputeCharFeature(white.data(), 30, 20, 20, 513, f));
    EXPECT_EQ(f.size(), 392u);
    EXPECT_TRUE(std::all_of(f.begin(), f.end(), [](int16_t v) { return v == 0; }));
    ASSERT_TRUE(ComputeCharFeature(black.data(), 30, 20, 20, 514, f));
    EXPECT_EQ(f.size(), 200u);
    EXPECT_TRUE(std::all_of(f.begin(), f.end(), [](int16_t v) { return v == 0; }));
    // Types without a computation and sizes outside 1 .. 255 are refused.
    EXPECT_FALSE(ComputeCharFeature(white.data(), 30, 20, 20, 257, f));
    EXPECT_FALSE(ComputeCharFeature(white.data(), 0, 20, 20, 513, f));
    std::vector<uint8_t> wide(10 * 256, 255);
    EXPECT_FALSE(ComputeCharFeature(wide.data(), 10, 256, 256, 513, f));
}

TEST(CharFeature, StrokeDirectionsShowInTheirPlanes)
{
    // A vertical bar (dark) fills the middle columns of a 40 x 30 character: its left and right edges are
    // horizontal gradients; a horizontal bar gives vertical ones.
    const int H = 40, W = 30;
    std::vector<uint8_t> vbar(H * W, 255), hbar(H * W, 255);
    for (int y = 0; y < H; ++y)
        for (int x = 12; x < 18; ++x)
            vbar[y * W + x] = 0;
    for (int y = 17; y < 23; ++y)
        for (int x = 0; x < W; ++x)
            hbar[y * W + x] = 0;
    std::vector<int16_t> fv, fh;
    ASSERT_TRUE(ComputeCharFeature(vbar.data(), H, W, W, 513, fv));
    ASSERT_TRUE(ComputeCharFeature(hbar.data(), H, W, W, 513, fh));
    auto plane = [](const std::vector<int16_t>& f, int k) {
        return std::accumulate(f.begin() + 49 * k, f.begin() + 49 * (k + 1), 0);
    };
    EXPECT_GT(plane(fv, 0), 0);
    EXPECT_GT(plane(fv, 4), 0);
    EXPECT_GT(plane(fv, 0) + plane(fv, 4), 2 * (plane(fv, 2) + plane(fv, 6)));
    EXPECT_GT(plane(fh, 2) + plane(fh, 6), 2 * (plane(fh, 0) + plane(fh, 4)));
    // Ink rows or columns beyond the stride are not read: the same character from a wider buffer.
    std::vector<uint8_t> wideBuf(H * (W + 7), 0);
    for (int y = 0; y < H; ++y)
        std::copy(vbar.begin() + y * W, vbar.begin() + (y + 1) * W, wideBuf.begin() + y * (W + 7));
    std::vector<int16_t> fw;
    ASSERT_TRUE(ComputeCharFeature(wideBuf.data(), H, W, W + 7, 513, fw));
    EXPECT_EQ(fw, fv);
}
