#include "classify/TextLine.h"

#include "classify/Tool.h"

#include <algorithm>

namespace {

// Share of the box area that pixels fill; 0 for an empty box.
double Fill(int64_t pixels, const tagRECT& r)
{
    const int64_t area = static_cast<int64_t>(Width(r)) * Height(r);
    return area > 0 ? static_cast<double>(pixels) / static_cast<double>(area) : 0.0;
}

void DropRemoved(std::vector<CConnBlock>& blocks)
{
    blocks.erase(std::remove_if(blocks.begin(), blocks.end(), [](const CConnBlock& b) { return b.cls == 5; }),
                 blocks.end());
}

} // namespace

void CTextLine::AddBlock(const CConnBlock& block)
{
    blocks.push_back(block);
    const float n = static_cast<float>(blocks.size());
    const float h = static_cast<float>(Height(block.rect));
    const float w = static_cast<float>(Width(block.rect));
    if (blocks.size() == 1) {
        rect = block.rect;
        meanHeight = h;
        meanWidth = w;
        meanGap = 0.0f;
        return;
    }
    meanHeight = ((n - 1) * meanHeight + h) / n;
    meanWidth = ((n - 1) * meanWidth + w) / n;
    meanGap = ((n - 2) * meanGap + static_cast<float>(block.rect.left - rect.right)) / (n - 1);
    rect = CTool::UnionRect(rect, block.rect);
}

int CTextLine::Line2Char()
{
    if (MergHoriOverlap() == 0 || MergeHoriBlocks() == 0 || Spilit2Char() == 0)
        return 0;
    return 1;
}

namespace {

// For each block, the following blocks join it one after the other until the first that `stops` (given the
// block, the candidate, their union and its fill) or that is nearly empty together with it (fill at most 0.05).
template <typename Stop> void MergeRuns(std::vector<CConnBlock>& blocks, Stop stops)
{
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (blocks[i].cls == 5)
            continue;
        for (size_t j = i + 1; j < blocks.size(); ++j) {
            if (blocks[j].cls == 5)
                continue;
            const tagRECT u = CTool::UnionRect(blocks[i].rect, blocks[j].rect);
            const int64_t sum = static_cast<int64_t>(blocks[i].pixels) + blocks[j].pixels;
            if (stops(blocks[i].rect, blocks[j].rect, u) || Fill(sum, u) <= 0.05)
                break;
            blocks[i].rect = u;
            blocks[i].pixels = static_cast<int32_t>(sum);
            blocks[j].cls = 5;
        }
    }
    DropRemoved(blocks);
}

} // namespace

// Blocks stacked over one another (horizontal overlap above half) whose union is not nearly empty become one.
int CTextLine::MergHoriOverlap()
{
    if (blocks.empty())
        return 0;
    MergeRuns(blocks,
              [](const tagRECT& a, const tagRECT& b, const tagRECT&) { return CTool::HoriOverlap(a, b) <= 0.5f; });
    return 1;
}

// Neighbouring pieces of one character (at most 2 pixels apart, together narrower than 1.25 times the reference
// size) become one block.
int CTextLine::MergeHoriBlocks()
{
    if (blocks.empty())
        return 0;
    double heights = 0;
    int widest = 0;
    for (const CConnBlock& b : blocks) {
        heights += Height(b.rect);
        widest = std::max(widest, Width(b.rect));
    }
    const double ref = std::min(heights / static_cast<double>(blocks.size()), static_cast<double>(widest));
    MergeRuns(blocks, [ref](const tagRECT& a, const tagRECT& b, const tagRECT& u) {
        return b.left > a.right + 2 || Width(u) >= 1.25 * ref;
    });
    return 1;
}

int CTextLine::Spilit2Char()
{
    if (blocks.empty())
        return 0;
    SortBlock();
    chars.clear();
    for (const CConnBlock& b : blocks) {
        if (Fill(b.pixels, b.rect) < 0.05)
            continue;
        int best = -1;
        float bestOverlap = 0.7f;
        for (size_t k = 0; k < chars.size(); ++k) {
            const float o = CTool::HoriOverlap(chars[k], b.rect);
            if (o > bestOverlap) {
                bestOverlap = o;
                best = static_cast<int>(k);
            }
        }
        if (best < 0)
            chars.push_back(b.rect);
        else
            chars[static_cast<size_t>(best)] = CTool::UnionRect(chars[static_cast<size_t>(best)], b.rect);
    }
    return 1;
}

void CTextLine::SortBlock()
{
    std::stable_sort(blocks.begin(), blocks.end(),
                     [](const CConnBlock& a, const CConnBlock& b) { return a.rect.left < b.rect.left; });
}

void CTextLine::SortCharRect()
{
    std::stable_sort(chars.begin(), chars.end(), CTool::RectHoriUp);
}
