// Character boxes of a line: removal of ruled-line fragments, merging of the pieces of one character, the limits
// re-estimated from the boxes, and the merges decided by recognition confidence.
#include "image/EraseRect.h"
#include "locate/LocateChar.h"
#include "locate/LocateCharBoxes.h"

#include <algorithm>
#include <cmath>
#include <numeric>

using namespace locatechar;
using libIDCardQuelby::QUELBYINDEX;

namespace {

// Ratio of a union, with the flat-union rule: a very flat union no higher than nMinHeight + 4 counts as
// nMinWHRatio.
int UnionRatio(const CLocateInfo& info, const tagRECT& u)
{
    const int r = Ratio(u);
    if (r > std::max(info.nMaxWHRatio, 200) && Height(u) <= info.nMinHeight + 4)
        return info.nMinWHRatio;
    return r;
}

// Too wide to be one character or to be cut.
bool TooWide(const CLocateInfo& info, int width)
{
    // For nMaxWidth 30 the bound is 120, for 40 it is 125, and from 63 on twice nMaxWidth takes
    // over.
    return width > std::max(std::min(4 * info.nMaxWidth, 125), 2 * info.nMaxWidth);
}

// Sum of the gaps between consecutive boxes a .. b.
int GapSum(const std::vector<tagRECT>& boxes, size_t a, size_t b)
{
    // For boxes that are not neighbours, the gaps around the boxes between them are included.
    int sum = 0;
    for (size_t k = a; k < b; ++k)
        sum += Gap(boxes[k], boxes[k + 1]);
    return sum;
}

// The three ways two pieces belong to one character: they overlap across by half the narrower one; they overlap
// over half the smaller area; or (bWidth) two narrow pieces make one box of a plausible width.
bool PiecesOfOne(const CLocateInfo& info, const tagRECT& a, const tagRECT& b)
{
    const int ov = HOverlap(a, b);
    const int narrow = std::min(Width(a), Width(b));
    // Widths 12 and 30 overlapping by 6 already count as one character.
    if (2 * ov >= narrow)
        return true;
    const int64_t area = std::min(int64_t{Width(a)} * Height(a), int64_t{Width(b)} * Height(b));
    if (ov > 0 && 2 * int64_t{ov} * VOverlap(a, b) >= area)
        return true;
    const int D = Width(Union(a, b));
    // Both width bounds are strict. This case accepts pieces that do not touch, so callers must
    // check the gap first.
    return info.bWidth && Width(a) < info.nMinWidth && Width(b) < info.nMinWidth && info.nMinWidth < D &&
           D < info.nMaxWidth;
}

// A field of at most one character merges across any gap.
void OpenSpacingForOneCharacter(CLocateInfo& info)
{
    // An nMaxElementNum of -1 means no upper count. The new limits stay in info for the later
    // steps; MergeCharVertical sets them again because ConfirmParams may have reduced nMaxSpace in
    // between.
    if (info.nMaxElementNum != -1 && info.nMaxElementNum < 2) {
        info.nMaxSpace = 1000;
        info.nMinSpace = -1;
    }
}

bool Aligned(const CRecogInfo& setting)
{
    // Recognition results are moved along with the boxes only while both lists have the same
    // length; otherwise they are left alone.
    return setting.vecResult.size() == setting.locateInfo.vecCharRect.size();
}

// Erases a box grown by one pixel on each side (the erasure includes its right column and bottom row).
void EraseGrown(CRawImage& image, const tagRECT& box)
{
    if (image.m_lpBits.empty())
        return;
    tagRECT r;
    r.left = std::max(box.left - 1, 0);
    r.top = std::max(box.top - 1, 0);
    // The right and bottom edges of a box lie one past its last pixel, so taking them unchanged
    // already adds the one-pixel margin there.
    r.right = std::min(box.right, image.m_nWidth - 1);
    r.bottom = std::min(box.bottom, image.m_nHeight - 1);
    // Clamping leaves nothing of a box that lies outside the image.
    if (r.right < r.left || r.bottom < r.top)
        return;
    CEraseRect eraser(&image);
    eraser.SetRect(r);
    eraser.SetColor(0);
    eraser.EraseInner();
}

} // namespace

int CLocateChar::mid(int a, int b, int c)
{
    // The median of three: for 3, 9, 5 it is max(3, min(9, 5)) = 5.
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

// The union takes place a and box b is removed, so boxes after b move down by one and callers must
// adjust their indices. An invalid or reversed pair returns 0 and changes nothing. Recognition
// results are not touched.
int CLocateChar::MergeChar(CLocateInfo& info, int a, int b)
{
    std::vector<tagRECT>& boxes = info.vecCharRect;
    if (a < 0 || b <= a || b >= static_cast<int>(boxes.size()))
        return 0;
    boxes[static_cast<size_t>(a)] = Union(boxes[static_cast<size_t>(a)], boxes[static_cast<size_t>(b)]);
    boxes.erase(boxes.begin() + b);
    return 1;
}

// Runs the whole clean-up of a line in a fixed order; each step works on the boxes and limits left
// by the one before. Returns 0 when the line is given up, 1 otherwise.
int CLocateChar::MergeAndSpliteChar(CRawImage& image, CRecogInfo& setting)
{
    CLocateInfo& info = setting.locateInfo;
    auto n = [&] { return static_cast<int>(info.vecCharRect.size()); };
    // Gives up on far too few boxes: with a minimum of 40, 18 boxes are under half and 22 short.
    // The list is left as it is.
    if (n() < 1 || (n() < info.nMinElementNum / 2 && info.nMinElementNum - n() > 15))
        return 0;
    if (info.bRemoveLineNoise)
        RemoveLineNoise(setting);
    MergeConfirmChar(info);
    // Still more than 20 boxes over the maximum after merging suggests noise, so the removal runs
    // here even without bRemoveLineNoise.
    if (info.nMaxElementNum != -1 && n() > info.nMaxElementNum + 20)
        RemoveLineNoise(setting);
    // Estimated after the first merge, so that pieces already joined do not pull the sizes down,
    // and before MergeCharVertical, which uses the new limits.
    if (setting.bConfirmParams)
        ConfirmParams(info);
    MergeCharVertical(info);
    int limit = 70;
    if (info.nMaxElementNum != -1) {
        // A maximum of 30 gives 60, so the limit stays 70; a maximum of 40 raises it to 80.
        // Reaching the limit discards the line.
        const int wide = std::max(2 * info.nMaxElementNum, info.nMaxElementNum + 20);
        if (wide >= 70)
            limit = wide;
    }
    if (n() < 1 || n() >= limit) {
        info.vecCharRect.clear();
        return 0;
    }
    SplitAllWideChar(image, info);
    // This also sorts the boxes, which the next step needs because it treats a run of consecutive
    // list entries as one span.
    MergeCharUpDown(info);
    ConfirmMergeResult(image, setting);
    // Smoothing comes last because it shifts tops and bottoms, on which the height and ratio tests
    // above depend. It keeps the number and order of boxes, so the engine entries still match.
    SmoonthBlock(info);
    return 1;
}

// Clusters the boxes, drops whole groups that look like a ruled line or a crowd of specks, wipes
// them from secondImage, and sorts the rest. It returns 1 even if nothing was removed.
int CLocateChar::RemoveLineNoise(CRecogInfo& setting)
{
    CLocateInfo& info = setting.locateInfo;
    std::vector<tagRECT>& boxes = info.vecCharRect;
    const bool aligned = Aligned(setting);
    std::vector<std::vector<int>> groups;
    ClusterChar(info, 2, groups);

    bool removed = false;
    bool haveLine = false;
    int lineTop = 0, lineBottom = 0;
    std::vector<char> gone(boxes.size(), 0);
    // A single group is never dropped, since that would empty the line.
    if (groups.size() > 1) {
        // Twice the maximum count, capped at 60: 20 gives 40, 45 gives 60.
        const int many = 2 * info.nMaxElementNum < 59 ? 2 * info.nMaxElementNum : std::min(2 * info.nMaxElementNum, 60);
        for (const std::vector<int>& g : groups) {
            int64_t sumH = 0, sumW = 0, sumT = 0, sumB = 0;
            for (int i : g) {
                const tagRECT& b = boxes[static_cast<size_t>(i)];
                sumH += Height(b);
                sumW += Width(b);
                sumT += b.top;
                sumB += b.bottom;
            }
            const auto count = static_cast<int64_t>(g.size());
            const double meanH = static_cast<double>(sumH) / count;
            const double meanW = static_cast<double>(sumW) / count;
            // Flat boxes count as a line when there are at least five, or when fewer are wider on
            // average than a character may be.
            const bool ruled = meanH < 6 && (count >= 5 || meanW > info.nMaxWidth);
            const bool crowd = meanH >= 6 && info.nMaxElementNum != -1 && count > many;
            if (!ruled && !crowd)
                continue;
            for (int i : g) {
                EraseGrown(setting.secondImage, boxes[static_cast<size_t>(i)]);
                // Only marked here, because the groups hold indices into the unchanged list.
                gone[static_cast<size_t>(i)] = 1;
            }
            removed = true;
            haveLine = true;
            // If several groups are dropped, the last one's mean edges are remembered.
            lineTop = static_cast<int>(sumT / count);
            lineBottom = static_cast<int>(sumB / count);
        }
    }
    if (removed) {
        // Rebuild from the remaining groups in order, then drop boxes hugging the remembered line.
        std::vector<tagRECT> kept;
        std::vector<OCR_RESULT> keptResults;
        for (const std::vector<int>& g : groups)
            for (int i : g) {
                if (gone[static_cast<size_t>(i)])
                    continue;
                kept.push_back(boxes[static_cast<size_t>(i)]);
                if (aligned)
                    keptResults.push_back(setting.vecResult[static_cast<size_t>(i)]);
            }
        boxes = std::move(kept);
        if (aligned)
            setting.vecResult = std::move(keptResults);
        if (haveLine)
            for (size_t i = 0; i < boxes.size();) {
                const int db = std::abs(boxes[i].bottom - lineBottom);
                const int dt = std::abs(boxes[i].top - lineTop);
                // Both edges must be 1 to 5 pixels off: for a line at 40 .. 44, a box at 42 .. 47
                // goes and one at 42 .. 50 stays.
                if (db >= 1 && db <= 5 && dt >= 1 && dt <= 5) {
                    EraseGrown(setting.secondImage, boxes[i]);
                    // Must come before the box is erased, since it is passed the box count from
                    // before the removal.
                    EraseAligned(setting.vecResult, boxes.size(), i);
                    boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(i));
                } else {
                    ++i;
                }
            }
    }
    // Left, then right; aligned results the same way.
    std::vector<size_t> order(boxes.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Sorting indices instead of boxes lets one permutation serve both lists; equal boxes keep
    // their order.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return CImageTool::CompareCcInfo(boxes[a], boxes[b]); });
    std::vector<tagRECT> sorted;
    std::vector<OCR_RESULT> sortedResults;
    const bool alignedNow = Aligned(setting);
    for (size_t i : order) {
        sorted.push_back(boxes[i]);
        if (alignedNow)
            sortedResults.push_back(setting.vecResult[i]);
    }
    boxes = std::move(sorted);
    if (alignedNow)
        setting.vecResult = std::move(sortedResults);
    return 1;
}

// Joins pieces lying side by side at about the same height, testing each box against the later
// ones until a full pass merges nothing. Empty and far too wide boxes are dropped on the way. With
// fewer than two boxes nothing is changed.
void CLocateChar::MergeConfirmChar(CLocateInfo& info)
{
    std::vector<tagRECT>& boxes = info.vecCharRect;
    if (boxes.size() < 2)
        return;
    OpenSpacingForOneCharacter(info);
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t g = 0; g < boxes.size();) {
            const tagRECT& bg = boxes[g];
            if (Width(bg) == 0 || Height(bg) == 0 || TooWide(info, Width(bg))) {
                // The next box slides into place g, so g is not advanced.
                boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(g));
                continue;
            }
            bool again = false;
            for (size_t i = g + 1; i < boxes.size(); ++i) {
                const tagRECT& a = boxes[g];
                const tagRECT& b = boxes[i];
                const tagRECT u = Union(a, b);
                const int r = UnionRatio(info, u);
                if (r < info.nMinWHRatio || r > info.nMaxWHRatio || Width(u) > info.nMaxWidth)
                    continue;
                // The union may not be taller than the taller piece unless it stays within
                // nMinHeight: heights 30 and 28 giving 33 are refused when nMinHeight is 20.
                // Stacked pieces are left to MergeCharVertical.
                if (Height(u) > std::max({Height(a), Height(b), info.nMinHeight}))
                    continue;
                if (GapSum(boxes, g, i) > info.nMaxSpace)
                    continue;
                if (PiecesOfOne(info, a, b)) {
                    MergeChar(info, static_cast<int>(g), static_cast<int>(i));
                    // The grown box stays at g and is compared again from its next neighbour, as
                    // it may now reach pieces it missed before.
                    merged = again = true;
                    break;
                }
            }
            if (!again)
                ++g;
        }
    }
}

// Like MergeConfirmChar, but the union may grow up to nMaxHeight, so stacked parts can join too.
// Every change removes a box, so the repetition ends.
void CLocateChar::MergeCharVertical(CLocateInfo& info)
{
    std::vector<tagRECT>& boxes = info.vecCharRect;
    if (boxes.size() < 2)
        return;
    OpenSpacingForOneCharacter(info);
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t e = 0; e < boxes.size(); ++e) {
            for (size_t i = e + 1; i < boxes.size(); ++i) {
                // Copies, because the list is changed below while a and b are in use.
                const tagRECT a = boxes[e];
                const tagRECT b = boxes[i];
                const tagRECT u = Union(a, b);
                const int r = UnionRatio(info, u);
                // A box lying inside another is merged without any check of size, ratio or gap.
                bool merge = Inside(a, b) || Inside(b, a);
                if (!merge && r >= info.nMinWHRatio && r <= info.nMaxWHRatio && Width(u) <= info.nMaxWidth &&
                    Height(u) <= info.nMaxHeight && GapSum(boxes, e, i) <= info.nMaxSpace) {
                    merge = PiecesOfOne(info, a, b);
                } else if (!merge && HOverlap(a, b) >= std::min(Width(a), Width(b)) && Height(u) > info.nMaxHeight) {
                    // One box above the other, too tall together: drop the stray piece.
                    if (Height(a) >= Height(b) || Height(a) >= info.nMinHeight) {
                        // The second box goes only if it is narrower than the first and under
                        // nMinWidth; otherwise both stay as they are.
                        if (Width(b) < Width(a) && Width(b) < info.nMinWidth) {
                            boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(i));
                            changed = true;
                            // The loop's increment then lands on the box that moved into this
                            // place.
                            --i;
                        }
                    } else {
                        boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(e));
                        changed = true;
                        i = e; // box e is a new box now
                        if (e >= boxes.size())
                            break;
                    }
                    continue;
                }
                if (merge) {
                    MergeChar(info, static_cast<int>(e), static_cast<int>(i));
                    changed = true;
                    i = e; // look at the grown box again
                }
            }
        }
    }
}

// Derives the limits from the boxes present. With fewer than two boxes it returns 0 and leaves
// them alone.
int CLocateChar::ConfirmParams(CLocateInfo& info)
{
    const std::vector<tagRECT>& boxes = info.vecCharRect;
    if (boxes.size() < 2)
        return 0;
    int Hm = 0, Wm = 0;
    int64_t sumH = 0;
    for (const tagRECT& b : boxes) {
        sumH += Height(b);
        const int r = Ratio(b);
        // Only boxes of plausible shape set the largest height and width, so a flat line or a thin
        // stroke cannot stretch the limits.
        if (r >= info.nMinWHRatio && r <= info.nMaxWHRatio) {
            Hm = std::max(Hm, Height(b));
            Wm = std::max(Wm, Width(b));
        }
    }
    int minGap = info.nMaxSpace, maxGap = 0, counted = 0;
    int64_t sumGap = 0;
    bool anyGap = false;
    if (info.bSpace)
        for (size_t k = 2; k + 1 < boxes.size(); ++k) {
            const int gap = boxes[k].left - boxes[k - 1].right;
            // An overlap does not lower the smallest gap, though it takes part in the largest.
            if (gap >= 0)
                minGap = std::min(minGap, gap);
            maxGap = anyGap ? std::max(maxGap, gap) : gap;
            anyGap = true;
            if (gap >= info.nMinSpace && gap <= info.nMaxSpace) {
                sumGap += gap;
                ++counted;
            }
        }
    if (info.bHeight)
        info.nMinHeight = std::max(info.nMinHeight, static_cast<int>(sumH / static_cast<int64_t>(boxes.size())) / 2);
    if (info.bSpace && counted > 0) {
        const int mean = static_cast<int>(sumGap / counted);
        // Three times the mean gap, unless the largest gap or the old limit is smaller. With
        // smallest 2, mean 4, largest 20 and old limit 15 the result is 12. If that is no more
        // than two above the smallest gap, smallest + 3 is used, which may exceed the old limit.
        const int l = std::min((3 * mean < maxGap && mean > 0) ? 3 * mean : maxGap, info.nMaxSpace);
        info.nMaxSpace = minGap + 2 < l ? l : minGap + 3;
    }
    if (Hm > 0 && Wm > 0) {
        // For height 40, width 30 and ratio limit 120 the width limit is min(60, 48) = 48 and the
        // height limit max(44, 45) = 45. Without a plausible box both keep their values.
        info.nMaxWidth = std::min(2 * Wm, Hm * info.nMaxWHRatio / 100);
        info.nMaxHeight = std::max(static_cast<int>(std::floor(1.1 * Hm)), Hm + 5);
    }
    return 1;
}

// Joins stacked parts that are neighbours after sorting, such as a dot above a stroke.
void CLocateChar::MergeCharUpDown(CLocateInfo& info)
{
    std::vector<tagRECT>& boxes = info.vecCharRect;
    std::stable_sort(boxes.begin(), boxes.end(), CImageTool::CompareCcInfo);
    for (size_t k = 0; k + 1 < boxes.size();) {
        const tagRECT& a = boxes[k];
        const tagRECT& b = boxes[k + 1];
        const tagRECT u = Union(a, b);
        const int ov = HOverlap(a, b);
        // More than 85 percent of the narrower box must overlap: for a width of 20 that takes 18
        // pixels.
        if (ov > 0 && ov > 0.85 * std::min(Width(a), Width(b)) && Height(u) < info.nMaxHeight &&
            Width(u) <= info.nMaxWidth) {
            // The union is stored in the second place and the first is erased, so it ends up at k
            // and is tested against the next box.
            boxes[k + 1] = u;
            boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(k));
        } else {
            ++k;
        }
    }
}

void CLocateChar::SmoonthBlock(CLocateInfo& info)
{
    if (info.nSmooth == 1)
        FilterMedian(info);
    else if (info.nSmooth == 2)
        FilterLinearFitting(info);
}

void CLocateChar::FilterMedian(CLocateInfo& info)
{
    std::vector<tagRECT>& boxes = info.vecCharRect;
    if (boxes.size() < 3)
        return;
    // Only trims: a top sticking out above the median of its neighbours is lowered, a bottom
    // hanging below is raised. For tops 10, 4, 11 the middle one becomes 10, while 15 would stay.
    // The left neighbour is already filtered; the first and last box are left alone.
    for (size_t i = 1; i + 1 < boxes.size(); ++i) {
        tagRECT& b = boxes[i];
        b.top = std::max(b.top, mid(boxes[i - 1].top, b.top, boxes[i + 1].top));
        b.bottom = std::min(b.bottom, mid(boxes[i - 1].bottom, b.bottom, boxes[i + 1].bottom));
    }
}

// Fits a line through boxes of typical height and lowers the tops that rise above it. If no usable
// line results, the boxes stay unchanged.
void CLocateChar::FilterLinearFitting(CLocateInfo& info)
{
    std::vector<tagRECT>& boxes = info.vecCharRect;
    if (boxes.size() < 3)
        return;
    int64_t sum = 0;
    int count = 0;
    for (const tagRECT& b : boxes)
        if (Height(b) > 20) {
            sum += Height(b);
            ++count;
        }
    if (count == 0)
        return;
    const int c = static_cast<int>(sum / count);
    // A fifth of the mean height, at most 8: a mean of 30 allows 24 to 36.
    const int tol = c > 39 ? 8 : c / 5;
    std::vector<tagRECT> fit;
    for (const tagRECT& b : boxes)
        if (Height(b) >= c - tol && Height(b) <= c + tol)
            fit.push_back(b);
    float isFunctionOfX = 0, intercept = 0, slope = 0;
    // A line needs three boxes here, and it must be expressible as y from x because it is
    // evaluated at box centres below.
    if (fit.size() < 3 || makeLine(fit, 0, isFunctionOfX, intercept, slope) == 0 || isFunctionOfX == 0)
        return;
    for (tagRECT& b : boxes) {
        const float x = static_cast<float>((b.left + b.right) / 2);
        // Applies also to boxes left out of the fit. A top at 8 under a line value of 12 becomes
        // 12, one at 15 stays; bottoms are not changed.
        b.top = std::max(b.top, static_cast<int32_t>(intercept + slope * x));
    }
}
