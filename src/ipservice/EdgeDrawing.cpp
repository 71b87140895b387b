/*
 * Extracts straight line segments from a rectangle of an image. Run crops, scales and smooths it,
 * computes gradients, traces chains of edge pixels from local maxima, fits one line to each chain
 * and merges pieces of the same line. The lines collect in m_vecHorLines and m_vecVerLines, first
 * in coordinates of the scaled crop and at the end in those of the image, so GetLine belongs after
 * a finished run. m_nWidth and m_nHeight hold the scaled crop's size, on which fitting and gap
 * sampling rely.
 */
#include "ipservice/EdgeDrawing.h"

#include "ipservice/DetectEdge.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

using Chain = std::vector<tagPOINT>;

// Bundles what a walk needs. The gradient and direction planes are borrowed and must outlive the
// struct, while visited is its own and has to be sized before Visited is called. The accessors
// index row by row without a range check.
struct Planes
{
    int w = 0, h = 0;
    const std::vector<uint16_t>* mag = nullptr;
    const std::vector<unsigned char>* dir = nullptr;
    std::vector<unsigned char> visited;
    int G(int x, int y) const { return (*mag)[static_cast<size_t>(y) * w + x]; }
    int D(int x, int y) const { return (*dir)[static_cast<size_t>(y) * w + x]; }
    bool Visited(int x, int y) const { return visited[static_cast<size_t>(y) * w + x] != 0; }
};

// Keeps the chain if it is long enough and empties it either way, so that the walk can go on
// collecting in the same vector.
void CloseChain(Chain& chain, size_t minLength, std::vector<Chain>& out)
{
    if (chain.size() >= minLength)
        out.push_back(chain);
    chain.clear();
}

// One walk from an anchor along the gradient ridge; a change of edge direction closes the current chain.
void TraceEdge(Planes& p, int x, int y, int minLength, std::vector<Chain>& out)
{
    const size_t minLen = static_cast<size_t>(std::max(minLength, 10));
    Chain chain;
    // Direction of the last step: 0 before the first one, 1 along a row, 2 along a column.
    int prev = 0;
    for (;;) {
        // Gradient leaves the border at zero, so a walk stops there before it would read
        // neighbours outside the planes. Each pass marks a new pixel, which guarantees that the
        // walk ends.
        if (p.G(x, y) == 0 || p.Visited(x, y))
            break;
        chain.push_back(tagPOINT{x, y});
        p.visited[static_cast<size_t>(y) * p.w + x] = 1;
        const int d = p.D(x, y);
        if (d == 1) {
            // The current pixel is already in the chain, so the pixel at which the edge turns ends
            // the old chain and the next one opens the new chain.
            if (prev == 2)
                CloseChain(chain, minLen, out);
            bool moved = false;
            // Left is tried before right, and the first side without visited pixels is taken. A
            // walk therefore follows one way from its anchor; the other half of the edge is left
            // to a later anchor.
            for (int side : {-1, 1}) {
                const int nx = x + side;
                if (p.Visited(nx, y - 1) || p.Visited(nx, y) || p.Visited(nx, y + 1))
                    continue;
                const int up = p.G(nx, y - 1), mid = p.G(nx, y), down = p.G(nx, y + 1);
                // Steps to the strongest of the three neighbours; the diagonal must be strictly
                // stronger than both others. With 70, 60, 50 the walk goes up, with 40, 60, 50 or
                // 60, 50, 60 it stays on the row.
                if (mid < up && down < up)
                    y -= 1;
                else if (mid < down && up < down)
                    y += 1;
                x = nx;
                moved = true;
                break;
            }
            if (!moved)
                break;
            prev = 1;
        } else if (d == 2) {
            if (prev == 1)
                CloseChain(chain, minLen, out);
            bool moved = false;
            // The same step for an edge along a column, with down tried before up.
            for (int side : {1, -1}) {
                const int ny = y + side;
                if (p.Visited(x - 1, ny) || p.Visited(x, ny) || p.Visited(x + 1, ny))
                    continue;
                const int left = p.G(x - 1, ny), mid = p.G(x, ny), right = p.G(x + 1, ny);
                if (mid < left && right < left)
                    x -= 1;
                else if (mid < right && left < right)
                    x += 1;
                y = ny;
                moved = true;
                break;
            }
            if (!moved)
                break;
            prev = 2;
        }
    }
    CloseChain(chain, minLen, out);
}

// An anchor is a clear maximum across the edge, so it is compared with the pixels above and below
// for direction 1 and with those left and right otherwise. At threshold 8, a gradient of 60
// between 50 and 52 is an anchor, between 50 and 53 it is not. The caller keeps x and y off the
// border.
bool IsAnchor(const Planes& p, int x, int y, int threshold)
{
    const int g = p.G(x, y);
    if (p.D(x, y) == 1)
        return g - p.G(x, y - 1) >= threshold && g - p.G(x, y + 1) >= threshold;
    return g - p.G(x - 1, y) >= threshold && g - p.G(x + 1, y) >= threshold;
}

// Sobel magnitudes (kept whole) and edge directions over the inner pixels more than margin from the border. The
// truncated root of a whole number exceeds the threshold exactly when the number reaches (threshold + 1)^2, so
// the root is taken only for the pixels kept.
void Gradient(const std::vector<unsigned char>& s, int w, int h, int margin, int threshold, std::vector<uint16_t>& mag,
              std::vector<unsigned char>& dir)
{
    // Pixels that are skipped or below the threshold keep magnitude 0 and direction 0, which the
    // tracing reads as no edge. margin must be at least 1, because the neighbouring rows and
    // columns are read.
    mag.assign(static_cast<size_t>(w) * h, 0);
    dir.assign(static_cast<size_t>(w) * h, 0);
    // For threshold 36 the limit is 37 * 37 = 1369: a square of 1368 has the truncated root 36 and
    // is skipped.
    const int64_t least =
        threshold < 0 ? 0 : (static_cast<int64_t>(threshold) + 1) * (static_cast<int64_t>(threshold) + 1);
    for (int y = margin; y < h - margin; ++y) {
        const unsigned char* a = &s[static_cast<size_t>(y - 1) * w];
        const unsigned char* b = &s[static_cast<size_t>(y) * w];
        const unsigned char* c = &s[static_cast<size_t>(y + 1) * w];
        uint16_t* mrow = &mag[static_cast<size_t>(y) * w];
        unsigned char* drow = &dir[static_cast<size_t>(y) * w];
        for (int x = margin; x < w - margin; ++x) {
            const int gx = (a[x + 1] + 2 * b[x + 1] + c[x + 1]) - (a[x - 1] + 2 * b[x - 1] + c[x - 1]);
            const int gy = (c[x - 1] + 2 * c[x] + c[x + 1]) - (a[x - 1] + 2 * a[x] + a[x + 1]);
            // Each component is at most 4 * 255 = 1020 in size, so the sum of squares fits easily
            // into an int.
            const int sq = gx * gx + gy * gy;
            if (sq < least)
                continue;
            const int m = static_cast<int>(std::sqrt(static_cast<double>(gx) * gx + static_cast<double>(gy) * gy));
            mrow[x] = static_cast<uint16_t>(std::min(m, 65535));
            // A mainly vertical gradient belongs to an edge that runs along the row, code 1; equal
            // components give code 2.
            drow[x] = std::abs(gx) < std::abs(gy) ? 1 : 2;
        }
    }
}

// 3 x 3 Gaussian with sigma 1 over zero padding, sums truncated.
void GaussianBlur3(const std::vector<unsigned char>& src, int w, int h, std::vector<unsigned char>& out)
{
    double k[3][3], largest = 0.0;
    const float denominator = (1.0f + 1.0f) * 1.0f;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            k[i][j] = std::exp(-((i - 1) * (i - 1) + (j - 1) * (j - 1)) / static_cast<double>(denominator));
            largest = std::max(largest, k[i][j]);
        }
    double sum = 0.0;
    for (auto& row : k)
        for (double& v : row) {
            if (v < 1e-16 * largest)
                v = 0.0;
            sum += v;
        }
    // Scales the weights to a sum of 1, about 0.204 for the centre, 0.124 for the sides and 0.075
    // for the corners, so that flat areas keep their level apart from truncation.
    if (sum > 1e-16 * largest)
        for (auto& row : k)
            for (double& v : row)
                v /= sum;
    out.assign(src.size(), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double acc = 0.0;
            for (int i = -1; i <= 1; ++i)
                for (int j = -1; j <= 1; ++j) {
                    const int yy = y + i, xx = x + j;
                    // Neighbours outside the image add nothing and the weights are not rescaled,
                    // so the border darkens: a corner pixel of a flat area of 200 becomes 105.
                    if (yy >= 0 && yy < h && xx >= 0 && xx < w)
                        acc += k[i + 1][j + 1] * src[static_cast<size_t>(yy) * w + xx];
                }
            out[static_cast<size_t>(y) * w + x] = static_cast<unsigned char>(std::min(static_cast<int>(acc), 255));
        }
}

int FoldAngle(int a, bool horizontal)
{
    if (horizontal) {
        if (a >= 271 && a <= 360)
            return a - 360;
        if (a >= 91 && a <= 270)
            return a - 180;
        return a;
    }
    return a >= 181 && a <= 359 ? a - 180 : a;
}

// Whole degrees of the direction and the angle in radians (2^31 standing for a vertical line).
void AngleAndSlope(const LINE_INFO& l, int& degrees, double& theta)
{
    // The huge value makes the difference test in MergeLine accept a vertical line together with
    // another vertical one only, and avoids a sign that depends on the order of the end points.
    if (l.ptStart.x == l.ptEnd.x) {
        degrees = 90;
        theta = 2147483648.0;
        return;
    }
    theta = std::atan2(static_cast<double>(l.ptEnd.y) - l.ptStart.y, static_cast<double>(l.ptEnd.x) - l.ptStart.x);
    degrees = static_cast<int>(theta * 180.0 / 3.14159265358979323846);
}

void OrderByX(LINE_INFO& l)
{
    if (l.ptEnd.x < l.ptStart.x)
        std::swap(l.ptStart, l.ptEnd);
}

void OrderByY(LINE_INFO& l)
{
    if (l.ptEnd.y < l.ptStart.y)
        std::swap(l.ptStart, l.ptEnd);
}

float Length(const LINE_INFO& l)
{
    return static_cast<float>(
        std::hypot(static_cast<double>(l.ptEnd.x) - l.ptStart.x, static_cast<double>(l.ptEnd.y) - l.ptStart.y));
}

} // namespace

// Whole degrees from a to b, counted counter-clockwise as seen on the screen, where y grows
// downwards: from (0, 0) to (10, -10) gives 45, to (10, 10) gives 315. Two equal points give 90.
int CEdgeDrawing::DirectedAngle(tagPOINT a, tagPOINT b)
{
    if (a.x == b.x)
        return a.y >= b.y ? 90 : 270;
    if (a.y == b.y)
        return a.x < b.x ? 0 : 180;
    const float t = static_cast<float>(
        std::atan(std::fabs(static_cast<float>(b.y - a.y)) / std::fabs(static_cast<float>(b.x - a.x))) * 180 /
        3.1415926);
    if (a.x < b.x)
        return b.y < a.y ? static_cast<int>(t) : static_cast<int>(360 - t);
    return a.y < b.y ? static_cast<int>(180 + t) : static_cast<int>(180 - t);
}

namespace {

// Resize to tw x th sampling source pixel (i / fx, j / fy); bilinear weights in 11-bit fixed point.
int Resize(const CRawImage& source, CRawImage& target, int tw, int th, float fx, float fy, bool bilinear,
           bool allowHalf)
{
    const int w = source.m_nWidth, h = source.m_nHeight;
    if (tw < 1 || th < 1)
        return 0;
    CRawImage out;
    if (out.Init(tw, th, 8, CDib::kDefaultResolution) != 1)
        return 0;
    // An exact halving takes each second pixel of each second row unweighted, even when bilinear
    // is set.
    const bool half = allowHalf && tw * 2 == w && th * 2 == h;
    for (int j = 0; j < th; ++j) {
        const float sy = j / fy;
        // Beyond the last row or column both samples fall on the same pixel, so no index leaves
        // the source.
        const int y0 = std::min(static_cast<int>(sy), h - 1), y1 = std::min(static_cast<int>(sy) + 1, h - 1);
        const int64_t wy = static_cast<int64_t>((sy - static_cast<int>(sy)) * 2048);
        unsigned char* dst = out.Row(j);
        for (int i = 0; i < tw; ++i) {
            if (half) {
                dst[i] = source.Row(2 * j)[2 * i];
                continue;
            }
            const float sx = i / fx;
            const int x0 = std::min(static_cast<int>(sx), w - 1), x1 = std::min(static_cast<int>(sx) + 1, w - 1);
            if (!bilinear) {
                dst[i] = source.Row(y0)[x0];
                continue;
            }
            const int64_t wx = static_cast<int64_t>((sx - static_cast<int>(sx)) * 2048);
            // The four weights add up to 2048 * 2048 = 2^22, which the shift by 22 removes again.
            // Halfway between 100 and 200 on one row, wx is 1024 and wy 0, and the result is 150.
            const int64_t v = wy * (wx * source.Row(y1)[x1] + (2048 - wx) * source.Row(y1)[x0]) +
                              (2048 - wy) * ((2048 - wx) * source.Row(y0)[x0] + wx * source.Row(y0)[x1]);
            dst[i] = v >= (int64_t{1} << 30) ? 255 : static_cast<unsigned char>(v >> 22);
        }
    }
    // Assigned after the last read of source, so a failed call leaves target untouched and both
    // may be the same image.
    target = out;
    return 1;
}

} // namespace

int CEdgeDrawing::ZoomGrayImgEx(const CRawImage& source, CRawImage& target, float scale)
{
    // Reports success without writing target; a caller has to use the source itself at this scale,
    // as Run does.
    if (scale > 0.999999f && scale < 1.000001f)
        return 1;
    if (source.m_nBitCount != 8 || source.IsEmpty() || !(scale > 0.0f))
        return 0;
    // The size is truncated here but rounded in ZoomGrayImg: 101 pixels at 0.5 become 50 here and
    // 51 there.
    const int tw = static_cast<int>(source.m_nWidth * scale), th = static_cast<int>(source.m_nHeight * scale);
    return Resize(source, target, tw, th, scale, scale, true, false);
}

int CEdgeDrawing::ZoomGrayImg(const CRawImage& source, CRawImage& target, float fx, float fy, bool bilinear)
{
    if (source.m_nBitCount != 8 || source.IsEmpty() || !(fx > 0.0f) || !(fy > 0.0f))
        return 0;
    const int tw = static_cast<int>(source.m_nWidth * fx + 0.5f), th = static_cast<int>(source.m_nHeight * fy + 0.5f);
    return Resize(source, target, tw, th, fx, fy, bilinear, true);
}

void CEdgeDrawing::enhance_gray(CRawImage& image)
{
    if (image.m_nBitCount != 8 || image.IsEmpty())
        return;
    int64_t sum = 0;
    for (int y = 0; y < image.m_nHeight; ++y)
        for (int x = 0; x < image.m_nWidth; ++x)
            sum += image.Row(y)[x];
    const int64_t mean = sum / (static_cast<int64_t>(image.m_nWidth) * image.m_nHeight);
    // Acts on fairly bright images only, which also rules out a division by zero below.
    if (mean < 140 || mean > 180)
        return;
    for (int y = 0; y < image.m_nHeight; ++y)
        for (int x = 0; x < image.m_nWidth; ++x) {
            unsigned char& v = image.Row(y)[x];
            // Spreads the levels around the mean, which itself stays put: at mean 160, 80 becomes
            // 40, 200 becomes 250 and 203 is capped at 255.
            v = static_cast<unsigned char>(std::min<int64_t>(255, static_cast<int64_t>(v) * v / mean));
        }
}

void CEdgeDrawing::enhance_grayEx(CRawImage& image)
{
    enhance_gray(image);
}

void CEdgeDrawing::MarkAchor(const std::vector<uint16_t>& mag, const std::vector<unsigned char>& dir, int w, int h,
                             std::vector<unsigned char>& anchors)
{
    // visited stays empty, as IsAnchor reads only the gradient and direction planes.
    Planes p;
    p.w = w;
    p.h = h;
    p.mag = &mag;
    p.dir = &dir;
    anchors.assign(static_cast<size_t>(w) * h, 0);
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x)
            if (p.G(x, y) > 0 && IsAnchor(p, x, y, 8))
                anchors[static_cast<size_t>(y) * w + x] = 1;
}

int CEdgeDrawing::ConnectAchor(const std::vector<uint16_t>& mag, const std::vector<unsigned char>& dir, int w, int h,
                               const std::vector<unsigned char>& anchors)
{
    Planes p;
    p.w = w;
    p.h = h;
    p.mag = &mag;
    p.dir = &dir;
    // Shared by the walks from all anchors, so no pixel enters two chains.
    p.visited.assign(static_cast<size_t>(w) * h, 0);
    std::vector<Chain> chains;
    for (int y = 1; y < h - 1; ++y)
        for (int x = w - 2; x >= 1; --x)
            if (anchors[static_cast<size_t>(y) * w + x])
                TraceEdge(p, x, y, 50, chains);
    return static_cast<int>(chains.size());
}

// One straight fit per chain by the smaller principal axis; curves (a fifth of the points or more off by more
// than 3 pixels) are dropped.
void CEdgeDrawing::FitChains(const std::vector<Chain>& chains)
{
    m_vecHorLines.clear();
    m_vecVerLines.clear();
    // Largest valid column and row of the scaled crop; fitted coordinates are held between 0 and
    // these.
    const int W = m_nWidth - 1, H = m_nHeight - 1;
    auto clampTo = [](double v, int hi) {
        if (!(v > 0.0))
            return 0;
        return v >= hi ? hi : static_cast<int>(v);
    };
    for (const Chain& c : chains) {
        const size_t n = c.size();
        if (n < 2)
            continue;
        double mx = 0, my = 0;
        for (const tagPOINT& p : c) {
            mx += p.x;
            my += p.y;
        }
        mx /= static_cast<double>(n);
        my /= static_cast<double>(n);
        double sxx = 0, sxy = 0, syy = 0;
        for (const tagPOINT& p : c) {
            sxx += (p.x - mx) * (p.x - mx);
            sxy += (p.x - mx) * (p.y - my);
            syy += (p.y - my) * (p.y - my);
        }
        // The smaller eigenvalue of the scatter matrix. Its eigenvector (a, b) is the unit normal
        // of the line a * x + b * y + d = 0 that minimises the perpendicular distances, so steep
        // lines fit as well as flat ones.
        const double l = ((sxx + syy) - std::sqrt((sxx - syy) * (sxx - syy) + 4 * sxy * sxy)) / 2;
        double a = 1.0, b = 0.0;
        // For points in one column the formula would give a zero vector, so the preset normal (1,
        // 0) stands. Points on one row give (0, -1).
        if (!(sxy == 0.0 && l == sxx)) {
            const double norm = std::sqrt(sxy * sxy + (l - sxx) * (l - sxx));
            if (norm > 0) {
                a = sxy / norm;
                b = (l - sxx) / norm;
            }
        }
        const double d = -a * mx - b * my;
        const double nl = std::sqrt(a * a + b * b);
        if (nl > 1e-6) {
            size_t off = 0;
            // The distance is truncated before the comparison, so a point counts as off from 4
            // pixels on.
            for (const tagPOINT& p : c)
                if (static_cast<int>(std::fabs(a * p.x + b * p.y + d) / nl) > 3)
                    ++off;
            // Of 50 points, 10 may be off and the chain is still kept; 11 drop it.
            if (n < 5 * off)
                continue;
        }
        LINE_INFO line;
        // The extent comes from the first and last traced pixel, and the branches below move these
        // onto the fitted line. Each branch divides by the larger of the two coefficients, so the
        // division stays well conditioned.
        line.ptStart = c.front();
        line.ptEnd = c.back();
        const double r = -d;
        bool horizontal;
        if (std::fabs(a) <= 1e-6) {
            line.ptStart.y = line.ptEnd.y = clampTo(r / b, H);
            horizontal = true;
        } else if (std::fabs(b) <= 1e-6) {
            line.ptStart.x = line.ptEnd.x = clampTo(r / a, W);
            // A line at exactly 45 degrees has equal coefficients and counts as vertical.
            horizontal = false;
        } else if (std::fabs(a / b) >= 1) {
            line.ptStart.x = clampTo((r - b * line.ptStart.y) / a, W);
            line.ptEnd.x = clampTo((r - b * line.ptEnd.y) / a, W);
            horizontal = false;
        } else {
            line.ptStart.y = clampTo((r - a * line.ptStart.x) / b, H);
            line.ptEnd.y = clampTo((r - a * line.ptEnd.x) / b, H);
            horizontal = true;
        }
        // The order must be settled before the angle is taken, since DirectedAngle depends on
        // which point comes first; merging also expects start before end along the main axis.
        if (horizontal)
            OrderByX(line);
        else
            OrderByY(line);
        line.nAngle = DirectedAngle(line.ptStart, line.ptEnd);
        (horizontal ? m_vecHorLines : m_vecVerLines).push_back(line);
    }
}

// Joins pieces whose folded angles differ by at most 14 degrees, lying within 2 pixels across and less than 30
// along (overlaps up to 20); joined lines longer than 50 pixels are kept.
void CEdgeDrawing::MergeBase(std::vector<LINE_INFO>& lines, bool horizontal)
{
    std::vector<char> joined(lines.size(), 0);
    std::vector<LINE_INFO> out;
    auto across = [&](tagPOINT p, tagPOINT q) { return horizontal ? std::abs(p.y - q.y) : std::abs(p.x - q.x); };
    auto along = [&](tagPOINT from, tagPOINT to) { return horizontal ? to.x - from.x : to.y - from.y; };
    for (size_t s = 0; s < lines.size(); ++s) {
        if (joined[s])
            continue;
        joined[s] = 1;
        // The angle of the first piece stays the reference for the whole join, so a series of
        // small bends cannot add up to a curve.
        const int ref = FoldAngle(lines[s].nAngle, horizontal);
        tagPOINT E = lines[s].ptEnd, S = lines[s].ptStart;
        // The first pass extends the end of the line, the second its start.
        for (int pass = 0; pass < 2; ++pass) {
            for (;;) {
                long best = -1;
                int bestGap = 0;
                for (size_t k = 0; k < lines.size(); ++k) {
                    if (joined[k] || std::abs(FoldAngle(lines[k].nAngle, horizontal) - ref) > 14)
                        continue;
                    const tagPOINT cand = pass == 0 ? lines[k].ptStart : lines[k].ptEnd;
                    const tagPOINT at = pass == 0 ? E : S;
                    if (across(cand, at) > 2)
                        continue;
                    // Positive for a space between the pieces, negative for an overlap. The
                    // smallest value wins: of 12, 4 and -6 the piece at -6 is joined first, while
                    // one at -25 is skipped.
                    const int gap = pass == 0 ? along(at, cand) : along(cand, at);
                    if (gap < -20)
                        continue;
                    if (best < 0 || gap < bestGap) {
                        best = static_cast<long>(k);
                        bestGap = gap;
                    }
                }
                if (best < 0 || bestGap >= 30)
                    break;
                joined[static_cast<size_t>(best)] = 1;
                if (pass == 0)
                    E = lines[static_cast<size_t>(best)].ptEnd;
                else
                    S = lines[static_cast<size_t>(best)].ptStart;
            }
        }
        const double dist = std::hypot(static_cast<double>(E.x) - S.x, static_cast<double>(E.y) - S.y);
        // The length is truncated, so 50.9 pixels is dropped and 51 is kept. Pieces that found no
        // partner are tested in the same way.
        if (static_cast<int>(dist) > 50) {
            LINE_INFO l;
            l.ptStart = S;
            l.ptEnd = E;
            l.nAngle = lines[s].nAngle;
            out.push_back(l);
        }
    }
    lines.swap(out);
}

// More than nine tenths of up to 20 sampled points of the gap carry gradient.
bool CEdgeDrawing::GapSupported(tagPOINT a, tagPOINT b, const std::vector<uint16_t>& mag)
{
    const int n = 20;
    std::vector<tagPOINT> pts;
    // The generator is a member and moves on with each draw, so the sampled points depend on the
    // calls made before.
    auto draw = [&](int range) { return static_cast<int>(m_random() % static_cast<uint32_t>(range)); };
    if (a.x == b.x) {
        const int D = std::abs(b.y - a.y), y0 = std::min(a.y, b.y);
        // A long gap is sampled at 20 distinct random rows; with more than 40 to choose from,
        // repeated draws do not hold the loop up. Gaps of up to 40 rows take the first 20 from the
        // top instead.
        if (D > 2 * n) {
            std::vector<char> seen(static_cast<size_t>(D), 0);
            while (static_cast<int>(pts.size()) < n) {
                const int r = draw(D);
                if (!seen[static_cast<size_t>(r)]) {
                    seen[static_cast<size_t>(r)] = 1;
                    pts.push_back(tagPOINT{a.x, y0 + r});
                }
            }
        } else {
            for (int i = 0; i < std::min(D, n); ++i)
                pts.push_back(tagPOINT{a.x, y0 + i});
        }
    } else {
        const int D = std::abs(a.x - b.x) + 1, x0 = std::min(a.x, b.x);
        const int ylo = std::min(a.y, b.y), yhi = std::max(a.y, b.y);
        const double slope = (static_cast<double>(b.y) - a.y) / (static_cast<double>(b.x) - a.x);
        auto take = [&](int x) {
            const int y = static_cast<int>(slope * (x - a.x) + a.y);
            // Skips a computed row that falls outside the span of the two end points.
            if (y < ylo || y > yhi)
                return false;
            pts.push_back(tagPOINT{x, y});
            return true;
        };
        if (D < 2 * n) {
            for (int i = 0; i < std::min(D, n); ++i)
                take(x0 + i);
        } else {
            std::vector<char> seen(static_cast<size_t>(D), 0);
            int outside = 0;
            // At most 22 different columns are used up out of 40 or more, so an unseen one remains
            // and the loop ends.
            while (static_cast<int>(pts.size()) < n && outside < 3) {
                const int r = draw(D);
                if (seen[static_cast<size_t>(r)])
                    continue;
                seen[static_cast<size_t>(r)] = 1;
                if (!take(x0 + r))
                    ++outside;
            }
        }
    }
    int supported = 0;
    // A point outside the image still counts in the total, and so speaks against the gap.
    for (const tagPOINT& p : pts)
        if (p.x >= 0 && p.y >= 0 && p.x < m_nWidth && p.y < m_nHeight &&
            mag[static_cast<size_t>(p.y) * m_nWidth + p.x] != 0)
            ++supported;
    // Of 20 points, 19 must carry gradient, as 18 gives 180 > 180. Without points the gap is not
    // supported.
    return supported * 10 > static_cast<int>(pts.size()) * 9;
}

bool CEdgeDrawing::MergeLine(const LINE_INFO& l1, const LINE_INFO& l2, const std::vector<uint16_t>& mag,
                             LINE_INFO& merged)
{
    int d1, d2;
    double t1, t2;
    AngleAndSlope(l1, d1, t1);
    AngleAndSlope(l2, d2, t2);
    // The radian limit is about 3 degrees as well, but works on the untruncated angle and so is
    // the finer test.
    if (std::abs(d1 - d2) > 3 || std::fabs(t1 - t2) > 0.05240778)
        return false;
    // Working copies for the straightness test; the merged line is built from the untouched l1 and
    // l2.
    tagPOINT p[4] = {l1.ptStart, l1.ptEnd, l2.ptStart, l2.ptEnd};
    // Three end points on one row (or column) pull the fourth onto it.
    for (int axis = 0; axis < 2; ++axis) {
        auto v = [&](int i) -> int32_t& { return axis == 0 ? p[i].y : p[i].x; };
        bool done = false;
        // Tries each point as the odd one out: rows 10, 10, 10, 11 become four times 10. One point
        // at most is moved, on rows if possible, otherwise on columns.
        for (int odd = 0; odd < 4 && !done; ++odd) {
            int first = -1;
            bool same = true;
            for (int i = 0; i < 4; ++i) {
                if (i == odd)
                    continue;
                if (first < 0)
                    first = i;
                else if (v(i) != v(first))
                    same = false;
            }
            if (same && v(odd) != v(first)) {
                v(odd) = v(first);
                done = true;
            }
        }
        if (done)
            break;
        if (axis == 0 && p[0].y == p[1].y && p[1].y == p[2].y && p[2].y == p[3].y)
            break;
    }
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const tagPOINT& q : p) {
        sx += q.x;
        sy += q.y;
        sxx += static_cast<double>(q.x) * q.x;
        sxy += static_cast<double>(q.x) * q.y;
    }
    const double mx = sx / 4, my = sy / 4, var = sxx / 4 - mx * mx;
    // Four points in one column have no spread in x, so the fit of y over x is skipped.
    if (var >= 1e-8) {
        const double k = (sxy / 4 - mx * my) / var, b = my - k * mx;
        float residual = 0.0f;
        for (const tagPOINT& q : p) {
            const float e = static_cast<float>(q.y - (k * q.x + b));
            residual += e * e;
        }
        // Limit on the sum of the four squared deviations: 0.6 pixels at each point gives 1.44 and
        // passes, 0.7 gives 1.96 and fails.
        if (residual > 1.5f)
            return false;
    }
    // The gap runs from the end of the line that starts further left to the start of the other
    // one.
    const bool secondFirst = l2.ptStart.x < l1.ptStart.x;
    if (!(secondFirst ? GapSupported(l2.ptEnd, l1.ptStart, mag) : GapSupported(l1.ptEnd, l2.ptStart, mag)))
        return false;
    LINE_INFO a = l1, b = l2;
    OrderByX(a);
    OrderByX(b);
    if (b.ptStart.x < a.ptStart.x)
        std::swap(a, b);
    // Lengths are compared in whole pixels, and on a tie the line further left counts as the
    // longer. The longer one supplies the merged line, of which only one end is moved along its
    // main axis.
    const bool firstLonger = static_cast<int>(Length(a)) >= static_cast<int>(Length(b));
    LINE_INFO longer = firstLonger ? a : b, other = firstLonger ? b : a;
    if (longer.ptStart.x == longer.ptEnd.x) {
        OrderByY(longer);
        OrderByY(other);
        if (other.ptEnd.y >= longer.ptEnd.y)
            longer.ptEnd.y = other.ptEnd.y;
        else
            longer.ptStart.y = other.ptStart.y;
        merged = longer;
        return true;
    }
    if (longer.ptStart.x < other.ptStart.x) {
        longer.ptEnd.x = other.ptEnd.x;
        merged = longer;
        // merged has been written even when this returns false, so callers may use it only after
        // true.
        return std::abs(longer.ptEnd.y - other.ptEnd.y) < 3;
    }
    longer.ptStart.x = other.ptStart.x;
    merged = longer;
    return std::abs(longer.ptStart.y - other.ptStart.y) < 3;
}

// Passes over the pairs until one merges nothing; a merged pair is replaced by its merge at the end.
void CEdgeDrawing::MergeSupported(std::vector<LINE_INFO>& lines, const std::vector<uint16_t>& mag)
{
    // GapSupported indexes mag by m_nWidth, so the size members must match that plane.
    if (m_nWidth < 1 || m_nHeight < 1 || mag.empty())
        return;
    bool merged = true;
    while (merged) {
        merged = false;
        for (size_t i = 0; i < lines.size() && !merged; ++i)
            for (size_t j = i + 1; j < lines.size(); ++j) {
                LINE_INFO m;
                if (!MergeLine(lines[i], lines[j], mag, m))
                    continue;
                // j is greater than i, so erasing j first leaves index i valid. Both indices are
                // stale afterwards, hence the restart from the first pair; each merge shortens the
                // list by one, so the passes come to an end.
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(j));
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
                lines.push_back(m);
                merged = true;
                break;
            }
    }
}

int CEdgeDrawing::Run(CRawImage& image, tagRECT rect, float scale, int gradThreshold, int minChainLength, bool ex,
                      bool horizontal)
{
    // This return and the next come before the lists are cleared, so the lines of an earlier run
    // remain. A result of 0 also covers runs that found nothing.
    if (std::fabs(scale) < 1e-6f)
        return 1;
    if (image.IsEmpty() || image.Rows() == nullptr || image.m_nWidth < 1 || image.m_nHeight < 1)
        return -1;
    tagRECT r = rect;
    ClipToImage(r, image.m_nWidth, image.m_nHeight);
    m_vecHorLines.clear();
    m_vecVerLines.clear();
    if (r.right <= r.left || r.bottom <= r.top)
        return 0;
    CRawImage crop;
    if (!image.Crop(&crop, r))
        return 0;
    if (crop.m_nBitCount == 24)
        crop.TrueColorToGray(nullptr, 0);
    else if (crop.m_nBitCount == 1)
        crop.BinToGray(nullptr);
    if (crop.m_nBitCount != 8 || crop.IsEmpty())
        return 0;
    CRawImage work;
    const bool scaled = std::fabs(scale - 1.0f) > 1e-6f;
    if (scaled) {
        // Below 3 x 3 there is no inner pixel with neighbours on all sides.
        if (!ZoomGrayImgEx(crop, work, scale) || work.m_nWidth < 3 || work.m_nHeight < 3)
            return 0;
    } else {
        work = crop;
    }
    // Must be set before FitChains and MergeSupported, which clamp and index by these members.
    m_nWidth = work.m_nWidth;
    m_nHeight = work.m_nHeight;
    const int w = m_nWidth, h = m_nHeight;
    // Packs the rows without any padding, because the steps below address pixels as y * w + x.
    std::vector<unsigned char> grey(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        std::memcpy(grey.data() + static_cast<size_t>(y) * w, work.Row(y), static_cast<size_t>(w));
    std::vector<unsigned char> smooth;
    if (ex && scaled)
        GaussianBlur3(grey, w, h, smooth);
    else
        CCanny::GaussianSmooth(grey.data(), w, h, 2, smooth);
    std::vector<uint16_t> mag;
    std::vector<unsigned char> dir;
    // GaussianBlur3 darkens the outermost pixels. A margin of 2 keeps the Sobel window off them,
    // where a margin of 1 would find a false edge around the whole crop.
    Gradient(smooth, w, h, ex && scaled ? 2 : 1, gradThreshold, mag, dir);
    Planes p;
    p.w = w;
    p.h = h;
    p.mag = &mag;
    p.dir = &dir;
    p.visited.assign(static_cast<size_t>(w) * h, 0);
    std::vector<Chain> chains;
    for (int y = 1; y < h - 1; ++y) {
        const uint16_t* g = mag.data() + static_cast<size_t>(y) * w;
        for (int x = 1; x < w - 1; ++x)
            if (g[x] > 0 && !p.Visited(x, y) && IsAnchor(p, x, y, 8))
                TraceEdge(p, x, y, minChainLength, chains);
    }
    FitChains(chains);
    if (!ex) {
        MergeBase(m_vecHorLines, true);
        MergeBase(m_vecVerLines, false);
    } else {
        // Only the list asked for is merged; the other keeps its single fits.
        MergeSupported(horizontal ? m_vecHorLines : m_vecVerLines, mag);
    }
    const int sw = image.m_nWidth - 1, sh = image.m_nHeight - 1;
    // Undoes the scale, then the crop offset: at scale 0.5 with r.left 100, column 30 becomes 160.
    // Both axes share one scale, so the stored angles remain valid.
    auto back = [&](tagPOINT& q) {
        q.x = std::min(static_cast<int>(q.x / scale + r.left), sw);
        q.y = std::min(static_cast<int>(q.y / scale + r.top), sh);
    };
    for (auto* list : {&m_vecHorLines, &m_vecVerLines})
        for (LINE_INFO& l : *list) {
            back(l.ptStart);
            back(l.ptEnd);
        }
    return 0;
}

int CEdgeDrawing::EdgeDrawing(CRawImage& image, tagRECT rect, float scale, int gradThreshold, int minChainLength)
{
    // The last argument has no effect here, as both lists are merged when ex is false.
    return Run(image, rect, scale, gradThreshold, minChainLength, false, true);
}

int CEdgeDrawing::EdgeDrawingEX(CRawImage& image, tagRECT rect, float scale, int gradThreshold, int minChainLength,
                                bool horizontal)
{
    return Run(image, rect, scale, gradThreshold, minChainLength, true, horizontal);
}

void CEdgeDrawing::GetLine(std::vector<LINE_INFO>& hor, std::vector<LINE_INFO>& ver) const
{
    // Replaces the former contents of both vectors with copies, so a later run does not change
    // them.
    hor = m_vecHorLines;
    ver = m_vecVerLines;
}
