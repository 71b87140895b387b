/*
 * Cuts a document out of its dark surroundings by one of two methods, picked by m_nMethod. The
 * component method works on a binarised copy: it labels the areas, joins the largest box with its
 * neighbours, refines the box's sides and then crops the source itself. The refinement counts
 * pixels line by line in a narrow strip along each side, and CutPosition turns the counts into one
 * position. The gradient method hands a 24-bit copy to CRemoveBlackSide. A separate step blackens
 * pixels near the image borders.
 */
#include "classify/RemoveBlackEdge.h"

#include "classify/RemoveBlackSide.h"
#include "classify/Tool.h"
#include "image/BitRow.h"

#include <algorithm>

namespace {

// One factor is widened first, so that the product is computed in 64 bits.
int64_t Area(const tagRECT& r)
{
    return static_cast<int64_t>(r.right - r.left) * (r.bottom - r.top);
}

// The cut position of one side strip from its line counts (Algorithms of the black-edge removal); forward for
// the left and top strips, backward for the right and bottom ones.
int CutPosition(const std::vector<int>& counts, int dense, int weak, bool forward)
{
    const int n = static_cast<int>(counts.size());
    // Averages up to five lines from i inwards, fewer at the strip's end, so that a single light
    // line within a dark border does not end the search.
    auto meanAround = [&](int i) {
        int sum = 0, taken = 0;
        for (int k = 0; k < 5; ++k) {
            const int at = forward ? i + k : i - k;
            if (at < 0 || at >= n)
                break;
            sum += counts[static_cast<size_t>(at)];
            ++taken;
        }
        return taken > 0 ? static_cast<double>(sum) / taken : 0.0;
    };
    // This value stands when no line qualifies: the cut then lies just past the strip's inner end,
    // and the whole strip counts as border.
    int p = forward ? n : -1;
    if (forward) {
        for (int i = 0; i < n; ++i)
            if (counts[static_cast<size_t>(i)] < dense && meanAround(i) < weak) {
                p = i;
                break;
            }
    } else {
        for (int i = n - 1; i >= 0; --i)
            if (counts[static_cast<size_t>(i)] < dense && meanAround(i) < weak) {
                p = i;
                break;
            }
    }
    // Maximal runs of dense lines.
    std::vector<std::pair<int, int>> runs;
    for (int i = 0; i < n;) {
        if (counts[static_cast<size_t>(i)] < dense) {
            ++i;
            continue;
        }
        int j = i;
        while (j + 1 < n && counts[static_cast<size_t>(j + 1)] >= dense)
            ++j;
        runs.emplace_back(i, j);
        i = j + 1;
    }
    // Runs are listed in rising order, so the innermost one of a forward strip is the last; it
    // must have at least four lines. With dense 70 and weak 52, four lines of 90, six of 60 and
    // then 10s give p = 6, where the mean is first below weak (50). The run 0 to 3 ends more than
    // two lines before that, so the cut moves back to 3.
    if (forward) {
        for (auto it = runs.rbegin(); it != runs.rend(); ++it)
            if (it->second - it->first > 2) {
                if (it->second < p - 2)
                    p = it->second;
                break;
            }
    } else {
        for (const auto& run : runs)
            if (run.second - run.first > 2) {
                if (run.second > p + 2)
                    p = run.second;
                break;
            }
    }
    return p;
}

} // namespace

int CRemoveBlackEdge::RemoveBlackEdge(CRawImage& src, CRawImage& dst)
{
    if (m_nMethod == 1)
        return RemoveBaseConnComponentAnalysis(src, dst);
    if (m_nMethod == 2)
        return RemoveBaseGradientAnalysis(src, dst);
    return 0;
}

int CRemoveBlackEdge::RemoveBaseConnComponentAnalysis(CRawImage& src, CRawImage& dst)
{
    if (src.IsEmpty() || src.m_nBitCount == 1)
        return 0;
    // The conversions below change this copy only; src keeps its format and is what dst is cut
    // from.
    CRawImage work(src);
    if (work.m_nBitCount == 24)
        work.TrueColorToGray(nullptr, 0);
    work.GrayToBinary(nullptr, 6);
    const int w = work.m_nWidth, h = work.m_nHeight;
    std::vector<CConnBlock> blocks;
    // A frame of three pixels is left out of the labelling, so the image needs at least 7 pixels
    // each way; a smaller one leaves blocks empty and ends in 0 below.
    if (w - 3 > 3 && h - 3 > 3) {
        CRawImage inner;
        tagRECT cut = {3, 3, w - 3, h - 3};
        if (work.Crop(&inner, cut) != 0) {
            CConnComponentAnalysis labeller;
            labeller.SetConnBlockColor(false);
            labeller.ConnComponentsAnalysisEx(inner, blocks);
            // Components merged into others by the labeller are not components of their own.
            blocks.erase(std::remove_if(blocks.begin(), blocks.end(), [](const CConnBlock& b) { return b.cls == 5; }),
                         blocks.end());
        }
    }
    int mainIndex = -1;
    MergeBlocks(blocks, mainIndex);
    if (blocks.empty() || mainIndex < 0)
        return 0;
    tagRECT rect = blocks[static_cast<size_t>(mainIndex)].rect;
    // The boxes are relative to the inner crop, which begins at (3, 3).
    rect.left += 3;
    rect.top += 3;
    rect.right += 3;
    rect.bottom += 3;
    if (!ClipToImage(rect, w, h))
        return 0;
    GetPreciseEdge(work, rect);
    // The sides have been moved one by one, so the box is brought within the image again before
    // the crop.
    if (!ClipToImage(rect, w, h))
        return 0;
    return src.Crop(&dst, rect) != 0 ? 1 : 0;
}

int CRemoveBlackEdge::RemoveBaseGradientAnalysis(CRawImage& src, CRawImage& dst)
{
    if (src.IsEmpty() || src.m_nBitCount == 1)
        return 0;
    CRawImage colour(src);
    // RemoveBlackSide accepts 24-bit images only, so an 8-bit source is widened first and its dst
    // comes out with 24 bits too.
    if (colour.m_nBitCount == 8)
        colour.GrayToTrueColor(nullptr);
    return CRemoveBlackSide().RemoveBlackSide(colour, dst, 1);
}

void CRemoveBlackEdge::MergeBlocks(std::vector<CConnBlock>& blocks, int& mainIndex)
{
    if (blocks.empty())
        return;
    size_t main = 0;
    for (size_t i = 1; i < blocks.size(); ++i)
        if (Area(blocks[i].rect) > Area(blocks[main].rect))
            main = i;
    // Joined and dropped blocks stay in the vector and are only marked here; the caller finds the
    // result at mainIndex.
    std::vector<bool> alive(blocks.size(), true);
    bool restart = true;
    while (restart) {
        restart = false;
        const tagRECT m = blocks[main].rect;
        const int64_t mainArea = Area(m);
        for (size_t i = 0; i < blocks.size(); ++i) {
            if (i == main || !alive[i])
                continue;
            const tagRECT& r = blocks[i].rect;
            // Against a main box of 6,000,000 pixels, a block of 400,000 is still dropped. The
            // main box only grows, so a dropped block never has to be looked at again.
            if (Area(r) * 15 <= mainArea) {
                alive[i] = false;
                continue;
            }
            // A gap is negative when the boxes overlap along that axis; a bottom at 500 and a top
            // at 506 give 6.
            const int vGap = std::max(m.top, r.top) - std::min(m.bottom, r.bottom);
            const int hGap = std::max(m.left, r.left) - std::min(m.right, r.right);
            if ((CTool::VertOverlap(r, m) > 0.75f || CTool::HoriOverlap(r, m) > 0.75f) && std::max(vGap, hGap) < 10) {
                blocks[main].rect = CTool::UnionRect(m, r);
                blocks[main].pixels += blocks[i].pixels;
                alive[i] = false;
                // m and mainArea describe the old box, and a block that was too far away may now
                // be near, so the scan starts again. Each restart retires one block, which ends
                // the loop.
                restart = true;
                break;
            }
        }
    }
    mainIndex = static_cast<int>(main);
}

void CRemoveBlackEdge::GetPreciseEdge(CRawImage& bilevel, tagRECT& rect)
{
    // The negated range also turns away a NaN threshold; rect is then left as it was.
    if (!(m_fThresh >= 0.000001f && m_fThresh < 1.0f) || bilevel.IsEmpty() || bilevel.m_nBitCount != 1)
        return;
    const tagRECT entry = rect;
    if (!ClipToImage(rect, bilevel.m_nWidth, bilevel.m_nHeight))
        return;
    const int W = entry.right - entry.left, H = entry.bottom - entry.top;
    unsigned char** rows = bilevel.Rows();
    // Strips: left, right, top, bottom; vertical strips are projected per column, horizontal ones per row.
    struct Strip
    {
        tagRECT area;
        bool columns;
        bool forward;
        int32_t* side;
    };
    // The strips are laid out from the entry box, so moving one side does not shift the others'
    // strips. For a box of 1600 x 3200 the left strip is 100 columns wide and omits 100 rows at
    // each end; its 3000 rows give dense 2100 and weak 1575 at the default threshold.
    const Strip strips[4] = {
        {{entry.left, entry.top + H / 32, entry.left + W / 16, entry.bottom - H / 32}, true, true, &rect.left},
        {{entry.right - W / 16, entry.top + H / 32, entry.right, entry.bottom - H / 32}, true, false, &rect.right},
        {{entry.left + W / 32, entry.top, entry.right - W / 32, entry.top + H / 16}, false, true, &rect.top},
        {{entry.left + W / 32, entry.bottom - H / 16, entry.right - W / 32, entry.bottom}, false, false, &rect.bottom},
    };
    for (const Strip& s : strips) {
        tagRECT area = s.area;
        const int length = s.columns ? area.bottom - area.top : area.right - area.left;
        const int dense = static_cast<int>(static_cast<float>(length) * m_fThresh);
        const int weak = dense * 3 / 4;
        // With dense below 2, weak is 0 and no mean could be smaller. Sides already moved keep
        // their new values.
        if (weak == 0)
            return;
        if (!ClipToImage(area, bilevel.m_nWidth, bilevel.m_nHeight))
            continue;
        std::vector<KV_PROJINFOC> projection(
            static_cast<size_t>(s.columns ? area.right - area.left : area.bottom - area.top));
        if (s.columns)
            CTool::GetVertProjection(rows, projection.data(), &area);
        else
            CTool::GetHoriProjection(rows, projection.data(), &area);
        std::vector<int> counts(projection.size());
        for (size_t i = 0; i < projection.size(); ++i)
            counts[i] = projection[i].count;
        const int p = CutPosition(counts, dense, weak, s.forward);
        *s.side = (s.columns ? area.left : area.top) + p;
    }
}

int CRemoveBlackEdge::Smooth(CRawImage& bilevel)
{
    if (bilevel.IsEmpty() || bilevel.m_nBitCount != 1)
        return 0;
    const int w = bilevel.m_nWidth, h = bilevel.m_nHeight;
    bitrow::FillRun(bilevel.Row(h - 1), 0, w, true);
    // Neighbours are read from this copy, so a pixel blackened in the loop does not influence the
    // next ones, while the last row already counts as black.
    CRawImage before(bilevel);
    auto black = [&](int x, int y) { return x < 0 || y < 0 || x >= w || y >= h || bitrow::IsBlack(before.Row(y), x); };
    const int bandX = std::min(w, 5), bandY = std::min(h, 5);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool inBand = x < bandX || x >= w - bandX || y < bandY || y >= h - bandY;
            if (!inBand)
                continue;
            int count = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if ((dx != 0 || dy != 0) && black(x + dx, y + dy))
                        ++count;
            // Positions outside the image count as black: a corner pixel has five of them and
            // turns black in any case, while another border pixel has three and needs one black
            // neighbour more.
            if (count > 3)
                bitrow::SetBlack(bilevel.Row(y), x);
        }
    return 1;
}
