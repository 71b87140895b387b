// Further invoice frame searches: the frame from its outermost lines (SelectLinesEx), and the frame from the text
// columns that run across the layout and the lines beside them (SelectLines). Process does not use them.
#include "multidoc/CloudVAT.h"
#include "multidoc/CloudVATLines.h"

#include "ipservice/AutoLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace cardcrop;
using namespace cloudvat;
using libIPLayout::TextLineInfo;

namespace {

// Fixed size of the rectified picture in both searches; the frame is stretched to it whatever its
// own proportions are.
constexpr int kRectifiedWidth = 1280;
constexpr int kRectifiedHeight = 720;

// The searches leave their output untouched when they fail, so a record that was zeroed beforehand
// still has length 0 and counts as missing.
bool Found(const LIINE_INFO& l)
{
    return l.nLength != 0;
}

// The outermost vertical line (walking forwards or backwards) that the most horizontal lines start (or end) at.
bool FindOuterVertical(const std::vector<LIINE_INFO>& vertical, const std::vector<LIINE_INFO>& horizontal, int w, int h,
                       bool leftSide, LIINE_INFO& out)
{
    // Starting at 1 means a candidate needs at least two horizontal lines ending at it before it
    // can win.
    int best = 1;
    bool found = false;
    const int n = static_cast<int>(vertical.size());
    for (int k = 0; k < n; ++k) {
        // The walk relies on the lines being sorted by x: with five lines the left search visits
        // 0, 1, 2, 3, 4 and the right search 4, 3, 2, 1, 0.
        const LIINE_INFO& c = vertical[static_cast<size_t>(leftSide ? k : n - 1 - k)];
        if (c.nLength < h / 4)
            continue;
        int count = 0;
        // ptStart is the left end only because ReSetLines has run. Without it the left search
        // could count lines by their right ends.
        for (const LIINE_INFO& o : horizontal)
            if (o.nLength >= w / 4 && DistToLine(c, leftSide ? o.ptStart : o.ptEnd) < kNear)
                ++count;
        // The strict comparison keeps the earlier candidate on a tie, which is the one further
        // out; an inner line must collect more ends to replace it.
        if (count > best) {
            best = count;
            out = c;
            found = true;
        }
    }
    return found;
}

// The outermost horizontal line of length W / 4 .. F + 100 that two to five vertical lines start (or end) at and
// pass near one of its ends.
bool FindOuterHorizontal(const std::vector<LIINE_INFO>& horizontal, const std::vector<LIINE_INFO>& vertical, int w,
                         int h, int frameWidth, bool topSide, LIINE_INFO& out)
{
    int best = 0;
    bool found = false;
    const int n = static_cast<int>(horizontal.size());
    for (int k = 0; k < n; ++k) {
        // As with the vertical search, the outermost line comes first only if the list is already
        // sorted, here by y.
        const LIINE_INFO& c = horizontal[static_cast<size_t>(topSide ? k : n - 1 - k)];
        // SelectLinesEx passes a frameWidth of 0 when a side line is missing. The upper limit is
        // then 100, which lies below w / 4 in images 404 or more pixels wide, so there no line
        // passes.
        if (c.nLength < w / 4 || c.nLength > frameWidth + 100)
            continue;
        int count = 0;
        for (const LIINE_INFO& v : vertical) {
            // A top line is tested against the upper ends of the vertical lines and a bottom line
            // against the lower ends, which again needs the top-to-bottom order from ReSetLines.
            if (v.nLength < h / 4 || DistToLine(c, topSide ? v.ptStart : v.ptEnd) > 34)
                continue;
            // A column separator that meets the candidate near its middle is not counted, because
            // both ends of the candidate are far from it. Only verticals at the sides of the frame
            // support the line.
            if (DistToLine(v, c.ptStart) <= 34 || DistToLine(v, c.ptEnd) <= 34)
                ++count;
        }
        // The range check makes two the real minimum although best starts at 0, and a tie again
        // keeps the outer line.
        if (count >= 2 && count <= 5 && count > best) {
            best = count;
            out = c;
            found = true;
        }
    }
    return found;
}

// Interval of a line along x or y.
void Extent(const LIINE_INFO& l, bool alongX, int& lo, int& hi)
{
    // Taking minimum and maximum makes the result independent of the line's direction, which
    // matters in SelectLines, where ReSetLines is not called. Across its own direction, the
    // interval shows how far a line leans.
    const int a = alongX ? l.ptStart.x : l.ptStart.y, b = alongX ? l.ptEnd.x : l.ptEnd.y;
    lo = std::min(a, b);
    hi = std::max(a, b);
}

} // namespace

// Needs m_image, its size and m_nDirect to be set. It reorders the caller's two line lists in
// place, finds the sides first because the top and bottom searches need the width between them,
// and rectifies only a page of direction 0. Returns 1 when out holds a picture, else 0.
int CloudVAT::SelectLinesEx(CRawImage& out, libIPLayout::CAutoLayout& /*layout*/, std::vector<LIINE_INFO>& horizontal,
                            std::vector<LIINE_INFO>& vertical, tagRECT /*textRect*/)
{
    // Must come before the sorting and the searches, since both the end points and the list order
    // carry meaning from here on.
    ReSetLines(horizontal, vertical);
    std::stable_sort(vertical.begin(), vertical.end(), sort_x);
    std::stable_sort(horizontal.begin(), horizontal.end(), sort_y);
    // Zeroed so that a failed search leaves a record that Found rejects; this is why the results
    // of the top and bottom searches need no check.
    LIINE_INFO left{}, right{}, top{}, bottom{};
    const bool hasLeft = qzfindLeftVerline(horizontal, vertical, left);
    const bool hasRight = qzfindRightVerline(horizontal, vertical, right);
    // The larger of the widths at the lower and upper ends allows for perspective. With upper ends
    // at x 100 and 900 and lower ends at 80 and 930 the widths are 800 and 850, so horizontal
    // lines up to 950 long are accepted.
    const int frameWidth =
        hasLeft && hasRight ? std::max(right.ptEnd.x - left.ptEnd.x, right.ptStart.x - left.ptStart.x) : 0;
    qzfindTopHorline(horizontal, vertical, frameWidth, top);
    qzfindBottomHorline(horizontal, vertical, frameWidth, bottom);
    int c[4][2] = {};
    if (qzfindFramelineCornersEx(horizontal, vertical, left, right, top, bottom, c) == 0 || m_nDirect != 0)
        return 0;
    // Corners TL, TR, BR, BL into the rectification's TL, TR, BL, BR.
    m_image.PerspectiveTransform(&out, c[0][0], c[0][1], c[1][0], c[1][1], c[3][0], c[3][1], c[2][0], c[2][1],
                                 kRectifiedWidth, kRectifiedHeight);
    // The transform's own result is not used; an empty output picture is what signals failure.
    return out.IsEmpty() ? 0 : 1;
}

// Expects lines already directed by ReSetLines and sorted by x. On false, out keeps what the
// caller put in it.
bool CloudVAT::qzfindLeftVerline(std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical,
                                 LIINE_INFO& out)
{
    return FindOuterVertical(vertical, horizontal, m_nWidth, m_nHeight, true, out);
}

bool CloudVAT::qzfindRightVerline(std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical,
                                  LIINE_INFO& out)
{
    return FindOuterVertical(vertical, horizontal, m_nWidth, m_nHeight, false, out);
}

// Expects horizontal lines sorted by y, and a frameWidth measured between the two side lines.
bool CloudVAT::qzfindTopHorline(std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical, int frameWidth,
                                LIINE_INFO& out)
{
    return FindOuterHorizontal(horizontal, vertical, m_nWidth, m_nHeight, frameWidth, true, out);
}

bool CloudVAT::qzfindBottomHorline(std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical,
                                   int frameWidth, LIINE_INFO& out)
{
    return FindOuterHorizontal(horizontal, vertical, m_nWidth, m_nHeight, frameWidth, false, out);
}

// Prefers the crossings of all four lines; with only one complete pair it falls back to the end
// points of that pair, provided their lengths agree. On 0 the corners are left as they were.
int CloudVAT::qzfindFramelineCornersEx(std::vector<LIINE_INFO>& /*horizontal*/, std::vector<LIINE_INFO>& /*vertical*/,
                                       LIINE_INFO left, LIINE_INFO right, LIINE_INFO top, LIINE_INFO bottom,
                                       int corners[4][2])
{
    auto put = [corners](int i, tagPOINT p) {
        corners[i][0] = p.x;
        corners[i][1] = p.y;
    };
    const bool verticals = Found(left) && Found(right);
    const bool horizontals = Found(top) && Found(bottom);
    const bool verticalsMatch = verticals && std::abs(left.nLength - right.nLength) <= 99;
    // With four lines the lengths do not matter, because the corners come from crossings and not
    // from end points that may be cut short.
    if (verticals && horizontals) {
        const CCardGeometry g(SettingsFor(CardGeometryKind::kCloudVat, m_nWidth, m_nHeight));
        put(0, g.GetCrossPoint(left.ptStart, left.ptEnd, top.ptStart, top.ptEnd));
        put(1, g.GetCrossPoint(right.ptStart, right.ptEnd, top.ptStart, top.ptEnd));
        put(2, g.GetCrossPoint(right.ptStart, right.ptEnd, bottom.ptStart, bottom.ptEnd));
        put(3, g.GetCrossPoint(left.ptStart, left.ptEnd, bottom.ptStart, bottom.ptEnd));
        return 1;
    }
    // Here the end points themselves become corners, so the lengths must be close: 500 and 590 are
    // accepted, 500 and 600 are not. The order start, then end, relies on lines running top to
    // bottom.
    if (verticalsMatch) {
        put(0, left.ptStart);
        put(1, right.ptStart);
        put(2, right.ptEnd);
        put(3, left.ptEnd);
        return 1;
    }
    // Same fallback for top and bottom, with a wider tolerance of 199. The bottom line is written
    // end first to keep the corners running round the frame.
    if (horizontals && std::abs(top.nLength - bottom.nLength) <= 199) {
        put(0, top.ptStart);
        put(1, top.ptEnd);
        put(2, bottom.ptEnd);
        put(3, bottom.ptStart);
        return 1;
    }
    return 0;
}

// The results are out and the changed textRect; the return value is 0 in every case.
// GetFirstParaLine must run first, because it moves the text edges onto frame lines and sets the
// flags that decide how the second step measures the frame.
int CloudVAT::SelectLines(CRawImage& out, libIPLayout::CAutoLayout& layout, std::vector<LIINE_INFO>& horizontal,
                          std::vector<LIINE_INFO>& vertical, tagRECT& textRect)
{
    TextLines across;
    GetVerTextLine(layout.m_vecLines, across);
    // May stay zeroed: the second step reads the pair only when both flags are set, and otherwise
    // measures the text rectangle.
    PARALLEL_2LINES pair{};
    bool first = false, second = false;
    GetFirstParaLine(pair, first, second, across, horizontal, vertical, textRect);
    ExpFirstParaLine(out, pair, first, second, across, horizontal, vertical, textRect);
    return 0;
}

// The pair of frame lines beside the text columns at the two text edges across the layout: left and right
// (vertical lines) in the horizontal layout, top and bottom in the vertical one. -4 without two lines to choose.
int CloudVAT::GetFirstParaLine(PARALLEL_2LINES& pair, bool& first, bool& second, const TextLines& textLines,
                               std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical,
                               tagRECT& textRect)
{
    const bool alongX = m_bHorLayout; // the pair's lines are told apart by x in the horizontal layout
    const std::vector<LIINE_INFO>& frame = m_bHorLayout ? vertical : horizontal;
    // The text columns that stand beside a frame line.
    TextLines kept;
    for (const TextLineInfo& t : textLines) {
        const int t0 = alongX ? t.rect.left : t.rect.top, t1 = alongX ? t.rect.right : t.rect.bottom;
        for (const LIINE_INFO& l : frame) {
            int lo, hi;
            Extent(l, alongX, lo, hi);
            // The break keeps a column from being added once for each frame line near it.
            if (Gap(lo, hi, t0, t1) <= 30) {
                kept.push_back(t);
                break;
            }
        }
    }
    // Leaves before any edge or flag has changed, so the caller continues with the plain text
    // rectangle.
    if (frame.size() < 2)
        return -4;
    // These are references into the caller's rectangle, so assigning to edge below moves textRect
    // itself.
    int& lowEdge = alongX ? textRect.left : textRect.top;
    int& highEdge = alongX ? textRect.right : textRect.bottom;
    // Taken before the loop so that moving the low edge does not alter the reach for the high one.
    // Edges at 100 and 1100 give 200.
    const int reach = (highEdge - lowEdge) / 5;
    for (int side = 0; side < 2; ++side) {
        int& edge = side == 0 ? lowEdge : highEdge;
        // The column nearest the edge; its far side picks the longest frame line within 50 of it.
        const TextLineInfo* nearest = nullptr;
        // One more than the reach, so a column exactly at the reach still qualifies.
        int nearestDistance = reach + 1;
        for (const TextLineInfo& t : kept) {
            const int value = side == 0 ? (alongX ? t.rect.left : t.rect.top) : (alongX ? t.rect.right : t.rect.bottom);
            const int d = std::abs(value - edge);
            if (d <= reach && d < nearestDistance) {
                nearestDistance = d;
                nearest = &t;
            }
        }
        // Without a column near this edge, or a line near that column, the edge and its flag stay
        // as they are and the other side is still tried.
        if (nearest == nullptr)
            continue;
        const int far = side == 0 ? (alongX ? nearest->rect.left : nearest->rect.top)
                                  : (alongX ? nearest->rect.right : nearest->rect.bottom);
        const LIINE_INFO* chosen = nullptr;
        for (const LIINE_INFO& l : frame) {
            int lo, hi;
            Extent(l, alongX, lo, hi);
            // Both extremes must be close, which also limits the lean. For a column side at 120, a
            // line spanning 80 to 160 passes, but one spanning 60 to 160 fails because 60 is 60
            // away.
            if (std::abs(lo - far) <= 50 && std::abs(hi - far) <= 50 &&
                (chosen == nullptr || l.nLength > chosen->nLength))
                chosen = &l;
        }
        if (chosen == nullptr)
            continue;
        const tagPOINT m = Middle(*chosen);
        // The edge now follows the frame line instead of the text; the next step widens and
        // searches from this position.
        edge = alongX ? m.x : m.y;
        if (side == 0) {
            pair.line1 = *chosen;
            first = true;
        } else {
            pair.line2 = *chosen;
            second = true;
        }
    }
    return 0;
}

// Widens the text rectangle across the layout, snaps those two edges to the best lines near them and pairs lines
// of the other orientation for the two others; with four lines the frame is rectified to 1280 x 720 (1), else the
// rectangle is cut out and turned upright (0).
int CloudVAT::ExpFirstParaLine(CRawImage& out, PARALLEL_2LINES& pair, bool first, bool second,
                               const TextLines& /*textLines*/, std::vector<LIINE_INFO>& horizontal,
                               std::vector<LIINE_INFO>& vertical, tagRECT& textRect)
{
    const bool alongX = m_bHorLayout;
    // The size of the frame across the layout. It is fixed before the edges are widened, and the
    // margin, the pair distance and the fallback span all derive from it.
    const int d = first && second ? Separation(pair.line1, pair.line2)
                                  : (alongX ? textRect.right - textRect.left : textRect.bottom - textRect.top);
    // For d = 1000 the margin is 80 pixels on each side.
    const int margin = static_cast<int>(0.08 * d);
    const int limit = (alongX ? m_nWidth : m_nHeight) - 1;
    int& lowEdge = alongX ? textRect.left : textRect.top;
    int& highEdge = alongX ? textRect.right : textRect.bottom;
    lowEdge = std::max(0, lowEdge - margin);
    highEdge = std::min(limit, highEdge + margin);

    std::vector<LIINE_INFO>& snapLines = alongX ? vertical : horizontal;
    LIINE_INFO snapped[2] = {};
    bool snappedFound[2] = {false, false};
    for (int side = 0; side < 2; ++side) {
        int& edge = side == 0 ? lowEdge : highEdge;
        for (LIINE_INFO& l : snapLines) {
            const tagPOINT m = Middle(l);
            const int dist = std::abs((alongX ? m.x : m.y) - edge);
            l.nAux1 = dist <= margin + 1 ? l.nLength - 10 * dist : -10000;
        }
        // Ranking a copy keeps the caller's order, and the second side can rescore the lines
        // without disturbing the choice already made.
        std::vector<LIINE_INFO> ranked = snapLines;
        std::stable_sort(ranked.begin(), ranked.end(), sort_LineScore);
        if (ranked.empty() || ranked.front().nAux1 <= -10000)
            continue;
        snapped[side] = ranked.front();
        snappedFound[side] = true;
        int lo, hi;
        Extent(snapped[side], alongX, lo, hi);
        // Uses the outer extreme of a leaning line, not its middle, so that the whole line lies
        // inside the rectangle.
        edge = side == 0 ? lo : hi;
    }

    // The other two edges from a pair of the other orientation about two thirds of D apart.
    std::vector<LIINE_INFO> other = alongX ? horizontal : vertical;
    // Sorting makes line1 of every pair the upper or left one, which the edge assignment and the
    // corner roles below depend on.
    std::stable_sort(other.begin(), other.end(), alongX ? sort_y : sort_x);
    const double expected = 2.0 * d / 3.0;
    std::vector<PARALLEL_2LINES> pairs;
    for (size_t i = 0; i < other.size(); ++i) {
        for (size_t j = i + 1; j < other.size(); ++j) {
            const int sep = Separation(other[i], other[j]);
            // For d = 900 the expected distance is 600, and distances from 540 to 720 are
            // accepted.
            if (sep < 0.9 * expected || sep > 1.2 * expected)
                continue;
            // Long lines are favoured and each pixel off the expected distance costs ten: lengths
            // 800 and 780 at distance 610 instead of 600 score 1580 - 100 = 1480.
            const int score = static_cast<int>(other[i].nLength + other[j].nLength - 10 * std::fabs(sep - expected));
            pairs.push_back(PARALLEL_2LINES{other[i], other[j], score});
        }
    }
    std::stable_sort(pairs.begin(), pairs.end(), sort_Para_Score);
    int& otherLow = alongX ? textRect.top : textRect.left;
    int& otherHigh = alongX ? textRect.bottom : textRect.right;
    const int span = static_cast<int>(expected);
    const bool paired = !pairs.empty();
    if (paired) {
        int lo, hi;
        Extent(pairs.front().line1, !alongX, lo, hi);
        otherLow = lo;
        Extent(pairs.front().line2, !alongX, lo, hi);
        otherHigh = hi;
    } else if (!m_bHorLayout) {
        // Without a pair, one edge is kept and the opposite one is placed span away; the direction
        // tells which is kept. Directions that do not fit the layout leave the rectangle alone.
        if (m_nDirect == 3)
            textRect.left = std::max(0, textRect.right - span);
        else if (m_nDirect == 1)
            textRect.right = std::min(textRect.left + span, m_nWidth - 1);
    } else {
        // Direction 0 keeps the bottom edge, so a bottom of 900 and a span of 600 put the top at
        // 300; direction 2 keeps the top edge instead.
        if (m_nDirect == 0)
            textRect.top = std::max(0, textRect.bottom - span);
        else if (m_nDirect == 2)
            textRect.bottom = std::min(textRect.top + span, m_nHeight - 1);
    }

    // Rectifying needs all four lines. If one is missing, the rectangle with whatever edges were
    // adjusted is cut out instead.
    if (paired && snappedFound[0] && snappedFound[1]) {
        // The snapped lines are left and right in the horizontal layout but top and bottom in the
        // vertical one; the pair fills the other two roles.
        const LIINE_INFO& l = alongX ? snapped[0] : pairs.front().line1;
        const LIINE_INFO& r = alongX ? snapped[1] : pairs.front().line2;
        const LIINE_INFO& t = alongX ? pairs.front().line1 : snapped[0];
        const LIINE_INFO& b = alongX ? pairs.front().line2 : snapped[1];
        int c[4][2];
        GetCorners(l, r, t, b, c);
        // Row by direction: which image corner is the page's top-left, top-right, bottom-left and
        // bottom-right, with corners numbered in the order GetCorners writes them. For direction 1
        // the row 2, 0, 3, 1 takes the image's bottom-left as the page's top-left, a clockwise
        // quarter turn.
        static constexpr int kOrder[4][4] = {{0, 1, 2, 3}, {2, 0, 3, 1}, {3, 2, 1, 0}, {1, 3, 0, 2}};
        // A direction outside 0 to 3 is treated as 0 so that the table is not read out of bounds.
        const int* o = kOrder[m_nDirect >= 0 && m_nDirect <= 3 ? m_nDirect : 0];
        m_image.PerspectiveTransform(&out, c[o[0]][0], c[o[0]][1], c[o[1]][0], c[o[1]][1], c[o[2]][0], c[o[2]][1],
                                     c[o[3]][0], c[o[3]][1], kRectifiedWidth, kRectifiedHeight);
        return 1;
    }
    // Clipping works on a copy, so the caller's textRect keeps the edges found above.
    tagRECT cut = textRect;
    out.Unload();
    // The order of the conditions matters: cropping needs a clipped rectangle, and turning needs a
    // cropped picture and a direction other than 0.
    if (ClipToImage(cut, m_image.m_nWidth, m_image.m_nHeight) && m_image.Crop(&out, cut) != 0 && m_nDirect != 0)
        out.Rotate(nullptr, static_cast<unsigned long>(m_nDirect), 0.0);
    return 0;
}

// With both lines of the first pair, a line whose length matches the frame extent expected from their separation
// (15 / 32 of it) sets the text rectangle's extent along it.
void CloudVAT::GetSecondParaLine(PARALLEL_2LINES& first, PARALLEL_2LINES& /*second*/, bool& firstFound,
                                 bool& secondFound, const TextLines& /*textLines*/,
                                 std::vector<LIINE_INFO>& /*horizontal*/, std::vector<LIINE_INFO>& /*vertical*/,
                                 tagRECT& textRect)
{
    if (!firstFound || !secondFound)
        return;
    // A separation of 960 gives an expected length of 450.
    const int e = static_cast<int>(Separation(first.line1, first.line2) * 15 * 0.03125);
    // Guards the divisions below against zero.
    if (e <= 0)
        return;
    const double r1 = std::abs(first.line1.nLength - e) / static_cast<double>(e);
    const double r2 = std::abs(first.line2.nLength - e) / static_cast<double>(e);
    // The better of the two lines must be within a tenth of the expected length: for 450, a line
    // of 480 is off by 0.067 and accepted, one of 500 by 0.11 and refused.
    if (std::min(r1, r2) > 0.1)
        return;
    const LIINE_INFO& line = r1 <= r2 ? first.line1 : first.line2;
    int lo, hi;
    // The pair's lines are vertical in the horizontal layout, so their extent is read along y and
    // sets top and bottom; in the vertical layout it sets left and right.
    if (m_bHorLayout) {
        Extent(line, false, lo, hi);
        textRect.top = lo;
        textRect.bottom = hi;
    } else {
        Extent(line, true, lo, hi);
        textRect.left = lo;
        textRect.right = hi;
    }
}
