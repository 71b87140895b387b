// Straight-border outline and rectangle candidates: four-line outlines from far-apart line pairs, scored by
// brightness, line support, text coverage and corner overshoot; then axis-aligned rectangles from the lines around
// the text, from line pairs and trios, and from the outermost lines, ranked by brightness and size.
#include "cardcrop/AutoCrop.h"
#include "cardcrop/AutoCropRects.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

using autocrop::ShiftMidX;
using autocrop::ShiftMidY;

namespace {

// Index pairs (i < j) whose middles lie far enough apart along the axis.
template <class Mid, class Accept>
std::vector<std::pair<size_t, size_t>> Pairs(const std::vector<LIINE_INFO>& lines, Mid mid, Accept accept)
{
    // The distance is signed, later middle minus earlier one, so a pair stored in descending order
    // gives a negative value and fails the positive thresholds used here. Callers therefore sort
    // by position first. Pairs come out ordered by i, then j.
    std::vector<std::pair<size_t, size_t>> out;
    for (size_t i = 0; i < lines.size(); ++i)
        for (size_t j = i + 1; j < lines.size(); ++j)
            if (accept(static_cast<float>(mid(lines[j]) - mid(lines[i]))))
                out.emplace_back(i, j);
    return out;
}

} // namespace

// Outlines of two vertical and two horizontal lines at least 600 s apart that close into a card-sized shape.
bool CAutoCrop::ProdSelectByLinesEx(std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical,
                                    std::vector<FOUR_LIINES>& outlines)
{
    outlines.clear();
    if (horizontal.size() < 2 || vertical.size() < 2)
        return false;
    // Sorting comes before pairing because Pairs needs ascending positions and returns indices
    // into these vectors; reordering them afterwards would make the indices name other lines. The
    // caller's vectors stay reordered.
    std::stable_sort(horizontal.begin(), horizontal.end(), sort_by_Ly);
    std::stable_sort(vertical.begin(), vertical.end(), sort_by_Lx);
    // The threshold follows the image scale: at a scale of 0.5 the two middles must be at least
    // 300 apart.
    const float far = 600.0f * m_fProdScale;
    const auto farEnough = [far](float d) { return d >= far; };
    const auto vPairs = Pairs(vertical, ShiftMidX, farEnough);
    if (vPairs.empty())
        return false;
    const auto hPairs = Pairs(horizontal, ShiftMidY, farEnough);
    if (hPairs.empty())
        return false;
    for (const auto& hp : hPairs)
        for (const auto& vp : vPairs) {
            // Slots are filled as left, right, top, bottom, since the first index of a pair has
            // the smaller middle. Keep this order, because Check4LinesValid hands the outline on
            // to CheckClosedRect as it stands.
            FOUR_LIINES o;
            o.lines[0] = vertical[vp.first];
            o.lines[1] = vertical[vp.second];
            o.lines[2] = horizontal[hp.first];
            o.lines[3] = horizontal[hp.second];
            // The check also fills in corners, bounding box, length sum and perimeter, which
            // ProdGetBestRectEx reads later, so the outline is copied into the list after it has
            // run.
            if (Check4LinesValid(o))
                outlines.push_back(o);
        }
    return !outlines.empty();
}

// Closed, opposite sides within 10 % of each other, and a bounding box of card size.
bool CAutoCrop::Check4LinesValid(FOUR_LIINES& outline)
{
    const cardcrop::CCardGeometry geometry(
        cardcrop::SettingsFor(cardcrop::CardGeometryKind::kAutoCrop, m_nImgWidth, m_nImgHeight));
    // CheckClosedRect delivers the four corners here; all side lengths below are measured between
    // these corners, not along the detected lines.
    FOUR_POINTS c{};
    if (!geometry.CheckClosedRect(outline, c))
        return false;
    const int left = cardcrop::qzgetDistance(c.ptLT, c.ptLB);
    const int right = cardcrop::qzgetDistance(c.ptRT, c.ptRB);
    const int top = cardcrop::qzgetDistance(c.ptLT, c.ptRT);
    const int bottom = cardcrop::qzgetDistance(c.ptLB, c.ptRB);
    const auto similar = [](int a, int b) {
        // A side of zero length fails here, which also keeps the division below from dividing by
        // zero.
        if (std::min(a, b) <= 0)
            return false;
        // Sides of 500 and 550 give exactly 1.1 and pass; 500 and 551 give 1.102 and fail.
        return static_cast<float>(static_cast<double>(std::max(a, b)) / std::min(a, b)) <= 1.1f;
    };
    if (!similar(left, right) || !similar(top, bottom))
        return false;
    // The sum is reset before adding because it is a running total. ProdGetBestRectEx divides it
    // by the perimeter to see how much of the border is backed by detected lines.
    outline.nLineLenSum = 0;
    for (const LIINE_INFO& l : outline.lines)
        outline.nLineLenSum += l.nLength;
    outline.nPerimeter = left + right + top + bottom;
    c.bLandscape = top >= left ? 1 : 0;
    outline.corners = c;
    // Each side takes the outer of its two corners, so a slightly tilted outline is enclosed
    // completely. With left corners at x = 40 and x = 52, the box starts at 40.
    outline.rcBound = tagRECT{std::min(c.ptLT.x, c.ptLB.x), std::min(c.ptLT.y, c.ptRT.y), std::max(c.ptRT.x, c.ptRB.x),
                              std::max(c.ptLB.y, c.ptRB.y)};
    // By now the outline has been filled in even if this last test fails; ProdSelectByLinesEx
    // drops it in that case.
    return ProdCheckRcValidEx(outline.rcBound);
}

// The best-scored outline covering at least half of the text's character centres; its corners become the result.
bool CAutoCrop::ProdGetBestRectEx(tagRECT& rect, CRawImage& grey, std::vector<FOUR_LIINES>& outlines,
                                  const ProdIntegral& table, const std::vector<TextLineInfo>& layout)
{
    (void)grey;
    if (outlines.empty())
        return false;
    std::vector<tagPOINT> points;
    for (const TextLineInfo& line : layout) {
        std::vector<tagPOINT> centres;
        cardcrop::RECT2XYPoint(line.chars, centres);
        points.insert(points.end(), centres.begin(), centres.end());
    }
    // Fewer than six characters are too few to judge coverage. The test also guarantees a non-zero
    // divisor for the share computed in the loop.
    if (points.size() < 6)
        return false;
    bool scored = false;
    for (FOUR_LIINES& o : outlines) {
        // Outlines skipped below keep this mark, which is meant to sink them behind the scored
        // ones when the list is sorted.
        o.fScore = -100.0f;
        const tagRECT& r = o.rcBound;
        if (Height(r) <= 0 || Width(r) <= 0 || o.nPerimeter <= 0)
            continue;
        const int n = cardcrop::GetNumOfInRect(o, points);
        const float f = static_cast<float>(static_cast<double>(n) / static_cast<double>(points.size()));
        // Exactly half is enough: with 6 centres, 3 inside pass and 2 do not.
        if (f < 0.5f)
            continue;
        // The sides are converted to float before multiplying, so the product cannot overflow an
        // int.
        const float area = static_cast<float>(Height(r)) * static_cast<float>(Width(r));
        // The mean grey value of the box is scaled to at most 20 points for 8-bit brightness; a
        // mean of 204 gives 16.
        const float brightness =
            static_cast<float>(table.Box(r.left, r.top, r.right, r.bottom)) / area / 255.0f * 20.0f;
        const double lineTerm = static_cast<double>(o.nLineLenSum) / o.nPerimeter * 50.0;
        const float textTerm = f * 50.0f;
        const double overshoot = o.nMaxOvershoot / 45.0 * 20.0;
        // Worked example: mean grey 204 gives 16, line length 2400 on a perimeter of 3000 gives
        // 40, all text inside gives 50, and an overshoot of 9 costs 4, for a total of 102.
        o.fScore = static_cast<float>(static_cast<double>(brightness) + lineTerm + textTerm - overshoot);
        scored = true;
    }
    // Without a single scored outline, rect and the corner members keep their former values.
    if (!scored)
        return false;
    // The front element is taken as the winner, so sort_score must put the highest score first.
    // The stable sort leaves equal scores in the order in which the pairs were built.
    std::stable_sort(outlines.begin(), outlines.end(), sort_score);
    rect = outlines.front().rcBound;
    // The flag and the corners are set together and on success alone. rect carries just the
    // upright bounding box, while the possibly tilted shape is in m_nProdCorner.
    m_bProdQuadCorner = true;
    m_nProdCorner = outlines.front().corners;
    return true;
}

// Axis-aligned rectangles: around the text first, then pairs and trios of lines, then the outermost lines.
bool CAutoCrop::ProdSelectRect(CRawImage& grey, CRawImage& binary, const ProdIntegral& table,
                               std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical,
                               const std::vector<TextLineInfo>& layout, tagRECT textRect, bool horizontalText,
                               bool textFound, tagRECT& rect)
{
    (void)binary;
    (void)layout;
    std::vector<tagRECT> candidates;
    if (textFound) {
        ProdSelectLineFirst(textRect, horizontal, vertical, candidates, horizontalText);
        // ProdSelectLineFirst adds at most one rectangle. One that it accepted through the licence
        // test may fail here, but it remains the sole candidate, bypasses both fallbacks and is
        // returned by ProdGetBestRect at the end.
        if (candidates.size() == 1 && ProdCheckRcValidEx(candidates.front())) {
            rect = candidates.front();
            return true;
        }
    }
    if (candidates.empty())
        ProdSelectByLines(horizontal, vertical, candidates);
    if (candidates.empty()) {
        tagRECT last{};
        // The outermost lines are a last resort, so passing either of the two size checks is
        // enough.
        if (ProdLastRect(horizontal, vertical, last) &&
            (ProdCheckRcValidEx(last) || ProdCheckRcValid(last, horizontalText)))
            candidates.push_back(last);
    }
    if (candidates.empty())
        return false;
    ProdGetBestRect(rect, grey, candidates, table);
    return true;
}

// The best-supported line just outside each side of the text rectangle; three or four sides make a rectangle.
bool CAutoCrop::ProdSelectLineFirst(tagRECT textRect, std::vector<LIINE_INFO>& horizontal,
                                    std::vector<LIINE_INFO>& vertical, std::vector<tagRECT>& candidates,
                                    bool& horizontalText)
{
    const int L = textRect.left, T = textRect.top, R = textRect.right, B = textRect.bottom;
    const int Tw = R - L, Th = B - T;
    // Text under 21 pixels in either direction gives no reliable anchor; candidates is left as it
    // was.
    if (R <= L || B <= T || Tw < 21 || Th < 21)
        return false;
    struct Pick
    {
        const LIINE_INFO* line = nullptr;
        // The start value also sets a reach limit: a line with span 500 lying 3500 away scores
        // exactly -10000 and is not taken.
        int score = -10000;
        // The line is kept by value because horizontal is sorted again while picks are in use.
        // After that sort the pointer of the bottom pick may refer to a different line and serves
        // just as a "found" flag.
        LIINE_INFO copy{};
    };
    const auto offer = [](Pick& p, const LIINE_INFO& l, int score) {
        // The strict comparison lets the earlier line win on equal scores.
        if (score > p.score) {
            p.score = score;
            p.line = &l;
            p.copy = l;
        }
    };
    Pick left, right, top, bottom;
    for (const LIINE_INFO& l : vertical) {
        const int y1 = l.ptStart.y, y2 = l.ptEnd.y;
        // One end must be at or below the text's top and one at or above its bottom, so a line
        // running past the text on both sides counts as well.
        const bool overlaps = (y1 >= T || y2 >= T) && (y1 <= B || y2 <= B);
        const int span = std::abs(y1 - y2);
        if (!overlaps || span < 0.5 * Th)
            continue;
        const int m = ShiftMidX(l);
        // Each pixel of distance from the text costs as much as three pixels of length: span 600
        // at distance 40 scores 480 and beats span 500 at distance 10, which scores 470. A line
        // whose middle is between L and R is offered to neither side.
        if (m <= L)
            offer(left, l, span - 3 * std::abs(m - L));
        if (m >= R)
            offer(right, l, span - 3 * std::abs(m - R));
    }
    // One walk over the level lines for the bottom (counting lines at or below B - 10) or the top (at or above
    // T + 10); it stops at a counting line wider than the text once a side line is chosen.
    const auto walk = [&](Pick& p, bool bottomSide) {
        for (const LIINE_INFO& l : horizontal) {
            const int x1 = l.ptStart.x, x2 = l.ptEnd.x;
            const bool overlaps = (x1 >= L || x2 >= L) && (x1 <= R || x2 <= R);
            const int span = std::abs(x1 - x2);
            const int m = ShiftMidY(l);
            // The 10 pixel tolerance admits a border that cuts slightly into the text box; the
            // distance penalty applies on both sides of the edge.
            const bool placed = bottomSide ? m >= B - 10 : m <= T + 10;
            if (!overlaps || span < 0.5 * Tw || !placed)
                continue;
            offer(p, l, span - 3 * std::abs(m - (bottomSide ? B : T)));
            if (p.line != nullptr && span > Tw)
                break;
        }
    };
    // Because the walk can stop early, its result depends on the order of the lines. The bottom is
    // searched in the order the caller supplied, the top after sorting by sort_by_LyMax, so these
    // three statements must stay in sequence.
    walk(bottom, true);
    std::stable_sort(horizontal.begin(), horizontal.end(), sort_by_LyMax);
    walk(top, false);

    const int sides = (left.line ? 1 : 0) + (right.line ? 1 : 0) + (top.line ? 1 : 0) + (bottom.line ? 1 : 0);
    if (sides < 3)
        return false;
    tagRECT rect{};
    // With three sides found, the fourth comes from the box around the end points of those three
    // lines. If there is no right line, for example, the right edge is the largest x reached by
    // the top, bottom and left lines.
    if (sides == 3) {
        std::vector<LIINE_INFO> hs, vs;
        if (top.line)
            hs.push_back(top.copy);
        if (bottom.line)
            hs.push_back(bottom.copy);
        if (left.line)
            vs.push_back(left.copy);
        if (right.line)
            vs.push_back(right.copy);
        if (!ProdCalcAllLineRect(tagRECT{0, 0, m_nImgWidth - 1, m_nImgHeight - 1}, hs, vs, rect))
            return false;
    }
    // Sides that were found override the box, each with the outer end of its line so that a
    // slanted border stays inside. With four sides this fills the whole rectangle.
    if (left.line)
        rect.left = std::min(left.copy.ptStart.x, left.copy.ptEnd.x);
    if (top.line)
        rect.top = std::min(top.copy.ptStart.y, top.copy.ptEnd.y);
    if (right.line)
        rect.right = std::max(right.copy.ptStart.x, right.copy.ptEnd.x);
    if (bottom.line)
        rect.bottom = std::max(bottom.copy.ptStart.y, bottom.copy.ptEnd.y);
    // ProdCheckRcValid is mandatory; a rectangle failing the Ex check can still get through if
    // ruled lines across the text mark it as a table.
    if (ProdCheckRcValid(rect, horizontalText) &&
        (ProdCheckRcValidEx(rect) || ProdCheckIsVehicleLicense(textRect, horizontal, vertical, rect, horizontalText))) {
        candidates.push_back(rect);
        return true;
    }
    return false;
}

// A ruled table (a vehicle licence) draws more than two lines across its text in the reading direction.
bool CAutoCrop::ProdCheckIsVehicleLicense(tagRECT textRect, std::vector<LIINE_INFO>& horizontal,
                                          std::vector<LIINE_INFO>& vertical, tagRECT& rect, bool& horizontalText)
{
    const int w = Width(rect), h = Height(rect);
    // The longer side must run in the reading direction: 900 by 600 goes on with horizontal text
    // and is refused with vertical text. A square passes either way.
    if ((w > h && !horizontalText) || (h > w && horizontalText))
        return false;
    int count = 0;
    for (const LIINE_INFO& l : horizontalText ? horizontal : vertical) {
        const int mx = ShiftMidX(l), my = ShiftMidY(l);
        if (textRect.left < mx && mx < textRect.right && textRect.top < my && my < textRect.bottom)
            ++count;
    }
    return count > 2;
}

// Rectangles from line pairs at card-like distances, then from a pair and a crossing line meeting at its ends.
void CAutoCrop::ProdSelectByLines(std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical,
                                  std::vector<tagRECT>& candidates)
{
    if (horizontal.empty() || vertical.empty())
        return;
    std::stable_sort(horizontal.begin(), horizontal.end(), sort_by_Ly);
    std::stable_sort(vertical.begin(), vertical.end(), sort_by_Lx);
    const float s = m_fProdScale;
    // Distances from 960 to 1050 are left out on purpose of the condition, and all limits are
    // exclusive. At scale 1, 800 and 1100 pass while 1000 fails.
    const auto cardDistance = [s](float d) { return (730.0f * s < d && d < 960.0f * s) || d > 1050.0f * s; };
    const auto vPairs = Pairs(vertical, ShiftMidX, cardDistance);
    const auto hPairs = Pairs(horizontal, ShiftMidY, cardDistance);
    if (!vPairs.empty() && !hPairs.empty())
        for (const auto& hp : hPairs)
            for (const auto& vp : vPairs) {
                const LIINE_INFO &h1 = horizontal[hp.first], &h2 = horizontal[hp.second];
                const LIINE_INFO &v1 = vertical[vp.first], &v2 = vertical[vp.second];
                // The edges run through the line middles. The test below then requires each line's
                // middle to lie within the span of the crossing pair, which rejects lines that
                // belong to something off to the side.
                const tagRECT r{ShiftMidX(v1), ShiftMidY(h1), ShiftMidX(v2), ShiftMidY(h2)};
                const auto inY = [&r](int y) { return y >= r.top && y <= r.bottom; };
                const auto inX = [&r](int x) { return x >= r.left && x <= r.right; };
                if (inY(ShiftMidY(v1)) && inY(ShiftMidY(v2)) && inX(ShiftMidX(h1)) && inX(ShiftMidX(h2)) &&
                    ProdCheckRcValidEx(r))
                    candidates.push_back(r);
            }
    // One kind of pair is enough to go on, since the trio loops need a pair in one direction and a
    // single line in the other.
    if (vPairs.empty() && hPairs.empty())
        return;
    // With 11 or more rectangles from full pairs, the trios are not tried.
    if (candidates.size() >= 11)
        return;
    const tagRECT bounds{0, 0, m_nImgWidth - 1, m_nImgHeight - 1};
    for (const auto& hp : hPairs) {
        const LIINE_INFO &A = horizontal[hp.first], &B = horizontal[hp.second];
        for (const LIINE_INFO& v : vertical) {
            // The start of v is measured against the upper line and its end against the lower one,
            // so v has to run from A to B. The two distances share one allowance: 60 and 30 pass,
            // 60 and 50 do not.
            const int d = cardcrop::qzgetDistancePoint2Line(A.ptStart, A.ptEnd, v.ptStart) +
                          cardcrop::qzgetDistancePoint2Line(B.ptStart, B.ptEnd, v.ptEnd);
            // The start of v must also lie within 50 pixels in x of one end of A, so a line
            // crossing A near its centre is not taken for a side border.
            if (d > 100 || std::min(std::abs(v.ptStart.x - A.ptEnd.x), std::abs(v.ptStart.x - A.ptStart.x)) > 50)
                continue;
            tagRECT r{};
            if (!ProdCalcAllLineRect(bounds, {A, B}, {v}, r))
                continue;
            // The box supplies left and right from all three lines; top and bottom are then set
            // from the pair itself, so the end points of v cannot push them outwards.
            r.top = std::min(A.ptStart.y, A.ptEnd.y);
            r.bottom = std::max(B.ptStart.y, B.ptEnd.y);
            if (ProdCheckRcValidEx(r))
                candidates.push_back(r);
        }
    }
    // The same search with the directions exchanged: two vertical lines and a level line that
    // starts at the left one and ends at the right one.
    for (const auto& vp : vPairs) {
        const LIINE_INFO &A = vertical[vp.first], &B = vertical[vp.second];
        for (const LIINE_INFO& h : horizontal) {
            const int d = cardcrop::qzgetDistancePoint2Line(A.ptStart, A.ptEnd, h.ptStart) +
                          cardcrop::qzgetDistancePoint2Line(B.ptStart, B.ptEnd, h.ptEnd);
            if (d > 100 || std::min(std::abs(h.ptStart.y - A.ptEnd.y), std::abs(h.ptStart.y - A.ptStart.y)) > 50)
                continue;
            tagRECT r{};
            if (!ProdCalcAllLineRect(bounds, {h}, {A, B}, r))
                continue;
            r.left = std::min(A.ptStart.x, A.ptEnd.x);
            r.right = std::max(B.ptStart.x, B.ptEnd.x);
            if (ProdCheckRcValidEx(r))
                candidates.push_back(r);
        }
    }
}

// The rectangle of the outermost lines on each side (the earlier line on ties).
bool CAutoCrop::ProdLastRect(std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical, tagRECT& rect)
{
    const int W = m_nImgWidth, H = m_nImgHeight;
    const LIINE_INFO *top = nullptr, *bottom = nullptr, *left = nullptr, *right = nullptr;
    for (const LIINE_INFO& l : horizontal) {
        const int m = ShiftMidY(l);
        // A line on the last row cannot be the top, and one on row 0 cannot be the bottom. A
        // single line in between can be chosen as both, which is why the two pointers are compared
        // further down.
        if (m < H - 1 && (top == nullptr || m < ShiftMidY(*top)))
            top = &l;
        if (m > 0 && (bottom == nullptr || m > ShiftMidY(*bottom)))
            bottom = &l;
    }
    for (const LIINE_INFO& l : vertical) {
        const int m = ShiftMidX(l);
        if (m < W - 1 && (left == nullptr || m < ShiftMidX(*left)))
            left = &l;
        if (m > 0 && (right == nullptr || m > ShiftMidX(*right)))
            right = &l;
    }
    if (top && bottom && left && right && top != bottom && left != right) {
        rect = tagRECT{std::min(left->ptStart.x, left->ptEnd.x), std::min(top->ptStart.y, top->ptEnd.y),
                       std::max(right->ptStart.x, right->ptEnd.x), std::max(bottom->ptStart.y, bottom->ptEnd.y)};
        return true;
    }
    // With a side absent or one line serving as two, the box around the end points of what was
    // found is used. A line entered twice does not change that box, and with no lines at all the
    // call returns false.
    std::vector<LIINE_INFO> hs, vs;
    for (const LIINE_INFO* l : {top, bottom})
        if (l != nullptr)
            hs.push_back(*l);
    for (const LIINE_INFO* l : {left, right})
        if (l != nullptr)
            vs.push_back(*l);
    return ProdCalcAllLineRect(tagRECT{0, 0, W - 1, H - 1}, hs, vs, rect);
}

// Both end points must be inside, edges included; ProdCalcAllLineRect ignores a line completely if
// one end is outside.
bool CAutoCrop::ProdLineInRect(const LIINE_INFO& line, const tagRECT& bounds)
{
    const auto in = [&bounds](const tagPOINT& p) {
        return p.x >= bounds.left && p.x <= bounds.right && p.y >= bounds.top && p.y <= bounds.bottom;
    };
    return in(line.ptStart) && in(line.ptEnd);
}

// The box of the end points of the lines that lie inside bounds.
bool CAutoCrop::ProdCalcAllLineRect(tagRECT bounds, const std::vector<LIINE_INFO>& horizontalSet,
                                    const std::vector<LIINE_INFO>& verticalSet, tagRECT& rect)
{
    const int W = m_nImgWidth, H = m_nImgHeight;
    // The extremes start inverted so that the first accepted line replaces them. The separate flag
    // tells whether a line was accepted at all.
    int minX = W - 1, minY = H - 1, maxX = 0, maxY = 0;
    bool any = false;
    for (const std::vector<LIINE_INFO>* set : {&horizontalSet, &verticalSet})
        for (const LIINE_INFO& l : *set) {
            if (!ProdLineInRect(l, bounds))
                continue;
            any = true;
            for (const tagPOINT& p : {l.ptStart, l.ptEnd}) {
                minX = std::min(minX, p.x);
                minY = std::min(minY, p.y);
                maxX = std::max(maxX, p.x);
                maxY = std::max(maxY, p.y);
            }
        }
    if (!any || minX < 0 || minY < 0 || maxX > W || maxY > H)
        return false;
    // A single upright line yields a rectangle without width, for example left = right = 100, so
    // callers have to check the size themselves.
    rect = tagRECT{minX, minY, maxX, maxY};
    return true;
}

// Brightness and size rank the rectangles. When most of them are darker than the lower part of the image and the
// upper side windows are not both bright, the card lies on a bright background: the darkest, smallest wins;
// otherwise the brightest, largest. Without a usable score the first candidate stands.
void CAutoCrop::ProdGetBestRect(tagRECT& rect, CRawImage& grey, std::vector<tagRECT>& candidates,
                                const ProdIntegral& table)
{
    (void)grey;
    if (candidates.empty())
        return;
    const int W = table.width, H = table.height;
    if (W <= 0 || H <= 0) {
        rect = candidates.front();
        return;
    }
    // Subtracting the cumulative sum up to 36 % of the height leaves the lower 64 %: at H = 1000,
    // rows 360 to 999. The final -1 means a candidate counts as darker when it is more than one
    // grey level below this mean.
    const double lowerMean =
        static_cast<double>(table.At(H - 1, W - 1) - table.At(static_cast<int>(0.36 * H) - 1, W - 1)) / 0.64 / H / W -
        1;
    // The two side windows cover 10 % to 36 % of the height and are a tenth of the width each.
    // After the deduction of 2, both need a mean of at least 102 to count as bright.
    const int y1 = static_cast<int>(0.1 * H), y2 = static_cast<int>(0.36 * H);
    const double area = 0.26 * H * 0.1 * W;
    const auto windowMean = [&](double from, double to) {
        return static_cast<double>(table.Box(static_cast<int>(from * W), y1, static_cast<int>(to * W), y2)) / area;
    };
    const bool bothBright = (windowMean(0.1, 0.2) - 2 >= 100) && (windowMean(0.8, 0.9) - 2 >= 100);

    std::vector<float> brightness, size;
    int dark = 0;
    for (const tagRECT& c : candidates) {
        const float boxArea = static_cast<float>(Height(c)) * static_cast<float>(Width(c));
        // A box without area gets brightness 0 and size 0, so its score is 0 and the selection
        // loop passes over it.
        const float m = boxArea > 0 ? static_cast<float>(table.Box(c.left, c.top, c.right, c.bottom)) / boxArea : 0.0f;
        if (lowerMean > m)
            ++dark;
        brightness.push_back(m * 80.0f / 255.0f);
        // Brightness contributes up to 80 points and size up to 20: a mean of 204 gives 64, and a
        // box covering half the image gives 10.
        size.push_back(boxArea * 20.0f / static_cast<float>(W) / static_cast<float>(H));
    }
    // A strict majority is required: 2 dark out of 3 switch the mode, 2 out of 4 do not.
    const bool darkMode = 2 * dark > static_cast<int>(candidates.size()) && !bothBright;
    int high = -1, low = -1;
    float highScore = 0.0f, lowScore = 0.0f;
    for (size_t i = 0; i < candidates.size(); ++i) {
        // In dark mode the size is subtracted and the lowest score is chosen, so a larger box
        // gains in both modes. At brightness 32, size 10 gives 22 and wins over size 5 with 27.
        const float score = darkMode ? brightness[i] - size[i] : brightness[i] + size[i];
        if (score == 0.0f)
            continue;
        if (score > 0.0f && (high < 0 || score > highScore)) {
            high = static_cast<int>(i);
            highScore = score;
        }
        if (score < 100.0f && (low < 0 || score < lowScore)) {
            low = static_cast<int>(i);
            lowScore = score;
        }
    }
    const int chosen = darkMode ? low : high;
    // The index stays -1 when no score qualified, and the first candidate is returned.
    rect = candidates[static_cast<size_t>(chosen >= 0 ? chosen : 0)];
}
