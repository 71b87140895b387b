// The older still-image steps that work from an identity card's text block: line corners of the front and the
// back, the label column of the front, the back tests by the two label lines, and the measures they share.
#include "cardcrop/CardComponents.h"
#include "cardcrop/ConfirmIDCardCorners.h"

#include <algorithm>
#include <cstdlib>

namespace {

int MidX(const LIINE_INFO& l)
{
    return (l.ptStart.x + l.ptEnd.x) / 2;
}

int MidY(const LIINE_INFO& l)
{
    return (l.ptStart.y + l.ptEnd.y) / 2;
}

bool Tilted(int angle)
{
    return (angle > 4 && angle < 176) || (angle > 184 && angle < 356);
}

// Writes the crossings of the chosen lines as corners: top-left (left, top), top-right (right, top), bottom-left
// (left, bottom), bottom-right (right, bottom), each only when both its lines were chosen. Upright cards fill
// slots 0..3, others 3..0 (the card's own order). With stopOutside a crossing outside the image ends the writing;
// otherwise it is clamped into the image.
void WriteCorners(const cardcrop::CCardGeometry& g, const LIINE_INFO* left, const LIINE_INFO* top,
                  const LIINE_INFO* right, const LIINE_INFO* bottom, int direction, bool stopOutside, tagPOINT* corners,
                  int* cornerFlags)
{
    // A pair with a missing line is skipped, so one absent line leaves two corners unwritten.
    // Flags are only ever set to 1 here, which means the caller must clear them beforehand.
    const LIINE_INFO* pairs[4][2] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
    for (int i = 0; i < 4; ++i) {
        const LIINE_INFO* a = pairs[i][0];
        const LIINE_INFO* b = pairs[i][1];
        if (a == nullptr || b == nullptr)
            continue;
        tagPOINT p = g.GetCrossPoint(a->ptStart, a->ptEnd, b->ptStart, b->ptEnd);
        // CheckPointValid must stay the first operand: it also clamps p, and testing stopOutside
        // first would skip that clamping whenever it is false. On the early return, corners
        // written so far remain valid.
        if (!g.CheckPointValid(p) && stopOutside)
            return;
        // On a card that is not upright the order is reversed: the crossing at the image's top
        // left goes to slot 3, the card's own bottom right.
        const int slot = direction == 0 ? i : 3 - i;
        corners[slot] = p;
        cornerFlags[slot] = 1;
    }
}

} // namespace

// ---- line corners ---------------------------------------------------------------------------------------------

void CConfirmIDCardCorners::GetLineCorners(const std::vector<tagRECT>& idBoxes,
                                           const std::vector<std::vector<tagRECT>>& lines, tagRECT card,
                                           std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top,
                                           std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& bottom,
                                           const int* edgeFlags, tagPOINT* corners, int* cornerFlags) const
{
    // Without number boxes there is no reference height, so corners and flags are left exactly as
    // passed in.
    if (idBoxes.empty())
        return;
    const int W = Width(card), H = Height(card);
    // Takes the edge of the number line that faces the text above it on the card, using the end
    // box lying further that way: upright boxes with bottoms at 410 and 402 give 402, and on a
    // turned card the larger top is used.
    const int r = m_nDirection == 0 ? std::min(idBoxes.front().bottom, idBoxes.back().bottom)
                                    : std::max(idBoxes.front().top, idBoxes.back().top);
    tagRECT t{};
    FindTextLineSide(lines, idBoxes, card, t);
    const cardcrop::CCardGeometry g = Geometry();

    // Left and right: nearest to the card's edge without an edge flag, else by length and deviation.
    const auto chooseSide = [&](const std::vector<LIINE_INFO>& list, bool flag, bool isLeft) -> const LIINE_INFO* {
        const LIINE_INFO* chosen = nullptr;
        int bestDistance = 0, bestLength = 0, chosenDev = 0;
        for (const LIINE_INFO& line : list) {
            const int a = line.nAngle;
            // The open limits admit whole angles 79 to 101, and 259 to 281 for a line drawn the
            // other way; up remembers which axis the deviation is measured from.
            const bool up = a > 78 && a < 102;
            if (!up && !(a > 258 && a < 282))
                continue;
            // A flagged side may hold lines that belong to the text. On a half-turned card a left
            // candidate must therefore lie at least 20 pixels left of the text, and the next test
            // asks the same of right candidates on an upright card.
            if (flag && isLeft && m_nDirection == 2 && MidX(line) + 20 > t.left)
                continue;
            if (flag && !isLeft && m_nDirection == 0 && MidX(line) - 20 < t.right)
                continue;
            if (!flag) {
                // Without the flag, only the distance of the line's midpoint from the card edge
                // counts; length and deviation play no part, and the first of two equally near
                // lines stays.
                const int d = std::abs(MidX(line) - (isLeft ? card.left : card.right));
                if (chosen == nullptr || d < bestDistance)
                    chosen = &line, bestDistance = d;
                continue;
            }
            const int dev = up ? std::abs(a - 90) : std::abs(a - 270);
            const int len = line.nLength;
            // With H = 400, a chosen line of length 220 and deviation 6 gives way to one of 170
            // and deviation 2, while bestLength stays 220. A later line of 230 still wins through
            // the second branch, however much it leans within the window. chooseAcross is stricter
            // there.
            if (chosen != nullptr && bestLength > H / 2 && len > 2 * H / 5 && dev < chosenDev) {
                chosen = &line, chosenDev = dev;
            } else if (len > bestLength) {
                chosen = &line, chosenDev = dev, bestLength = len;
            }
        }
        return chosen;
    };
    // The edge flags are indexed left, top, right, bottom. Both sides are chosen before top and
    // bottom because chooseAcross crosses its tilted candidates with them. The pointers refer into
    // the caller's lists, which must not change until the corners are written.
    const LIINE_INFO* L = chooseSide(left, edgeFlags[0] != 0, true);
    const LIINE_INFO* R = chooseSide(right, edgeFlags[2] != 0, false);

    // Top and bottom: nearest to the number line's reference height without a flag, else by length and deviation.
    const auto chooseAcross = [&](const std::vector<LIINE_INFO>& list, bool flag, bool isTop) -> const LIINE_INFO* {
        const LIINE_INFO* chosen = nullptr;
        int bestDistance = 0, bestLength = 0, chosenDev = 0;
        for (const LIINE_INFO& line : list) {
            const int a = line.nAngle;
            if (!(a < 12 || (a > 168 && a < 192) || a > 348))
                continue;
            const int len = line.nLength;
            // A flagged line shorter than two thirds of the card width could be a stroke of text,
            // so both its ends must lie beyond the text. For W = 600 this concerns lengths below
            // 400; longer lines skip the test.
            if (flag && 3 * len < 2 * W) {
                const bool outside = isTop ? std::max(line.ptStart.y, line.ptEnd.y) < t.top
                                           : std::min(line.ptStart.y, line.ptEnd.y) > t.bottom;
                if (!outside)
                    continue;
            }
            // The crossing test runs for the top line on an upright card and for the bottom line
            // on a half-turned one, and only if both side lines were found. Lines within 4 degrees
            // of the horizontal are exempt.
            const int crossingDirection = isTop ? 0 : 2;
            if (m_nDirection == crossingDirection && L != nullptr && R != nullptr && Tilted(a)) {
                bool far = false;
                for (const LIINE_INFO* s : {L, R}) {
                    const tagPOINT p = g.GetCrossPoint(line.ptStart, line.ptEnd, s->ptStart, s->ptEnd);
                    // One crossing more than 20 pixels inside the text's edge is enough to reject
                    // the line, since a card edge running there would cut through the text.
                    far = far || (isTop ? p.y > t.top + 20 : p.y < t.bottom - 20);
                }
                if (far)
                    continue;
            }
            if (!flag) {
                const int d = std::abs(MidY(line) - r);
                if (chosen == nullptr || d < bestDistance)
                    chosen = &line, bestDistance = d;
                continue;
            }
            const int dev = a <= 12 ? a : (a < 192 ? std::abs(a - 180) : std::abs(a - 360));
            // Once the best length exceeds half the card width, a line over two fifths of the
            // width can win only by a smaller deviation, even if it is longer than the best. This
            // differs from chooseSide, where a longer line still replaces the chosen one.
            if (bestLength > W / 2 && len > 2 * W / 5) {
                if (dev < chosenDev)
                    chosen = &line, chosenDev = dev;
            } else if (len > bestLength) {
                chosen = &line, chosenDev = dev, bestLength = len;
            }
        }
        return chosen;
    };
    const LIINE_INFO* T = chooseAcross(top, edgeFlags[1] != 0, true);
    const LIINE_INFO* B = chooseAcross(bottom, edgeFlags[3] != 0, false);
    WriteCorners(g, L, T, R, B, m_nDirection, true, corners, cornerFlags);
}

// Encloses the boxes of all lines that have at least two and adds 20 pixels on each side.
// Single-box lines are ignored so that a stray speck cannot stretch the result. If no line
// qualifies, rect keeps the value given by the caller.
void CConfirmIDCardCorners::FindBackTextSide(const std::vector<std::vector<tagRECT>>& lines, tagRECT& rect)
{
    bool any = false;
    tagRECT box{};
    for (const std::vector<tagRECT>& line : lines) {
        if (line.size() < 2)
            continue;
        for (const tagRECT& b : line) {
            if (!any)
                box = b, any = true;
            box.left = std::min(box.left, b.left), box.top = std::min(box.top, b.top);
            box.right = std::max(box.right, b.right), box.bottom = std::max(box.bottom, b.bottom);
        }
    }
    if (any)
        rect = {box.left - 20, box.top - 20, box.right + 20, box.bottom + 20};
}

// Picks one line per side by length alone and crosses them. Crossings outside the image are
// clamped rather than ending the work, unlike in GetLineCorners, so each corner whose two lines
// were found gets written.
void CConfirmIDCardCorners::GetBackLineCorners(std::vector<LIINE_INFO>& left, std::vector<LIINE_INFO>& top,
                                               std::vector<LIINE_INFO>& right, std::vector<LIINE_INFO>& bottom,
                                               const std::vector<std::vector<tagRECT>>& lines, tagRECT card,
                                               const int* edgeFlags, tagPOINT* corners, int* cornerFlags) const
{
    // The card is the starting value because FindBackTextSide may leave it unchanged. Flagged
    // sides then accept only lines on or beyond the card's own edges.
    tagRECT t = card;
    FindBackTextSide(lines, t);
    // The longest line of a side; with the side's edge flag only lines outside the text count.
    const auto longest = [](const std::vector<LIINE_INFO>& list, bool flag,
                            bool (*outside)(const LIINE_INFO&, const tagRECT&), const tagRECT& text) {
        const LIINE_INFO* chosen = nullptr;
        for (const LIINE_INFO& line : list)
            if ((!flag || outside(line, text)) && (chosen == nullptr || line.nLength > chosen->nLength))
                chosen = &line;
        return chosen;
    };
    const LIINE_INFO* L = longest(
        left, edgeFlags[0] != 0, [](const LIINE_INFO& l, const tagRECT& x) { return MidX(l) <= x.left; }, t);
    const LIINE_INFO* T = longest(
        top, edgeFlags[1] != 0, [](const LIINE_INFO& l, const tagRECT& x) { return MidY(l) <= x.top; }, t);
    const LIINE_INFO* R = longest(
        right, edgeFlags[2] != 0, [](const LIINE_INFO& l, const tagRECT& x) { return MidX(l) >= x.right; }, t);
    const LIINE_INFO* B = longest(
        bottom, edgeFlags[3] != 0, [](const LIINE_INFO& l, const tagRECT& x) { return MidY(l) >= x.bottom; }, t);
    WriteCorners(Geometry(), L, T, R, B, m_nDirection, false, corners, cornerFlags);
}

// ---- back tests -----------------------------------------------------------------------------------------------

int CConfirmIDCardCorners::IsCardBack(const std::vector<std::vector<tagRECT>>& lines, int mode)
{
    // Mode 0 reads the two lines from left to right and mode 1 from right to left, for a
    // half-turned card. Only the first two lines are compared; any other mode, or fewer lines, is
    // no match.
    if ((mode != 0 && mode != 1) || lines.size() < 2)
        return 0;
    std::vector<tagRECT> runs[2];
    for (int k = 0; k < 2; ++k) {
        // Sorting works on a copy, so the caller's box order is not disturbed.
        std::vector<tagRECT> line = lines[static_cast<size_t>(k)];
        if (line.empty())
            return 0;
        if (mode == 0)
            std::stable_sort(line.begin(), line.end(), CompareLeft);
        else
            std::stable_sort(line.begin(), line.end(), CompareRight);
        // Half the height of the middle box is the widest gap allowed inside a run, which makes
        // the limit follow the print size: boxes 24 high allow gaps below 12.
        const int g = Height(line[line.size() / 2]) / 2;
        std::vector<tagRECT>& run = runs[k];
        for (size_t i = 0; i + 1 < line.size(); ++i) {
            const tagRECT& box = line[i];
            int gap = 0;
            if (run.empty()) {
                const tagRECT& next = line[i + 1];
                gap = mode == 0 ? next.left - box.right : box.left - next.right;
            } else {
                const tagRECT& anchor = line[run.size() - 1];
                gap = mode == 0 ? box.left - anchor.right : anchor.left - box.right;
            }
            if (gap < g)
                run.push_back(box);
            // A run of six or more boxes is too long for the short label at the start of a line,
            // so the test fails at once. The check further down also refuses runs of fewer than
            // two.
            if (run.size() >= 6)
                return 0;
        }
        if (run.size() < 2)
            return 0;
    }
    // Both runs must begin and end at nearly the same place, within 9 pixels. Starts at 120 and
    // 126 agree, but ends at 310 and 322 differ by 12, so the pair is refused.
    const tagRECT &a0 = runs[0].front(), &a1 = runs[0].back(), &b0 = runs[1].front(), &b1 = runs[1].back();
    if (mode == 0)
        return std::abs(a0.left - b0.left) <= 9 && std::abs(a1.right - b1.right) < 10 ? 1 : 0;
    return std::abs(a0.right - b0.right) <= 9 && std::abs(a1.left - b1.left) < 10 ? 1 : 0;
}

namespace {

// Lines of at least seven boxes whose middle box lies in the card's lower (or upper) third.
std::vector<std::vector<tagRECT>> ThirdLines(const std::vector<std::vector<tagRECT>>& lines, tagRECT card, bool lower)
{
    const int h = card.bottom - card.top;
    std::vector<std::vector<tagRECT>> out;
    for (const std::vector<tagRECT>& line : lines) {
        if (line.size() < 7)
            continue;
        // The box halfway through the list stands for the whole line. On a card from 0 to 300 it
        // must reach down to at least 200 for the lower third, or start at 100 or above for the
        // upper. Touching the third is enough.
        const tagRECT& middle = line[line.size() / 2];
        if (lower ? middle.bottom >= card.bottom - h / 3 : middle.top <= card.top + h / 3)
            out.push_back(line);
    }
    return out;
}

} // namespace

// Looks for the two label lines in the lower third, and for a half-turned card in the upper third
// read from the right. m_nDirection becomes 0 or 2 only on a match and otherwise keeps its earlier
// value.
int CConfirmIDCardCorners::IsCardBack(const std::vector<std::vector<tagRECT>>& lines, tagRECT card, bool allowHalfTurn)
{
    const std::vector<std::vector<tagRECT>> lower = ThirdLines(lines, card, true);
    // A count other than two ends the test here, even when a half turn is allowed. The upper third
    // is tried only if two lower lines exist but do not match as labels.
    if (lower.size() != 2)
        return 0;
    if (IsCardBack(lower, 0) != 0) {
        m_nDirection = 0;
        return 1;
    }
    if (!allowHalfTurn)
        return 0;
    const std::vector<std::vector<tagRECT>> upper = ThirdLines(lines, card, false);
    if (upper.size() == 2 && IsCardBack(upper, 1) != 0) {
        m_nDirection = 2;
        return 1;
    }
    return 0;
}

// Works like IsCardBack with a card rectangle, except that a wrong number of lower lines does not
// end the test. A half-turned card with its label lines at the top and nothing suitable below can
// therefore still be recognised.
int CConfirmIDCardCorners::IsCardBackEx(const std::vector<std::vector<tagRECT>>& lines, tagRECT card,
                                        bool allowHalfTurn)
{
    const std::vector<std::vector<tagRECT>> lower = ThirdLines(lines, card, true);
    if (lower.size() == 2 && IsCardBack(lower, 0) != 0) {
        m_nDirection = 0;
        return 1;
    }
    if (!allowHalfTurn)
        return 0;
    const std::vector<std::vector<tagRECT>> upper = ThirdLines(lines, card, false);
    if (upper.size() == 2 && IsCardBack(upper, 1) != 0) {
        m_nDirection = 2;
        return 1;
    }
    return 0;
}

// ---- label column of the front --------------------------------------------------------------------------------

int CConfirmIDCardCorners::FindSidePos(std::vector<std::vector<tagRECT>>& lines, tagRECT card,
                                       std::vector<tagRECT>& column) const
{
    column.clear();
    const bool upright = m_nDirection == 0;
    const auto order = upright ? CompareLeft : CompareRight;
    std::vector<std::vector<tagRECT>> rebuilt;
    std::vector<tagRECT> all;
    for (const std::vector<tagRECT>& line : lines) {
        std::vector<tagRECT> kept;
        // Boxes must lie fully inside the card, and a line left with none is dropped, so line
        // indexes after this step need not match those of the input.
        for (const tagRECT& b : line)
            if (b.left >= card.left && b.top >= card.top && b.right <= card.right && b.bottom <= card.bottom)
                kept.push_back(b);
        if (kept.empty())
            continue;
        std::stable_sort(kept.begin(), kept.end(), order);
        tagRECT span{line.front().left, kept.front().top, line.front().right, kept.front().bottom};
        for (const tagRECT& b : kept)
            span.top = std::min(span.top, b.top), span.bottom = std::max(span.bottom, b.bottom);
        // The single boxes are collected before the span is appended, which keeps the spans out of
        // the column search. Each rebuilt line then ends with an extra element whose top and
        // bottom cover its kept boxes; CalTextCornersNum depends on that.
        all.insert(all.end(), kept.begin(), kept.end());
        kept.push_back(span);
        rebuilt.push_back(std::move(kept));
    }
    // The caller's lines are replaced even when the next test returns 0 for having fewer than ten
    // boxes, which is why GetTextCorners hands in a copy.
    lines = std::move(rebuilt);
    if (all.size() < 10)
        return 0;
    std::stable_sort(all.begin(), all.end(), order);
    const auto key = [upright](const tagRECT& b) { return upright ? b.left : b.right; };
    std::vector<tagRECT> run;
    for (size_t i = 0; i < 10; ++i) {
        // Each box is compared with the one before it, so a slightly slanted column still holds
        // together. Upright left edges of 100, 104, 111 and 150 form a run of three that the step
        // of 39 closes, and it becomes the column. Shorter runs are discarded and a new one
        // starts.
        if (!run.empty() && std::abs(key(all[i]) - key(run.back())) > 9) {
            if (run.size() >= 3) {
                column = run;
                break;
            }
            run.clear();
        }
        run.push_back(all[i]);
    }
    return 1;
}

// Keeps blocks that are roughly square, then requires that at least one of them lies near the edge
// where reading starts. If none does, the whole set is dropped, because the column is then
// probably not the labels. Directions other than 0 and 2 also empty it.
void CConfirmIDCardCorners::JudgeTextRegionValid(const std::vector<std::vector<tagRECT>>& /*lines*/, tagRECT card,
                                                 std::vector<tagRECT>& blocks) const
{
    std::vector<tagRECT> kept;
    for (const tagRECT& b : blocks) {
        const int w = std::max(Width(b), 1), h = std::max(Height(b), 1);
        // Integer division makes the limit a ratio just under 1.6 either way: 31 by 20 gives 15
        // and is kept, 32 by 20 gives 16 and is dropped.
        if (10 * w / h <= 15 && 10 * h / w <= 15)
            kept.push_back(b);
    }
    const auto nearStart = [&](const tagRECT& b) {
        // The distance is measured in the block's own widths: with the card's left at 50 and a
        // block 20 wide, its left edge must be below 110.
        if (m_nDirection == 0)
            return b.left < card.left + 3 * Width(b);
        if (m_nDirection == 2)
            return b.right > card.right - 3 * Width(b);
        return false;
    };
    if (std::none_of(kept.begin(), kept.end(), nearStart))
        kept.clear();
    blocks = std::move(kept);
}

// Assigns block centres to five slots: 0 to 3 by text row and 4 for a centre in the card's last
// third in reading order. Both output arrays need room for five entries, and flags must be
// initialised because it is read as well as written.
void CConfirmIDCardCorners::CalTextCornersNum(const std::vector<std::vector<tagRECT>>& lines, tagRECT card,
                                              const std::vector<tagPOINT>& centres, tagPOINT* points, int* flags) const
{
    constexpr size_t kSlots = 5;
    // Exactly five centres are taken as the complete set and copied in their given order, which
    // GetTextCorners has made the reading order. No row matching is done.
    if (centres.size() == kSlots) {
        for (size_t i = 0; i < kSlots; ++i)
            points[i] = centres[i], flags[i] = 1;
        return;
    }
    const bool upright = m_nDirection == 0;
    const int h = Height(card), middle = (card.left + card.right) / 2;
    std::vector<const std::vector<tagRECT>*> walk;
    for (const std::vector<tagRECT>& line : lines)
        walk.push_back(&line);
    // Turning the row order round makes row 0 the first in reading order on a half-turned card as
    // well, given rows listed from top to bottom.
    if (!upright)
        std::reverse(walk.begin(), walk.end());
    int j = 0;
    for (const std::vector<tagRECT>* line : walk) {
        // The count includes the span added by FindSidePos, so a row needs at least three boxes of
        // its own. Rows skipped here, or for starting beyond the card's middle, do not use up a
        // slot number.
        if (line->size() < 4)
            continue;
        const tagRECT& first = line->front();
        if (upright ? first.left > middle : first.right < middle)
            continue;
        const tagRECT& last = line->back();
        for (size_t c = 0; c < centres.size(); ++c) {
            // A centre's flag is read at its own index, which exists for the first five only.
            if (c < kSlots && flags[c] != 0)
                continue;
            const tagPOINT& p = centres[c];
            const bool outer = upright ? p.y > card.bottom - h / 3 : p.y < card.top + h / 3;
            if (outer) {
                // The centre must lie strictly between the top and bottom of the row's last
                // element, the span of the whole row. A centre in the outer third goes to slot 4
                // whatever the row, so it never lands in a row slot.
                points[4] = p, flags[4] = 1;
            } else if (j <= 3 && p.y > last.top && p.y < last.bottom) {
                points[j] = p, flags[j] = 1;
            }
        }
        // The number advances even if no centre matched, which ties a slot to its row: when the
        // second row has no centre, slot 1 stays unset and the third row still writes slot 2.
        ++j;
    }
}

// Turns the label column into points: boxes at the same height are merged into blocks, implausible
// blocks are removed, and the remaining centres are matched to the rows. If FindSidePos returns 0,
// points and flags are not touched; an empty column gives no centres and so sets nothing.
void CConfirmIDCardCorners::GetTextCorners(const std::vector<std::vector<tagRECT>>& lines, tagRECT card,
                                           tagPOINT* points, int* flags) const
{
    std::vector<std::vector<tagRECT>> rebuilt = lines;
    std::vector<tagRECT> column;
    if (FindSidePos(rebuilt, card, column) == 0)
        return;
    const bool upright = m_nDirection == 0;
    // Merging compares a box with the latest block only, so the column has to be in vertical order
    // first, from the top when upright and from the bottom otherwise.
    std::stable_sort(column.begin(), column.end(), upright ? CompareTop : CompareBottom);
    std::vector<tagRECT> blocks;
    for (const tagRECT& b : column) {
        if (!blocks.empty()) {
            tagRECT& last = blocks.back();
            const bool within =
                (b.top >= last.top && b.top <= last.bottom) || (b.bottom >= last.top && b.bottom <= last.bottom);
            // Parts of one character lie at overlapping heights and become one block: 100 to 112
            // and 108 to 125 merge into 100 to 125. This must precede JudgeTextRegionValid, whose
            // shape test would reject many single parts.
            if (within) {
                last = {std::min(last.left, b.left), std::min(last.top, b.top), std::max(last.right, b.right),
                        std::max(last.bottom, b.bottom)};
                continue;
            }
        }
        blocks.push_back(b);
    }
    JudgeTextRegionValid(rebuilt, card, blocks);
    std::vector<tagPOINT> centres;
    for (const tagRECT& b : blocks)
        centres.push_back({(b.left + b.right) / 2, (b.top + b.bottom) / 2});
    CalTextCornersNum(rebuilt, card, centres, points, flags);
}

// ---- measures -------------------------------------------------------------------------------------------------

void CConfirmIDCardCorners::AnalyseConnect(CRawImage& image, tagRECT window, std::vector<std::vector<tagRECT>>& lines)
{
    // Clearing first means that a failed crop is seen by the caller as no lines.
    lines.clear();
    CRawImage crop;
    if (image.Crop(&crop, window) == 0 || crop.IsEmpty())
        return;
    cardcrop::MakeBinary(crop, 6);
    const int cw = crop.m_nWidth, ch = crop.m_nHeight;
    std::vector<tagRECT> boxes;
    for (const tagRECT& b : cardcrop::ComponentBoxes(crop)) {
        const int w = Width(b), h = Height(b);
        if (w < 1 || h < 10)
            continue;
        const int64_t area = int64_t{w} * h;
        // The integer ratio lets heights up to just under four times the width pass: 10 by 39 is
        // kept and 10 by 40 is dropped. The width was tested above, so the division cannot be by
        // zero.
        if (area < 100 || h / w > 3 || area > 5000)
            continue;
        // Boxes within 20 pixels of the window's border are dropped, since they may be cut off or
        // belong to the surroundings. The survivors are then moved to image coordinates, because
        // CalWordLinePos receives the whole image.
        if (b.top < 20 || b.bottom > ch - 20 || b.left < 20 || b.right > cw - 20)
            continue;
        boxes.push_back({b.left + window.left, b.top + window.top, b.right + window.left, b.bottom + window.top});
    }
    CalWordLinePos(image, boxes, lines);
}

// Gives the largest, smallest and mean box height. With refine, the mean is taken again over boxes
// of at least factor times the first mean but below the maximum, and kept receives their indexes.
// The two extremes still describe all boxes; an empty input sets everything to 0.
void CConfirmIDCardCorners::CalTextLineHeight(std::vector<tagRECT> boxes, int& maxHeight, int& minHeight,
                                              int& meanHeight, std::vector<int>& kept, bool refine, float factor)
{
    kept.clear();
    maxHeight = minHeight = meanHeight = 0;
    if (boxes.empty())
        return;
    int64_t sum = 0;
    maxHeight = minHeight = Height(boxes.front());
    for (const tagRECT& b : boxes) {
        const int h = Height(b);
        maxHeight = std::max(maxHeight, h), minHeight = std::min(minHeight, h);
        sum += h;
    }
    meanHeight = static_cast<int>(sum / static_cast<int64_t>(boxes.size()));
    if (!refine)
        return;
    const int threshold = static_cast<int>(meanHeight * factor);
    sum = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
        const int h = Height(boxes[i]);
        // Heights 10, 20, 22 and 40 have a mean of 23; with factor 0.8 the threshold is 18, so 20
        // and 22 stay and the new mean is 21. If all boxes are equally high, none is below the
        // maximum and the mean becomes 0.
        if (h >= threshold && h < maxHeight) {
            kept.push_back(static_cast<int>(i));
            sum += h;
        }
    }
    meanHeight = kept.empty() ? 0 : static_cast<int>(sum / static_cast<int64_t>(kept.size()));
}

// Averages the slope between neighbouring boxes over all usable lines. The result is a slope, not
// degrees. With no lines angle is left alone; in the other failures it is 0 and the return value
// is 0.
int CConfirmIDCardCorners::CalPassportAngleBaseMRZ(float& angle, const std::vector<std::vector<tagRECT>>& lines,
                                                   int charWidth, int charHeight)
{
    if (lines.empty())
        return 0;
    angle = 0.0f;
    const int orientation = GetPassportHorOrVer(lines);
    if (orientation != 4 && orientation != 5)
        return 0;
    double sum = 0.0;
    int pairs = 0;
    for (const std::vector<tagRECT>& line : lines) {
        std::vector<tagRECT> kept;
        for (size_t i = 1; i < line.size(); ++i) {
            const tagRECT& b = line[i];
            if (orientation == 4 && std::abs(Height(b) - charHeight) <= 9)
                kept.push_back(b);
            else if (orientation == 5 && std::abs(Width(b) - charWidth) <= 9)
                kept.push_back({b.top, b.left, b.bottom, b.right});
        }
        if (kept.size() < 4)
            continue;
        std::stable_sort(kept.begin(), kept.end(), CompareLeft);
        for (size_t i = 0; i + 1 < kept.size(); ++i) {
            // The centre distance to the next box, positive: the slope rises when the next bottom is higher.
            const int dx = (kept[i + 1].left + kept[i + 1].right) / 2 - (kept[i].left + kept[i].right) / 2;
            // Bottoms of 100 and 98 with centres 20 apart add 0.1. Boxes with the same centre
            // would divide by zero, so the distance is at least 1. Every pair has equal weight,
            // which lets longer lines count for more.
            sum += static_cast<double>(kept[i].bottom - kept[i + 1].bottom) / std::max(dx, 1);
            ++pairs;
        }
    }
    if (pairs == 0)
        return 0;
    angle = static_cast<float>(sum / pairs);
    return 1;
}

// Groups the boxes into lines and accepts them if there are enough boxes: 11 when there is a
// single line, otherwise 9 in each of the first two after sorting. Further lines are not examined,
// and the caller receives the lines in the sorted order.
int CConfirmIDCardCorners::VsCheckHorValid(CRawImage& image, const std::vector<tagRECT>& boxes,
                                           std::vector<std::vector<tagRECT>>& lines)
{
    CalWordLinePos(image, boxes, lines);
    if (lines.empty())
        return 0;
    std::stable_sort(lines.begin(), lines.end(), sort_ccn);
    if (lines.size() == 1)
        return lines[0].size() >= 11 ? 1 : 0;
    return lines[0].size() >= 9 && lines[1].size() >= 9 ? 1 : 0;
}
