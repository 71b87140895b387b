/*
 * Computes edge maps, gradients and contrast adjustments on 8-bit grey images, with two
 * gradient-style operations on 24-bit colour. Canny on images of at least 7 x 7 runs through the
 * edgerows pipeline; smaller ones reach the step-by-step version in RunCanny, whose steps also
 * serve as separate operations. Those steps share packed planes indexed y * w + x and a label
 * plane in which 128 is a candidate, 255 an accepted edge and 0 nothing. Most results are built in
 * a separate buffer and written to the target last through Unpack.
 */
#include "ipservice/DetectEdge.h"

#include "ipservice/DetectEdgeRows.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

bool IsGrey(const CRawImage& image)
{
    return image.m_nBitCount == 8 && !image.IsEmpty() && image.m_nWidth > 0 && image.m_nHeight > 0;
}

std::vector<unsigned char> Pack(const CRawImage& image)
{
    const int w = image.m_nWidth, h = image.m_nHeight;
    // The plane has no padding between rows, so that later steps can index it as y * w + x
    // whatever the line length of the image.
    std::vector<unsigned char> p(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        std::memcpy(p.data() + static_cast<size_t>(y) * w, image.Row(y), static_cast<size_t>(w));
    return p;
}

bool Unpack(const std::vector<unsigned char>& p, int w, int h, CRawImage& target, bool complement)
{
    // Init sets up the target anew, so its former pixels are gone from here on; callers pass a
    // plane separate from the image, which lets target be the source they started from.
    if (target.Init(w, h, 8, CDib::kDefaultResolution) != 1)
        return false;
    for (int y = 0; y < h; ++y) {
        unsigned char* dst = target.Row(y);
        const unsigned char* src = p.data() + static_cast<size_t>(y) * w;
        // The complement swaps 0 and 255, turning a label plane with bright edges into dark edges
        // on white.
        for (int x = 0; x < w; ++x)
            dst[x] = complement ? static_cast<unsigned char>(~src[x]) : src[x];
    }
    return true;
}

std::vector<const unsigned char*> RowsOf(const CRawImage& image)
{
    // The pointers lead into the image's own pixels, so they hold only while that image lives and
    // is not initialised again.
    std::vector<const unsigned char*> rows(static_cast<size_t>(image.m_nHeight));
    for (int y = 0; y < image.m_nHeight; ++y)
        rows[static_cast<size_t>(y)] = image.Row(y);
    return rows;
}

// The edge map of an image at least 7 x 7 by the row pipeline, into target (which may be the source itself).
bool CannyRows(const CRawImage& source, double lowRatio, double highRatio, CRawImage& target)
{
    // Init on the target would discard the pixels still to be read, so the source is copied first.
    // The copy is a different object from the target, so the recursion goes one level deep.
    if (&source == &target) {
        const CRawImage copy(source);
        return CannyRows(copy, lowRatio, highRatio, target);
    }
    const int w = source.m_nWidth, h = source.m_nHeight;
    if (target.Init(w, h, 8, CDib::kDefaultResolution) != 1)
        return false;
    edgerows::Canny(RowsOf(source).data(), w, h, lowRatio, highRatio, target.Rows());
    return true;
}

// The reference steps over a packed plane; labels end 255 on edges and 0 elsewhere.
void RunCanny(const std::vector<unsigned char>& grey, int w, int h, int half, double lowRatio, double highRatio,
              std::vector<unsigned char>& label)
{
    // The order is fixed by the data: suppression needs the magnitudes and the gradient signs, and
    // hysteresis draws its thresholds from the candidates that suppression leaves.
    std::vector<unsigned char> smooth;
    CCanny::GaussianSmooth(grey.data(), w, h, half, smooth);
    std::vector<int> gx, gy, mag;
    CCanny::DirGrad(smooth, w, h, gx, gy);
    CCanny::GradMagnitude(gx, gy, mag);
    CCanny::NonmaxSuppress(mag, gx, gy, w, h, label);
    CCanny::Hysteresis(mag, w, h, lowRatio, highRatio, label);
}

} // namespace

// Taps outside the image are left out; the sums run over the taps in order, so border pixels divide by the
// weights of the taps they have.
void CCanny::GaussianSmooth(const unsigned char* src, int w, int h, int half, std::vector<unsigned char>& out)
{
    // The seven-tap window has its own routine once both sides hold a full window; other radii and
    // smaller images take the general loops below.
    if (half == 3 && w >= 7 && h >= 7) {
        std::vector<const unsigned char*> rows(static_cast<size_t>(h));
        for (int y = 0; y < h; ++y)
            rows[static_cast<size_t>(y)] = src + static_cast<size_t>(y) * w;
        edgerows::BoxMean7(rows.data(), w, h, out);
        return;
    }
    // The weight is the same for every tap and whatever half is, and each sum is divided by the
    // weights used, so the result is a box mean: half 1 sums three taps of 1/7 and divides by 3/7.
    const double weight = 1.0 / 7.0;
    // Entry k is the total weight of k taps, up to the full window of 2 * half + 1, so a window
    // cut by the border finds its divisor by its tap count.
    std::vector<double> weights(static_cast<size_t>(2 * half + 2), 0.0);
    for (size_t k = 1; k < weights.size(); ++k)
        weights[k] = weights[k - 1] + weight;
    std::vector<double> horizontal(static_cast<size_t>(w) * h);
    std::vector<double> acc(static_cast<size_t>(w));
    // Interior columns take every tap; the loops run tap by tap so that each sum adds its taps in order.
    const int inFrom = std::min(half, w), inTo = std::max(w - half, inFrom);
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = src + static_cast<size_t>(y) * w;
        double* dst = horizontal.data() + static_cast<size_t>(y) * w;
        std::fill(acc.begin(), acc.end(), 0.0);
        for (int k = -half; k <= half; ++k)
            for (int x = inFrom; x < inTo; ++x)
                acc[static_cast<size_t>(x)] += weight * row[x + k];
        const double full = weights[static_cast<size_t>(2 * half + 1)];
        for (int x = inFrom; x < inTo; ++x)
            dst[x] = acc[static_cast<size_t>(x)] / full;
        // Columns near the sides keep only the taps inside the row: x 0 with half 3 in a row of 20
        // has taps 0 to 3 and divides by weights[4]. In a row of 5, inFrom and inTo are both 3, so
        // the interior is empty and every column comes this way.
        for (int x = 0; x < w; ++x) {
            if (x >= inFrom && x < inTo)
                continue;
            const int lo = std::max(-half, -x), hi = std::min(half, w - 1 - x);
            double sum = 0.0;
            for (int k = lo; k <= hi; ++k)
                sum += weight * row[x + k];
            dst[x] = sum / weights[static_cast<size_t>(hi - lo + 1)];
        }
    }
    out.assign(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y) {
        // The vertical window is cut the same way, but the cut depends on y alone, so one divisor
        // serves the whole row.
        const int lo = std::max(-half, -y), hi = std::min(half, h - 1 - y);
        std::fill(acc.begin(), acc.end(), 0.0);
        for (int k = lo; k <= hi; ++k) {
            const double* row = horizontal.data() + static_cast<size_t>(y + k) * w;
            for (int x = 0; x < w; ++x)
                acc[static_cast<size_t>(x)] += weight * row[x];
        }
        const float divisor = static_cast<float>(weights[static_cast<size_t>(hi - lo + 1)]);
        unsigned char* dst = out.data() + static_cast<size_t>(y) * w;
        // The sum is cut to an integer before the division and the quotient again after it, so
        // results lean low. Four taps of 100 sum to 57.14, cut to 57; divided by 4/7 that is
        // 99.75, stored as 99. Dropping either cast changes the pixels and every threshold derived
        // from them.
        for (int x = 0; x < w; ++x)
            dst[x] = static_cast<unsigned char>(
                static_cast<int>(static_cast<float>(static_cast<int>(acc[static_cast<size_t>(x)])) / divisor));
    }
}

void CCanny::DirGrad(const std::vector<unsigned char>& p, int w, int h, std::vector<int>& gx, std::vector<int>& gy)
{
    gx.assign(static_cast<size_t>(w) * h, 0);
    gy.assign(static_cast<size_t>(w) * h, 0);
    // Each gradient is the difference of the two neighbours, not halved, so it lies in -255 to
    // 255. At the border the missing neighbour is replaced by the pixel itself: a row starting 10,
    // 20, 50 gives gx 10 and then 40.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            gx[i] = p[static_cast<size_t>(y) * w + std::min(x + 1, w - 1)] -
                    p[static_cast<size_t>(y) * w + std::max(x - 1, 0)];
            gy[i] = p[static_cast<size_t>(std::min(y + 1, h - 1)) * w + x] -
                    p[static_cast<size_t>(std::max(y - 1, 0)) * w + x];
        }
}

void CCanny::GradMagnitude(const std::vector<int>& gx, const std::vector<int>& gy, std::vector<int>& mag)
{
    // The length is rounded to the nearest integer, so 8-bit gradients give at most 361. A
    // non-zero gradient gives at least 1, which NonmaxSuppress relies on when it divides. Both
    // inputs must have the same length.
    mag.resize(gx.size());
    for (size_t i = 0; i < gx.size(); ++i)
        mag[i] =
            static_cast<int>(std::sqrt(static_cast<double>(gx[i]) * gx[i] + static_cast<double>(gy[i]) * gy[i]) + 0.5);
}

// The magnitude is compared with the two values interpolated along the gradient on either side.
void CCanny::NonmaxSuppress(const std::vector<int>& mag, const std::vector<int>& gx, const std::vector<int>& gy, int w,
                            int h, std::vector<unsigned char>& label)
{
    label.assign(static_cast<size_t>(w) * h, 0);
    auto M = [&](int x, int y) { return mag[static_cast<size_t>(y) * w + x]; };
    // The outermost pixels keep label 0, so the reads of all eight neighbours stay inside the
    // plane; an image under 3 pixels on a side yields no candidates.
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            const int m = mag[i];
            if (m == 0)
                continue;
            const int dx = gx[i], dy = gy[i];
            float weight;
            int g1, g2, g3, g4;
            // The larger gradient component picks the axis neighbours g2 and g4, and the signs
            // pick the diagonal pair g1 and g3 on the gradient's line. With dx 10 and dy 40 the
            // weight is 0.25, and t1 is a quarter of the upper-left magnitude plus three quarters
            // of the one above. As m is not 0, the larger component is not 0 either, so the
            // division is defined.
            if (std::abs(dx) < std::abs(dy)) {
                weight = static_cast<float>(std::abs(dx)) / static_cast<float>(std::abs(dy));
                g2 = M(x, y - 1);
                g4 = M(x, y + 1);
                if (dx * dy <= 0) {
                    g1 = M(x + 1, y - 1);
                    g3 = M(x - 1, y + 1);
                } else {
                    g1 = M(x - 1, y - 1);
                    g3 = M(x + 1, y + 1);
                }
            } else {
                weight = static_cast<float>(std::abs(dy)) / static_cast<float>(std::abs(dx));
                g2 = M(x + 1, y);
                g4 = M(x - 1, y);
                if (dx * dy <= 0) {
                    g1 = M(x + 1, y - 1);
                    g3 = M(x - 1, y + 1);
                } else {
                    g1 = M(x + 1, y + 1);
                    g3 = M(x - 1, y - 1);
                }
            }
            const float t1 = weight * g1 + (1 - weight) * g2;
            const float t2 = weight * g3 + (1 - weight) * g4;
            // Equality passes, so two equal magnitudes side by side on a ridge both stay
            // candidates; a strict test on both sides would lose the edge altogether.
            if (m >= t1 && m >= t2)
                label[i] = 128;
        }
}

void CCanny::EstimateThreshold(const std::vector<int>& mag, const std::vector<unsigned char>& label, double highRatio,
                               double lowRatio, int& high, int& low)
{
    // Only candidates are counted, so flat areas and suppressed slopes do not pull the thresholds
    // down. Magnitudes above 1023 share the last bin.
    std::vector<int64_t> hist(1024, 0);
    int64_t n = 0;
    for (size_t i = 0; i < mag.size(); ++i)
        if (label[i] == 128) {
            ++hist[static_cast<size_t>(std::min(std::max(mag[i], 0), 1023))];
            ++n;
        }
    int top = 0;
    for (int k = 1023; k > 0; --k)
        if (hist[static_cast<size_t>(k)] != 0) {
            top = k;
            break;
        }
    // The high threshold is the lowest level at which the running count reaches highRatio of the
    // candidates. With 200 candidates and ratio 0.8 it is where 160 lie at or below it, leaving
    // about the strongest fifth as seeds.
    const int64_t wanted = static_cast<int64_t>(highRatio * static_cast<double>(n) + 0.5);
    int j = 1;
    int64_t running = hist[1];
    // The walk stops one short of the highest occupied level, so a large ratio still leaves seeds.
    // Without candidates top is 0, the loop does not run and high is 1.
    while (j < top - 1 && running < wanted)
        running += hist[static_cast<size_t>(++j)];
    high = j;
    // The low threshold is a share of the high one, not of the histogram: high 50 with lowRatio
    // 0.4 gives 20.
    low = static_cast<int>(high * lowRatio + 0.5);
}

void CCanny::TraceEdgeEx(int x, int y, int low, std::vector<unsigned char>& label, const std::vector<int>& mag, int w)
{
    static const int kDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
    static const int kDy[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    const int h = static_cast<int>(label.size() / static_cast<size_t>(w));
    // Follows a single path: the first fitting neighbour, tried from the right and on through the
    // one below it, becomes the new position, and the others are not returned to. A side branch is
    // kept only if one of its pixels is a seed or another trace reaches it.
    for (;;) {
        bool moved = false;
        for (int k = 0; k < 8; ++k) {
            const int xx = x + kDx[k], yy = y + kDy[k];
            if (xx < 0 || yy < 0 || xx >= w || yy >= h)
                continue;
            const size_t i = static_cast<size_t>(yy) * w + xx;
            if (label[i] == 128 && mag[i] >= low) {
                // Marking before moving takes the pixel out of the candidates, so no trace steps
                // on it twice and the loop ends after at most as many steps as there are
                // candidates.
                label[i] = 255;
                x = xx;
                y = yy;
                moved = true;
                break;
            }
        }
        if (!moved)
            return;
    }
}

void CCanny::Hysteresis(const std::vector<int>& mag, int w, int h, double lowRatio, double highRatio,
                        std::vector<unsigned char>& label)
{
    int high = 0, low = 0;
    // The thresholds must be fixed before the first label turns 255, because the estimate counts
    // only pixels still labelled 128.
    EstimateThreshold(mag, label, highRatio, lowRatio, high, low);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            if (label[i] == 128 && mag[i] >= high) {
                label[i] = 255;
                TraceEdgeEx(x, y, low, label, mag, w);
            }
        }
    // Candidates that no trace reached still hold 128 and are dropped here, leaving just 0 and
    // 255.
    for (unsigned char& l : label)
        if (l != 255)
            l = 0;
}

int CCanny::Canny(const CRawImage& source, double /*sigma*/, double lowRatio, double highRatio, CRawImage& target)
{
    // The smallest accepted side is 10 pixels, above the 7 that the row pipeline needs;
    // GetEdgeBase goes below this limit. The sigma argument has no effect.
    if (!IsGrey(source) || source.m_nWidth <= 9 || source.m_nHeight <= 9)
        return 0;
    return CannyRows(source, lowRatio, highRatio, target) ? 1 : 0;
}

int CDetectEdge::GetEdgeResult(const CRawImage& source, tagRECT rect, double lowRatio, double highRatio,
                               CRawImage& target)
{
    CRawImage copy(source);
    CRawImage crop;
    if (copy.Crop(&crop, rect) == 0 || !IsGrey(crop) || crop.m_nWidth <= 9 || crop.m_nHeight <= 9)
        return 1;
    // Canny reports success as 1, while this method reports it as 0, so the result is turned
    // round.
    return CCanny().Canny(crop, 1.0, lowRatio, highRatio, target) == 1 ? 0 : 1;
}

int CDetectEdge::GetCannyResult(const CRawImage& source, double lowRatio, double highRatio, CRawImage& target)
{
    if (!IsGrey(source))
        return 1;
    CCanny().Canny(source, 1.0, lowRatio, highRatio, target);
    return 0;
}

int CDetectEdge::GetEdgeBase(const CRawImage& /*unused*/, const CRawImage& image, double lowRatio, double highRatio,
                             CRawImage& target)
{
    if (!IsGrey(image))
        return 1;
    const int w = image.m_nWidth, h = image.m_nHeight;
    if (w >= 7 && h >= 7) {
        CannyRows(image, lowRatio, highRatio, target);
        return 0;
    }
    // With a side under 7 the smoothing cannot use the seven-row routine and goes through the
    // loops that leave out missing taps. The labels are complemented on output, so edges come out
    // 0 on a 255 ground.
    std::vector<unsigned char> label;
    RunCanny(Pack(image), w, h, 3, lowRatio, highRatio, label);
    Unpack(label, w, h, target, true);
    return 0;
}

int CDetectEdge::GaussianSmooth(const CRawImage& source, double sigma, CRawImage& target)
{
    if (!IsGrey(source))
        return 1;
    // Sigma sets only the window radius, not the shape of the weights: 1.0 gives half 3 and a 7 x
    // 7 window, 0.5 gives half 2. Negative values count as 0.
    const int half = static_cast<int>(std::ceil(3.0 * std::max(sigma, 0.0)));
    std::vector<unsigned char> out;
    CCanny::GaussianSmooth(Pack(source).data(), source.m_nWidth, source.m_nHeight, half, out);
    Unpack(out, source.m_nWidth, source.m_nHeight, target, false);
    return 0;
}

int CDetectEdge::GetSobelEdge(const CRawImage& source, std::vector<int>& gx, std::vector<int>& gy,
                              std::vector<int>& mag)
{
    if (!IsGrey(source))
        return 1;
    // The gradients are taken from the raw pixels without smoothing, so noise goes straight into
    // all three planes.
    CCanny::DirGrad(Pack(source), source.m_nWidth, source.m_nHeight, gx, gy);
    CCanny::GradMagnitude(gx, gy, mag);
    return 0;
}

int CDetectEdge::GetColorEdgeBase(const CRawImage& source, std::vector<int>& gx, std::vector<int>& gy,
                                  std::vector<int>& mag)
{
    if (source.m_nBitCount != 24 || source.IsEmpty())
        return 1;
    const int w = source.m_nWidth, h = source.m_nHeight;
    gx.assign(static_cast<size_t>(w) * h, 0);
    gy.assign(static_cast<size_t>(w) * h, 0);
    mag.assign(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* r = source.Row(y) + 3 * std::min(x + 1, w - 1);
            const unsigned char* l = source.Row(y) + 3 * std::max(x - 1, 0);
            const unsigned char* d = source.Row(std::min(y + 1, h - 1)) + 3 * x;
            const unsigned char* u = source.Row(std::max(y - 1, 0)) + 3 * x;
            int sx = 0, sy = 0;
            // Each direction is the Euclidean distance between the two neighbours over the three
            // channels: differences 3, 4 and 12 give 13. Squaring loses the sign, so gx and gy are
            // never negative and do not tell which side is brighter.
            for (int c = 0; c < 3; ++c) {
                sx += (r[c] - l[c]) * (r[c] - l[c]);
                sy += (d[c] - u[c]) * (d[c] - u[c]);
            }
            const size_t i = static_cast<size_t>(y) * w + x;
            gx[i] = static_cast<int>(std::sqrt(static_cast<double>(sx)));
            gy[i] = static_cast<int>(std::sqrt(static_cast<double>(sy)));
            mag[i] = static_cast<int>(
                std::sqrt(static_cast<double>(gx[i]) * gx[i] + static_cast<double>(gy[i]) * gy[i]) + 0.5);
        }
    return 0;
}

int CDetectEdge::GetColorEdge(const CRawImage& source, CRawImage& target)
{
    if (source.m_nBitCount != 24 || source.IsEmpty())
        return 1;
    const int w = source.m_nWidth, h = source.m_nHeight;
    // Here 128 means not visited yet, 255 a pixel joined to a region and 2 a pixel where growth
    // met a colour step. Each pixel is labelled once, and the first pixel to reach it decides
    // which.
    std::vector<unsigned char> label(static_cast<size_t>(w) * h, 128);
    auto close = [&](int x0, int y0, int x1, int y1) {
        const unsigned char* a = source.Row(y0) + 3 * x0;
        const unsigned char* b = source.Row(y1) + 3 * x1;
        // All three channels must differ by less than 10 from the pixel the growth comes from, not
        // from the seed, so a slow ramp such as 100, 109, 118 stays in one region.
        return std::abs(a[0] - b[0]) < 10 && std::abs(a[1] - b[1]) < 10 && std::abs(a[2] - b[2]) < 10;
    };
    std::vector<std::pair<int, int>> stack;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (label[static_cast<size_t>(y) * w + x] != 128)
                continue;
            label[static_cast<size_t>(y) * w + x] = 255;
            stack.push_back({x, y});
            while (!stack.empty()) {
                const auto [cx, cy] = stack.back();
                stack.pop_back();
                // Regions grow to the right and downwards only; pixels to the left or above that
                // are still unvisited wait for the raster scan to seed them.
                const std::pair<int, int> next[2] = {{cx + 1, cy}, {cx, cy + 1}};
                for (const auto& [nx, ny] : next) {
                    if (nx >= w || ny >= h || label[static_cast<size_t>(ny) * w + nx] != 128)
                        continue;
                    if (close(cx, cy, nx, ny)) {
                        label[static_cast<size_t>(ny) * w + nx] = 255;
                        // The label is set before the push, so a pixel enters the stack at most
                        // once and the stack never exceeds the pixel count.
                        stack.push_back({nx, ny});
                    } else {
                        label[static_cast<size_t>(ny) * w + nx] = 2;
                    }
                }
            }
        }
    Unpack(label, w, h, target, false);
    return 0;
}

int CDetectEdge::GetSusanResult(const CRawImage& source, CRawImage& target)
{
    if (!IsGrey(source))
        return 1;
    const int w = source.m_nWidth, h = source.m_nHeight;
    std::vector<unsigned char> out(static_cast<size_t>(w) * h, 255);
    for (int y = 2; y < h - 2; ++y)
        for (int x = 2; x < w - 2; ++x) {
            const int c = source.Row(y)[x];
            int similar = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if ((dx || dy) && std::abs(source.Row(y + dy)[x + dx] - c) < 11)
                        ++similar;
            // Few similar neighbours mark a corner or a thin line. The corner pixel of a plain
            // square has 3 and is marked, a pixel on its straight side has 5 and is not, and an
            // isolated speck with 0 is left white.
            if (similar >= 1 && similar <= 3)
                out[static_cast<size_t>(y) * w + x] = 0;
        }
    Unpack(out, w, h, target, false);
    return 1;
}

int CDetectEdge::GetKirschEdge(const CRawImage& source, CRawImage& target)
{
    // The conversion to grey works on this copy, so the caller's colour image keeps its pixels.
    CRawImage grey(source);
    if (grey.m_nBitCount == 24)
        grey.TrueColorToGray(nullptr, 0);
    if (!IsGrey(grey))
        return 1;
    const int w = grey.m_nWidth, h = grey.m_nHeight;
    // Neighbours clockwise from the top-left.
    static const int kDx[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
    static const int kDy[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
    std::vector<unsigned char> out(static_cast<size_t>(w) * h, 255);
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            int n[8], total = 0;
            for (int k = 0; k < 8; ++k) {
                n[k] = grey.Row(y + kDy[k])[x + kDx[k]];
                total += n[k];
            }
            // Each of the eight directions weighs three adjacent neighbours by 5 against the other
            // five by -3, which cancels to 0 on flat areas. Three at 90 against five at 80 give
            // 1350 - 1200 = 150, stored as 105; responses of 255 and more are stored as 0. The
            // index wraps so that the triples close the ring.
            int best = 0;
            for (int k = 0; k < 8; ++k) {
                const int three = n[k] + n[(k + 1) % 8] + n[(k + 2) % 8];
                best = std::max(best, 5 * three - 3 * (total - three));
            }
            out[static_cast<size_t>(y) * w + x] = static_cast<unsigned char>(255 - std::min(best, 255));
        }
    Unpack(out, w, h, target, false);
    return 0;
}

int CDetectEdge::GetLaplaceEdge(const CRawImage& source, std::vector<std::vector<int>>& matrix)
{
    if (!IsGrey(source))
        return 1;
    const int w = source.m_nWidth, h = source.m_nHeight;
    // Rows are m_nLineLength long rather than w, so only the first w columns correspond to pixels;
    // the outer frame stays 0.
    matrix.assign(static_cast<size_t>(h), std::vector<int>(static_cast<size_t>(source.m_nLineLength), 0));
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            int sum = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (dx || dy)
                        sum += source.Row(y + dy)[x + dx];
            // Eight times the centre minus its neighbours is 0 on flat areas and keeps its sign: a
            // pixel of 100 among 90s gives 80, one of 90 among 100s gives -80. Values reach 2040
            // either way, which is why the result is an integer matrix and not an image.
            matrix[static_cast<size_t>(y)][static_cast<size_t>(x)] = 8 * source.Row(y)[x] - sum;
        }
    return 0;
}

int CDetectEdge::ContrastStretch(const CRawImage& source, CRawImage& target)
{
    if (!IsGrey(source))
        return 1;
    const int w = source.m_nWidth, h = source.m_nHeight;
    int lo = 255, hi = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            lo = std::min<int>(lo, source.Row(y)[x]);
            hi = std::max<int>(hi, source.Row(y)[x]);
        }
    std::vector<unsigned char> out = Pack(source);
    // A range of 221 levels or more is passed on unchanged. Below that the darkest level goes to 0
    // and the brightest to 255: with levels 50 to 150, a pixel of 100 becomes 127. A flat image
    // would divide by 0 and is set to 255 instead.
    if (hi - lo < 221)
        for (unsigned char& v : out)
            v = hi == lo ? 255 : static_cast<unsigned char>((v - lo) * 255 / (hi - lo));
    Unpack(out, w, h, target, false);
    return 0;
}

// Equalisation: each level maps to its share of the cumulative histogram above the first occupied level.
int CDetectEdge::GrayHistogram(const CRawImage& source, CRawImage& target)
{
    if (!IsGrey(source))
        return 1;
    const int w = source.m_nWidth, h = source.m_nHeight;
    std::vector<unsigned char> out = Pack(source);
    int64_t hist[256] = {0};
    for (unsigned char v : out)
        ++hist[v];
    int64_t cdf[256], running = 0, first = 0;
    for (int v = 0; v < 256; ++v) {
        running += hist[v];
        cdf[v] = running;
        // Keeps the pixel count of the lowest occupied level, which is subtracted below so that
        // this level maps to 0.
        if (first == 0 && running > 0)
            first = running;
    }
    const int64_t n = static_cast<int64_t>(out.size());
    // With 20 pixels at level 10, 30 at 50 and 50 at 90, first is 20 and the levels map to 0, 95
    // and 255. When a single level fills the image, n equals first and the pixels are kept, which
    // also avoids a division by 0.
    for (unsigned char& v : out)
        v = n == first ? v : static_cast<unsigned char>((cdf[v] - first) * 255 / (n - first));
    Unpack(out, w, h, target, false);
    return 0;
}
