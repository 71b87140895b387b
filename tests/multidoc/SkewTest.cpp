#include "MatImage.h"
#include "MultiDocFixtures.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <string>

using libIPLayout::TextLineInfo;

namespace {

tagRECT Box(int cx, int cy, int w, int h)
{
    return tagRECT{cx - w / 2, cy - h / 2, cx - w / 2 + w, cy - h / 2 + h};
}

// A line of n boxes 40 high, 25 apart, whose second and last centres differ by (25 (n - 2), -rise).
std::vector<tagRECT> RisingLine(int n, int rise, int x0 = 100, int y0 = 2000)
{
    std::vector<tagRECT> boxes;
    for (int i = 0; i < n; ++i) {
        const int step = i == 0 ? 0 : static_cast<int>(std::lround(double(i - 1) * rise / (n - 2)));
        boxes.push_back(Box(x0 + 25 * i, y0 - step, 20, 40));
    }
    return boxes;
}

TextLineInfo LineOf(const std::vector<tagRECT>& boxes)
{
    TextLineInfo line;
    line.chars = boxes;
    return line;
}

TEST(TextSkew, BoxesChainBySizeAlignmentAndGap)
{
    struct Case
    {
        const char* what;
        tagRECT a, b;
        bool horizontal, chained, strictChained;
    };
    const Case cases[] = {
        {"20 then 26 high", {0, 0, 10, 20}, {12, -3, 22, 23}, true, false, false},
        {"20 then 24 high", {0, 0, 10, 20}, {12, -2, 22, 22}, true, true, true},
        {"centres 5 apart", {0, 0, 10, 20}, {12, 5, 22, 25}, true, true, true},
        // The third of the height lets the strict test take a wider offset but a shorter gap.
        {"centres 6 apart", {0, 0, 10, 20}, {12, 6, 22, 26}, true, false, true},
        {"gap 23", {0, 0, 10, 20}, {33, 0, 43, 20}, true, true, false},
        {"gap 24", {0, 0, 10, 20}, {34, 0, 44, 20}, true, false, false},
        {"gap 17", {0, 0, 10, 20}, {27, 0, 37, 20}, true, true, true},
        {"vertical column", {0, 0, 20, 10}, {1, 15, 21, 25}, false, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CCloudGeneral::IsValidNNC(c.a, c.b, c.horizontal), c.chained) << c.what;
        EXPECT_EQ(CCloudGeneral::VsIsValidNNC(c.a, c.b, c.horizontal), c.strictChained) << c.what;
    }
}

TEST(TextSkew, LongestChainGivesTheAngle)
{
    CCloudGeneral cg;
    float angle = 1.0f;
    // Level, rising 10 over 100 to the right, and falling.
    std::vector<tagRECT> level = RisingLine(6, 0);
    EXPECT_EQ(cg.CalTextAngle(level, true, angle), 6);
    EXPECT_FLOAT_EQ(angle, 0.0f);
    std::vector<tagRECT> rising = RisingLine(6, 10);
    EXPECT_EQ(cg.CalTextAngle(rising, true, angle), 6);
    EXPECT_NEAR(angle, std::atan(0.1), 1e-6);
    std::vector<tagRECT> falling = RisingLine(6, -10);
    cg.CalTextAngle(falling, true, angle);
    EXPECT_NEAR(angle, -std::atan(0.1), 1e-6);

    // Runs of 4, 3 and 4 boxes (broken by wide gaps) measure nothing.
    std::vector<tagRECT> runs;
    int x = 100;
    for (int run : {4, 3, 4}) {
        for (int i = 0; i < run; ++i, x += 25) {
            runs.push_back(Box(x, 500, 20, 40));
        }
        x += 200;
    }
    EXPECT_EQ(cg.CalTextAngle(runs, true, angle), 4);
    EXPECT_FLOAT_EQ(angle, 0.0f);

    // Two equal runs of 5: the leftmost is measured (it is level, the right one rises).
    std::vector<tagRECT> two = RisingLine(5, 0, 100);
    for (const tagRECT& b : RisingLine(5, 30, 1000)) {
        two.push_back(b);
    }
    EXPECT_EQ(cg.CalTextAngle(two, true, angle), 5);
    EXPECT_FLOAT_EQ(angle, 0.0f);
}

TEST(TextSkew, IdCardDecidesCorrectionAndLargeAngles)
{
    // Second to last centre 1000 px apart; the rises give just inside and just outside the limits.
    struct Case
    {
        int rise;
        bool corrected, big;
    };
    const Case cases[] = {
        {35, true, false},   // 2.005 degrees
        {33, false, false},  // 1.89 degrees
        {-35, true, false},  // -2.005 degrees
        {3639, true, false}, // 19.9993 degrees (over 10000 px)
        {366, false, true},  // 20.10 degrees
    };
    for (const Case& c : cases) {
        CCloudGeneral cg;
        const int n = c.rise == 3639 ? 402 : 42;
        std::vector<TextLineInfo> lines{LineOf(RisingLine(n, c.rise))};
        EXPECT_EQ(cg.GetAngleIDCardProcess(lines), c.corrected) << c.rise;
        EXPECT_EQ(cg.m_bBigAngle, c.big) << c.rise;
    }
    CCloudGeneral none;
    std::vector<TextLineInfo> shortLines{LineOf(RisingLine(4, 0))};
    EXPECT_FALSE(none.GetAngleIDCardProcess(shortLines));
    EXPECT_TRUE(none.m_bBigAngle);
}

TEST(TextSkew, GeneralAcceptsUpTo20DegreesAndAveragesLines)
{
    CCloudGeneral cg;
    // -19.9993 degrees is accepted, -20.10 refused.
    EXPECT_TRUE(cg.GetAngleProcess({LineOf(RisingLine(402, -3639))}));
    EXPECT_FALSE(cg.GetAngleProcess({LineOf(RisingLine(42, -366))}));
    // The plain mean of the line angles, whatever the chain lengths.
    ASSERT_TRUE(cg.GetAngleProcess({LineOf(RisingLine(42, 0)), LineOf(RisingLine(6, 10))}));
    EXPECT_NEAR(cg.m_fAngle, std::atan(0.1) / 2, 1e-6);
    cg.m_fAngle = 0.5f;
    EXPECT_FALSE(cg.GetAngleProcess({}));
    EXPECT_FLOAT_EQ(cg.m_fAngle, 0.5f);
}

// The measured skew and RotateEx agree: text rising to the right gives a positive angle, and turning the image by
// that angle levels the text.
TEST(TextSkew, RotatingByTheSkewLevelsTheText)
{
    const int w = 1200, h = 500;
    CRawImage grey;
    ASSERT_NE(grey.Init(w, h, 8, 300), 0);
    for (int y = 0; y < h; ++y) {
        std::fill(grey.Row(y), grey.Row(y) + w, 255);
    }
    std::vector<tagRECT> boxes;
    for (int i = 0; i < 30; ++i) {
        const int cx = 200 + 28 * i;
        const int cy = 300 - static_cast<int>(std::lround(28 * i * 0.1)); // rises to the right
        boxes.push_back(Box(cx, cy, 20, 40));
        for (int y = cy - 20; y < cy + 20; ++y) {
            std::fill(grey.Row(y) + cx - 10, grey.Row(y) + cx + 10, 0);
        }
    }
    CCloudGeneral cg;
    float angle = 0.0f;
    ASSERT_EQ(cg.CalTextAngle(boxes, true, angle), 30);
    ASSERT_GT(angle, 0.0f);
    CRawImage turned;
    ASSERT_NE(grey.RotateEx(&turned, 0, angle, 1, 1, 1), 0);
    // After the turn the first and the last box stand at the same height.
    auto rowOfInk = [&](int x0, int x1) {
        long long sum = 0, count = 0;
        for (int y = 0; y < turned.m_nHeight; ++y) {
            for (int x = x0; x < x1; ++x) {
                if (turned.Row(y)[x] < 128) {
                    sum += y;
                    ++count;
                }
            }
        }
        return count ? static_cast<double>(sum) / count : -1.0;
    };
    const double left = rowOfInk(150, 260);
    const double right = rowOfInk(950, 1080);
    ASSERT_GE(left, 0);
    ASSERT_GE(right, 0);
    EXPECT_NEAR(left, right, 3.0);
}

// The slant of a baseline as cv::minAreaRect sees it: the direction of the rectangle's long side, positive when it
// rises to the right (y grows downwards).
double BaselineSlant(const cv::Mat& mask)
{
    std::vector<cv::Point> points;
    cv::findNonZero(mask, points);
    cv::Point2f c[4];
    cv::minAreaRect(points).points(c);
    cv::Point2f longest = c[1] - c[0];
    if (cv::norm(c[2] - c[1]) > cv::norm(longest)) {
        longest = c[2] - c[1];
    }
    if (longest.x < 0) {
        longest = -longest;
    }
    return std::atan2(-longest.y, longest.x);
}

// Drawn pages of digit lines turned on screen by a known angle: the skew measured from the layout's character boxes
// matches, in size and sign, the mean slant of the turned baselines, and the identity-card variant corrects it,
// leaves it, or gives up on it by that slant.
TEST(TextSkew, MeasuredSkewFollowsTheBaselines)
{
    const std::string text = "31415926535897932384";
    const int font = cv::FONT_HERSHEY_SIMPLEX;
    // Beyond about 15 degrees neighbouring digits step more than a quarter of their height and the chains break
    // up, so the measure falls short of the slant; 25 degrees is past the limit either way.
    const double turns[] = {0.0, 1.0, -3.0, 5.0, 8.5, -12.0, 15.0, 25.0, -25.0};
    for (double degrees : turns) {
        cv::Mat page(1000, 1400, CV_8UC1, cv::Scalar(255));
        std::vector<cv::Mat> baselines;
        for (int i = 0; i < 5; ++i) {
            const cv::Point origin(400, 330 + 80 * i);
            cv::putText(page, text, origin, font, 1.2, cv::Scalar(0), 2, cv::LINE_8);
            int base = 0;
            const cv::Size size = cv::getTextSize(text, font, 1.2, 2, &base);
            cv::Mat baseline(page.size(), CV_8UC1, cv::Scalar(0));
            cv::line(baseline, origin, origin + cv::Point(size.width, 0), cv::Scalar(255), 1);
            baselines.push_back(baseline);
        }
        const cv::Mat turn = cv::getRotationMatrix2D(cv::Point2f(700, 500), degrees, 1.0); // anticlockwise on screen
        cv::Mat tilted;
        cv::warpAffine(page, tilted, turn, page.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(255));
        double slant = 0.0;
        for (const cv::Mat& b : baselines) {
            cv::Mat turned;
            cv::warpAffine(b, turned, turn, page.size(), cv::INTER_NEAREST);
            slant += BaselineSlant(turned) / baselines.size();
        }
        const double slantDegrees = slant * 180.0 / M_PI;
        ASSERT_NEAR(slantDegrees, degrees, 0.2); // the oracle itself

        CRawImage grey = matimage::FromMat(tilted);
        CRawImage binary = matimage::BinaryFromMat(tilted < 128);
        CCloudGeneral cg;
        const bool measured = cg.GetAngle(grey, binary);
        CCloudGeneral id;
        const bool corrected = id.GetAngleIDCard(grey, binary);
        if (std::fabs(degrees) > 20.0) {
            EXPECT_FALSE(measured) << degrees;
            EXPECT_FALSE(corrected) << degrees;
            EXPECT_TRUE(id.m_bBigAngle) << degrees;
            continue;
        }
        ASSERT_TRUE(measured) << degrees;
        EXPECT_NEAR(cg.m_fAngle, slant, 0.4 * M_PI / 180.0) << degrees;
        if (degrees != 0.0) {
            EXPECT_GT(cg.m_fAngle * degrees, 0.0) << degrees;
        }
        EXPECT_FLOAT_EQ(id.m_fAngle, cg.m_fAngle) << degrees;
        EXPECT_EQ(corrected, std::fabs(degrees) >= 2.0) << degrees;
        EXPECT_FALSE(id.m_bBigAngle) << degrees;
    }
}

TEST(TextSkew, EmptyImagesMeasureNothing)
{
    CCloudGeneral cg;
    cg.m_fAngle = 0.3f;
    CRawImage empty;
    CRawImage bin;
    ASSERT_NE(bin.Init(4, 1, 1, 300), 0);
    EXPECT_FALSE(cg.GetAngle(empty, bin));
    EXPECT_FLOAT_EQ(cg.m_fAngle, 0.0f);
    EXPECT_FALSE(cg.GetAngleIDCard(bin, empty));
    std::vector<TextLineInfo> lines(1);
    EXPECT_EQ(cg.GetTextLines(bin, lines), 0); // one row high
    EXPECT_TRUE(lines.empty());
}

} // namespace
