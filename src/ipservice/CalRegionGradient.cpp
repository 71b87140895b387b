/*
 * Scores how sharp or how contrasted a rectangle of an 8-bit grey image is, as truncated integers.
 * The image entry points check the format and hand the row table to RegionGradient or
 * TwiceBlurRows, which clip the rectangle and add up row by row, while the histogram and acutance
 * measures walk the image rows themselves. The blur difference draws its means from RegionMeans,
 * which carries state from row to row; the whole-image smoothing uses MeanOfRegion, and the two
 * follow the same double arithmetic so that their bytes agree. Unusable input gives 0, which a
 * flat region can score as well.
 */
#include "ipservice/CalRegionGradient.h"

#include "image/Cpu.h"
#include "image/SharpnessAvx2.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

bool IsGrey(const CRawImage& image)
{
    return image.m_nBitCount == 8 && !image.IsEmpty() && image.m_nWidth > 0 && image.m_nHeight > 0;
}

// Separable 7 x 7 mean over rows top .. bottom - 1 and columns left .. right - 1 of a grey image, the window cut
// at the image's edges: every row's horizontal means (sliding integer sums over the pixels inside), then the mean
// of the horizontal means inside the vertical window, in double; out holds (right - left) values per row.
// 1 / n for the window sizes 1 .. 7.
constexpr double kInverse[8] = {0, 1.0, 1.0 / 2, 1.0 / 3, 1.0 / 4, 1.0 / 5, 1.0 / 6, 1.0 / 7};

// r has to lie inside the image already, because its bounds index the rows directly and nothing
// here clips them.
void MeanOfRegion(const unsigned char* const* rows, int width, int height, const tagRECT& r,
                  std::vector<unsigned char>& out)
{
    const int w = r.right - r.left, h = r.bottom - r.top;
    // The vertical window reaches three rows past the region, so horizontal means are needed for
    // those rows too, as far as the image has them.
    const int y0 = std::max(r.top - 3, 0), y1 = std::min(r.bottom + 3, height);
    std::vector<double> across(static_cast<size_t>(y1 - y0) * w);
    for (int y = y0; y < y1; ++y) {
        const unsigned char* row = rows[y];
        double* to = across.data() + static_cast<size_t>(y - y0) * w;
        // The window of the first column. With left = 0 in a wide image it covers columns 0 .. 3,
        // so the sum is scaled by kInverse[4].
        int from = std::max(r.left - 3, 0), until = std::min(r.left + 3, width - 1);
        int sum = 0;
        for (int k = from; k <= until; ++k)
            sum += row[k];
        // from and until follow the window only to count its pixels. Near an edge one side stands
        // still while the other moves, so the divisor grows from 4 to 7 at the left and shrinks
        // again at the right.
        for (int x = r.left; x < r.right; ++x) {
            to[x - r.left] = sum * kInverse[until - from + 1];
            // Slide the window one column on.
            if (x - 3 >= 0) {
                sum -= row[x - 3];
                from = x - 2;
            }
            if (x + 4 < width) {
                sum += row[x + 4];
                until = x + 4;
            }
        }
    }
    out.assign(static_cast<size_t>(w) * h, 0);
    std::vector<double> column(static_cast<size_t>(w));
    for (int y = r.top; y < r.bottom; ++y) {
        const int from = std::max(y - 3, 0), until = std::min(y + 3, height - 1);
        // The column sums are built a whole source row at a time, in rising row order. ExactMean
        // adds in that same order, since another order could round differently and change a
        // truncated byte.
        std::fill(column.begin(), column.end(), 0.0);
        for (int k = from; k <= until; ++k) {
            const double* src = across.data() + static_cast<size_t>(k - y0) * w;
            for (int x = 0; x < w; ++x)
                column[static_cast<size_t>(x)] += src[x];
        }
        const double inverse = kInverse[until - from + 1];
        unsigned char* to = out.data() + static_cast<size_t>(y - r.top) * w;
        for (int x = 0; x < w; ++x)
            to[x] = static_cast<unsigned char>(column[static_cast<size_t>(x)] * inverse);
    }
}

// The 7 x 7 mean of MeanOfRegion at (x, y) by its double operations: the horizontal integer sums of the rows in
// the window, each times 1 / taps, added in order and times 1 / rows, truncated.
unsigned char ExactMean(const unsigned char* const* rows, int width, int height, int x, int y)
{
    // Scaling each row's sum before adding looks redundant but must stay: summing all the integers
    // first and dividing once could truncate to another value than MeanOfRegion gives.
    const int x0 = std::max(x - 3, 0), x1 = std::min(x + 3, width - 1);
    const int y0 = std::max(y - 3, 0), y1 = std::min(y + 3, height - 1);
    const double across = kInverse[x1 - x0 + 1];
    double column = 0.0;
    for (int k = y0; k <= y1; ++k) {
        int sum = 0;
        for (int j = x0; j <= x1; ++j)
            sum += rows[k][j];
        column += sum * across;
    }
    return static_cast<unsigned char>(column * kInverse[y1 - y0 + 1]);
}

// The 7 x 7 means of the rows of a region, row by row. Where the window lies inside the image the double sums
// differ from S / 49 (S the integer sum of the 49 pixels) by far less than 1 / 49, so the truncation is S / 49 unless
// S is a multiple of 49; those pixels take the double operations on the rows' integer sums, and the windows cut by
// the image's edges take ExactMean. The horizontal sums of the seven rows in the window are kept in a ring.
class RegionMeans
{
public:
    // m_from .. m_to - 1 are the columns whose seven taps all lie inside the image. For left = 0,
    // right = 100 and width = 100 that is 3 .. 96. In a narrow region or image m_to may be at or
    // below m_from, and then the buffers are empty.
    RegionMeans(const unsigned char* const* rows, int width, int height, int left, int right)
        : m_rows(rows), m_width(width), m_height(height), m_left(left), m_right(right), m_from(std::max(left, 3)),
          m_to(std::min(right, width - 3))
    {
        const size_t n = static_cast<size_t>(std::max(m_to - m_from, 0));
        for (auto& r : m_ring)
            r.assign(n, 0);
        m_flags.assign(n + 8, 0);
        m_total.assign(n, 0);
    }

    // The means of row y at columns left .. right - 1 into out.
    void Row(int y, unsigned char* out)
    {
        // No column has a complete horizontal window, so the ring is of no use and each pixel is
        // worked out alone.
        if (m_to <= m_from) {
            for (int x = m_left; x < m_right; ++x)
                out[x - m_left] = ExactMean(m_rows, m_width, m_height, x, y);
            return;
        }
        const int y0 = std::max(y - 3, 0), y1 = std::min(y + 3, m_height - 1);
        const uint16_t* h[7];
        // At most seven consecutive rows are asked for, and these have different remainders modulo
        // 7, so no call overwrites a slot whose pointer is already in h. When y moves down by one,
        // only the entering row has to be summed.
        for (int k = y0; k <= y1; ++k)
            h[k - y0] = Sums(k);
        if (y1 - y0 + 1 < 7) {
            // A window cut by the top or bottom: the double operations for every pixel.
            const int count = y1 - y0 + 1;
            for (int x = m_left; x < m_right; ++x)
                if (x < m_from || x >= m_to)
                    out[x - m_left] = ExactMean(m_rows, m_width, m_height, x, y);
            // The horizontal windows are complete here and only the row count is short, which is
            // why Exact takes count for the vertical divisor. An image less than seven rows high
            // takes this path for every row.
            for (int i = 0; i < m_to - m_from; ++i)
                out[m_from - m_left + i] = Exact(h, count, i);
            return;
        }
        for (int x = m_left; x < m_from; ++x)
            out[x - m_left] = ExactMean(m_rows, m_width, m_height, x, y);
        for (int x = m_to; x < m_right; ++x)
            out[x - m_left] = ExactMean(m_rows, m_width, m_height, x, y);
        const int n = m_to - m_from;
        unsigned char* o = out + (m_from - m_left);
        unsigned char* flag = m_flags.data();
#if IDCARD_AVX2_KERNELS
        // Either branch fills o with integer means and flag with marks for the pixels to be redone
        // below. The marks have to be complete before the loop that reads them starts.
        if (imagecpu::UseAvx2())
            avx2::SevenMeansRow(h, n, o, flag);
        else
#endif
            MeansOfSums(h, n, m_total.data(), o, flag);
        int i = 0;
        // Flags are tested eight at a time, so the usual group without a mark costs one
        // comparison.
        for (; i + 8 <= n; i += 8) {
            uint64_t word;
            std::memcpy(&word, flag + i, sizeof(word));
            if (word == 0)
                continue;
#if IDCARD_AVX2_KERNELS
            if (imagecpu::UseAvx2()) {
                unsigned char exact[8];
                avx2::MeanOfSums8(h, i, kInverse[7], exact);
                // Clearing the lowest set bit steps through the marks. On a little-endian machine
                // the bit position divided by 8 is the byte index: a flag of 1 at i + 2 is bit 16,
                // and 16 / 8 = 2.
                for (; word != 0; word &= word - 1)
                    o[i + __builtin_ctzll(word) / 8] = exact[__builtin_ctzll(word) / 8];
                continue;
            }
#endif
            for (; word != 0; word &= word - 1)
                o[i + __builtin_ctzll(word) / 8] = Exact(h, 7, i + __builtin_ctzll(word) / 8);
        }
        // The last n % 8 pixels do not fill a word and are checked one by one.
        for (; i < n; ++i)
            if (flag[i] != 0)
                o[i] = Exact(h, 7, i);
    }

private:
    // The integer means of the seven rows' sums into o, and flags 1 where the sum is a multiple of 49.
    static void MeansOfSums(const uint16_t* const* h, int n, uint16_t* __restrict total, unsigned char* o,
                            unsigned char* flag)
    {
        {
            // Seven row sums of at most 7 * 255 = 1785 add up to at most 12495, so the total fits
            // 16 bits.
            const uint16_t* __restrict h0 = h[0];
            const uint16_t* __restrict h1 = h[1];
            const uint16_t* __restrict h2 = h[2];
            const uint16_t* __restrict h3 = h[3];
            const uint16_t* __restrict h4 = h[4];
            const uint16_t* __restrict h5 = h[5];
            const uint16_t* __restrict h6 = h[6];
            for (int i = 0; i < n; ++i)
                total[i] = static_cast<uint16_t>(h0[i] + h1[i] + h2[i] + h3[i] + h4[i] + h5[i] + h6[i]);
        }
        unsigned char* __restrict mean = o;
        unsigned char* __restrict multiple = flag;
        // A total of 4901 gives q = 100 and 49 * 100 differs from it, so 100 stands. A total of
        // 4900 is flagged, because the double sum may come out a hair below 100 and truncate to
        // 99.
        for (int i = 0; i < n; ++i) {
            const uint16_t q = static_cast<uint16_t>(total[i] / 49);
            mean[i] = static_cast<unsigned char>(q);
            multiple[i] = static_cast<unsigned char>(total[i] == static_cast<uint16_t>(49 * q));
        }
    }

    // The double operations of MeanOfRegion on the horizontal sums of the count rows of the window at index i.
    static unsigned char Exact(const uint16_t* const* h, int count, int i)
    {
        // The horizontal factor is 1 / 7 whatever count is, since index i addresses only columns
        // with all seven taps inside the image.
        double column = 0.0;
        for (int k = 0; k < count; ++k)
            column += h[k][i] * kInverse[7];
        return static_cast<unsigned char>(column * kInverse[count]);
    }

    // The horizontal sums of row r at columns from .. to - 1, made once per row.
    const uint16_t* Sums(int r)
    {
        // Row r always lives in slot r % 7, and m_rowOf tells whether the slot still holds that
        // row or an older one. The returned pointer is good until another row with the same
        // remainder is requested.
        const int slot = r % 7;
        std::vector<uint16_t>& sums = m_ring[slot];
        if (m_rowOf[slot] != r) {
            const unsigned char* row = m_rows[r];
            const int n = m_to - m_from;
            // p[i - 3] and p[i + 3] stay inside the row because m_from is at least 3 and m_to at
            // most width - 3.
            const unsigned char* p = row + m_from;
#if IDCARD_AVX2_KERNELS
            if (imagecpu::UseAvx2())
                avx2::SevenSumsRow(p, n, sums.data());
            else
#endif
                for (int i = 0; i < n; ++i)
                    sums[static_cast<size_t>(i)] =
                        static_cast<uint16_t>(p[i - 3] + p[i - 2] + p[i - 1] + p[i] + p[i + 1] + p[i + 2] + p[i + 3]);
            m_rowOf[slot] = r;
        }
        return sums.data();
    }

    // Borrowed table of row pointers; it and the pixels must outlive this object and stay
    // unchanged, or the cached sums go stale.
    const unsigned char* const* m_rows;
    int m_width, m_height, m_left, m_right, m_from, m_to;
    std::vector<uint16_t> m_ring[7];
    // The image row whose sums each ring slot holds, -1 while the slot is unused.
    int m_rowOf[7] = {-1, -1, -1, -1, -1, -1, -1};
    std::vector<unsigned char> m_flags;
    std::vector<uint16_t> m_total;
};

// Rows go to RegionMeans from top to bottom, which lets its ring reuse six of the seven sums for
// each new row away from the image's edges.
int TwiceBlurRows(const unsigned char* const* rows, int width, int height, tagRECT r)
{
    if (!ClipToImage(r, width, height))
        return 0;
    const int w = r.right - r.left;
    std::vector<unsigned char> blurred(static_cast<size_t>(w));
    RegionMeans means(rows, width, height, r.left, r.right);
    int64_t sum = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        means.Row(y, blurred.data());
        const unsigned char* row = rows[y] + r.left;
        const unsigned char* b = blurred.data();
        int32_t line = 0; // at most 255 per pixel
#if IDCARD_AVX2_KERNELS
        if (imagecpu::UseAvx2()) {
            sum += avx2::AbsDiffSum(row, b, w);
            continue;
        }
#endif
        for (int x = 0; x < w; ++x)
            line += std::abs(row[x] - b[x]);
        sum += line;
    }
    // Multiplying before the division keeps one decimal digit of the mean: a total of 250 over 100
    // pixels gives 25, standing for 2.5. The divisor relies on a successful clip leaving at least
    // one pixel.
    return static_cast<int>(10 * sum / (static_cast<int64_t>(w) * (r.bottom - r.top)));
}

} // namespace

int CCalRegionGradient::RegionGradient(const unsigned char* const* rows, int width, int height, tagRECT R, int mode)
{
    if (rows == nullptr || width <= 0 || height <= 0 || !ClipToImage(R, width, height))
        return 0;
    const int l = R.left, t = R.top, r = R.right, b = R.bottom;
    // n1 counts the pixels with a right and a lower neighbour inside the region, n2 those with
    // neighbours on all sides. A 1 x 1 region makes n2 = (-1) * (-1) = 1, but the loops do not
    // run, so the quotient is still 0.
    const int64_t n1 = static_cast<int64_t>(b - t - 1) * (r - l - 1);
    const int64_t n2 = static_cast<int64_t>(b - t - 2) * (r - l - 2);
    int64_t sum = 0;
    switch (mode) {
    case 1:
        for (int y = t; y < b - 1; ++y) {
            const unsigned char* p = rows[y];
            const unsigned char* q = rows[y + 1];
            int32_t row = 0; // at most 510 per pixel
            for (int x = l; x < r - 1; ++x)
                row += std::abs(q[x] - p[x + 1]) + std::abs(p[x] - q[x + 1]);
            sum += row;
        }
        return n1 > 0 ? static_cast<int>(sum / n1) : 0;
    case 2:
        for (int y = t + 1; y < b - 1; ++y) {
            const unsigned char* u = rows[y - 1];
            const unsigned char* p = rows[y];
            const unsigned char* d = rows[y + 1];
            int64_t row = 0; // up to 1020^2 per pixel
            for (int x = l + 1; x < r - 1; ++x) {
                // A pixel of 100 among four neighbours of 90 gives 400 - 360 = 40 and adds 1600,
                // so a few strong edges outweigh many weak ones.
                int32_t lap = 4 * p[x] - u[x] - d[x] - p[x - 1] - p[x + 1];
                row += lap * lap;
            }
            sum += row;
        }
        return n2 > 0 ? static_cast<int>(sum / n2) : 0;
    case 3:
        // Each magnitude is truncated on its own; a row's sum (at most 1,443 per pixel) fits 32 bits.
        for (int y = t + 1; y < b - 1; ++y) {
            const unsigned char* u = rows[y - 1];
            const unsigned char* p = rows[y];
            const unsigned char* d = rows[y + 1];
            int32_t row = 0;
            int x = l + 1;
#if IDCARD_AVX2_KERNELS
            // The kernel receives sum and returns the column it stopped at. The scalar loop
            // continues from there, and row then holds only the remaining pixels.
            if (imagecpu::UseAvx2())
                x = avx2::SobelRootRow(u, p, d, x, r - 1, sum);
#endif
            for (; x < r - 1; ++x) {
                int gx = u[x + 1] + 2 * p[x + 1] + d[x + 1] - u[x - 1] - 2 * p[x - 1] - d[x - 1];
                int gy = d[x - 1] + 2 * d[x] + d[x + 1] - u[x - 1] - 2 * u[x] - u[x + 1];
                // Derivatives of 30 and 40 add 50; 10 and 10 have the magnitude 14.14 and add 14.
                row += static_cast<int32_t>(std::sqrt(static_cast<float>(gx * gx + gy * gy)));
            }
            sum += row;
        }
        return n2 > 0 ? static_cast<int>(sum / n2) : 0;
    case 4:
        return TwiceBlurRows(rows, width, height, R);
    default:
        // Any mode outside 1 .. 4 lands here, 0 and negative values included. Steps of 4 to the
        // right and 3 downwards add 16 + 9 = 25.
        for (int y = t; y < b - 1; ++y) {
            const unsigned char* p = rows[y];
            const unsigned char* q = rows[y + 1];
            int64_t row = 0;
            for (int x = l; x < r - 1; ++x) {
                int32_t dx = p[x + 1] - p[x], dy = q[x] - p[x];
                row += dx * dx + dy * dy;
            }
            sum += row;
        }
        return n1 > 0 ? static_cast<int>(sum / n1) : 0;
    }
}

int CCalRegionGradient::GetRegionGradient(CRawImage& image, tagRECT R, int mode)
{
    if (!IsGrey(image))
        return 0;
    return RegionGradient(image.Rows(), image.m_nWidth, image.m_nHeight, R, mode);
}

int CCalRegionGradient::CheckPixClear(CRawImage image, tagRECT R, int mode)
{
    if (image.IsEmpty() || image.m_nWidth <= 0 || image.m_nHeight <= 0)
        return 0;
    // The size test looks at R as passed in. Clipping happens later, in RegionGradient, so the
    // measured part can be smaller than this limit.
    if (R.right - R.left <= 10 || R.bottom - R.top <= 10)
        return 0;
    if (image.m_nBitCount == 24)
        image.TrueColorToGray(nullptr, 0);
    // Tested after the conversion, so that a 24-bit image is judged by the depth it has now.
    if (image.m_nBitCount != 8)
        return 0;
    return GetRegionGradient(image, R, mode);
}

int CCalRegionGradient::CalRegionHPACM(CRawImage& image, tagRECT R)
{
    if (!IsGrey(image) || !ClipToImage(R, image.m_nWidth, image.m_nHeight))
        return 0;
    int64_t histogram[256] = {};
    int64_t sum = 0, n = 0;
    // The first column serves only as left neighbour of the second, so no pixel outside the region
    // is compared. The top row is left out as well.
    for (int y = R.top + 1; y < R.bottom; ++y) {
        const unsigned char* p = image.Row(y);
        for (int x = R.left + 1; x < R.right; ++x)
            if (std::abs(p[x] - p[x - 1]) > 40) {
                ++histogram[p[x]];
                sum += p[x];
                ++n;
            }
    }
    if (n == 0)
        return 0;
    // The result is the mean absolute deviation of the edge pixels from their truncated mean. One
    // edge pixel of 50 and one of 150 give m = 100 and 0.5 * 50 + 0.5 * 50 = 50.
    const int64_t m = sum / n;
    float total = 0;
    for (int k = 0; k < 256; ++k)
        total += static_cast<float>(histogram[k]) / static_cast<float>(n) * static_cast<float>(std::llabs(m - k));
    return static_cast<int>(total);
}

int CCalRegionGradient::GetRegionHPACM(CRawImage& image, tagRECT R)
{
    const int l = R.left, t = R.top, r = R.right, b = R.bottom;
    // Multiplying by 2 before dividing by 3 keeps the cuts even: a width of 100 is cut at 33 and
    // 66, and the last third takes the spare pixel. The four corner parts are not measured.
    const int x1 = l + (r - l) / 3, x2 = l + 2 * (r - l) / 3, y1 = t + (b - t) / 3, y2 = t + 2 * (b - t) / 3;
    auto part = [&](int a, int c, int d, int e) { return CalRegionHPACM(image, tagRECT{a, c, d, e}); };
    // The weights add up to 0.236 + 4 * 0.191 = 1, so equal contrast in all five parts comes back
    // as that contrast, apart from truncation. Each part is clipped by itself and adds 0 where it
    // has no edge pixels.
    return static_cast<int>(0.236 * part(x1, y1, x2, y2) + 0.191 * (part(x1, t, x2, y1) + part(l, y1, x1, y2) +
                                                                    part(x2, y1, r, y2) + part(x1, y2, x2, b)));
}

int CCalRegionGradient::CalPointAcutance(CRawImage& image, tagRECT R)
{
    if (!IsGrey(image) || !ClipToImage(R, image.m_nWidth, image.m_nHeight))
        return 0;
    // Only pixels with all eight neighbours inside the region count, so a region two pixels wide
    // or high gives 0.
    const int64_t n2 = static_cast<int64_t>(R.bottom - R.top - 2) * (R.right - R.left - 2);
    if (n2 <= 0)
        return 0;
    double total = 0;
    for (int y = R.top + 1; y < R.bottom - 1; ++y) {
        const unsigned char* u = image.Row(y - 1);
        const unsigned char* p = image.Row(y);
        const unsigned char* d = image.Row(y + 1);
        float row = 0;
        for (int x = R.left + 1; x < R.right - 1; ++x) {
            int c = p[x];
            int direct = std::abs(c - u[x]) + std::abs(c - d[x]) + std::abs(c - p[x - 1]) + std::abs(c - p[x + 1]);
            int diagonal =
                std::abs(c - u[x - 1]) + std::abs(c - u[x + 1]) + std::abs(c - d[x - 1]) + std::abs(c - d[x + 1]);
            // A centre of 100 among eight neighbours of 90 adds 40 + 0.7072136 * 40 = 68.29. The
            // float sum is restarted on each row and collected in a double, which keeps rounding
            // from building up over a large region.
            row += static_cast<float>(direct) + 0.7072136f * static_cast<float>(diagonal);
        }
        total += row;
    }
    return static_cast<int>(total / static_cast<double>(n2));
}

void CCalRegionGradient::GaussianSmooth(const CRawImage& image, int w, int h, double /*sigma*/, unsigned char* out)
{
    // w and h are a cross-check and must equal the image's own size; on a mismatch out is left
    // untouched. sigma has no effect, as the filter is a plain mean.
    if (out == nullptr || !IsGrey(image) || w != image.m_nWidth || h != image.m_nHeight)
        return;
    std::vector<unsigned char> blurred;
    // The means go to a separate buffer first and reach out only when all of them are done. out
    // must have room for w * h bytes, without padding between rows.
    MeanOfRegion(const_cast<CRawImage&>(image).Rows(), w, h, tagRECT{0, 0, w, h}, blurred);
    std::copy(blurred.begin(), blurred.end(), out);
}

int CCalRegionGradient::TwiceBlur(CRawImage& image, tagRECT R)
{
    if (!IsGrey(image))
        return 0;
    return TwiceBlurRows(image.Rows(), image.m_nWidth, image.m_nHeight, R);
}
