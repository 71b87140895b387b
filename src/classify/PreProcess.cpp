/*
 * Resamples grey images and evens out their brightness and contrast, working on rows of 8-bit
 * pixels. Zooming and single-point sampling follow the same blending arithmetic, so both give the
 * same value for the same position. The contrast stretch is a chain of histogram, lookup table and
 * table application, while the mean and deviation normalisation first measures the sample and then
 * rewrites it. No state is kept between calls, and each step that changes a sample needs the
 * figures taken from it beforehand.
 */
#include "classify/PreProcess.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// The grey value at row v + fy, column u + fx of a source whose (v, u) lies inside it: bilinear, linear on the
// last row or column, the top and bottom blends truncated before they are blended.
inline int Blend(const unsigned char* const* rows, int w, int h, int u, int v, float fx, float fy)
{
    auto p = [&](int row, int column) { return static_cast<float>(rows[row][column]); };
    const bool lastColumn = u == w - 1, lastRow = v == h - 1;
    float value;
    if (lastColumn && lastRow)
        value = p(v, u);
    else if (lastColumn)
        value = p(v, u) * (1 - fy) + p(v + 1, u) * fy;
    else if (lastRow)
        value = p(v, u) * (1 - fx) + p(v, u + 1) * fx;
    else {
        // The truncation is part of the result: with a top pair of 10 and 13, a bottom pair of 20
        // and 21 and both fractions 0.5, the blends 11.5 and 20.5 become 11 and 20, giving 15.5
        // and so 15, where untruncated blends would give 16.
        const int top = static_cast<int>(p(v, u) * (1 - fx) + p(v, u + 1) * fx);
        const int bottom = static_cast<int>(p(v + 1, u) * (1 - fx) + p(v + 1, u + 1) * fx);
        value = static_cast<float>(top) * (1 - fy) + static_cast<float>(bottom) * fy;
    }
    // The weights of each blend add up to 1, so the value stays within 0 to 255 and the mask
    // leaves it as it is.
    return static_cast<int>(value) & 0xFF;
}

} // namespace

int CPreProcess::Zoom(CImgData& src, CImgData& dst, int width, int height)
{
    if (src.IsEmpty())
        return 0;
    return Zoom(src.Rows(), src.Width(), src.Height(), dst, width, height);
}

// The source is checked before dst is created, so a null row table or an empty source leaves dst
// untouched.
int CPreProcess::Zoom(const unsigned char* const* rows, int srcWidth, int srcHeight, CImgData& dst, int width,
                      int height)
{
    if (rows == nullptr || srcWidth < 1 || srcHeight < 1 || dst.Create(width, height) == 0)
        return 0;
    const float sy = static_cast<float>(height) / static_cast<float>(srcHeight);
    const float sx = static_cast<float>(width) / static_cast<float>(srcWidth);
    // A sample's source column depends on its column only and its source row on its row only: each is worked
    // out once, as Interpolate would for (i / sy, j / sx). A position past the source gives 255.
    const size_t n = static_cast<size_t>(width);
    // With 4 source columns zoomed to 8, sx is 2: sample 3 falls at 1.5, so it takes column 1 with
    // fraction 0.5 and rest 0.5.
    std::vector<int> columns(n);
    std::vector<float> fractions(n), rests(n);
    for (size_t j = 0; j < n; ++j) {
        const float x = static_cast<float>(j) / sx;
        columns[j] = static_cast<int>(std::floor(x));
        fractions[j] = x - static_cast<float>(columns[j]);
        rests[j] = 1 - fractions[j];
    }
    // The leading samples whose column has a right neighbour take the full bilinear blend; on a row that has a
    // row below, they are blended from the four pixels gathered first, in a loop of plain arithmetic.
    int inner = 0;
    // The columns never decrease as the sample index grows, so the samples with a right neighbour
    // form one prefix. Zooming 4 columns to 8 gives columns 0, 0, 1, 1, 2, 2, 3, 3 and inner 6.
    while (inner < width && columns[static_cast<size_t>(inner)] < srcWidth - 1)
        ++inner;
    std::vector<float> p00(n), p01(n), p10(n), p11(n);
    for (int i = 0; i < height; ++i) {
        const float y = static_cast<float>(i) / sy;
        const int v = static_cast<int>(std::floor(y));
        const float fy = y - static_cast<float>(v);
        unsigned char* out = dst(i, 0);
        int j = 0;
        if (v < srcHeight - 1) {
            const unsigned char *top = rows[v], *bottom = rows[v + 1];
            for (size_t k = 0; k < static_cast<size_t>(inner); ++k) {
                const int u = columns[k];
                p00[k] = static_cast<float>(top[u]);
                p01[k] = static_cast<float>(top[u + 1]);
                p10[k] = static_cast<float>(bottom[u]);
                p11[k] = static_cast<float>(bottom[u + 1]);
            }
            const float ry = 1 - fy;
            for (size_t k = 0; k < static_cast<size_t>(inner); ++k) {
                // Truncates in the same places as the last branch of Blend, so that a pixel gets
                // the same value whether it is made here or by the loop below.
                const int above = static_cast<int>(p00[k] * rests[k] + p01[k] * fractions[k]);
                const int below = static_cast<int>(p10[k] * rests[k] + p11[k] * fractions[k]);
                const float value = static_cast<float>(above) * ry + static_cast<float>(below) * fy;
                out[k] = static_cast<unsigned char>(static_cast<int>(value) & 0xFF);
            }
            // Only the samples at the right edge are left for the loop below. On the last source
            // row j stays 0 and the whole row goes through Blend, as there is no row below to
            // gather from.
            j = inner;
        }
        for (; j < width; ++j) {
            const int u = columns[static_cast<size_t>(j)];
            // Both indices are tested before the call, because Blend reads the pixel at (v, u)
            // without checking it.
            out[j] = static_cast<unsigned char>(
                u >= srcWidth || v >= srcHeight
                    ? 255
                    : Blend(rows, srcWidth, srcHeight, u, v, fractions[static_cast<size_t>(j)], fy));
        }
    }
    return 1;
}

int CPreProcess::Interpolate(CImgData& src, float y, float x)
{
    return Interpolate(src.Rows(), src.Width(), src.Height(), y, x);
}

int CPreProcess::Interpolate(const unsigned char* const* rows, int srcWidth, int srcHeight, float y, float x)
{
    // Past this test the positions are not negative, and flooring them leaves fractions from 0 to
    // below 1.
    if (x < 0 || y < 0)
        return 255;
    const int u = static_cast<int>(std::floor(x)), v = static_cast<int>(std::floor(y));
    const int w = srcWidth, h = srcHeight;
    if (u >= w || v >= h)
        return 255;
    const float fx = x - static_cast<float>(u), fy = y - static_cast<float>(v);
    return Blend(rows, w, h, u, v, fx, fy);
}

void CPreProcess::Histogram(CImgData& sample, std::array<int, 256>& histogram)
{
    // Four partial counts, so that neighbouring pixels of one level do not wait on each other's increment.
    std::array<std::array<int, 256>, 4> parts{};
    for (int i = 0; i < sample.Height(); ++i) {
        const unsigned char* row = sample(i, 0);
        int j = 0;
        for (; j + 4 <= sample.Width(); j += 4) {
            ++parts[0][row[j]];
            ++parts[1][row[j + 1]];
            ++parts[2][row[j + 2]];
            ++parts[3][row[j + 3]];
        }
        // Up to three pixels remain when the width is not a multiple of 4; they go to the first
        // partial count.
        for (; j < sample.Width(); ++j)
            ++parts[0][row[j]];
    }
    for (size_t v = 0; v < 256; ++v)
        histogram[v] = parts[0][v] + parts[1][v] + parts[2][v] + parts[3][v];
}

// lo is the first level at which the running count from the dark end exceeds the cut, and hi the
// same from the bright end. For 1000 pixels and a share of 0.05 the cut is 50, so lo is the level
// of the 51st darkest pixel. On false the table is only partly written and must not be applied.
bool CPreProcess::Mapping_Table(const std::array<int, 256>& histogram, std::array<unsigned char, 256>& table, int count,
                                double share)
{
    const int cut = static_cast<int>(count * share);
    int lo = 0, running = 0;
    for (int v = 0; v < 256; ++v) {
        running += histogram[static_cast<size_t>(v)];
        table[static_cast<size_t>(v)] = 0;
        lo = v;
        if (running > cut)
            break;
    }
    int hi = 255;
    running = 0;
    for (int v = 255; v >= 0; --v) {
        running += histogram[static_cast<size_t>(v)];
        table[static_cast<size_t>(v)] = 255;
        hi = v;
        if (running > cut)
            break;
    }
    // A sample of a single level ends with lo equal to hi, and an empty histogram with lo 255 and
    // hi 0; neither has a range to stretch.
    if (lo >= hi)
        return false;
    // With lo 50 and hi 200 the scale is 1.7, so level 125 maps to 127 (127.5 truncated). Level hi
    // keeps the 255 set above.
    const float scale = 255.0f / static_cast<float>(hi - lo);
    for (int v = lo; v < hi; ++v)
        table[static_cast<size_t>(v)] =
            static_cast<unsigned char>(std::min(255, static_cast<int>(scale * static_cast<float>(v - lo))));
    return true;
}

void CPreProcess::Mapping(CImgData& sample, const std::array<unsigned char, 256>& table)
{
    for (int i = 0; i < sample.Height(); ++i) {
        unsigned char* row = sample(i, 0);
        for (int j = 0; j < sample.Width(); ++j)
            row[j] = table[row[j]];
    }
}

int CPreProcess::GrayEnhance(CImgData& sample)
{
    if (sample.IsEmpty())
        return 0;
    std::array<int, 256> histogram;
    Histogram(sample, histogram);
    std::array<unsigned char, 256> table;
    // The sample is written only once the table is complete, so a failed stretch leaves it
    // unchanged.
    if (!Mapping_Table(histogram, table, sample.Width() * sample.Height(), 0.05))
        return 0;
    Mapping(sample, table);
    return 1;
}

int CPreProcess::GraySmooth(CImgData& sample, int mode)
{
    if (sample.IsEmpty())
        return 0;
    if (mode != 1)
        return 1;
    // The filter's result is two pixels narrower and lower than its input, so one pixel of padding
    // on each side brings it back to the sample's own size.
    CImgData padded;
    if (padded.Create(sample.Width() + 2, sample.Height() + 2) == 0)
        return 0;
    for (int i = 0; i < sample.Height(); ++i)
        std::copy(sample(i, 0), sample(i, 0) + sample.Width(), padded(i + 1, 1));
    CImgData smoothed;
    if (Smooth_3X3WEIGHTEDDIRECTION(padded, smoothed) == 0)
        return 0;
    sample = smoothed;
    return 1;
}

int CPreProcess::Smooth_3X3WEIGHTEDDIRECTION(CImgData& src, CImgData& dst)
{
    const int w = src.Width(), h = src.Height();
    if (src.IsEmpty() || w < 3 || h < 3 || dst.Create(w - 2, h - 2) == 0)
        return 0;
    for (int i = 1; i <= h - 3; ++i) {
        const unsigned char *above = src(i - 1, 0), *row = src(i, 0), *below = src(i + 1, 0);
        unsigned char* out = dst(i - 1, 0);
        for (int j = 1; j <= w - 3; ++j) {
            // Each direction is weighted 1, 2, 1. Taking the largest keeps thin bright strokes: in
            // a row of 100s with 0 above and below, across gives 400 / 4 = 100 while the other
            // directions give 50. No sum exceeds 4 x 255, so the quotient fits a byte.
            const int centre = 2 * row[j];
            const int across = row[j - 1] + centre + row[j + 1], down = above[j] + centre + below[j];
            const int falling = above[j - 1] + centre + below[j + 1], rising = above[j + 1] + centre + below[j - 1];
            out[j - 1] = static_cast<unsigned char>(std::max(std::max(across, down), std::max(falling, rising)) / 4);
        }
    }
    return 1;
}

namespace {

// The sum over the rows, in row order, of each row's mean of term(pixel), a row's terms summed in column order.
// The rows' sums do not wait on one another: four run side by side.
template <typename Term> float SumOfRowMeans(CImgData& sample, Term term)
{
    const int w = sample.Width(), h = sample.Height();
    float sum = 0;
    int i = 0;
    for (; i + 4 <= h; i += 4) {
        const unsigned char *r0 = sample(i, 0), *r1 = sample(i + 1, 0), *r2 = sample(i + 2, 0), *r3 = sample(i + 3, 0);
        float s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        for (int j = 0; j < w; ++j) {
            s0 += term(r0[j]);
            s1 += term(r1[j]);
            s2 += term(r2[j]);
            s3 += term(r3[j]);
        }
        // The rows are added one at a time because float addition depends on the order: adding s0
        // to s3 together first could give a slightly different sum.
        sum += s0 / static_cast<float>(w);
        sum += s1 / static_cast<float>(w);
        sum += s2 / static_cast<float>(w);
        sum += s3 / static_cast<float>(w);
    }
    for (; i < h; ++i) {
        const unsigned char* r = sample(i, 0);
        float s = 0;
        for (int j = 0; j < w; ++j)
            s += term(r[j]);
        sum += s / static_cast<float>(w);
    }
    return sum;
}

} // namespace

// The rows are equally wide, so the mean of their means is the mean of the pixels. The sample must
// not be empty, as the sizes are divisors.
float CPreProcess::GetAverGray(CImgData& sample)
{
    const float sum = SumOfRowMeans(sample, [](unsigned char p) { return static_cast<float>(p); });
    return sum / static_cast<float>(sample.Height());
}

// The result is the standard deviation, the root of the mean squared distance from mean, and so
// can be used as a divisor in GrayNormalize as it stands. It needs the mean of the same sample, as
// GetAverGray gives it.
float CPreProcess::GetVariance(CImgData& sample, float mean)
{
    const float sum = SumOfRowMeans(sample, [mean](unsigned char p) {
        const float d = static_cast<float>(p) - mean;
        return d * d;
    });
    return std::sqrt(sum / static_cast<float>(sample.Height()));
}

int CPreProcess::GrayNormalize(CImgData& sample, float mean, float deviation)
{
    if (sample.IsEmpty())
        return 0;
    const float m = GetAverGray(sample);
    const float s = GetVariance(sample, m);
    // A sample of one grey level has deviation 0, which would be the divisor below.
    if (std::fabs(s) < 0.000001f)
        return 0;
    // The new value depends on the grey level alone: each level the sample holds is worked out once (only those,
    // as a level far from the mean may not fit an int).
    std::array<int, 256> table;
    // -1 marks a level not yet worked out; stored results lie in 0 to 255 and cannot be mistaken
    // for it.
    table.fill(-1);
    for (int i = 0; i < sample.Height(); ++i) {
        unsigned char* row = sample(i, 0);
        for (int j = 0; j < sample.Width(); ++j) {
            int& mapped = table[row[j]];
            if (mapped < 0) {
                // With m 100, s 20, deviation 40 and mean 128, a pixel of 110 becomes 40 x 10 / 20
                // + 128 = 148. A pixel of 170 gives 268, which the mask turns into 12, and one of
                // 20 gives -32, which becomes 224.
                const float x = deviation * (static_cast<float>(row[j]) - m) / s + mean;
                int value = 0;
                if (std::fabs(x) < 1.0f)
                    value = 0;
                else if (x > 0.000001f)
                    value = static_cast<int>(std::floor(x));
                else
                    value = static_cast<int>(std::ceil(x));
                mapped = static_cast<int>(static_cast<uint32_t>(value) & 0xFFu);
            }
            row[j] = static_cast<unsigned char>(mapped);
        }
    }
    return 1;
}
