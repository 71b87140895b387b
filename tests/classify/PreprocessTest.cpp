// Classification preprocessing: black-border removal by components and by the document's sides against OpenCV's
// geometry of a turned card, and the grey-sample operations of CPreProcess against cv::remap and small tables.
#include "MatImage.h"

#include "classify/Classifier.h"
#include "classify/PreProcess.h"
#include "classify/RemoveBlackEdge.h"
#include "classify/RemoveBlackSide.h"
#include "image/BitRow.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstring>
#include <opencv2/imgcodecs.hpp>
#include <set>
#include <tuple>
#include <vector>

namespace {

// Radians per degree: multiplying turns degrees into radians for sin and cos, and dividing turns
// an estimated skew angle back into degrees.
constexpr double kDegree = 3.14159265358979323846 / 180.0;

// A white card of 600 x 380 pixels with a few grey text bars, turned by `degrees` about the centre of an 800 x 560
// black picture; the card's corners are returned.
cv::Mat TurnedCard(double degrees, std::vector<cv::Point2f>& corners)
{
    cv::Mat card(380, 600, CV_8UC3, cv::Scalar(250, 250, 250));
    for (int k = 0; k < 5; ++k)
        cv::rectangle(card, cv::Rect(220, 60 + 55 * k, 300, 18), cv::Scalar(90, 90, 90), cv::FILLED);
    cv::Mat picture(560, 800, CV_8UC3, cv::Scalar(0, 0, 0));
    // The card's centre is at 100 + 300 = 400 and 90 + 190 = 280, the point the picture turns
    // about, so the turned card stays well inside the black frame.
    card.copyTo(picture(cv::Rect(100, 90, 600, 380)));
    const cv::Mat turn = cv::getRotationMatrix2D(cv::Point2f(400, 280), degrees, 1.0);
    cv::Mat turned;
    // Linear interpolation blends the card's edges into the black over about a pixel, so the tests
    // compare sizes with a tolerance of 2 or 3 pixels. Filling with black keeps the uncovered
    // corners part of the border.
    cv::warpAffine(picture, turned, turn, picture.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0));
    // The corners go through the same matrix as the pixels, so they are the exact geometry and do
    // not depend on finding an edge in the picture.
    std::vector<cv::Point2f> flat = {{100, 90}, {700, 90}, {700, 470}, {100, 470}};
    cv::transform(flat, corners, turn);
    return turned;
}

// Builds a CImgData from a one-channel matrix. The row pointers lead into the local clone, which
// is released on return, so this helper relies on the CImgData constructor taking its own copy of
// the pixels.
CImgData Sample(const cv::Mat& grey)
{
    std::vector<unsigned char*> rows;
    cv::Mat copy = grey.clone();
    for (int y = 0; y < copy.rows; ++y)
        rows.push_back(copy.ptr(y));
    return CImgData(rows.data(), copy.cols, copy.rows);
}

} // namespace

TEST(BlackBorder, ComponentMethodFindsTheTurnedCard)
{
    std::vector<cv::Point2f> corners;
    const cv::Mat picture = TurnedCard(3.0, corners);
    const cv::Rect bounds = cv::boundingRect(corners);
    {
        // Without the precise edge: the card's bounding box.
        CRawImage src = matimage::FromMat(picture), dst;
        CRemoveBlackEdge remover;
        // A threshold of 0 makes GetPreciseEdge leave its rectangle as it is, which
        // PreciseEdgeOnlyWithAThresholdBelowOne checks on its own.
        remover.m_fThresh = 0.0f;
        ASSERT_EQ(remover.RemoveBlackEdge(src, dst), 1);
        // At 3 degrees the turned card spans about 600c + 380s = 619 by 380c + 600s = 411 pixels.
        EXPECT_NEAR(dst.m_nWidth, bounds.width, 3);
        EXPECT_NEAR(dst.m_nHeight, bounds.height, 3);
    }
    {
        // With it, each side moves in to where the black corners thin out: between the bounding box and the
        // largest upright box inside the card.
        CRawImage src = matimage::FromMat(picture), dst;
        CRemoveBlackEdge remover;
        ASSERT_EQ(remover.RemoveBlackEdge(src, dst), 1);
        // With s about 0.0523 and c about 0.9986 the lower limits are 579.3 for the width and
        // 348.1 for the height. A cut that went deep into the card would fall below them.
        const double s = std::sin(3.0 * kDegree), c = std::cos(3.0 * kDegree);
        EXPECT_LE(dst.m_nWidth, bounds.width);
        EXPECT_LE(dst.m_nHeight, bounds.height);
        EXPECT_GE(dst.m_nWidth, 600 * c - 380 * s);
        EXPECT_GE(dst.m_nHeight, 380 * c - 600 * s);
    }
    // Images of 7 x 7 pixels or smaller have no inner part to search.
    for (int size : {6, 7}) {
        CRawImage small, dst;
        // The picture is filled with white, so the answer 0 cannot come from a lack of bright
        // pixels.
        small.Init(size, size, 8, 300);
        for (int y = 0; y < size; ++y)
            std::fill(small.Row(y), small.Row(y) + size, 255);
        EXPECT_EQ(CRemoveBlackEdge().RemoveBaseConnComponentAnalysis(small, dst), 0) << size;
    }
    // A picture of 1 bit per pixel is refused with 0.
    CRawImage bilevel, dst;
    bilevel.Init(40, 40, 1, 300);
    EXPECT_EQ(CRemoveBlackEdge().RemoveBlackEdge(bilevel, dst), 0);
}

// Runs the steps of the side method by hand first, to check the angle, then RemoveBlackSide as a
// whole, and last the same method through CClassifier.
TEST(BlackBorder, SideMethodLevelsTheTurnedCard)
{
    for (double degrees : {3.0, -3.0}) {
        std::vector<cv::Point2f> corners;
        const cv::Mat picture = TurnedCard(degrees, corners);
        // minAreaRect may give the two sides in either order, depending on the angle, so the sizes
        // are compared as long and short side, here about 600 and 380.
        const cv::RotatedRect reference = cv::minAreaRect(corners);
        const double refLong = std::max(reference.size.width, reference.size.height);
        const double refShort = std::min(reference.size.width, reference.size.height);

        CRawImage src = matimage::FromMat(picture);
        CRemoveBlackSide side;
        tagRECT region;
        // The region is in coordinates of the whole picture. It is cropped and turned to grey
        // before the search for the vertices, which therefore answers in coordinates of the crop.
        ASSERT_EQ(side.CalculateRawRegion(src, region), 1);
        CRawImage crop;
        ASSERT_NE(src.Crop(&crop, region), 0);
        crop.TrueColorToGray(nullptr, 0);
        std::vector<tagPOINT> found;
        int ok = 0;
        side.SearchAccurateVertex(crop, found, 4, ok);
        ASSERT_EQ(ok, 1) << degrees;
        // Adding the crop's origin brings the vertices back into coordinates of the source
        // picture.
        for (tagPOINT& p : found) {
            p.x += region.left;
            p.y += region.top;
        }
        double angle = 0;
        int horizontal = 0;
        // The angle comes back in radians, hence the division by kDegree below.
        ASSERT_TRUE(CRemoveBlackSide::estimate_skew_angle(found, angle, horizontal));
        // The card is turned anticlockwise on screen by `degrees`: its top side falls to the left.
        EXPECT_NEAR(angle / kDegree, -degrees, 0.2) << degrees;

        CRawImage dst;
        // The result must have the card's own size of 600 x 380. A mere crop to the bounding box
        // would be about 619 x 411 and miss the tolerance of 2.
        ASSERT_EQ(side.RemoveBlackSide(src, dst, 1), 1);
        EXPECT_NEAR(std::max(dst.m_nWidth, dst.m_nHeight), refLong, 2) << degrees;
        EXPECT_NEAR(std::min(dst.m_nWidth, dst.m_nHeight), refShort, 2) << degrees;

        CClassifier classifier;
        // Through the classifier, the erase flag and method 2 must lead to the same levelled size,
        // and the working picture must come out with 8 bits per pixel. The card lies landscape, so
        // its width is the long side.
        classifier.m_bEraseBlackBorder = true;
        classifier.m_nEraseBlackBorderMethod = 2;
        CRawImage work;
        ASSERT_TRUE(classifier.PreprocessImage(src, work));
        EXPECT_EQ(work.m_nBitCount, 8);
        EXPECT_NEAR(work.m_nWidth, refLong, 2);
    }
    // Opposite sides that differ by more than 0.09 radians are no document.
    double angle = 0;
    int horizontal = 0;
    // The side from point 0 to point 1 has the slope -50 / 100, about -0.46 radians, while the
    // opposite side from 2 to 3 has about -0.18. They differ by 0.28.
    EXPECT_FALSE(CRemoveBlackSide::estimate_skew_angle({{0, 50}, {100, 0}, {200, 80}, {90, 100}}, angle, horizontal));
    // Points 0 and 1 share x = 0, so this side is vertical and dy / dx has no value. The set must
    // still be refused.
    EXPECT_FALSE(CRemoveBlackSide::estimate_skew_angle({{0, 50}, {0, 0}, {200, 60}, {90, 100}}, angle, horizontal));
    CRawImage grey, dst;
    // The call that levels the three-channel card answers 0 for this 8-bit picture.
    grey.Init(100, 100, 8, 300);
    EXPECT_EQ(CRemoveBlackSide().RemoveBlackSide(grey, dst, 1), 0);
}

TEST(BlackBorder, PreciseEdgeOnlyWithAThresholdBelowOne)
{
    CRawImage bilevel;
    bilevel.Init(200, 100, 1, 300);
    // Blackens the left 8 columns and the top 5 rows and leaves the rest white.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            if (x < 8 || y < 5)
                bitrow::SetBlack(bilevel.Row(y), x);
    for (float threshold : {0.0f, 1.0f, 1.5f}) {
        CRemoveBlackEdge remover;
        remover.m_fThresh = threshold;
        // GetPreciseEdge changes the rectangle it is given, so each threshold starts from a fresh
        // one.
        tagRECT rect = {0, 0, 200, 100};
        remover.GetPreciseEdge(bilevel, rect);
        EXPECT_EQ(std::make_tuple(rect.left, rect.top, rect.right, rect.bottom), std::make_tuple(0, 0, 200, 100))
            << threshold;
    }
    CRemoveBlackEdge remover;
    // Columns 0 to 7 are black throughout, while column 8 has 5 black pixels of 100, a share of
    // 0.05. Rows 0 to 4 are full, and row 5 has 8 of 200, or 0.04. The threshold 0.7 lies between,
    // so left stops at 8 and top at 5.
    remover.m_fThresh = 0.7f;
    tagRECT rect = {0, 0, 200, 100};
    remover.GetPreciseEdge(bilevel, rect);
    EXPECT_EQ(rect.left, 8);
    EXPECT_EQ(rect.top, 5);
}

TEST(GreySamples, ZoomAgainstRemap)
{
    cv::Mat grey(23, 31, CV_8UC1);
    cv::randu(grey, 0, 256);
    // Smooth enough that OpenCV's coordinates in 1/32 pixel and our truncations stay within 2 grey levels.
    cv::GaussianBlur(grey, grey, cv::Size(0, 0), 2.0);
    CImgData src = Sample(grey), dst;
    // The width grows from 31 to 47 while the height shrinks from 23 to 17, so one call covers
    // both directions.
    const int width = 47, height = 17;
    ASSERT_EQ(CPreProcess().Zoom(src, dst, width, height), 1);
    // The maps: dst(i, j) samples src at (i / (height / srcHeight), j / (width / srcWidth)); OpenCV's linear
    // remap mixes the same four neighbours (our mix truncates each row before mixing in y).
    cv::Mat mapX(height, width, CV_32FC1), mapY(height, width, CV_32FC1);
    const float sy = static_cast<float>(height) / grey.rows, sx = static_cast<float>(width) / grey.cols;
    for (int i = 0; i < height; ++i)
        for (int j = 0; j < width; ++j) {
            mapX.at<float>(i, j) = static_cast<float>(j) / sx;
            mapY.at<float>(i, j) = static_cast<float>(i) / sy;
        }
    cv::Mat reference;
    // The last column samples x = 46 / (47 / 31), about 30.34, past the last source column 30.
    // Replicating the border repeats the edge pixel there instead of mixing in a foreign value.
    cv::remap(grey, reference, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    for (int i = 0; i < height; ++i)
        for (int j = 0; j < width; ++j)
            EXPECT_NEAR(*dst(i, j), reference.at<unsigned char>(i, j), 2) << i << "," << j;
    // Interpolate takes the row first. A position before the first row or at x = 31, one past the
    // last column, gives white, while the last pixel (22, 30) gives its own value.
    EXPECT_EQ(CPreProcess::Interpolate(src, -0.5f, 3.0f), 255);
    EXPECT_EQ(CPreProcess::Interpolate(src, 3.0f, 31.0f), 255);
    EXPECT_EQ(CPreProcess::Interpolate(src, 22.0f, 30.0f), grey.at<unsigned char>(22, 30));
}

// The zoom of rows read in place gives at every sample what Interpolate gives at (i / sy, j / sx): shrinking,
// growing, the same size, one row or column, and rows that lie apart in a padded buffer.
TEST(GreySamples, ZoomOfRowsInPlaceIsInterpolateAtEverySample)
{
    const struct
    {
        int srcWidth, srcHeight, width, height;
    } sizes[] = {{400, 300, 32, 24}, {31, 23, 47, 17}, {37, 23, 37, 23}, {1, 1, 5, 3},
                 {1, 9, 4, 4},       {9, 1, 4, 4},     {5, 5, 1, 1},     {1001, 37, 128, 96}};
    for (const auto& z : sizes) {
        // Each row is followed by 5 bytes of zero, so a zoom that assumed rows without gaps would
        // read wrong pixels.
        const int stride = z.srcWidth + 5;
        std::vector<unsigned char> buffer(static_cast<size_t>(stride) * z.srcHeight, 0);
        std::vector<const unsigned char*> rows;
        for (int y = 0; y < z.srcHeight; ++y) {
            unsigned char* row = buffer.data() + static_cast<size_t>(y) * stride;
            // Neighbouring samples differ strongly, so picking a wrong neighbour shows in the
            // result.
            for (int x = 0; x < z.srcWidth; ++x)
                row[x] = static_cast<unsigned char>((x * 29 + y * 53 + (x * y) % 7) % 256);
            rows.push_back(row);
        }
        CImgData dst;
        ASSERT_EQ(CPreProcess::Zoom(rows.data(), z.srcWidth, z.srcHeight, dst, z.width, z.height), 1);
        ASSERT_EQ(dst.Width(), z.width);
        ASSERT_EQ(dst.Height(), z.height);
        // The comparison below is exact, so the scales and the quotients i / sy and j / sx must be
        // formed in float in just this way. Another order of operations could round to a different
        // coordinate.
        const float sy = static_cast<float>(z.height) / static_cast<float>(z.srcHeight);
        const float sx = static_cast<float>(z.width) / static_cast<float>(z.srcWidth);
        for (int i = 0; i < z.height; ++i)
            for (int j = 0; j < z.width; ++j)
                ASSERT_EQ(*dst(i, j), CPreProcess::Interpolate(rows.data(), z.srcWidth, z.srcHeight,
                                                               static_cast<float>(i) / sy, static_cast<float>(j) / sx))
                    << z.srcWidth << "x" << z.srcHeight << " -> " << z.width << "x" << z.height << " at " << i << ","
                    << j;
        // The overload for CImgData must give the same bytes as the one for row pointers.
        CImgData copy(rows.data(), z.srcWidth, z.srcHeight), fromCopy;
        ASSERT_EQ(CPreProcess().Zoom(copy, fromCopy, z.width, z.height), 1);
        for (int i = 0; i < z.height; ++i)
            EXPECT_EQ(std::memcmp(dst(i, 0), fromCopy(i, 0), static_cast<size_t>(z.width)), 0);
    }
    CImgData dst;
    EXPECT_EQ(CPreProcess::Zoom(nullptr, 4, 4, dst, 2, 2), 0);
    const unsigned char pixel = 7;
    // The row pointer is valid here, so the refusal can only be due to the width of 0.
    const unsigned char* one[] = {&pixel};
    EXPECT_EQ(CPreProcess::Zoom(one, 0, 1, dst, 2, 2), 0);
}

TEST(GreySamples, NormaliseSmoothAndStretch)
{
    cv::Mat two(4, 6, CV_8UC1, cv::Scalar(40));
    // The left half is 200 and the right half 40, so the mean is 120 and each pixel lies one
    // standard deviation, 80, away from it. The two normalised values come out as 255 and 1.
    two(cv::Rect(0, 0, 3, 4)).setTo(200);
    CImgData sample = Sample(two);
    ASSERT_EQ(CPreProcess().GrayNormalize(sample, 0.0f, 1.0f), 1);
    std::set<int> values;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 6; ++j)
            values.insert(*sample(i, j));
    EXPECT_EQ(values, std::set<int>({1, 255}));
    // A flat sample has a deviation of 0 and so nothing to scale by; the call reports 0.
    CImgData flat = Sample(cv::Mat(3, 3, CV_8UC1, cv::Scalar(9)));
    EXPECT_EQ(CPreProcess().GrayNormalize(flat, 0.0f, 1.0f), 0);

    cv::Mat five(5, 5, CV_8UC1);
    cv::randu(five, 0, 256);
    CImgData src = Sample(five), dst;
    ASSERT_EQ(CPreProcess::Smooth_3X3WEIGHTEDDIRECTION(src, dst), 1);
    ASSERT_EQ(dst.Width(), 3);
    ASSERT_EQ(dst.Height(), 3);
    // The 5 x 5 sample gives a 3 x 3 result whose last row and last column stay 0.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(*dst(2, k), 0);
        EXPECT_EQ(*dst(k, 2), 0);
    }
    const int c = 2 * five.at<unsigned char>(1, 1);
    // The sums run through source pixel (1, 1) along the row, the column and both diagonals, with
    // weights 1, 2, 1. The result is the largest sum over 4, truncated: 10, 30, 20 along the best
    // line would give 90 / 4 = 22.
    const int sums[4] = {five.at<unsigned char>(1, 0) + c + five.at<unsigned char>(1, 2),
                         five.at<unsigned char>(0, 1) + c + five.at<unsigned char>(2, 1),
                         five.at<unsigned char>(0, 0) + c + five.at<unsigned char>(2, 2),
                         five.at<unsigned char>(0, 2) + c + five.at<unsigned char>(2, 0)};
    EXPECT_EQ(*dst(0, 0), *std::max_element(sums, sums + 4) / 4);
    CImgData padded = Sample(five);
    // GraySmooth keeps the width of 5, where the plain smoothing above returns 3.
    ASSERT_EQ(CPreProcess().GraySmooth(padded, 1), 1);
    EXPECT_EQ(padded.Width(), 5);

    // The stretch maps the 5% darkest pixels to 0 and the 5% brightest to 255.
    cv::Mat ramp(10, 20, CV_8UC1);
    // The 200 pixels rise from 50 to 149 with each value used twice, so the 5% at either end are
    // 10 pixels: the values 50 to 54 and 145 to 149.
    for (int i = 0; i < 200; ++i)
        ramp.at<unsigned char>(i / 20, i % 20) = static_cast<unsigned char>(50 + i / 2);
    CImgData stretched = Sample(ramp);
    ASSERT_EQ(CPreProcess().GrayEnhance(stretched), 1);
    EXPECT_EQ(*stretched(0, 0), 0);
    EXPECT_EQ(*stretched(9, 19), 255);
    // Pixel (5, 0) was 50 + 100 / 2 = 100 before the stretch, so a value above 100 shows that the
    // middle was rescaled too.
    EXPECT_GT(*stretched(5, 0), 100);
    // With one grey level there is no range to stretch, and the call reports 0.
    CImgData uniform = Sample(cv::Mat(4, 4, CV_8UC1, cv::Scalar(77)));
    EXPECT_EQ(CPreProcess().GrayEnhance(uniform), 0);
}
