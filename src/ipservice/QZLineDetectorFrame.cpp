// Identity-card and driving-licence frames: one LSD line per side band, corners from their crossings with one
// missing side completed from the card's proportions, and the tests a quadrilateral must pass to be a card.
#include "ipservice/DetectEdge.h"
#include "ipservice/LineDetect.h"
#include "ipservice/QZLineDetector.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

enum Side { kLeft = 0, kTop = 1, kRight = 2, kBottom = 3 };

bool IsVertical(int side)
{
    return side == kLeft || side == kRight;
}

void Shift(std::vector<LIINE_INFO>& lines, int dx, int dy)
{
    for (LIINE_INFO& l : lines) {
        l.ptStart.x += dx;
        l.ptStart.y += dy;
        l.ptEnd.x += dx;
        l.ptEnd.y += dy;
    }
}

tagPOINT Pt(int x, int y)
{
    tagPOINT p;
    p.x = x;
    p.y = y;
    return p;
}

// Moves a side line onto the strongest grey step of the frame within 6 px across it. The line was found on a band
// whose edges the signed boost sharpened: the boost splits an edge that darkens outward (the right and bottom sides
// of a bright card) into an inner and an outer step, and the working scale adds its own steps, so the line may lie
// a few pixels off the card's border. Along the middle four fifths of the line, every 4 px, the peak of the grey
// difference across it (over three rows or columns, placed between pixels by a parabola) is taken; a least-squares
// line through the peaks, fitted again without those more than 1.5 px off, replaces the line's position, its ends
// kept at their along-line coordinates. Fewer than eight peaks leave the line as it was.
void SnapToEdge(unsigned char* const* rows, int w, int h, LIINE_INFO& line, bool vertical)
{
    constexpr int kReach = 6;
    // along: y for a vertical line, x for a level one; across the other.
    const double a0 = vertical ? line.ptStart.y : line.ptStart.x, a1 = vertical ? line.ptEnd.y : line.ptEnd.x;
    const double c0 = vertical ? line.ptStart.x : line.ptStart.y, c1 = vertical ? line.ptEnd.x : line.ptEnd.y;
    if (std::fabs(a1 - a0) < 20.0)
        return;
    const double slope = (c1 - c0) / (a1 - a0);
    const auto pixel = [&](int along, int across) -> int {
        const int x = vertical ? across : along, y = vertical ? along : across;
        return rows[y][x];
    };
    const int limitAlong = vertical ? h : w, limitAcross = vertical ? w : h;
    std::vector<double> as, cs;
    const double lo = std::min(a0, a1), hi = std::max(a0, a1), margin = (hi - lo) / 10.0;
    for (double a = lo + margin; a <= hi - margin; a += 4.0) {
        const int ai = static_cast<int>(std::lround(a));
        const int ci = static_cast<int>(std::lround(c0 + slope * (a - a0)));
        if (ai < 1 || ai >= limitAlong - 1 || ci - kReach - 2 < 0 || ci + kReach + 2 >= limitAcross)
            continue;
        double diff[2 * kReach + 1];
        for (int k = -kReach; k <= kReach; ++k) {
            int d = 0;
            for (int t = -1; t <= 1; ++t)
                d += pixel(ai + t, ci + k + 1) - pixel(ai + t, ci + k - 1);
            diff[k + kReach] = std::abs(d);
        }
        int best = 0;
        for (int k = 1; k < 2 * kReach + 1; ++k)
            if (diff[k] > diff[best])
                best = k;
        if (diff[best] < 3 * 12 || best == 0 || best == 2 * kReach)
            continue; // no step, or the step lies beyond the reach
        const double l = diff[best - 1], m = diff[best], r = diff[best + 1];
        const double den = l - 2 * m + r;
        const double offset = den != 0.0 ? 0.5 * (l - r) / den : 0.0;
        as.push_back(a);
        cs.push_back(ci + best - kReach + offset);
    }
    double k = 0.0, b = 0.0;
    std::vector<char> use(as.size(), 1);
    for (int pass = 0; pass < 2; ++pass) {
        double n = 0, sa = 0, sc = 0, saa = 0, sac = 0;
        for (size_t i = 0; i < as.size(); ++i)
            if (use[i]) {
                n += 1, sa += as[i], sc += cs[i], saa += as[i] * as[i], sac += as[i] * cs[i];
            }
        const double den = n * saa - sa * sa;
        if (n < 8 || den <= 0.0)
            return;
        k = (n * sac - sa * sc) / den;
        b = (sc - k * sa) / n;
        for (size_t i = 0; i < as.size(); ++i)
            use[i] = std::fabs(k * as[i] + b - cs[i]) <= 1.5 ? 1 : 0;
    }
    const int n0 = static_cast<int>(std::lround(k * a0 + b)), n1 = static_cast<int>(std::lround(k * a1 + b));
    if (vertical) {
        line.ptStart.x = n0;
        line.ptEnd.x = n1;
    } else {
        line.ptStart.y = n0;
        line.ptEnd.y = n1;
    }
}

} // namespace

// Crops band (exclusive) of grey; false for an empty band.
static bool CropBand(CRawImage& grey, tagRECT band, CRawImage& crop)
{
    if (band.right <= band.left || band.bottom <= band.top)
        return false;
    return grey.Crop(&crop, band) != 0 && !crop.IsEmpty();
}

// The crop of band (exclusive, clipped to the w x h rows) as a fresh grey image, read straight from the rows;
// false when nothing of the band is left or the image cannot be had.
static bool CropBandOfRows(unsigned char* const* rows, int w, int h, tagRECT band, CRawImage& crop)
{
    if (band.right <= band.left || band.bottom <= band.top || !ClipToImage(band, w, h))
        return false;
    const int bw = band.right - band.left, bh = band.bottom - band.top;
    if (crop.InitForWriting(bw, bh, 8, CDib::kDefaultResolution) != 1)
        return false;
    for (int y = 0; y < bh; ++y)
        std::memcpy(crop.Row(y), rows[band.top + y] + band.left, static_cast<size_t>(bw));
    return true;
}

bool CQZLineDetector::SideTiltOk(const LIINE_INFO& line, bool vertical)
{
    const double a = std::fabs(qzgetAngle(line.ptStart, line.ptEnd));
    return (vertical ? 90.0 - a : a) <= m_dMaxTilt;
}

bool CQZLineDetector::StoreAndTestTilt(const tagPOINT& tl, const tagPOINT& tr, const tagPOINT& bl, const tagPOINT& br)
{
    m_dLeftAngle = qzgetAngle(tl, bl);
    m_dTopAngle = qzgetAngle(tl, tr);
    m_dRightAngle = qzgetAngle(tr, br);
    m_dBottomAngle = qzgetAngle(bl, br);
    const double l = std::fabs(m_dLeftAngle), t = std::fabs(m_dTopAngle);
    const double r = std::fabs(m_dRightAngle), b = std::fabs(m_dBottomAngle);
    if (90.0 - l > m_dMaxTilt || t > m_dMaxTilt || 90.0 - r > m_dMaxTilt || b > m_dMaxTilt ||
        std::fabs(m_dTopAngle - m_dBottomAngle) > m_dMaxTilt)
        return false;
    const bool opposite = (m_dLeftAngle < 0 && m_dRightAngle > 0) || (m_dLeftAngle > 0 && m_dRightAngle < 0);
    return !(opposite && (180.0 - l) - r > m_dMaxTilt);
}

// Each side's mean within region side +- size / nDivisor of the region of the last frame-line search.
bool CQZLineDetector::PositionInRegion(const tagPOINT& tl, const tagPOINT& tr, const tagPOINT& bl, const tagPOINT& br,
                                       int nDivisor) const
{
    const tagRECT& r = m_rcROI;
    const int ry = (r.bottom - r.top) / nDivisor;
    const int rx = (r.right - r.left) / nDivisor;
    const int top = (tl.y + tr.y) / 2, bottom = (bl.y + br.y) / 2;
    const int left = (tl.x + bl.x) / 2, right = (tr.x + br.x) / 2;
    return std::abs(top - r.top) <= ry && std::abs(bottom - r.bottom) <= ry && std::abs(left - r.left) <= rx &&
           std::abs(right - r.right) <= rx;
}

// Tilt, then (with sizeTests) size and proportion, then position. A zero height never passes the proportion test.
bool CQZLineDetector::AcceptCorners(const tagPOINT& tl, const tagPOINT& tr, const tagPOINT& bl, const tagPOINT& br,
                                    int nDivisor, bool sizeTests)
{
    const int wmin = std::min(qzgetDistance(tl, tr), qzgetDistance(bl, br));
    const int hmin = std::min(qzgetDistance(tl, bl), qzgetDistance(tr, br));
    if (!StoreAndTestTilt(tl, tr, bl, br))
        return false;
    if (sizeTests) {
        if (wmin < m_nMinWidth || hmin < m_nMinHeight || hmin <= 0)
            return false;
        if (std::fabs(static_cast<double>(wmin) / hmin - m_dRatio) > static_cast<double>(0.3f))
            return false;
    }
    return PositionInRegion(tl, tr, bl, br, nDivisor);
}

// Corners of the four chosen lines; one missing side is placed 1.65 card-lengths from its opposite (a width is
// 1.65 heights), two missing parallel sides span the ends of the other two.
int CQZLineDetector::qzfindFramelineCorners(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver, int w, int h,
                                            int left, int right, int top, int bottom, int nDivisor, int (*corners)[2])
{
    auto valid = [](int i, const std::vector<LIINE_INFO>& v) { return i >= 0 && i < static_cast<int>(v.size()); };
    if (corners == nullptr || nDivisor < 1)
        return 0;
    const bool hasL = valid(left, ver), hasR = valid(right, ver), hasT = valid(top, hor), hasB = valid(bottom, hor);
    auto X = [&](const LIINE_INFO& p, const LIINE_INFO& q) {
        return qzgetCrossPoint(p.ptStart, p.ptEnd, q.ptStart, q.ptEnd);
    };
    tagPOINT tl, tr, bl, br;
    if (hasL && hasR && hasT && hasB) {
        const LIINE_INFO &T = hor[top], &B = hor[bottom], &L = ver[left], &R = ver[right];
        tl = X(T, L), tr = X(T, R), bl = X(B, L), br = X(B, R);
    } else if (!hasL || !hasR) {
        if (!hasT || !hasB)
            return 0;
        const LIINE_INFO &T = hor[top], &B = hor[bottom];
        if (!hasL && !hasR) {
            const int x0 = std::min(T.ptStart.x, B.ptStart.x), x1 = std::max(T.ptEnd.x, B.ptEnd.x);
            tl = Pt(x0, T.ptStart.y), tr = Pt(x1, T.ptEnd.y), bl = Pt(x0, B.ptStart.y), br = Pt(x1, B.ptEnd.y);
        } else if (!hasL) {
            const LIINE_INFO& R = ver[right];
            tr = X(T, R), br = X(B, R);
            const int width = static_cast<int>(qzgetDistance(tr, br) * 1.65);
            tl = Pt(tr.x - width, tr.y), bl = Pt(br.x - width, br.y);
        } else {
            const LIINE_INFO& L = ver[left];
            tl = X(T, L), bl = X(B, L);
            const int width = static_cast<int>(qzgetDistance(tl, bl) * 1.65);
            tr = Pt(tl.x + width, tl.y), br = Pt(bl.x + width, bl.y);
        }
    } else {
        const LIINE_INFO &L = ver[left], &R = ver[right];
        if (hasT) {
            const LIINE_INFO& T = hor[top];
            tl = X(T, L), tr = X(T, R);
            const int height = static_cast<int>(qzgetDistance(tl, tr) / 1.65);
            bl = Pt(tl.x, tl.y + height), br = Pt(tr.x, tr.y + height);
        } else if (hasB) {
            const LIINE_INFO& B = hor[bottom];
            bl = X(B, L), br = X(B, R);
            const int height = static_cast<int>(qzgetDistance(bl, br) / 1.65);
            tl = Pt(bl.x, bl.y - height), tr = Pt(br.x, br.y - height);
        } else {
            const int y0 = std::min(L.ptStart.y, R.ptStart.y), y1 = std::max(L.ptEnd.y, R.ptEnd.y);
            tl = Pt(L.ptStart.x, y0), tr = Pt(R.ptStart.x, y0), bl = Pt(L.ptEnd.x, y1), br = Pt(R.ptEnd.x, y1);
        }
    }
    if (!AcceptCorners(tl, tr, bl, br, nDivisor, true))
        return 0;
    corners[0][0] = std::max(tl.x, 0), corners[0][1] = std::max(tl.y, 0);
    corners[1][0] = std::min(tr.x, w), corners[1][1] = std::max(tr.y, 0);
    corners[2][0] = std::min(br.x, w), corners[2][1] = std::min(br.y, h);
    corners[3][0] = std::max(bl.x, 0), corners[3][1] = std::min(bl.y, h);
    return 1;
}

// The driving-licence twin: one missing side is completed by the minimum width over the minimum height (refused
// while either is not above 0), two missing parallel sides fail, and the corners are not clamped.
int CQZLineDetector::qzdrivingLicenseFindLineCorners(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver,
                                                     int /*w*/, int /*h*/, int left, int right, int top, int bottom,
                                                     int nDivisor, int (*corners)[2])
{
    auto valid = [](int i, const std::vector<LIINE_INFO>& v) { return i >= 0 && i < static_cast<int>(v.size()); };
    if (corners == nullptr || nDivisor < 1)
        return 0;
    const bool hasL = valid(left, ver), hasR = valid(right, ver), hasT = valid(top, hor), hasB = valid(bottom, hor);
    if ((!hasL && !hasR) || (!hasT && !hasB))
        return 0;
    auto X = [&](const LIINE_INFO& p, const LIINE_INFO& q) {
        return qzgetCrossPoint(p.ptStart, p.ptEnd, q.ptStart, q.ptEnd);
    };
    const bool complete = !(hasL && hasR && hasT && hasB);
    if (complete && (m_nMinWidth <= 0 || m_nMinHeight <= 0))
        return 0;
    const double k = m_nMinHeight > 0 ? static_cast<double>(m_nMinWidth) / m_nMinHeight : 0.0;
    tagPOINT tl, tr, bl, br;
    if (!complete) {
        const LIINE_INFO &T = hor[top], &B = hor[bottom], &L = ver[left], &R = ver[right];
        tl = X(T, L), tr = X(T, R), bl = X(B, L), br = X(B, R);
    } else if (!hasL || !hasR) {
        if (!hasT || !hasB)
            return 0;
        const LIINE_INFO &T = hor[top], &B = hor[bottom];
        if (!hasL) {
            const LIINE_INFO& R = ver[right];
            tr = X(T, R), br = X(B, R);
            const int width = static_cast<int>(qzgetDistance(tr, br) * k);
            tl = Pt(tr.x - width, tr.y), bl = Pt(br.x - width, br.y);
        } else {
            const LIINE_INFO& L = ver[left];
            tl = X(T, L), bl = X(B, L);
            const int width = static_cast<int>(qzgetDistance(tl, bl) * k);
            tr = Pt(tl.x + width, tl.y), br = Pt(bl.x + width, bl.y);
        }
    } else {
        const LIINE_INFO &L = ver[left], &R = ver[right];
        if (hasT) {
            const LIINE_INFO& T = hor[top];
            tl = X(T, L), tr = X(T, R);
            const int height = static_cast<int>(qzgetDistance(tl, tr) / k);
            bl = Pt(tl.x, tl.y + height), br = Pt(tr.x, tr.y + height);
        } else {
            const LIINE_INFO& B = hor[bottom];
            bl = X(B, L), br = X(B, R);
            const int height = static_cast<int>(qzgetDistance(bl, br) / k);
            tl = Pt(bl.x, bl.y - height), tr = Pt(br.x, br.y - height);
        }
    }
    if (!AcceptCorners(tl, tr, bl, br, nDivisor, true))
        return 0;
    corners[0][0] = tl.x, corners[0][1] = tl.y;
    corners[1][0] = tr.x, corners[1][1] = tr.y;
    corners[2][0] = br.x, corners[2][1] = br.y;
    corners[3][0] = bl.x, corners[3][1] = bl.y;
    return 1;
}

// Joins overlapping parallel lines of a list sorted across them: a line within 10 px (vertical lines 30 px) of the
// last result line and overlapping it along the axis merges into it at the mean of the two middles. Each line ends
// up in exactly one result line; lengths are not updated.
void CQZLineDetector::qzMergeLine(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver, bool horizontal)
{
    std::vector<LIINE_INFO>& list = horizontal ? hor : ver;
    if (list.empty())
        return;
    const int limit = horizontal ? 10 : 30;
    auto across1 = [horizontal](const tagPOINT& p) -> int { return horizontal ? p.y : p.x; };
    auto along = [horizontal](const tagPOINT& p) -> int { return horizontal ? p.x : p.y; };
    std::vector<char> merged(list.size(), 0);
    std::vector<LIINE_INFO> out{list[0]};
    merged[0] = 1;
    for (size_t i = 1; i < list.size(); ++i) {
        for (size_t j = i; j < list.size(); ++j) {
            LIINE_INFO& q = out.back();
            const LIINE_INFO& l = list[j];
            const int g = std::abs(std::min(across1(l.ptStart), across1(l.ptEnd)) -
                                   std::max(across1(q.ptStart), across1(q.ptEnd)));
            if (g > limit)
                break;
            if (merged[j] || g >= limit)
                continue;
            const int lo = std::max(along(l.ptStart), along(q.ptStart));
            const int hi = std::min(along(q.ptEnd), along(l.ptEnd));
            if (lo >= hi)
                continue;
            const int mid =
                ((across1(l.ptStart) + across1(l.ptEnd)) / 2 + (across1(q.ptStart) + across1(q.ptEnd)) / 2) / 2;
            const int a0 = std::min(along(q.ptStart), along(l.ptStart));
            const int a1 = std::max(along(q.ptEnd), along(l.ptEnd));
            q.ptStart = horizontal ? Pt(a0, mid) : Pt(mid, a0);
            q.ptEnd = horizontal ? Pt(a1, mid) : Pt(mid, a1);
            merged[j] = 1;
        }
        if (!merged[i]) {
            out.push_back(list[i]);
            merged[i] = 1;
        }
    }
    list.swap(out);
}

// One frame-line search (identity card, driving licence): the longest line of each side band, tilt-checked.
int CQZLineDetector::FrameSearch(unsigned char** rows, int w, int h, tagRECT region, double scale, int nDivisor,
                                 int* found, LIINE_INFO* lines, bool licence)
{
    CQZLineDetector& d = *this;
    d.m_dScale = scale;
    d.m_rcROI = region;
    for (int s = 0; s < 4; ++s)
        found[s] = -1;
    // The bands are cut from the caller's rows, which nothing here writes to.
    if (rows == nullptr || w < 1 || h < 1 || std::any_of(rows, rows + h, [](const unsigned char* r) { return !r; }))
        return 0;
    for (int s = 0; s < 4; ++s) {
        const tagRECT band = ipservice::FrameBand(region, w, h, nDivisor, s);
        CRawImage crop;
        if (!CropBandOfRows(rows, w, h, band, crop))
            continue;
        const int bw = band.right - band.left, bh = band.bottom - band.top;
        if (!licence)
            d.qzGrayEnhance(crop.Rows(), bw, bh, IsVertical(s) ? 1 : 0);
        std::vector<LIINE_INFO> hor, ver;
        d.qzlsdFrameLine(crop.Rows(), bw, bh, scale, hor, ver);
        if (licence)
            d.qzMergeLine(hor, ver, !IsVertical(s));
        std::vector<LIINE_INFO>& list = IsVertical(s) ? ver : hor;
        Shift(list, band.left, band.top);
        const int minLen =
            licence ? (IsVertical(s) ? region.bottom - region.top : region.right - region.left) * 3 / 8 : -1;
        int best = -1, bestLen = -1;
        for (size_t k = 0; k < list.size(); ++k) {
            const int len = d.qzgetDistance(list[k].ptStart, list[k].ptEnd);
            if (len > bestLen && len > minLen) {
                best = static_cast<int>(k);
                bestLen = len;
            }
        }
        if (best < 0)
            continue;
        found[s] = 1;
        lines[s] = list[static_cast<size_t>(best)];
        if (!licence)
            SnapToEdge(rows, w, h, lines[s], IsVertical(s));
        if (!SideTiltOk(lines[s], IsVertical(s)))
            return 0;
    }
    return 1;
}

namespace {

// A line found in a side band that is not the card's border: shorter than 3/8 of the region's side (a speck of the
// desk's grain or a piece of print), as the licence search also requires.
bool TooShortForSide(const LIINE_INFO& line, const tagRECT& region, int side)
{
    const int size = IsVertical(side) ? region.bottom - region.top : region.right - region.left;
    return 8 * std::hypot(line.ptEnd.x - line.ptStart.x, line.ptEnd.y - line.ptStart.y) < 3.0 * size;
}

// True when a found side runs on past a corner where it crosses another found side (by more than a fiftieth of the
// region's side) to the end of its band: the card goes on beyond the band, so the crossing line is an edge of the
// print inside a card that lies beside the region. A card's border ends near its corners; the line detector may
// carry it some way on, but not out to the band's end. Corners completed from the proportions are not tested.
// Corners TL, TR, BR, BL; use marks the sides found.
bool RunsPastCorner(const LIINE_INFO& line, int side, const int (*corners)[2], const tagRECT& band,
                    const tagRECT& region, const bool* use)
{
    static constexpr int kEnds[4][2] = {{0, 3}, {0, 1}, {1, 2}, {3, 2}}; // left, top, right, bottom
    static constexpr int kCrossing[4][2] = {{kTop, kBottom}, {kLeft, kRight}, {kTop, kBottom}, {kLeft, kRight}};
    constexpr int kBandEndReach = 10; // the detector's ends stop short of the band by a few working-scale pixels
    const bool vertical = IsVertical(side);
    const int axis = vertical ? 1 : 0;
    const int size = vertical ? region.bottom - region.top : region.right - region.left;
    const int tolerance = size / 50;
    const int lo = std::min(vertical ? line.ptStart.y : line.ptStart.x, vertical ? line.ptEnd.y : line.ptEnd.x);
    const int hi = std::max(vertical ? line.ptStart.y : line.ptStart.x, vertical ? line.ptEnd.y : line.ptEnd.x);
    const int bandLo = vertical ? band.top : band.left, bandHi = vertical ? band.bottom : band.right;
    return (use[kCrossing[side][0]] && lo < corners[kEnds[side][0]][axis] - tolerance &&
            lo <= bandLo + kBandEndReach) ||
           (use[kCrossing[side][1]] && hi > corners[kEnds[side][1]][axis] + tolerance && hi >= bandHi - kBandEndReach);
}

} // namespace

int CQZLineDetector::qzdetectFrameLine3(unsigned char** rows, int w, int h, tagRECT region, double scale, int nDivisor,
                                        int* found, LIINE_INFO* lines, int (*corners)[2])
{
    if (found == nullptr || lines == nullptr || corners == nullptr || nDivisor < 1)
        return 0;
    if (!FrameSearch(rows, w, h, region, scale, nDivisor, found, lines, false))
        return 0;
    bool use[4];
    for (int s = 0; s < 4; ++s)
        use[s] = found[s] == 1 && !TooShortForSide(lines[s], region, s);
    std::vector<LIINE_INFO> horPair{lines[kTop], lines[kBottom]}, verPair{lines[kLeft], lines[kRight]};
    int out[4][2];
    if (!qzfindFramelineCorners(horPair, verPair, w, h, use[kLeft] ? 0 : -1, use[kRight] ? 1 : -1, use[kTop] ? 0 : -1,
                                use[kBottom] ? 1 : -1, nDivisor, out))
        return 0;
    for (int s = 0; s < 4; ++s)
        if (use[s] && RunsPastCorner(lines[s], s, out, ipservice::FrameBand(region, w, h, nDivisor, s), region, use))
            return 0;
    std::copy(&out[0][0], &out[0][0] + 8, &corners[0][0]);
    return 1;
}

int CQZLineDetector::qzdetectFrameLineDrivingLicense(unsigned char** rows, int w, int h, tagRECT region, double scale,
                                                     int nDivisor, int* found, LIINE_INFO* lines, int (*corners)[2])
{
    if (found == nullptr || lines == nullptr || corners == nullptr || nDivisor < 1)
        return 0;
    if (!FrameSearch(rows, w, h, region, scale, nDivisor, found, lines, true))
        return 0;
    std::vector<LIINE_INFO> horPair{lines[kTop], lines[kBottom]}, verPair{lines[kLeft], lines[kRight]};
    return qzdrivingLicenseFindLineCorners(horPair, verPair, w, h, found[kLeft] == 1 ? 0 : -1,
                                           found[kRight] == 1 ? 1 : -1, found[kTop] == 1 ? 0 : -1,
                                           found[kBottom] == 1 ? 1 : -1, nDivisor, corners);
}

// All LSD lines of each side band of an identity card; one empty side is refilled from the band's edge map by the
// connection-list line finder.
int CQZLineDetector::qzdetectIDCardLine(unsigned char** rows, int w, int h, tagRECT region, double scale,
                                        std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top,
                                        std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& bottom, int* found)
{
    std::vector<LIINE_INFO>* lists[4] = {&left, &top, &right, &bottom};
    for (std::vector<LIINE_INFO>* l : lists)
        l->clear();
    if (found == nullptr)
        return 0;
    for (int s = 0; s < 4; ++s)
        found[s] = 0;
    CRawImage grey;
    if (!ipservice::GreyFromRows(rows, w, h, grey))
        return 0;
    tagRECT bands[4];
    for (int s = 0; s < 4; ++s) {
        bands[s] = ipservice::FrameBand(region, w, h, 8, s);
        CRawImage crop;
        if (!CropBand(grey, bands[s], crop))
            continue;
        const int bw = bands[s].right - bands[s].left, bh = bands[s].bottom - bands[s].top;
        qzGrayEnhance(crop.Rows(), bw, bh, IsVertical(s) ? 1 : 0);
        std::vector<LIINE_INFO> hor, ver;
        qzlsdFrameLine(crop.Rows(), bw, bh, scale, hor, ver);
        std::vector<LIINE_INFO>& list = IsVertical(s) ? ver : hor;
        Shift(list, bands[s].left, bands[s].top);
        for (LIINE_INFO& l : list) {
            l.nLength = qzgetDistance(l.ptStart, l.ptEnd);
            lists[s]->push_back(l);
        }
    }
    int empty = -1, emptyCount = 0;
    for (int s = 0; s < 4; ++s)
        if (lists[s]->empty()) {
            empty = s;
            ++emptyCount;
        }
    if (emptyCount == 0)
        return 1;
    if (emptyCount > 1)
        return 0;
    const tagRECT& band = bands[empty];
    const bool vertical = IsVertical(empty);
    CDetectEdge edge;
    CLineDetect finder;
    std::vector<CLineInfo> hl, vl;
    const double highs[2] = {0.9, 0.85};
    const int methods[2] = {6, 8};
    bool searched = false;
    for (int attempt = 0; attempt < 2 && (vertical ? vl : hl).empty(); ++attempt) {
        CRawImage map;
        if (edge.GetEdgeResult(grey, band, 0.75, highs[attempt], map) != 0 || map.IsEmpty())
            continue;
        map.GrayToBinary(nullptr, methods[attempt]);
        finder.DetectLine(map, !vertical, hl, vertical, vl, 1, 80, 80);
        searched = true;
    }
    if (!searched)
        return 0;
    found[empty] = 1;
    const int size = vertical ? band.right - band.left : band.bottom - band.top;
    for (const CLineInfo& c : vertical ? vl : hl) {
        const int mid = vertical ? (c.x1 + c.x2) / 2 : (c.y1 + c.y2) / 2;
        if (!(mid > 9 && std::abs(mid - size) > 9))
            continue;
        LIINE_INFO l;
        l.ptStart = Pt(c.x1 + band.left, c.y1 + band.top);
        l.ptEnd = Pt(c.x2 + band.left, c.y2 + band.top);
        l.nAngle = vertical ? 90 : 0;
        l.nLength = qzgetDistance(Pt(c.x1, c.y1), Pt(c.x2, c.y2));
        lists[empty]->push_back(l);
    }
    return lists[empty]->empty() ? 0 : 1;
}

// Longest lines near the four sides of the region of the last search, scaled by its working scale.
int CQZLineDetector::qzfindFourLine(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver, int, int, int* index)
{
    if (index == nullptr)
        return 0;
    tagRECT r;
    r.left = static_cast<int>(m_rcROI.left * m_dScale);
    r.top = static_cast<int>(m_rcROI.top * m_dScale);
    r.right = static_cast<int>(m_rcROI.right * m_dScale);
    r.bottom = static_cast<int>(m_rcROI.bottom * m_dScale);
    const int b = (r.right - r.left) / 4;
    auto midX = [](const LIINE_INFO& l) { return (l.ptStart.x + l.ptEnd.x) / 2; };
    auto midY = [](const LIINE_INFO& l) { return (l.ptStart.y + l.ptEnd.y) / 2; };
    auto minY = [](const LIINE_INFO& l) { return std::min(l.ptStart.y, l.ptEnd.y); };
    auto maxY = [](const LIINE_INFO& l) { return std::max(l.ptStart.y, l.ptEnd.y); };
    auto minX = [](const LIINE_INFO& l) { return std::min(l.ptStart.x, l.ptEnd.x); };
    auto maxX = [](const LIINE_INFO& l) { return std::max(l.ptStart.x, l.ptEnd.x); };
    // Scans list forward or backward: skip(l) passes a line by, stop(l) ends the scan; the longest of the rest.
    auto scan = [&](const std::vector<LIINE_INFO>& list, bool forward, auto skip, auto stop) {
        int best = -1, bestLen = -1;
        const int n = static_cast<int>(list.size());
        for (int k = 0; k < n; ++k) {
            const int i = forward ? k : n - 1 - k;
            const LIINE_INFO& l = list[static_cast<size_t>(i)];
            if (skip(l))
                continue;
            if (stop(l))
                break;
            const int len = qzgetDistance(l.ptStart, l.ptEnd);
            if (len > bestLen) {
                best = i;
                bestLen = len;
            }
        }
        return best;
    };
    auto outX = [&](const LIINE_INFO& l) { return midX(l) < r.left || midX(l) > r.right; };
    auto outY = [&](const LIINE_INFO& l) { return midY(l) < r.top || midY(l) > r.bottom; };
    index[0] = scan(
        hor, true, [&](const LIINE_INFO& l) { return minY(l) < r.top || outX(l); },
        [&](const LIINE_INFO& l) { return maxY(l) > r.top + b; });
    index[1] = scan(
        hor, false, [&](const LIINE_INFO& l) { return maxY(l) > r.bottom || outX(l); },
        [&](const LIINE_INFO& l) { return minY(l) < r.bottom - b; });
    index[2] = scan(
        ver, true, [&](const LIINE_INFO& l) { return minX(l) < r.left || outY(l); },
        [&](const LIINE_INFO& l) { return maxX(l) > r.left + b; });
    index[3] = scan(
        ver, false, [&](const LIINE_INFO& l) { return maxX(l) > r.right || outY(l); },
        [&](const LIINE_INFO& l) { return minX(l) < r.right - b; });
    return 0;
}
