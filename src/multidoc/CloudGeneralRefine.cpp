// Side refinement of a general corner set: the boundary-line search takes its sides from level line bands, so a
// document that leans or lies in perspective comes back with sides that cut across its border or run beside it.
// Each side is moved, end by end, onto the straight grey edge that runs most steadily along it in a band around
// it, and the corners become the crossings of the four sides.
#include "multidoc/CloudGeneral.h"
#include "multidoc/MultiDocConventions.h"

#include "ipservice/DetectDirectNew.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

struct Vec
{
    double x, y;
};

Vec operator+(Vec a, Vec b)
{
    return {a.x + b.x, a.y + b.y};
}
Vec operator-(Vec a, Vec b)
{
    return {a.x - b.x, a.y - b.y};
}
Vec operator*(double k, Vec a)
{
    return {k * a.x, k * a.y};
}

// Samples taken along a side, from 10 to 90 per cent of its length (the corners themselves are often worn,
// rounded or under a finger).
constexpr int kSamples = 48;
// Distance (work-image pixels) of the grey levels compared on either side of the edge.
constexpr double kReach = 2.0;
// One sample's contrast counts up to this, so that a few strokes of print crossing the side cannot outweigh an
// edge that runs its whole length.
constexpr int kClip = 48;
// A sample across an edge differs by at least this; the share of the samples of a side that must, with the sign
// of the side's contrast (a finger or a glare spot may cover the rest).
constexpr int kSampleContrast = 6;
constexpr double kMinAgreement = 0.65;
// A side is moved only onto an edge of at least this mean contrast.
constexpr double kMinContrast = 10.0;
// The band searched on either side of each end, as a share of the document's extent across the side.
constexpr double kBand = 0.2;
// The band a side with no edge in the first one is sought in.
constexpr double kWideBand = 0.45;
// How far beyond a side on a printed rule the page's border is sought (share of the outline's longer extent: a
// strip of a ruled table may have been taken for the page), how much the two ends may differ there (pixels), how near
// the paper's tone the band crossed is and how far from it the tone beyond the border lies (grey levels).
constexpr double kBorderReach = 0.35;
constexpr double kBorderTilt = 6.0;
constexpr int kPaperTones = 24;
constexpr int kBorderTones = 16;
// How far beyond a side a strip printed along the border may reach (share of the document's extent across the
// side), and how near the ground's tone the band beyond the page's border lies (grey levels).
constexpr double kStripReach = 0.2;
constexpr int kGroundTones = 12;
// Passes of the side search at most: a side caught by a table printed inside a page may need a pass per rule.
constexpr int kPasses = 3;
// Edges within this share of the strongest one's contrast compete for the side; the outermost is taken.
constexpr double kOuterShare = 0.6;

// Mean contrast across the line from a to b: the grey level a little outside (along n) minus a little inside,
// each sample clipped; 0 when fewer than half of the samples fall inside the image. With agreement, also the share
// of the samples taken whose contrast has the mean's sign and some size.
double Contrast(const CRawImage& grey, Vec a, Vec b, Vec n, double* agreement = nullptr)
{
    int sum = 0, taken = 0, up = 0, down = 0;
    for (int k = 0; k < kSamples; ++k) {
        const Vec p = a + (0.1 + 0.8 * k / (kSamples - 1)) * (b - a);
        const Vec out = p + kReach * n, in = p - kReach * n;
        const int xo = static_cast<int>(out.x + 0.5), yo = static_cast<int>(out.y + 0.5);
        const int xi = static_cast<int>(in.x + 0.5), yi = static_cast<int>(in.y + 0.5);
        if (std::min({xo, yo, xi, yi}) < 0 || std::max(xo, xi) >= grey.m_nWidth || std::max(yo, yi) >= grey.m_nHeight)
            continue;
        const int d = static_cast<int>(grey.Row(yo)[xo]) - static_cast<int>(grey.Row(yi)[xi]);
        sum += std::clamp(d, -kClip, kClip);
        up += d >= kSampleContrast ? 1 : 0;
        down += d <= -kSampleContrast ? 1 : 0;
        ++taken;
    }
    if (taken * 2 < kSamples)
        return 0.0;
    if (agreement != nullptr)
        *agreement = static_cast<double>(sum >= 0 ? up : down) / taken;
    return static_cast<double>(sum) / taken;
}

// The ends of the side from a to b moved along the outward normal n, each by up to band pixels, onto the
// outermost straight edge of a steady contrast near the strongest one's (a card's printed frame or a page's
// inner rule runs inside its border, as strong as the border itself); false when no edge of some contrast lies in
// the band. Only edges of the strongest one's sign compete: the far side of the page's own border, or the near
// edge of a document lying beside it, turns the other way. A line along the photo's own border is no edge.
bool MoveSide(const CRawImage& grey, Vec& a, Vec& b, Vec n, double band)
{
    const auto alongFrame = [&](Vec p, Vec q) {
        constexpr double kFrame = 3.0;
        const double right = grey.m_nWidth - 1 - kFrame, bottom = grey.m_nHeight - 1 - kFrame;
        return (p.x <= kFrame && q.x <= kFrame) || (p.y <= kFrame && q.y <= kFrame) || (p.x >= right && q.x >= right) ||
               (p.y >= bottom && q.y >= bottom);
    };
    const auto signedScore = [&](double da, double db) {
        const Vec p = a + da * n, q = b + db * n;
        return alongFrame(p, q) ? 0.0 : Contrast(grey, p, q, n);
    };
    const int reach = std::max(2, static_cast<int>(band) / 2 * 2);
    const int cells = reach + 1; // offsets -reach .. reach in steps of 2
    std::vector<double> grid(static_cast<size_t>(cells) * cells);
    double best = 0.0, sign = 1.0;
    for (int i = 0; i < cells; ++i)
        for (int j = 0; j < cells; ++j) {
            const double s = signedScore(2 * i - reach, 2 * j - reach);
            grid[static_cast<size_t>(i) * cells + j] = s;
            if (std::fabs(s) > best)
                best = std::fabs(s), sign = s < 0 ? -1.0 : 1.0;
        }
    if (best < kMinContrast)
        return false;
    const auto score = [&](double da, double db) { return sign * signedScore(da, db); };
    const auto at = [&](int i, int j) {
        return i < 0 || j < 0 || i >= cells || j >= cells ? 0.0 : sign * grid[static_cast<size_t>(i) * cells + j];
    };
    int pickI = -1, pickJ = -1;
    for (int i = 0; i < cells; ++i)
        for (int j = 0; j < cells; ++j) {
            const double s = at(i, j);
            if (s < kOuterShare * best)
                continue;
            bool peak = true;
            for (int di = -1; di <= 1 && peak; ++di)
                for (int dj = -1; dj <= 1; ++dj)
                    if ((di != 0 || dj != 0) && at(i + di, j + dj) > s) {
                        peak = false;
                        break;
                    }
            if (peak && (pickI < 0 || i + j > pickI + pickJ))
                pickI = i, pickJ = j;
        }
    if (pickI < 0)
        return false;
    const double coarseA = 2 * pickI - reach, coarseB = 2 * pickJ - reach;
    double bestA = coarseA, bestB = coarseB, top = at(pickI, pickJ);
    for (int fa = -1; fa <= 1; ++fa)
        for (int fb = -1; fb <= 1; ++fb) {
            const double s = score(coarseA + fa, coarseB + fb);
            if (s > top)
                top = s, bestA = coarseA + fa, bestB = coarseB + fb;
        }
    // An edge runs along the side, nearly every sample across it alike; a texture agrees along a line in patches.
    double agreement = 0.0;
    Contrast(grey, a + bestA * n, b + bestB * n, n, &agreement);
    if (agreement < kMinAgreement)
        return false;
    a = a + bestA * n;
    b = b + bestB * n;
    return true;
}

// Median grey level over the band of the side from a to b between the offsets from and to along n (10 to 90 per
// cent of its length); -1 when fewer than half of the samples fall inside the image. The median passes over the
// print a page's paper carries.
int BandTone(const CRawImage& grey, Vec a, Vec b, Vec n, double from, double to)
{
    std::vector<int> tones;
    int asked = 0;
    for (int k = 0; k < kSamples; ++k) {
        const Vec p = a + (0.1 + 0.8 * k / (kSamples - 1)) * (b - a);
        for (double t = from; t <= to; t += 2.0) {
            const Vec q = p + t * n;
            const int x = static_cast<int>(q.x + 0.5), y = static_cast<int>(q.y + 0.5);
            ++asked;
            if (x >= 0 && y >= 0 && x < grey.m_nWidth && y < grey.m_nHeight)
                tones.push_back(grey.Row(y)[x]);
        }
    }
    if (tones.empty() || tones.size() * 2 < static_cast<size_t>(asked))
        return -1;
    std::nth_element(tones.begin(), tones.begin() + tones.size() / 2, tones.end());
    return tones[tones.size() / 2];
}

// A side that lies on a rule printed on the page (a licence's table, a form's frame) moved out over the paper
// beyond it to the page's border: the farthest straight edge within reach whose inner band has the tone of the
// paper inside the side and whose outer band does not. False when there is none.
bool ReachBorder(const CRawImage& grey, Vec& a, Vec& b, Vec n, double reach)
{
    const int paper = BandTone(grey, a, b, n, -16.0, -4.0);
    if (paper < 0)
        return false;
    double bestA = 0.0, bestB = 0.0;
    for (double da = 8.0; da <= reach; da += 2.0)
        for (double db = da - kBorderTilt; db <= da + kBorderTilt; db += 2.0) {
            if (db < 8.0)
                continue;
            const Vec p = a + da * n, q = b + db * n;
            double agreement = 0.0;
            const double contrast = Contrast(grey, p, q, n, &agreement);
            if (std::fabs(contrast) < kMinContrast || agreement < kMinAgreement || da + db <= bestA + bestB)
                continue;
            const int inner = BandTone(grey, p, q, n, -std::min(da, db) + 4.0, -4.0);
            const int outer = BandTone(grey, p, q, n, 4.0, 16.0);
            if (inner < 0 || outer < 0 || std::abs(inner - paper) > kPaperTones ||
                std::abs(outer - inner) < kBorderTones || (outer - inner < 0) != (contrast < 0))
                continue;
            bestA = da, bestB = db;
        }
    if (bestA == 0.0)
        return false;
    a = a + bestA * n;
    b = b + bestB * n;
    return true;
}

// A side caught on the inner edge of a strip printed along the page's border (a visa's header) moved out over
// the strip to the page's border: when the band just beyond the side is not of the ground's tone (taken beyond
// the other sides), the nearest straight edge within reach that has the ground beyond it and no ground before it.
// False when the side has the ground beyond it already or no such edge lies within reach.
bool CrossStrip(const CRawImage& grey, Vec& a, Vec& b, Vec n, double reach, int ground)
{
    const int beyond = BandTone(grey, a, b, n, 4.0, 16.0);
    if (beyond < 0 || std::abs(beyond - ground) < kBorderTones)
        return false;
    for (double da = 8.0; da <= reach; da += 2.0)
        for (double db = da - kBorderTilt; db <= da + kBorderTilt; db += 2.0) {
            if (db < 8.0)
                continue;
            const Vec p = a + da * n, q = b + db * n;
            double agreement = 0.0;
            const double contrast = Contrast(grey, p, q, n, &agreement);
            if (std::fabs(contrast) < kMinContrast || agreement < kMinAgreement)
                continue;
            const int inner = BandTone(grey, p, q, n, -std::min(da, db) + 4.0, -4.0);
            const int outer = BandTone(grey, p, q, n, 4.0, 16.0);
            if (inner < 0 || outer < 0 || std::abs(outer - ground) >= kGroundTones ||
                std::abs(inner - ground) < kBorderTones || (outer - inner < 0) != (contrast < 0))
                continue;
            a = p;
            b = q;
            return true;
        }
    return false;
}

// Crossing of the line through a and b with the line through c and d; false when they are near parallel.
bool Cross(Vec a, Vec b, Vec c, Vec d, Vec& at)
{
    const Vec r = b - a, s = d - c;
    const double den = r.x * s.y - r.y * s.x;
    if (std::fabs(den) < 1e-6 * (std::hypot(r.x, r.y) * std::hypot(s.x, s.y) + 1e-12))
        return false;
    const double t = ((c.x - a.x) * s.y - (c.y - a.y) * s.x) / den;
    at = a + t * r;
    return true;
}

} // namespace

namespace {

// One pass of the side search over the outline: the number of its sides found on an edge (-1 for an outline too
// small to search) with the corners moved to the crossings of the sides, or 0 when the sides do not make a convex
// four-sided shape near the given one inside the image. A side with no edge in its band is sought once more in a band
// as wide as the document's half (an outline taken from a photo's frame or a neighbour's edge can lie far from the
// page).
int SettlePass(const CRawImage& grey, FOUR_POINTS& corners)
{
    const auto v = [](const tagPOINT& p) { return Vec{static_cast<double>(p.x), static_cast<double>(p.y)}; };
    const Vec tl = v(corners.ptLT), tr = v(corners.ptRT), bl = v(corners.ptLB), br = v(corners.ptRB);
    const Vec centre = 0.25 * (tl + tr + bl + br);
    const double across[2] = {0.5 * (std::hypot(bl.x - tl.x, bl.y - tl.y) + std::hypot(br.x - tr.x, br.y - tr.y)),
                              0.5 * (std::hypot(tr.x - tl.x, tr.y - tl.y) + std::hypot(br.x - bl.x, br.y - bl.y))};
    if (across[0] < 8.0 || across[1] < 8.0)
        return -1;
    // The sides top, bottom, left, right, each as its two ends; the band is measured across the document.
    std::array<std::array<Vec, 2>, 4> sides = {{{tl, tr}, {bl, br}, {tl, bl}, {tr, br}}};
    std::array<Vec, 4> normals{};
    std::array<bool, 4> settled{}, reached{};
    int onEdges = 0;
    for (size_t i = 0; i < sides.size(); ++i) {
        Vec& a = sides[i][0];
        Vec& b = sides[i][1];
        const Vec d = b - a;
        const double length = std::hypot(d.x, d.y);
        if (length < 1.0)
            return -1;
        Vec n{-d.y / length, d.x / length};
        const Vec mid = 0.5 * (a + b) - centre;
        if (n.x * mid.x + n.y * mid.y < 0)
            n = -1.0 * n;
        const bool moved =
            MoveSide(grey, a, b, n, kBand * across[i / 2]) || MoveSide(grey, a, b, n, kWideBand * across[i / 2]);
        if (moved)
            reached[i] = ReachBorder(grey, a, b, n, kBorderReach * std::max(across[0], across[1]));
        normals[i] = n;
        settled[i] = moved;
        onEdges += moved ? 1 : 0;
    }
    // The ground's tone: the middle of the tones beyond the other settled sides.
    for (size_t i = 0; i < sides.size(); ++i) {
        if (reached[i])
            continue;
        std::vector<int> tones;
        for (size_t j = 0; j < sides.size(); ++j) {
            const int t = j != i && settled[j] ? BandTone(grey, sides[j][0], sides[j][1], normals[j], 4.0, 16.0) : -1;
            if (t >= 0)
                tones.push_back(t);
        }
        if (tones.size() < 2)
            continue;
        std::sort(tones.begin(), tones.end());
        Vec a = sides[i][0], b = sides[i][1];
        if (!CrossStrip(grey, a, b, normals[i], kStripReach * across[i / 2], tones[tones.size() / 2]))
            continue;
        // The strip is the page's: a side beside it runs on along its end as an edge (a hand or a neighbour
        // beyond the side has edges of its own).
        bool along = false;
        for (size_t k = i < 2 ? 2 : 0; k < (i < 2 ? 4u : 2u) && !along; ++k) {
            Vec from{}, to{};
            double agreement = 0.0;
            along = settled[k] && Cross(sides[k][0], sides[k][1], sides[i][0], sides[i][1], from) &&
                    Cross(sides[k][0], sides[k][1], a, b, to) &&
                    std::fabs(Contrast(grey, from, to, normals[k], &agreement)) >= kMinContrast &&
                    agreement >= kMinAgreement;
        }
        if (along)
            sides[i][0] = a, sides[i][1] = b;
    }
    std::array<Vec, 4> moved{}; // TL, TR, BL, BR
    if (!Cross(sides[0][0], sides[0][1], sides[2][0], sides[2][1], moved[0]) ||
        !Cross(sides[0][0], sides[0][1], sides[3][0], sides[3][1], moved[1]) ||
        !Cross(sides[1][0], sides[1][1], sides[2][0], sides[2][1], moved[2]) ||
        !Cross(sides[1][0], sides[1][1], sides[3][0], sides[3][1], moved[3]))
        return 0;
    // The moved outline must stay a convex four-sided shape near the one found, inside the image; sides that meet
    // in no such shape are no document's border, whatever edges they lie on.
    const Vec found[4] = {tl, tr, bl, br};
    const double limit = 2.0 * kWideBand * std::max(across[0], across[1]);
    for (size_t i = 0; i < 4; ++i) {
        const Vec d = moved[i] - found[i];
        if (std::hypot(d.x, d.y) > limit || moved[i].x < -1 || moved[i].y < -1 || moved[i].x > grey.m_nWidth ||
            moved[i].y > grey.m_nHeight)
            return 0;
    }
    const Vec ring[4] = {moved[0], moved[1], moved[3], moved[2]};
    int sign = 0;
    for (int i = 0; i < 4; ++i) {
        const Vec e = ring[(i + 1) % 4] - ring[i], f = ring[(i + 2) % 4] - ring[(i + 1) % 4];
        const int s = e.x * f.y - e.y * f.x > 0 ? 1 : -1;
        if (sign != 0 && s != sign)
            return 0;
        sign = s;
    }
    const auto p = [&](const Vec& q) {
        return tagPOINT{std::clamp(static_cast<int>(std::lround(q.x)), 0, grey.m_nWidth - 1),
                        std::clamp(static_cast<int>(std::lround(q.y)), 0, grey.m_nHeight - 1)};
    };
    corners.ptLT = p(moved[0]);
    corners.ptRT = p(moved[1]);
    corners.ptLB = p(moved[2]);
    corners.ptRB = p(moved[3]);
    return onEdges;
}

} // namespace

// The outline settled on the document's border in passes: the first takes each side to the outermost strong
// edge of its band, each further one looks again from there, so that a side first taken by a printed frame or rule
// well inside the page reaches the page's border beyond it. A pass that leaves fewer sides on edges is not kept. An
// outline with too few sides along an edge is not a document's (a pair of documents taken for one, a box of print,
// the photo's texture).
bool CCloudGeneral::RefineCorners(const CRawImage& grey, FOUR_POINTS& corners, int minSides)
{
    if (grey.IsEmpty() || grey.m_nBitCount != 8)
        return false;
    FOUR_POINTS first = corners;
    const int onEdges = SettlePass(grey, first);
    if (onEdges < minSides)
        return false;
    for (int pass = 1; pass < kPasses; ++pass) {
        FOUR_POINTS next = first;
        if (SettlePass(grey, next) < onEdges || std::memcmp(&next, &first, sizeof next) == 0)
            break;
        first = next;
    }
    corners = first;
    return true;
}

namespace {

// Long side of the sampled image the outline search labels.
constexpr int kOutlineSide = 400;
// Share of its outline a page's region covers at least.
constexpr double kMinFill = 0.6;
// Thresholds tried on each side of the averaged image's own, spread over half the way to the scale's end.
constexpr int kOutlineLevels = 6;

// Otsu's threshold of the grey levels.
int OtsuThreshold(const std::vector<unsigned char>& g)
{
    long long histogram[256] = {};
    for (unsigned char v : g)
        ++histogram[v];
    const double total = static_cast<double>(g.size());
    double sumAll = 0;
    for (int i = 0; i < 256; ++i)
        sumAll += static_cast<double>(i) * histogram[i];
    double sumLow = 0, weightLow = 0, best = -1;
    int threshold = 128;
    for (int t = 0; t < 256; ++t) {
        weightLow += histogram[t];
        if (weightLow == 0 || weightLow == total)
            continue;
        sumLow += static_cast<double>(t) * histogram[t];
        const double meanLow = sumLow / weightLow, meanHigh = (sumAll - sumLow) / (total - weightLow);
        const double between = weightLow * (total - weightLow) * (meanLow - meanHigh) * (meanLow - meanHigh);
        if (between > best)
            best = between, threshold = t;
    }
    return threshold;
}

} // namespace

// The largest region of one side of the grey levels' threshold that lies inside the image, of a document's size,
// taken by its extreme points (the corners of a convex four-sided shape are the points farthest along the
// diagonals) and settled on its edges; 0 with the corners of the grey image, or -5.
int CCloudGeneral::PointProcessOutline(FOUR_POINTS& corners, const CRawImage& grey)
{
    if (grey.IsEmpty() || grey.m_nBitCount != 8)
        return multidoc::kFailNotFound;
    const int step = std::max(1, std::max(grey.m_nWidth, grey.m_nHeight) / kOutlineSide);
    const int w = grey.m_nWidth / step, h = grey.m_nHeight / step;
    if (w < 16 || h < 16)
        return multidoc::kFailNotFound;
    std::vector<unsigned char> g(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = grey.Row(y * step);
        for (int x = 0; x < w; ++x)
            g[static_cast<size_t>(y) * w + x] = row[x * step];
    }
    // The largest region of one side of the threshold in the sampled grey image g: false when none qualifies.
    const long long area = static_cast<long long>(w) * h;
    const auto largestRegion = [&](const std::vector<unsigned char>& g, int threshold, std::array<tagPOINT, 4>& best) {
        std::vector<int> label(g.size(), -1), stack;
        long long bestCount = 0;
        int next = 0;
        for (size_t start = 0; start < g.size(); ++start) {
            if (label[start] >= 0)
                continue;
            const bool bright = g[start] > threshold;
            long long count = 0;
            bool edge = false;
            long long minSum = LLONG_MAX, maxSum = LLONG_MIN, minDiff = LLONG_MAX, maxDiff = LLONG_MIN;
            std::array<tagPOINT, 4> extreme{};
            label[start] = next;
            stack.assign(1, static_cast<int>(start));
            while (!stack.empty()) {
                const int at = stack.back();
                stack.pop_back();
                const int x = at % w, y = at / w;
                ++count;
                edge = edge || x == 0 || y == 0 || x == w - 1 || y == h - 1;
                const long long sum = x + y, diff = x - y;
                if (sum < minSum)
                    minSum = sum, extreme[0] = {x, y};
                if (diff > maxDiff)
                    maxDiff = diff, extreme[1] = {x, y};
                if (diff < minDiff)
                    minDiff = diff, extreme[2] = {x, y};
                if (sum > maxSum)
                    maxSum = sum, extreme[3] = {x, y};
                const int around[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
                for (const auto& d : around) {
                    const int nx = x + d[0], ny = y + d[1];
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                        continue;
                    const size_t n = static_cast<size_t>(ny) * w + nx;
                    if (label[n] < 0 && (g[n] > threshold) == bright) {
                        label[n] = next;
                        stack.push_back(static_cast<int>(n));
                    }
                }
            }
            ++next;
            if (edge || count <= bestCount || count < area / 20 || count > area * 9 / 10)
                continue;
            // A page fills its outline but for its print; a region of grain, cloth or shadow winds through it.
            const tagPOINT ring[4] = {extreme[0], extreme[1], extreme[3], extreme[2]};
            long long twice = 0;
            for (int i = 0; i < 4; ++i)
                twice += static_cast<long long>(ring[i].x) * ring[(i + 1) % 4].y -
                         static_cast<long long>(ring[(i + 1) % 4].x) * ring[i].y;
            if (static_cast<double>(count) >= kMinFill * std::llabs(twice) / 2.0)
                bestCount = count, best = extreme;
        }
        return bestCount > 0;
    };
    // The region's outline in grey pixels, settled on its edges. A region of the threshold holds no line of its
    // own: all four sides must meet an edge.
    const auto settle = [&](const std::array<tagPOINT, 4>& best, FOUR_POINTS& found) {
        const auto full = [step](const tagPOINT& p) { return tagPOINT{p.x * step + step / 2, p.y * step + step / 2}; };
        found = FOUR_POINTS{};
        found.ptLT = full(best[0]);
        found.ptRT = full(best[1]);
        found.ptLB = full(best[2]);
        found.ptRB = full(best[3]);
        return RefineCorners(grey, found, 4);
    };
    std::array<tagPOINT, 4> best{}; // TL, TR, BL, BR in sampled pixels
    FOUR_POINTS found{};
    const int threshold = OtsuThreshold(g);
    bool settled = largestRegion(g, threshold, best) && settle(best, found);
    if (!settled) {
        // A light page on a light, grainy ground (or a dark one on dark) shares Otsu's side with the ground's
        // grain, which joins it to the photo's border. Averaged over the sampling cells the grain fades, and
        // thresholds part way from Otsu's towards the page's end of the scale keep the page apart.
        std::vector<unsigned char> mean(g.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                long long sum = 0;
                for (int dy = 0; dy < step; ++dy) {
                    const unsigned char* row = grey.Row(y * step + dy);
                    for (int dx = 0; dx < step; ++dx)
                        sum += row[x * step + dx];
                }
                mean[static_cast<size_t>(y) * w + x] = static_cast<unsigned char>(sum / (step * step));
            }
        const int t = OtsuThreshold(mean);
        for (int k = 0; k <= 2 * kOutlineLevels && !settled; ++k) {
            // k = 0: the averaged image's own threshold; then alternately above and below it.
            const int part = (k + 1) / 2;
            const int level = k == 0 ? t
                                     : (k % 2 == 1 ? t + (255 - t) * part / (2 * kOutlineLevels)
                                                   : t - t * part / (2 * kOutlineLevels));
            settled = largestRegion(mean, level, best) && settle(best, found);
        }
    }
    if (!settled)
        return multidoc::kFailNotFound;
    corners = found;
    return 0;
}

// The outline's corners named as its document reads. The photo's quarter-turn judgement looked at the photo's
// text as a whole, other documents' and the background's strokes among it; the page found is judged again on its
// own rectified cut-out, and one that reads turned there has its corners renamed by that turn.
void CCloudGeneral::UprightOutline(const CRawImage& grey, FOUR_POINTS& c) const
{
    const auto length = [](const tagPOINT& a, const tagPOINT& b) { return std::hypot(a.x - b.x, a.y - b.y); };
    const int width = static_cast<int>((length(c.ptLT, c.ptRT) + length(c.ptLB, c.ptRB)) / 2);
    const int height = static_cast<int>((length(c.ptLT, c.ptLB) + length(c.ptRT, c.ptRB)) / 2);
    if (width < 50 || height < 50 || grey.IsEmpty() || grey.m_nBitCount != 8)
        return;
    CRawImage source(grey), page, binary;
    source.PerspectiveTransform(&page, c.ptLT.x, c.ptLT.y, c.ptRT.x, c.ptRT.y, c.ptLB.x, c.ptLB.y, c.ptRB.x, c.ptRB.y,
                                width, height);
    if (page.IsEmpty() || page.m_nBitCount != 8)
        return;
    page.GrayToBinary(&binary, 6);
    if (binary.IsEmpty())
        return;
    CDetectDirectNew direct(Judges());
    const FOUR_POINTS was = c;
    switch (direct.CheckDirectNew(page, binary, true)) {
    case 1: // the page lies a quarter turn anticlockwise in the cut-out: its top runs up the cut-out's left side
        c.ptLT = was.ptLB, c.ptRT = was.ptLT, c.ptLB = was.ptRB, c.ptRB = was.ptRT;
        break;
    case 2:
        c.ptLT = was.ptRB, c.ptRT = was.ptLB, c.ptLB = was.ptRT, c.ptRB = was.ptLT;
        break;
    case 3: // a quarter turn clockwise: its top runs down the cut-out's right side
        c.ptLT = was.ptRT, c.ptRT = was.ptRB, c.ptLB = was.ptLT, c.ptRB = was.ptLB;
        break;
    default:
        break;
    }
}
