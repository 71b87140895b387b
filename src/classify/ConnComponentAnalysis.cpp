/*
 * Finds the connected groups of target pixels in 1-bit rows and appends a box and pixel count for
 * each to the caller's list. The entry points check the arguments and then choose one of two
 * algorithms, which do no checking of their own. Region merging works on horizontal runs and joins
 * diagonal contacts; seed growth works pixel by pixel and joins edge contacts only, so the two can
 * split the same picture differently. Both ask IsTargetElement which colour counts.
 */
#include "classify/ConnComponentAnalysis.h"

#include "image/BitRow.h"

#include <algorithm>
#include <deque>

int CConnComponentAnalysis::ConnComponentsAnalysis(unsigned char** rows, int width, int height,
                                                   std::vector<CConnBlock>& out)
{
    if (rows == nullptr || width < 1 || height < 1)
        return 0;
    // Checked up front because both algorithms read the rows without testing the pointers, and so
    // that a bad row leaves the list unchanged.
    for (int y = 0; y < height; ++y)
        if (rows[y] == nullptr)
            return 0;
    if (m_nMethod == 1)
        return AnalysisBaseSeedGrowth(rows, width, height, out);
    return AnalysisBaseRegionMerging(rows, width, height, out);
}

int CConnComponentAnalysis::ConnComponentsAnalysisEx(CRawImage& image, std::vector<CConnBlock>& out)
{
    if (image.IsEmpty() || image.m_nBitCount != 1)
        return 0;
    return ConnComponentsAnalysis(image.Rows(), image.m_nWidth, image.m_nHeight, out);
}

// Each run of target pixels takes the label found above it in the previous row, starts a new block
// when there is none, and merges the blocks when it touches several. A label is the block's index
// counted from the list's size on entry.
int CConnComponentAnalysis::AnalysisBaseRegionMerging(unsigned char** rows, int width, int height,
                                                      std::vector<CConnBlock>& out)
{
    // Blocks already in the list stay untouched: with 3 entries on entry, label 0 is out[3].
    const size_t base = out.size();
    std::vector<int> previous(static_cast<size_t>(width), -1);
    std::vector<int> current(static_cast<size_t>(width), -1);
    auto target = [&](const unsigned char* row, int x) { return IsTargetElement(bitrow::IsBlack(row, x) ? 1 : 0); };
    // Replaces label `from` by `to` in both label rows.
    auto relabel = [&](int from, int to) {
        // The previous row is relabelled because the rest of this run and later runs still read
        // it, the current row because its earlier runs are what the next row will see.
        for (int& l : previous)
            if (l == from)
                l = to;
        for (int& l : current)
            if (l == from)
                l = to;
    };
    for (int y = 0; y < height; ++y) {
        std::fill(current.begin(), current.end(), -1);
        const unsigned char* row = rows[y];
        int x = 0;
        while (x < width) {
            if (!target(row, x)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < width && target(row, x))
                ++x;
            const int end = x;
            int label = -1;
            if (y > 0) {
                // end is one past the run, so the window takes in both diagonal neighbours: a run
                // over columns 4 to 6 looks at columns 3 to 7 above, clamped to the image.
                for (int c = std::max(start - 1, 0); c <= std::min(end, width - 1); ++c) {
                    const int l = previous[static_cast<size_t>(c)];
                    if (l < 0 || l == label)
                        continue;
                    if (label < 0) {
                        label = l;
                        continue;
                    }
                    // The lower label survives. Nothing is appended in this loop, so the two
                    // references stay valid.
                    const int low = std::min(label, l), high = std::max(label, l);
                    CConnBlock& keep = out[base + static_cast<size_t>(low)];
                    CConnBlock& gone = out[base + static_cast<size_t>(high)];
                    keep.rect.left = std::min(keep.rect.left, gone.rect.left);
                    keep.rect.top = std::min(keep.rect.top, gone.rect.top);
                    keep.rect.right = std::max(keep.rect.right, gone.rect.right);
                    keep.rect.bottom = std::max(keep.rect.bottom, gone.rect.bottom);
                    keep.pixels += gone.pixels;
                    // The merged block is marked, not erased, since erasing would shift the
                    // indices that serve as labels. It keeps its old box and pixel count, so users
                    // of the list must skip class 5 or count those pixels twice.
                    gone.cls = 5;
                    relabel(high, low);
                    label = low;
                }
            }
            if (label < 0) {
                if (end - start <= 2) {
                    bool below = false;
                    if (y + 1 < height) {
                        const unsigned char* next = rows[y + 1];
                        for (int c = std::max(start - 1, 0); c <= std::min(end, width - 1) && !below; ++c)
                            below = target(next, c);
                    }
                    // The dropped run keeps label -1 and enters no block. x already stands past
                    // it, so the scan goes on. In the last row nothing lies below, and a short run
                    // without a label above is dropped there.
                    if (!below)
                        continue;
                }
                CConnBlock block;
                block.rect = {start, y, end, y + 1};
                block.pixels = end - start;
                out.push_back(block);
                label = static_cast<int>(out.size() - base - 1);
            } else {
                CConnBlock& b = out[base + static_cast<size_t>(label)];
                b.rect.left = std::min(b.rect.left, start);
                b.rect.right = std::max(b.rect.right, end);
                // Rows are visited downwards, so the current row is the lowest so far and needs no
                // maximum.
                b.rect.bottom = y + 1;
                b.pixels += end - start;
            }
            std::fill(current.begin() + start, current.begin() + end, label);
        }
        // The old labels now in current are cleared at the start of the next row.
        previous.swap(current);
    }
    return 1;
}

// The scan takes the first unvisited target pixel as a seed and empties the queue before going on,
// so each block is complete when appended. Unlike region merging, a lone pixel also makes a block,
// and no block is marked as merged.
int CConnComponentAnalysis::AnalysisBaseSeedGrowth(unsigned char** rows, int width, int height,
                                                   std::vector<CConnBlock>& out)
{
    std::vector<uint8_t> visited(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    auto target = [&](int x, int y) { return IsTargetElement(bitrow::IsBlack(rows[y], x) ? 1 : 0); };
    std::deque<tagPOINT> queue;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t at = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
            if (visited[at] || !target(x, y))
                continue;
            CConnBlock block;
            block.rect = {x, y, x + 1, y + 1};
            visited[at] = 1;
            queue.push_back({x, y});
            while (!queue.empty()) {
                const tagPOINT p = queue.front();
                queue.pop_front();
                ++block.pixels;
                block.rect.left = std::min(block.rect.left, p.x);
                block.rect.top = std::min(block.rect.top, p.y);
                block.rect.right = std::max(block.rect.right, p.x + 1);
                block.rect.bottom = std::max(block.rect.bottom, p.y + 1);
                const tagPOINT next[4] = {{p.x, p.y - 1}, {p.x, p.y + 1}, {p.x - 1, p.y}, {p.x + 1, p.y}};
                for (const tagPOINT& n : next) {
                    // Must come before the index is computed: x = -1 would otherwise land on the
                    // last pixel of the row above.
                    if (n.x < 0 || n.y < 0 || n.x >= width || n.y >= height)
                        continue;
                    const size_t k = static_cast<size_t>(n.y) * static_cast<size_t>(width) + static_cast<size_t>(n.x);
                    if (visited[k] || !target(n.x, n.y))
                        continue;
                    // Marked when queued, not when taken out; otherwise a pixel reached from two
                    // neighbours would be queued and counted twice.
                    visited[k] = 1;
                    queue.push_back(n);
                }
            }
            out.push_back(block);
        }
    }
    return 1;
}
