#include "cardcrop/ConfirmIDCardCorners.h"

#include "cardcrop/CardComponents.h"
#include "cardcrop/CardConventions.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <utility>

using cardcrop::ComponentBoxes;
using cardcrop::kSideBottom;
using cardcrop::kSideLeft;
using cardcrop::kSideRight;
using cardcrop::kSideTop;
using cardcrop::MakeBinary;

namespace {

// Each orientation keeps at most this many lines before pairing.
constexpr size_t kMaxLinesPerList = 50;

tagPOINT Mid(const LIINE_INFO& l)
{
    return {(l.ptStart.x + l.ptEnd.x) >> 1, (l.ptStart.y + l.ptEnd.y) >> 1};
}

bool Inside(const tagPOINT& p, const tagRECT& r)
{
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

// Longer over shorter of two side lengths within 1.4; a zero side never passes.
bool SidesBalanced(int a, int b)
{
    const int lo = std::min(a, b), hi = std::max(a, b);
    if (lo <= 0)
        return false;
    return static_cast<float>(static_cast<double>(hi) / lo) <= 1.4f;
}

} // namespace

CConfirmIDCardCorners::CConfirmIDCardCorners() = default;
CConfirmIDCardCorners::~CConfirmIDCardCorners() = default;

cardcrop::CCardGeometry CConfirmIDCardCorners::Geometry() const
{
    return cardcrop::CCardGeometry(
        cardcrop::SettingsFor(cardcrop::CardGeometryKind::kConfirmCorners, m_nImgWidth, m_nImgHeight));
}

void CConfirmIDCardCorners::SetCardRatio(int w, int h)
{
    m_nCardRatioW = w;
    m_nCardRatioH = h;
}

bool CConfirmIDCardCorners::GetFourCorners(std::vector<tagPOINT>& out) const
{
    out = m_vecCorners;
    return !out.empty();
}

// The four corners in the card's own order for a direction code; another code leaves the list empty.
void CConfirmIDCardCorners::RTGet4Corners(int dir, FOUR_POINTS pts)
{
    m_vecCorners.clear();
    if (dir < 0 || dir > 3)
        return;
    const cardcrop::Corners4 c = cardcrop::ReorderByDirection({pts.ptLT, pts.ptRT, pts.ptLB, pts.ptRB}, dir);
    m_vecCorners.assign(c.begin(), c.end());
}

bool CConfirmIDCardCorners::setXY_offScale(int n)
{
    if (n <= 0)
        return false;
    m_nXYOffScale = n;
    return true;
}

bool CConfirmIDCardCorners::DetectLinesEDNew(CRawImage img, std::vector<LIINE_INFO>& a, std::vector<LIINE_INFO>& b)
{
    if (m_lineDetector == nullptr)
        return false;
    m_lineDetector->qzDetectLinesBaseEDNew(img, 0.5, 15, 20, a, b);
    return a.size() >= 2 && b.size() >= 2;
}

bool CConfirmIDCardCorners::judgeSelectLine(const std::vector<LIINE_INFO>& lines)
{
    if (lines.empty())
        return false;
    for (size_t i = 0; i + 1 < lines.size(); i += 2) {
        const int64_t a = lines[i].nLength, b = lines[i + 1].nLength;
        if (std::max(a, b) > 5 * std::min(a, b))
            return false;
    }
    return true;
}

void CConfirmIDCardCorners::GetLineRegion(const std::vector<LIINE_INFO>& left, const std::vector<LIINE_INFO>& top,
                                          const std::vector<LIINE_INFO>& right, const std::vector<LIINE_INFO>& bottom,
                                          tagRECT& rect)
{
    rect.left = INT_MAX;
    rect.top = INT_MAX;
    rect.right = 0;
    rect.bottom = 0;
    for (const LIINE_INFO& l : left)
        rect.left = std::min({rect.left, l.ptStart.x, l.ptEnd.x});
    for (const LIINE_INFO& l : top)
        rect.top = std::min({rect.top, l.ptStart.y, l.ptEnd.y});
    for (const LIINE_INFO& l : right)
        rect.right = std::max({rect.right, l.ptStart.x, l.ptEnd.x});
    for (const LIINE_INFO& l : bottom)
        rect.bottom = std::max({rect.bottom, l.ptStart.y, l.ptEnd.y});
}

bool CConfirmIDCardCorners::SetEdgeLineInfo(LIINE_INFO& line, int side, const tagRECT& r)
{
    line.nAux1 = 10000;
    switch (side) {
    case 1:
        line.ptStart = {r.left, r.top}, line.ptEnd = {r.left, r.bottom};
        break;
    case 2:
        line.ptStart = {r.right, r.top}, line.ptEnd = {r.right, r.bottom};
        break;
    case 3:
        line.ptStart = {r.left, r.top}, line.ptEnd = {r.right, r.top};
        break;
    case 4:
        line.ptStart = {r.left, r.bottom}, line.ptEnd = {r.right, r.bottom};
        break;
    default:
        return false;
    }
    const bool vertical = side <= 2;
    line.nAngle = vertical ? 90 : 0;
    line.nLength = vertical ? r.bottom - r.top : r.right - r.left;
    line.nAux2 = 0;
    return true;
}

void CConfirmIDCardCorners::SortCorners(const std::vector<tagRECT>& rects, const tagPOINT points[5], const int flags[5],
                                        tagPOINT outPoints[11], int outFlags[11])
{
    if (!rects.empty()) {
        const tagRECT& a = rects.front();
        const tagRECT& b = rects.back();
        outPoints[4] = {(a.left + a.right) / 2, (a.top + a.bottom) / 2};
        outPoints[5] = {(b.left + b.right) / 2, (b.top + b.bottom) / 2};
        outFlags[4] = outFlags[5] = 1;
    }
    for (int i = 0; i < 5; ++i)
        if (flags[i] == 1) {
            outPoints[6 + i] = points[i];
            outFlags[6 + i] = 1;
        }
}

bool CConfirmIDCardCorners::SelectFourCorners(const tagPOINT points[11], const int flags[11])
{
    m_vecCorners.clear();
    int filled = 0;
    for (int i = 0; i < 11; ++i)
        filled += flags[i] == 1 ? 1 : 0;
    if (filled < 4 || flags[0] != 1 || flags[1] != 1 || flags[2] != 1 || flags[3] != 1)
        return false;
    m_vecCorners.assign(points, points + 4);
    return true;
}

// The grey work image of a frame; the frame size becomes the search's image size.
void CConfirmIDCardCorners::VsGetGrayImg(CRawImage& frame, CRawImage& grey, int type)
{
    if (frame.m_nBitCount == 24)
        frame.TrueColorToGray(&grey, type == 0 ? 15 : -1);
    else if (frame.m_nBitCount == 1)
        frame.BinToGray(&grey);
    else
        grey = frame;
    m_nImgWidth = frame.m_nWidth;
    m_nImgHeight = frame.m_nHeight;
}

int CConfirmIDCardCorners::RTDetectSideLine(CRawImage& grey, std::vector<LIINE_INFO>& vertical,
                                            std::vector<LIINE_INFO>& horizontal)
{
    vertical.clear();
    horizontal.clear();
    if (m_lineDetector == nullptr)
        return 0;
    return m_lineDetector->RTqzDetectCardLineBaseRNFALines(grey, vertical, horizontal);
}

namespace {

// What MakeBinary makes of a copy of image, in binary; a grey image is binarised straight into it.
void BinaryOf(CRawImage& image, int method, CRawImage& binary)
{
    if (image.m_nBitCount == 8 && !image.IsEmpty()) {
        image.GrayToBinary(&binary, method);
        return;
    }
    binary = image;
    MakeBinary(binary, method);
}

} // namespace

// Text-sized components of a binarised copy (method 6): at least 10 high, 100 to 2000 pixels of box, neither side
// more than three times the other.
bool CConfirmIDCardCorners::RTAutoLayout(CRawImage& grey, std::vector<tagRECT>& rects, tagRECT& rect)
{
    rect = tagRECT{};
    rects.clear();
    CRawImage img;
    BinaryOf(grey, 6, img);
    if (img.m_nBitCount != 1)
        return false;
    for (const tagRECT& b : ComponentBoxes(img)) {
        const int h = b.bottom - b.top, w = b.right - b.left;
        if (w < 1 || h < 1)
            continue;
        const int64_t area = int64_t{w} * h;
        if (h >= 10 && area >= 100 && h / w <= 3 && w / h <= 3 && area <= 2000)
            rects.push_back(b);
    }
    return !rects.empty();
}

// As RTAutoLayout with binarisation method 10, keeping every box at least 10 high and 100 pixels large.
bool CConfirmIDCardCorners::RTAutoLayoutBC(CRawImage& grey, std::vector<tagRECT>& rects, tagRECT& rect)
{
    rect = tagRECT{};
    rects.clear();
    CRawImage img;
    BinaryOf(grey, 10, img);
    if (img.m_nBitCount != 1)
        return false;
    for (const tagRECT& b : ComponentBoxes(img)) {
        const int h = b.bottom - b.top, w = b.right - b.left;
        if (h >= 10 && int64_t{w} * h >= 100)
            rects.push_back(b);
    }
    return !rects.empty();
}

void CConfirmIDCardCorners::RTGetWHRatio(int type)
{
    switch (type) {
    case 0:
        m_fWHRatio = 1.585f;
        break;
    case 1:
        m_fWHRatio = 1.42f;
        break;
    case 2:
        m_fWHRatio = 1.65f;
        break;
    case 6:
        m_fWHRatio = 1.43f;
        break;
    case 3:
    case 7:
        if (m_nCardRatioW > 49 && m_nCardRatioH > 49)
            m_fWHRatio = static_cast<float>(static_cast<double>(m_nCardRatioW) / m_nCardRatioH);
        else
            m_bCheckRatio = false;
        break;
    default:
        m_bCheckRatio = false;
        break;
    }
}

// Horizontal lines run left to right, vertical ones top to bottom; the angle becomes the deviation from the axis.
void CConfirmIDCardCorners::ResetLinePoint(std::vector<LIINE_INFO>& vertical, std::vector<LIINE_INFO>& horizontal)
{
    for (LIINE_INFO& l : horizontal) {
        if (l.ptEnd.x < l.ptStart.x)
            std::swap(l.ptStart, l.ptEnd);
        const int a = l.nAngle;
        l.nAngle = std::min({a, 360 - a, std::abs(180 - a)});
    }
    for (LIINE_INFO& l : vertical) {
        if (l.ptEnd.y < l.ptStart.y)
            std::swap(l.ptStart, l.ptEnd);
        const int a = l.nAngle;
        l.nAngle = std::min(std::abs(a - 90), std::abs(270 - a));
    }
}

// Drops lines shorter than an eighth of the frame's smaller side; true when both lists keep two lines.
bool CConfirmIDCardCorners::FilterLinesByLength(std::vector<LIINE_INFO>& vertical,
                                                std::vector<LIINE_INFO>& horizontal) const
{
    const int minLength = std::min(m_nImgWidth, m_nImgHeight) >> 3;
    const auto shorter = [minLength](const LIINE_INFO& l) { return l.nLength < minLength; };
    vertical.erase(std::remove_if(vertical.begin(), vertical.end(), shorter), vertical.end());
    horizontal.erase(std::remove_if(horizontal.begin(), horizontal.end(), shorter), horizontal.end());
    return vertical.size() >= 2 && horizontal.size() >= 2;
}

namespace {

// Scores each line by twice its length and keeps the best lines of the list.
void ScoreAndCut(std::vector<LIINE_INFO>& lines)
{
    for (LIINE_INFO& l : lines)
        l.nAux1 = 2 * l.nLength;
    std::stable_sort(lines.begin(), lines.end(), CConfirmIDCardCorners::reSort_line_score);
    if (lines.size() > kMaxLinesPerList)
        lines.resize(kMaxLinesPerList);
}

} // namespace

void CConfirmIDCardCorners::RTSelectFilterLines(std::vector<LIINE_INFO>& vertical,
                                                std::vector<LIINE_INFO>& horizontal) const
{
    if (!FilterLinesByLength(vertical, horizontal))
        return;
    ScoreAndCut(vertical);
    ScoreAndCut(horizontal);
}

// Only the lines near the stored outline: those with both ends inside one of the four windows around its sides,
// each line taken once, then scored and cut like the open search.
void CConfirmIDCardCorners::RTSelectFilterLinesEx(std::vector<LIINE_INFO>& vertical,
                                                  std::vector<LIINE_INFO>& horizontal) const
{
    if (!FilterLinesByLength(vertical, horizontal))
        return;
    tagRECT windows[4];
    Get4RECT(windows);
    const auto pick = [&windows](std::vector<LIINE_INFO>& lines) {
        std::vector<LIINE_INFO> kept;
        std::vector<char> taken(lines.size(), 0);
        for (const tagRECT& w : windows)
            for (size_t i = 0; i < lines.size(); ++i)
                if (!taken[i] && Inside(lines[i].ptStart, w) && Inside(lines[i].ptEnd, w)) {
                    taken[i] = 1;
                    kept.push_back(lines[i]);
                }
        lines.swap(kept);
    };
    pick(vertical);
    pick(horizontal);
    ScoreAndCut(vertical);
    ScoreAndCut(horizontal);
}

// Windows around the stored outline's left, right, top and bottom sides: the box of the side's two corners grown
// by 50 px and held inside the frame.
void CConfirmIDCardCorners::Get4RECT(tagRECT rects[4]) const
{
    const COutlineRecord& r = *m_pRecord;
    const tagPOINT pairs[4][2] = {{r.m_LT, r.m_LB}, {r.m_RT, r.m_RB}, {r.m_LT, r.m_RT}, {r.m_LB, r.m_RB}};
    for (int i = 0; i < 4; ++i) {
        const tagPOINT& a = pairs[i][0];
        const tagPOINT& b = pairs[i][1];
        tagRECT w{std::min(a.x, b.x) - 50, std::min(a.y, b.y) - 50, std::max(a.x, b.x) + 50, std::max(a.y, b.y) + 50};
        w.left = std::max(w.left, 0);
        w.top = std::max(w.top, 0);
        w.right = std::min(w.right, m_nImgWidth - 1);
        w.bottom = std::min(w.bottom, m_nImgHeight - 1);
        rects[i] = w;
    }
}

bool CConfirmIDCardCorners::RTCheckAngle(const FOUR_POINTS& c) const
{
    const int angles[4] = {
        cardcrop::GetLine2LineAngle(c.ptLT, c.ptRT, c.ptLT, c.ptLB),
        cardcrop::GetLine2LineAngle(c.ptLT, c.ptRT, c.ptRT, c.ptRB),
        cardcrop::GetLine2LineAngle(c.ptLB, c.ptRB, c.ptLT, c.ptLB),
        cardcrop::GetLine2LineAngle(c.ptLB, c.ptRB, c.ptRT, c.ptRB),
    };
    for (int a : angles)
        if (a < 70 || a > 110)
            return false;
    return true;
}

// The outline closes inside the frame, its opposite sides are balanced, its corners near right angles, its size
// within a fifth of the frame and the frame, and (when on) its proportions near the card's; fills its measures.
bool CConfirmIDCardCorners::RTCheck4LinesValid(FOUR_LIINES& outline) const
{
    FOUR_POINTS c{};
    if (!Geometry().CheckClosedRect(outline, c))
        return false;
    using cardcrop::qzgetDistance;
    const int left = qzgetDistance(c.ptLT, c.ptLB), right = qzgetDistance(c.ptRT, c.ptRB);
    const int top = qzgetDistance(c.ptLT, c.ptRT), bottom = qzgetDistance(c.ptLB, c.ptRB);
    if (!SidesBalanced(left, right) || !SidesBalanced(top, bottom))
        return false;
    if (!RTCheckAngle(c))
        return false;
    const LIINE_INFO& lt = outline.lines[kSideTop];
    const LIINE_INFO& lb = outline.lines[kSideBottom];
    const LIINE_INFO& ll = outline.lines[kSideLeft];
    const LIINE_INFO& lr = outline.lines[kSideRight];
    const int height = lt.nLength < lb.nLength ? cardcrop::qzgetDistancePoint2Line(lb.ptStart, lb.ptEnd, Mid(lt))
                                               : cardcrop::qzgetDistancePoint2Line(lt.ptStart, lt.ptEnd, Mid(lb));
    const int width = ll.nLength < lr.nLength ? cardcrop::qzgetDistancePoint2Line(lr.ptStart, lr.ptEnd, Mid(ll))
                                              : cardcrop::qzgetDistancePoint2Line(ll.ptStart, ll.ptEnd, Mid(lr));
    if (width < m_nImgWidth / 5 || width > m_nImgWidth || height < m_nImgHeight / 5 || height > m_nImgHeight)
        return false;
    if (width < 1 || height < 1)
        return false;
    c.bLandscape = width >= height ? 1 : 0;
    if (m_bCheckRatio) {
        const float ratio = c.bLandscape ? static_cast<float>(width) / static_cast<float>(height)
                                         : static_cast<float>(height) / static_cast<float>(width);
        outline.fRatioDiff = std::fabs(m_fWHRatio - ratio);
        if (outline.fRatioDiff > 0.3f)
            return false;
    }
    outline.nLineLenSum = ll.nLength + lr.nLength + lt.nLength + lb.nLength;
    outline.nPerimeter = left + right + top + bottom;
    outline.corners = c;
    outline.rcBound = {std::min(c.ptLT.x, c.ptLB.x), std::min(c.ptLT.y, c.ptRT.y), std::max(c.ptRT.x, c.ptRB.x),
                       std::min(c.ptLB.y, c.ptRB.y)};
    return true;
}

namespace {

// Opposite sides of a pair differ in lean by less than 11 degrees, as sides of a card held up to the camera do;
// a document seen in perspective by up to 20 (RTSelectLines).
constexpr int kMaxPairLeanDifference = 10;
constexpr int kMaxPerspectiveLeanDifference = 20;

// Index pairs (i, j), i < j, of lines at least minGap apart (by mid coordinate) and within maxLeanDifference.
std::vector<std::pair<size_t, size_t>> ParallelPairs(const std::vector<LIINE_INFO>& lines, int minGap, bool byX,
                                                     int maxLeanDifference)
{
    std::vector<std::pair<size_t, size_t>> pairs;
    for (size_t i = 0; i < lines.size(); ++i)
        for (size_t j = i + 1; j < lines.size(); ++j) {
            const tagPOINT a = Mid(lines[i]), b = Mid(lines[j]);
            const int gap = byX ? b.x - a.x : b.y - a.y;
            if (gap >= minGap && std::abs(lines[i].nAngle - lines[j].nAngle) <= maxLeanDifference)
                pairs.emplace_back(i, j);
        }
    return pairs;
}

} // namespace

void CConfirmIDCardCorners::RTSelectByParallelLines(std::vector<LIINE_INFO>& vertical,
                                                    std::vector<LIINE_INFO>& horizontal,
                                                    std::vector<FOUR_LIINES>& outlines, int maxLeanDifference) const
{
    outlines.clear();
    if (vertical.size() < 2 || horizontal.size() < 2)
        return;
    std::stable_sort(vertical.begin(), vertical.end(), sort_x);
    std::stable_sort(horizontal.begin(), horizontal.end(), sort_y);
    const bool portrait = m_nImgWidth < m_nImgHeight;
    const int dx = portrait ? m_nImgWidth / 3 : m_nImgWidth / 5;
    const int dy = portrait ? m_nImgHeight / 5 : m_nImgHeight / 3;
    const auto vPairs = ParallelPairs(vertical, dx, true, maxLeanDifference);
    const auto hPairs = ParallelPairs(horizontal, dy, false, maxLeanDifference);
    FOUR_LIINES outline;
    for (const auto& v : vPairs)
        for (const auto& h : hPairs) {
            outline = FOUR_LIINES{};
            outline.lines[kSideLeft] = vertical[v.first];
            outline.lines[kSideRight] = vertical[v.second];
            outline.lines[kSideTop] = horizontal[h.first];
            outline.lines[kSideBottom] = horizontal[h.second];
            if (RTCheck4LinesValid(outline) && outline.nPerimeter > 0) {
                outline.bValid = 1;
                outlines.push_back(outline);
            }
        }
}

bool CConfirmIDCardCorners::RTSelectLines(std::vector<LIINE_INFO>& vertical, std::vector<LIINE_INFO>& horizontal,
                                          std::vector<FOUR_POINTS>& candidates, int type,
                                          const std::vector<tagRECT>& components)
{
    if (vertical.size() < 2 || horizontal.size() < 2)
        return false;
    RTGetWHRatio(type);
    ResetLinePoint(vertical, horizontal);
    if (m_pRecord->Exists())
        RTSelectFilterLinesEx(vertical, horizontal);
    else
        RTSelectFilterLines(vertical, horizontal);
    std::vector<FOUR_LIINES> outlines;
    RTSelectByParallelLines(vertical, horizontal, outlines, kMaxPairLeanDifference);
    const bool selected = RTSelectBestLines(outlines, candidates, type, components);
    if (!candidates.empty())
        return selected;
    // No outline of near-parallel sides: a document lying on a table and photographed at a slant shows its
    // opposite sides converging by up to 20 degrees. Those pairs are formed only now, so that they never displace
    // an outline of parallel sides (such as one side of each of two cards lying side by side); the corner test
    // (70 to 110 degrees) then judges each outline.
    RTSelectByParallelLines(vertical, horizontal, outlines, kMaxPerspectiveLeanDifference);
    return RTSelectBestLines(outlines, candidates, type, components);
}

// Scores the valid outlines by how much of their perimeter is covered by line and how close their proportions
// are, and hands out the corners of the best (types 0 and 8) or of all that hold enough of the text.
bool CConfirmIDCardCorners::RTSelectBestLines(std::vector<FOUR_LIINES>& outlines, std::vector<FOUR_POINTS>& candidates,
                                              int type, const std::vector<tagRECT>& components) const
{
    if (outlines.empty())
        return false;
    std::vector<FOUR_LIINES> valid;
    for (FOUR_LIINES& o : outlines) {
        if (!o.bValid)
            o.bValid = RTCheck4LinesValid(o) ? 1 : 0;
        if (!o.bValid || o.nPerimeter <= 0)
            continue;
        if (m_bCheckRatio) {
            const float cover = static_cast<float>(90.0 * o.nLineLenSum / o.nPerimeter);
            o.fScore = cover + (1.0f - o.fRatioDiff * 10.0f / 3.0f) * 10.0f;
        } else {
            o.fScore = static_cast<float>(100.0 * o.nLineLenSum / o.nPerimeter);
        }
        valid.push_back(o);
    }
    outlines.swap(valid);
    if (outlines.empty())
        return false;
    candidates.clear();
    std::stable_sort(outlines.begin(), outlines.end(), sort_score);
    if (type == 0 || type == 8) {
        candidates.push_back(outlines.front().corners);
        return true;
    }
    std::vector<tagPOINT> centres;
    cardcrop::RECT2XYPoint(components, centres);
    const std::vector<FOUR_LIINES> scored = outlines;
    // Adds the share of the text inside each outline to its score and hands out the outlines over the limit.
    const auto select = [&](const std::vector<tagPOINT>& text) {
        outlines = scored;
        for (FOUR_LIINES& o : outlines) {
            if (o.fScore < 40.0f || text.empty())
                continue;
            const int n = cardcrop::GetNumOfInRect(o, text);
            const float p = static_cast<float>(100.0 * n / static_cast<double>(text.size()));
            if (type == 2 || p >= 50.0f)
                o.fScore += p;
        }
        std::stable_sort(outlines.begin(), outlines.end(), sort_score);
        const float limit = type == 2 ? 60.0f : 110.0f;
        for (const FOUR_LIINES& o : outlines)
            if (o.fScore > limit)
                candidates.push_back(o.corners);
    };
    select(centres);
    if (!candidates.empty())
        return true;
    // No outline holds enough of the frame's text. When the card lies on a desk or a cloth, their grain is text to
    // the component test and outvotes the print on the card: the share is then taken again over the components
    // inside some outline, which leaves out the grain around every outline.
    std::vector<tagPOINT> onOutlines;
    for (const tagPOINT& p : centres)
        for (const FOUR_LIINES& o : scored) {
            const FOUR_POINTS& c = o.corners;
            if (o.fScore >= 40.0f && cardcrop::PtInRect(p, c.ptLT, c.ptLB, c.ptRB, c.ptRT)) {
                onOutlines.push_back(p);
                break;
            }
        }
    if (onOutlines.size() < centres.size())
        select(onOutlines);
    return true;
}

// The first candidate covers at most the type's share of the frame (height from the bottom side, width from the
// right side).
bool CConfirmIDCardCorners::RTIsImgRectSmall(const std::vector<FOUR_POINTS>& candidates, int type) const
{
    if (candidates.empty() || m_nImgWidth <= 0 || m_nImgHeight <= 0)
        return false;
    const FOUR_POINTS& c = candidates.front();
    using cardcrop::qzgetDistancePoint2Line;
    const int d1 = qzgetDistancePoint2Line(c.ptLB, c.ptRB, c.ptLT);
    const int d2 = qzgetDistancePoint2Line(c.ptLB, c.ptRB, c.ptRT);
    const int d3 = qzgetDistancePoint2Line(c.ptRT, c.ptRB, c.ptLT);
    const int d4 = qzgetDistancePoint2Line(c.ptRT, c.ptRB, c.ptLB);
    const int64_t area = int64_t{(d1 + d2) >> 1} * ((d3 + d4) >> 1);
    const float share = static_cast<float>(static_cast<double>(area) / (int64_t{m_nImgWidth} * m_nImgHeight));
    const float threshold = type == 2 ? m_fBusCardRatio : 0.15f;
    return share <= threshold;
}

bool CConfirmIDCardCorners::RTCompare2RectSimilar(const COutlineRecord& stored, const FOUR_POINTS& current)
{
    using cardcrop::qzgetDistance;
    return qzgetDistance(stored.m_LT, current.ptLT) <= 20 && qzgetDistance(stored.m_RT, current.ptRT) <= 20 &&
           qzgetDistance(stored.m_LB, current.ptLB) <= 20 && qzgetDistance(stored.m_RB, current.ptRB) <= 20;
}

// 0 when the first candidate matches the stored outline (the record is then cleared); otherwise the candidate is
// stored and -201 (nothing was stored) or -202 (it moved) comes back.
int CConfirmIDCardCorners::RTCompare(const std::vector<FOUR_POINTS>& candidates)
{
    if (candidates.empty())
        return -201;
    const FOUR_POINTS& c = candidates.front();
    if (!m_pRecord->Exists()) {
        m_pRecord->Store(c.ptLT, c.ptRT, c.ptLB, c.ptRB);
        return -201;
    }
    if (RTCompare2RectSimilar(*m_pRecord, c)) {
        m_pRecord->Clear();
        return 0;
    }
    m_pRecord->Store(c.ptLT, c.ptRT, c.ptLB, c.ptRB);
    return -202;
}

void CConfirmIDCardCorners::RTGetVecPoints(const std::vector<FOUR_POINTS>& candidates)
{
    m_vecCorners.clear();
    if (candidates.empty())
        return;
    const FOUR_POINTS& c = candidates.front();
    m_vecCorners = {c.ptLT, c.ptRT, c.ptLB, c.ptRB};
}

int CConfirmIDCardCorners::RTFindCorners(CRawImage& frame, int type, int sideRequest, bool detect180)
{
    m_pRecord->Bind(type, frame.m_nWidth, frame.m_nHeight);
    if (frame.m_nWidth <= 100 || frame.m_nHeight <= 100 || frame.IsEmpty()) {
        ClearRecord();
        return -101;
    }
    CRawImage grey;
    VsGetGrayImg(frame, grey, type);

    std::vector<LIINE_INFO> vertical, horizontal;
    const bool lines = type == 8 ? DetectLines4BL(grey.Rows(), grey.m_nWidth, grey.m_nHeight, horizontal, vertical)
                                 : RTDetectSideLine(grey, vertical, horizontal) != 0;
    if (!lines) {
        ClearRecord();
        return -104;
    }

    std::vector<tagRECT> components;
    if (type != 0 && type != 8) {
        tagRECT unused;
        const bool found =
            type == 2 ? RTAutoLayoutBC(grey, components, unused) : RTAutoLayout(grey, components, unused);
        if (!found) {
            ClearRecord();
            return -129;
        }
    }

    std::vector<FOUR_POINTS> candidates;
    RTSelectLines(vertical, horizontal, candidates, type, components);
    if (type == 8 && !candidates.empty())
        ReSize4Points4BL(candidates, horizontal, vertical);
    if (candidates.empty()) {
        ClearRecord();
        return -115;
    }
    RTGetVecPoints(candidates);
    if (type == 7)
        return RTCloudGeneralProcess(std::move(grey), candidates, 7);
    if (RTIsImgRectSmall(candidates, type)) {
        ClearRecord();
        return -145;
    }
    if (RTCompare(candidates) < 0)
        return -202;

    switch (type) {
    case 0:
        return RTIDCardProcessEx(std::move(grey), candidates, sideRequest);
    case 1:
    case 3:
        return RTOthersProcess(std::move(grey), candidates, type, detect180);
    case 2:
        return RTBCProcess(std::move(grey), candidates, 2);
    case 6:
        return RTDrivingProcess(std::move(grey), candidates);
    case 8:
        return RTBLProcess(std::move(grey), candidates, 8);
    default:
        return 0;
    }
}
