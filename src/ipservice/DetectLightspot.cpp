/*
 * Finds a glare patch by thresholding pixels and counting the bright ones per column and per row.
 * DetectLightspot takes its level from CalculateBrightTH, gathers the bright points and passes
 * them twice through SearchLightSpotRegion: first all of them, then those within the first
 * rectangle, which tightens the result. Size, density and shape tests then decide. No state is
 * kept between calls, and DetectLightspot writes its spot only on success.
 */
#include "ipservice/DetectLightspot.h"

#include "ipservice/GreyCopy.h"

#include <algorithm>
#include <cstdint>

namespace {

// The longest run of counters: it starts at a counter above 3 and goes on over counters of at least 3; a strictly
// longer run replaces an earlier one. from is its first index, to the index after its last.
void LongestRun(const std::vector<int>& counts, int& from, int& to)
{
    from = to = 0;
    const int n = static_cast<int>(counts.size());
    int i = 0;
    while (i < n) {
        // A run needs a counter of 4 to start but only 3 to go on: 3, 5, 3, 3, 1, 4 gives from 1
        // and to 4, and the single 4 at the end is too short to replace it.
        if (counts[static_cast<size_t>(i)] <= 3) {
            ++i;
            continue;
        }
        int start = i++;
        while (i < n && counts[static_cast<size_t>(i)] >= 3)
            ++i;
        if (i - start > to - from) {
            from = start;
            to = i;
        }
        ++i; // resumes after the column that ended the run
    }
}

} // namespace

int CDetectLightspot::CalculateBrightTH(CRawImage& image, tagRECT S)
{
    CRawImage grey;
    if (!ipservice::GreyCopy(image, grey) || !ClipToImage(S, grey.m_nWidth, grey.m_nHeight))
        return 170;
    int64_t histogram[256] = {};
    for (int y = S.top; y < S.bottom; ++y) {
        const unsigned char* row = grey.Row(y);
        for (int x = S.left; x < S.right; ++x)
            ++histogram[row[x]];
    }
    int candidate = 170;
    int64_t sum = 0;
    // Counts down from white until more than 6,000 pixels are reached: with 5,000 at 255 and 2,000
    // at 230 the level is 230. A level of 160 to 169 becomes 170 through the final maximum.
    for (int level = 255; level >= 160; --level) {
        sum += histogram[level];
        if (sum > 6000) {
            candidate = level;
            break;
        }
    }
    return std::max(candidate, 170);
}

bool CDetectLightspot::DetectLightspot(CRawImage& image, tagRECT S, tagRECT& spot)
{
    const int bits = image.m_nBitCount;
    if ((bits != 8 && bits != 24) || image.IsEmpty() || image.m_nWidth <= 0 || image.m_nHeight <= 0)
        return false;
    const int width = image.m_nWidth, height = image.m_nHeight;
    const int margin = std::min(height / 16, width / 16);
    const int threshold = CalculateBrightTH(image, S);
    // With the threshold at 255 nothing lies above it: saturated pixels then count as bright.
    auto bright = [threshold](int v) { return v > threshold || v == 255; };
    std::vector<tagPOINT> points;
    // S is still unclipped here, so the margin limits also keep the row and column indices inside
    // the image.
    const int y0 = std::max(margin, S.top), y1 = std::min(S.bottom, height - margin);
    const int x0 = std::max(margin, S.left), x1 = std::min(S.right, width - margin);
    for (int y = y0; y < y1; ++y) {
        const unsigned char* row = image.Row(y);
        if (bits == 8) {
            for (int x = x0; x < x1; ++x)
                if (bright(row[x]))
                    points.push_back(tagPOINT{x, y});
        } else {
            for (int x = x0; x < x1; ++x) {
                const unsigned char* p = row + 3 * x;
                // The darkest channel decides, so a saturated colour such as 255, 255, 40 does not
                // count as bright.
                if (bright(std::min({p[0], p[1], p[2]})))
                    points.push_back(tagPOINT{x, y});
            }
        }
    }
    // The limits grow with the longer side: at 1024 pixels, 400 to 120,000 points are accepted.
    const int64_t n = static_cast<int64_t>(points.size());
    const int64_t longer = std::max(width, height);
    if (n < longer * 400 / 1024 || n > longer * 120000 / 1024)
        return false;

    tagRECT first;
    SearchLightSpotRegion(image, points, first);
    std::vector<tagPOINT> inside;
    for (const tagPOINT& p : points)
        if (p.x >= first.left && p.x <= first.right && p.y >= first.top && p.y <= first.bottom)
            inside.push_back(p);
    tagRECT found;
    if (SearchLightSpotRegion(image, inside, found) == 0)
        return false;
    const int sw = found.right - found.left, sh = found.bottom - found.top;
    // An axis without a run has size zero; leaving here also keeps the divisions below from
    // dividing by zero.
    if (sw <= 0 || sh <= 0 || sw > width / 2)
        return false;
    int64_t m = 0;
    for (const tagPOINT& p : inside)
        if (p.x > found.left && p.x < found.right && p.y > found.top && p.y < found.bottom)
            ++m;
    const bool large = sw >= 30 && sh > 29;
    const bool dense = static_cast<double>(m) / static_cast<double>(n) >= 0.85;
    // Whole-number division: 59 x 20 gives 2 and passes, 60 x 20 gives 3 and fails.
    const bool compact = std::max(sw, sh) / std::min(sw, sh) < 3;
    const bool filled = static_cast<double>(m) / (static_cast<double>(sw) * sh) > 0.1;
    if (!((large || dense) && compact && filled))
        return false;
    spot = found;
    return true;
}

int CDetectLightspot::SearchLightSpotRegion(CRawImage& image, std::vector<tagPOINT>& points, tagRECT& spot)
{
    spot = tagRECT{};
    if (points.empty() || image.IsEmpty() || image.m_nWidth <= 0 || image.m_nHeight <= 0)
        return 0;
    std::vector<int> columns(static_cast<size_t>(image.m_nWidth), 0), rows(static_cast<size_t>(image.m_nHeight), 0);
    for (const tagPOINT& p : points) {
        if (p.x < 0 || p.x >= image.m_nWidth || p.y < 0 || p.y >= image.m_nHeight)
            continue;
        ++columns[static_cast<size_t>(p.x)];
        ++rows[static_cast<size_t>(p.y)];
    }
    LongestRun(columns, spot.left, spot.right);
    LongestRun(rows, spot.top, spot.bottom);
    return 1;
}
