#include "image/DeSpeckle.h"

#include <algorithm>
#include <cstdlib>

namespace {

enum {
    kStateNoise = 0,
    kStateKept = 1,
    kStateMerged = 11,
    kStateFixed = 12,
};

// i absorbs j: the smaller left and top, the larger bottom, the sum of the counts; i keeps its own right edge.
void Absorb(CBlockConnect& i, CBlockConnect& j)
{
    i.left = std::min(i.left, j.left);
    i.top = std::min(i.top, j.top);
    i.bottom = std::max(i.bottom, j.bottom);
    i.count += j.count;
    j.state = kStateMerged;
}

bool Skipped(const CBlockConnect& b)
{
    return b.state == kStateMerged || b.state == kStateFixed;
}

} // namespace

void CDeSpeckle::SortBlocks()
{
    CSimpleArrayLocal<CBlockConnect>& blocks = m_analyzer.Blocks();
    std::sort(blocks.GetData(), blocks.GetData() + blocks.GetSize(), SortByBlockTopAscend);
}

// Components that share rows and whose left part reaches into each other are merged, pass after pass.
int CDeSpeckle::GetOverlapConn()
{
    CSimpleArrayLocal<CBlockConnect>& blocks = m_analyzer.Blocks();
    bool merged = true;
    while (merged) {
        merged = false;
        const int count = blocks.GetSize();
        for (int i = 0; i < count; ++i) {
            CBlockConnect& a = blocks[i];
            if (Skipped(a))
                continue;
            for (int j = i + 1; j < count; ++j) {
                CBlockConnect& b = blocks[j];
                if (b.top >= a.bottom)
                    break;
                if (std::max(a.top, b.top) <= std::min(a.bottom, b.bottom) && std::max(a.left, b.left) <= a.right) {
                    Absorb(a, b);
                    merged = true;
                }
            }
        }
        if (merged)
            CConnectAnalyzer::RemoveBlock(&blocks, kStateMerged);
    }
    return 1;
}

// Sizeable components aligned at their left or right edge, or nested horizontally, whose ends lie close together
// vertically are merged, pass after pass.
int CDeSpeckle::GetNearConn()
{
    CSimpleArrayLocal<CBlockConnect>& blocks = m_analyzer.Blocks();
    const int u = m_nUnit;
    bool merged = true;
    while (merged) {
        merged = false;
        const int count = blocks.GetSize();
        for (int i = 0; i < count; ++i) {
            CBlockConnect& a = blocks[i];
            if (Skipped(a) || a.count < 3 * u)
                continue;
            for (int j = i + 1; j < count; ++j) {
                CBlockConnect& b = blocks[j];
                if (b.count < 3 * u)
                    continue;
                const bool aligned = std::abs(a.left - b.left) < 2 * u || std::abs(a.right - b.right) < 2 * u ||
                                     (a.left < b.left && b.right < a.right) || (b.left < a.left && a.right < b.right);
                if (!aligned)
                    continue;
                const bool close = std::abs(a.top - b.top) < 5 * u || std::abs(a.bottom - b.bottom) < 5 * u ||
                                   std::abs(a.top - b.bottom) < 5 * u || std::abs(a.bottom - b.top) < 5 * u;
                if (close) {
                    Absorb(a, b);
                    merged = true;
                }
            }
        }
        if (merged)
            CConnectAnalyzer::RemoveBlock(&blocks, kStateMerged);
    }
    return 1;
}

// Decides component index (sorted by top) from its size and the gaps to its nearest text neighbours on the left
// and on the right; sets its state and answers true for noise.
bool CDeSpeckle::IsNoise(int index)
{
    CSimpleArrayLocal<CBlockConnect>& blocks = m_analyzer.Blocks();
    CBlockConnect& c = blocks[index];
    const int u = m_nUnit;
    const int h = c.bottom - c.top;
    const int w = c.right - c.left;
    const int n = c.count;
    if (h > 7 * u || w > 7 * u) {
        c.state = kStateKept;
        return false;
    }
    c.state = kStateNoise;
    int gapLeft = 9999;
    int gapRight = 9999;
    const int count = blocks.GetSize();
    for (int k = 0; k < count; ++k) {
        const CBlockConnect& o = blocks[k];
        if (o.top - c.top > 33 * u)
            break;
        if (k == index)
            continue;
        const bool text =
            (o.state == kStateKept || o.count >= 17 * u) && o.bottom - o.top <= 50 * u && o.right - o.left <= 500 * u;
        const bool sameRow = std::abs(c.top - o.top) < 2 * u || std::abs(c.bottom - o.bottom) < 2 * u ||
                             (o.top < c.top && o.bottom > c.bottom);
        if (!text || !sameRow)
            continue;
        if (o.right < c.left)
            gapLeft = std::min(gapLeft, c.left - o.right);
        else if (c.right < o.left)
            gapRight = std::min(gapRight, o.left - c.right);
    }
    const bool small = h > u ? n <= u : (w <= u || n <= u);
    const int gL = gapLeft;
    const int gR = gapRight;
    const bool noise = (gL >= 20 * u || gR >= 20 * u) && (gR != 9999 || gL >= 10 * u || small) &&
                       (small || !(gL == 9999 && gR < 10 * u)) && (gL >= 10 * u || gR < 20 * u || gR >= 50 * u) &&
                       (gL >= 50 * u || gL <= 20 * u || gR >= 10 * u) &&
                       ((gL >= 20 * u && gR >= 20 * u) || (n <= 13 * u && h <= 3 * u && w <= 3 * u));
    if (!noise)
        c.state = kStateKept;
    return noise;
}

int CDeSpeckle::DeleteNoise(CRawImage* target)
{
    m_nUnit = m_pSource != nullptr ? std::max(m_pSource->m_nResolutionX / 100, 2) : 2;
    m_erase.clear();
    m_keep.clear();
    if (m_pSource == nullptr || m_pSource->IsEmpty() || m_pSource->m_nBitCount != 1)
        return 0;
    m_analyzer.Destroy();
    m_analyzer.Analyse(nullptr);
    CSimpleArrayLocal<CBlockConnect>& blocks = m_analyzer.Blocks();
    // The image the specks are erased from: the source itself, or the target holding a copy of it, so that every
    // speck is erased from one image rather than each erasure replacing the previous one.
    CRawImage* canvas = m_pSource;
    if (target != nullptr && target != m_pSource) {
        target->Copy(m_pSource);
        canvas = target;
    }
    if (blocks.GetSize() == 0)
        return 1;
    SortBlocks();
    GetOverlapConn();
    SortBlocks();
    GetNearConn();
    SortBlocks();
    for (int i = 0; i < blocks.GetSize(); ++i) {
        const CBlockConnect& b = blocks[i];
        const tagRECT box{b.left, b.top, b.right, b.bottom};
        if (IsNoise(i))
            m_erase.push_back(box);
        else
            m_keep.push_back(box);
    }
    // The erasure paints its right column and bottom row as well, so the exclusive box edges are brought in by one.
    for (const tagRECT& r : m_erase)
        canvas->EraseRect(nullptr, tagRECT{r.left, r.top, r.right - 1, r.bottom - 1}, 0, 1);
    m_erase.clear();
    m_keep.clear();
    return 1;
}

int CRawImage::DeSpeckle(CRawImage* target, int option)
{
    CDeSpeckle op(this);
    op.SetOption(option);
    return op.DeleteNoise(target);
}
