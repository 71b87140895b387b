/*
 * Finds the back of a card from printed landmarks and projects the whole outline from their size
 * and position. FindCardBackRegion sorts text lines by block count, tries a pair of labels first
 * and a title only if no side was settled, and hands either to its own CardBackResizeRegion
 * overload. Both overloads read m_vecTextLine, so the text lines must be collected beforehand, and
 * answer through backRect and backDirect. A backDirect of 1 means upright, 2 turned a quarter
 * clockwise, 3 upside down, 4 a quarter counterclockwise, and 0 that no side was settled.
 */
#include "cardcrop/AutoCrop.h"
#include "cardcrop/AutoCropRects.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

// Printed geometry of the card back, in units of the card (long side 85, short side 54): the two label lines take
// 10 units across, start 20 from the left edge and end 5 above the bottom edge; the title is 52 long, starts 25
// from the left edge and its top lies 15 below the top edge.

using namespace autocrop;

namespace {

// Clamps of the projected rectangles: left and top at least 0, right and bottom inside the image.
struct Clamp
{
    int width;
    int height;
    int L(int v) const { return std::max(v, 0); }
    int T(int v) const { return std::max(v, 0); }
    int R(int v) const { return std::min(v, width - 1); }
    int B(int v) const { return std::min(v, height - 1); }
};

// A five-block line whose gaps all lie between half and the whole of the mean block thickness.
bool EvenlySpaced(const TextLineInfo& line, bool horText)
{
    if (line.chars.size() != 5)
        return false;
    // Sorted as a copy, since gaps only make sense between neighbours and the caller's line is not
    // to be reordered.
    std::vector<tagRECT> blocks = line.chars;
    std::stable_sort(blocks.begin(), blocks.end(), horText ? CAutoCrop::sort_x : CAutoCrop::sort_y);
    // k is the mean size across the reading direction: blocks 20 high allow gaps from 10 to 20
    // pixels, both ends included.
    double k = 0.0;
    for (const tagRECT& b : blocks)
        k += horText ? Height(b) : Width(b);
    k /= blocks.size();
    for (size_t i = 1; i < blocks.size(); ++i) {
        const int gap = horText ? blocks[i].left - blocks[i - 1].right : blocks[i].top - blocks[i - 1].bottom;
        if (gap < k / 2 || gap > k)
            return false;
    }
    return true;
}

} // namespace

// The back of the card: first by its two stacked four-character labels, then by its letter-spaced title.
int CAutoCrop::FindCardBackRegion(CRawImage& image, tagRECT region, bool horText, tagRECT& backRect, int& backDirect)
{
    (void)image;
    // backRect carries the text region into the label overload, which reads it before writing.
    // backDirect is not reset here, so the caller has to pass 0 or the title search may be
    // skipped.
    backRect = region;
    if (m_vecTextLine.empty())
        return 0;
    std::vector<TextLineInfo> labels;
    std::vector<TextLineInfo> titles;
    for (const TextLineInfo& line : m_vecTextLine) {
        const tagRECT& r = line.rect;
        // Lines within 10 pixels of an image edge cannot serve as landmarks, though they still
        // count in the later tests that walk m_vecTextLine.
        if (r.left <= 10 || r.right >= m_nImgWidth - 10 || r.top <= 10 || r.bottom >= m_nImgHeight - 10)
            continue;
        const size_t n = line.chars.size();
        if (n == 3 || n == 4)
            labels.push_back(line);
        else if (n == 5 || n == 6)
            titles.push_back(line);
    }

    // Set as soon as a pair was handed on, even if no side came out of it: the pair search ends
    // there, and backDirect alone decides whether the title gets its turn.
    bool projected = false;
    if (labels.size() >= 2) {
        std::stable_sort(labels.begin(), labels.end(), horText ? sort_text_left : sort_text_top);
        for (size_t i = 0; i < labels.size() && !projected; ++i) {
            const tagRECT& a = labels[i].rect;
            for (size_t j = i + 1; j < labels.size(); ++j) {
                const tagRECT& b = labels[j].rect;
                // The sort puts similar left (or top) edges together, so once the offset passes 9
                // pixels no later label can match this one.
                if (horText ? b.left - a.left > 9 : b.top - a.top > 9)
                    break;
                if (std::abs(Width(a) - Width(b)) >= 10 || std::abs(Height(a) - Height(b)) >= 10)
                    continue;
                const int minW = std::min(Width(a), Width(b));
                const int minH = std::min(Height(a), Height(b));
                bool pair;
                bool aFirst;
                if (horText) {
                    // With labels 80 by 20 the tops may differ by up to 79 pixels while the
                    // centres must be more than 40 apart, which rules out two hits on the same
                    // printed line.
                    pair = std::abs(a.top - b.top) < minW && std::abs(CentreY(a) - CentreY(b)) > 2 * minH;
                    aFirst = a.top < b.top;
                } else {
                    pair = std::abs(a.left - b.right) < minH && std::abs(CentreX(a) - CentreX(b)) > 2 * minW;
                    aFirst = a.left < b.left;
                }
                if (!pair)
                    continue;
                // Passed in image order, upper or left label first, which on an upside-down card
                // is the reverse of the printed order.
                CardBackResizeRegion(aFirst ? a : b, aFirst ? b : a, horText, backDirect, backRect);
                projected = true;
                break;
            }
        }
    }

    if (!titles.empty() && backDirect == 0) {
        // The tallest evenly spaced title wins, the earlier one on a tie. The pointer stays valid
        // because titles is not changed after this.
        const TextLineInfo* title = nullptr;
        for (const TextLineInfo& line : titles) {
            if (EvenlySpaced(line, horText) && (title == nullptr || Height(line.rect) > Height(title->rect)))
                title = &line;
        }
        if (title != nullptr) {
            const tagRECT t = title->rect;
            const int thick = horText ? Height(t) : Width(t);
            bool larger = false;
            // A title is dropped if a line near it is higher or wider. For a title 20 high from
            // top 200 to bottom 220, lines starting from 140 to 280 and centred within its length
            // are compared. The early break needs m_vecTextLine ordered by that start, as nothing
            // after it is looked at.
            for (const TextLineInfo& line : m_vecTextLine) {
                const tagRECT& r = line.rect;
                const bool across = horText ? CentreX(r) >= t.left && CentreX(r) <= t.right
                                            : CentreY(r) >= t.top && CentreY(r) <= t.bottom;
                if (!across)
                    continue;
                const int start = horText ? r.top : r.left;
                if (start > (horText ? t.bottom : t.right) + 3 * thick)
                    break;
                if (start < (horText ? t.top : t.left) - 3 * thick)
                    continue;
                if (Height(r) > Height(t) || Width(r) > Width(t)) {
                    larger = true;
                    break;
                }
            }
            if (!larger) {
                CardBackResizeRegion(t, horText, backDirect, backRect);
                projected = true;
            }
        }
    }
    // Success needs a settled side; on 0 backRect may hold the plain region or a widened form of
    // it.
    return projected && backDirect != 0 ? 1 : 0;
}

// The card from its two labels: their stack is 10 of the card's 54 units, the first label starts 20 units from the
// left edge and the second ends 5 units above the bottom edge. The side is read from the larger lines (the address
// and authority texts) or, without them, from where the labels lie in the text region.
void CAutoCrop::CardBackResizeRegion(tagRECT first, tagRECT second, bool horText, int& backDirect, tagRECT& backRect)
{
    // Copied before backRect is written, since the region is needed again for the side, the
    // agreement test and the fallback.
    const tagRECT region = backRect;
    const tagRECT& a = first;
    const tagRECT& b = second;
    int x;
    int y;
    // x and y are the card's width and height in the image. A stack 50 pixels high gives y = 50 *
    // 54 / 10 = 270 and x = 270 * 85 / 54 = 425.
    if (horText) {
        y = (b.bottom - a.top) * 54 / 10;
        x = y * 85 / 54;
    } else {
        x = (b.right - a.left) * 54 / 10;
        y = x * 85 / 54;
    }

    int64_t sumCentre = 0;
    int large = 0;
    // Only lines more than twice as high and twice as wide as the first label have a say; their
    // mean centre tells on which side of the labels the rest of the card lies.
    for (const TextLineInfo& line : m_vecTextLine) {
        if (line.chars.size() < 4 || Height(line.rect) <= 2 * Height(a) || Width(line.rect) <= 2 * Width(a))
            continue;
        sumCentre += horText ? CentreY(line.rect) : CentreX(line.rect);
        ++large;
    }
    int code = 0;
    if (large > 0) {
        // On an upright card the larger text stands above the labels, so a mean above a.top gives
        // 1, otherwise 3. With vertical text a mean to the right of the first label gives 2,
        // otherwise 4.
        const int64_t mean = sumCentre / large;
        if (horText)
            code = mean < a.top ? 1 : 3;
        else
            code = mean > a.right ? 2 : 4;
    } else if (horText) {
        // Without larger lines the labels must sit in a fitting corner of the region. For 1 they
        // lie left of its centre and low down: with region.top 0 and y 270 their mean bottom must
        // pass 180. Anywhere else code stays 0.
        if (a.right < CentreX(region) && (a.bottom + b.bottom) / 2 > region.top + 2 * y / 3)
            code = 1;
        else if (a.left > CentreX(region) && (a.top + b.top) / 2 < region.top + y / 3)
            code = 3;
    } else {
        if (a.bottom < CentreY(region) && (a.left + b.left) / 2 < region.left + x / 3)
            code = 2;
        else if (a.top > CentreY(region) && (a.right + b.right) / 2 > region.left + 2 * x / 3)
            code = 4;
    }
    // backDirect is left as it came in, so a caller's 0 still lets the title search run.
    if (code == 0) {
        backRect = region;
        return;
    }

    const Clamp c{m_nImgWidth, m_nImgHeight};
    tagRECT r{};
    switch (code) {
    case 1:
        // The opposite edge is measured from the clamped one, so the card keeps its size when
        // pushed into the image. With a.left 60 and x 425 the left edge comes to 60 - 100 = -40,
        // becomes 0, and the right edge goes to 425, not 385.
        r.left = c.L(a.left - 20 * x / 85);
        r.right = c.R(r.left + x);
        r.bottom = c.B(b.bottom + 5 * y / 54);
        r.top = c.T(r.bottom - y);
        break;
    case 3:
        r.right = c.R(a.right + 20 * x / 85);
        r.left = c.L(r.right - x);
        r.top = c.T(a.top - 5 * y / 54);
        r.bottom = c.B(r.top + y);
        break;
    case 2:
        // Turned clockwise, the card's bottom edge faces left and its left edge faces up, so the 5
        // units apply to x and the 20 units to y.
        r.left = c.L(a.left - 5 * x / 54);
        r.right = c.R(r.left + x);
        r.top = c.T(a.top - 20 * y / 85);
        r.bottom = c.B(r.top + y);
        break;
    default:
        r.right = c.R(b.right + 5 * x / 54);
        r.left = c.L(r.right - x);
        r.bottom = c.B(b.bottom + 20 * y / 85);
        r.top = c.T(r.bottom - y);
        break;
    }
    // Compared along the card's long side only: each end may lie at most half a card length from
    // the end of the text region.
    const bool agrees = (code == 1 || code == 3)
                            ? std::abs(r.left - region.left) <= x / 2 && std::abs(r.right - region.right) <= x / 2
                            : std::abs(r.top - region.top) <= y / 2 && std::abs(r.bottom - region.bottom) <= y / 2;
    if (agrees) {
        backRect = r;
        backDirect = code;
        return;
    }
    // The projection contradicts the text region, so no side is reported and the region itself is
    // returned, grown by a tenth of the card size on each side.
    backDirect = 0;
    backRect.left = c.L(static_cast<int>(region.left - 0.1 * x));
    backRect.right = c.R(static_cast<int>(region.right + 0.1 * x));
    backRect.top = c.T(static_cast<int>(region.top - 0.1 * y));
    backRect.bottom = c.B(static_cast<int>(region.bottom + 0.1 * y));
}

// The card from its title: the title is 52 of the card's 85 units long, starts 25 units from the left edge and
// its top lies 15 units below the top edge. The side is read from the lines beside it or from a smaller line just
// before it.
void CAutoCrop::CardBackResizeRegion(tagRECT title, bool horText, int& backDirect, tagRECT& backRect)
{
    const tagRECT& t = title;
    const int w = Width(t);
    const int h = Height(t);
    int64_t sumCentre = 0;
    int nearby = 0;
    // Lines of 6 to 9 blocks within two title thicknesses decide the side. The five-block title
    // that FindCardBackRegion passes is kept out by its own count.
    for (const TextLineInfo& line : m_vecTextLine) {
        const size_t n = line.chars.size();
        if (n < 6 || n > 9)
            continue;
        const tagRECT& r = line.rect;
        const bool close =
            horText ? std::abs(CentreY(r) - CentreY(t)) <= 2 * h : std::abs(CentreX(r) - CentreX(t)) <= 2 * w;
        if (!close || Height(r) <= h / 2 || Width(r) <= w / 2)
            continue;
        sumCentre += horText ? CentreY(r) : CentreX(r);
        ++nearby;
    }
    int code;
    if (nearby > 0) {
        const int64_t mean = sumCentre / nearby;
        if (horText)
            code = mean < CentreY(t) ? 1 : 3;
        else
            code = mean > CentreX(t) ? 2 : 4;
    } else if (horText) {
        code = 3;
        for (const TextLineInfo& line : m_vecTextLine) {
            const tagRECT& r = line.rect;
            if (r.bottom > t.top)
                break;
            if (CentreX(r) >= t.left && CentreX(r) <= t.right && r.bottom >= t.top - h && line.chars.size() >= 4 &&
                Height(r) < h) {
                code = 1;
                break;
            }
        }
    } else {
        // For vertical text 2 is assumed, and a narrower line just left of the title turns it into
        // 4.
        code = 2;
        for (const TextLineInfo& line : m_vecTextLine) {
            const tagRECT& r = line.rect;
            if (r.right > t.left)
                break;
            if (CentreY(r) >= t.top && CentreY(r) <= t.bottom && r.right >= t.left - w && line.chars.size() >= 4 &&
                Width(r) < w) {
                code = 4;
                break;
            }
        }
    }

    const Clamp c{m_nImgWidth, m_nImgHeight};
    tagRECT r{};
    if (horText) {
        // A title 208 pixels long gives bw = 340 and bh = 216, so for code 1 the card starts 100
        // pixels left of the title and 60 above it.
        const int bw = w * 85 / 52;
        const int bh = bw * 54 / 85;
        if (code == 1) {
            r.left = c.L(t.left - 25 * bw / 85);
            r.right = c.R(r.left + bw);
            r.top = c.T(t.top - 15 * bh / 54);
            r.bottom = c.B(r.top + bh);
        } else {
            r.right = c.R(t.right + 25 * bw / 85);
            r.left = c.L(r.right - bw);
            r.bottom = c.B(t.bottom + 15 * bh / 54);
            r.top = c.T(r.bottom - bh);
        }
    } else {
        const int len = h * 85 / 52;
        const int s = len * 54 / 85;
        if (code == 2) {
            r.right = c.R(t.right + 15 * s / 54);
            r.left = c.L(r.right - s);
            // The 8 units are what remains of the long side past the title's end: 85 - 25 - 52.
            r.bottom = c.B(t.bottom + 8 * len / 85);
            r.top = c.T(r.bottom - len);
        } else {
            r.left = c.L(t.left - 15 * s / 54);
            r.right = c.R(r.left + s);
            r.top = c.T(t.top - 8 * len / 85);
            r.bottom = c.B(r.top + len);
        }
    }
    // Unlike the label overload, nothing is compared with the text region: a side from 1 to 4 is
    // set every time, so FindCardBackRegion then reports success.
    backRect = r;
    backDirect = code;
}
