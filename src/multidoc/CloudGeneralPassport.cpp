// The passport path: the photo is scaled, turned upright and deskewed, the page is predicted from its
// machine-readable zone, four boundary lines are searched in bands round the prediction and the page is rectified
// when all four are trustworthy, else cut to a rectangle; a last deskew from the zone area ends it.
#include "multidoc/CloudGeneral.h"
#include "multidoc/MultiDocConventions.h"

#include "image/GreyAndBinary.h"
#include "ipservice/AutoLayout.h"
#include "ipservice/DetectDirectNew.h"
#include "ipservice/ImageScale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kTypePassport = 13;

tagPOINT Middle(const LIINE_INFO& l)
{
    return tagPOINT{(l.ptStart.x + l.ptEnd.x) >> 1, (l.ptStart.y + l.ptEnd.y) >> 1};
}

// The rectangle after a half turn of a W x H image.
tagRECT HalfTurned(const tagRECT& r, int w, int h)
{
    // Left comes from the old right and top from the old bottom, so the result still has left <=
    // right and top <= bottom. In a 1000 x 700 image, {100, 600, 900, 680} becomes {100, 20, 900,
    // 100}.
    return tagRECT{w - r.right, h - r.bottom, w - r.left, h - r.top};
}

// The deviation of a directed angle (0..359) from vertical.
int FromVertical(int angle)
{
    // Both 90 and 270 count as upright because a line may be stored running either way: 92 and 268
    // each give 2, while 0 gives 90.
    return std::min(std::abs(angle - 90), std::abs(angle - 270));
}

// The best-scored line of a side (the first of equal scores); null when none was scored.
const LIINE_INFO* Best(const std::vector<LIINE_INFO>& lines)
{
    // The result points into the caller's vector, so sorting or growing that vector afterwards
    // would leave it on the wrong line. The bound -100000 must match kUnscored in
    // SelectLinePassPort, which marks the lines that were skipped there.
    const LIINE_INFO* best = nullptr;
    for (const LIINE_INFO& l : lines)
        if (l.nAux1 > -100000 && (best == nullptr || l.nAux1 > best->nAux1))
            best = &l;
    return best;
}

} // namespace

int CCloudGeneral::ProcessPassport(std::vector<CRawImage>& out, CRawImage& image, int type, int height, int width)
{
    // Any result other than the passport type is handed back unchanged, without the last deskew
    // and resize.
    const int result = ProcessPassportEx(out, image, type, height, width);
    if (result != kTypePassport)
        return result;
    ReCheckImg(out);
    // The size is read only after ReCheckImg, whose rotation may change it. The source corners are
    // those of the whole page, so this transform is a plain resize to the target size.
    if (out.size() == 1) {
        CRawImage& page = out[0];
        const int w = page.m_nWidth, h = page.m_nHeight;
        CRawImage resized;
        page.PerspectiveTransform(&resized, 0, 0, w - 1, 0, 0, h - 1, w - 1, h - 1, m_nDstWidth, m_nDstHeight);
        page = std::move(resized);
    }
    return kTypePassport;
}

// Runs the steps in a fixed order: scaling, coarse turn, fine deskew, prediction from the zone,
// line search, then rectifying or cutting. Later steps use pixel positions found by earlier ones,
// so a turn may not be slipped in between without converting those positions.
int CCloudGeneral::ProcessPassportEx(std::vector<CRawImage>& out, CRawImage& image, int /*type*/, int height, int width)
{
    m_bMRZFound = false;
    m_bMRZTop = false;
    float scale = 1.0f;
    if (const int refused = StartPath(out, image, height, width, scale))
        return refused;
    CImageScale::ResizeImage(m_imgSource, scale);
    CRawImage grey, binary;
    GetGrayBinImg(grey, binary);

    CDetectDirectNew direct(Judges());
    m_nRotate = direct.CheckDirect2017(grey, binary, true, 7);
    // Turns the three images together, because lines are found in grey and the zone in binary,
    // while the resulting corners or cut are applied to m_imgSource.
    auto turnAll = [&](unsigned long option, double angle, int interpolation, int keepSize, int background) {
        for (CRawImage* i : {&grey, &binary, &m_imgSource})
            if (!i->IsEmpty())
                i->RotateEx(nullptr, option, angle, interpolation, keepSize, background);
    };
    if (m_nRotate != 0)
        turnAll(static_cast<unsigned long>(m_nRotate), 0.0, 0, 1, 0);
    if (GetAngle(grey, binary))
        turnAll(0, m_fAngle, 1, 0, 1);
    // Taken after both turns, since the work size limits the search bands and is the base for
    // HalfTurned.
    m_imgWork = grey;
    m_nWorkWidth = m_imgWork.m_nWidth;
    m_nWorkHeight = m_imgWork.m_nHeight;

    tagRECT page{};
    MRZLines mrz;
    if (GetPassPortRectByMRZ(binary, page, mrz) == 0)
        return multidoc::kFailNoImage;
    // The zone search can raise this flag, which was cleared at the start. The images then get a
    // half turn, and the zone boxes and predicted page are converted to match. A half turn keeps
    // width and height, so the work size stays valid; only m_imgWork has to be copied again.
    if (m_bMRZFound) {
        turnAll(2, 0.0, 0, 1, 0);
        for (std::vector<tagRECT>& line : mrz)
            for (tagRECT& r : line)
                r = HalfTurned(r, m_nWorkWidth, m_nWorkHeight);
        page = HalfTurned(page, m_nWorkWidth, m_nWorkHeight);
        m_imgWork = grey;
    }
    std::vector<LIINE_INFO> left, right, top, bottom;
    DetectLinePassport(page, static_cast<int>(mrz.size()), grey, 0.8f, left, right, top, bottom);
    std::vector<FOUR_POINTS> corners;
    bool fourLines = false;
    SelectLinePassPort(page, mrz, left, right, top, bottom, corners, fourLines);
    if (fourLines)
        return PtPassPort(out, m_imgSource, corners);
    // Without four lines, SelectLinePassPort has already cut m_imgSource in place, so it is the
    // finished page.
    out.push_back(m_imgSource);
    return kTypePassport;
}

int CCloudGeneral::GetPassPortRectByMRZ(CRawImage& binary, tagRECT& page, MRZLines& mrz)
{
    if (binary.m_nBitCount != 1 || binary.IsEmpty())
        return 0;
    libIPLayout::CAutoLayout layout;
    if (AutoLayoutEx(binary, layout) == 0)
        return 0;
    // GetMRZNEW is a second attempt, made only when the first reading returns 0. Its own result is
    // not checked; the region calculation decides success, and a 0 from here makes the caller give
    // up.
    if (GetPassportMRZ(mrz, layout, binary) == 0)
        GetMRZNEW(mrz, layout, binary);
    return CalPassportRegionByMRZ(page, mrz, layout);
}

int CCloudGeneral::DetectLinePassport(tagRECT& page, int /*mrzCount*/, CRawImage& grey, float zoom,
                                      std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& right,
                                      std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& bottom)
{
    const int l = page.left, t = page.top, r = page.right, b = page.bottom;
    // The margin is an eighth of the predicted size. A page of 100..900 by 100..660 gives ex = 100
    // and ey = 70.
    const int ex = (r - l) >> 3, ey = (b - t) >> 3;
    const int W = m_nWorkWidth, H = m_nWorkHeight;
    const int bandL = std::max(1, l - ex), bandR = std::min(r + ex, W - 1);
    // The top band reaches further into the page than out of it, three margins against one: rows
    // 30 to 310 in that example.
    DetectSideLineSimple(grey, tagRECT{bandL, std::max(0, t - ey), bandR, std::min(t + 3 * ey, H - 1)}, top, zoom, 1,
                         1);
    // Searched one margin either way first (rows 590 to 730 in the example); if that yields
    // nothing, the band is extended downwards only, to row 800, as far as the image allows.
    if (!DetectSideLineSimple(grey, tagRECT{bandL, std::max(0, b - ey), bandR, std::min(b + ey, H - 1)}, bottom, zoom,
                              1, 1))
        DetectSideLineSimple(grey, tagRECT{bandL, std::max(0, b - ey), bandR, std::min(b + 2 * ey, H - 1)}, bottom,
                             zoom, 1, 1);
    DetectSideLineSimple(grey, tagRECT{std::max(3, l - ex), t, std::min(l + ex, W - 3), std::min(b + ey, H - 1)}, left,
                         zoom, 0, 1);
    DetectSideLineSimple(grey, tagRECT{std::max(3, r - ex), t, std::min(r + ex, W - 3), std::min(b + ey, H - 1)}, right,
                         zoom, 0, 1);
    // The filters take the four sides together, so they must run after the last search. They can
    // empty a side that had lines, which is why the return value is worked out after them.
    FiltRoteLine(grey, left, right, top, bottom);
    FiltBigAngleLine(left, right, top, bottom);
    return !left.empty() && !right.empty() && !top.empty() && !bottom.empty() ? 1 : 0;
}

// Picks at most one line per side and reports through fourLines how to go on: true means corners
// holds the crossing points, false means m_imgSource has been cut here. The return value is 1 in
// both cases.
int CCloudGeneral::SelectLinePassPort(tagRECT page, const MRZLines& mrz, std::vector<LIINE_INFO>& left,
                                      std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& top,
                                      std::vector<LIINE_INFO>& bottom, std::vector<FOUR_POINTS>& corners,
                                      bool& fourLines)
{
    constexpr int kUnscored = -100000;
    const int l = page.left, t = page.top, r = page.right, b = page.bottom;
    // Starts as the predicted bottom and moves only when the first bottom search succeeds; a
    // bottom line chosen by score leaves it at the prediction.
    int yb = b;
    for (std::vector<LIINE_INFO>* side : {&left, &right, &top, &bottom}) {
        for (LIINE_INFO& line : *side) {
            line.nLength = cardcrop::qzgetDistance(line.ptStart, line.ptEnd);
            line.nAux1 = kUnscored;
        }
    }
    corners.clear();
    tagRECT ref{};
    LIINE_INFO refLine{};
    const bool hasRef = GetMRZRectAndLine(ref, refLine, mrz) != 0;
    const int refAngle = hasRef ? refLine.nAngle : 0;
    const int refHeight = ref.bottom - ref.top;

    // Bottom: the first long line below the zone and above the predicted bottom, else the best scored.
    const LIINE_INFO* B = nullptr;
    // Sorting comes before any pointer into the vector is taken, as B must keep pointing at the
    // chosen line.
    std::stable_sort(bottom.begin(), bottom.end(), sort_y);
    for (const LIINE_INFO& line : bottom) {
        const int my = Middle(line).y;
        if ((!hasRef || my >= ref.bottom) && line.nLength > 0.7 * (r - l) && my < yb) {
            B = &line;
            yb = my;
            break;
        }
    }
    if (B == nullptr) {
        for (LIINE_INFO& line : bottom) {
            const int my = Middle(line).y;
            bool eligible = true;
            if (hasRef) {
                eligible = (line.ptStart.y >= ref.bottom || line.ptEnd.y >= ref.bottom) &&
                           CheckBotLineValid(refLine, line) && (mrz.size() != 2 || my - b <= 0.7 * refHeight);
            }
            // Length counts for a line, distance from the prediction and tilt against the zone
            // count against it. A line of 800 pixels, 10 pixels off and 1 degree tilted, scores
            // 1600 - 30 - 50 = 1520.
            if (eligible)
                line.nAux1 = 2 * line.nLength - 3 * std::abs(my - b) - 50 * std::abs(refAngle - line.nAngle);
        }
        B = Best(bottom);
    }

    const int span = yb - t;
    // Left and right: a long line inside the page keeps the search inside it.
    bool longLeft = false, longRight = false;
    // Once a line longer than 70% of the span lies inside the predicted edge, lines outside that
    // edge are skipped below, however well they would score.
    for (const LIINE_INFO& line : left)
        longLeft = longLeft || (line.nLength > 0.7 * span && Middle(line).x > l);
    for (const LIINE_INFO& line : right)
        longRight = longRight || (line.nLength > 0.7 * span && Middle(line).x < r);
    for (LIINE_INFO& line : left) {
        const int mx = Middle(line).x;
        if ((longLeft && mx < l) || (hasRef && !CheckBotLineValid(refLine, line)))
            continue;
        // A short left line, under 40% of the span, is accepted only within 9 degrees of vertical,
        // as a short piece is weak evidence of an edge.
        if (line.nLength < 0.4 * span && FromVertical(line.nAngle) > 9)
            continue;
        line.nAux1 = 2 * line.nLength - 3 * std::abs(mx - l);
    }
    for (LIINE_INFO& line : right) {
        const int mx = Middle(line).x;
        if ((longRight && mx > r) || (hasRef && !CheckBotLineValid(refLine, line)))
            continue;
        line.nAux1 = 2 * line.nLength - 3 * std::abs(mx - r);
    }
    const LIINE_INFO* L = Best(left);
    const LIINE_INFO* R = Best(right);

    // Top: the first line of a third of the page width from above, else the best scored.
    const LIINE_INFO* T = nullptr;
    std::stable_sort(top.begin(), top.end(), sort_y);
    for (const LIINE_INFO& line : top) {
        if (line.nLength > (r - l) / 3) {
            T = &line;
            break;
        }
    }
    if (T == nullptr) {
        for (LIINE_INFO& line : top) {
            const int my = Middle(line).y;
            if (line.nLength <= r - l || t - my <= span / 10)
                line.nAux1 = 2 * line.nLength - 3 * std::abs(my - t);
        }
        T = Best(top);
    }
    // With a zone known, the top line may lie at most 50 pixels below the point 23 reference
    // heights above the zone. For ref.top = 600 and a height of 20 the limit is 140 + 50 = 190; a
    // lower line is taken for something inside the page.
    bool topTrusted = T != nullptr && (!hasRef || Middle(*T).y <= std::max(0, ref.top - 23 * refHeight) + 50);

    // The outermost end of a slanted line is used, so that a rectangular cut does not slice off
    // part of the page. A side without a line falls back to the prediction.
    const int leftEdge = L != nullptr ? std::min(L->ptStart.x, L->ptEnd.x) : l;
    const int rightEdge = R != nullptr ? std::max(R->ptStart.x, R->ptEnd.x) : r;
    const int bottomEdge = B != nullptr ? std::max(B->ptStart.y, B->ptEnd.y) : yb;
    const bool leftUpright = L != nullptr && FromVertical(L->nAngle) <= 2;
    const bool rightUpright = R != nullptr && FromVertical(R->nAngle) <= 2;
    // The proportions are tested only when at least one side is within 2 degrees of vertical;
    // otherwise the top line keeps the verdict it has.
    if (topTrusted && (leftUpright || rightUpright)) {
        // The page's proportions between the found edges must be a passport page's, not a card's.
        const int topEdge = std::min(T->ptStart.y, T->ptEnd.y);
        const int hgt = bottomEdge - topEdge;
        bool fits = false;
        if (hgt != 0) {
            const double ratio = static_cast<double>(rightEdge - leftEdge) / hgt;
            // Together the two tests accept ratios from about 1.22 to 1.57. A page of 800 x 560
            // (1.43) passes, while 800 x 500 (1.6) is too near 1.65 and loses its top line.
            fits = std::fabs(static_cast<float>(ratio - 1.65)) > 0.08f &&
                   std::fabs(static_cast<float>(ratio - 1.42)) <= 0.2f;
        }
        topTrusted = fits;
    }
    if (L != nullptr && R != nullptr && B != nullptr && topTrusted) {
        const cardcrop::CCardGeometry g = Geometry();
        FOUR_POINTS c{};
        // The corners are where the lines cross when extended, so they may fall outside the image;
        // PtPassPort clamps them.
        c.ptLT = g.GetCrossPoint(L->ptStart, L->ptEnd, T->ptStart, T->ptEnd);
        c.ptRT = g.GetCrossPoint(R->ptStart, R->ptEnd, T->ptStart, T->ptEnd);
        c.ptLB = g.GetCrossPoint(L->ptStart, L->ptEnd, B->ptStart, B->ptEnd);
        c.ptRB = g.GetCrossPoint(R->ptStart, R->ptEnd, B->ptStart, B->ptEnd);
        corners.push_back(c);
        fourLines = true;
        return 1;
    }
    tagRECT cut{leftEdge, topTrusted ? std::min(T->ptStart.y, T->ptEnd.y) : t, rightEdge, bottomEdge};
    if (!topTrusted) {
        // Without a trusted top, the height is limited to width / 1.4, measured up from the bottom
        // edge. For a width of 800 and a bottom at 660 this gives row 89; a predicted top at 100
        // is lower and therefore wins.
        const int fromWidth = cut.bottom - static_cast<int>((cut.right - cut.left) / 1.4);
        cut.top = std::max(cut.top, fromWidth);
    }
    if (hasRef) {
        // Widens the cut to the ends of the zone's reference line, so that a side line found too
        // far in cannot cut off characters.
        cut.left = std::min(cut.left, refLine.ptStart.x);
        cut.right = std::max(cut.right, refLine.ptEnd.x);
    }
    // If clipping fails, the image stays whole and the caller still returns it as the page.
    if (ClipToImage(cut, m_imgSource.m_nWidth, m_imgSource.m_nHeight))
        m_imgSource.Crop(nullptr, cut);
    fourLines = false;
    return 1;
}

int CCloudGeneral::PtPassPort(std::vector<CRawImage>& out, CRawImage image, std::vector<FOUR_POINTS>& corners)
{
    // This refusal leaves out untouched, whereas a failed transform further down returns with out
    // already emptied.
    if (corners.empty() || image.IsEmpty())
        return multidoc::kFailNotFound;
    out.clear();
    FOUR_POINTS c = corners.front();
    ClampCorners(c, image.m_nWidth - 1, image.m_nHeight - 1);
    CRawImage result;
    image.PerspectiveTransform(&result, c.ptLT.x, c.ptLT.y, c.ptRT.x, c.ptRT.y, c.ptLB.x, c.ptLB.y, c.ptRB.x, c.ptRB.y,
                               m_nDstWidth, m_nDstHeight);
    if (result.IsEmpty())
        return multidoc::kFailNotFound;
    out.push_back(std::move(result));
    return kTypePassport;
}

// Deskews each image once more from the skew of its lower part, where the zone lies.
void CCloudGeneral::ReCheckImg(std::vector<CRawImage>& out)
{
    for (CRawImage& image : out) {
        // Covers about the lowest 30% of the image: with a height of 1000 it starts at row 700.
        tagRECT lower{0, static_cast<int>(0.7 * image.m_nHeight), image.m_nWidth - 1, image.m_nHeight - 1};
        CRawImage part, grey, binary;
        // An image whose lower part cannot be cut out is kept as it is, and the loop goes on with
        // the next.
        if (!ClipToImage(lower, image.m_nWidth, image.m_nHeight) || image.Crop(&part, lower) == 0)
            continue;
        GreyAndBinary(part, grey, binary, 0);
        // m_fAngle is shared with the main path and still holds the skew measured there, so it is
        // cleared before GetAngle is called again.
        m_fAngle = 0.0f;
        // The skew is measured on the lower part but the whole image is turned by it.
        if (GetAngle(grey, binary))
            image.RotateEx(nullptr, 0, m_fAngle, 1, 0, 1);
    }
}
