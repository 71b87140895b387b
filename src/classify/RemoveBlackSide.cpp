/*
 * Finds a tilted document on a dark background and writes it upright. Rows and columns with enough
 * grey variation give a coarse region; inside that crop, bright spots along the four sides give
 * rough corners, grey-level rises between them give edge points, and a line fitted to each set of
 * points gives exact corners where neighbouring lines meet. These corners, moved back to source
 * coordinates, yield the turning angle and the box to keep. When no corners are found, the coarse
 * region is the result. Each step reads what the one before produced, so their order is fixed.
 */
#include "classify/RemoveBlackSide.h"

#include "image/Hough.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr double kPi = 3.1415926535;

// The mean and the mean square are both truncated to whole numbers before the root is taken: the
// values 0 and 100 give 50, while 1 and 2 give 0. The sums are kept in 64 bits, and an empty list
// gives 0 instead of a division by zero.
int IntegerStdDev(const std::vector<int>& values)
{
    if (values.empty())
        return 0;
    int64_t sum = 0;
    for (int v : values)
        sum += v;
    const int64_t mean = sum / static_cast<int64_t>(values.size());
    int64_t squares = 0;
    for (int v : values)
        squares += (v - mean) * (v - mean);
    return static_cast<int>(std::sqrt(static_cast<double>(squares / static_cast<int64_t>(values.size()))));
}

// The longest run of true flags: first index and one past the last; false when there is none.
bool LongestRun(const std::vector<bool>& flags, int& first, int& end)
{
    int bestLength = 0;
    for (size_t i = 0; i < flags.size();) {
        if (!flags[i]) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < flags.size() && flags[j])
            ++j;
        // Only a strictly longer run replaces the best, so the first of equal runs wins. Without a
        // single true flag, first and end stay unwritten.
        if (static_cast<int>(j - i) > bestLength) {
            bestLength = static_cast<int>(j - i);
            first = static_cast<int>(i);
            end = static_cast<int>(j);
        }
        i = j;
    }
    return bestLength > 0;
}

// Line through two vertices evaluated at t along the other axis (x for a column scan, y for a row scan).
double Along(double t, double t0, double v0, double t1, double v1)
{
    // t0 and t1 must differ; SampleEdge returns before calling this when the two vertices share a
    // coordinate.
    return v0 + (v1 - v0) * (t - t0) / (t1 - t0);
}

// Position of the largest rise of grey values along a scan from `from` towards `to` (inclusive), the first of
// equals; the position is the brighter pixel. -1 when no rise exceeds 10.
int StrongestRise(const std::function<int(int)>& grey, int from, int to)
{
    const int step = to >= from ? 1 : -1;
    int best = 10, at = -1;
    // The look ahead to t + step reaches the end position but does not pass it. When both ends are
    // the same nothing is read and the result is -1.
    for (int t = from; t != to; t += step) {
        const int rise = grey(t + step) - grey(t);
        if (rise > best) {
            best = rise;
            at = t + step;
        }
    }
    return at;
}

// Intersection of two edges in normal form; false for (nearly) parallel edges or a point beyond int.
bool Meet(const FittedEdge& a, const FittedEdge& b, tagPOINT& p)
{
    // Each edge is x cos(theta) + y sin(theta) = rho, and the pair is solved by Cramer's rule. An
    // edge with theta 0 and rho 100 and one with theta pi/2 and rho 50 have det 1 and meet at
    // (100, 50).
    const double det = std::cos(a.theta) * std::sin(b.theta) - std::sin(a.theta) * std::cos(b.theta);
    if (std::fabs(det) < 1e-6)
        return false;
    const double x = (a.rho * std::sin(b.theta) - b.rho * std::sin(a.theta)) / det;
    const double y = (b.rho * std::cos(a.theta) - a.rho * std::cos(b.theta)) / det;
    // The negated form rejects NaN as well, and the limit keeps the casts below within the range
    // of int.
    if (!(std::fabs(x) < 1e9 && std::fabs(y) < 1e9))
        return false;
    p.x = static_cast<int>(x);
    p.y = static_cast<int>(y);
    return true;
}

} // namespace

int CRemoveBlackSide::RemoveBlackSide(CRawImage& src, CRawImage& dst, int interpolation)
{
    if (src.IsEmpty() || src.m_nBitCount != 24)
        return 0;
    tagRECT region;
    if (CalculateRawRegion(src, region) == 0)
        return 0;
    CRawImage crop;
    if (src.Crop(&crop, region) == 0)
        return 0;
    // Converted in place, because SearchAccurateVertex works on 8-bit crops only.
    crop.TrueColorToGray(nullptr, 0);
    std::vector<tagPOINT> corners;
    int found = 0;
    // The call returns 1 on every path, so found is what tells whether corners holds four points.
    SearchAccurateVertex(crop, corners, 4, found);
    if (found == 0)
        return src.Crop(&dst, region) != 0 ? 1 : 0;
    // The corners are relative to the crop, but RotateImage turns the whole source and needs them
    // in its coordinates.
    for (tagPOINT& p : corners) {
        p.x += region.left;
        p.y += region.top;
    }
    double angle = 0.0;
    int side = 0;
    if (!estimate_skew_angle(corners, angle, side))
        return 0;
    CRawImage rotated;
    // On success RotateImage replaces this box by the document's box in the turned image, which is
    // what dst is cut to.
    tagRECT box = {0, 0, src.m_nWidth, src.m_nHeight};
    if (RotateImage(src, rotated, angle, corners, box, side, interpolation) != 0)
        rotated.Crop(&dst, box);
    return 1;
}

// A row or column counts as textured when its truncated deviation is at least 30; an evenly dark
// one gives a value near 0. The longest run of each kind sets two sides of region, with right and
// bottom one past the last line.
int CRemoveBlackSide::CalculateRawRegion(CRawImage& src, tagRECT& region)
{
    if (src.IsEmpty() || src.m_nBitCount != 24)
        return 0;
    CRawImage grey;
    src.TrueColorToGray(&grey, 0);
    const int w = grey.m_nWidth, h = grey.m_nHeight;
    std::vector<bool> rowTextured(static_cast<size_t>(h)), columnTextured(static_cast<size_t>(w));
    std::vector<int> values(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = grey.Row(y);
        values.assign(row, row + w);
        rowTextured[static_cast<size_t>(y)] = IntegerStdDev(values) > 29;
    }
    // The buffer now holds a column instead of a row. Its length has to follow, as IntegerStdDev
    // divides by it.
    values.resize(static_cast<size_t>(h));
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y)
            values[static_cast<size_t>(y)] = grey.Row(y)[x];
        columnTextured[static_cast<size_t>(x)] = IntegerStdDev(values) > 29;
    }
    if (!LongestRun(rowTextured, region.top, region.bottom) || !LongestRun(columnTextured, region.left, region.right))
        return 0;
    return 1;
}

void CRemoveBlackSide::CalculateAverageWeight(std::vector<int>& profile)
{
    if (profile.empty())
        return;
    int64_t sum = 0;
    for (int v : profile)
        sum += v;
    const int64_t mean = sum / static_cast<int64_t>(profile.size());
    // Only values well above the average survive: with a mean of 40, 60 is subtracted, so 100
    // becomes 40 and whatever is at most 60 becomes 0. FindVertexRange relies on these zeros to
    // separate the peaks.
    for (int& v : profile)
        v = std::max(0, static_cast<int>(v - 1.5 * static_cast<double>(mean)));
}

bool CRemoveBlackSide::FindVertexRange(const std::vector<int>& profile, int& start, int& end)
{
    // Starting below zero, the first run found is taken whatever its sum; a later one has to
    // exceed it. end is one past the run's last index.
    int64_t best = -1;
    bool any = false;
    for (size_t i = 0; i < profile.size();) {
        if (profile[i] == 0) {
            ++i;
            continue;
        }
        size_t j = i;
        int64_t sum = 0;
        while (j < profile.size() && profile[j] != 0) {
            if (j > i)
                sum += profile[j];
            ++j;
        }
        if (sum > best) {
            best = sum;
            start = static_cast<int>(i);
            end = static_cast<int>(j);
            any = true;
        }
        i = j;
    }
    return any;
}

// Averages the ten outermost lines on each side of the crop into a profile. Where a corner of a
// tilted document touches a side, the profile has a bright peak, and the middle of that peak is
// the rough corner. The points come out in the order left, top, right, bottom, and vertices is
// written only on success.
bool CRemoveBlackSide::SearchRawVertex(unsigned char** rows, int width, int height, std::vector<tagPOINT>& vertices)
{
    // The bands read below are ten lines deep, so this size keeps those of opposite sides apart
    // and within the image.
    if (rows == nullptr || width < 30 || height < 30)
        return false;
    std::vector<int> top(static_cast<size_t>(width), 0), bottom(static_cast<size_t>(width), 0);
    std::vector<int> left(static_cast<size_t>(height), 0), right(static_cast<size_t>(height), 0);
    for (int k = 0; k < 10; ++k)
        for (int x = 0; x < width; ++x) {
            top[static_cast<size_t>(x)] += rows[k][x];
            bottom[static_cast<size_t>(x)] += rows[height - 1 - k][x];
        }
    for (int y = 0; y < height; ++y)
        for (int k = 0; k < 10; ++k) {
            left[static_cast<size_t>(y)] += rows[y][k];
            right[static_cast<size_t>(y)] += rows[y][width - 1 - k];
        }
    int ranges[4][2];
    std::vector<int>* profiles[4] = {&left, &top, &right, &bottom};
    for (int i = 0; i < 4; ++i) {
        for (int& v : *profiles[i])
            v /= 10;
        CalculateAverageWeight(*profiles[i]);
        if (!FindVertexRange(*profiles[i], ranges[i][0], ranges[i][1]))
            return false;
        const int span = ranges[i][1] - ranges[i][0];
        // A broad peak means that a whole edge lies along the side, not a corner. With a width of
        // 800, a top or bottom range may span at most 200 columns; with a height of 900, a left or
        // right one at most 300 rows.
        if ((i == 1 || i == 3) ? span > width / 4 : span > height / 3)
            return false;
    }
    auto centre = [&](int i) { return (ranges[i][0] + ranges[i][1]) / 2; };
    vertices = {{10, centre(0)}, {centre(1), 10}, {width - 10, centre(2)}, {centre(3), height - 11}};
    return true;
}

namespace {

// Samples one edge: column scans over [x0, x1) from the border row towards the line, row scans over [y0, y1) from
// the border column towards the line.
std::vector<tagPOINT> SampleEdge(unsigned char** rows, int width, int height, tagPOINT a, tagPOINT b, int x0, int x1,
                                 bool fromTop, int y0, int y1, bool fromLeft)
{
    std::vector<tagPOINT> points;
    // With a shared coordinate, Along would divide by zero in one of the two scans, so such an
    // edge gets no points.
    if (a.x == b.x || a.y == b.y)
        return points;
    for (int x = std::max(x0, 0); x < std::min(x1, width); ++x) {
        // The line may leave the image at this column. The clamp matters because the scan reads
        // the pixels up to this position.
        const int line = std::clamp(static_cast<int>(Along(x, a.x, a.y, b.x, b.y)), 0, height - 1);
        const int from = fromTop ? 0 : height - 1;
        const int y = StrongestRise([&](int t) { return static_cast<int>(rows[t][x]); }, from, line);
        if (y >= 0)
            points.push_back({x, y});
    }
    // A flat edge crosses many columns but few rows, and a steep one the reverse, so the two scans
    // together supply points for either slope.
    for (int y = std::max(y0, 0); y < std::min(y1, height); ++y) {
        const int line = std::clamp(static_cast<int>(Along(y, a.y, a.x, b.y, b.x)), 0, width - 1);
        const int from = fromLeft ? 0 : width - 1;
        const int x = StrongestRise([&](int t) { return static_cast<int>(rows[y][t]); }, from, line);
        if (x >= 0)
            points.push_back({x, y});
    }
    if (points.size() > static_cast<size_t>(width + height))
        points.resize(static_cast<size_t>(width + height));
    // Column points and row points are merged into one order by x, the order in which
    // hough_fitting steps through them.
    std::stable_sort(points.begin(), points.end(), [](const tagPOINT& p, const tagPOINT& q) { return p.x < q.x; });
    return points;
}

} // namespace

std::vector<tagPOINT> CRemoveBlackSide::find_left_top_line(unsigned char** rows, int width, int height, tagPOINT left,
                                                           tagPOINT top)
{
    return SampleEdge(rows, width, height, left, top, left.x, top.x, true, top.y, left.y, true);
}

std::vector<tagPOINT> CRemoveBlackSide::find_right_top_line(unsigned char** rows, int width, int height, tagPOINT top,
                                                            tagPOINT right)
{
    return SampleEdge(rows, width, height, top, right, top.x, right.x, true, top.y, right.y, false);
}

// SampleEdge counts upwards, so each range has to start at its smaller end: the columns run from
// bottom to right, not from right to bottom as the vertices are given.
std::vector<tagPOINT> CRemoveBlackSide::find_right_bottom_line(unsigned char** rows, int width, int height,
                                                               tagPOINT right, tagPOINT bottom)
{
    return SampleEdge(rows, width, height, right, bottom, bottom.x, right.x, false, right.y, bottom.y, false);
}

std::vector<tagPOINT> CRemoveBlackSide::find_left_bottom_line(unsigned char** rows, int width, int height,
                                                              tagPOINT left, tagPOINT bottom)
{
    return SampleEdge(rows, width, height, left, bottom, left.x, bottom.x, false, left.y, bottom.y, true);
}

void CRemoveBlackSide::hough_fitting(const std::vector<tagPOINT>& points, int width, int height, FittedEdge& edge)
{
    // Reset first, so that a failed Init leaves a default edge and not values from an earlier use.
    edge = FittedEdge();
    CHough hough;
    if (hough.Init(90, height, std::sqrt(static_cast<double>(width) * width + static_cast<double>(height) * height),
                   0.0, kPi) == 0)
        return;
    // Every second point votes, which halves the work; the refinement below looks at all points
    // again.
    for (size_t i = 0; i < points.size(); i += 2)
        hough.AddPoint(points[i]);
    double theta = 0.0, rho = 0.0;
    hough.GetPeak(theta, rho);
    // The accumulator holds the edge to its angle step (about 2 degrees) and distance bin: the line is refined by
    // an orthogonal least-squares fit of the points within two bins of the peak's line (the bin's centre).
    const double step = hough.BinWidth();
    // Half a bin is added away from zero: with bins of 4, a rho of 100 becomes 102 and one of -100
    // becomes -102. The points kept then lie within 8 of that line, which leaves out stray rises.
    const double centre = rho + (rho > 0 ? step / 2 : rho < 0 ? -step / 2 : 0.0);
    double sx = 0, sy = 0, n = 0;
    std::vector<const tagPOINT*> near;
    for (const tagPOINT& p : points)
        if (std::fabs(p.x * std::cos(theta) + p.y * std::sin(theta) - centre) <= 2 * step) {
            near.push_back(&p);
            sx += p.x;
            sy += p.y;
            ++n;
        }
    // A single point has no direction, so with fewer than two the peak's own theta and rho stand.
    if (n >= 2) {
        const double mx = sx / n, my = sy / n;
        double cxx = 0, cyy = 0, cxy = 0;
        for (const tagPOINT* p : near) {
            cxx += (p->x - mx) * (p->x - mx);
            cyy += (p->y - my) * (p->y - my);
            cxy += (p->x - mx) * (p->y - my);
        }
        // The normal is the direction of least spread.
        double normal = 0.5 * std::atan2(2 * cxy, cxx - cyy) + kPi / 2;
        // Brings the normal into the range from 0 to below pi. For points on a horizontal line cxy
        // and cyy are 0, so the normal is pi/2 and rho becomes their mean y.
        while (normal < 0)
            normal += kPi;
        while (normal >= kPi)
            normal -= kPi;
        theta = normal;
        // rho is taken from the final theta, so its sign fits the normal chosen and the line runs
        // through the points' centre of gravity.
        rho = mx * std::cos(theta) + my * std::sin(theta);
    }
    edge.theta = theta;
    edge.rho = rho;
    // A vertical line cannot be written as y = k x + b, so k and b keep their defaults. Meet is
    // not affected, as it uses theta and rho.
    if (std::fabs(theta) < 0.000001)
        return;
    edge.k = -std::cos(theta) / std::sin(theta);
    edge.b = rho / std::sin(theta);
}

int CRemoveBlackSide::SearchAccurateVertex(CRawImage& crop, std::vector<tagPOINT>& corners, int, int& found)
{
    found = 0;
    corners.clear();
    if (crop.IsEmpty() || crop.m_nBitCount != 8)
        return 1;
    unsigned char** rows = crop.Rows();
    const int w = crop.m_nWidth, h = crop.m_nHeight;
    std::vector<tagPOINT> v;
    if (!SearchRawVertex(rows, w, h, v))
        return 1;
    const tagPOINT left = v[0], top = v[1], right = v[2], bottom = v[3];
    FittedEdge leftTop, rightTop, rightBottom, leftBottom;
    hough_fitting(find_left_top_line(rows, w, h, left, top), w, h, leftTop);
    hough_fitting(find_right_top_line(rows, w, h, top, right), w, h, rightTop);
    hough_fitting(find_right_bottom_line(rows, w, h, right, bottom), w, h, rightBottom);
    hough_fitting(find_left_bottom_line(rows, w, h, left, bottom), w, h, leftBottom);
    tagPOINT p[4];
    // Each corner is the crossing of the two edges beside it, in the order left, top, right,
    // bottom. If one pair does not meet, corners stays empty and found stays 0.
    if (!Meet(leftBottom, leftTop, p[0]) || !Meet(leftTop, rightTop, p[1]) || !Meet(rightTop, rightBottom, p[2]) ||
        !Meet(rightBottom, leftBottom, p[3]))
        return 1;
    corners.assign(p, p + 4);
    found = 1;
    return 1;
}

bool CRemoveBlackSide::estimate_skew_angle(const std::vector<tagPOINT>& c, double& angle, int& side)
{
    // slope divides by the difference in x, so two neighbouring corners with the same x are
    // refused.
    if (c.size() != 4 || c[0].x == c[1].x || c[1].x == c[2].x || c[2].x == c[3].x || c[0].x == c[3].x)
        return false;
    auto slope = [](const tagPOINT& a, const tagPOINT& b) {
        return std::atan(static_cast<double>(a.y - b.y) / static_cast<double>(a.x - b.x));
    };
    // a1 and a3 belong to one pair of opposite edges, a2 and a4 to the other.
    const double a1 = slope(c[0], c[1]), a2 = slope(c[2], c[1]), a3 = slope(c[3], c[2]), a4 = slope(c[0], c[3]);
    bool horizontalFirst;
    // The pair closer to parallel decides, and its angles must agree within 0.09 radians, about 5
    // degrees. With a1 = -0.20, a3 = -0.21, a2 = 1.35 and a4 = 1.40 the first pair is used; its
    // mean of -0.205 is flatter than 45 degrees, so side is 1 and angle -0.20.
    if (std::fabs(a2 - a4) > std::fabs(a1 - a3)) {
        if (std::fabs(a1 - a3) > 0.09)
            return false;
        horizontalFirst = std::fabs((a1 + a3) * 0.5) < 0.785398163375;
    } else {
        if (std::fabs(a2 - a4) > 0.09)
            return false;
        horizontalFirst = std::fabs(a2 + a4) > 0.785398163375;
    }
    // side 1 takes the edge from the left to the top corner as the document's upper edge, side 0
    // the one from the top to the right corner. RotateImage assigns the corner roles by it.
    side = horizontalFirst ? 1 : 0;
    angle = horizontalFirst ? a1 : a2;
    return true;
}

void CRemoveBlackSide::CalculateNewWidthHeight(int width, int height, double angle, int& newWidth, int& newHeight)
{
    const double c = std::cos(-angle), s = std::sin(-angle);
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    const double xs[4] = {0, static_cast<double>(width), 0, static_cast<double>(width)};
    const double ys[4] = {0, 0, static_cast<double>(height), static_cast<double>(height)};
    for (int i = 0; i < 4; ++i) {
        const double x = xs[i] * c - ys[i] * s, y = xs[i] * s + ys[i] * c;
        if (i == 0 || x < minX)
            minX = x;
        if (i == 0 || x > maxX)
            maxX = x;
        if (i == 0 || y < minY)
            minY = y;
        if (i == 0 || y > maxY)
            maxY = y;
    }
    newWidth = static_cast<int>(maxX - minX + 0.5);
    newHeight = static_cast<int>(maxY - minY + 0.5);
}

int CRemoveBlackSide::RotateImage(CRawImage& src, CRawImage& rotated, double angle,
                                  const std::vector<tagPOINT>& corners, tagRECT& box, int side, int interpolation)
{
    if (src.IsEmpty() || src.m_nBitCount != 24 || corners.size() != 4)
        return 0;
    int nw = 0, nh = 0;
    CalculateNewWidthHeight(src.m_nWidth, src.m_nHeight, angle, nw, nh);
    const double c = std::cos(-angle), s = std::sin(-angle);
    const double cx = src.m_nWidth / 2.0, cy = src.m_nHeight / 2.0, ncx = nw / 2.0, ncy = nh / 2.0;
    tagPOINT q[4];
    for (int i = 0; i < 4; ++i) {
        // The corners turn by -angle about the source's centre, which levels an edge whose slope
        // angle is angle, and are then placed around the centre of the new image.
        const double x = corners[static_cast<size_t>(i)].x - cx, y = corners[static_cast<size_t>(i)].y - cy;
        q[i].x = static_cast<int>(x * c - y * s + ncx);
        q[i].y = static_cast<int>(x * s + y * c + ncy);
    }
    // Corner roles by side: the top-left, top-right, bottom-right and bottom-left corners.
    const tagPOINT tl = side == 1 ? q[0] : q[1], tr = side == 1 ? q[1] : q[2];
    const tagPOINT br = side == 1 ? q[2] : q[3], bl = side == 1 ? q[3] : q[0];
    box.left = std::max(0, std::min(tl.x, side == 1 ? br.x : bl.x));
    box.right = std::min(nw, std::max(tr.x, side == 1 ? bl.x : br.x));
    box.top = std::max(0, std::min(tl.y, tr.y));
    box.bottom = std::min(nh, std::max(br.y, bl.y));
    // An empty box ends the work before rotated is set up, and the 0 makes the caller leave out
    // its crop.
    if (box.left >= box.right || box.top >= box.bottom)
        return 0;
    if (rotated.Init(nw, nh, 24, 300) == 0)
        return 0;
    const int sw = src.m_nWidth, sh = src.m_nHeight;
    // Back into src: the inverse turn of the pixel centre.
    const double ic = std::cos(angle), is = std::sin(angle);
    // Goes over the target pixels and looks up the source for each, so the turn leaves no gaps.
    // Only the box is filled, because the caller keeps nothing else.
    for (int y = box.top; y < box.bottom; ++y) {
        unsigned char* out = rotated.Row(y);
        for (int x = box.left; x < box.right; ++x) {
            // The halves make the turn work on pixel centres; at angle 0 they cancel out and sx is
            // x again.
            const double dx = x + 0.5 - ncx, dy = y + 0.5 - ncy;
            const double sx = dx * ic - dy * is + cx - 0.5, sy = dx * is + dy * ic + cy - 0.5;
            // A target pixel whose origin lies outside the source is skipped and keeps what Init
            // left there.
            if (sx < 0 || sy < 0 || sx > sw - 1 || sy > sh - 1)
                continue;
            if (interpolation == 1) {
                const int x0 = static_cast<int>(sx), y0 = static_cast<int>(sy);
                // sx can be as large as sw - 1, where x0 + 1 would lie past the row. The clamp
                // then repeats the last pixel, whose weight fx is 0; the same holds for rows.
                const int x1 = std::min(x0 + 1, sw - 1), y1 = std::min(y0 + 1, sh - 1);
                const double fx = sx - x0, fy = sy - y0;
                const unsigned char* r0 = src.Row(y0);
                const unsigned char* r1 = src.Row(y1);
                for (int ch = 0; ch < 3; ++ch) {
                    const double v = (r0[x0 * 3 + ch] * (1 - fx) + r0[x1 * 3 + ch] * fx) * (1 - fy) +
                                     (r1[x0 * 3 + ch] * (1 - fx) + r1[x1 * 3 + ch] * fx) * fy;
                    out[x * 3 + ch] = static_cast<unsigned char>(std::min(255.0, v));
                }
            } else {
                // Without interpolation the nearest source pixel is copied: sx = 7.6 takes column
                // 8.
                const int nx = std::min(static_cast<int>(sx + 0.5), sw - 1);
                const int ny = std::min(static_cast<int>(sy + 0.5), sh - 1);
                for (int ch = 0; ch < 3; ++ch)
                    out[x * 3 + ch] = src.Row(ny)[nx * 3 + ch];
            }
        }
    }
    return 1;
}
