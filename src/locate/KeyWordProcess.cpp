/*
 * Finds configured key words in a line's recognised text and uses the boxes they cover to place
 * layout anchors. For each key word the line is searched by text, size or gap, and every hit
 * yields a start index, a key word index and a box, kept in parallel lists. Those boxes go to
 * m_anchorProcess, which places the anchors tied to the key word, and their average height can
 * then place the line's own anchors. The search helpers return 0 for a hit and 1 for a miss,
 * whereas ActiveAnchor returns 1 when key words matched and 0 when none did.
 */
#include "locate/KeyWordProcess.h"

#include <algorithm>
#include <set>

namespace {

// Only this many leading elements of a key word are compared, so a longer one counts as found once
// its first 20 match.
constexpr size_t kMaxContent = 20;

// A range bound below 1 does not apply.
bool InRange(int value, int lo, int hi)
{
    return (lo < 1 || value >= lo) && (hi < 1 || value <= hi);
}

} // namespace

// Looks for consecutive results that spell the key word, starting at index from. On success start
// and end are the inclusive first and last indices; on failure both are -1.
int CKeyWordProcess::FindKeyWordContent(const std::vector<OCR_RESULT>& results, const CKeyWord& keyWord, int from,
                                        int& start, int& end)
{
    start = end = -1;
    const int L = static_cast<int>(std::min(keyWord.content.size(), kMaxContent));
    if (L < 1 || from < 0)
        return 1;
    int m = 0;
    for (int i = from; i < static_cast<int>(results.size()); ++i) {
        const OCR_RESULT& r = results[static_cast<size_t>(i)];
        const auto want = static_cast<uint16_t>(keyWord.content[static_cast<size_t>(m)]);
        // Either of the first two candidate codes may match, so a character recognised as second
        // choice still counts.
        if (r.wCode[0] == want || r.wCode[1] == want) {
            ++m;
            if (start == -1)
                start = i;
            end = i;
        }
        if (start != -1) {
            // The run is unbroken only while its length equals the number of matches. With start 4
            // and a match at 5, the length is 2 and m is 2; a miss at 5 leaves m at 1 and drops
            // the run.
            if (i - start + 1 == m) {
                if (m == L)
                    return 0;
            } else {
                m = 0;
                start = end = -1;
            }
        }
    }
    start = end = -1;
    return 1;
}

int CKeyWordProcess::FindKeyWordPos(const std::vector<OCR_RESULT>& results, const CKeyWord& keyWord, int start, int end)
{
    if (start < 0 || end < start || end >= static_cast<int>(results.size()))
        return 1;
    const OCR_RESULT& a = results[static_cast<size_t>(start)];
    const OCR_RESULT& b = results[static_cast<size_t>(end)];
    // The width spans from the first item's left to the last item's right, while the height takes
    // the extremes of these two items only, not of those between them.
    const int width = b.right - a.left;
    const int height = std::max(a.bottom, b.bottom) - std::min(a.top, b.top);
    return InRange(width, keyWord.nMinWidth, keyWord.nMaxWidth) &&
                   InRange(height, keyWord.nMinHeight, keyWord.nMaxHeight)
               ? 0
               : 1;
}

// Finds the first gap between neighbours whose width is in range and reports the item to its
// right. If item 3 ends at 100 and item 4 starts at 130, a range of 20 to 40 accepts the gap of 30
// and gives index 4 for both start and end.
int CKeyWordProcess::FindSpacePos(const std::vector<OCR_RESULT>& results, const CKeyWord& keyWord, int& start, int& end)
{
    start = end = -1;
    for (size_t i = 1; i < results.size(); ++i) {
        const int gap = results[i].left - results[i - 1].right;
        if (InRange(gap, keyWord.nMinWidth, keyWord.nMaxWidth)) {
            start = end = static_cast<int>(i);
            return 0;
        }
    }
    return 1;
}

int CKeyWordProcess::FindKeyWord(const CLine& line, int k, int& start, int& end)
{
    start = end = -1;
    if (k < 0 || static_cast<size_t>(k) >= line.vecLineKeyWord.size())
        return 1;
    const CKeyWord& kw = line.vecLineKeyWord[static_cast<size_t>(k)];
    const std::vector<OCR_RESULT>& results = line.recogInfo.vecResult;
    const int n = static_cast<int>(results.size());
    // The confirm type picks the test: 0 a gap, 1 text, 2 the size of a single item, 3 text and
    // size together. Any other value never matches.
    switch (kw.nConfirmType) {
    case 0:
        return FindSpacePos(results, kw, start, end);
    case 1:
        return FindKeyWordContent(results, kw, 0, start, end);
    case 2:
        for (int i = 0; i < n; ++i)
            if (FindKeyWordPos(results, kw, i, i) == 0) {
                start = end = i;
                return 0;
            }
        return 1;
    case 3: {
        int f = 0;
        for (int attempt = 0; attempt < n && f < n; ++attempt) {
            if (FindKeyWordContent(results, kw, f, start, end) != 0)
                break;
            if (FindKeyWordPos(results, kw, start, end) == 0)
                return 0;
            // Text of the wrong size is skipped whole: after rejecting items 2 to 4 the search
            // resumes at 5. Since end is never below f, each pass moves forward.
            f = end + 1;
        }
        start = end = -1;
        return 1;
    }
    default:
        return 1;
    }
}

int CKeyWordProcess::GetMatchNum(const CLine& line, std::vector<int>& positions, std::vector<int>& keyWords,
                                 std::vector<tagRECT>& rects)
{
    // The three outputs share one index: entry m of each describes the same hit. Key words not
    // found leave no entry, so keyWords is needed to map a hit back to its key word.
    positions.clear();
    keyWords.clear();
    rects.clear();
    const std::vector<OCR_RESULT>& results = line.recogInfo.vecResult;
    for (size_t k = 0; k < line.vecLineKeyWord.size(); ++k) {
        int start = -1, end = -1;
        if (FindKeyWord(line, static_cast<int>(k), start, end) != 0)
            continue;
        // Top and bottom are averaged over the items, so one tall or shifted character moves the
        // box less than an extreme would. Tops of 10, 12 and 17 give 13. The 64-bit sums cannot
        // overflow when many int coordinates are added.
        int64_t sumTop = 0, sumBottom = 0;
        for (int i = start; i <= end; ++i) {
            sumTop += results[static_cast<size_t>(i)].top;
            sumBottom += results[static_cast<size_t>(i)].bottom;
        }
        const int64_t count = end - start + 1;
        tagRECT box;
        box.left = results[static_cast<size_t>(start)].left;
        box.right = results[static_cast<size_t>(end)].right;
        box.top = static_cast<int32_t>(sumTop / count);
        box.bottom = static_cast<int32_t>(sumBottom / count);
        positions.push_back(start);
        keyWords.push_back(static_cast<int>(k));
        rects.push_back(box);
    }
    return static_cast<int>(positions.size());
}

// Uses only the line's own key words, with no attempt at other lines. A key word's position is
// stored only if its anchors were placed, and the result is 0 even when nothing matched.
int CKeyWordProcess::ConfirmKeyWordInfo(CLine& line, std::vector<CAnchor>& anchors)
{
    std::vector<int> positions, keyWords;
    std::vector<tagRECT> rects;
    GetMatchNum(line, positions, keyWords, rects);
    for (size_t m = 0; m < positions.size(); ++m) {
        CKeyWord& kw = line.vecLineKeyWord[static_cast<size_t>(keyWords[m])];
        if (m_anchorProcess.LocateAnchors(kw.vecCLocateAnchor, rects[m], anchors) == CLocateAnchorProcess::kPlaced)
            kw.nKeyWordPos = positions[m];
    }
    return 0;
}

int CKeyWordProcess::ActiveAnchor(CRegion& region, int lineIndex, std::vector<CAnchor>& anchors)
{
    if (lineIndex < 0 || static_cast<size_t>(lineIndex) >= region.vecLine.size())
        return 0;
    CLine& line = region.vecLine[static_cast<size_t>(lineIndex)];
    std::vector<int> positions, keyWords;
    std::vector<tagRECT> rects;
    int best = GetMatchNum(line, positions, keyWords, rects);
    // Integer percentage of key words found; the empty check prevents division by zero. One of two
    // gives 50 and still tries the other lines, two of three gives 66 and does not.
    const int pct = line.vecLineKeyWord.empty() ? 0 : best * 100 / static_cast<int>(line.vecLineKeyWord.size());
    size_t chosen = static_cast<size_t>(lineIndex);
    if (pct <= 50) {
        // The text may be another line's: try each other line's key words on it.
        for (size_t v = 0; v < region.vecLine.size(); ++v) {
            CLine& other = region.vecLine[v];
            if (v == chosen || other.nIndex == line.nIndex)
                continue;
            // GetMatchNum reads text and key words from the same line, so this line's text is lent
            // to the other one for the call. The saved results must go back before the next step,
            // or that line would keep foreign text.
            std::vector<OCR_RESULT> saved = std::move(other.recogInfo.vecResult);
            other.recogInfo.vecResult = line.recogInfo.vecResult;
            std::vector<int> p, k;
            std::vector<tagRECT> r;
            const int found = GetMatchNum(other, p, k, r);
            other.recogInfo.vecResult = std::move(saved);
            // A strict comparison keeps the original line on a tie, and the earliest of equally
            // good other lines.
            if (found > best) {
                best = found;
                chosen = v;
                positions = std::move(p);
                keyWords = std::move(k);
                rects = std::move(r);
            }
        }
        if (best == 0)
            return 0;
    }
    if (best == 0)
        return 0;
    // From here keyWords indexes the chosen line's key words, but positions still indexes the text
    // of the line passed in.
    CLine& target = region.vecLine[chosen];

    // Key words whose anchors are already placed, and the distinct key-word positions that placed them.
    int placed = 0;
    // A set, because two key words may have been tied to the same position. With best at 2 and
    // both anchors at position 5, placed is 2 but only one position is distinct, so the anchors
    // are located again.
    std::set<int> distinct;
    for (const CKeyWord& kw : target.vecLineKeyWord)
        for (const CLocateAnchor& ref : kw.vecCLocateAnchor) {
            const CAnchor* a = CLocateAnchorProcess::NamedAnchor(anchors, ref.nAnchorIndex);
            if (a != nullptr && a->bEnable) {
                ++placed;
                if (a->nKeyWordPos != -1)
                    distinct.insert(a->nKeyWordPos);
                // One enabled anchor is enough to count the key word, so placed never exceeds the
                // number of key words.
                break;
            }
        }
    if (placed < best || static_cast<int>(distinct.size()) < best) {
        for (size_t m = 0; m < positions.size(); ++m) {
            CKeyWord& kw = target.vecLineKeyWord[static_cast<size_t>(keyWords[m])];
            if (m_anchorProcess.RelocateAnchors(kw.vecCLocateAnchor, positions[m], 0, rects[m], anchors) ==
                    CLocateAnchorProcess::kPlaced &&
                positions[m] != -1)
                kw.nKeyWordPos = positions[m];
        }
        ActiveLineAnchor(region, static_cast<int>(chosen), rects, anchors);
    }
    return 1;
}

int CKeyWordProcess::ActiveLineAnchor(CRegion& region, int lineIndex, const std::vector<tagRECT>& rects,
                                      std::vector<CAnchor>& anchors)
{
    // An empty list must leave here, since its size is the divisor below.
    if (rects.empty() || lineIndex < 0 || static_cast<size_t>(lineIndex) >= region.vecLine.size())
        return 1;
    int64_t sumTop = 0, sumBottom = 0;
    for (const tagRECT& r : rects) {
        sumTop += r.top;
        sumBottom += r.bottom;
    }
    const int T = static_cast<int>(sumTop / static_cast<int64_t>(rects.size()));
    const int B = static_cast<int>(sumBottom / static_cast<int64_t>(rects.size()));
    // Only top, bottom and vertical centre anchors can be derived from the averaged heights; other
    // types are passed over. With T at 100, B at 140 and an offset of -15, a centre anchor lands
    // at 105.
    for (const CLocateAnchor& ref : region.vecLine[static_cast<size_t>(lineIndex)].vecCLocateAnchor) {
        int value = 0;
        if (ref.anchorType == ANCHOR_TOP)
            value = T;
        else if (ref.anchorType == ANCHOR_BOTTOM)
            value = B;
        else if (ref.anchorType == ANCHOR_VCENTER)
            value = (T + B) / 2;
        else
            continue;
        CAnchor* a = CLocateAnchorProcess::NamedAnchor(anchors, ref.nAnchorIndex);
        const int v = value + ref.nDisToAnchor;
        // An anchor that is not found, or whose new position is out of bounds, keeps its previous
        // state.
        if (a == nullptr || !CLocateAnchorProcess::InBounds(*a, v))
            continue;
        a->anchorPos = v;
        a->bEnable = true;
        a->anchorType = ref.anchorType;
    }
    return 0;
}

int CKeyWordProcess::Convert(CKeyWord& keyWord, int width, int height)
{
    return keyWord.Convert(width, height);
}
