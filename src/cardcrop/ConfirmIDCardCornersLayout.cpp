// CConfirmIDCardCorners: text-layout checks, the reading direction of a rectified card and light-on-dark text.
#include "cardcrop/ConfirmIDCardCorners.h"

#include "cardcrop/IPRotateImage.h"
#include "ipservice/AutoLayout.h"

#include <algorithm>
#include <cstdlib>

using libIPLayout::CAutoLayout;
using libIPLayout::TextLineInfo;

// Layout analysis of a 1-bit image inside the region, or inside the image less its outermost pixels.
bool CConfirmIDCardCorners::fullImage(CRawImage& bin, CAutoLayout& layout, tagRECT region, bool useRegion)
{
    // The layout step works on 1-bit input alone, so a grey or colour image is refused before the
    // layout object is touched.
    if (bin.m_nBitCount != 1)
        return false;
    if (useRegion && (region.left >= region.right || region.top >= region.bottom))
        return false;
    layout.SetLayoutAtttib(true, true);
    if (!useRegion) {
        // The one-pixel margin needs an image at least 3 pixels wide and high: a width of 2 gives
        // left 1 and right 1, which the next test rejects as empty.
        region = {1, 1, bin.m_nWidth - 1, bin.m_nHeight - 1};
        if (region.left >= region.right || region.top >= region.bottom)
            return false;
    }
    layout.Analyze(bin, region, 300);
    return true;
}

// 4 when more lines of three or more boxes run across than down, else 5; adds the mean line sizes to the members.
int CConfirmIDCardCorners::judgetCardHorOrVer(const CAutoLayout& layout, std::vector<TextLineInfo>& lines)
{
    lines.clear();
    int64_t sumW = 0, sumH = 0;
    int horizontal = 0, vertical = 0;
    for (const TextLineInfo& line : layout.m_vecLines) {
        if (line.chars.size() < 3)
            continue;
        const int w = line.rect.right - line.rect.left, h = line.rect.bottom - line.rect.top;
        sumW += w;
        sumH += h;
        // A line must be clearly wider than high to count as running across: 110 x 100 fails,
        // since 110 is not above 120, and counts as vertical.
        if (w > 1.2 * h)
            ++horizontal;
        else
            ++vertical;
        lines.push_back(line);
    }
    // The floor of 1 keeps the two divisions below defined when the layout found no lines.
    const int64_t all = std::max<int64_t>(1, static_cast<int64_t>(layout.m_vecLines.size()));
    m_nTextLineWidth += static_cast<int>(sumW / all);
    m_nTextLineHeight += static_cast<int>(sumH / all);
    // A tie gives 5, and so does a layout without a line of three boxes.
    return horizontal > vertical ? 4 : 5;
}

// A line of overlapping boxes, or of few boxes that do not share a row (column), looks broken.
bool CConfirmIDCardCorners::judgeBlockOverlap(TextLineInfo line, int orientation)
{
    // The line is passed by value, so the sort below leaves the caller's box order alone.
    std::vector<tagRECT>& boxes = line.chars;
    if (boxes.size() < 2)
        return false;
    if (orientation == 4)
        std::stable_sort(boxes.begin(), boxes.end(), CompareLeft);
    else if (orientation == 5)
        std::stable_sort(boxes.begin(), boxes.end(), CompareTop);
    const bool few = boxes.size() <= 3;
    // After the sort only neighbours need comparing, and at most the first three pairs are looked
    // at.
    for (size_t i = 0; i + 1 < boxes.size() && i < 3; ++i) {
        const tagRECT& a = boxes[i];
        const tagRECT& b = boxes[i + 1];
        if (orientation == 4) {
            // The step from one left edge to the next must reach the narrower width: boxes at
            // 0..20 and 15..35 step 15, less than 20, and mark the line as broken.
            if (b.left - a.left < std::min(a.right - a.left, b.right - b.left))
                return true;
            // d is the distance between the row centres. For boxes of equal height the test fires
            // once they are offset by more than half that height: rows 0..20 and 15..35 give d 15
            // against m 5, while 0..20 and 8..28 give 8 against 12 and pass.
            const int d = std::abs((a.top + a.bottom) - (b.top + b.bottom)) >> 1;
            const int m = std::min(std::abs(b.bottom - a.top), std::abs(a.bottom - b.top));
            if (d > m && few)
                return true;
        } else if (orientation == 5) {
            if (b.top - a.top < std::min(a.bottom - a.top, b.bottom - b.top))
                return true;
            const int d = std::abs((a.left + a.right) - (b.left + b.right)) >> 1;
            const int m = std::min(std::abs(b.right - a.left), std::abs(a.right - b.left));
            if (d > m && few)
                return true;
        }
    }
    return false;
}

// A lone line is kept even if it looks broken; with two or more, every broken one goes, which can
// leave the list empty.
void CConfirmIDCardCorners::deleteLine(std::vector<TextLineInfo>& lines, int orientation)
{
    if (lines.size() < 2)
        return;
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [orientation](const TextLineInfo& l) { return judgeBlockOverlap(l, orientation); }),
                lines.end());
}

// The orientation is counted before broken lines are removed, so the removal changes only the list
// handed back, not the direction.
int CConfirmIDCardCorners::confirmCardDirectBc(CRawImage& card, CAutoLayout& layout, std::vector<TextLineInfo>& lines)
{
    lines.clear();
    const int o = judgetCardHorOrVer(layout, lines);
    deleteLine(lines, o);
    return judgetCardDirectBc(card, o);
}

// Orientation 4 selects mode 2 of the direction judge and 5 selects mode 3; any other value comes
// back unchanged, and an empty card gives -1.
int CConfirmIDCardCorners::judgetCardDirectBc(CRawImage& card, int orientation)
{
    if (card.IsEmpty())
        return -1;
    CIPRotateImage judge;
    judge.SetLayModeJudge(m_pLayMode);
    if (orientation == 4)
        return judge.JudgeDirectBc(card, 2);
    if (orientation == 5)
        return judge.JudgeDirectBc(card, 3);
    return orientation;
}

int CConfirmIDCardCorners::VsBCNewDirectY(CRawImage card)
{
    CRawImage binary;
    if (card.m_nBitCount == 24) {
        card.TrueColorToGray(nullptr, 0);
        card.GrayToBinary(&binary, 6);
    } else if (card.m_nBitCount == 8) {
        card.GrayToBinary(&binary, 6);
    } else if (card.m_nBitCount == 1) {
        // The binary must be taken while the card is still 1-bit, because fullImage refuses other
        // depths; the card is then made grey for the direction judge.
        binary = card;
        card.BinToGray(nullptr);
    } else {
        return 0;
    }
    CAutoLayout layout;
    if (!fullImage(binary, layout, tagRECT{}, false))
        return 0;
    std::vector<TextLineInfo> lines;
    return confirmCardDirectBc(card, layout, lines);
}

namespace {

// Boxes of the lines with more than two boxes.
int64_t LineBoxes(const CAutoLayout& layout)
{
    // Lines of one or two boxes are left out, so scattered specks do not weigh as text: lines of
    // 2, 5 and 8 boxes count 13.
    int64_t n = 0;
    for (const TextLineInfo& l : layout.m_vecLines)
        if (l.chars.size() > 2)
            n += static_cast<int64_t>(l.chars.size());
    return n;
}

} // namespace

// Light-on-dark text: the image becomes its negative when the negative shows more text. The whole image is
// inverted, its last row and column included.
bool CConfirmIDCardCorners::IsBlackImageEx(CRawImage& image)
{
    if (image.m_nBitCount != 8 || image.IsEmpty())
        return false;
    CRawImage negative = image;
    negative.Invert(nullptr, {0, 0, image.m_nWidth, image.m_nHeight});
    CRawImage binImage, binNegative;
    image.GrayToBinary(&binImage, 6);
    negative.GrayToBinary(&binNegative, 6);
    CAutoLayout layoutImage, layoutNegative;
    if (!fullImage(binImage, layoutImage, tagRECT{}, false) ||
        !fullImage(binNegative, layoutNegative, tagRECT{}, false))
        return false;
    // The image is overwritten only here, so a false result leaves it as it came. Equal counts
    // keep the original.
    if (LineBoxes(layoutNegative) > LineBoxes(layoutImage)) {
        image = negative;
        return true;
    }
    return false;
}
