/*
 * Turns a two-level image into text lines built from blocks. LayoutAnalysis labels the connected
 * components, drops those whose size or shape does not fit, merges overlapping fragments and
 * judges the merged blocks again. The survivors are strung into lines, which are sorted, merged
 * and finally passed to Line2Char. An absorbed block or line is only marked 5 and is erased after
 * the pass, so indexes and references stay valid while it runs. SetRefAttribute has to be called
 * before the analysis to influence it, and GetLineInfo hands out the lines of the latest run.
 */
#include "classify/LayoutAnalysis.h"

#include "classify/Tool.h"

#include <algorithm>
#include <limits>

namespace {

double Fill(const CConnBlock& b)
{
    const int64_t area = static_cast<int64_t>(Width(b.rect)) * Height(b.rect);
    return area > 0 ? static_cast<double>(b.pixels) / static_cast<double>(area) : 0.0;
}

// The caller drops the marked block later with RemoveBlock; erasing it here would shift the blocks
// the merge loops are still indexing.
void Absorb(CConnBlock& into, CConnBlock& other)
{
    into.rect = CTool::UnionRect(into.rect, other.rect);
    into.pixels += other.pixels;
    other.cls = 5;
}

} // namespace

// The reference counts only when all three sizes are positive, which also keeps SetAttribute from
// dividing by a zero short side.
void CLayoutAnalysis::SetRefAttribute(int width, int height, int blank, bool on)
{
    m_nRefWidth = width;
    m_nRefHeight = height;
    m_nRefBlank = blank;
    m_bRef = on && width > 0 && height > 0 && blank > 0;
}

void CLayoutAnalysis::RemoveBlock(std::vector<CConnBlock>& blocks, int cls)
{
    blocks.erase(std::remove_if(blocks.begin(), blocks.end(), [cls](const CConnBlock& b) { return b.cls == cls; }),
                 blocks.end());
}

void CLayoutAnalysis::RemoveTextLine(std::vector<CTextLine>& lines, int state)
{
    lines.erase(std::remove_if(lines.begin(), lines.end(), [state](const CTextLine& l) { return l.state == state; }),
                lines.end());
}

int CLayoutAnalysis::LayoutAnalysisEx(CRawImage& image)
{
    if (image.IsEmpty() || image.m_nBitCount != 1)
        return 0;
    return LayoutAnalysis(image.Rows(), image.m_nWidth, image.m_nHeight);
}

int CLayoutAnalysis::LayoutAnalysis(unsigned char** rows, int width, int height)
{
    m_vecBlocks.clear();
    m_vecLines.clear();
    if (rows == nullptr || width < 1 || height < 1)
        return 0;
    m_ppRows = rows;
    m_nWidth = width;
    m_nHeight = height;
    CConnComponentAnalysis labeller;
    if (labeller.ConnComponentsAnalysis(rows, width, height, m_vecBlocks) == 0 || m_vecBlocks.empty())
        return 0;
    ClassifyAndSort();
    MergeVertOverlapBlocks();
    MergeHoriOverlapBlocks();
    if (m_bRef) {
        MergeVertOverlapBlocksByRef();
        MergeHoriOverlapBlocksByRef();
    }
    // Merging changed the boxes, so the size and shape rules run again on the unions and the order
    // is restored before lines are built from it.
    ClassifyAndSort();
    if (m_vecBlocks.empty())
        return 0;
    Blocks2Lines();
    std::stable_sort(m_vecLines.begin(), m_vecLines.end(), CTextLine::LineCompare);
    MergeTextLine();
    if (m_vecLines.empty())
        return 0;
    for (CTextLine& line : m_vecLines)
        line.Line2Char();
    return 1;
}

// Appends to out without clearing it, so a caller can collect the lines of several runs.
void CLayoutAnalysis::GetLineInfo(std::vector<CTextLine>& out) const
{
    out.insert(out.end(), m_vecLines.begin(), m_vecLines.end());
}

void CLayoutAnalysis::ClassifyAndSort()
{
    SetAttribute();
    RemoveBlock(m_vecBlocks, 5);
    RemoveBlock(m_vecBlocks, 4);
    RemoveBlock(m_vecBlocks, 3);
    std::stable_sort(m_vecBlocks.begin(), m_vecBlocks.end(), BlockCompare);
}

// The first rule that holds decides a block's class: noise, oversized, rule-like, too thin for its height, too
// large and elongated, or (with the reference) far from the reference size.
void CLayoutAnalysis::SetAttribute()
{
    const int refLong = std::max(m_nRefWidth, m_nRefHeight);
    const int refShort = std::min(m_nRefWidth, m_nRefHeight);
    for (CConnBlock& b : m_vecBlocks) {
        if (b.cls == 5)
            continue;
        const int w = Width(b.rect), h = Height(b.rect);
        const int64_t area = static_cast<int64_t>(w) * h;
        const int longSide = std::max(w, h), shortSide = std::min(w, h);
        if (area <= 24 || shortSide <= 0) {
            b.cls = 5;
            continue;
        }
        if (m_bRef) {
            // For a reference of 20 by 30, an area above 3600 is oversized and one below 100 is
            // noise.
            if (static_cast<double>(area) > 4.0 * refLong * refLong) {
                b.cls = 4;
                continue;
            }
            if (static_cast<double>(area) < 0.25 * refShort * refShort) {
                b.cls = 5;
                continue;
            }
        } else if (area > 6400) {
            b.cls = 4;
            continue;
        }
        // The division is between integers and drops the fraction: 39 by 20 gives 1, and a block
        // must be at least 31 times as long as it is thick to count as rule-like.
        const float r = static_cast<float>(longSide / shortSide);
        if (r > 30.0f) {
            b.cls = 3;
            continue;
        }
        const float q = m_bRef ? static_cast<float>(refLong * 1.5 / refShort) : 2.0f;
        // The limit loosens for thin blocks. Without a reference, a short side of 10 needs a ratio
        // above 6, so 35 by 10 stays and 70 by 10 goes, while a short side of 25 already fails at
        // 3.
        if (r > 60.0f / static_cast<float>(shortSide) && r > std::max(1.5f, q)) {
            b.cls = 5;
            continue;
        }
        // Takes effect only with a reference at least twice as long as it is short. Otherwise a
        // ratio of 3 with a short side above 20 has already met the rule before.
        if (shortSide > 20 && r > 2.0f) {
            b.cls = 5;
            continue;
        }
        // Catches blocks of acceptable area but wrong proportions: for a reference 20 wide and 30
        // high, the width must lie in 5 to 40 and the height in 8 to 60.
        if (m_bRef && (longSide > 2 * refLong || w > 2 * m_nRefWidth || w < 0.25 * m_nRefWidth ||
                       h > 2 * m_nRefHeight || h < 0.25 * m_nRefHeight))
            b.cls = 5;
    }
}

// Later blocks overlapping block i vertically by more than minVert and horizontally by more than minHori join
// it; the joined ones are dropped at the end.
void CLayoutAnalysis::MergeOverlapping(float minVert, float minHori)
{
    for (size_t i = 0; i < m_vecBlocks.size(); ++i) {
        if (m_vecBlocks[i].cls == 5)
            continue;
        // Block i grows as it absorbs, so later blocks are tested against the enlarged box, but
        // those already passed over are not tested again in this round.
        for (size_t j = i + 1; j < m_vecBlocks.size(); ++j) {
            CConnBlock& b = m_vecBlocks[j];
            if (b.cls == 5)
                continue;
            if (CTool::VertOverlap(b.rect, m_vecBlocks[i].rect) > minVert &&
                CTool::HoriOverlap(b.rect, m_vecBlocks[i].rect) > minHori)
                Absorb(m_vecBlocks[i], b);
        }
    }
    RemoveBlock(m_vecBlocks, 5);
}

// The comparison is strict, so the limit of 0 still demands some horizontal overlap; blocks that
// merely stand side by side are left to the merge by reference.
void CLayoutAnalysis::MergeVertOverlapBlocks()
{
    MergeOverlapping(0.7f, 0.0f);
}

void CLayoutAnalysis::MergeHoriOverlapBlocks()
{
    MergeOverlapping(0.0f, 0.7f);
}

void CLayoutAnalysis::MergeVertOverlapBlocksByRef()
{
    MergeByRef(false);
}

void CLayoutAnalysis::MergeHoriOverlapBlocksByRef()
{
    MergeByRef(true);
}

// Side by side: later blocks overlapping vertically, horizontal gap below the reference blank. Stacked: later
// blocks overlapping horizontally by more than 0.75, vertical gap at most 2. Either way the union stays within
// 5/4 of the reference size; the partner is the one with the smallest gap, on equal gaps the one whose union is
// narrower (side by side) or lower (stacked). The grown block is examined again.
void CLayoutAnalysis::MergeByRef(bool stacked)
{
    // Integer arithmetic again: a reference width of 30 gives 37, and since the union must stay
    // below that, 36 is the widest allowed.
    const int maxWidth = m_nRefWidth * 5 / 4;
    const int maxHeight = m_nRefHeight * 5 / 4;
    for (size_t i = 0; i < m_vecBlocks.size(); ++i) {
        if (m_vecBlocks[i].cls == 5)
            continue;
        for (;;) {
            // Taken afresh in each round, because the previous merge may have enlarged the block
            // and brought new partners within reach. Each round uses up one later block, so the
            // loop ends.
            const tagRECT a = m_vecBlocks[i].rect;
            int partner = -1;
            int bestGap = std::numeric_limits<int>::max();
            int bestExtent = std::numeric_limits<int>::max();
            for (size_t j = i + 1; j < m_vecBlocks.size(); ++j) {
                const CConnBlock& b = m_vecBlocks[j];
                if (b.cls == 5)
                    continue;
                const tagRECT u = CTool::UnionRect(a, b.rect);
                if (Width(u) >= maxWidth || Height(u) >= maxHeight)
                    continue;
                int gap;
                if (stacked) {
                    if (!(CTool::HoriOverlap(a, b.rect) > 0.75f))
                        continue;
                    gap = std::max(a.top, b.rect.top) - std::min(a.bottom, b.rect.bottom);
                    if (gap > 2)
                        continue;
                } else {
                    if (!(CTool::VertOverlap(a, b.rect) > 0.0f))
                        continue;
                    // Negative when the boxes overlap: 10 to 20 and 15 to 30 give 15 - 20 = -5, so
                    // overlapping blocks are preferred to separate ones.
                    gap = std::max(a.left, b.rect.left) - std::min(a.right, b.rect.right);
                    if (gap >= m_nRefBlank)
                        continue;
                }
                const int extent = stacked ? Height(u) : Width(u);
                if (gap < bestGap || (gap == bestGap && extent < bestExtent)) {
                    bestGap = gap;
                    bestExtent = extent;
                    partner = static_cast<int>(j);
                }
            }
            if (partner < 0)
                break;
            Absorb(m_vecBlocks[i], m_vecBlocks[static_cast<size_t>(partner)]);
        }
    }
    RemoveBlock(m_vecBlocks, 5);
}

void CLayoutAnalysis::Blocks2Lines()
{
    m_vecLines.clear();
    for (const CConnBlock& b : m_vecBlocks) {
        // Drops boxes that are nearly empty, such as a thin frame or a long diagonal: a 40 by 40
        // box needs at least 80 pixels.
        if (Fill(b) < 0.05)
            continue;
        int candidate = -1;
        int bestDistance = std::numeric_limits<int>::max();
        for (size_t k = 0; k < m_vecLines.size(); ++k) {
            const tagRECT& r = m_vecLines[k].rect;
            if (!(CTool::VertOverlap(b.rect, r) > 0.75f) || CTool::HoriOverlap(b.rect, r) != 0.0f)
                continue;
            const int distance = b.rect.left - r.right;
            if (distance < bestDistance) {
                bestDistance = distance;
                candidate = static_cast<int>(k);
            }
        }
        const int h = Height(b.rect);
        if (candidate < 0) {
            // With no line to join, a block may start one only when it is at most 110 high.
            if (h >= 111)
                continue;
        } else {
            CTextLine& line = m_vecLines[static_cast<size_t>(candidate)];
            const float ratio = line.meanHeight > 0 ? static_cast<float>(h) / line.meanHeight : 0.0f;
            // The block has to begin at or after the right edge of the line's last block and be of
            // similar height: a mean of 20 accepts heights 16 to 24. Otherwise it starts a line of
            // its own.
            if (line.blocks.back().rect.right <= b.rect.left && ratio > 0.75f && ratio < 1.25f) {
                line.AddBlock(b);
                continue;
            }
        }
        CTextLine line;
        line.line = b.line;
        line.AddBlock(b);
        m_vecLines.push_back(std::move(line));
    }
}

// Joins lines at the same height that were built separately. The earlier line absorbs the later
// one, and only when it has at least as many blocks; the first refusal ends the search for that
// line.
void CLayoutAnalysis::MergeTextLine()
{
    for (size_t a = 0; a < m_vecLines.size(); ++a) {
        if (m_vecLines[a].state == 5)
            continue;
        for (;;) {
            int m = -1;
            for (size_t k = a + 1; k < m_vecLines.size(); ++k)
                if (m_vecLines[k].state != 5 && CTool::VertOverlap(m_vecLines[a].rect, m_vecLines[k].rect) > 0.75f)
                    m = static_cast<int>(k);
            if (m < 0)
                break;
            CTextLine& other = m_vecLines[static_cast<size_t>(m)];
            CTextLine& line = m_vecLines[a];
            if (!(CTool::VertOverlap(line.rect, other.rect) > 0.9f) || line.blocks.size() < other.blocks.size())
                break;
            line.rect = CTool::UnionRect(line.rect, other.rect);
            for (const CConnBlock& b : other.blocks)
                line.AddBlock(b);
            other.state = 5;
        }
    }
    RemoveTextLine(m_vecLines, 5);
    // Absorbed blocks were appended behind the line's own, wherever they lie, so the blocks are
    // put in order before Line2Char gets the line.
    for (CTextLine& line : m_vecLines)
        line.SortBlock();
}
