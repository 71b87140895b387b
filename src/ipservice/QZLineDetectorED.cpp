// Edge Drawing lines of whole images and of side bands, with the pairwise joining of continuing pieces.
#include "ipservice/EdgeDrawing.h"
#include "ipservice/QZLineDetector.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Finds straight lines by Edge Drawing, either over a whole image or inside one band per card
// side, and hands them back as LIINE_INFO lists. The whole-image calls share one helper and then
// pass both lists through CheckLineAngle. The band call keeps the lines near an axis and joins the
// broken pieces: a sort along the axis, a pairwise test, then a merge that grows the current line.
// The card detectors run the band call for left, top, right and bottom in that order and stop at
// the first side without a line. Joining compares stored lengths with gaps, so nLength has to
// match the end points beforehand.
LIINE_INFO FromEdgeLine(CQZLineDetector& d, const LINE_INFO& e)
{
    LIINE_INFO l;
    l.ptStart = e.ptStart;
    l.ptEnd = e.ptEnd;
    l.nAngle = e.nAngle;
    l.nLength = d.qzgetDistance(l.ptStart, l.ptEnd);
    return l;
}

// Whole-image Edge Drawing run into hor and ver; false for an empty image (lists untouched).
bool WholeImage(CQZLineDetector& d, CRawImage& image, double scale, int grad, int minChain,
                std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver)
{
    if (image.IsEmpty() || image.m_nWidth < 1 || image.m_nHeight < 1)
        return false;
    hor.clear();
    ver.clear();
    CEdgeDrawing ed;
    tagRECT r;
    // The rectangle holds the last column and row, not the size: a 640 x 480 image gives right 639
    // and bottom 479.
    r.right = image.m_nWidth - 1;
    r.bottom = image.m_nHeight - 1;
    ed.EdgeDrawing(image, r, static_cast<float>(scale), grad, minChain);
    std::vector<LINE_INFO> eh, ev;
    ed.GetLine(eh, ev);
    for (const LINE_INFO& e : eh)
        hor.push_back(FromEdgeLine(d, e));
    for (const LINE_INFO& e : ev)
        ver.push_back(FromEdgeLine(d, e));
    return true;
}

// Difference of two angles as lines, folded below 45 degrees of each other.
int LineAngleDiff(int a, int b)
{
    int d = std::abs(a - b);
    // Directions that differ by about half a turn are the same line: 178 and 1 differ by 177,
    // which folds to 3. Differences near a right angle stay large (90 stays 90), so they still
    // fail a small limit.
    if (d > 45)
        d = std::abs(d - 180);
    return d;
}

} // namespace

// Returns 1 for any non-empty image, even when no line was found, so a caller has to look at the
// lists themselves.
int CQZLineDetector::qzDetectLinesBaseED4ID(CRawImage& image, double scale, int gradThreshold, int minChain,
                                            std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver)
{
    if (!WholeImage(*this, image, scale, gradThreshold, minChain, hor, ver))
        return 0;
    CheckLineAngle(hor);
    CheckLineAngle(ver);
    return 1;
}

// Unlike qzDetectLinesBaseED4ID, finding no line at all also gives 0. The lists are then empty,
// whereas an empty image leaves their former contents in place.
int CQZLineDetector::qzDetectLinesBaseEDNew(CRawImage& image, double scale, int gradThreshold, int minChain,
                                            std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver)
{
    if (!WholeImage(*this, image, scale, gradThreshold, minChain, hor, ver) || (hor.empty() && ver.empty()))
        return 0;
    CheckLineAngle(hor);
    CheckLineAngle(ver);
    return 1;
}

// Lines of one side rectangle within 15 degrees of an axis, joined.
bool CQZLineDetector::qzDetectSingleEdgeBaseED(CRawImage& image, tagRECT rect, double scale, int gradThreshold,
                                               int minChain, std::vector<LIINE_INFO>& out, bool horizontal)
{
    if (image.IsEmpty())
        return false;
    out.clear();
    CEdgeDrawing ed;
    ed.EdgeDrawingEX(image, rect, static_cast<float>(scale), gradThreshold, minChain, horizontal);
    std::vector<LINE_INFO> eh, ev;
    ed.GetLine(eh, ev);
    for (const LINE_INFO& e : horizontal ? eh : ev) {
        const int a = e.nAngle;
        // Whole degrees up to 15 from 0, 90, 180, 270 or 360 pass: 15 and 75 are kept, 16 and 74
        // dropped.
        const bool off =
            (a >= 16 && a <= 74) || (a >= 106 && a <= 164) || (a >= 196 && a <= 254) || (a >= 286 && a <= 344);
        if (!off)
            out.push_back(FromEdgeLine(*this, e));
    }
    // Passing out twice is fine because the merge works on just the one list that horizontal
    // selects, and replaces it in place.
    qzMergeLineWithAngle(out, out, horizontal);
    return !out.empty();
}

// Sorted along the axis, each unconsumed line absorbs every later line that continues it.
void CQZLineDetector::qzMergeLineWithAngle(std::vector<LIINE_INFO>& hor, std::vector<LIINE_INFO>& ver, bool horizontal)
{
    std::vector<LIINE_INFO>& list = horizontal ? hor : ver;
    if (list.empty())
        return;
    // A merge never moves the current line's start along the axis, so the earliest piece has to
    // come first. The stable sort keeps pieces with equal starts in their found order.
    std::stable_sort(list.begin(), list.end(), [horizontal](const LIINE_INFO& a, const LIINE_INFO& b) {
        return horizontal ? a.ptStart.x < b.ptStart.x : a.ptStart.y < b.ptStart.y;
    });
    std::vector<char> consumed(list.size(), 0);
    std::vector<LIINE_INFO> out;
    for (size_t i = 0; i < list.size(); ++i) {
        if (consumed[i])
            continue;
        LIINE_INFO cur = list[i];
        // The current line grows during this pass, so later pieces are tested against its new end
        // and length. Level pieces at x 0-100, 110-200 and 205-300 on one row become 0-200, then
        // 0-300.
        for (size_t j = i + 1; j < list.size(); ++j) {
            if (consumed[j] || !qzIsMerge(list[j], cur, horizontal))
                continue;
            qzMergeTwoLine(cur, list[j], horizontal);
            consumed[j] = 1;
        }
        out.push_back(cur);
    }
    for (LIINE_INFO& l : out)
        l.nLength = qzgetDistance(l.ptStart, l.ptEnd);
    list.swap(out);
}

// Whether a (the later line) continues b: parallel within 2 degrees, within 20 px across, and overlapping or with
// a gap no longer than the shorter (horizontal) or the longer (vertical) of the two.
bool CQZLineDetector::qzIsMerge(LIINE_INFO& a, LIINE_INFO& b, bool horizontal)
{
    int d = 0;
    if (horizontal) {
        // Folding brings angles just below 360 next to 0: 359 becomes 1 and differs from 0 by 1,
        // where the unfolded pair would give 179.
        const int fa = a.nAngle > 180 ? 360 - a.nAngle : a.nAngle;
        const int fb = b.nAngle > 180 ? 360 - b.nAngle : b.nAngle;
        d = LineAngleDiff(fa, fb);
    } else {
        d = LineAngleDiff(a.nAngle, b.nAngle);
    }
    if (d > 2)
        return false;
    auto across = [horizontal](const tagPOINT& p) { return horizontal ? p.y : p.x; };
    auto along = [horizontal](const tagPOINT& p) { return horizontal ? p.x : p.y; };
    // Measured from a's smaller across coordinate to b's larger one: a at y 100 to 104 and b at y
    // 96 to 98 give 2.
    if (std::abs(std::min(across(a.ptStart), across(a.ptEnd)) - std::max(across(b.ptStart), across(b.ptEnd))) > 20)
        return false;
    int gap = 0;
    // After the sort in qzMergeLineWithAngle a starts no earlier than b, so that caller takes the
    // else branch.
    if (along(a.ptStart) < along(b.ptStart)) {
        if (along(a.ptEnd) > along(b.ptStart))
            return true;
        gap = qzgetDistance(a.ptEnd, b.ptStart);
    } else {
        if (along(b.ptEnd) > along(a.ptStart))
            return true;
        gap = qzgetDistance(b.ptEnd, a.ptStart);
    }
    // With lengths 30 and 100, a level pair may be 30 px apart and an upright pair 100.
    return gap <= (horizontal ? std::min(a.nLength, b.nLength) : std::max(a.nLength, b.nLength));
}

// b merged into a. The merged line keeps a's start along the axis, follows the longer piece's direction moved onto
// a's middle, and ends at the farther of the two ends.
void CQZLineDetector::qzMergeTwoLine(LIINE_INFO& a, LIINE_INFO& b, bool horizontal)
{
    if (horizontal) {
        // Taken before a's ends change. With a at y 100 and 104 and b at y 108 and 110, the
        // middles are 102 and 109, the shift is -7, and b's end lands at y 103.
        const int shift = (a.ptStart.y + a.ptEnd.y) / 2 - (b.ptStart.y + b.ptEnd.y) / 2;
        // A piece that ends no farther than a leaves a unchanged, yet the caller still marks it
        // consumed, so it disappears into a.
        if (b.ptEnd.x > a.ptEnd.x) {
            if (a.nLength <= b.nLength) {
                a.ptStart.y = b.ptStart.y + shift;
                a.nAngle = b.nAngle;
            }
            a.ptEnd = {b.ptEnd.x, b.ptEnd.y + shift};
        }
    } else {
        const int shift = (a.ptStart.x + a.ptEnd.x) / 2 - (b.ptStart.x + b.ptEnd.x) / 2;
        if (b.ptEnd.y > a.ptEnd.y) {
            if (a.nLength <= b.nLength) {
                a.ptStart.x = b.ptStart.x + shift;
                a.nAngle = b.nAngle;
            }
            a.ptEnd = {b.ptEnd.x + shift, b.ptEnd.y};
        }
    }
    // The next qzIsMerge of the same pass weighs its gap against this length.
    a.nLength = qzgetDistance(a.ptStart, a.ptEnd);
}

int CQZLineDetector::qzDetectCardLineBaseED(CRawImage& image, tagRECT /*region*/, tagRECT inner, tagRECT outer,
                                            double scale, std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top,
                                            std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& bottom, int* found)
{
    if (image.IsEmpty() || image.m_nBitCount != 8 || found == nullptr)
        return 0;
    std::vector<LIINE_INFO>* lists[4] = {&left, &top, &right, &bottom};
    const RegionEdgeFlag sides[4] = {REGION_EDGE_LEFT, REGION_EDGE_TOP, REGION_EDGE_RIGHT, REGION_EDGE_BOTTOM};
    // Clearing all four sides first means an early stop leaves no stale results: if the right side
    // has no line, found reads 1, 1, 0, 0 and the bottom list is empty.
    for (int s = 0; s < 4; ++s) {
        lists[s]->clear();
        found[s] = 0;
    }
    for (int s = 0; s < 4; ++s) {
        tagRECT strip;
        GetEdgeSelectRegion(strip, inner, outer, sides[s]);
        if (!qzDetectSingleEdgeBaseED(image, strip, scale, 15, 20, *lists[s], s == 1 || s == 3))
            return 0;
        found[s] = 1;
    }
    return 1;
}

int CQZLineDetector::qzDetectCardLineBaseED(unsigned char** rows, int w, int h, tagRECT region, double scale,
                                            std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top,
                                            std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& bottom, int* found)
{
    std::vector<LIINE_INFO>* lists[4] = {&left, &top, &right, &bottom};
    const int sides[4] = {REGION_EDGE_LEFT, REGION_EDGE_TOP, REGION_EDGE_RIGHT, REGION_EDGE_BOTTOM};
    // Cleared before the input is checked, so rows that cannot be converted leave empty lists,
    // while found is not written in that case.
    for (std::vector<LIINE_INFO>* l : lists)
        l->clear();
    CRawImage image;
    if (found == nullptr || !ipservice::GreyFromRows(rows, w, h, image))
        return 0;
    for (int s = 0; s < 4; ++s)
        found[s] = 0;
    for (int s = 0; s < 4; ++s) {
        tagRECT band;
        if (!qzSetHandleRegion(band, region, w, h, m_nXYOffScale, sides[s]))
            return 0;
        if (!qzDetectSingleEdgeBaseED(image, band, scale, 15, 20, *lists[s], s == 1 || s == 3))
            return 0;
        found[s] = 1;
    }
    return 1;
}
