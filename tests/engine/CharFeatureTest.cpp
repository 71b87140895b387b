// Feature pipeline steps with known answers, and properties of the whole feature vector.
#include "engine/CharFeature.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

using namespace libIDCardQuelby;

TEST(CharFeature, ScalingTowardsTheGrid)
{
    struct Case
    {
        int height, width, N;
        ScaledSize expected;
    };
    // The longer side b gives g = N * 1000 / b. For 200 x 50 that is 195, so k = 200 / 39 = 5 and
    // the size is 199 / 5 = 39 by 49 / 5 = 9. A negative factor marks down-sampling.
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
    // The smaller magnitude goes to the diagonal plane and the excess of the larger one to its
    // axis plane. (5, -2) lies between planes 0 and 6: plane 7 gets 2 and plane 0 gets 5 - 2 = 3.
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

namespace {

// The compressing bisection exactly as the feature definition gives it.
int BisectionRoot(int v)
{
    // Finds the largest x from 0 to 254 whose square is below v / 64, or 0 if there is none. Apart
    // from the start values, lo takes values that passed the test and hi values that failed it, so
    // the loop ends when they are neighbours. For v = 6400 the quotient is 100 and x runs 90, 45,
    // 22, 11, 5, 8, 9, 10, 9: the answer is 9, since 100 < 100 fails.
    int lo = 0, hi = 255, x = 90;
    while (lo != x) {
        if (x * x < v / 64) {
            lo = x;
            x = (x + hi) / 2;
        } else {
            hi = x;
            x = (x + lo) / 2;
        }
    }
    return x;
}

} // namespace

TEST(CharFeature, CompressionAnswersLikeTheBisection)
{
    // Every quotient v / 64 up to past 254^2, then large and negative values.
    for (int t = -3; t < 70000; ++t)
        ASSERT_EQ(CompressFeatureValue(64 * t), BisectionRoot(64 * t)) << 64 * t;
    for (int v : {64 * 64516 + 63, 64 * 64517, 12000000, 2000000000, -1})
        EXPECT_EQ(CompressFeatureValue(v), BisectionRoot(v)) << v;
    EXPECT_EQ(CompressFeatureValue(2000000000), 254);
}

TEST(CharFeature, VectorShapeAndBlankCharacters)
{
    // Both have a single grey level, which the contrast stretch turns into 0, so solid black must
    // give the same empty feature as solid white. The lengths are 8 planes of 7 x 7 for type 513
    // and of 5 x 5 for type 514.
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
    // Ink grows to the right at the bar's left edge (plane 0) and to the left at its right edge
    // (plane 4). The bar's ends on the picture border still give some vertical gradient, so planes
    // 2 and 6 need not be zero.
    EXPECT_GT(plane(fv, 0), 0);
    EXPECT_GT(plane(fv, 4), 0);
    EXPECT_GT(plane(fv, 0) + plane(fv, 4), 2 * (plane(fv, 2) + plane(fv, 6)));
    EXPECT_GT(plane(fh, 2) + plane(fh, 6), 2 * (plane(fh, 0) + plane(fh, 4)));
    // Ink rows or columns beyond the stride are not read: the same character from a wider buffer.
    std::vector<uint8_t> wideBuf(H * (W + 7), 0);
    // The seven extra columns hold 0, the value of ink, so reading them would add a dark strip to
    // the character.
    for (int y = 0; y < H; ++y)
        std::copy(vbar.begin() + y * W, vbar.begin() + (y + 1) * W, wideBuf.begin() + y * (W + 7));
    std::vector<int16_t> fw;
    ASSERT_TRUE(ComputeCharFeature(wideBuf.data(), H, W, W + 7, 513, fw));
    EXPECT_EQ(fw, fv);
}

namespace {

// The feature of an H x W character written out step by step from its definition, with plain arrays and bounds
// checks and none of the shortcuts of the engine's code: the reference the engine must match value for value.
std::vector<int16_t> ReferenceFeature(const std::vector<uint8_t>& px, int H, int W, int N, int c, int d)
{
    // Percentages for the aspect correction, looked up by ten times the relative excess of the
    // longer side and capped at index 99; 100 leaves a distance as it is.
    static const int kAspect[100] = {
        100, 103, 106, 109, 111, 114, 116, 119, 121, 123, 125, 128, 130, 132, 133, 135, 137, 139, 140, 142,
        144, 145, 147, 148, 150, 151, 153, 154, 156, 157, 158, 160, 161, 162, 163, 165, 166, 167, 168, 169,
        170, 172, 173, 174, 175, 176, 177, 178, 179, 180, 181, 182, 183, 184, 185, 186, 187, 188, 189, 190,
        191, 192, 193, 193, 194, 195, 196, 197, 198, 199, 200, 200, 201, 202, 203, 204, 204, 205, 206, 207,
        208, 208, 209, 210, 211, 211, 212, 213, 213, 214, 215, 216, 216, 217, 218, 218, 219, 220, 221, 221};
    static const int kKernel[5][5] = {
        {1, 6, 11, 6, 1}, {6, 38, 71, 38, 1}, {11, 71, 131, 71, 1}, {6, 38, 71, 38, 1}, {1, 6, 11, 6, 1}};
    using Grid = std::vector<std::vector<int>>;
    auto grid = [](int rows, int cols) { return Grid(rows, std::vector<int>(cols, 0)); };
    const int E = N / c;
    // 1. Pad.
    Grid P = grid(H + 1, W + 1);
    // The row of zeros below the character is read as P[y + 1][x] when the last row is up-sampled.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            P[y][x] = px[y * W + x];
    // 2. Scale.
    const int b = std::max(H, W), g = N * 1000 / b;
    int Hs, Ws;
    Grid S;
    if (g <= 1000) {
        const int k = b / N;
        Ws = std::max(1, (W - 1) / k);
        Hs = std::max(1, (H - 1) / k);
        S = grid((H + k - 1) / k, (W + k - 1) / k);
        for (int y = 0; y < H; y += k)
            for (int x = 0; x < W; x += k) {
                int v = P[y][x];
                // Cells inside Hs x Ws are averages of a full k x k block, unless a side is so
                // short that its size was raised to 1: then the block does not fit and its corner
                // pixel is taken, as for 255 x 1 with k = 6.
                if (y + k < H && x + k < W) {
                    int sum = 0;
                    for (int yy = 0; yy < k; ++yy)
                        for (int xx = 0; xx < k; ++xx)
                            sum += P[y + yy][x + xx];
                    v = sum / (k * k);
                }
                S[y / k][x / k] = v;
            }
    } else {
        // Rounds the ratio up from a fraction of 0.3: g = 2300 gives 3, 2299 gives 2.
        const int k = (g + 700) / 1000;
        Ws = k * (W - 1) + 1;
        Hs = k * (H - 1) + 1;
        // The extra column stays 0 and serves as right neighbour of the last pixel. Samples past k
        // * (W - 1) fade towards it and lie outside Ws, so later steps do not use them.
        S = grid(k * H, k * W + 1);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const int A = P[y][x], B = P[y + 1][x];
                S[k * y][k * x] = A;
                for (int i = 1; i < k; ++i)
                    S[k * y + i][k * x] = (k * A + i * (B - A)) / k;
            }
        // Runs over all k * H rows, so the vertical pass must have filled the rows in between
        // first.
        for (int r = 0; r < k * H; ++r)
            for (int x = 0; x < W; ++x) {
                const int A = S[r][k * x], B = S[r][k * x + k];
                for (int i = 1; i < k; ++i)
                    S[r][k * x + i] = (k * A + i * (B - A)) / k;
            }
    }
    // 3. Invert, 4. stretch.
    int hist[256] = {0};
    for (int y = 0; y < Hs; ++y)
        for (int x = 0; x < Ws; ++x)
            ++hist[S[y][x] = 255 - S[y][x]];
    const int cut = Hs * Ws * 2 / 100;
    int lo = 0, acc = 0;
    // cut is 2 percent of the pixels, rounded down, so the count passes it before the 256 levels
    // run out. For 39 x 9 it is 7: lo is the first level with more than 7 pixels at or below it.
    for (; lo < 256; ++lo)
        if ((acc += hist[lo]) > cut)
            break;
    int hi = 255;
    acc = 0;
    for (; hi > lo; --hi)
        if ((acc += hist[hi]) > cut)
            break;
    for (int y = 0; y < Hs; ++y)
        for (int x = 0; x < Ws; ++x) {
            int& v = S[y][x];
            // The test against lo comes first: with a single grey level hi equals lo, each pixel
            // becomes 0 and the division by hi - lo is not reached.
            v = v <= lo ? 0 : v >= hi ? 255 : (v - lo) * 255 / (hi - lo);
        }
    auto at = [&](int y, int x) { return (y < Hs && x < Ws) ? S[y][x] : 0; };
    // 5. Normalise.
    const int i = N / 2, F = i * i;
    long long s = 0, sx = 0, sy = 0;
    for (int y = 0; y < Hs; ++y)
        for (int x = 0; x < Ws; ++x) {
            s += S[y][x];
            sx += static_cast<long long>(S[y][x]) * x;
            sy += static_cast<long long>(S[y][x]) * y;
        }
    // A blank character has no mass to divide by; the centre chosen for it does not matter,
    // because all its pixels are 0.
    const int X = s == 0 ? Ws / 2 : static_cast<int>(i * sx / s);
    const int Y = s == 0 ? Hs / 2 : static_cast<int>(i * sy / s);
    // Distances from the centre of mass to the four edges, in 1 / i of a scaled pixel. Each is
    // later spread over i grid steps, so the centre lands on grid index i and the two halves may
    // be scaled differently.
    int left = X, right = i * Ws - X, top = Y, bottom = i * Hs - Y;
    int r0 = 0, r1 = N, c0 = 0, c1 = N;
    if (Hs < Ws) {
        const int t = kAspect[std::min(10 * (Ws - Hs) / Hs, 99)];
        top = top * t / 100;
        bottom = bottom * t / 100;
        r0 = std::max(0, i - i * 100 / t);
        r1 = std::min(N, i + i * 100 / t);
    } else {
        // For 39 x 9 the index is 10 * 30 / 9 = 33 and t is 162. With i = 19 only columns 19 - 11
        // = 8 up to 29 are filled, so a tall character stays narrower than the grid.
        const int t = kAspect[std::min(10 * (Hs - Ws) / Ws, 99)];
        left = left * t / 100;
        right = right * t / 100;
        c0 = std::max(0, i - i * 100 / t);
        c1 = std::min(N, i + i * 100 / t);
    }
    // Sampling position of grid index j in 1 / F of a pixel, held between 0 and the last pixel, so
    // dividing by F gives a valid start index.
    auto Pos = [&](int j, int C, int lowStep, int highStep, int size) {
        return j < i ? std::max(0, i * C + (j - i) * lowStep) : std::min(F * (size - 1), i * C + (j - i) * highStep);
    };
    Grid Nm = grid(N, N);
    for (int r = r0; r < r1; ++r)
        for (int q = c0; q < c1; ++q) {
            const int Pp = Pos(r, Y, top, bottom, Hs), Qq = Pos(q, X, left, right, Ws);
            const int y0 = Pp / F, fy = Pp - F * y0, x0 = Qq / F, fx = Qq - F * x0;
            const int A = at(y0, x0), B = at(y0, x0 + 1), C = at(y0 + 1, x0), D = at(y0 + 1, x0 + 1);
            // Bilinear value with a single truncation: u is the left column scaled by F, the sum
            // below is scaled by F * F, and the division comes last.
            const long long u = static_cast<long long>(F) * A + static_cast<long long>(fy) * (C - A);
            const long long v = (F * u + fx * (fy * (D - B) + static_cast<long long>(F) * B - u)) / (1LL * F * F);
            Nm[r][q] = static_cast<int>(std::clamp<long long>(v, 0, 255));
        }
    // 6., 7. Gradients and planes.
    auto inBand = [&](int y, int x) { return y >= r0 && y < r1 && x >= c0 && x < c1 ? Nm[y][x] : 0; };
    std::vector<Grid> plane(8, grid(N, N));
    for (int y = r0; y < r1; ++y)
        for (int x = c0; x < c1; ++x) {
            // Sobel weights 1, 2, 1: a is positive when ink grows to the right, bb when it grows
            // upwards. Cells outside the band count as 0, so ink touching the border gives a
            // gradient there.
            const int a = (inBand(y - 1, x + 1) + 2 * inBand(y, x + 1) + inBand(y + 1, x + 1)) -
                          (inBand(y - 1, x - 1) + 2 * inBand(y, x - 1) + inBand(y + 1, x - 1));
            const int bb = (inBand(y - 1, x - 1) + 2 * inBand(y - 1, x) + inBand(y - 1, x + 1)) -
                           (inBand(y + 1, x - 1) + 2 * inBand(y + 1, x) + inBand(y + 1, x + 1));
            const int dirA = a >= 0 ? 0 : 4, dirB = bb >= 0 ? 2 : 6;
            const int diag = dirA == 0 ? (dirB == 2 ? 1 : 7) : (dirB == 2 ? 3 : 5);
            if (std::abs(a) >= std::abs(bb)) {
                plane[dirA][y][x] += std::abs(a) - std::abs(bb);
                plane[diag][y][x] += std::abs(bb);
            } else {
                plane[diag][y][x] += std::abs(a);
                plane[dirB][y][x] += std::abs(bb) - std::abs(a);
            }
        }
    std::vector<int16_t> out;
    for (int k = 0; k < 8; ++k) {
        // 8. Spread, 9. block sums.
        Grid blocks = grid(c, c);
        for (int y = 0; y < N; ++y)
            for (int x = 0; x < N; ++x) {
                // A lone value of 100 becomes 200 in its own cell and 100 in the cells around it.
                // The maximum reads the plane and not spread values, so it reaches one cell only.
                int best = 2 * plane[k][y][x];
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if ((dy || dx) && y + dy >= 0 && y + dy < N && x + dx >= 0 && x + dx < N)
                            best = std::max(best, plane[k][y + dy][x + dx]);
                blocks[y / E][x / E] += best;
            }
        // 10. Smoothing, 11. compression, 12. order.
        for (int R = 0; R < d; ++R)
            for (int C = 0; C < d; ++C) {
                // Samples are centred on every second block: 13 blocks give 7 samples and 9 give
                // 5. Kernel cells beyond the border are skipped without rescaling the sum.
                int sum = 0;
                for (int ro = -2; ro <= 2; ++ro)
                    for (int co = -2; co <= 2; ++co)
                        if (2 * R + ro >= 0 && 2 * R + ro < c && 2 * C + co >= 0 && 2 * C + co < c)
                            sum += kKernel[ro + 2][co + 2] * blocks[2 * R + ro][2 * C + co];
                // The root is at most 254, so it fits 16 bits. Values are stored by plane, then
                // row, then column.
                out.push_back(static_cast<int16_t>(BisectionRoot(sum)));
            }
    }
    return out;
}

} // namespace

TEST(CharFeature, MatchesTheStepByStepDefinition)
{
    // Sizes that take every branch: down-sampling by several factors, a copy, up-sampling, wide and tall aspects
    // (row and column bands), thin strokes and the extreme sizes; contents random blobs over noisy paper.
    const int sizes[][2] = {{200, 50}, {255, 255}, {39, 39}, {38, 20}, {12, 10}, {1, 1},  {1, 30},  {30, 1},
                            {22, 14},  {26, 17},   {17, 60}, {80, 33}, {18, 18}, {9, 40}, {255, 3}, {64, 64}};
    // The seed is fixed and the raw output is reduced with %, so the pictures are the same on
    // every platform: the standard fixes the output of mt19937 but not that of the distributions.
    std::mt19937 rng(17);
    for (const auto& size : sizes) {
        const int H = size[0], W = size[1];
        std::vector<uint8_t> px(static_cast<size_t>(H) * W);
        const int cx = static_cast<int>(rng() % W), cy = static_cast<int>(rng() % H);
        const int r = 1 + static_cast<int>(rng() % std::max(H, W));
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const bool ink = (x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r;
                px[static_cast<size_t>(y) * W + x] = static_cast<uint8_t>(ink ? rng() % 90 : 160 + rng() % 96);
            }
        std::vector<int16_t> f;
        ASSERT_TRUE(ComputeCharFeature(px.data(), H, W, W, 513, f));
        EXPECT_EQ(f, ReferenceFeature(px, H, W, 39, 13, 7)) << H << "x" << W << " type 513";
        ASSERT_TRUE(ComputeCharFeature(px.data(), H, W, W, 514, f));
        EXPECT_EQ(f, ReferenceFeature(px, H, W, 18, 9, 5)) << H << "x" << W << " type 514";
    }
}
