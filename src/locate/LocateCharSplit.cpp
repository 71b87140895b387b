// Character boxes of a line: boxes too wide or too high for one character are cut at their thinnest column or
// row, or removed.
#include "locate/LocateChar.h"
#include "locate/LocateCharBoxes.h"

#include <algorithm>
#include <climits>

using namespace locatechar;

namespace {

// Trims a part to its ink, keeping one empty row and column of margin on each side (within the image).
void TrimToInk(CImageTool& tool, CRawImage& image, tagRECT& part)
{
    const int w = Width(part), h = Height(part);
    if (w <= 0 || h <= 0)
        return;
    // A row without ink has nCount 0. The nStart and nEnd of the other rows are used below as
    // image columns, without adding part.left, while the row index is an offset from part.top.
    std::vector<KV_PROJINFO> rows(static_cast<size_t>(h));
    if (tool.HGetProjInfo(image, rows.data(), part) == 0)
        return;
    int first = -1, last = -1, left = INT_MAX, right = INT_MIN;
    for (int y = 0; y < h; ++y) {
        const KV_PROJINFO& p = rows[static_cast<size_t>(y)];
        if (p.nCount == 0)
            continue;
        if (first < 0)
            first = y;
        last = y;
        left = std::min(left, p.nStart);
        right = std::max(right, p.nEnd);
    }
    if (first < 0)
        return; // no ink: the part stays as cut
    part.left = std::max(left - 1, 0);
    part.right = std::min(right + 1, image.m_nWidth);
    // The old top has to be saved because both new edges are computed from it. With top 40 and ink
    // in rows 3 to 10, the part becomes 42 to 52: one empty row above row 43, and one below row 50
    // since bottom is exclusive.
    const int top = part.top;
    part.top = std::max(top + first - 1, 0);
    part.bottom = std::min(top + last + 2, image.m_nHeight);
}

// Column projection of a box clipped to the image; empty when the box is empty or the image is not 1-bit.
std::vector<KV_PROJINFO> Columns(CImageTool& tool, CRawImage& image, tagRECT& box)
{
    std::vector<KV_PROJINFO> cols;
    if (image.m_nBitCount != 1 || image.m_lpBits.empty())
        return cols;
    // The caller's box is clipped in place, so that entry 0 of the result belongs to box.left and
    // a cut found in the columns can be added to it directly.
    box.right = std::min(box.right, image.m_nWidth);
    box.bottom = std::min(box.bottom, image.m_nHeight);
    box.left = std::max(box.left, 0);
    box.top = std::max(box.top, 0);
    if (Width(box) <= 0 || Height(box) <= 0)
        return cols;
    cols.resize(static_cast<size_t>(Width(box)));
    tool.VGetProjInfo(image.Rows(), image.m_nWidth, image.m_nHeight, cols.data(), box);
    return cols;
}

} // namespace

// Walks the boxes by index, since they are removed and split on the way. After a removal or a
// split k stays, so the next box, or the first part of the split one, is examined at the same
// place.
void CLocateChar::SplitAllWideChar(CRawImage& image, CLocateInfo& info)
{
    std::vector<tagRECT>& boxes = info.vecCharRect;
    // The limit is four times nMaxWidth but at most 125, and never below twice nMaxWidth: 20 gives
    // 80, 50 gives 125 and 70 gives 140. Anything wider is removed rather than cut.
    auto tooWide = [&](int w) { return w > std::max(std::min(4 * info.nMaxWidth, 125), 2 * info.nMaxWidth); };
    for (bool again = true; again;) {
        again = false;
        for (size_t k = 0; k < boxes.size();) {
            const tagRECT b = boxes[k];
            const int w = Width(b), h = Height(b);
            // For a narrow or low box the measured ratio is replaced by nMinWHRatio, so its own
            // shape does not decide whether it is cut.
            const int ratio = (w < info.nMinWidth || h <= info.nMinHeight + 9) ? info.nMinWHRatio : Ratio(b);
            auto remove = [&] { boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(k)); };
            const int index = static_cast<int>(k);
            // With bSplit set, a box that is kept does not have its height checked against
            // nMaxHeight, and one pass over the list is enough because nothing here sets again.
            if (info.bSplit) {
                if (w <= info.nMaxWidth &&
                    (ratio <= std::min(info.nMaxWHRatio, info.nSplitWHRatio) || w < 2 * info.nMinWidth)) {
                    ++k;
                } else if (tooWide(w) || h < info.nMinHeight) {
                    remove();
                } else if (SplitCcWPossbile(image, boxes, index) == 0) {
                    ++k;
                }
                continue;
            }
            if ((w <= info.nMaxWidth && ratio <= info.nMaxWHRatio) || w < 2 * info.nMinWidth) {
                if (h > info.nMaxHeight) {
                    // With nMaxHeight 40, a box 56 or more high is removed, while one of 41 to 55
                    // is cut in two. If no cut is found it stays in the list at its full height.
                    if (h >= 1.4 * info.nMaxHeight || h < info.nMinWidth) {
                        remove();
                        again = true;
                        continue;
                    }
                    if (SplitCcH(image, boxes, index) == 1) {
                        again = true;
                        continue;
                    }
                }
                ++k;
            } else if (tooWide(w) || h < info.nMinHeight) {
                remove();
            } else if (SplitCcW(image, boxes, index) == 0) {
                ++k;
            }
        }
    }
}

// Looks for the row whose ink spans the fewest columns and cuts the box there. Returns 0 and
// leaves the list alone when there is no such row well inside the box.
int CLocateChar::SplitCcH(CRawImage& image, std::vector<tagRECT>& boxes, int index)
{
    if (index < 0 || index >= static_cast<int>(boxes.size()))
        return 0;
    const tagRECT b = boxes[static_cast<size_t>(index)];
    const int h = Height(b);
    if (h <= 0 || Width(b) <= 0)
        return 0;
    std::vector<KV_PROJINFO> rows(static_cast<size_t>(h));
    if (m_imageTool.HGetProjInfo(image, rows.data(), b) == 0)
        return 0;
    // Only the middle three quarters are searched: for h 40, rows 5 to 35. A best row on either
    // limit is refused below, so a cut lies strictly between them.
    const int lo = static_cast<int>(h * 0.125), hi = static_cast<int>(h * 0.875);
    int best = -1, bestExtent = INT_MAX;
    for (int y = lo; y <= hi && y < h; ++y) {
        const int extent = rows[static_cast<size_t>(y)].nEnd - rows[static_cast<size_t>(y)].nStart;
        // Among equal rows the lowest one wins, because an equal extent also replaces the best.
        if (extent <= bestExtent) {
            bestExtent = extent;
            best = y;
        }
    }
    if (best <= lo || best >= hi)
        return 0;
    tagRECT upper = b, lower = b;
    // Bottom is exclusive, so the cut row itself goes to the lower part. Neither part is trimmed,
    // unlike in SplitCcW.
    upper.bottom = b.top + best;
    lower.top = b.top + best;
    boxes[static_cast<size_t>(index)] = upper;
    boxes.insert(boxes.begin() + index + 1, lower);
    return 1;
}

int CLocateChar::SplitCcW(CRawImage& image, std::vector<tagRECT>& boxes, int index)
{
    if (index < 0 || index >= static_cast<int>(boxes.size()))
        return 0;
    tagRECT b = boxes[static_cast<size_t>(index)];
    const std::vector<KV_PROJINFO> cols = Columns(m_imageTool, image, b);
    const int w = static_cast<int>(cols.size());
    if (w < 2)
        return 0;
    // The cut is searched in the middle three sevenths: for a width of 35, columns 10 to 25. This
    // keeps a thin stroke at the side of a character from being taken as the gap.
    const int lo = w * 2 / 7, hi = w * 5 / 7;
    int runStart = -1, runEnd = -1, bestExtent = INT_MAX, bestCount = INT_MAX;
    for (int x = lo; x <= hi && x < w; ++x) {
        const KV_PROJINFO& c = cols[static_cast<size_t>(x)];
        const int extent = c.nEnd - c.nStart;
        // The vertical extent of the ink decides first, and the pixel count only breaks ties.
        if (extent < bestExtent || (extent == bestExtent && c.nCount < bestCount)) {
            bestExtent = extent;
            bestCount = c.nCount;
            runStart = runEnd = x;
        } else if (extent == bestExtent && c.nCount == bestCount && c.nCount > 0) {
            // Inked columns that equal the best move the run's end, so the cut falls in the
            // middle: 12 to 15 gives 14. With nCount 0 the run is not extended and the first such
            // column is cut.
            runEnd = x;
        }
    }
    if (runStart < 0)
        return 0;
    const int cut = b.left + (runStart + runEnd + 1) / 2;
    tagRECT left = b, right = b;
    left.right = cut + 1; // the left part ends at the cut column
    right.left = cut + 1;
    // A cut at the last column would leave nothing on the right, so that part gets the last column
    // alone. A box of two columns cut at column 1 thus gives one column to each part.
    if (right.left >= b.right) {
        right.left = b.right - 1;
        left.right = b.right - 1;
    }
    if (Width(left) <= 0 || Width(right) <= 0)
        return 0;
    // The margin added by the trim is limited by the image and not by the cut, so the two parts
    // may overlap slightly.
    TrimToInk(m_imageTool, image, left);
    TrimToInk(m_imageTool, image, right);
    boxes[static_cast<size_t>(index)] = left;
    boxes.insert(boxes.begin() + index + 1, right);
    return 1;
}

// Cuts a box at all its likely gaps at once, unlike SplitCcW, which makes one cut. The parts
// replace the box at the same index, which keeps the order of the list.
int CLocateChar::SplitCcWPossbile(CRawImage& image, std::vector<tagRECT>& boxes, int index)
{
    if (index < 0 || index >= static_cast<int>(boxes.size()))
        return 0;
    tagRECT b = boxes[static_cast<size_t>(index)];
    const std::vector<KV_PROJINFO> cols = Columns(m_imageTool, image, b);
    const int w = static_cast<int>(cols.size());
    // For a width of 18 this is columns 4 to 14. Since hi stays below w, the loops need no further
    // bound check, and the test for w below 9 also covers an empty projection.
    const int lo = w * 2 / 9, hi = w * 7 / 9;
    if (w < 9 || hi <= lo)
        return 0;
    int minCount = INT_MAX, minExtent = INT_MAX;
    for (int x = lo; x <= hi; ++x) {
        minCount = std::min(minCount, cols[static_cast<size_t>(x)].nCount);
        minExtent = std::min(minExtent, cols[static_cast<size_t>(x)].nEnd - cols[static_cast<size_t>(x)].nStart);
    }
    std::vector<int> fewest, thinnest;
    for (int x = lo; x <= hi; ++x) {
        if (cols[static_cast<size_t>(x)].nCount == minCount)
            fewest.push_back(x);
        if (cols[static_cast<size_t>(x)].nEnd - cols[static_cast<size_t>(x)].nStart == minExtent)
            thinnest.push_back(x);
    }
    std::vector<int> cuts;
    int last = 0;
    size_t f = 0;
    // Merges the two ascending lists into one, dropping a column that is not at least two past the
    // last cut or the left edge. Fewest {4, 5, 9} and thinnest {6, 9} give the cuts 4, 6 and 9.
    for (int t : thinnest) {
        for (; f < fewest.size() && fewest[f] < t; ++f)
            if (fewest[f] > last + 1) {
                cuts.push_back(fewest[f]);
                last = fewest[f];
            }
        if (t > last + 1) {
            cuts.push_back(t);
            last = t;
        }
    }
    if (cuts.empty())
        return 0;
    std::vector<tagRECT> parts;
    // The parts touch without gap or overlap: a box from 100 to 118 with cuts 4, 6 and 9 becomes
    // 100-104, 104-106, 106-109 and 109-118.
    int from = b.left;
    for (int c : cuts) {
        tagRECT p = b;
        p.left = from;
        p.right = b.left + c;
        parts.push_back(p);
        from = b.left + c;
    }
    tagRECT p = b;
    p.left = from;
    parts.push_back(p);
    boxes.erase(boxes.begin() + index);
    boxes.insert(boxes.begin() + index, parts.begin(), parts.end());
    return 1;
}
