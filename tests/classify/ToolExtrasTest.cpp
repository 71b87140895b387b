// The toolbox extras: parsers and bit lister as a table, the projection line finder's thresholds, the component
// finder against cv::connectedComponentsWithStats, and the grey-difference line finder.
#include "classify/Tool.h"
#include "image/BitRow.h"
#include "image/RawImage.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <random>
#include <tuple>
#include <vector>

// Each parser and the bit lister runs on small inputs whose full result is spelled out, so a
// change to a separator or empty-field rule shows up as a differing value.
TEST(ToolExtras, ParsersAndBitLister)
{
    struct
    {
        const wchar_t* text;
        // The expected sides show three rules. A wrong count of numbers gives all zeros, a
        // negative side becomes 0, and a reversed pair is zeroed on its own axis only: 10,20,5,40
        // has left 10 past right 5, so both become 0 while 20 and 40 stay.
        tagRECT rect;
    } rects[] = {{L"10,20,5,40", {0, 20, 0, 40}}, {L"1,2,3", {0, 0, 0, 0}},     {L"-4,-2,8,9", {0, 0, 8, 9}},
                 {L"3,50,9,10", {3, 0, 9, 0}},    {L"1,2,3,4,5", {0, 0, 0, 0}}, {L"5,6,7,8", {5, 6, 7, 8}}};
    for (const auto& c : rects) {
        const tagRECT r = CTool::Str2Rect(c.text);
        EXPECT_EQ(std::tie(r.left, r.top, r.right, r.bottom),
                  std::tie(c.rect.left, c.rect.top, c.rect.right, c.rect.bottom))
            << static_cast<const void*>(c.text);
    }
    std::vector<float> floats;
    // An empty field between two commas counts as 0, but the trailing comma adds no fourth value.
    CTool::Str2FloatArray(L"0.5,,2.25,", floats);
    EXPECT_EQ(floats, std::vector<float>({0.5f, 0.0f, 2.25f}));
    std::vector<int> bits;
    EXPECT_EQ(CTool::NumberOf1InOneWord(0x80000001ul, bits), 2);
    EXPECT_EQ(bits, std::vector<int>({0, 31}));
    // The list is emptied first, so the check below proves that a zero word adds no entry.
    bits.clear();
    EXPECT_EQ(CTool::NumberOf1InOneWord(0, bits), 0);
    EXPECT_TRUE(bits.empty());

    unsigned char row[] = {10, 20, 30, 40};
    unsigned char* rows[] = {row};
    float mean = -1.0f, variance = -1.0f;
    // Both end columns count: 20, 30 and 40 have mean 30 and variance (100 + 0 + 100) / 3, divided
    // by the count and not by the count less one.
    CTool::LineAnalysis(rows, 0, 1, 3, mean, variance);
    EXPECT_FLOAT_EQ(mean, 30.0f);
    EXPECT_NEAR(variance, 200.0f / 3.0f, 1e-3);
    // Null rows leave the outputs alone, so the mean of the call before must survive.
    CTool::LineAnalysis(nullptr, 0, 1, 3, mean, variance);
    EXPECT_FLOAT_EQ(mean, 30.0f);
}

TEST(ToolExtras, ProjectionBandsNeedRowsAndCount)
{
    // With charHeight 30 a band needs 20 rows and a count sum above 300.
    struct
    {
        int rows, perRow;
        // 20 rows of 15 sum to exactly 300 and fail, 20 of 16 give 320 and pass; 19 of 40 reach
        // 760 but lack a row, and 25 of 6 have the rows but only 150 pixels.
        size_t bands;
    } cases[] = {{20, 15, 0}, {20, 16, 1}, {19, 40, 0}, {25, 6, 0}};
    for (const auto& c : cases) {
        CRawImage image;
        image.Init(64, 60, 1, 300);
        for (int y = 10; y < 10 + c.rows; ++y)
            bitrow::FillRun(image.Row(y), 8, 8 + c.perRow, true);
        // One entry is there beforehand because the finder appends; a found band is therefore at
        // index 1.
        std::vector<tagRECT> out(1);
        CTool::TextLineAnalysisByProj(image.Rows(), 64, 60, 30, out);
        ASSERT_EQ(out.size(), 1 + c.bands) << c.rows << " x " << c.perRow;
        if (c.bands == 1) {
            EXPECT_EQ(std::tie(out[1].left, out[1].top, out[1].right, out[1].bottom),
                      std::make_tuple(8, 10, 8 + c.perRow, 10 + c.rows));
        }
    }
}

TEST(ToolExtras, ComponentsAgreeWithOpenCV)
{
    std::mt19937 rng(5);
    std::bernoulli_distribution black(0.3);
    const int w = 101, h = 77;
    CRawImage image;
    image.Init(w, h, 1, 300);
    cv::Mat mask(h, w, CV_8UC1, cv::Scalar(0));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (black(rng)) {
                bitrow::SetBlack(image.Row(y), x);
                mask.at<uint8_t>(y, x) = 1;
            }
    // Right and bottom are exclusive, so this is the 77 x 61 cut given to OpenCV below. Neither 13
    // nor 90 is a multiple of 8, so both sides fall inside a byte of the 1-bit rows.
    const tagRECT rect = {13, 9, 90, 70};
    for (int minPixels : {0, 4}) {
        std::vector<ConnNode> ours;
        CTool::GetConnComponent(image.Rows(), rect, minPixels, ours);
        cv::Mat labels, stats, centroids;
        // Connectivity 4 keeps pixels that touch only at a corner apart; with 8 they would merge
        // and the lists would differ.
        cv::connectedComponentsWithStats(mask(cv::Rect(13, 9, 77, 61)), labels, stats, centroids, 4);
        std::vector<std::tuple<int, int, int, int, int>> a, b;
        for (const ConnNode& n : ours)
            a.emplace_back(n.left, n.top, n.right, n.bottom, n.count);
        // Label 0 is OpenCV's background, not a component.
        for (int i = 1; i < stats.rows; ++i) {
            const int area = stats.at<int>(i, cv::CC_STAT_AREA);
            if (area <= minPixels)
                continue;
            // The statistics are relative to the cut, so its corner (13, 9) is added back.
            const int l = stats.at<int>(i, cv::CC_STAT_LEFT) + 13, t = stats.at<int>(i, cv::CC_STAT_TOP) + 9;
            b.emplace_back(l, t, l + stats.at<int>(i, cv::CC_STAT_WIDTH), t + stats.at<int>(i, cv::CC_STAT_HEIGHT),
                           area);
        }
        // Sorting makes the comparison independent of the order in which either side lists its
        // components.
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        EXPECT_EQ(a, b) << minPixels;
    }
    // A component of exactly minPixels pixels is skipped; a rectangle reaching left of the image is clipped.
    CRawImage four;
    four.Init(16, 8, 1, 300);
    bitrow::FillRun(four.Row(2), 0, 4, true);
    std::vector<ConnNode> out;
    CTool::GetConnComponent(four.Rows(), {-5, -3, 16, 8}, 4, out);
    EXPECT_TRUE(out.empty());
    CTool::GetConnComponent(four.Rows(), {-5, -3, 16, 8}, 3, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(std::tie(out[0].left, out[0].top, out[0].right, out[0].bottom, out[0].count),
              std::make_tuple(0, 2, 4, 3, 4));
    // A rectangle without width adds nothing, and the entry from the previous call stays.
    CTool::GetConnComponent(four.Rows(), {5, 5, 5, 8}, 0, out);
    EXPECT_EQ(out.size(), 1u);
}

TEST(ToolExtras, GrayDifferenceLines)
{
    // A uniform page: every row from 12 to 986 is a minimum and the 400th stops the finder.
    CRawImage flat;
    flat.Init(200, 1000, 8, 300);
    for (int y = 0; y < 1000; ++y)
        std::fill(flat.Row(y), flat.Row(y) + 200, static_cast<unsigned char>(128));
    std::vector<tagRECT> out;
    CTool::TextLineAnalysisByGrayDiff(flat.Rows(), 200, 1000, 30, out);
    EXPECT_TRUE(out.empty());

    // Dark text rows on a bright page, with text from the first column: bands inside the page.
    CRawImage page;
    page.Init(400, 300, 8, 300);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            // Ink fills rows 20 to 44 of every 60, in strokes of 5 columns out of 9, and stops at
            // column 300.
            const bool ink = (y % 60) >= 20 && (y % 60) < 45 && x < 300 && (x % 9) < 5;
            page.Row(y)[x] = static_cast<unsigned char>(ink ? 30 : 230);
        }
    CTool::TextLineAnalysisByGrayDiff(page.Rows(), 400, 300, 24, out);
    // Without this check an empty result would pass the loop below, which tests only bounds, not
    // exact boxes.
    ASSERT_FALSE(out.empty());
    for (const tagRECT& r : out) {
        EXPECT_GE(r.left, 0);
        EXPECT_LT(r.left, r.right);
        EXPECT_LE(r.right, 399);
        EXPECT_LT(r.top, r.bottom);
        EXPECT_LE(r.bottom, 299);
    }
}
