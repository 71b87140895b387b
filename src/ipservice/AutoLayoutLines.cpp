// Line stage of CAutoLayout: link pruning, chaining linked blocks into horizontal and vertical candidate lines,
// merging overlapping and stray pieces into them, settling blocks claimed by both orientations, the skew estimate
// and the TextLineInfo output.
#include "ipservice/AutoLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

namespace libIPLayout {

namespace {

// These classes are measured by their longer side in the link scoring, so a 3 by 20 piece counts
// as 20 whichever side the link leaves from.
bool SmallClass(uint8_t cls)
{
    return cls == kClassSmall || cls == kClassNarrow || cls == kClassFlat;
}

// This is the score of a side without a usable link. It lies far above every limit in
// CalculateNNCS, so a missing opposite side compares as worse than a real link with an ordinary
// score.
constexpr float kNoNeighbourScore = 2147483648.0f;

// Buckets of line indices by 64-pixel cells, so that the lines a box meets are found without testing all of them.
// A line is registered in every cell its rectangle (widened by a pixel: touching counts as meeting) covers; a
// grown line is registered again. Queries answer each index once, in increasing order.
class LineGrid
{
public:
    // The spare columns and rows leave room for the one-pixel widening at the far edge: a width of
    // 640 gives 705 / 64 + 1 = 12 columns, while a right edge of 640 falls in column 10. The lower
    // bound of 1 keeps one cell even for an empty image, which the clamping in Span relies on.
    LineGrid(int width, int height)
        : m_cols(std::max(1, (width + kCell + 1) / kCell + 1)), m_rows(std::max(1, (height + kCell + 1) / kCell + 1)),
          m_cells(static_cast<size_t>(m_cols) * static_cast<size_t>(m_rows))
    {
    }

    // Nothing is ever taken out of a cell. That is enough because a line's rectangle is only
    // replaced by a union that contains the old one, so earlier entries still lie inside it.
    void Add(int line, const tagRECT& r)
    {
        int c0, c1, r0, r1;
        Span(r, c0, c1, r0, r1);
        for (int y = r0; y <= r1; ++y)
            for (int x = c0; x <= c1; ++x) {
                std::vector<int>& cell = m_cells[static_cast<size_t>(y) * m_cols + x];
                // This check stops a line that was just added from being repeated in the cell. A
                // line registered again after others have followed it does appear twice, and Query
                // removes such repeats.
                if (cell.empty() || cell.back() != line)
                    cell.push_back(line);
            }
    }

    // The answer is a set of candidates: sharing a cell does not mean that the rectangles meet, so
    // callers still have to test the overlap themselves.
    void Query(const tagRECT& r, std::vector<int>& out) const
    {
        out.clear();
        int c0, c1, r0, r1;
        Span(r, c0, c1, r0, r1);
        for (int y = r0; y <= r1; ++y)
            for (int x = c0; x <= c1; ++x) {
                const std::vector<int>& cell = m_cells[static_cast<size_t>(y) * m_cols + x];
                out.insert(out.end(), cell.begin(), cell.end());
            }
        // A line covering four of the queried cells is gathered four times, and std::unique drops
        // only adjacent repeats, so the sort has to come first. The callers also depend on the
        // increasing order.
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }

private:
    static constexpr int kCell = 64;

    // The cell range is inclusive at both ends and clamped to the grid, so a rectangle reaching
    // outside the image lands in the border cells instead of indexing past them. With left 64 and
    // right 127 the widened edges are 63 and 128, which gives columns 0 to 2.
    void Span(const tagRECT& r, int& c0, int& c1, int& r0, int& r1) const
    {
        c0 = std::clamp((r.left - 1) / kCell, 0, m_cols - 1);
        c1 = std::clamp((r.right + 1) / kCell, 0, m_cols - 1);
        r0 = std::clamp((r.top - 1) / kCell, 0, m_rows - 1);
        r1 = std::clamp((r.bottom + 1) / kCell, 0, m_rows - 1);
        if (r.left - 1 < 0)
            c0 = 0;
        if (r.top - 1 < 0)
            r0 = 0;
    }

    int m_cols;
    int m_rows;
    std::vector<std::vector<int>> m_cells;
};

} // namespace

// Link pruning: links across container blocks are cut, every link is scored, and links much worse than a block's
// best one, or whose far end has no link back on its side, are cut.
int CAutoLayout::CalculateNNCS()
{
    const int n = m_arrBlocks.GetSize();
    std::vector<int> container(static_cast<size_t>(n), -1);
    for (int c = 0; c < n; ++c) {
        const uint8_t cls = m_arrBlocks[c].cls;
        if (cls != kClassLarge && cls != kClassTable)
            continue;
        const tagRECT box = m_arrBlocks[c].rect;
        for (int b = 0; b < n; ++b) {
            if (!CCommonTool::Contain(box, m_arrBlocks[b].rect))
                continue;
            int& current = container[static_cast<size_t>(b)];
            // A later container takes over when it also contains the one recorded so far, so with
            // nested containers the outer one wins, whatever their order in the array.
            if (current < 0 || CCommonTool::Contain(box, m_arrBlocks[current].rect))
                current = c;
        }
    }
    // A block in no container carries -1, which differs from every container index, so links
    // between the inside and the outside of a container are cut too. This runs before the scoring
    // so that such links cannot become a block's best one.
    for (int i = 0; i < n; ++i)
        for (NeighbourLink& link : m_arrBlocks[i].nb)
            if (link.index >= 0 && link.index < n &&
                container[static_cast<size_t>(i)] != container[static_cast<size_t>(link.index)])
                link.index = -1;

    for (int i = 0; i < n; ++i) {
        CBlock& b = m_arrBlocks[i];
        // This remembers which sides had a link when they were scored. A link cut below for its
        // gap keeps its flag and its score, so it can still be the best side and set the standard
        // for the others.
        bool had[4] = {false, false, false, false};
        for (int d = 0; d < 4; ++d) {
            NeighbourLink& link = b.nb[d];
            if (link.index < 0 || link.index >= n) {
                link.score = kNoNeighbourScore;
                continue;
            }
            had[d] = true;
            const CBlock& o = m_arrBlocks[link.index];
            link.offset = CCommonTool::GetOffset(d, b.rect, o.rect);
            const bool horizontalSide = d == kLeft || d == kRight;
            // The size is taken across the direction of the link: heights for left and right
            // neighbours, widths for those above and below. Small classes use their longer side
            // instead.
            auto endSize = [horizontalSide](const CBlock& x) {
                if (SmallClass(x.cls))
                    return std::max(Width(x.rect), Height(x.rect));
                return horizontalSide ? Height(x.rect) : Width(x.rect);
            };
            const int s1 = endSize(b), s2 = endSize(o);
            const int big = std::max(s1, s2), small = std::min(s1, s2);
            // The reference length is the mean of both sizes, unless one of them is below the
            // minimum size. With a minimum of 6, sizes 20 and 24 give 22, but 3 and 24 give only
            // 6, so a speck cannot reach far.
            int ref = small >= m_nMinSize ? (big + small) / 2 : m_nMinSize;
            // Two small blocks of nearly equal shape may lie further apart, above all when they
            // are elongated along the link, like the dashes of a broken line. Two 20 by 4 blocks
            // side by side get 20 * 150 / 100 = 30 as reference, while equal blocks that are not
            // elongated get 24.
            if (SmallClass(b.cls) && SmallClass(o.cls) && std::abs(Width(b.rect) - Width(o.rect)) < 2 &&
                std::abs(Height(b.rect) - Height(o.rect)) < 2) {
                const bool elongated = (Width(b.rect) > 3 * Height(b.rect) && horizontalSide) ||
                                       (Height(b.rect) > 3 * Width(b.rect) && !horizontalSide);
                ref = elongated ? ref * 150 / 100 : ref * 120 / 100;
            }
            ref = std::max(ref, 1);
            // Lower is better, and the gap weighs double. A gap of 5, an offset of 2 and sizes 20
            // and 24 give (10 + 2 + 4) / 22, about 0.73.
            link.score = static_cast<float>(2 * link.gap + link.offset + big - small) / static_cast<float>(ref);
            if (link.gap > ref)
                link.index = -1;
        }
        int best = -1;
        for (int d = 0; d < 4; ++d)
            if (had[d] && (best < 0 || b.nb[d].score < b.nb[best].score))
                best = d;
        if (best < 0)
            continue;
        const float bestScore = b.nb[best].score;
        // When even the best side scores above 2, the block is treated as isolated and loses all
        // its links.
        if (bestScore > 2.0f) {
            for (NeighbourLink& link : b.nb)
                link.index = -1;
            continue;
        }
        const int o = CCommonTool::Opposite(best);
        bool thirdBetter = false;
        // This asks whether a side crosswise to the best link beats the side opposite to it. If
        // so, the direction of the block is less certain, and both limits below are relaxed.
        for (int d = 0; d < 4; ++d)
            if (d != best && d != o && had[d] && b.nb[d].score < b.nb[o].score)
                thirdBetter = true;
        const float limitThird = thirdBetter ? 2.0f : 0.0f;
        const float limitOpposite = thirdBetter ? 4.0f : 3.0f;
        for (int d = 0; d < 4; ++d) {
            if (d == best || b.nb[d].index < 0)
                continue;
            const float score = b.nb[d].score;
            // A best score of zero would make the division fail, so any positive score then counts
            // as enormously worse and a zero score as equal.
            const float r = bestScore > 0.0f ? score / bestScore : (score > 0.0f ? 3.0e38f : 1.0f);
            // With a best score of 0.4, an opposite score of 1.3 has the ratio 3.25 and is cut
            // under the limit 3, but kept under the relaxed limit 4. A crosswise score of 0.6 has
            // the ratio 1.5, which exceeds the limit 0 but not the relaxed 2. Scores above 3 on
            // the opposite side or 1.5 crosswise are cut whatever the ratio.
            const bool cut = d == o ? (r > limitOpposite && score > 1.0f) || score > 3.0f
                                    : (r > limitThird && score > 0.5f) || score > 1.5f;
            if (cut)
                b.nb[d].index = -1;
        }
    }
    // The far block needs some link on its facing side, not necessarily one to this block. Cuts
    // take effect during the walk, so a link removed early can make a link visited later fail the
    // same test.
    for (int i = 0; i < n; ++i)
        for (int d = 0; d < 4; ++d) {
            NeighbourLink& link = m_arrBlocks[i].nb[d];
            if (link.index >= 0 && m_arrBlocks[link.index].nb[CCommonTool::Opposite(d)].index < 0)
                link.index = -1;
        }
    return 1;
}

// Output assembly: the candidate-line steps, then one record per horizontal line, per vertical line and per block
// in no line.
int CAutoLayout::MergeLine2(std::vector<TextLineInfo>& out)
{
    const size_t n = static_cast<size_t>(m_arrBlocks.GetSize());
    // The flags must be sized before MergeLineReal, because AddCandLine writes them by block
    // index. They are read again below to find the blocks in no line, so they are released only
    // after the output is built.
    m_pInHorzLine.assign(n, 0);
    m_pVertLine.assign(n, 0);
    const int result = MergeLineReal();
    if (result) {
        auto emit = [&](const CCandLine& line, uint8_t attr) {
            TextLineInfo info;
            info.rect = line.rect;
            info.attr = attr;
            info.conf = line.conf;
            info.chars.reserve(static_cast<size_t>(line.count));
            // The boxes follow the order in which blocks joined the line: the chain as collected
            // from its start, then merged and stray blocks. They are not sorted by position.
            for (int k = 0; k < line.count; ++k)
                info.chars.push_back(m_arrBlocks[line.members[k]].rect);
            out.push_back(std::move(info));
        };
        for (const CCandLine& line : m_arrHorzLines)
            emit(line, GetCandLineAttr(Width(line.rect), Height(line.rect), kAttrHorizontal));
        for (const CCandLine& line : m_arrVertLines)
            emit(line, GetCandLineAttr(Height(line.rect), Width(line.rect), kAttrVertical));
        for (size_t i = 0; i < n; ++i) {
            if (m_pInHorzLine[i] || m_pVertLine[i])
                continue;
            TextLineInfo info;
            info.rect = m_arrBlocks[static_cast<int>(i)].rect;
            info.attr = kAttrSingle;
            info.conf = 0.0f;
            info.chars.push_back(info.rect);
            out.push_back(std::move(info));
        }
    }
    // Swapping with an empty vector gives the memory back, which clear() need not do. This cleanup
    // also runs when the line steps failed, in which case nothing was added to the output.
    std::vector<uint8_t>().swap(m_pInHorzLine);
    std::vector<uint8_t>().swap(m_pVertLine);
    RemoveAllCandLine();
    return result;
}

// The order matters. Overlapping lines are joined first so that stray blocks meet the final bands,
// and the second MergeAloneChar offers blocks released by DealConfusedLine to the surviving lines.
// The result of the skew estimate is ignored because having too few lines for it is no failure.
int CAutoLayout::MergeLineReal()
{
    if (!CreateCandLine())
        return 0;
    DelOnEdge();
    MergeOverlapped();
    MergeAloneChar();
    if (!DealConfusedLine())
        return 0;
    MergeAloneChar();
    EstimateSkewByCandLine();
    return CandLineToLine();
}

// Chains every block not yet in a line of an orientation into a candidate line of that orientation.
int CAutoLayout::CreateCandLine()
{
    const int n = m_arrBlocks.GetSize();
    m_listMark.assign(static_cast<size_t>(n), 0);
    m_listStamp = 0;
    CSimpleArrayTH<int32_t> list(1024, 1024);
    for (int i = 0; i < n; ++i) {
        for (int axis = 0; axis < 2; ++axis) {
            const bool alongX = axis == 0;
            // The flags are kept per orientation, so a block already in a horizontal line can
            // still start a vertical one. DealConfusedLine later settles such double claims.
            if (alongX ? !m_bHorizontal || m_pInHorzLine[static_cast<size_t>(i)]
                       : !m_bVertical || m_pVertLine[static_cast<size_t>(i)])
                continue;
            // An answer of 0 means that an outsized member was unlinked and the list emptied, so
            // the second call collects the chain without it. If that call answers 0 as well, the
            // list stays empty and this start gives no line.
            int r = AddAllNeighbors(i, list, alongX);
            if (r == 0)
                r = AddAllNeighbors(i, list, alongX);
            if (r < 0)
                return 0;
            if (list.GetSize() > 1 && AddCandLine(list, alongX) < 0)
                return 0;
        }
    }
    return 1;
}

// Collects the chain of start along an axis breadth first, then drops the members of a size class much larger
// than the most frequent one (or the others when start belongs to it). A single outsized member instead loses its
// links and the chain answers 0 so that it is collected again. 1, 0, or -1 when an allocation fails.
int CAutoLayout::AddAllNeighbors(int start, CSimpleArrayTH<int32_t>& list, bool alongX)
{
    const int n = m_arrBlocks.GetSize();
    if (static_cast<int>(m_listMark.size()) < n)
        m_listMark.assign(static_cast<size_t>(n), 0);
    // Raising the stamp makes all older marks stale without clearing the array. CalcConfidence
    // shares both the array and the counter, so marks have to be compared with the current stamp
    // and not merely with zero.
    const int32_t stamp = ++m_listStamp;
    const int before = alongX ? kLeft : kTop;
    const int after = alongX ? kRight : kBottom;
    list.Clear();
    if (list.Add(start) < 0)
        return -1;
    m_listMark[static_cast<size_t>(start)] = stamp;
    // The list is also the queue of the search: blocks added inside the loop are visited in turn,
    // which is why its size is read again each time. Marking a block when it is added keeps it
    // from entering twice.
    for (int k = 0; k < list.GetSize(); ++k) {
        const CBlock& b = m_arrBlocks[list[k]];
        for (int side : {before, after}) {
            const int next = b.nb[side].index;
            if (next < 0 || next >= n || m_listMark[static_cast<size_t>(next)] == stamp)
                continue;
            m_listMark[static_cast<size_t>(next)] = stamp;
            if (list.Add(next) < 0)
                return -1;
        }
    }
    if (list.GetSize() == 1)
        return 1;

    auto sizeOf = [this](int block) {
        const tagRECT& r = m_arrBlocks[block].rect;
        return std::max(Width(r), Height(r));
    };
    std::vector<CCharClass> classes;
    std::vector<int> classOf(static_cast<size_t>(list.GetSize()));
    for (int k = 0; k < list.GetSize(); ++k) {
        const int s = sizeOf(list[k]);
        int found = -1;
        // A block joins the first class whose running mean is within 2 pixels, and then shifts
        // that mean. Sizes 20, 22 and 23 end in one class, because the mean is 21 by the time 23
        // is compared, so the grouping depends on the order in the chain.
        for (size_t c = 0; c < classes.size() && found < 0; ++c)
            if (std::abs(classes[c].sum / classes[c].count - s) <= 2)
                found = static_cast<int>(c);
        if (found < 0) {
            classes.push_back({0, 0});
            found = static_cast<int>(classes.size()) - 1;
        }
        classes[static_cast<size_t>(found)].sum += s;
        classes[static_cast<size_t>(found)].count += 1;
        classOf[static_cast<size_t>(k)] = found;
    }
    size_t largest = 0, frequent = 0;
    for (size_t c = 1; c < classes.size(); ++c) {
        if (classes[c].sum / classes[c].count > classes[largest].sum / classes[largest].count)
            largest = c;
        if (classes[c].count > classes[frequent].count)
            frequent = c;
    }
    const int meanL = classes[largest].sum / classes[largest].count;
    const int meanF = classes[frequent].sum / classes[frequent].count;
    // Members are dropped only when the largest class is more than twice the most frequent one:
    // means of 20 and 40 keep the whole chain, 20 and 41 do not. On equal counts the class found
    // first is the frequent one.
    if (largest == frequent || 2 * meanF >= meanL)
        return 1;
    bool keepLargest;
    // The start is always the first entry of the list, so this asks whether the start itself is of
    // the large class. In both filtering cases the start therefore stays in the list, at position
    // 0.
    if (classOf[0] == static_cast<int>(largest)) {
        keepLargest = true;
    } else if (classes[largest].count == 1) {
        int x = -1;
        for (int k = 0; k < list.GetSize(); ++k)
            if (classOf[static_cast<size_t>(k)] == static_cast<int>(largest))
                x = list[k];
        // Links need not be mutual, so this clears the outsized block's own two links and any that
        // point straight back, and the loop after it clears one-way links from other chain
        // members. These cuts are made in the blocks themselves and also shape the chains
        // collected later.
        for (int side : {before, after}) {
            NeighbourLink& link = m_arrBlocks[x].nb[side];
            if (link.index >= 0 && link.index < n) {
                NeighbourLink& back = m_arrBlocks[link.index].nb[CCommonTool::Opposite(side)];
                if (back.index == x)
                    back.index = -1;
            }
            link.index = -1;
        }
        for (int k = 0; k < list.GetSize(); ++k)
            for (int side : {before, after})
                if (m_arrBlocks[list[k]].nb[side].index == x)
                    m_arrBlocks[list[k]].nb[side].index = -1;
        list.Clear();
        return 0;
    } else {
        keepLargest = false;
    }
    // The list is compacted in place. The write position never passes the read position, so no
    // entry is overwritten before it has been read.
    int kept = 0;
    for (int k = 0; k < list.GetSize(); ++k)
        if ((classOf[static_cast<size_t>(k)] == static_cast<int>(largest)) == keepLargest)
            list[kept++] = list[k];
    list.SetSize(kept);
    return 1;
}

// The list must not be empty, since its first block supplies the initial rectangle.
void CAutoLayout::CalcBoundRect(const CSimpleArrayTH<int32_t>& list, tagRECT& rect) const
{
    rect = m_arrBlocks[list[0]].rect;
    for (int k = 1; k < list.GetSize(); ++k)
        rect = CCommonTool::UnionRect(rect, m_arrBlocks[list[k]].rect);
}

// A new candidate line of the listed blocks, with room for 2,000 members or the whole chain when it is longer.
// Its position, or -1 when an allocation fails.
int CAutoLayout::AddCandLine(const CSimpleArrayTH<int32_t>& list, bool horizontal)
{
    CCandLine line{};
    CalcBoundRect(list, line.rect);
    line.room = std::max(kCandLineRoom, list.GetSize());
    try {
        m_memberStore.push_back(std::make_unique<int32_t[]>(static_cast<size_t>(line.room)));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // The line keeps both the slot and a raw pointer to its member array. The pointer survives
    // growth of the store, because only the owning pointers move, not the arrays. Slots must keep
    // their positions, which is why freed ones are reset and not erased.
    line.slot = static_cast<int32_t>(m_memberStore.size()) - 1;
    line.members = m_memberStore.back().get();
    line.count = list.GetSize();
    std::vector<uint8_t>& flags = horizontal ? m_pInHorzLine : m_pVertLine;
    for (int k = 0; k < list.GetSize(); ++k) {
        line.members[k] = list[k];
        flags[static_cast<size_t>(list[k])] = 1;
    }
    // The value -1 marks the confidence as not yet computed, and CalcConfidence tests for exactly
    // this value.
    line.conf = -1.0f;
    const int at = (horizontal ? m_arrHorzLines : m_arrVertLines).Add(line);
    if (at < 0)
        m_memberStore.back().reset();
    return at;
}

// Blocks of a line deleted here keep their membership flags until ResetBlockIndex runs in
// DealConfusedLine. The first MergeAloneChar therefore passes them by, while the second one may
// place them in another line.
int CAutoLayout::DelOnEdge()
{
    for (CSimpleArrayTH<CCandLine>* lines : {&m_arrHorzLines, &m_arrVertLines}) {
        for (CCandLine& line : *lines)
            if (!TestOnBound(line.rect))
                line.count = 0;
        RemoveCandLine(*lines);
    }
    return 1;
}

// Removes the deleted lines (count 0) and frees their member arrays.
void CAutoLayout::RemoveCandLine(CSimpleArrayTH<CCandLine>& lines)
{
    // The arrays are freed before the records go, because only the record knows its slot.
    for (const CCandLine& line : lines)
        if (line.count == 0 && line.slot >= 0 && line.slot < static_cast<int>(m_memberStore.size()))
            m_memberStore[static_cast<size_t>(line.slot)].reset();
    lines.RemoveIf([](const CCandLine& line) { return line.count == 0; });
}

void CAutoLayout::RemoveAllCandLine()
{
    m_arrHorzLines.RemoveAll();
    m_arrVertLines.RemoveAll();
    m_memberStore.clear();
}

// Overlap merging in four sweeps (horizontal into horizontal, vertical into horizontal, vertical into vertical,
// horizontal into vertical), each repeated until it merges nothing.
int CAutoLayout::MergeOverlapped()
{
    // Pairs are taken in index order; the second list's rectangles do not change during a sweep (in a sweep
    // within one list only lines before the current first one have grown), so a grid of them built per sweep
    // finds every second line the growing first line meets.
    auto sweep = [this](CSimpleArrayTH<CCandLine>& first, CSimpleArrayTH<CCandLine>& second, int band) {
        const bool same = &first == &second;
        bool merged = true;
        std::vector<int> found;
        while (merged) {
            merged = false;
            // The grid is built anew for each round, since removing the merged lines at the end of
            // a round shifts the indices it holds.
            LineGrid grid(m_nWidth, m_nHeight);
            for (int j = 0; j < second.GetSize(); ++j)
                grid.Add(j, second[j].rect);
            for (int i = 0; i < first.GetSize(); ++i) {
                std::vector<int> pending;
                grid.Query(first[i].rect, pending);
                for (size_t p = 0; p < pending.size(); ++p) {
                    const int j = pending[p];
                    // Within one list each pair is looked at from its lower index only, which also
                    // keeps a line from merging with itself.
                    if (same && j <= i)
                        continue;
                    CCandLine& a = first[i];
                    CCandLine& b = second[j];
                    if (!CCommonTool::Overlap(a.rect, b.rect) || !TestOnCentre(a.rect, b.rect))
                        continue;
                    const tagRECT u = CCommonTool::UnionRect(a.rect, b.rect);
                    bool inBand;
                    // The union may be at most 2 pixels thicker than the band. Within one
                    // orientation the thicker of both lines sets the band, so heights 30 and 28
                    // may join into 32 but not 33. Across orientations the first line alone sets
                    // it, so a line of the other direction must fit into the band of the one that
                    // absorbs it.
                    switch (band) {
                    case 1:
                        inBand = std::max(Height(a.rect), Height(b.rect)) + 2 >= Height(u);
                        break;
                    case 2:
                        inBand = Height(a.rect) + 2 >= Height(u);
                        break;
                    case 3:
                        inBand = std::max(Width(a.rect), Width(b.rect)) + 2 >= Width(u);
                        break;
                    default:
                        inBand = Width(a.rect) + 2 >= Width(u);
                        break;
                    }
                    if (!inBand)
                        continue;
                    const bool grows = u.left != a.rect.left || u.top != a.rect.top || u.right != a.rect.right ||
                                       u.bottom != a.rect.bottom;
                    a.rect = u;
                    for (int k = 0; k < b.count && a.count < a.room; ++k)
                        a.members[a.count++] = b.members[k];
                    // The absorbed line is only marked here. Removing it at once would shift the
                    // indices still held by the grid and by the pending list.
                    b.count = 0;
                    merged = true;
                    if (grows) {
                        // Lines the grown rectangle meets join the later part of the walk, in index order.
                        grid.Query(a.rect, found);
                        std::vector<int> rest(pending.begin() + static_cast<std::ptrdiff_t>(p) + 1, pending.end());
                        // Only indices after the current one are taken up, so the walk moves
                        // forward and ends. A line with a lower index that the grown rectangle now
                        // meets has its chance in the next round, which this merge has already
                        // made certain.
                        for (int f : found)
                            if (f > j)
                                rest.push_back(f);
                        std::sort(rest.begin(), rest.end());
                        rest.erase(std::unique(rest.begin(), rest.end()), rest.end());
                        pending.resize(p + 1);
                        pending.insert(pending.end(), rest.begin(), rest.end());
                    }
                }
            }
            if (merged)
                RemoveCandLine(second);
        }
    };
    // Horizontal lines come first, so where each of two crossing lines could absorb the other, the
    // horizontal one survives.
    sweep(m_arrHorzLines, m_arrHorzLines, 1);
    sweep(m_arrHorzLines, m_arrVertLines, 2);
    sweep(m_arrVertLines, m_arrVertLines, 3);
    sweep(m_arrVertLines, m_arrHorzLines, 4);
    return 1;
}

// Blocks in no line join every line they overlap whose band they fit, while the line has room.
int CAutoLayout::MergeAloneChar()
{
    LineGrid grids[2] = {LineGrid(m_nWidth, m_nHeight), LineGrid(m_nWidth, m_nHeight)};
    for (int axis = 0; axis < 2; ++axis) {
        const CSimpleArrayTH<CCandLine>& lines = axis == 0 ? m_arrHorzLines : m_arrVertLines;
        for (int k = 0; k < lines.GetSize(); ++k)
            grids[axis].Add(k, lines[k].rect);
    }
    std::vector<int> near;
    for (int i = 0; i < m_arrBlocks.GetSize(); ++i) {
        // The flags are tested once per block, before both orientations are tried, so a block that
        // joins a horizontal line here can still join a vertical one.
        if (m_pInHorzLine[static_cast<size_t>(i)] || m_pVertLine[static_cast<size_t>(i)])
            continue;
        const tagRECT box = m_arrBlocks[i].rect;
        for (int axis = 0; axis < 2; ++axis) {
            CSimpleArrayTH<CCandLine>& lines = axis == 0 ? m_arrHorzLines : m_arrVertLines;
            grids[axis].Query(box, near);
            for (int k : near) {
                CCandLine& line = lines[k];
                if (!CCommonTool::Overlap(line.rect, box))
                    continue;
                const tagRECT u = CCommonTool::UnionRect(line.rect, box);
                const bool fits = axis == 0 ? Height(line.rect) + 2 >= Height(u) : Width(line.rect) + 2 >= Width(u);
                if (!fits || !TestOnCentre(line.rect, box) || line.count >= line.room)
                    continue;
                line.rect = u;
                line.members[line.count++] = i;
                // The grown line is registered again so that blocks still to come find it at its
                // new extent. Blocks already passed are not tried again.
                grids[axis].Add(k, u);
                (axis == 0 ? m_pInHorzLine : m_pVertLine)[static_cast<size_t>(i)] = 1;
            }
        }
    }
    return 1;
}

// Line confidence from its elongation, its gaps and offsets relative to its mean size and its members' shape
// confidences; computed once.
void CAutoLayout::CalcConfidence(CCandLine& line, bool alongX)
{
    // A stored value is kept even if the line gains members later, as it can in the second
    // MergeAloneChar.
    if (line.conf != -1.0f)
        return;
    const int n = m_arrBlocks.GetSize();
    if (static_cast<int>(m_listMark.size()) < n)
        m_listMark.assign(static_cast<size_t>(n), 0);
    const int32_t stamp = ++m_listStamp;
    for (int k = 0; k < line.count; ++k)
        m_listMark[static_cast<size_t>(line.members[k])] = stamp;
    int64_t sizeSum = 0, confSum = 0, gapSum = 0, offsetSum = 0;
    double scoreSum = 0.0;
    int links = 0;
    for (int k = 0; k < line.count; ++k) {
        const CBlock& b = m_arrBlocks[line.members[k]];
        sizeSum += std::max(Width(b.rect), Height(b.rect));
        confSum += b.conf;
        for (int side : {alongX ? kLeft : kTop, alongX ? kRight : kBottom}) {
            const NeighbourLink& link = b.nb[side];
            // Only links between members of this line count. A link recorded at both ends is
            // summed twice and also counted twice, so the averages are not distorted.
            if (link.index < 0 || link.index >= n || m_listMark[static_cast<size_t>(link.index)] != stamp)
                continue;
            ++links;
            gapSum += link.gap;
            offsetSum += link.offset;
            scoreSum += link.score;
        }
    }
    const int longSide = std::max(Width(line.rect), Height(line.rect));
    const int shortSide = std::min(Width(line.rect), Height(line.rect));
    // A line thinner than the minimum size would get a huge ratio from its short side, so its
    // length is set against the sizes of its members instead, provided it has inner links.
    if (shortSide >= m_nMinSize && shortSide > 0)
        line.elongation = static_cast<float>(longSide) / static_cast<float>(shortSide);
    else if (links > 0 && sizeSum / links > 0)
        line.elongation = static_cast<float>(longSide) / static_cast<float>(sizeSum / links);
    else
        line.elongation = 0.0f;
    const int count = std::max(line.count, 1);
    line.meanSize = static_cast<float>(sizeSum) / static_cast<float>(count);
    if (links > 0 && line.meanSize > 0.0f) {
        line.gapRatio = static_cast<float>(gapSum) / links / line.meanSize;
        line.offsetRatio = static_cast<float>(offsetSum) / links / line.meanSize;
        line.meanScore = static_cast<float>(scoreSum / links);
    } else {
        line.gapRatio = line.offsetRatio = line.meanScore = 0.0f;
    }
    line.conf = line.elongation - line.gapRatio - line.offsetRatio +
                static_cast<float>(confSum) / static_cast<float>(count) / 100.0f;
}

namespace {

// For each block, the lines of one orientation that hold it, in line order.
std::vector<std::vector<int>> LineOwners(const CSimpleArrayTH<CCandLine>& lines, int blocks)
{
    std::vector<std::vector<int>> owners(static_cast<size_t>(blocks));
    for (int i = 0; i < lines.GetSize(); ++i)
        for (int k = 0; k < lines[i].count; ++k) {
            std::vector<int>& list = owners[static_cast<size_t>(lines[i].members[k])];
            // Lines are visited in order, so comparing with the last entry is enough to list a
            // line once even if it holds the block several times.
            if (list.empty() || list.back() != i)
                list.push_back(i);
        }
    return owners;
}

// The first live line that holds the block (CCommonTool::WhichCandLine on the owner lists), -1 if none.
int FirstLive(const std::vector<int>& owners, const CSimpleArrayTH<CCandLine>& lines)
{
    for (int i : owners)
        if (lines[i].count > 0)
            return i;
    return -1;
}

} // namespace

// Settles blocks claimed by lines of both orientations: each connected set of crossing lines keeps the
// orientation with the higher mean confidence.
int CAutoLayout::DealConfusedLine()
{
    // All confidences are computed before the first line is deleted, because each decision
    // averages over whole sets of lines.
    for (CCandLine& line : m_arrHorzLines)
        CalcConfidence(line, true);
    for (CCandLine& line : m_arrVertLines)
        CalcConfidence(line, false);
    for (int pass = 0; pass < 2; ++pass) {
        const bool horizontal = pass == 0;
        const int seeds = (horizontal ? m_arrHorzLines : m_arrVertLines).GetSize();
        // The owner lists store line indices, and RemoveCandLine shifts those at the end of a
        // pass, so each pass builds them again.
        m_ownersH = LineOwners(m_arrHorzLines, m_arrBlocks.GetSize());
        m_ownersV = LineOwners(m_arrVertLines, m_arrBlocks.GetSize());
        for (int s = 0; s < seeds; ++s)
            if (!DealOneConfusedLine(s, horizontal))
                return 0;
        RemoveCandLine(m_arrHorzLines);
        RemoveCandLine(m_arrVertLines);
    }
    // The lists have to be emptied here: DealOneConfusedLine judges them only by the number of
    // blocks and would otherwise take outdated indices for valid ones.
    std::vector<std::vector<int>>().swap(m_ownersH);
    std::vector<std::vector<int>>().swap(m_ownersV);
    ResetBlockIndex();
    return 1;
}

// Starting from the seed, the search alternates between the orientations through shared blocks
// until no new line turns up, then deletes one side of the whole set. A seed already deleted
// earlier in the pass is skipped.
int CAutoLayout::DealOneConfusedLine(int seed, bool horizontal)
{
    CSimpleArrayTH<CCandLine>& seedLines = horizontal ? m_arrHorzLines : m_arrVertLines;
    if (seed < 0 || seed >= seedLines.GetSize() || seedLines[seed].count == 0)
        return 1;
    const int n = m_arrBlocks.GetSize();
    // The owner lists stay valid through a pass: lines are only deleted (count 0) while it runs. A call from
    // outside a pass builds its own.
    if (static_cast<int>(m_ownersH.size()) != n || static_cast<int>(m_ownersV.size()) != n) {
        m_ownersH = LineOwners(m_arrHorzLines, n);
        m_ownersV = LineOwners(m_arrVertLines, n);
    }
    const std::vector<std::vector<int>>& ownersH = m_ownersH;
    const std::vector<std::vector<int>>& ownersV = m_ownersV;
    std::vector<int> setH, setV;
    m_markH.resize(static_cast<size_t>(m_arrHorzLines.GetSize()), 0);
    m_markV.resize(static_cast<size_t>(m_arrVertLines.GetSize()), 0);
    const int32_t stamp = ++m_markStamp;
    // This tests and marks in one step, so each line enters its set once and the search ends. The
    // new stamp makes marks from earlier seeds count as unset.
    auto listed = [stamp](std::vector<int32_t>& marks, int line) {
        if (marks[static_cast<size_t>(line)] == stamp)
            return true;
        marks[static_cast<size_t>(line)] = stamp;
        return false;
    };
    (horizontal ? setH : setV).push_back(seed);
    listed(horizontal ? m_markH : m_markV, seed);
    size_t doneH = 0, doneV = 0;
    while (doneH < setH.size() || doneV < setV.size()) {
        for (; doneH < setH.size(); ++doneH) {
            const CCandLine& line = m_arrHorzLines[setH[doneH]];
            for (int k = 0; k < line.count; ++k) {
                const int v = FirstLive(ownersV[static_cast<size_t>(line.members[k])], m_arrVertLines);
                if (v >= 0 && !listed(m_markV, v))
                    setV.push_back(v);
            }
        }
        for (; doneV < setV.size(); ++doneV) {
            const CCandLine& line = m_arrVertLines[setV[doneV]];
            for (int k = 0; k < line.count; ++k) {
                const int h = FirstLive(ownersH[static_cast<size_t>(line.members[k])], m_arrHorzLines);
                if (h >= 0 && !listed(m_markH, h))
                    setH.push_back(h);
            }
        }
    }
    // With one set empty, the seed crosses no line of the other orientation and there is nothing
    // to settle.
    if (setH.empty() || setV.empty())
        return 1;
    auto mean = [](const std::vector<int>& set, const CSimpleArrayTH<CCandLine>& lines) {
        double sum = 0.0;
        for (int i : set)
            sum += lines[i].conf;
        return sum / static_cast<double>(set.size());
    };
    double mh = mean(setH, m_arrHorzLines), mv = mean(setV, m_arrVertLines);
    const size_t nh = setH.size(), nv = setV.size();
    // The side with clearly more lines is favoured threefold, since one line crossing many is more
    // likely a chance chain. One horizontal line at 6.0 against three vertical ones averaging 2.5
    // loses to 7.5. One line against one is compared without weighting.
    if ((nh == 1 && nv > 1) || nv >= 3 * nh)
        mv *= 3.0;
    else if ((nv == 1 && nh > 1) || nh >= 3 * nv)
        mh *= 3.0;
    // On equal means the vertical lines are kept.
    if (mh > mv) {
        for (int i : setV)
            m_arrVertLines[i].count = 0;
    } else {
        for (int i : setH)
            m_arrHorzLines[i].count = 0;
    }
    return 1;
}

// Membership flags of the blocks from the surviving lines.
void CAutoLayout::ResetBlockIndex()
{
    // Flags are set when a line is created but not cleared when it is absorbed or deleted, so they
    // are rebuilt from nothing.
    std::fill(m_pInHorzLine.begin(), m_pInHorzLine.end(), 0);
    std::fill(m_pVertLine.begin(), m_pVertLine.end(), 0);
    for (const CCandLine& line : m_arrHorzLines)
        for (int k = 0; k < line.count; ++k)
            m_pInHorzLine[static_cast<size_t>(line.members[k])] = 1;
    for (const CCandLine& line : m_arrVertLines)
        for (int k = 0; k < line.count; ++k)
            m_pVertLine[static_cast<size_t>(line.members[k])] = 1;
}

// Skew from the word lines of the horizontal lines (their members of about the dominant height), else from the
// vertical lines with more than 8 members.
int CAutoLayout::EstimateSkewByCandLine()
{
    const double dom = m_nDominantSize;
    std::vector<CCN_LINE> words;
    for (const CCandLine& line : m_arrHorzLines) {
        const int h = Height(line.rect);
        if (line.count <= 3 || h < 0.75 * dom || h > 1.6 * dom)
            continue;
        CCN_LINE boxes;
        for (int k = 0; k < line.count; ++k) {
            const tagRECT& r = m_arrBlocks[line.members[k]].rect;
            if (Height(r) > 0.75 * dom && Height(r) < 1.3 * dom)
                boxes.push_back(r);
        }
        if (boxes.size() >= 2)
            words.push_back(std::move(boxes));
    }
    // CalculateSkewByWordLines reads only the first three entries, so this sort decides which
    // lines are measured. Lines that compare equal keep their order.
    std::stable_sort(words.begin(), words.end(), CCommonTool::sort_ccn_count);
    if (CalculateSkewByWordLines(words, true))
        return 1;
    words.clear();
    for (const CCandLine& line : m_arrVertLines) {
        if (line.count <= 8)
            continue;
        CCN_LINE boxes;
        for (int k = 0; k < line.count; ++k)
            boxes.push_back(m_arrBlocks[line.members[k]].rect);
        words.push_back(std::move(boxes));
    }
    std::stable_sort(words.begin(), words.end(), CCommonTool::sort_ccn_count);
    return CalculateSkewByWordLines(words, false);
}

// The median of the angles of the first three word lines, from the centres of their first and last boxes.
int CAutoLayout::CalculateSkewByWordLines(std::vector<CCN_LINE>& lines, bool alongX)
{
    // Fewer than three lines leave the stored skew as it is. For the horizontal lines this answer
    // of 0 is what sends the caller on to the vertical ones.
    if (lines.size() < 3)
        return 0;
    double angles[3];
    for (int i = 0; i < 3; ++i) {
        CCN_LINE& boxes = lines[static_cast<size_t>(i)];
        std::stable_sort(boxes.begin(), boxes.end(), alongX ? CCommonTool::sort_x : CCommonTool::sort_y);
        const tagRECT& f = boxes.front();
        const tagRECT& l = boxes.back();
        const int fx = (f.left + f.right) / 2, fy = (f.top + f.bottom) / 2;
        const int lx = (l.left + l.right) / 2, ly = (l.top + l.bottom) / 2;
        if (alongX) {
            // The divisor falls back to 1 when the two centres share a position along the line,
            // which avoids a division by zero.
            const int divisor = lx - fx > 0 ? lx - fx : 1;
            // As y grows downwards, a line rising to the right gives a positive angle: centres
            // (100, 210) and (600, 200) give atan(10 / 500), about 0.02 radians. The vertical case
            // uses lx - fx, which gives the same sign for the same rotation of the page.
            angles[i] = std::atan(static_cast<double>(fy - ly) / divisor);
        } else {
            const int divisor = ly - fy > 0 ? ly - fy : 1;
            angles[i] = std::atan(static_cast<double>(lx - fx) / divisor);
        }
    }
    std::sort(angles, angles + 3);
    // Taking the middle value drops a single outlier: 0.02, 0.021 and 0.4 give 0.021.
    m_fSkew = static_cast<float>(angles[1]);
    return 1;
}

// Attribute of a line whose length along its direction is a and whose thickness is b.
uint8_t CAutoLayout::GetCandLineAttr(int a, int b, int code) const
{
    const int longer = std::max(a, b), shorter = std::min(a, b);
    // The zero test must come first to protect the division. That division is between integers, so
    // 500 by 10 gives 50 and passes, while 510 by 10 gives 51 and counts as a separator.
    if (shorter <= 0 || longer / shorter > 50)
        return kAttrSeparator;
    const int mn = m_nMinSize, dom = m_nDominantSize;
    // A side between half and the full minimum size is accepted only if the line is at least four
    // times as long as thick. With a minimum of 8 and a thickness of 5, a length of 18 is too
    // small and 20 is not.
    if (a < mn / 2 || b < mn / 2 || ((a < mn || b < mn) && a < 4 * b))
        return kAttrTooSmall;
    // A line must be at least twice as long as thick to keep its direction, so 30 by 16 becomes a
    // single block.
    if (b < dom / 2 || a < 2 * b)
        return kAttrSingle;
    return static_cast<uint8_t>(code);
}

// The flat line list: the lines with their attributes and every block in no line with its class.
int CAutoLayout::CandLineToLine()
{
    m_arrLines.Clear();
    for (const CCandLine& line : m_arrHorzLines)
        if (m_arrLines.Add({line.rect, GetCandLineAttr(Width(line.rect), Height(line.rect), kAttrHorizontal)}) < 0)
            return 0;
    for (const CCandLine& line : m_arrVertLines)
        if (m_arrLines.Add({line.rect, GetCandLineAttr(Height(line.rect), Width(line.rect), kAttrVertical)}) < 0)
            return 0;
    // The flags are current here because ResetBlockIndex rebuilt them and the second
    // MergeAloneChar has added to them since. Add stands last in the condition, so it runs only
    // for blocks in no line.
    for (int i = 0; i < m_arrBlocks.GetSize(); ++i)
        if (!m_pInHorzLine[static_cast<size_t>(i)] && !m_pVertLine[static_cast<size_t>(i)] &&
            m_arrLines.Add({m_arrBlocks[i].rect, m_arrBlocks[i].cls}) < 0)
            return 0;
    return 1;
}

} // namespace libIPLayout
