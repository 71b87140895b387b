// CConfirmIDCardCorners: the per-type confirmations of the real-time search and the inner-frame line steps.
#include "cardcrop/ConfirmIDCardCorners.h"

#include "cardcrop/ExclusiveCard.h"
#include "cardcrop/IPRotateImage.h"
#include "ipservice/ImageScale.h"
#include "ipservice/LineDectorOnLSD.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

namespace {

// Turns four-corner candidates found in a frame into a flat card picture and decides what the card
// is and which way up it lies. A candidate is warped to a fixed size, then checked as it is and,
// where direction matters, after a half turn. Results stay in the object: m_imgPT holds the kept
// picture, m_nDirection the quarter turns and, for confirmed cards, m_vecCorners the frame
// corners, while the return value is a type code or a negative failure. The second half finds long
// straight lines in a half-size image, joins their pieces, and can then pull a candidate's sides
// inwards onto them.
bool Empty(const CRawImage& image)
{
    return image.IsEmpty() || image.m_nWidth <= 0 || image.m_nHeight <= 0;
}

// A half-turned copy with the same size.
CRawImage HalfTurn(CRawImage& image)
{
    CRawImage turned;
    // The 2 counts quarter turns, the same unit that m_nDirection uses.
    image.RotateEx(&turned, 2, 0.0, 0, 1, 0);
    return turned;
}

tagPOINT Mid(const LIINE_INFO& l)
{
    return {(l.ptStart.x + l.ptEnd.x) >> 1, (l.ptStart.y + l.ptEnd.y) >> 1};
}

} // namespace

// A landscape candidate maps TL, TR, BL, BR onto the card's corners; a portrait one is taken a quarter turn
// clockwise (BL, TL, BR, TR) so its long side runs across.
bool CConfirmIDCardCorners::Rectify(CRawImage& grey, const FOUR_POINTS& p, int width, int height, CRawImage& card)
{
    // Only the low byte of the flag counts, so a value such as 0x100 reads as portrait.
    const bool landscape = (p.bLandscape & 0xFF) != 0;
    const tagPOINT s[4] = {landscape ? p.ptLT : p.ptLB, landscape ? p.ptRT : p.ptLT, landscape ? p.ptLB : p.ptRB,
                           landscape ? p.ptRB : p.ptRT};
    grey.PerspectiveTransform(&card, s[0].x, s[0].y, s[1].x, s[1].y, s[2].x, s[2].y, s[3].x, s[3].y, width, height);
    return !Empty(card);
}

// ---- identity card ---------------------------------------------------------------------------------------------

// Tries the candidates in order; the first whose card shows the requested side decides the side, the direction,
// the kept card and the reported corners.
int CConfirmIDCardCorners::RTIDCardProcessEx(CRawImage grey, std::vector<FOUR_POINTS>& candidates, int sideRequest)
{
    // -1 means there was nothing to try; -139 below means candidates were tried and none was
    // confirmed.
    if (candidates.empty() || Empty(grey))
        return -1;
    int dir = -1, side = -1;
    for (const FOUR_POINTS& c : candidates) {
        CRawImage card;
        if (!Rectify(grey, c, kIDCardWidth, kIDCardHeight, card))
            continue;
        // A successful check has already stored the card picture in m_imgPT, so the loop must stop
        // at the first success or a later candidate would replace it.
        if (RTExclusive(card, sideRequest, dir, side) == 0)
            continue;
        // Rectify took a portrait candidate a quarter turn round, so that turn is added to the
        // checked direction: 0 becomes 1 and 2 becomes 3.
        if (!(c.bLandscape & 0xFF))
            dir += 1;
        m_nDirection = dir;
        // The corners keep their order in the frame whatever the direction; callers need
        // m_nDirection to relate them to the upright card.
        m_vecCorners = {c.ptLT, c.ptRT, c.ptLB, c.ptRB};
        return side == 1 ? 4 : side == 2 ? 5 : -139;
    }
    return -139;
}

// Returns nonzero on a match and only then changes dir and side, so a miss leaves the caller's
// values as they were.
int CConfirmIDCardCorners::RTExclusive(CRawImage& card, int sideRequest, int& dir, int& side)
{
    if (card.m_nWidth != kIDCardWidth || card.m_nHeight != kIDCardHeight)
        return 0;
    // Made once here because both the front and the back check need the turned twin.
    CRawImage turned = HalfTurn(card);
    int r = 0;
    switch (sideRequest) {
    case 4:
        r = RTFront(card, turned, dir);
        if (r)
            side = 1;
        break;
    case 5:
        r = RTBack(card, turned, dir);
        if (r)
            side = 2;
        break;
    // With no side requested the front goes first, and the back is tried only when the front fails
    // in both directions.
    case 0:
        r = RTFront(card, turned, dir);
        if (r) {
            side = 1;
        } else {
            r = RTBack(card, turned, dir);
            if (r)
                side = 2;
        }
        break;
    // Any other request matches nothing, so the caller runs through its candidates and ends with
    // -139.
    default:
        return 0;
    }
    return r;
}

namespace {

// The side check on the card, then on its half-turned twin: 0 upright, 2 turned, -1 neither.
int CheckBothWays(CRawImage& card, CRawImage& turned, int side, CRawImage& kept)
{
    ExclusiveCard check(nullptr);
    // The upright card has precedence: the turned twin is checked only if this fails, and kept is
    // written only on success.
    if (check.RTprocess(card, side) >= 1) {
        kept = card;
        return 0;
    }
    if (check.RTprocess(turned, side) >= 1) {
        kept = turned;
        return 2;
    }
    return -1;
}

} // namespace

int CConfirmIDCardCorners::RTFront(CRawImage& card, CRawImage& turned, int& dir)
{
    // The 4 stands for the front, as in sideRequest; the matching picture goes straight into
    // m_imgPT. A miss leaves dir alone, so the back check can follow.
    const int d = CheckBothWays(card, turned, 4, m_imgPT);
    if (d < 0)
        return 0;
    dir = d;
    return 1;
}

int CConfirmIDCardCorners::RTBack(CRawImage& card, CRawImage& turned, int& dir)
{
    const int d = CheckBothWays(card, turned, 5, m_imgPT);
    if (d < 0)
        return 0;
    dir = d;
    return 1;
}

// ---- other cards -----------------------------------------------------------------------------------------------

int CConfirmIDCardCorners::RTOthersProcess(CRawImage grey, std::vector<FOUR_POINTS>& candidates, int type,
                                           bool detect180)
{
    if (candidates.empty() || Empty(grey))
        return -1;
    // Only the first candidate is used. Nothing here confirms the content, so the caller's type
    // comes back once the card could be rectified.
    const FOUR_POINTS& c = candidates.front();
    CRawImage card;
    if (!Rectify(grey, c, kIDCardWidth, kIDCardHeight, card))
        return -1;
    CRawImage cardGrey = card;
    // Binarisation works on grey levels, so a 24-bit card is reduced first; other depths pass
    // through unchanged.
    if (cardGrey.m_nBitCount == 24)
        cardGrey.TrueColorToGray(nullptr, 0);
    CRawImage cardBin;
    cardGrey.GrayToBinary(&cardBin, 6);
    m_imgPT = card;
    const int portrait = (c.bLandscape & 0xFF) ? 0 : 1;
    // Without half-turn detection only the shape of the candidate decides: 0 for landscape, 1 for
    // portrait.
    if (!detect180) {
        m_nDirection = portrait;
        return type;
    }
    CRawImage turned = HalfTurn(cardGrey);
    CIPRotateImage judge;
    judge.SetLayModeJudge(m_pLayMode);
    int d = 0;
    if (judge.Auto180Judge(grey, cardGrey, turned, cardBin)) {
        // The kept picture must be turned together with the direction, or the two would disagree.
        // For a portrait candidate the result is 2 + 1 = 3.
        m_imgPT.Rotate(nullptr, 2, 0.0);
        d = 2;
    }
    m_nDirection = d + portrait;
    return type;
}

int CConfirmIDCardCorners::RTCloudGeneralProcess(CRawImage grey, std::vector<FOUR_POINTS>& candidates, int type)
{
    return RTOthersProcess(std::move(grey), candidates, type, true);
}

int CConfirmIDCardCorners::RTDrivingProcess(CRawImage grey, std::vector<FOUR_POINTS>& candidates)
{
    if (candidates.empty() || Empty(grey))
        return -1;
    for (const FOUR_POINTS& c : candidates) {
        CRawImage card;
        if (!Rectify(grey, c, kLicenceWidth, kLicenceHeight, card))
            continue;
        int dir = 0;
        // The size given to Rectify must be the licence size, because RTDrivingExclusive refuses
        // any other.
        if (!RTDrivingExclusive(card, dir))
            continue;
        if (!(c.bLandscape & 0xFF))
            dir += 1;
        m_nDirection = dir;
        m_vecCorners = {c.ptLT, c.ptRT, c.ptLB, c.ptRB};
        return 6;
    }
    return -139;
}

bool CConfirmIDCardCorners::RTDrivingExclusive(CRawImage card, int& dir)
{
    if (card.m_nWidth != kLicenceWidth || card.m_nHeight != kLicenceHeight)
        return false;
    {
        // Each orientation gets its own checker, so no state from the upright check reaches the
        // turned one. The inner scope also ends the first checker before the turned copy is made.
        ExclusiveCard check(nullptr);
        if (check.RTDrivingProcess(card) != 0) {
            m_imgPT = card;
            dir = 0;
            return true;
        }
    }
    CRawImage turned = HalfTurn(card);
    ExclusiveCard check(nullptr);
    if (check.RTDrivingProcess(turned) != 0) {
        m_imgPT = turned;
        dir = 2;
        return true;
    }
    return false;
}

// The reading direction of the first candidate's card (on its negative when the text is light on dark, for
// business cards), made relative to the frame for a portrait candidate.
int CConfirmIDCardCorners::ReadingDirectionProcess(CRawImage& grey, std::vector<FOUR_POINTS>& candidates, int type,
                                                   bool businessCard)
{
    if (candidates.empty() || Empty(grey))
        return -1;
    const FOUR_POINTS& c = candidates.front();
    // Reset before rectifying, so a failure there does not leave the direction of an earlier
    // frame.
    m_nDirection = 0;
    CRawImage card;
    if (!Rectify(grey, c, kIDCardWidth, kIDCardHeight, card))
        return -1;
    // Stored before the business-card step, which may turn the card into its negative for the
    // direction judgement.
    m_imgPT = card;
    if (businessCard)
        IsBlackImageEx(card);
    const int d = VsBCNewDirectY(card);
    // The quarter turn of a portrait candidate is added modulo 4, so d = 3 wraps to 0.
    m_nDirection = (c.bLandscape & 0xFF) ? d : (d + 1) % 4;
    // Takes d as read on the rectified card, without the portrait correction: d = 1 on a portrait
    // candidate sets the flag to 1 although m_nDirection is 2.
    if (businessCard)
        m_nBCDirect = (d & 1) ? 1 : 0;
    return type;
}

int CConfirmIDCardCorners::RTBCProcess(CRawImage grey, std::vector<FOUR_POINTS>& candidates, int type)
{
    return ReadingDirectionProcess(grey, candidates, type, true);
}

int CConfirmIDCardCorners::RTBLProcess(CRawImage grey, std::vector<FOUR_POINTS>& candidates, int type)
{
    // Unlike the business-card path, this skips the negative and leaves m_nBCDirect unchanged.
    return ReadingDirectionProcess(grey, candidates, type, false);
}

// ---- inner-frame lines -----------------------------------------------------------------------------------------

namespace {

// Direction of a segment in whole degrees, y down and counted anticlockwise as seen on screen.
int SegmentAngle(int x1, int y1, int x2, int y2)
{
    // Handled first because the division below needs x1 and x2 to differ. A segment of zero length
    // also lands here and gives 90.
    if (x1 == x2)
        return y1 >= y2 ? 90 : 270;
    if (y1 == y2)
        return x1 > x2 ? 180 : 0;
    const float a = static_cast<float>(
        std::atan(static_cast<float>(std::abs(y2 - y1)) / static_cast<float>(std::abs(x2 - x1))) / 3.1415926f * 180.0f);
    const bool right = x2 > x1, down = y2 > y1;
    // The acute angle is placed in its quadrant and truncated. From (0,0) to (20,10) it is 26.57,
    // and right and down gives 333; the reverse segment gives 153.
    if (right)
        return static_cast<int>(down ? 360.0f - a : a);
    return static_cast<int>(down ? 180.0f + a : 180.0f - a);
}

void SetLength(LIINE_INFO& l)
{
    // Must be called after either end moves, otherwise nLength still describes the old piece.
    l.nLength = cardcrop::qzgetDistance(l.ptStart, l.ptEnd);
}

} // namespace

bool CConfirmIDCardCorners::DetectLines4BL(unsigned char** rows, int w, int h, std::vector<LIINE_INFO>& horizontal,
                                           std::vector<LIINE_INFO>& vertical)
{
    // Cleared before the checks, so the early failures return empty lists.
    horizontal.clear();
    vertical.clear();
    const int sw = static_cast<int>(w * 0.5f), sh = static_cast<int>(h * 0.5f);
    if (rows == nullptr || sw < 1 || sh < 1)
        return false;
    // Rows are packed without padding because the detector is handed one continuous block of sw by
    // sh values.
    std::vector<unsigned char> half(static_cast<size_t>(sw) * sh, 0);
    std::vector<unsigned char*> halfRows(static_cast<size_t>(sh));
    for (int y = 0; y < sh; ++y)
        halfRows[static_cast<size_t>(y)] = half.data() + static_cast<size_t>(y) * sw;
    CImageScale scale;
    scale.ResizeImageEx(rows, w, h, 8, halfRows.data(), 0.5f);
    std::vector<double> pixels;
    try {
        pixels.assign(half.begin(), half.end());
    } catch (const std::bad_alloc&) {
        return false;
    }
    int count = 0;
    CLineDectorOnLSD lsd;
    lsd.lsdExBL(&count, pixels.data(), sw, sh);
    for (const line_raw_data& s : lsd.m_vecLines) {
        LIINE_INFO l;
        // The detector saw a half-size image, so coordinates are doubled back to full-size pixels;
        // the length and gap limits used later are therefore in full-size pixels.
        l.ptStart = {s.nX1 * 2, s.nY1 * 2};
        l.ptEnd = {s.nX2 * 2, s.nY2 * 2};
        const int a = SegmentAngle(l.ptStart.x, l.ptStart.y, l.ptEnd.x, l.ptEnd.y);
        l.nAngle = a;
        // Level lines lie less than 40 degrees from horizontal and upright ones less than 40 from
        // vertical. Diagonals between, such as 45 degrees, go into neither list.
        if (a > 320 || a < 40 || (a > 140 && a < 220)) {
            // Ends are ordered left to right, and below top to bottom, because linking joins one
            // line's end to the next one's start. nAngle keeps the detected sense.
            if (l.ptEnd.x < l.ptStart.x)
                std::swap(l.ptStart, l.ptEnd);
            horizontal.push_back(l);
        } else if ((a > 50 && a < 130) || (a > 230 && a < 310)) {
            if (l.ptEnd.y < l.ptStart.y)
                std::swap(l.ptStart, l.ptEnd);
            vertical.push_back(l);
        }
    }
    // Linking comes first and drops chains of 150 pixels or less, so merging compares only long
    // lines.
    LinkHorLine(horizontal);
    LinkVerLine(vertical);
    MergeHorLine(horizontal);
    MergeVerLine(vertical);
    return true;
}

namespace {

// Links collinear pieces along x (horizontal lines) or along y (vertical lines, with the axes exchanged).
void LinkLines(std::vector<LIINE_INFO>& lines, bool vertical)
{
    const auto along = [vertical](const tagPOINT& p) { return vertical ? p.y : p.x; };
    const auto across = [vertical](const tagPOINT& p) { return vertical ? p.x : p.y; };
    std::vector<char> taken(lines.size(), 0);
    std::vector<LIINE_INFO> kept;
    for (size_t s = 0; s < lines.size(); ++s) {
        if (taken[s])
            continue;
        taken[s] = 1;
        const LIINE_INFO& seed = lines[s];
        // Modulo 180 the two senses of a segment agree: 333 and 153 both give 153.
        const int angle = seed.nAngle % 180;
        tagPOINT S = seed.ptStart, E = seed.ptEnd;
        for (;;) { // grow past the end
            int best = -1, bestGap = 0;
            for (size_t m = 0; m < lines.size(); ++m) {
                // The position is compared with the chain's current end but the angle with the
                // seed's, so a chain cannot bend away step by step.
                if (taken[m] || std::abs(across(lines[m].ptStart) - across(E)) >= 5 ||
                    std::abs(lines[m].nAngle % 180 - angle) >= 5)
                    continue;
                const int g = along(lines[m].ptStart) - along(E);
                // A negative gap is an overlap, allowed up to 5 pixels. With the end at 100, a
                // piece starting at 96 has gap -4 and beats one starting at 110.
                if (g >= -5 && (best < 0 || g < bestGap)) {
                    best = static_cast<int>(m);
                    bestGap = g;
                }
            }
            // The nearest piece ends the growth if it is 30 or more away, since the others are no
            // closer.
            if (best < 0 || bestGap >= 30)
                break;
            E = lines[static_cast<size_t>(best)].ptEnd;
            taken[static_cast<size_t>(best)] = 1;
        }
        // The mirror of the loop above: a piece's end is matched to the chain's start.
        for (;;) { // grow before the start
            int best = -1, bestGap = 0;
            for (size_t m = 0; m < lines.size(); ++m) {
                if (taken[m] || std::abs(across(lines[m].ptEnd) - across(S)) >= 5 ||
                    std::abs(lines[m].nAngle % 180 - angle) >= 5)
                    continue;
                const int g = along(S) - along(lines[m].ptEnd);
                if (g >= -5 && (best < 0 || g < bestGap)) {
                    best = static_cast<int>(m);
                    bestGap = g;
                }
            }
            if (best < 0 || bestGap >= 30)
                break;
            S = lines[static_cast<size_t>(best)].ptStart;
            taken[static_cast<size_t>(best)] = 1;
        }
        // Measured from end to end, gaps included: two 100-pixel pieces 10 apart pass as about
        // 210. Pieces of a rejected chain stay taken and do not seed another.
        if (cardcrop::qzgetDistance(S, E) > 150) {
            // The chain inherits the seed's angle; it is not measured again from the new ends.
            LIINE_INFO chain = seed;
            chain.ptStart = S;
            chain.ptEnd = E;
            SetLength(chain);
            kept.push_back(chain);
        }
    }
    lines.swap(kept);
}

// Unites lines lying on one another until a pass unites nothing.
void MergeLines(std::vector<LIINE_INFO>& lines, bool vertical)
{
    const auto along = [vertical](const tagPOINT& p) { return vertical ? p.y : p.x; };
    bool merged = true;
    while (merged) {
        merged = false;
        for (size_t i = 0; i < lines.size(); ++i) {
            // Taken once for line i and not refreshed as the line grows within this pass; the next
            // pass computes it anew.
            const tagPOINT m = Mid(lines[i]);
            for (size_t j = i + 1; j < lines.size(); ++j) {
                LIINE_INFO& a = lines[i];
                const LIINE_INFO& b = lines[j];
                if (cardcrop::qzgetDistancePoint2Line(b.ptStart, b.ptEnd, m) >= 6 ||
                    std::abs(a.nAngle % 180 - b.nAngle % 180) >= 3)
                    continue;
                // The outermost ends win: 10 to 200 and 150 to 400 become 10 to 400.
                a.ptStart = along(a.ptStart) < along(b.ptStart) ? a.ptStart : b.ptStart;
                a.ptEnd = along(a.ptEnd) > along(b.ptEnd) ? a.ptEnd : b.ptEnd;
                SetLength(a);
                // The last line fills the hole, so order is lost and the moved line is skipped at
                // this j. Setting merged forces another pass that compares it; each union removes
                // a line, so the passes end.
                lines[j] = lines.back();
                lines.pop_back();
                merged = true;
            }
        }
    }
}

} // namespace

bool CConfirmIDCardCorners::LinkHorLine(std::vector<LIINE_INFO>& lines)
{
    LinkLines(lines, false);
    return true;
}

bool CConfirmIDCardCorners::LinkVerLine(std::vector<LIINE_INFO>& lines)
{
    LinkLines(lines, true);
    return true;
}

bool CConfirmIDCardCorners::MergeHorLine(std::vector<LIINE_INFO>& lines)
{
    MergeLines(lines, false);
    return true;
}

bool CConfirmIDCardCorners::MergeVerLine(std::vector<LIINE_INFO>& lines)
{
    MergeLines(lines, true);
    return true;
}

// Moves the first candidate's sides onto the innermost detected line near each of them.
void CConfirmIDCardCorners::ReSize4Points4BL(std::vector<FOUR_POINTS>& candidates,
                                             const std::vector<LIINE_INFO>& horizontal,
                                             const std::vector<LIINE_INFO>& vertical)
{
    // A corner needs an upright and a level line to cross, so with either list empty the
    // candidates stay as they are.
    if (candidates.empty() || horizontal.empty() || vertical.empty())
        return;
    FOUR_POINTS p = candidates.front();
    // Only the first candidate survives; it is put back at the end, moved or not.
    candidates.clear();
    LIINE_INFO left, right, top, bottom;
    left.ptStart = p.ptLT, left.ptEnd = p.ptLB;
    right.ptStart = p.ptRT, right.ptEnd = p.ptRB;
    top.ptStart = p.ptLT, top.ptEnd = p.ptRT;
    bottom.ptStart = p.ptLB, bottom.ptEnd = p.ptRB;
    // A line may lie up to an eighth of the image from the side: 128 pixels across for a width of
    // 1024, 96 down for a height of 768.
    const int tx = m_nImgWidth >> 3, ty = m_nImgHeight >> 3;
    using cardcrop::qzgetDistancePoint2Line;
    int bestLeft = 0, bestRight = 10000, bestTop = 0, bestBottom = 10000;
    // The old sides are the fallback, so a side with no line near it stays in place while the
    // others move.
    LIINE_INFO newLeft = left, newRight = right, newTop = top, newBottom = bottom;
    for (const LIINE_INFO& l : vertical) {
        const tagPOINT m = Mid(l);
        // Innermost means the largest x for the left side and the smallest for the right. With the
        // side at 50 and lines at 40 and 60, the left side takes 60.
        if (qzgetDistancePoint2Line(p.ptLT, p.ptLB, m) <= tx && m.x > bestLeft) {
            bestLeft = m.x;
            newLeft = l;
        }
        if (qzgetDistancePoint2Line(p.ptRT, p.ptRB, m) <= tx && m.x < bestRight) {
            bestRight = m.x;
            newRight = l;
        }
    }
    for (const LIINE_INFO& l : horizontal) {
        const tagPOINT m = Mid(l);
        if (qzgetDistancePoint2Line(p.ptLT, p.ptRT, m) <= ty && m.y > bestTop) {
            bestTop = m.y;
            newTop = l;
        }
        if (qzgetDistancePoint2Line(p.ptLB, p.ptRB, m) <= ty && m.y < bestBottom) {
            bestBottom = m.y;
            newBottom = l;
        }
    }
    if (m_lineDetector != nullptr) {
        tagPOINT c[4] = {
            m_lineDetector->qzgetCrossPoint(newLeft.ptStart, newLeft.ptEnd, newTop.ptStart, newTop.ptEnd),
            m_lineDetector->qzgetCrossPoint(newRight.ptStart, newRight.ptEnd, newTop.ptStart, newTop.ptEnd),
            m_lineDetector->qzgetCrossPoint(newLeft.ptStart, newLeft.ptEnd, newBottom.ptStart, newBottom.ptEnd),
            m_lineDetector->qzgetCrossPoint(newRight.ptStart, newRight.ptEnd, newBottom.ptStart, newBottom.ptEnd),
        };
        const cardcrop::CCardGeometry geometry = Geometry();
        bool valid = true;
        for (tagPOINT& q : c)
            valid = geometry.CheckPointValid(q) && valid;
        // All four corners move or none does; a single crossing that fails the check keeps the old
        // corners.
        if (valid) {
            p.ptLT = c[0];
            p.ptRT = c[1];
            p.ptLB = c[2];
            p.ptRB = c[3];
        }
    }
    candidates.push_back(p);
}
