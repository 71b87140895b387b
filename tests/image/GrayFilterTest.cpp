/*
 * Checks the grey conversion, median, block averaging and black counting of images against tables,
 * plain formulas and OpenCV. Input is made as an OpenCV matrix or as text, turned into a
 * CRawImage, processed, and turned back for comparison. Some tests also call the operation classes
 * directly, because these report a refusal that the CRawImage method may hide or handle
 * differently. Random input comes from fixed seeds, so a failure repeats.
 */
#include "image/DescreenRect.h"
#include "image/GetBlackCount.h"
#include "image/MedianFilter.h"
#include "image/TrueColorToGray.h"

#include "MatImage.h"
#include "TestData.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <random>
#include <vector>

namespace {

using matimage::FromMat;
using matimage::ToMat;

// A fatal gtest assertion cannot be used in a function that returns a value, so a failed read is
// only recorded and the empty matrix goes back to the caller.
cv::Mat Photo(const std::string& path, int flags)
{
    cv::Mat image = cv::imread(path, flags);
    EXPECT_FALSE(image.empty()) << path;
    return image;
}

// The upper bound is exclusive, so 256 lets the byte value 255 occur.
cv::Mat RandomMat(int rows, int cols, int type, unsigned seed)
{
    cv::Mat m(rows, cols, type);
    cv::RNG rng(seed);
    rng.fill(m, cv::RNG::UNIFORM, 0, 256);
    return m;
}

TEST(TrueColorToGray, EveryFilterOnKnownColours)
{
    // Pixels as blue, green, red.
    const std::vector<cv::Vec3b> pixels = {{40, 40, 200}, {200, 40, 40},   {255, 255, 255}, {0, 0, 0},
                                           {40, 200, 40}, {100, 100, 100}, {60, 70, 80},    {90, 120, 60},
                                           {30, 20, 10},  {150, 100, 90},  {0, 0, 255}};
    // Expected values for the pixels above, in the same order. Filters 1, 2 and 3 give the red,
    // green and blue byte, and 11 the smallest of the three. For filter 0 the second pixel gives
    // (3 * 200 + 10 * 40 - 2 * 40) / 10 = 92. The numbers -1, 16 and -7 share one row, as they all
    // lead to the default luminance: the first pixel gives (29 * 40 + 77 * 200 + 150 * 40) >> 8 =
    // 88.
    struct Case
    {
        int filter;
        std::vector<int> grey;
    } cases[] = {
        {0, {200, 92, 255, 0, 204, 110, 72, 135, 27, 127, 255}},
        {1, {200, 40, 255, 0, 40, 100, 80, 60, 10, 90, 255}},
        {2, {40, 40, 255, 0, 200, 100, 70, 120, 20, 100, 0}},
        {3, {40, 200, 255, 0, 40, 100, 60, 90, 30, 150, 0}},
        {4, {40, 200, 255, 0, 200, 100, 60, 120, 30, 150, 0}},
        {5, {255, 0, 255, 0, 0, 100, 71, 0, 0, 102, 255}},
        {6, {0, 0, 255, 0, 255, 100, 71, 255, 17, 102, 0}},
        {7, {0, 255, 255, 0, 0, 100, 71, 97, 17, 255, 0}},
        {8, {0, 255, 255, 0, 0, 100, 71, 245, 17, 255, 0}},
        {9, {255, 255, 255, 0, 0, 100, 71, 97, 17, 255, 255}},
        {10, {87, 58, 245, 0, 133, 100, 71, 98, 18, 102, 76}},
        {11, {40, 40, 255, 0, 40, 100, 60, 60, 10, 90, 0}},
        {12, {12, 92, 255, 0, 204, 110, 72, 135, 27, 127, 0}},
        {13, {255, 255, 255, 0, 255, 255, 71, 255, 18, 255, 255}},
        {14, {12, 40, 255, 0, 204, 110, 72, 135, 27, 90, 0}},
        {15, {58, 87, 255, 0, 133, 100, 68, 104, 21, 113, 29}},
        {-1, {88, 58, 255, 0, 133, 100, 71, 98, 18, 102, 76}},
        {16, {88, 58, 255, 0, 133, 100, 71, 98, 18, 102, 76}},
        {-7, {88, 58, 255, 0, 133, 100, 71, 98, 18, 102, 76}},
    };
    // With a single row, the index of a pixel in the table is also its column.
    cv::Mat row(1, static_cast<int>(pixels.size()), CV_8UC3);
    for (size_t i = 0; i < pixels.size(); ++i)
        row.at<cv::Vec3b>(0, static_cast<int>(i)) = pixels[i];
    CRawImage colour = FromMat(row);
    colour.m_nResolutionX = 200;
    for (const Case& c : cases) {
        CRawImage grey;
        EXPECT_EQ(colour.TrueColorToGray(&grey, c.filter), 1);
        ASSERT_EQ(grey.m_nBitCount, 8) << c.filter;
        EXPECT_EQ(grey.m_nResolutionX, 200);
        for (size_t i = 0; i < pixels.size(); ++i)
            EXPECT_EQ(grey.Row(0)[i], c.grey[i]) << "filter " << c.filter << " pixel " << i;
    }
}

// Every one of the 2^24 colours through the vectorised filters, against the formulas written out plainly.
TEST(TrueColorToGray, FastFiltersAgreeWithTheirFormulasOnEveryColour)
{
    CRawImage colour;
    // 4096 * 4096 is 2^24, so there is exactly one pixel for each 24-bit colour.
    ASSERT_EQ(colour.Init(4096, 4096, 24, 300), 1);
    for (int y = 0; y < 4096; ++y) {
        unsigned char* p = colour.Row(y);
        for (int x = 0; x < 4096; ++x) {
            // The pixel's position is its colour number, with blue in the low byte. Row 1, column
            // 0 is number 4096, which gives blue 0, green 16 and red 0.
            const int rgb = y * 4096 + x;
            p[3 * x] = static_cast<unsigned char>(rgb & 255);
            p[3 * x + 1] = static_cast<unsigned char>((rgb >> 8) & 255);
            p[3 * x + 2] = static_cast<unsigned char>(rgb >> 16);
        }
    }
    // A pixel whose red exceeds both other channels by more than 20 keeps its red value. Otherwise
    // the weighted sum is divided by 10 and limited to 0 .. 255: white reaches 2805 and is cut to
    // 255, while red 20 alone gives -40 and becomes 0. Division truncates towards zero, so sums
    // from -9 to -1 also end at 0.
    auto filter0 = [](int b, int g, int r) {
        if (r - b > 20 && r - g > 20)
            return r;
        const int v = 3 * b + 10 * g - 2 * r;
        return v < -9 ? 0 : v >= 2550 ? 255 : v / 10;
    };
    // The weights add up to 256, so white stays 255 after the shift. The shift drops the fraction
    // without rounding.
    auto luminance = [](int b, int g, int r) { return (29 * b + 77 * r + 150 * g) >> 8; };
    CRawImage grey0, greyDefault;
    colour.TrueColorToGray(&grey0, 0);
    colour.TrueColorToGray(&greyDefault, -1);
    // Mismatches are counted and checked once at the end, which avoids some 33 million separate
    // expectations and as many possible messages.
    int wrong0 = 0, wrongDefault = 0;
    for (int y = 0; y < 4096; ++y) {
        const unsigned char* p = colour.Row(y);
        for (int x = 0; x < 4096; ++x) {
            const int b = p[3 * x], g = p[3 * x + 1], r = p[3 * x + 2];
            wrong0 += grey0.Row(y)[x] != filter0(b, g, r);
            wrongDefault += greyDefault.Row(y)[x] != luminance(b, g, r);
        }
    }
    EXPECT_EQ(wrong0, 0);
    EXPECT_EQ(wrongDefault, 0);
}

// Rows whose widths fall on either side of the vector widths, so that both the vector body and the pixels after it
// are checked at every position of a row: the default luminance and filter 0's ink.
TEST(TrueColorToGray, VectorFiltersOnEveryRowWidth)
{
    auto luminance = [](int b, int g, int r) { return (29 * b + 77 * r + 150 * g) >> 8; };
    auto ink = [](int b, int g, int r) {
        if (r - b > 20 && r - g > 20)
            return r;
        const int v = 3 * b + 10 * g - 2 * r;
        return v < -9 ? 0 : v >= 2550 ? 255 : v / 10;
    };
    unsigned seed = 7;
    for (const int filter : {-1, 0})
        for (int width : {1, 2, 15, 16, 17, 31, 32, 33, 47, 63, 64, 65, 95, 97}) {
            // The seed moves on with each matrix, so the widths do not share data, yet a run can
            // be repeated.
            cv::Mat bgr = RandomMat(3, width, CV_8UC3, seed++);
            // The brightest and darkest pixels give the largest and smallest sums, a pure red the red branch.
            bgr.at<cv::Vec3b>(0, width - 1) = cv::Vec3b(255, 255, 255);
            bgr.at<cv::Vec3b>(1, 0) = cv::Vec3b(0, 0, 0);
            // The three special pixels sit in different rows, so they do not overwrite each other
            // even at width 1. Filter 0 turns this one into 255, the luminance into 77 * 255 >> 8
            // = 76.
            bgr.at<cv::Vec3b>(2, width / 2) = cv::Vec3b(0, 0, 255);
            CRawImage colour = FromMat(bgr);
            CRawImage grey;
            ASSERT_EQ(colour.TrueColorToGray(&grey, filter), 1);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < width; ++x) {
                    const cv::Vec3b p = bgr.at<cv::Vec3b>(y, x);
                    const int want = filter == 0 ? ink(p[0], p[1], p[2]) : luminance(p[0], p[1], p[2]);
                    ASSERT_EQ(grey.Row(y)[x], want)
                        << "filter " << filter << ", " << width << " wide, at " << x << ", " << y;
                }
        }
}

TEST(TrueColorToGray, DefaultFilterFollowsOpenCVLuminance)
{
    REQUIRE_DOCUMENT(path, "pass-cze.jpg");
    cv::Mat bgr = Photo(path, cv::IMREAD_COLOR);
    cv::Mat reference;
    cv::cvtColor(bgr, reference, cv::COLOR_BGR2GRAY);
    CRawImage colour = FromMat(bgr);
    CRawImage grey;
    colour.TrueColorToGray(&grey, -1);
    cv::Mat ours = ToMat(grey);
    cv::Mat diff;
    cv::absdiff(ours, reference, diff);
    double worst = 0;
    cv::minMaxLoc(diff, nullptr, &worst);
    // Both are 0.299 R + 0.587 G + 0.114 B in fixed point; ours truncates where OpenCV rounds.
    EXPECT_LE(worst, 2.0);
    // The difference is signed and bounds how much darker truncation makes the photo on average,
    // whereas the check above bounds the worst single pixel.
    EXPECT_LT(cv::mean(reference)[0] - cv::mean(ours)[0], 1.0);
}

TEST(TrueColorToGray, TargetLeavesSourceAndNullTargetReplacesIt)
{
    cv::Mat bgr = RandomMat(7, 9, CV_8UC3, 3);
    CRawImage colour = FromMat(bgr);
    CRawImage grey;
    colour.TrueColorToGray(&grey, 0);
    EXPECT_EQ(colour.m_nBitCount, 24);
    // Reshaping to one channel is needed because countNonZero does not take a three-channel
    // matrix.
    EXPECT_EQ(cv::countNonZero(ToMat(colour).reshape(1) != bgr.reshape(1)), 0);

    colour.TrueColorToGray(nullptr, 0);
    ASSERT_EQ(colour.m_nBitCount, 8);
    EXPECT_EQ(cv::countNonZero(ToMat(colour) != ToMat(grey)), 0);

    // Grey and 1-bit sources are not converted; the target is not touched.
    CRawImage untouched;
    untouched.Init(3, 3, 1, 300);
    // The image is already grey after the in-place run. The CRawImage method still reports 1
    // although nothing is converted, while the class used directly below reports 0 for the same
    // case.
    EXPECT_EQ(colour.TrueColorToGray(&untouched, 0), 1);
    EXPECT_EQ(untouched.m_nBitCount, 1);
    CTrueColorToGray op(&colour);
    EXPECT_EQ(op.ProcessTo(&untouched), 0);
}

// Filters the input twice, first into an empty target and then into a used one, and expects
// OpenCV's 3 x 3 median both times. It returns nothing so that fatal checks are allowed; these end
// only the helper, and the caller goes on with its next size.
void ExpectMedianAsOpenCV(const cv::Mat& input, const std::string& what)
{
    cv::Mat reference;
    cv::medianBlur(input, reference, 3);
    CRawImage image = FromMat(input);
    CRawImage filtered;
    ASSERT_EQ(image.MedianFilter(&filtered), 1) << what;
    ASSERT_EQ(filtered.m_nBitCount, image.m_nBitCount);
    cv::Mat ours = ToMat(filtered);
    EXPECT_EQ(cv::countNonZero(ours.reshape(1) != reference.reshape(1)), 0) << what;
    EXPECT_EQ(cv::countNonZero(ToMat(image).reshape(1) != input.reshape(1)), 0) << what << ": source changed";
    // A target that already has the geometry is overwritten in full.
    std::memset(filtered.Bits(), 0xAB, filtered.BlockSize());
    ASSERT_EQ(image.MedianFilter(&filtered), 1) << what;
    EXPECT_EQ(cv::countNonZero(ToMat(filtered).reshape(1) != reference.reshape(1)), 0) << what << ": reused target";
    // Counts the bytes that hold pixels, three per pixel in colour. What follows up to the line
    // length is padding and must be 0, not the filler.
    const int used = input.cols * input.channels();
    for (int y = 0; y < filtered.m_nHeight; ++y)
        for (int i = used; i < filtered.m_nLineLength; ++i)
            ASSERT_EQ(filtered.Row(y)[i], 0) << what << ": row padding";
}

TEST(MedianFilter, EqualsOpenCVIncludingTheBorder)
{
    const struct
    {
        // Images with one or two rows or columns have no pixel with a full 3 x 3 neighbourhood, so
        // they test the border handling alone. Colour triples the bytes in a row, so 12 columns
        // are also tried as 36 bytes.
        int rows, cols;
    } sizes[] = {{1, 1}, {1, 7},  {9, 1},  {2, 2},  {3, 3},  {17, 33}, {64, 65}, {1, 34}, {2, 12},
                 {3, 13}, {4, 14}, {5, 23}, {6, 24}, {7, 35}, {2, 66},  {5, 67},  {1, 40}};
    unsigned seed = 1;
    for (const auto& s : sizes) {
        for (int type : {CV_8UC1, CV_8UC3}) {
            ExpectMedianAsOpenCV(RandomMat(s.rows, s.cols, type, seed++), std::to_string(s.rows) + "x" +
                                                                              std::to_string(s.cols) +
                                                                              (type == CV_8UC3 ? " colour" : ""));
        }
    }
    REQUIRE_DOCUMENT(path, "id-esp.png");
    ExpectMedianAsOpenCV(Photo(path, cv::IMREAD_GRAYSCALE), "grey photo");
    ExpectMedianAsOpenCV(Photo(path, cv::IMREAD_COLOR), "colour photo");
}

TEST(MedianFilter, UniformImageKeepsItsFrame)
{
    // OpenCV repeats the edge pixels beyond the border, so a window here holds nine values of 200.
    // With zeros outside, five of a corner's nine values would be 0 and the corner would turn
    // black.
    cv::Mat flat(5, 6, CV_8UC1, cv::Scalar(200));
    CRawImage image = FromMat(flat);
    ASSERT_EQ(image.MedianFilter(nullptr), 1);
    cv::Mat ours = ToMat(image);
    EXPECT_EQ(cv::countNonZero(ours != 200), 0) << "no black frame";
}

TEST(MedianFilter, RefusesBinaryAndNullTarget)
{
    CRawImage binary;
    binary.Init(8, 8, 1, 300);
    CRawImage target;
    EXPECT_EQ(binary.MedianFilter(&target), 0);
    EXPECT_TRUE(target.IsEmpty());
    CRawImage grey = FromMat(RandomMat(4, 4, CV_8UC1, 5));
    CMedianFilter op(&grey);
    // A null target means in place only for the CRawImage method, as in the test above. The class
    // itself refuses it.
    EXPECT_EQ(op.ProcessTo(nullptr), 0);
}

TEST(DescreenRect, BlocksAndRemaindersTakeBlockMeans)
{
    // Columns 1 .. 7 and rows 1 .. 5 with blocks of 3: two whole blocks per row, one whole block row; column 7
    // and rows 4 .. 5 are the remainders.
    cv::Mat grey(7, 9, CV_8UC1);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x)
            grey.at<unsigned char>(y, x) = static_cast<unsigned char>(10 * x + y);
    CRawImage image = FromMat(grey);
    // Right and bottom are exclusive, so 8 and 6 end the area at column 7 and row 5.
    tagRECT rect{1, 1, 8, 6};
    CRawImage out;
    ASSERT_EQ(image.DescreenRect(rect, 3, &out), 1);
    cv::Mat result = ToMat(out);
    // Block (1..3, 1..3) mean 10 * 2 + 2 = 22; block (4..6, 1..3) mean 52.
    cv::Mat expected = grey.clone();
    expected(cv::Rect(1, 1, 3, 3)) = 22;
    expected(cv::Rect(4, 1, 3, 3)) = 52;
    // Remainders are not averaged but take the last mean computed. Column 7 gets 52 although its
    // own mean in these rows would be 72, and rows 4 and 5 get 52 across the full width, even
    // below the block of 22.
    expected(cv::Rect(7, 1, 1, 3)) = 52;
    expected(cv::Rect(1, 4, 7, 2)) = 52;
    EXPECT_EQ(cv::countNonZero(result != expected), 0) << result;
    EXPECT_EQ(cv::countNonZero(ToMat(image) != grey), 0) << "source unchanged";

    // Colour blocks average each byte position; a rectangle reaching outside the image is clipped.
    cv::Mat colour(4, 4, CV_8UC3, cv::Scalar(0, 0, 0));
    colour.at<cv::Vec3b>(0, 0) = {40, 80, 120};
    CRawImage c = FromMat(colour);
    // Clipping leaves columns and rows 0 and 1, a single 2 x 2 block. One coloured pixel among
    // three black ones gives 40 / 4, 80 / 4 and 120 / 4.
    tagRECT big{-5, -5, 2, 2};
    ASSERT_EQ(c.DescreenRect(big, 2, nullptr), 1);
    cv::Mat cr = ToMat(c);
    EXPECT_EQ(cr.at<cv::Vec3b>(1, 1), (cv::Vec3b{10, 20, 30}));
    EXPECT_EQ(cr.at<cv::Vec3b>(2, 2), (cv::Vec3b{0, 0, 0}));

    // 1-bit blocks: half black or more becomes black.
    CRawImage bin = matimage::BinaryFromText({"#...", "#..#", "...#", "...."});
    tagRECT all{0, 0, 4, 4};
    ASSERT_EQ(bin.DescreenRect(all, 2, nullptr), 1);
    cv::Mat br = ToMat(bin);
    EXPECT_EQ(cv::countNonZero(br(cv::Rect(0, 0, 2, 2))), 4);
    EXPECT_EQ(cv::countNonZero(br(cv::Rect(2, 0, 2, 2))), 0);
    EXPECT_EQ(cv::countNonZero(br(cv::Rect(2, 2, 2, 2))), 0);

    CDescreenRect op(&image);
    // A block size of 0 is refused, and so is a rectangle that clipping leaves without pixels.
    op.SetScale(0);
    EXPECT_EQ(op.Descreen(&image), 0);
    tagRECT outside{20, 20, 30, 30};
    op.SetRect(outside);
    op.SetScale(2);
    EXPECT_EQ(op.Descreen(&image), 0);
}

TEST(GetBlackCount, CountsOnlyPixelsInsideTheWidth)
{
    CRawImage image = matimage::BinaryFromText({"##########.#", "............", "#..........#"});
    // Padding bits after column 11 must not count.
    for (int y = 0; y < 3; ++y)
        image.Row(y)[1] |= 0x0F;
    CGetBlackCount counter(&image);
    // The black count is added to the value passed in, so 5 becomes 5 + 11 + 0 + 2 = 18. White is
    // overwritten with the 36 pixels less that running total, so a caller who wants the counts of
    // one image has to start black at 0.
    int black = 5, white = 0;
    EXPECT_EQ(counter.GetBlackCount(black, white), 1);
    EXPECT_EQ(black, 5 + 13);
    EXPECT_EQ(white, 36 - 18);
    EXPECT_EQ(counter.GetBinBlackCount(0, 0, 12), 11);
    // The arguments are the row, the first column and the end column, which is exclusive. Columns
    // 3 to 10 hold seven black pixels; the black one at column 11 is not reached.
    EXPECT_EQ(counter.GetBinBlackCount(0, 3, 11), 7);
    // Columns outside the image are clipped to 0 .. 12, and a row below the image counts as 0.
    EXPECT_EQ(counter.GetBinBlackCount(0, -4, 100), 11);
    EXPECT_EQ(counter.GetBinBlackCount(2, 1, 11), 0);
    EXPECT_EQ(counter.GetBinBlackCount(3, 0, 12), 0);

    CRawImage grey;
    grey.Init(4, 4, 8, 300);
    CGetBlackCount greyCounter(&grey);
    EXPECT_EQ(greyCounter.GetBlackCount(black, white), 0);
    int a = 0, b = 0;
    EXPECT_EQ(image.GetBlackCount(a, b), 1);
    EXPECT_EQ(a, 13);
}

} // namespace
