/*
 * Supplies the rectangle geometry, index-list edits and sort orders that layout code builds on.
 * Nothing here keeps state, so calls can come in any order. GetSep measures a link along its
 * direction and GetOffset across it; both take the same side codes, kLeft and kRight being
 * horizontal and the other two vertical. SimpleCompare orders edge events for the neighbour scan
 * in LinkNearest, which depends on that exact order.
 */
#include "ipservice/CommonTool.h"

#include <algorithm>
#include <cstdlib>

namespace libIPLayout {

CBlock MakeBlock(const tagRECT& rect, int32_t pixels)
{
    CBlock b{};
    b.rect = rect;
    b.pixels = pixels;
    b.cls = kClassDropped;
    b.conf = 0;
    // Zero is a valid block index, so the zeroes of the value initialisation would read as links
    // to block 0; -1 marks no neighbour on that side.
    for (NeighbourLink& link : b.nb)
        link = {-1, -1, -1, -1.0f};
    return b;
}

tagRECT CCommonTool::UnionRect(const tagRECT& a, const tagRECT& b)
{
    tagRECT r;
    r.left = std::min(a.left, b.left);
    r.top = std::min(a.top, b.top);
    r.right = std::max(a.right, b.right);
    r.bottom = std::max(a.bottom, b.bottom);
    return r;
}

bool CCommonTool::Overlap(const tagRECT& a, const tagRECT& b)
{
    return OverlapH(a, b) && OverlapV(a, b);
}

bool CCommonTool::OverlapH(const tagRECT& a, const tagRECT& b)
{
    return a.left <= b.right && b.left <= a.right;
}

bool CCommonTool::OverlapV(const tagRECT& a, const tagRECT& b)
{
    return a.top <= b.bottom && b.top <= a.bottom;
}

bool CCommonTool::Contain(const tagRECT& a, const tagRECT& b)
{
    return a.left <= b.left && a.top <= b.top && b.right <= a.right && b.bottom <= a.bottom;
}

int CCommonTool::GetSep(int d, const tagRECT& a, const tagRECT& b)
{
    // The gap is positive for separated boxes, 0 when the edges coincide and negative when the
    // boxes overlap along d: on kLeft, a.left 50 with b.right 42 gives 8, with b.right 55 gives
    // -5.
    switch (d) {
    case kLeft:
        return a.left - b.right;
    case kTop:
        return a.top - b.bottom;
    case kRight:
        return b.left - a.right;
    default:
        return b.top - a.bottom;
    }
}

int CCommonTool::GetOffset(int d, const tagRECT& a, const tagRECT& b)
{
    // Taking the smallest of three lets boxes aligned at one edge count as aligned. Tops 10 and 14
    // with bottoms 30 and 50 give differences 4, 20 and 12, so the offset is 4.
    if (d == kLeft || d == kRight) {
        const int top = std::abs(a.top - b.top);
        const int bottom = std::abs(a.bottom - b.bottom);
        const int centre = std::abs((a.top + a.bottom) / 2 - (b.top + b.bottom) / 2);
        return std::min({top, bottom, centre});
    }
    const int left = std::abs(a.left - b.left);
    const int right = std::abs(a.right - b.right);
    const int centre = std::abs((a.left + a.right) / 2 - (b.left + b.right) / 2);
    return std::min({left, right, centre});
}

int CCommonTool::WhichCandLine(const CSimpleArrayTH<CCandLine>& lines, int block)
{
    for (int i = 0; i < lines.GetSize(); ++i) {
        const CCandLine& line = lines[i];
        for (int k = 0; k < line.count; ++k)
            if (line.members[k] == block)
                return i;
    }
    return -1;
}

void CCommonTool::RemoveIndexArray(CSimpleArrayTH<int32_t>& array, int value)
{
    array.RemoveIf([value](int32_t v) { return v == value; });
}

int CCommonTool::AddIndexArray(CSimpleArrayTH<int32_t>& array, int value)
{
    for (int i = 0; i < array.GetSize(); ++i)
        if (array[i] == value)
            return i;
    const int32_t v = value;
    return array.Add(v);
}

int CCommonTool::SimpleCompare(const void* a, const void* b)
{
    const EdgeEvent& x = *static_cast<const EdgeEvent*>(a);
    const EdgeEvent& y = *static_cast<const EdgeEvent*>(b);
    if (x.coord != y.coord)
        return x.coord < y.coord ? -1 : 1;
    // At equal coordinates kind 0 sorts before kind 1, so the forward scan of LinkNearest from a
    // right edge skips a box starting on that same column.
    if (x.kind != y.kind)
        return x.kind < y.kind ? -1 : 1;
    if (x.block != y.block)
        return x.block < y.block ? -1 : 1;
    return 0;
}

bool CompareHori(const TextLineInfo& a, const TextLineInfo& b)
{
    return a.rect.left != b.rect.left ? a.rect.left < b.rect.left : a.rect.right < b.rect.right;
}

bool CompareVert(const TextLineInfo& a, const TextLineInfo& b)
{
    return a.rect.top != b.rect.top ? a.rect.top < b.rect.top : a.rect.bottom < b.rect.bottom;
}

bool CompareTextRowInfoHori(const CTextRowInfo& a, const CTextRowInfo& b)
{
    return a.rect.left != b.rect.left ? a.rect.left < b.rect.left : a.rect.right < b.rect.right;
}

bool CompareTextRowInfoVert(const CTextRowInfo& a, const CTextRowInfo& b)
{
    return a.rect.top != b.rect.top ? a.rect.top < b.rect.top : a.rect.bottom < b.rect.bottom;
}

} // namespace libIPLayout
