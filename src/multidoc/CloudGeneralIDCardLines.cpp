// Boundary lines of one card rectangle: candidates from four narrow bands around it, the rotation border and
// steep lines removed, one line chosen per side (the ID-number line steering the bottom and the sides), and the
// card rectified from the full-resolution source, or cut upright when a side is missing.
#include "multidoc/CloudGeneral.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

using cardcrop::qzgetDistance;

namespace {

// The score of a candidate that is not eligible.
constexpr int kNotScored = -100000;

int CentreX(const LIINE_INFO& l)
{
    return (l.ptStart.x + l.ptEnd.x) / 2;
}

int CentreY(const LIINE_INFO& l)
{
    return (l.ptStart.y + l.ptEnd.y) / 2;
}

// Truncates a sample coordinate; false when it cannot be an int.
bool SampleCoordinate(float v, int& out)
{
    // Written as a negation so that NaN, which fails both comparisons, is refused too. Converting
    // a float outside the range of int would be undefined.
    if (!(v > -2.0e9f && v < 2.0e9f)) {
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

// The best-scored candidate of a side, or null when none was scored.
const LIINE_INFO* Best(std::vector<LIINE_INFO>& list)
{
    // Sorts the caller's list in place and returns a pointer into it, so the list must not be
    // changed while that pointer is in use.
    std::stable_sort(list.begin(), list.end(), CCloudGeneral::sort_singlescore);
    if (list.empty() || list.front().nAux1 == kNotScored) {
        return nullptr;
    }
    return &list.front();
}

} // namespace

// Each band straddles one side of the rectangle by fractions of an eighth of its size, but
// unevenly: the top one reaches 1.5 eighths inwards, the right one only 0.6. For x 100 to 900 and
// y 100 to 600, dx is 100 and dy 62, so the top band covers y 38 to 193 and the right band x 840
// to 1000, if the image is large enough. The result is 1 even when no line was found.
int CCloudGeneral::DetectLineIDCard(tagRECT rect, CRawImage& image, float zoom, std::vector<LIINE_INFO>& top,
                                    std::vector<LIINE_INFO>& bottom, std::vector<LIINE_INFO>& left,
                                    std::vector<LIINE_INFO>& right)
{
    top.clear();
    bottom.clear();
    left.clear();
    right.clear();
    const int W = m_nWorkWidth;
    const int H = m_nWorkHeight;
    const int L = rect.left;
    const int T = rect.top;
    const int R = rect.right;
    const int B = rect.bottom;
    const int dx = (R - L) >> 3;
    const int dy = (B - T) >> 3;
    const int xl = std::max(1, L - dx);
    const int xr = std::min(W - 1, R + dx);
    const int yt = std::max(1, T - dy);
    const int yb = std::min(H - 1, B + dy);
    DetectSideLineSimple(image, tagRECT{xl, std::max(0, T - dy), xr, std::min(H - 1, static_cast<int>(T + 1.5 * dy))},
                         top, zoom, 1, 2);
    DetectSideLineSimple(image, tagRECT{xl, std::max(0, B - dy), xr, yb}, bottom, zoom, 1, 2);
    DetectSideLineSimple(image, tagRECT{std::max(0, L - dx), yt, std::min(W - 1, L + dx), yb}, left, zoom, 0, 2);
    DetectSideLineSimple(image, tagRECT{std::max(0, static_cast<int>(R - 0.6 * dx)), yt, xr, yb}, right, zoom, 0, 2);
    // The border filters run only on a deskewed image. They need the angles as detected, from 0 to
    // 360, so they must come before reCheck4LAngle folds them towards zero.
    if (m_bDeskewed) {
        FiltRoteLine(image, left, right, top, bottom);
        FiltBigAngleLine(left, right, top, bottom);
    }
    return 1;
}

// Direction 1 hands back the horizontal lines and 0 the vertical ones, and method 2 adds a second
// detector's lines to the first's. The list is filled only at the end, so a failure after it was
// cleared leaves it empty.
bool CCloudGeneral::DetectSideLineSimple(CRawImage& image, tagRECT band, std::vector<LIINE_INFO>& list, float zoom,
                                         int direction, int method)
{
    if (image.IsEmpty()) {
        return false;
    }
    list.clear();
    CRawImage piece;
    if (!ClipToImage(band, image.m_nWidth, image.m_nHeight) || image.Crop(&piece, band) == 0 || piece.IsEmpty() ||
        m_pLineSource == nullptr) {
        return false;
    }
    std::vector<LIINE_INFO> horizontal;
    std::vector<LIINE_INFO> vertical;
    if (m_pLineSource->qzlsdFrameLineForCG(piece.Rows(), piece.m_nWidth, piece.m_nHeight, zoom, horizontal, vertical) !=
        0) {
        return false;
    }
    if (method == 2) {
        std::vector<LIINE_INFO> horizontal2;
        std::vector<LIINE_INFO> vertical2;
        // Zero means failure here, whereas the detector above reports success with zero. A failure
        // also gives up the lines already found by the first detector.
        if (m_pLineSource->qzDetectLinesBaseED4ID(piece, zoom, 15, 20, horizontal2, vertical2) == 0) {
            return false;
        }
        vertical.insert(vertical.end(), vertical2.begin(), vertical2.end());
        horizontal.insert(horizontal.end(), horizontal2.begin(), horizontal2.end());
    }
    // The detectors worked on the cropped piece, so the band's corner is added to bring the lines
    // back to coordinates of the whole image.
    for (std::vector<LIINE_INFO>* v : {&horizontal, &vertical}) {
        for (LIINE_INFO& l : *v) {
            l.ptStart.x += band.left;
            l.ptEnd.x += band.left;
            l.ptStart.y += band.top;
            l.ptEnd.y += band.top;
        }
    }
    if (direction == 0) {
        list.swap(vertical);
    } else if (direction == 1) {
        list.swap(horizontal);
    } else {
        return false;
    }
    return !list.empty();
}

// A line goes when either end lies in the outer tenth of the image on its own side and the pixels
// just outside it are white, as along the border of a rotated image. Lines further in are kept
// without sampling any pixel.
void CCloudGeneral::FiltRoteLine(CRawImage& image, std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& right,
                                 std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& bottom)
{
    if (image.IsEmpty()) {
        return;
    }
    const float W = static_cast<float>(image.m_nWidth);
    const float H = static_cast<float>(image.m_nHeight);
    auto drop = [&image](std::vector<LIINE_INFO>& list, int side, auto nearEdge) {
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const LIINE_INFO& l) { return nearEdge(l) && ProdCheckLine(image, l, side); }),
                   list.end());
    };
    drop(top, 0, [H](const LIINE_INFO& l) { return l.ptStart.y < 0.1f * H || l.ptEnd.y < 0.1f * H; });
    drop(bottom, 1, [H](const LIINE_INFO& l) { return l.ptStart.y > 0.9f * H || l.ptEnd.y > 0.9f * H; });
    drop(left, 2, [W](const LIINE_INFO& l) { return l.ptStart.x < 0.1f * W || l.ptEnd.x < 0.1f * W; });
    drop(right, 3, [W](const LIINE_INFO& l) { return l.ptStart.x > 0.9f * W || l.ptEnd.x > 0.9f * W; });
}

// Does the work of FiltRoteLine for lists not yet split by side, testing each line against both
// opposite edges. If either list is empty, both stay as they are.
void CCloudGeneral::FiltRoteLineTY(CRawImage& image, std::vector<LIINE_INFO>& horizontal,
                                   std::vector<LIINE_INFO>& vertical)
{
    if (horizontal.empty() || vertical.empty()) {
        return;
    }
    const float W = static_cast<float>(image.m_nWidth);
    const float H = static_cast<float>(image.m_nHeight);
    horizontal.erase(
        std::remove_if(horizontal.begin(), horizontal.end(),
                       [&](const LIINE_INFO& l) {
                           return ((l.ptStart.y < 0.1f * H || l.ptEnd.y < 0.1f * H) && ProdCheckLine(image, l, 0)) ||
                                  ((l.ptStart.y > 0.9f * H || l.ptEnd.y > 0.9f * H) && ProdCheckLine(image, l, 1));
                       }),
        horizontal.end());
    vertical.erase(
        std::remove_if(vertical.begin(), vertical.end(),
                       [&](const LIINE_INFO& l) {
                           return ((l.ptStart.x < 0.1f * W || l.ptEnd.x < 0.1f * W) && ProdCheckLine(image, l, 2)) ||
                                  ((l.ptStart.x > 0.9f * W || l.ptEnd.x > 0.9f * W) && ProdCheckLine(image, l, 3));
                       }),
        vertical.end());
}

// True when the grey image 5 pixels outside the line (above, below, left or right of it for sides 0 to 3) is
// white on average, or when no sample falls inside the image.
bool CCloudGeneral::ProdCheckLine(const CRawImage& image, LIINE_INFO line, int side)
{
    const int x1 = line.ptStart.x;
    const int y1 = line.ptStart.y;
    const int x2 = line.ptEnd.x;
    const int y2 = line.ptEnd.y;
    // An exactly vertical line has no slope to step along, so for the left and right sides it is
    // reported as not being border and is kept.
    if (side < 0 || side > 3 || ((side == 2 || side == 3) && x1 == x2)) {
        return false;
    }
    long long sum = 0;
    int count = 0;
    auto sample = [&](int x, int y) {
        // Samples outside the image are skipped, and an image that is not 8-bit gives none at all,
        // which makes the check return true.
        if (x >= 0 && y >= 0 && x < image.m_nWidth && y < image.m_nHeight && image.m_nBitCount == 8) {
            sum += image.Row(y)[x];
            ++count;
        }
    };
    if (x1 != x2) {
        const float e = static_cast<float>(y1 - y2) / static_cast<float>(x1 - x2);
        const float k = static_cast<float>(y1) - e * static_cast<float>(x1);
        if (side <= 1) {
            for (int x = std::min(x1, x2); x < std::max(x1, x2); x += 10) {
                int y = 0;
                if (SampleCoordinate(e * static_cast<float>(x) + k, y)) {
                    sample(x, side == 0 ? y - 5 : y + 5);
                }
            }
        } else {
            // Steep lines are stepped along y and the line equation is solved for x. With y1 equal
            // to y2 the slope is 0, but then this loop does not run and nothing is divided by it.
            for (int y = std::min(y1, y2); y < std::max(y1, y2); y += 10) {
                int x = 0;
                if (SampleCoordinate((static_cast<float>(y) - k) / e, x)) {
                    sample(side == 2 ? x - 5 : x + 5, y);
                }
            }
        }
    }
    // The average is an integer division, so 246.9 counts as 246 and fails; the mean must reach
    // 247. Testing count first avoids dividing by zero.
    return count == 0 || sum / count > 246;
}

void CCloudGeneral::FiltBigAngleLine(std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& right,
                                     std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& bottom)
{
    // Both predicates are true for the lines to remove. Left and right keep 76 to 104 and 256 to
    // 284 degrees; top and bottom keep 0 to 9, 171 to 189 and 351 upwards.
    auto steep = [](const LIINE_INFO& l) { return !(std::abs(l.nAngle - 90) <= 14 || std::abs(l.nAngle - 270) <= 14); };
    auto flat = [](const LIINE_INFO& l) { return !(l.nAngle <= 9 || std::abs(l.nAngle - 180) <= 9 || l.nAngle > 350); };
    left.erase(std::remove_if(left.begin(), left.end(), steep), left.end());
    right.erase(std::remove_if(right.begin(), right.end(), steep), right.end());
    top.erase(std::remove_if(top.begin(), top.end(), flat), top.end());
    bottom.erase(std::remove_if(bottom.begin(), bottom.end(), flat), bottom.end());
}

// Turns a direction into a signed deviation from the side's axis, so that one limit on the
// absolute value serves both drawing directions. A horizontal line at 178 or 358 becomes -2, a
// vertical one at 88 becomes -2 and at 272 becomes 2. Angles outside the listed ranges are left
// unchanged.
int CCloudGeneral::reCheck4LAngle(std::vector<LIINE_INFO>& list, bool horizontal)
{
    for (LIINE_INFO& l : list) {
        const int a = l.nAngle;
        if (horizontal) {
            if (a >= 135 && a <= 225) {
                l.nAngle = a - 180;
            } else if (a >= 315) {
                l.nAngle = a - 360;
            }
        } else {
            if (a >= 45 && a <= 135) {
                l.nAngle = a - 90;
            } else if (a >= 225 && a <= 315) {
                l.nAngle = a - 270;
            }
        }
    }
    return 0;
}

// The ID rectangle (the union of the key rectangles) and the line along the bottom of the number's characters,
// from the second character to the last. Only the characters are put in left order: the line's own rectangle
// stays first.
bool CCloudGeneral::GetIDRectAndLine(tagRECT& rect, LIINE_INFO& line)
{
    if (m_vecKeyRects.empty()) {
        return false;
    }
    // Starting at the second entry is valid only because the empty case has returned. The new
    // order stays in m_vecKeyRects after the call.
    std::stable_sort(m_vecKeyRects.begin() + 1, m_vecKeyRects.end(), sort_rcx);
    rect = m_vecKeyRects[0];
    for (const tagRECT& r : m_vecKeyRects) {
        rect.left = std::min(rect.left, r.left);
        rect.top = std::min(rect.top, r.top);
        rect.right = std::max(rect.right, r.right);
        rect.bottom = std::max(rect.bottom, r.bottom);
    }
    // Entry 0 is the whole line, so after sorting entry 1 is the leftmost character. With no
    // character entries, both ends come from the line's rectangle.
    const tagRECT& first = m_vecKeyRects.size() > 1 ? m_vecKeyRects[1] : m_vecKeyRects[0];
    const tagRECT& last = m_vecKeyRects.back();
    line.ptStart = tagPOINT{first.left, first.bottom};
    line.ptEnd = tagPOINT{std::min(m_nWorkWidth - 1, last.right), last.bottom};
    const int x1 = line.ptStart.x;
    const int y1 = line.ptStart.y;
    const int x2 = line.ptEnd.x;
    const int y2 = line.ptEnd.y;
    if (x1 == x2) {
        line.nAngle = y1 < y2 ? 270 : 90;
    } else if (y1 == y2) {
        line.nAngle = x1 >= x2 ? 180 : 0;
    } else {
        // The angle is cut to whole degrees and is negative when the line falls to the right, to
        // be compared with the folded angles of the bottom candidates. From (100, 400) to (500,
        // 414) the slope is 0.035, about 2.0 degrees, which gives -2.
        const float q = static_cast<float>(std::abs(y2 - y1)) / static_cast<float>(std::abs(x2 - x1));
        const int g = static_cast<int>(std::atan(q) / 3.1415926 * 180.0);
        line.nAngle = (y2 > y1 && x2 > x1) ? -g : g;
    }
    return true;
}

// Refuses a candidate whose extension crosses the reference strictly between its ends, since a
// card edge cannot run through the number. With a number from x 100 to 500, a crossing at 80
// passes and one at 300 does not. A reference 9 pixels wide or less refuses everything.
bool CCloudGeneral::CheckBotLineValid(LIINE_INFO reference, LIINE_INFO candidate) const
{
    if (std::abs(reference.ptStart.x - reference.ptEnd.x) <= 9) {
        return false;
    }
    const tagPOINT p = Geometry().GetCrossPoint(reference.ptStart, reference.ptEnd, candidate.ptStart, candidate.ptEnd);
    return !(reference.ptStart.x < p.x && p.x < reference.ptEnd.x);
}

// Scores the candidates of the bottom, left and right first, because the choice of the top depends
// on how straight those three are. The four lists are reordered and thinned in place. True means
// that exactly one image was appended to out.
bool CCloudGeneral::SelectLineIDCard(tagRECT rect, std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& right,
                                     std::vector<LIINE_INFO>& top, std::vector<LIINE_INFO>& bottom,
                                     std::vector<CRawImage>& out, bool idSide)
{
    const int L = rect.left;
    const int T = rect.top;
    const int R = rect.right;
    const int B = rect.bottom;
    const int Wc = R - L;
    const int Hc = B - T;
    // Lengths are measured afresh and scores reset, so a candidate that no rule below accepts
    // cannot be chosen by Best.
    for (std::vector<LIINE_INFO>* v : {&left, &right, &top, &bottom}) {
        for (LIINE_INFO& l : *v) {
            l.nLength = qzgetDistance(l.ptStart, l.ptEnd);
            l.nAux1 = kNotScored;
        }
    }
    tagRECT idRect{};
    LIINE_INFO idLine;
    const bool hasID = idSide && GetIDRectAndLine(idRect, idLine);
    reCheck4LAngle(left, false);
    reCheck4LAngle(right, false);
    reCheck4LAngle(top, true);
    reCheck4LAngle(bottom, true);
    // The right end of the number: the card's right side may not lie left of it. Without a number
    // it is 0, which has no effect in the crop at the end.
    const int xLimit = hasID ? std::min(m_nWorkWidth - 1, idLine.ptEnd.x) : 0;

    const float below = static_cast<float>(idRect.bottom) + 3.0f * m_fCharHeight;
    for (LIINE_INFO& c : bottom) {
        bool eligible = false;
        if (!hasID) {
            eligible = std::abs(c.nAngle) <= 4;
        } else {
            // With a number, at least one end must lie at or below its bottom, and not both may be
            // more than three character heights beneath it.
            const bool reaches = c.ptStart.y >= idRect.bottom || c.ptEnd.y >= idRect.bottom;
            const bool tooFar = static_cast<float>(c.ptStart.y) > below && static_cast<float>(c.ptEnd.y) > below;
            eligible = std::abs(idLine.nAngle - c.nAngle) <= 3 && reaches && !tooFar && CheckBotLineValid(idLine, c);
        }
        // A candidate must span a quarter of the card's width. When the rectangle is not the
        // number's side, its middle must also lie no higher than m_nBackLimitY.
        if (eligible && c.nLength >= Wc / 4 && (idSide || CentreY(c) >= m_nBackLimitY)) {
            // A pixel of distance costs as much as 1.5 pixels of length. A line of 400 lying 10
            // off the expected bottom scores 770 and beats one of 300 exactly on it, with 600.
            c.nAux1 = 2 * c.nLength - 3 * std::abs(CentreY(c) - B);
        }
    }

    // Rebuilds a side's list from one end, keeping every candidate up to the first longer than the limit.
    auto keepFrom = [](std::vector<LIINE_INFO>& list, bool fromLast, float limit, auto leaveOut) {
        std::vector<LIINE_INFO> kept;
        const size_t n = list.size();
        for (size_t i = 0; i < n; ++i) {
            const LIINE_INFO& l = list[fromLast ? n - 1 - i : i];
            if (leaveOut(l)) {
                continue;
            }
            kept.push_back(l);
            if (static_cast<float>(l.nLength) > limit) {
                break;
            }
        }
        list.swap(kept);
    };
    auto none = [](const LIINE_INFO&) { return false; };
    auto scoreSide = [&](std::vector<LIINE_INFO>& list, int edge, bool rightSide) {
        for (LIINE_INFO& c : list) {
            // Sides may lean up to 15 degrees but may not cut through the number, and the right
            // side must also have its middle at or beyond the number's end.
            bool eligible = std::abs(c.nAngle) <= 15 && (!hasID || CheckBotLineValid(idLine, c));
            if (hasID && rightSide) {
                eligible = eligible && CentreX(c) >= xLimit;
            }
            if (eligible && c.nLength >= Hc / 4) {
                c.nAux1 = c.nLength - 2 * std::abs(CentreX(c) - edge);
            }
        }
    };
    // Left is walked from the last entry and right from the first, so the two sides are searched
    // in mirrored order. Thinning comes before scoring, so a dropped line cannot win however well
    // it would have scored.
    std::stable_sort(left.begin(), left.end(), sort_x);
    keepFrom(left, true, 0.6f * static_cast<float>(Hc), none);
    scoreSide(left, L, false);
    std::stable_sort(right.begin(), right.end(), sort_x);
    keepFrom(right, false, 0.8f * static_cast<float>(Hc), none);
    scoreSide(right, R, true);

    // These pointers refer into the three lists, which therefore stay untouched from here on.
    const LIINE_INFO* bl = Best(bottom);
    const LIINE_INFO* ll = Best(left);
    const LIINE_INFO* rl = Best(right);
    // Set when the three other sides were found and are nearly parallel to the image axes. The top
    // is then held to 4 degrees and judged by position alone.
    const bool square = bl != nullptr && ll != nullptr && rl != nullptr && std::abs(ll->nAngle) <= 4 &&
                        std::abs(rl->nAngle) <= 4 && std::abs(bl->nAngle) <= 3;

    std::stable_sort(top.begin(), top.end(), sort_y);
    keepFrom(top, true, 0.6f * static_cast<float>(Wc),
             [square](const LIINE_INFO& l) { return square && std::abs(l.nAngle) > 4; });
    for (LIINE_INFO& c : top) {
        if (std::abs(c.nAngle) <= 8 && c.nLength >= Wc / 6) {
            const int d = std::abs(c.ptStart.y - T);
            // With T at 100, a line of 500 starting at y 130 and one of 300 starting at y 105
            // score 320 and 270, so length wins; in the square case they score 970 and 995 and the
            // nearer one wins. The distance is taken at the line's start point, not its middle.
            c.nAux1 = square ? 1000 - d : c.nLength - 6 * d;
        }
    }
    const LIINE_INFO* tl = Best(top);

    const float s = m_fScale;
    // Dividing by the scale takes work coordinates to the source: at 0.5, 300 becomes 600. Nothing
    // else is converted, so m_imgSource must already have been turned and deskewed like the work
    // image.
    auto toSource = [s](int v) { return static_cast<int>(static_cast<float>(v) / s); };
    if (ll != nullptr && rl != nullptr && tl != nullptr && bl != nullptr) {
        const cardcrop::CCardGeometry geo = Geometry();
        // The corners are top left, top right, bottom left and bottom right, and the transform
        // below receives them in that order. Extended edges can meet outside the image, so each
        // corner is then limited at the two image borders nearest to it.
        tagPOINT p[4] = {geo.GetCrossPoint(ll->ptStart, ll->ptEnd, tl->ptStart, tl->ptEnd),
                         geo.GetCrossPoint(rl->ptStart, rl->ptEnd, tl->ptStart, tl->ptEnd),
                         geo.GetCrossPoint(ll->ptStart, ll->ptEnd, bl->ptStart, bl->ptEnd),
                         geo.GetCrossPoint(rl->ptStart, rl->ptEnd, bl->ptStart, bl->ptEnd)};
        const int W1 = m_nWorkWidth - 1;
        const int H1 = m_nWorkHeight - 1;
        p[0] = tagPOINT{std::max(p[0].x, 0), std::max(p[0].y, 0)};
        p[1] = tagPOINT{std::min(p[1].x, W1), std::max(p[1].y, 0)};
        p[2] = tagPOINT{std::max(p[2].x, 0), std::min(p[2].y, H1)};
        p[3] = tagPOINT{std::min(p[3].x, W1), std::min(p[3].y, H1)};
        CRawImage card;
        m_imgSource.PerspectiveTransform(&card, toSource(p[0].x), toSource(p[0].y), toSource(p[1].x), toSource(p[1].y),
                                         toSource(p[2].x), toSource(p[2].y), toSource(p[3].x), toSource(p[3].y),
                                         m_nDstWidth, m_nDstHeight);
        // A failed transform ends the call without falling back to the upright cut.
        if (card.IsEmpty()) {
            return false;
        }
        out.push_back(std::move(card));
        return true;
    }
    tagRECT crop{};
    // A side that was found contributes its outermost end, so a slanted edge is not cut into; a
    // missing side falls back to the predicted rectangle. The right edge is also pushed out to the
    // end of the number.
    crop.left = ll != nullptr ? std::min(ll->ptStart.x, ll->ptEnd.x) : L;
    crop.right = std::max(rl != nullptr ? std::max(rl->ptStart.x, rl->ptEnd.x) : R, xLimit);
    crop.top = tl != nullptr ? std::min(tl->ptStart.y, tl->ptEnd.y) : T;
    crop.bottom = bl != nullptr ? std::max(bl->ptStart.y, bl->ptEnd.y) : B;
    crop = tagRECT{toSource(crop.left), toSource(crop.top), toSource(crop.right), toSource(crop.bottom)};
    CRawImage card;
    // The rectangle is already in source coordinates here, so it is clipped against the source's
    // size and not the work size. This cut keeps its own size instead of taking m_nDstWidth and
    // m_nDstHeight.
    if (!ClipToImage(crop, m_imgSource.m_nWidth, m_imgSource.m_nHeight) || m_imgSource.Crop(&card, crop) == 0 ||
        card.IsEmpty()) {
        return false;
    }
    out.push_back(std::move(card));
    return true;
}
