/*
 * Runs image operations on CRawImage and on the two classes that work on one, CGrayProcessor and
 * CColorAdjuster, and compares the pixels with OpenCV results or with values worked out by hand.
 * Test data starts as a cv::Mat, goes through FromMat or BinaryFromMat, passes the operation, and
 * is compared by SamePixels or pixel by pixel through Row. Operations that take a target pointer
 * leave the source as it was when one is given; with a null target they change the image itself.
 * They answer 1 when done and 0 when refused. The tests share no mutable state, so they can run in
 * any order.
 */
#include "OpsMat.h"
#include "image/ColorAdjuster.h"
#include "image/GrayProcessor.h"
#include "image/RawImage.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>

namespace {

using opsmat::FromMat;
using opsmat::SamePixels;
using opsmat::ToMat;

// Falls back to a generated pattern when the photo can't be read, so the tests still run without
// it. maxSide has no effect on the fallback, so callers must cope with either size.
cv::Mat GreyPhoto(int maxSide = 500)
{
    cv::Mat grey = opsmat::ReadDocument("pass-cze.jpg", cv::IMREAD_GRAYSCALE, maxSide);
    return grey.empty() ? opsmat::Pattern(301, 203, 1) : grey;
}

TEST(ColorConvert, GrayToTrueColorMatchesCvtColor)
{
    // The last two give targets large enough for streaming stores, one with rows that start off 16-byte boundaries.
    for (const cv::Mat& grey : {GreyPhoto(), opsmat::Pattern(37, 5, 1), opsmat::Pattern(1, 1, 1),
                                opsmat::Pattern(2403, 2411, 1), opsmat::Pattern(2400, 2400, 1)}) {
        CRawImage image = FromMat(grey), colour;
        // Set by hand so that the check on the target shows the resolution travels with the
        // pixels.
        image.m_nResolutionX = 96;
        ASSERT_EQ(image.GrayToTrueColor(&colour), 1);
        EXPECT_EQ(colour.m_nBitCount, 24);
        EXPECT_EQ(colour.m_nResolutionX, 96);
        cv::Mat reference;
        // Repeats each grey level in blue, green and red, so 77 becomes 77, 77, 77.
        cv::cvtColor(grey, reference, cv::COLOR_GRAY2BGR);
        EXPECT_TRUE(SamePixels(colour, FromMat(reference))) << grey.cols << "x" << grey.rows;
    }
}

// 1-bit to grey and colour: black 0, white 255, for widths that do and do not fill whole bytes; grey then colour
// equals the direct colour conversion.
TEST(ColorConvert, BinaryToGreyAndColour)
{
    for (const cv::Mat& grey : {GreyPhoto(), opsmat::Pattern(37, 5, 1), opsmat::Pattern(8, 2, 1)}) {
        CRawImage binary = opsmat::BinaryFromMat(grey);
        CRawImage asGrey, asColour, viaGrey;
        ASSERT_EQ(binary.BinToGray(&asGrey), 1);
        ASSERT_EQ(binary.BinToTrueColor(&asColour), 1);
        ASSERT_EQ(asGrey.GrayToTrueColor(&viaGrey), 1);
        cv::Mat reference;
        // The comparison is strict: 127 becomes 0 and 128 becomes 255. The test holds only while
        // BinaryFromMat splits the levels at the same place.
        cv::threshold(grey, reference, 127, 255, cv::THRESH_BINARY);
        EXPECT_TRUE(SamePixels(asGrey, FromMat(reference)));
        EXPECT_TRUE(SamePixels(asColour, viaGrey));
    }
}

// A conversion given the wrong format answers 0 and writes nothing, with a target and in place.
TEST(ColorConvert, WrongFormatsAreRefused)
{
    CRawImage grey = FromMat(opsmat::Pattern(9, 7, 1));
    CRawImage colour = FromMat(opsmat::Pattern(9, 7, 3));
    CRawImage binary = opsmat::BinaryFromMat(opsmat::Pattern(9, 7, 1));
    // The target already holds an image of another size than the sources, so a refused call that
    // cleared or reallocated it would show.
    CRawImage target = FromMat(opsmat::Pattern(2, 2, 1));
    const CRawImage targetBefore(target);
    EXPECT_EQ(colour.GrayToTrueColor(&target), 0);
    EXPECT_EQ(binary.GrayToTrueColor(&target), 0);
    EXPECT_EQ(grey.BinToGray(&target), 0);
    EXPECT_EQ(colour.BinToTrueColor(&target), 0);
    EXPECT_TRUE(SamePixels(target, targetBefore));
    const CRawImage greyBefore(grey);
    EXPECT_EQ(grey.BinToGray(nullptr), 0);
    EXPECT_EQ(grey.BinToTrueColor(nullptr), 0);
    EXPECT_TRUE(SamePixels(grey, greyBefore));
    // An image without pixels is refused too, both in place and with a target.
    CRawImage empty;
    EXPECT_EQ(empty.GrayToTrueColor(nullptr), 0);
    EXPECT_EQ(empty.FlipVert(&target), 0);
}

// Flip code 0 swaps top and bottom: row y goes to row rows - 1 - y. Comparing with OpenCV catches
// a wrong mapping, and flipping twice must restore the first image exactly.
TEST(FlipVert, MatchesCvFlipAndTwiceIsIdentity)
{
    cv::Mat grey = GreyPhoto(300), colour;
    cv::cvtColor(grey, colour, cv::COLOR_GRAY2BGR);
    for (const cv::Mat& m : {grey, colour}) {
        CRawImage image = FromMat(m), flipped, back;
        ASSERT_EQ(image.FlipVert(&flipped), 1);
        cv::Mat reference;
        cv::flip(m, reference, 0);
        EXPECT_TRUE(SamePixels(flipped, FromMat(reference)));
        ASSERT_EQ(flipped.FlipVert(&back), 1);
        EXPECT_TRUE(SamePixels(back, image));
    }
    // Neither 37 nor 11 is a multiple of 8, so the last byte of a 1-bit row is only partly used.
    // Flipping moves pixels and thresholding looks at each one alone, so the reference may be
    // flipped first and made 1-bit afterwards.
    CRawImage binary = opsmat::BinaryFromMat(opsmat::Pattern(37, 11, 1)), flipped;
    ASSERT_EQ(binary.FlipVert(&flipped), 1);
    cv::Mat reference;
    cv::flip(opsmat::Pattern(37, 11, 1), reference, 0);
    EXPECT_TRUE(SamePixels(flipped, opsmat::BinaryFromMat(reference)));
}

// Edge magnitudes against OpenCV's Prewitt kernels, with a zero band of 3 pixels along the border.
TEST(GrayProcessor, EdgeExtractMatchesPrewitt)
{
    const cv::Mat grey = GreyPhoto(400);
    cv::Mat kx = (cv::Mat_<float>(3, 3) << -1, 0, 1, -1, 0, 1, -1, 0, 1);
    cv::Mat gx, gy;
    // Float output keeps negative differences and sums above 255 until the absolute value is
    // taken; 8-bit output would cut them off here.
    cv::filter2D(grey, gx, CV_32F, kx);
    cv::filter2D(grey, gy, CV_32F, kx.t());
    gx = cv::abs(gx);
    gy = cv::abs(gy);
    // Indexed by type: 0 is the horizontal difference, 1 the vertical one, 2 their sum. Type 3 has
    // no entry, and the loop expects an answer of 1 with an all-zero target for it.
    const cv::Mat references[3] = {gx, gy, gx + gy};
    for (int type = 0; type < 4; ++type) {
        CRawImage image = FromMat(grey), target;
        CGrayProcessor op(&image);
        ASSERT_EQ(op.EdgeExtract(&target, type), 1);
        EXPECT_TRUE(SamePixels(image, FromMat(grey)));
        cv::Mat expected = cv::Mat::zeros(grey.size(), CV_8UC1);
        if (type < 3) {
            cv::Mat clipped;
            // Saturates only after the two magnitudes are added, so 200 + 100 gives 255 and
            // doesn't wrap round.
            references[type].convertTo(clipped, CV_8U);
            cv::Rect inner(3, 3, grey.cols - 6, grey.rows - 6);
            clipped(inner).copyTo(expected(inner));
        }
        EXPECT_TRUE(SamePixels(target, FromMat(expected))) << "type " << type;
    }
    // The front's form works in place with type 0: a vertical step from 0 to 100 gives 255 beside it.
    cv::Mat step(12, 12, CV_8UC1, cv::Scalar(0));
    step(cv::Rect(6, 0, 6, 12)).setTo(100);
    CRawImage image = FromMat(step);
    ASSERT_EQ(image.GrayEdgeExtract(nullptr, 0), 1);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            // With 12 pixels a side, the zero band of 3 leaves 3 to 8. At x = 5 the right column
            // adds 3 * 100 and the left one 0, so 300 is clipped to 255; x = 6 gives the same. At
            // x = 7 both sides are 100 and cancel. Reading neighbours already overwritten in place
            // would break this pattern.
            const bool inner = y >= 3 && y <= 8 && x >= 3 && x <= 8;
            ASSERT_EQ(image.Row(y)[x], inner && (x == 5 || x == 6) ? 255 : 0) << x << "," << y;
        }
    CRawImage colour = FromMat(opsmat::Pattern(10, 10, 3));
    EXPECT_EQ(colour.GrayEdgeExtract(nullptr, 0), 0);
}

// Mode 1: every pixel at least 2 from the border becomes its 3 x 3 mean. Other modes: the mean unless the pixel
// is within one level of it, written at the pixel's own place (not one pixel up and left).
TEST(GrayProcessor, BlurAverageModes)
{
    const cv::Mat grey = GreyPhoto(300);
    cv::Mat sums;
    // The last argument turns normalising off, so sums holds the plain total of nine pixels and
    // the division below can truncate as integers do.
    cv::boxFilter(grey, sums, CV_32S, cv::Size(3, 3), cv::Point(-1, -1), false);
    for (int mode : {1, 0}) {
        CRawImage image = FromMat(grey), target;
        CGrayProcessor op(&image);
        ASSERT_EQ(op.coBlurAverage_c(&target, mode), 1);
        EXPECT_TRUE(SamePixels(image, FromMat(grey)));
        const int margin = mode == 1 ? 2 : 1;
        for (int y = 0; y < grey.rows; ++y)
            for (int x = 0; x < grey.cols; ++x) {
                const int v = grey.at<uchar>(y, x);
                int expected = v;
                if (y >= margin && y < grey.rows - margin && x >= margin && x < grey.cols - margin) {
                    const int m = sums.at<int>(y, x) / 9;
                    // Only a difference of exactly 1 needs testing, since at 0 the mean and the
                    // pixel are equal. In mode 0 a pixel of 50 stays 50 for a mean of 51 but
                    // becomes 52 for a mean of 52.
                    expected = (mode == 1 || std::abs(v - m) != 1) ? m : v;
                }
                ASSERT_EQ(target.Row(y)[x], expected) << "mode " << mode << " at " << x << "," << y;
            }
    }
    // A step stays where it is.
    cv::Mat step(8, 12, CV_8UC1, cv::Scalar(0));
    step(cv::Rect(6, 0, 6, 8)).setTo(90);
    CRawImage image = FromMat(step);
    ASSERT_EQ(image.coBlurAverage_c(nullptr, 0), 1);
    // At x = 5 one of the three columns is 90, giving 270 / 9 = 30; at x = 6 two are, giving 60. A
    // result written one pixel to the left would put the 30 at x = 4.
    const int row[12] = {0, 0, 0, 0, 0, 30, 60, 90, 90, 90, 90, 90};
    for (int x = 0; x < 12; ++x)
        EXPECT_EQ(image.Row(4)[x], row[x]) << x;
}

// Type 1 adds half the amount, truncated towards zero, and clamps: 101 adds 50, -3 takes off 1, 1
// adds nothing, and 240 + 30 stops at 255. Type 2 changes contrast around 128, which stays put:
// amount 100 pushes 60 down to 16, while -100 pulls 0 up to 35 and 255 down to 219.
TEST(ColorAdjuster, BrightnessAndContrastTables)
{
    struct Case
    {
        int type, amount, in, out;
    } cases[] = {
        {1, 101, 100, 150}, {1, -3, 100, 99}, {1, 60, 240, 255},   {1, -100, 30, 0},
        {1, 1, 77, 77},     {2, 100, 50, 0},  {2, 100, 205, 255},  {2, 100, 128, 128},
        {2, 100, 60, 16},   {2, -100, 0, 35}, {2, -100, 255, 219},
    };
    for (const Case& c : cases) {
        // Grey and colour must give the same result, with the mapping applied alike to all three
        // channels.
        for (int channels : {1, 3}) {
            cv::Mat m(2, 3, channels == 1 ? CV_8UC1 : CV_8UC3, cv::Scalar::all(c.in));
            CRawImage image = FromMat(m), target;
            EXPECT_EQ(image.AdjustColor(&target, c.type, c.amount, nullptr, 0), 1);
            EXPECT_TRUE(SamePixels(image, FromMat(m)));
            EXPECT_TRUE(SamePixels(target, FromMat(cv::Mat(2, 3, m.type(), cv::Scalar::all(c.out)))))
                << "type " << c.type << " amount " << c.amount << " in " << c.in << " channels " << channels;
        }
    }
}

TEST(ColorAdjuster, AutoContrastCutsOneShareAtEachEnd)
{
    // Levels 0 .. 254, ten pixels each; the limit is 2550 / 255 = 10, so lo = 2 and hi = 253.
    cv::Mat ramp(10, 255, CV_8UC1);
    // Column x holds level x, so the column index used in the check below is also the input level.
    for (int x = 0; x < 255; ++x)
        ramp.col(x).setTo(x);
    CRawImage image = FromMat(ramp);
    CColorAdjuster op(&image);
    ASSERT_EQ(op.autoContrast(nullptr), 1);
    // The divisor 251 is hi - lo. Level 3 gives 255 / 251 = 1 and level 100 gives 24990 / 251 =
    // 99. Levels 0 and 254 lie outside lo .. hi and need the clamp, as they would give -2 and 256.
    for (int v : {0, 2, 3, 100, 253, 254})
        EXPECT_EQ(image.Row(5)[v], std::clamp((v - 2) * 255 / 251, 0, 255)) << v;

    // Only 0 and 255: no level is counted, nothing changes.
    cv::Mat two(4, 4, CV_8UC3, cv::Scalar::all(0));
    two(cv::Rect(0, 0, 2, 4)).setTo(cv::Scalar::all(255));
    CRawImage pure = FromMat(two);
    CColorAdjuster pureOp(&pure);
    // Having nothing to stretch still counts as success here, unlike the flat image below, which
    // answers 0.
    EXPECT_EQ(pureOp.autoContrast(nullptr), 1);
    EXPECT_TRUE(SamePixels(pure, FromMat(two)));

    // A flat image has hi <= lo: refused, and a target receives an unchanged copy.
    CRawImage flat = FromMat(cv::Mat(5, 5, CV_8UC1, cv::Scalar(77))), target;
    CColorAdjuster flatOp(&flat);
    EXPECT_EQ(flatOp.autoContrast(&target), 0);
    EXPECT_TRUE(SamePixels(target, flat));
    // 1-bit images are refused by both automatic contrast and brightness.
    CRawImage binary = opsmat::BinaryFromMat(opsmat::Pattern(9, 9, 1));
    CColorAdjuster binaryOp(&binary);
    EXPECT_EQ(binaryOp.autoContrast(nullptr), 0);
    EXPECT_EQ(binaryOp.BrightAdjust(nullptr, 10), 0);
}

// Channel 0 maps all three colours, 1 red, 2 green and 3 blue. The cases use OpenCV's blue, green,
// red order, so channel 1 changes the last value, 30 to 225. An unknown channel such as 9 answers
// 1 but changes nothing.
TEST(ColorAdjuster, TableMappingByChannel)
{
    unsigned char invert[256];
    for (int v = 0; v < 256; ++v)
        invert[v] = static_cast<unsigned char>(255 - v);
    cv::Mat colour(3, 4, CV_8UC3, cv::Scalar(10, 20, 30));
    struct Case
    {
        int channel, result;
        cv::Scalar expected; // blue, green, red
    } cases[] = {
        {0, 1, {245, 235, 225}}, {1, 1, {10, 20, 225}}, {2, 1, {10, 235, 30}},
        {3, 1, {245, 20, 30}},   {9, 1, {10, 20, 30}},
    };
    for (const Case& c : cases) {
        CRawImage image = FromMat(colour);
        CColorAdjuster op(&image);
        EXPECT_EQ(op.ZhiFangChartAdjust(nullptr, invert, c.channel), c.result);
        EXPECT_TRUE(SamePixels(image, FromMat(cv::Mat(3, 4, CV_8UC3, c.expected)))) << "channel " << c.channel;
    }
    CRawImage grey = FromMat(cv::Mat(3, 4, CV_8UC1, cv::Scalar(40)));
    CColorAdjuster greyOp(&grey);
    // A grey image has no single colour to pick, so channel 1 is refused and the level stays 40;
    // channel 0 maps it to 255 - 40 = 215. A null table is refused.
    EXPECT_EQ(greyOp.ZhiFangChartAdjust(nullptr, invert, 1), 0);
    EXPECT_EQ(grey.Row(0)[0], 40);
    EXPECT_EQ(greyOp.ZhiFangChartAdjust(nullptr, invert, 0), 1);
    EXPECT_EQ(grey.Row(0)[0], 215);
    EXPECT_EQ(greyOp.ZhiFangChartAdjust(nullptr, nullptr, 0), 0);
    // Type 3 with a null fourth argument answers 1 and leaves the level at 215.
    EXPECT_EQ(grey.AdjustColor(nullptr, 3, 0, nullptr, 0), 1);
    EXPECT_EQ(grey.Row(0)[0], 215);
}

// An index outside the image is clamped to the nearest column or row, so -5 reads column 0. The
// unclamped cases need a photo with more than 17 columns and 40 rows.
TEST(ColorMeasure, ColumnAndRowMeans)
{
    cv::Mat photo = opsmat::ReadDocument("id-d.jpg", cv::IMREAD_COLOR, 300);
    if (photo.empty())
        photo = opsmat::Pattern(200, 120, 3);
    CRawImage image = FromMat(photo);
    struct Case
    {
        bool column;
        int index, clamped;
    } cases[] = {
        {true, 17, 17},  {true, -5, 0},  {true, 100000, photo.cols - 1},
        {false, 40, 40}, {false, -1, 0}, {false, photo.rows + 3, photo.rows - 1},
    };
    for (const Case& c : cases) {
        // No mean can be -1, so an output left unwritten shows.
        int red = -1, green = -1, blue = -1;
        const int result =
            c.column ? image.GetColumnRGB(red, green, blue, c.index) : image.GetLineRGB(red, green, blue, c.index);
        ASSERT_EQ(result, 1);
        cv::Mat line = c.column ? photo.col(c.clamped) : photo.row(c.clamped);
        cv::Scalar sum = cv::sum(line);
        const double n = static_cast<double>(line.total());
        // Means are rounded down. OpenCV keeps blue in channel 0 and red in channel 2, the reverse
        // of the argument order of the calls above.
        EXPECT_EQ(blue, static_cast<int>(std::floor(sum[0] / n)));
        EXPECT_EQ(green, static_cast<int>(std::floor(sum[1] / n)));
        EXPECT_EQ(red, static_cast<int>(std::floor(sum[2] / n)));
    }
    // Grey images are refused, and red must keep its starting value.
    CRawImage grey = FromMat(opsmat::Pattern(5, 5, 1));
    int red = -1, green = -1, blue = -1;
    EXPECT_EQ(grey.GetColumnRGB(red, green, blue, 1), 0);
    EXPECT_EQ(grey.GetLineRGB(red, green, blue, 1), 0);
    EXPECT_EQ(red, -1);
}

} // namespace
