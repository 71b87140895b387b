/*
 * Finds straight line segments in a row-major plane of grey values held as doubles.
 * LineSegmentDetection resamples the plane unless the scale is 1, has LlAngle compute an angle and
 * gradient norm per pixel plus a list of seeds from strong to weak, and lets Detection grow each
 * free seed into a region and fit a rectangle to it. RectImprove varies that rectangle and scores
 * it through RectNfa and NfaCache; accepted ones are appended to m_vecLines. All seeds of a run
 * share one map of used pixels, so seed order decides which region gets a pixel.
 */
#include "ipservice/LineDectorOnLSD.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <mutex>
#include <new>
#include <unordered_map>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double k2Pi = 6.28318530718;
constexpr double k3Pi2 = 4.71238898038;
constexpr double kNotDef = -1024.0;
constexpr unsigned char kNotUsed = 0;
constexpr unsigned char kUsed = 1;
constexpr unsigned char kNoAngle = 2; // a pixel without a level-line angle, never part of a region
constexpr int kInvTableSize = 100000;

// 1/i for i < kInvTableSize, filled whole on first use.
double g_inverse[kInvTableSize];
// Lets concurrent detections share one table: a second caller waits until the fill is complete.
std::once_flag g_inverseOnce;

void FillInverse()
{
    g_inverse[0] = 0.0;
    for (int i = 1; i < kInvTableSize; ++i)
        g_inverse[i] = 1.0 / i;
}

// Compares relative to the larger magnitude, with a tolerance of 100 rounding units. The floor of
// DBL_MIN makes a comparison with 0.0 true only for 0 itself or values far below DBL_MIN.
bool DoubleEqual(double a, double b)
{
    if (a == b)
        return true;
    const double diff = std::fabs(a - b);
    double m = std::max(std::fabs(a), std::fabs(b));
    if (m < DBL_MIN)
        m = DBL_MIN;
    return diff / m <= 100.0 * DBL_EPSILON;
}

double Dist(double x1, double y1, double x2, double y2)
{
    return std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
}

// Brings a - b into (-pi, pi] by whole turns, so 350 against 10 degrees gives -20 and not 340.
double AngleDiffSigned(double a, double b)
{
    a -= b;
    while (a <= -kPi)
        a += 2 * kPi;
    while (a > kPi)
        a -= 2 * kPi;
    return a;
}

double AngleDiff(double a, double b)
{
    return std::fabs(AngleDiffSigned(a, b));
}

// The result runs from 0 to 2pi, not from -pi to pi as with std::atan2, and is good to roughly a
// hundredth of a degree.
double FastAtan2Rad(double y, double x)
{
    return cvFastAtan2(static_cast<float>(y), static_cast<float>(x)) * kPi / 180.0;
}

struct Point
{
    int x;
    int y;
};

// Owns a row-major image of doubles. Indexes are formed in size_t, so y * xsize is not limited to
// the int range; neither at nor row checks its arguments.
struct Plane
{
    std::vector<double> data;
    int xsize = 0;
    int ysize = 0;
    double& at(int x, int y) { return data[static_cast<size_t>(y) * xsize + x]; }
    double at(int x, int y) const { return data[static_cast<size_t>(y) * xsize + x]; }
    double* row(int y) { return data.data() + static_cast<size_t>(y) * xsize; }
    const double* row(int y) const { return data.data() + static_cast<size_t>(y) * xsize; }
};

// A caller's row-major plane, read in place.
struct PlaneView
{
    const double* data = nullptr;
    int xsize = 0;
    int ysize = 0;
    const double* row(int y) const { return data + static_cast<size_t>(y) * xsize; }
};

// The view borrows p's buffer, so it must not outlive p or be used after p.data is resized.
PlaneView ViewOf(const Plane& p)
{
    return PlaneView{p.data.data(), p.xsize, p.ysize};
}

// A rectangle given by its centre line and width. dx and dy are the cosine and sine of theta. prec
// is the angle tolerance in radians and p the chance that a random direction falls within it, so
// prec = p * pi: 22.5 degrees goes with 0.125.
struct RectInfo
{
    double x1, y1, x2, y2; // end points of the centre line
    double width;
    double x, y; // centre
    double theta;
    double dx, dy; // direction
    double prec;
    double p;
};

// Pixels of a rectangle, column by column from the left, each column from the bottom of the lower border up.
struct RectIter
{
    // Corners in circular order from the leftmost: 0, 3, 2 trace the lower y border and 0, 1, 2
    // the upper one. ys and ye are those borders in column x.
    double vx[4], vy[4];
    double ys, ye;
    int x, y;
};

// The y of an edge at column x. A vertical edge would divide by 0, so its smaller end is taken;
// InterHi takes the larger, and together they span the whole edge.
double InterLow(double x, double x1, double y1, double x2, double y2)
{
    if (DoubleEqual(x1, x2))
        return std::min(y1, y2);
    return y1 + (x - x1) * (y2 - y1) / (x2 - x1);
}

double InterHi(double x, double x1, double y1, double x2, double y2)
{
    if (DoubleEqual(x1, x2))
        return std::max(y1, y2);
    return y1 + (x - x1) * (y2 - y1) / (x2 - x1);
}

bool RiEnd(const RectIter& i)
{
    return static_cast<double>(i.x) > i.vx[2];
}

// Moves up one row and, once past ye, on to the next column that holds a whole row number, or past
// the right corner when none is left.
void RiInc(RectIter& i)
{
    if (!RiEnd(i))
        ++i.y;
    while (static_cast<double>(i.y) > i.ye && !RiEnd(i)) {
        ++i.x;
        if (RiEnd(i))
            break;
        const double x = i.x;
        i.ys = x < i.vx[3] ? InterLow(x, i.vx[0], i.vy[0], i.vx[3], i.vy[3])
                           : InterLow(x, i.vx[3], i.vy[3], i.vx[2], i.vy[2]);
        i.ye = x < i.vx[1] ? InterHi(x, i.vx[0], i.vy[0], i.vx[1], i.vy[1])
                           : InterHi(x, i.vx[1], i.vy[1], i.vx[2], i.vy[2]);
        // The first whole row on or above the lower border. The range is tested first because
        // casting a double outside int is undefined; the substitute row lies beyond every plane.
        const double start = std::ceil(i.ys);
        i.y = start > -2147483648.0 && start < 2147483647.0 ? static_cast<int>(start) : std::numeric_limits<int>::max();
    }
}

// Builds the corners by moving both ends half a width along the normal (-dy, dx). A centre line
// from (0, 5) to (10, 5) with width 2 gives (0, 6), (10, 6), (10, 4), (0, 4), and the walk covers
// columns 0 to 10 with rows 4 to 6, 33 pixels.
RectIter RiIni(const RectInfo& r)
{
    double vx[4], vy[4];
    const double hw = r.width / 2.0;
    vx[0] = r.x1 - r.dy * hw;
    vy[0] = r.y1 + r.dx * hw;
    vx[1] = r.x2 - r.dy * hw;
    vy[1] = r.y2 + r.dx * hw;
    vx[2] = r.x2 + r.dy * hw;
    vy[2] = r.y2 - r.dx * hw;
    vx[3] = r.x1 + r.dy * hw;
    vy[3] = r.y1 - r.dx * hw;
    // Rotates the numbering so that corner 0 is the leftmost whatever the direction of the line;
    // the choice of border edges relies on it.
    int offset;
    if (r.x1 < r.x2 && r.y1 <= r.y2)
        offset = 0;
    else if (r.x1 >= r.x2 && r.y1 < r.y2)
        offset = 1;
    else if (r.x1 > r.x2 && r.y1 >= r.y2)
        offset = 2;
    else
        offset = 3;
    RectIter it{};
    for (int n = 0; n < 4; ++n) {
        it.vx[n] = vx[(offset + n) % 4];
        it.vy[n] = vy[(offset + n) % 4];
    }
    // Starts one column early with an empty range, so that RiInc enters the first real column by
    // its ordinary path. It increments y before testing the column, and the smallest int leaves
    // room for that.
    it.x = static_cast<int>(std::ceil(it.vx[0])) - 1;
    it.y = std::numeric_limits<int>::min();
    it.ys = it.ye = -DBL_MAX;
    RiInc(it);
    return it;
}

// Whether a defined level-line angle lies within prec of theta.
bool AngleAligned(double a, double theta, double prec)
{
    a = theta - a;
    if (a < 0)
        a = -a;
    // Folds differences across the 0/2pi seam: 350 against 5 degrees is 345, folded to 15.
    // Differences from 180 to 270 degrees stay unfolded, which changes nothing for a tolerance
    // below 90 degrees.
    if (a > k3Pi2) {
        a -= k2Pi;
        if (a < 0)
            a = -a;
    }
    return a <= prec;
}

bool IsAligned(const Plane& angles, int x, int y, double theta, double prec)
{
    const double a = angles.at(x, y);
    return a != kNotDef && AngleAligned(a, theta, prec);
}

// The number of false alarms of CLineDectorOnLSD::nfa, with lnFactorial(m) giving log_gamma(m + 1.0).
template <class LnFactorial> double BinomialNfa(int n, int k, double p, double logNT, LnFactorial lnFactorial)
{
    std::call_once(g_inverseOnce, FillInverse);
    // Degenerate input scores like a tail probability of 1, that is, no evidence for a line.
    if (n < 0 || k < 0 || k > n || p <= 0.0 || p >= 1.0)
        return -logNT;
    if (n == 0 || k == 0)
        return -logNT;
    // With every pixel aligned the tail is the single term p^n: n = k = 20 at p = 0.125 gives
    // 18.06 - logNT.
    if (n == k)
        return -logNT - n * std::log10(p);
    const double tolerance = 0.1;
    const double pTerm = p / (1.0 - p);
    // Natural log of the first tail term, C(n, k) * p^k * (1 - p)^(n - k). It is built from logs
    // because factorials beyond 170! overflow a double.
    const double log1term =
        lnFactorial(n) - lnFactorial(k) - lnFactorial(n - k) + k * std::log(p) + (n - k) * std::log(1.0 - p);
    double term = std::exp(log1term);
    // The term underflowed. Above the expected count n * p the terms fall off from here, so the
    // first one, still known as a log, stands for the tail; otherwise the tail is taken as 1.
    if (DoubleEqual(term, 0.0)) {
        if (k > n * p)
            return -log1term / std::log(10.0) - logNT;
        return -logNT;
    }
    double binTail = term;
    for (int i = k + 1; i <= n; ++i) {
        const double binTerm = (n - i + 1) * (i < kInvTableSize ? g_inverse[i] : 1.0 / i);
        const double multTerm = binTerm * pTerm;
        term *= multTerm;
        binTail += term;
        // The factors shrink as i grows, so the remaining terms are bounded by a geometric series
        // with ratio multTerm. The sum stops once that bound no longer matters to the logarithm
        // returned.
        if (binTerm < 1.0) {
            const double err = term * ((1.0 - std::pow(multTerm, n - i + 1)) / (1.0 - multTerm) - 1.0);
            if (err < tolerance * std::fabs(-std::log10(binTail) - logNT) * binTail)
                break;
        }
    }
    return -std::log10(binTail) - logNT;
}

// The false-alarm test of one detection run. logNT is fixed for the run and the rectangles of one image ask for the
// same (n, k, p) again and again, so the answers and the log-factorials of the counts are kept.
class NfaCache
{
public:
    explicit NfaCache(double logNT) : m_logNT(logNT) {}

    // Looks p up by exact comparison, which works because each p comes from the same start value
    // by halving. RectImprove goes down to p / 1024 at the smallest, so there are no more than
    // eleven levels and a linear search is enough.
    double Nfa(int n, int k, double p)
    {
        if (n < 0 || k < 0)
            return CLineDectorOnLSD::nfa(n, k, p, m_logNT);
        Level* level = nullptr;
        for (Level& l : m_levels)
            if (l.p == p)
                level = &l;
        if (level == nullptr) {
            m_levels.push_back(Level{p, {}});
            level = &m_levels.back();
        }
        // n fills the upper 32 bits and k the lower, so distinct pairs cannot share a key.
        const uint64_t key = static_cast<uint64_t>(n) << 32 | static_cast<uint32_t>(k);
        const auto found = level->answers.find(key);
        if (found != level->answers.end())
            return found->second;
        const double v = BinomialNfa(n, k, p, m_logNT, [this](int m) { return LnFactorial(m); });
        level->answers.emplace(key, v);
        return v;
    }

private:
    struct Level
    {
        double p;
        std::unordered_map<uint64_t, double> answers;
    };

    double LnFactorial(int m)
    {
        const size_t i = static_cast<size_t>(m);
        if (i >= m_known.size()) {
            m_known.resize(i + 1, 0);
            m_lnFactorial.resize(i + 1, 0.0);
        }
        // A separate flag is needed because 0 is a legitimate value: the log-factorials of 0 and 1
        // are 0 up to rounding.
        if (!m_known[i]) {
            m_lnFactorial[i] = CLineDectorOnLSD::log_gamma(static_cast<double>(m) + 1.0);
            m_known[i] = 1;
        }
        return m_lnFactorial[i];
    }

    double m_logNT;
    std::vector<Level> m_levels;
    std::vector<char> m_known;
    std::vector<double> m_lnFactorial;
};

// The pixels of the rectangle inside the image, counted column by column as RiIni and RiInc visit them: in column
// x the rows from ceil(ys) up to ye, where an empty column is passed over.
double RectNfa(const RectInfo& rec, const Plane& angles, NfaCache& nfa)
{
    int pts = 0, alg = 0;
    RectIter it = RiIni(rec);
    const double lastRow = angles.ysize - 1;
    for (int x = it.x; !(static_cast<double>(x) > it.vx[2]); ++x) {
        // RiIni has already set the borders of the first column; later ones are computed here by
        // the same rules as in RiInc, and the two must stay in step.
        if (x != it.x) {
            const double xd = x;
            it.ys = xd < it.vx[3] ? InterLow(xd, it.vx[0], it.vy[0], it.vx[3], it.vy[3])
                                  : InterLow(xd, it.vx[3], it.vy[3], it.vx[2], it.vy[2]);
            it.ye = xd < it.vx[1] ? InterHi(xd, it.vx[0], it.vy[0], it.vx[1], it.vy[1])
                                  : InterHi(xd, it.vx[1], it.vy[1], it.vx[2], it.vy[2]);
            const double start = std::ceil(it.ys);
            it.y = start > -2147483648.0 && start < 2147483647.0 ? static_cast<int>(start)
                                                                 : std::numeric_limits<int>::max();
        }
        if (x < 0 || x >= angles.xsize)
            continue;
        const int y0 = std::max(it.y, 0);
        const double top = std::min(std::floor(it.ye), lastRow);
        // Written as a negation so that a NaN border skips the column too.
        if (!(top >= static_cast<double>(y0)))
            continue;
        const int y1 = static_cast<int>(top);
        // Pixels without an angle are counted here but can never be aligned, so gaps in a line
        // weigh against it.
        pts += y1 - y0 + 1;
        for (int y = y0; y <= y1; ++y)
            if (IsAligned(angles, x, y, rec.theta, rec.prec))
                ++alg;
    }
    return nfa.Nfa(pts, alg, rec.p);
}

// Samples a Gaussian centred at mean, which may lie between two taps, and scales the weights to
// sum 1 so that flat areas keep their grey value.
void GaussianKernel(std::vector<double>& kernel, double sigma, double mean)
{
    double sum = 0.0;
    for (size_t i = 0; i < kernel.size(); ++i) {
        const double v = (static_cast<double>(i) - mean) / sigma;
        kernel[i] = std::exp(-0.5 * v * v);
        sum += kernel[i];
    }
    if (sum >= 0.0)
        for (double& k : kernel)
            k /= sum;
}

// Mirrored index of tap j of a line of n samples (period 2n).
int Mirror(int j, int n)
{
    // For n = 4, index -1 becomes 7 and then 0, and index 4 becomes 3, so the edge sample appears
    // twice. The loops also cope with kernels longer than the line.
    const int d = 2 * n;
    while (j < 0)
        j += d;
    while (j >= d)
        j -= d;
    return j >= n ? d - 1 - j : j;
}

// Resampling by scale with a Gaussian anti-aliasing kernel, x first, then y; borders are mirrored. Each output
// sample sums its taps in kernel order. The x pass works four columns at a time and the y pass adds one tap to a
// whole row at a time, so that the sums run as independent chains; the kernels and mirrored tap positions of the x
// pass are made once per column.
Plane GaussianSampler(const PlaneView& in, double scale, double sigmaScale)
{
    // Reducing widens the blur: 0.6 at scale 0.8 becomes 0.75 source pixels. h is then ceil(0.75 *
    // 3.717) = 3, giving 7 taps; the Gaussian has fallen to a thousandth of its peak at the
    // cut-off.
    const double sigma = scale < 1.0 ? sigmaScale / scale : sigmaScale;
    const double prec = 3.0;
    const int h = static_cast<int>(std::ceil(sigma * std::sqrt(2.0 * prec * std::log(10.0))));
    const int n = 1 + 2 * h;
    const size_t taps = static_cast<size_t>(n);
    std::vector<double> kernel(taps);
    const int N = static_cast<int>(std::ceil(in.xsize * scale));
    const int M = static_cast<int>(std::ceil(in.ysize * scale));
    // Kernel weights and mirrored source columns of the x pass, column by column.
    std::vector<double> xKernels(static_cast<size_t>(N) * taps);
    std::vector<int> xTaps(static_cast<size_t>(N) * taps);
    for (int x = 0; x < N; ++x) {
        const double xx = x / scale;
        // xc is the nearest source column and the kernel centre takes up the remainder: at scale
        // 0.8, x = 1 maps to 1.25, so the taps are columns -2 to 4 and the mean is 3.25.
        const int xc = static_cast<int>(std::floor(xx + 0.5));
        GaussianKernel(kernel, sigma, h + xx - xc);
        for (int i = 0; i < n; ++i) {
            xKernels[static_cast<size_t>(x) * taps + i] = kernel[static_cast<size_t>(i)];
            xTaps[static_cast<size_t>(x) * taps + i] = Mirror(xc - h + i, in.xsize);
        }
    }
    Plane aux;
    aux.xsize = N;
    aux.ysize = in.ysize;
    aux.data.resize(static_cast<size_t>(N) * in.ysize);
    for (int y = 0; y < in.ysize; ++y) {
        const double* src = in.row(y);
        double* dst = aux.row(y);
        int x = 0;
        // Four columns at a time, each summing its own taps in order.
        for (; x + 4 <= N; x += 4) {
            const double* k = &xKernels[static_cast<size_t>(x) * taps];
            const int* t = &xTaps[static_cast<size_t>(x) * taps];
            double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
            for (int i = 0; i < n; ++i) {
                s0 += src[t[i]] * k[i];
                s1 += src[t[taps + i]] * k[taps + i];
                s2 += src[t[2 * taps + i]] * k[2 * taps + i];
                s3 += src[t[3 * taps + i]] * k[3 * taps + i];
            }
            dst[x] = s0;
            dst[x + 1] = s1;
            dst[x + 2] = s2;
            dst[x + 3] = s3;
        }
        // The last N % 4 columns, summed in the same order, so that a value does not depend on
        // which loop made it.
        for (; x < N; ++x) {
            const double* k = &xKernels[static_cast<size_t>(x) * taps];
            const int* t = &xTaps[static_cast<size_t>(x) * taps];
            double sum = 0.0;
            for (int i = 0; i < n; ++i)
                sum += src[t[i]] * k[i];
            dst[x] = sum;
        }
    }
    Plane out;
    out.xsize = N;
    out.ysize = M;
    out.data.resize(static_cast<size_t>(N) * M);
    for (int y = 0; y < M; ++y) {
        const double yy = y / scale;
        const int yc = static_cast<int>(std::floor(yy + 0.5));
        GaussianKernel(kernel, sigma, h + yy - yc);
        double* dst = out.row(y);
        std::fill(dst, dst + N, 0.0);
        for (int i = 0; i < n; ++i) {
            const double* src = aux.row(Mirror(yc - h + i, in.ysize));
            const double k = kernel[static_cast<size_t>(i)];
            for (int x = 0; x < N; ++x)
                dst[x] += src[x] * k;
        }
    }
    return out;
}

// Level-line angles (radians, 0..2pi) and gradient norms from 2 x 2 differences, and the pixels with an angle in
// pseudo-order of decreasing norm: bins of the norm from the largest down, each bin in raster order. Pixels
// without an angle never seed a region and are left out of the order.
void LlAngle(const PlaneView& in, double threshold, int nBins, Plane& angles, Plane& modgrad, std::vector<Point>& order)
{
    const int p = in.xsize, ny = in.ysize;
    angles.xsize = modgrad.xsize = p;
    angles.ysize = modgrad.ysize = ny;
    angles.data.assign(static_cast<size_t>(p) * ny, kNotDef);
    modgrad.data.assign(static_cast<size_t>(p) * ny, 0.0);
    double maxGrad = 0.0;
    for (int y = 0; y + 1 < ny; ++y) {
        const double* r0 = in.row(y);
        const double* r1 = in.row(y + 1);
        double* mrow = modgrad.row(y);
        double* arow = angles.row(y);
        for (int x = 0; x + 1 < p; ++x) {
            // Two diagonal differences give both gradients: gx is the right column minus the left,
            // gy the lower row minus the upper. Each sums two differences, hence the division by 4
            // under the root: a vertical edge with a step of 10 gives gx = 20, gy = 0 and norm 10.
            const double com1 = r1[x + 1] - r0[x];
            const double com2 = r0[x + 1] - r1[x];
            const double gx = com1 + com2, gy = com1 - com2;
            const double norm = std::sqrt((gx * gx + gy * gy) / 4.0);
            mrow[x] = norm;
            // The angle runs along the edge, at right angles to the gradient; a vertical edge
            // brighter on the right gives 90 degrees. Weak pixels keep kNotDef, as do the last row
            // and column, which have no 2 x 2 window.
            if (norm > threshold)
                arow[x] = FastAtan2Rad(gx, -gy);
            maxGrad = std::max(maxGrad, norm);
        }
    }
    order.clear();
    if (p < 2 || ny < 2)
        return;
    // A counting sort: the bin of each pixel, the start of each bin in the order, then the pixels placed.
    const size_t pixels = static_cast<size_t>(p - 1) * static_cast<size_t>(ny - 1);
    std::vector<int> binOf(pixels);
    std::vector<size_t> start(static_cast<size_t>(nBins) + 1, 0);
    size_t at = 0;
    for (int y = 0; y + 1 < ny; ++y) {
        const double* mrow = modgrad.row(y);
        const double* arow = angles.row(y);
        for (int x = 0; x + 1 < p; ++x, ++at) {
            int b = 0;
            if (maxGrad > 0.0) {
                // The pixel with the largest norm comes out at nBins, one past the last bin, and
                // is folded into it.
                const double v = mrow[x] * nBins / maxGrad;
                b = v >= nBins ? nBins - 1 : static_cast<int>(v);
            }
            binOf[at] = b;
            if (arow[x] != kNotDef)
                ++start[static_cast<size_t>(b)];
        }
    }
    size_t offset = 0;
    // Turns the counts into start positions, highest bin first: counts {2, 0, 3} for bins 0 to 2
    // become starts {3, 3, 0}, with 5 pixels in all.
    for (int b = nBins - 1; b >= 0; --b) {
        const size_t count = start[static_cast<size_t>(b)];
        start[static_cast<size_t>(b)] = offset;
        offset += count;
    }
    order.resize(offset);
    at = 0;
    for (int y = 0; y + 1 < ny; ++y) {
        const double* arow = angles.row(y);
        for (int x = 0; x + 1 < p; ++x, ++at)
            if (arow[x] != kNotDef)
                order[start[static_cast<size_t>(binOf[at])]++] = Point{x, y};
    }
}

// Holds the pixel states and the current region of one run. The planes are held by reference and
// must outlive it. A region's pixels stay kUsed even when its rectangle is rejected; only Refine
// and ReduceRegionRadius hand pixels back to later seeds.
class Detection
{
public:
    Detection(Plane& angles, Plane& modgrad) : m_angles(angles), m_modgrad(modgrad)
    {
        m_used.resize(angles.data.size());
        for (size_t i = 0; i < m_used.size(); ++i)
            m_used[i] = angles.data[i] == kNotDef ? kNoAngle : kNotUsed;
        m_reg.reserve(angles.data.size());
    }

    unsigned char& Used(int x, int y) { return m_used[static_cast<size_t>(y) * m_angles.xsize + x]; }

    // Grows the region of aligned neighbours from (x, y); the region angle follows the mean direction.
    void RegionGrow(int x, int y, double& regAngle, double prec)
    {
        // m_reg is region and work queue at once: the loop below also visits the points it adds.
        // The seed must have a defined angle and stays at index 0, where Refine and
        // ReduceRegionRadius look for it.
        m_reg.clear();
        m_reg.push_back(Point{x, y});
        regAngle = m_angles.at(x, y);
        // The direction sums start from the seed's; most seeds gain no neighbour, so they are made with the first.
        const double seedAngle = regAngle;
        bool summed = false;
        double sumdx = 0.0, sumdy = 0.0;
        Used(x, y) = kUsed;
        const int xs = m_angles.xsize, ys = m_angles.ysize;
        for (size_t i = 0; i < m_reg.size(); ++i) {
            const Point c = m_reg[i];
            const int x0 = std::max(c.x - 1, 0), x1 = std::min(c.x + 1, xs - 1);
            const int y0 = std::max(c.y - 1, 0), y1 = std::min(c.y + 1, ys - 1);
            for (int yy = y0; yy <= y1; ++yy) {
                unsigned char* used = &m_used[static_cast<size_t>(yy) * xs];
                const double* arow = m_angles.row(yy);
                for (int xx = x0; xx <= x1; ++xx) {
                    // Pixels in use and pixels without an angle are not kNotUsed.
                    if (used[xx] != kNotUsed || !AngleAligned(arow[xx], regAngle, prec))
                        continue;
                    used[xx] = kUsed;
                    m_reg.push_back(Point{xx, yy});
                    const double a = arow[xx];
                    if (!summed) {
                        sumdx = std::cos(seedAngle);
                        sumdy = std::sin(seedAngle);
                        summed = true;
                    }
                    // Summing unit vectors averages directions correctly across the 0/2pi seam:
                    // 350 and 10 degrees give 0, not 180. The angle moves with each pixel taken,
                    // so the order of the neighbours affects the result.
                    sumdx += std::cos(a);
                    sumdy += std::sin(a);
                    regAngle = FastAtan2Rad(sumdy, sumdx);
                }
            }
        }
    }

    // Principal axis of the region weighted by the gradient norm; false for a null inertia matrix.
    bool GetTheta(double x, double y, double regAngle, double prec, double& theta) const
    {
        double ixx = 0, iyy = 0, ixy = 0;
        for (const Point& p : m_reg) {
            const double w = m_modgrad.at(p.x, p.y);
            ixx += (p.y - y) * (p.y - y) * w;
            iyy += (p.x - x) * (p.x - x) * w;
            ixy -= (p.x - x) * (p.y - y) * w;
        }
        if (DoubleEqual(ixx, 0.0) && DoubleEqual(iyy, 0.0) && DoubleEqual(ixy, 0.0))
            return false;
        // The smaller eigenvalue of the inertia matrix belongs to the long axis. The larger
        // diagonal entry decides which row yields the angle, which avoids working from two values
        // near 0.
        const double lambda = 0.5 * (ixx + iyy - std::sqrt((ixx - iyy) * (ixx - iyy) + 4.0 * ixy * ixy));
        theta = std::fabs(ixx) > std::fabs(iyy) ? FastAtan2Rad(lambda - ixx, ixy) : FastAtan2Rad(ixy, lambda - iyy);
        // An axis has no sign, so it is turned to agree with the region. For a vertical line with
        // region angle 90 degrees the formula yields 270 and this makes it 450; theta may thus
        // exceed 2pi, which sine, cosine and AngleAligned tolerate.
        if (AngleDiff(theta, regAngle) > prec)
            theta += kPi;
        return true;
    }

    // Takes the centre weighted by gradient norm and projects each point along the axis (l) and
    // across it (w); the extremes give the ends and the width. rec is written only on success.
    bool Region2Rect(double regAngle, double prec, double p, RectInfo& rec) const
    {
        if (m_reg.size() <= 1)
            return false;
        double x = 0, y = 0, sum = 0;
        for (const Point& pt : m_reg) {
            const double w = m_modgrad.at(pt.x, pt.y);
            x += pt.x * w;
            y += pt.y * w;
            sum += w;
        }
        if (sum <= 0.0)
            return false;
        x /= sum;
        y /= sum;
        double theta;
        if (!GetTheta(x, y, regAngle, prec, theta))
            return false;
        const double dx = std::cos(theta), dy = std::sin(theta);
        double lmin = 0, lmax = 0, wmin = 0, wmax = 0;
        for (const Point& pt : m_reg) {
            const double l = (pt.x - x) * dx + (pt.y - y) * dy;
            const double w = -(pt.x - x) * dy + (pt.y - y) * dx;
            lmax = std::max(lmax, l);
            lmin = std::min(lmin, l);
            wmax = std::max(wmax, w);
            wmin = std::min(wmin, w);
        }
        rec.x1 = x + lmin * dx;
        rec.y1 = y + lmin * dy;
        rec.x2 = x + lmax * dx;
        rec.y2 = y + lmax * dy;
        // A line one pixel thin has no extent across; the floor of 1 keeps Density from dividing
        // by a zero width.
        rec.width = std::max(wmax - wmin, 1.0);
        rec.x = x;
        rec.y = y;
        rec.theta = theta;
        rec.dx = dx;
        rec.dy = dy;
        rec.prec = prec;
        rec.p = p;
        return true;
    }

    // Region pixels per unit of rectangle area: 60 pixels in a 50 x 2 rectangle give 0.6, short of
    // the 0.7 that lsd_scale_region asks for.
    double Density(const RectInfo& rec) const
    {
        return static_cast<double>(m_reg.size()) / (Dist(rec.x1, rec.y1, rec.x2, rec.y2) * rec.width);
    }

    // Shrinks the region around its seed pixel (the first point, which never leaves it) by 0.75 of its radius at a
    // time until it is dense enough.
    bool ReduceRegionRadius(double regAngle, double prec, double p, RectInfo& rec, double densityTh)
    {
        double density = Density(rec);
        if (density >= densityTh)
            return true;
        const double xc = m_reg[0].x, yc = m_reg[0].y;
        // The radius starts at the farther end of the rectangle and then goes, say, 40, 30, 22.5.
        // The rectangle is refitted after each cut, since the density depends on its new ends and
        // width.
        double rad = std::max(Dist(xc, yc, rec.x1, rec.y1), Dist(xc, yc, rec.x2, rec.y2));
        while (density < densityTh) {
            rad *= 0.75;
            for (size_t i = 0; i < m_reg.size();) {
                if (Dist(xc, yc, m_reg[i].x, m_reg[i].y) > rad) {
                    Used(m_reg[i].x, m_reg[i].y) = kNotUsed;
                    // The last point fills the gap, so i stays put and that point is tested next.
                    m_reg[i] = m_reg.back();
                    m_reg.pop_back();
                } else {
                    ++i;
                }
            }
            if (m_reg.size() < 2)
                return false;
            if (!Region2Rect(regAngle, prec, p, rec))
                return false;
            density = Density(rec);
        }
        return true;
    }

    // Density test; a region too sparse is regrown from its seed with a tolerance from the angle spread near the
    // seed, then shrunk until it is dense enough. The tightened tolerance serves the regrowing only: the rectangle
    // keeps the region's own precision.
    bool Refine(double regAngle, double p, RectInfo& rec, double densityTh)
    {
        if (Density(rec) >= densityTh)
            return true;
        const double prec = rec.prec;
        const int xc = m_reg[0].x, yc = m_reg[0].y;
        const double angC = m_angles.at(xc, yc);
        double sum = 0, sSum = 0;
        int n = 0;
        for (const Point& pt : m_reg) {
            // Pixels are released before regrowing, since RegionGrow would otherwise find them in
            // use. Those it does not take again are free for later seeds.
            Used(pt.x, pt.y) = kNotUsed;
            if (Dist(xc, yc, pt.x, pt.y) < rec.width) {
                const double d = AngleDiffSigned(m_angles.at(pt.x, pt.y), angC);
                sum += d;
                sSum += d * d;
                ++n;
            }
        }
        if (n == 0)
            return false;
        const double mean = sum / n;
        // Twice the standard deviation of the angles near the seed: differences of 0, 0.1 and -0.1
        // give 0.163 radians, against 0.393 for 22.5 degrees. Rounding can push the variance
        // slightly below 0, hence the max.
        const double tau = 2.0 * std::sqrt(std::max((sSum - 2.0 * mean * sum) / n + mean * mean, 0.0));
        if (!(tau > 0.0))
            return false;
        RegionGrow(xc, yc, regAngle, tau);
        if (m_reg.size() < 2)
            return false;
        if (!Region2Rect(regAngle, prec, p, rec))
            return false;
        if (Density(rec) < densityTh)
            return ReduceRegionRadius(regAngle, prec, p, rec, densityTh);
        return true;
    }

    std::vector<Point>& Region() { return m_reg; }

private:
    Plane& m_angles;
    Plane& m_modgrad;
    std::vector<unsigned char> m_used;
    std::vector<Point> m_reg;
};

// Tries finer precisions, thinner rectangles and each side moved in, keeping whichever lowers the NFA.
double RectImprove(RectInfo& rec, const Plane& angles, NfaCache& nfa, double logEps)
{
    const double delta = 0.5, delta2 = delta / 2.0;
    double logNfa = RectNfa(rec, angles, nfa);
    if (logNfa > logEps)
        return logNfa;
    // rec takes a shape only if it scores higher, while r goes on changing either way, so one bad
    // step does not end a series.
    auto attempt = [&](RectInfo& r) {
        const double v = RectNfa(r, angles, nfa);
        if (v > logNfa) {
            logNfa = v;
            rec = r;
        }
    };
    RectInfo r = rec;
    // From p = 0.125 the tries run from 0.0625 down to 0.0039. A stricter tolerance may lose
    // aligned pixels but makes each remaining one count for more.
    for (int n = 0; n < 5; ++n) {
        r.p /= 2.0;
        r.prec = r.p * kPi;
        attempt(r);
    }
    if (logNfa > logEps)
        return logNfa;
    r = rec;
    // Width 2 is tried at 1.5, 1.0 and 0.5; narrowing stops at half a pixel.
    for (int n = 0; n < 5; ++n)
        if (r.width - delta >= 0.5) {
            r.width -= delta;
            attempt(r);
        }
    if (logNfa > logEps)
        return logNfa;
    for (int side = 0; side < 2; ++side) {
        const double sign = side == 0 ? 1.0 : -1.0;
        r = rec;
        for (int n = 0; n < 5; ++n)
            if (r.width - delta >= 0.5) {
                // Shifting the centre line by a quarter pixel while the width drops by a half
                // keeps one long side in place and brings the other in by half a pixel.
                r.x1 += sign * -r.dy * delta2;
                r.y1 += sign * r.dx * delta2;
                r.x2 += sign * -r.dy * delta2;
                r.y2 += sign * r.dx * delta2;
                r.width -= delta;
                attempt(r);
            }
        if (logNfa > logEps)
            return logNfa;
    }
    r = rec;
    for (int n = 0; n < 5; ++n) {
        r.p /= 2.0;
        r.prec = r.p * kPi;
        attempt(r);
    }
    return logNfa;
}

// The limits are tested before the cast, so huge values never reach it, and the negated comparison
// sends NaN to 0 along with negatives. For size 640, 12.9 gives 12 and 639.7 gives 639.
int ClampCoord(double v, int size)
{
    if (!(v > 0.0))
        return 0;
    if (v >= static_cast<double>(size - 1))
        return size - 1;
    return static_cast<int>(v);
}

} // namespace

// Evaluates a polynomial in the ratio of the smaller to the larger magnitude, which stays within
// 0..1, and unfolds the result by quadrant, in degrees. For x = y = -1 it goes 44.99, 135.01,
// 224.99; the step for x must come before the one for y.
float cvFastAtan2(float y, float x)
{
    const float ax = std::fabs(x), ay = std::fabs(y);
    float a;
    if (ax >= ay) {
        // The tiny addend turns 0 / 0 into 0, so a zero vector gets angle 0.
        const float c = ay / (ax + 2.220446e-16f);
        const float c2 = c * c;
        a = (((-2.5397246f * c2 + 8.9140005f) * c2 - 18.667446f) * c2 + 57.283627f) * c;
    } else {
        const float c = ax / (ay + 2.220446e-16f);
        const float c2 = c * c;
        a = 90.f - (((-2.5397246f * c2 + 8.9140005f) * c2 - 18.667446f) * c2 + 57.283627f) * c;
    }
    if (x < 0)
        a = 180.f - a;
    if (y < 0)
        a = 360.f - a;
    return a;
}

// Natural log of the gamma function for x above 0, by a closed form above 15 and a seven-term sum
// otherwise. With x = m + 1 it is ln(m!): log_gamma(5) = ln 24 = 3.178.
double CLineDectorOnLSD::log_gamma(double x)
{
    if (x > 15.0)
        return 0.918938533204673 + (x - 0.5) * std::log(x) - x +
               0.5 * x * std::log(x * std::sinh(1.0 / x) + 1.0 / (810.0 * std::pow(x, 6.0)));
    static const double q[7] = {75122.6331530, 80916.6278952, 36308.2951477, 8687.24529705,
                                1168.92649479, 83.8676043424, 2.50662827511};
    double a = (x + 0.5) * std::log(x + 5.5) - (x + 5.5);
    double b = 0.0;
    for (int n = 0; n < 7; ++n) {
        a -= std::log(x + n);
        b += q[n] * std::pow(x, n);
    }
    return a + std::log(b);
}

// Binomial tail summed from its first term until the rest is below a tenth of the result's precision.
double CLineDectorOnLSD::nfa(int n, int k, double p, double logNT)
{
    return BinomialNfa(n, k, p, logNT, [](int m) { return log_gamma(static_cast<double>(m) + 1.0); });
}

CLineDectorOnLSD::~CLineDectorOnLSD() = default;

// Detects on a plane reduced to 80 percent; the lines still come back in coordinates of the X x Y
// image.
void CLineDectorOnLSD::lsdEx(int* count, const double* image, int X, int Y)
{
    lsd_scale(count, image, X, Y, 0.8);
}

// Works at full size, so the Gaussian resampling is skipped and the caller's plane is read
// directly.
void CLineDectorOnLSD::lsdExBL(int* count, const double* image, int X, int Y)
{
    lsd_scale(count, image, X, Y, 1.0);
}

void CLineDectorOnLSD::lsd_scale(int* count, const double* image, int X, int Y, double scale)
{
    lsd_scale_region(count, image, X, Y, scale, nullptr, nullptr, nullptr);
}

void CLineDectorOnLSD::lsd_scale_region(int* count, const double* image, int X, int Y, double scale,
                                        std::vector<int>* region, int* regionX, int* regionY)
{
    // The score limit of 0 accepts a rectangle when fewer than one false alarm like it is
    // expected; the angle tolerance of 22.5 degrees makes p 0.125.
    LineSegmentDetection(count, image, X, Y, scale, 0.6, 2.0, 22.5, 0.0, 0.7, 1024, region, regionX, regionY);
}

// Runs on the plane stored in the object. It returns with count untouched when that plane is empty
// or its size disagrees with the work image; the product is formed in 64 bits so that it cannot
// wrap.
void CLineDectorOnLSD::lsd(int* count)
{
    if (m_doubleImage.empty())
        return;
    const int X = m_workImage.m_nWidth, Y = m_workImage.m_nHeight;
    if (static_cast<int64_t>(X) * Y != static_cast<int64_t>(m_doubleImage.size()))
        return;
    const std::vector<double> image(m_doubleImage);
    m_workImage.Unload();
    lsd_scale(count, image.data(), X, Y, 0.8);
    for (int32_t& v : m_nMinusOne)
        v *= 5;
}

void CLineDectorOnLSD::LineSegmentDetection(int* count, const double* image, int X, int Y, double scale,
                                            double sigmaScale, double quant, double angTh, double logEps,
                                            double densityTh, int nBins, std::vector<int>* region, int* regionX,
                                            int* regionY)
{
    // The negated comparisons turn away NaN as well. A rejected call leaves count as it was,
    // whereas a failed allocation sets it to 0.
    if (count == nullptr || X <= 0 || Y <= 0 || image == nullptr || !(scale > 0.0) || !(sigmaScale > 0.0) ||
        !(quant >= 0.0) || !(angTh > 0.0 && angTh < 180.0) || !(densityTh >= 0.0 && densityTh <= 1.0) || nBins <= 0)
        return;
    try {
        const double prec = kPi * angTh / 180.0;
        const double p = angTh / 180.0;
        // Gradients too weak to fix a direction within the tolerance are dropped: 2 / sin(22.5
        // degrees) = 5.23 grey levels.
        const double rho = quant / std::sin(prec);
        const PlaneView in{image, X, Y};
        Plane angles, modgrad;
        std::vector<Point> order;
        if (scale != 1.0) {
            const Plane scaled = GaussianSampler(in, scale, sigmaScale);
            LlAngle(ViewOf(scaled), rho, nBins, angles, modgrad, order);
        } else {
            LlAngle(in, rho, nBins, angles, modgrad, order);
        }
        const int xsize = angles.xsize, ysize = angles.ysize;
        // Log of the number of tests, (xsize * ysize)^2.5 * 11. For 800 x 800 it is 15.56 and
        // minRegSize becomes int(15.56 / 0.903) = 17; a smaller region could not pass at p even
        // with all its pixels aligned.
        const double logNT =
            5.0 * (std::log10(static_cast<double>(xsize)) + std::log10(static_cast<double>(ysize))) / 2.0 +
            std::log10(11.0);
        const int minRegSize = static_cast<int>(-logNT / std::log10(p));
        const bool wantRegion = region != nullptr && regionX != nullptr && regionY != nullptr;
        std::vector<int> labels;
        if (wantRegion)
            labels.assign(static_cast<size_t>(xsize) * ysize, 0);
        std::vector<line_raw_data> found;
        Detection det(angles, modgrad);
        NfaCache nfa(logNT);
        for (const Point& seed : order) {
            if (det.Used(seed.x, seed.y) != kNotUsed)
                continue;
            double regAngle = 0.0;
            det.RegionGrow(seed.x, seed.y, regAngle, prec);
            if (static_cast<int>(det.Region().size()) < minRegSize)
                continue;
            RectInfo rec{};
            if (!det.Region2Rect(regAngle, prec, p, rec))
                continue;
            if (!det.Refine(regAngle, p, rec, densityTh))
                continue;
            const double logNfa = RectImprove(rec, angles, nfa, logEps);
            if (!(logNfa > logEps))
                continue;
            if (found.size() >= static_cast<size_t>(std::numeric_limits<int>::max()))
                break;
            // A gradient belongs to the middle of its 2 x 2 window, half a pixel in from (x, y).
            // The shift must precede the division: 79.5 becomes 80 and, at scale 0.8, 100 in the
            // caller's image.
            rec.x1 += 0.5;
            rec.y1 += 0.5;
            rec.x2 += 0.5;
            rec.y2 += 0.5;
            if (scale != 1.0) {
                rec.x1 /= scale;
                rec.y1 /= scale;
                rec.x2 /= scale;
                rec.y2 /= scale;
                rec.width /= scale;
            }
            line_raw_data l;
            l.nX1 = ClampCoord(rec.x1, X);
            l.nY1 = ClampCoord(rec.y1, Y);
            l.nX2 = ClampCoord(rec.x2, X);
            l.nY2 = ClampCoord(rec.y2, Y);
            // fAngle is the steepness from 0 to 90 degrees without sign: (10, 10) to (20, 0) and
            // its mirror image both give 45. It uses the clamped whole coordinates, and equal x is
            // handled first to avoid dividing by 0.
            if (l.nX1 == l.nX2)
                l.fAngle = 90.0f;
            else if (l.nY1 == l.nY2)
                l.fAngle = 0.0f;
            else
                l.fAngle = static_cast<float>(
                    std::fabs(std::atan(static_cast<float>(l.nY1 - l.nY2) / static_cast<float>(l.nX1 - l.nX2))) *
                    180.0 / kPi);
            l.fWidth = static_cast<float>(rec.width);
            l.fP = static_cast<float>(rec.p);
            l.fLogNFA = static_cast<float>(logNfa);
            found.push_back(l);
            // Label n marks the pixels of the n-th line of this call, counted from 1; 0 means no
            // line. The grid is the resampled one, xsize by ysize, not X by Y.
            if (wantRegion)
                for (const Point& pt : det.Region())
                    labels[static_cast<size_t>(pt.y) * xsize + pt.x] = static_cast<int>(found.size());
        }
        // Lines are added behind those already in m_vecLines, so this call's are the last ones, as
        // many as count says. Reserving first puts the allocation that may fail before any change
        // to the contents.
        m_vecLines.reserve(m_vecLines.size() + found.size());
        m_vecLines.insert(m_vecLines.end(), found.begin(), found.end());
        *count = static_cast<int>(found.size());
        if (wantRegion) {
            region->swap(labels);
            *regionX = xsize;
            *regionY = ysize;
        }
    } catch (const std::bad_alloc&) {
        *count = 0;
    } catch (const std::length_error&) {
        *count = 0;
    }
}
