// Middle of the block stage of CAutoLayout: reverse-video handling, the merges that join the pieces of one
// character, the neighbour search with the joining of separator pieces and character fragments, the check for rows
// of dots and the optional table step.
#include "ipservice/AutoLayout.h"

#include "image/BitRow.h"

#include <algorithm>
#include <cstdlib>

namespace libIPLayout {

namespace {

constexpr int kMaxCandidates = 100;

} // namespace

// Reverse text: a big, mostly black block whose white components read like characters is replaced by them and
// its pixels are inverted. Runs before classification; the blocks are in top order again afterwards.
int CAutoLayout::CheckReverse()
{
    const int before = m_arrBlocks.GetSize();
    for (int i = 0; i < before; ++i) {
        const CBlock b = m_arrBlocks[i];
        if (b.cls == kClassSmall)
            continue;
        const int64_t w = Width(b.rect), h = Height(b.rect);
        const int64_t shortSide = std::min(w, h), longSide = std::max(w, h);
        if (!(h > 5 * m_nDominantSize || w > 5 * m_nDominantSize) || h <= m_nMinSize || w <= m_nMinSize ||
            shortSide <= 0 || longSide / shortSide >= 50 || b.pixels <= w * h * 2 / 3)
            continue;
        tagRECT box{b.rect.left + 2, b.rect.top + 2, b.rect.right - 2, b.rect.bottom - 2};
        box.left = std::clamp(box.left, 0, m_nWidth);
        box.right = std::clamp(box.right, 0, m_nWidth);
        box.top = std::clamp(box.top, 0, m_nHeight);
        box.bottom = std::clamp(box.bottom, 0, m_nHeight);
        if (box.left > box.right)
            std::swap(box.left, box.right);
        if (box.top > box.bottom)
            std::swap(box.top, box.bottom);
        if (!CalcConnectComponentForReverse(box))
            return 0;
        for (CBlock& white : m_arrRevBlocks)
            white.cls = kClassChar;
        MergeBlock1(m_arrRevBlocks);
        MergeBlock2(m_arrRevBlocks);
        for (CBlock& white : m_arrRevBlocks)
            white.cls = kClassDropped;
        if (IsReverse()) {
            if (!ChangeBlockArray(i, before))
                return 0;
            ReverseArea(i);
        }
        m_arrRevBlocks.Clear();
    }
    RemoveClass(m_arrBlocks, kClassSmall);
    std::stable_sort(m_arrBlocks.begin(), m_arrBlocks.end(),
                     [](const CBlock& a, const CBlock& b) { return a.rect.top < b.rect.top; });
    return 1;
}

// The white components of box, labelled like black ones, into m_arrRevBlocks; those of at most 15 pixels of box,
// those touching the box's border and narrower than the minimum size, and those lower than it are left out.
int CAutoLayout::CalcConnectComponentForReverse(tagRECT& box)
{
    m_arrRevBlocks.Clear();
    const int bw = box.right - box.left, bh = box.bottom - box.top;
    if (bw <= 0 || bh <= 0)
        return 1;
    const size_t stride = static_cast<size_t>(bw + 7) / 8;
    std::vector<uint8_t> pixels(stride * static_cast<size_t>(bh), 0);
    std::vector<uint8_t*> rows(static_cast<size_t>(bh));
    for (int y = 0; y < bh; ++y) {
        rows[static_cast<size_t>(y)] = pixels.data() + stride * static_cast<size_t>(y);
        const uint8_t* src = m_ppRows[box.top + y];
        for (int x = 0; x < bw; ++x)
            if (!bitrow::IsBlack(src, box.left + x))
                bitrow::SetBlack(rows[static_cast<size_t>(y)], x);
    }
    CSimpleArrayTH<CBlock> found(1024, 1024);
    if (!LabelRect(rows.data(), tagRECT{0, 0, bw, bh}, false, found))
        return 0;
    for (CBlock& white : found) {
        tagRECT& r = white.rect;
        r.left += box.left;
        r.right += box.left;
        r.top += box.top;
        r.bottom += box.top;
        const bool touches = r.left == box.left || r.top == box.top || r.right == box.right || r.bottom == box.bottom;
        if ((touches && Width(r) < m_nMinSize) || Height(r) < m_nMinSize)
            continue;
        if (m_arrRevBlocks.Add(white) < 0)
            return 0;
    }
    return 1;
}

// Whether the white components of the block under test read like characters: a is the number higher and wider
// than the minimum size (none of them beyond the maximum size), b those of a with confidence above 60; reversed
// when a is at least 0.4 of all components and b at least half of a.
int CAutoLayout::IsReverse()
{
    const int n = m_arrRevBlocks.GetSize();
    int a = 0, b = 0;
    for (CBlock& white : m_arrRevBlocks) {
        white.conf = static_cast<int32_t>(CalcRectConf(white.rect) * 100.0f);
        const int w = Width(white.rect), h = Height(white.rect);
        if (h <= m_nMinSize || w <= m_nMinSize)
            continue;
        if (w > m_nMaxSize || h > m_nMaxSize)
            return 0;
        ++a;
        if (white.conf > 60)
            ++b;
    }
    return 10 * a >= 4 * n && 2 * b >= a ? 1 : 0;
}

// Replaces a reversed block by its white components: they are appended, and the block and every block of the
// first count inside its box are flagged deleted.
int CAutoLayout::ChangeBlockArray(int block, int count)
{
    const tagRECT box = m_arrBlocks[block].rect;
    if (m_arrRevBlocks.GetSize() > 0 &&
        m_arrBlocks.Insert(m_arrBlocks.GetSize(), m_arrRevBlocks.GetData(), m_arrRevBlocks.GetSize()) < 0)
        return 0;
    m_arrBlocks[block].cls = kClassSmall;
    for (int j = 0; j < count; ++j)
        if (CCommonTool::Contain(box, m_arrBlocks[j].rect))
            m_arrBlocks[j].cls = kClassSmall;
    return 1;
}

// Inverts the image inside a block, row by row between the row's first and last black pixel in its columns.
int CAutoLayout::ReverseArea(int block)
{
    const tagRECT r = m_arrBlocks[block].rect;
    for (int y = std::max(r.top, 0); y < std::min(r.bottom, m_nHeight); ++y) {
        uint8_t* row = m_ppRows[y];
        int first = -1, last = -1;
        for (int x = std::max(r.left, 0); x < std::min(r.right, m_nWidth); ++x)
            if (bitrow::IsBlack(row, x)) {
                if (first < 0)
                    first = x;
                last = x;
            }
        for (int x = first; first >= 0 && x <= last; ++x)
            bitrow::Set(row, x, !bitrow::IsBlack(row, x));
    }
    return 1;
}

int CAutoLayout::MergeBlock()
{
    if (!MergeBlock1(m_arrBlocks) || !MergeBlock2(m_arrBlocks) || !PeakValue())
        return 0;
    CalcBlockConf();
    return 1;
}

// One merge of the block stage, repeated until a pass merges nothing, the dropped blocks compacted after each pass
// that merged: for each block i of class above 3 and each later block j of class above 3 (until stop(i, j)),
// accept(i, j, union) decides; i then takes the union and j's pixels, j is dropped, i is reclassified, and the scan
// of i ends once its class falls below 4.
template <typename Stop, typename Accept>
void CAutoLayout::MergePasses(CSimpleArrayTH<CBlock>& blocks, Stop stop, Accept accept)
{
    bool merged = true;
    while (merged) {
        merged = false;
        const int n = blocks.GetSize();
        for (int i = 0; i < n; ++i) {
            if (blocks[i].cls <= kClassTable)
                continue;
            for (int j = i + 1; j < n; ++j) {
                CBlock& a = blocks[i];
                CBlock& c = blocks[j];
                if (stop(a.rect, c.rect))
                    break;
                if (c.cls <= kClassTable)
                    continue;
                const tagRECT u = CCommonTool::UnionRect(a.rect, c.rect);
                if (!accept(a.rect, c.rect, u))
                    continue;
                a.rect = u;
                a.pixels += c.pixels;
                c.cls = kClassDropped;
                SetAttribute(a);
                merged = true;
                if (a.cls < 4)
                    break;
            }
        }
        if (merged)
            RemoveClass(blocks, kClassDropped);
    }
}

// The union stays within the maximum size and passes the chunk test.
bool CAutoLayout::UnionFits(const tagRECT& u) const
{
    return Width(u) <= m_nMaxSize && Height(u) <= m_nMaxSize && TestOnBound(u);
}

// Touching merge: pieces within a pixel of each other whose union stays within the maximum size. The blocks are
// in top order; the scan of i stops at the first j that starts at or below i's bottom.
int CAutoLayout::MergeBlock1(CSimpleArrayTH<CBlock>& blocks)
{
    MergePasses(
        blocks, [](const tagRECT& a, const tagRECT& c) { return c.top >= a.bottom; },
        [this](const tagRECT& a, const tagRECT& c, const tagRECT& u) {
            return a.right + 1 >= c.left && c.right + 1 >= a.left && a.bottom + 1 >= c.top && c.bottom + 1 >= a.top &&
                   UnionFits(u);
        });
    return 1;
}

// Near merge: pieces within 2 pixels that overlap on one axis, merged when they fill their union, are both at
// most half the dominant size, or their union looks like a character (confidence above 0.9); the union stays
// within the maximum size as in the touching merge.
int CAutoLayout::MergeBlock2(CSimpleArrayTH<CBlock>& blocks)
{
    MergePasses(
        blocks, [](const tagRECT& a, const tagRECT& c) { return c.top > a.bottom + 2; },
        [this](const tagRECT& a, const tagRECT& c, const tagRECT& u) {
            if (a.right + 2 < c.left || c.right + 2 < a.left || a.bottom + 2 < c.top || c.bottom + 2 < a.top)
                return false;
            if (!CCommonTool::OverlapH(a, c) && !CCommonTool::OverlapV(a, c))
                return false;
            const int wa = Width(a), ha = Height(a), wc = Width(c), hc = Height(c);
            const bool fills = wa + wc >= Width(u) && ha + hc >= Height(u);
            const int dom = m_nDominantSize;
            const bool bothSmall = 2 * wa <= dom && 2 * ha <= dom && 2 * wc <= dom && 2 * hc <= dom;
            return (fills || bothSmall || CalcRectConf(u) > 0.9f) && UnionFits(u);
        });
    return 1;
}

// Horizontal-overlap merge of the segmentation variant: pieces whose x ranges overlap by more than 0.75 of the
// narrower one and whose union stays within the maximum size.
int CAutoLayout::MergeHoriOverlap(CSimpleArrayTH<CBlock>& blocks)
{
    MergePasses(
        blocks, [](const tagRECT&, const tagRECT&) { return false; },
        [this](const tagRECT& a, const tagRECT& c, const tagRECT& u) {
            const int overlap = std::min(a.right, c.right) - std::max(a.left, c.left);
            const int narrower = std::min(Width(a), Width(c));
            return narrower > 0 && static_cast<double>(overlap) / narrower > 0.75 && UnionFits(u);
        });
    return 1;
}

// Edge events of every block of class above 3, sorted by coordinate, kind and block.
int CAutoLayout::BuildEdgeEvents(std::vector<EdgeEvent>& xs, std::vector<EdgeEvent>& ys)
{
    xs.clear();
    ys.clear();
    for (int i = 0; i < m_arrBlocks.GetSize(); ++i) {
        const CBlock& b = m_arrBlocks[i];
        if (b.cls <= kClassTable)
            continue;
        AddEdgeEvents(i, b.rect, xs, ys);
    }
    SortEdgeEvents(xs, ys);
    return 1;
}

// Neighbour search. Mode 0 then computes the statistics and confidences again; mode 1 joins separator pieces and
// character fragments, removes the dropped blocks and resets every link.
int CAutoLayout::CalcAllNeighbor(int mode)
{
    for (CBlock& b : m_arrBlocks)
        for (NeighbourLink& link : b.nb)
            link = {-1, -1, -1, -1.0f};
    std::vector<EdgeEvent> xs, ys;
    BuildEdgeEvents(xs, ys);
    auto rectOf = [this](int i) { return m_arrBlocks[i].rect; };
    auto linkOf = [this](int i) { return m_arrBlocks[i].nb; };
    LinkNearest(xs, true, rectOf, linkOf);
    LinkNearest(ys, false, rectOf, linkOf);
    if (mode == 0) {
        if (!PeakValue())
            return 0;
        CalcBlockConf();
        return 1;
    }
    RemoveSepLine();
    if (m_bHorizontal)
        CheckBlockNeighbor(xs, true);
    if (m_bVertical)
        CheckBlockNeighbor(ys, false);
    RemoveClass(m_arrBlocks, kClassDropped);
    for (CBlock& b : m_arrBlocks)
        for (NeighbourLink& link : b.nb)
            link = {-1, -1, -1, -1.0f};
    return 1;
}

// Separator joining: narrow pieces chained by their top and bottom links, and flat pieces by their left and right
// links, become one separator when their union is more than 50 times longer than wide.
int CAutoLayout::RemoveSepLine()
{
    for (int i = 0; i < m_arrBlocks.GetSize(); ++i) {
        if (m_arrBlocks[i].cls == kClassNarrow)
            MergeSepLine(i, kTop, kBottom, kClassNarrow);
        else if (m_arrBlocks[i].cls == kClassFlat)
            MergeSepLine(i, kLeft, kRight, kClassFlat);
    }
    return 1;
}

// Follows block's links on sides first and second while the next block is of class follower or small and lies
// within the minimum size of the growing union; the block takes a union longer than 50 times its width.
int CAutoLayout::MergeSepLine(int block, int first, int second, uint8_t follower)
{
    const int n = m_arrBlocks.GetSize();
    tagRECT u = m_arrBlocks[block].rect;
    std::vector<int> followed;
    for (int side : {first, second}) {
        int cur = block;
        for (;;) {
            const int next = m_arrBlocks[cur].nb[side].index;
            if (next < -1) {
                m_arrBlocks[block].nb[side].index = -1;
                break;
            }
            if (next < 0 || next >= n || next == block)
                break;
            const CBlock& nb = m_arrBlocks[next];
            if ((nb.cls != follower && nb.cls != kClassSmall) || CCommonTool::GetSep(side, u, nb.rect) > m_nMinSize)
                break;
            if (std::find(followed.begin(), followed.end(), next) != followed.end())
                break;
            u = CCommonTool::UnionRect(u, nb.rect);
            followed.push_back(next);
            cur = next;
        }
    }
    const int w = Width(u), h = Height(u);
    const int shortSide = std::min(w, h), longSide = std::max(w, h);
    if (followed.empty() || shortSide <= 0 || longSide / shortSide <= 50)
        return 0;
    m_arrBlocks[block].rect = u;
    m_arrBlocks[block].cls = kClassSeparator;
    for (int k : followed)
        m_arrBlocks[k].cls = kClassDropped;
    return 1;
}

// Gathers up to 100 fragments on one side of anchor B, scanning the events from position from: blocks whose link
// toward B names B within the dominant size, or that meet B's range across the axis and lie no further from B
// than B's own gap on that side. The scan ends where no fragment can lie any more.
int CAutoLayout::GatherCandidates(const std::vector<EdgeEvent>& events, int from, int anchor, bool alongX, int side,
                                  int* candidates)
{
    const CBlock& b = m_arrBlocks[anchor];
    const int dom = m_nDominantSize;
    const int ownGap = b.nb[side].gap;
    const bool before = side == kLeft || side == kTop;
    const int toward = CCommonTool::Opposite(side); // the candidates' side facing B
    const int n = static_cast<int>(events.size());
    int count = 0;
    for (int q = before ? from - 1 : from + 1; q >= 0 && q < n && count < kMaxCandidates; q += before ? -1 : 1) {
        const EdgeEvent& f = events[static_cast<size_t>(q)];
        if (before ? f.coord < (alongX ? b.rect.left : b.rect.top) - dom - 1
                   : f.coord > (alongX ? b.rect.right : b.rect.bottom) + dom)
            break;
        if (f.kind != (before ? 1 : 0) || f.block == anchor)
            continue;
        const CBlock& k = m_arrBlocks[f.block];
        if (k.cls == kClassDropped)
            continue;
        const bool linked = k.nb[toward].index == anchor && k.nb[toward].gap <= dom;
        const bool meets = alongX ? CCommonTool::OverlapV(k.rect, b.rect) : CCommonTool::OverlapH(k.rect, b.rect);
        if (linked || (meets && CCommonTool::GetSep(toward, k.rect, b.rect) <= ownGap))
            candidates[count++] = f.block;
    }
    return count;
}

// Character joining along one axis: every character block of confidence 60 or more anchors, at its first event,
// a join of the fragments on either side that lie within the dominant size.
int CAutoLayout::CheckBlockNeighbor(const std::vector<EdgeEvent>& events, bool alongX)
{
    const int n = m_arrBlocks.GetSize();
    std::vector<uint8_t> seen(static_cast<size_t>(n), 0);
    std::vector<int> endPos(static_cast<size_t>(n), -1);
    for (size_t p = 0; p < events.size(); ++p)
        if (events[p].kind == 1)
            endPos[static_cast<size_t>(events[p].block)] = static_cast<int>(p);
    const int before = alongX ? kLeft : kTop;
    const int after = alongX ? kRight : kBottom;
    int candidates[kMaxCandidates];
    for (size_t p = 0; p < events.size(); ++p) {
        const int anchor = events[p].block;
        if (seen[static_cast<size_t>(anchor)])
            continue;
        seen[static_cast<size_t>(anchor)] = 1;
        CBlock& b = m_arrBlocks[anchor];
        if (b.cls != kClassChar || b.conf < 60)
            continue;
        if (b.nb[before].index >= 0 && b.nb[before].gap <= m_nDominantSize) {
            const int count = GatherCandidates(events, static_cast<int>(p), anchor, alongX, before, candidates);
            TryMergeAxis(count, after, candidates, b, alongX);
        }
        if (b.nb[after].index >= 0 && b.nb[after].gap <= m_nDominantSize) {
            const int count =
                GatherCandidates(events, endPos[static_cast<size_t>(anchor)], anchor, alongX, after, candidates);
            TryMergeAxis(count, before, candidates, b, alongX);
        }
    }
    return 1;
}

int CAutoLayout::TryMergeHorz(int count, int side, int* candidates, CBlock& block)
{
    return TryMergeAxis(count, side, candidates, block, true);
}

int CAutoLayout::TryMergeVert(int count, int side, int* candidates, CBlock& block)
{
    return TryMergeAxis(count, side, candidates, block, false);
}

// Joins fragments to anchor B. side is the candidates' side facing B. One candidate K merges into B when it is
// close, of B's extent across the axis, aligned and their union looks like a character; several candidates are
// joined into the first of them when they are not all full characters, do not reach beyond B with another extent,
// and their union looks like a character (confidence above 0.6).
int CAutoLayout::TryMergeAxis(int count, int side, int* candidates, CBlock& block, bool alongX)
{
    if (count <= 0 || count >= kMaxCandidates)
        return 1;
    auto extent = [alongX](const tagRECT& r) { return alongX ? Height(r) : Width(r); };
    const int opposite = CCommonTool::Opposite(side);
    if (count == 1) {
        CBlock& k = m_arrBlocks[candidates[0]];
        if (2 * k.nb[side].gap >= m_nMinSize || std::abs(extent(k.rect) - extent(block.rect)) >= m_nMinSize ||
            CCommonTool::GetOffset(side, k.rect, block.rect) > 3)
            return 1;
        const tagRECT u = CCommonTool::UnionRect(k.rect, block.rect);
        if (CalcRectConf(u) < 0.9f)
            return 1;
        block.rect = u;
        block.pixels += k.pixels;
        SetAttribute(block);
        k.cls = kClassDropped;
        block.nb[opposite] = k.nb[opposite];
        return 1;
    }
    tagRECT u = m_arrBlocks[candidates[0]].rect;
    bool allFull = true;
    for (int c = 0; c < count; ++c) {
        const tagRECT& r = m_arrBlocks[candidates[c]].rect;
        u = CCommonTool::UnionRect(u, r);
        if (std::abs(extent(r) - m_nDominantSize) > m_nMinSize)
            allFull = false;
    }
    if (allFull)
        return 1;
    if (alongX) {
        const bool reaches = u.top < block.rect.top || u.bottom > block.rect.bottom;
        if (reaches && 2 * std::abs(Height(u) - Height(block.rect)) >= m_nMinSize)
            return 1;
    } else {
        const bool reaches = u.left < block.rect.left || u.right > block.rect.right;
        if (reaches && std::abs(Width(u) - Width(block.rect)) > 9)
            return 1;
    }
    if (!(CalcRectConf(u) > 0.6f))
        return 1;
    CBlock& first = m_arrBlocks[candidates[0]];
    first.rect = u;
    for (int c = 1; c < count; ++c) {
        CBlock& other = m_arrBlocks[candidates[c]];
        first.pixels += other.pixels;
        other.cls = kClassDropped;
    }
    SetAttribute(first);
    block.nb[opposite].index = candidates[0];
    return 1;
}

// Rows of dots: 1 for chains along x, 2 along y, else 0.
int CAutoLayout::CheckContent()
{
    if (CheckContent(0))
        return 1;
    if (CheckContent(1))
        return 2;
    return 0;
}

// Chains of at least 20 black dots along one direction (0 x, 1 y); holds when more than 5 long chains cover one
// column (row).
int CAutoLayout::CheckContent(int direction)
{
    const int n = m_arrBlocks.GetSize();
    std::vector<uint8_t> visited(static_cast<size_t>(n), 0);
    std::vector<LINE_CELLS> chains;
    for (int i = 0; i < n; ++i) {
        if (visited[static_cast<size_t>(i)] || !CheckBlackDot(m_arrBlocks[i]))
            continue;
        LINE_CELLS cells;
        AddBlackDotNeighbors(i, direction, visited, cells);
        if (cells.size() < 20)
            continue;
        std::stable_sort(cells.begin(), cells.end(), direction == 0 ? CCommonTool::sort_x : CCommonTool::sort_y);
        chains.push_back(std::move(cells));
    }
    return ProjectByCCN(chains, direction);
}

// Follows a chain of dots from start (direction 0: left links then right links; 1: top then bottom) into cells;
// a chain of at least 20 dots marks its dots visited. Returns the number of dots.
int CAutoLayout::AddBlackDotNeighbors(int start, int direction, std::vector<uint8_t>& visited, LINE_CELLS& cells)
{
    const int n = m_arrBlocks.GetSize();
    std::vector<int> members{start};
    const int sides[2] = {direction == 0 ? kLeft : kTop, direction == 0 ? kRight : kBottom};
    for (int side : sides) {
        int cur = start;
        for (;;) {
            const int next = m_arrBlocks[cur].nb[side].index;
            if (next < 0 || next >= n || !CheckBlackDot(m_arrBlocks[next]) ||
                !CheckBlackDot(m_arrBlocks[cur], m_arrBlocks[next], direction) ||
                std::find(members.begin(), members.end(), next) != members.end())
                break;
            members.push_back(next);
            cur = next;
        }
    }
    cells.clear();
    for (int k : members)
        cells.push_back(m_arrBlocks[k].rect);
    if (members.size() >= 20)
        for (int k : members)
            visited[static_cast<size_t>(k)] = 1;
    return static_cast<int>(members.size());
}

// A black dot: 6 to 20 pixels wide and high, at least 0.6 of its box black.
bool CAutoLayout::CheckBlackDot(const CBlock& block) const
{
    const int w = Width(block.rect), h = Height(block.rect);
    return w >= 6 && w <= 20 && h >= 6 && h <= 20 && 10 * static_cast<int64_t>(block.pixels) >= 6LL * w * h;
}

// The next dot of a chain: width and height within 6 pixels of the current one, no further than twice the larger
// height (direction 0) or width (direction 1) from it.
bool CAutoLayout::CheckBlackDot(const CBlock& current, const CBlock& next, int direction) const
{
    const tagRECT& a = current.rect;
    const tagRECT& b = next.rect;
    if (std::abs(Width(a) - Width(b)) > 6 || std::abs(Height(a) - Height(b)) > 6)
        return false;
    if (direction == 0)
        return std::max(b.left - a.right, a.left - b.right) <= 2 * std::max(Height(a), Height(b));
    return std::max(b.top - a.bottom, a.top - b.bottom) <= 2 * std::max(Width(a), Width(b));
}

// The most chains over one column (direction 0; chains spanning at least a fifth of the width) or one row
// (direction 1; a sixth of the height); 1 when that count exceeds 5.
int CAutoLayout::ProjectByCCN(const std::vector<LINE_CELLS>& chains, int direction) const
{
    const int extent = direction == 0 ? m_nWidth : m_nHeight;
    const int minSpan = direction == 0 ? m_nWidth / 5 : m_nHeight / 6;
    if (extent <= 0)
        return 0;
    std::vector<int> diff(static_cast<size_t>(extent) + 1, 0);
    for (const LINE_CELLS& cells : chains) {
        if (cells.empty())
            continue;
        const int lo = direction == 0 ? cells.front().left : cells.front().top;
        const int hi = direction == 0 ? cells.back().right : cells.back().bottom;
        if (hi - lo < minSpan)
            continue;
        const int from = std::max(lo + 1, 0), to = std::min(hi, extent); // columns lo < x < hi
        if (from >= to)
            continue;
        ++diff[static_cast<size_t>(from)];
        --diff[static_cast<size_t>(to)];
    }
    int running = 0, best = 0;
    for (int x = 0; x < extent; ++x) {
        running += diff[static_cast<size_t>(x)];
        best = std::max(best, running);
    }
    return best > 5 ? 1 : 0;
}

// Optional table step: a flat rule with two tall rules below it near its ends is a three-line table; the rule is
// extended down to the second of them and the tall rules are removed.
int CAutoLayout::Process3LineTable()
{
    const int dom = m_nDominantSize;
    const int n = m_arrBlocks.GetSize();
    for (int i = 0; i < n; ++i) {
        CBlock& top = m_arrBlocks[i];
        const int w = Width(top.rect), h = Height(top.rect);
        if (top.cls == kClassTable || h > 2 * dom || h <= 0 || w / h < 50)
            continue;
        std::vector<int> gathered;
        for (int j = i + 1; j < n; ++j) {
            const CBlock& c = m_arrBlocks[j];
            const int cw = Width(c.rect), ch = Height(c.rect);
            if (c.cls == kClassTable || cw > 2 * dom || cw <= 0 || ch / cw < 50)
                continue;
            if (c.rect.top - top.rect.top <= dom)
                continue;
            if (std::abs(c.rect.left - top.rect.left) > 20 && std::abs(c.rect.right - top.rect.right) > 20)
                continue;
            gathered.push_back(j);
        }
        if (gathered.size() < 2 || m_arrBlocks[gathered[0]].rect.top - top.rect.top > 5 * dom)
            continue;
        const int firstTop = m_arrBlocks[gathered[0]].rect.top;
        for (size_t k = 1; k < gathered.size(); ++k) {
            CBlock& c = m_arrBlocks[gathered[k]];
            if (c.rect.top - firstTop > dom) {
                top.rect.bottom = c.rect.bottom;
                m_arrBlocks[gathered[0]].cls = kClassTable;
                c.cls = kClassTable;
                break;
            }
        }
    }
    RemoveClass(m_arrBlocks, kClassTable);
    return 1;
}

} // namespace libIPLayout
