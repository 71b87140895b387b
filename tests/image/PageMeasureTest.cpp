/*
 * Checks strip-wise binarisation and blank-page detection on drawn pages and on one photo. Drawn
 * Mats are turned into raw images, the operation runs on them, and its result is compared either
 * with a known answer or with the same work done strip by strip through Crop and GrayToBinary. The
 * blank-page cases revolve around a component size limit that scales with the square of a
 * resolution ratio. Source bit depths are checked afterwards, since a call without a target
 * replaces the source while the other calls must leave it alone.
 */
#include "image/GrayToBinaryBlock.h"
#include "image/JudgeBlank.h"

#include "MatImage.h"
#include "TestData.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

using matimage::BinaryFromMat;
using matimage::FromMat;
using matimage::ToMat;

TEST(GrayToBinaryBlock, StripsAreBinarisedOnTheirOwnAndPlacedAtTheirColumns)
{
    // A page darkening to the right with text-like strokes: one threshold per strip.
    cv::Mat grey(60, 100, CV_8UC1);
    cv::RNG rng(11);
    // The background falls from about 230 to 81 and the noise adds -8 to 7, so the values stay
    // within a byte and above the strokes, which reach 66 at most.
    for (int y = 0; y < grey.rows; ++y)
        for (int x = 0; x < grey.cols; ++x)
            grey.at<unsigned char>(y, x) = static_cast<unsigned char>(230 - 1.5 * x + rng.uniform(-8, 8));
    for (int x = 3; x < 100; x += 9)
        cv::line(grey, {x, 5}, {x + 4, 50}, cv::Scalar(20 + x / 2), 2);
    CRawImage image = FromMat(grey);

    struct Case
    {
        // The edges follow from the whole-number strip width, with the remainder going to the last
        // strip: 100 / 7 gives 14, so the seventh strip runs from 84 to 100 and is 16 wide.
        int strips, method;
        std::vector<int> edges;
    } cases[] = {
        {3, 7, {0, 33, 66, 100}},
        {3, 6, {0, 33, 66, 100}},
        {1, 7, {0, 100}},
        {7, 7, {0, 14, 28, 42, 56, 70, 84, 100}},
    };
    for (const Case& c : cases) {
        CRawImage out;
        EXPECT_EQ(image.GrayToBinaryBlock(&out, c.strips, c.method), 1);
        ASSERT_EQ(out.m_nBitCount, 1);
        ASSERT_EQ(out.m_nWidth, 100);
        cv::Mat expected(60, 100, CV_8UC1, cv::Scalar(0));
        for (size_t i = 0; i + 1 < c.edges.size(); ++i) {
            CRawImage strip, binary;
            tagRECT rect{c.edges[i], 0, c.edges[i + 1], 60};
            ASSERT_EQ(image.Crop(&strip, rect), 1);
            strip.GrayToBinary(&binary, c.method);
            ToMat(binary).copyTo(expected(cv::Rect(c.edges[i], 0, c.edges[i + 1] - c.edges[i], 60)));
        }
        cv::Mat ours = ToMat(out);
        EXPECT_EQ(cv::countNonZero(ours != expected), 0) << c.strips << " strips, method " << c.method;
        EXPECT_GT(cv::countNonZero(ours), 0);
        // One hundred pixels fill 12 bytes and the upper half of byte 12, so its lower four bits
        // lie outside the image.
        for (int y = 0; y < 60; ++y)
            EXPECT_EQ(out.Row(y)[12] & 0x0F, 0) << "padding after column 99 stays clear";
    }
    EXPECT_EQ(image.m_nBitCount, 8) << "the source stays grey";

    CGrayToBinaryBlock none(&image);
    none.SetParam(0, 7);
    CRawImage white;
    // Zero strips is reported as a failure, yet the target still becomes a 1-bit image without
    // black pixels.
    EXPECT_EQ(none.ProcessTo(&white), 0);
    EXPECT_EQ(white.m_nBitCount, 1);
    EXPECT_EQ(cv::countNonZero(ToMat(white)), 0);

    image.GrayToBinaryBlock(nullptr, 3, 7);
    EXPECT_EQ(image.m_nBitCount, 1);
    CGrayToBinaryBlock again(&image);
    CRawImage target;
    EXPECT_EQ(again.ProcessTo(&target), 0) << "a 1-bit source is refused";
}

CRawImage BinaryPage(int width, int height, int resolution)
{
    CRawImage page;
    page.Init(width, height, 1, resolution);
    return page;
}

TEST(JudgeBlank, SpecksTextAndLargeComponents)
{
    struct Case
    {
        const char* name;
        int resolution;                   // of the page
        std::vector<cv::Rect> blackRects; // drawn on an 800 x 600 page
        int dotSpacing;                   // 3 x 3 dots every so many pixels, 0 for none
        // The limit of 300 is inclusive: 20 x 15 = 300 pixels still counts as blank and 20 x 16 =
        // 320 does not. Dots every 6 pixels cover 9 of 36 pixels, a quarter of the page, although
        // each dot is tiny. A fully black page is expected to count as blank.
        int blank;
    } cases[] = {
        {"white page", 300, {}, 0, 1},
        {"one speck of 10 pixels", 300, {cv::Rect(100, 100, 5, 2)}, 0, 1},
        {"component above the limit", 300, {cv::Rect(100, 100, 20, 16)}, 0, 0},
        {"component at the limit", 300, {cv::Rect(100, 100, 20, 15)}, 0, 1},
        // At 150 dpi the limit of 300 pixels scales to 75.
        {"limit scales with resolution", 150, {cv::Rect(100, 100, 10, 8)}, 0, 0},
        {"small at 150 dpi", 150, {cv::Rect(100, 100, 5, 15)}, 0, 1},
        // Many small dots: no large component, but far too much ink for a blank page.
        {"dense dots", 300, {}, 6, 0},
        {"sparse dots", 300, {}, 100, 1},
        {"all black", 300, {cv::Rect(0, 0, 800, 600)}, 0, 1},
    };
    for (const Case& c : cases) {
        cv::Mat mask(600, 800, CV_8UC1, cv::Scalar(0));
        for (const cv::Rect& r : c.blackRects)
            mask(r) = 255;
        if (c.dotSpacing)
            for (int y = 1; y + 3 < 600; y += c.dotSpacing)
                for (int x = 1; x + 3 < 800; x += c.dotSpacing)
                    mask(cv::Rect(x, y, 3, 3)) = 255;
        CRawImage page = BinaryFromMat(mask);
        page.m_nResolutionX = page.m_nResolutionY = c.resolution;
        EXPECT_EQ(page.IsBlankPage(300, 300, 70), c.blank) << c.name;
    }
    // A resolution argument below 50 counts as 300.
    CRawImage page = BinaryPage(200, 200, 300);
    // This block has 16 x 20 = 320 pixels, just above a limit of 300 and far below one of 1200.
    // The limit is multiplied by (page resolution / first argument)^2: 300 * (300 / 150)^2 = 1200,
    // and 1200 * (300 / 600)^2 = 300.
    for (int y = 50; y < 70; ++y)
        for (int x = 50; x < 66; ++x)
            page.Setpointcolor(y, x, true);
    EXPECT_EQ(page.IsBlankPage(10, 300, 70), 0);
    EXPECT_EQ(page.IsBlankPage(150, 300, 70), 1) << "limit 1200 for a 300 dpi page measured at 150";
    EXPECT_EQ(page.IsBlankPage(600, 1200, 70), 0) << "limit 300 again";
}

TEST(JudgeBlank, GreyAndColourPagesAreBinarisedFirst)
{
    // An even grey page has no ink, so binarising it must not invent any.
    cv::Mat grey(400, 500, CV_8UC1, cv::Scalar(235));
    CRawImage blankGrey = FromMat(grey);
    EXPECT_EQ(blankGrey.IsBlankPage(300, 300, 70), 1);
    cv::rectangle(grey, cv::Rect(100, 100, 200, 120), cv::Scalar(10), cv::FILLED);
    CRawImage inked = FromMat(grey);
    EXPECT_EQ(inked.IsBlankPage(300, 300, 70), 0);
    EXPECT_EQ(inked.m_nBitCount, 8) << "the source is not changed";

    REQUIRE_DOCUMENT(path, "id-d.jpg");
    cv::Mat photo = cv::imread(path, cv::IMREAD_COLOR);
    ASSERT_FALSE(photo.empty());
    CRawImage colour = FromMat(photo);
    EXPECT_EQ(colour.IsBlankPage(300, 300, 70), 0);
    EXPECT_EQ(colour.m_nBitCount, 24);
    // Slightly tinted paper checks that a colour page without ink is also found blank.
    cv::Mat paper(photo.size(), CV_8UC3, cv::Scalar(240, 245, 250));
    CRawImage white = FromMat(paper);
    EXPECT_EQ(white.IsBlankPage(300, 300, 70), 1);
}

} // namespace
