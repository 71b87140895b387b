// Still-image corner finders steered by the card's text block (windows given as fractions of the image, or a plain
// ROI), the older line-corner routines of the front and back, the label column of the front, the tests that
// recognise a card back by its two label lines, and the measuring steps they share.
#include "cardcrop/AutoCrop.h"
#include "cardcrop/CardComponents.h"
#include "cardcrop/ConfirmIDCardCorners.h"
#include "cardcrop/IPRotateImage.h"
#include "image/GreyAndBinary.h"
#include "ipservice/AutoLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using libIPLayout::CAutoLayout;
using libIPLayout::TextLineInfo;

namespace {

constexpr double kPi = 3.14159265358979323846;

int MidX(const LIINE_INFO& l)
{
    return (l.ptStart.x + l.ptEnd.x) >> 1;
}

int MidY(const LIINE_INFO& l)
{
    return (l.ptStart.y + l.ptEnd.y) >> 1;
}

// Deviation of a near-vertical line from its axis, or -1 outside the window 90 +- a / 270 +- a (lower bound open).
int VerticalDeviation(int angle, int a)
{
    // With a = 12 the whole angles 79 to 101 and 259 to 281 pass, so the largest deviation
    // returned is 11, while 78 and 102 both give -1. Callers test for a negative result, because 0
    // is a valid answer for an exactly upright line.
    if (angle > 90 - a && angle <= 89 + a)
        return std::abs(angle - 90);
    if (angle > 270 - a && angle <= 269 + a)
        return std::abs(angle - 270);
    return -1;
}

// Deviation of a near-horizontal line, or -1 outside below a, 180 +- a and above 360 - a.
int HorizontalDeviation(int angle, int a)
{
    // With a = 12 the accepted angles are 0 to 11, 169 to 191 and 349 upwards; 350 gives 10. A
    // negative angle would come back unchanged and be refused by the caller just like -1.
    if (angle < a)
        return angle;
    if (angle > 180 - a && angle <= 179 + a)
        return std::abs(angle - 180);
    if (angle > 360 - a)
        return std::abs(360 - angle);
    return -1;
}

// True from 5 to 175 and from 185 to 355 degrees, so a line up to 4 degrees off the horizontal
// does not count as tilted. selectTopOrBottomLine puts only tilted lines through its crossing
// test.
bool Tilted(int angle)
{
    return (angle > 4 && angle < 176) || (angle > 184 && angle < 356);
}

// The chosen line under the length-then-deviation rule: once the best length exceeds half, a line longer than
// tf with a smaller deviation replaces the chosen one (the best length stays); before, only a longer line does.
struct Chooser
{
    int half, tf;
    int index = -1, bestLength = 0, bestDev = 0;

    void Offer(int i, int length, int dev)
    {
        // With half 50 and tf 40, offers of (length 60, deviation 5), (45, 2) and (80, 3) end on
        // the second. The first sets bestLength to 60, the second passes 40 and is straighter, and
        // the third is longer but not straighter than 2. The result therefore depends on the order
        // of the offers.
        if (bestLength > half) {
            if (length > tf && dev < bestDev) {
                index = i;
                bestDev = dev;
            }
        } else if (length > bestLength) {
            index = i;
            bestDev = dev;
            bestLength = length;
        }
    }
};

} // namespace

// ---- window-ratio and rectangle finders ---------------------------------------------------------------------

int CConfirmIDCardCorners::GetSelectRect(tagRECT& rect, int width, int height, const ROI_Select_Region_ratio* ratios)
{
    if (width < 1 || height < 1 || ratios == nullptr)
        return 0;
    // Ratios become pixels by truncation, then the outer limits are clamped: for a width of 1000,
    // dLeft 0.1 and dRight 1.0 give 100 and 999. The right and bottom edges stop one short of the
    // size, so they are still valid pixel positions.
    rect.left = std::max(0, static_cast<int>(width * ratios->dLeft));
    rect.right = std::min(static_cast<int>(width * ratios->dRight), width - 1);
    rect.top = std::max(0, static_cast<int>(height * ratios->dTop));
    rect.bottom = std::min(static_cast<int>(height * ratios->dBottom), height - 1);
    return 1;
}

// Runs the shared ratio search with the identity card's direction rules: directions 1 and 3 end in
// -102, and direction 2 does too unless allowHalfTurn is set.
int CConfirmIDCardCorners::FindCornersEX(CRawImage& image, int kind, bool /*flag*/, const ROI_Select_Region_ratio* roi,
                                         const ROI_Select_Region_ratio* minRegion,
                                         const ROI_Select_Region_ratio* maxRegion, bool allowHalfTurn)
{
    return FindCornersByRatios(image, kind, roi, minRegion, maxRegion, allowHalfTurn, false);
}

// Runs the same search with the business card direction judge, under which no direction is
// refused, so the half-turn argument passed on has no effect.
int CConfirmIDCardCorners::FindCornersBC(CRawImage& image, int kind, bool /*flag*/, const ROI_Select_Region_ratio* roi,
                                         const ROI_Select_Region_ratio* minRegion,
                                         const ROI_Select_Region_ratio* maxRegion, bool /*unused*/)
{
    return FindCornersByRatios(image, kind, roi, minRegion, maxRegion, true, true);
}

// Works in two stages: a binarised crop of the ROI yields the direction and the text rectangle,
// then edge lines found on the grey whole image are scored, filtered and crossed. Success returns
// the caller's kind and fills m_vecCorners; failures return negative codes, -116 to -119 naming
// the corner that fell outside the max region.
int CConfirmIDCardCorners::FindCornersByRatios(CRawImage& image, int kind, const ROI_Select_Region_ratio* roi,
                                               const ROI_Select_Region_ratio* minRegion,
                                               const ROI_Select_Region_ratio* maxRegion, bool allowHalfTurn,
                                               bool businessCard)
{
    if (image.IsEmpty())
        return -101;
    if (roi == nullptr || minRegion == nullptr || maxRegion == nullptr)
        return -123;
    m_nImgWidth = image.m_nWidth;
    m_nImgHeight = image.m_nHeight;
    // The three regions are kept as members in whole-image coordinates. calLineScore,
    // filterSingleEdgeLine and confirmCardCorner read them later, so they must be set before any
    // line is judged.
    if (!GetSelectRect(m_rcMinRegion, m_nImgWidth, m_nImgHeight, minRegion) ||
        !GetSelectRect(m_rcMaxRegion, m_nImgWidth, m_nImgHeight, maxRegion) ||
        !GetSelectRect(m_rcROI, m_nImgWidth, m_nImgHeight, roi))
        return -120;

    // The ROI crop, binarised; its layout gives the direction, the text angle and the text rectangle.
    CRawImage crop;
    if (image.Crop(&crop, m_rcROI) == 0 || crop.IsEmpty())
        return -120;
    // The two depth tests run one after the other, not as alternatives, so that a colour crop made
    // grey by the first can be binarised by the second.
    if (crop.m_nBitCount == 24)
        crop.TrueColorToGray(nullptr, 1);
    if (crop.m_nBitCount == 8)
        crop.GrayToBinary(nullptr, 6);
    CAutoLayout layout;
    if (!fullImage(crop, layout, tagRECT{}, false))
        return -120;
    std::vector<TextLineInfo> lines;
    m_nDirection = businessCard ? confirmCardDirectBc(crop, layout, lines) : confirmCardDirect(crop, layout, lines);
    if (!businessCard && (m_nDirection == 1 || m_nDirection == 3 || (m_nDirection == 2 && !allowHalfTurn)))
        return -102;
    m_dTextAngle = calCardAngle(layout, m_nDirection) * 180.0 / kPi;

    tagRECT text{};
    if (!confirmTextLineRegion(text, lines, m_nDirection, true, m_nTextLineHeight, m_nTextLineWidth)) {
        // Without a usable text block the middle 60 percent of the crop stands in for it: a crop
        // of 1000 by 600 gives 200, 120, 800, 480. The search goes on instead of failing.
        const int w = crop.m_nWidth, h = crop.m_nHeight;
        text = {static_cast<int>(0.2 * w), static_cast<int>(0.2 * h), static_cast<int>(0.8 * w),
                static_cast<int>(0.8 * h)};
    }
    // The text rectangle was measured inside the crop, while m_rcMinRegion is in image
    // coordinates. It has to be shifted by the ROI's origin before adjustRegionEdge compares the
    // two.
    text.left += m_rcROI.left, text.right += m_rcROI.left;
    text.top += m_rcROI.top, text.bottom += m_rcROI.top;
    adjustRegionEdge(m_rcMinRegion, text, lines, kind);

    // The conversion is called on the caller's own image, not on a copy, and comes after the crop
    // was taken, so the layout step still saw the original pixels.
    if (image.m_nBitCount == 24)
        image.TrueColorToGray(nullptr, 0);
    else if (image.m_nBitCount == 1)
        image.BinToGray(nullptr);
    std::vector<LIINE_INFO> left, top, right, bottom;
    int flags[4] = {};
    if (m_lineDetector == nullptr ||
        m_lineDetector->qzDetectCardLineBaseEDRegions(image, m_rcROI, m_rcMinRegion, m_rcMaxRegion, 0.5, left, top,
                                                      right, bottom, flags) == 0)
        return -104;
    std::vector<LIINE_INFO> l, r, t, b;
    selectFourEdgeLine(l, left, m_rcMinRegion, m_nDirection, 12, 1);
    selectFourEdgeLine(r, right, m_rcMinRegion, m_nDirection, 12, 2);
    selectFourEdgeLine(t, top, m_rcMinRegion, m_nDirection, 12, 3);
    selectFourEdgeLine(b, bottom, m_rcROI, m_nDirection, 12, 4);
    // The results of the four selections are not tested because an empty side makes
    // filterFourEdgeLine return 0. A non-zero return also guarantees that all four lists hold a
    // line, which the front() calls below depend on.
    if (filterFourEdgeLine(l, r, t, b) == 0)
        return -110;
    const int code = confirmCardCorner(m_vecCorners, l.front(), r.front(), t.front(), b.front(), m_nDirection, false);
    return code != 0 ? code : kind;
}

// Finds corners from a plain ROI without min and max regions: the text block inside the widened
// ROI decides which side lines are believable. Directions 1 and 3 are refused with -102, a half
// turn is accepted, and success returns 3.
int CConfirmIDCardCorners::FindCornersEX(CRawImage& image, tagRECT roi, int /*unused*/, bool /*unusedFlag*/)
{
    CRawImage grey, binary;
    if (!GreyAndBinary(image, grey, binary, 0) || grey.IsEmpty() || binary.IsEmpty())
        return -120;
    m_nImgWidth = image.m_nWidth;
    m_nImgHeight = image.m_nHeight;
    const int W = m_nImgWidth, H = m_nImgHeight;
    // The ROI grows by a tenth of the image size on each side and is then held one pixel inside
    // the border. In a 1000 by 600 image, 50, 50, 950, 550 first becomes -50, -10, 1050, 610 and
    // then 1, 1, 999, 599.
    tagRECT window = expandROIRegion(roi, W / 10, W / 10, H / 10, H / 10);
    window.left = std::max(window.left, 1);
    window.top = std::max(window.top, 1);
    window.right = std::min(window.right, W - 1);
    window.bottom = std::min(window.bottom, H - 1);

    CAutoLayout layout;
    if (!fullImage(binary, layout, window, true))
        return -120;
    std::vector<TextLineInfo> lines;
    m_nDirection = confirmCardDirect(image, layout, lines);
    if (m_nDirection == 1 || m_nDirection == 3)
        return -102;
    tagRECT text{};
    if (!confirmTextLineRegion(text, lines, m_nDirection, true, m_nTextLineHeight, m_nTextLineWidth))
        return -103;
    // Text covering less than a fifth of the ROI is too small a yardstick for the line lengths
    // tested in selectLine, so it is enlarged first. The 64-bit products keep the area comparison
    // from overflowing.
    if (5 * int64_t{Width(text)} * Height(text) < int64_t{Width(roi)} * Height(roi))
        adjustTextRegion(text, roi);
    std::vector<LIINE_INFO> left, top, right, bottom;
    int flags[4] = {};
    if (DetectSideLine(grey, text, left, top, right, bottom, flags) == 0)
        return -104;
    std::vector<LIINE_INFO> chosen;
    if (const int code = selectLine(chosen, text, left, top, right, bottom, 12, m_nDirection); code != 0)
        return code;
    // The corners must lie inside this form's own search window.
    m_rcMaxRegion = window;
    // selectLine stores its result as left, right, top, bottom, which is the parameter order here;
    // changing one without the other would cross the wrong lines.
    const int code = confirmCardCorner(m_vecCorners, chosen[0], chosen[1], chosen[2], chosen[3], m_nDirection, false);
    return code != 0 ? code : 3;
}

// Refills lines from the layout, lets deleteLine edit them for the orientation found, and returns
// the final direction. The lines are an output too: the callers go on to build the text rectangle
// from them. An empty image returns -1 and leaves them as they were.
int CConfirmIDCardCorners::confirmCardDirect(CRawImage& image, CAutoLayout& layout, std::vector<TextLineInfo>& lines)
{
    if (image.IsEmpty())
        return -1;
    lines.clear();
    const int orientation = judgetCardHorOrVer(layout, lines);
    deleteLine(lines, orientation);
    return judgetCardDirect(image, orientation);
}

int CConfirmIDCardCorners::judgetCardDirect(CRawImage& image, int layout)
{
    if (image.IsEmpty())
        return -1;
    // Orientations other than 4 and 5 are already the answer and pass straight through. Those two
    // need the image itself to settle the direction, so JudgeDirect is asked with mode 2 for 4 and
    // mode 3 for 5.
    if (layout != 4 && layout != 5)
        return layout;
    CIPRotateImage judge;
    return judge.JudgeDirect(image, layout == 4 ? 2 : 3);
}

// Measures an angle for each text line of at least five boxes and lets CalAngle combine them with
// their box counts. A line counts only if CalTextAngle reports more than four boxes used. The
// result is in radians, as the caller's conversion shows, or -1.0 when no line qualifies.
double CConfirmIDCardCorners::calCardAngle(const CAutoLayout& layout, int direction)
{
    if (layout.m_vecLines.empty())
        return -1.0;
    CAutoCrop measure;
    std::vector<int> counts;
    std::vector<float> angles;
    for (const TextLineInfo& line : layout.m_vecLines) {
        if (line.chars.size() < 5)
            continue;
        std::vector<tagRECT> boxes = line.chars;
        float angle = 0.0f;
        const int n = measure.CalTextAngle(boxes, direction == 0 || direction == 2, angle);
        if (n > 4) {
            counts.push_back(n);
            angles.push_back(angle);
        }
    }
    if (counts.empty())
        return -1.0;
    return measure.CalAngle(counts, angles);
}

// Moves an edge outwards where the text sticks out beyond the region, and never inwards. The
// divisor sets how far: with region.left 100 and text.left 60, kind 2 gives 90, kinds 3 and 6 give
// 87, and other kinds move fully to 60.
void CConfirmIDCardCorners::adjustRegionEdge(tagRECT& region, tagRECT text, std::vector<TextLineInfo> /*lines*/,
                                             int kind)
{
    int d = 1;
    switch (kind) {
    case 2:
        d = 4;
        break;
    case 3:
    case 6:
        d = 3;
        break;
    default:
        d = 1;
        break;
    }
    if (text.left < region.left)
        region.left += (text.left - region.left) / d;
    if (text.right > region.right)
        region.right += (text.right - region.right) / d;
    if (text.top < region.top)
        region.top += (text.top - region.top) / d;
    if (text.bottom > region.bottom)
        region.bottom += (text.bottom - region.bottom) / d;
}

// Leaves the caller's lines alone and returns a scored, sorted copy. Lines leaning more than
// maxInter stay in the list with a score of 0, so a non-empty result does not prove that a usable
// line exists.
int CConfirmIDCardCorners::selectFourEdgeLine(std::vector<LIINE_INFO>& out, const std::vector<LIINE_INFO>& in,
                                              const tagRECT& rect, int direction, int maxInter, int side) const
{
    out.clear();
    if (in.empty() || Width(rect) < 0 || Height(rect) < 0)
        return 0;
    out = in;
    return calLineScore(out, rect, direction, maxInter, side, true);
}

int CConfirmIDCardCorners::calLineScore(std::vector<LIINE_INFO>& lines, tagRECT rect, int /*direction*/, int maxInter,
                                        int side, bool filter) const
{
    const int w = std::max(Width(rect), 1), h = std::max(Height(rect), 1);
    for (LIINE_INFO& line : lines) {
        const int inter = calLineInterAngle(line, side);
        line.nAux2 = inter;
        if (filter && inter > maxInter) {
            line.nAux1 = 0;
            continue;
        }
        int distance = 0, o = 0, p = 0;
        switch (side) {
        case 1:
        case 2: {
            const int ref = side == 1 ? (rect.left + m_rcROI.left) >> 1 : (rect.right + m_rcROI.right) >> 1;
            distance = std::abs(MidX(line) - ref);
            o = distance * 100 / w;
            p = line.nLength * 100 / h;
            break;
        }
        default: {
            const int ref = side == 3 ? (rect.top + m_rcROI.top) >> 1 : (rect.bottom + m_rcROI.bottom) >> 1;
            distance = std::abs(MidY(line) - ref);
            o = distance * 100 / h;
            p = line.nLength * 100 / w;
            break;
        }
        }
        // Length dominates, at 55 points per percent of the span. The cosine hardly separates
        // candidates, losing only about 72 of 3300 points at 12 degrees, so straightness is
        // rewarded again in filterSingleEdgeLine.
        line.nAux1 =
            static_cast<int>(55.0 * p + 3300.0 * std::cos(inter * kPi / 180.0) + 10.0 * (100 - std::max(o, 0)));
    }
    std::stable_sort(lines.begin(), lines.end(), reSort_line_score);
    return lines.empty() ? 0 : 1;
}

// Drops lines shorter than a quarter of the min region's span, leaning over 10 degrees, or longer
// than 1.2 times the max region's span. The rest are rescored and sorted again. It relies on nAux1
// and nAux2 from calLineScore.
void CConfirmIDCardCorners::filterSingleEdgeLine(std::vector<LIINE_INFO>& out, const std::vector<LIINE_INFO>& in,
                                                 tagRECT minRegion, float /*angle*/, int side) const
{
    out.clear();
    const bool across = side == 3 || side == 4;
    const double minSpan = across ? Width(minRegion) : Height(minRegion);
    const double maxSpan = across ? Width(m_rcMaxRegion) : Height(m_rcMaxRegion);
    const double roiSpan = across ? Width(m_rcROI) : Height(m_rcROI);
    for (const LIINE_INFO& line : in) {
        const int length = line.nLength;
        if (4.0 * length < minSpan || line.nAux2 > 10 || length > 1.2 * maxSpan)
            continue;
        double score = line.nAux1;
        if (length > 1.05 * roiSpan) {
            // Within a fifth of the gap between the max region's edge and the ROI's edge, from the max region's edge.
            int from = 0, gap = 0;
            switch (side) {
            case 1:
                from = MidX(line) - m_rcMaxRegion.left, gap = m_rcROI.left - m_rcMaxRegion.left;
                break;
            case 2:
                from = m_rcMaxRegion.right - MidX(line), gap = m_rcMaxRegion.right - m_rcROI.right;
                break;
            case 3:
                from = MidY(line) - m_rcMaxRegion.top, gap = m_rcROI.top - m_rcMaxRegion.top;
                break;
            default:
                from = m_rcMaxRegion.bottom - MidY(line), gap = m_rcMaxRegion.bottom - m_rcROI.bottom;
                break;
            }
            // With the max region's left edge at 0 and the ROI's at 100, an overlong line at x =
            // 15 lies within the first 20 pixels and loses 30 percent. A zero or negative gap
            // never meets the condition, so no penalty applies then.
            if (from >= 0 && from < gap / 5.0)
                score *= 0.7;
        }
        LIINE_INFO kept = line;
        kept.nAux1 = static_cast<int>(score * (line.nAux2 < 2.5 ? 1.18 : 0.9));
        out.push_back(kept);
    }
    std::stable_sort(out.begin(), out.end(), reSort_line_score);
}

// Judges the best line of each side after filtering; if a pair fails, no second candidate is
// tried. The four lists are replaced only on success, so after a 0 they still hold what the caller
// passed.
int CConfirmIDCardCorners::filterFourEdgeLine(std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& right,
                                              std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& bottom) const
{
    if (left.empty() || right.empty() || top.empty() || bottom.empty())
        return 0;
    std::vector<LIINE_INFO> l, r, t, b;
    filterSingleEdgeLine(l, left, m_rcMinRegion, 0.0f, 1);
    filterSingleEdgeLine(r, right, m_rcMinRegion, 0.0f, 2);
    filterSingleEdgeLine(t, top, m_rcMinRegion, 0.0f, 3);
    filterSingleEdgeLine(b, bottom, m_rcMinRegion, 0.0f, 4);
    if (l.empty() || r.empty() || t.empty() || b.empty())
        return 0;
    const auto pairHolds = [](int a, int c, int span) {
        const int shorter = std::min(a, c), longer = std::max(a, c);
        // Opposite sides must be alike in length. For a span of 600 and a top of 900, a bottom of
        // 210 fails because 840 is below 900, while 230 passes with 920 against 900 and 690
        // against 600.
        return 4 * shorter >= longer && 3 * shorter >= span;
    };
    if (!pairHolds(t.front().nLength, b.front().nLength, Width(m_rcMinRegion)) ||
        !pairHolds(l.front().nLength, r.front().nLength, Height(m_rcMinRegion)))
        return 0;
    left = std::move(l), right = std::move(r), top = std::move(t), bottom = std::move(b);
    return 1;
}

// Crosses the side lines with the top and bottom in the order left-top, right-top, left-bottom,
// right-bottom. The index is also the position given to CheckPointValidEX and the offset in the
// error code, so a bad right-top corner returns -117. On failure the corner list stays empty.
int CConfirmIDCardCorners::confirmCardCorner(std::vector<tagPOINT>& corners, LIINE_INFO left, LIINE_INFO right,
                                             LIINE_INFO top, LIINE_INFO bottom, int /*direction*/, bool translate)
{
    corners.clear();
    const cardcrop::CCardGeometry g = Geometry();
    tagPOINT c[4] = {g.GetCrossPoint(left.ptStart, left.ptEnd, top.ptStart, top.ptEnd),
                     g.GetCrossPoint(right.ptStart, right.ptEnd, top.ptStart, top.ptEnd),
                     g.GetCrossPoint(left.ptStart, left.ptEnd, bottom.ptStart, bottom.ptEnd),
                     g.GetCrossPoint(right.ptStart, right.ptEnd, bottom.ptStart, bottom.ptEnd)};
    for (int i = 0; i < 4; ++i) {
        if (translate)
            tranCoordinate(c[i], m_rcROI);
        if (!CheckPointValidEX(c[i], &m_rcMaxRegion, true, i))
            return -116 - i;
    }
    corners.assign(c, c + 4);
    return 0;
}

// Tests a corner only against the two edges that meet there, taken from the given rectangle or,
// without useRect, from the image. Points exactly on an edge pass; an unknown position or a
// missing rectangle returns 0.
int CConfirmIDCardCorners::CheckPointValidEX(tagPOINT& point, const tagRECT* rect, bool useRect, int position) const
{
    tagRECT bounds{0, 0, m_nImgWidth - 1, m_nImgHeight - 1};
    if (useRect) {
        if (rect == nullptr)
            return 0;
        bounds = *rect;
    }
    switch (position) {
    case kRegionLT:
        return point.x >= bounds.left && point.y >= bounds.top ? 1 : 0;
    case kRegionRT:
        return point.x <= bounds.right && point.y >= bounds.top ? 1 : 0;
    case kRegionLB:
        return point.x >= bounds.left && point.y <= bounds.bottom ? 1 : 0;
    case kRegionRB:
        return point.x <= bounds.right && point.y <= bounds.bottom ? 1 : 0;
    default:
        return 0;
    }
}

int CConfirmIDCardCorners::tranCoordinate(tagPOINT& point, const tagRECT& rect)
{
    if (Width(rect) <= 0 || Height(rect) <= 0)
        return 0;
    point.x += rect.left;
    point.y += rect.top;
    return 1;
}

// Widens without any clamping, so the result may reach outside the image and the caller has to
// trim it. An empty input gives an all-zero rectangle.
tagRECT CConfirmIDCardCorners::expandROIRegion(tagRECT rect, int left, int right, int top, int bottom)
{
    if (Width(rect) <= 0 || Height(rect) <= 0)
        return tagRECT{0, 0, 0, 0};
    return {rect.left - left, rect.top - top, rect.right + right, rect.bottom + bottom};
}

// Extends the text towards the side with more room, since text close to one ROI edge suggests that
// the rest was missed opposite. With a ROI from 0 to 1000 and text from 100 to 400, the right edge
// moves to 640. All results are held within the ROI.
void CConfirmIDCardCorners::adjustTextRegion(tagRECT& text, tagRECT roi)
{
    if (text.left - roi.left < roi.right - text.right)
        text.right = std::min(roi.right, roi.left + static_cast<int>((text.right - roi.left) * 1.6));
    else
        text.left = std::max(roi.left, roi.left + static_cast<int>((text.left - roi.left) * 0.7));
    text.top = std::max(roi.top, roi.top + static_cast<int>((text.top - roi.top) * 0.8));
    text.bottom = std::min(roi.bottom, roi.top + static_cast<int>((text.bottom - roi.top) * 1.4));
}

// Picks the side lines first because the choice of top and bottom crosses its candidates with
// them. Codes -111 to -114 name the missing side in the order left, right, top, bottom, and out is
// written only when all four exist.
int CConfirmIDCardCorners::selectLine(std::vector<LIINE_INFO>& out, tagRECT text, std::vector<LIINE_INFO>& left,
                                      std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& right,
                                      std::vector<LIINE_INFO>& bottom, int maxDev, int direction) const
{
    if (Width(text) < 0 || Height(text) < 0 || left.empty() || top.empty() || right.empty() || bottom.empty() ||
        maxDev < 0)
        return -120;
    int l = -1, r = -1, t = -1, b = -1;
    if (!selectLeftOrRightLine(l, left, text, direction, maxDev))
        return -111;
    if (!selectLeftOrRightLine(r, right, text, direction, maxDev))
        return -112;
    const LIINE_INFO& L = left[static_cast<size_t>(l)];
    const LIINE_INFO& R = right[static_cast<size_t>(r)];
    if (!selectTopOrBottomLine(t, top, L, R, text, direction, maxDev, 3))
        return -113;
    if (!selectTopOrBottomLine(b, bottom, L, R, text, direction, maxDev, 4))
        return -114;
    out = {L, R, top[static_cast<size_t>(t)], bottom[static_cast<size_t>(b)]};
    return 0;
}

int CConfirmIDCardCorners::selectLeftOrRightLine(int& index, const std::vector<LIINE_INFO>& lines, tagRECT text,
                                                 int /*direction*/, int maxDev)
{
    // For a text height of 200, a line over 100 is long enough to settle the side, and from then
    // on a line over 80 can displace it by being straighter.
    Chooser choose{Height(text) / 2, 2 * Height(text) / 5};
    for (size_t i = 0; i < lines.size(); ++i) {
        const int dev = VerticalDeviation(lines[i].nAngle, maxDev);
        if (dev >= 0)
            choose.Offer(static_cast<int>(i), lines[i].nLength, dev);
    }
    index = choose.index;
    return index >= 0 ? 1 : 0;
}

int CConfirmIDCardCorners::selectTopOrBottomLine(int& index, const std::vector<LIINE_INFO>& lines,
                                                 const LIINE_INFO& left, const LIINE_INFO& right, tagRECT text,
                                                 int direction, int maxDev, int /*side*/) const
{
    const cardcrop::CCardGeometry g = Geometry();
    // A tilted candidate must cross the chosen side lines near the text's top (upright) or bottom (upside down).
    const auto crossesNearText = [&](const LIINE_INFO& line) {
        if (direction != 0 && direction != 2)
            return true;
        for (const LIINE_INFO* side : {&left, &right}) {
            const tagPOINT p = g.GetCrossPoint(line.ptStart, line.ptEnd, side->ptStart, side->ptEnd);
            if (direction == 0 ? p.y > text.top + 20 : p.y < text.bottom - 20)
                return false;
        }
        return true;
    };
    Chooser choose{Width(text) / 2, 2 * Width(text) / 5};
    for (size_t i = 0; i < lines.size(); ++i) {
        const LIINE_INFO& line = lines[i];
        const int dev = HorizontalDeviation(line.nAngle, maxDev);
        // Lines within 4 degrees of the horizontal skip the crossing test. With the maxDev of 12
        // used here, it therefore concerns deviations from 5 to 11.
        if (dev < 0 || (Tilted(line.nAngle) && !crossesNearText(line)))
            continue;
        choose.Offer(static_cast<int>(i), line.nLength, dev);
    }
    index = choose.index;
    return index >= 0 ? 1 : 0;
}
