#include "OpsMat.h"
#include "image/RawImage.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace {

unsigned long Pack(int blue, int green, int red)
{
    return (static_cast<unsigned long>(blue) << 16) | (static_cast<unsigned long>(green) << 8) |
           static_cast<unsigned long>(red);
}

int Channel(unsigned long colour, int shift)
{
    return static_cast<int>((colour >> shift) & 255);
}

// Text of one colour on paper of another, inside a region of a larger page: the background and ink colours come
// back packed blue-green-red, close to those drawn (the binarisation puts a few edge pixels on either side).
TEST(ExtractTextColor, InkAndPaperOfARegion)
{
    struct Case
    {
        cv::Scalar paper, ink; // blue, green, red
    } cases[] = {
        {{230, 235, 240}, {140, 40, 20}},
        {{180, 230, 250}, {30, 30, 190}},
    };
    for (const Case& c : cases) {
        cv::Mat page(200, 320, CV_8UC3, cv::Scalar(90, 160, 60));
        cv::Mat region = page(cv::Rect(40, 50, 240, 100));
        region.setTo(c.paper);
        cv::putText(region, "ABC 123", cv::Point(10, 70), cv::FONT_HERSHEY_SIMPLEX, 1.8, c.ink, 5, cv::LINE_8);
        CRawImage image = opsmat::FromMat(page);
        unsigned long background = 1, ink = 1;
        ASSERT_EQ(image.ExtractTextColor(tagRECT{40, 50, 280, 150}, background, ink), 1);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(Channel(background, 16 - 8 * k), c.paper[k], 12) << "background channel " << k;
            EXPECT_NEAR(Channel(ink, 16 - 8 * k), c.ink[k], 30) << "ink channel " << k;
        }
    }
}

// A region that binarises all white leaves the ink untouched; a channel whose sum is zero (pure blue paper) leaves
// that colour untouched too; grey images and empty regions are refused.
TEST(ExtractTextColor, UntouchedColoursAndRefusals)
{
    cv::Mat blank(60, 80, CV_8UC3, cv::Scalar(200, 210, 220));
    CRawImage image = opsmat::FromMat(blank);
    unsigned long background = 7, ink = 7;
    ASSERT_EQ(image.ExtractTextColor(tagRECT{0, 0, 80, 60}, background, ink), 1);
    EXPECT_EQ(background, Pack(200, 210, 220));
    EXPECT_EQ(ink, 7u);

    cv::Mat blue(60, 80, CV_8UC3, cv::Scalar(255, 0, 0));
    CRawImage pure = opsmat::FromMat(blue);
    background = ink = 7;
    ASSERT_EQ(pure.ExtractTextColor(tagRECT{0, 0, 80, 60}, background, ink), 1);
    EXPECT_EQ(background, 7u);
    EXPECT_EQ(ink, 7u);

    CRawImage grey = opsmat::FromMat(opsmat::Pattern(40, 30, 1));
    EXPECT_EQ(grey.ExtractTextColor(tagRECT{0, 0, 40, 30}, background, ink), 0);
    EXPECT_EQ(image.ExtractTextColor(tagRECT{100, 100, 120, 120}, background, ink), 0);
    EXPECT_EQ(background, 7u);
}

} // namespace
