#include "ipservice/DetectEdgeRows.h"

#include "image/CannyAvx2.h"
#include "image/Cpu.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace edgerows {

namespace {

constexpr double kTap = 1.0 / 7.0;

// The divisors of the box mean: kWeights[n] is n taps of 1/7 added one after another, as the mean sums them.
struct TapWeights
{
    double w[8];
    TapWeights()
    {
        w[0] = 0.0;
        for (int k = 1; k < 8; ++k)
            w[k] = w[k - 1] + kTap;
    }
};

// The horizontal mean at column x in double, the taps outside the row left out.
double Horizontal(const unsigned char* row, int w, int x, const TapWeights& weights)
{
    const int lo = std::max(-3, -x), hi = std::min(3, w - 1 - x);
    double sum = 0.0;
    for (int k = lo; k <= hi; ++k)
        sum += kTap * row[x + k];
    return sum / weights.w[hi - lo + 1];
}

// The mean at (x, y) computed exactly as the separable double-precision box mean does: the horizontal means of
// the rows in the window, their weighted sum truncated, then divided by the window's weight in float.
unsigned char Exact(const unsigned char* const* rows, int w, int h, int x, int y, const TapWeights& weights)
{
    const int lo = std::max(-3, -y), hi = std::min(3, h - 1 - y);
    double acc = 0.0;
    for (int k = lo; k <= hi; ++k)
        acc += kTap * Horizontal(rows[y + k], w, x, weights);
    const float divisor = static_cast<float>(weights.w[hi - lo + 1]);
    return static_cast<unsigned char>(static_cast<int>(static_cast<float>(static_cast<int>(acc)) / divisor));
}

// The mean at an inside pixel (3 <= x < w - 3, 3 <= y < h - 3) by the same double operations as Exact, with
// the seven rows' sums written out so that they run side by side.
unsigned char ExactInside(const unsigned char* const* rows, int x, int y, const double* tap, double full)
{
    double across[7];
    for (int r = 0; r < 7; ++r) {
        const unsigned char* p = rows[y - 3 + r] + x;
        double sum = tap[p[-3]];
        sum += tap[p[-2]];
        sum += tap[p[-1]];
        sum += tap[p[0]];
        sum += tap[p[1]];
        sum += tap[p[2]];
        sum += tap[p[3]];
        across[r] = sum / full;
    }
    double acc = kTap * across[0];
    for (int r = 1; r < 7; ++r)
        acc += kTap * across[r];
    return static_cast<unsigned char>(
        static_cast<int>(static_cast<float>(static_cast<int>(acc)) / static_cast<float>(full)));
}

// Rows whose window is cut by the top or bottom, from the horizontal means of the rows they read (across holds
// those of rows first .. first + count - 1).
void BorderRow(int w, int h, int y, const TapWeights& weights, const std::vector<double>& across, int first,
               std::vector<double>& acc, unsigned char* dst)
{
    const int lo = std::max(-3, -y), hi = std::min(3, h - 1 - y);
    acc.assign(static_cast<size_t>(w), 0.0);
    for (int k = lo; k <= hi; ++k) {
        const double* row = across.data() + static_cast<size_t>(y + k - first) * w;
        for (int x = 0; x < w; ++x)
            acc[static_cast<size_t>(x)] += kTap * row[x];
    }
    const float divisor = static_cast<float>(weights.w[hi - lo + 1]);
    for (int x = 0; x < w; ++x)
        dst[x] = static_cast<unsigned char>(
            static_cast<int>(static_cast<float>(static_cast<int>(acc[static_cast<size_t>(x)])) / divisor));
}

// Rounded gradient magnitude of central differences: int(sqrt(s) + 0.5) of the double square root for every
// s = gx^2 + gy^2 up to 2 x 255^2, computed in float (no s lies within float error of a half integer).
inline uint16_t Magnitude(int gx, int gy)
{
    return static_cast<uint16_t>(static_cast<int>(std::sqrt(static_cast<float>(gx * gx + gy * gy)) + 0.5f));
}

void MagnitudeRow(const unsigned char* up, const unsigned char* cur, const unsigned char* down, int w, uint16_t* mag)
{
    mag[0] = Magnitude(cur[1] - cur[0], down[0] - up[0]);
    int x = 1;
#if IDCARD_AVX2_KERNELS
    if (imagecpu::UseAvx2())
        x = avx2::CannyMagnitudeRow(up, cur, down, 1, w - 1, mag);
#endif
    for (; x < w - 1; ++x)
        mag[x] = Magnitude(cur[x + 1] - cur[x - 1], down[x] - up[x]);
    mag[w - 1] = Magnitude(cur[w - 1] - cur[w - 2], down[w - 1] - up[w - 1]);
}

// The magnitude is compared with the two values interpolated along the gradient on either side.
void NonmaxRow(const uint16_t* mu, const uint16_t* m, const uint16_t* md, const unsigned char* pu,
               const unsigned char* p, const unsigned char* pd, int w, unsigned char* label)
{
    label[0] = 0;
    label[w - 1] = 0;
    int x = 1;
#if IDCARD_AVX2_KERNELS
    if (imagecpu::UseAvx2())
        x = avx2::CannyNonmaxRow(mu, m, md, pu, p, pd, 1, w - 1, label);
#endif
    for (; x < w - 1; ++x) {
        const int mag = m[x];
        label[x] = 0;
        if (mag == 0)
            continue;
        const int dx = p[x + 1] - p[x - 1], dy = pd[x] - pu[x];
        float weight;
        int g1, g2, g3, g4;
        if (std::abs(dx) < std::abs(dy)) {
            weight = static_cast<float>(std::abs(dx)) / static_cast<float>(std::abs(dy));
            g2 = mu[x];
            g4 = md[x];
            if (dx * dy <= 0) {
                g1 = mu[x + 1];
                g3 = md[x - 1];
            } else {
                g1 = mu[x - 1];
                g3 = md[x + 1];
            }
        } else {
            weight = static_cast<float>(std::abs(dy)) / static_cast<float>(std::abs(dx));
            g2 = m[x + 1];
            g4 = m[x - 1];
            if (dx * dy <= 0) {
                g1 = mu[x + 1];
                g3 = md[x - 1];
            } else {
                g1 = md[x + 1];
                g3 = mu[x - 1];
            }
        }
        const float t1 = weight * g1 + (1 - weight) * g2;
        const float t2 = weight * g3 + (1 - weight) * g4;
        if (mag >= t1 && mag >= t2)
            label[x] = 128;
    }
}

// One walk from a strong start: each step goes to the first of the eight neighbours (east first, clockwise with y
// down) that is a candidate at or above low (128). Candidates lie off the outermost rows and columns, so every
// neighbour of a pixel on the walk is inside the plane. The eight tests are gathered into one mask, so that a step
// branches once.
void Walk(size_t i, int w, unsigned char* label)
{
    const std::ptrdiff_t step[8] = {1, w + 1, w, w - 1, -1, -w - 1, -w, -w + 1};
    const size_t W = static_cast<size_t>(w);
    for (;;) {
        const unsigned char* up = label + i - W;
        const unsigned char* at = label + i;
        const unsigned char* down = label + i + W;
        const unsigned bits = static_cast<unsigned>(at[1] == 128) | static_cast<unsigned>(down[1] == 128) << 1 |
                              static_cast<unsigned>(down[0] == 128) << 2 | static_cast<unsigned>(down[-1] == 128) << 3 |
                              static_cast<unsigned>(at[-1] == 128) << 4 | static_cast<unsigned>(up[-1] == 128) << 5 |
                              static_cast<unsigned>(up[0] == 128) << 6 | static_cast<unsigned>(up[1] == 128) << 7;
        if (bits == 0)
            return;
        i = static_cast<size_t>(static_cast<std::ptrdiff_t>(i) + step[__builtin_ctz(bits)]);
        label[i] = 255;
    }
}

} // namespace

// Inside the image the mean of the 49 pixels is their integer sum S over 49: the double sums differ from S / 49 by
// far less than 1 / 49, so the truncation gives S / 49 unless S is a multiple of 49, where the double sum may fall
// just below. Those pixels and the three rows and columns at each edge take the double computation.
void BoxMean7(const unsigned char* const* rows, int w, int h, std::vector<unsigned char>& out)
{
    const TapWeights weights;
    double tap[256];
    for (int v = 0; v < 256; ++v)
        tap[v] = kTap * v;
    out.resize(static_cast<size_t>(w) * h);
    // The top three rows read rows 0 .. 5, the bottom three rows h - 6 .. h - 1.
    std::vector<double> across, acc;
    for (int part = 0; part < 2; ++part) {
        const int first = part == 0 ? 0 : std::max(h - 6, 0), last = part == 0 ? std::min(6, h) : h;
        across.resize(static_cast<size_t>(last - first) * w);
        for (int r = first; r < last; ++r)
            for (int x = 0; x < w; ++x)
                across[static_cast<size_t>(r - first) * w + x] = Horizontal(rows[r], w, x, weights);
        for (int y = part == 0 ? 0 : h - 3; y < (part == 0 ? 3 : h); ++y)
            BorderRow(w, h, y, weights, across, first, acc, out.data() + static_cast<size_t>(y) * w);
    }
    std::vector<uint16_t> column(static_cast<size_t>(w), 0);
    std::vector<unsigned char> multiple(static_cast<size_t>(w) + 8, 0);
    for (int k = 0; k < 7; ++k)
        for (int x = 0; x < w; ++x)
            column[static_cast<size_t>(x)] = static_cast<uint16_t>(column[static_cast<size_t>(x)] + rows[k][x]);
    for (int y = 3; y < h - 3; ++y) {
        if (y > 3) {
            const unsigned char* in = rows[y + 3];
            const unsigned char* gone = rows[y - 4];
            for (int x = 0; x < w; ++x)
                column[static_cast<size_t>(x)] =
                    static_cast<uint16_t>(column[static_cast<size_t>(x)] + in[x] - gone[x]);
        }
        unsigned char* dst = out.data() + static_cast<size_t>(y) * w;
        const uint16_t* c = column.data();
        unsigned char* flag = multiple.data();
        for (int x = 3; x < w - 3; ++x) {
            const uint16_t s =
                static_cast<uint16_t>(c[x - 3] + c[x - 2] + c[x - 1] + c[x] + c[x + 1] + c[x + 2] + c[x + 3]);
            const uint16_t q = static_cast<uint16_t>(s / 49);
            dst[x] = static_cast<unsigned char>(q);
            flag[x] = static_cast<unsigned char>(s == static_cast<uint16_t>(49 * q));
        }
        for (int x = 0; x < 3; ++x) {
            dst[x] = Exact(rows, w, h, x, y, weights);
            dst[w - 1 - x] = Exact(rows, w, h, w - 1 - x, y, weights);
        }
        for (int x = 3; x < w - 3; ++x) {
            if (x + 8 <= w - 3) {
                uint64_t word;
                std::memcpy(&word, flag + x, sizeof(word));
                if (word == 0) {
                    x += 7;
                    continue;
                }
            }
            if (flag[x] != 0)
                dst[x] = ExactInside(rows, x, y, tap, weights.w[7]);
        }
    }
}

void Canny(const unsigned char* const* rows, int w, int h, double lowRatio, double highRatio, unsigned char* const* out)
{
    std::vector<unsigned char> smooth;
    BoxMean7(rows, w, h, smooth);
    auto S = [&](int y) { return smooth.data() + static_cast<size_t>(y) * w; };
    std::vector<uint16_t> mag(static_cast<size_t>(w) * h);
    auto M = [&](int y) { return mag.data() + static_cast<size_t>(y) * w; };
    for (int y = 0; y < h; ++y)
        MagnitudeRow(S(std::max(y - 1, 0)), S(y), S(std::min(y + 1, h - 1)), w, M(y));

    // Candidates (128) and the histogram of their magnitudes (at most 361); the outermost rows and columns stay
    // 0. Eight tables take the pixels in turn, the pixels that are not candidates in bin 0, so that the loop has no
    // branch and no run of increments waits on one counter.
    std::vector<unsigned char> label(static_cast<size_t>(w) * h + 8, 0);
    std::vector<uint32_t> tables(8 * 1024, 0);
    for (int y = 1; y < h - 1; ++y) {
        unsigned char* l = label.data() + static_cast<size_t>(y) * w;
        NonmaxRow(M(y - 1), M(y), M(y + 1), S(y - 1), S(y), S(y + 1), w, l);
        const uint16_t* m = M(y);
        uint32_t* t = tables.data();
        auto bin = [&](int x) { return std::min<unsigned>(m[x], 1023) & (0u - (l[x] >> 7)); };
        int x = 1;
        for (; x + 8 <= w - 1; x += 8) {
            ++t[bin(x)];
            ++t[1024 + bin(x + 1)];
            ++t[2048 + bin(x + 2)];
            ++t[3072 + bin(x + 3)];
            ++t[4096 + bin(x + 4)];
            ++t[5120 + bin(x + 5)];
            ++t[6144 + bin(x + 6)];
            ++t[7168 + bin(x + 7)];
        }
        for (; x < w - 1; ++x)
            ++t[bin(x)];
    }
    int64_t hist[1024] = {0};
    int64_t n = 0;
    for (int k = 1; k < 1024; ++k) {
        for (int t = 0; t < 8; ++t)
            hist[k] += tables[static_cast<size_t>(t * 1024 + k)];
        n += hist[k];
    }

    // The thresholds: high where the running count of candidates from magnitude 1 up reaches the high ratio.
    int top = 0;
    for (int k = 1023; k > 0; --k)
        if (hist[k] != 0) {
            top = k;
            break;
        }
    const int64_t wanted = static_cast<int64_t>(highRatio * static_cast<double>(n) + 0.5);
    int j = 1;
    int64_t running = hist[1];
    while (j < top - 1 && running < wanted)
        running += hist[++j];
    const int high = j;
    const int low = static_cast<int>(high * lowRatio + 0.5);

    // Candidates below low can start a walk but not be reached by one: they become 64, so that a walk looks at the
    // labels alone.
    {
        unsigned char* l = label.data();
        const uint16_t* m = mag.data();
        const int limit = std::max(std::min(low, 65535), 0);
        const uint16_t below = static_cast<uint16_t>(limit);
        const size_t count = mag.size();
        for (size_t i = 0; i < count; ++i)
            l[i] = static_cast<unsigned char>(l[i] - (((l[i] >> 7) & static_cast<unsigned char>(m[i] < below)) << 6));
    }
    // Strong starts row by row in scan order. A row's flags are taken before its walks and checked again at each
    // start: walks only turn candidates into edges, so a pixel not flagged cannot become a start.
    std::vector<unsigned char> strong(static_cast<size_t>(w) + 8, 0);
    std::vector<int> starts(static_cast<size_t>(w));
    for (int y = 1; y < h - 1; ++y) {
        const size_t base = static_cast<size_t>(y) * w;
        const unsigned char* l = label.data() + base;
        const uint16_t* m = M(y);
        for (int x = 1; x < w - 1; ++x)
            strong[static_cast<size_t>(x)] =
                static_cast<unsigned char>(((l[x] == 128) | (l[x] == 64)) & (m[x] >= high));
        // The flags are bytes of 0 or 1: each set bit is one start, lowest first.
        size_t count = 0;
        int x = 1;
        for (; x + 8 <= w - 1; x += 8) {
            uint64_t word;
            std::memcpy(&word, strong.data() + x, sizeof(word));
            for (; word != 0; word &= word - 1)
                starts[count++] = x + __builtin_ctzll(word) / 8;
        }
        for (; x < w - 1; ++x)
            if (strong[static_cast<size_t>(x)] != 0)
                starts[count++] = x;
        for (size_t k = 0; k < count; ++k) {
            const size_t i = base + static_cast<size_t>(starts[k]);
            if (label[i] == 128 || label[i] == 64) {
                label[i] = 255;
                Walk(i, w, label.data());
            }
        }
    }
    for (int y = 0; y < h; ++y) {
        const unsigned char* l = label.data() + static_cast<size_t>(y) * w;
        unsigned char* dst = out[y];
        for (int x = 0; x < w; ++x)
            dst[x] = l[x] == 255 ? 0 : 255;
    }
}

} // namespace edgerows
