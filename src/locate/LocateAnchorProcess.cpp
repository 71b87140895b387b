/*
 * Turns a found rectangle into anchor positions. LocateAnchors and RelocateAnchors both run Place,
 * which gets the side's coordinate from AnchorValue and the anchor from NamedAnchor, adds the
 * reference's distance and checks the bounds before it writes. The anchor list is the shared
 * state: bEnable and nKeyWordPos, as earlier calls left them, decide whether an anchor may still
 * be moved.
 */
#include "locate/LocateAnchorProcess.h"

bool CLocateAnchorProcess::AnchorValue(const tagRECT& rect, int type, int& value)
{
    switch (type) {
    case ANCHOR_LEFT:
        value = rect.left;
        return true;
    case ANCHOR_RIGHT:
        value = rect.right;
        return true;
    case ANCHOR_TOP:
        value = rect.top;
        return true;
    case ANCHOR_BOTTOM:
        value = rect.bottom;
        return true;
    case ANCHOR_VCENTER:
        value = (rect.top + rect.bottom) / 2;
        return true;
    case ANCHOR_HCENTER:
        value = (rect.left + rect.right) / 2;
        return true;
    default:
        return false;
    }
}

CAnchor* CLocateAnchorProcess::NamedAnchor(std::vector<CAnchor>& anchors, int anchorIndex)
{
    if (anchorIndex < 0 || static_cast<size_t>(anchorIndex) >= anchors.size())
        return nullptr;
    CAnchor& a = anchors[static_cast<size_t>(anchorIndex)];
    return a.nIndex == anchorIndex ? &a : nullptr;
}

bool CLocateAnchorProcess::InBounds(const CAnchor& anchor, int value)
{
    return (anchor.nMinPos < 0 || value >= anchor.nMinPos) && (anchor.nMaxPos < 0 || value <= anchor.nMaxPos);
}

// The shared loop: a reference of an unknown type stops it with 2; a reference to a missing or foreign anchor is
// skipped; an anchor in range is placed, enabled and given the reference's type.
int CLocateAnchorProcess::Place(const std::vector<CLocateAnchor>& refs, const tagRECT& rect,
                                std::vector<CAnchor>& anchors, bool keyWord, int keyWordPos)
{
    int result = kNone;
    for (const CLocateAnchor& r : refs) {
        int value = 0;
        // The type is checked before the anchor is looked up, so a bad type ends the call even
        // when its anchor is missing; anchors placed by earlier references stay placed.
        if (!AnchorValue(rect, r.anchorType, value))
            return kBadType;
        CAnchor* a = NamedAnchor(anchors, r.nAnchorIndex);
        if (a == nullptr)
            continue;
        // An anchor that is already set counts as found, so the answer is kPlaced though nothing
        // moved.
        if (a->bEnable && !(keyWord && a->nKeyWordPos >= 0)) {
            result = kPlaced;
            continue;
        }
        // A right side at 200 with nDisToAnchor -15 gives 185; if nMinPos is 190 this is refused
        // and the anchor keeps its former state.
        const int v = value + r.nDisToAnchor;
        if (!InBounds(*a, v))
            continue;
        a->anchorPos = v;
        a->bEnable = true;
        a->anchorType = r.anchorType;
        if (keyWord)
            a->nKeyWordPos = keyWordPos;
        result = kPlaced;
    }
    return result;
}

int CLocateAnchorProcess::LocateAnchors(const std::vector<CLocateAnchor>& refs, const tagRECT& rect,
                                        std::vector<CAnchor>& anchors)
{
    return Place(refs, rect, anchors, false, -1);
}

int CLocateAnchorProcess::RelocateAnchors(const std::vector<CLocateAnchor>& refs, int keyWordPos, int /*spare*/,
                                          const tagRECT& rect, std::vector<CAnchor>& anchors)
{
    return Place(refs, rect, anchors, true, keyWordPos);
}

int CLocateAnchorProcess::Convert(CLocateAnchor& ref, int width, int height)
{
    return ref.Convert(width, height);
}
