/*
 * Finds the box of a driving or vehicle licence in an image and the way it is turned.
 * AutoCropLicence drives the work: it makes grey and binary copies, gets the text rectangles and
 * ruled lines, builds a text region, and refines that region into a licence box. The order
 * matters, because each step narrows the same region, rects and line lists that the next one
 * reads, and the image size stored by PrepareWork is used throughout. RefineLicence appends one
 * entry each to m_vecRegion, m_vecDirect and m_vecAngle, and the direction is then filled in from
 * the red pixels of the original image.
 */
#include "cardcrop/AutoCrop.h"
#include "cardcrop/AutoCropRects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace autocrop;

namespace {

// Whether some rectangle's bottom lies within 20 pixels of y.
bool BottomNear(const std::vector<tagRECT>& rects, int y)
{
    for (const tagRECT& r : rects)
        if (std::abs(r.bottom - y) < 20)
            return true;
    return false;
}

} // namespace

bool CAutoCrop::PrepareWork(CRawImage& image, int method, CRawImage& grey, CRawImage& binary)
{
    return PrepareWork(image, method, method, grey, binary);
}

bool CAutoCrop::PrepareWork(CRawImage& image, int colourMethod, int greyMethod, CRawImage& grey, CRawImage& binary)
{
    if (image.IsEmpty())
        return false;
    // The missing forms are derived from the one at hand: colour and grey images are binarised,
    // each with its own method, while a one-bit image is kept as the binary and expanded to grey.
    // Other depths fail.
    switch (image.m_nBitCount) {
    case 24:
        image.TrueColorToGray(&grey, 0);
        grey.GrayToBinary(&binary, colourMethod);
        break;
    case 8:
        grey = image;
        image.GrayToBinary(&binary, greyMethod);
        break;
    case 1:
        image.BinToGray(&grey);
        binary = image;
        break;
    default:
        return false;
    }
    if (grey.IsEmpty() || binary.IsEmpty())
        return false;
    // The line and region steps measure against these two members, so they must be set before any
    // of those steps run.
    m_nImgWidth = binary.m_nWidth;
    m_nImgHeight = binary.m_nHeight;
    return true;
}

bool CAutoCrop::AutoCropDrivingLicense(CRawImage& image)
{
    return AutoCropLicence(image);
}

bool CAutoCrop::AutoCropVehicleLicense(CRawImage& image)
{
    return AutoCropLicence(image);
}

// Both licences: the text region bounded by the merged frame lines near it, completed to the licence's shape and
// turned by where the red seal lies.
bool CAutoCrop::AutoCropLicence(CRawImage& image)
{
    CRawImage grey;
    CRawImage binary;
    if (!PrepareWork(image, 6, grey, binary))
        return false;
    std::vector<tagRECT> rects;
    // The direction step takes a non-const image, so it works on a copy and binary stays as it was
    // for the refinement.
    CRawImage copy = binary;
    JudgeTextDirection(copy, rects, m_bHorText, false);
    m_nTextPos = 0;
    tagRECT region{0, 0, copy.m_nWidth, copy.m_nHeight};

    std::vector<LIINE_INFO> hLines;
    std::vector<LIINE_INFO> vLines;
    DetectLine(grey, hLines, vLines, 0.3);
    MergeLine(hLines, vLines);

    CalVLTextLineRegion(hLines, vLines, rects, region, m_bHorText, true);
    CalSingleRegion(image, rects, region, m_bHorText);
    RemoveInRegionLine(rects, hLines, vLines, m_bHorText, region);

    // The refinement appends its box, so the old size is the index of the new entry, and the same
    // index is used for m_vecDirect. The two lists must therefore have equal length on entry.
    const size_t before = m_vecRegion.size();
    AccurateCropVehicleLicense(binary, rects, region, hLines, vLines, m_bHorText, 0, 0);
    if (m_vecRegion.size() == before)
        return false;
    // Needs the original image, since the red count is lost in the grey and binary copies.
    m_vecDirect[before] = CalDVLDirect(image, m_vecRegion[before], m_bHorText);
    return true;
}

// The text region, then the frame lines that border it: with a long level line or plenty of text, the nearest
// side lines and the top and bottom lines that meet them replace the text's edges.
void CAutoCrop::CalVLTextLineRegion(std::vector<LIINE_INFO>& hLines, std::vector<LIINE_INFO>& vLines,
                                    std::vector<tagRECT>& rects, tagRECT& region, bool horText, bool strict)
{
    if (!TextLineRegion(rects, region, horText, strict))
        return;
    const int l = region.left, t = region.top, r = region.right, b = region.bottom;
    const int W = m_nImgWidth;
    const int H = m_nImgHeight;

    bool longLine = false;
    for (LIINE_INFO& line : hLines)
        longLine = longLine || GetLineLength(line) > 0.8 * W;
    if (!longLine) {
        // Without a long level line, a text region close to two or more image borders is kept as
        // it is: the licence then nearly fills the picture and there is little room for a frame
        // outside the text.
        const int near = (l < 20) + (t < 40) + (W - r < 40) + (H - b < 20);
        if (near >= 2)
            return;
    }
    // Fewer than 30 text rectangles and no long line is too weak a basis for moving edges onto
    // lines.
    if (rects.size() < 30 && !longLine)
        return;

    int T = 0;
    int B = H;
    bool leftFound = false;
    bool rightFound = false;
    int newLeft = l, newRight = r;
    int bestRight = 0;
    for (LIINE_INFO& line : vLines) {
        const int n = GetLineLength(line);
        const int cx = LineX(line);
        // The first fitting left line wins, while on the right the longest does. With l = 100 and
        // r = 500 a left line must lie between 0 and 300 and a right one between 300 and 600. Both
        // must be longer than 0.6 of the text height, and the left one must also start in its top
        // third.
        if (!leftFound && n > 0.6 * (b - t) && l - (r - l) / 4 < cx && cx < (l + r) / 2 &&
            line.ptStart.y < t + (b - t) / 3) {
            leftFound = true;
            newLeft = cx;
        } else if (n > bestRight && n > 0.6 * (b - t) && (l + r) / 2 < cx && cx < r + (r - l) / 4) {
            rightFound = true;
            bestRight = n;
            newRight = cx;
        } else {
            continue;
        }
        // T and B narrow to the height that the accepted side lines have in common.
        T = std::max(T, line.ptStart.y);
        B = std::min(B, line.ptEnd.y);
    }

    const bool side = leftFound || rightFound;
    bool topFound = false;
    bool bottomFound = false;
    int newTop = t, newBottom = b;
    int bestBottom = 0;
    for (LIINE_INFO& line : hLines) {
        const int n = GetLineLength(line);
        const int cy = LineY(line);
        // Where side lines exist, a top line may lie at most 20 pixels below T and a bottom line
        // at most 20 above B. A level line crossing the sides further in is a rule inside the
        // licence, not its border.
        if (!topFound && n > 0.6 * (r - l) && t - (b - t) / 4 < cy && cy < (t + b) / 2 && (!side || cy <= T + 20)) {
            topFound = true;
            newTop = cy;
        } else if (n > bestBottom && n > 0.6 * (r - l) && (t + b) / 2 < cy && cy < b + (b - t) / 4 &&
                   (!side || cy >= B - 20)) {
            bottomFound = true;
            bestBottom = n;
            newBottom = cy;
        }
    }

    if (leftFound)
        region.left = newLeft;
    if (rightFound)
        region.right = newRight;
    // A line within 20 pixels of the bottom of some text rectangle may be a rule under that text,
    // so it does not move the edge.
    if (topFound && !BottomNear(rects, newTop))
        region.top = newTop;
    if (bottomFound && !BottomNear(rects, newBottom))
        region.bottom = newBottom;
}

// A strip of text is completed to the licence's shape from the side the text lies on, and the cut sides are moved
// onto the nearest text rectangle inside.
void CAutoCrop::CalSingleRegion(CRawImage& image, std::vector<tagRECT>& rects, tagRECT& region, bool horText)
{
    (void)image;
    const int w = Width(region);
    const int h = Height(region);
    // Also protects the divisions below from a zero side.
    if (w < 1 || h < 1)
        return;
    const int P = m_nTextPos;
    tagRECT& g = region;
    // Codes: 1 left, 2 top, 3 right, 4 bottom, 5 top and bottom, 6 left and right.
    int code = 0;
    // Completes the long extent: a, b are the region's ends along it and s the short extent.
    auto along = [P](int& a, int& b, int s, int codeStart, int codeEnd, int codeBoth) {
        // Reached only when the long side is at least twice the short one, so this shortens the
        // strip. For horizontal text with left = 100, 900 wide and 200 high, right becomes 100 +
        // 1.8 * 200 = 460.
        if (P == 0) {
            b = static_cast<int>(a + 1.8 * s);
            return codeEnd;
        }
        if (P == 1) {
            a = static_cast<int>((a + b) / 2.0 - 0.9 * s);
            b = static_cast<int>((a + b) / 2.0 + 0.9 * s);
            return codeBoth;
        }
        a = static_cast<int>(b - 1.8 * s);
        return codeStart;
    };
    // Squares the region across the text: a, b the ends across it and s the extent along.
    auto across = [P](int& a, int& b, int s, int codeStart, int codeEnd, int codeBoth) {
        // Used when the region is at least as long across the text as along it; with position 0
        // the start stays and the far end is pulled in to make a square.
        if (P == 0) {
            b = a + s;
            return codeEnd;
        }
        if (P == 1) {
            a = (a + b - s) / 2;
            b = (a + b + s) / 2;
            return codeBoth;
        }
        a = b - s;
        return codeStart;
    };
    if (horText) {
        // Integer division: 590 by 300 gives 1 and is left alone, while 600 by 300 gives 2 and is
        // cut.
        if (w / h < 2 && h < w)
            return;
        code = h < w ? along(g.left, g.right, h, 1, 3, 6) : across(g.top, g.bottom, w, 2, 4, 5);
    } else {
        if (h / w < 2 && w < h)
            return;
        code = w < h ? along(g.top, g.bottom, w, 2, 4, 5) : across(g.left, g.right, h, 1, 3, 6);
    }

    // Distances from each side to the nearest text edge inside it. INT32_MAX marks a side with no
    // such text, which step turns into no movement.
    int dl = INT32_MAX, dr = INT32_MAX, dt = INT32_MAX, db = INT32_MAX;
    for (const tagRECT& q : rects) {
        if (q.left > g.left)
            dl = std::min(dl, q.left - g.left);
        if (q.right < g.right)
            dr = std::min(dr, g.right - q.right);
        if (q.top > g.top)
            dt = std::min(dt, q.top - g.top);
        if (q.bottom < g.bottom)
            db = std::min(db, g.bottom - q.bottom);
    }
    auto step = [](int d) { return d == INT32_MAX ? 0 : d; };
    if (code == 1 || code == 6)
        g.left += step(dl);
    // With the right side cut to 460 and text ending at 410 and 430, dr is 30 and the side moves
    // to 430. Sides that were not cut keep their place.
    if (code == 3 || code == 6)
        g.right -= step(dr);
    if (code == 2 || code == 5)
        g.top += step(dt);
    if (code == 4 || code == 5)
        g.bottom -= step(db);
}

// Drops the ruled lines that run along the text inside the region, so the refinement does not take a table rule
// for the licence's edge.
void CAutoCrop::RemoveInRegionLine(std::vector<tagRECT>& rects, std::vector<LIINE_INFO>& hLines,
                                   std::vector<LIINE_INFO>& vLines, bool horText, tagRECT region)
{
    const int l = region.left, t = region.top, r = region.right, b = region.bottom;
    const int w = r - l;
    const int h = b - t;
    std::vector<LIINE_INFO> kept;
    if (horText) {
        const int twoThirds = (t + b) * 2 / 3;
        for (LIINE_INFO& line : hLines) {
            const int cy = LineY(line);
            bool remove = false;
            // Lines within 20 pixels of the region's top or bottom may be the frame itself and are
            // kept whatever text is near.
            if (t + 20 < cy && cy < b - 20 && (cy <= twoThirds || GetLineLength(line) <= 4 * w / 5)) {
                for (const tagRECT& q : rects) {
                    const int cx = CentreX(q);
                    // Text centred in the outer fifth at either end does not count as evidence for
                    // a table rule.
                    if (cx <= l + w / 5 || cx >= r - w / 5)
                        continue;
                    if ((cy < twoThirds && std::min(std::abs(cy - q.top), std::abs(cy - q.bottom)) < 20) ||
                        (cy > twoThirds && std::abs(cy - q.top) < 20)) {
                        remove = true;
                        break;
                    }
                }
            }
            if (!remove)
                kept.push_back(line);
        }
        hLines.swap(kept);
        return;
    }
    const int twoThirds = (l + r) * 2 / 3;
    for (LIINE_INFO& line : vLines) {
        const int cx = LineX(line);
        bool remove = false;
        if (l + 20 < cx && cx < r - 20 && (cx <= twoThirds || GetLineLength(line) <= 4 * h / 5)) {
            for (const tagRECT& q : rects) {
                const int cy = CentreY(q);
                if (cy <= t + h / 5 || cy >= b - h / 5)
                    continue;
                // For vertical text a line is dropped when it runs within 20 pixels of either side
                // of a text column.
                if (std::min(std::abs(cx - q.left), std::abs(cx - q.right)) < 20) {
                    remove = true;
                    break;
                }
            }
        }
        if (!remove)
            kept.push_back(line);
    }
    vLines.swap(kept);
}

void CAutoCrop::AccurateCropVehicleLicense(CRawImage& binary, std::vector<tagRECT>& rects, tagRECT& region,
                                           std::vector<LIINE_INFO>& hLines, std::vector<LIINE_INFO>& vLines,
                                           bool horText, int modeH, int modeV)
{
    RefineLicence(binary, rects, region, hLines, vLines, horText, modeH, modeV, false);
}

void CAutoCrop::AccurateCropDrivingLicense(CRawImage& binary, std::vector<tagRECT>& rects, tagRECT& region,
                                           std::vector<LIINE_INFO>& hLines, std::vector<LIINE_INFO>& vLines,
                                           bool horText, int modeH, int modeV)
{
    RefineLicence(binary, rects, region, hLines, vLines, horText, modeH, modeV, true);
}

// The licence box from the text region R: frame lines near each edge (the nearest or the longest), side lines
// that span the text overrule top and bottom lines inside it, then the box is completed to the licence's ratio.
// The driving-licence form keeps only long candidates, places the bottom at the line's centre, does not widen or
// yield to the text and falls back to R for a box less than half of it.
void CAutoCrop::RefineLicence(CRawImage& binary, std::vector<tagRECT>& rects, tagRECT& R,
                              std::vector<LIINE_INFO>& hLines, std::vector<LIINE_INFO>& vLines, bool horText, int modeH,
                              int modeV, bool driving)
{
    const int l = R.left, t = R.top, r = R.right, b = R.bottom;
    const int w = r - l;
    const int h = b - t;
    const int W = m_nImgWidth;
    const int H = m_nImgHeight;
    const int D = std::max(W, H);
    tagRECT box = R;
    std::vector<LIINE_INFO> hCand, vCand;

    const LIINE_INFO* topLine = nullptr;
    const LIINE_INFO* bottomLine = nullptr;
    // Mode 1 looks for the longest line and starts from 0; other modes look for the nearest and
    // start from D, the larger image side, so that the first fitting line can win.
    int bestTop = modeH == 1 ? 0 : D, bestBottom = modeH == 1 ? 0 : D;
    for (LIINE_INFO& line : hLines) {
        const int cx = LineX(line);
        const int cy = LineY(line);
        const int x0 = std::min(line.ptStart.x, line.ptEnd.x);
        const int x1 = std::max(line.ptStart.x, line.ptEnd.x);
        // A line qualifies when it overlaps the text's width, even if its centre lies outside, and
        // is no more than half the text height above it.
        const bool band = ((cx >= l && cx <= r) || (x0 <= r && x1 >= l)) && cy >= t - h / 2;
        if (!band)
            continue;
        // Leaving the loop here requires hLines to be ordered from top to bottom; the loop over
        // vLines likewise needs order from left to right.
        if (cy > b + h / 2)
            break;
        const int n = GetLineLength(line);
        if (!driving || n > w / 3)
            hCand.push_back(line);
        // Lines up to a third of the text width never become an edge, and an edge needs more than
        // half. In the vehicle form the short ones have still been stored as candidates for
        // ResizeRegionByCandidateLine.
        if (n <= w / 3)
            continue;
        const bool betterTop = modeH == 1 ? n > bestTop : std::abs(cy - t) < bestTop;
        const bool betterBottom = modeH == 1 ? n > bestBottom : std::abs(cy - b) < bestBottom;
        if (betterTop && cy < t + h / 2) {
            if (n > w / 2) {
                bestTop = modeH == 1 ? n : std::abs(cy - t);
                topLine = &line;
                box.top = cy;
            }
        } else if (betterBottom && cy > t + h / 2 && n > w / 2) {
            bestBottom = modeH == 1 ? n : std::abs(cy - b);
            bottomLine = &line;
            // The lower end of a tilted line is taken so that the box does not cut off its corner.
            box.bottom = driving ? cy : std::max(line.ptStart.y, line.ptEnd.y);
        }
    }
    // The ends of the chosen top and bottom lines can only widen the box, and only if they lie
    // within half the text width of the text's own sides. ptStart is taken as the left end.
    for (const LIINE_INFO* line : {topLine, bottomLine}) {
        if (line == nullptr)
            continue;
        if (std::abs(line->ptStart.x - l) < w / 2 && line->ptStart.x < box.left)
            box.left = line->ptStart.x;
        if (std::abs(line->ptEnd.x - r) < w / 2 && line->ptEnd.x > box.right)
            box.right = line->ptEnd.x;
    }

    const LIINE_INFO* leftLine = nullptr;
    const LIINE_INFO* rightLine = nullptr;
    int bestLeft = modeV == 1 ? 0 : D, bestRight = modeV == 1 ? 0 : D;
    for (LIINE_INFO& line : vLines) {
        const int cx = LineX(line);
        const int cy = LineY(line);
        if (cy < t || cy > b || cx < l - w / 2)
            continue;
        if (cx > r + w / 2)
            break;
        const int n = GetLineLength(line);
        if (n <= h / 3)
            continue;
        // A line in the left or right third of the text must start in its upper third to be taken
        // for a frame side. With t = 100 and h = 300, one starting below y = 200 is skipped.
        if ((cx < l + w / 3 || cx > l + 2 * w / 3) && line.ptStart.y > t + h / 3)
            continue;
        vCand.push_back(line);
        const bool betterLeft = modeV == 1 ? n > bestLeft : std::abs(cx - l) < bestLeft;
        const bool betterRight = modeV == 1 ? n > bestRight : std::abs(cx - r) < bestRight;
        if (betterLeft && cx < l + w / 2) {
            if (n > h / 2) {
                bestLeft = modeV == 1 ? n : std::abs(cx - l);
                leftLine = &line;
                box.left = cx;
            }
        } else if (betterRight && cx > l + w / 2 && n > h / 2) {
            bestRight = modeV == 1 ? n : std::abs(cx - r);
            rightLine = &line;
            box.right = std::max(line.ptStart.x, line.ptEnd.x);
        }
    }

    bool topFound = topLine != nullptr;
    bool bottomFound = bottomLine != nullptr;
    for (const LIINE_INFO* side : {leftLine, rightLine}) {
        if (side == nullptr)
            continue;
        // True when the side line reaches at most 39 pixels above and 39 below the text.
        const bool spans = t <= side->ptStart.y + 39 && side->ptEnd.y - 39 <= b;
        if (!topFound) {
            // Without a top line the side line's start may raise the box. With one, a side line
            // from 90 to 410 beside text from 100 to 400 overrules a top line at 150, as 150 > 90
            // + 50: top returns to 100, and the right line, handled second, can then still raise
            // it.
            box.top = std::min(box.top, side->ptStart.y);
        } else if (spans && LineY(*topLine) > side->ptStart.y + h / 6) {
            topFound = false;
            box.top = t;
        }
        if (!bottomFound) {
            box.bottom = std::max(box.bottom, side->ptEnd.y);
        } else if (spans && LineY(*bottomLine) < side->ptEnd.y - h / 6) {
            bottomFound = false;
            box.bottom = b;
        }
    }
    const bool leftFound = leftLine != nullptr;
    const bool rightFound = rightLine != nullptr;

    // topFound and bottomFound imply that both pointers are set, which the next lines rely on. A
    // box of 800 by 400 has ratio 2.0 and is off by 0.55; if the later of the two line starts
    // leaves a width of 600, ratio 1.5 is close enough and left is set to right - 580.
    if (!leftFound && topFound && bottomFound && horText) {
        const int bh = std::max(Height(box), 1);
        if (std::fabs(1.45 - static_cast<double>(Width(box)) / bh) > 0.3) {
            const int X = std::max(topLine->ptStart.x, bottomLine->ptStart.x);
            if (std::fabs(1.45 - static_cast<double>(box.right - X) / bh) < 0.3)
                box.left = static_cast<int>(box.right - 1.45 * bh);
        }
    }
    ResizeRegionByCandidateLine(hCand, vCand, horText, 1.45, R, box, false);
    // Leaves a small margin where the box ends at or inside the text's right edge.
    if (!driving && box.right <= r)
        box.right = std::min(box.right + 10, W - 1);
    // A side with no line that lies close to the image border is moved onto it, with the same
    // distances that CalVLTextLineRegion uses for its border count.
    if (!leftFound && box.left < 20)
        box.left = 1;
    if (!topFound && box.top < 40)
        box.top = 1;
    if (!rightFound && W - box.right < 40)
        box.right = W - 1;
    if (!bottomFound && H - box.bottom < 20)
        box.bottom = H - 1;
    if (!(leftFound && topFound && rightFound && bottomFound))
        ResizeRegionByRatio(leftFound, topFound, rightFound, bottomFound, horText, 1.45, R, box);

    const double q = horText ? 1.45 : 2.0 / 3.0;
    if (!driving) {
        // How far a width to height ratio is from the wanted one. now is taken once, before any
        // side moves, and each side is compared with it.
        auto e = [q](int num, int den) { return std::fabs(static_cast<double>(num) / std::max(den, 1) - q); };
        const int bw = Width(box);
        const int bh = Height(box);
        const double now = e(bw, bh);
        // A side line inside the text gives way when the text's edge fits the ratio better. A box
        // of 500 by 400 is off by 0.2; text starting 60 pixels further left gives 560 / 400 = 1.4,
        // off by 0.05, so the side moves to 10 pixels outside the text, but not below 1.
        if (leftFound && l < box.left && e(box.right - l, bh) < now)
            box.left = l <= 10 ? 1 : l - 10;
        if (topFound && t < box.top && e(bw, box.bottom - t) < now)
            box.top = t <= 10 ? 1 : t - 10;
        if (rightFound && r > box.right && e(r - box.left, bh) < now)
            box.right = std::min(r + 10, W - 1);
        if (bottomFound && b > box.bottom && e(bw, b - box.top) < now)
            box.bottom = std::min(b + 10, H - 1);
    }
    ResizeLeft(rects, driving ? 1.45f : static_cast<float>(q), R, box);
    // Without a right line a narrow box is widened to slightly more than the ratio: at height 400,
    // a width of 560 is under 580 and becomes 600, limited by the image width.
    if (horText && !rightFound && Width(box) < 1.45 * Height(box))
        box.right = std::min(static_cast<int>(box.left + 1.5 * Height(box)), W);
    if (driving && Area(box) < Area(R) / 2)
        box = R;

    // Both sides must exceed two thirds of the smaller minimum card dimension; minimums of 300 and
    // 200 give 133. A smaller box is replaced by the whole image, so a region is appended in
    // either case.
    const int least = 2 * std::min(m_nMinCardWidth, m_nMinCardHeight) / 3;
    if (Width(box) > least && Height(box) > least)
        m_vecRegion.push_back(box);
    else
        m_vecRegion.push_back(tagRECT{0, 0, binary.m_nWidth, binary.m_nHeight});
    // Placeholder that keeps the three lists in step; AutoCropLicence overwrites it with the
    // direction.
    m_vecDirect.push_back(0);
    m_vecAngle.push_back(m_fAngle);
}

// The left edge back to the text when at least three text rectangles start between the two and the text's
// left gives the ratio.
void CAutoCrop::ResizeLeft(std::vector<tagRECT>& rects, float ratio, tagRECT& R, tagRECT& box)
{
    const int d = box.left - R.left;
    // Acts only when the box starts more than 5 pixels inside the text, but by no more than a
    // fifth of its width.
    if (d <= 5 || d > Width(R) / 5)
        return;
    // Reorders the caller's list as well; the break below depends on this order.
    std::stable_sort(rects.begin(), rects.end(), sort_x);
    int count = 0;
    for (const tagRECT& q : rects) {
        if (q.left > box.left)
            break;
        if (q.left >= R.left - 19 && q.left < box.left)
            ++count;
    }
    // With the text's left at 100, the box's right at 680 and height 400 the ratio is 1.45, so
    // three rectangles starting at 100, 102 and 105 bring a left edge of 130 back to 100.
    const double aspect = static_cast<double>(box.right - R.left) / std::max(Height(box), 1);
    if (count >= 3 && std::fabs(aspect - ratio) < 0.2)
        box.left = R.left;
}

// The seal sits in the bottom-left third of an upright licence: red pixels in that window and none (or few) in the
// opposite one decide the turn.
int CAutoCrop::CalDVLDirect(CRawImage& image, tagRECT region, bool horText)
{
    const int l = region.left, t = region.top, r = region.right, b = region.bottom;
    const int w = r - l;
    const int h = b - t;
    tagRECT A, B;
    // A is where the seal lies when the licence is one way round and B where it lies after a half
    // turn. The sixteenth insets keep red along the border out of the count.
    if (horText) {
        A = {l + w / 16, t + h / 2, l + w / 3, b - h / 16};
        B = {l + 2 * w / 3, t + h / 16, r - w / 16, t + h / 2};
    } else {
        A = {l + w / 16, t + h / 16, l + w / 2, t + h / 3};
        B = {l + w / 2, t + 2 * h / 3, r - w / 16, b - h / 16};
    }
    int a = 0;
    int bc = 0;
    ExtractRedColor(image, A, a);
    ExtractRedColor(image, B, bc);
    // A window that is more than nine tenths red is a coloured background rather than a seal, so
    // no direction is given.
    if (a > 0.9 * static_cast<double>(Area(A)) || bc > 0.9 * static_cast<double>(Area(B)))
        return 0;
    // Up to 1000 red pixels count only if the other window has none: 300 against 0 decides, 300
    // against 200 does not. An image that is not 24-bit gives 0 for both and ends here.
    if (a <= 1000 && bc <= 1000 && (a != 0) == (bc != 0))
        return 0;
    if (m_bHorText)
        return bc < a ? 1 : 3;
    return bc < a ? 2 : 4;
}

void CAutoCrop::ExtractRedColor(CRawImage& image, tagRECT rect, int& count)
{
    count = 0;
    if (image.IsEmpty() || image.m_nBitCount != 24)
        return;
    // The window is clipped to the image, so a region reaching past its edges is not read out of
    // bounds; right and bottom are exclusive.
    const int x0 = std::max(rect.left, 0);
    const int y0 = std::max(rect.top, 0);
    const int x1 = std::min(rect.right, image.m_nWidth);
    const int y1 = std::min(rect.bottom, image.m_nHeight);
    for (int y = y0; y < y1; ++y) {
        const unsigned char* row = image.Row(y);
        for (int x = x0; x < x1; ++x) {
            const int blue = row[3 * x];
            const int green = row[3 * x + 1];
            const int red = row[3 * x + 2];
            // Red must be bright and lead both other channels: 150 with green 120 and blue 125
            // counts, but with green 135 the lead is only 15 and it does not.
            if (red > 128 && red - green > 20 && red - blue > 20)
                ++count;
        }
    }
}
