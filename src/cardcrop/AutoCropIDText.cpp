/*
 * Works out, from the character blocks a layout analysis finds, which way the text on a card runs,
 * which blocks form usable text lines and how far the text is tilted. JudgeTextDirection_IDCard
 * runs the layout over the image and hands its lines to JudgeTextLines_IDCard, which does the
 * voting and filtering. The direction has to be settled before the sorting, joining and shape
 * tests, since they choose their axis by it. Results go to the caller's rects and horText and to
 * members such as m_vecTextLine and m_fAngle, which are reset first so that an early return leaves
 * no old lines or tilt behind.
 */
#include "cardcrop/AutoCrop.h"
#include "cardcrop/AutoCropRects.h"

#include "ipservice/AutoLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace autocrop;

namespace {

tagRECT Union(const tagRECT& a, const tagRECT& b)
{
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// Lines of fewer than four blocks pass only when their blocks look alike: drops a line whose blocks differ too
// much in height or width and in area.
bool RegularBlocks(const std::vector<tagRECT>& blocks)
{
    // Two blocks must pass both tests and three may fail one. Heights 20, 22 and 30 set a, because
    // 0.7 * 30 = 21 exceeds 20, yet the line still passes with 3 - 1 - 0 = 2 if its smallest area
    // is at least half its largest. The list must not be empty, since front() and back() are read;
    // the caller passes lines of two or more blocks.
    std::vector<int> heights, widths, areas;
    for (const tagRECT& b : blocks) {
        heights.push_back(Height(b));
        widths.push_back(Width(b));
        areas.push_back(Width(b) * Height(b));
    }
    std::sort(heights.begin(), heights.end());
    std::sort(widths.begin(), widths.end());
    std::sort(areas.begin(), areas.end());
    int a = 0;
    if (0.7 * heights.back() > heights.front())
        a = 1;
    else if (0.4 * widths.back() > widths.front())
        a = 1;
    const int b = 0.5 * areas.back() > areas.front() ? 1 : 0;
    return static_cast<int>(blocks.size()) - a - b >= 2;
}

} // namespace

void CAutoCrop::JudgeTextDirection_IDCard(CRawImage& image, std::vector<tagRECT>& rects, bool& horText, bool flag)
{
    (void)flag;
    m_vecTextLine.clear();
    rects.clear();
    m_fAngle = 0.0f;
    // The analysed rectangle is inset by one pixel, so an image needs at least three pixels each
    // way to leave any area. On this return horText keeps the caller's value.
    if (image.IsEmpty() || image.m_nWidth - 1 <= 1 || image.m_nHeight - 1 <= 1)
        return;
    libIPLayout::CAutoLayout layout;
    layout.SetLayoutAtttib(true, true);
    layout.Analyze(image, tagRECT{1, 1, image.m_nWidth - 1, image.m_nHeight - 1}, 300);
    JudgeTextLines_IDCard(image, layout.m_vecLines, rects, horText);
}

// Keeps the lines of two or more blocks, decides the text direction from the longer ones, joins pieces of one line
// that the layout split, accepts the lines shaped like the direction, finds the citizen-number line and measures
// the text angle.
void CAutoCrop::JudgeTextLines_IDCard(CRawImage& image, const std::vector<TextLineInfo>& layout,
                                      std::vector<tagRECT>& rects, bool& horText)
{
    m_vecTextLine.clear();
    rects.clear();
    m_fAngle = 0.0f;

    std::vector<TextLineInfo> kept;
    int64_t sumHeight = 0;
    int64_t sumWidth = 0;
    for (const TextLineInfo& line : layout) {
        if (line.chars.size() < 2)
            continue;
        kept.push_back(line);
        sumHeight += Height(line.rect);
        sumWidth += Width(line.rect);
    }
    const int count = static_cast<int>(kept.size());
    m_nAvgLineHeight = count > 0 ? static_cast<int>(sumHeight / count) : 0;
    m_nAvgLineWidth = count > 0 ? static_cast<int>(sumWidth / count) : 0;
    // Three lines or fewer are too little evidence: rects stays empty and horText untouched,
    // though the averages above are already set.
    if (count <= 3)
        return;

    int vertical = 0;
    int horizontal = 0;
    for (const TextLineInfo& line : kept) {
        if (line.chars.size() < 4)
            continue;
        if (Height(line.rect) > Width(line.rect))
            ++vertical;
        else
            ++horizontal;
    }
    // A tie, including no line of four or more blocks at all, counts as horizontal.
    horText = horizontal >= vertical;

    std::stable_sort(kept.begin(), kept.end(), horText ? sort_text_top : sort_text_left);
    for (size_t i = 0; i < kept.size(); ++i) {
        const tagRECT ri = kept[i].rect;
        for (size_t j = i + 1; j < kept.size(); ++j) {
            const tagRECT& rj = kept[j].rect;
            bool merge;
            if (horText) {
                // Stopping here relies on the sort just done: lines further down the list are
                // taken to lie beyond this one as well.
                if (CentreY(rj) > ri.bottom)
                    break;
                // Pieces join when they overlap across the text and their facing ends are less
                // than 10 pixels apart, such as a right end at 200 and a left end at 207. Both
                // orders are tested because the sort does not tell which piece comes first along
                // the line.
                merge = rj.top < ri.bottom && (std::abs(ri.right - rj.left) < 10 || std::abs(ri.left - rj.right) < 10);
            } else {
                if (CentreX(rj) > ri.right)
                    break;
                merge = rj.left < ri.right && (std::abs(ri.bottom - rj.top) < 10 || std::abs(ri.top - rj.bottom) < 10);
            }
            if (merge) {
                kept[i].rect = Union(ri, rj);
                kept[i].chars.insert(kept[i].chars.end(), kept[j].chars.begin(), kept[j].chars.end());
            }
        }
    }

    for (const TextLineInfo& line : kept) {
        const int w = Width(line.rect);
        const int h = Height(line.rect);
        if (horText ? w < h : h < w)
            continue;
        if (line.chars.size() < 4 && !RegularBlocks(line.chars))
            continue;
        m_vecTextLine.push_back(line);
        rects.push_back(line.rect);
    }

    if (m_nCardType == 0)
        FindIDNumberLine(image, layout);
    if (!m_vecIDRects.empty()) {
        const tagRECT& id = m_vecIDRects[0];
        // The number line overrules the vote: 300 by 20 gives 15, well over 1.2, so horizontal.
        // The lines above were already filtered by the voted direction; from here the new value
        // affects the angle and what the caller receives.
        horText = static_cast<double>(Width(id)) / std::max(Height(id), 1) > 1.2;
    }

    std::vector<int> counts;
    std::vector<float> angles;
    for (const TextLineInfo& line : m_vecTextLine) {
        if (line.chars.size() < 6)
            continue;
        // CalTextAngle sorts its boxes in place, so it gets a copy and m_vecTextLine keeps its
        // block order.
        std::vector<tagRECT> boxes = line.chars;
        float angle = 0.0f;
        const int chain = CalTextAngle(boxes, horText, angle);
        // CalTextAngle measures a slope only for runs of five or more; a shorter run leaves the
        // angle at 0 and would pull the mean towards level.
        if (chain > 4) {
            counts.push_back(chain);
            angles.push_back(angle);
        }
    }
    m_fAngle = CalAngle(counts, angles);
}

// The 18-character line: the layout line whose character count is nearest 18.
void CAutoCrop::FindIDNumberLine(CRawImage& image, const std::vector<TextLineInfo>& layout)
{
    // The largest distance the range 10 to 22 allows is 8, so with 100 the first line in range
    // gets its try.
    int best = 100;
    for (const TextLineInfo& line : layout) {
        const int n = static_cast<int>(line.chars.size());
        if (n >= 10 && n <= 22 && std::abs(n - 18) <= best)
            TryIDNumberLine(image, line, best, true);
    }
}

bool CAutoCrop::IsValidNNC(const tagRECT& a, const tagRECT& b, bool horText)
{
    // Expects a to come before b along the text. Heights 20 and 24 give k = 5: the difference of 4
    // passes, the centres may be 5 apart and the gap must stay below 24. Overlapping boxes have a
    // negative gap and pass that test, while a box under 4 pixels high makes k zero and is
    // refused.
    if (horText) {
        const int k = std::min(Height(a), Height(b)) / 4;
        return std::abs(Height(a) - Height(b)) < k && std::abs(CentreY(b) - CentreY(a)) <= k &&
               b.left - a.right < static_cast<int>(1.2 * Height(a));
    }
    const int k = std::min(Width(a), Width(b)) / 4;
    return std::abs(Width(a) - Width(b)) < k && std::abs(CentreX(b) - CentreX(a)) <= k &&
           b.top - a.bottom < static_cast<int>(1.2 * Width(a));
}

// The slope of the longest run of boxes that continue one another, measured from its second to its last box.
int CAutoCrop::CalTextAngle(std::vector<tagRECT>& boxes, bool horText, float& angle)
{
    angle = 0.0f;
    if (boxes.empty())
        return 0;
    std::stable_sort(boxes.begin(), boxes.end(), horText ? sort_x : sort_y);
    size_t bestStart = 0;
    size_t bestLen = 0;
    size_t start = 0;
    // Cuts the sorted boxes into runs without overlap, each starting where the last one broke off.
    // Of equally long runs the first wins.
    while (start < boxes.size()) {
        size_t end = start + 1;
        while (end < boxes.size() && IsValidNNC(boxes[end - 1], boxes[end], horText))
            ++end;
        if (end - start > bestLen) {
            bestLen = end - start;
            bestStart = start;
        }
        start = end;
    }
    if (bestLen >= 5) {
        const tagRECT& s = boxes[bestStart + 1];
        const tagRECT& e = boxes[bestStart + bestLen - 1];
        // With y growing downwards, a positive angle means text that climbs to the right: centres
        // (100, 50) and (300, 40) give atan(10 / 200), about 0.05 radians. The vertical form is
        // positive for the same sense of turn, and max(..., 1) prevents a division by zero.
        if (horText)
            angle = static_cast<float>(
                std::atan(static_cast<double>(CentreY(s) - CentreY(e)) / std::max(CentreX(e) - CentreX(s), 1)));
        else
            angle = static_cast<float>(
                std::atan(static_cast<double>(CentreX(e) - CentreX(s)) / std::max(CentreY(e) - CentreY(s), 1)));
    }
    return static_cast<int>(bestLen);
}

float CAutoCrop::CalAngle(std::vector<int>& counts, std::vector<float>& angles)
{
    // Each run weighs the same whatever its length: angles 0.02 and 0.04 give 0.03.
    if (counts.empty() || angles.empty())
        return 0.0f;
    double sum = 0.0;
    for (float a : angles)
        sum += a;
    return static_cast<float>(sum / angles.size());
}
