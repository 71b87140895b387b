// LSD segments split by orientation, joined into card-border lines and mapped back from the working scale.
#include "ipservice/ImageScale.h"
#include "ipservice/LineDectorOnLSD.h"
#include "ipservice/QZLineDetector.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Finds near-straight horizontal and vertical lines in grey pixel rows. ExtractSegments runs the
// segment detector and has the angles filled in; the two detect methods split the segments by
// angle, turn them to run left to right or top to bottom, and pass each list to RunJoin through a
// thin merge method that supplies the limits. The frame methods add an optional resize before the
// search and a mapping back after it, while the card-edge methods add a crop and an offset.
// RunJoin depends on that turning, so a list must be normalised before it is merged.
enum class Fold { None, HorXY, VerXY, Mod180 };

// Settings of one joining pass.
struct JoinPass
{
    // True measures gaps along x and offsets along y; false swaps the two axes.
    bool horizontal;
    int crossTol;       // largest accepted cross offset
    Fold fold;          // how angles are compared; None compares none
    int angleTol;       // largest accepted difference of folded angles
    // The comparison is strict: with a limit of 50, a gap of 49 joins and a gap of 50 does not.
    double joinLimit;   // gaps below this join
    double keepLimit;   // joined lines longer than this stay
    bool squaredLength; // nLength of a kept line is dx^2 + dy^2
};

// A segment and its reverse differ by 180 degrees, so both are brought to one value before angles
// are compared. NormaliseAndAppend swaps end points without touching nAngle, which is why reversed
// angles still reach the joining passes.
int FoldAngle(int a, Fold fold)
{
    switch (fold) {
    case Fold::HorXY:
        if (a < 0)
            return 0;
        if (a < 90)
            return a;
        // Centres the horizontal range on 0, so lines on either side of the axis stay close: 170
        // and 350 both give -10, 10 and 190 both give 10, and 355 against 3 compares as -5 against
        // 3.
        if (a < 270)
            return a - 180;
        return a - 360;
    case Fold::VerXY:
        if (a < 0 || a > 360)
            return 0;
        // Vertical lines lie around 90, away from the wrap, so subtracting 180 is enough: 265
        // becomes 85 and compares directly with 88.
        return a <= 180 ? a : a - 180;
    case Fold::Mod180:
        return a % 180;
    case Fold::None:
        break;
    }
    return a;
}

int Along(const tagPOINT& p, bool horizontal)
{
    return horizontal ? p.x : p.y;
}
int Across(const tagPOINT& p, bool horizontal)
{
    return horizontal ? p.y : p.x;
}

// Seeds in list order grow forward from their end and backward from their start by the nearest unused piece that
// continues them; an end only ever moves outward, so a short overlapping piece cannot pull it back.
void RunJoin(CQZLineDetector& d, std::vector<LIINE_INFO>& lines, const JoinPass& p)
{
    const size_t n = lines.size();
    // A piece marked here belongs to one joined line and is never offered again, even if that line
    // is later dropped as too short.
    std::vector<char> used(n, 0);
    std::vector<LIINE_INFO> out;
    for (size_t i = 0; i < n; ++i) {
        if (used[i])
            continue;
        used[i] = 1;
        const LIINE_INFO& seed = lines[i];
        // Candidates are compared with the seed's angle, not with the last piece added, so a chain
        // cannot bend away step by step.
        const int seedFold = FoldAngle(seed.nAngle, p.fold);
        tagPOINT S = seed.ptStart;
        tagPOINT E = seed.ptEnd;
        auto angleOk = [&](const LIINE_INFO& l) {
            return p.fold == Fold::None || std::abs(FoldAngle(l.nAngle, p.fold) - seedFold) <= p.angleTol;
        };
        for (int dir = 0; dir < 2; ++dir) {
            const bool forward = dir == 0;
            // Each round either uses up one piece or stops, so the loop ends after at most n
            // rounds.
            for (;;) {
                size_t best = n;
                int bestGap = 0;
                for (size_t j = 0; j < n; ++j) {
                    if (used[j] || !angleOk(lines[j]))
                        continue;
                    const tagPOINT& q = forward ? lines[j].ptStart : lines[j].ptEnd;
                    const tagPOINT& ref = forward ? E : S;
                    // The offset is taken between the two facing ends, and the reference end moves
                    // as the line grows. A slightly sloped line can therefore drift further than
                    // crossTol over its whole length.
                    if (std::abs(Across(q, p.horizontal) - Across(ref, p.horizontal)) > p.crossTol)
                        continue;
                    const int g = forward ? Along(q, p.horizontal) - Along(E, p.horizontal)
                                          : Along(S, p.horizontal) - Along(q, p.horizontal);
                    // Small overlaps are accepted: with E at 100, a piece starting at 96 has gap
                    // -4 and may join, while one starting at 94 has gap -6 and is passed over.
                    if (g < -5)
                        continue;
                    // On equal gaps the piece that comes first in the list wins, so the result
                    // depends on list order.
                    if (best == n || g < bestGap) {
                        best = j;
                        bestGap = g;
                    }
                }
                // best holds the smallest gap, so if it is too wide no other candidate can fit
                // either.
                if (best == n || !(bestGap < p.joinLimit))
                    break;
                used[best] = 1;
                if (forward) {
                    // A piece lying inside the line is used up without moving the end: with E at
                    // 100, a piece from 97 to 99 leaves E unchanged.
                    if (Along(lines[best].ptEnd, p.horizontal) > Along(E, p.horizontal))
                        E = lines[best].ptEnd;
                } else if (Along(lines[best].ptStart, p.horizontal) < Along(S, p.horizontal)) {
                    S = lines[best].ptStart;
                }
            }
        }
        const int len = d.qzgetDistance(S, E);
        if (!(len > p.keepLimit))
            continue;
        LIINE_INFO joined;
        joined.ptStart = S;
        joined.ptEnd = E;
        // The angle is the seed's and is not recomputed from the new end points; a caller that
        // needs the joined direction must run CheckLineAngle afterwards.
        joined.nAngle = seed.nAngle;
        if (p.squaredLength) {
            const int dx = E.x - S.x, dy = E.y - S.y;
            joined.nLength = dx * dx + dy * dy;
        }
        out.push_back(joined);
    }
    // The swap waits until the end because seed and the candidates refer to elements of lines
    // throughout the loop.
    lines.swap(out);
}

// LSD segments of w x h rows as lines with their directed angles; false when the work array cannot be had.
bool ExtractSegments(CQZLineDetector& d, unsigned char** rows, int w, int h, std::vector<LIINE_INFO>& segs)
{
    segs.clear();
    if (rows == nullptr || w < 1 || h < 1)
        return false;
    CLineDectorOnLSD lsd;
    int count = 0;
    try {
        // Both factors are widened before multiplying, so the pixel count is not limited to the
        // range of int.
        std::vector<double> image(static_cast<size_t>(w) * static_cast<size_t>(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image[static_cast<size_t>(y) * w + x] = rows[y][x];
        lsd.lsdEx(&count, image.data(), w, h);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The count is limited at both ends: a negative one becomes 0 instead of a huge unsigned
    // value, and one above the stored lines is cut to what can be read.
    const size_t k = std::min(static_cast<size_t>(std::max(count, 0)), lsd.m_vecLines.size());
    segs.reserve(k);
    for (size_t i = 0; i < k; ++i) {
        const line_raw_data& r = lsd.m_vecLines[i];
        LIINE_INFO l;
        l.ptStart = {r.nX1, r.nY1};
        l.ptEnd = {r.nX2, r.nY2};
        segs.push_back(l);
    }
    // Must run before returning, since both callers split the segments on nAngle. An image without
    // segments still returns true, which keeps "nothing found" apart from failure.
    d.CheckLineAngle(segs);
    return true;
}

// Takes the line by value, so the swap leaves the caller's segment as it was. Afterwards the start
// never lies beyond the end along the chosen axis, which RunJoin's gap formulas need.
void NormaliseAndAppend(LIINE_INFO l, bool horizontal, std::vector<LIINE_INFO>& list)
{
    if (horizontal ? l.ptEnd.x < l.ptStart.x : l.ptEnd.y < l.ptStart.y)
        std::swap(l.ptStart, l.ptEnd);
    list.push_back(l);
}

// Rows of the image scaled by scale; false when the size comes out empty.
bool ScaledRows(int w, int h, double scale, std::vector<unsigned char>& block, std::vector<unsigned char*>& rows,
                int& sw, int& sh)
{
    // Sizes are truncated: a width of 641 at 0.5 gives 320, and a width of 1 gives 0 and is
    // refused.
    sw = static_cast<int>(w * scale);
    sh = static_cast<int>(h * scale);
    if (sw < 1 || sh < 1)
        return false;
    block.assign(static_cast<size_t>(sw) * static_cast<size_t>(sh), 0);
    rows.resize(static_cast<size_t>(sh));
    // The row pointers point into block, so block must outlive rows and must not be resized while
    // they are in use.
    for (int y = 0; y < sh; ++y)
        rows[static_cast<size_t>(y)] = &block[static_cast<size_t>(y) * sw];
    return true;
}

void SortLists(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver)
{
    std::stable_sort(hor.begin(), hor.end(), CQZLineDetector::sort_hor_line);
    std::stable_sort(ver.begin(), ver.end(), CQZLineDetector::sort_ver_line);
}

void SetLengths(CQZLineDetector& d, std::vector<LIINE_INFO>& lines)
{
    for (LIINE_INFO& l : lines)
        l.nLength = d.qzgetDistance(l.ptStart, l.ptEnd);
}

} // namespace

int CQZLineDetector::qzmergeHorLineXY(std::vector<LIINE_INFO>& lines)
{
    // The limits are cut to whole pixels: with m_dScale 0.25, 12.5 becomes 12, so a gap of 12 is
    // refused.
    RunJoin(*this, lines, {true, 2, Fold::HorXY, 10, double(int(50 * m_dScale)), double(int(80 * m_dScale)), false});
    return 1;
}

int CQZLineDetector::qzmergeVerLineXY(std::vector<LIINE_INFO>& lines)
{
    RunJoin(*this, lines, {false, 2, Fold::VerXY, 10, double(int(30 * m_dScale)), double(int(60 * m_dScale)), false});
    return 1;
}

int CQZLineDetector::qzmergeHorLine(std::vector<LIINE_INFO>& lines)
{
    // With no angle comparison, only offset and gap decide. The limits keep their fraction, so
    // with m_dScale 0.25 a gap of 12 is below 12.5 and joins.
    RunJoin(*this, lines, {true, 2, Fold::None, 0, 50 * m_dScale, 100 * m_dScale, false});
    return 1;
}

int CQZLineDetector::qzmergeVerLine(std::vector<LIINE_INFO>& lines)
{
    RunJoin(*this, lines, {false, 2, Fold::None, 0, 40 * m_dScale, 100 * m_dScale, false});
    return 1;
}

int CQZLineDetector::LinkHorLine(std::vector<LIINE_INFO>& lines)
{
    // These limits are fixed pixels and do not follow m_dScale. The keep test uses the plain
    // distance, but the stored length is squared: a line from (0,0) to (200,3) gets 40009.
    RunJoin(*this, lines, {true, 4, Fold::Mod180, 4, 30, 150, true});
    return 1;
}

int CQZLineDetector::LinkVerLine(std::vector<LIINE_INFO>& lines)
{
    RunJoin(*this, lines, {false, 4, Fold::Mod180, 4, 30, 150, true});
    return 1;
}

// Near-axis LSD segments (within 14 degrees), joined by the XY passes, appended to hor and ver.
int CQZLineDetector::qzdetectLineBasedLsd(unsigned char** rows, int w, int h, std::vector<LIINE_INFO>& hor,
                                          std::vector<LIINE_INFO>& ver)
{
    std::vector<LIINE_INFO> segs;
    if (!ExtractSegments(*this, rows, w, h, segs))
        return 0;
    std::vector<LIINE_INFO> hs, vs;
    for (const LIINE_INFO& l : segs) {
        const int a = l.nAngle;
        // The three ranges cover both directions around the horizontal axis; segments between the
        // ranges, such as one at 30 degrees, are dropped.
        if (a <= 14 || (a >= 166 && a <= 194) || a >= 346)
            NormaliseAndAppend(l, true, hs);
        else if ((a >= 76 && a <= 104) || (a >= 256 && a <= 284))
            NormaliseAndAppend(l, false, vs);
    }
    // Joining runs on the local lists, so lines already in hor and ver are neither joined again
    // nor removed by the length limit.
    qzmergeHorLineXY(hs);
    qzmergeVerLineXY(vs);
    hor.insert(hor.end(), hs.begin(), hs.end());
    ver.insert(ver.end(), vs.begin(), vs.end());
    return 1;
}

// Every LSD segment as horizontal or vertical at 45 degrees, joined by the plain passes, angles recomputed.
int CQZLineDetector::qzdetectLineBasedLsd4CG(unsigned char** rows, int w, int h, std::vector<LIINE_INFO>& hor,
                                             std::vector<LIINE_INFO>& ver)
{
    std::vector<LIINE_INFO> segs;
    if (!ExtractSegments(*this, rows, w, h, segs))
        return 0;
    std::vector<LIINE_INFO> hs, vs;
    for (const LIINE_INFO& l : segs) {
        const int a = l.nAngle;
        // The diagonals themselves count as horizontal: 45 and 135 go to hs, 46 to 134 go to vs,
        // and nothing is dropped.
        const bool horizontal = a <= 45 || (a >= 135 && a <= 225) || a >= 315;
        NormaliseAndAppend(l, horizontal, horizontal ? hs : vs);
    }
    qzmergeHorLine(hs);
    qzmergeVerLine(vs);
    CheckLineAngle(hs);
    CheckLineAngle(vs);
    hor.insert(hor.end(), hs.begin(), hs.end());
    ver.insert(ver.end(), vs.begin(), vs.end());
    return 1;
}

// Frame lines of an image searched at scale: coordinates come back as v / scale + 1.5, truncated and clamped to
// the image. Always 0; the lists hold the result.
int CQZLineDetector::qzlsdFrameLine(unsigned char** rows, int w, int h, double scale, std::vector<LIINE_INFO>& hor,
                                    std::vector<LIINE_INFO>& ver)
{
    hor.clear();
    ver.clear();
    // The negated test also refuses a scale that is not a number.
    if (rows == nullptr || w < 1 || h < 1 || !(scale > 0.0))
        return 0;
    const bool unit = std::fabs(scale - 1.0) < 1e-6;
    if (unit) {
        qzdetectLineBasedLsd(rows, w, h, hor, ver);
    } else {
        std::vector<unsigned char> block;
        std::vector<unsigned char*> work;
        int sw = 0, sh = 0;
        if (!ScaledRows(w, h, scale, block, work, sw, sh))
            return 0;
        qzzoomGrayImg(rows, w, h, work.data(), scale, scale, false);
        qzdetectLineBasedLsd(work.data(), sw, sh, hor, ver);
    }
    // Sorting comes before the mapping back, so the order follows working-scale coordinates.
    SortLists(hor, ver);
    if (!unit) {
        // With scale 0.5, 100 becomes 201.5 and then 201. With scale 2 and a width of 100, 199
        // gives 99.5 + 1.5 = 101 and is held at 99.
        auto back = [&](int v, int limit) { return std::min(static_cast<int>(v / scale + 1.5), limit); };
        for (std::vector<LIINE_INFO>* list : {&hor, &ver})
            for (LIINE_INFO& l : *list) {
                l.ptStart = {back(l.ptStart.x, w - 1), back(l.ptStart.y, h - 1)};
                l.ptEnd = {back(l.ptEnd.x, w - 1), back(l.ptEnd.y, h - 1)};
            }
    }
    return 0;
}

// The general-document variant: wide split, the service's scaler, plain division when mapping back.
void CQZLineDetector::qzlsdFrameLineForCG(unsigned char** rows, int w, int h, double scale,
                                          std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver)
{
    hor.clear();
    ver.clear();
    if (rows == nullptr || w < 1 || h < 1 || !(scale > 0.0))
        return;
    const bool unit = std::fabs(scale - 1.0) < 1e-6;
    if (unit) {
        qzdetectLineBasedLsd4CG(rows, w, h, hor, ver);
    } else {
        std::vector<unsigned char> block;
        std::vector<unsigned char*> work;
        int sw = 0, sh = 0;
        if (!ScaledRows(w, h, scale, block, work, sw, sh))
            return;
        CImageScale scaler;
        scaler.ResizeImageEx(rows, w, h, 8, work.data(), static_cast<float>(scale));
        qzdetectLineBasedLsd4CG(work.data(), sw, sh, hor, ver);
    }
    SortLists(hor, ver);
    if (!unit)
        for (std::vector<LIINE_INFO>* list : {&hor, &ver})
            for (LIINE_INFO& l : *list) {
                // One factor divides x and y, so the angles found at the working scale still hold
                // apart from rounding. With scale 0.3, 100 becomes 333.
                l.ptStart = {static_cast<int>(l.ptStart.x / scale), static_cast<int>(l.ptStart.y / scale)};
                l.ptEnd = {static_cast<int>(l.ptEnd.x / scale), static_cast<int>(l.ptEnd.y / scale)};
            }
}

// LSD lines of one strip between inner and outer, clipped to the image, in image coordinates with nLength.
bool CQZLineDetector::qzDetectCardLineBaseLSDSingleEdge(CRawImage& image, tagRECT inner, tagRECT outer,
                                                        double /*scale*/, std::vector<LIINE_INFO>& out,
                                                        RegionEdgeFlag side)
{
    if (image.IsEmpty() || image.m_nBitCount != 8)
        return false;
    tagRECT strip;
    if (!GetEdgeSelectRegion(strip, inner, outer, side))
        return false;
    // Clipping must precede the crop, because the clipped left and top are also the offsets added
    // back to the lines below.
    if (!ClipToImage(strip, image.m_nWidth, image.m_nHeight))
        return false;
    CRawImage crop;
    if (!image.Crop(&crop, strip) || crop.IsEmpty())
        return false;
    std::vector<LIINE_INFO> hor, ver;
    if (!qzdetectLineBasedLsd(crop.Rows(), strip.right - strip.left, strip.bottom - strip.top, hor, ver))
        return false;
    const bool vertical = side == REGION_EDGE_LEFT || side == REGION_EDGE_RIGHT;
    // Replaces the old content of out; the earlier failure returns leave it untouched. With
    // strip.left at 40, a line at x 12 in the crop ends up at 52.
    out = vertical ? ver : hor;
    for (LIINE_INFO& l : out) {
        l.ptStart.x += strip.left;
        l.ptStart.y += strip.top;
        l.ptEnd.x += strip.left;
        l.ptEnd.y += strip.top;
    }
    // The XY joining passes do not set nLength, so it is filled in here.
    SetLengths(*this, out);
    return !out.empty();
}

int CQZLineDetector::qzDetectCardLineBaseLSDFourEdge(CRawImage& image, tagRECT /*region*/, tagRECT inner, tagRECT outer,
                                                     double scale, std::vector<LIINE_INFO>& left,
                                                     std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& right,
                                                     std::vector<LIINE_INFO>& bottom, int* found, bool allRequired)
{
    if (image.IsEmpty() || image.m_nBitCount != 8 || found == nullptr)
        return 0;
    std::vector<LIINE_INFO>* lists[4] = {&left, &top, &right, &bottom};
    const RegionEdgeFlag sides[4] = {REGION_EDGE_LEFT, REGION_EDGE_TOP, REGION_EDGE_RIGHT, REGION_EDGE_BOTTOM};
    for (int s = 0; s < 4; ++s) {
        // Clearing comes first for every side, so an early return below leaves no old lines or
        // flags behind.
        lists[s]->clear();
        found[s] = 0;
    }
    for (int s = 0; s < 4; ++s) {
        const bool any = qzDetectCardLineBaseLSDSingleEdge(image, inner, outer, scale, *lists[s], sides[s]);
        // When every side is required, the first empty one ends the search with the flags still 0,
        // though lists filled before it keep their lines. Otherwise the result is 1 even if no
        // side has lines, and found tells which do.
        if (allRequired && !any)
            return 0;
        if (!allRequired && any)
            found[s] = 1;
    }
    if (allRequired)
        for (int s = 0; s < 4; ++s)
            found[s] = 1;
    return 1;
}

bool CQZLineDetector::VsqzDetectCardLineBaseLSDSingleEdge(CRawImage& image, std::vector<LIINE_INFO>& out,
                                                          RegionEdgeFlag side)
{
    // The range test relies on the left flag being the lowest and the bottom flag the highest.
    if (image.IsEmpty() || image.m_nBitCount != 8 || side < REGION_EDGE_LEFT || side > REGION_EDGE_BOTTOM)
        return false;
    std::vector<LIINE_INFO> hor, ver;
    if (!qzdetectLineBasedLsd(image.Rows(), image.m_nWidth, image.m_nHeight, hor, ver))
        return false;
    // The whole image is searched and side only picks the orientation, so left and right give the
    // same lines, as do top and bottom.
    out = (side == REGION_EDGE_LEFT || side == REGION_EDGE_RIGHT) ? ver : hor;
    SetLengths(*this, out);
    return !out.empty();
}
