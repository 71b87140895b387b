// CLocateAnchorProcess: places the template's anchors from a found rectangle. A reference (CLocateAnchor) puts
// anchor number nAnchorIndex at nDisToAnchor pixels from the rectangle's side of its type; it is honoured only
// when the anchor at that position of the list carries that nIndex. Rectangles are right/bottom exclusive.
#pragma once

#include "image/ImageTypes.h"
#include "templates/Anchor.h"

#include <vector>

class CLocateAnchorProcess
{
public:
    // Answers of the placements.
    static constexpr int kPlaced = 0;  // at least one reference found its anchor
    static constexpr int kBadType = 2; // a reference of a type outside 1 .. 6 stopped the loop
    static constexpr int kNone = 3;    // no reference found its anchor

    // Places the anchors the references name; an enabled anchor is never moved.
    int LocateAnchors(const std::vector<CLocateAnchor>& refs, const tagRECT& rect, std::vector<CAnchor>& anchors);
    // The key-word variant: a placed anchor records keyWordPos, and an anchor a key word placed earlier
    // (nKeyWordPos >= 0) is moved again. The fourth argument is not used.
    int RelocateAnchors(const std::vector<CLocateAnchor>& refs, int keyWordPos, int spare, const tagRECT& rect,
                        std::vector<CAnchor>& anchors);
    // nDisToAnchor to pixels by the reference type's axis. 1.
    int Convert(CLocateAnchor& ref, int width, int height);

    // The coordinate of rect that an anchor type stands for; false for a type outside 1 .. 6.
    static bool AnchorValue(const tagRECT& rect, int type, int& value);
    // The anchor a reference names, or nullptr when its position is past the list or holds another nIndex.
    static CAnchor* NamedAnchor(std::vector<CAnchor>& anchors, int anchorIndex);
    // True when value lies within the anchor's bounds (a bound below 0 does not apply).
    static bool InBounds(const CAnchor& anchor, int value);

private:
    int Place(const std::vector<CLocateAnchor>& refs, const tagRECT& rect, std::vector<CAnchor>& anchors, bool keyWord,
              int keyWordPos);
};
