/*
 * Finds the box of a passport page or an organisation certificate and appends it to m_vecRegion,
 * with its direction in m_vecDirect and angle in m_vecAngle. Both entry points prepare grey and
 * binary images, judge the text lines, bound the text, then detect and merge frame lines. The
 * passport path scales a page from the key line in m_vecIDRects and snaps its sides to frame
 * lines; the certificate path chooses between text region and frame rectangle and lets
 * OrganizationBox fit the sides. The order matters, since text lines and frame lines must both be
 * known before the fitting.
 */
#include "cardcrop/AutoCrop.h"
#include "cardcrop/AutoCropRects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace autocrop;

namespace {

int AtMost(int v, int limit)
{
    return std::min(v, limit);
}

// l - 5, or 0 when l is 4 or less.
int Outside(int l)
{
    return l <= 4 ? 0 : l - 5;
}

} // namespace

// The passport page: text lines with the machine-readable line as key, the text region, the merged frame lines.
bool CAutoCrop::AutoCropPassport(CRawImage& image)
{
    CRawImage grey;
    CRawImage binary;
    if (!PrepareWork(image, 6, grey, binary))
        return false;
    std::vector<tagRECT> rects;
    CRawImage copy = binary;
    JudgeTextDirection(copy, rects, m_bHorText, false);
    tagRECT region{0, 0, copy.m_nWidth, copy.m_nHeight};
    CalTextLineRegion(rects, region, m_bHorText, true);
    std::vector<LIINE_INFO> hLines;
    std::vector<LIINE_INFO> vLines;
    DetectLine(grey, hLines, vLines, 0.3);
    MergeLine(hLines, vLines);
    AccurateCropPassport(binary, rects, region, hLines, vLines, m_bHorText, 0, 1);
    // Regions already in the list count as success too; AutoPhotoCrop empties it before coming
    // here.
    return !m_vecRegion.empty();
}

// With the machine-readable line the page is placed from it by the page's proportions and each side snapped to a
// frame line between the placement and the line; without it the driving-licence refinement bounds the text.
void CAutoCrop::AccurateCropPassport(CRawImage& binary, std::vector<tagRECT>& rects, tagRECT& region,
                                     std::vector<LIINE_INFO>& hLines, std::vector<LIINE_INFO>& vLines, bool horText,
                                     int modeH, int modeV)
{
    tagRECT R = region;
    if (m_vecIDRects.empty()) {
        // A portrait region of horizontal text is cut to its lower part at a ratio of 88 to 125:
        // width 500 gives a height of 352, so bottom 900 puts top at 548.
        if (horText && Width(R) < Height(R))
            R.top = std::max(R.bottom - static_cast<int>(88.0 * Width(R) / 125), 1);
        const size_t before = m_vecRegion.size();
        AccurateCropDrivingLicense(binary, rects, R, hLines, vLines, horText, modeH, modeV);
        if (m_vecRegion.size() > before) {
            tagRECT box = m_vecRegion[0];
            ResizeSide(rects, R, box, horText, 0);
            m_vecRegion[0] = box;
        }
        return;
    }

    const tagRECT M = m_vecIDRects[0];
    // box has to start as the text region, because ResizeRegionByJiduma compares its centre with
    // the key line's to decide which way up the page is.
    tagRECT box = R;
    int direct = 0;
    float angle = 0.0f;
    ResizeRegionByJiduma(horText, box, direct, angle);
    const tagRECT B0 = box;
    const int w = Width(B0);
    const int h = Height(B0);

    // Top: the nearest long line between a quarter above and a quarter below the placed top, above the key line.
    int best = binary.m_nWidth;
    int pick = box.top;
    // hLines has to run from top to bottom, as the loop ends at the first line past the band. With
    // top 100 and h 400, centres from 0 to 200 qualify if they are not below the key line's top;
    // without a hit pick keeps the placed top.
    for (LIINE_INFO& line : hLines) {
        const int cx = LineX(line);
        const int cy = LineY(line);
        if (cy < box.top - h / 4 || cx < box.left || cx > box.right)
            continue;
        if (cy > box.top + h / 4 || cy > M.top)
            break;
        if (GetLineLength(line) > w / 4 && std::abs(cy - box.top) < best) {
            best = std::abs(cy - box.top);
            pick = cy;
        }
    }
    box.top = pick;

    // Bottom: the longest line from the bottom up to the key line.
    int longest = 0;
    pick = box.bottom;
    // Walked from the end, so of two equally long lines the lower wins. The band is an eighth of
    // the height each way, and the key line's bottom limits it from above so that the snapped side
    // cannot cut through the line.
    for (auto it = hLines.rbegin(); it != hLines.rend(); ++it) {
        const int cx = LineX(*it);
        const int cy = LineY(*it);
        if (cy > box.bottom + h / 8 || cx < box.left || cx > box.right)
            continue;
        if (cy < std::max(box.bottom - h / 8, M.bottom))
            break;
        const int n = GetLineLength(*it);
        if (n > longest) {
            longest = n;
            pick = cy;
        }
    }
    box.bottom = pick;

    longest = 0;
    pick = box.left;
    // The top and bottom just snapped decide which vertical lines count, so this must come after
    // them. The first of equally long lines, the outer one, stays.
    for (LIINE_INFO& line : vLines) {
        const int cx = LineX(line);
        const int cy = LineY(line);
        if (cx < box.left - w / 8 || cy < box.top || cy > box.bottom)
            continue;
        if (cx > std::min(box.left + w / 8, M.left))
            break;
        const int n = GetLineLength(line);
        if (n > longest) {
            longest = n;
            pick = cx;
        }
    }
    box.left = pick;

    longest = 0;
    pick = box.right;
    for (auto it = vLines.rbegin(); it != vLines.rend(); ++it) {
        const int cx = LineX(*it);
        const int cy = LineY(*it);
        if (cx > box.right + w / 8 || cy < box.top || cy > box.bottom)
            continue;
        if (cx < std::max(box.right - w / 8, M.right))
            break;
        const int n = GetLineLength(*it);
        if (n > longest) {
            longest = n;
            pick = cx;
        }
    }
    box.right = pick;

    // direct doubles as the side code here and names the side opposite the key line: with the line
    // at the bottom it is 1, the top. That side returns to just outside the placement if snapping
    // cut off more than four text rectangles.
    ResizeSide(rects, B0, box, horText, direct);
    m_vecRegion.push_back(box);
    m_vecDirect.push_back(direct);
    m_vecAngle.push_back(angle);
}

// The page from the machine-readable line: s is two character heights (widths for vertical text), the page 88 s/11
// long across the line and 2000 s/88 along it; the line lies at the page's bottom (or right) when upright.
void CAutoCrop::ResizeRegionByJiduma(bool horText, tagRECT& box, int& direct, float& angle)
{
    if (m_vecIDRects.empty())
        return;
    const tagRECT M = m_vecIDRects[0];
    int maxHeight = 0, maxWidth = 0, avgWidth = 0, avgHeight = 0;
    CalIDRegionElem(maxHeight, maxWidth, avgWidth, avgHeight);
    CalIDAngle(horText, avgWidth, avgHeight, angle);
    const int W1 = m_nImgWidth - 1;
    const int H1 = m_nImgHeight - 1;
    if (horText) {
        // A maximum more than a quarter above the mean is replaced by the mean. Mean 20 with
        // maximum 24 gives s = 44; maximum 30 falls back to 20 and gives s = 40.
        if (maxHeight - avgHeight > avgHeight / 4)
            maxHeight = avgHeight;
        const int s = avgHeight + maxHeight;
        // P is the page's extent along the line and 16 s its extent across: s = 44 gives 1000 by
        // 704, which is 125 to 88.
        const int P = static_cast<int>(2000.0 * s / 88);
        // Comparing sums instead of halves avoids rounding. With the key line at or below the
        // region's centre and s = 44, the page starts 648 above the line's bottom and 48 left of
        // it, and ends 72 right of it.
        if (box.top + box.bottom <= M.top + M.bottom) {
            direct = 1;
            box.top = std::max(M.bottom - static_cast<int>(1296.0 * s / 88), 1);
            box.left = std::max(M.left - static_cast<int>(6.0 * P / 125), 1);
            box.right = AtMost(M.right + static_cast<int>(9.0 * P / 125), W1);
        } else {
            // The page is upside down here, so the margins swap sides: 72 on the left, and 64
            // above the line for s = 44.
            direct = 3;
            box.top = std::max(M.top - static_cast<int>(16.0 * s / 11), 1);
            box.left = std::max(M.left - static_cast<int>(9.0 * P / 125), 1);
            box.right = AtMost(std::max(box.left + P, M.right), W1);
        }
        // Derived from the clamped top, so a placement pushed down to 1 moves the bottom down as
        // well; the key line's bottom is the least it can be unless the image ends first.
        box.bottom = AtMost(std::max(box.top + 16 * s, M.bottom), H1);
        return;
    }
    if (maxWidth - avgWidth > avgWidth / 4)
        maxWidth = avgWidth;
    const int s = avgWidth + maxWidth;
    const int P = static_cast<int>(2000.0 * s / 88);
    if (box.left + box.right <= M.left + M.right) {
        direct = 4;
        box.top = std::max(M.top - static_cast<int>(9.0 * P / 125), 1);
        box.right = AtMost(M.right + static_cast<int>(16.0 * s / 11), W1);
        box.left = std::min(box.right - 16 * s, M.left);
        if (box.left <= 0)
            box.left = 1;
    } else {
        direct = 2;
        box.top = std::max(M.top - static_cast<int>(6.0 * P / 125), 1);
        box.left = std::max(M.left - static_cast<int>(16.0 * s / 11), 1);
        box.right = AtMost(std::max(box.left + 16 * s, M.right), W1);
    }
    box.bottom = AtMost(std::max(box.top + P, M.bottom), H1);
}

// Moves a side of box back out beyond outer when more than four text rectangles lie between the two.
void CAutoCrop::ResizeSide(std::vector<tagRECT>& rects, tagRECT outer, tagRECT& box, bool horText, int whichSide)
{
    (void)horText;
    const int W = m_nImgWidth;
    const int H = m_nImgHeight;
    auto crowded = [&rects, this](const tagRECT& strip) {
        int n = 0;
        for (const tagRECT& r : rects)
            n += BeIntersection(r, strip) ? 1 : 0;
        return n > 4;
    };
    // The codes run clockwise from the top: 1 top, 2 right, 3 bottom, 4 left, and 0 means all of
    // them.
    auto side = [whichSide](int code) { return whichSide == 0 || whichSide == code; };
    // With outer at 100 and the box at 150, five rectangles in the strip put the top at 95, while
    // four leave it at 150.
    if (side(1) && outer.top < box.top && crowded({0, outer.top, W, box.top}))
        box.top = outer.top < 5 ? 0 : outer.top - 5;
    if (side(3) && box.bottom < outer.bottom && crowded({0, box.bottom, W, outer.bottom}))
        box.bottom = std::min(outer.bottom + 5, H);
    if (side(4) && outer.left < box.left && crowded({outer.left, 0, box.left, H}))
        box.left = outer.left < 5 ? 0 : outer.left - 5;
    if (side(2) && box.right < outer.right && crowded({box.right, 0, outer.right, H}))
        box.right = std::min(outer.right + 5, W);
}

// The intervals are closed, so rectangles that merely share an edge intersect, and a strip of zero
// thickness can still be hit. The counts in ResizeSide and ResizeByTextLine include such contacts.
bool CAutoCrop::BeIntersection(tagRECT a, tagRECT b)
{
    return std::max(a.left, b.left) <= std::min(a.right, b.right) &&
           std::max(a.top, b.top) <= std::min(a.bottom, b.bottom);
}

// The organisation certificate: the text region or the frame rectangle, then each side snapped to a frame line.
bool CAutoCrop::AutoCropOrganization(CRawImage& image)
{
    CRawImage grey;
    CRawImage binary;
    if (!PrepareWork(image, 6, grey, binary))
        return false;
    std::vector<tagRECT> rects;
    CRawImage copy = binary;
    JudgeTextDirection(copy, rects, m_bHorText, true);
    tagRECT textRegion{0, 0, copy.m_nWidth, copy.m_nHeight};
    CalTextLineRegion(rects, textRegion, m_bHorText, true);
    std::vector<LIINE_INFO> hLines;
    std::vector<LIINE_INFO> vLines;
    DetectLine(grey, hLines, vLines, 0.3);
    MergeLine(hLines, vLines);
    // The whole image stands in for the frame when CalLineRegion has no line source to ask.
    tagRECT lineRegion{0, 0, m_nImgWidth, m_nImgHeight};
    CalLineRegion(hLines, vLines, lineRegion);
    tagRECT region{};
    CalBSRegion(rects, textRegion, lineRegion, region);
    AccurateCropOrganization(binary, rects, region, hLines, vLines, m_bHorText, 0, 1);
    return !m_vecRegion.empty();
}

int CAutoCrop::CalLineRegion(std::vector<LIINE_INFO>& hLines, std::vector<LIINE_INFO>& vLines, tagRECT& region)
{
    if (m_lineSource != nullptr)
        m_lineSource->qzGetBusinessCardRegion(hLines, vLines, std::min(m_nImgWidth / 5, m_nImgHeight / 5), region);
    return 1;
}

void CAutoCrop::CalBSRegion(std::vector<tagRECT>& rects, tagRECT textRegion, tagRECT lineRegion, tagRECT& region)
{
    // A frame of 1000 by 600 is used as it is unless the text region covers more than 480000
    // square pixels; beyond that the text region is the basis and the frame just corrects its
    // sides.
    if (static_cast<double>(Area(textRegion)) > 0.8 * static_cast<double>(Area(lineRegion))) {
        region = textRegion;
        ResizeByTextLine(rects, textRegion, lineRegion, region);
    } else {
        region = lineRegion;
    }
}

// Each side of the text region moves out to the frame's when few text rectangles lie in the gap between them.
void CAutoCrop::ResizeByTextLine(std::vector<tagRECT>& rects, tagRECT T, tagRECT L, tagRECT& region)
{
    region = T;
    const int minL = std::min(T.left, L.left), minT = std::min(T.top, L.top);
    const int maxR = std::max(T.right, L.right), maxB = std::max(T.bottom, L.bottom);
    // Each strip spans the gap between the two regions on one side and the full extent of both on
    // the other axis, so a rectangle near a corner can count in two strips.
    const tagRECT topStrip{minL, minT, maxR, std::max(T.top, L.top)};
    const tagRECT leftStrip{minL, minT, std::max(T.left, L.left), maxB};
    const tagRECT rightStrip{std::min(T.right, L.right), minT, maxR, maxB};
    const tagRECT bottomStrip{minL, std::min(T.bottom, L.bottom), maxR, maxB};
    int top = 0, left = 0, right = 0, bottom = 0;
    for (const tagRECT& r : rects) {
        top += BeIntersection(r, topStrip) ? 1 : 0;
        left += BeIntersection(r, leftStrip) ? 1 : 0;
        right += BeIntersection(r, rightStrip) ? 1 : 0;
        bottom += BeIntersection(r, bottomStrip) ? 1 : 0;
    }
    const int across = m_bHorText ? 3 : 5; // top and bottom
    const int along = m_bHorText ? 5 : 3;  // left and right
    // The frame's side is taken whether it lies outside or inside the text's; the counts alone
    // decide.
    if (top < across)
        region.top = L.top;
    if (left < along)
        region.left = L.left;
    if (right < along)
        region.right = L.right;
    if (bottom < across)
        region.bottom = L.bottom;
}

// The certificate's box: each side on the nearest (mode 0) or longest (mode 1) frame line near it, the level lines
// widening it, and sides where the frame lines disagree settled by the text region.
void CAutoCrop::AccurateCropOrganization(CRawImage& binary, std::vector<tagRECT>& rects, tagRECT& R,
                                         std::vector<LIINE_INFO>& hLines, std::vector<LIINE_INFO>& vLines, bool horText,
                                         int modeH, int modeV)
{
    (void)binary;
    (void)rects;
    (void)horText;
    m_vecRegion.push_back(OrganizationBox(R, hLines, vLines, modeH, modeV));
    m_vecDirect.push_back(0);
    m_vecAngle.push_back(m_fAngle);
}

tagRECT CAutoCrop::OrganizationBox(const tagRECT& R, std::vector<LIINE_INFO>& hLines, std::vector<LIINE_INFO>& vLines,
                                   int modeH, int modeV)
{
    const int l = R.left, t = R.top, r = R.right, b = R.bottom;
    const int w = r - l;
    const int h = b - t;
    const int W = m_nImgWidth;
    const int H = m_nImgHeight;
    const int D = std::max(W, H);
    tagRECT box = R;

    const LIINE_INFO* topLine = nullptr;
    const LIINE_INFO* bottomLine = nullptr;
    // In mode 1 the best value holds a length and grows from 0; otherwise it holds a distance and
    // shrinks from D.
    int bestTop = modeH == 1 ? 0 : D, bestBottom = modeH == 1 ? 0 : D;
    for (LIINE_INFO& line : hLines) {
        const int cx = LineX(line);
        const int cy = LineY(line);
        const int n = GetLineLength(line);
        if (cx < l || cx > r || n <= w / 3)
            continue;
        const bool betterTop = modeH == 1 ? n > bestTop : std::abs(cy - t) < bestTop;
        const bool betterBottom = modeH == 1 ? n > bestBottom : std::abs(cy - b) < bestBottom;
        // The top is sought in the upper half and the bottom below two thirds, with over half the
        // region's width required for either; lines between those zones set nothing.
        if (betterTop && cy < t + h / 2) {
            if (n > w / 2) {
                bestTop = modeH == 1 ? n : std::abs(cy - t);
                topLine = &line;
                const int m = std::min(line.ptStart.y, line.ptEnd.y);
                box.top = mid(m, m + 10, t - 5);
            }
        } else if (betterBottom && cy > t + 2 * h / 3 && n > w / 2) {
            bestBottom = modeH == 1 ? n : std::abs(cy - b);
            bottomLine = &line;
            const int m = std::max(line.ptStart.y, line.ptEnd.y);
            box.bottom = mid(m, m - 5, b + 5);
        }
    }
    // The ends of the two chosen lines can only widen the box. A left or right line found below
    // replaces these values, so the order matters.
    for (const LIINE_INFO* line : {topLine, bottomLine}) {
        if (line == nullptr)
            continue;
        box.left = std::min(box.left, line->ptStart.x);
        box.right = std::max(box.right, line->ptEnd.x);
    }

    const LIINE_INFO* leftLine = nullptr;
    const LIINE_INFO* rightLine = nullptr;
    int bestLeft = modeV == 1 ? 0 : D, bestRight = modeV == 1 ? 0 : D;
    for (LIINE_INFO& line : vLines) {
        const int cx = LineX(line);
        const int n = GetLineLength(line);
        if (n <= h / 3)
            continue;
        const bool betterLeft = modeV == 1 ? n > bestLeft : std::abs(cx - l) < bestLeft;
        const bool betterRight = modeV == 1 ? n > bestRight : std::abs(cx - r) < bestRight;
        if (betterLeft && cx < l + w / 3) {
            bestLeft = modeV == 1 ? n : std::abs(cx - l);
            leftLine = &line;
            const int m = std::min(line.ptStart.x, line.ptEnd.x);
            box.left = mid(m, m + 10, l - 5);
        } else if (betterRight && cx > l + 2 * w / 3) {
            bestRight = modeV == 1 ? n : std::abs(cx - r);
            rightLine = &line;
            const int m = std::max(line.ptStart.x, line.ptEnd.x);
            box.right = mid(m, m - 10, r + 5);
        }
    }

    if (topLine != nullptr && bottomLine != nullptr) {
        const int a1 = topLine->ptStart.x, a2 = bottomLine->ptStart.x;
        const int e1 = topLine->ptEnd.x, e2 = bottomLine->ptEnd.x;
        // A left line more than 20 inside both horizontal lines' starts is not taken as the
        // border. Starts 40 and 100 with the left line at 130 and l = 70 give 65, just outside the
        // region; with l = 30 the inner start, 100, is used.
        if (leftLine != nullptr && LineX(*leftLine) > std::max(a1, a2) + 20) {
            box.left = std::min(a1, a2) < l && l < std::max(a1, a2) ? Outside(l) : std::max(a1, a2);
            if (std::abs(a1 - a2) > 60 && std::abs(std::max(a1, a2) - l) < 20)
                box.left = Outside(l);
        }
        if (rightLine != nullptr && LineX(*rightLine) < std::min(e1, e2) - 20) {
            box.right = std::min(e1, e2) < r && r < std::max(e1, e2) ? std::min(r + 5, W) : std::min(e1, e2);
            if (std::abs(e1 - e2) > 60 && std::abs(std::max(e1, e2) - r) < 20)
                box.right = std::min(r + 5, W);
        }
    }
    if (leftLine != nullptr && rightLine != nullptr) {
        const int s1 = leftLine->ptStart.y, s2 = rightLine->ptStart.y;
        const int u1 = leftLine->ptEnd.y, u2 = rightLine->ptEnd.y;
        if (topLine != nullptr && LineY(*topLine) > std::max(s1, s2) + 20) {
            box.top = std::min(s1, s2) < t && t < std::max(s1, s2) ? Outside(t) : std::max(s1, s2);
            if (std::abs(s1 - s2) > 60 && std::abs(std::max(s1, s2) - t) < 20)
                box.top = Outside(t);
        }
        if (bottomLine != nullptr && LineY(*bottomLine) < std::min(u1, u2) - 20) {
            box.bottom = std::min(u1, u2) < b && b < std::max(u1, u2) ? std::min(b + 5, H) : std::min(u1, u2);
            if (std::abs(u1 - u2) > 60 && std::abs(std::max(u1, u2) - b) < 20)
                box.bottom = std::min(b + 5, H);
        }
    }
    if (leftLine != nullptr) {
        // Without a horizontal line on a side, the vertical line's end there enters instead, first
        // the left line's and then the right line's on top of that result.
        if (topLine == nullptr)
            box.top = mid(leftLine->ptStart.y, box.top, t - 5);
        if (bottomLine == nullptr)
            box.bottom = mid(leftLine->ptEnd.y, box.bottom, b + 5);
    }
    if (rightLine != nullptr) {
        if (topLine == nullptr)
            box.top = mid(rightLine->ptStart.y, box.top, box.top - 5);
        if (bottomLine == nullptr)
            box.bottom = mid(rightLine->ptEnd.y, box.bottom, box.bottom + 5);
    }
    return box;
}
