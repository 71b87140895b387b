// Projections at every bit offset against per-pixel counts, drawing clipped on every side, peaks and comparators.
#include "ipservice/IPImageTool.h"

#include "MatImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

using Proj = CIPImageTool::KV_PROJINFO;

namespace {

// Roughly one pixel in five is black. The generator's sequence is fixed by the C++ standard and
// used without a distribution, so a seed gives the same picture on each platform. Setpointcolor
// takes the row before the column.
CRawImage RandomBinary(int w, int h, unsigned seed)
{
    std::mt19937 rng(seed);
    CRawImage image;
    image.Init(w, h, 1, 300);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (rng() % 5 == 0)
                image.Setpointcolor(y, x, true);
    return image;
}

} // namespace

// Compares the row projection with a plain pixel count for each pair of left and right edges,
// including empty spans where both are equal. Widths 32 and 64 fill whole bytes, while 45 leaves
// five pixels in its last byte, so spans start and end at every position within a byte.
TEST(IPImageTool, RowProjectionAtEveryBitOffset)
{
    for (int w : {32, 45, 64}) {
        CRawImage image = RandomBinary(w, 6, static_cast<unsigned>(w));
        for (int left = 0; left <= w; ++left)
            for (int right = left; right <= w; ++right) {
                // The top is 1 rather than 0 to show that results are indexed from the top of the
                // rectangle: out[0] belongs to row 1. The bottom is exclusive, hence five entries
                // for rows 1 to 5.
                tagRECT r{left, 1, right, 6};
                std::vector<Proj> out(5);
                CIPImageTool::HGetProjInfo(image, out.data(), &r);
                for (int y = 1; y < 6; ++y) {
                    // A row without black pixels reports the left edge as both its start and its
                    // end.
                    int count = 0, first = left, last = left;
                    for (int x = left; x < right; ++x)
                        if (matimage::IsBlack(image, x, y)) {
                            if (count == 0)
                                first = x;
                            // The end is exclusive: black pixels at 3 and 7 in a span from 2 give
                            // count 2, start 3 and end 8.
                            last = x + 1;
                            ++count;
                        }
                    const Proj& e = out[static_cast<size_t>(y - 1)];
                    ASSERT_EQ(e.nCount, count) << w << " " << left << " " << right << " " << y;
                    ASSERT_EQ(e.nStart, first);
                    ASSERT_EQ(e.nEnd, last);
                }
            }
    }
}

// The column projection keeps other rules than the row projection: it also counts one row above
// and one below the rectangle where the image has them, and its end is the last black row itself.
TEST(IPImageTool, ColumnProjectionAgainstPixelCount)
{
    CRawImage image = RandomBinary(37, 20, 3);
    for (const tagRECT& r :
         {tagRECT{0, 0, 37, 20}, tagRECT{3, 1, 30, 10}, tagRECT{8, 5, 9, 19}, tagRECT{1, 2, 17, 2}}) {
        // One entry per column, indexed from the left edge of the rectangle.
        std::vector<Proj> out(static_cast<size_t>(r.right - r.left));
        tagRECT rect = r;
        CIPImageTool::VGetProjInfo(image.Rows(), 37, 20, out.data(), &rect);
        for (int x = r.left; x < r.right; ++x) {
            Proj want{0, r.top, r.top};
            // Expected row range, both ends included. A rectangle from 1 to 10 covers rows 0 to
            // 11; one from 5 to 19 covers rows 4 to 19, since row 20 lies outside the image. The
            // rectangle with top and bottom both 2 still covers rows 1 to 3.
            for (int y = r.top <= 1 ? 0 : r.top - 1; y <= std::min(r.bottom + 1, 19); ++y)
                if (matimage::IsBlack(image, x, y)) {
                    if (want.nCount == 0)
                        want.nStart = y;
                    want.nEnd = y;
                    ++want.nCount;
                }
            const Proj& e = out[static_cast<size_t>(x - r.left)];
            EXPECT_EQ(e.nCount, want.nCount);
            EXPECT_EQ(e.nStart, want.nStart);
            EXPECT_EQ(e.nEnd, want.nEnd);
        }
    }
}

TEST(IPImageTool, ProjectionEdgeCases)
{
    CIPImageTool tool;
    CRawImage row = matimage::BinaryFromText({"##......", "........"});
    tagRECT r{0, 0, 8, 2};
    Proj h[2];
    CIPImageTool::HGetProjInfo(row, h, &r);
    EXPECT_EQ(h[0].nCount, 2);
    EXPECT_EQ(h[0].nStart, 0);
    EXPECT_EQ(h[0].nEnd, 2);
    EXPECT_EQ(h[1].nCount, 0);
    EXPECT_EQ(h[1].nStart, 0);
    EXPECT_EQ(h[1].nEnd, 0);

    CRawImage column = matimage::BinaryFromText({"#.", "#.", "..", ".."});
    tagRECT c{0, 0, 1, 4};
    Proj v[1];
    CIPImageTool::VGetProjInfo(column.Rows(), 2, 4, v, &c);
    // Two black pixels in rows 0 and 1 give an end of 1 here, while two black pixels in a row gave
    // an end of 2 above.
    EXPECT_EQ(v[0].nCount, 2);
    EXPECT_EQ(v[0].nStart, 0);
    EXPECT_EQ(v[0].nEnd, 1);

    // Rectangles outside the image write nothing.
    const tagRECT bad[] = {{-1, 0, 2, 4}, {0, -1, 2, 4}, {0, 0, 3, 4}, {0, 0, 2, 5}, {2, 0, 1, 4}, {0, 3, 2, 2}};
    // Each rectangle breaks one bound of the 2 x 4 image: negative left, negative top, right past
    // the width, bottom past the height, left beyond right, top beyond bottom.
    for (tagRECT b : bad) {
        // The sevens are no result the projection could give here, so an entry still holding 7 was
        // not written.
        Proj sentinel[4] = {{7, 7, 7}, {7, 7, 7}, {7, 7, 7}, {7, 7, 7}};
        CIPImageTool::VGetProjInfo(column.Rows(), 2, 4, sentinel, &b);
        EXPECT_EQ(sentinel[0].nCount, 7);
    }
    tagRECT outside{0, 0, 9, 2};
    Proj sentinel[2] = {{7, 7, 7}, {7, 7, 7}};
    CIPImageTool::HGetProjInfo(row, sentinel, &outside);
    EXPECT_EQ(sentinel[0].nCount, 7);

    // Over the counts 0, 4, 0, 6 the Ex variant averages only the filled bins, (4 + 6) / 2 = 5.
    // The plain one divides by all four and truncates, 10 / 4 = 2, and answers 0 for a reversed
    // range.
    Proj counts[4] = {{0, 0, 0}, {4, 0, 0}, {0, 0, 0}, {6, 0, 0}};
    EXPECT_EQ(tool.GetAverageProjEx(0, 3, counts), 5);
    EXPECT_EQ(CIPImageTool::GetAverageProj(0, 3, counts), 2);
    EXPECT_EQ(CIPImageTool::GetAverageProj(2, 1, counts), 0);
}

// The tables are indexed by a byte of eight pixels with the leftmost pixel in the highest bit.
// 0x3C is 00111100: two blanks on either side and four black dots. The zero byte has 0 in both
// blank tables, not 8, so a caller must handle an all-white byte separately.
TEST(IPImageTool, Tables)
{
    const unsigned char* l = CIPImageTool::LeftBlank();
    const unsigned char* r = CIPImageTool::RightBlank();
    const unsigned char* n = CIPImageTool::NumOfBlackDot();
    const int cases[][4] = {{0, 0, 0, 0}, {0x80, 0, 7, 1}, {0x01, 7, 0, 1}, {0x3C, 2, 2, 4}, {0xFF, 0, 0, 8}};
    for (const auto& c : cases) {
        EXPECT_EQ(l[c[0]], c[1]);
        EXPECT_EQ(r[c[0]], c[2]);
        EXPECT_EQ(n[c[0]], c[3]);
    }
}

TEST(IPImageTool, DrawingClipsEveryPixel)
{
    // The colour value carries red in its low byte, while a pixel is stored as blue, green, red;
    // red therefore shows up in byte 2 of the pixel.
    const unsigned long red = 0x0000FF;
    CRawImage image = matimage::BinaryFromText({"........", "........", "........", "........", "........"});
    CIPImageTool::DrawRegionBorder(image, tagRECT{1, 1, 5, 4}, red);
    // Drawing turns the 1-bit image into a 24-bit one, so row layout and pixel offsets differ
    // after the first call.
    ASSERT_EQ(image.m_nBitCount, 24);
    EXPECT_EQ(image.Row(1)[3 * 1 + 2], 0xFF);
    EXPECT_EQ(image.Row(1)[3 * 1 + 0], 0x00);
    EXPECT_EQ(image.Row(0)[3 * 0 + 2], 0xFF); // white stays white: grey 255 in all channels
    // Ends off every side and in either order.
    const tagPOINT ends[][2] = {{{-50, -50}, {60, 40}},
                                {{60, 40}, {-50, -50}},
                                {{-9, 2}, {30, 2}},
                                {{3, -20}, {3, 30}},
                                {{100, 3}, {-100, 4}},
                                {{4, 100}, {5, -100}},
                                {{-2147483647, 0}, {2147483647, 4}}};
    // The last pair lies 4294967294 columns apart, more than a 32-bit int can hold, and must still
    // be drawn without touching memory outside the image.
    for (const auto& e : ends)
        CIPImageTool::DrawLine(image, e[0], e[1], red);
    EXPECT_EQ(image.Row(2)[3 * 3 + 1], 0x00); // the vertical line at x = 3 went through
    // Contains a negative bin and one far taller than the five rows; both fill modes have to cope
    // with them.
    std::vector<int> hist{0, -5, 3, 100, 5, 2, 1, 9};
    CIPImageTool::DrawHistogram(hist, image, red, 0);
    CIPImageTool::DrawHistogram(hist, image, red, 1);

    // Bars stand on the bottom row, one column per bin: a bin of v reaches row h - v - 1, or the top row when that
    // lies above it; fill 0 draws the top pixel of each bar only. Columns without a bin stay white.
    const std::vector<int> bins{0, 3, 100, 5, 4, 1, 2};
    const int h = 5;
    for (int fill : {0, 1}) {
        CRawImage bars = matimage::BinaryFromText({"........", "........", "........", "........", "........"});
        std::vector<int> hist = bins;
        CIPImageTool::DrawHistogram(hist, bars, red, fill);
        ASSERT_EQ(bars.m_nBitCount, 24);
        for (int x = 0; x < 8; ++x) {
            // With h = 5 a bin of 3 has its top at row 1 and a bin of 100 is held at row 0. A bin
            // of 0 still marks the bottom row, 4. Column 7 has no bin and gets top 5, which no row
            // reaches.
            const int top = x < static_cast<int>(bins.size()) ? std::max(h - bins[static_cast<size_t>(x)] - 1, 0) : h;
            for (int y = 0; y < h; ++y) {
                const bool drawn = fill == 0 ? y == top : y >= top;
                const unsigned char* p = bars.Row(y) + 3 * x;
                EXPECT_EQ(p[0], drawn ? 0x00 : 0xFF) << "fill " << fill << " at " << x << ", " << y;
                // Red is 0xFF in white and in red pixels alike, so the blue byte above is what
                // tells drawn from untouched.
                EXPECT_EQ(p[2], 0xFF);
            }
        }
    }
    // More bins than columns: nothing is drawn.
    CRawImage narrow = matimage::BinaryFromText({"........", "........"});
    // Nine bins for eight columns. The image is still converted to 24 bits although no bar is
    // drawn.
    std::vector<int> wide(9, 1);
    CIPImageTool::DrawHistogram(wide, narrow, red, 1);
    ASSERT_EQ(narrow.m_nBitCount, 24);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(narrow.Row(y)[3 * x], 0xFF) << x << ", " << y;
}

TEST(IPImageTool, StatisticsAndComparators)
{
    CRawImage grey;
    grey.Init(4, 2, 8, 300);
    const unsigned char values[2][4] = {{10, 20, 30, 40}, {50, 60, 70, 80}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            grey.Row(y)[x] = values[y][x];
    float mean = -1, dev = -1;
    // Mean 360 / 8 = 45. The squared deviations add up to 4200, and 4200 / 8 = 525; this function
    // returns the root, the standard deviation.
    CIPImageTool::HistogramAnalysis(grey.Rows(), 0, 0, 4, 2, &mean, &dev);
    EXPECT_FLOAT_EQ(mean, 45.0f);
    EXPECT_NEAR(dev, std::sqrt(525.0f), 1e-3);
    float var = -1;
    // The last column is included: 60, 70 and 80 of row 1 have mean 70. The spread returned here
    // is the variance, (100 + 0 + 100) / 3, without a root.
    CIPImageTool::LineAnalysis(grey.Rows(), 1, 1, 3, &mean, &var);
    EXPECT_FLOAT_EQ(mean, 70.0f);
    EXPECT_NEAR(var, 200.0f / 3, 1e-3);
    mean = -1;
    CIPImageTool::LineAnalysisAverage(grey.Rows(), 0, 2, 2, &mean); // from == to: nothing
    EXPECT_EQ(mean, -1);

    // Orders by left edge, then by right edge. Equal boxes compare false both ways, as std::sort
    // requires of its comparator.
    EXPECT_TRUE(CIPImageTool::CompareCcInfo(tagRECT{1, 0, 5, 5}, tagRECT{2, 0, 3, 5}));
    EXPECT_TRUE(CIPImageTool::CompareCcInfo(tagRECT{1, 0, 4, 5}, tagRECT{1, 0, 5, 5}));
    EXPECT_FALSE(CIPImageTool::CompareCcInfo(tagRECT{1, 0, 5, 5}, tagRECT{1, 0, 5, 5}));
    // Boxes on separate lines are ordered from top to bottom, even when the upper one lies further
    // right. Boxes that overlap in height, such as 2 to 12 and 0 to 10, count as one line and are
    // ordered by their left edge, although the second starts higher.
    EXPECT_TRUE(CIPImageTool::CompareCcInfoMutilines(tagRECT{50, 0, 60, 10}, tagRECT{0, 20, 5, 30}));
    EXPECT_FALSE(CIPImageTool::CompareCcInfoMutilines(tagRECT{0, 20, 5, 30}, tagRECT{50, 0, 60, 10}));
    EXPECT_TRUE(CIPImageTool::CompareCcInfoMutilines(tagRECT{0, 2, 5, 12}, tagRECT{10, 0, 15, 10}));
    EXPECT_FALSE(CIPImageTool::CompareCcInfoMutilines(tagRECT{10, 0, 15, 10}, tagRECT{0, 2, 5, 12}));
}

TEST(IPImageTool, EnhanceHistogramKeepsDominantPeaks)
{
    // Two clear peaks over a flat floor; the larger keeps its score, ripples vanish.
    std::vector<int> hist{1, 1, 2, 1, 1, 30, 1, 1, 1, 1, 1, 1, 2, 1, 1, 20, 1, 1, 1, 1};
    // Works in place and replaces heights by scores, so values afterwards are not comparable with
    // the input counts: bin 5 goes from 30 to 435.
    CIPImageTool::EnhanceHistogram(hist);
    EXPECT_GT(hist[5], 0);
    EXPECT_GT(hist[15], 0);
    EXPECT_EQ(hist[2], 0);
    EXPECT_EQ(hist[12], 0);
    for (int k : {0, 1, 3, 4, 6, 7, 8, 9, 10, 11, 13, 14, 16, 17, 18, 19})
        EXPECT_EQ(hist[static_cast<size_t>(k)], 0) << k;
    // Global maximum at bin 5: width max(5, 20 - 5) = 15, score 15 x (30 - 1).
    EXPECT_EQ(hist[5], 15 * 29);

    std::vector<int> empty;
    CIPImageTool::EnhanceHistogram(empty);
    EXPECT_TRUE(empty.empty());
    // A level histogram has no peak, so each bin is cleared rather than kept at 4.
    std::vector<int> flat(6, 4);
    CIPImageTool::EnhanceHistogram(flat);
    for (int v : flat)
        EXPECT_EQ(v, 0);
}
