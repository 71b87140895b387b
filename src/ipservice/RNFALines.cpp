/*
 * Finds straight line segments in an image in two stages. The edge stage blurs the image, takes
 * its gradients and walks from Canny pixels to neighbouring ones to form chains. The line stage
 * fits lines to the chains, drops segments whose gradient directions could be chance, and converts
 * the rest to the caller's scale. Both stages keep the last image's size and results in members,
 * so the order of calls matters: gradients come before tail probabilities, those before chain
 * tests, and the segment check reads directions from the same gradient planes that produced the
 * chains.
 */
#include "ipservice/RNFALines.h"

#include "ipservice/CannyPLV.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Neighbour order of the chain walk, as (dx, dy).
constexpr int kWalkDx[8] = {0, 1, 0, -1, 1, -1, -1, 1};
constexpr int kWalkDy[8] = {1, 0, -1, 0, 1, 1, -1, -1};

// Truncates toward zero and pins to the int limits, because converting a double outside the int
// range is undefined. The negated test also catches NaN, which fails both comparisons and comes
// out as INT32_MIN.
int SafeTrunc(double v)
{
    if (!(v > -2147483648.0 && v < 2147483647.0))
        return v > 0 ? INT32_MAX : INT32_MIN;
    return static_cast<int>(v);
}

} // namespace

RNFAEdge::RNFAEdge(int threshold) : m_dThreshold(threshold) {}

// The 3 x 3 mean of the image's grey form; the caller's image is read, not changed.
bool RNFAEdge::Preprocess(CRawImage& image)
{
    if (image.m_nBitCount == 8)
        return !image.IsEmpty() && MeanBlurEX(m_smooth, image, 3, 0) == 1;
    // Depths other than 8 and 24 are refused, which makes Process end without chains.
    if (image.m_nBitCount != 24)
        return false;
    CRawImage grey;
    image.TrueColorToGray(&grey, 0);
    if (grey.m_nBitCount != 8 || grey.IsEmpty())
        return false;
    return MeanBlurEX(m_smooth, grey, 3, 0) == 1;
}

// Sobel derivatives of the smoothed image (borders replicated) and their magnitudes |dx| + |dy|. Directions and
// sector codes are left to the pixels the chain walk and the line test read (Code, Angle).
void RNFAEdge::CalGradientAndOrientation()
{
    const int w = m_nWidth, h = m_nHeight;
    const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
    m_gx.resize(pixels);
    m_gy.resize(pixels);
    m_magnitude.resize(pixels);
    // Codes of the previous image must go, because Code returns any entry other than kNoCode as it
    // stands.
    m_code.assign(pixels, kNoCode);
    // The Sobel weights on one side add up to 4, so a derivative reaches at most 4 * 255 = 1020
    // and a magnitude at most 2040. The table needs 2041 entries, since the increment below has no
    // range check.
    m_counts.assign(kMaxMagnitude + 1, 0);
    int largest = 0;
    for (int y = 0; y < h; ++y) {
        const unsigned char* up = m_smooth.Row(std::max(y - 1, 0));
        const unsigned char* mid = m_smooth.Row(y);
        const unsigned char* down = m_smooth.Row(std::min(y + 1, h - 1));
        const size_t base = static_cast<size_t>(y) * w;
        int16_t* gx = m_gx.data() + base;
        int16_t* gy = m_gy.data() + base;
        uint16_t* mag = m_magnitude.data() + base;
        // l and r are the columns read as left and right of x, so a border column can stand in for
        // its missing neighbour. With w 1 both are 0 and gx comes out 0.
        const auto at = [&](int x, int l, int r) {
            gx[x] = static_cast<int16_t>((up[r] + 2 * mid[r] + down[r]) - (up[l] + 2 * mid[l] + down[l]));
            gy[x] = static_cast<int16_t>((down[l] + 2 * down[x] + down[r]) - (up[l] + 2 * up[x] + up[r]));
        };
        at(0, 0, std::min(1, w - 1));
        for (int x = 1; x < w - 1; ++x) {
            gx[x] = static_cast<int16_t>((up[x + 1] + 2 * mid[x + 1] + down[x + 1]) -
                                         (up[x - 1] + 2 * mid[x - 1] + down[x - 1]));
            gy[x] =
                static_cast<int16_t>((down[x - 1] + 2 * down[x] + down[x + 1]) - (up[x - 1] + 2 * up[x] + up[x + 1]));
        }
        if (w > 1)
            at(w - 1, w - 2, w - 1);
        for (int x = 0; x < w; ++x) {
            const int m = std::abs(gx[x]) + std::abs(gy[x]);
            mag[x] = static_cast<uint16_t>(m);
            ++m_counts[static_cast<size_t>(m)];
            largest = std::max(largest, m);
        }
    }
    // A flat image has a largest magnitude of 0. The tiny floor keeps the value positive and still
    // leads to one bin and one bucket in ExtractEdgePixel.
    m_dLargest = std::max(1.1754943508222875e-38, static_cast<double>(largest));
}

// Turning the gradient (dx, dy) by a quarter gives (-dy, dx), the direction of the level line, so
// the result can be compared with a segment's slope angle. The caller must keep x and y inside the
// last image.
double RNFAEdge::Angle(int x, int y) const
{
    const size_t k = static_cast<size_t>(y) * m_nWidth + x;
    return std::atan2(static_cast<double>(m_gx[k]), static_cast<double>(-m_gy[k]));
}

// The sector of atan2(dx, -dy) + pi in sixteenths of a turn. Off the axes and diagonals no pair of Sobel
// derivatives lies within 1e-7 of a sector boundary, so comparing |dx| with |dy| times tan(pi / 8) and tan(3 pi / 8)
// decides the sector as the rounded arctangent does; pairs on the axes and diagonals, and any beyond the Sobel
// range, take the arctangent itself.
int RNFAEdge::DirectionCode(int dx, int dy)
{
    const int ax = std::abs(dx), ay = std::abs(dy);
    if (dx == 0 || dy == 0 || ax == ay || ax > kMaxDerivative || ay > kMaxDerivative) {
        const double angle = std::atan2(static_cast<double>(dx), static_cast<double>(-dy));
        // The remainder folds a full turn back to 0: dx 0 with dy above 0 has the angle pi, which
        // becomes 16 sixteenths and so code 0.
        return static_cast<int>((angle + kPi) / (kPi / 8)) % 16;
    }
    // The direction turned by pi is (dy, -dx); its angle in [0, 2 pi) is found by quadrant and quarter of quadrant.
    const double across = ax, along = ay;
    // For dx 100 and dy 50, across is 100 and along is 50; 100 lies between 50 and 120.7, so
    // quarter is 2 and the code 15 - 2 = 13. The arctangent agrees: 116.6 + 180 = 296.6 degrees,
    // and 296.6 / 22.5 is 13.2.
    const int quarter = across < along * 0.41421356237309503  ? 0
                        : across < along                      ? 1
                        : across < along * 2.4142135623730949 ? 2
                                                              : 3;
    if (dy > 0)
        return dx < 0 ? quarter : 15 - quarter;
    return dx < 0 ? 7 - quarter : 8 + quarter;
}

// The sector code of the pixel, worked out on first use.
int RNFAEdge::Code(int x, int y)
{
    const size_t k = static_cast<size_t>(y) * m_nWidth + x;
    unsigned char& code = m_code[k];
    if (code == kNoCode)
        code = static_cast<unsigned char>(DirectionCode(m_gx[k], m_gy[k]));
    return code;
}

// Tail probabilities of the magnitudes and the Canny pixels in buckets of 20, strongest bucket first, each bucket
// in raster order.
void RNFAEdge::ExtractEdgePixel(std::vector<MyPoint>& seeds, MatData<unsigned char>& edges)
{
    CRawImage canny;
    Canny_PLV detector(11.0, 30.0, 3, false);
    // On failure seeds and m_tail stay empty, and Process stops at its test for seeds.
    if (!detector.Process(&m_smooth, canny))
        return;
    // One bin for each magnitude from 0 up: a largest of 300 gives 301 bins.
    const int bins = static_cast<int>(m_dLargest + 1.5);
    std::vector<int64_t> hist(static_cast<size_t>(std::max(bins, 1)), 0);
    // Every magnitude is at most the largest, whose bin is the last: the bins are the counts of the gradient pass.
    for (size_t i = 1; i < hist.size() && i < m_counts.size(); ++i)
        hist[i] = m_counts[i];
    m_tail.assign(hist.size(), 0.0);
    const double total = static_cast<double>(m_nWidth) * m_nHeight;
    int64_t above = 0;
    // Summing from the strongest bin down makes m_tail[i] the share of all pixels with magnitude i
    // or more, so it cannot rise with i. Bin 0 was left empty, so pixels without gradient count in
    // the total only.
    for (size_t i = hist.size(); i-- > 0;) {
        above += hist[i];
        m_tail[i] = static_cast<double>(above) / total;
    }
    // A largest of 300 gives 16 buckets, with 300 itself in bucket 15.
    const size_t bucketCount = static_cast<size_t>(m_dLargest / 20 + 1);
    const auto bucketOf = [&](int x, int y) {
        return std::min(static_cast<size_t>(m_magnitude[static_cast<size_t>(y) * m_nWidth + x] / 20), bucketCount - 1);
    };
    std::vector<size_t> start(bucketCount + 1, 0);
    for (int y = 0; y < m_nHeight; ++y) {
        const unsigned char* row = canny.Row(y);
        for (int x = 0; x < m_nWidth; ++x)
            if (row[x] == 255) {
                edges[y][x] = 1;
                ++start[bucketOf(x, y)];
            }
    }
    size_t offset = seeds.size();
    // Turns the counts into first positions, strongest bucket first. Counts of 3, 2 and 4 in
    // buckets 0, 1 and 2 become positions 6, 4 and 0.
    for (size_t b = bucketCount; b-- > 0;) {
        const size_t count = start[b];
        start[b] = offset;
        offset += count;
    }
    seeds.resize(offset);
    // This pass must select pixels and buckets exactly as the counting pass did, because each
    // bucket has room for just the pixels counted there.
    for (int y = 0; y < m_nHeight; ++y) {
        const unsigned char* row = canny.Row(y);
        for (int x = 0; x < m_nWidth; ++x)
            if (row[x] == 255)
                seeds[start[bucketOf(x, y)]++] = MyPoint{x, y};
    }
}

// Moves x and y to the first neighbour that is still an edge pixel and fits in direction. A set
// flag allows one step to a pixel of another direction; that step clears the flag, so the next one
// must be aligned again.
bool RNFAEdge::Search(int& x, int& y, bool& flag, MatData<unsigned char>& edges)
{
    // Stopping at the border keeps all eight neighbours inside the image.
    if (x <= 0 || x >= m_nWidth - 1 || y <= 0 || y >= m_nHeight - 1)
        return false;
    const int g = Code(x, y);
    bool aligned = false;
    // Side neighbours come before diagonal ones, so a side step wins when both are open.
    for (int k = 0; k < 8; ++k) {
        const int nx = x + kWalkDx[k], ny = y + kWalkDy[k];
        const int c = Code(nx, ny);
        // Codes match when they differ by at most one sector, counted around the circle: with g 0,
        // the codes 15, 0 and 1 match. The comparison is with the current pixel, not the seed, so
        // a chain may bend gradually.
        aligned = c == g || c == (g + 1) % 16 || c == (g + 15) % 16;
        if (edges[ny][nx] && (aligned || flag)) {
            flag = aligned;
            x = nx;
            y = ny;
            return true;
        }
    }
    flag = aligned;
    return false;
}

// Compares the chance of a whole chain at least as strong as its weakest pixel with that of a
// chain of m_nMinChain pixels at the threshold. With a tail of 0.1 at the threshold and
// m_nMinChain 16 the limit is 1e-16; a weakest pixel with tail 0.2 then needs 23 pixels. Needs
// m_tail from ExtractEdgePixel.
bool RNFAEdge::ValidateEdgeChain(const RNFAChain& chain) const
{
    if (m_tail.empty() || chain.empty())
        return false;
    const size_t last = m_tail.size() - 1;
    const double t =
        std::pow(m_tail[std::min(static_cast<size_t>(std::max(m_dThreshold + 0.5, 0.0)), last)], m_nMinChain);
    double weakest = DBL_MAX;
    for (const MyPoint& p : chain)
        weakest = std::min(weakest, static_cast<double>(m_magnitude[static_cast<size_t>(p.y) * m_nWidth + p.x]));
    const double pm = m_tail[std::min(static_cast<size_t>(weakest + 0.5), last)];
    return std::pow(pm, static_cast<double>(chain.size())) < t;
}

// Grows a chain from each seed in both directions. Pixels are cleared from edges as they are
// taken, so no pixel joins two chains, and those of a rejected chain are not offered again.
void RNFAEdge::ExtractEdgeChain(const std::vector<MyPoint>& seeds, MatData<unsigned char>& edges,
                                std::vector<RNFAChain>& chains)
{
    for (const MyPoint& seed : seeds) {
        if (!edges[seed.y][seed.x])
            continue;
        RNFAChain chain{seed};
        edges[seed.y][seed.x] = 0;
        bool flag = true;
        int x = seed.x, y = seed.y;
        while (Search(x, y, flag, edges)) {
            chain.push_back(MyPoint{x, y});
            edges[y][x] = 0;
        }
        // Puts the seed last, so the second walk can append and the points run in order from one
        // end to the other, as LineFit needs.
        std::reverse(chain.begin(), chain.end());
        x = seed.x;
        y = seed.y;
        // flag is not reset, so the second walk starts with the state the first one left.
        while (Search(x, y, flag, edges)) {
            chain.push_back(MyPoint{x, y});
            edges[y][x] = 0;
        }
        if (static_cast<int>(chain.size()) > m_nMinChain && ValidateEdgeChain(chain))
            chains.push_back(std::move(chain));
    }
}

void RNFAEdge::Process(CRawImage* image, std::vector<RNFAChain>& chains)
{
    chains.clear();
    m_tail.clear();
    if (image == nullptr || image->IsEmpty() || image->m_nWidth < 1 || image->m_nHeight < 1)
        return;
    m_nHeight = image->m_nHeight;
    m_nWidth = image->m_nWidth;
    // The minimum grows with the logarithm of the area: 512 x 512 pixels give log8 of 6, and 2.5 *
    // 6 + 0.5 truncates to 15.
    m_nMinChain = static_cast<int>(2.5 * std::log(static_cast<double>(m_nWidth) * m_nHeight) / std::log(8.0) + 0.5);
    if (!Preprocess(*image))
        return;
    CalGradientAndOrientation();
    std::vector<MyPoint> seeds;
    MatData<unsigned char> edges(m_nHeight, m_nWidth);
    ExtractEdgePixel(seeds, edges);
    if (seeds.empty())
        return;
    ExtractEdgeChain(seeds, edges, chains);
}

int RNFAEdge::DrawRNFAEdge(const std::vector<RNFAChain>& chains, const wchar_t* path) const
{
    if (path == nullptr || m_nWidth < 1 || m_nHeight < 1)
        return 0;
    CRawImage canvas;
    if (canvas.Init(m_nWidth, m_nHeight, 8, CDib::kDefaultResolution) != 1)
        return 0;
    for (int y = 0; y < m_nHeight; ++y)
        std::fill(canvas.Row(y), canvas.Row(y) + m_nWidth, 255);
    // The chains come from the caller, so points beyond the canvas are skipped.
    for (const RNFAChain& c : chains)
        for (const MyPoint& p : c)
            if (p.x >= 0 && p.y >= 0 && p.x < m_nWidth && p.y < m_nHeight)
                canvas.Row(p.y)[p.x] = 0;
    return canvas.Save(path, 2) == 1 ? 1 : 0;
}

double RNFALines::LeastSquaresLineFit(const MyPoint* points, int n, RNFALineEquation& eq)
{
    // The fifth point is read below. On this return and the next, eq keeps its former values.
    if (n <= 4)
        return DBL_MAX;
    // The choice rests on points 0 and 4 only, so a refit from the same start keeps its type
    // however long the segment grows.
    const bool yOnX = std::abs(points[0].x - points[4].x) > std::abs(points[0].y - points[4].y);
    double su = 0, sv = 0, suu = 0, suv = 0;
    for (int i = 0; i < n; ++i) {
        const double u = yOnX ? points[i].x : points[i].y, v = yOnX ? points[i].y : points[i].x;
        su += u;
        sv += v;
        suu += u * u;
        suv += u * v;
    }
    const double den = n * suu - su * su;
    if (den == 0.0)
        return DBL_MAX;
    // Points (0,0), (1,0), (2,1), (3,1), (4,2) give den 5 * 30 - 100 = 50, slope (5 * 13 - 10 * 4)
    // / 50 = 0.5 and intercept -0.2; the largest residual is 0.3.
    const double slope = (n * suv - su * sv) / den;
    eq.nType = yOnX ? 1 : 2;
    eq.fSlope = static_cast<float>(slope);
    eq.fIntercept = static_cast<float>((sv - slope * su) / n);
    float worst = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float u = static_cast<float>(yOnX ? points[i].x : points[i].y);
        const float v = static_cast<float>(yOnX ? points[i].y : points[i].x);
        // The residual is measured along v, not at right angles to the line, just as LineFit
        // measures it when extending.
        worst = std::max(worst, std::fabs(v - eq.fSlope * u - eq.fIntercept));
    }
    return worst;
}

// Straight pieces of one chain: a first fit over the minimum length, extended pixel by pixel while they stay
// within the fit threshold, refitted as it grows; the rest of the chain continues the same way.
void RNFALines::LineFit(const RNFAChain& chain)
{
    // q is the first point not yet used and n the number left, so q + n stays the chain's size. An
    // L of 4 or less yields no segments, because the fit refuses so few points.
    const int L = m_nMinLineLength;
    int q = 0, n = static_cast<int>(chain.size());
    while (n > L) {
        RNFALineEquation eq;
        bool fitted = false;
        while (n > L) {
            if (LeastSquaresLineFit(chain.data() + q, L, eq) <= m_dFitThreshold) {
                fitted = true;
                break;
            }
            // No line fits here, so the window slides on by one point.
            ++q;
            --n;
        }
        if (!fitted)
            return;
        int taken = L, sinceFit = 0;
        while (taken < n) {
            const MyPoint& p = chain[static_cast<size_t>(q + taken)];
            const float d = eq.nType == 1 ? std::fabs(p.y - eq.fSlope * p.x - eq.fIntercept)
                                          : std::fabs(p.x - eq.fSlope * p.y - eq.fIntercept);
            if (d > m_dFitThreshold)
                break;
            ++taken;
            // Refitting only after more than L new points saves work; until then new points are
            // measured against the older line.
            if (++sinceFit > L) {
                LeastSquaresLineFit(chain.data() + q, taken, eq);
                sinceFit = 0;
            }
        }
        // Takes in the points added since the last refit. The result is not tested against the
        // threshold again.
        LeastSquaresLineFit(chain.data() + q, taken, eq);
        MyLine line;
        line.vecPoints.assign(chain.begin() + q, chain.begin() + q + taken);
        line.nDirection = eq.nType;
        line.fSlope = eq.fSlope;
        line.fIntercept = eq.fIntercept;
        const MyPoint& a = line.vecPoints.front();
        const MyPoint& b = line.vecPoints.back();
        if (eq.nType == 1) {
            line.dStartX = a.x;
            line.dEndX = b.x;
            line.dStartY = eq.fSlope * a.x + eq.fIntercept;
            line.dEndY = eq.fSlope * b.x + eq.fIntercept;
            // Only the coordinate computed from the line can leave the image; the other is a
            // pixel's own. Process must therefore set the image size before calling LineFit.
            line.dStartY = std::min(std::max(line.dStartY, 0.0), static_cast<double>(m_nHeight - 1));
            line.dEndY = std::min(std::max(line.dEndY, 0.0), static_cast<double>(m_nHeight - 1));
        } else {
            line.dStartY = a.y;
            line.dEndY = b.y;
            line.dStartX = eq.fSlope * a.y + eq.fIntercept;
            line.dEndX = eq.fSlope * b.y + eq.fIntercept;
            line.dStartX = std::min(std::max(line.dStartX, 0.0), static_cast<double>(m_nWidth - 1));
            line.dEndX = std::min(std::max(line.dEndX, 0.0), static_cast<double>(m_nWidth - 1));
        }
        m_vecLines.push_back(std::move(line));
        q += taken;
        n -= taken;
    }
}

double RNFALines::BinProbability(int n, int k, double p)
{
    if (n < 0 || k < 0 || k > n || p <= 0.0 || p >= 1.0)
        return k <= 0 ? 1.0 : 0.0;
    double term = std::pow(p, n), sum = term;
    for (int i = 0; i < n - k; ++i) {
        // Steps from the probability of n - i successes to that of n - i - 1. For n 3, k 2 and p
        // 0.5 the sum is 0.125 + 0.375 = 0.5.
        term = term * (n - i) / (i + 1) * (1 - p) / p;
        sum += term;
    }
    return sum;
}

// Long segments stay; shorter ones need their level lines aligned (or opposite) beyond chance.
void RNFALines::CheckLineValidity()
{
    const int L = m_nMinLineLength;
    std::vector<MyLine> kept;
    for (MyLine& line : m_vecLines) {
        const int n = static_cast<int>(line.vecPoints.size());
        if (n >= 8 * L) {
            kept.push_back(std::move(line));
            continue;
        }
        if (n < L)
            continue;
        const double dx = line.dStartX - line.dEndX, dy = line.dStartY - line.dEndY;
        // theta lies within a quarter turn of 0 and Angle within a half turn, so their difference
        // stays within three quarters of a turn and needs no wrapping.
        const double theta = dx == 0.0 ? kPi / 2 : std::atan(dy / dx);
        int aligned = 0, opposite = 0;
        for (const MyPoint& p : line.vecPoints) {
            const double d = m_edge.Angle(p.x, p.y) - theta;
            if (std::fabs(d) < kPi / 8)
                ++aligned;
            else if (std::fabs(kPi - std::fabs(d)) < kPi / 8)
                ++opposite;
        }
        // A window of pi / 8 to either side covers an eighth of the circle, hence 0.125. For 512 x
        // 512 pixels m_dTests is 2^36: a segment of 12 points, all aligned, gives 2^-36 * 2^36 = 1
        // and stays, while 11 of 12 gives 85 and goes.
        if (BinProbability(n, std::max(aligned, opposite), 0.125) * m_dTests <= 1.0)
            kept.push_back(std::move(line));
    }
    m_vecLines.swap(kept);
}

bool RNFALines::Process(CRawImage* image)
{
    m_vecLines.clear();
    m_chains.clear();
    if (image == nullptr || image->IsEmpty() || image->m_nWidth < 1 || image->m_nHeight < 1)
        return false;
    m_edge.Process(image, m_chains);
    if (m_chains.empty())
        return false;
    m_nHeight = image->m_nHeight;
    m_nWidth = image->m_nWidth;
    const double area = static_cast<double>(m_nWidth) * m_nHeight;
    m_dTests = area * area;
    // About the length at which a fully aligned segment just passes the test in CheckLineValidity,
    // since 8 to this power is near m_dTests. 512 x 512 pixels give 12.
    m_nMinLineLength = static_cast<int>(2.0 * std::log(area) / std::log(8.0) + 0.5);
    for (const RNFAChain& chain : m_chains)
        LineFit(chain);
    CheckLineValidity();
    return !m_vecLines.empty();
}

// Coordinates and length are divided by scale, so a scale of 2 halves them; the angle does not
// depend on it.
int RNFALines::LineTran(const MyLine& line, LIINE_INFO& target, float scale)
{
    if (line.vecPoints.empty() || !(scale > 0.0f))
        return 0;
    target = LIINE_INFO{};
    target.ptStart = tagPOINT{SafeTrunc(line.dStartX / scale), SafeTrunc(line.dStartY / scale)};
    target.ptEnd = tagPOINT{SafeTrunc(line.dEndX / scale), SafeTrunc(line.dEndY / scale)};
    target.nLength = SafeTrunc(std::sqrt((line.dStartX - line.dEndX) * (line.dStartX - line.dEndX) +
                                         (line.dStartY - line.dEndY) * (line.dStartY - line.dEndY)) /
                               scale);
    if (line.nDirection == 1) {
        // The slope is negated because image rows count downward while angles count upward. A
        // slope of 0.5 gives -26 and so 154; a level line gives 0 and so 180.
        int a = static_cast<int>(std::atan2(-static_cast<double>(line.fSlope), 1.0) * 180 / 3.1416);
        if (a < 1)
            a += 180;
        target.nAngle = a;
    } else {
        // The upright case is set by hand, since with 3.1416 as divisor the formula gives just
        // under 90 and would truncate to 89.
        target.nAngle = std::fabs(line.fSlope) < 1e-6f
                            ? 90
                            : static_cast<int>(std::atan2(1.0, -static_cast<double>(line.fSlope)) * 180 / 3.1416);
    }
    return 1;
}

// The two measures differ on slanted lines: five diagonal pixels from (0,0) to (4,4) count 5 by
// points but 5.66 by distance.
double RNFALines::CalLineLength(const MyLine& line, int byPoints)
{
    if (byPoints)
        return static_cast<double>(line.vecPoints.size());
    return std::hypot(line.dStartX - line.dEndX, line.dStartY - line.dEndY);
}

int RNFALines::GetLine(std::vector<LIINE_INFO>& lines, float scale, int mask)
{
    lines.clear();
    if (mask < 1 || mask > 3)
        mask = 3;
    for (const MyLine& l : m_vecLines) {
        LIINE_INFO info;
        // The direction values 1 and 2 serve as bits, so mask 1 takes lines fitted as y on x, 2
        // those fitted as x on y, and 3 both.
        if ((l.nDirection & mask) && LineTran(l, info, scale))
            lines.push_back(info);
    }
    return 1;
}

bool RNFALines::VsGetLine(std::vector<LIINE_INFO>& lines, float scale, int mask)
{
    GetLine(lines, scale, mask);
    std::vector<LIINE_INFO> kept;
    for (const LIINE_INFO& l : lines) {
        const int a = l.nAngle;
        // A nearly level line may come out just above 0 or close to 180, so both ends are
        // accepted: 10 and 170 stay, 154 goes.
        if ((a >= 75 && a <= 105) || (a >= 165 && a <= 195) || (a >= 255 && a <= 285) || a < 16 || a > 344)
            kept.push_back(l);
    }
    lines.swap(kept);
    return !lines.empty();
}
