// CConfirmIDCardCorners: the video-stream corner search inside a region of interest.
#include "cardcrop/ConfirmIDCardCorners.h"

#include "cardcrop/CardComponents.h"
#include "cardcrop/CardConventions.h"
#include "cardcrop/IPRotateImage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

using cardcrop::kSideBottom;
using cardcrop::kSideLeft;
using cardcrop::kSideRight;
using cardcrop::kSideTop;

namespace {

constexpr int kMinFrameSide = 101;
constexpr int kVsOffScale = 8;
constexpr int kEdgeDrawingTurn = 2; // the failure count at which Edge Drawing takes over for one frame
constexpr int kCounterCycle = 4;
constexpr int kBusinessCardKind = 2;

bool Within(const tagPOINT& p, const tagRECT& r)
{
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

// Width below height of the outline's extent.
bool TallerThanWide(const FOUR_POINTS& c)
{
    const int w = std::max(c.ptRT.x, c.ptRB.x) - std::min(c.ptLT.x, c.ptLB.x);
    const int h = std::max(c.ptLB.y, c.ptRB.y) - std::min(c.ptLT.y, c.ptRT.y);
    return w < h;
}

void AppendCorners(std::vector<tagPOINT>& out, const FOUR_POINTS& c)
{
    out.push_back(c.ptLT);
    out.push_back(c.ptRT);
    out.push_back(c.ptLB);
    out.push_back(c.ptRB);
}

} // namespace

// Frames under 101 pixels give -101, missing side lines -104, no text in the ROI (kinds other than 0 and 2) -129,
// no valid outline -115; otherwise the kind's process decides.
int CConfirmIDCardCorners::VsFindCorners(CRawImage& frame, tagRECT roi, bool detect180, int kind, int sideRequest)
{
    if (frame.m_nHeight < kMinFrameSide || frame.m_nWidth < kMinFrameSide)
        return -101;
    VsGetMaxMinRegions(frame, roi);
    CRawImage grey;
    {
        CRawImage copy = frame;
        VsGetGrayImg(copy, grey, kind);
    }
    std::vector<LIINE_INFO> left, top, right, bottom;
    if (VsDetectSideLine(grey, roi, kind, left, top, right, bottom) == 0)
        return -104;
    VsFilterByLength(left, top, right, bottom);
    if (left.empty() || top.empty() || right.empty() || bottom.empty())
        return -104;

    CRawImage crop;
    std::vector<tagRECT> boxes;
    std::vector<std::vector<tagRECT>> lines;
    if (kind != 0 && kind != kBusinessCardKind) {
        grey.Crop(&crop, roi);
        if (VsAutoLayout(crop, boxes, lines) == 0)
            return -129;
    }

    std::vector<FOUR_POINTS> candidates;
    if (!VsSelectEdge(roi, left, top, right, bottom, candidates, kind) || candidates.empty())
        return -115;

    if (kind == 0)
        return VsIDCardProcess(frame, candidates, sideRequest);
    if (kind == kBusinessCardKind)
        return VsBCProcess(grey, roi, candidates, detect180);
    return VsOthersProcess(crop, boxes, lines, candidates, kind, detect180);
}

// The search windows: the ROI grown (max region) and shrunk (min region) by an eighth of the frame size on each
// side, both held inside the frame, and the whole frame.
void CConfirmIDCardCorners::VsGetMaxMinRegions(const CRawImage& frame, tagRECT roi)
{
    m_nXYOffScale = kVsOffScale;
    const int W = frame.m_nWidth, H = frame.m_nHeight;
    m_nImgWidth = W;
    m_nImgHeight = H;
    m_rcROI = roi;
    const int ew = W / 8, eh = H / 8;
    m_rcMaxRegion = {std::max(0, roi.left - ew), std::max(0, roi.top - eh), std::min(roi.right + ew, W - 1),
                     std::min(roi.bottom + eh, H - 1)};
    m_rcMinRegion = {std::min(roi.left + ew, W - 1), std::min(roi.top + eh, H - 1), std::max(0, roi.right - ew),
                     std::max(0, roi.bottom - eh)};
    m_rcImage = {0, 0, W - 1, H - 1};
}

// Business cards always take the RNFA lines. Other kinds take Edge Drawing when the failure count stands at 2,
// and count: a success resets the count, a failure advances it modulo 4.
int CConfirmIDCardCorners::VsDetectSideLine(CRawImage& grey, tagRECT roi, int kind, std::vector<LIINE_INFO>& left,
                                            std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& right,
                                            std::vector<LIINE_INFO>& bottom)
{
    left.clear(), top.clear(), right.clear(), bottom.clear();
    if (m_lineDetector == nullptr)
        return 0;
    m_lineDetector->setXY_offScale(m_nXYOffScale);
    int flags[4] = {0, 0, 0, 0};
    if (kind == kBusinessCardKind)
        return m_lineDetector->qzDetectCardLineBaseRNFALines(grey, roi, left, top, right, bottom, flags);
    int& count = *m_pDetectLineCount;
    const int found = count == kEdgeDrawingTurn
                          ? m_lineDetector->qzDetectCardLineBaseED(grey.Rows(), grey.m_nWidth, grey.m_nHeight, roi, 0.5,
                                                                   left, top, right, bottom, flags)
                          : m_lineDetector->qzDetectCardLineBaseRNFALines(grey, roi, left, top, right, bottom, flags);
    count = found != 0 ? 0 : (count + 1) % kCounterCycle;
    return found;
}

// Left and right lines shorter than a fifth of the min region's height go, top and bottom lines shorter than a
// fifth of its width; only when every list holds a line.
void CConfirmIDCardCorners::VsFilterByLength(std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top,
                                             std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& bottom) const
{
    if (left.empty() || top.empty() || right.empty() || bottom.empty())
        return;
    const int minV = (m_rcMinRegion.bottom - m_rcMinRegion.top) / 5;
    const int minH = (m_rcMinRegion.right - m_rcMinRegion.left) / 5;
    const auto cut = [](std::vector<LIINE_INFO>& lines, int limit) {
        lines.erase(
            std::remove_if(lines.begin(), lines.end(), [limit](const LIINE_INFO& l) { return l.nLength < limit; }),
            lines.end());
    };
    cut(left, minV);
    cut(right, minV);
    cut(top, minH);
    cut(bottom, minH);
}

// Character-like components of the binarised crop (at least 10 high, 100 to 2000 pixels of box, neither side
// four times the other), merged and joined into text lines; their extent, in frame pixels, widens the min region.
int CConfirmIDCardCorners::VsAutoLayout(CRawImage crop, std::vector<tagRECT>& boxes,
                                        std::vector<std::vector<tagRECT>>& lines)
{
    boxes.clear();
    lines.clear();
    if (crop.IsEmpty())
        return 0;
    cardcrop::MakeBinary(crop, 6);
    for (const tagRECT& b : cardcrop::ComponentBoxes(crop)) {
        const int w = b.right - b.left, h = b.bottom - b.top;
        if (w < 1 || h < 1)
            continue;
        const int64_t area = int64_t{w} * h;
        if (h >= 10 && area >= 100 && h / w < 4 && w / h < 4 && area <= 2000)
            boxes.push_back(b);
    }
    CIPRotateImage::MergeCharVertical(boxes);
    if (boxes.empty())
        return 0;
    CIPRotateImage::GenerateTextLines(crop, boxes, lines);
    tagRECT extent{crop.m_nWidth - 1, crop.m_nHeight - 1, 0, 0};
    for (const std::vector<tagRECT>& line : lines)
        for (const tagRECT& b : line) {
            extent.left = std::min(extent.left, b.left);
            extent.top = std::min(extent.top, b.top);
            extent.right = std::max(extent.right, b.right);
            extent.bottom = std::max(extent.bottom, b.bottom);
        }
    if (extent.right - extent.left <= 0 || extent.bottom - extent.top <= 0)
        return 0;
    // The crop starts where the ROI meets the frame.
    const int dx = std::max(0, m_rcROI.left), dy = std::max(0, m_rcROI.top);
    m_rcMinRegion.left = std::min(m_rcMinRegion.left, extent.left + dx);
    m_rcMinRegion.top = std::min(m_rcMinRegion.top, extent.top + dy);
    m_rcMinRegion.right = std::max(m_rcMinRegion.right, extent.right + dx);
    m_rcMinRegion.bottom = std::max(m_rcMinRegion.bottom, extent.bottom + dy);
    return 1;
}

bool CConfirmIDCardCorners::VsSelectEdge(tagRECT roi, std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top,
                                         std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& bottom,
                                         std::vector<FOUR_POINTS>& candidates, int kind)
{
    if (left.empty() || top.empty() || right.empty() || bottom.empty())
        return false;
    VsGetWHRatio(kind);
    if (!VsSelectLines(roi, left, top, right, bottom))
        return false;
    std::vector<FOUR_LIINES> outlines;
    VsSelectByParallelLines(roi, left, top, right, bottom, outlines);
    if (!VsSelectBestLines(kind, roi, outlines))
        return false;
    return VsLines2Points(outlines, candidates);
}

void CConfirmIDCardCorners::VsGetWHRatio(int kind)
{
    switch (kind) {
    case 0:
        m_fWHRatio = 1.585f;
        break;
    case 2:
        m_fWHRatio = 1.65f;
        break;
    case 6:
        m_fWHRatio = 1.43f;
        break;
    default:
        m_fWHRatio = 1.42f;
        break;
    }
}

// Scores left, right, top and bottom in that order and stops at the first side left without a line; when all
// four keep lines, each is cut to its best few.
bool CConfirmIDCardCorners::VsSelectLines(tagRECT roi, std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top,
                                          std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& bottom) const
{
    if (!VsSelectScoreLine(roi, left, 1) || !VsSelectScoreLine(roi, right, 2) || !VsSelectScoreLine(roi, top, 3) ||
        !VsSelectScoreLine(roi, bottom, 4))
        return false;
    VsFilterLinesByScore(left);
    VsFilterLinesByScore(right);
    VsFilterLinesByScore(top);
    VsFilterLinesByScore(bottom);
    return true;
}

// A line stays when both ends lie in the max region and its middle lies along the ROI's side; its score rewards
// length and punishes distance from the min region's matching edge and slant.
bool CConfirmIDCardCorners::VsSelectScoreLine(tagRECT roi, std::vector<LIINE_INFO>& lines, int side) const
{
    const bool vertical = side == 1 || side == 2;
    const int edge = side == 1   ? m_rcMinRegion.left
                     : side == 2 ? m_rcMinRegion.right
                     : side == 3 ? m_rcMinRegion.top
                                 : m_rcMinRegion.bottom;
    std::vector<LIINE_INFO> kept;
    for (LIINE_INFO l : lines) {
        if (!Within(l.ptStart, m_rcMaxRegion) || !Within(l.ptEnd, m_rcMaxRegion))
            continue;
        const int mx = (l.ptStart.x + l.ptEnd.x) >> 1, my = (l.ptStart.y + l.ptEnd.y) >> 1;
        if (vertical ? (my < roi.top || my > roi.bottom) : (mx < roi.left || mx > roi.right))
            continue;
        const int a = l.nAngle;
        const int d =
            vertical ? std::min(std::abs(a - 90), std::abs(270 - a)) : std::min({a, 360 - a, std::abs(180 - a)});
        l.nAngle = d;
        const int m = vertical ? mx : my;
        const int64_t score = int64_t{20} * l.nLength - int64_t{50} * std::abs(edge - m) - int64_t{200} * d;
        l.nAux1 = static_cast<int>(
            std::clamp<int64_t>(score, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
        kept.push_back(l);
    }
    std::stable_sort(kept.begin(), kept.end(), reSort_line_score);
    lines.swap(kept);
    return !lines.empty();
}

// Keeps the first min(3, n / 2 + 1) lines.
void CConfirmIDCardCorners::VsFilterLinesByScore(std::vector<LIINE_INFO>& lines)
{
    const size_t keep = std::min<size_t>(3, lines.size() / 2 + 1);
    if (lines.size() > keep)
        lines.resize(keep);
}

// Left/right and top/bottom pairs whose deviations differ by at most 10; one outline per top/bottom pair (outer)
// and left/right pair (inner), its measures zero.
void CConfirmIDCardCorners::VsSelectByParallelLines(tagRECT roi, const std::vector<LIINE_INFO>& left,
                                                    const std::vector<LIINE_INFO>& top,
                                                    const std::vector<LIINE_INFO>& right,
                                                    const std::vector<LIINE_INFO>& bottom,
                                                    std::vector<FOUR_LIINES>& outlines)
{
    (void)roi;
    outlines.clear();
    if (left.empty() || top.empty() || right.empty() || bottom.empty())
        return;
    const auto pairs = [](const std::vector<LIINE_INFO>& a, const std::vector<LIINE_INFO>& b) {
        std::vector<std::pair<size_t, size_t>> out;
        for (size_t i = 0; i < a.size(); ++i)
            for (size_t j = 0; j < b.size(); ++j)
                if (std::abs(a[i].nAngle - b[j].nAngle) <= 10)
                    out.emplace_back(i, j);
        return out;
    };
    const auto lr = pairs(left, right);
    const auto tb = pairs(top, bottom);
    if (lr.empty() || tb.empty())
        return;
    for (const auto& h : tb)
        for (const auto& v : lr) {
            FOUR_LIINES o{};
            o.lines[kSideLeft] = left[v.first];
            o.lines[kSideRight] = right[v.second];
            o.lines[kSideTop] = top[h.first];
            o.lines[kSideBottom] = bottom[h.second];
            outlines.push_back(o);
        }
}

// Validates every outline, scores the valid ones by how much of their perimeter the lines cover and how close
// their proportions are, and keeps the best.
bool CConfirmIDCardCorners::VsSelectBestLines(int kind, tagRECT roi, std::vector<FOUR_LIINES>& outlines) const
{
    (void)kind;
    if (outlines.empty())
        return false;
    std::vector<FOUR_LIINES> kept;
    for (FOUR_LIINES& o : outlines) {
        o.bValid = VsCheck4LinesValid(o, roi) ? 1 : 0;
        if (!o.bValid || o.nPerimeter <= 0)
            continue;
        const double cover = 90.0 * o.nLineLenSum / o.nPerimeter;
        const float shape = 10.0f * (1.0f - 0.3f * o.fRatioDiff);
        o.fScore = static_cast<float>(cover + shape);
        kept.push_back(o);
    }
    std::stable_sort(kept.begin(), kept.end(), sort_score);
    if (kept.size() > 1)
        kept.resize(1);
    outlines.swap(kept);
    return !outlines.empty();
}

// The outline closes near the ends of its lines and spans 0.75 to 1.25 of the ROI each way, with proportions
// within 0.3 of the kind's; fills its measures. The ratio deviation is stored whatever the verdict.
bool CConfirmIDCardCorners::VsCheck4LinesValid(FOUR_LIINES& outline, tagRECT roi) const
{
    LIINE_INFO& lt = outline.lines[kSideTop];
    LIINE_INFO& lb = outline.lines[kSideBottom];
    LIINE_INFO& ll = outline.lines[kSideLeft];
    LIINE_INFO& lr = outline.lines[kSideRight];
    for (LIINE_INFO* l : {&lt, &lb})
        if (l->ptStart.x > l->ptEnd.x)
            std::swap(l->ptStart, l->ptEnd);
    for (LIINE_INFO* l : {&ll, &lr})
        if (l->ptStart.y > l->ptEnd.y)
            std::swap(l->ptStart, l->ptEnd);
    FOUR_POINTS c{};
    VsLines2Points(outline, c);
    constexpr int t = 10;
    if (c.ptLT.x > lt.ptStart.x + t || c.ptLT.y > ll.ptStart.y + t || c.ptRT.x < lt.ptEnd.x - t ||
        c.ptRT.y > lr.ptStart.y + t || c.ptLB.x > lb.ptStart.x + t || c.ptLB.y < ll.ptEnd.y - t ||
        c.ptRB.x < lb.ptEnd.x - t || c.ptRB.y < lr.ptEnd.y - t)
        return false;
    const auto mid = [](const LIINE_INFO& l) {
        return tagPOINT{(l.ptStart.x + l.ptEnd.x) / 2, (l.ptStart.y + l.ptEnd.y) / 2};
    };
    using cardcrop::qzgetDistancePoint2Line;
    const int dH = lt.nLength < lb.nLength ? qzgetDistancePoint2Line(lb.ptStart, lb.ptEnd, mid(lt))
                                           : qzgetDistancePoint2Line(lt.ptStart, lt.ptEnd, mid(lb));
    const int dW = ll.nLength < lr.nLength ? qzgetDistancePoint2Line(lr.ptStart, lr.ptEnd, mid(ll))
                                           : qzgetDistancePoint2Line(ll.ptStart, ll.ptEnd, mid(lr));
    // Sides that coincide give no proportion; the deviation then fails every test.
    outline.fRatioDiff = dH > 0 ? std::fabs(m_fWHRatio - static_cast<float>(dW) / static_cast<float>(dH))
                                : std::numeric_limits<float>::max();
    const double roiW = roi.right - roi.left, roiH = roi.bottom - roi.top;
    if (dW < 0.75 * roiW || dW > 1.25 * roiW || dH < 0.75 * roiH || dH > 1.25 * roiH || outline.fRatioDiff > 0.3f)
        return false;
    outline.nAngleDiff = std::abs(lt.nAngle - lb.nAngle) + std::abs(ll.nAngle - lr.nAngle);
    outline.nLineLenSum = ll.nLength + lr.nLength + lt.nLength + lb.nLength;
    using cardcrop::qzgetDistance;
    outline.nPerimeter = qzgetDistance(c.ptLT, c.ptRT) + qzgetDistance(c.ptLT, c.ptLB) + qzgetDistance(c.ptLB, c.ptRB) +
                         qzgetDistance(c.ptRT, c.ptRB);
    outline.corners = c;
    return true;
}

// The four crossings of the outline's lines, each held inside the frame.
bool CConfirmIDCardCorners::VsLines2Points(FOUR_LIINES outline, FOUR_POINTS& corners) const
{
    const cardcrop::CCardGeometry g = Geometry();
    const LIINE_INFO& l = outline.lines[kSideLeft];
    const LIINE_INFO& r = outline.lines[kSideRight];
    const LIINE_INFO& t = outline.lines[kSideTop];
    const LIINE_INFO& b = outline.lines[kSideBottom];
    corners.ptLT = g.GetCrossPoint(l.ptStart, l.ptEnd, t.ptStart, t.ptEnd);
    corners.ptRT = g.GetCrossPoint(r.ptStart, r.ptEnd, t.ptStart, t.ptEnd);
    corners.ptLB = g.GetCrossPoint(l.ptStart, l.ptEnd, b.ptStart, b.ptEnd);
    corners.ptRB = g.GetCrossPoint(r.ptStart, r.ptEnd, b.ptStart, b.ptEnd);
    corners.bLandscape = 0;
    for (tagPOINT* p : {&corners.ptLT, &corners.ptRT, &corners.ptLB, &corners.ptRB})
        g.CheckPointValid(*p);
    return true;
}

bool CConfirmIDCardCorners::VsLines2Points(std::vector<FOUR_LIINES> outlines, std::vector<FOUR_POINTS>& candidates)
{
    for (const FOUR_LIINES& o : outlines)
        candidates.push_back(o.corners);
    return !candidates.empty();
}

// A landscape outline is the business card; with the detect-180 flag its ROI, made dark-on-light first, decides
// the direction.
int CConfirmIDCardCorners::VsBCProcess(CRawImage grey, tagRECT roi, std::vector<FOUR_POINTS>& candidates,
                                       bool detect180)
{
    if (candidates.empty())
        return -1;
    m_nDirection = 0;
    const FOUR_POINTS& c = candidates.front();
    if (TallerThanWide(c))
        return -141;
    AppendCorners(m_vecCorners, c);
    if (detect180) {
        grey.Crop(nullptr, roi);
        IsBlackImageEx(grey);
        m_nDirection = VsBCNewDirectY(grey);
    }
    return kBusinessCardKind;
}

// A landscape outline with text is the kind's card; with the detect-180 flag the text lines of the ROI crop, or
// failing a decision its components, tell an upside-down card (direction 2).
int CConfirmIDCardCorners::VsOthersProcess(CRawImage crop, std::vector<tagRECT>& boxes,
                                           std::vector<std::vector<tagRECT>>& lines,
                                           std::vector<FOUR_POINTS>& candidates, int kind, bool detect180)
{
    if (candidates.empty() || boxes.empty() || lines.empty())
        return -1;
    const FOUR_POINTS& c = candidates.front();
    if (TallerThanWide(c))
        return -141;
    m_nDirection = 0;
    if (detect180) {
        CRawImage turned;
        crop.RotateEx(&turned, 2, 0.0, 0, 1, 0);
        CIPRotateImage judge;
        judge.SetLayModeJudge(m_pLayMode);
        bool upsideDown = false;
        if (!judge.Evaluate180OrientationByTextLines(crop, turned, lines, upsideDown)) {
            upsideDown = false;
            judge.Evaluate180OrientationByCCN(crop, turned, boxes, upsideDown);
        }
        if (upsideDown)
            m_nDirection = 2;
    }
    AppendCorners(m_vecCorners, c);
    return kind;
}

void CConfirmIDCardCorners::VsFilterLines(std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top,
                                          std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& bottom) const
{
    if (left.empty() || top.empty() || right.empty() || bottom.empty())
        return;
    tagRECT box;
    GetLineRegion(left, top, right, bottom, box);
    box.left = std::min(box.left, m_nImgWidth - 1);
    box.top = std::min(box.top, m_nImgHeight - 1);
    box.left = std::max(box.left, m_rcMaxRegion.left);
    box.right = std::min(box.right, m_rcMaxRegion.right);
    box.top = std::max(box.top, m_rcMaxRegion.top);
    box.bottom = std::min(box.bottom, m_rcMaxRegion.bottom);
    VsFilter(top, box, 0);
    VsFilter(bottom, box, 0);
    VsFilter(left, box, 1);
    VsFilter(right, box, 1);
}

void CConfirmIDCardCorners::VsFilter(std::vector<LIINE_INFO>& lines, tagRECT box, int orientation) const
{
    const int limit = orientation == 0 ? (m_rcMinRegion.right - m_rcMinRegion.left) / 5
                                       : (m_rcMinRegion.bottom - m_rcMinRegion.top) / 5;
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [&](const LIINE_INFO& l) {
                                   return !Within(l.ptStart, box) || !Within(l.ptEnd, box) || l.nLength < limit;
                               }),
                lines.end());
}
