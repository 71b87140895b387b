/*
 * Turns detected side lines and points into the measurements that decide whether an outline is a
 * card. In CCardGeometry, ClosedWith drives the rest: GetCrossPoint extends two sides to their
 * crossing, RoundClamped makes it an integer point, and CheckPointValid judges it against the
 * image size. That size comes from the settings, so it must belong to the image the lines were
 * found in. The free functions keep no state; qzgetPerspectiveTransformEx builds a linear system,
 * gauss solves it, and transformPoint and RevetransformPoint apply the resulting matrix forwards
 * and backwards.
 */
#include "cardcrop/CardGeometry.h"

#include "cardcrop/CardConventions.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace cardcrop {

// Kinds that assign nothing run on the defaults of GeometrySettings: kReference crossings, an end
// tolerance of 5 and no overshoot record. A kind missing from the switch would silently get the
// same.
GeometrySettings SettingsFor(CardGeometryKind kind, int width, int height)
{
    GeometrySettings s;
    s.width = width;
    s.height = height;
    switch (kind) {
    case CardGeometryKind::kConfirmCorners:
        break;
    case CardGeometryKind::kCloudGeneral:
        s.cross = CrossMode::kWide64;
        // A negative tolerance switches off the end tests in ClosedWith, so each corner then only
        // has to lie inside the image.
        s.closedTolerance = -1;
        break;
    case CardGeometryKind::kCloudVat:
        break;
    case CardGeometryKind::kAutoCrop:
        s.closedTolerance = 35;
        s.recordOvershoot = true;
        break;
    case CardGeometryKind::kCloudPTIDCard:
        s.cross = CrossMode::kDouble;
        break;
    }
    return s;
}

int qzgetDistance(tagPOINT a, tagPOINT b)
{
    // Widened before subtracting, so coordinates far apart cannot overflow int. The result is cut,
    // not rounded: (0,0) to (2,2) is 2.83 and gives 2.
    const int64_t dx = int64_t{a.x} - b.x;
    const int64_t dy = int64_t{a.y} - b.y;
    return static_cast<int>(std::sqrt(static_cast<float>(dx * dx + dy * dy)));
}

int qzgetDistancePoint2Line(const tagPOINT& a, const tagPOINT& b, const tagPOINT& p)
{
    const int64_t dx = int64_t{b.x} - a.x;
    const int64_t dy = int64_t{b.y} - a.y;
    if (dx == 0)
        return static_cast<int>(std::llabs(int64_t{p.x} - a.x));
    if (dy == 0)
        return static_cast<int>(std::llabs(int64_t{p.y} - a.y));
    // The cross product of a->b and a->p, divided by the length of ab. With a (0,0), b (3,4) and p
    // (5,0) it is |3*0 - 4*5| = 20, and 20 / 5 gives 4. The early return for dx == 0 also catches
    // coinciding points, so len is never zero.
    const int64_t num = std::llabs(dx * p.y - dy * p.x + dy * a.x - dx * a.y);
    const float len = std::sqrt(static_cast<float>(dx * dx + dy * dy));
    return static_cast<int>(static_cast<double>(num) / len);
}

int GetLine2LineAngle(tagPOINT p1, tagPOINT p2, tagPOINT p3, tagPOINT p4)
{
    const int len1 = qzgetDistance(p1, p2);
    const int len2 = qzgetDistance(p3, p4);
    if (len1 < 1 || len2 < 1)
        return 0;
    const double dot = static_cast<double>(int64_t{p2.x - p1.x} * (p4.x - p3.x) + int64_t{p2.y - p1.y} * (p4.y - p3.y));
    const double c = dot / (static_cast<double>(len1) * len2);
    // The truncated lengths can push the cosine past 1: for (1,1) against itself both lengths are
    // 1 and the dot product is 2. acos would return NaN there, so the result is 0.
    if (c < -1.0 || c > 1.0)
        return 0;
    return static_cast<int>(std::acos(c) * 180.0 / kPi);
}

void qzgetLineAngle(LIINE_INFO& line)
{
    const int x1 = line.ptStart.x, y1 = line.ptStart.y, x2 = line.ptEnd.x, y2 = line.ptEnd.y;
    if (x1 == x2) {
        line.nAngle = y1 >= y2 ? 90 : 270;
    } else if (y1 == y2) {
        line.nAngle = x1 > x2 ? 180 : 0;
    } else {
        // The ratio drops the signs, so only axis-parallel lines keep their direction in the
        // angle. A rise of 50 over a run of 100 gives atan(0.5) = 26.57, stored as 26.
        const float r = static_cast<float>(std::abs(y2 - y1)) / static_cast<float>(std::abs(x2 - x1));
        line.nAngle = static_cast<int>(std::atan(r) / 3.1415926f * 180.0f);
    }
}

bool PtInRect(tagPOINT p, tagPOINT v0, tagPOINT v1, tagPOINT v2, tagPOINT v3)
{
    const tagPOINT v[4] = {v0, v1, v2, v3};
    int count = 0;
    for (int i = 0; i < 4; ++i) {
        const tagPOINT& a = v[i];
        const tagPOINT& b = v[(i + 1) % 4];
        // A horizontal edge has no single crossing with the horizontal ray, and it would make the
        // division below one by zero.
        if (a.y == b.y)
            continue;
        if (p.y < std::min(a.y, b.y) || p.y > std::max(a.y, b.y))
            continue;
        const double x = a.x + static_cast<double>(p.y - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y);
        if (x > p.x)
            ++count;
    }
    return (count & 1) != 0;
}

// The corners are passed in border order, LT, LB, RB, RT. The member order of FOUR_POINTS (LT, RT,
// LB, RB) would give a polygon that crosses itself.
int GetNumOfInRect(const FOUR_LIINES& outline, const std::vector<tagPOINT>& points)
{
    const FOUR_POINTS& c = outline.corners;
    int n = 0;
    for (const tagPOINT& p : points)
        if (PtInRect(p, c.ptLT, c.ptLB, c.ptRB, c.ptRT))
            ++n;
    return n;
}

void RECT2XYPoint(const std::vector<tagRECT>& rects, std::vector<tagPOINT>& centres)
{
    centres.clear();
    centres.reserve(rects.size());
    for (const tagRECT& r : rects)
        centres.push_back({(r.left + r.right) >> 1, (r.top + r.bottom) >> 1});
}

// Works by swapping values, not row pointers, and overwrites both a and b; after -1 they are left
// half reduced. Each column swap renames unknowns, so cols remembers it and the last loop puts the
// solution back in order.
int gauss(double** a, double* b, int n)
{
    if (n < 1)
        return -1;
    std::vector<int> cols(static_cast<size_t>(n));
    for (int k = 0; k < n - 1; ++k) {
        double best = 0.0;
        int r = k, s = k;
        for (int i = k; i < n; ++i)
            for (int j = k; j < n; ++j)
                if (std::fabs(a[i][j]) > best) {
                    best = std::fabs(a[i][j]);
                    r = i;
                    s = j;
                }
        cols[static_cast<size_t>(k)] = s;
        // The largest remaining element is too small to change 1.0 in double, so the rest of the
        // matrix counts as zero. The limit is absolute and does not scale with the matrix.
        if (best + 1.0 == 1.0)
            return -1;
        // Columns are swapped over all rows, since the finished rows above still hold coefficients
        // for these unknowns. The row swap below can start at k because earlier columns are not
        // read again.
        if (s != k)
            for (int i = 0; i < n; ++i)
                std::swap(a[i][k], a[i][s]);
        if (r != k) {
            for (int j = k; j < n; ++j)
                std::swap(a[k][j], a[r][j]);
            std::swap(b[k], b[r]);
        }
        const double pivot = a[k][k];
        for (int j = k + 1; j < n; ++j)
            a[k][j] /= pivot;
        b[k] /= pivot;
        for (int i = k + 1; i < n; ++i) {
            for (int j = k + 1; j < n; ++j)
                a[i][j] -= a[i][k] * a[k][j];
            b[i] -= a[i][k] * b[k];
        }
    }
    if (std::fabs(a[n - 1][n - 1]) + 1.0 == 1.0)
        return -1;
    b[n - 1] /= a[n - 1][n - 1];
    for (int i = n - 2; i >= 0; --i) {
        double t = 0.0;
        for (int j = i + 1; j < n; ++j)
            t += a[i][j] * b[j];
        b[i] -= t;
    }
    // The last step has no pivot search, so its entry is set to itself; the initial 0 would make
    // the loop below swap b[n - 1] with b[0].
    cols[static_cast<size_t>(n - 1)] = n - 1;
    // Undone from the last swap to the first, because a later swap may have moved an unknown that
    // an earlier one had already moved.
    for (int k = n - 1; k >= 0; --k)
        if (cols[static_cast<size_t>(k)] != k)
            std::swap(b[k], b[cols[static_cast<size_t>(k)]]);
    return 0;
}

// Multiplying u = (m00 x + m01 y + m02) / (m20 x + m21 y + 1) by its denominator makes it linear
// in the eight unknowns. Each point pair gives one such row for u and one for v, four rows further
// down.
int qzgetPerspectiveTransformEx(const double src[4][2], const double dst[4][2], double m[3][3])
{
    // Zero-filled because each equation sets only five of its eight coefficients. A source point
    // at (0,0) leaves zeros on the diagonal, which the pivot search in gauss copes with.
    double rows[8][8] = {};
    double* a[8];
    double b[8];
    for (int i = 0; i < 4; ++i) {
        const double x = src[i][0], y = src[i][1], u = dst[i][0], v = dst[i][1];
        double* r0 = rows[i];
        double* r1 = rows[i + 4];
        r0[0] = x, r0[1] = y, r0[2] = 1, r0[6] = -x * u, r0[7] = -y * u;
        r1[3] = x, r1[4] = y, r1[5] = 1, r1[6] = -x * v, r1[7] = -y * v;
        b[i] = u;
        b[i + 4] = v;
    }
    for (int i = 0; i < 8; ++i)
        a[i] = rows[i];
    if (gauss(a, b, 8) != 0)
        return -1;
    for (int i = 0; i < 8; ++i)
        m[i / 3][i % 3] = b[i];
    m[2][2] = 1.0;
    return 0;
}

void transformPoint(float x, float y, float& u, float& v, const double m[3][3])
{
    const double w = m[2][0] * x + m[2][1] * y + m[2][2];
    if (std::fabs(w) < 1e-12)
        return;
    u = static_cast<float>((m[0][0] * x + m[0][1] * y + m[0][2]) / w);
    v = static_cast<float>((m[1][0] * x + m[1][1] * y + m[1][2]) / w);
}

void RevetransformPoint(float x, float y, float& u, float& v, const double m[3][3])
{
    // The fraction is dropped before mapping, so 12.9 is treated as 12.
    const double X = static_cast<int>(x);
    const double Y = static_cast<int>(y);
    // Numerators and denominator are cofactors of m, all with the sign reversed, which cancels in
    // the quotient. For a pure shift by 5 in x, den is -1 and the numerator of u is -X + 5, so X =
    // 12 maps back to 7.
    const double den = (m[2][0] * m[1][1] - m[2][1] * m[1][0]) * X + (m[2][1] * m[0][0] - m[2][0] * m[0][1]) * Y +
                       (m[0][1] * m[1][0] - m[0][0] * m[1][1]);
    if (den > -1e-6 && den < 1e-6)
        return;
    u = static_cast<float>(((m[2][1] * m[1][2] - m[2][2] * m[1][1]) * X + (m[2][2] * m[0][1] - m[2][1] * m[0][2]) * Y +
                            (m[0][2] * m[1][1] - m[0][1] * m[1][2])) /
                           den);
    v = static_cast<float>(((m[2][2] * m[1][0] - m[2][0] * m[1][2]) * X + (m[2][0] * m[0][2] - m[2][2] * m[0][0]) * Y +
                            (m[0][0] * m[1][2] - m[0][2] * m[1][0])) /
                           den);
}

namespace {

// trunc(v + 0.5) with v first clamped into the int range.
int32_t RoundClamped(double v)
{
    v += 0.5;
    // Written as a negated comparison so that NaN also ends here instead of reaching the cast,
    // which is undefined for values outside int.
    if (!(v > static_cast<double>(INT32_MIN)))
        return INT32_MIN;
    if (!(v < static_cast<double>(INT32_MAX)))
        return INT32_MAX;
    return static_cast<int32_t>(v);
}

} // namespace

tagPOINT CCardGeometry::GetCrossPoint(tagPOINT p1, tagPOINT p2, tagPOINT p3, tagPOINT p4) const
{
    const int64_t dx1 = int64_t{p2.x} - p1.x, dy1 = int64_t{p2.y} - p1.y;
    const int64_t dx2 = int64_t{p4.x} - p3.x, dy2 = int64_t{p4.y} - p3.y;
    tagPOINT out{-1, -1};
    double x, y;
    if (m_set.cross == CrossMode::kDouble) {
        const double det = static_cast<double>(dx2) * dy1 - static_cast<double>(dx1) * dy2;
        if (det == 0.0)
            return out;
        // A non-zero det with dx1 == 0 means dx2 is not zero, so this division is defined. The
        // general formula cannot serve here because it divides by dx1 to get y.
        if (dx1 == 0) {
            x = p1.x;
            y = p3.y + static_cast<double>(int64_t{p1.x} - p3.x) * dy2 / static_cast<double>(dx2);
        } else {
            x = (static_cast<double>(dx1) * dx2 * (int64_t{p3.y} - p1.y) - static_cast<double>(dx1) * dy2 * p3.x +
                 static_cast<double>(dx2) * dy1 * p1.x) /
                det;
            y = (dy1 * (x - p1.x) + static_cast<double>(p1.y) * dx1) / static_cast<double>(dx1);
        }
    } else {
        // Triple products of frame coordinates pass 32 bits: the numerator is summed in 64 bits.
        const int64_t det64 = dx2 * dy1 - dx1 * dy2;
        const double det = static_cast<double>(det64);
        // det64 is a whole number, so this band holds only zero: parallel lines, or a segment
        // whose two ends coincide.
        if (det > -1e-6 && det < 1e-6)
            return out;
        if (dx1 == 0) {
            x = p1.x;
            // The integer division cuts the offset before rounding. With p1.x = 11, p3 = (0,0) and
            // p4 = (3,1), y is 11 / 3 = 3, where kDouble gets 3.67 and rounds to 4.
            y = static_cast<double>(p3.y + ((int64_t{p1.x} - p3.x) * dy2) / dx2);
        } else {
            const int64_t num = dx1 * dx2 * (int64_t{p3.y} - p1.y) - dx1 * dy2 * p3.x + dx2 * dy1 * p1.x;
            x = static_cast<double>(num) / det;
            y = (static_cast<double>(dy1) * (x - p1.x) + static_cast<double>(p1.y) * dx1) / static_cast<double>(dx1);
        }
    }
    out.x = RoundClamped(x);
    out.y = RoundClamped(y);
    return out;
}

bool CCardGeometry::CheckPointValid(tagPOINT& p) const
{
    bool ok = true;
    if (p.x < 0) {
        p.x = 0;
        ok = false;
    } else if (p.x >= m_set.width) {
        p.x = m_set.width - 1;
        ok = false;
    }
    if (p.y < 0) {
        p.y = 0;
        ok = false;
    } else if (p.y >= m_set.height) {
        p.y = m_set.height - 1;
        ok = false;
    }
    return ok;
}

bool CCardGeometry::CheckClosedRect(FOUR_LIINES& outline, FOUR_POINTS& corners) const
{
    return ClosedWith(outline, corners, m_set.closedTolerance);
}

bool CCardGeometry::SlantCheckClosedRect(FOUR_LIINES& outline, FOUR_POINTS& corners) const
{
    return ClosedWith(outline, corners, 20);
}

// Expects left and right lines to run from top to bottom and top and bottom lines from left to
// right, since the tests read ptStart as the upper or left end.
bool CCardGeometry::ClosedWith(FOUR_LIINES& outline, FOUR_POINTS& corners, int t) const
{
    const LIINE_INFO& l0 = outline.lines[kSideLeft];
    const LIINE_INFO& l1 = outline.lines[kSideRight];
    const LIINE_INFO& l2 = outline.lines[kSideTop];
    const LIINE_INFO& l3 = outline.lines[kSideBottom];
    const bool ends = t >= 0;
    tagPOINT tl = GetCrossPoint(l0.ptStart, l0.ptEnd, l2.ptStart, l2.ptEnd);
    // The (-1, -1) of parallel lines fails CheckPointValid here. With t = 5 and a top line
    // starting at x = 100, a corner at x = 105 passes and one at 106 lies too far inside the
    // segment.
    if (!CheckPointValid(tl) || (ends && (tl.x > l2.ptStart.x + t || tl.y > l0.ptStart.y + t)))
        return false;
    tagPOINT tr = GetCrossPoint(l1.ptStart, l1.ptEnd, l2.ptStart, l2.ptEnd);
    if (!CheckPointValid(tr) || (ends && (tr.x < l2.ptEnd.x - t || tr.y > l1.ptStart.y + t)))
        return false;
    tagPOINT bl = GetCrossPoint(l0.ptStart, l0.ptEnd, l3.ptStart, l3.ptEnd);
    if (!CheckPointValid(bl) || (ends && (bl.x > l3.ptStart.x + t || bl.y < l0.ptEnd.y - t)))
        return false;
    tagPOINT br = GetCrossPoint(l1.ptStart, l1.ptEnd, l3.ptStart, l3.ptEnd);
    if (!CheckPointValid(br) || (ends && (br.x < l3.ptEnd.x - t || br.y < l1.ptEnd.y - t)))
        return false;
    // Nothing is written before all four corners have passed, so a refused outline keeps its
    // earlier values.
    corners.ptLT = tl;
    corners.ptRT = tr;
    corners.ptLB = bl;
    corners.ptRB = br;
    if (m_set.recordOvershoot) {
        // Each entry is how far a corner lies inside the end of one of its segments; entries for
        // corners beyond the end are negative. The largest is kept, with 0 as its floor.
        const int over[8] = {tl.x - l2.ptStart.x, tl.y - l0.ptStart.y, l2.ptEnd.x - tr.x, tr.y - l1.ptStart.y,
                             bl.x - l3.ptStart.x, l0.ptEnd.y - bl.y,   l3.ptEnd.x - br.x, l1.ptEnd.y - br.y};
        outline.nMaxOvershoot = std::max(0, *std::max_element(over, over + 8));
    }
    return true;
}

} // namespace cardcrop
