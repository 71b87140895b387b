/*
 * Finds the skew of a 1-bit page by grouping character-sized boxes into chains along word-line
 * bands and handing the chains to CSkewEstimation, which turns them into an angle.
 * CalConnectedComponents fills m_vecCC, and the word-line steps read it, so it has to run before
 * them; CalculateSkew keeps that order. A second route fits the midlines of three long horizontal
 * structures and takes the median slope. The size limits must be set before the components are
 * collected, because they are applied at that point.
 */
#include "ipservice/SkewCalculate.h"

#include "image/ConnectAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Both comparisons are strict, so boxes that merely share an edge do not overlap: with exclusive
// right edges, one ending at 10 and one starting at 10 have no column in common.
bool Overlaps(const tagRECT& a, const tagRECT& b)
{
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

} // namespace

int CSkewCalculate::CalculateSkew(CRawImage& image, double& angle)
{
    if (image.m_nBitCount != 1 || image.IsEmpty())
        return 0;
    CalConnectedComponents(image);
    return CalculateSkewByWordLine(image, angle);
}

// Components of character size: 5 < height <= the maximum height and 3 < width <= the maximum width.
int CSkewCalculate::CalConnectedComponents(CRawImage& image)
{
    // Cleared before the analysis, so a failed one leaves an empty list rather than the boxes of
    // the previous image.
    m_vecCC.clear();
    CConnectAnalyzer analyzer(&image);
    if (!analyzer.Analyse(nullptr))
        return 0;
    for (int i = 0; i < analyzer.GetBlockCount(); ++i) {
        const CBlockConnect& b = analyzer.GetBlock(i);
        const int h = b.bottom - b.top, w = b.right - b.left;
        if (h > 5 && h <= m_nMaxCCHeight && w > 3 && w <= m_nMaxCCWidth)
            m_vecCC.push_back(tagRECT{b.left, b.top, b.right, b.bottom});
    }
    return 1;
}

int CSkewCalculate::CalWordLinePos(CRawImage& image, std::vector<tagRECT>& lines)
{
    return CSkewEstimation().CalWordLinePos(m_vecCC, image.m_nWidth, image.m_nHeight, lines);
}

// Expects a to be the left box. Heights 21 and 23 give t = 4: the difference 2 is below 4, the
// centres may lie up to 4 apart, and the gap must be below 25 (21 * 1.2, truncated). Overlapping
// boxes give a negative gap and pass that last test. Heights of 6 to 9 give t = 1 and so must be
// equal.
bool CSkewCalculate::IsValidNNC(const tagRECT& a, const tagRECT& b)
{
    const int ha = a.bottom - a.top, hb = b.bottom - b.top;
    const int t = std::min(ha / 5, hb / 5);
    if (std::abs(ha - hb) >= t)
        return false;
    if (std::abs((b.top + b.bottom) / 2 - (a.top + a.bottom) / 2) > t)
        return false;
    return b.left - a.right < static_cast<int>(ha * 1.2);
}

int CSkewCalculate::CalCurLineNCC(const tagRECT& line, std::vector<KNNC>& chains)
{
    std::vector<tagRECT> boxes;
    for (const tagRECT& b : m_vecCC)
        if (Overlaps(b, line))
            boxes.push_back(b);
    std::stable_sort(boxes.begin(), boxes.end(), sort_x);
    // Greedy split: the box that fails against the chain's last box opens the next chain. With
    // seven boxes and a break after the fifth, the first five form a chain and the last two are
    // dropped as too short. Chains are appended, so the caller can gather those of several lines
    // in one vector.
    for (size_t i = 0; i < boxes.size();) {
        KNNC chain{boxes[i]};
        size_t j = i + 1;
        while (j < boxes.size() && IsValidNNC(chain.back(), boxes[j]))
            chain.push_back(boxes[j++]);
        if (chain.size() >= 3)
            chains.push_back(std::move(chain));
        i = j;
    }
    return boxes.empty() ? 0 : 1;
}

int CSkewCalculate::EstimateSkew(std::vector<KNNC>& chains, double& angle)
{
    return CSkewEstimation().EstimateSkew(chains, angle);
}

int CSkewCalculate::EstimateSkewBySingleLine(const KNNC& chain, double& angle)
{
    return CSkewEstimation::EstimateSkewBySingleLine(chain, angle);
}

int CSkewCalculate::CalculateSkewByWordLine(CRawImage& image, double& angle)
{
    std::vector<tagRECT> lines;
    CalWordLinePos(image, lines);
    std::vector<KNNC> chains;
    for (const tagRECT& line : lines)
        CalCurLineNCC(line, chains);
    return EstimateSkew(chains, angle);
}

void CSkewCalculate::EraseVerStroke(CRawImage& image, int length)
{
    CSkewEstimation::EraseVerStroke(image, length);
}

int CSkewCalculate::CalculateHorLinePos(CRawImage& /*image*/, std::vector<tagRECT>& lines)
{
    for (const tagRECT& b : m_vecCC)
        if (b.bottom - b.top <= 99 && b.right - b.left > 400)
            lines.push_back(b);
    return static_cast<int>(lines.size());
}

int CSkewCalculate::LeastSquare(const std::vector<tagPOINT>& points, double& slope)
{
    return CSkewEstimation::LeastSquare(points, slope);
}

int CSkewCalculate::CalculateLineDirection(CRawImage& image, const tagRECT& rect, double& slope)
{
    tagRECT r = rect;
    if (image.m_nBitCount != 1 || image.IsEmpty() || !ClipToImage(r, image.m_nWidth, image.m_nHeight))
        return 0;
    std::vector<tagPOINT> points;
    for (int x = r.left; x < r.right; ++x) {
        // The leftmost pixel of a byte is its highest bit: x = 10 is byte 1, mask 0x20.
        const unsigned char mask = static_cast<unsigned char>(0x80 >> (x & 7));
        int y = r.top;
        while (y < r.bottom && !(image.Row(y)[x >> 3] & mask))
            ++y;
        if (y == r.bottom)
            continue;
        int end = y + 1;
        while (end < r.bottom && (image.Row(end)[x >> 3] & mask))
            ++end;
        // end is one past the run, so a run over rows 4 to 7 has end 8 and gives the midpoint (4 +
        // 7) / 2 = 5.
        points.push_back(tagPOINT{x, (y + end - 1) / 2});
    }
    return LeastSquare(points, slope);
}

int CSkewCalculate::EstimateSkewByLine(CRawImage& image, std::vector<tagRECT>& lines, double& angle)
{
    if (lines.size() < 3)
        return 0;
    std::stable_sort(lines.begin(), lines.end(), sort_line_length);
    double slopes[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i)
        CalculateLineDirection(image, lines[static_cast<size_t>(i)], slopes[i]);
    // The median keeps one badly fitted line from deciding the result: slopes 0.02, -0.5 and 0.03
    // yield 0.02. The sign is turned because y grows downwards while the angle is positive for
    // rising text.
    std::sort(slopes, slopes + 3);
    angle = -std::atan(slopes[1]);
    return 1;
}

int CSkewCalculate::CalculateSkewByHorLine(CRawImage& image, double& angle)
{
    if (image.m_nBitCount != 1 || image.IsEmpty())
        return 0;
    CRawImage copy(image);
    EraseVerStroke(copy, 10);
    copy.binDilate(nullptr, 2, 5);
    std::vector<tagRECT> lines;
    if (CalculateHorLinePos(copy, lines) < 3)
        return 0;
    return EstimateSkewByLine(copy, lines, angle);
}

int CSkewCalculate::UnionCC(std::vector<tagRECT>& rects)
{
    std::vector<tagRECT> boxes;
    for (const tagRECT& b : rects)
        if (b.bottom - b.top <= m_nMaxCCHeight && b.right - b.left <= m_nMaxCCWidth)
            boxes.push_back(b);
    bool merged = true;
    while (merged) {
        merged = false;
        // The scan restarts after each merge, since the grown box may now reach boxes it was
        // already compared with. The size limits apply to the input only, so a merged box may
        // exceed them.
        for (size_t i = 0; i < boxes.size() && !merged; ++i)
            for (size_t j = i + 1; j < boxes.size(); ++j)
                if (Overlaps(boxes[i], boxes[j])) {
                    tagRECT& a = boxes[i];
                    a.left = std::min(a.left, boxes[j].left);
                    a.top = std::min(a.top, boxes[j].top);
                    a.right = std::max(a.right, boxes[j].right);
                    a.bottom = std::max(a.bottom, boxes[j].bottom);
                    boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                    break;
                }
    }
    rects.swap(boxes);
    return rects.empty() ? 0 : 1;
}
