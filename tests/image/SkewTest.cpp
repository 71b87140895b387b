// Skew estimation: the chain, random-sample and long-structure estimates on text rendered from a real font and
// rotated by known angles, and the rules of the steps on small synthetic boxes.
#include "MatImage.h"
#include "image/SkewDetector.h"
#include "image/SkewEstimation.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf";

// Black text on white, one string per line, drawn with FreeType at pixelSize with the glyphs' widths scaled by
// condense; the pen advances by the scaled advance of each glyph.
cv::Mat RenderText(const std::vector<std::string>& lines, int pixelSize, double condense, int lineGap, cv::Size size,
                   cv::Point origin)
{
    cv::Mat page(size, CV_8UC1, cv::Scalar(255));
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return cv::Mat();
    if (FT_New_Face(library, kFont, 0, &face) != 0) {
        FT_Done_FreeType(library);
        return cv::Mat();
    }
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
    FT_Matrix narrow = {static_cast<FT_Fixed>(condense * 65536.0), 0, 0, 0x10000};
    FT_Set_Transform(face, &narrow, nullptr);
    int baseline = origin.y;
    for (const std::string& line : lines) {
        int pen = origin.x;
        for (char ch : line) {
            if (FT_Load_Char(face, static_cast<FT_ULong>(static_cast<unsigned char>(ch)), FT_LOAD_RENDER) != 0)
                continue;
            const FT_GlyphSlot g = face->glyph;
            for (unsigned int r = 0; r < g->bitmap.rows; ++r)
                for (unsigned int c = 0; c < g->bitmap.width; ++c) {
                    const int x = pen + g->bitmap_left + static_cast<int>(c);
                    const int y = baseline - g->bitmap_top + static_cast<int>(r);
                    if (x < 0 || y < 0 || x >= size.width || y >= size.height)
                        continue;
                    const unsigned char ink = g->bitmap.buffer[r * static_cast<unsigned int>(g->bitmap.pitch) + c];
                    unsigned char& p = page.at<unsigned char>(y, x);
                    p = static_cast<unsigned char>(std::min<int>(p, 255 - ink));
                }
            pen += static_cast<int>(g->advance.x >> 6);
        }
        baseline += lineGap;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return page;
}

// The page rotated counter-clockwise by degrees about its centre (white fill), as a 1-bit image.
CRawImage RotatedBinary(const cv::Mat& page, double degrees)
{
    const cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(page.cols / 2.0f, page.rows / 2.0f), degrees, 1.0);
    cv::Mat rotated;
    cv::warpAffine(page, rotated, m, page.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(255));
    return matimage::BinaryFromMat(rotated < 128);
}

// Card-number lines of digits from DejaVu Sans Condensed, drawn at 60 % of the font's width as narrow card fonts
// are. Neighbouring characters chain only while their centres differ by less than a fifth of their height, which at
// 15 degrees asks for a pitch below about half the height; the font's own width stops the chains near 11 degrees.
// The chain estimate reads the bottoms of a chain's first and last characters, so each line starts and ends with
// the same digit.
cv::Mat DigitPage()
{
    const std::vector<std::string> lines = {"471602938851662491037465820194", "510377892046138522081563749025",
                                            "338819204657021377456390182473", "806724153390771809341862573108"};
    return RenderText(lines, 50, 0.6, 250, cv::Size(1000, 1250), cv::Point(100, 250));
}

CRawImage Boxes(const std::vector<tagRECT>& boxes, int width, int height)
{
    cv::Mat mask(height, width, CV_8UC1, cv::Scalar(0));
    for (const tagRECT& b : boxes)
        cv::rectangle(mask, cv::Rect(b.left, b.top, b.right - b.left, b.bottom - b.top), cv::Scalar(255), cv::FILLED);
    return matimage::BinaryFromMat(mask);
}

// count boxes of 12 x 20 every 20 columns, each one pixel higher than the one before.
std::vector<tagRECT> RisingBoxes(int count)
{
    std::vector<tagRECT> boxes;
    for (int i = 0; i < count; ++i)
        boxes.push_back(tagRECT{20 + 20 * i, 60 - i, 32 + 20 * i, 80 - i});
    return boxes;
}

} // namespace

TEST(SkewEstimation, RotatedTextFromARealFont)
{
    const cv::Mat page = DigitPage();
    ASSERT_FALSE(page.empty()) << "font " << kFont;
    for (double degrees : {-15.0, -13.5, -12.0, -10.5, -9.0, -7.5, -6.0, -4.5, -3.0, -1.5, -0.3, 0.0,
                           0.5,   1.5,   3.0,   4.5,   6.0,  7.5,  9.0,  10.5, 12.0, 13.5, 15.0}) {
        CRawImage image = RotatedBinary(page, degrees);
        const double got = image.CalculateSkew() * 180.0 / kPi;
        EXPECT_NEAR(got, degrees, 0.2) << "rotated by " << degrees;
    }
}

TEST(SkewEstimation, ChainRules)
{
    CRawImage five = Boxes(RisingBoxes(5), 200, 120);
    EXPECT_DOUBLE_EQ(five.CalculateSkew(), std::atan(1.0 / 20.0));
    CRawImage four = Boxes(RisingBoxes(4), 200, 120);
    EXPECT_EQ(four.CalculateSkew(), 0.0);

    EXPECT_FALSE(CSkewEstimation::IsValidNNC(tagRECT{0, 0, 10, 20}, tagRECT{14, 0, 24, 24}));
    EXPECT_TRUE(CSkewEstimation::IsValidNNC(tagRECT{0, 0, 10, 20}, tagRECT{14, 1, 24, 22}));
    // The gap to the next box must stay below 1.2 times the height.
    EXPECT_FALSE(CSkewEstimation::IsValidNNC(tagRECT{0, 0, 10, 20}, tagRECT{34, 0, 44, 20}));
    EXPECT_TRUE(CSkewEstimation::IsValidNNC(tagRECT{0, 0, 10, 20}, tagRECT{33, 0, 43, 20}));

    CRawImage grey;
    grey.Init(100, 100, 8, 300);
    EXPECT_EQ(grey.CalculateSkew(), 0.0);
}

TEST(SkewEstimation, ComponentFilter)
{
    // 100 x width / height must lie between the ratio bounds once either is set.
    const std::vector<tagRECT> boxes = {{10, 10, 20, 30}, {40, 10, 60, 30}, {80, 10, 83, 30}, {100, 10, 170, 30}};
    CRawImage image = Boxes(boxes, 200, 50);
    CSkewEstimation defaults;
    std::vector<tagRECT> list;
    defaults.CalConnectedComponents(image, list);
    EXPECT_EQ(list.size(), 2u); // too narrow and too wide are dropped
    CSkewEstimation ratio;
    ratio.SetCCThresholdEx(6, 6, 40, 50, 80, 30);
    ratio.CalConnectedComponents(image, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].left, 10);
}

TEST(SkewEstimation, RandomSampleFitIsSeededByTheOperation)
{
    // Centres on a line rising 1 pixel in 10 to the right, plus a few boxes off the line.
    auto page = [](int count) {
        std::vector<tagRECT> boxes;
        for (int i = 0; i < count; ++i)
            boxes.push_back(tagRECT{20 + 30 * i, 400 - 3 * i, 34 + 30 * i, 420 - 3 * i});
        for (int i = 0; i < 3; ++i)
            boxes.push_back(tagRECT{100 + 200 * i, 100 + 40 * i, 114 + 200 * i, 120 + 40 * i});
        return boxes;
    };
    CRawImage image = Boxes(page(20), 800, 500);
    const double first = image.CalculateSkewEx(2, 50, 40, 6, 6, -1, -1);
    EXPECT_NEAR(first, std::atan(0.1), 0.01);
    EXPECT_EQ(image.CalculateSkewEx(2, 50, 40, 6, 6, -1, -1), first);

    for (uint32_t seed : {1u, 99u}) {
        double a = 0.0, b = 0.0;
        CSkewEstimation one, two;
        one.SetSkewMethod(2);
        two.SetSkewMethod(2);
        one.SetRandomSeed(seed);
        two.SetRandomSeed(seed);
        one.CalculateSkew(image, a);
        two.CalculateSkew(image, b);
        EXPECT_EQ(a, b) << "seed " << seed;
        EXPECT_NEAR(a, std::atan(0.1), 0.01) << "seed " << seed;
    }

    // 14 and 46 components are outside the range the fit accepts.
    for (int count : {11, 43}) {
        CRawImage outside = Boxes(page(count), 1500, 500);
        EXPECT_EQ(outside.CalculateSkewEx(2, 50, 40, 6, 6, -1, -1), 0.0) << count + 3 << " components";
    }
}

// The projection of the character centres measures the tilts at which the text-line bands merge and the chains
// break: up to 24 degrees either way, and on a page on its side the tilt of its vertical lines, which levels it by
// the same rotation. Scattered boxes that form no line give no estimate and leave the angle alone.
TEST(SkewEstimation, ProjectionMeasuresLargeTiltsAndPagesOnTheirSide)
{
    const cv::Mat page = DigitPage();
    ASSERT_FALSE(page.empty()) << "font " << kFont;
    const struct
    {
        double rotation; // counter-clockwise turn of the page
        double tilt;     // the levelling angle expected
    } cases[] = {{-24, -24}, {-20, -20}, {-12, -12}, {-3, -3},  {12, 12}, {16, 16},
                 {20, 20},   {24, 24},   {102, 12},  {70, -20}, {-85, 5}};
    for (const auto& c : cases) {
        CRawImage image = RotatedBinary(page, c.rotation);
        // The line methods collect the component boxes the projection reads.
        CSkewEstimation estimation;
        double lineEstimate = 0.0;
        estimation.CalculateSkew(image, lineEstimate);
        double angle = 0.0;
        EXPECT_EQ(estimation.CalculateSkewByProjection(0.44, angle), 1) << "rotated by " << c.rotation;
        EXPECT_NEAR(angle * 180.0 / kPi, c.tilt, 0.3) << "rotated by " << c.rotation;
    }

    // 60 boxes at scattered places: no eight of them share a line.
    std::vector<tagRECT> scattered;
    uint32_t state = 12345;
    for (int i = 0; i < 60; ++i) {
        state = state * 1103515245u + 12345u;
        const int x = static_cast<int>((state >> 8) % 1900);
        state = state * 1103515245u + 12345u;
        const int y = static_cast<int>((state >> 8) % 1900);
        scattered.push_back(tagRECT{x, y, x + 14, y + 24});
    }
    CRawImage specks = Boxes(scattered, 2000, 2000);
    CSkewEstimation estimation;
    double lineEstimate = 0.0;
    estimation.CalculateSkew(specks, lineEstimate);
    ASSERT_EQ(estimation.Components().size(), scattered.size());
    double angle = 0.5;
    EXPECT_EQ(estimation.CalculateSkewByProjection(0.44, angle), 0);
    EXPECT_EQ(angle, 0.5);
}

TEST(SkewDetector, SlopeOfLongThinStructures)
{
    // Two long rules descending to the right by 2 degrees on an image built in memory (scale 6).
    for (double degrees : {-2.0, 2.0}) {
        cv::Mat page(1200, 1800, CV_8UC1, cv::Scalar(255));
        const double t = std::tan(degrees * kPi / 180.0);
        for (int y0 : {400, 800})
            cv::line(page, cv::Point(150, y0), cv::Point(1650, y0 + static_cast<int>(std::lround(1500 * t))),
                     cv::Scalar(0), 30);
        CRawImage image = matimage::FromMat(page);
        EXPECT_NEAR(image.DetectSkew(), t, 0.005) << degrees;
    }
    CRawImage jpeg;
    jpeg.Init(10, 10, 8, 300);
    jpeg.m_bResolutionFromFile = 1;
    EXPECT_EQ(CSkewDetector(&jpeg).GetScale(), 4);
    jpeg.m_bResolutionFromFile = 0;
    EXPECT_EQ(CSkewDetector(&jpeg).GetScale(), 6);
    CRawImage empty;
    double angle = 1.0;
    EXPECT_EQ(CSkewDetector(&empty).Analyse(&angle), 0);
    EXPECT_EQ(angle, 0.0);
}
