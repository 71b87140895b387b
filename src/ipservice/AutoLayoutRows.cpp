// Row builder of CAutoLayout (GetTextLine): splits over-tall single blocks into stacked lines, clusters lines of
// matching height into rows, merges rows that contain or repeat each other, attaches small lines, joins pieces
// inside a row, links neighbouring rows and joins side-by-side rows, and tidies dots and narrow gaps.
#include "ipservice/AutoLayout.h"

#include <algorithm>
#include <cstdlib>

namespace libIPLayout {

namespace {

// Rows of y overlap of two boxes (negative when they are apart).
int OverlapY(const tagRECT& a, const tagRECT& b)
{
    return std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
}

// Horizontal distance of two boxes: max of lefts - min of rights (negative when they overlap).
int GapX(const tagRECT& a, const tagRECT& b)
{
    return std::max(a.left, b.left) - std::min(a.right, b.right);
}

// taker takes the union of both boxes and the boxes of the line it absorbs.
void Absorb(TextLineInfo& taker, const TextLineInfo& absorbed)
{
    taker.rect = CCommonTool::UnionRect(taker.rect, absorbed.rect);
    taker.chars.insert(taker.chars.end(), absorbed.chars.begin(), absorbed.chars.end());
}

CTextRowInfo RowOf(const TextLineInfo& line)
{
    CTextRowInfo row;
    row.lines.push_back(line);
    row.rect = line.rect;
    row.height = Height(line.rect);
    row.flag = 4;
    return row;
}

void RemoveDropped(std::vector<CTextRowInfo>& rows)
{
    rows.erase(std::remove_if(rows.begin(), rows.end(), [](const CTextRowInfo& r) { return r.flag == 0; }), rows.end());
}

} // namespace

int CAutoLayout::GetTextLine(CRawImage& image, tagRECT rect, int resolution)
{
    m_vecRows.clear();
    m_vecRowLines.clear();
    Analyze(image, rect, resolution);
    if (image.IsEmpty() || image.m_nBitCount != 1)
        return -1;
    m_ppRows = image.Rows();
    SplitOverHeightBolck();
    if (m_vecLines.empty())
        return -1;
    std::stable_sort(m_vecLines.begin(), m_vecLines.end(), CompareHori);
    if (!Cluster2LineBase())
        return -3;
    std::stable_sort(m_vecRows.begin(), m_vecRows.end(), CompareTextRowInfoVert);
    if (!MergeRowsInclude())
        return -4;
    std::stable_sort(m_vecRows.begin(), m_vecRows.end(), CompareTextRowInfoVert);
    if (!MergeRowInSameHeight())
        return -4;
    std::stable_sort(m_vecRows.begin(), m_vecRows.end(), CompareTextRowInfoHori);
    MergeSmallBlocks();
    if (!MergeInRows() || !CalcAllNeighbor(m_vecRows) || !MergeAndSplitNeighbor())
        return -4;
    MergeOverHeightLine();
    if (!FormatOutput())
        return -4;
    std::stable_sort(m_vecRows.begin(), m_vecRows.end(), CompareTextRowInfoVert);
    UpdateEdge(m_vecRows);
    m_vecLines.erase(std::remove_if(m_vecLines.begin(), m_vecLines.end(),
                                    [](const TextLineInfo& l) { return l.attr == kAttrDropped; }),
                     m_vecLines.end());
    return 0;
}

bool CAutoLayout::IsDot(const TextLineInfo& line)
{
    return Height(line.rect) <= 15 && Width(line.rect) < 16;
}

void CAutoLayout::UpdateEdge(std::vector<CTextRowInfo>& rows)
{
    for (CTextRowInfo& row : rows) {
        if (row.lines.empty())
            continue;
        row.rect = row.lines.front().rect;
        for (TextLineInfo& line : row.lines) {
            row.rect = CCommonTool::UnionRect(row.rect, line.rect);
            line.attr = kAttrHorizontal;
        }
    }
}

// Single boxes taller than 1.75 x the dominant size are labelled again and split into stacked sub-lines; boxes
// that cannot be split and are too narrow or too tall are put aside for the end.
int CAutoLayout::SplitOverHeightBolck()
{
    m_vecRowLines.clear();
    const int dom = m_nDominantSize;
    const size_t original = m_vecLines.size();
    for (size_t i = 0; i < original; ++i) {
        const TextLineInfo line = m_vecLines[i];
        const int lineH = Height(line.rect);
        if (line.attr == kAttrDropped || !(lineH > 1.75 * dom) || line.chars.size() != 1)
            continue;
        tagRECT area = line.rect;
        CSimpleArrayTH<CBlock> parts(1024, 1024);
        if (m_ppRows != nullptr && ClipToImage(area, m_nWidth, m_nHeight) && !LabelRect(m_ppRows, area, false, parts))
            return 0;
        if (parts.GetSize() > 1) {
            const int wide = dom < 30 ? 10 : dom / 3;
            const int tall = std::min(static_cast<int>(dom * 0.75), 15);
            std::vector<TextLineInfo> subs;
            for (const CBlock& part : parts) {
                const int w = Width(part.rect), h = Height(part.rect);
                if (h > 0.9 * lineH || (w > wide && static_cast<double>(w) / h < 0.6) || h <= tall)
                    continue;
                TextLineInfo* home = nullptr;
                for (TextLineInfo& sub : subs) {
                    const double share = static_cast<double>(OverlapY(sub.rect, part.rect)) / Height(sub.rect);
                    if (share > 0.8 && share < 1.25) {
                        home = &sub;
                        break;
                    }
                }
                if (home != nullptr) {
                    home->rect = CCommonTool::UnionRect(home->rect, part.rect);
                    home->chars.push_back(part.rect);
                } else {
                    TextLineInfo sub;
                    sub.rect = part.rect;
                    sub.attr = kAttrHorizontal;
                    sub.chars.push_back(part.rect);
                    subs.push_back(std::move(sub));
                }
            }
            m_vecLines[i].attr = kAttrDropped;
            std::stable_sort(subs.begin(), subs.end(), CompareVert);
            if (subs.empty()) {
                m_vecRowLines.push_back(m_vecLines[i]);
                continue;
            }
            for (size_t k = 0; k + 1 < subs.size(); ++k) {
                TextLineInfo& a = subs[k];
                TextLineInfo& b = subs[k + 1];
                if (OverlapY(a.rect, b.rect) > std::min(Height(a.rect), Height(b.rect)) / 2.0)
                    (Height(a.rect) > Height(b.rect) ? a : b).attr = kAttrDropped;
            }
            for (TextLineInfo& sub : subs) {
                if (sub.attr == kAttrDropped)
                    continue;
                sub.rect.left = line.rect.left;
                sub.rect.right = line.rect.right;
                m_vecLines.push_back(std::move(sub));
            }
        } else if (static_cast<double>(Width(line.rect)) / lineH < 0.6 || lineH > 3 * std::max(dom, 40)) {
            m_vecLines[i].attr = kAttrDropped;
            m_vecRowLines.push_back(m_vecLines[i]);
        }
    }
    m_vecLines.erase(std::remove_if(m_vecLines.begin(), m_vecLines.end(),
                                    [](const TextLineInfo& l) { return l.attr == kAttrDropped; }),
                     m_vecLines.end());
    return 1;
}

// Lines (left to right) at least a third of the dominant size high join the first row whose last line overlaps
// them by more than 0.75 of the larger height.
int CAutoLayout::Cluster2LineBase()
{
    m_vecRows.clear();
    const int dom = m_nDominantSize;
    const int lowest = dom < 30 ? 10 : dom / 3;
    for (TextLineInfo& line : m_vecLines) {
        const int h = Height(line.rect);
        if (h < lowest)
            continue;
        line.attr = kAttrDropped;
        CTextRowInfo* home = nullptr;
        for (CTextRowInfo& row : m_vecRows) {
            const int larger = std::max(h, row.height);
            if (larger > 0 && static_cast<double>(OverlapY(row.lines.back().rect, line.rect)) / larger > 0.75) {
                home = &row;
                break;
            }
        }
        if (home != nullptr)
            home->lines.push_back(line);
        else
            m_vecRows.push_back(RowOf(line));
    }
    UpdateEdge(m_vecRows);
    return m_vecRows.empty() ? 0 : 1;
}

// The scan of the row merges: each live row p, top to bottom, with each following row q while their y ranges
// meet; a live q that accept(p, q) takes is merged into p (p's height the larger, q's lines appended, the union)
// and dropped. Dropped rows are removed; 0 when no row is left.
template <typename Accept> int CAutoLayout::MergeRowScan(Accept accept)
{
    for (size_t p = 0; p < m_vecRows.size(); ++p) {
        if (m_vecRows[p].flag == 0)
            continue;
        for (size_t q = p + 1; q < m_vecRows.size(); ++q) {
            CTextRowInfo& a = m_vecRows[p];
            CTextRowInfo& b = m_vecRows[q];
            if (!CCommonTool::OverlapV(a.rect, b.rect))
                break;
            if (b.flag == 0 || !accept(a.rect, b.rect))
                continue;
            a.height = std::max(a.height, b.height);
            a.lines.insert(a.lines.end(), b.lines.begin(), b.lines.end());
            a.rect = CCommonTool::UnionRect(a.rect, b.rect);
            b.flag = 0;
        }
    }
    RemoveDropped(m_vecRows);
    UpdateEdge(m_vecRows);
    return m_vecRows.empty() ? 0 : 1;
}

// Rows contained in (or containing) the row above them within 3 pixels are merged into it.
int CAutoLayout::MergeRowsInclude()
{
    return MergeRowScan([](const tagRECT& P, const tagRECT& Q) {
        const bool inside = Q.top >= P.top - 3 && Q.bottom <= P.bottom + 3 && P.left <= Q.left && Q.left <= P.right;
        const bool around = Q.top < P.top - 2 && Q.bottom > P.bottom + 2 && Q.left <= P.left && P.left <= Q.right;
        return inside || around;
    });
}

// Rows of nearly the same height and band are merged.
int CAutoLayout::MergeRowInSameHeight()
{
    return MergeRowScan([](const tagRECT& P, const tagRECT& Q) {
        const int smaller = std::min(Height(P), Height(Q));
        const int larger = std::max(Height(P), Height(Q));
        return smaller > 0 && static_cast<double>(OverlapY(P, Q)) / smaller > 0.85 &&
               static_cast<double>(smaller) / larger > 0.75;
    });
}

// Lines left outside the rows join the nearest row they overlap by more than 0.6 of the smaller height.
int CAutoLayout::MergeSmallBlocks()
{
    for (TextLineInfo& line : m_vecLines) {
        if (line.attr == kAttrDropped)
            continue;
        int best = -1, bestDistance = 0;
        for (size_t r = 0; r < m_vecRows.size(); ++r) {
            const tagRECT& box = m_vecRows[r].rect;
            const int smaller = std::min(Height(line.rect), Height(box));
            if (smaller <= 0 || !(static_cast<double>(OverlapY(line.rect, box)) / smaller > 0.6))
                continue;
            const int distance = GapX(line.rect, box);
            if (distance < m_nWidth && (best < 0 || distance < bestDistance)) {
                best = static_cast<int>(r);
                bestDistance = distance;
            }
        }
        if (best >= 0) {
            line.attr = kAttrDropped;
            m_vecRows[static_cast<size_t>(best)].lines.push_back(line);
        }
    }
    return 1;
}

// Inside each row, neighbouring pieces that overlap or lie closer than min(dom / 2, larger height / 2) are joined.
int CAutoLayout::MergeInRows()
{
    const int dom = m_nDominantSize;
    for (CTextRowInfo& row : m_vecRows) {
        row.flag = 4;
        std::stable_sort(row.lines.begin(), row.lines.end(), CompareHori);
        size_t k = 0;
        while (k + 1 < row.lines.size()) {
            TextLineInfo& x = row.lines[k];
            TextLineInfo& y = row.lines[k + 1];
            const int larger = std::max(Height(x.rect), Height(y.rect));
            if (CCommonTool::OverlapH(x.rect, y.rect) || GapX(x.rect, y.rect) < std::min(dom / 2, larger / 2)) {
                Absorb(y, x);
                row.lines.erase(row.lines.begin() + static_cast<std::ptrdiff_t>(k));
            } else {
                ++k;
            }
        }
    }
    return m_vecRows.empty() ? 0 : 1;
}

// Row links: each row's nearest row on every side, from the sorted edge events of the row boxes.
int CAutoLayout::CalcAllNeighbor(std::vector<CTextRowInfo>& rows)
{
    if (rows.empty())
        return 0;
    std::vector<EdgeEvent> xs, ys;
    for (size_t i = 0; i < rows.size(); ++i) {
        CTextRowInfo& row = rows[i];
        row.flag = 4;
        for (NeighbourLink& link : row.nb)
            link = {-1, -1, -1, -1.0f};
        AddEdgeEvents(static_cast<int>(i), row.rect, xs, ys);
    }
    SortEdgeEvents(xs, ys);
    auto rectOf = [&rows](int i) { return rows[static_cast<size_t>(i)].rect; };
    auto linkOf = [&rows](int i) { return rows[static_cast<size_t>(i)].nb; };
    LinkNearest(xs, true, rectOf, linkOf);
    LinkNearest(ys, false, rectOf, linkOf);
    return 1;
}

// Side-by-side join: rows linked left or right that share their band are gathered breadth first into one row,
// unless the neighbour belongs with the row below. The new row gets the largest height of its rows, flag 4 and no
// links.
int CAutoLayout::MergeAndSplitNeighbor()
{
    const size_t n = m_vecRows.size();
    std::vector<uint8_t> used(n, 0);
    std::vector<CTextRowInfo> joined;
    auto share = [this](int a, int b) {
        return OverlapY(m_vecRows[static_cast<size_t>(a)].rect, m_vecRows[static_cast<size_t>(b)].rect);
    };
    for (size_t i = 0; i < n; ++i) {
        if (used[i] || m_vecRows[i].flag == 0)
            continue;
        used[i] = 1;
        std::vector<int> set{static_cast<int>(i)};
        for (size_t k = 0; k < set.size(); ++k) {
            const int g = set[k];
            for (int side : {kLeft, kRight}) {
                const int l = m_vecRows[static_cast<size_t>(g)].nb[side].index;
                if (l < 0 || used[static_cast<size_t>(l)] || m_vecRows[static_cast<size_t>(l)].flag == 0)
                    continue;
                const double lh = Height(m_vecRows[static_cast<size_t>(l)].rect);
                const int below = m_vecRows[static_cast<size_t>(g)].nb[kBottom].index;
                if (below >= 0 && m_vecRows[static_cast<size_t>(below)].nb[side].index == l &&
                    share(l, below) > 0.6 * lh)
                    continue;
                if (share(l, g) > 0.6 * lh) {
                    used[static_cast<size_t>(l)] = 1;
                    set.push_back(l);
                }
            }
        }
        CTextRowInfo row;
        row.height = 0;
        for (int member : set) {
            const CTextRowInfo& from = m_vecRows[static_cast<size_t>(member)];
            row.lines.insert(row.lines.end(), from.lines.begin(), from.lines.end());
            row.height = std::max(row.height, from.height);
        }
        std::stable_sort(row.lines.begin(), row.lines.end(), CompareHori);
        row.flag = 4;
        joined.push_back(std::move(row));
    }
    m_vecRows.swap(joined);
    UpdateEdge(m_vecRows);
    return m_vecRows.empty() ? 0 : 1;
}

// Lines put aside by the split: alone in their band they open a row, beside one row they join it, between two
// or more they are left out.
int CAutoLayout::MergeOverHeightLine()
{
    for (TextLineInfo& line : m_vecRowLines) {
        int meeting = 0, home = -1;
        for (size_t r = 0; r < m_vecRows.size(); ++r) {
            const bool meets =
                std::any_of(m_vecRows[r].lines.begin(), m_vecRows[r].lines.end(),
                            [&line](const TextLineInfo& l) { return CCommonTool::OverlapV(l.rect, line.rect); });
            if (meets) {
                ++meeting;
                home = static_cast<int>(r);
            }
        }
        if (meeting == 0) {
            line.attr = kAttrHorizontal;
            m_vecRows.push_back(RowOf(line));
        } else if (meeting == 1) {
            m_vecRows[static_cast<size_t>(home)].lines.push_back(line);
        }
    }
    return 1;
}

// Dots and narrow gaps: a dot close to a word joins it, pieces of about the same height closer than a quarter of
// their height (10 pixels above 43) are joined. The line that takes a union takes the removed line's boxes too.
int CAutoLayout::FormatOutput()
{
    const int m = m_nDominantSize / 2;
    for (CTextRowInfo& row : m_vecRows) {
        std::vector<TextLineInfo>& lines = row.lines;
        if (lines.size() < 2)
            continue;
        std::stable_sort(lines.begin(), lines.end(), CompareHori);
        std::vector<uint8_t> removed(lines.size(), 0);
        for (size_t k = 0; k + 1 < lines.size(); ++k) {
            if (removed[k])
                continue;
            TextLineInfo& x = lines[k];
            TextLineInfo& y = lines[k + 1];
            const int gap = GapX(x.rect, y.rect);
            const int hx = Height(x.rect), hy = Height(y.rect);
            const bool dx = IsDot(x), dy = IsDot(y);
            if (!dx && dy) {
                bool xIntoY = false;
                if (gap < std::min(m, hx / 2)) {
                    Absorb(y, x);
                    removed[k] = 1;
                    xIntoY = true;
                }
                if (k + 2 < lines.size()) {
                    TextLineInfo& z = lines[k + 2];
                    const int gapZ = GapX(y.rect, z.rect);
                    const int hz = Height(z.rect);
                    const bool dz = IsDot(z);
                    if (dz || gapZ >= std::min(m, hz / 2)) {
                        if (!dz && hz < gapZ && !xIntoY)
                            removed[k + 1] = 1;
                    } else {
                        Absorb(z, y);
                        removed[k + 1] = 1;
                    }
                }
            } else if (!dx && !dy) {
                const int smaller = std::min(hx, hy);
                const int limit = smaller > 43 ? 10 : smaller / 4;
                if (hy > 0 && static_cast<double>(hx) / hy > 0.85 && gap < limit) {
                    Absorb(y, x);
                    removed[k] = 1;
                }
            } else if (dx && !dy) {
                if (gap < std::min(m, hy / 2)) {
                    Absorb(y, x);
                    removed[k] = 1;
                }
            }
        }
        size_t kept = 0;
        for (size_t k = 0; k < lines.size(); ++k)
            if (!removed[k]) {
                if (kept != k)
                    lines[kept] = std::move(lines[k]);
                ++kept;
            }
        lines.resize(kept);
    }
    return m_vecRows.empty() ? 0 : 1;
}

} // namespace libIPLayout
