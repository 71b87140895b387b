// The binarisation operator: every method number on real photos and edge images, the operator's target rules,
// and the behaviours of single methods on small images built to show them.
#include "BinarizeSupport.h"
#include "TestData.h"

#include "image/binarize/AutoBright.h"
#include "image/binarize/BinarizeUtil.h"
#include "image/binarize/ImgPro.h"
#include "image/binarize/Otsu.h"
#include "image/binarize/Sauvola.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace binarize_test;

namespace {

std::vector<unsigned char> Pixels(const CRawImage& img)
{
    return std::vector<unsigned char>(img.Bits(), img.Bits() + img.BlockSize());
}

// Runs method into a fresh target and checks the operator's contract: the answer, a 1-bit target of the source's
// size, and a source left as it was.
void RunChecked(const CRawImage& source, int method, int expected, CRawImage& target, const std::string& label)
{
    CRawImage src(source);
    const std::vector<unsigned char> before = Pixels(src);
    // A target that held another image before.
    target.Init(3, 3, 24, 300);
    EXPECT_EQ(src.GrayToBinary(&target, method), expected) << label;
    ASSERT_EQ(target.IsEmpty(), 0) << label;
    EXPECT_EQ(target.m_nBitCount, 1) << label;
    EXPECT_EQ(target.m_nWidth, src.m_nWidth) << label;
    EXPECT_EQ(target.m_nHeight, src.m_nHeight) << label;
    EXPECT_EQ(src.m_nBitCount, 8) << label;
    EXPECT_TRUE(Pixels(src) == before) << label << ": source changed";
}

} // namespace

TEST(GrayToBinary, EveryMethodOnDocumentPhotos)
{
    for (const char* name : {"pass-fin.png", "visa-usa.jpg"}) {
        REQUIRE_DOCUMENT(path, name);
        const cv::Mat grey = cv::imread(path, cv::IMREAD_GRAYSCALE);
        ASSERT_FALSE(grey.empty());
        const CRawImage photo = FromMat(grey);
        const double pixels = static_cast<double>(grey.cols) * grey.rows;
        for (int method = 0; method < 12; ++method) {
            const std::string label = std::string(name) + " method " + std::to_string(method);
            CRawImage target;
            RunChecked(photo, method, 1, target, label);
            const double black = static_cast<double>(CountBlack(target)) / pixels;
            if (method == 4) {
                EXPECT_EQ(black, 0.0) << label;
            } else {
                // Text and frames of a document page: some, never most, of the page.
                EXPECT_GT(black, 0.01) << label;
                EXPECT_LT(black, 0.5) << label;
            }
            // In place gives the same bits as into a target.
            CRawImage inPlace(photo);
            EXPECT_EQ(inPlace.GrayToBinary(nullptr, method), 1) << label;
            EXPECT_EQ(inPlace.m_nBitCount, 1) << label;
            EXPECT_TRUE(Pixels(inPlace) == Pixels(target)) << label;
        }
    }
}

TEST(GrayToBinary, EveryMethodOnEdgeImages)
{
    struct Case
    {
        const char* name;
        int width, height, level;
    };
    const Case cases[] = {
        {"uniform white", 64, 48, 255}, {"uniform black", 64, 48, 0},  {"1x1 white", 1, 1, 255}, {"1x1 black", 1, 1, 0},
        {"1 pixel wide", 1, 300, 128},  {"1 pixel high", 300, 1, 128}, {"2 x 2", 2, 2, 0},       {"7 x 7", 7, 7, 90},
    };
    for (const Case& c : cases) {
        const CRawImage img = MakeGrey(c.width, c.height, [&](int, int) { return c.level; });
        for (int method = 0; method < 12; ++method) {
            const std::string label = std::string(c.name) + " method " + std::to_string(method);
            CRawImage target;
            RunChecked(img, method, 1, target, label);
            if (c.level == 255) {
                EXPECT_EQ(CountBlack(target), 0) << label << ": white must stay white";
            }
        }
    }
}

TEST(GrayToBinary, NoneAndUnknownMethodsGiveWhiteTargets)
{
    const CRawImage img = MakeGrey(40, 30, [](int x, int) { return x < 20 ? 0 : 200; });
    const struct
    {
        int method, answer;
    } cases[] = {{4, 1}, {12, 0}, {-1, 0}, {1000, 0}};
    for (const auto& c : cases) {
        CRawImage target;
        RunChecked(img, c.method, c.answer, target, "method " + std::to_string(c.method));
        EXPECT_EQ(CountBlack(target), 0) << c.method;
    }
}

TEST(GrayToBinary, RefusesSourcesThatAreNotGrey)
{
    CRawImage colour, bits, empty;
    colour.Init(10, 10, 24, 300);
    bits.Init(10, 10, 1, 300);
    for (CRawImage* src : {&colour, &bits, &empty}) {
        CRawImage target;
        target.Init(5, 5, 8, 300);
        target.Row(2)[2] = 77;
        EXPECT_EQ(src->GrayToBinary(&target, 7), 0);
        EXPECT_EQ(target.m_nBitCount, 8);
        EXPECT_EQ(target.m_nWidth, 5);
        EXPECT_EQ(target.Row(2)[2], 77);
        const int bitCount = src->m_nBitCount;
        EXPECT_EQ(src->GrayToBinary(nullptr, 7), 0);
        EXPECT_EQ(src->m_nBitCount, bitCount);
    }
}

TEST(GrayToBinary, TargetKeepsSourceResolution)
{
    CRawImage img = MakeGrey(16, 16, [](int x, int) { return x * 16; });
    img.m_nResolutionX = 200;
    img.m_nResolutionY = 150;
    CRawImage target;
    ASSERT_EQ(img.GrayToBinary(&target, 7), 1);
    EXPECT_EQ(target.m_nResolutionX, 200);
}

// Method 0 on pages of 200 pixels or fewer in a direction (small photos of cards): the 100-pixel margin leaves no
// interior there, so the histogram comes from the whole extent; paper stays white and a thin dark bar turns black.
// An empty histogram would put the peak at 0 and the walk at 255 (or at 19): the whole page black, or no text.
TEST(GrayToBinary, HistogramWalkOnSmallPages)
{
    const struct
    {
        int width, height;
    } sizes[] = {{150, 300}, {300, 150}, {150, 150}, {282, 179}, {250, 160}, {201, 201}};
    for (const auto& c : sizes) {
        // Paper at 220, a bar of 40 three rows high across the middle of the lower third (well under 1/33).
        const int barTop = c.height * 2 / 3;
        CRawImage page = MakeGrey(c.width, c.height, [&](int x, int y) {
            return y >= barTop && y < barTop + 3 && x >= c.width / 4 && x < c.width * 3 / 4 ? 40 : 220;
        });
        CRawImage out;
        const std::string label = std::to_string(c.width) + "x" + std::to_string(c.height);
        ASSERT_EQ(page.GrayToBinary(&out, 0), 1) << label;
        EXPECT_TRUE(Black(out, c.width / 2, barTop + 1)) << label;
        EXPECT_FALSE(Black(out, 2, 2)) << label;
        EXPECT_EQ(CountBlack(out), 3L * (c.width * 3 / 4 - c.width / 4)) << label;
    }
}

// Method 0 on a bright page (peak at 230, limit 200 * 200 / 33 = 1212 interior pixels): the walk from level 0
// stops where the dark tail passes the limit, or 19 levels below the peak when the tail is thinner.
TEST(GrayToBinary, HistogramWalkOnBrightPage)
{
    const struct
    {
        int every;        // one pixel of 205 in this many columns of the diagonals (x + y) % 7 == 0
        bool greyIsBlack; // whether 205 ends below the threshold
    } cases[] = {{1, false}, {10, true}};
    for (const auto& c : cases) {
        CRawImage page = MakeGrey(400, 400, [&](int x, int y) {
            if (x % 50 == 0 && y % 50 == 0)
                return 20;
            return (x + y) % 7 == 0 && x % c.every == 0 ? 205 : 230;
        });
        CRawImage out;
        ASSERT_EQ(page.GrayToBinary(&out, 0), 1);
        EXPECT_TRUE(Black(out, 150, 150)) << c.every;           // 20
        EXPECT_EQ(Black(out, 10, 4), c.greyIsBlack) << c.every; // 205
        EXPECT_FALSE(Black(out, 3, 5)) << c.every;              // 230
    }
}

// Method 0 on a page printed in pure black: level 0 alone holds more than the limit (1600 of 1212 interior
// pixels), so the walk stops at its first level; the ink must still turn black rather than leave a blank page.
TEST(GrayToBinary, HistogramWalkOnPureBlackInk)
{
    CRawImage page =
        MakeGrey(400, 400, [](int x, int y) { return x >= 180 && x < 220 && y >= 180 && y < 220 ? 0 : 230; });
    CRawImage out;
    ASSERT_EQ(page.GrayToBinary(&out, 0), 1);
    EXPECT_EQ(CountBlack(out), 1600L);
    EXPECT_TRUE(Black(out, 200, 200));
    EXPECT_FALSE(Black(out, 100, 100));
}

TEST(GrayToBinary, NiblackSmallImages)
{
    // Narrower than 8 pixels: a fixed threshold at 128.
    CRawImage narrow = MakeGrey(7, 100, [](int x, int) { return x % 2 == 0 ? 127 : 128; });
    CRawImage out;
    ASSERT_EQ(narrow.GrayToBinary(&out, 3), 1);
    EXPECT_TRUE(Black(out, 0, 50));
    EXPECT_FALSE(Black(out, 1, 50));

    // 8 x 8: one threshold over the 7 x 7 area; the last row and column stay white even where they are dark.
    CRawImage eight = MakeGrey(8, 8, [](int x, int y) { return x < 7 && y < 7 && (x + y) % 2 == 0 ? 255 : 0; });
    ASSERT_EQ(eight.GrayToBinary(&out, 3), 1);
    EXPECT_TRUE(Black(out, 1, 0));
    EXPECT_TRUE(Black(out, 6, 5));
    EXPECT_FALSE(Black(out, 0, 0));
    for (int i = 0; i < 8; ++i) {
        EXPECT_FALSE(Black(out, 7, i)) << i;
        EXPECT_FALSE(Black(out, i, 7)) << i;
    }
}

// A dark window whose mean is below 0.2 times its deviation has a wrapped threshold near 255; the background clamp
// caps it at 128, so a sparse grey dot (120) in black surroundings turns black.
TEST(GrayToBinary, NiblackWrappedThresholdIsCapped)
{
    CRawImage img = MakeGrey(40, 40, [](int x, int y) { return x % 15 == 5 && y % 15 == 5 ? 120 : 0; });
    CRawImage out;
    ASSERT_EQ(img.GrayToBinary(&out, 3), 1);
    EXPECT_TRUE(Black(out, 20, 20));
    EXPECT_TRUE(Black(out, 21, 20));
}

TEST(GrayToBinary, NiblackMarksTextOnPage)
{
    CRawImage page = MakeGrey(120, 80, [](int x, int y) { return (x >= 40 && x < 43 && y > 10 && y < 70) ? 30 : 220; });
    CRawImage out;
    ASSERT_EQ(page.GrayToBinary(&out, 3), 1);
    EXPECT_TRUE(Black(out, 41, 40));
    EXPECT_FALSE(Black(out, 80, 40));
    EXPECT_EQ(CountBlack(out), 3 * 59);
}

TEST(GrayToBinary, TwoWindowMethodsUseGlobalMeanOnTinyImages)
{
    // 400 pixels: the mean (125) is the threshold.
    const CRawImage img = MakeGrey(20, 20, [](int x, int) { return x < 10 ? 50 : 200; });
    for (int method : {9, 10}) {
        CRawImage out;
        ASSERT_EQ(CRawImage(img).GrayToBinary(&out, method), 1);
        EXPECT_EQ(CountBlack(out), 200) << method;
        EXPECT_TRUE(Black(out, 9, 19)) << method;
        EXPECT_FALSE(Black(out, 10, 0)) << method;
    }
}

TEST(GrayToBinary, TwoWindowMethodsMarkStrokes)
{
    // A 600 x 900 page (the large and small windows 14 and 6 for method 10, 333 and 109 for method 9).
    const CRawImage page =
        MakeGrey(600, 900, [](int x, int y) { return (y % 60 >= 20 && y % 60 < 24 && x % 40 < 30) ? 40 : 210; });
    for (int method : {9, 10}) {
        CRawImage out;
        ASSERT_EQ(CRawImage(page).GrayToBinary(&out, method), 1);
        EXPECT_TRUE(Black(out, 15, 81)) << method;
        EXPECT_FALSE(Black(out, 15, 100)) << method;
        EXPECT_FALSE(Black(out, 35, 81)) << method;
    }
}

TEST(GrayToBinary, BlockThresholdsOnFlatPage)
{
    // Every block is flat (range under 41): every pixel is thresholded at 128; rows 0 and 63 stay white.
    const CRawImage img = MakeGrey(64, 64, [](int x, int) { return x < 32 ? 120 : 136; });
    CRawImage out;
    ASSERT_EQ(CRawImage(img).GrayToBinary(&out, 6), 1);
    EXPECT_TRUE(Black(out, 0, 10));
    EXPECT_TRUE(Black(out, 30, 10));
    EXPECT_FALSE(Black(out, 33, 10));
    EXPECT_FALSE(Black(out, 63, 10));
    EXPECT_FALSE(Black(out, 5, 0));
    EXPECT_FALSE(Black(out, 5, 63));
    EXPECT_EQ(CountBlack(out), 62 * 32);
}

TEST(GrayToBinary, BlockThresholdsSpreadIntoFlatBlocks)
{
    // A dark bar in a white page: the blocks it crosses get thresholds, the flat ones far from it borrow them.
    const CRawImage img =
        MakeGrey(80, 80, [](int x, int y) { return x >= 36 && x < 40 && y > 5 && y < 75 ? 20 : 230; });
    CRawImage out;
    ASSERT_EQ(CRawImage(img).GrayToBinary(&out, 6), 1);
    EXPECT_TRUE(Black(out, 37, 40));
    EXPECT_FALSE(Black(out, 5, 40));
    EXPECT_FALSE(Black(out, 70, 40));
}

namespace {

// Method 6 written out directly: every smoothed value from its 7 x 7 lattice, every spreading pass over every
// block; the operator's result must equal it bit for bit.
std::vector<bool> BlockThresholdsReference(const CRawImage& img)
{
    static const int kW[7][4] = {{23, 117, 211, 234},    {117, 540, 915, 1056}, {211, 915, 1549, 1807},
                                 {234, 1056, 1807, 2113}, {211, 915, 1549, 1807}, {117, 540, 915, 1056},
                                 {23, 117, 211, 234}};
    const int w = img.m_nWidth, h = img.m_nHeight, bw = (w + 7) / 8, bh = (h + 7) / 8;
    auto at = [&](int x, int y) { return static_cast<int>(img.Row(y)[x]); };
    std::vector<int> lo(static_cast<size_t>(bw * bh), 255), hi(lo.size(), 0), cur(lo.size()), next(lo.size());
    for (int j = 0; j + 6 < h; ++j)
        for (int x = 0; x < w; ++x) {
            const bool inside = x >= 3 && x <= w - 4;
            long s = 0;
            for (int i = 0; i < 7; ++i)
                for (int dx = 0; dx < 7; ++dx)
                    if (!inside || dx % 2 == i % 2)
                        s += kW[i][3 - std::abs(dx - 3)] * at(std::clamp(x - 3 + dx, 0, w - 1), j + i);
            const int v = static_cast<int>(s >> (inside ? 14 : 15));
            const size_t b = static_cast<size_t>((j / 8) * bw + x / 8);
            lo[b] = std::min(lo[b], v);
            hi[b] = std::max(hi[b], v);
        }
    for (size_t b = 0; b < cur.size(); ++b)
        cur[b] = hi[b] - lo[b] < 41 ? 0 : (lo[b] + hi[b]) / 2;
    for (int pass = 1; pass <= 100; ++pass) {
        bool any = false;
        for (int by = 0; by < bh; ++by)
            for (int bx = 0; bx < bw; ++bx) {
                const size_t b = static_cast<size_t>(by * bw + bx);
                next[b] = cur[b];
                if (pass > 2 && cur[b] != 0)
                    continue;
                int sum = 0, count = 0;
                for (int ny = std::max(by - 1, 0); ny <= std::min(by + 1, bh - 1); ++ny)
                    for (int nx = std::max(bx - 1, 0); nx <= std::min(bx + 1, bw - 1); ++nx)
                        if (const int v = cur[static_cast<size_t>(ny * bw + nx)]) {
                            sum += v;
                            ++count;
                        }
                if (count >= 2) {
                    next[b] = (sum + count / 2) / count;
                    any = true;
                }
            }
        cur.swap(next);
        if (!any)
            break;
    }
    std::vector<bool> black(static_cast<size_t>(w * h), false);
    for (int y = 1; y + 1 < h; ++y)
        for (int x = 0; x < w; ++x) {
            // 1 2 1 / 2 4 2 / 1 2 1, the column beyond an edge read from the other side of the edge pixel.
            int s = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int cx = x + dx < 0 ? 1 : (x + dx >= w ? w - 2 : x + dx);
                    s += (dy == 0 ? 2 : 1) * (dx == 0 ? 2 : 1) * at(cx, y + dy);
                }
            const int t = cur[static_cast<size_t>((y / 8) * bw + x / 8)];
            black[static_cast<size_t>(y * w + x)] = s < 16 * (t == 0 ? 128 : t);
        }
    return black;
}

} // namespace

TEST(GrayToBinary, BlockThresholdsMatchTheDirectReckoning)
{
    // Strokes in one corner only, so that the thresholds spread over many passes (past the 100-pass limit on the
    // widest page), on sizes that end inside and on block boundaries; a noisy photo crop besides. The background
    // lies between the spread thresholds and the flat-page level, so a wrongly spread block shows.
    struct Case
    {
        int width, height;
    };
    const Case cases[] = {{7, 7}, {8, 9}, {15, 23}, {33, 17}, {64, 64}, {129, 71}, {203, 150}, {920, 30}};
    std::mt19937 rng(11);
    for (const Case& c : cases) {
        const CRawImage img = MakeGrey(c.width, c.height, [&](int x, int y) {
            const bool stroke = x < 24 && y < 24 && (x % 9 < 2 || y % 11 < 2);
            return stroke ? 20 : 118 + static_cast<int>(rng() % 6);
        });
        CRawImage out;
        ASSERT_EQ(CRawImage(img).GrayToBinary(&out, 6), 1);
        const std::vector<bool> want = BlockThresholdsReference(img);
        int wrong = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                wrong += Black(out, x, y) != want[static_cast<size_t>(y * c.width + x)] ? 1 : 0;
        EXPECT_EQ(wrong, 0) << c.width << "x" << c.height;
    }
    REQUIRE_DOCUMENT(path, "visa-usa.jpg");
    cv::Mat grey = cv::imread(path, cv::IMREAD_GRAYSCALE);
    ASSERT_FALSE(grey.empty());
    grey = grey(cv::Rect(0, 0, std::min(grey.cols, 301), std::min(grey.rows, 237))).clone();
    const CRawImage photo = FromMat(grey);
    CRawImage out;
    ASSERT_EQ(CRawImage(photo).GrayToBinary(&out, 6), 1);
    const std::vector<bool> want = BlockThresholdsReference(photo);
    int wrong = 0;
    for (int y = 0; y < photo.m_nHeight; ++y)
        for (int x = 0; x < photo.m_nWidth; ++x)
            wrong += Black(out, x, y) != want[static_cast<size_t>(y * photo.m_nWidth + x)] ? 1 : 0;
    EXPECT_EQ(wrong, 0);
}

TEST(GrayToBinary, ContrastHistogramOnUniformImageStaysWhite)
{
    for (int level : {0, 100, 255}) {
        const CRawImage img = MakeGrey(50, 40, [&](int, int) { return level; });
        CRawImage out;
        ASSERT_EQ(CRawImage(img).GrayToBinary(&out, 1), 1);
        EXPECT_EQ(CountBlack(out), 0) << level;
    }
}

TEST(GrayToBinary, ContrastHistogramMarksText)
{
    const CRawImage page = MakeGrey(200, 150, [](int x, int y) {
        const bool stroke = (y % 30 >= 10 && y % 30 < 13) || (x % 25 >= 5 && x % 25 < 8 && y % 30 < 20);
        return stroke ? 35 + (x * 7 + y * 3) % 20 : 200 + (x * 5 + y) % 30;
    });
    CRawImage out;
    ASSERT_EQ(CRawImage(page).GrayToBinary(&out, 1), 1);
    EXPECT_TRUE(Black(out, 100, 41));
    EXPECT_FALSE(Black(out, 100, 55));
}

TEST(GrayToBinary, EightWindowTestLeavesBorderWhite)
{
    // Dark 2 x 2 dots every 10 pixels on white: every dot inside the 8-pixel border turns black, none in it.
    const CRawImage img = MakeGrey(64, 64, [](int x, int y) { return x % 10 < 2 && y % 10 < 2 ? 10 : 240; });
    CRawImage out;
    ASSERT_EQ(CRawImage(img).GrayToBinary(&out, 2), 1);
    EXPECT_TRUE(Black(out, 10, 10));
    EXPECT_TRUE(Black(out, 51, 50));
    EXPECT_FALSE(Black(out, 12, 12));
    for (int i = 0; i < 64; ++i)
        for (int b = 0; b < 8; ++b) {
            EXPECT_FALSE(Black(out, b, i));
            EXPECT_FALSE(Black(out, i, b));
            EXPECT_FALSE(Black(out, 63 - b, i));
            EXPECT_FALSE(Black(out, i, 63 - b));
        }
}

TEST(GrayToBinary, OtsuAfterClampSplitsTextFromBackground)
{
    const CRawImage page = MakeGrey(100, 100, [](int x, int y) {
        if (x % 20 < 3)
            return 40;
        return 230 + (x + y) % 20;
    });
    CRawImage out;
    ASSERT_EQ(CRawImage(page).GrayToBinary(&out, 7), 1);
    EXPECT_EQ(CountBlack(out), 5 * 3 * 100);
    EXPECT_TRUE(Black(out, 21, 50));
}

TEST(GrayToBinary, StrokeTestMarksDarkStrokes)
{
    const CRawImage page = MakeGrey(120, 90, [](int x, int y) {
        if (x % 12 < 3 && y % 30 < 20)
            return 30;
        return 220;
    });
    CRawImage out;
    ASSERT_EQ(CRawImage(page).GrayToBinary(&out, 5), 1);
    EXPECT_TRUE(Black(out, 13, 5));
    EXPECT_FALSE(Black(out, 6, 5));
}

TEST(GrayToBinary, SauvolaAndMeanWindowMarkText)
{
    const CRawImage page = MakeGrey(160, 120, [](int x, int y) {
        const int shade = 180 + x / 4; // uneven lighting
        return (x % 16 < 3 && y % 40 < 25) ? shade - 120 : shade;
    });
    for (int method : {8, 11}) {
        CRawImage out;
        ASSERT_EQ(CRawImage(page).GrayToBinary(&out, method), 1);
        EXPECT_TRUE(Black(out, 81, 10)) << method;
        EXPECT_TRUE(Black(out, 145, 50)) << method;
        EXPECT_FALSE(Black(out, 88, 10)) << method;
        EXPECT_FALSE(Black(out, 88, 30)) << method;
    }
}

TEST(GrayToBinary, MeanWindowGrowsWithPageHeight)
{
    // A grey dot (200) under 82% of a white window turns black; a dark line 10 rows below it darkens the window
    // enough to keep it white, but only once the half-size reaches 10 (H / 32 from 320 rows; 9 below 288 and at
    // 288).
    const struct
    {
        int height;
        bool dotBlack;
    } cases[] = {{287, true}, {288, true}, {320, false}};
    for (const auto& c : cases) {
        const CRawImage img =
            MakeGrey(40, c.height, [](int x, int y) { return y == 120 ? 0 : (y == 110 && x == 20 ? 200 : 255); });
        CRawImage out;
        ASSERT_EQ(CRawImage(img).GrayToBinary(&out, 11), 1);
        EXPECT_EQ(Black(out, 20, 110), c.dotBlack) << c.height;
        EXPECT_FALSE(Black(out, 5, 60)) << c.height;
    }
}

// Window sums of a page of nine megapixels overflow 32 bits in the grey sums and in the squares; the result far
// from the one dark dot, where the integral images hold their largest values, must still be white.
TEST(GrayToBinary, LargePageWindowSums)
{
    const int w = 4096, h = 2200;
    const CRawImage page = MakeGrey(
        w, h, [&](int x, int y) { return (x >= w - 60 && x < w - 54 && y >= h - 60 && y < h - 54) ? 0 : 250; });
    for (int method : {3, 8, 11}) {
        CRawImage out;
        ASSERT_EQ(CRawImage(page).GrayToBinary(&out, method), 1) << method;
        EXPECT_TRUE(Black(out, w - 57, h - 60)) << method;
        EXPECT_FALSE(Black(out, w - 20, h - 20)) << method;
        EXPECT_FALSE(Black(out, w - 100, h - 57)) << method;
        EXPECT_EQ(CountBlack(out) <= 36, true) << method;
    }
}

// Method 7 thresholds the clamped image without writing a copy of it: the bits must equal those of clamping a copy
// first (once, or twice when the clamp is asked for again) and thresholding that copy at Otsu's level.
TEST(GrayToBinary, OtsuClampMatchesClampedCopy)
{
    const CRawImage page = MakeGrey(90, 70, [](int x, int y) {
        if ((x / 6 + y / 9) % 5 == 0)
            return 60 + (x * 3 + y) % 40;
        return 150 + (x * 7 + y * 11) % 100;
    });
    for (int clamps : {1, 2}) {
        CRawImage copy(page);
        for (int i = 0; i < clamps; ++i)
            binarize::ClampBrightBackground(copy.Rows(), copy.m_nWidth, copy.m_nHeight);
        uint64_t hist[256] = {};
        binarize::AddHistogram(copy.Rows(), copy.m_nWidth, copy.m_nHeight, hist);
        const int t = COtsu::Otsu(hist);

        CRawImage src(page), out;
        out.Init(page.m_nWidth, page.m_nHeight, 1, 300);
        COtsu otsu;
        otsu.SetGrayImgBuf(src.m_nWidth, src.m_nHeight, src.Rows());
        otsu.SetBzImgBuf(src.m_nWidth, src.m_nHeight, out.Rows());
        for (int i = 0; i < clamps; ++i)
            ASSERT_EQ(otsu.SetThreshold(), 1);
        ASSERT_EQ(otsu.Binarize(), 1);
        long black = 0;
        for (int y = 0; y < page.m_nHeight; ++y)
            for (int x = 0; x < page.m_nWidth; ++x) {
                ASSERT_EQ(Black(out, x, y), copy.Row(y)[x] < t) << clamps << " at " << x << "," << y;
                black += Black(out, x, y) ? 1 : 0;
            }
        EXPECT_GT(black, 0);
        EXPECT_TRUE(Pixels(src) == Pixels(page)) << "source changed";
    }
}

namespace {

// Otsu's level by its definition: the split t (levels 0..t dark) of largest between-class score
// (s0 * n - s * w0)^2 / (w0 * w1), level 128 when it scores as high as any other, else the lowest best level.
int PlainOtsuLevel(const std::vector<uint64_t>& hist)
{
    long double n = 0, s = 0;
    for (int i = 0; i < 256; ++i) {
        n += hist[static_cast<size_t>(i)];
        s += static_cast<long double>(hist[static_cast<size_t>(i)]) * i;
    }
    std::vector<long double> score(256, 0);
    long double w0 = 0, s0 = 0;
    for (int t = 0; t < 256; ++t) {
        w0 += hist[static_cast<size_t>(t)];
        s0 += static_cast<long double>(hist[static_cast<size_t>(t)]) * t;
        if (w0 > 0 && n - w0 > 0)
            score[static_cast<size_t>(t)] = (s0 * n - s * w0) * (s0 * n - s * w0) / (w0 * (n - w0) * n * n);
    }
    const long double best = *std::max_element(score.begin(), score.end());
    if (score[128] == best)
        return 128;
    return static_cast<int>(std::find(score.begin(), score.end(), best) - score.begin());
}

} // namespace

// Method 7 on images of every shape the histogram has a path for (one pixel, rows shorter than the 16-pixel step
// and around the 32-pixel packer step, flat runs, the large images counted by pixel pairs, odd widths whose last
// pixel has no partner): the helper's histogram must equal a plain count, and the target, byte for byte with its
// padding, the bits of a clamped copy thresholded at Otsu's level of that copy's plain histogram.
TEST(GrayToBinary, OtsuMatchesPlainHistogramAndLevel)
{
    cv::Mat photo;
    {
        const std::string path = testdata::Document("passport-td2.jpg");
        if (!path.empty())
            photo = cv::imread(path, cv::IMREAD_GRAYSCALE);
    }
    std::mt19937 rng(11);
    struct Case
    {
        const char* name;
        int width, height;
        std::function<int(int, int)> value;
    };
    const auto twoLevels = [](int x, int y) { return (x / 3 + y / 2) % 4 == 0 ? 40 : 200; };
    const auto noise = [&rng](int, int) { return static_cast<int>(rng() % 256); };
    // Bright paper clipped at 255 with sparse dots, which breaks some runs of sixteen and not others.
    const auto paper = [](int x, int y) { return (x * 7 + y * 13) % 97 == 0 ? 30 : 255; };
    std::vector<Case> cases = {
        {"one pixel", 1, 1, [](int, int) { return 77; }},
        {"flat small", 37, 5, [](int, int) { return 180; }},
        {"flat large", 1024, 600, [](int, int) { return 255; }},
        {"two levels w15", 15, 9, twoLevels},
        {"two levels w16", 16, 9, twoLevels},
        {"two levels w17", 17, 9, twoLevels},
        {"two levels w31", 31, 9, twoLevels},
        {"two levels w32", 32, 9, twoLevels},
        {"two levels w33", 33, 9, twoLevels},
        {"two levels large", 1001, 601, twoLevels},
        {"noise below the pair size", 723, 725, noise},
        {"noise at the pair size", 1024, 512, noise},
        {"paper large", 1003, 607, paper},
        {"noise narrow tall", 17, 40000, noise},
    };
    if (!photo.empty()) {
        const auto crop = [&photo](int w, int h) {
            const int x0 = (photo.cols - w) / 2, y0 = (photo.rows - h) / 2;
            return [&photo, x0, y0](int x, int y) { return static_cast<int>(photo.at<unsigned char>(y0 + y, x0 + x)); };
        };
        cases.push_back({"photo crop small", 47, 33, crop(47, 33)});
        const int w = std::min(photo.cols, 1001), h = std::min(photo.rows, 701);
        cases.push_back({"photo crop large", w, h, crop(w, h)});
    }
    for (const Case& c : cases) {
        const CRawImage page = MakeGrey(c.width, c.height, c.value);
        std::vector<uint64_t> plain(256, 0);
        for (int y = 0; y < page.m_nHeight; ++y)
            for (int x = 0; x < page.m_nWidth; ++x)
                ++plain[page.Row(y)[x]];
        // The helper adds to what the histogram holds.
        std::vector<uint64_t> counted(256, 3);
        CRawImage src(page);
        binarize::AddHistogram(src.Rows(), src.m_nWidth, src.m_nHeight, counted.data());
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(counted[static_cast<size_t>(i)], plain[static_cast<size_t>(i)] + 3) << c.name << " level " << i;

        CRawImage copy(page);
        binarize::ClampBrightBackground(copy.Rows(), copy.m_nWidth, copy.m_nHeight);
        std::vector<uint64_t> clamped(256, 0);
        for (int y = 0; y < copy.m_nHeight; ++y)
            for (int x = 0; x < copy.m_nWidth; ++x)
                ++clamped[copy.Row(y)[x]];
        const int level = PlainOtsuLevel(clamped);

        // A fresh target, then the same one again with every byte dirty.
        CRawImage out;
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1)
                std::memset(out.Bits(), 0x5A, out.BlockSize());
            ASSERT_EQ(src.GrayToBinary(&out, 7), 1) << c.name;
            ASSERT_EQ(out.m_nBitCount, 1) << c.name;
            for (int y = 0; y < copy.m_nHeight; ++y) {
                std::vector<unsigned char> want(static_cast<size_t>(out.m_nLineLength), 0);
                for (int x = 0; x < copy.m_nWidth; ++x)
                    if (copy.Row(y)[x] < level)
                        want[static_cast<size_t>(x >> 3)] |= static_cast<unsigned char>(0x80 >> (x & 7));
                ASSERT_EQ(std::memcmp(out.Row(y), want.data(), want.size()), 0)
                    << c.name << " pass " << pass << " row " << y << " level " << level;
            }
        }
        EXPECT_TRUE(Pixels(src) == Pixels(page)) << c.name << ": source changed";
    }
}

// Sizes around the limits of every method (window fits, 8-pixel and 7-pixel minimums, byte boundaries of the
// 1-bit rows): each method answers, fills a 1-bit target and reads nothing outside the page (the sanitizer build
// checks the reads).
TEST(GrayToBinary, EveryMethodOnSmallSizes)
{
    const int sizes[] = {1, 2, 3, 5, 7, 8, 9, 15, 16, 17, 18, 33, 41};
    for (int w : sizes)
        for (int h : sizes) {
            const CRawImage img = MakeGrey(w, h, [](int x, int y) { return (x * 37 + y * 91 + x * y * 13) % 256; });
            for (int method = 0; method < 12; ++method) {
                CRawImage target;
                RunChecked(img, method, 1, target,
                           std::to_string(w) + "x" + std::to_string(h) + " method " + std::to_string(method));
            }
        }
}

// The tile-based entry of the histogram binariser: two clusters of levels (text 40..50, background 190..211) put
// the threshold half-way across the gap.
TEST(AutoBright, TileThresholdSplitsTwoClusters)
{
    CRawImage page = MakeGrey(600, 400, [](int x, int y) {
        return (x / 3 + y / 5) % 10 == 0 ? 40 + (x + y) % 11 : 190 + (x * 7 + y * 3) % 22;
    });
    CRawImage out;
    out.Init(600, 400, 1, 300);
    CAutoBright bright;
    bright.SetGrayImgBuf(600, 400, page.Rows());
    bright.SetBzImgBuf(600, 400, out.Rows());
    tagRECT rect{0, 0, 600, 400};
    AUTOBRIGHT record{600, 400, page.Rows(), &rect, 99};
    EXPECT_EQ(bright.AutoSelectBright(record), 0);
    EXPECT_EQ(record.offset, 51 + (190 - 51) / 2 - 128);
    ASSERT_EQ(bright.Binarize(), 1);
    EXPECT_TRUE(Black(out, 0, 0));
    EXPECT_FALSE(Black(out, 5, 0));
}

TEST(AutoBright, FindContentBoundsTheBrightArea)
{
    CRawImage page = MakeGrey(800, 800, [](int x, int y) { return y >= 400 && y < 500 && x >= 350 ? 250 : 50; });
    tagRECT rect{};
    CAutoBright::FindContent(page.Rows(), 800, 800, rect);
    EXPECT_EQ(rect.left, 348);
    EXPECT_EQ(rect.top, 398);
    EXPECT_EQ(rect.right, 500);
    EXPECT_EQ(rect.bottom, 500);
    // A page within the margins has nothing to scan: the margins themselves.
    CAutoBright::FindContent(page.Rows(), 500, 500, rect);
    EXPECT_EQ(rect.left, 300);
    EXPECT_EQ(rect.bottom, 200);
}

TEST(ImgPro, GreyWithoutTextAndLocalTests)
{
    // Dark strokes (30) on a mid background (160 .. 199).
    CRawImage page = MakeGrey(
        80, 60, [](int x, int y) { return (x % 20 < 3 && y > 10 && y < 50) ? 30 : 160 + (x * 3 + y * 7) % 40; });
    const int w = 80, h = 60;
    struct Run
    {
        const char* name;
        int (*run)(CImgPro&, unsigned char**);
    };
    const Run runs[] = {
        {"Binarize with grey", [](CImgPro& p, unsigned char** g) { return p.Binarize(4, 20.0f, g); }},
        {"SubText", [](CImgPro& p, unsigned char** g) { return p.SubText(g); }},
    };
    for (const Run& r : runs) {
        CRawImage out, grey;
        out.Init(w, h, 1, 300);
        grey.Init(w, h, 8, 300);
        CImgPro pro;
        pro.SetGrayImgBuf(w, h, page.Rows());
        pro.SetBzImgBuf(w, h, out.Rows());
        ASSERT_EQ(r.run(pro, grey.Rows()), 1) << r.name;
        EXPECT_TRUE(Black(out, 21, 30)) << r.name;
        EXPECT_FALSE(Black(out, 30, 30)) << r.name;
        EXPECT_EQ(grey.Row(30)[21], 255) << r.name;                                                   // text removed
        EXPECT_EQ(grey.Row(30)[30], page.Row(30)[30]) << r.name;                                      // background kept
        EXPECT_EQ(grey.Row(0)[0], r.name == std::string("SubText") ? 255 : page.Row(0)[0]) << r.name; // border
    }
    // binary: 1 is the local test, other numbers do nothing.
    for (int method : {1, 2}) {
        CRawImage out;
        out.Init(w, h, 1, 300);
        CImgPro pro;
        pro.SetGrayImgBuf(w, h, page.Rows());
        pro.SetBzImgBuf(w, h, out.Rows());
        ASSERT_EQ(pro.binary(method, 4, 20.0f), 1);
        EXPECT_EQ(Black(out, 21, 30), method == 1) << method;
    }
}

TEST(ImgPro, WindowDeviation)
{
    CRawImage img = MakeGrey(9, 9, [](int x, int y) { return (x + y) % 2 == 0 ? 0 : 100; });
    CImgPro pro;
    pro.SetGrayImgBuf(9, 9, img.Rows());
    // 3 x 3 around (4, 4): five 0 and four 100: mean 400 / 9, deviation sqrt(40000 / 9 - mean^2).
    const double mean = 400.0 / 9.0;
    EXPECT_NEAR(pro.GetSqrRoot(4, 4, 1), std::sqrt(40000.0 / 9.0 - mean * mean), 1e-9);
    EXPECT_EQ(pro.GetSqrRoot(0, 4, 1), 0.0); // does not fit
    uint64_t hist[256];
    pro.GetHisto(hist);
    EXPECT_EQ(hist[0], 41u);
    EXPECT_EQ(hist[100], 40u);
}

// Both passes against their definitions evaluated window by window, on every column: images narrower and wider
// than the window, the integer root table on (more than 300 rows) and off, and windows on both sides of the largest
// whose sums the fast rows keep in 32 bits.
TEST(Sauvola, BothPassesMatchTheirDefinitionsWindowByWindow)
{
    struct Case
    {
        int width, height, window;
        double k;
    } cases[] = {{97, 23, 40, 0.2},  {41, 5, 40, 0.3},   {160, 320, 11, 0.9}, {203, 9, 181, 0.25},
                 {230, 7, 183, 0.2}, {8, 3, 2, 0.2},     {1, 1, 40, 0.2},    {301, 12, 3, 0.5},
                 {45, 40, 0, 0.2},   {150, 304, 21, -0.7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " window " << c.window);
        std::mt19937 random(c.width * 131 + c.height);
        // Noisy paper with dark strokes, so that both candidates and background occur.
        CRawImage page = MakeGrey(c.width, c.height, [&](int x, int y) {
            const int paper = 170 + static_cast<int>(random() % 60);
            return (x / 3 + y / 4) % 7 == 0 ? paper - 120 : paper;
        });
        const int w = c.width, h = c.height, half = c.window / 2;
        auto grey = [&](int x, int y) { return static_cast<int64_t>(page.Row(y)[x]); };
        auto window = [&](int x, int y, const std::function<void(int, int)>& visit) {
            for (int v = std::max(y - half, 0); v <= std::min(y + half, h - 1); ++v)
                for (int u = std::max(x - half, 0); u <= std::min(x + half, w - 1); ++u)
                    visit(u, v);
        };
        std::vector<unsigned char> flags(static_cast<size_t>(w) * h);
        const float k = static_cast<float>(c.k);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int64_t n = 0, s = 0, q = 0;
                window(x, y, [&](int u, int v) { ++n, s += grey(u, v), q += grey(u, v) * grey(u, v); });
                const float mean = static_cast<float>(s) * (1.0f / static_cast<float>(n));
                const float variance = static_cast<float>(static_cast<double>(n * q - s * s) *
                                                          (1.0 / (static_cast<double>(n) * (n < 2 ? 1 : n - 1))));
                float dev = std::sqrt(variance);
                if (h > 300 && variance < 16384.0f) {
                    int root = 0;
                    while ((root + 1) * (root + 1) <= static_cast<int>(variance))
                        ++root;
                    dev = static_cast<float>(root);
                }
                const float t = mean * ((dev / 128.0f - 1.0f) * k + 1.0f);
                flags[static_cast<size_t>(y) * w + x] = t <= static_cast<float>(grey(x, y)) ? 1 : 0;
            }
        CSauvolaBinary sauvola;
        sauvola.SetGrayImgBuf(w, h, page.Rows());
        sauvola.SetParams(c.window, c.k, 0.5, 0.8, 0.7);
        std::vector<unsigned char> background;
        sauvola.SauvolaPass(background);
        ASSERT_EQ(background, flags);

        // The surface and the final threshold.
        auto flag = [&](int x, int y) { return flags[static_cast<size_t>(y) * w + x]; };
        std::vector<int> surface(static_cast<size_t>(w) * h);
        int64_t depth = 0, nb = 0, sb = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int& b = surface[static_cast<size_t>(y) * w + x];
                if (flag(x, y)) {
                    b = static_cast<int>(grey(x, y));
                    ++nb, sb += grey(x, y);
                    continue;
                }
                int64_t count = 0, sum = 0;
                window(x, y, [&](int u, int v) { count += flag(u, v), sum += flag(u, v) * grey(u, v); });
                b = count > 0 ? static_cast<int>(sum / count) : 0;
                depth += b - grey(x, y);
            }
        const int64_t pixels = static_cast<int64_t>(w) * h;
        const double delta = static_cast<double>(depth) / static_cast<double>(pixels - nb == 0 ? 1 : pixels - nb);
        double bgMean = static_cast<double>(sb) / static_cast<double>(nb == 0 ? 1 : nb);
        if (bgMean < 0.00000001)
            bgMean = 1.0;
        auto distance = [&](int v) {
            if (v == 255)
                return 0;
            const float e1 = static_cast<float>(-4.0 * v / (bgMean * (1.0 - 0.5)));
            const float e2 = static_cast<float>(2.0 * (1.0 + 0.5) / (1.0 - 0.5));
            const float shape = static_cast<float>((1.0 - 0.8) / (1.0 + std::exp(static_cast<double>(e1 + e2))) + 0.8);
            return static_cast<int>(std::floor(static_cast<float>(0.7 * delta) * shape));
        };
        CRawImage out;
        ASSERT_EQ(out.Init(w, h, 1, 300), 1);
        sauvola.SetBzImgBuf(w, h, out.Rows());
        ASSERT_EQ(sauvola.Binarize(), 1);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int b = surface[static_cast<size_t>(y) * w + x];
                ASSERT_EQ(bitrow::IsBlack(out.Row(y), x), b - grey(x, y) > distance(b)) << x << "," << y;
            }
    }
}

// With a negative k every pixel of a flat page is a text candidate: no window holds background, the surface is 0
// there, and the page stays white.
TEST(Sauvola, CandidatesWithoutBackgroundStayWhite)
{
    CRawImage page = MakeGrey(60, 50, [](int, int) { return 100; });
    CRawImage out;
    out.Init(60, 50, 1, 300);
    std::memset(out.Bits(), 0xFF, out.BlockSize());
    CSauvolaBinary sauvola;
    sauvola.SetGrayImgBuf(60, 50, page.Rows());
    sauvola.SetBzImgBuf(60, 50, out.Rows());
    sauvola.SetParams(40, -0.5, 0.5, 0.8, 0.7);
    std::vector<unsigned char> background;
    sauvola.SauvolaPass(background);
    EXPECT_EQ(std::count(background.begin(), background.end(), 1), 0);
    ASSERT_EQ(sauvola.Binarize(), 1);
    EXPECT_EQ(CountBlack(out), 0);
    // A page without pixels is refused.
    CSauvolaBinary empty;
    EXPECT_EQ(empty.Binarize(), 0);
}

namespace {

// The packers against their one-pixel definitions: every clamp, fill and threshold relation, row lengths around
// the vector width, and the bits after the last pixel left alone.
TEST(BinarizeRows, PackersMatchThePixelRule)
{
    struct Case
    {
        int clamp, fill, threshold;
    };
    const Case cases[] = {
        {200, 150, 128}, // fill white: the clamp only lowers the threshold
        {200, 100, 128}, // fill black: everything above the clamp turns black
        {100, 90, 128},  // clamp below the threshold, fill black
        {100, 140, 128}, // clamp below the threshold, fill white
        {255, 0, 128},   // no level above the clamp
        {0, 0, 1},       {0, 255, 255}, {128, 127, 128}, {127, 128, 128}, {200, 10, 256}, {200, 10, 0},
    };
    std::mt19937 rng(7);
    for (const int width : {1, 7, 8, 15, 16, 17, 31, 33, 64, 70}) {
        std::vector<unsigned char> grey(static_cast<size_t>(width));
        for (unsigned char& g : grey)
            g = static_cast<unsigned char>(rng() & 0xFF);
        const size_t bytes = static_cast<size_t>((width + 7) / 8);
        for (const Case& c : cases) {
            std::vector<unsigned char> clamped(bytes, 0xA5), plain(bytes, 0xA5);
            binarize::PackClampedBelow(grey.data(), width, c.clamp, static_cast<unsigned char>(c.fill), c.threshold,
                                       clamped.data());
            binarize::PackBelow(grey.data(), width, c.threshold, plain.data());
            for (int x = 0; x < static_cast<int>(bytes) * 8; ++x) {
                const bool gotClamped = (clamped[static_cast<size_t>(x / 8)] >> (7 - x % 8)) & 1;
                const bool gotPlain = (plain[static_cast<size_t>(x / 8)] >> (7 - x % 8)) & 1;
                if (x >= width) { // untouched bits of 0xA5
                    const bool old = (0xA5 >> (7 - x % 8)) & 1;
                    EXPECT_EQ(gotClamped, old) << "width " << width << " bit " << x;
                    EXPECT_EQ(gotPlain, old) << "width " << width << " bit " << x;
                    continue;
                }
                const int g = grey[static_cast<size_t>(x)];
                const int v = g > c.clamp ? c.fill : g;
                EXPECT_EQ(gotClamped, v < c.threshold) << "width " << width << " x " << x << " grey " << g << " clamp "
                                                       << c.clamp << " fill " << c.fill << " threshold " << c.threshold;
                EXPECT_EQ(gotPlain, g < c.threshold) << "width " << width << " x " << x << " grey " << g;
            }
        }
        // Per-byte limits over wide levels: every bit of the row's bytes is written, the ones past the width white.
        std::vector<int16_t> levels(static_cast<size_t>(width)), limits(bytes);
        for (int16_t& l : levels)
            l = static_cast<int16_t>(rng() % 4097);
        for (int16_t& l : limits)
            l = static_cast<int16_t>(rng() % 4097);
        limits[0] = 0; // nothing is below it
        std::vector<unsigned char> packed(bytes, 0xA5);
        binarize::PackBelowByteLimits(levels.data(), limits.data(), width, packed.data());
        for (int x = 0; x < static_cast<int>(bytes) * 8; ++x) {
            const bool got = (packed[static_cast<size_t>(x / 8)] >> (7 - x % 8)) & 1;
            const bool want = x < width && levels[static_cast<size_t>(x)] < limits[static_cast<size_t>(x / 8)];
            EXPECT_EQ(got, want) << "width " << width << " x " << x;
        }
    }
}

} // namespace
