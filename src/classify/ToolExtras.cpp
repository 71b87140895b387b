// The toolbox routines that the classifier library exports but that no step of the system calls: grey statistics,
// two stand-alone text-line finders, a 4-connected component finder and small parsers.
#include "classify/Tool.h"

#include "base/CommanfuncIDCard.h"
#include "image/BitRow.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

namespace {

// Both values stay 0 for an empty block, because HistogramAnalysis then returns without writing
// its outputs.
struct Stats
{
    float mean = 0.0f;
    float variance = 0.0f;
};

Stats BlockStats(unsigned char** rows, int x, int y, int w, int h)
{
    Stats s;
    CTool::HistogramAnalysis(rows, x, y, w, h, s.mean, s.variance);
    return s;
}

// a / b for the band comparison; a vanishing b gives a ratio above every threshold when a is positive.
float Ratio(float a, float b)
{
    if (b > 0.0f)
        return a / b;
    // Two zero means count as equal and give 1, which leaves the choice between the bands to their
    // variances.
    return a > 0.0f ? std::numeric_limits<float>::max() : 1.0f;
}

} // namespace

void CTool::LineAnalysis(unsigned char** rows, int y, int x0, int x1, float& mean, float& variance)
{
    if (rows == nullptr || x1 < x0)
        return;
    HistogramAnalysis(rows, x0, y, x1 - x0 + 1, 1, mean, variance);
}

void CTool::HistogramAnalysis(unsigned char** rows, int x, int y, int w, int h, float& mean, float& variance)
{
    if (rows == nullptr || w < 1 || h < 1)
        return;
    // The sums are exact integers. A pixel adds up to 65025 to the squares, so 32 bits would
    // overflow after 66051 white pixels.
    uint64_t sum = 0, squares = 0;
    for (int r = y; r < y + h; ++r)
        for (int c = x; c < x + w; ++c) {
            const uint64_t v = rows[r][c];
            sum += v;
            squares += v * v;
        }
    const double n = static_cast<double>(w) * h;
    const double m = static_cast<double>(sum) / n;
    mean = static_cast<float>(m);
    // For the values 10 and 20 the mean is 15 and the variance 500 / 2 - 225 = 25.
    variance = static_cast<float>(static_cast<double>(squares) / n - m * m);
}

void CTool::TextLineAnalysisByProj(unsigned char** rows, int width, int height, int charHeight,
                                   std::vector<tagRECT>& out)
{
    if (rows == nullptr || width < 1 || height < 1)
        return;
    std::vector<KV_PROJINFOC> proj(static_cast<size_t>(height));
    const tagRECT all = {0, 0, width, height};
    GetHoriProjection(rows, proj.data(), &all);
    // A character height of 30 asks for at least 20 rows and more than 300 black pixels.
    const int minArea = charHeight * charHeight / 3, minRows = charHeight * 2 / 3;
    int y = 0;
    while (y < height) {
        // Opening a line takes more than five black pixels in a row, but the inner loop continues
        // it down to a single one. Specks thus start nothing, while thin rows inside a line do not
        // split it.
        if (proj[static_cast<size_t>(y)].count <= 5) {
            ++y;
            continue;
        }
        const int first = y;
        int sum = 0, left = proj[static_cast<size_t>(y)].first, right = proj[static_cast<size_t>(y)].last;
        while (y < height && proj[static_cast<size_t>(y)].count > 0) {
            const KV_PROJINFOC& e = proj[static_cast<size_t>(y)];
            sum += e.count;
            left = std::min(left, e.first);
            right = std::max(right, e.last);
            ++y;
        }
        // Here y is the first row past the line, so it serves as the exclusive bottom.
        if (y - first >= minRows && sum > minArea)
            out.push_back({left, first, right, y});
    }
}

// Rows whose mean is a local minimum are the candidate line centres. Each is grown up and down
// while the row statistics hold, given a horizontal extent from column strips, and then either
// appended to the bands or weighed against the last one. Results reach out only at the very end,
// so an early return adds nothing.
void CTool::TextLineAnalysisByGrayDiff(unsigned char** rows, int width, int height, int charHeight,
                                       std::vector<tagRECT>& out)
{
    const int w = width, h = height, ch = charHeight;
    if (rows == nullptr || w < 2 || h < 2)
        return;
    // Row statistics of rows 0 .. h - 2; the last row keeps 0.
    std::vector<float> mean(static_cast<size_t>(h), 0.0f), var(static_cast<size_t>(h), 0.0f);
    float avgMean = 0.0f, avgVar = 0.0f;
    for (int y = 0; y <= h - 2; ++y) {
        LineAnalysis(rows, y, 0, w - 1, mean[static_cast<size_t>(y)], var[static_cast<size_t>(y)]);
        avgMean += mean[static_cast<size_t>(y)];
        avgVar += var[static_cast<size_t>(y)];
    }
    avgMean /= static_cast<float>(h);
    avgVar /= static_cast<float>(h);
    auto M = [&](int y) { return mean[static_cast<size_t>(y)]; };
    auto V = [&](int y) { return var[static_cast<size_t>(y)]; };

    // Local minima of the row means; a 400th minimum gives no result at all.
    const int r = h / 80;
    std::vector<int> minima;
    // The bounds keep k + r at or below h - 2, so the last row, whose mean stays 0, cannot spoil a
    // minimum.
    for (int k = r; k < h - 1 - r; ++k) {
        bool minimum = true;
        // Only a strictly smaller mean disqualifies, so all rows of a flat stretch can be minima.
        // Rows 0 to 4 are not compared against. Below 80 rows r is 0 and each row in the range
        // counts as a minimum.
        for (int l = std::max(k - r, 5); l <= k + r && minimum; ++l)
            minimum = !(M(l) < M(k));
        if (!minimum)
            continue;
        minima.push_back(k);
        if (minima.size() >= 400)
            return;
    }

    std::vector<tagRECT> bands;
    for (int m : minima) {
        const int n = static_cast<int>(bands.size());
        // For a height of 800 this spans 45 rows on either side of m. It always contains m itself,
        // so the divisor below is at least 1.
        const int from = std::max(0, m - h / 20 - 5), to = std::min(m + h / 20 + 5, h - 2);
        float lv = 0.0f;
        for (int y = from; y <= to; ++y)
            lv += V(y);
        lv /= static_cast<float>(to - from + 1);
        const float tv = lv * 4.0f / 5.0f;
        if (n == 0 && m < h / 25)
            continue;
        // Minima inside the last band are skipped, except near its lower edge: with a bottom of
        // 120, those from row 111 on are still tried.
        if (n > 0 && m < bands.back().bottom - 9)
            continue;
        int t = m, b = m;
        if (n <= 5) {
            // With an average row mean of 140 the cap is 180 for the first band and 160 for the
            // next ones.
            const float meanCap = avgMean * (n == 0 ? 9.0f / 7.0f : 8.0f / 7.0f);
            auto qualifies = [&](int y) { return y >= 0 && y < h && V(y) >= tv && M(y) <= meanCap; };
            // The climb goes to the nearest qualifying row among the next six, bridging up to five
            // failing rows. If there is none, t moves up one row, fails the test and ends the loop
            // just above the last good row.
            while (t > 0 && m - t <= h / 20 && qualifies(t)) {
                int next = t - 1;
                for (int k = t - 1; k >= t - 6 && k >= 0; --k)
                    if (qualifies(k)) {
                        next = k;
                        break;
                    }
                t = next;
            }
            while (b < h - 1 && b - m <= h / 20 + 5 && qualifies(b)) {
                int next = b + 1;
                // Only the first band bridges failing rows on the way down; later ones stop at the
                // first such row.
                if (n == 0)
                    for (int k = b + 1; k <= b + 6 && k < h - 1; ++k)
                        if (qualifies(k)) {
                            next = k;
                            break;
                        }
                b = next;
            }
        } else {
            // Once six bands exist, the local threshold and the cap on the mean are dropped and
            // only the row variance counts, against three quarters of its average.
            const float cap = 0.75f * avgVar;
            while (t > 0 && V(t) >= cap && m - t <= h / 20)
                --t;
            while (b < h - 1 && V(b) >= cap && b - m <= h / 20)
                ++b;
        }
        const int H = b - t;
        // The least height is 16 for a character height of 24 and stays at 20 from 30 upwards. A
        // centre row that failed its own test has H = 0 and is dropped here for character heights
        // of 2 or more.
        if (H < std::min(ch * 2 / 3, 20))
            continue;

        // Horizontal extent from 3-column strips (columns s - 2 .. s, clipped at column 0) over rows t .. b.
        std::vector<Stats> strips(static_cast<size_t>(w));
        float aMean = 0.0f, aVar = 0.0f;
        for (int s = w - 2; s >= 0; --s) {
            const int x0 = std::max(0, s - 2);
            strips[static_cast<size_t>(s)] = BlockStats(rows, x0, t, s - x0 + 1, b - t + 1);
            aMean += strips[static_cast<size_t>(s)].mean;
            aVar += strips[static_cast<size_t>(s)].variance;
        }
        aMean /= static_cast<float>(w - 1);
        aVar /= static_cast<float>(w - 1);
        int right = w - 2, left = 0;
        bool found = false;
        // Going leftwards, the first strip at least as varied and as dark as the average fixes the
        // right edge. The left edge then moves to the farthest strip passing a looser test,
        // whatever lies between: averages of 500 and 120 ask for a variance of 200 and a mean up
        // to 140. Without a first hit, the extent stays 0 to w - 2.
        for (int s = w - 7; s >= 0; --s) {
            const Stats& st = strips[static_cast<size_t>(s)];
            if (!found && st.variance >= aVar && st.mean <= aMean) {
                right = s;
                found = true;
            }
            if (found && st.variance >= (aVar + aVar) / 5.0f && st.mean <= aMean * 7.0f / 6.0f)
                left = s;
        }
        if (right < left)
            continue;
        // The growth stops b at h - 1 at the latest, so the block with row b included stays inside
        // the picture.
        const Stats band = BlockStats(rows, left, t, right - left + 1, b - t + 1);
        // The limits on position and width apply only until four bands exist. A band starting in
        // rows 0 to 4 must also be bright enough and at least 20 rows tall, which drops a dark
        // strip along the top edge.
        const bool accepted = (left < (w - 1) / 2 || n > 3) && (right - left >= w / 10 || n > 3) &&
                              (t > 4 || (band.mean > std::min(2.0f * avgMean / 3.0f, 100.0f) && H >= 20)) &&
                              band.variance >= avgVar * 3.0f * 0.25f;
        if (!accepted)
            continue;
        const tagRECT rect = {left > 20 ? left - 20 : 0, t, std::min(right + 5, w - 1), b};
        // A band starting at or below the last one's bottom is new; one that overlaps it can only
        // replace it or be dropped.
        if (n == 0 || t >= bands.back().bottom) {
            bands.push_back(rect);
            continue;
        }
        if (n <= 3 && left > w / 4)
            continue;
        const tagRECT& last = bands.back();
        const Stats previous =
            BlockStats(rows, last.left, last.top, last.right - last.left + 1, last.bottom - last.top + 1);
        // Previous and new means of 150 and 120 give 1.25, so the darker new band wins. Means of
        // 126 and 120 give 1.05, and the larger variance decides. Below 0.9 the previous band
        // stays.
        const float ratio = Ratio(previous.mean, band.mean);
        if (ratio >= 1.1f || (ratio >= 0.9f && previous.variance < band.variance))
            bands.back() = {left, t, right, b};
    }
    for (const tagRECT& band : bands)
        if (band.top < band.bottom && band.left < band.right)
            out.push_back(band);
}

// Fills each component breadth first from its first pixel in row order, so the results come
// ordered by top row, then by the leftmost pixel in that row.
void CTool::GetConnComponent(unsigned char** rows, tagRECT rect, int minPixels, std::vector<ConnNode>& out)
{
    rect.left = std::max(rect.left, 0);
    rect.top = std::max(rect.top, 0);
    if (rows == nullptr || rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    // The extra column on each side, like the extra rows, lets the four neighbours be read without
    // bounds tests; without it, p - 1 at a row's start would land in the row above.
    const int stride = w + 2;
    // 1 black and not yet visited, 0 otherwise, with a ring of 0.
    std::vector<uint8_t> map(static_cast<size_t>(stride) * static_cast<size_t>(h + 2), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            map[static_cast<size_t>(y + 1) * stride + static_cast<size_t>(x + 1)] =
                bitrow::IsBlack(rows[rect.top + y], rect.left + x) ? 1 : 0;
    std::vector<size_t> queue;
    for (int y = 1; y <= h; ++y)
        for (int x = 1; x <= w; ++x) {
            const size_t seed = static_cast<size_t>(y) * stride + static_cast<size_t>(x);
            if (map[seed] == 0)
                continue;
            map[seed] = 0;
            queue.assign(1, seed);
            ConnNode node;
            node.left = node.right = x;
            node.top = node.bottom = y;
            for (size_t head = 0; head < queue.size(); ++head) {
                const size_t p = queue[head];
                // With a stride of 12, index 38 is column 2 of row 3.
                const int px = static_cast<int>(p % static_cast<size_t>(stride));
                const int py = static_cast<int>(p / static_cast<size_t>(stride));
                node.left = std::min(node.left, px);
                node.right = std::max(node.right, px);
                node.top = std::min(node.top, py);
                node.bottom = std::max(node.bottom, py);
                for (const size_t q : {p - static_cast<size_t>(stride), p + static_cast<size_t>(stride), p - 1, p + 1})
                    if (map[q] != 0) {
                        // Clearing a pixel when it is queued, not when it is taken out, keeps it
                        // from being queued twice, so the queue's length is the pixel count.
                        map[q] = 0;
                        queue.push_back(q);
                    }
            }
            if (static_cast<int64_t>(queue.size()) <= minPixels)
                continue;
            node.count = static_cast<int32_t>(queue.size());
            // Map coordinates lie one above those of the rectangle. On the right and bottom, that
            // shift already makes the exclusive end: map columns 3 to 5 with rect.left 100 become
            // 102 and 105.
            node.left += rect.left - 1;
            node.right += rect.left;
            node.top += rect.top - 1;
            node.bottom += rect.top;
            out.push_back(node);
        }
}

tagRECT CTool::Str2Rect(const CStdStr<wchar_t>& text)
{
    std::vector<int> values;
    str2IntArray(text, values);
    tagRECT r = {0, 0, 0, 0};
    if (values.size() == 4)
        r = {values[0], values[1], values[2], values[3]};
    // Clamping comes before the order tests, so they see the final left and top: "10,20,5,40" has
    // its columns emptied and gives (0, 20, 0, 40).
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    if (r.bottom < r.top)
        r.top = r.bottom = 0;
    if (r.right < r.left)
        r.left = r.right = 0;
    return r;
}

void CTool::Str2FloatArray(const CStdStr<wchar_t>& text, std::vector<float>& out)
{
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(L',', start);
        if (comma == std::wstring::npos) {
            if (start < text.size())
                out.push_back(static_cast<float>(CCommanfuncIDCard::Wtof(text.substr(start).c_str())));
            return;
        }
        // Pieces are cut as in str2IntArray, so an empty one between commas adds an entry here
        // too.
        out.push_back(static_cast<float>(CCommanfuncIDCard::Wtof(text.substr(start, comma - start).c_str())));
        start = comma + 1;
    }
}

int CTool::NumberOf1InOneWord(unsigned long value, std::vector<int>& out)
{
    int count = 0;
    // Positions count from the highest of the 32 bits: the value 5 appends 29 and 31 and returns
    // 2.
    for (int i = 0; i < 32; ++i)
        if ((value >> (31 - i)) & 1ul) {
            out.push_back(i);
            ++count;
        }
    return count;
}
