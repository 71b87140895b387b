// Business cards: side lines nearest to the expected sides with generous joining, corners completed from the ends
// of the lines found, and a card rectangle from whole-image line lists scored by perpendicular support.
#include "ipservice/GreyCopy.h"
#include "ipservice/QZLineDetector.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

enum Side { kLeft = 0, kTop = 1, kRight = 2, kBottom = 3 };

int MidX(const LIINE_INFO& l)
{
    return (l.ptStart.x + l.ptEnd.x) / 2;
}
int MidY(const LIINE_INFO& l)
{
    return (l.ptStart.y + l.ptEnd.y) / 2;
}

tagPOINT Pt(int x, int y)
{
    tagPOINT p;
    p.x = x;
    p.y = y;
    return p;
}

const LIINE_INFO* At(const std::vector<LIINE_INFO>& list, int i)
{
    return i >= 0 && i < static_cast<int>(list.size()) ? &list[static_cast<size_t>(i)] : nullptr;
}

// q and l joined over the along-side range a0..a1 in the direction of the longer of the two. Pieces that continue
// each other are centred on the mean of their middles; overlapping lines are two parallel lines (a border and a
// rule printed beside it), so the joined line stays on the longer one instead of a mean that lies on neither.
void JoinAlongLonger(CQZLineDetector& d, LIINE_INFO& q, const LIINE_INFO& l, bool horizontal, int a0, int a1)
{
    auto along = [horizontal](const tagPOINT& p) { return horizontal ? p.x : p.y; };
    auto across = [horizontal](const tagPOINT& p) { return horizontal ? p.y : p.x; };
    const bool overlap = std::max(along(l.ptStart), along(q.ptStart)) < std::min(along(l.ptEnd), along(q.ptEnd));
    const LIINE_INFO p = d.qzgetDistance(l.ptStart, l.ptEnd) > d.qzgetDistance(q.ptStart, q.ptEnd) ? l : q;
    const int midQ = horizontal ? MidY(q) : MidX(q), midL = horizontal ? MidY(l) : MidX(l);
    const double centre = overlap ? (across(p.ptStart) + across(p.ptEnd)) / 2.0 : (midQ + midL) / 2;
    const double span = along(p.ptEnd) - along(p.ptStart);
    const double slope = span != 0 ? (across(p.ptEnd) - across(p.ptStart)) / span : 0.0;
    const double mid = (along(p.ptStart) + along(p.ptEnd)) / 2.0;
    auto at = [&](int t) { return static_cast<int>(std::lround(centre + (t - mid) * slope)); };
    q.ptStart = horizontal ? Pt(a0, at(a0)) : Pt(at(a0), a0);
    q.ptEnd = horizontal ? Pt(a1, at(a1)) : Pt(at(a1), a1);
}

// Joining of a list sorted across its lines. Neighbours lie within 30 px across (horizontal: top of one against
// bottom of the other; vertical: middle x); they merge when their ranges overlap or are less than gap apart.
// strong keeps only lines of nLength >= gap and lets a merged-in line at least as long set the level. Each line
// ends up in exactly one result line.
void BusinessMerge(CQZLineDetector& d, std::vector<LIINE_INFO>& list, bool horizontal, int gap, bool strong)
{
    std::vector<LIINE_INFO> in;
    for (const LIINE_INFO& l : list)
        if (!strong || l.nLength >= gap)
            in.push_back(l);
    if (in.empty()) {
        list.clear();
        return;
    }
    auto along0 = [horizontal](const LIINE_INFO& l) { return horizontal ? l.ptStart.x : l.ptStart.y; };
    auto along1 = [horizontal](const LIINE_INFO& l) { return horizontal ? l.ptEnd.x : l.ptEnd.y; };
    auto across = [horizontal](const LIINE_INFO& j, const LIINE_INFO& q) {
        return horizontal ? std::abs(std::min(j.ptStart.y, j.ptEnd.y) - std::max(q.ptStart.y, q.ptEnd.y))
                          : std::abs(MidX(j) - MidX(q));
    };
    std::vector<char> merged(in.size(), 0);
    std::vector<LIINE_INFO> out{in[0]};
    merged[0] = 1;
    for (size_t i = 1; i < in.size(); ++i) {
        for (size_t j = i; j < in.size(); ++j) {
            LIINE_INFO& q = out.back();
            const LIINE_INFO& l = in[j];
            const int g = across(l, q);
            if (g > 30)
                break;
            if (merged[j] || g >= 30)
                continue;
            if (!(std::max(along0(l), along0(q)) - gap < std::min(along1(l), along1(q))))
                continue;
            const int a0 = std::min(along0(q), along0(l));
            const int a1 = std::max(along1(q), along1(l));
            if (strong) {
                if (horizontal) {
                    const bool takeIn = l.nLength >= q.nLength;
                    const int y1 = takeIn ? l.ptStart.y : q.ptStart.y;
                    const int y2 = takeIn ? l.ptEnd.y : q.ptEnd.y;
                    q.ptStart = Pt(a0, y1);
                    q.ptEnd = Pt(a1, y2);
                } else {
                    const int x = (MidX(l) + MidX(q)) / 2;
                    q.ptStart = Pt(x, a0);
                    q.ptEnd = Pt(x, a1);
                }
            } else {
                JoinAlongLonger(d, q, l, horizontal, a0, a1);
            }
            if (strong)
                q.nLength = d.qzgetDistance(q.ptStart, q.ptEnd);
            merged[j] = 1;
        }
        if (!merged[i]) {
            out.push_back(in[i]);
            merged[i] = 1;
        }
    }
    list.swap(out);
}

// Which of the four scans of the region finder.
enum class Scan { Top, Bottom, Left, Right };

// One side of the region finder: candidates from cands (in the scan's order and range), each scored with the
// perpendicular lines that support it at its ends. topBest restricts the bottom scan's supports to the ends of
// the top side's best line.
SIDE_INFO ScanSide(CQZLineDetector& d, std::vector<LIINE_INFO>& cands, std::vector<LIINE_INFO>& perps, Scan kind,
                   int first, int last, int m, const LIINE_INFO* topBest)
{
    SIDE_INFO info;
    const bool horizontal = kind == Scan::Top || kind == Scan::Bottom;
    const bool startEnd = kind == Scan::Top || kind == Scan::Left;
    auto across = [horizontal](const tagPOINT& p) { return horizontal ? p.y : p.x; };
    auto along = [horizontal](const tagPOINT& p) { return horizontal ? p.x : p.y; };
    bool outer = true;
    int bestSingle = 0;
    int bestGap = INT_MAX;
    const int step = first <= last ? 1 : -1;
    for (int ci = first; ci != last + step; ci += step) {
        LIINE_INFO& c = cands[static_cast<size_t>(ci)];
        const int mid = horizontal ? MidY(c) : MidX(c);
        int s1 = -1, s2 = -1, bestS = INT_MAX, bestE = INT_MAX;
        for (size_t ji = 0; ji < perps.size(); ++ji) {
            LIINE_INFO& j = perps[ji];
            tagPOINT P = startEnd ? j.ptStart : j.ptEnd;
            const int a = across(P);
            if (startEnd ? a < mid - m : a > mid + m)
                outer = false;
            if (a < mid - m || a > mid + m)
                continue;
            const int jm = horizontal ? MidX(j) : MidY(j);
            if (!(jm < along(c.ptStart) + m || jm > along(c.ptEnd) - m))
                continue;
            if (kind == Scan::Bottom && topBest != nullptr &&
                !(jm <= topBest->ptStart.x + m || jm >= topBest->ptEnd.x - m))
                continue;
            const int dS = d.qzgetDistancePoint2Line(c.ptStart, c.ptEnd, P);
            const int dCS = d.qzgetDistancePoint2Line(j.ptStart, j.ptEnd, c.ptStart);
            const int dCE = d.qzgetDistancePoint2Line(j.ptStart, j.ptEnd, c.ptEnd);
            const int eS = d.qzgetDistance(c.ptStart, P);
            const int eE = d.qzgetDistance(c.ptEnd, P);
            if (std::min(dS, dCS) < m && eS < eE && eS < bestS) {
                s1 = static_cast<int>(ji);
                bestS = eS;
            }
            if (std::min(dS, dCE) < m && eE < eS && eE < bestE) {
                s2 = static_cast<int>(ji);
                bestE = eE;
            }
        }
        if (outer)
            info.nOuter = ci;
        const int score = c.nLength + (s1 >= 0 ? perps[static_cast<size_t>(s1)].nLength : 0) +
                          (s2 >= 0 ? perps[static_cast<size_t>(s2)].nLength : 0);
        if ((s1 >= 0) != (s2 >= 0)) {
            if (score > bestSingle) {
                bestSingle = score;
                info.nBest = ci;
                info.nSupport1 = s1;
                info.nSupport2 = s2;
            }
        } else if (s1 >= 0 && score > bestSingle - m) {
            const LIINE_INFO& a = perps[static_cast<size_t>(s1)];
            const LIINE_INFO& b = perps[static_cast<size_t>(s2)];
            const int g1 = std::abs(across(startEnd ? a.ptStart : a.ptEnd) - across(c.ptStart));
            const int g2 = std::abs(across(startEnd ? b.ptStart : b.ptEnd) - across(c.ptEnd));
            const int g = std::min(g1, g2);
            if (g < bestGap || g < 20) {
                info.nChosen = ci;
                bestGap = g;
            }
        }
    }
    return info;
}

// The line for a side whose chosen line is missing, from the supports a and b of the two chosen perpendicular
// sides: equal supports give that line, a single support the other one, none the side's best line. Two different
// supports with no best line: `first` is taken when keepFirst holds for its line, else the other.
template <class Keep>
int MissingSide(const std::vector<LIINE_INFO>& list, int a, int b, int best, bool preferLarger, Keep keepFirst)
{
    const bool va = At(list, a) != nullptr, vb = At(list, b) != nullptr;
    if (!va && !vb)
        return At(list, best) ? best : -1;
    if (!va)
        return b;
    if (!vb || a == b)
        return a;
    if (At(list, best))
        return best;
    const int first = preferLarger ? std::max(a, b) : std::min(a, b);
    const int other = preferLarger ? std::min(a, b) : std::max(a, b);
    return keepFirst(list[static_cast<size_t>(first)]) ? first : other;
}

} // namespace

// One business-card side of the region's band: 1 with line set, 0 when none qualifies, -1 on a failed tilt check.
int CQZLineDetector::BusinessSide(CRawImage& grey, const tagRECT& region, int nDivisor, int side, int refA, int refB,
                                  LIINE_INFO& line)
{
    const tagRECT band = ipservice::FrameBand(region, grey.m_nWidth, grey.m_nHeight, nDivisor, side);
    CRawImage crop;
    if (band.right <= band.left || band.bottom <= band.top || !grey.Crop(&crop, band) || crop.IsEmpty())
        return 0;
    const bool vertical = side == kLeft || side == kRight;
    const int bw = band.right - band.left, bh = band.bottom - band.top;
    const int rw = region.right - region.left, rh = region.bottom - region.top;
    qzGrayEnhance(crop.Rows(), bw, bh, vertical ? 1 : 0);
    std::vector<LIINE_INFO> hor, ver;
    qzlsdFrameLine(crop.Rows(), bw, bh, m_dScale, hor, ver);
    const int gap = vertical ? rh / 8 : (side == kTop ? rw / 8 : rw / 4);
    qzBusinessCardMergeLine(hor, ver, !vertical, gap);
    std::vector<LIINE_INFO>& list = vertical ? ver : hor;
    const int minLen = vertical ? rh / 4 : rw / 4;
    const int target = side == kLeft    ? region.left
                       : side == kRight ? region.right
                       : side == kTop   ? region.top
                                        : region.bottom;
    int best = -1, bestDist = INT_MAX;
    for (size_t k = 0; k < list.size(); ++k) {
        LIINE_INFO& l = list[k];
        l.ptStart.x += band.left;
        l.ptStart.y += band.top;
        l.ptEnd.x += band.left;
        l.ptEnd.y += band.top;
        if (qzgetDistance(l.ptStart, l.ptEnd) <= minLen)
            continue;
        const int mid = vertical ? MidX(l) : MidY(l);
        if (side == kTop && !(mid - 30 <= refA || mid - 30 <= refB))
            continue;
        if (side == kBottom && !(mid + 30 >= refA || mid + 30 >= refB))
            continue;
        const int dist = std::abs(mid - target);
        if (dist < bestDist) {
            best = static_cast<int>(k);
            bestDist = dist;
        }
    }
    if (best < 0)
        return 0;
    line = list[static_cast<size_t>(best)];
    return SideTiltOk(line, vertical) ? 1 : -1;
}

int CQZLineDetector::qzdetectFrameLineBusinessCard(unsigned char** rows, int w, int h, tagRECT region, double scale,
                                                   int nDivisor, int* found, LIINE_INFO* lines, int (*corners)[2])
{
    if (found == nullptr || lines == nullptr || corners == nullptr || nDivisor < 1)
        return 0;
    m_dScale = scale;
    m_rcROI = region;
    for (int s = 0; s < 4; ++s)
        found[s] = -1;
    CRawImage grey;
    if (!ipservice::GreyFromRows(rows, w, h, grey))
        return 0;
    // Upper and lower ends of the left and right lines; a missing side lets any top or bottom line through.
    int y1[2] = {region.bottom, region.bottom}, y2[2] = {0, 0};
    const int verticals[2] = {kLeft, kRight};
    for (int k = 0; k < 2; ++k) {
        const int s = verticals[k];
        const int r = BusinessSide(grey, region, nDivisor, s, 0, 0, lines[s]);
        if (r == 0)
            continue;
        found[s] = 1;
        if (r < 0)
            return 0;
        y1[k] = lines[s].ptStart.y;
        y2[k] = lines[s].ptEnd.y;
    }
    for (int s : {kTop, kBottom}) {
        const int r = s == kTop ? BusinessSide(grey, region, nDivisor, s, y1[0], y1[1], lines[s])
                                : BusinessSide(grey, region, nDivisor, s, y2[0], y2[1], lines[s]);
        if (r == 0)
            continue;
        found[s] = 1;
        if (r < 0)
            return 0;
    }
    std::vector<LIINE_INFO> horPair{lines[kTop], lines[kBottom]}, verPair{lines[kLeft], lines[kRight]};
    return qzbusinessCardFindLineCorners(horPair, verPair, w, h, found[kLeft] == 1 ? 0 : -1,
                                         found[kRight] == 1 ? 1 : -1, found[kTop] == 1 ? 0 : -1,
                                         found[kBottom] == 1 ? 1 : -1, nDivisor, corners);
}

// Corners of up to four lines; missing sides are completed from the ends of the lines found. Tilt and position
// are tested, size and proportion are not.
int CQZLineDetector::qzbusinessCardFindLineCorners(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver,
                                                   int /*w*/, int /*h*/, int left, int right, int top, int bottom,
                                                   int nDivisor, int (*corners)[2])
{
    if (corners == nullptr || nDivisor < 1)
        return 0;
    const LIINE_INFO *L = At(ver, left), *R = At(ver, right), *T = At(hor, top), *B = At(hor, bottom);
    auto X = [&](const LIINE_INFO* p, const LIINE_INFO* q) {
        return qzgetCrossPoint(p->ptStart, p->ptEnd, q->ptStart, q->ptEnd);
    };
    tagPOINT tl, tr, bl, br;
    if (L && R && T && B) {
        tl = X(T, L), tr = X(T, R), bl = X(B, L), br = X(B, R);
    } else if (!L || !R) {
        if (!T || !B)
            return 0;
        const int x0 = std::min(T->ptStart.x, B->ptStart.x), x1 = std::max(T->ptEnd.x, B->ptEnd.x);
        if (!L && !R) {
            tl = Pt(x0, T->ptStart.y), tr = Pt(x1, T->ptEnd.y), bl = Pt(x0, B->ptStart.y), br = Pt(x1, B->ptEnd.y);
        } else if (!L) {
            tr = X(T, R), br = X(B, R);
            tl = Pt(x0, tr.y), bl = Pt(x0, br.y);
        } else {
            tl = X(T, L), bl = X(B, L);
            tr = Pt(x1, tl.y), br = Pt(x1, bl.y);
        }
    } else {
        const int y0 = std::min(L->ptStart.y, R->ptStart.y), y1 = std::max(L->ptEnd.y, R->ptEnd.y);
        if (!T && !B) {
            tl = Pt(L->ptStart.x, y0), tr = Pt(R->ptStart.x, y0), bl = Pt(L->ptEnd.x, y1), br = Pt(R->ptEnd.x, y1);
        } else if (!T) {
            bl = X(B, L), br = X(B, R);
            tl = Pt(bl.x, y0), tr = Pt(br.x, y0);
        } else {
            tl = X(T, L), tr = X(T, R);
            bl = Pt(tl.x, y1), br = Pt(tr.x, y1);
        }
    }
    if (!AcceptCorners(tl, tr, bl, br, nDivisor, false))
        return 0;
    corners[0][0] = tl.x, corners[0][1] = tl.y;
    corners[1][0] = tr.x, corners[1][1] = tr.y;
    corners[2][0] = br.x, corners[2][1] = br.y;
    corners[3][0] = bl.x, corners[3][1] = bl.y;
    return 1;
}

void CQZLineDetector::qzBusinessCardMergeLine(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver,
                                              bool horizontal, int gap)
{
    BusinessMerge(*this, horizontal ? hor : ver, horizontal, gap, false);
}

void CQZLineDetector::qzBusinessCardMergeLineEx(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver,
                                                bool horizontal, int gap)
{
    BusinessMerge(*this, horizontal ? hor : ver, horizontal, gap, true);
}

// Business-card rectangle of a whole grey image from its strong joined frame lines; the whole image when none
// frame a card. Always 1.
int CQZLineDetector::qzdetectFrameLineBusinessCardEx(CRawImage& image, tagRECT region, double scale, tagRECT& result)
{
    m_vecHorLines.clear();
    m_vecVerLines.clear();
    m_dScale = scale;
    m_rcROI = region;
    CRawImage grey;
    const bool ok = ipservice::GreyCopy(image, grey);
    const int w = ok ? grey.m_nWidth : 0, h = ok ? grey.m_nHeight : 0;
    std::vector<LIINE_INFO> hor, ver;
    if (ok)
        qzlsdFrameLine(grey.Rows(), w, h, scale, hor, ver);
    for (std::vector<LIINE_INFO>* list : {&hor, &ver})
        for (LIINE_INFO& l : *list)
            l.nLength = qzgetDistance(l.ptStart, l.ptEnd);
    qzBusinessCardMergeLineEx(hor, ver, false, h / 8);
    qzBusinessCardMergeLineEx(hor, ver, true, w / 8);
    m_vecHorLines = hor;
    m_vecVerLines = ver;
    result = tagRECT();
    result.right = w;
    result.bottom = h;
    qzGetBusinessCardRegion(hor, ver, std::min(w / 10, h / 10), result);
    return 1;
}

void CQZLineDetector::qzGetBusinessCardRegion(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver, int margin,
                                              tagRECT& rect)
{
    if (hor.empty() || ver.empty())
        return;
    for (std::vector<LIINE_INFO>* list : {&hor, &ver})
        for (LIINE_INFO& l : *list)
            l.nLength = qzgetDistance(l.ptStart, l.ptEnd);
    const int nh = static_cast<int>(hor.size()), nv = static_cast<int>(ver.size());
    SIDE_INFO top = ScanSide(*this, hor, ver, Scan::Top, 0, nh - 1, margin, nullptr);
    const LIINE_INFO* topBest = At(hor, top.nBest);
    SIDE_INFO bottom = ScanSide(*this, hor, ver, Scan::Bottom, nh - 1, topBest ? top.nBest + 1 : 0, margin, topBest);
    SIDE_INFO left = ScanSide(*this, ver, hor, Scan::Left, 0, nv - 1, margin, nullptr);
    SIDE_INFO right =
        ScanSide(*this, ver, hor, Scan::Right, nv - 1, At(ver, left.nBest) ? left.nBest + 1 : 0, margin, nullptr);
    qzGetRegionBySideInfo(hor, ver, left, top, right, bottom, margin, rect);
}

void CQZLineDetector::qzGetRegionBySideInfo(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver, SIDE_INFO& L,
                                            SIDE_INFO& T, SIDE_INFO& R, SIDE_INFO& B, int m, tagRECT& rect)
{
    const bool cL = At(ver, L.nChosen) != nullptr, cR = At(ver, R.nChosen) != nullptr;
    const bool cT = At(hor, T.nChosen) != nullptr, cB = At(hor, B.nChosen) != nullptr;
    int li = cL ? L.nChosen : -1, ri = cR ? R.nChosen : -1, ti = cT ? T.nChosen : -1, bi = cB ? B.nChosen : -1;
    auto hl = [&](int i) -> const LIINE_INFO& { return hor[static_cast<size_t>(i)]; };
    auto vl = [&](int i) -> const LIINE_INFO& { return ver[static_cast<size_t>(i)]; };
    // Edges of the sides that have a line, from its middle.
    auto middles = [&]() {
        if (li >= 0)
            rect.left = MidX(vl(li));
        if (ri >= 0)
            rect.right = MidX(vl(ri));
        if (ti >= 0)
            rect.top = MidY(hl(ti));
        if (bi >= 0)
            rect.bottom = MidY(hl(bi));
    };
    // Extreme ends of the lines in use: level lines' x1 and x2, upright lines' y1 and y2.
    struct Extremes
    {
        int minX1 = INT_MAX, maxX2 = INT_MIN, minY1 = INT_MAX, maxY2 = INT_MIN;
    };
    auto ends = [&]() {
        Extremes e;
        for (int i : {ti, bi})
            if (i >= 0) {
                e.minX1 = std::min(e.minX1, hl(i).ptStart.x);
                e.maxX2 = std::max(e.maxX2, hl(i).ptEnd.x);
            }
        for (int i : {li, ri})
            if (i >= 0) {
                e.minY1 = std::min(e.minY1, vl(i).ptStart.y);
                e.maxY2 = std::max(e.maxY2, vl(i).ptEnd.y);
            }
        return e;
    };
    if (cL && cR && cT && cB) {
        rect.left = std::max(vl(li).ptStart.x, vl(li).ptEnd.x);
        rect.top = std::max(hl(ti).ptStart.y, hl(ti).ptEnd.y);
        rect.right = std::min(vl(ri).ptStart.x, vl(ri).ptEnd.x);
        rect.bottom = std::min(hl(bi).ptStart.y, hl(bi).ptEnd.y);
    } else if (cT && cB) {
        const LIINE_INFO &t = hl(ti), &b = hl(bi);
        if (!cL)
            li = MissingSide(ver, T.nSupport1, B.nSupport1, L.nBest, true,
                             [&](const LIINE_INFO& l) { return MidX(l) - m < std::min(t.ptStart.x, b.ptStart.x); });
        if (!cR)
            ri = MissingSide(ver, T.nSupport2, B.nSupport2, R.nBest, false,
                             [&](const LIINE_INFO& l) { return MidX(l) + m > std::max(t.ptEnd.x, b.ptEnd.x); });
        middles();
    } else if (cL && cR) {
        const LIINE_INFO &l0 = vl(li), &r0 = vl(ri);
        if (!cT)
            ti = MissingSide(hor, L.nSupport1, R.nSupport1, T.nBest, true,
                             [&](const LIINE_INFO& l) { return MidY(l) - m < std::min(l0.ptStart.y, r0.ptStart.y); });
        if (!cB)
            bi = MissingSide(hor, L.nSupport2, R.nSupport2, B.nBest, false,
                             [&](const LIINE_INFO& l) { return MidY(l) + m > std::max(l0.ptEnd.y, r0.ptEnd.y); });
        middles();
    } else if ((cT || cB) && (cL || cR)) {
        // Two adjacent sides: each opposite side takes the chosen perpendicular line's support on its side, or its
        // own best line; an opposite edge that the perpendicular lines overreach by more than m moves out to them.
        const SIDE_INFO& hs = cT ? T : B;
        const SIDE_INFO& vs = cL ? L : R;
        if (cL)
            ri = At(ver, hs.nSupport2) ? hs.nSupport2 : (At(ver, R.nBest) ? R.nBest : -1);
        else
            li = At(ver, hs.nSupport1) ? hs.nSupport1 : (At(ver, L.nBest) ? L.nBest : -1);
        if (cT)
            bi = At(hor, vs.nSupport2) ? vs.nSupport2 : (At(hor, B.nBest) ? B.nBest : -1);
        else
            ti = At(hor, vs.nSupport1) ? vs.nSupport1 : (At(hor, T.nBest) ? T.nBest : -1);
        middles();
        const Extremes e = ends();
        const int minX1 = e.minX1, maxX2 = e.maxX2, minY1 = e.minY1, maxY2 = e.maxY2;
        if (cL && (ri < 0 || maxX2 > rect.right + m)) {
            rect.right = maxX2;
            ri = -1;
        }
        if (cR && (li < 0 || minX1 < rect.left - m)) {
            rect.left = minX1;
            li = -1;
        }
        if (cT && (bi < 0 || maxY2 > rect.bottom + m)) {
            rect.bottom = maxY2;
            bi = -1;
        }
        if (cB && (ti < 0 || minY1 < rect.top - m)) {
            rect.top = minY1;
            ti = -1;
        }
    } else {
        // One or no chosen side: best lines, else the extreme ends of the neighbouring sides' lines.
        if (li < 0 && At(ver, L.nBest))
            li = L.nBest;
        if (ri < 0 && At(ver, R.nBest))
            ri = R.nBest;
        if (ti < 0 && At(hor, T.nBest))
            ti = T.nBest;
        if (bi < 0 && At(hor, B.nBest))
            bi = B.nBest;
        middles();
        const Extremes e = ends();
        const int minX1 = e.minX1, maxX2 = e.maxX2, minY1 = e.minY1, maxY2 = e.maxY2;
        if (li < 0 && minX1 != INT_MAX)
            rect.left = minX1;
        if (ri < 0 && maxX2 != INT_MIN)
            rect.right = maxX2;
        if (ti < 0 && minY1 != INT_MAX)
            rect.top = minY1;
        if (bi < 0 && maxY2 != INT_MIN)
            rect.bottom = maxY2;
    }
    qzBusinessCardPostProcess(hor, ver, li, ti, ri, bi, m, rect);
}

// Widens the rectangle to the ends of the lines found when no side line lies at that extreme.
void CQZLineDetector::qzBusinessCardPostProcess(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver, int left,
                                                int top, int right, int bottom, int m, tagRECT& rect)
{
    const LIINE_INFO *L = At(ver, left), *R = At(ver, right), *T = At(hor, top), *B = At(hor, bottom);
    if (T && B) {
        const int x0 = std::min(T->ptStart.x, B->ptStart.x);
        const int x1 = std::max(T->ptEnd.x, B->ptEnd.x);
        if (!(L && MidX(*L) <= x0 + m))
            rect.left = x0;
        if (!(R && MidX(*R) >= x1 - m))
            rect.right = x1;
    }
    if (L && R) {
        const int y0 = std::min(L->ptStart.y, R->ptStart.y);
        const int y1 = std::max(L->ptEnd.y, R->ptEnd.y);
        if (!(T && MidY(*T) <= y0 + m))
            rect.top = y0;
        if (!(B && MidY(*B) >= y1 - m))
            rect.bottom = y1;
    }
}
