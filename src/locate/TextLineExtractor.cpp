/*
 * Turns the connected components of a binary image into text lines, with getTextLines driving the
 * other methods. Boxes from getComponent feed a row profile, the cutter called through
 * calTextLinePos splits that profile into bands, and makeLine then drops the boxes that stray from
 * a band's own slope. The order matters: bands must be complete before boxes are assigned, and
 * boxes assigned before the fit. No state is kept between calls.
 */
#include "locate/TextLineExtractor.h"

#include "locate/ImageTool.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kComponentBuffer = 20480;

// Shared rows of two boxes, zero or negative when they are apart: rows 10..20 and 15..30 give 5,
// rows 10..20 and 25..30 give -5.
int Overlap(const tagRECT& a, const tagRECT& b)
{
    return std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
}

void Grow(tagRECT& into, const tagRECT& b)
{
    into.left = std::min(into.left, b.left);
    into.top = std::min(into.top, b.top);
    into.right = std::max(into.right, b.right);
    into.bottom = std::max(into.bottom, b.bottom);
}

// The band of largest positive vertical overlap (the first on ties), or -1.
int BestBand(const std::vector<tagRECT>& bands, const tagRECT& b)
{
    int best = -1, bestOverlap = 0;
    for (size_t i = 0; i < bands.size(); ++i) {
        const int ov = Overlap(bands[i], b);
        if (ov > bestOverlap) {
            bestOverlap = ov;
            best = static_cast<int>(i);
        }
    }
    return best;
}

} // namespace

// Median without sorting: for 7, 2, 5 the inner terms are 2 and min(7, 5) = 5, and the larger, 5,
// is the middle value.
int CTextLineExtractor::mid3(int a, int b, int c)
{
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

int CTextLineExtractor::getComponent(CRawImage& image, std::vector<tagRECT>& boxes)
{
    boxes.clear();
    std::vector<tagRECT> buffer(kComponentBuffer);
    int count = kComponentBuffer;
    if (image.GetConnectedComponent(1, buffer.data(), count) == 0)
        count = 0;
    // Keeps the loop inside the buffer even if the reported count exceeds its capacity.
    count = std::min(count, kComponentBuffer);
    for (int i = 0; i < count; ++i) {
        tagRECT b = buffer[static_cast<size_t>(i)];
        b.left = std::max(b.left - 1, 0);
        b.top = std::max(b.top - 1, 0);
        b.right = std::min(b.right + 1, image.m_nWidth);
        b.bottom = std::min(b.bottom + 1, image.m_nHeight);
        boxes.push_back(b);
    }
    return 1;
}

int CTextLineExtractor::calTextLinePos(const double* profile, int count, int width, std::vector<tagRECT>& lines)
{
    CImageTool tool;
    tool.CalWordLinePos(profile, count, width, lines);
    return 0;
}

int CTextLineExtractor::makeLine(const std::vector<tagRECT>& boxes, int useBottom, float& isFunctionOfX,
                                 float& intercept, float& slope)
{
    const auto n = static_cast<int64_t>(boxes.size());
    if (n < 3)
        return 0;
    int64_t sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (const tagRECT& b : boxes) {
        const int64_t x = (b.left + b.right) / 2;
        const int64_t y = useBottom ? b.bottom : (b.top + b.bottom) / 2;
        sx += x;
        sy += y;
        sxx += x * x;
        syy += y * y;
        sxy += x * y;
    }
    // Zero exactly when all centres share one x; the 64-bit integer sums make this an exact test,
    // with no tolerance needed.
    const int64_t dx = n * sxx - sx * sx;
    if (dx != 0) {
        slope = static_cast<float>(static_cast<double>(n * sxy - sx * sy) / static_cast<double>(dx));
        intercept = static_cast<float>((static_cast<double>(sy) - slope * static_cast<double>(sx)) / n);
        isFunctionOfX = 1;
        return 1;
    }
    const int64_t dy = n * syy - sy * sy;
    if (dy == 0)
        return 0;
    // Reached only when all x are equal, so slope comes out as 0 and intercept as minus that x.
    slope = static_cast<float>(static_cast<double>(n * sxy - sx * sy) / static_cast<double>(dy));
    intercept = static_cast<float>(-(static_cast<double>(sx) - slope * static_cast<double>(sy)) / n);
    isFunctionOfX = 0;
    return 1;
}

int CTextLineExtractor::getTextLines(CRawImage& image, std::vector<tagRECT>& lines,
                                     std::vector<std::vector<tagRECT>>& boxesPerLine, int minHeight, int maxHeight)
{
    lines.clear();
    boxesPerLine.clear();
    std::vector<tagRECT> comps;
    getComponent(image, comps);
    const int W = image.m_nWidth, H = image.m_nHeight;
    if (H <= 0)
        return 1;
    std::vector<double> raw(static_cast<size_t>(H), 0.0);
    for (const tagRECT& c : comps) {
        const int h = c.bottom - c.top;
        if (h < minHeight || h > maxHeight || h <= 0)
            continue;
        // Each box adds a triangular weight, 0 at its top row and 1 at mid-height: for h = 10,
        // offsets 0, 5 and 9 add 0, 1 and 0.2. Rows between two lines therefore stay low even
        // where boxes nearly touch.
        for (int y = std::max(c.top, 0); y < std::min(c.bottom, H); ++y)
            raw[static_cast<size_t>(y)] +=
                1.0f - std::fabs(static_cast<float>(h - 2 * (y - c.top))) / static_cast<float>(h);
    }
    std::vector<double> profile = raw;
    // Removes one-row spikes and gaps. It reads raw, so smoothed rows do not influence their
    // neighbours; the casts truncate, so a row totalling 0.8 counts as 0.
    for (int y = 1; y + 1 < H; ++y)
        profile[static_cast<size_t>(y)] =
            mid3(static_cast<int>(raw[static_cast<size_t>(y - 1)]), static_cast<int>(raw[static_cast<size_t>(y)]),
                 static_cast<int>(raw[static_cast<size_t>(y + 1)]));
    std::vector<tagRECT> bands;
    calTextLinePos(profile.data(), H, W, bands);
    bands.erase(
        std::remove_if(bands.begin(), bands.end(), [&](const tagRECT& b) { return b.bottom - b.top < minHeight; }),
        bands.end());
    int M = 0;
    for (tagRECT& b : bands) {
        M = std::max(M, b.bottom - b.top);
        // An inverted horizontal extent, so that the first Grow takes its left and right from a
        // member box.
        b.left = W - 1;
        b.right = 0;
    }
    std::vector<std::vector<tagRECT>> members(bands.size());
    std::vector<tagRECT> aside;
    for (const tagRECT& c : comps) {
        // Limits scale with the tallest band: with M = 20, boxes over 40 high or 60 wide are left
        // out. Small marks below minHeight still pass here.
        if (c.bottom - c.top > 2 * M || c.right - c.left > 3 * M)
            continue;
        const int k = BestBand(bands, c);
        if (k < 0)
            aside.push_back(c);
        else
            members[static_cast<size_t>(k)].push_back(c);
    }
    // Growing waits until every box is assigned, so the first pass does not depend on component
    // order.
    for (size_t i = 0; i < bands.size(); ++i)
        for (const tagRECT& c : members[i])
            Grow(bands[i], c);
    // Second chance for boxes that met no band, now that the bands have grown. Here each addition
    // grows its band at once, so it can bring a later box within reach.
    for (const tagRECT& c : aside) {
        const int k = BestBand(bands, c);
        if (k >= 0) {
            members[static_cast<size_t>(k)].push_back(c);
            Grow(bands[static_cast<size_t>(k)], c);
        }
    }
    for (size_t i = 0; i < bands.size(); ++i) {
        if (members[i].empty())
            continue;
        std::vector<tagRECT>& boxes = members[i];
        std::stable_sort(boxes.begin(), boxes.end(), sort_x);
        int64_t sum = 0;
        for (const tagRECT& b : boxes)
            sum += (b.top + b.bottom) / 2;
        const int yc = static_cast<int>(sum / static_cast<int64_t>(boxes.size()));
        std::vector<tagRECT> near;
        // Only boxes close to the mean centre shape the fit, while the looser limit below decides
        // what stays: with minHeight 12, under 4 rows to be fitted and at most 8 from the line to
        // be kept. If no usable line results, all boxes stay.
        for (const tagRECT& b : boxes)
            if (std::abs((b.top + b.bottom) / 2 - yc) < minHeight / 3)
                near.push_back(b);
        float isFx = 0, intercept = 0, slope = 0;
        if (makeLine(near, 0, isFx, intercept, slope) == 1 && isFx != 0) {
            std::vector<tagRECT> kept;
            for (const tagRECT& b : boxes) {
                const int fitted = static_cast<int>(intercept + slope * static_cast<float>((b.left + b.right) / 2));
                if (std::abs(fitted - (b.top + b.bottom) / 2) <= 2 * minHeight / 3)
                    kept.push_back(b);
            }
            boxes = std::move(kept);
        }
        tagRECT line = bands[i];
        for (const tagRECT& b : boxes)
            Grow(line, b);
        // Both lists are appended together, so an index in one names the same line in the other.
        lines.push_back(line);
        boxesPerLine.push_back(std::move(boxes));
    }
    return 1;
}
