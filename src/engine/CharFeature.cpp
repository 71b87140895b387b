#include "engine/CharFeature.h"

#include <algorithm>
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
const int16_t kSmoothKernel[5][5] = {
    {1, 6, 11, 6, 1}, {6, 38, 71, 38, 1}, {11, 71, 131, 71, 1}, {6, 38, 71, 38, 1}, {1, 6, 11, 6, 1}};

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

int CompressFeatureValue(int v)
{
    const int target = v / 64;
    int lo = 0, hi = 255, x = 90;
    while (lo != x) {
        if (x * x < target) {
            lo = x;
            x = (x + hi) / 2;
        } else {
            hi = x;
            x = (x + lo) / 2;
        }
    }
    return x;
}

void AddGradientToPlanes(int a, int b, int planes[8])
{
    const int dirA = a >= 0 ? 0 : 4;
    const int dirB = b >= 0 ? 2 : 6;
    // The diagonal between the horizontal and the vertical direction.
    int diag;
    if (dirA == 0)
        diag = dirB == 2 ? 1 : 7;
    else
        diag = dirB == 2 ? 3 : 5;
    const int aa = std::abs(a), ab = std::abs(b);
    if (aa >= ab) {
        planes[dirA] += aa - ab;
        planes[diag] += ab;
    } else {
        planes[diag] += aa;
        planes[dirB] += ab - aa;
    }
}

namespace {

// The bisection's answer for every v / 64 below 254^2 + 1, computed once; above that it is always 254.
int CompressedValue(int v)
{
    constexpr int kLimit = 254 * 254 + 1;
    static const std::vector<uint8_t> table = [] {
        std::vector<uint8_t> t(kLimit);
        for (int target = 0; target < kLimit; ++target)
            t[target] = static_cast<uint8_t>(CompressFeatureValue(target * 64));
        return t;
    }();
    const int target = v / 64;
    return target < kLimit ? table[target] : 254;
}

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

    // 3. Invert and 4. stretch the contrast of the H' x W' working image.
    int hist[256] = {0};
    for (int y = 0; y < Hs; ++y)
        for (int x = 0; x < Ws; ++x) {
            uint8_t& v = R(y, x);
            v = static_cast<uint8_t>(255 - v);
            ++hist[v];
        }
    {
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
        uint8_t map[256];
        for (int v = 0; v < 256; ++v) {
            if (v <= lo)
                map[v] = 0;
            else if (v >= hi)
                map[v] = 255;
            else
                map[v] = static_cast<uint8_t>((v - lo) * 255 / (hi - lo));
        }
        for (int y = 0; y < Hs; ++y)
            for (int x = 0; x < Ws; ++x)
                R(y, x) = map[R(y, x)];
    }

    // 5. Normalise into N x N by centroid and aspect; positions in units of 1 / i^2 pixel.
    constexpr int i = N / 2;
    int64_t s = 0, sx = 0, sy = 0;
    for (int y = 0; y < Hs; ++y)
        for (int x = 0; x < Ws; ++x) {
            const int v = R(y, x);
            s += v;
            sx += static_cast<int64_t>(v) * x;
            sy += static_cast<int64_t>(v) * y;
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
    std::vector<int> norm(static_cast<size_t>(N) * N, 0);
    int colX0[64], colFx[64];
    for (int col = colFrom; col < colTo; ++col) {
        colX0[col] = Qj[col] / F;
        colFx[col] = Qj[col] - F * colX0[col];
    }
    constexpr int F2 = F * F;
    for (int r = rowFrom; r < rowTo; ++r) {
        const int y0 = Pj[r] / F, fy = Pj[r] - F * y0;
        const uint8_t* row0 = &R(y0, 0);
        const uint8_t* row1 = &R(y0 + 1, 0);
        for (int col = colFrom; col < colTo; ++col) {
            const int x0 = colX0[col], fx = colFx[col];
            const int A = row0[x0], B = row0[x0 + 1], C = row1[x0], D = row1[x0 + 1];
            // |F * u + fx * (...)| stays below 2^31 for N <= 39: F^2 * 255 * 3.
            const int u = F * A + fy * (C - A);
            const int v = (F * u + fx * (fy * (D - B) + F * B - u)) / F2;
            norm[static_cast<size_t>(r) * N + col] = std::clamp(v, 0, 255);
        }
    }

    // 6. and 7. Sobel gradients inside the band into eight direction planes. The planes and the normalised image
    // carry a one-pixel zero border, so neighbours outside the grid read 0.
    const int NP = N + 2;
    std::vector<int> normPad(static_cast<size_t>(NP) * NP, 0);
    for (int y = 0; y < N; ++y)
        std::copy(norm.begin() + static_cast<size_t>(y) * N, norm.begin() + static_cast<size_t>(y + 1) * N,
                  normPad.begin() + static_cast<size_t>(y + 1) * NP + 1);
    std::vector<int16_t> planes(static_cast<size_t>(8) * NP * NP, 0);
    const size_t planeSize = static_cast<size_t>(NP) * NP;
    for (int y = rowFrom; y < rowTo; ++y) {
        const int* up = normPad.data() + static_cast<size_t>(y) * NP + 1;
        const int* mid = up + NP;
        const int* down = mid + NP;
        for (int x = colFrom; x < colTo; ++x) {
            const int a = (up[x + 1] + 2 * mid[x + 1] + down[x + 1]) - (up[x - 1] + 2 * mid[x - 1] + down[x - 1]);
            const int b = (up[x - 1] + 2 * up[x] + up[x + 1]) - (down[x - 1] + 2 * down[x] + down[x + 1]);
            if (a == 0 && b == 0)
                continue;
            const int dirA = a >= 0 ? 0 : 4;
            const int dirB = b >= 0 ? 2 : 6;
            const int diag = dirA == 0 ? (dirB == 2 ? 1 : 7) : (dirB == 2 ? 3 : 5);
            const int aa = a < 0 ? -a : a, ab = b < 0 ? -b : b;
            const size_t at = static_cast<size_t>(y + 1) * NP + x + 1;
            if (aa >= ab) {
                planes[dirA * planeSize + at] = static_cast<int16_t>(aa - ab);
                planes[diag * planeSize + at] = static_cast<int16_t>(ab);
            } else {
                planes[diag * planeSize + at] = static_cast<int16_t>(aa);
                planes[dirB * planeSize + at] = static_cast<int16_t>(ab - aa);
            }
        }
    }

    // 8. to 12. Per plane: spread, block sums, smoothing and subsampling, compression.
    out.assign(L, 0);
    std::vector<int> grid(static_cast<size_t>(c) * c);
    int padded[(c + 4) * (c + 4)] = {0};
    for (int k = 0; k < 8; ++k) {
        const int16_t* p = planes.data() + k * planeSize;
        // Column sums over E rows stay below 3 * 2040: 16 bits suffice.
        int16_t colSum[N];
        for (int by = 0; by < c; ++by) {
            for (int x = 0; x < N; ++x)
                colSum[x] = 0;
            for (int y = by * E; y < (by + 1) * E; ++y) {
                const int16_t* r0 = p + static_cast<size_t>(y) * NP + 1;
                const int16_t* r1 = r0 + NP;
                const int16_t* r2 = r1 + NP;
                // Plane values stay below 4 * 255 * 2, so the spread fits 16 bits.
                for (int x = 0; x < N; ++x) {
                    int16_t best = static_cast<int16_t>(2 * r1[x]);
                    best = std::max(best, std::max(std::max(r0[x - 1], r0[x]), r0[x + 1]));
                    best = std::max(best, std::max(r1[x - 1], r1[x + 1]));
                    best = std::max(best, std::max(std::max(r2[x - 1], r2[x]), r2[x + 1]));
                    colSum[x] = static_cast<int16_t>(colSum[x] + best);
                }
            }
            int* g = grid.data() + by * c;
            for (int bx = 0; bx < c; ++bx) {
                int sum = 0;
                for (int e = 0; e < E; ++e)
                    sum += colSum[bx * E + e];
                g[bx] = sum;
            }
        }
        // The grid sits inside a two-cell zero border, so cells outside 0 .. c - 1 add nothing.
        for (int y = 0; y < c; ++y)
            for (int x = 0; x < c; ++x)
                padded[(y + 2) * (c + 4) + x + 2] = grid[y * c + x];
        for (int Rr = 0; Rr < d; ++Rr) {
            for (int Cc = 0; Cc < d; ++Cc) {
                int sum = 0;
                for (int ro = 0; ro < 5; ++ro) {
                    const int* gr = padded + (2 * Rr + ro) * (c + 4) + 2 * Cc;
                    for (int co = 0; co < 5; ++co)
                        sum += kSmoothKernel[ro][co] * gr[co];
                }
                out[static_cast<size_t>(k) * d * d + Rr * d + Cc] = static_cast<int16_t>(CompressedValue(sum));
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
