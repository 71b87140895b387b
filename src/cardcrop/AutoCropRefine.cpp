/*
 * Turns text-line boxes and detected frame lines into card rectangles inside a photo. The text
 * lines give a rough region and the part of it holding the most text. AccurateCrop then places a
 * front from its number line, or bounds it by frame lines, while AccurateCropBackCard uses frame
 * lines alone. Each placement appends one entry to m_vecAngle, m_vecRegion and m_vecDirect
 * together, so an index means the same card in the three. Entry 0 of m_vecIDRects is the whole
 * number line and later entries are its characters. The line searches stop early, so hLines must
 * arrive ordered by middle y and vLines by middle x.
 */
#include "cardcrop/AutoCrop.h"
#include "cardcrop/AutoCropRects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace autocrop;

namespace {

// The borders themselves count as outside, so a centre lying exactly on an edge of the region
// fails the test.
bool Inside(int x, int y, const tagRECT& r)
{
    return x > r.left && x < r.right && y > r.top && y < r.bottom;
}

} // namespace

int CAutoCrop::GetLineLength(LIINE_INFO& line)
{
    const float dx = static_cast<float>(line.ptEnd.x - line.ptStart.x);
    const float dy = static_cast<float>(line.ptEnd.y - line.ptStart.y);
    return static_cast<int>(std::sqrt(dx * dx + dy * dy));
}

// The median of the three, in whatever order they come: for 5, 9, 7 the inner minimum of 9 and 7
// gives 7, and the maximum of 5 and 7 keeps it.
int CAutoCrop::mid(int first, int second, int third)
{
    return std::max(std::min(first, second), std::min(std::max(first, second), third));
}

// Rectangles that merely touch count as overlapping, with a result of zero width or height. out is
// written even when the answer is false and is then inverted, so it must not be used as a
// rectangle without checking the result.
bool CAutoCrop::CalOverLapRegion(tagRECT& a, tagRECT& b, tagRECT& out)
{
    out = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    return !(out.bottom < out.top || out.right < out.left);
}

// Keeps a one-pixel margin to the image border on each side. Edges are cut independently, so a box
// that sticks out gets smaller rather than being moved.
void CAutoCrop::ClampBox(tagRECT& box) const
{
    box.left = std::max(box.left, 1);
    box.top = std::max(box.top, 1);
    box.right = std::min(box.right, m_nImgWidth - 1);
    box.bottom = std::min(box.bottom, m_nImgHeight - 1);
}

// The text region: the union of the text lines that are wide (or tall) enough or that share rows or columns with
// another line, and where along the region most of the text lies.
void CAutoCrop::CalTextLineRegion(std::vector<tagRECT>& rects, tagRECT& region, bool horText, bool strict)
{
    // The result is dropped here: when no line is accepted, region and m_nTextPos simply keep the
    // values they had before the call.
    TextLineRegion(rects, region, horText, strict);
}

bool CAutoCrop::TextLineRegion(std::vector<tagRECT>& rects, tagRECT& region, bool horText, bool strict)
{
    const int avgW = m_nAvgLineWidth;
    const int avgH = m_nAvgLineHeight;
    std::vector<tagRECT> accepted;
    for (size_t i = 0; i < rects.size(); ++i) {
        const tagRECT& r = rects[i];
        bool direct;
        if (horText) {
            // Too thin or too short for a text line. The test removes the line only as a member of
            // the union; the neighbour search below still compares against it.
            if (Height(r) <= 7 || Width(r) < avgW / 2)
                continue;
            direct = Width(r) > 1.5 * avgW;
        } else {
            if (Width(r) <= 7 || Height(r) < avgH / 3)
                continue;
            direct = Height(r) > 1.5 * avgW;
        }
        // Without strict, passing the size test is enough. With strict, a line that isn't long on
        // its own must share at least one row or column with some other box; edges that only touch
        // don't count.
        bool take = direct || !strict;
        for (size_t j = 0; !take && j < rects.size(); ++j) {
            if (j == i)
                continue;
            const tagRECT& o = rects[j];
            take = std::max(r.top, o.top) < std::min(r.bottom, o.bottom) ||
                   std::max(r.left, o.left) < std::min(r.right, o.right);
        }
        if (take)
            accepted.push_back(r);
    }
    if (accepted.empty())
        return false;

    // Fallback for when the accepted lines are all too thin to be counted in the union below: the
    // region is then the first accepted line.
    region = accepted[0];
    // Starts inverted so that the first counted line sets all four sides, and so that the test
    // after the loop can tell that nothing was counted.
    tagRECT all{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const tagRECT& r : accepted) {
        if (horText ? Height(r) < avgH / 3 : Width(r) < avgW / 3)
            continue;
        all = {std::min(all.left, r.left), std::min(all.top, r.top), std::max(all.right, r.right),
               std::max(all.bottom, r.bottom)};
    }
    if (all.left < all.right && all.top < all.bottom)
        region = all;

    // Text position is measured down the region for vertical text or a clearly tall region,
    // otherwise across it. The integer division makes the limit 1.4, not 1.3: 135 by 100 gives 13
    // and stays across, 140 by 100 gives 14 and goes down.
    const bool rows = !horText || (Width(region) > 0 && Height(region) * 10 / Width(region) > 13);
    const int s = rows ? region.top : region.left;
    const int e = rows ? region.bottom : region.right;
    // The bounds lie at two and three fifths of the region. For a region from 100 to 600 they are
    // 60 + 240 = 300 and 40 + 360 = 400.
    const int firstBound = 3 * s / 5 + 2 * e / 5;
    const int lastBound = 2 * s / 5 + 3 * e / 5;
    int64_t first = 0, middle = 0, last = 0;
    // Lines are weighted by their extent along the chosen axis and assigned by where they start,
    // not by their centre, so a long line starting at the left counts wholly towards the first
    // part.
    for (const tagRECT& r : accepted) {
        const int start = rows ? r.top : r.left;
        const int extent = rows ? Height(r) : Width(r);
        if (start < firstBound)
            first += extent;
        else if (start > lastBound)
            last += extent;
        else
            middle += extent;
    }
    // The first part wins its ties. When middle and last are equal and both exceed first, no
    // branch applies and m_nTextPos keeps its earlier value.
    if (first >= middle && first >= last)
        m_nTextPos = 0;
    else if (last > middle && last > first)
        m_nTextPos = 2;
    else if (middle > last && middle > first)
        m_nTextPos = 1;
    return true;
}

// Unites the sufficiently thick lines whose centres lie in search, borders included. out is left
// untouched when no line qualifies, so the caller must give it a usable value beforehand.
void CAutoCrop::CalRegionPos(std::vector<tagRECT>& rects, tagRECT& search, bool horText, tagRECT& out)
{
    tagRECT box{m_nImgWidth - 1, m_nImgHeight - 1, 0, 0};
    for (const tagRECT& r : rects) {
        if (horText ? Height(r) < m_nAvgLineHeight / 3 : Width(r) < m_nAvgLineWidth / 3)
            continue;
        const int cx = CentreX(r);
        const int cy = CentreY(r);
        if (cx < search.left || cx > search.right || cy < search.top || cy > search.bottom)
            continue;
        box = {std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
               std::max(box.bottom, r.bottom)};
    }
    // A line is taken by its centre and may stick out of search, so the union is cut back to it.
    if (box.top < box.bottom && box.left < box.right)
        out = {std::max(box.left, search.left), std::max(box.top, search.top), std::min(box.right, search.right),
               std::min(box.bottom, search.bottom)};
}

// Frame lines around a region: the nearest (mode 0) or longest (mode 1) line in each edge band. band is the
// fraction of the region that bounds the search and the edge bands; the front search also widens the box to the
// ends of the chosen lines.
CAutoCrop::EdgeLines CAutoCrop::PickEdgeLines(const tagRECT& r, std::vector<LIINE_INFO>& hLines,
                                              std::vector<LIINE_INFO>& vLines, int modeH, int modeV, bool front)
{
    // The bands and length limits below are measured on r, never on e.box, so an edge already
    // moved doesn't shift the search for the next one.
    EdgeLines e;
    e.box = r;
    const int w = Width(r);
    const int h = Height(r);
    const int far = std::max(m_nImgWidth, m_nImgHeight);
    // For a front 600 high, the top edge is sought from 200 above the region to 200 below its top;
    // otherwise the reach is only 75 each way.
    const int reachH = front ? h / 3 : h / 8;
    const int reachW = front ? w / 3 : w / 8;
    const int topBand = front ? r.top + h / 3 : r.top + h / 8;
    const int bottomBand = front ? r.top + 2 * h / 3 : r.top + 7 * h / 8;
    const int leftBand = front ? r.left + w / 3 : r.left + w / 8;
    const int rightBand = front ? r.left + 2 * w / 3 : r.left + 7 * w / 8;

    // The starting score must lose to a real line: the larger image side when the smallest
    // distance wins, zero when the greatest length wins.
    int bestTop = modeH == 0 ? far : 0;
    int bestBottom = bestTop;
    const LIINE_INFO* top = nullptr;
    const LIINE_INFO* bottom = nullptr;
    for (LIINE_INFO& l : hLines) {
        const int cx = LineX(l);
        const int cy = LineY(l);
        if (cx < r.left || cx > r.right || cy < r.top - reachH)
            continue;
        // Later lines lie lower still, so the search can end. This holds only while hLines is
        // ordered by middle y.
        if (cy > r.bottom + reachH)
            break;
        const int len = GetLineLength(l);
        if (len <= w / 3)
            continue;
        // Lines longer than a third of the width are kept as candidates wherever they lie in the
        // searched height, but only those longer than half can become an edge.
        e.hCand.push_back(l);
        if (cy < topBand) {
            const int score = modeH == 0 ? std::abs(cy - r.top) : len;
            if ((modeH == 0 ? score < bestTop : score > bestTop) && len > w / 2) {
                bestTop = score;
                top = &l;
            }
        } else if (cy > bottomBand && len > w / 2) {
            const int score = modeH == 0 ? std::abs(cy - r.bottom) : len;
            if (modeH == 0 ? score < bestBottom : score > bestBottom) {
                bestBottom = score;
                bottom = &l;
            }
        }
    }
    if (top != nullptr) {
        e.top = true;
        e.box.top = LineY(*top);
    }
    if (bottom != nullptr) {
        e.bottom = true;
        e.box.bottom = LineY(*bottom);
    }
    // A frame line found at the top or bottom shows how far the card reaches sideways, so its ends
    // may push left and right outwards. A vertical line found later replaces that estimate for its
    // own side.
    if (front) {
        for (const LIINE_INFO* l : {top, bottom}) {
            if (l == nullptr)
                continue;
            e.box.left = std::min(e.box.left, std::min(l->ptStart.x, l->ptEnd.x));
            e.box.right = std::max(e.box.right, std::max(l->ptStart.x, l->ptEnd.x));
        }
    }

    int bestLeft = modeV == 0 ? far : 0;
    int bestRight = bestLeft;
    const LIINE_INFO* left = nullptr;
    const LIINE_INFO* right = nullptr;
    for (LIINE_INFO& l : vLines) {
        const int cx = LineX(l);
        const int cy = LineY(l);
        if (cy < r.top || cy > r.bottom || cx < r.left - reachW)
            continue;
        if (cx > r.right + reachW)
            break;
        const int len = GetLineLength(l);
        if (len <= h / 3)
            continue;
        // Unlike the horizontal candidates, vertical lines in the middle of the region are left
        // out.
        if (cx < leftBand || cx > rightBand)
            e.vCand.push_back(l);
        if (cx < leftBand) {
            const int score = modeV == 0 ? std::abs(cx - r.left) : len;
            if ((modeV == 0 ? score < bestLeft : score > bestLeft) && len > h / 2) {
                bestLeft = score;
                left = &l;
            }
        } else if (cx > rightBand && len > h / 2) {
            const int score = modeV == 0 ? std::abs(cx - r.right) : len;
            if (modeV == 0 ? score < bestRight : score > bestRight) {
                bestRight = score;
                right = &l;
            }
        }
    }
    if (left != nullptr) {
        e.left = true;
        e.box.left = LineX(*left);
    }
    if (right != nullptr) {
        e.right = true;
        e.box.right = std::max(right->ptStart.x, right->ptEnd.x);
    }
    if (front) {
        for (const LIINE_INFO* l : {left, right}) {
            if (l == nullptr)
                continue;
            // Vertical lines extend the top or bottom only where no horizontal line fixed that
            // edge, so a detected edge keeps priority over an estimate from line ends.
            if (!e.top)
                e.box.top = std::min(e.box.top, std::min(l->ptStart.y, l->ptEnd.y));
            if (!e.bottom)
                e.box.bottom = std::max(e.box.bottom, std::max(l->ptStart.y, l->ptEnd.y));
        }
    }
    return e;
}

// A front: placed from its citizen-number line when that line lies in the region, else bounded by the frame lines
// and completed to the card's shape.
bool CAutoCrop::AccurateCrop(CRawImage& image, std::vector<tagRECT>& rects, tagRECT& region,
                             std::vector<LIINE_INFO>& hLines, std::vector<LIINE_INFO>& vLines, bool horText,
                             bool isSingle, int modeH, int modeV)
{
    (void)image;
    (void)rects;
    // True is returned only for this placement. The later path also adds an entry but returns
    // false, so false alone doesn't mean that nothing was recorded.
    if (m_nCardType == 0 && !m_vecIDRects.empty() &&
        Inside(CentreX(m_vecIDRects[0]), CentreY(m_vecIDRects[0]), region)) {
        tagRECT box = region;
        int direct = 0;
        float angle = 0.0f;
        // Must come before the line step: it replaces the text region with a card-sized box, and
        // the line step only searches close to the edges of that box.
        ResizeRegionByID(horText, box, direct, angle);
        ResizeRegionByLine(hLines, vLines, box);
        m_vecAngle.push_back(angle);
        m_vecRegion.push_back(box);
        m_vecDirect.push_back(direct);
        return true;
    }

    EdgeLines e = PickEdgeLines(region, hLines, vLines, modeH, modeV, true);
    // A box under a third of the minimum card size in either direction is dropped before anything
    // is appended, which keeps the three result vectors the same length.
    if (Width(e.box) < m_nMinCardWidth / 3 || Height(e.box) < m_nMinCardHeight / 3)
        return false;
    // The first call takes the ratio as width over height, so it is inverted for vertical text;
    // the following calls take the long-to-short ratio together with horText. Other card types are
    // recorded just as the frame lines left them.
    if (m_nCardType == 0) {
        ResizeRegion(e.left, e.top, e.right, e.bottom, isSingle, horText, horText ? 17.0 / 11 : 11.0 / 17, region,
                     e.box);
        ResizeRegionByCandidateLine(e.hCand, e.vCand, horText, 17.0 / 11, region, e.box, false);
    } else if (m_nCardType == 1 || m_nCardType == 2) {
        ResizeRegion(e.left, e.top, e.right, e.bottom, isSingle, horText, horText ? 5.0 / 3 : 0.6, region, e.box);
        ResizeRegionByCandidateLine(e.hCand, e.vCand, horText, 5.0 / 3, region, e.box, false);
        ResizeRegionByRatio(e.left, e.top, e.right, e.bottom, horText, 5.0 / 3, region, e.box);
    }
    m_vecAngle.push_back(m_fAngle);
    m_vecRegion.push_back(e.box);
    m_vecDirect.push_back(0);
    return false;
}

// Uses the narrow bands without widening and has no size test, so one entry is added on every
// call, with the direction decided by the caller. If no frame line is found, the region itself is
// recorded.
int CAutoCrop::AccurateCropBackCard(CRawImage& image, tagRECT region, std::vector<LIINE_INFO>& hLines,
                                    std::vector<LIINE_INFO>& vLines, int direct, int modeH, int modeV)
{
    (void)image;
    const EdgeLines e = PickEdgeLines(region, hLines, vLines, modeH, modeV, false);
    m_vecAngle.push_back(m_fAngle);
    m_vecRegion.push_back(e.box);
    m_vecDirect.push_back(direct);
    return 0;
}

// Measures the characters only, skipping entry 0, whose width would swamp the averages. Without
// any character the four outputs are zero and the result is 0.
int CAutoCrop::CalIDRegionElem(int& maxHeight, int& maxWidth, int& avgWidth, int& avgHeight)
{
    maxHeight = maxWidth = avgWidth = avgHeight = 0;
    if (m_vecIDRects.size() < 2)
        return 0;
    int64_t sumW = 0, sumH = 0;
    for (size_t i = 1; i < m_vecIDRects.size(); ++i) {
        const tagRECT& b = m_vecIDRects[i];
        maxHeight = std::max(maxHeight, Height(b));
        maxWidth = std::max(maxWidth, Width(b));
        sumW += Width(b);
        sumH += Height(b);
    }
    const int64_t n = static_cast<int64_t>(m_vecIDRects.size() - 1);
    avgWidth = static_cast<int>(sumW / n);
    avgHeight = static_cast<int>(sumH / n);
    return 1;
}

// Mean slope between neighbouring characters of the number line, over the characters of ordinary thickness.
void CAutoCrop::CalIDAngle(bool horText, int avgWidth, int avgHeight, float& angle)
{
    angle = 0.0f;
    if (m_vecIDRects.size() < 2)
        return;
    std::vector<tagRECT> boxes;
    for (size_t i = 1; i < m_vecIDRects.size(); ++i) {
        const tagRECT& b = m_vecIDRects[i];
        // Characters 10 pixels or more off the average are left out, because merged or broken
        // boxes would distort the slope between neighbours.
        if (horText ? std::abs(Height(b) - avgHeight) < 10 : std::abs(Width(b) - avgWidth) < 10)
            boxes.push_back(b);
    }
    if (boxes.size() < 2)
        return;
    std::stable_sort(boxes.begin(), boxes.end(), horText ? sort_x : sort_y);
    double sum = 0.0;
    for (size_t i = 1; i < boxes.size(); ++i) {
        const tagRECT& p = boxes[i - 1];
        const tagRECT& n = boxes[i];
        // The result is a slope, not degrees. With y growing downwards, horizontal text rising to
        // the right is positive: bottoms at 100 and 98 with centres 20 apart give 0.1. The lower
        // limit of 1 prevents division by zero for coinciding centres.
        if (horText)
            sum += static_cast<double>(p.bottom - n.bottom) / std::max(1, CentreX(n) - CentreX(p));
        else
            sum += static_cast<double>(n.left - p.left) / std::max(1, CentreY(n) - CentreY(p));
    }
    angle = static_cast<float>(sum / (boxes.size() - 1));
}

// The card from its number line: the characters give the card's size (a card is 57 character heights of 540
// across its short side), the line's place in the region its side.
void CAutoCrop::ResizeRegionByID(bool horText, tagRECT& box, int& direct, float& angle)
{
    direct = 0;
    angle = 0.0f;
    if (m_vecIDRects.empty())
        return;
    int maxH, maxW, avgW, avgH;
    // At least one character entry is needed beside the whole line, as the card size is derived
    // from these measures. CalIDAngle also needs the averages, hence the order.
    CalIDRegionElem(maxH, maxW, avgW, avgH);
    CalIDAngle(horText, avgW, avgH, angle);
    const tagRECT n = m_vecIDRects[0];
    int m = horText ? maxH : maxW;
    const int a = horText ? avgH : avgW;
    // A maximum more than a quarter above the average is treated as an outlier and replaced by the
    // average: 40 against 30 is replaced, 32 is kept.
    if (m - a > a / 4)
        m = a;
    // s is the short side and l the long one. An average of 30 and a maximum of 32 give 62 * 540 /
    // 57 = 587 and 587 * 85 / 55 = 907.
    const int s = (a + m) * 540 / 57;
    const int l = s * 85 / 55;
    tagRECT r{};
    if (horText) {
        // box still holds the text region here. A number line in its upper two fifths gives
        // direction 3, otherwise 1, and each has its own offsets: with s = 587 and l = 907,
        // direction 1 puts the card's corner 480 above and 320 left of the number line.
        if (CentreY(n) < 3 * box.top / 5 + 2 * box.bottom / 5) {
            direct = 3;
            r.top = n.top - 6 * s / 55;
            r.left = n.left - 10 * l / 85;
        } else {
            direct = 1;
            r.top = n.top - 45 * s / 55;
            r.left = n.left - 30 * l / 85;
        }
        // The corner is limited first and the far sides are derived from it, so a card starting
        // outside the image is moved in at full size and shortened only at the far border.
        r.top = std::max(r.top, 1);
        r.left = std::max(r.left, 1);
        r.right = std::min(r.left + l, m_nImgWidth - 1);
        r.bottom = std::min(r.top + s, m_nImgHeight - 1);
    } else {
        // Compares doubled centres, which avoids rounding. A number line left of the middle gives
        // direction 2, otherwise 4.
        if (n.left + n.right < box.left + box.right) {
            direct = 2;
            r.top = std::max(n.top - 30 * l / 85, 1);
            r.left = std::max(n.left - 6 * s / 55, 1);
            r.right = std::min(r.left + s, m_nImgWidth - 1);
        } else {
            direct = 4;
            r.top = std::max(n.top - 10 * l / 85, 1);
            // Here the number line lies near the right side, so the right edge is placed first and
            // the left one follows from it.
            r.right = std::min(n.right + 6 * s / 55, m_nImgWidth - 1);
            r.left = std::max(r.right - s, 1);
        }
        r.bottom = std::min(r.top + l, m_nImgHeight - 1);
    }
    box = r;
}

// Each edge of a placed card moves to the nearest long frame line close to it; the bottom and right searches stop
// at the number line.
void CAutoCrop::ResizeRegionByLine(std::vector<LIINE_INFO>& hLines, std::vector<LIINE_INFO>& vLines, tagRECT& box)
{
    if (m_vecIDRects.empty())
        return;
    const tagRECT n = m_vecIDRects[0];
    // Both sizes are taken before any edge moves, so the tolerances of an eighth and the length
    // limit of a quarter stay the same for all four searches.
    const int w = Width(box);
    const int h = Height(box);
    const int far = std::max(m_nImgWidth, m_nImgHeight) + w + h;

    int best = far;
    int pick = box.top;
    for (LIINE_INFO& l : hLines) {
        const int cx = LineX(l), cy = LineY(l);
        if (cx < box.left || cx > box.right || cy < box.top - h / 8)
            continue;
        if (cy > box.top + h / 8)
            break;
        if (GetLineLength(l) > w / 4 && std::abs(cy - box.top) < best) {
            best = std::abs(cy - box.top);
            pick = cy;
        }
    }
    box.top = pick;

    best = far;
    pick = box.bottom;
    // Runs from the lowest line upwards, so the early exit works from the other end of the same
    // ordering.
    for (auto it = hLines.rbegin(); it != hLines.rend(); ++it) {
        const int cx = LineX(*it), cy = LineY(*it);
        if (cx < box.left || cx > box.right || cy > box.bottom + h / 8)
            continue;
        // The search ends at the number line so that the bottom edge can't cut through it. With
        // the bottom at 700, a height of 560 and the number ending at 650, lines from 650 to 770
        // qualify instead of from 630.
        if (cy < std::max(box.bottom - h / 8, n.bottom))
            break;
        if (GetLineLength(*it) > w / 4 && std::abs(cy - box.bottom) < best) {
            best = std::abs(cy - box.bottom);
            pick = cy;
        }
    }
    box.bottom = pick;

    best = far;
    pick = box.left;
    // The rows checked here are the top and bottom just adjusted, so the horizontal searches have
    // to run first.
    for (LIINE_INFO& l : vLines) {
        const int cx = LineX(l), cy = LineY(l);
        if (cy < box.top || cy > box.bottom || cx < box.left - w / 8)
            continue;
        // The left search is also limited by the number line and doesn't go past its left end.
        if (cx > std::min(box.left + w / 8, n.left))
            break;
        if (GetLineLength(l) > h / 4 && std::abs(cx - box.left) < best) {
            best = std::abs(cx - box.left);
            pick = cx;
        }
    }
    box.left = pick;

    best = far;
    pick = box.right;
    for (auto it = vLines.rbegin(); it != vLines.rend(); ++it) {
        const int cx = LineX(*it), cy = LineY(*it);
        if (cy < box.top || cy > box.bottom || cx > box.right + w / 8)
            continue;
        if (cx < std::max(box.right - w / 8, n.right))
            break;
        if (GetLineLength(*it) > h / 4 && std::abs(cx - box.right) < best) {
            best = std::abs(cx - box.right);
            pick = cx;
        }
    }
    box.right = pick;
}

void CAutoCrop::ResizeRegionByHealthID(bool horText, tagRECT& box)
{
    if (m_vecIDRects.empty())
        return;
    int maxH, maxW, avgW, avgH;
    CalIDRegionElem(maxH, maxW, avgW, avgH);
    const tagRECT n = m_vecIDRects[0];
    // The short side is ten times the sum of maximum and average character size, with no outlier
    // check on the maximum: 32 and 30 give 620, and the long side becomes 958.
    const int s = static_cast<int>((horText ? maxH + avgH : maxW + avgW) * 55 / 5.5);
    const int l = s * 85 / 55;
    tagRECT r{};
    if (horText) {
        // The half of box holding the number line selects the offsets. No direction is reported,
        // so a caller learns only the rectangle.
        if (CentreY(n) < CentreY(box)) {
            r.top = n.top - 16 * s / 55;
            r.left = n.left - 31 * l / 85;
        } else {
            r.top = n.top - 36 * s / 55;
            r.left = n.left - 30 * l / 85;
        }
        r.right = r.left + l;
        r.bottom = r.top + s;
    } else {
        // With the number line at or right of the middle, the card is measured from its right
        // edge; otherwise from its left.
        if (box.left + box.right <= n.left + n.right) {
            r.top = n.top - 36 * l / 85;
            r.right = n.right + 16 * s / 55;
            r.left = r.right - s;
        } else {
            r.top = n.top - 30 * l / 85;
            r.left = n.left - 16 * s / 55;
            r.right = r.left + s;
        }
        r.bottom = r.top + l;
    }
    // Limits are applied only after all four sides are set, so a card running off the image is cut
    // there, not shifted inwards as in ResizeRegionByID.
    ClampBox(r);
    box = r;
}
