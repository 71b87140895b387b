/*
 * Scores binarisations of a grey image by the layout of their connected components. The
 * single-method path makes a working grey image, binarises it, sorts the components into character
 * boxes and debris, cuts rows from the character boxes, and lets the judged rows vote. The
 * two-method path stops at the component boxes and compares grey gradients and box counts instead.
 * Box size limits count pixels of the working image, which may be reduced. The list-filling
 * helpers append to their output vectors, so callers pass in empty ones; m_vecMergedBoxes likewise
 * grows with every judged row. The averages, uniformity and contrast helpers stand apart from both
 * paths.
 */
#include "ipservice/EvaluateBinary.h"

#include "image/BitRow.h"
#include "image/ConnectAnalyzer.h"
#include "ipservice/GreyCopy.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <set>

namespace {

// The larger left is smaller than the smaller right, and the larger top smaller than the smaller bottom.
bool OverlapsStrictly(const tagRECT& a, const tagRECT& b)
{
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// The grey working image, halved above about one megapixel.
bool WorkingGrey(CRawImage& image, CRawImage& grey)
{
    if (!ipservice::GreyCopy(image, grey))
        return false;
    // The product is taken in 64 bits so that large dimensions cannot overflow. 1000 x 1009 stays
    // at full size, while 1000 x 1010 is reduced in place.
    if (static_cast<long long>(grey.m_nWidth) * grey.m_nHeight > 1009999)
        grey.ReduceImage(&grey, 2);
    return true;
}

} // namespace

// Returns 0 when the image cannot be converted, the same value as for a page judged bad, so a
// caller cannot tell the two apart.
int CEvaluateBinary::Evaluelate(CRawImage& image, int method)
{
    CRawImage grey, binary;
    if (!WorkingGrey(image, grey))
        return 0;
    grey.GrayToBinary(&binary, method);
    // The result image is checked instead of a return value: anything but a filled 1-bit image
    // ends the run before the component search.
    if (binary.m_nBitCount != 1 || binary.IsEmpty())
        return 0;
    std::vector<tagRECT> chars, debris, rows;
    CalConnectedComponents(binary, chars, debris);
    // The rows are derived from the character boxes alone; debris does not shape them and only
    // counts in the judgement that follows.
    CalWordLinePos(binary, chars, rows);
    return EvaluateLine(rows, chars, debris);
}

// Both binarisations' character boxes are compared over the boxes they share: methodA when its strokes there are
// steeper, else methodA when methodB breaks the page into fewer characters, else methodB.
int CEvaluateBinary::Evaluelate(CRawImage& image, int methodA, int methodB)
{
    CRawImage grey, binaryA, binaryB;
    if (!WorkingGrey(image, grey))
        return methodB;
    grey.GrayToBinary(&binaryA, methodA);
    grey.GrayToBinary(&binaryB, methodB);
    if (binaryA.m_nBitCount != 1 || binaryB.m_nBitCount != 1)
        return methodB;
    std::vector<tagRECT> charsA, debrisA, charsB, debrisB, sameA, sameB;
    CalConnectedComponents(binaryA, charsA, debrisA);
    CalConnectedComponents(binaryB, charsB, debrisB);
    CalSameComponents(charsA, charsB, sameA, sameB);
    // CalGradient sums over the boxes without averaging, so a larger number of shared boxes raises
    // a method's total as much as steeper strokes do. Equal totals fall through to the character
    // count, and a tie there gives methodB.
    if (!sameA.empty() && !sameB.empty() && CalGradient(grey, binaryA, sameA) > CalGradient(grey, binaryB, sameB))
        return methodA;
    if (charsB.size() < charsA.size())
        return methodA;
    return methodB;
}

// The two size tests exclude each other, and a component can fail both: height 20 and width 3 is
// debris, height 6 and width 4 is a character, height 41 and width 30 goes into neither list.
int CEvaluateBinary::CalConnectedComponents(CRawImage& binary, std::vector<tagRECT>& chars,
                                            std::vector<tagRECT>& debris)
{
    CConnectAnalyzer analyzer(&binary);
    analyzer.Analyse(nullptr);
    for (int i = 0; i < analyzer.GetBlockCount(); ++i) {
        const CBlockConnect& b = analyzer.GetBlock(i);
        const tagRECT r{b.left, b.top, b.right, b.bottom};
        const int h = r.bottom - r.top, w = r.right - r.left;
        if (h < 6 || w <= 3)
            debris.push_back(r);
        if (h <= 40 && w <= 50 && h > 5 && w > 3)
            chars.push_back(r);
    }
    return 1;
}

// Each box adds a triangle to the profile, 0 at its top row and 1 at mid-height, so boxes side by
// side reinforce each other and the gaps between rows stay low. For a box of height 10 the rows at
// offsets 0, 3, 5 and 9 get 0, 0.6, 1 and 0.2.
int CEvaluateBinary::CalWordLinePos(CRawImage& binary, std::vector<tagRECT>& chars, std::vector<tagRECT>& rows)
{
    const int height = binary.m_nHeight;
    if (height <= 0)
        return 1;
    std::vector<double> profile(static_cast<size_t>(height), 0.0);
    for (const tagRECT& c : chars) {
        const int h = c.bottom - c.top;
        const double span = std::max(h, 1);
        for (int y = std::max(c.top, 0); y < std::min(c.bottom, height); ++y)
            profile[static_cast<size_t>(y)] += 1.0 - std::abs(h - 2 * (y - c.top)) / span;
    }
    return CalWordLinePos(profile.data(), height, binary.m_nWidth, rows);
}

// Turns the profile into rows whose bottom is exclusive. A lone box of height 10 with its top at
// 20 passes 0.5 on rows 23 to 27 and yields a row from 23 to 28, so a cut row can be much lower
// than its characters.
int CEvaluateBinary::CalWordLinePos(double* profile, int height, int width, std::vector<tagRECT>& rows)
{
    if (profile == nullptr || height <= 0)
        return 1;
    std::vector<double> smooth(profile, profile + height);
    // The median reads the untouched profile and writes to the copy, so one smoothed value never
    // feeds the next; the first and last rows keep their raw value. The casts select the float
    // overload of mid, since a double argument would be ambiguous between the two.
    for (int i = 1; i + 1 < height; ++i)
        smooth[static_cast<size_t>(i)] =
            mid(static_cast<float>(profile[i - 1]), static_cast<float>(profile[i]), static_cast<float>(profile[i + 1]));
    int y = 0;
    while (y < height) {
        if (!(smooth[static_cast<size_t>(y)] > 0.5)) {
            ++y;
            continue;
        }
        const int start = y;
        // A run starts above 0.5 but ends only below it, so a value of exactly 0.5 continues a row
        // without being able to open one.
        while (y < height && !(smooth[static_cast<size_t>(y)] < 0.5))
            ++y;
        if (y >= height)
            break; // the run reaches the last row
        rows.push_back(tagRECT{0, start, width - 1, y});
        ++y;
    }
    return 1;
}

// Lets the rows vote, with the most littered ones deciding. Without rows, or without one of height
// 10 to 40, the answer is 0.
int CEvaluateBinary::EvaluateLine(std::vector<tagRECT>& rows, std::vector<tagRECT>& chars, std::vector<tagRECT>& debris)
{
    if (rows.empty())
        return 0;
    std::vector<int> verdicts, counts;
    for (const tagRECT& row : rows) {
        const int h = row.bottom - row.top;
        if (h <= 9 || h > 40)
            continue;
        int count = 0;
        verdicts.push_back(EvaluateLine(row, chars, debris, count));
        counts.push_back(count);
    }
    if (verdicts.empty())
        return 0;
    std::vector<int> sorted = counts;
    std::stable_sort(sorted.begin(), sorted.end(), std::greater<int>());
    // When even the worst row carries fewer than 10 pieces of debris the page passes, whatever the
    // single verdicts say.
    if (sorted.front() < 10)
        return 1;
    int score = 0;
    std::set<int> remembered;
    // Among the three highest debris counts, each one below 10 earns a point outright, while the
    // others must earn it through their row's verdict. Counts 15, 4 and 2 reach the needed 2
    // points at once; counts 12 and 3 need a good verdict from the row with 12.
    for (size_t i = 0; i < sorted.size() && i < 3; ++i) {
        if (sorted[i] >= 10)
            remembered.insert(sorted[i]);
        else
            ++score;
    }
    // Rows are found again by their count value, so every row sharing a remembered count adds its
    // verdict, even beyond the first three.
    for (size_t i = 0; i < counts.size(); ++i)
        if (remembered.count(counts[i]) != 0)
            score += verdicts[i];
    return score >= 2 ? 1 : 0;
}

// Judges one row and hands its debris count back for the vote. A row without characters passes
// only if it has no debris either.
int CEvaluateBinary::EvaluateLine(tagRECT row, std::vector<tagRECT>& chars, std::vector<tagRECT>& debris,
                                  int& debrisCount)
{
    const int t = row.top, b = row.bottom, H = b - t;
    std::vector<tagRECT> on;
    for (const tagRECT& c : chars)
        if (OverlapsStrictly(c, row))
            on.push_back(c);
    const int c = static_cast<int>(on.size());
    MergeRegion(on);
    const int M = static_cast<int>(on.size());
    int g = 0;
    for (const tagRECT& box : on) {
        m_vecMergedBoxes.push_back(box);
        const int bh = box.bottom - box.top;
        // A merged box is well placed when it fills about two thirds of the row height and is
        // centred on it. For a row of height 20 that means a height of at least 14 and centres
        // less than 4 apart.
        if (bh >= H - H / 3 && std::abs((box.top + box.bottom) / 2 - (t + b) / 2) < H / 5)
            ++g;
    }
    debrisCount = 0;
    for (const tagRECT& d : debris)
        if (OverlapsStrictly(d, row))
            ++debrisCount;
    // c - M is the number of boxes swallowed by merging, so broken characters count against the
    // row just as debris does. With c = 12, M = 10 and 6 pieces of debris, g must reach 4 for the
    // first test and 5 for the second.
    return (2 * g >= c + debrisCount - M && g >= M / 2) ? 1 : 0;
}

// A single pass that compares each box with the last output only, so the result depends on the
// input order. Column ranges 0..10 and 10..15 touch and become 0..15; 20..25 then opens a new box.
// Vertical position is ignored, so pieces above one another join.
void CEvaluateBinary::MergeRegion(std::vector<tagRECT>& boxes)
{
    std::vector<tagRECT> merged;
    for (const tagRECT& box : boxes) {
        if (!merged.empty()) {
            tagRECT& last = merged.back();
            if (std::min(last.right, box.right) >= std::max(last.left, box.left)) {
                last = tagRECT{std::min(last.left, box.left), std::min(last.top, box.top),
                               std::max(last.right, box.right), std::max(last.bottom, box.bottom)};
                continue;
            }
        }
        merged.push_back(box);
    }
    boxes.swap(merged);
}

// Boxes that merely share an edge count as overlapping here, unlike in OverlapsStrictly.
bool CEvaluateBinary::IsOverlabRegion(const tagRECT& a, const tagRECT& b)
{
    return std::min(a.bottom, b.bottom) >= std::max(a.top, b.top) &&
           std::min(a.right, b.right) >= std::max(a.left, b.left);
}

// Median of three without sorting: for 5, 2 and 9 it takes the larger of min(5, 2) = 2 and
// min(max(5, 2), 9) = 5.
int CEvaluateBinary::mid(int a, int b, int c)
{
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

float CEvaluateBinary::mid(float a, float b, float c)
{
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

int CEvaluateBinary::CalSameComponents(std::vector<tagRECT>& a, std::vector<tagRECT>& b, std::vector<tagRECT>& out)
{
    auto area = [](const tagRECT& r) { return static_cast<long long>(r.right - r.left) * (r.bottom - r.top); };
    for (const tagRECT& x : a)
        for (const tagRECT& y : b)
            if (IsOverlabRegion(x, y)) {
                out.push_back(area(x) > area(y) ? x : y);
                break;
            }
    // This is the number of boxes examined, not the number of matches, which is the growth of out.
    return static_cast<int>(a.size());
}

void CEvaluateBinary::CalSameComponents(std::vector<tagRECT>& a, std::vector<tagRECT>& b, std::vector<tagRECT>& outA,
                                        std::vector<tagRECT>& outB)
{
    std::vector<char> usedB(b.size(), 0);
    for (const tagRECT& x : a) {
        bool any = false;
        // The scan does not stop at the first hit, because every box of b that is touched must be
        // marked. One box of a covering three fragments of b therefore gives one entry in outA and
        // three in outB.
        for (size_t j = 0; j < b.size(); ++j)
            if (IsOverlabRegion(x, b[j])) {
                any = true;
                usedB[j] = 1;
            }
        if (any)
            outA.push_back(x);
    }
    for (size_t j = 0; j < b.size(); ++j)
        if (usedB[j] != 0)
            outB.push_back(b[j]);
}

// The binary image only selects pixels; the slope is read from the grey image at the same
// coordinates, so both must have the same scale.
int CEvaluateBinary::CalRegionGradient(CRawImage& grey, CRawImage& binary, tagRECT box)
{
    if (grey.m_nBitCount != 8 || binary.m_nBitCount != 1 || grey.IsEmpty() || binary.IsEmpty())
        return 0;
    const int w = std::min(grey.m_nWidth, binary.m_nWidth), h = std::min(grey.m_nHeight, binary.m_nHeight);
    // Rows top + 1 .. bottom - 2 and columns left - 1 .. right - 2, kept one pixel inside the image so that every
    // neighbour read exists.
    const int y0 = std::max(box.top + 1, 1), y1 = std::min(box.bottom - 2, h - 2);
    const int x0 = std::max(box.left - 1, 1), x1 = std::min(box.right - 2, w - 2);
    long long sum = 0, count = 0;
    for (int y = y0; y <= y1; ++y) {
        const unsigned char* bits = binary.Row(y);
        const unsigned char* u = grey.Row(y - 1);
        const unsigned char* p = grey.Row(y);
        const unsigned char* d = grey.Row(y + 1);
        for (int x = x0; x <= x1; ++x)
            if (bitrow::IsBlack(bits, x)) {
                // Half the central difference in each direction, truncated separately: neighbours
                // 60 and 100 across and 80 and 90 down give 20 + 5 = 25.
                sum += std::abs(p[x + 1] - p[x - 1]) / 2 + std::abs(d[x] - u[x]) / 2;
                ++count;
            }
    }
    // Multiplying before the division keeps two decimals in the integer: a sum of 7 over 3 pixels
    // gives 233.
    return count > 0 ? static_cast<int>(sum * 100 / count) : 0;
}

int CEvaluateBinary::CalGradient(CRawImage& grey, CRawImage& binary, std::vector<tagRECT>& boxes)
{
    int sum = 0;
    for (const tagRECT& box : boxes)
        sum += CalRegionGradient(grey, binary, box);
    return sum;
}

// mean is in thousandths of a grey level: two pixels of 10 and 11 give 10500. R is a copy, so
// clipping leaves the caller's box alone.
int CEvaluateBinary::CalOneRegionAver(CRawImage& image, tagRECT R, long long& sum, long long& mean)
{
    sum = 0;
    mean = 0;
    if (image.m_nBitCount != 8 || !ClipToImage(R, image.m_nWidth, image.m_nHeight))
        return 0;
    for (int y = R.top; y < R.bottom; ++y)
        for (int x = R.left; x < R.right; ++x)
            sum += image.Row(y)[x];
    mean = sum * 1000 / (static_cast<long long>(R.right - R.left) * (R.bottom - R.top));
    return 1;
}

int CEvaluateBinary::CalRegionAver(CRawImage& image, std::vector<tagRECT>& boxes, std::vector<long long>& sums,
                                   std::vector<long long>& means)
{
    for (const tagRECT& box : boxes) {
        long long sum = 0, mean = 0;
        // A box that cannot be measured still adds zeros, which keeps sums and means aligned with
        // boxes by index.
        CalOneRegionAver(image, box, sum, mean);
        sums.push_back(sum);
        means.push_back(mean);
    }
    return static_cast<int>(boxes.size());
}

int CEvaluateBinary::CalOneRegionUnformity(CRawImage& grey, CRawImage& binary, tagRECT R, double& blackVar,
                                           double& whiteVar, double& between)
{
    blackVar = whiteVar = between = 0;
    if (grey.m_nBitCount != 8 || binary.m_nBitCount != 1)
        return 0;
    if (!ClipToImage(R, std::min(grey.m_nWidth, binary.m_nWidth), std::min(grey.m_nHeight, binary.m_nHeight)))
        return 0;
    // Index 0 collects the grey values under black pixels, index 1 those under white ones. Sums
    // and squares suffice for the variance as mean of squares minus squared mean, in one pass.
    double sum[2] = {0, 0}, squares[2] = {0, 0};
    long long n[2] = {0, 0};
    for (int y = R.top; y < R.bottom; ++y)
        for (int x = R.left; x < R.right; ++x) {
            const int k = bitrow::IsBlack(binary.Row(y), x) ? 0 : 1;
            const double v = grey.Row(y)[x];
            sum[k] += v;
            squares[k] += v * v;
            ++n[k];
        }
    const long long total = n[0] + n[1];
    const double m = (sum[0] + sum[1]) / total;
    double means[2] = {0, 0};
    for (int k = 0; k < 2; ++k)
        if (n[k] > 0) {
            means[k] = sum[k] / n[k];
            (k == 0 ? blackVar : whiteVar) = squares[k] / n[k] - means[k] * means[k];
        }
    // Each class is weighted by its share of the pixels, so an empty class, whose mean stays 0,
    // adds nothing. Black 10 and 20 with white 100 and 110 give means 15 and 105 around 60,
    // variances of 25 and a between-class value of 2025.
    between = n[0] * (means[0] - m) * (means[0] - m) / total + n[1] * (m - means[1]) * (m - means[1]) / total;
    return 1;
}

int CEvaluateBinary::CalInUniformity(CRawImage& grey, CRawImage& binaryA, CRawImage& binaryB,
                                     std::vector<tagRECT>& boxes)
{
    for (const tagRECT& box : boxes) {
        double b = 0, w = 0, between = 0;
        CalOneRegionUnformity(grey, binaryA, box, b, w, between);
        CalOneRegionUnformity(grey, binaryB, box, b, w, between);
    }
    return static_cast<int>(boxes.size());
}

double CEvaluateBinary::CalOneRegionUnformity(CRawImage& image, tagRECT R, double mean)
{
    if (image.m_nBitCount != 8 || !ClipToImage(R, image.m_nWidth, image.m_nHeight))
        return 0;
    double sum = 0;
    for (int y = R.top; y < R.bottom; ++y)
        for (int x = R.left; x < R.right; ++x) {
            const double d = image.Row(y)[x] - mean;
            sum += d * d;
        }
    return sum;
}

double CEvaluateBinary::CalInUniformity(CRawImage& image, std::vector<tagRECT>& boxes, std::vector<double>& means)
{
    if (boxes.empty())
        return -1;
    double sum = 0;
    // A box without an entry in means is measured against 0, and a box that yields no pixels still
    // counts in the divisor.
    for (size_t i = 0; i < boxes.size(); ++i)
        sum += CalOneRegionUnformity(image, boxes[i], i < means.size() ? means[i] : 0.0);
    return sum / static_cast<double>(boxes.size());
}

double CEvaluateBinary::CalOnePairContrast(double a, double b)
{
    // The difference relative to the sum, so 30 and 90 give 0.5; the test avoids dividing by zero.
    return a + b == 0 ? 0.0 : std::fabs(a - b) / (a + b);
}

// Adds the contrast of each unordered pair and divides by the caller's n, which need not match the
// number of pairs; n = 0 returns the plain sum. Values 30, 90 and 90 with n = 3 give (0.5 + 0.5 +
// 0) / 3, about 0.33.
double CEvaluateBinary::CalContrast(std::vector<double>& values, int n)
{
    double sum = 0;
    for (size_t i = 0; i < values.size(); ++i)
        for (size_t j = i + 1; j < values.size(); ++j)
            sum += CalOnePairContrast(values[i], values[j]);
    if (!values.empty() && n != 0)
        sum /= n;
    return sum;
}
