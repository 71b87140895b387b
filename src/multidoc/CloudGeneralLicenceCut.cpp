// The vehicle licence's card rectangles (front title, back page, or one predicted from the other), the back page
// by its boundary lines, and the cut of every licence card from the source image by its four boundary lines.
#include "multidoc/CloudGeneralLicence.h"

#include "multidoc/MultiDocConventions.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

using libIPLayout::TextLineInfo;
using namespace cardcrop;

namespace {

// Turns text evidence for a two-page licence into card rectangles, then into card images.
// GetVLCardRectFast takes the front from its title and the back from its words or border lines,
// and has PredictCard fill in one missing page. GetDVCardDstRcFast passes rectangles through
// ImagesFromRects to GetDstImgDVCard, where lines are detected around each rectangle and
// SelectCardLines picks one per side. Rectangles and lines are in work-image pixels until m_fScale
// takes them back to the source. The key rectangles left by the title search steer the first
// card's cut.
tagPOINT Centre(const tagRECT& r)
{
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}
// On or outside an edge of r.
bool Outside(const tagPOINT& p, const tagRECT& r)
{
    return p.x <= r.left || p.x >= r.right || p.y <= r.top || p.y >= r.bottom;
}
int MidX(const LIINE_INFO& l)
{
    return (l.ptStart.x + l.ptEnd.x) / 2;
}
int MidY(const LIINE_INFO& l)
{
    return (l.ptStart.y + l.ptEnd.y) / 2;
}

// The missing card of a pair, predicted from the other one R and the text lines beyond it.
bool PredictCard(const std::vector<TextLineInfo>& lines, const tagRECT& R, bool stacked, int W, int H, tagRECT& out)
{
    // Only lines outside R but inside its strip are averaged: for a stacked pair the centre's x
    // must lie between R's left and right edges, otherwise its y between top and bottom.
    long long sx = 0;
    long long sy = 0;
    int n = 0;
    for (const TextLineInfo& line : lines) {
        const tagPOINT c = Centre(line.rect);
        if (!Outside(c, R)) {
            continue;
        }
        if (stacked ? (c.x < R.left || c.x > R.right) : (c.y < R.top || c.y > R.bottom)) {
            continue;
        }
        sx += c.x;
        sy += c.y;
        ++n;
    }
    if (n <= 3) {
        return false;
    }
    const int mx = static_cast<int>(sx / n);
    const int my = static_cast<int>(sy / n);
    const int rw = Width(R);
    const int rh = Height(R);
    tagRECT p{};
    if (stacked) {
        // Lines on both sides of R can average to a point inside R, which tells no side for the
        // second card, so nothing is predicted.
        if (my > R.top && my < R.bottom) {
            return false;
        }
        // R's size is centred on the mean text position along the pair: with R 400 high and my 900
        // the card runs from 700 to 1100 before the image edge trims it.
        p = {R.left, std::max(my - rh / 2, 1), R.right, my + rh / 2};
    } else {
        if (mx > R.left && mx < R.right) {
            return false;
        }
        p = {std::max(mx - rw / 2, 1), R.top, mx + rw / 2, R.bottom};
    }
    if (p.right >= W) {
        p.right = W - 1;
    }
    if (p.bottom >= H) {
        p.bottom = H - 1;
    }
    if (rw <= 0 || rh <= 0) {
        return false;
    }
    // Trimming at the image edge must cost less than a tenth of R's area: at full width, a
    // 400-high prediction cut to 379 keeps 0.95 and stands, one cut to 349 keeps 0.87 and is
    // refused.
    const float share = static_cast<float>(static_cast<double>(Width(p)) * Height(p) / rh / rw);
    if (share <= 0.9f || share >= 1.1f) {
        return false;
    }
    out = p;
    return true;
}

// Keeps the work size of a line search over a cut and gives the original back on every exit.
class WorkSizeScope
{
public:
    // The size given back is read from restoreFrom when the scope ends, not saved here, so that
    // image must have the work size and outlive the scope.
    WorkSizeScope(CCloudGeneral& cg, int width, int height, const CRawImage& restoreFrom)
        : m_cg(cg), m_restore(restoreFrom)
    {
        m_cg.m_nWorkWidth = width;
        m_cg.m_nWorkHeight = height;
    }
    ~WorkSizeScope()
    {
        m_cg.m_nWorkWidth = m_restore.m_nWidth;
        m_cg.m_nWorkHeight = m_restore.m_nHeight;
    }
    WorkSizeScope(const WorkSizeScope&) = delete;
    WorkSizeScope& operator=(const WorkSizeScope&) = delete;

private:
    CCloudGeneral& m_cg;
    const CRawImage& m_restore;
};

// The longest line of a side's candidates that lies within 15 degrees of the side's direction (horizontal for
// top and bottom) and is at least minLength long; null when there is none.
const LIINE_INFO* LongestBorder(const std::vector<LIINE_INFO>& lines, bool horizontal, int minLength)
{
    const LIINE_INFO* best = nullptr;
    int bestLength = minLength - 1;
    for (const LIINE_INFO& l : lines) {
        const int along = std::abs(horizontal ? l.ptEnd.x - l.ptStart.x : l.ptEnd.y - l.ptStart.y);
        const int across = std::abs(horizontal ? l.ptEnd.y - l.ptStart.y : l.ptEnd.x - l.ptStart.x);
        const int length = qzgetDistance(l.ptStart, l.ptEnd);
        if (across * 100 <= along * 27 && length > bestLength) {
            best = &l;
            bestLength = length;
        }
    }
    return best;
}

// Where the sides crossing a missing one end: the mean of the outer ends (the lower ends of left and right for the
// bottom, ...) of those that were found; false when neither was.
bool CrossingEnd(const LIINE_INFO* a, const LIINE_INFO* b, bool alongX, bool outerIsMax, int& at)
{
    // With the bottom missing, a left line from y 100 to 620 and a right line from 110 to 640 give
    // (620 + 640) / 2 = 630. One line alone gives its own end, and at keeps its value when both
    // are null.
    int sum = 0;
    int n = 0;
    for (const LIINE_INFO* l : {a, b}) {
        if (l == nullptr) {
            continue;
        }
        const int p = alongX ? l->ptStart.x : l->ptStart.y;
        const int q = alongX ? l->ptEnd.x : l->ptEnd.y;
        sum += outerIsMax ? std::max(p, q) : std::min(p, q);
        ++n;
    }
    if (n == 0) {
        return false;
    }
    at = sum / n;
    return true;
}

} // namespace

// The predicted card from a title or a page's words can put a side's search band beside the card's border (a
// title printed off the middle of the card, a card longer or shorter below its title than the prediction). A side
// with no border in its band is sought again in a band placed where the found borders crossing it end, a sixteenth
// of the card beyond their ends so that the found borders stay within the card's extent.
bool multidoc::RefitMissingSides(const tagRECT& rect, const std::vector<LIINE_INFO>& top,
                                 const std::vector<LIINE_INFO>& bottom, const std::vector<LIINE_INFO>& left,
                                 const std::vector<LIINE_INFO>& right, tagRECT& refit, bool missing[4])
{
    const int w = Width(rect);
    const int h = Height(rect);
    refit = rect;
    if (w < 8 || h < 8) {
        return false;
    }
    // A line must reach half the card's extent to place another side, while a side counts as
    // missing when nothing reaches a quarter, the shortest length SelectCardLines accepts. For w =
    // 640 a side with a 200-pixel line is neither missing nor used as an anchor.
    const LIINE_INFO* T = LongestBorder(top, true, w / 2);
    const LIINE_INFO* B = LongestBorder(bottom, true, w / 2);
    const LIINE_INFO* L = LongestBorder(left, false, h / 2);
    const LIINE_INFO* R = LongestBorder(right, false, h / 2);
    missing[kSideLeft] = LongestBorder(left, false, h / 4) == nullptr;
    missing[kSideRight] = LongestBorder(right, false, h / 4) == nullptr;
    missing[kSideTop] = LongestBorder(top, true, w / 4) == nullptr;
    missing[kSideBottom] = LongestBorder(bottom, true, w / 4) == nullptr;
    bool moved = false;
    int at = 0;
    // With top and bottom lines starting at x 130 and 126 and w = 640, at is 128 and the left edge
    // goes to 128 - 40 = 88.
    if (missing[kSideLeft] && CrossingEnd(T, B, true, false, at)) {
        refit.left = at - w / 16;
        moved = true;
    }
    if (missing[kSideRight] && CrossingEnd(T, B, true, true, at)) {
        refit.right = at + w / 16;
        moved = true;
    }
    if (missing[kSideTop] && CrossingEnd(L, R, false, false, at)) {
        refit.top = at - h / 16;
        moved = true;
    }
    if (missing[kSideBottom] && CrossingEnd(L, R, false, true, at)) {
        refit.bottom = at + h / 16;
        moved = true;
    }
    // A moved edge can pass the opposite one that stayed, so an inverted rectangle counts as no
    // refit. The result may still reach outside the image; the caller clips it.
    return moved && refit.left < refit.right && refit.top < refit.bottom;
}

// The answer is in rects, front before back, and the return value is 0 on each path; an empty list
// means no page was found. The key rectangles are cleared first so that an earlier photo's title
// cannot steer this one's cut.
int CCloudGeneral::GetVLCardRectFast(CRawImage grey, CRawImage binary, bool& single, std::vector<tagRECT>& rects)
{
    m_vecKeyRects.clear();
    rects.clear();
    std::vector<TextLineInfo> lines;
    tagRECT U{};
    if (!multidoc::LicenceTextLines(*this, binary, lines, U)) {
        return 0;
    }
    // Title characters are read only inside U, so U grows by up to 150 rows to take in a title
    // above the topmost found line: a top of 400 becomes 250, one of 120 becomes 0. The grown U
    // also enters CheckIsSingle and the area test below.
    U.top = U.top <= 150 ? 0 : U.top - 150;
    // CheckIsSingle writes this flag only when it reports two cards. When the area test below
    // overrules it, the pair is therefore taken as stacked.
    bool stacked = true;
    single = CheckIsSingle(U, lines, stacked);
    tagRECT front{};
    tagRECT back{};
    bool found = GetCardNameRect(lines, grey, binary, U, front);
    // Text spread far beyond the front card means a second page: a text area of 1000 by 1300
    // against a front of 800 by 500 gives 3.25, above 2.5.
    if (single && found && Width(front) > 0 && Height(front) > 0 &&
        static_cast<double>(Width(U)) * Height(U) / Width(front) / Height(front) > 2.5) {
        single = false;
    }
    if (single && found) {
        rects.push_back(front);
        return 0;
    }
    std::vector<TextLineInfo> searched;
    if (!single && found) {
        for (const TextLineInfo& line : lines) {
            if (Outside(Centre(line.rect), front)) {
                searched.push_back(line);
            }
        }
    } else {
        searched = lines;
    }
    // This runs also for a single card whose front title was not read, since that card may be a
    // back page.
    bool backFound = GetVLCardBackRectFast(grey, binary, U, front, back, searched, found);
    if (!single && found != backFound) {
        tagRECT predicted{};
        if (PredictCard(lines, found ? front : back, stacked, m_nWorkWidth, m_nWorkHeight, predicted)) {
            if (found) {
                back = predicted;
                backFound = true;
            } else {
                front = predicted;
                found = true;
            }
        }
    }
    if (found) {
        rects.push_back(front);
    }
    if (backFound) {
        rects.push_back(back);
    }
    return 0;
}

// The back page right of the front card, from the boundary lines of a window a sixth of the front taller.
bool CCloudGeneral::GetDVCardBackRect(CRawImage& grey, tagRECT front, tagRECT& back)
{
    const int fw = Width(front);
    const int fh = Height(front);
    // Adding 0.5 before the cast rounds to nearest. For a front 650 by 450, dx is 108, dy 75 and g
    // 30, so the window runs from front.right + 12 to front.right + 890, if the image reaches that
    // far.
    const int dy = static_cast<int>(fh / 6.0 + 0.5);
    const int dx = static_cast<int>(fw / 6.0 + 0.5);
    const int g = 3 * fw / 65;
    const int maxX = grey.m_nWidth - 1;
    const int maxY = grey.m_nHeight - 1;
    tagRECT window{};
    window.left = std::min(front.right + 4 * g - dx, maxX);
    window.top = std::max(front.top - dy, 1);
    window.right = std::min(front.right + 4 * g - dx + fw + 4 * g + dx, maxX);
    window.bottom = std::min(front.bottom + dy, maxY);
    if (window.left < 0 || window.left >= window.right || window.top >= window.bottom) {
        return false;
    }
    CRawImage cut;
    if (grey.Crop(&cut, window) == 0 || cut.IsEmpty()) {
        return false;
    }
    std::vector<LIINE_INFO> vertical;
    std::vector<LIINE_INFO> horizontal;
    DetectSideLine(cut, vertical, horizontal, 1.0f);
    if (vertical.empty() && horizontal.empty()) {
        return false;
    }
    // The candidate lines are in cut coordinates, so the work size must be the cut's while
    // outlines are chosen and tested.
    const WorkSizeScope scope(*this, cut.m_nWidth, cut.m_nHeight, grey);
    std::vector<FOUR_LIINES> quads;
    SelectByParallelLinesEx(vertical, horizontal, quads);
    const FOUR_LIINES* best = nullptr;
    for (FOUR_LIINES& q : quads) {
        q.bValid = Check4LinesValidNewForDV(q, true, 70, 1.0f) ? 1 : 0;
        if (!q.bValid || q.nPerimeter <= 0) {
            continue;
        }
        // Outline coverage plus one, less the aspect error: 1600 of line over a perimeter of 2000
        // with fRatioDiff 0.1 scores 1.7.
        q.fScore = static_cast<float>(static_cast<double>(q.nLineLenSum) / q.nPerimeter + 1 - q.fRatioDiff);
        if (best == nullptr || sort_score(q, *best)) {
            best = &q;
        }
    }
    if (best == nullptr) {
        return false;
    }
    const LIINE_INFO& l = best->lines[kSideLeft];
    const LIINE_INFO& r = best->lines[kSideRight];
    const LIINE_INFO& t = best->lines[kSideTop];
    const LIINE_INFO& b = best->lines[kSideBottom];
    back = {std::min(l.ptStart.x, l.ptEnd.x) + window.left, std::min(t.ptStart.y, t.ptEnd.y) + window.top,
            std::max(r.ptStart.x, r.ptEnd.x) + window.left, std::max(b.ptStart.y, b.ptEnd.y) + window.top};
    return true;
}

// The full outline test with a fixed target aspect and no text share.
bool CCloudGeneral::Check4LinesValidNewForDV(FOUR_LIINES& q, bool checkOrder, int minPercent, float target)
{
    if (checkOrder && !CheckLinePosition(q)) {
        return false;
    }
    // CheckSkeleton works with the target aspect held in these members, so they are swapped in for
    // the call and put back before any return; a return in between would leave the wrong aspect
    // for later outlines.
    const bool savedFlag = m_bDstRatio;
    const float savedRatio = m_fDstRatio;
    m_bDstRatio = true;
    m_fDstRatio = target;
    FOUR_POINTS corners{};
    const bool closed = CheckSkeleton(q, 1.4f, 0.4f, false, false, corners);
    m_bDstRatio = savedFlag;
    m_fDstRatio = savedRatio;
    if (!closed || q.nPerimeter <= 0) {
        return false;
    }
    // Percent of the perimeter that the lines cover, rounded down: with minPercent 70, 1400 of
    // 2000 passes and 1399 fails. Above 100 the lines are longer than the outline they should
    // form.
    const int covered = q.nLineLenSum * 100 / q.nPerimeter;
    if (covered > 100 || covered < minPercent) {
        return false;
    }
    return !IsImgRectSmall(corners);
}

int multidoc::ImagesFromRects(CCloudGeneral& cg, std::vector<CRawImage>& out, CRawImage& grey,
                              std::vector<tagRECT>& rects, int type, float wholeShare, CardCutter cut)
{
    if (rects.empty()) {
        return kFailNotFound;
    }
    // A lone card that nearly fills the work image is passed on as the whole source without a line
    // search: 980 by 690 in 1000 by 700 is 0.966, above a wholeShare of 0.95. The size checks keep
    // the division from a zero divisor.
    if (rects.size() == 1 && cg.m_nWorkWidth > 0 && cg.m_nWorkHeight > 0) {
        const tagRECT& r = rects.front();
        const double area = static_cast<double>(Width(r)) * Height(r);
        if (static_cast<float>(area / cg.m_nWorkHeight / cg.m_nWorkWidth) >= wholeShare) {
            out.push_back(cg.m_imgSource);
            return type;
        }
    }
    (cg.*cut)(out, grey, rects, type);
    // The cutter's return code is not looked at; whether out holds anything decides, so its
    // kFailNoImage reaches the caller as kFailNotFound.
    return out.empty() ? kFailNotFound : type;
}

int CCloudGeneral::GetDVCardDstRcFast(std::vector<CRawImage>& out, CRawImage& grey, std::vector<tagRECT> rects,
                                      int type)
{
    return multidoc::ImagesFromRects(*this, out, grey, rects, type, 0.95f, &CCloudGeneral::GetDstImgDVCard);
}

// One image per card rectangle, from the source image; no work-scale cut is emitted.
int CCloudGeneral::GetDstImgDVCard(std::vector<CRawImage>& out, CRawImage& grey, std::vector<tagRECT>& rects, int type)
{
    out.clear();
    if (grey.IsEmpty()) {
        return multidoc::kFailNoImage;
    }
    for (size_t i = 0; i < rects.size(); ++i) {
        std::vector<LIINE_INFO> top;
        std::vector<LIINE_INFO> bottom;
        std::vector<LIINE_INFO> left;
        std::vector<LIINE_INFO> right;
        DetectLineIDCard(rects[i], grey, 0.5f, top, bottom, left, right);
        tagRECT rect = rects[i];
        tagRECT refit{};
        bool missing[4] = {};
        if (multidoc::RefitMissingSides(rect, top, bottom, left, right, refit, missing)) {
            std::vector<LIINE_INFO> top2;
            std::vector<LIINE_INFO> bottom2;
            std::vector<LIINE_INFO> left2;
            std::vector<LIINE_INFO> right2;
            // Clipping can bring an edge back onto the old one; the != tests below then leave that
            // side alone.
            ClipToImage(refit, m_nWorkWidth, m_nWorkHeight);
            DetectLineIDCard(refit, grey, 0.5f, top2, bottom2, left2, right2);
            // A side takes the lines of its new band only when they hold a border of half the card's extent: a
            // card filling the photo has no border there, and a shorter line (a portrait's frame, a seal) is not
            // one.
            const int halfW = Width(refit) / 2;
            const int halfH = Height(refit) / 2;
            // A side's lines and its edge change together, because SelectCardLines scores a line
            // by its distance from the rectangle's edge, and a new line would lose points against
            // the old edge.
            tagRECT moved = rect;
            if (missing[kSideLeft] && refit.left != rect.left && LongestBorder(left2, false, halfH) != nullptr) {
                left.swap(left2);
                moved.left = refit.left;
            }
            if (missing[kSideRight] && refit.right != rect.right && LongestBorder(right2, false, halfH) != nullptr) {
                right.swap(right2);
                moved.right = refit.right;
            }
            if (missing[kSideTop] && refit.top != rect.top && LongestBorder(top2, true, halfW) != nullptr) {
                top.swap(top2);
                moved.top = refit.top;
            }
            if (missing[kSideBottom] && refit.bottom != rect.bottom && LongestBorder(bottom2, true, halfW) != nullptr) {
                bottom.swap(bottom2);
                moved.bottom = refit.bottom;
            }
            rect = moved;
        }
        // The key rectangles belong to the title of the card listed first, so the title rules are
        // left off for later cards and when no title was read.
        SelectLineDVCard(rect, left, right, top, bottom, out, i == 0 && !m_vecKeyRects.empty());
    }
    return type;
}

bool CCloudGeneral::SelectLineDVCard(tagRECT rect, std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& right,
                                     std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& bottom,
                                     std::vector<CRawImage>& out, bool title)
{
    return multidoc::SelectCardLines(*this, {}, rect, left, right, top, bottom, out, title);
}

// Best line per side by the rules of its side; all four give a rectified card, fewer an upright cut.
bool multidoc::SelectCardLines(CCloudGeneral& cg, const CardLineRules& rules, tagRECT rect,
                               std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& right,
                               std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& bottom,
                               std::vector<CRawImage>& out, bool title)
{
    const int W = cg.m_nWorkWidth;
    const int H = cg.m_nWorkHeight;
    const int w = Width(rect);
    const int h = Height(rect);
    tagRECT titleRect{};
    LIINE_INFO titleLine{};
    // GetIDRectAndLine runs only when a title is asked for, and it reorders the key rectangles.
    // Without a title xLimit is 0 and does not limit the right side.
    const bool hasTitle = title && cg.GetIDRectAndLine(titleRect, titleLine);
    const int xLimit = hasTitle ? std::min(titleLine.ptEnd.x, W - 1) : 0;
    // The abs tests below need angles that lie around 0 in both directions: 358 becomes -2 for a
    // top line and 92 becomes 2 for a left one.
    cg.reCheck4LAngle(left, false);
    cg.reCheck4LAngle(right, false);
    cg.reCheck4LAngle(top, true);
    cg.reCheck4LAngle(bottom, true);
    for (auto* side : {&left, &right, &top, &bottom}) {
        for (LIINE_INFO& l : *side) {
            // Rejected candidates keep this floor and sort behind the scored ones, so front() is a
            // real choice only when the side's any flag is true.
            l.nAux1 = -100000;
        }
    }
    auto length = [](const LIINE_INFO& l) { return qzgetDistance(l.ptStart, l.ptEnd); };
    // Scores the candidates that pass; sorts the side best first; true when one passed.
    auto finish = [](std::vector<LIINE_INFO>& side, bool any) {
        std::stable_sort(side.begin(), side.end(), CCloudGeneral::sort_singlescore);
        return any;
    };

    bool anyTop = false;
    const int charMargin = static_cast<int>(rules.titleReach * cg.m_fCharHeight);
    for (LIINE_INFO& l : top) {
        if (!hasTitle) {
            if (std::abs(l.nAngle) > 14) {
                continue;
            }
        } else {
            // With a title known, the top border must run within 3 degrees of it, have an end at
            // or above the title's top, not lie wholly more than charMargin above that, and not
            // cut through the title row.
            if (std::abs(l.nAngle - titleLine.nAngle) > 3) {
                continue;
            }
            if (!(l.ptStart.y <= titleRect.top || l.ptEnd.y <= titleRect.top)) {
                continue;
            }
            if (l.ptStart.y < titleRect.top - charMargin && l.ptEnd.y < titleRect.top - charMargin) {
                continue;
            }
            if (!cg.CheckBotLineValid(titleLine, l)) {
                continue;
            }
        }
        const int len = length(l);
        // A top line longer than the predicted card is refused, as is a left line longer than its
        // height; the right side has no upper bound and the bottom has one only under
        // boundedBottom.
        if (len < w / 4 || len > w) {
            continue;
        }
        // Distance costs more than length earns: 600 long and 20 off scores 1140, 500 long and
        // exact 1000, 500 long and 60 off 820.
        l.nAux1 = 2 * len - 3 * std::abs(MidY(l) - rect.top);
        anyTop = true;
    }
    anyTop = finish(top, anyTop);

    // Sorting by position first settles ties: finish sorts stably, so candidates it ranks equal
    // keep the innermost line ahead. Right and bottom are ordered the same way, by smaller x and
    // smaller y.
    std::stable_sort(left.begin(), left.end(),
                     [](const LIINE_INFO& a, const LIINE_INFO& b) { return MidX(a) > MidX(b); });
    bool anyLeft = false;
    for (LIINE_INFO& l : left) {
        const int len = length(l);
        if (std::abs(l.nAngle) > 15 || len < h / 4 || len > h) {
            continue;
        }
        l.nAux1 = len - 2 * std::abs(MidX(l) - rect.left);
        anyLeft = true;
    }
    anyLeft = finish(left, anyLeft);

    std::stable_sort(right.begin(), right.end(),
                     [](const LIINE_INFO& a, const LIINE_INFO& b) { return MidX(a) < MidX(b); });
    bool anyRight = false;
    for (LIINE_INFO& l : right) {
        const int len = length(l);
        // With a title known, a right border whose middle lies left of the title's end would cut
        // through the title.
        if (std::abs(l.nAngle) > 15 || (hasTitle && MidX(l) < xLimit) || len < h / 4) {
            continue;
        }
        l.nAux1 = len - 2 * std::abs(MidX(l) - rect.right);
        anyRight = true;
    }
    anyRight = finish(right, anyRight);

    // The any flags come first because front() on an empty side is undefined. Three nearly
    // straight sides mean an upright card, and bottom lines over 4 degrees are then dropped.
    const bool strict = anyLeft && anyRight && anyTop && std::abs(left.front().nAngle) <= 4 &&
                        std::abs(right.front().nAngle) <= 4 && std::abs(top.front().nAngle) <= 3;
    std::stable_sort(bottom.begin(), bottom.end(),
                     [](const LIINE_INFO& a, const LIINE_INFO& b) { return MidY(a) < MidY(b); });
    if (strict) {
        bottom.erase(
            std::remove_if(bottom.begin(), bottom.end(), [](const LIINE_INFO& l) { return std::abs(l.nAngle) > 4; }),
            bottom.end());
    }
    if (rules.boundedBottom) {
        bottom.erase(
            std::remove_if(bottom.begin(), bottom.end(), [&](const LIINE_INFO& l) { return !(length(l) > 0.8 * w); }),
            bottom.end());
    }
    bool anyBottom = false;
    for (LIINE_INFO& l : bottom) {
        const int len = length(l);
        if (std::abs(l.nAngle) > 15 || len < w / 4 || (rules.boundedBottom && len > 1.2 * w)) {
            continue;
        }
        // The farther end counts, so a slanted line cannot profit from one end that touches the
        // predicted edge.
        const int d = std::max(std::abs(l.ptStart.y - rect.bottom), std::abs(l.ptEnd.y - rect.bottom));
        // Take A 600 long and 40 off, and B 300 long and 10 off. Strict scoring gives 960 and 990
        // and prefers B; otherwise 360 against 240 prefers A.
        l.nAux1 = strict ? 1000 - d : len - 6 * d;
        anyBottom = true;
    }
    anyBottom = finish(bottom, anyBottom);

    // Work pixels divided by the scale are source pixels: at scale 0.5, 300 becomes 600. A scale
    // that is not positive is treated as 1.
    const float s = cg.m_fScale > 0.0f ? cg.m_fScale : 1.0f;
    auto back = [s](int v) { return static_cast<int>(static_cast<float>(v) / s); };
    if (anyLeft && anyRight && anyTop && anyBottom) {
        const CCardGeometry geometry = cg.Geometry();
        const LIINE_INFO& L = left.front();
        const LIINE_INFO& R = right.front();
        const LIINE_INFO& T = top.front();
        const LIINE_INFO& B = bottom.front();
        tagPOINT tl = geometry.GetCrossPoint(L.ptStart, L.ptEnd, T.ptStart, T.ptEnd);
        tagPOINT tr = geometry.GetCrossPoint(R.ptStart, R.ptEnd, T.ptStart, T.ptEnd);
        tagPOINT bl = geometry.GetCrossPoint(L.ptStart, L.ptEnd, B.ptStart, B.ptEnd);
        tagPOINT br = geometry.GetCrossPoint(R.ptStart, R.ptEnd, B.ptStart, B.ptEnd);
        // Each corner is held only at the two image edges it faces; a top-left x of -12 becomes 0.
        tl = {std::max(tl.x, 0), std::max(tl.y, 0)};
        tr = {tr.x >= W ? W - 1 : tr.x, std::max(tr.y, 0)};
        bl = {std::max(bl.x, 0), bl.y >= H ? H - 1 : bl.y};
        br = {br.x >= W ? W - 1 : br.x, br.y >= H ? H - 1 : br.y};
        CRawImage source(cg.m_imgSource);
        CRawImage card;
        source.PerspectiveTransform(&card, back(tl.x), back(tl.y), back(tr.x), back(tr.y), back(bl.x), back(bl.y),
                                    back(br.x), back(br.y), cg.m_nDstWidth, cg.m_nDstHeight);
        if (card.IsEmpty()) {
            return false;
        }
        out.push_back(card);
        return true;
    }
    // Found sides replace the rectangle's edges by their outermost ends and the others keep the
    // predicted edge, so four empty sides still give a card. The right edge is also pushed out to
    // the title's end, so the title is not cut off.
    tagRECT cut = rect;
    if (anyLeft) {
        cut.left = std::min(left.front().ptStart.x, left.front().ptEnd.x);
    }
    if (anyRight) {
        cut.right = std::max(right.front().ptStart.x, right.front().ptEnd.x);
    }
    cut.right = std::max(cut.right, xLimit);
    if (anyTop) {
        cut.top = std::min(top.front().ptStart.y, top.front().ptEnd.y);
    }
    if (anyBottom) {
        cut.bottom = std::max(bottom.front().ptStart.y, bottom.front().ptEnd.y);
    }
    cut = {back(cut.left), back(cut.top), back(cut.right), back(cut.bottom)};
    CRawImage piece;
    // The cut is in source pixels by now, so it is clipped to the source size and not to the work
    // size. A failure adds nothing to out.
    if (!ClipToImage(cut, cg.m_imgSource.m_nWidth, cg.m_imgSource.m_nHeight) || cg.m_imgSource.Crop(&piece, cut) == 0 ||
        piece.IsEmpty()) {
        return false;
    }
    out.push_back(piece);
    return true;
}
