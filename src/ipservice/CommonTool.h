// Geometry and index helpers of the layout analyser, and the comparators its sorts use. The rectangle tests compare
// coordinates inclusively: boxes that only touch count as meeting.
#pragma once

#include "ipservice/SimpleArrayTH.h"
#include "ipservice/TextLineInfo.h"

#include <algorithm>
#include <vector>

namespace libIPLayout {

class CCommonTool
{
public:
    // Opposite direction of d: (d + 2) mod 4.
    static int Opposite(int d) { return (d + 2) & 3; }

    static tagRECT UnionRect(const tagRECT& a, const tagRECT& b);
    // The boxes meet (touching counts).
    static bool Overlap(const tagRECT& a, const tagRECT& b);
    // Their x ranges meet.
    static bool OverlapH(const tagRECT& a, const tagRECT& b);
    // Their y ranges meet.
    static bool OverlapV(const tagRECT& a, const tagRECT& b);
    // b lies inside a.
    static bool Contain(const tagRECT& a, const tagRECT& b);
    // Gap from a to its neighbour b on side d (0: a.left - b.right, 1: a.top - b.bottom, 2: b.left - a.right,
    // 3: b.top - a.bottom).
    static int GetSep(int d, const tagRECT& a, const tagRECT& b);
    // Misalignment across a link on side d: for 0 and 2 the smallest absolute difference of the tops, the bottoms
    // and the vertical centres; for 1 and 3 the same with lefts, rights and horizontal centres.
    static int GetOffset(int d, const tagRECT& a, const tagRECT& b);
    // The first candidate line among the first count whose members hold block, -1 if none.
    static int WhichCandLine(const CSimpleArrayTH<CCandLine>& lines, int block);

    // Removes every element equal to value, keeping the order.
    static void RemoveIndexArray(CSimpleArrayTH<int32_t>& array, int value);
    // Position of value, appended when absent; -1 when the append fails.
    static int AddIndexArray(CSimpleArrayTH<int32_t>& array, int value);

    // Sort orders: boxes by left, by top; word lines by number of boxes, most first.
    static bool sort_x(const tagRECT& a, const tagRECT& b) { return a.left < b.left; }
    static bool sort_y(const tagRECT& a, const tagRECT& b) { return a.top < b.top; }
    static bool sort_ccn_count(const CCN_LINE& a, const CCN_LINE& b) { return a.size() > b.size(); }
    // Edge events by coordinate, then kind, then block index (so every platform sorts them alike); qsort form.
    static int SimpleCompare(const void* a, const void* b);
};

// Appends the four edge events of item index with box r. A right (bottom) edge event sits on the box's last
// column (row), so that a box starting right after it is found as its neighbour.
inline void AddEdgeEvents(int index, const tagRECT& r, std::vector<EdgeEvent>& xs, std::vector<EdgeEvent>& ys)
{
    xs.push_back({index, r.left, 0});
    xs.push_back({index, r.right - 1, 1});
    ys.push_back({index, r.top, 0});
    ys.push_back({index, r.bottom - 1, 1});
}

// Sorts both event lists by SimpleCompare.
inline void SortEdgeEvents(std::vector<EdgeEvent>& xs, std::vector<EdgeEvent>& ys)
{
    auto less = [](const EdgeEvent& a, const EdgeEvent& b) { return CCommonTool::SimpleCompare(&a, &b) < 0; };
    std::sort(xs.begin(), xs.end(), less);
    std::sort(ys.begin(), ys.end(), less);
}

// Nearest neighbours from edge events sorted by SimpleCompare: a right (bottom) edge links to the first following
// left (top) edge of an item whose y (x) range meets its own, a left (top) edge to the first preceding right
// (bottom) edge. rectOf(i) gives item i's box, linkOf(i) its four links; index and gap are written.
template <typename RectOf, typename LinkOf>
void LinkNearest(const std::vector<EdgeEvent>& events, bool alongX, RectOf rectOf, LinkOf linkOf)
{
    const int before = alongX ? 0 : 1;
    const int after = alongX ? 2 : 3;
    auto across = [alongX](const tagRECT& a, const tagRECT& b) {
        return alongX ? CCommonTool::OverlapV(a, b) : CCommonTool::OverlapH(a, b);
    };
    const int n = static_cast<int>(events.size());
    for (int p = 0; p < n; ++p) {
        const EdgeEvent& e = events[static_cast<size_t>(p)];
        const tagRECT a = rectOf(e.block);
        const bool forward = e.kind == 1;
        for (int q = forward ? p + 1 : p - 1; q >= 0 && q < n; q += forward ? 1 : -1) {
            const EdgeEvent& f = events[static_cast<size_t>(q)];
            if (f.kind != (forward ? 0 : 1) || !across(a, rectOf(f.block)))
                continue;
            const int side = forward ? after : before;
            NeighbourLink* links = linkOf(e.block);
            links[side].index = f.block;
            links[side].gap = CCommonTool::GetSep(side, a, rectOf(f.block));
            break;
        }
    }
}

// Sort orders of lines and rows: by left then right, by top then bottom.
bool CompareHori(const TextLineInfo& a, const TextLineInfo& b);
bool CompareVert(const TextLineInfo& a, const TextLineInfo& b);
bool CompareTextRowInfoHori(const CTextRowInfo& a, const CTextRowInfo& b);
bool CompareTextRowInfoVert(const CTextRowInfo& a, const CTextRowInfo& b);

} // namespace libIPLayout
