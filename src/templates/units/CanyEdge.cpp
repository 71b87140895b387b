/*
 * Finds edges in a grey image and writes them as dark lines on white. CannyFilter brings the image
 * to 8 bits and packs its rows, then Canny runs the stages in a fixed order from smoothing to edge
 * tracing, each fed by the results before it. From suppression onward the stages share the
 * caller's output buffer as a map of marks: 0 for nothing, kCandidate for a ridge pixel, kEdge for
 * an accepted one. The stages keep no state in the class; everything passes through arguments.
 */
#include "templates/units/CanyEdge.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// kEdge is also the final output value, because Hysteresis leaves its marks in the caller's
// buffer. kCandidate must stay different from both 0 and kEdge.
constexpr int kCandidate = 128;
constexpr int kEdge = 255;
// Steps as (dx, dy) with y growing downward, clockwise on screen from the right. The order
// matters, since TraceEdgeEx takes the first neighbour that fits.
constexpr int kNeighbours[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};

} // namespace

// target is assigned only as the last step, so a separate target keeps its old content when 0 is
// returned. source may already have been turned grey by then.
int CCanyEdge::CannyFilter(CRawImage& source, CRawImage& target, double sigma, double ratioLow, double ratioHigh)
{
    if (source.IsEmpty() || source.Rows() == nullptr)
        return 0;
    if (source.m_nBitCount == 24)
        source.TrueColorToGray(nullptr, 0);
    else if (source.m_nBitCount == 1)
        source.BinToGray(nullptr);
    if (source.m_nBitCount != 8)
        return 0;
    const int w = source.m_nWidth, h = source.m_nHeight;
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h);
    // Canny addresses pixels as y * width + x, so the rows are packed to exactly w bytes each.
    for (int y = 0; y < h; ++y)
        std::copy(source.Row(y), source.Row(y) + w, pixels.begin() + static_cast<std::ptrdiff_t>(y) * w);
    std::vector<unsigned char> edges(pixels.size(), 0);
    Canny(pixels.data(), w, h, sigma, ratioLow, ratioHigh, edges.data());
    CRawImage out;
    if (!out.Init(w, h, 8, CDib::kDefaultResolution))
        return 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.Row(y)[x] = edges[static_cast<size_t>(y) * w + x] == kEdge ? 0 : 255;
    target = out;
    return 1;
}

// edges is working space as well as result: NonmaxSuppress fills it, EstimateThreshold reads it
// and Hysteresis makes it final, so these calls cannot change places. Invalid arguments leave it
// untouched.
void CCanyEdge::Canny(const unsigned char* pixels, int width, int height, double sigma, double ratioLow,
                      double ratioHigh, unsigned char* edges)
{
    if (pixels == nullptr || edges == nullptr || width <= 0 || height <= 0)
        return;
    std::vector<unsigned char> smoothed;
    GaussianSmooth(pixels, width, height, sigma, smoothed);
    std::vector<int> gx, gy, magnitude;
    DirGrad(smoothed, width, height, gx, gy);
    GradMagnitude(gx, gy, magnitude);
    NonmaxSuppress(magnitude, gx, gy, width, height, edges);
    int low = 0, high = 0;
    EstimateThreshold(magnitude, edges, magnitude.size(), ratioLow, ratioHigh, low, high);
    Hysteresis(magnitude, width, height, low, high, edges);
}

// A flat kernel: every tap weighs the same, so the smoothing is a mean over 2 ceil(3 sigma) + 1 pixels.
std::vector<double> CCanyEdge::MakeGauss(double sigma)
{
    // A negative sigma counts as 0, which gives a single tap of weight 1 and no smoothing. Sigma
    // 0.4 gives half = ceil(1.2) = 2, hence five taps of 0.2. The cap of 1000 limits the kernel to
    // 2001 taps.
    const int half = static_cast<int>(std::ceil(3.0 * std::max(sigma, 0.0)));
    const int n = 2 * std::min(half, 1000) + 1;
    return std::vector<double>(static_cast<size_t>(n), 1.0 / n);
}

// Averages along the rows, then along the columns of that result, which covers a square window
// with two linear passes. The row means stay double, so nothing is rounded before the second pass.
void CCanyEdge::GaussianSmooth(const unsigned char* pixels, int width, int height, double sigma,
                               std::vector<unsigned char>& smoothed)
{
    const std::vector<double> kernel = MakeGauss(sigma);
    const int half = static_cast<int>(kernel.size() / 2);
    const size_t count = static_cast<size_t>(width) * height;
    std::vector<double> across(count);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double s = 0, w = 0;
            for (int k = -half; k <= half; ++k) {
                const int xx = x + k;
                // Taps outside the image are dropped and their weight is missing from w too, so
                // dividing by w keeps the borders from darkening. The tap at k = 0 is inside for
                // every pixel, hence w is not 0.
                if (xx < 0 || xx >= width)
                    continue;
                s += kernel[static_cast<size_t>(k + half)] * pixels[static_cast<size_t>(y) * width + xx];
                w += kernel[static_cast<size_t>(k + half)];
            }
            across[static_cast<size_t>(y) * width + x] = s / w;
        }
    smoothed.assign(count, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double s = 0, w = 0;
            for (int k = -half; k <= half; ++k) {
                const int yy = y + k;
                if (yy < 0 || yy >= height)
                    continue;
                s += kernel[static_cast<size_t>(k + half)] * across[static_cast<size_t>(yy) * width + x];
                w += kernel[static_cast<size_t>(k + half)];
            }
            // Rounds down twice. In the top row with five taps only three count: column values of
            // 102 give s = 61.2 and w = 0.6, then 61 / 0.6 = 101.67 is stored as 101.
            const double v = std::floor(std::floor(s) / w);
            smoothed[static_cast<size_t>(y) * width + x] = static_cast<unsigned char>(std::clamp(v, 0.0, 255.0));
        }
}

void CCanyEdge::DirGrad(const std::vector<unsigned char>& smoothed, int width, int height, std::vector<int>& gx,
                        std::vector<int>& gy)
{
    gx.assign(smoothed.size(), 0);
    gy.assign(smoothed.size(), 0);
    const auto at = [&](int x, int y) { return static_cast<int>(smoothed[static_cast<size_t>(y) * width + x]); };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y) * width + x;
            // At a border the pixel itself stands in for the missing neighbour. Differences are
            // not halved and lie in -255..255: a row starting 10, 20, 40 gives gx = 10 at x = 0
            // and 30 at x = 1.
            gx[i] = at(std::min(x + 1, width - 1), y) - at(std::max(x - 1, 0), y);
            gy[i] = at(x, std::min(y + 1, height - 1)) - at(x, std::max(y - 1, 0));
        }
}

void CCanyEdge::GradMagnitude(const std::vector<int>& gx, const std::vector<int>& gy, std::vector<int>& magnitude)
{
    magnitude.resize(gx.size());
    // Adding 0.5 before the cast rounds to nearest. The largest result, for gx = gy = 255, is 361,
    // which fits the 1024 bins of EstimateThreshold.
    for (size_t i = 0; i < gx.size(); ++i)
        magnitude[i] =
            static_cast<int>(std::sqrt(static_cast<double>(gx[i]) * gx[i] + static_cast<double>(gy[i]) * gy[i]) + 0.5);
}

void CCanyEdge::NonmaxSuppress(const std::vector<int>& magnitude, const std::vector<int>& gx,
                               const std::vector<int>& gy, int width, int height, unsigned char* marks)
{
    const auto M = [&](int x, int y) { return static_cast<double>(magnitude[static_cast<size_t>(y) * width + x]); };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y) * width + x;
            marks[i] = 0;
            // Leaving the border unmarked keeps the neighbour reads here and in TraceEdgeEx inside
            // the image. A nonzero magnitude also means gx and gy are not both 0, so the divisions
            // below have a nonzero divisor.
            if (x == 0 || y == 0 || x == width - 1 || y == height - 1 || magnitude[i] == 0)
                continue;
            const double m = magnitude[i];
            const int ax = std::abs(gx[i]), ay = std::abs(gy[i]);
            // Equal signs put the gradient on the down-right diagonal, opposite signs on the
            // up-right one. If either part is 0, w is 0 and the diagonal chosen has no weight.
            const bool same = static_cast<int64_t>(gx[i]) * gy[i] > 0;
            double w, g1, g2, g3, g4;
            // The gradient line passes between a straight and a diagonal neighbour on each side,
            // and w is the diagonal's share. For gx = 4, gy = 2, w is 0.5, so the pixel is
            // compared with the average of M(x + 1, y) and M(x + 1, y + 1), then with the opposite
            // pair.
            if (ay > ax) {
                w = static_cast<double>(ax) / ay;
                g2 = M(x, y - 1);
                g4 = M(x, y + 1);
                g1 = same ? M(x - 1, y - 1) : M(x + 1, y - 1);
                g3 = same ? M(x + 1, y + 1) : M(x - 1, y + 1);
            } else {
                w = static_cast<double>(ay) / ax;
                g2 = M(x + 1, y);
                g4 = M(x - 1, y);
                g1 = same ? M(x + 1, y + 1) : M(x + 1, y - 1);
                g3 = same ? M(x - 1, y - 1) : M(x - 1, y + 1);
            }
            // Ties pass, so a sharp step whose two sides have equal magnitude gives a line two
            // pixels wide.
            if (m >= w * g1 + (1 - w) * g2 && m >= w * g3 + (1 - w) * g4)
                marks[i] = kCandidate;
        }
}

void CCanyEdge::EstimateThreshold(const std::vector<int>& magnitude, const unsigned char* marks, size_t count,
                                  double ratioLow, double ratioHigh, int& low, int& high)
{
    std::vector<int64_t> histogram(1024, 0);
    int64_t total = 0;
    for (size_t i = 0; i < count; ++i)
        if (marks[i] == kCandidate) {
            ++histogram[static_cast<size_t>(std::clamp(magnitude[i], 0, 1023))];
            ++total;
        }
    int maxMag = 0;
    for (int k = 1023; k >= 0; --k)
        if (histogram[static_cast<size_t>(k)] != 0) {
            maxMag = k;
            break;
        }
    // The number of candidates to collect before high is fixed: 200 candidates with ratioHigh 0.8
    // give 160, and high becomes the first magnitude at which the running count reaches 160.
    const auto wanted = static_cast<int64_t>(std::floor(ratioHigh * static_cast<double>(total) + 0.5));
    high = 1;
    if (maxMag > 2) {
        int64_t sum = 0;
        // Candidates have a nonzero magnitude, so counting can start at 1. The walk stops at
        // maxMag - 1 at the latest, so the strongest candidates still reach high when ratioHigh
        // exceeds 1.
        for (high = 1; high < maxMag - 1; ++high) {
            sum += histogram[static_cast<size_t>(high)];
            if (sum >= wanted)
                break;
        }
    }
    // low is a fraction of high, not of the pixel count: high 41 with ratioLow 0.5 gives 21.
    low = static_cast<int>(std::floor(high * ratioLow + 0.5));
}

void CCanyEdge::Hysteresis(const std::vector<int>& magnitude, int width, int height, int low, int high,
                           unsigned char* marks)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y) * width + x;
            // Only strong candidates start a trace. Pixels that an earlier trace accepted no
            // longer carry kCandidate and are not started again.
            if (marks[i] == kCandidate && magnitude[i] >= high) {
                marks[i] = kEdge;
                TraceEdgeEx(x, y, low, magnitude, width, marks);
            }
        }
    // Candidates that no trace reached are dropped here, after all seeds have been followed.
    for (size_t i = 0; i < magnitude.size(); ++i)
        if (marks[i] != kEdge)
            marks[i] = 0;
}

void CCanyEdge::TraceEdgeEx(int x, int y, int low, const std::vector<int>& magnitude, int width, unsigned char* marks)
{
    for (;;) {
        bool moved = false;
        for (const auto& d : kNeighbours) {
            const int nx = x + d[0], ny = y + d[1];
            const size_t i = static_cast<size_t>(ny) * width + nx;
            if (marks[i] == kCandidate && magnitude[i] >= low) {
                // Marking before moving on stops the walk from turning back and guarantees an end,
                // as each step uses up one candidate. At a fork only the first match is followed;
                // the walk does not return for the others.
                marks[i] = kEdge;
                x = nx;
                y = ny;
                moved = true;
                break;
            }
        }
        if (!moved)
            return;
    }
}
