/*
 * Corrects a crop box whose edges are not all backed by frame lines, using the text region,
 * candidate lines and the expected side ratio. The three methods change the box in place and only
 * read the region. The first completes missing edges in the fixed order left, top, right, bottom,
 * so a later edge builds on those already moved. The second tries candidate lines one by one, and
 * the third stretches the box towards the text and then recomputes one extent; both leave a box
 * alone whose ratio is already close. Image size, card type and text position come from members,
 * which must be set beforehand.
 */
#include "cardcrop/AutoCrop.h"
#include "cardcrop/AutoCropRects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace autocrop;

namespace {

// Widens start..end to extent t: the start moves first by half the shortfall, the end then by half of what is
// left against the moved start.
void Widen(int& start, int& end, double t, int limit)
{
    if (end - start >= t)
        return;
    // With 100..200 and t = 180 the shortfall is 80, so the start goes to 60; the end then sees 40
    // missing and goes to 220. The extent ends at 160, so t is approached rather than reached.
    start = std::max(static_cast<int>(start - (t - end + start) / 2), 1);
    // Because the shortfall is taken again from the moved start, a start stopped at 1 leaves more
    // for the end: 10..110 with t = 200 becomes 1..155.
    end = std::min(static_cast<int>(end + (t - end + start) / 2), limit);
}

} // namespace

// Edges without a frame line are completed from the edges that have one and the card's ratio; with no line at
// all the box grows by a margin, or becomes half or all of the image when the text fills much of it.
void CAutoCrop::ResizeRegion(bool leftFound, bool topFound, bool rightFound, bool bottomFound, bool isSingle,
                             bool horText, double ratio, tagRECT& region, tagRECT& box)
{
    (void)horText;
    const int w0 = m_nImgWidth;
    const int h0 = m_nImgHeight;
    const tagRECT& r = region;
    // Four found edges give 4 + 3 + 3 = 10 and three give at most 6, so a score below 10 means
    // that at least one edge has no line.
    const int score = leftFound + topFound + rightFound + bottomFound + (leftFound && rightFound ? 3 : 0) +
                      (topFound && bottomFound ? 3 : 0);
    if (score < 10 && m_nCardType == 2 && !m_vecIDRects.empty() && CentreX(m_vecIDRects[0]) > r.left &&
        CentreX(m_vecIDRects[0]) < r.right && CentreY(m_vecIDRects[0]) > r.top && CentreY(m_vecIDRects[0]) < r.bottom) {
        tagRECT copy = box;
        ResizeRegionByHealthID(horText, box);
        tagRECT common{};
        const int64_t overlap = CalOverLapRegion(copy, box, common) ? Area(common) : 0;
        // The box derived from the ID rectangle is kept only if it shares more than 80 percent of
        // the smaller box's area with the old one; otherwise the old box is restored and the
        // general rules below apply.
        if (overlap > 0.8 * std::min(Area(copy), Area(box)))
            return;
        box = copy;
    }

    // These margins between box and text are computed at each call, so they follow the edges as
    // the steps below move them. An edge still lying on the region gives 0.
    auto dL = [&] { return std::abs(box.left - r.left); };
    auto dT = [&] { return std::abs(box.top - r.top); };
    auto dR = [&] { return std::abs(box.right - r.right); };
    auto dB = [&] { return std::abs(box.bottom - r.bottom); };
    // These flags tell later steps that an extent already follows from the ratio, so that margins
    // are not added to it a second time.
    bool widthDone = false;
    bool heightDone = false;

    // An edge is completed only while it still lies on the text region; one that was moved earlier
    // is left as it is.
    if (box.left == r.left && !leftFound) {
        const int h = Height(box);
        // The key packs the other three edges into bits, so 5 means right and bottom found, with
        // top open.
        const int key = (rightFound ? 4 : 0) | (topFound ? 2 : 0) | (bottomFound ? 1 : 0);
        switch (key) {
        case 1:
            // With a single line known, its distance from the text serves as the margin on this
            // side too.
            box.left -= dB();
            break;
        case 2:
            box.left -= dT();
            break;
        case 3: {
            const int before = Width(box);
            Widen(box.left, box.right, h * ratio, w0 - 1);
            widthDone = Width(box) > before;
            break;
        }
        case 4:
            box.left -= dR();
            break;
        case 5:
            // The open top is assumed to have the same margin as the bottom. With h = 200, a
            // bottom margin of 20, ratio 1.6 and right = 500, the width is 220 * 1.6 = 352 and
            // left becomes 148.
            box.left = static_cast<int>(box.right - (h + dB()) * ratio);
            widthDone = true;
            break;
        case 6:
            box.left = static_cast<int>(box.right - (h + dT()) * ratio);
            widthDone = true;
            break;
        case 7:
            box.left = static_cast<int>(box.right - h * ratio);
            break;
        default:
            break;
        }
        box.left = std::max(box.left, 1);
    }

    if (box.top == r.top && !topFound) {
        const int w = Width(box);
        if (!bottomFound) {
            if (leftFound && rightFound) {
                const int before = Height(box);
                Widen(box.top, box.bottom, w / ratio, h0 - 1);
                heightDone = Height(box) > before;
            } else if (rightFound) {
                box.top -= dR();
            } else if (leftFound) {
                box.top -= dL();
            }
        } else if (!leftFound && !rightFound) {
            box.top -= dB();
        } else if (leftFound != rightFound) {
            // With left found, right still on the text, w = 300, a left margin of 20 and ratio
            // 1.6, the full width is taken as 320 and the height as 200.
            box.top = static_cast<int>(box.bottom - (widthDone ? w / ratio : (w + dL() + dR()) / ratio));
            heightDone = true;
        } else {
            box.top = static_cast<int>(box.bottom - w / ratio);
        }
        box.top = std::max(box.top, 1);
    }

    // A right edge that Widen has already moved no longer equals the region's, so it is not
    // completed twice.
    if (box.right == r.right && !rightFound) {
        const int h = Height(box);
        if (!leftFound) {
            if (topFound && bottomFound)
                Widen(box.left, box.right, h * ratio, w0 - 1);
            else if (bottomFound)
                box.right += dB();
            else if (topFound)
                box.right += dT();
        } else if (topFound != bottomFound) {
            // When the top was just derived from the width, the height is complete and is used as
            // it stands; otherwise the margins at top and bottom are added first.
            box.right = static_cast<int>(box.left + (heightDone ? h * ratio : (h + dT() + dB()) * ratio));
        } else if (topFound) {
            box.right = static_cast<int>(box.left + h * ratio);
        } else {
            box.right += dL();
        }
        box.right = std::min(box.right, w0 - 1);
    }

    if (box.bottom == r.bottom && !bottomFound) {
        const int w = Width(box);
        if (topFound) {
            if (leftFound != rightFound)
                box.bottom = static_cast<int>(box.top + (widthDone ? w / ratio : (w + dL() + dR()) / ratio));
            else
                box.bottom = static_cast<int>(box.top + w / ratio);
            box.bottom = std::min(box.bottom, h0 - 1);
        } else if (leftFound && rightFound) {
            Widen(box.top, box.bottom, w / ratio, h0 - 1);
        } else if (leftFound) {
            box.bottom = std::min(box.bottom + dL(), h0);
        } else if (rightFound) {
            box.bottom = std::min(box.bottom + dR(), h0);
        }
    }

    if (leftFound || topFound || rightFound || bottomFound)
        return;
    const int w = Width(box);
    const int h = Height(box);
    if (m_nCardType == 0) {
        // The product is formed in 64 bits, so large images cannot overflow int.
        const int64_t image = static_cast<int64_t>(w0) * h0;
        // For several cards the threshold is a fifth of the whole image, for a single one two
        // fifths: 160000 and 320000 pixels at 1000 x 800.
        if (!isSingle && Area(r) > image / 2 * 2 / 5) {
            if (!horText)
                box = CentreX(r) >= w0 / 2 ? tagRECT{w0 / 2, 1, w0 - 1, h0 - 1} : tagRECT{1, 1, w0 / 2, h0 - 1};
            else
                box = CentreY(r) < h0 / 2 ? tagRECT{1, 1, w0 - 1, h0 / 2} : tagRECT{1, h0 / 2, w0 - 1, h0 - 1};
        } else if (isSingle && Area(r) > image * 2 / 5) {
            box = {1, 1, w0 - 1, h0 - 1};
        } else {
            box = {box.left - w / 8, box.top - h / 8, box.right + w / 8, box.bottom + h / 8};
        }
    } else if (m_nCardType == 1 || m_nCardType == 2) {
        // The smaller share goes to the extent along the text, which evens out the margins of a
        // long box: 320 x 160 with horText gains 20 pixels on every side.
        if (!horText)
            box = {box.left - w / 8, box.top - h / 16, box.right + w / 8, box.bottom + h / 16};
        else
            box = {box.left - w / 16, box.top - h / 8, box.right + w / 16, box.bottom + h / 8};
    } else {
        return;
    }
    // The margins were added without a limit, so near the image border the box may reach outside
    // it at this point.
    ClampBox(box);
}

// Moves edges onto candidate lines while that brings the box nearer the ratio.
void CAutoCrop::ResizeRegionByCandidateLine(std::vector<LIINE_INFO>& hCand, std::vector<LIINE_INFO>& vCand,
                                            bool horText, double ratio, tagRECT& region, tagRECT& box,
                                            bool clampToRegion)
{
    const double tol = horText ? 0.25 : 0.3;
    const int w0 = Width(box);
    const int h0 = Height(box);
    double best = Deviation(box, horText, ratio);
    if (best < tol)
        return;

    for (auto it = hCand.rbegin(); it != hCand.rend(); ++it) {
        const int c = LineY(*it);
        if (c == box.top || c == box.bottom)
            continue;
        // For a sloped line the top edge uses the end with the larger y and the bottom edge the
        // one with the smaller y, the ends nearer the box centre. They matter only with
        // clampToRegion.
        const int yIn = std::max(it->ptStart.y, it->ptEnd.y);
        const int yOut = std::min(it->ptStart.y, it->ptEnd.y);
        if (c < CentreY(box)) {
            const double d = Deviation(w0, box.bottom - c, horText, ratio);
            if (d < best) {
                // The best value also drops when the edge stays put, but an edge moves only for a
                // new best that is below 0.3 as well.
                best = d;
                if (d < 0.3)
                    box.top = clampToRegion ? mid(yIn, yIn + 10, region.top) : c;
            }
        }
        if (c > CentreY(box)) {
            const double d = Deviation(w0, c - box.top, horText, ratio);
            if (d < best) {
                best = d;
                if (d < 0.3)
                    box.bottom = clampToRegion ? mid(yOut, yOut - 10, region.bottom) : c;
            }
        }
    }

    // Once a line has become the left edge, later lines can no longer move the right one. A right
    // edge moved earlier does not block the left.
    bool leftMoved = false;
    for (LIINE_INFO& l : vCand) {
        const int c = LineX(l);
        if (c == box.left || c == box.right)
            continue;
        const int xIn = std::max(l.ptStart.x, l.ptEnd.x);
        const int xOut = std::min(l.ptStart.x, l.ptEnd.x);
        if (c < CentreX(box)) {
            const double d = Deviation(box.right - c, h0, horText, ratio);
            if (d < best) {
                best = d;
                if (d < 0.3) {
                    box.left = clampToRegion ? mid(xIn, xIn + 10, region.left) : c;
                    leftMoved = true;
                }
            }
        }
        if (!leftMoved && c > CentreX(box)) {
            const double d = Deviation(c - box.left, h0, horText, ratio);
            if (d < best) {
                best = d;
                if (d < 0.3)
                    box.right = clampToRegion ? mid(xOut, xOut - 10, region.right) : c;
            }
        }
    }

    if (!clampToRegion || Deviation(box, horText, ratio) < tol)
        return;
    // Text overhanging by more than 40 pixels at both ends extends the box at one end only,
    // whichever comes nearer the ratio. For box 200..400 and region 100..450 the choices are
    // 95..400 and 200..455; a tie goes to the lower one.
    if (region.top < box.top - 40 && region.bottom > box.bottom + 40) {
        tagRECT up = box;
        up.top = region.top <= 4 ? 0 : region.top - 5;
        tagRECT down = box;
        down.bottom = std::min(region.bottom + 5, m_nImgHeight);
        box = Deviation(up, horText, ratio) < Deviation(down, horText, ratio) ? up : down;
    } else if (region.left < box.left - 40 && region.right > box.right + 40) {
        tagRECT lft = box;
        lft.left = region.left <= 4 ? 0 : region.left - 5;
        tagRECT rgt = box;
        rgt.right = std::min(region.right + 5, m_nImgWidth);
        box = Deviation(lft, horText, ratio) < Deviation(rgt, horText, ratio) ? lft : rgt;
    }
}

// Grows the box to the text region in 10-pixel margins while that meets the ratio, else completes one extent
// from the ratio on the side the frame lines or the text position leave open.
void CAutoCrop::ResizeRegionByRatio(bool leftFound, bool topFound, bool rightFound, bool bottomFound, bool horText,
                                    double ratio, tagRECT& region, tagRECT& box)
{
    const tagRECT& r = region;
    const int w0 = Width(box);
    const int h0 = Height(box);
    auto good = [&](int w, int h) { return Deviation(w, h, horText, ratio) < 0.3; };
    if (good(w0, h0))
        return;

    // Both sides are tried together first, then each alone. For box 100..300 and region 40..330
    // the tested widths are 300 for both, 270 for left and 240 for right.
    if (r.left < box.left && r.right > box.right && good(r.right - r.left + 10, h0)) {
        box.left = r.left - 10;
        box.right = r.right + 10;
    } else {
        if (r.left < box.left && good(box.right - r.left + 10, h0))
            box.left = r.left - 10;
        if (r.right > box.right && good(w0 + r.right - box.right + 10, h0))
            box.right = r.right + 10;
    }
    if (r.top < box.top && r.bottom > box.bottom && good(w0, r.bottom - r.top + 10)) {
        box.top = r.top - 10;
        box.bottom = r.bottom + 10;
    } else {
        if (r.top < box.top && good(w0, box.bottom - r.top + 10))
            box.top = r.top - 10;
        if (r.bottom > box.bottom && good(w0, h0 + r.bottom - box.bottom + 10))
            box.bottom = r.bottom + 10;
    }
    // Subtracting 10 can push an edge below zero, and an edge within ten pixels of the border is
    // drawn out to it as well.
    if (box.left <= 10)
        box.left = 1;
    if (box.top <= 10)
        box.top = 1;
    ClampBox(box);

    if (Deviation(box, horText, ratio) <= 0.3)
        return;
    const int w = Width(box);
    const int h = Height(box);
    // The ratio is width to height for horizontal text and height to width otherwise: at 1.6, a
    // height of 200 gives width 320 in the first case, and a height of 320 gives width 200 in the
    // second.
    const int width = static_cast<int>(horText ? h * ratio : h / ratio);
    const int height = static_cast<int>(horText ? w / ratio : w * ratio);
    // The first matching branch wins, so text still sticking out of the box outranks the frame
    // lines. The side it sticks out of moves and the opposite edge is the anchor.
    if (horText && box.left > r.left) {
        box.left = box.right - width;
    } else if (horText && box.right < r.right) {
        box.right = box.left + width;
    } else if (!horText && box.top > r.top) {
        box.top = box.bottom - height;
    } else if (!horText && box.bottom < r.bottom) {
        box.bottom = box.top + height;
    } else if (topFound && bottomFound) {
        // A found right line is tested first and so outranks a left line or m_nTextPos; the text
        // position decides only where no line does.
        if (rightFound || m_nTextPos == 2) {
            box.left = box.right - width;
        } else if (leftFound || m_nTextPos == 0) {
            box.right = box.left + width + (horText ? 10 : 0);
        } else {
            box.left = CentreX(box) - width / 2;
            // Measuring from the new left edge keeps odd widths exact: 321 puts left 160 before
            // the centre and right 161 after it.
            box.right = box.left + width;
        }
    } else if (leftFound && rightFound) {
        // Top and bottom cannot both be found here, since the branch above takes that case; the
        // one found is the anchor, and with neither the height is centred.
        if (bottomFound) {
            box.top = box.bottom - height;
        } else if (topFound) {
            box.bottom = box.top + height;
        } else {
            box.top = CentreY(box) - height / 2;
            box.bottom = box.top + height;
        }
    }
    ClampBox(box);
}
