/*
 * Turns a binary page image into text lines, a reading direction, a skew angle and a key line that
 * the cropping code measures from, and joins broken frame-line pieces. JudgeTextDirection runs the
 * layout and passes its lines to JudgeTextLines, which tries them as the key line for the current
 * m_nCardType before it settles the direction. The key ends up in m_vecIDRects, the line's
 * rectangle at index 0 and its blocks after it. m_nCardType, m_nImgWidth and m_nImgHeight have to
 * be set beforehand. MergeLine is separate and works on detected frame lines.
 */
#include "cardcrop/AutoCrop.h"
#include "cardcrop/AutoCropRects.h"

#include "image/ConnectAnalyzer.h"
#include "ipservice/AutoLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace autocrop;

namespace {

// Components of a line's rectangle with area above 30 and a longer side above 5; -1 when the piece cannot be cut.
int CountCharComponents(CRawImage& image, const tagRECT& rect, std::vector<tagRECT>* comps)
{
    CRawImage piece;
    if (image.IsEmpty() || !image.Crop(&piece, rect) || piece.IsEmpty())
        return -1;
    CConnectAnalyzer analyzer(&piece);
    if (!analyzer.Analyse(nullptr))
        return -1;
    int count = 0;
    for (int k = 0; k < analyzer.GetBlockCount(); ++k) {
        const CBlockConnect& c = analyzer.GetBlock(k);
        const tagRECT r{c.left, c.top, c.right, c.bottom};
        if (Width(r) * Height(r) > 30 && std::max(Width(r), Height(r)) > 5) {
            ++count;
            if (comps != nullptr)
                comps->push_back(r);
        }
    }
    return count;
}

void SetKeyLine(std::vector<tagRECT>& key, const tagRECT& rect, const std::vector<tagRECT>& boxes)
{
    key.assign(1, rect);
    key.insert(key.end(), boxes.begin(), boxes.end());
}

} // namespace

// The 18-character line: counted from its components when the layout joined characters (fewer than 15 blocks),
// else from its blocks less the overlapping ones. gapSplits: neighbouring components that only touch start a new
// character. Returns false when the blocks are too small to be characters (mean width or height below 8).
bool CAutoCrop::TryIDNumberLine(CRawImage& image, const TextLineInfo& line, int& best, bool touchingSplits)
{
    const int n = static_cast<int>(line.chars.size());
    int64_t sumW = 0;
    int64_t sumH = 0;
    for (const tagRECT& b : line.chars) {
        sumW += Width(b);
        sumH += Height(b);
    }
    // n cannot be zero here because JudgeTextLines passes 10 to 22 blocks. False makes it skip the
    // line's vote on the text direction too, whereas true without a key keeps that vote.
    if (sumW / n < 8 || sumH / n < 8)
        return false;
    const bool tall = Width(line.rect) < Height(line.rect);
    if (n < 15) {
        std::vector<tagRECT> comps;
        const int found = CountCharComponents(image, line.rect, &comps);
        if (found < 16 || found > 21)
            return true;
        std::stable_sort(comps.begin(), comps.end(), tall ? sort_y : sort_x);
        int chars = 1;
        for (size_t k = 1; k < comps.size(); ++k) {
            const int end = tall ? comps[k - 1].bottom : comps[k - 1].right;
            const int start = tall ? comps[k].top : comps[k].left;
            // With the previous component ending at 20 and the next starting at 20, a new
            // character begins only if touchingSplits is set; otherwise a start of 21 is needed.
            if (touchingSplits ? end <= start : end < start)
                ++chars;
        }
        if (chars >= 16 && chars <= 21) {
            // best is measured in characters here, but JudgeTextLines compares it with later
            // lines' block counts: 14 blocks resolving to 18 characters give 0, after which only a
            // line of exactly 18 blocks is tried.
            best = std::abs(chars - 18);
            SetKeyLine(m_vecIDRects, line.rect, line.chars);
        }
        return true;
    }
    best = std::abs(n - 18);
    std::vector<tagRECT> blocks = line.chars;
    if (!tall)
        std::stable_sort(blocks.begin(), blocks.end(), sort_x);
    int overlaps = 0;
    for (size_t k = 1; k < blocks.size(); ++k) {
        if (tall ? blocks[k].top < blocks[k - 1].bottom : blocks[k].left < blocks[k - 1].right)
            ++overlaps;
    }
    best += overlaps;
    if (n - overlaps >= 15)
        SetKeyLine(m_vecIDRects, line.rect, blocks);
    return true;
}

void CAutoCrop::JudgeTextDirection(CRawImage& binary, std::vector<tagRECT>& rects, bool& horText, bool relaxed)
{
    m_vecTextLine.clear();
    rects.clear();
    m_fAngle = 0.0f;
    // An image under 3 pixels either way leaves no room for the one-pixel inset used below. The
    // outputs are already cleared by then, but horText keeps the caller's value.
    if (binary.IsEmpty() || binary.m_nWidth - 1 < 2 || binary.m_nHeight - 1 < 2)
        return;
    libIPLayout::CAutoLayout layout;
    layout.SetLayoutAtttib(true, true);
    layout.Analyze(binary, tagRECT{1, 1, binary.m_nWidth - 1, binary.m_nHeight - 1}, 300);
    JudgeTextLines(binary, layout.m_vecLines, rects, horText, relaxed);
}

// The key line of the card type, the text direction from the line shapes, the lines shaped like that direction,
// their mean size, and the skew of the longer lines.
void CAutoCrop::JudgeTextLines(CRawImage& binary, const std::vector<TextLineInfo>& layout, std::vector<tagRECT>& rects,
                               bool& horText, bool relaxed)
{
    // m_vecIDRects is left as it was, so a key line already in it still takes part in the
    // direction test.
    m_vecTextLine.clear();
    rects.clear();
    m_fAngle = 0.0f;

    int best = 100;
    int maxW = 0;
    int maxH = 0;
    double sumH = 0.0;
    double sumV = 0.0;
    for (const TextLineInfo& line : layout) {
        const int n = static_cast<int>(line.chars.size());
        if (n < 2)
            continue;
        const int lw = Width(line.rect);
        const int lh = Height(line.rect);
        if (m_nCardType == 0 && n >= 10 && n <= 22 && std::abs(n - 18) <= best) {
            if (!TryIDNumberLine(binary, line, best, false))
                continue;
        }
        if ((m_nCardType == 1 || m_nCardType == 2) && n >= 5 && n <= 10)
            TryTitleKeyLine(line);
        // The integer divisions demand a line at least six times as long as thick: 659 / 110 is 5
        // and fails, 660 / 110 is 6. Lines of 41 to 47 blocks are accepted as they stand; 31 to 40
        // may be joined characters, so their components must number 41 to 54. A later match
        // replaces an earlier one.
        if (m_nCardType == 5 && n >= 31 && n <= 47 && lw > 0 && lh > 0 && (lw / lh > 5 || lh / lw > 5)) {
            if (n >= 41) {
                SetKeyLine(m_vecIDRects, line.rect, line.chars);
            } else {
                const int comps = CountCharComponents(binary, line.rect, nullptr);
                if (comps >= 41 && comps <= 54)
                    SetKeyLine(m_vecIDRects, line.rect, line.chars);
            }
        }
        maxW = std::max(maxW, lw);
        maxH = std::max(maxH, lh);
        // Each elongated line votes with its aspect ratio, so a 200 by 20 line adds 10 to sumH and
        // long lines outweigh short ones; near-square lines abstain.
        if (lw >= 11 && lh >= 11) {
            const double r = static_cast<double>(lw) / lh;
            if (r >= 1.2)
                sumH += r;
            else if (r <= 0.8)
                sumV += static_cast<double>(lh) / lw;
        }
    }

    horText = true;
    if (!m_vecIDRects.empty()) {
        const tagRECT& key = m_vecIDRects[0];
        if (static_cast<double>(Width(key)) / std::max(Height(key), 1) <= 1.2)
            horText = false;
    }
    // A wide key line does not settle it: the other lines can still turn the result to vertical,
    // but only when both the longest extent and the summed votes agree.
    if (horText && maxW < maxH && sumH < sumV)
        horText = false;

    const int W = m_nImgWidth;
    const int H = m_nImgHeight;
    int64_t sumLineH = 0;
    int64_t sumLineW = 0;
    for (const TextLineInfo& line : layout) {
        const int lw = Width(line.rect);
        const int lh = Height(line.rect);
        if (lw <= 0 || lh <= 0)
            continue;
        const tagRECT& q = line.rect;
        const bool central = H / 16 < q.top && q.bottom < 15 * H / 16 && W / 16 < q.left && q.right < 15 * W / 16;
        const double r = static_cast<double>(lw) / lh;
        bool take;
        // In relaxed mode thin lines get in too: 24 by 8 has ratio 3 and is taken anywhere, 16 by
        // 8 has ratio 2 and must be central.
        if (horText)
            take = r > 1.2 && (lh >= 10 || (relaxed && (r > 2.5 || central)));
        else
            take = line.chars.size() >= 2 && r < 0.8 && (lw >= 10 || (relaxed && (r < 0.2 || central)));
        if (!take)
            continue;
        rects.push_back(line.rect);
        m_vecTextLine.push_back(line);
        sumLineH += lh;
        sumLineW += lw;
    }
    const int64_t taken = static_cast<int64_t>(rects.size());
    m_nAvgLineHeight = taken > 0 ? static_cast<int>(sumLineH / taken) : 0;
    m_nAvgLineWidth = taken > 0 ? static_cast<int>(sumLineW / taken) : 0;

    std::vector<int> counts;
    std::vector<float> angles;
    for (const TextLineInfo& line : layout) {
        if (line.chars.size() < 6)
            continue;
        std::vector<tagRECT> boxes = line.chars;
        float angle = 0.0f;
        const int chain = CalTextAngle(boxes, horText, angle);
        if (chain > 4) {
            counts.push_back(chain);
            angles.push_back(angle);
        }
    }
    m_fAngle = CalAngle(counts, angles);
}

// The Taiwan and health-card title: 5 to 10 thick blocks whose widths along the line, in units of the narrowest,
// score exactly 10. The larger of two such lines wins.
void CAutoCrop::TryTitleKeyLine(const TextLineInfo& line)
{
    const int lw = Width(line.rect);
    const int lh = Height(line.rect);
    const bool tall = lw < lh;
    int e = INT32_MAX;
    for (const tagRECT& b : line.chars) {
        if (tall ? 2 * Width(b) < lw : 2 * Height(b) < lh)
            return;
        e = std::min(e, tall ? Height(b) : Width(b));
    }
    if (e < 1)
        return;
    std::vector<tagRECT> boxes = line.chars;
    std::stable_sort(boxes.begin(), boxes.end(), sort_x);
    int score = 0;
    for (size_t k = 0; k < boxes.size(); ++k) {
        // With a narrowest width of 20, six blocks of 20 and two of 40 score 6 + 4 = 10. The first
        // block gets a looser limit, so 38 there scores 1 but 2 anywhere else.
        const double r = static_cast<double>(tall ? Height(boxes[k]) : Width(boxes[k])) / e;
        if (r < (k == 0 ? 2.0 : 1.8))
            score += 1;
        else if (r < 3.8)
            score += 2;
        else
            score += 3;
    }
    if (score != 10)
        return;
    if (m_vecIDRects.empty() || Area(line.rect) > Area(m_vecIDRects[0]))
        SetKeyLine(m_vecIDRects, line.rect, line.chars);
}

namespace {

// One list of MergeLine, joining pieces into the last line kept. A piece joins at most once, and a piece that
// joined nothing is kept even when a later piece joined in its turn.
void MergeLines(std::vector<LIINE_INFO>& lines, bool horizontal)
{
    if (lines.empty())
        return;
    auto across = [horizontal](const tagPOINT& p) { return horizontal ? p.y : p.x; };
    auto along = [horizontal](tagPOINT& p) -> int& { return horizontal ? p.x : p.y; };
    std::vector<LIINE_INFO> out;
    std::vector<bool> joined(lines.size(), false);
    out.push_back(lines[0]);
    for (size_t j = 1; j < lines.size(); ++j) {
        if (joined[j])
            continue;
        for (size_t k = j; k < lines.size(); ++k) {
            if (joined[k])
                continue;
            LIINE_INFO& o = out.back();
            LIINE_INFO l = lines[k];
            const int d =
                std::abs(std::min(across(l.ptStart), across(l.ptEnd)) - std::max(across(o.ptStart), across(o.ptEnd)));
            // Breaking off assumes the list is ordered across the lines, so that later pieces lie
            // farther away still.
            if (d > 20)
                break;
            // The pieces must truly overlap lengthwise: 10 to 100 and 90 to 200 become 10 to 200,
            // but 10 to 100 and 100 to 200 stay apart.
            if (d == 20 || std::max(along(l.ptStart), along(o.ptStart)) >= std::min(along(l.ptEnd), along(o.ptEnd)))
                continue;
            // The joined line is made level at the mean of both middles, 100 and 110 giving 105,
            // and the next piece is measured from there.
            const int c = ((across(o.ptStart) + across(o.ptEnd)) / 2 + (across(l.ptStart) + across(l.ptEnd)) / 2) / 2;
            along(o.ptStart) = std::min(along(o.ptStart), along(l.ptStart));
            along(o.ptEnd) = std::max(along(o.ptEnd), along(l.ptEnd));
            (horizontal ? o.ptStart.y : o.ptStart.x) = c;
            (horizontal ? o.ptEnd.y : o.ptEnd.x) = c;
            joined[k] = true;
        }
        if (!joined[j])
            out.push_back(lines[j]);
    }
    lines.swap(out);
}

} // namespace

void CAutoCrop::MergeLine(std::vector<LIINE_INFO>& hLines, std::vector<LIINE_INFO>& vLines)
{
    MergeLines(hLines, true);
    MergeLines(vLines, false);
}
