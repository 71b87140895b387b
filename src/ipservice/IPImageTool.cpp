/*
 * Measures and draws on images given as CRawImage or as raw row tables, keeping no state between
 * calls. The projection routines fill caller-owned arrays of counts, which the averaging routines
 * then read, so a projection must come first and the array must cover the whole range. The grey
 * statistics read 8-bit rows directly and trust the caller's coordinates. The drawing routines
 * pass through ToColour, which changes the caller's image in place. The box comparators and the
 * histogram filter stand alone.
 */
#include "ipservice/IPImageTool.h"

#include "image/BitRow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// The byte tables are the constants of bitrow.
const unsigned char* CIPImageTool::LeftBlank()
{
    return bitrow::kLeftBlank.data();
}

const unsigned char* CIPImageTool::RightBlank()
{
    return bitrow::kRightBlank.data();
}

const unsigned char* CIPImageTool::NumOfBlackDot()
{
    return bitrow::kBlackCount.data();
}

void CIPImageTool::HGetProjInfo(CRawImage& image, KV_PROJINFO* out, tagRECT* rect)
{
    if (out == nullptr || rect == nullptr || image.m_nBitCount != 1 || image.IsEmpty())
        return;
    const tagRECT r = *rect;
    const int w = image.m_nWidth, h = image.m_nHeight;
    if (r.left < 0 || r.left > w || r.right > w || r.top < 0 || r.top > h || r.bottom > h)
        return;
    projection::Rows(image.Rows(), r, out);
}

void CIPImageTool::VGetProjInfo(unsigned char** rows, int w, int h, KV_PROJINFO* out, tagRECT* rect)
{
    if (rows == nullptr || out == nullptr || rect == nullptr)
        return;
    const tagRECT r = *rect;
    if (r.left < 0 || r.left > r.right || r.right > w || r.top < 0 || r.top > r.bottom || r.bottom > h)
        return;
    // The span is widened by one row on both sides and then clipped to the image: top 10 and
    // bottom 20 in a 100-row image give rows 9 to 21, while bottom 100 gives 99 as the last row.
    projection::Columns(rows, r, std::max(r.top - 1, 0), std::min(r.bottom + 1, h - 1), out);
}

int CIPImageTool::GetAverageProj(int from, int to, KV_PROJINFO* proj)
{
    if (proj == nullptr)
        return 0;
    int64_t sum = 0;
    for (int i = from; i <= to; ++i)
        sum += proj[i].nCount;
    // The divisor is at least 1, so a reversed range, whose sum is 0, yields 0 and not a division
    // by zero.
    return static_cast<int>(sum / std::max(to - from + 1, 1));
}

int CIPImageTool::GetAverageProjEx(int from, int to, KV_PROJINFO* proj)
{
    if (proj == nullptr)
        return 0;
    int64_t sum = 0;
    int n = 0;
    for (int i = from; i <= to; ++i)
        if (proj[i].nCount > 0) {
            sum += proj[i].nCount;
            ++n;
        }
    // Zero entries count neither in the sum nor in the divisor: counts 4, 0, 8 average 6 here but
    // 4 in GetAverageProj. With no positive entry the result is 0.
    return static_cast<int>(sum / std::max(n, 1));
}

void CIPImageTool::HistogramAnalysis(unsigned char** rows, int x0, int y0, int w, int h, float* mean, float* deviation)
{
    // On this early return the outputs are left untouched, so the caller should initialise them.
    if (rows == nullptr || w <= 0 || h <= 0)
        return;
    int64_t sum = 0, squares = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            const int v = rows[y][x];
            sum += v;
            squares += v * v;
        }
    const float n = static_cast<float>(static_cast<int64_t>(w) * h);
    const float m = static_cast<float>(sum) / n;
    if (mean)
        *mean = m;
    // The deviation is the root of the mean square minus the squared mean: pixels 10 and 20 give
    // 250 - 225 = 25, hence 5. Rounding in float can push a tiny difference below zero, and fabs
    // keeps that out of the square root.
    if (deviation)
        *deviation = std::sqrt(std::fabs(static_cast<float>(squares) / n - m * m));
}

void CIPImageTool::HistogramAnalysisAverage(unsigned char** rows, int x0, int y0, int w, int h, float* mean)
{
    float deviation = 0;
    HistogramAnalysis(rows, x0, y0, w, h, mean, &deviation);
}

void CIPImageTool::LineAnalysis(unsigned char** rows, int row, int from, int to, float* mean, float* variance)
{
    // Both ends are inclusive, yet from equal to to also returns here without writing the outputs.
    if (rows == nullptr || from >= to)
        return;
    int64_t sum = 0, squares = 0;
    for (int x = from; x <= to; ++x) {
        const int v = rows[row][x];
        sum += v;
        squares += v * v;
    }
    const float n = static_cast<float>(to - from + 1);
    const float m = static_cast<float>(sum) / n;
    if (mean)
        *mean = m;
    // Unlike HistogramAnalysis this delivers the variance without a square root, so the two
    // spreads cannot be compared directly.
    if (variance)
        *variance = static_cast<float>(squares) / n - m * m;
}

void CIPImageTool::LineAnalysisAverage(unsigned char** rows, int row, int from, int to, float* mean)
{
    float variance = 0;
    LineAnalysis(rows, row, from, to, mean, &variance);
}

// 1-bit becomes grey, grey becomes colour; false when no 24-bit image results.
bool CIPImageTool::ToColour(CRawImage& image)
{
    if (image.IsEmpty() || image.m_nWidth <= 0 || image.m_nHeight <= 0)
        return false;
    // The two steps are chained through m_nBitCount: a 1-bit image becomes 8-bit here and is then
    // picked up by the next test, so the order matters.
    if (image.m_nBitCount == 1)
        image.BinToGray(nullptr);
    if (image.m_nBitCount == 8)
        image.GrayToTrueColor(nullptr);
    return image.m_nBitCount == 24 && !image.IsEmpty();
}

void CIPImageTool::DrawRegionBorder(CRawImage& image, tagRECT rect, unsigned long color)
{
    if (!ToColour(image))
        return;
    // Negative coordinates refuse the whole rectangle, while a right or bottom beyond the image is
    // pulled back to the last column or row. The conversion to colour has already happened by
    // then.
    if (rect.left < 0 || rect.top < 0 || rect.right < 0 || rect.bottom < 0)
        return;
    const int w = image.m_nWidth, h = image.m_nHeight;
    const int left = std::min(rect.left, w - 1), right = std::min(rect.right, w - 1);
    const int top = std::min(rect.top, h - 1), bottom = std::min(rect.bottom, h - 1);
    // Both loops stop before the far end: left 2, top 3, right 6, bottom 8 colours columns 2 and 6
    // on rows 3 to 7, then rows 3 and 8 on columns 2 to 5.
    for (int y = rect.top; y < std::min(rect.bottom, h - 1); ++y) {
        image.Setpointcolor(y, left, color);
        image.Setpointcolor(y, right, color);
    }
    for (int x = rect.left; x < std::min(rect.right, w - 1); ++x) {
        image.Setpointcolor(top, x, color);
        image.Setpointcolor(bottom, x, color);
    }
}

void CIPImageTool::DrawLine(CRawImage& image, tagPOINT p1, tagPOINT p2, unsigned long color)
{
    if (!ToColour(image))
        return;
    const int w = image.m_nWidth, h = image.m_nHeight;
    auto put = [&](int row, int col) {
        if (row >= 0 && row < h && col >= 0 && col < w)
            image.Setpointcolor(row, col, color);
    };
    const int64_t dx = static_cast<int64_t>(p2.x) - p1.x, dy = static_cast<int64_t>(p2.y) - p1.y;
    // The loop steps along the longer axis so that the line has no gaps. From (0,0) to (10,5) the
    // slope is 0.5, and column 4 gets row 2 with its neighbours 1 and 3. The end with the larger
    // coordinate is excluded.
    if (std::llabs(dx) > std::llabs(dy)) {
        const float k = static_cast<float>(dy) / static_cast<float>(dx);
        const float b = static_cast<float>(p1.y) - k * static_cast<float>(p1.x);
        const int from = std::max(std::min(p1.x, p2.x), 0), to = std::min(std::max(p1.x, p2.x), w);
        for (int x = from; x < to; ++x) {
            const float fy = k * static_cast<float>(x) + b;
            // The test is made on the float before the cast, because converting an out-of-range
            // value to int is undefined; the negated form also rejects NaN.
            if (!(fy >= 0.0f && fy < static_cast<float>(h)))
                continue;
            const int y = static_cast<int>(fy);
            put(std::max(y - 1, 0), x);
            put(y, x);
            put(std::min(y + 1, h - 1), x);
        }
    } else {
        // Two equal points land here too; the flag avoids 0/0, and the empty row range then draws
        // nothing.
        const bool vertical = dx == 0;
        const float k = vertical ? 0.0f : static_cast<float>(dx) / static_cast<float>(dy);
        const float b = static_cast<float>(p1.x) - k * static_cast<float>(p1.y);
        const int from = std::max(std::min(p1.y, p2.y), 0), to = std::min(std::max(p1.y, p2.y), h);
        for (int y = from; y < to; ++y) {
            const float fx = vertical ? static_cast<float>(p1.x) : k * static_cast<float>(y) + b;
            if (!(fx >= 0.0f && fx < static_cast<float>(w)))
                continue;
            const int x = static_cast<int>(fx);
            put(y, std::max(x - 1, 0));
            put(y, x);
            put(y, std::min(x + 1, w - 1));
        }
    }
}

void CIPImageTool::DrawHistogram(std::vector<int>& hist, CRawImage& image, unsigned long color, int fill)
{
    if (!ToColour(image) || hist.size() > static_cast<size_t>(image.m_nWidth))
        return;
    const int h = image.m_nHeight;
    for (size_t i = 0; i < hist.size(); ++i) {
        const int64_t y = static_cast<int64_t>(h) - std::max(hist[i], 0);
        // In a 100-row image a count of 30 starts at row 69 and a count of 0 still marks row 99.
        // Counts of 100 or more are clipped to row 0.
        const int y0 = y <= 0 ? 0 : static_cast<int>(std::min<int64_t>(y - 1, h - 1));
        const int col = static_cast<int>(i);
        if (fill == 0) {
            image.Setpointcolor(y0, col, color);
        } else {
            for (int r = y0; r < h; ++r)
                image.Setpointcolor(r, col, color);
        }
    }
}

bool CIPImageTool::CompareCcInfo(tagRECT a, tagRECT b)
{
    return a.left < b.left || (a.left == b.left && a.right < b.right);
}

bool CIPImageTool::CompareCcInfoMutilines(tagRECT a, tagRECT b)
{
    // Boxes that do not overlap vertically are ordered top to bottom; overlapping ones, including
    // those that just touch, are ordered from left to right.
    if (a.bottom < b.top)
        return true;
    if (a.top > b.bottom)
        return false;
    return CompareCcInfo(a, b);
}

// Peaks of a histogram scored by how far they dominate their neighbourhood; weak or ordinary peaks become 0.
void CIPImageTool::EnhanceHistogram(std::vector<int>& hist)
{
    const int n = static_cast<int>(hist.size());
    if (n == 0)
        return;
    const std::vector<int> v(hist);
    int maxV = v[0], minV = 99999999;
    for (int x : v) {
        maxV = std::max(maxV, x);
        minV = std::min(minV, x);
    }
    int lastGlobal = 0;
    for (int k = 0; k < n; ++k)
        if (v[k] == maxV)
            lastGlobal = k;
    std::vector<char> peak(static_cast<size_t>(n), 0), global(static_cast<size_t>(n), 0);
    for (int k = 0; k < n; ++k) {
        if (v[k] == maxV) {
            global[k] = peak[k] = 1;
            continue;
        }
        if (n < 2)
            continue;
        // The split at the last maximum keeps the neighbour reads in bounds: before it a right
        // neighbour exists, after it a left one does. Only bins 0 and n - 1 need a one-sided test.
        if (k < lastGlobal)
            peak[k] = k == 0 ? v[0] >= v[1] : (v[k] >= v[k + 1] && v[k] >= v[k - 1]);
        else if (k > lastGlobal)
            peak[k] = k == n - 1 ? v[n - 1] >= v[n - 2] : (v[k] >= v[k + 1] && v[k] >= v[k - 1]);
    }
    std::vector<int64_t> score(static_cast<size_t>(n), 0);
    int64_t best = 0;
    for (int k = 0; k < n; ++k) {
        int width = 0;
        // The width is the larger distance to the nearest bin at least as high on either side. The
        // searches skip bins 0 and n - 1, and a side without such a bin adds nothing; global
        // maxima use their distance to the ends instead.
        for (int l = k - 1; l >= 1; --l)
            if (v[l] >= v[k]) {
                width = k - l;
                break;
            }
        for (int m = k + 1; m <= n - 2; ++m)
            if (v[m] >= v[k]) {
                width = std::max(width, m - k);
                break;
            }
        if (global[k])
            width = std::max(width, std::max(k, n - k));
        // For {1, 5, 1, 3, 1} the minimum is 1: bin 1 has width 4 and scores 16, bin 3 has width 2
        // and scores 4, and the others score 0.
        score[k] = static_cast<int64_t>(width) * (static_cast<int64_t>(v[k]) - minV);
        best = std::max(best, score[k]);
    }
    double ref = 0.0;
    int64_t refCount = 0;
    for (int k = 0; k < n; ++k)
        if (score[k] >= best / 500 && score[k] != best) {
            ref += static_cast<double>(score[k]);
            ++refCount;
        }
    ref = refCount > 0 ? ref / static_cast<double>(refCount) : 0.0;
    int64_t nearest = -1, refScore = 0;
    for (int k = 0; k < n; ++k) {
        const int64_t d = static_cast<int64_t>(std::fabs(static_cast<double>(score[k]) - ref));
        if (nearest < 0 || d < nearest)
            nearest = d;
    }
    // The threshold is an actual score, the one nearest the mean. Distances are cut to whole
    // numbers, and among ties the largest score wins.
    for (int k = 0; k < n; ++k)
        if (static_cast<int64_t>(std::fabs(static_cast<double>(score[k]) - ref)) == nearest)
            refScore = std::max(refScore, score[k]);
    for (int k = 0; k < n; ++k) {
        // A flat histogram has best 0, and testing that first prevents the division. In the
        // example the threshold is 0 and 4 / 16 passes the 0.1 limit, so the result is {0, 16, 0,
        // 4, 0}.
        const bool keep = peak[k] && score[k] >= refScore && best > 0 &&
                          static_cast<float>(score[k]) / static_cast<float>(best) >= 0.1f;
        hist[k] = keep ? static_cast<int>(std::min<int64_t>(score[k], INT32_MAX)) : 0;
    }
}
