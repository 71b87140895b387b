#include "engine/CharFeature.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace libIDCardQuelby {

namespace {

constexpr int kFeatureTypeGrid39 = 513;
constexpr int kFeatureTypeGrid18 = 514;

// floor(100 * cbrt(1 + r / 10)) for r = 0 .. 99.
const int kAspectTable[100] = {100, 103, 106, 109, 111, 114, 116, 119, 121, 123, 125, 128, 130, 132, 133, 135, 137,
                               139, 140, 142, 144, 145, 147, 148, 150, 151, 153, 154, 156, 157, 158, 160, 161, 162,
                               163, 165, 166, 167, 168, 169, 170, 172, 173, 174, 175, 176, 177, 178, 179, 180, 181,
                               182, 183, 184, 185, 186, 187, 188, 189, 190, 191, 192, 193, 193, 194, 195, 196, 197,
                               198, 199, 200, 200, 201, 202, 203, 204, 204, 205, 206, 207, 208, 208, 209, 210, 211,
                               211, 212, 213, 213, 214, 215, 216, 216, 217, 218, 218, 219, 220, 221, 221};

// Smoothing kernel, [row offset + 2][column offset + 2]; the last column is 1 in every row.
constexpr int16_t kSmoothKernel[5][5] = {
    {1, 6, 11, 6, 1}, {6, 38, 71, 38, 1}, {11, 71, 131, 71, 1}, {6, 38, 71, 38, 1}, {1, 6, 11, 6, 1}};

constexpr bool KernelRowsSymmetric()
{
    for (int co = 0; co < 5; ++co)
        if (kSmoothKernel[0][co] != kSmoothKernel[4][co] || kSmoothKernel[1][co] != kSmoothKernel[3][co])
            return false;
    return true;
}
static_assert(KernelRowsSymmetric(), "the smoothing pairs kernel rows -2, 2 and -1, 1");

// The share of a gradient (a, b) in each of the eight direction planes: a >= 0 points right (plane 0), a < 0 left
// (4); b >= 0 up (2), b < 0 down (6). The plane of the dominant direction gets ||a| - |b||, the diagonal plane
// between the two directions min(|a|, |b|), the others 0. In closed form every plane is a clipped linear term, which
// needs no branch: plane 0 is max(0, a - |b|), plane 1 max(0, min(a, b)), and so on round the circle.
template <typename T> inline void GradientPlaneValues(T a, T b, T v[8])
{
    const T zero = 0;
    const T aa = a < 0 ? static_cast<T>(-a) : a, ab = b < 0 ? static_cast<T>(-b) : b;
    const T na = static_cast<T>(-a), nb = static_cast<T>(-b);
    v[0] = std::max(zero, static_cast<T>(a - ab));
    v[1] = std::max(zero, std::min(a, b));
    v[2] = std::max(zero, static_cast<T>(b - aa));
    v[3] = std::max(zero, std::min(na, b));
    v[4] = std::max(zero, static_cast<T>(na - ab));
    v[5] = std::max(zero, std::min(na, nb));
    v[6] = std::max(zero, static_cast<T>(nb - aa));
    v[7] = std::max(zero, std::min(a, nb));
}

} // namespace

bool GetFeatureGeometry(int featureType, FeatureGeometry& g)
{
    if (featureType == kFeatureTypeGrid39) {
        g = {39, 13, 7, 3, 392};
        return true;
    }
    if (featureType == kFeatureTypeGrid18) {
        g = {18, 9, 5, 2, 200};
        return true;
    }
    return false;
}

ScaledSize ScaledCharSize(int height, int width, int N)
{
    const int b = std::max(height, width);
    const int g = N * 1000 / b;
    if (g <= 1000) {
        const int k = b / N;
        return {std::max(1, (height - 1) / k), std::max(1, (width - 1) / k), -k};
    }
    const int k = (g + 700) / 1000;
    return {k * (height - 1) + 1, k * (width - 1) + 1, k};
}

// The bisection of step 11 (lo = 0, hi = 255, x = 90; while lo != x: x * x < v / 64 moves lo up, else hi down)
// without the loop: for t = v / 64 it ends on the largest x with x * x < t, capped at 254, and on 0 for t <= 0; that
// is min(floor(sqrt(t - 1)), 254). The double square root of an integer below 2^31 is exact enough for the floor.
int CompressFeatureValue(int v)
{
    const int t = v / 64;
    if (t <= 0)
        return 0;
    const int x = static_cast<int>(std::sqrt(static_cast<double>(t - 1)));
    return x < 254 ? x : 254;
}

void AddGradientToPlanes(int a, int b, int planes[8])
{
    int v[8];
    GradientPlaneValues<int>(a, b, v);
    for (int k = 0; k < 8; ++k)
        planes[k] += v[k];
}

namespace {

// Up-sampling by k (step 2): source pixel (y, x) goes to (k y, k x); each column is filled downwards towards the
// pixel below (the zero row after the last row), then each row between the filled columns. The numerators are never
// negative, so the divisions by a constant k are exact floor divisions.
template <int K> void UpSampleBy(const uint8_t* pad, int PW, int H, int W, int k, uint8_t* rs, int RS)
{
    const int kk = K > 0 ? K : k;
    for (int y = 0; y < H; ++y) {
        const uint8_t* src = pad + static_cast<size_t>(y) * PW;
        const uint8_t* below = src + PW;
        for (int x = 0; x < W; ++x) {
            const int A = src[x], B = below[x];
            uint8_t* dst = rs + static_cast<size_t>(kk * y) * RS + kk * x;
            dst[0] = static_cast<uint8_t>(A);
            for (int i = 1; i < kk; ++i)
                dst[static_cast<size_t>(i) * RS] = static_cast<uint8_t>((kk * A + i * (B - A)) / kk);
        }
    }
    for (int r = 0; r < kk * H; ++r) {
        uint8_t* row = rs + static_cast<size_t>(r) * RS;
        for (int x = 0; x < W; ++x) {
            const int A = row[kk * x], B = row[kk * (x + 1)];
            for (int i = 1; i < kk; ++i)
                row[kk * x + i] = static_cast<uint8_t>((kk * A + i * (B - A)) / kk);
        }
    }
}

void UpSample(const uint8_t* pad, int PW, int H, int W, int k, uint8_t* rs, int RS)
{
    switch (k) {
    case 1:
        UpSampleBy<1>(pad, PW, H, W, k, rs, RS);
        break;
    case 2:
        UpSampleBy<2>(pad, PW, H, W, k, rs, RS);
        break;
    case 3:
        UpSampleBy<3>(pad, PW, H, W, k, rs, RS);
        break;
    case 4:
        UpSampleBy<4>(pad, PW, H, W, k, rs, RS);
        break;
    case 5:
        UpSampleBy<5>(pad, PW, H, W, k, rs, RS);
        break;
    default:
        UpSampleBy<0>(pad, PW, H, W, k, rs, RS);
        break;
    }
}

// The feature computation for one grid; the sizes are compile-time constants so that the divisions by N, i, i^2
// and E become multiplications.
template <int N, int c, int d, int E>
void ComputeFeatureOnGrid(const uint8_t* pixels, int H, int W, int stride, std::vector<int16_t>& out)
{
    constexpr int L = 8 * d * d;

    // 1. Pad with one zero row and column.
    const int PW = W + 1;
    std::vector<uint8_t> pad(static_cast<size_t>(H + 1) * PW, 0);
    for (int y = 0; y < H; ++y)
        std::copy(pixels + static_cast<size_t>(y) * stride, pixels + static_cast<size_t>(y) * stride + W,
                  pad.begin() + static_cast<size_t>(y) * PW);
    auto P = [&](int y, int x) { return static_cast<int>(pad[static_cast<size_t>(y) * PW + x]); };

    // 2. Scale towards N into a 2N x 2N resampling image.
    const int RS = 2 * N;
    std::vector<uint8_t> rs(static_cast<size_t>(RS) * RS, 0);
    auto R = [&](int y, int x) -> uint8_t& { return rs[static_cast<size_t>(y) * RS + x]; };
    const ScaledSize sz = ScaledCharSize(H, W, N);
    const int Hs = sz.height, Ws = sz.width;
    if (sz.factor < 0) {
        const int k = -sz.factor;
        for (int y = 0, oy = 0; y < H && oy < RS; y += k, ++oy) {
            for (int x = 0, ox = 0; x < W && ox < RS; x += k, ++ox) {
                int v;
                if (y + k < H && x + k < W) {
                    int sum = 0;
                    for (int yy = 0; yy < k; ++yy)
                        for (int xx = 0; xx < k; ++xx)
                            sum += P(y + yy, x + xx);
                    v = sum / (k * k);
                } else {
                    v = P(y, x);
                }
                R(oy, ox) = static_cast<uint8_t>(v);
            }
        }
    } else {
        UpSample(pad.data(), PW, H, W, sz.factor, rs.data(), RS);
    }

    // 3. Invert and 4. stretch the contrast of the H' x W' working image, in one pass: the histogram of the inverted
    // image is the mirror of the histogram of the image, and the stretch table is indexed by the level before the
    // inversion.
    // Four partial histograms, so that the long runs of one level (the paper) do not wait on one counter.
    int partial[4][256] = {};
    for (int y = 0; y < Hs; ++y) {
        const uint8_t* row = &R(y, 0);
        int x = 0;
        for (; x + 4 <= Ws; x += 4) {
            ++partial[0][row[x]];
            ++partial[1][row[x + 1]];
            ++partial[2][row[x + 2]];
            ++partial[3][row[x + 3]];
        }
        for (; x < Ws; ++x)
            ++partial[0][row[x]];
    }
    int histSource[256];
    for (int v = 0; v < 256; ++v)
        histSource[v] = partial[0][v] + partial[1][v] + partial[2][v] + partial[3][v];
    {
        int hist[256];
        for (int v = 0; v < 256; ++v)
            hist[v] = histSource[255 - v];
        const int cut = Hs * Ws * 2 / 100;
        int lo = 0, acc = 0;
        for (lo = 0; lo < 255; ++lo) {
            acc += hist[lo];
            if (acc > cut)
                break;
        }
        int hi = 255;
        acc = 0;
        for (hi = 255; hi > lo; --hi) {
            acc += hist[hi];
            if (acc > cut)
                break;
        }
        uint8_t map[256]; // indexed by the level before inversion
        for (int source = 0; source < 256; ++source) {
            const int v = 255 - source;
            if (v <= lo)
                map[source] = 0;
            else if (v >= hi)
                map[source] = 255;
            else
                map[source] = static_cast<uint8_t>((v - lo) * 255 / (hi - lo));
        }
        for (int y = 0; y < Hs; ++y)
            for (int x = 0; x < Ws; ++x)
                R(y, x) = map[R(y, x)];
    }

    // 5. Normalise into N x N by centroid and aspect; positions in units of 1 / i^2 pixel.
    constexpr int i = N / 2;
    // Row sums fit 32 bits (a row holds fewer than 2N pixels); the totals are 64-bit.
    int64_t s = 0, sx = 0, sy = 0;
    for (int y = 0; y < Hs; ++y) {
        const uint8_t* row = &R(y, 0);
        int32_t rowSum = 0, rowMoment = 0;
        for (int x = 0; x < Ws; ++x) {
            rowSum += row[x];
            rowMoment += row[x] * x;
        }
        s += rowSum;
        sx += rowMoment;
        sy += static_cast<int64_t>(rowSum) * y;
    }
    int X, Y;
    if (s == 0) {
        X = Ws / 2;
        Y = Hs / 2;
    } else {
        X = static_cast<int>(i * sx / s);
        Y = static_cast<int>(i * sy / s);
    }
    int left = X, right = i * Ws - X, top = Y, bottom = i * Hs - Y;
    int rowFrom = 0, rowTo = N, colFrom = 0, colTo = N;
    if (Hs < Ws) {
        const int t = kAspectTable[std::min(10 * (Ws - Hs) / Hs, 99)];
        top = top * t / 100;
        bottom = bottom * t / 100;
        rowFrom = std::max(0, i - i * 100 / t);
        rowTo = std::min(N, i + i * 100 / t);
    } else {
        const int t = kAspectTable[std::min(10 * (Hs - Ws) / Ws, 99)];
        left = left * t / 100;
        right = right * t / 100;
        colFrom = std::max(0, i - i * 100 / t);
        colTo = std::min(N, i + i * 100 / t);
    }
    constexpr int F = (N / 2) * (N / 2);
    std::vector<int> Pj(N), Qj(N);
    for (int j = 0; j < N; ++j) {
        if (j < i) {
            Pj[j] = std::max(0, i * Y + (j - i) * top);
            Qj[j] = std::max(0, i * X + (j - i) * left);
        } else {
            Pj[j] = std::min(F * (Hs - 1), i * Y + (j - i) * bottom);
            Qj[j] = std::min(F * (Ws - 1), i * X + (j - i) * right);
        }
    }
    // Sampling, one output row at a time. With u(x) = F A(x) + fy (C(x) - A(x)) the vertical interpolation of the two
    // source rows at column x, the value is (F u(x0) + fx (u(x0 + 1) - u(x0))) / F^2: the same integers as the
    // bilinear formula, since fy (D - B) + F B = u(x0 + 1). The normalised image
    // is written inside a one-pixel zero border (stride NP), so that the Sobel step reads 0 outside the grid.
    constexpr int NP = N + 2;
    constexpr size_t planeSize = static_cast<size_t>(NP) * NP;
    std::vector<int16_t> normPad(planeSize, 0);
    int colX0[N], colFx[N];
    for (int col = colFrom; col < colTo; ++col) {
        colX0[col] = Qj[col] / F;
        colFx[col] = Qj[col] - F * colX0[col];
    }
    constexpr uint32_t F2 = F * F;
    uint32_t u[2 * N + 1];
    for (int r = rowFrom; r < rowTo; ++r) {
        const int y0 = Pj[r] / F, fy = Pj[r] - F * y0;
        const uint8_t* row0 = &R(y0, 0);
        const uint8_t* row1 = &R(y0 + 1, 0);
        // Columns 0 .. W': x0 + 1 reaches W' only with fx = 0.
        for (int x = 0; x <= Ws; ++x)
            u[x] = static_cast<uint32_t>(F * row0[x] + fy * (row1[x] - row0[x]));
        int16_t* dst = normPad.data() + static_cast<size_t>(r + 1) * NP + 1;
        // (F - fx) u0 + fx u1 lies in 0 .. 255 F^2: no clamp is needed, and the division is unsigned.
        for (int col = colFrom; col < colTo; ++col) {
            const uint32_t u0 = u[colX0[col]], u1 = u[colX0[col] + 1];
            const uint32_t fx = static_cast<uint32_t>(colFx[col]);
            dst[col] = static_cast<int16_t>(((F - fx) * u0 + fx * u1) / F2);
        }
    }

    // 6. and 7. Sobel gradients inside the band into eight direction planes (zero outside the band, with the same
    // one-pixel border); |a|, |b| <= 1020 fit 16 bits, and the 16-bit lanes make the row loops vector code.
    // Step 8 reads whole vectors of RW >= N columns per row, up to RW - N + 1 values past a plane's last row:
    // the planes carry that much slack.
    constexpr int RW = (N + 7) / 8 * 8;
    std::vector<int16_t> planes(8 * planeSize + RW, 0);
    for (int y = rowFrom; y < rowTo; ++y) {
        const size_t at = static_cast<size_t>(y + 1) * NP + 1;
        const int16_t* up = normPad.data() + at - NP;
        const int16_t* mid = normPad.data() + at;
        const int16_t* down = normPad.data() + at + NP;
        int16_t* const p0 = planes.data() + at;
        int16_t* const p1 = p0 + planeSize;
        int16_t* const p2 = p1 + planeSize;
        int16_t* const p3 = p2 + planeSize;
        int16_t* const p4 = p3 + planeSize;
        int16_t* const p5 = p4 + planeSize;
        int16_t* const p6 = p5 + planeSize;
        int16_t* const p7 = p6 + planeSize;
        for (int x = colFrom; x < colTo; ++x) {
            const int16_t a = static_cast<int16_t>((up[x + 1] + 2 * mid[x + 1] + down[x + 1]) -
                                                   (up[x - 1] + 2 * mid[x - 1] + down[x - 1]));
            const int16_t b =
                static_cast<int16_t>((up[x - 1] + 2 * up[x] + up[x + 1]) - (down[x - 1] + 2 * down[x] + down[x + 1]));
            int16_t v[8];
            GradientPlaneValues<int16_t>(a, b, v);
            p0[x] = v[0];
            p1[x] = v[1];
            p2[x] = v[2];
            p3[x] = v[3];
            p4[x] = v[4];
            p5[x] = v[5];
            p6[x] = v[6];
            p7[x] = v[7];
        }
    }

    // 8. and 9. Spread and block sums per plane. A spread value is at most 2 * 1020 and a block of E x E <= 9 of
    // them stays below 2^15. The grid of each plane sits inside a two-cell zero border, so that step 10 adds
    // nothing for cells outside 0 .. c - 1.
    constexpr int CP = c + 4;
    std::vector<int32_t> grid(static_cast<size_t>(8) * CP * CP, 0);
    // The largest of the eight neighbours is the larger of the three-wide maxima of the rows above and below and
    // the two side neighbours; the three-wide maximum of every row is taken once.
    std::vector<int16_t> rowMax(static_cast<size_t>(NP) * RW);
    for (int k = 0; k < 8; ++k) {
        const int16_t* plane = planes.data() + k * planeSize;
        for (int y = 0; y < NP; ++y) {
            const int16_t* r = plane + static_cast<size_t>(y) * NP + 1;
            int16_t* m = rowMax.data() + static_cast<size_t>(y) * RW;
            for (int x = 0; x < RW; ++x)
                m[x] = std::max(std::max(r[x - 1], r[x]), r[x + 1]);
        }
        int32_t* g = grid.data() + static_cast<size_t>(k) * CP * CP;
        for (int by = 0; by < c; ++by) {
            int16_t colSum[RW] = {0};
            for (int y = by * E; y < (by + 1) * E; ++y) {
                const int16_t* r1 = plane + static_cast<size_t>(y + 1) * NP + 1;
                const int16_t* above = rowMax.data() + static_cast<size_t>(y) * RW;
                const int16_t* below = above + 2 * RW;
                for (int x = 0; x < RW; ++x) {
                    int16_t best = static_cast<int16_t>(2 * r1[x]);
                    best = std::max(best, std::max(above[x], below[x]));
                    best = std::max(best, std::max(r1[x - 1], r1[x + 1]));
                    colSum[x] = static_cast<int16_t>(colSum[x] + best);
                }
            }
            int32_t* cells = g + static_cast<size_t>(by + 2) * CP + 2;
            for (int bx = 0; bx < c; ++bx) {
                int sum = 0;
                for (int e = 0; e < E; ++e)
                    sum += colSum[bx * E + e];
                cells[bx] = sum;
            }
        }
    }

    // 10. to 12. Smoothing at every second cell, compression; plane 0's d x d values first. Kernel rows -2 and 2,
    // -1 and 1 are equal, so the grid rows they weigh are added first.
    out.assign(L, 0);
    for (int k = 0; k < 8; ++k) {
        const int32_t* g = grid.data() + static_cast<size_t>(k) * CP * CP;
        for (int Rr = 0; Rr < d; ++Rr) {
            const int32_t* g0 = g + static_cast<size_t>(2 * Rr) * CP;
            int32_t outer[CP], inner[CP];
            for (int x = 0; x < CP; ++x) {
                outer[x] = g0[x] + g0[4 * CP + x];
                inner[x] = g0[CP + x] + g0[3 * CP + x];
            }
            const int32_t* middle = g0 + 2 * CP;
            for (int Cc = 0; Cc < d; ++Cc) {
                int32_t sum = 0;
                for (int co = 0; co < 5; ++co) {
                    const int x = 2 * Cc + co;
                    sum += kSmoothKernel[0][co] * outer[x] + kSmoothKernel[1][co] * inner[x] +
                           kSmoothKernel[2][co] * middle[x];
                }
                out[static_cast<size_t>(k) * d * d + Rr * d + Cc] = static_cast<int16_t>(CompressFeatureValue(sum));
            }
        }
    }
}

} // namespace

bool ComputeCharFeature(const uint8_t* pixels, int H, int W, int stride, int featureType, std::vector<int16_t>& out)
{
    if (pixels == nullptr || H < 1 || W < 1 || H > 255 || W > 255 || stride < W)
        return false;
    if (featureType == kFeatureTypeGrid39)
        ComputeFeatureOnGrid<39, 13, 7, 3>(pixels, H, W, stride, out);
    else if (featureType == kFeatureTypeGrid18)
        ComputeFeatureOnGrid<18, 9, 5, 2>(pixels, H, W, stride, out);
    else
        return false;
    return true;
}

} // namespace libIDCardQuelby
