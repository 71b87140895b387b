// The per-side boundary search: the best line on each side of the text, and a rectangle rebuilt from the target
// aspect ratio when sides are missing.
#include "multidoc/CloudGeneral.h"

#include <algorithm>
#include <cmath>

using namespace cardcrop;

namespace {

// Halves the sum of the ends, so gaps to the text are measured from the middle of a slanted line.
int MidX(const LIINE_INFO& l)
{
    return (l.ptStart.x + l.ptEnd.x) >> 1;
}
int MidY(const LIINE_INFO& l)
{
    return (l.ptStart.y + l.ptEnd.y) >> 1;
}

// The values index the found and side arrays in SelectLinesEx, so they have to remain 0 to 3.
enum Side { kLeft = 0, kRight = 1, kTop = 2, kBottom = 3 };

// Scores every line of the list for one side of the text and sorts it best first; true when a line lay on that
// side within the reach.
bool ScoreSide(std::vector<LIINE_INFO>& lines, Side side, const tagRECT& text, int reach)
{
    bool found = false;
    for (LIINE_INFO& l : lines) {
        // The low score puts lines on the wrong side or out of reach behind the usable ones. It
        // also wipes the score from the opposite side, which was computed on the same list.
        l.nAux1 = -10000;
        l.nLength = qzgetDistance(l.ptStart, l.ptEnd);
        // A gap of -1 marks a line on the wrong side of the text; a line exactly on the edge has
        // gap 0 and counts.
        int gap = -1;
        switch (side) {
        case kLeft:
            gap = MidX(l) <= text.left ? text.left - MidX(l) : -1;
            break;
        case kRight:
            gap = MidX(l) >= text.right ? MidX(l) - text.right : -1;
            break;
        case kTop:
            gap = MidY(l) <= text.top ? text.top - MidY(l) : -1;
            break;
        case kBottom:
            gap = MidY(l) >= text.bottom ? MidY(l) - text.bottom : -1;
            break;
        }
        if (gap >= 0 && gap <= reach) {
            // Length counts for a line and distance against it: 400 long and 60 away scores 310,
            // while 350 long and 10 away scores 335 and wins.
            l.nAux1 = static_cast<int>(l.nLength - 1.5 * gap);
            found = true;
        }
    }
    if (found) {
        std::stable_sort(lines.begin(), lines.end(), CCloudGeneral::sort_singlescore);
    }
    return found;
}

// The aspect ratio of a rectangle is within the tolerance of r; a zero height is outside.
bool RatioWithin(int w, int h, float r, double tolerance)
{
    if (h == 0) {
        return false;
    }
    // For 800 by 500 and r = 1.585 the difference is 0.015. The cast keeps 800 / 500 from becoming
    // 1.
    return std::fabs(static_cast<double>(w) / h - r) < tolerance;
}

} // namespace

int CCloudGeneral::SelectLinesEx(tagRECT text, std::vector<LIINE_INFO>& vertical, std::vector<LIINE_INFO>& horizontal,
                                 std::vector<FOUR_POINTS>& out)
{
    out.clear();
    // The reach is half the longer side of the text, so text of 600 by 400 accepts lines up to 300
    // away.
    const int half = std::max(text.right - text.left, text.bottom - text.top) >> 1;
    bool found[4] = {false, false, false, false};
    LIINE_INFO side[4];
    const Side order[4] = {kLeft, kRight, kTop, kBottom};
    for (Side s : order) {
        std::vector<LIINE_INFO>& list = (s == kLeft || s == kRight) ? vertical : horizontal;
        found[s] = ScoreSide(list, s, text, half);
        if (found[s]) {
            // The line has to be copied at once, because scoring the opposite side re-sorts the
            // same list and puts another line in front.
            side[s] = list.front();
        }
    }
    const int n = found[kLeft] + found[kRight] + found[kTop] + found[kBottom];
    if (n == 0) {
        return 0;
    }
    // A side that was not found is a default line, so its entry in found has to be tested before
    // its points are used.
    const LIINE_INFO& L = side[kLeft];
    const LIINE_INFO& R = side[kRight];
    const LIINE_INFO& T = side[kTop];
    const LIINE_INFO& B = side[kBottom];
    const int W = m_nWorkWidth;
    const int H = m_nWorkHeight;
    // Zero stands for no target ratio. Branches that divide by r must return before they do so;
    // those that multiply by it get a width of zero, which the later size test rejects.
    const float r = m_bDstRatio ? m_fDstRatio : 0.0f;
    const int tl = text.left, tt = text.top, tr = text.right, tb = text.bottom;
    int left = 0, top = 0, right = 0, bottom = 0;
    double tolerance = 0.3;
    bool checked = true; // size, ratio and scale tests before the conversion

    // The side opposite a found one, mirrored around the text rectangle.
    auto mirrorTop = [&] {
        // The outer end of a slanted line is used. With text from 200 to 600 and a top at 150, the
        // bottom lands at 650, the same margin on both sides.
        top = std::min(T.ptStart.y, T.ptEnd.y);
        bottom = tb + (tt - top);
        bottom = bottom >= H ? H - 1 : bottom;
    };
    auto mirrorBottom = [&] {
        bottom = std::max(B.ptStart.y, B.ptEnd.y);
        top = std::max(0, tt - (bottom - tb));
    };
    auto mirrorLeft = [&] {
        left = std::min(L.ptStart.x, L.ptEnd.x);
        right = tr + (tl - left);
        right = right >= W ? W - 1 : right;
    };
    auto mirrorRight = [&] {
        right = std::max(R.ptStart.x, R.ptEnd.x);
        left = std::max(0, tl - (right - tr));
    };
    // Width from the height (or height from the width) at the target ratio, centred on m.
    auto centreWidth = [&](int m) {
        // Top and bottom must be set before this call. A height of 500 at 1.585 gives 792, so
        // centred on 500 the sides are 104 and 896.
        const int ww = static_cast<int>(static_cast<float>(bottom - top) * r);
        left = std::max(0, m - ww / 2);
        right = m + ww / 2;
        right = right >= W ? W - 1 : right;
    };
    auto centreHeight = [&](int m) {
        // Left and right must be set first and r must not be zero, as it is the divisor.
        const int hh = static_cast<int>((right - left) / static_cast<double>(r));
        top = std::max(0, m - hh / 2);
        bottom = m + hh / 2;
        bottom = bottom >= H ? H - 1 : bottom;
    };

    if (n == 4) {
        const CCardGeometry geo = Geometry();
        tagPOINT p[4] = {geo.GetCrossPoint(L.ptStart, L.ptEnd, T.ptStart, T.ptEnd),
                         geo.GetCrossPoint(R.ptStart, R.ptEnd, T.ptStart, T.ptEnd),
                         geo.GetCrossPoint(L.ptStart, L.ptEnd, B.ptStart, B.ptEnd),
                         geo.GetCrossPoint(R.ptStart, R.ptEnd, B.ptStart, B.ptEnd)};
        bool valid = true;
        for (tagPOINT& q : p) {
            // The call stands before the old value so that it runs for each of the four points,
            // even after one has failed.
            valid = geo.CheckPointValid(q) && valid;
        }
        if (valid) {
            // Slanted sides make the two distances differ, so height and width are each the mean
            // of two corner distances to the opposite edge.
            const int h = (qzgetDistancePoint2Line(p[2], p[3], p[0]) + qzgetDistancePoint2Line(p[2], p[3], p[1])) / 2;
            const int w = (qzgetDistancePoint2Line(p[1], p[3], p[0]) + qzgetDistancePoint2Line(p[1], p[3], p[2])) / 2;
            // The outline takes the orientation of the output: upright outputs want an upright outline.
            const bool portraitOutput = m_bDstRatio && m_fDstRatio < 1.0f;
            // Without a target ratio a landscape outline is expected; a square one passes in both
            // cases.
            if (portraitOutput ? w > h : h > w) {
                return 0;
            }
            FOUR_POINTS c{};
            c.ptLT = p[0];
            c.ptRT = p[1];
            c.ptLB = p[2];
            c.ptRB = p[3];
            out.push_back(c);
            return 1;
        }
        // With an unusable corner the four lines still give an upright rectangle through their
        // outer ends. As it rests on four found sides, the ratio test is skipped for it.
        left = std::min(L.ptStart.x, L.ptEnd.x);
        right = std::max(R.ptStart.x, R.ptEnd.x);
        top = std::min(T.ptStart.y, T.ptEnd.y);
        bottom = std::max(B.ptStart.y, B.ptEnd.y);
        checked = false;
    } else if (n == 3) {
        tolerance = 0.2;
        // With three sides found, a missing left or right means that both top and bottom are
        // present.
        if (!found[kLeft] || !found[kRight]) {
            top = std::min(T.ptStart.y, T.ptEnd.y);
            bottom = std::max(B.ptStart.y, B.ptEnd.y);
            if (!found[kLeft]) {
                right = std::max({R.ptStart.x, R.ptEnd.x, T.ptEnd.x, B.ptEnd.x});
                // With the right side at 900, a height of 500 and r = 1.585, the left side comes
                // to 107.
                left = std::max(0, static_cast<int>(static_cast<float>(right) - static_cast<float>(bottom - top) * r));
            } else {
                left = std::min({L.ptStart.x, L.ptEnd.x, T.ptStart.x, B.ptStart.x});
                right = static_cast<int>(static_cast<float>(bottom - top) * r + static_cast<float>(left));
                right = right >= W ? W - 1 : right;
            }
        } else {
            if (r == 0.0f) {
                return 0;
            }
            left = std::min(L.ptStart.x, L.ptEnd.x);
            right = std::max(R.ptStart.x, R.ptEnd.x);
            if (!found[kTop]) {
                bottom = std::max(B.ptStart.y, B.ptEnd.y);
                top = std::max(0, static_cast<int>(bottom - (right - left) / static_cast<double>(r)));
            } else {
                top = std::min(T.ptStart.y, T.ptEnd.y);
                bottom = static_cast<int>(top + (right - left) / static_cast<double>(r));
                bottom = bottom >= H ? H - 1 : bottom;
            }
        }
    } else if (n == 2) {
        if (found[kLeft] && found[kRight]) {
            left = std::min(L.ptStart.x, L.ptEnd.x);
            right = std::max(R.ptStart.x, R.ptEnd.x);
            top = std::min({L.ptStart.y, tt, R.ptStart.y});
            bottom = std::max({L.ptEnd.y, tb, R.ptEnd.y});
            // The extent of the lines and the text is kept when it already fits the ratio;
            // otherwise the height is recomputed around the middle of the text.
            if (!RatioWithin(right - left, bottom - top, r, 0.2)) {
                if (r == 0.0f) {
                    return 0;
                }
                centreHeight((tt + tb) / 2);
            }
        } else if (found[kTop] && found[kBottom]) {
            top = std::min(T.ptStart.y, T.ptEnd.y);
            bottom = std::max(B.ptStart.y, B.ptEnd.y);
            left = std::min({T.ptStart.x, tl, B.ptStart.x});
            right = std::max({T.ptEnd.x, tr, B.ptEnd.x});
            if (!RatioWithin(right - left, bottom - top, r, 0.2)) {
                centreWidth((tl + tr) / 2);
            }
        } else {
            // What remains is one horizontal and one vertical side, and each is mirrored on its
            // own. The target ratio does not shape this rectangle but is tested below.
            found[kTop] ? mirrorTop() : mirrorBottom();
            found[kLeft] ? mirrorLeft() : mirrorRight();
        }
    } else {
        if (found[kTop] || found[kBottom]) {
            const LIINE_INFO& line = found[kTop] ? T : B;
            // Mirroring comes first because it sets the height from which centreWidth computes the
            // width.
            found[kTop] ? mirrorTop() : mirrorBottom();
            centreWidth((std::min(line.ptStart.x, tl) + std::max(line.ptEnd.x, tr)) >> 1);
        } else {
            if (r == 0.0f) {
                return 0;
            }
            const LIINE_INFO& line = found[kLeft] ? L : R;
            found[kLeft] ? mirrorLeft() : mirrorRight();
            centreHeight((std::min(line.ptStart.y, tt) + std::max(line.ptEnd.y, tb)) >> 1);
        }
    }

    const float s = m_fScale;
    if (checked) {
        // Clamping and a zero ratio can leave no width or height, and the quotient below needs a
        // positive height.
        if (right - left <= 0 || bottom - top <= 0) {
            return 0;
        }
        const float q = static_cast<float>(static_cast<double>(right - left) / (bottom - top));
        // Clamping at the image border can spoil a ratio that was right when computed, so the
        // final rectangle is measured again.
        if (!(std::fabs(q - r) < tolerance)) {
            return 0;
        }
        if (!(s > 0.1f)) {
            return 0;
        }
    } else if (!(s > 0.0f)) {
        return 0;
    }
    // Dividing by the scale leaves working coordinates: at a scale of 0.5, 104 becomes 208. The
    // size limits in checkCropSize thus apply to the enlarged rectangle.
    const tagRECT rect{static_cast<int>(left / s), static_cast<int>(top / s), static_cast<int>(right / s),
                       static_cast<int>(bottom / s)};
    if (checkCropSize(rect) == 0) {
        return 0;
    }
    m_imgSource.Crop(nullptr, rect);
    FOUR_POINTS c{};
    c.ptLT = {rect.left, rect.top};
    c.ptRT = {rect.right, rect.top};
    c.ptLB = {rect.left, rect.bottom};
    c.ptRB = {rect.right, rect.bottom};
    out.push_back(c);
    return 0;
}
