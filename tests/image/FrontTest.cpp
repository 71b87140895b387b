/*
 * Checks how CRawImage operations treat their target argument, and the arithmetic of reducing and
 * pasting images. A table of cases runs one operation three times, into a separate target, with a
 * null target and with the image as its own target, and expects the same return value and pixels
 * from the three runs. Reduction and pasting are then compared with values worked out inside the
 * tests, including clipped placement, refused formats and empty images. The opsmat helpers build
 * the images and compare them, so a change to those helpers affects the whole set.
 */
#include "OpsMat.h"
#include "image/RawImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <opencv2/imgproc.hpp>

#include <functional>
#include <string>
#include <vector>

namespace {

using opsmat::FromMat;
using opsmat::SamePixels;

// Grey 0 becomes a black bit and 255 a white one, as the striped piece in the last test shows. The
// case table only flags its 1-bit sources, and the loop converts them here.
CRawImage Binary(const cv::Mat& grey)
{
    return opsmat::BinaryFromMat(grey);
}

// Every operation that takes a target writes the target and leaves this image as it was; with a null target (or
// this image as the target) it replaces this image by the same result.
TEST(OperationFront, TargetLeavesSourceAndMatchesInPlace)
{
    // A width of 41 is not a multiple of 8, so a 1-bit row ends inside a byte. The perspective
    // corners below reach column 40 and row 27, which still lie inside 41 x 29.
    const cv::Mat grey = opsmat::Pattern(41, 29, 1);
    const cv::Mat colour = opsmat::Pattern(41, 29, 3);
    struct Case
    {
        std::string name;
        cv::Mat source;
        bool binary;
        std::function<int(CRawImage&, CRawImage*)> run;
    } cases[] = {
        {"Crop", colour, false,
         [](CRawImage& im, CRawImage* t) {
             return im.Crop(t, tagRECT{3, 4, 30, 20});
         }},
        {"Crop 1-bit", grey, true,
         [](CRawImage& im, CRawImage* t) {
             // The left edge at column 3 is not on a byte boundary, so a 1-bit crop has to move
             // bits between positions and cannot copy whole bytes.
             return im.Crop(t, tagRECT{3, 4, 30, 20});
         }},
        {"PerspectiveTransform", grey, false,
         [](CRawImage& im, CRawImage* t) { return im.PerspectiveTransform(t, 2, 1, 38, 3, 1, 27, 40, 25, 20, 14); }},
        {"PerspectiveTransformEx", colour, false,
         [](CRawImage& im, CRawImage* t) {
             // The first eight numbers are the same source corners as in the case above. The next
             // eight name the target corners (0, 0), (19, 0), (0, 13) and (19, 13), which are the
             // outermost pixels of the 20 x 14 result.
             return im.PerspectiveTransformEx(t, 2, 1, 38, 3, 1, 27, 40, 25, 0, 0, 19, 0, 0, 13, 19, 13, 20, 14);
         }},
        {"CreatThumbImage", colour, false,
         [](CRawImage& im, CRawImage* t) {
             return im.CreatThumbImage(t, tagSIZE{20, 20});
         }},
        {"CreatThumbImage 1-bit", grey, true,
         [](CRawImage& im, CRawImage* t) {
             return im.CreatThumbImage(t, tagSIZE{20, 20});
         }},
        {"GrayToTrueColor", grey, false, [](CRawImage& im, CRawImage* t) { return im.GrayToTrueColor(t); }},
        {"BinToGray", grey, true, [](CRawImage& im, CRawImage* t) { return im.BinToGray(t); }},
        {"BinToTrueColor", grey, true, [](CRawImage& im, CRawImage* t) { return im.BinToTrueColor(t); }},
        {"FlipVert", colour, false, [](CRawImage& im, CRawImage* t) { return im.FlipVert(t); }},
        {"FlipVert 1-bit", grey, true, [](CRawImage& im, CRawImage* t) { return im.FlipVert(t); }},
        {"AdjustColor contrast", colour, false,
         [](CRawImage& im, CRawImage* t) { return im.AdjustColor(t, 2, 60, nullptr, 0); }},
        {"AdjustColor auto", grey, false,
         [](CRawImage& im, CRawImage* t) { return im.AdjustColor(t, 0, 0, nullptr, 0); }},
        {"ReduceImage", colour, false,
         [](CRawImage& im, CRawImage* t) {
             im.ReduceImage(t, 3);
             // The result of ReduceImage is not looked at, so a constant stands in to fit the
             // shared signature. For the two reduction cases the comparison of return values
             // therefore proves nothing, and only the pixels count.
             return 1;
         }},
        {"ReduceImage 1-bit", grey, true,
         [](CRawImage& im, CRawImage* t) {
             im.ReduceImage(t, 2);
             return 1;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRawImage source = c.binary ? Binary(c.source) : FromMat(c.source);
        // Set before the copy is taken, so that the copy carries it too. The in-place run must
        // still hold 4 afterwards, which fails if the operation replaces the image without keeping
        // this field.
        source.m_nLightType = 4;
        const CRawImage original(source);
        CRawImage target;
        // The value is not compared with 1. It only has to be the same for the null target and the
        // self target.
        const int withTarget = c.run(source, &target);
        EXPECT_TRUE(SamePixels(source, original)) << "source changed";
        // A fatal check leaves the whole test, so the cases after a failing one are not run.
        ASSERT_FALSE(target.IsEmpty());

        // Both start from the untouched copy, because an in-place run replaces its image and could
        // not serve the next run.
        CRawImage inPlace(original), self(original);
        EXPECT_EQ(c.run(inPlace, nullptr), withTarget);
        EXPECT_TRUE(SamePixels(inPlace, target));
        EXPECT_EQ(inPlace.m_nLightType, 4);
        // Source and target are one object here, so an operation that resized or cleared its
        // target before reading the source would lose its input.
        EXPECT_EQ(c.run(self, &self), withTarget);
        EXPECT_TRUE(SamePixels(self, target));
    }
}

// The grey filters of the front work in place whatever target they are given.
TEST(OperationFront, GreyFiltersIgnoreTheTarget)
{
    const CRawImage original = FromMat(opsmat::Pattern(30, 20, 1));
    for (int which = 0; which < 2; ++which) {
        CRawImage image(original), other;
        // The size and content differ from the 30 x 20 image, so a result written here would show
        // up.
        other.Init(5, 5, 8, 300);
        const CRawImage otherBefore(other);
        EXPECT_EQ(which == 0 ? image.GrayEdgeExtract(&other, 5) : image.coBlurAverage_c(&other, 1), 1);
        EXPECT_FALSE(SamePixels(image, original));
        EXPECT_TRUE(SamePixels(other, otherBefore));
    }
}

TEST(ReduceImage, GreyAndColourBlocks)
{
    // 7 x 5 grey by 2: 3 x 2 pixels, each the truncated mean of a 2 x 2 block.
    cv::Mat grey = opsmat::Pattern(7, 5, 1);
    CRawImage image = FromMat(grey), out;
    // The resolution is expected back unchanged at 200, although the image has shrunk.
    image.m_nResolutionX = 200;
    image.ReduceImage(&out, 2);
    ASSERT_EQ(out.m_nWidth, 3);
    ASSERT_EQ(out.m_nHeight, 2);
    EXPECT_EQ(out.m_nBitCount, 8);
    EXPECT_EQ(out.m_nResolutionX, 200);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j) {
            // The odd column 6 and row 4 belong to no whole 2 x 2 block and do not enter a sum.
            int sum = grey.at<uchar>(2 * i, 2 * j) + grey.at<uchar>(2 * i, 2 * j + 1) +
                      grey.at<uchar>(2 * i + 1, 2 * j) + grey.at<uchar>(2 * i + 1, 2 * j + 1);
            EXPECT_EQ(out.Row(i)[j], sum / 4);
        }

    // By 2 to 5 on a real photo: 2 x 2 and 3 x 3 means, and for 4 and 5 the mean of the 4 x 4 pixels at the
    // block's corner.
    cv::Mat photo = opsmat::ReadDocument("id-che.jpg");
    // The generated pattern keeps the test running when the photo cannot be read.
    if (photo.empty())
        photo = opsmat::Pattern(120, 80, 3);
    CRawImage colour = FromMat(photo);
    for (int n : {2, 3, 4, 5}) {
        CRawImage reduced;
        colour.ReduceImage(&reduced, n);
        ASSERT_EQ(reduced.m_nWidth, photo.cols / n);
        ASSERT_EQ(reduced.m_nHeight, photo.rows / n);
        ASSERT_EQ(reduced.m_nBitCount, 24);
        // For a factor of 5 the fifth row and column of a block are left out, so the divisor is 16
        // and not 25.
        const int side = std::min(n, 4);
        cv::Mat sums;
        // Anchored at (0, 0) and not normalised, the filter holds at a block's corner the plain
        // sum of the pixels to its right and below. 32-bit sums are needed, since 16 * 255 = 4080
        // does not fit a byte.
        cv::boxFilter(photo, sums, CV_32S, cv::Size(side, side), cv::Point(0, 0), false, cv::BORDER_REPLICATE);
        for (int i = 0; i < reduced.m_nHeight; ++i)
            for (int j = 0; j < reduced.m_nWidth; ++j)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(reduced.Row(i)[3 * j + c], sums.at<cv::Vec3i>(i * n, j * n)[c] / (side * side))
                        << n << " at " << i << "," << j;
    }
}

TEST(ReduceImage, BinaryLevelsFactorOneAndRefusals)
{
    // A 1-bit image by 2: 0 .. 4 black pixels per block give 255, 192, 129, 66 and 3.
    CRawImage binary;
    binary.Init(10, 2, 1, 300);
    for (int k = 0; k < 5; ++k)
        for (int b = 0; b < k; ++b)
            binary.Setpointcolor(b / 2, 2 * k + b % 2, true);
    CRawImage out;
    binary.ReduceImage(&out, 2);
    ASSERT_EQ(out.m_nBitCount, 8);
    ASSERT_EQ(out.m_nWidth, 5);
    // A black pixel takes 63 off 255, so a full block ends at 255 - 4 * 63 = 3 and not at 0.
    const int levels[5] = {255, 192, 129, 66, 3};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(out.Row(0)[k], levels[k]);

    // Factor 1 (and below) leaves the target as it was.
    CRawImage image = FromMat(opsmat::Pattern(9, 9, 1));
    CRawImage copy(image);
    const CRawImage before(copy);
    image.ReduceImage(&copy, 1);
    image.ReduceImage(&copy, 0);
    image.ReduceImage(&copy, -2);
    EXPECT_TRUE(SamePixels(copy, before));

    // A null target reduces the image itself; a reduction to nothing writes nothing.
    image.ReduceImage(nullptr, 4);
    // The calls above left the image at 9 x 9, and 9 / 4 gives 2.
    EXPECT_EQ(image.m_nWidth, 2);
    EXPECT_EQ(image.m_nHeight, 2);
    CRawImage tiny = FromMat(opsmat::Pattern(3, 3, 1)), untouched = FromMat(opsmat::Pattern(4, 4, 1));
    const CRawImage untouchedBefore(untouched);
    // 3 / 4 gives a size of 0, and the target must then keep its own 4 x 4 pixels.
    tiny.ReduceImage(&untouched, 4);
    EXPECT_TRUE(SamePixels(untouched, untouchedBefore));
    CRawImage empty;
    empty.ReduceImage(nullptr, 2);
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(PastImage, CentredPlacementAndFormats)
{
    cv::Mat canvasMat(20, 20, CV_8UC1, cv::Scalar(0));
    cv::Mat pieceMat(10, 10, CV_8UC1);
    // The values run from 1 to 100 without repeats, so a shifted pixel is noticed, and none equals
    // the canvas's 0. Canvas pixel (0, 0) should receive piece pixel (5, 5), which is 1 + 50 + 5 =
    // 56.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            pieceMat.at<uchar>(y, x) = static_cast<uchar>(1 + y * 10 + x);
    CRawImage canvas = FromMat(canvasMat), piece = FromMat(pieceMat);
    // At the centre (0, 0) only the piece's bottom-right 5 x 5 quarter lands, in the canvas's top-left corner.
    EXPECT_EQ(canvas.PastImage(piece, tagPOINT{0, 0}), 1);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(canvas.Row(y)[x], (x < 5 && y < 5) ? 1 + (y + 5) * 10 + (x + 5) : 0) << x << "," << y;
    // Far outside: nothing lands, still 1.
    CRawImage clean = FromMat(canvasMat);
    EXPECT_EQ(clean.PastImage(piece, tagPOINT{-100, 5000}), 1);
    EXPECT_TRUE(SamePixels(clean, FromMat(canvasMat)));

    // 24-bit onto 24-bit copies three bytes; mixed formats are refused.
    CRawImage colourCanvas = FromMat(cv::Mat(8, 8, CV_8UC3, cv::Scalar(0, 0, 0)));
    CRawImage colourPiece = FromMat(cv::Mat(2, 2, CV_8UC3, cv::Scalar(10, 20, 30)));
    // The piece's centre is its pixel (1, 1), so it covers columns and rows 3 and 4. Byte 9 is the
    // first byte of column 3, byte 14 the last byte of column 4, and row 5 lies just below the
    // piece.
    EXPECT_EQ(colourCanvas.PastImage(colourPiece, tagPOINT{4, 4}), 1);
    EXPECT_EQ(colourCanvas.Row(3)[9], 10);
    EXPECT_EQ(colourCanvas.Row(4)[14], 30);
    EXPECT_EQ(colourCanvas.Row(5)[9], 0);
    EXPECT_EQ(colourCanvas.PastImage(piece, tagPOINT{4, 4}), 0);
    CRawImage empty;
    EXPECT_EQ(empty.PastImage(piece, tagPOINT{0, 0}), 0);
}

TEST(PastImage, BinaryCanvasSetsAndClearsBits)
{
    cv::Mat pieceGrey(3, 11, CV_8UC1, cv::Scalar(255));
    pieceGrey.col(0).setTo(0);
    pieceGrey.col(10).setTo(0);
    CRawImage piece = opsmat::BinaryFromMat(pieceGrey);
    CRawImage canvas;
    canvas.Init(30, 10, 1, 300);
    // All black first, so that the piece's white bits must clear.
    for (int y = 0; y < 10; ++y)
        std::memset(canvas.Row(y), 0xFF, static_cast<size_t>(canvas.m_nLineLength));
    ASSERT_EQ(canvas.PastImage(piece, tagPOINT{13, 5}), 1);
    // Piece centre (5, 1) lands on (13, 5): columns 8 .. 18, rows 4 .. 6.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 30; ++x) {
            // The right edge at column 18 falls inside the byte of columns 16 to 23, so the
            // columns from 19 on must survive a partial write of that byte.
            const bool inPiece = x >= 8 && x <= 18 && y >= 4 && y <= 6;
            const bool black = !inPiece || x == 8 || x == 18;
            ASSERT_EQ(opsmat::Bit(canvas, x, y), black) << x << "," << y;
        }
    // Centred here, the piece spans columns -8 to 2 and rows -2 to 0, so it is clipped at the left
    // and the top. Clipping is no failure.
    EXPECT_EQ(canvas.BinPastImage(piece, tagPOINT{-3, -1}), 1);
    CRawImage grey = FromMat(opsmat::Pattern(4, 4, 1));
    EXPECT_EQ(canvas.BinPastImage(grey, tagPOINT{0, 0}), 0);
    EXPECT_EQ(grey.BinPastImage(piece, tagPOINT{0, 0}), 0);
}

} // namespace
