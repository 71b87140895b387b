/*
 * Turns black pixels of 1-bit images into boxes, row bands and text lines, and measures grey
 * levels of 8-bit images. Component boxes come either from a flood fill inside a rectangle or from
 * an analyzer over the whole image, and a size and position test can sort out the ones unlike
 * characters and erase them. The remaining boxes feed a row profile that is cut into bands, and
 * each band then claims its boxes and keeps the longest chain of close neighbours. The methods
 * hold no state of their own: results go into the caller's lists, and the erasing methods change
 * the caller's image.
 */
#include "locate/ImageTool.h"

#include "image/BitRow.h"
#include "image/ConnectAnalyzer.h"
#include "image/GreyMean.h"
#include "templates/RecogUnit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <new>

const unsigned char CImageTool::m_mask1[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
const unsigned char CImageTool::m_mask0[8] = {0x7F, 0xBF, 0xDF, 0xEF, 0xF7, 0xFB, 0xFD, 0xFE};

namespace {

// Besides bit depth and size, this requires a row pointer for every row, so callers that pass it
// may use Row(y) for any y below the height.
bool IsBinary(const CRawImage& image)
{
    return image.m_nBitCount == 1 && image.m_nWidth > 0 && image.m_nHeight > 0 &&
           image.m_lpLine.size() >= static_cast<size_t>(image.m_nHeight);
}

// Has no bounds test of its own; callers keep x and y inside the image.
bool Black(const CRawImage& image, int x, int y)
{
    return bitrow::IsBlack(image.Row(y), x);
}

void SetWhite(CRawImage& image, int x, int y)
{
    bitrow::SetWhite(image.Row(y), x);
}

// The character test of the component boxes; full adds the area and pixel-count terms.
bool CharacterLike(const tagRECT& r, int pixels, int W, int H, bool full)
{
    // Taken as 64-bit so that the area and the multiples below cannot overflow on large boxes.
    const int64_t w = r.right - r.left;
    const int64_t h = r.bottom - r.top;
    // The box must keep clear of the image edge by both 2 percent of the height and 10 pixels, and
    // the stricter one decides. With H = 400 the 10 pixels win (top from 10, bottom to 390); with
    // H = 1000 the percentage wins (top from 20, bottom to 980). Width and height may each take a
    // third of the image at most, and the shape must lie between five times taller than wide and
    // just under three times wider than tall.
    bool pass = w * h <= 15000 && r.bottom <= H * 49 / 50 && r.top >= H / 50 && 3 * w <= W && 3 * h <= H && w < 3 * h &&
                5 * w >= h && r.right <= W - 10 && r.left > 9 && r.bottom <= H - 10 && r.top > 9;
    if (full)
        pass = pass && w * h > 9 && pixels > 4;
    return pass;
}

} // namespace

int CImageTool::HGetProjInfo(CRawImage& image, KV_PROJINFO* entries, tagRECT rect)
{
    if (entries == nullptr || !IsBinary(image))
        return 0;
    // Right and bottom are exclusive, so they may equal the width and height.
    if (rect.left < 0 || rect.left > image.m_nWidth || rect.right > image.m_nWidth || rect.top < 0 ||
        rect.top > image.m_nHeight || rect.bottom > image.m_nHeight)
        return 0;
    projection::Rows(image.Rows(), rect, entries);
    return 1;
}

int CImageTool::VGetProjInfo(unsigned char** rows, int width, int height, KV_PROJINFO* entries, tagRECT rect)
{
    if (rows == nullptr || entries == nullptr)
        return 0;
    if (rect.left < 0 || rect.right > width || rect.top < 0 || rect.bottom > height)
        return 0;
    // One row more is counted on either side where the image has it: top 10 and bottom 20 in an
    // image of 100 rows count rows 9 to 21.
    projection::Columns(rows, rect, std::max(rect.top - 1, 0), std::min(rect.bottom + 1, height - 1), entries);
    return 1;
}

int CImageTool::GetAverageProj(int first, int last, const KV_PROJINFO* entries)
{
    int64_t sum = 0;
    if (entries != nullptr)
        for (int i = first; i <= last; ++i)
            sum += entries[i].nCount;
    // An empty range gives divisor 1, and with it the result 0 instead of a division by zero.
    const int64_t divisor = last - first + 1 > 0 ? last - first + 1 : 1;
    return static_cast<int>(sum / divisor);
}

int CImageTool::GetAverageProjEx(int first, int last, const KV_PROJINFO* entries)
{
    // Zero entries are left out of both sum and count, so gaps do not pull the mean down: counts
    // 4, 0, 8 give 6 here and 4 in GetAverageProj.
    int64_t sum = 0, n = 0;
    if (entries != nullptr)
        for (int i = first; i <= last; ++i)
            if (entries[i].nCount > 0) {
                sum += entries[i].nCount;
                ++n;
            }
    return n == 0 ? 0 : static_cast<int>(sum / n);
}

void CImageTool::HistogramAnalysis(unsigned char** rows, int x, int y, int w, int h, float& mean, float& spread)
{
    // mean and spread keep their old values on this return, so the caller must have set them
    // beforehand.
    if (rows == nullptr || w <= 0 || h <= 0)
        return;
    int64_t sum = 0;
    float squares = 0.0f;
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) {
            const int v = rows[j][i];
            sum += v;
            squares += static_cast<float>(v * v);
        }
    const float n = static_cast<float>(static_cast<int64_t>(w) * h);
    mean = static_cast<float>(sum) / n;
    // squares is a float and holds whole numbers exactly only up to 2^24, about 258 pixels of
    // value 255. Rounding can therefore push the difference slightly below zero on an even block,
    // and fabs keeps the root from becoming NaN.
    spread = std::sqrt(std::fabs(squares / n - mean * mean));
}

void CImageTool::HistogramAnalysisAverage(unsigned char** rows, int x, int y, int w, int h, float& mean)
{
    greymean::Block(rows, x, y, w, h, mean);
}

void CImageTool::LineAnalysis(unsigned char** rows, int y, int x0, int x1, float& mean, float& variance)
{
    // A single pixel, x0 equal to x1, also counts as empty here, although x1 is inclusive in the
    // loop.
    if (rows == nullptr || x0 >= x1)
        return;
    int64_t sum = 0, squares = 0;
    for (int x = x0; x <= x1; ++x) {
        const int v = rows[y][x];
        sum += v;
        squares += v * v;
    }
    const double n = x1 - x0 + 1;
    const double m = static_cast<double>(sum) / n;
    mean = static_cast<float>(m);
    variance = static_cast<float>(static_cast<double>(squares) / n - m * m);
}

void CImageTool::LineAnalysisAverage(unsigned char** rows, int y, int x0, int x1, float& mean)
{
    greymean::Run(rows, y, x0, x1, mean);
}

// Breadth-first labelling over a bordered byte map of the rectangle; pixels of the rectangle outside the image
// count as white.
int CImageTool::GetConnectedComponent(CLocateInfo& info, CRawImage& image, tagRECT rect, bool& noSort, int connectivity)
{
    const int w = rect.right - rect.left;
    const int h = rect.bottom - rect.top;
    // On this return, and on a failed allocation, the old list in info stays; it is cleared only
    // once the map is built.
    if (w <= 0 || h <= 0 || !IsBinary(image))
        return 0;
    // The one-cell border stays 0, so the fill can look at neighbours of edge cells without bounds
    // tests. A 10 x 5 rectangle gets a 12 x 7 map.
    const int stride = w + 2;
    std::vector<unsigned char> map;
    try {
        map.assign(static_cast<size_t>(stride) * static_cast<size_t>(h + 2), 0);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    for (int i = 1; i <= h; ++i) {
        const int y = rect.top + i - 1;
        if (y < 0 || y >= image.m_nHeight)
            continue;
        for (int j = 1; j <= w; ++j) {
            const int x = rect.left + j - 1;
            if (x >= 0 && x < image.m_nWidth && Black(image, x, y))
                map[static_cast<size_t>(i) * stride + j] = 1;
        }
    }
    // The first four offsets are the straight neighbours and the last four the diagonals, so the
    // neighbour count alone selects the connectivity.
    static const int kDy[8] = {1, -1, 0, 0, 1, -1, -1, 1};
    static const int kDx[8] = {0, 0, -1, 1, 1, 1, -1, -1};
    const int neighbours = connectivity == 2 ? 8 : 4;
    info.vecCharRect.clear();
    std::deque<std::pair<int, int>> work;
    for (int i = 1; i <= h; ++i)
        for (int j = 1; j <= w; ++j) {
            if (!map[static_cast<size_t>(i) * stride + j])
                continue;
            // A cell is cleared when it is queued, not when it is taken out. Each pixel thus
            // enters the queue once, and the outer scan cannot start the same component again.
            map[static_cast<size_t>(i) * stride + j] = 0;
            work.assign(1, {i, j});
            // The box keeps map indices: a lone column at the rectangle's left edge has left and
            // right 1. The image column is rect.left + box.left - 1.
            tagRECT box{j, i, j, i};
            int cells = 0;
            while (!work.empty()) {
                const auto [ci, cj] = work.front();
                work.pop_front();
                ++cells;
                box.left = std::min(box.left, cj);
                box.right = std::max(box.right, cj);
                box.top = std::min(box.top, ci);
                box.bottom = std::max(box.bottom, ci);
                for (int k = 0; k < neighbours; ++k) {
                    const size_t at = static_cast<size_t>(ci + kDy[k]) * stride + (cj + kDx[k]);
                    if (map[at]) {
                        map[at] = 0;
                        work.emplace_back(ci + kDy[k], cj + kDx[k]);
                    }
                }
            }
            // Components of up to 4 pixels are dropped as too small.
            if (cells > 4)
                info.vecCharRect.push_back(box);
        }
    // Without sorting, the boxes stay in the order in which a row-by-row scan meets their first
    // pixel.
    if (!noSort)
        std::stable_sort(info.vecCharRect.begin(), info.vecCharRect.end(), CompareCcInfo);
    return 1;
}

int CImageTool::GetConnectedComponentEx(CLocateInfo& info, CRawImage& image, tagRECT /*rect*/, bool& noSort,
                                        int /*connectivity*/)
{
    info.vecCharRect.clear();
    CConnectAnalyzer analyzer(&image);
    analyzer.Analyse(nullptr);
    for (int i = 0; i < analyzer.GetBlockCount(); ++i) {
        const CBlockConnect& b = analyzer.GetBlock(i);
        // These boxes are in 0-based image coordinates, unlike the rectangle-relative ones of
        // GetConnectedComponent, so the two kinds cannot be mixed in one list.
        if (b.count > 4)
            info.vecCharRect.push_back(tagRECT{b.left, b.top, b.right, b.bottom});
    }
    if (!noSort)
        std::stable_sort(info.vecCharRect.begin(), info.vecCharRect.end(), CompareCcInfo);
    return 1;
}

int CImageTool::GetConnectedComponentRawImage(CLocateInfo& info, CRawImage& image)
{
    constexpr int kMaxComponents = 200;
    std::vector<tagRECT> rects;
    try {
        rects.resize(kMaxComponents);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // count goes in as the capacity of the buffer and comes back as the number of boxes found.
    int count = kMaxComponents;
    // More components than the buffer holds: the search lists none.
    if (image.GetConnectedComponent(5, rects.data(), count) == 0)
        count = 0;
    // Cuts off the unused entries before sorting; otherwise their empty boxes would be sorted in
    // among the found ones.
    rects.resize(static_cast<size_t>(std::clamp(count, 0, kMaxComponents)));
    std::stable_sort(rects.begin(), rects.end(), CompareCcInfo);
    info.vecCharRect = rects;
    return 1;
}

int CImageTool::GetConnectedComponentEx(CRawImage& image, tagRECT /*rect*/, std::vector<tagRECT>& boxes, bool keepAll)
{
    boxes.clear();
    // An image that is not 1-bit gives an empty list and still returns 1.
    if (!IsBinary(image))
        return 1;
    CConnectAnalyzer analyzer(&image);
    analyzer.Analyse(nullptr);
    std::vector<tagRECT> rejected;
    for (int i = 0; i < analyzer.GetBlockCount(); ++i) {
        const CBlockConnect& b = analyzer.GetBlock(i);
        const tagRECT r{b.left, b.top, b.right, b.bottom};
        if (keepAll || CharacterLike(r, b.count, image.m_nWidth, image.m_nHeight, true))
            boxes.push_back(r);
        else
            rejected.push_back(r);
    }
    // Erasing waits until the analyzer has been read to the end, so the image does not change
    // while its blocks are being listed. With keepAll nothing is rejected and the image stays as
    // it was.
    for (const tagRECT& r : rejected)
        EraseBlackRect(image, r);
    return 1;
}

int CImageTool::GetAccurentVecPos(CRawImage& image, std::vector<tagRECT>& boxes)
{
    std::vector<tagRECT> kept;
    for (const tagRECT& r : boxes) {
        // The boxes carry no pixel count, so 0 is passed; with full false it is not looked at.
        if (CharacterLike(r, 0, image.m_nWidth, image.m_nHeight, false))
            kept.push_back(r);
        else
            EraseBlackRect(image, r);
    }
    // The caller's list is replaced only after the loop, which is still reading it.
    boxes = kept;
    return 1;
}

// Only the pixels inside rect can belong to a component whose box is rect, so the copy with everything outside
// erased is the rectangle's own block: label it, drop the components of any other box, and clear what is left
// from the image.
void CImageTool::EraseBlackRect(CRawImage& image, tagRECT rect)
{
    if (!IsBinary(image))
        return;
    tagRECT clip = rect;
    if (!ClipToImage(clip, image.m_nWidth, image.m_nHeight))
        return;
    const int w = clip.right - clip.left;
    const int h = clip.bottom - clip.top;
    CRawImage block;
    if (!block.Init(w, h, 1, image.m_nResolutionX))
        return;
    // Only black pixels are copied, which relies on Init delivering a white block.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (Black(image, clip.left + x, clip.top + y))
                bitrow::SetBlack(block.Row(y), x);
    CConnectAnalyzer analyzer(&block);
    analyzer.Analyse(nullptr);
    for (int i = 0; i < analyzer.GetBlockCount(); ++i) {
        const CBlockConnect& b = analyzer.GetBlock(i);
        // Block coordinates are shifted back by the clip origin before comparing. For rect (30,
        // 40, 50, 60) a component filling the 20 x 20 block matches, while a speck at (3, 3, 6, 6)
        // inside it does not; the speck leaves the block and so survives in the image.
        if (b.left + clip.left != rect.left || b.top + clip.top != rect.top || b.right + clip.left != rect.right ||
            b.bottom + clip.top != rect.bottom)
            analyzer.EraseBlock(i);
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (Black(block, x, y))
                SetWhite(image, clip.left + x, clip.top + y);
}

void CImageTool::DrawRegionBorder(CRawImage& image, tagRECT rect, unsigned long colour)
{
    if (image.m_nBitCount != 24 || image.Rows() == nullptr)
        return;
    // Negative coordinates refuse the whole outline, while parts beyond the right or bottom edge
    // are merely skipped by paint.
    if (rect.left < 0 || rect.top < 0 || rect.right < 0 || rect.bottom < 0)
        return;
    const unsigned char blue = static_cast<unsigned char>((colour >> 16) & 0xFF);
    const unsigned char green = static_cast<unsigned char>((colour >> 8) & 0xFF);
    const unsigned char red = static_cast<unsigned char>(colour & 0xFF);
    auto paint = [&](int x, int y) {
        if (x < 0 || x >= image.m_nWidth || y < 0 || y >= image.m_nHeight)
            return;
        // Pixels are stored blue, green, red, the reverse of the colour value's byte order: colour
        // 0xFF sets only p[2].
        unsigned char* p = image.Row(y) + 3 * static_cast<size_t>(x);
        p[0] = blue;
        p[1] = green;
        p[2] = red;
    };
    for (int x = rect.left; x < rect.right; ++x) {
        paint(x, rect.top);
        paint(x, rect.bottom - 1);
    }
    for (int y = rect.top; y < rect.bottom; ++y) {
        paint(rect.left, y);
        paint(rect.right - 1, y);
    }
}

int CImageTool::CalWordLinePos(CRawImage& image, const std::vector<tagRECT>& boxes, std::vector<tagRECT>& lines)
{
    const int height = std::max(image.m_nHeight, 0);
    std::vector<double> raw(static_cast<size_t>(height), 0.0);
    // Each box adds a triangular weight, 0 at its top row and about 1 at its middle, so rows
    // through the centres of many boxes stand out and the gaps between lines stay low. For a
    // height of 10, offset 2 adds 0.4 and offset 5 adds 1.
    for (const tagRECT& b : boxes) {
        const int h = b.bottom - b.top;
        for (int y = std::max(b.top, 0); y < std::min(b.bottom, height); ++y)
            raw[static_cast<size_t>(y)] +=
                1.0f - static_cast<float>(std::abs(h - 2 * (y - b.top))) / static_cast<float>(std::max(h, 1));
    }
    std::vector<double> smooth = raw;
    // The sums are cut to whole numbers before the median, so a row needs a total weight of 1:
    // three boxes of height 10 aligned give 1.2 at offset 2, which counts as 1, and 0.6 at offset
    // 1, which counts as 0. The median then removes single-row peaks and fills single-row holes.
    // The first and last rows keep their raw value.
    for (int y = 1; y + 1 < height; ++y)
        smooth[static_cast<size_t>(y)] =
            mid(static_cast<int>(raw[static_cast<size_t>(y) - 1]), static_cast<int>(raw[static_cast<size_t>(y)]),
                static_cast<int>(raw[static_cast<size_t>(y) + 1]));
    return CalWordLinePos(smooth.data(), height, image.m_nWidth, lines);
}

int CImageTool::CalWordLinePos(const double* profile, int count, int width, std::vector<tagRECT>& lines)
{
    lines.clear();
    if (profile == nullptr)
        return 1;
    int y = 0;
    while (y < count) {
        // A band opens above 0.5 and goes on while the value is at least 0.5. The profile 0, 1, 1,
        // 0 gives top 1 and bottom 3, the bottom being exclusive.
        if (!(profile[y] > 0.5)) {
            ++y;
            continue;
        }
        const int start = y;
        while (y < count && profile[y] >= 0.5)
            ++y;
        // A band still open at the last entry is not listed.
        if (y >= count)
            break;
        lines.push_back(tagRECT{0, start, width - 1, y});
        ++y;
    }
    return 1;
}

int CImageTool::CalCurTextLine(tagRECT& lineRect, std::vector<tagRECT>& boxes, std::vector<std::vector<tagRECT>>& lines)
{
    if (lineRect.bottom - lineRect.top <= 2) {
        // An empty line is appended on the early returns too, so lines grows by one entry per call
        // and stays in step with the bands.
        lines.emplace_back();
        return 0;
    }
    std::vector<tagRECT> taken, rest;
    for (const tagRECT& b : boxes) {
        // Boxes wholly above the band go into neither list and are lost to later calls, so bands
        // have to be passed from top to bottom.
        if (b.bottom <= lineRect.top)
            continue;
        const int ox = std::min(b.right, lineRect.right) - std::max(b.left, lineRect.left);
        const int oy = std::min(b.bottom, lineRect.bottom) - std::max(b.top, lineRect.top);
        if (ox > 0 && oy > 0)
            taken.push_back(b);
        else
            rest.push_back(b);
    }
    boxes = rest;
    if (taken.empty()) {
        lines.emplace_back();
        return 0;
    }
    std::stable_sort(taken.begin(), taken.end(), sort_x);
    std::vector<tagRECT> best;
    for (size_t i = 0; i < taken.size();) {
        std::vector<tagRECT> chain{taken[i]};
        size_t j = i + 1;
        // A box is compared only with the last one of the chain, which needs the order by left
        // edge. Where the gap is too wide the chain ends, and the next one starts at that box.
        while (j < taken.size() && IsValidNNC(chain.back(), taken[j]))
            chain.push_back(taken[j++]);
        // A chain needs two boxes, and of equally long ones the leftmost stays. If none qualifies,
        // the appended line is empty, lineRect is unchanged and the result is still 1.
        if (chain.size() >= 2 && chain.size() > best.size())
            best = chain;
        i = j;
    }
    if (!best.empty()) {
        tagRECT u = best.front();
        for (const tagRECT& b : best) {
            u.left = std::min(u.left, b.left);
            u.top = std::min(u.top, b.top);
            u.right = std::max(u.right, b.right);
            u.bottom = std::max(u.bottom, b.bottom);
        }
        lineRect = u;
    }
    lines.push_back(best);
    return 1;
}

bool CImageTool::IsValidNNC(const tagRECT& a, const tagRECT& b)
{
    const int h = std::min(a.bottom - a.top, b.bottom - b.top);
    // The gap may reach 1.2 times the smaller height, cut to a whole number: heights 20 and 15
    // allow 18 pixels. Overlapping boxes have a negative gap and pass.
    return b.left - a.right <= static_cast<int>(1.2 * h);
}

int CImageTool::mid(int a, int b, int c)
{
    // Median of three without sorting: for 3, 9, 5 the inner terms are 3 and 5, and the larger, 5,
    // is the result.
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

bool CImageTool::CompareCcInfo(const tagRECT& a, const tagRECT& b)
{
    return a.left < b.left || (a.left == b.left && a.right < b.right);
}

bool CImageTool::sort_x(const tagRECT& a, const tagRECT& b)
{
    return a.left < b.left;
}

bool CImageTool::CompareCcInfoMutilines(const tagRECT& a, const tagRECT& b)
{
    // Orders by top first, so boxes of several lines come line by line; only identical boxes count
    // as equal.
    if (a.top != b.top)
        return a.top < b.top;
    if (a.bottom != b.bottom)
        return a.bottom < b.bottom;
    if (a.left != b.left)
        return a.left < b.left;
    return a.right < b.right;
}
