/*
 * Crops the one or two cards in an image, working from text boxes to card outlines. A pass decides
 * whether the boxes form one card or two and along which axis to split them, then has each card
 * cropped as front or back and drops implausible results. A second pass with other settings runs
 * only if m_vecRegion is still empty. The steps share m_vecIDRects, whose first entry steers
 * several decisions, and the parallel lists m_vecRegion, m_vecDirect and m_vecAngle. The
 * single-card test has to come before the back search and the halving, because it may narrow the
 * region.
 */
#include "cardcrop/AutoCrop.h"
#include "cardcrop/AutoCropRects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

using namespace autocrop;

namespace {

// Strict on all four edges: a rectangle that touches the outer border does not count as inside.
bool StrictlyInside(const tagRECT& inner, const tagRECT& outer)
{
    return inner.left > outer.left && inner.top > outer.top && inner.right < outer.right && inner.bottom < outer.bottom;
}

} // namespace

int CAutoCrop::AutoCropIDCard(CRawImage& image)
{
    // Cleared once for both passes and not between them, so nothing here removes number lines
    // before the second pass.
    m_vecIDRects.clear();
    AutoCropIDCardPass(image, true);
    if (m_vecRegion.empty())
        AutoCropIDCardPass(image, false);
    // The result is 1 even when neither pass found a card; callers have to look at m_vecRegion.
    return 1;
}

// One pass: text lines, the text region, one card or two, the back by its key lines, frame lines, then each card
// refined from its text and lines. The second pass binarises with method 8, starts from the whole image, tests
// for one card by shape and always looks for the back.
void CAutoCrop::AutoCropIDCardPass(CRawImage& image, bool firstPass)
{
    CRawImage grey;
    CRawImage binary;
    // A failed preparation ends the pass without cropping; if m_vecRegion is empty after the first
    // pass, the second still gets its try.
    if (!PrepareWork(image, firstPass ? 6 : 8, grey, binary))
        return;

    std::vector<tagRECT> rects;
    CRawImage copy = binary;
    JudgeTextDirection_IDCard(copy, rects, m_bHorText, true);

    tagRECT region =
        firstPass ? tagRECT{0, 0, copy.m_nWidth - 1, copy.m_nHeight - 1} : tagRECT{0, 0, copy.m_nWidth, copy.m_nHeight};
    CalTextLineRegion(rects, region, m_bHorText, true);

    // True when two cards lie one above the other, false when they lie side by side. IsSingle can
    // also shrink region to its occupied half, so backRect and the halves are taken from region
    // only after the test.
    bool splitRows = true;
    const bool single =
        firstPass ? IsSingleEx(rects, region, m_bHorText, splitRows) : IsSingle(rects, region, m_bHorText, splitRows);

    bool backFound = false;
    tagRECT backRect = region;
    int backDirect = 0;
    // In the first pass a single card with a known number line needs no back search, as it is
    // cropped as a front below.
    if (!firstPass || !single || m_vecIDRects.empty()) {
        backFound = FindCardBackRegion(binary, region, m_bHorText, backRect, backDirect) != 0;
    }
    // Only the first pass records this, so a second pass leaves the flag as it was.
    if (firstPass)
        m_bBackFound = backFound;

    std::vector<LIINE_INFO> hLines;
    std::vector<LIINE_INFO> vLines;
    DetectLine(grey, hLines, vLines, 0.3);

    tagRECT half1 = region;
    tagRECT half2 = region;
    // The halves share the middle coordinate: rows from 0 to 600 become 0 to 300 and 300 to 600.
    if (splitRows) {
        half1.bottom = half2.top = (region.top + region.bottom) / 2;
    } else {
        half1.right = half2.left = (region.left + region.right) / 2;
    }
    auto front = [&](tagRECT& r, bool isSingle) {
        return AccurateCrop(binary, rects, r, hLines, vLines, m_bHorText, isSingle, 0, 0);
    };
    // A back reports false, so PostProcessByRegion holds it to the shape test that a front is
    // spared.
    auto back = [&] {
        AccurateCropBackCard(image, backRect, hLines, vLines, backDirect, 0, 0);
        return false;
    };

    bool first = false;
    bool second = false;
    if (single) {
        // In the first pass a back is taken only when no number line is known; in the second a
        // found back wins either way.
        if (backFound && (!firstPass || m_vecIDRects.empty()))
            first = back();
        else
            first = front(region, true);
    } else if (!backFound) {
        tagRECT out = half1;
        CalRegionPos(rects, half1, m_bHorText, out);
        first = front(out, false);
        CalRegionPos(rects, half2, m_bHorText, out);
        second = front(out, false);
    } else if (m_vecIDRects.empty()) {
        const int m = splitRows ? (region.top + region.bottom) / 2 : (region.left + region.right) / 2;
        const int start = splitRows ? backRect.top : backRect.left;
        const int end = splitRows ? backRect.bottom : backRect.right;
        // The split line is compared with the thirds of the back. For a back from 100 to 400, a
        // middle at 201 to 299 runs through it, so it is taken as the only card; from 300 on the
        // back is the first card, up to 200 the second.
        const int s = (end - start) / 3;
        if (m > start + s && m < end - s) {
            first = back();
        } else if (end - s <= m) {
            first = back();
            tagRECT out = half2;
            CalRegionPos(rects, half2, m_bHorText, out);
            second = front(out, false);
        } else {
            tagRECT out = half1;
            CalRegionPos(rects, half1, m_bHorText, out);
            first = front(out, false);
            second = back();
        }
    } else {
        // The half whose text region holds the number line's centre is cropped as a front, the
        // other as the back. The test uses out, as set by CalRegionPos, not the plain half.
        const tagRECT& n = m_vecIDRects[0];
        tagRECT out = half1;
        bool results[2] = {false, false};
        for (int k = 0; k < 2; ++k) {
            tagRECT& half = k == 0 ? half1 : half2;
            CalRegionPos(rects, half, m_bHorText, out);
            const int cx = CentreX(n);
            const int cy = CentreY(n);
            if (cx > out.left && cx < out.right && cy > out.top && cy < out.bottom)
                results[k] = front(out, false);
            else
                results[k] = back();
        }
        first = results[0];
        second = results[1];
    }
    // The flags must follow the order of the crops, because they are matched with entries 0 and 1
    // of the region lists.
    PostProcessByRegion(first, second);
}

// Returns true for one card, judging by shape and then by the boxes on each side of the middle.
// Two stacked cards of 85 by 54 have a ratio of 108 / 85 = 1.27, just over the 1.26 asked; side by
// side they have 170 / 54 = 3.15, over 3.0.
bool CAutoCrop::IsSingleEx(std::vector<tagRECT>& rects, tagRECT& region, bool horText, bool& splitRows)
{
    const int w = Width(region);
    const int h = Height(region);
    // Too few boxes or too small a region say one card. The zero checks also protect the divisions
    // below, and splitRows stays untouched on this path.
    if (rects.size() < 10 || w < m_nAvgLineWidth || h < m_nAvgLineHeight || w <= 0 || h <= 0)
        return true;
    splitRows = true;
    const int count = static_cast<int>(rects.size());
    auto upperCount = [&] {
        int n = 0;
        for (const tagRECT& r : rects)
            n += CentreY(r) <= CentreY(region);
        return n;
    };
    auto leftCount = [&] {
        int n = 0;
        for (const tagRECT& r : rects)
            n += CentreX(r) <= CentreX(region);
        return n;
    };
    const double hw = static_cast<double>(h) / w;
    const double wh = static_cast<double>(w) / h;
    if (hw > (horText ? 1.26 : 3.0)) {
        // Each side needs 4 boxes with horizontal text and 6 with vertical: of 10 horizontal
        // boxes, 6 above and 4 below mean two cards, 7 and 3 mean one. Boxes centred on the middle
        // count as upper.
        const int upper = upperCount();
        const int minUpper = horText ? 4 : 6;
        if (upper < minUpper)
            return true;
        return count - upper <= minUpper - 1;
    }
    if (wh > (horText ? 3.0 : 1.26)) {
        const int left = leftCount();
        if (left < 6 || count - left < 6)
            return true;
        splitRows = false;
        return false;
    }
    return true;
}

bool CAutoCrop::IsSingle(std::vector<tagRECT>& rects, tagRECT& region, bool horText, bool& splitRows)
{
    const int w = Width(region);
    const int h = Height(region);
    if (std::max(w, h) < std::min(m_nMinCardWidth, m_nMinCardHeight))
        return true;
    splitRows = true;
    const double r = horText ? static_cast<double>(h) / std::max(w, 1) : static_cast<double>(w) / std::max(h, 1);
    // Cards stacked across the lines are split by rows for horizontal text and by columns for
    // vertical; below 0.44 it is the reverse.
    if (r > 1.0) {
        if (!horText)
            splitRows = false;
    } else if (r < 0.44) {
        if (horText)
            splitRows = false;
        // A number line that crosses the middle would be cut by the split, so the region counts as
        // one card.
        if (!m_vecIDRects.empty()) {
            const tagRECT& n = m_vecIDRects[0];
            if (horText ? CentreX(region) > n.left && CentreX(region) < n.right
                        : CentreY(region) > n.top && CentreY(region) < n.bottom)
                return true;
        }
    } else if (!IsCrossCorner(rects, region, splitRows)) {
        return true;
    }
    return !IsRegionValid(rects, region, splitRows);
}

// Two cards lying corner to corner: nearly all text sits in two diagonal quadrants of the region.
bool CAutoCrop::IsCrossCorner(std::vector<tagRECT>& rects, tagRECT& region, bool& splitRows)
{
    if (rects.size() < 2)
        return false;
    splitRows = true;
    const int cx = CentreX(region);
    const int cy = CentreY(region);
    int64_t total = 0;
    // The order is upper left, upper right, lower left, lower right, so diagonal partners have
    // indices that add up to 3. A box across a middle line is shared out by area.
    int64_t quad[4] = {0, 0, 0, 0};
    int crossH = 0;
    int crossV = 0;
    for (const tagRECT& r : rects) {
        total += Area(r);
        const int64_t wl = std::max(std::min(r.right, cx) - r.left, 0);
        const int64_t wr = std::max(r.right - std::max(r.left, cx), 0);
        const int64_t ht = std::max(std::min(r.bottom, cy) - r.top, 0);
        const int64_t hb = std::max(r.bottom - std::max(r.top, cy), 0);
        quad[0] += wl * ht;
        quad[1] += wr * ht;
        quad[2] += wl * hb;
        quad[3] += wr * hb;
        crossH += r.top < cy && cy < r.bottom;
        crossV += r.left < cx && cx < r.right;
    }
    int largest = 0;
    int next = -1;
    // The first round sets next whatever the areas are, so it can index quad afterwards.
    for (int i = 1; i < 4; ++i) {
        if (quad[i] > quad[largest]) {
            next = largest;
            largest = i;
        } else if (next < 0 || quad[i] > quad[next]) {
            next = i;
        }
    }
    const int64_t rest = total - quad[largest] - quad[next];
    const bool diagonal = largest + next == 3;
    // Areas of 500, 20, 30 and 450 leave a rest of 50 out of 1000: 100 is below 450, 95 percent is
    // above 85, and 0 + 3 = 3, so the layout counts as diagonal.
    const bool cross = rest * 2 < quad[next] && (quad[largest] + quad[next]) * 100 > total * 85 && diagonal;
    // When more boxes cross the horizontal middle than the vertical one, splitting by columns cuts
    // fewer of them.
    if (cross && crossV < crossH)
        splitRows = false;
    return cross;
}

// Whether a region holds two cards: a number line with the card's other lines on one side only, far from the
// region's middle, or text on only one side of the middle, says one card (and narrows the region to it).
bool CAutoCrop::IsRegionValid(std::vector<tagRECT>& rects, tagRECT& region, bool splitRows)
{
    if (!m_vecIDRects.empty()) {
        const tagRECT n = m_vecIDRects[0];
        std::vector<tagRECT> sorted = rects;
        int code = 0;
        // The number line is used only for columns with vertical text and rows with horizontal
        // text; other layouts go straight to the count below.
        if (!splitRows && !m_bHorText) {
            std::stable_sort(sorted.begin(), sorted.end(), sort_x);
            for (const tagRECT& r : sorted) {
                // Skips lines that end before the number line and the number line itself, known by
                // its corner. The sorted order then allows stopping past its far edge.
                if (r.right < n.left || (r.left == n.left && r.top == n.top))
                    continue;
                if (r.left > n.right)
                    break;
                // Each qualifying line overwrites code, so the last one decides: 1 if it starts
                // above the number line, otherwise 3.
                if (Height(r) > Height(n) / 4)
                    code = r.top < n.top ? 1 : 3;
            }
            const int l = region.left;
            const int rr = region.right;
            const int c2 = n.left + n.right;
            // In a region from 0 to 400 code 1 needs a number line centred between 100 and 200,
            // code 3 one between 200 and 300. These returns leave region as it is.
            if (code == 1 && c2 < l + rr && c2 / 2 > 3 * l / 4 + rr / 4)
                return false;
            if (code == 3 && c2 > l + rr && c2 / 2 < l / 4 + 3 * rr / 4)
                return false;
        } else if (splitRows && m_bHorText) {
            std::stable_sort(sorted.begin(), sorted.end(), sort_y);
            for (const tagRECT& r : sorted) {
                if (r.bottom < n.top || (r.left == n.left && r.top == n.top))
                    continue;
                if (r.top > n.bottom)
                    break;
                if (Width(r) > Width(n) / 4 && Height(r) < 1.5 * Height(n))
                    code = r.left < n.left ? 4 : 2;
            }
            const int t = region.top;
            const int b = region.bottom;
            const int c2 = n.top + n.bottom;
            // The same quarters on rows: from 0 to 800, code 4 needs a centre between 400 and 600,
            // code 2 one between 200 and 400.
            if (code == 4 && c2 > t + b && c2 / 2 < t / 4 + 3 * b / 4)
                return false;
            if (code == 2 && c2 < t + b && c2 / 2 > 3 * t / 4 + b / 4)
                return false;
        }
    }

    const int centre = splitRows ? CentreY(region) : CentreX(region);
    int before = 0;
    int after = 0;
    for (const tagRECT& r : rects) {
        if ((splitRows ? CentreY(r) : CentreX(r)) < centre)
            ++before;
        else
            ++after;
    }
    // Two boxes on each side are enough for two cards. Otherwise the sparse half is cut off: with
    // 1 box above and 8 below in rows 0 to 600, the top moves to 300. If both halves hold fewer
    // than two, the later one is kept.
    if (std::min(before, after) >= 2)
        return true;
    tagRECT cut = region;
    if (before < 2)
        (splitRows ? cut.top : cut.left) = centre;
    else
        (splitRows ? cut.bottom : cut.right) = centre;
    region = cut;
    CalRegionPos(rects, cut, m_bHorText, region);
    return false;
}

// Drops regions of the wrong shape unless they were placed by the number line, keeps one of two that overlap
// much or differ much in size, and puts the front first.
void CAutoCrop::PostProcessByRegion(bool firstIsFront, bool secondIsFront)
{
    // Width over height: 17 / 11 is about 1.55, so horizontal text accepts roughly 1.25 to 1.85
    // and vertical text 0.35 to 0.95.
    const double target = m_bHorText ? 17.0 / 11 : 11.0 / 17;
    auto passes = [&](const tagRECT& r) {
        const int h = std::max(Height(r), 1);
        return std::fabs(static_cast<double>(Width(r)) / h - target) <= 0.3;
    };
    const size_t n = m_vecRegion.size();
    if (n == 0)
        return;
    if (n == 1) {
        if (!firstIsFront && !passes(m_vecRegion[0])) {
            m_vecRegion.clear();
            m_vecDirect.clear();
            m_vecAngle.clear();
        }
        return;
    }
    // Regions, directions and angles belong together by index, so each filter or swap has to
    // change all three lists.
    std::vector<tagRECT> regions;
    std::vector<int> directs;
    std::vector<float> angles;
    for (size_t i = 0; i < n; ++i) {
        if ((i == 0 && firstIsFront) || (i == 1 && secondIsFront) || passes(m_vecRegion[i])) {
            regions.push_back(m_vecRegion[i]);
            directs.push_back(m_vecDirect[i]);
            angles.push_back(m_vecAngle[i]);
        }
    }
    m_vecRegion.swap(regions);
    m_vecDirect.swap(directs);
    m_vecAngle.swap(angles);
    if (m_vecRegion.size() != 2)
        return;

    auto keepOnly = [&](size_t k) {
        m_vecRegion = {m_vecRegion[k]};
        m_vecDirect = {m_vecDirect[k]};
        m_vecAngle = {m_vecAngle[k]};
    };
    const int64_t a0 = Area(m_vecRegion[0]);
    const int64_t a1 = Area(m_vecRegion[1]);
    // The ratio is cut to a whole number: 300000 to 110000 gives 2, so only a threefold difference
    // or more reaches 3.
    const int64_t small = std::min(a0, a1);
    // A region without area cannot be compared: it counts as far smaller than the other.
    const int64_t q = small > 0 ? std::max(a0, a1) / small : 3;
    tagRECT common{};
    const bool overlap = CalOverLapRegion(m_vecRegion[0], m_vecRegion[1], common) && Area(common) * 2 > small;
    if ((q < 3 && overlap) || q >= 3) {
        // A front is preferred, the first before the second; without one the larger region stays,
        // or the second if the areas are equal.
        keepOnly(firstIsFront ? 0 : secondIsFront ? 1 : (a0 > a1 ? 0 : 1));
        return;
    }
    // A number line inside both regions suggests the same card was cropped twice, so only a front
    // is kept; with no front both stay.
    if (!m_vecIDRects.empty() && StrictlyInside(m_vecIDRects[0], m_vecRegion[0]) &&
        StrictlyInside(m_vecIDRects[0], m_vecRegion[1])) {
        if (firstIsFront) {
            keepOnly(0);
            return;
        }
        if (secondIsFront) {
            keepOnly(1);
            return;
        }
    }
    if (secondIsFront) {
        std::swap(m_vecRegion[0], m_vecRegion[1]);
        std::swap(m_vecDirect[0], m_vecDirect[1]);
        std::swap(m_vecAngle[0], m_vecAngle[1]);
    }
}

// Fills both lists from the line detector. They are cleared first, so a null detector, an empty
// image or one that is not 8 bits deep yields no lines rather than old ones.
void CAutoCrop::DetectLine(CRawImage& grey, std::vector<LIINE_INFO>& hLines, std::vector<LIINE_INFO>& vLines,
                           double scale)
{
    hLines.clear();
    vLines.clear();
    if (m_lineSource == nullptr || grey.IsEmpty() || grey.m_nBitCount != 8)
        return;
    // The pointers lead into grey's own pixels and the table is gone on return, so the detector
    // must not hold on to them.
    std::vector<unsigned char*> rows(static_cast<size_t>(grey.m_nHeight));
    for (int y = 0; y < grey.m_nHeight; ++y)
        rows[static_cast<size_t>(y)] = grey.Row(y);
    m_lineSource->qzlsdFrameLine(rows.data(), grey.m_nWidth, grey.m_nHeight, scale, hLines, vLines);
}
