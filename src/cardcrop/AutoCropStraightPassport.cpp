// The passport data page of the straight-border path: the machine-readable zone among the text lines (or as a run
// of character components beside the longest line), the page direction from the zone's half of the image, and the
// page edges from the border lines around the zone and the page proportion 88 / 125.
#include "cardcrop/AutoCrop.h"
#include "cardcrop/AutoCropRects.h"
#include "image/ConnectAnalyzer.h"

#include <algorithm>
#include <cstdlib>

using autocrop::UnionRect;

namespace {

// Boxes of the components of a 1-bit crop with an area above 30 and a longer side above 5.
std::vector<tagRECT> CharComponents(CRawImage& binary, const tagRECT& window)
{
    std::vector<tagRECT> out;
    CRawImage piece;
    if (binary.IsEmpty() || !binary.Crop(&piece, window) || piece.IsEmpty())
        return out;
    CConnectAnalyzer analyzer(&piece);
    if (!analyzer.Analyse(nullptr))
        return out;
    for (int k = 0; k < analyzer.GetBlockCount(); ++k) {
        const CBlockConnect& c = analyzer.GetBlock(k);
        const tagRECT r{c.left, c.top, c.right, c.bottom};
        if (autocrop::Area(r) > 30 && std::max(Width(r), Height(r)) > 5)
            out.push_back(r);
    }
    return out;
}

} // namespace

// The page rectangle around the zone; direction 2 for a zone in the upper half, 0 in the lower half (the left
// edge of an upright page stays at 1). Accepted when it fills 80 % of the image with the zone near top or bottom.
bool CAutoCrop::ProdGetPassPortRC(CRawImage& binary, const std::vector<TextLineInfo>& layout,
                                  std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical, int H, int W,
                                  bool horizontalText, tagRECT& rect)
{
    rect = tagRECT{1, 1, W - 1, H - 1};
    std::vector<std::vector<tagRECT>> zone;
    if (!GetPassportMRZ(zone, layout, binary) && GetMRZNEW(zone, layout, binary) == 0)
        return false;
    tagRECT Z{};
    GetMRZRect(Z, zone);
    if (!horizontalText)
        return false;
    m_bProdJudgeDirect = false;
    const auto midY = [](const LIINE_INFO& l) { return (l.ptStart.y + l.ptEnd.y) / 2; };
    const int halfW = W / 2;

    // The longest vertical line wholly right of the zone gives the right edge.
    int bestLen = 0;
    for (const LIINE_INFO& l : vertical)
        if (l.ptStart.x > Z.right + 9 && l.ptEnd.x > Z.right + 9 && l.nLength > bestLen) {
            bestLen = l.nLength;
            rect.right = std::max(l.ptStart.x, l.ptEnd.x);
        }
    // The long level line whose middle lies nearest to target (less than 101 away) gives that edge.
    const auto nearestTo = [&](int target, int& edge, bool top) {
        int best = 101;
        for (const LIINE_INFO& l : horizontal) {
            if (l.nLength < halfW)
                continue;
            const int d = std::abs(midY(l) - target);
            if (d < best) {
                best = d;
                edge = top ? std::min(l.ptStart.y, l.ptEnd.y) : std::max(l.ptStart.y, l.ptEnd.y);
            }
        }
    };
    if (Z.top + Z.bottom < H) {
        m_nProdDirect = 2;
        bestLen = 0;
        for (const LIINE_INFO& l : vertical)
            if (l.ptStart.x < Z.left - 9 && l.ptEnd.x < Z.left - 9 && l.nLength > bestLen) {
                bestLen = l.nLength;
                rect.left = std::min(l.ptStart.x, l.ptEnd.x);
            }
        for (auto it = horizontal.rbegin(); it != horizontal.rend(); ++it)
            if (it->nLength >= halfW && midY(*it) < Z.top - 39) {
                rect.top = std::min(it->ptStart.y, it->ptEnd.y);
                break;
            }
        nearestTo(static_cast<int>(rect.top + (rect.right - rect.left) / 125.0 * 88), rect.bottom, false);
    } else {
        m_nProdDirect = 0;
        for (const LIINE_INFO& l : horizontal)
            if (l.nLength >= halfW && midY(l) > Z.bottom + 19) {
                rect.bottom = std::max(l.ptStart.y, l.ptEnd.y);
                break;
            }
        nearestTo(static_cast<int>(rect.bottom - (rect.right - rect.left) / 125.0 * 88), rect.top, true);
    }
    const float cover = static_cast<float>(autocrop::Area(rect)) / static_cast<float>(H) / static_cast<float>(W);
    const int zoneMid = (Z.top + Z.bottom) / 2;
    return cover >= 0.8f && (zoneMid < 0.35 * H || zoneMid > 0.65 * H);
}

// Zone lines among the layout's text lines: elongated lines of 31 to 54 boxes (below 41 boxes confirmed by their
// component count); of three or more, a first-three line much squarer than the other two is dropped.
bool CAutoCrop::GetPassportMRZ(std::vector<std::vector<tagRECT>>& zone, const std::vector<TextLineInfo>& layout,
                               CRawImage& binary)
{
    zone.clear();
    if (layout.empty() || binary.IsEmpty())
        return false;
    for (const TextLineInfo& line : layout) {
        const size_t n = line.chars.size();
        if (n < 31 || n > 54)
            continue;
        const int w = Width(line.rect), h = Height(line.rect);
        if (!(5 * h < w || 5 * w < h))
            continue;
        if (n < 41) {
            const size_t found = CharComponents(binary, line.rect).size();
            if (found < 39 || found > 54)
                continue;
        }
        std::vector<tagRECT> entry{line.rect};
        entry.insert(entry.end(), line.chars.begin(), line.chars.end());
        zone.push_back(std::move(entry));
    }
    if (zone.size() >= 3) {
        float ratio[3];
        for (int k = 0; k < 3; ++k) {
            const tagRECT& r = zone[static_cast<size_t>(k)].front();
            ratio[k] = static_cast<float>(static_cast<double>(Width(r)) / std::max(Height(r), 1));
        }
        if (ratio[0] < 1 && ratio[1] < 1 && ratio[2] < 1)
            for (float& r : ratio)
                r = r > 0 ? 1.0f / r : 0.0f;
        for (int k = 0; k < 3; ++k) {
            const float a = ratio[(k + 1) % 3], b = ratio[(k + 2) % 3];
            if (ratio[k] < a && ratio[k] < b && std::min(a, b) > 15) {
                zone.erase(zone.begin() + k);
                break;
            }
        }
    }
    return !zone.empty();
}

// One zone line from the components around the line with the most boxes: a run of 28 to 60 characters.
int CAutoCrop::GetMRZNEW(std::vector<std::vector<tagRECT>>& zone, const std::vector<TextLineInfo>& layout,
                         CRawImage& binary)
{
    zone.clear();
    if (layout.empty() || binary.IsEmpty())
        return 0;
    const TextLineInfo* longest = &layout.front();
    for (const TextLineInfo& line : layout)
        if (line.chars.size() > longest->chars.size())
            longest = &line;
    const tagRECT& r = longest->rect;
    const int hw = Width(r) / 2, hh = Height(r) / 2;
    const tagRECT window{std::max(0, r.left - hw), r.top < 5 ? 0 : r.top - 5,
                         std::min(r.right + hw, binary.m_nWidth - 1), std::min(r.bottom + 5, binary.m_nHeight - 1)};
    std::vector<tagRECT> kept;
    for (const tagRECT& c : CharComponents(binary, window))
        if (Width(c) < 3 * hh)
            kept.push_back(c);
    if (kept.size() < 20)
        return 0;
    FiltCCNByValid(kept);
    for (tagRECT& c : kept) {
        c.left += window.left;
        c.right += window.left;
        c.top += window.top;
        c.bottom += window.top;
    }
    if (kept.size() < 28 || kept.size() > 60)
        return 0;
    tagRECT u = kept.front();
    for (const tagRECT& c : kept)
        u = UnionRect(u, c);
    std::vector<tagRECT> entry{u};
    entry.insert(entry.end(), kept.begin(), kept.end());
    zone.push_back(std::move(entry));
    return 1;
}

// Runs of boxes whose gaps stay within twice the narrower neighbour; runs of four or more are kept, in order.
void CAutoCrop::FiltCCNByValid(std::vector<tagRECT>& boxes)
{
    std::stable_sort(boxes.begin(), boxes.end(), sort_x);
    std::vector<tagRECT> out, run;
    for (const tagRECT& b : boxes) {
        if (!run.empty()) {
            const tagRECT& prev = run.back();
            if (b.left - prev.right > 2 * std::min(Width(b), Width(prev))) {
                if (run.size() >= 4)
                    out.insert(out.end(), run.begin(), run.end());
                run.clear();
            }
        }
        run.push_back(b);
    }
    if (run.size() >= 4)
        out.insert(out.end(), run.begin(), run.end());
    boxes.swap(out);
}

void CAutoCrop::GetMRZRect(tagRECT& rect, const std::vector<std::vector<tagRECT>>& zone)
{
    bool first = true;
    for (const std::vector<tagRECT>& line : zone) {
        if (line.empty())
            continue;
        rect = first ? line.front() : UnionRect(rect, line.front());
        first = false;
    }
}
