#include "OpsMat.h"
#include "image/RawImage.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace {

using opsmat::FromMat;
using opsmat::SamePixels;
using opsmat::ToMat;

// Rectangles inside, across and outside the image: the part inside is cut, an empty rectangle succeeds with an
// empty image, and a rectangle with nothing inside is refused with 0 and leaves the target alone. 1-bit crops at
// unaligned columns agree with the grey crop.
TEST(Crop, RectanglesInsideAcrossAndOutside)
{
    cv::Mat photo = opsmat::ReadDocument("id-d.jpg", cv::IMREAD_COLOR, 400);
    if (photo.empty())
        photo = opsmat::Pattern(300, 200, 3);
    cv::Mat grey;
    cv::cvtColor(photo, grey, cv::COLOR_BGR2GRAY);
    const int W = photo.cols, H = photo.rows;
    struct Case
    {
        tagRECT rect;
        int result;
        cv::Rect expected; // the part that must come out
    } cases[] = {
        {{10, 20, 110, 70}, 1, {10, 20, 100, 50}},
        {{13, 7, 14, 8}, 1, {13, 7, 1, 1}},
        {{-15, -4, 50, 30}, 1, {0, 0, 50, 30}},
        {{W - 20, H - 10, W + 40, H + 400}, 1, {W - 20, H - 10, 20, 10}},
        {{-100, -100, W + 100, H + 100}, 1, {0, 0, W, H}},
        {{W + 5, 10, W + 50, 40}, 0, {}},
        {{10, H + 1, 40, H + 30}, 0, {}},
        {{-50, 10, -10, 40}, 0, {}},
        {{40, 30, 20, 50}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.left << "," << c.rect.top << "," << c.rect.right << ","
                                        << c.rect.bottom);
        for (int format = 0; format < 3; ++format) {
            CRawImage source = format == 0 ? FromMat(photo) : format == 1 ? FromMat(grey) : opsmat::BinaryFromMat(grey);
            source.m_nLightType = 2;
            source.m_nResolutionX = 150;
            CRawImage target = FromMat(opsmat::Pattern(3, 3, 1));
            const CRawImage before(target);
            ASSERT_EQ(source.Crop(&target, c.rect), c.result) << "format " << format;
            if (c.result == 0) {
                EXPECT_TRUE(SamePixels(target, before));
                continue;
            }
            ASSERT_EQ(target.m_nWidth, c.expected.width);
            ASSERT_EQ(target.m_nHeight, c.expected.height);
            EXPECT_EQ(target.m_nLightType, 2);
            EXPECT_EQ(target.m_nResolutionX, 150);
            if (format < 2) {
                EXPECT_TRUE(SamePixels(target, FromMat((format == 0 ? photo : grey)(c.expected).clone())));
            } else {
                EXPECT_TRUE(SamePixels(target, opsmat::BinaryFromMat(grey(c.expected).clone())));
                // Bits past the width stay clear, so row-wise counts see only the crop.
                const int pad = target.m_nWidth % 8;
                if (pad != 0) {
                    for (int y = 0; y < target.m_nHeight; ++y)
                        ASSERT_EQ(target.Row(y)[target.m_nWidth / 8] & (0xFF >> pad), 0);
                }
            }
        }
    }
}

TEST(Crop, EmptyRectangleNullTargetAndInPlaceRefusal)
{
    CRawImage image = FromMat(opsmat::Pattern(30, 20, 1));
    CRawImage target;
    EXPECT_EQ(image.Crop(&target, tagRECT{5, 5, 5, 15}), 1);
    EXPECT_EQ(target.m_nWidth, 0);
    EXPECT_TRUE(target.IsEmpty());

    // In place a refused rectangle reports 0 and keeps the image.
    const CRawImage before(image);
    EXPECT_EQ(image.Crop(nullptr, tagRECT{40, 0, 60, 10}), 0);
    EXPECT_TRUE(SamePixels(image, before));
    EXPECT_EQ(image.Crop(nullptr, tagRECT{2, 3, 12, 8}), 1);
    EXPECT_EQ(image.m_nWidth, 10);

    CRawImage empty;
    EXPECT_EQ(empty.Crop(&target, tagRECT{0, 0, 5, 5}), 0);
    EXPECT_EQ(empty.Crop(nullptr, tagRECT{0, 0, 5, 5}), 0);
}

TEST(Paste, PositionsFormatsAndNullPiece)
{
    for (int bitCount : {1, 8, 24}) {
        SCOPED_TRACE(bitCount);
        cv::Mat canvasGrey(12, 20, CV_8UC1, cv::Scalar(255));
        cv::Mat pieceGrey(4, 6, CV_8UC1, cv::Scalar(0));
        auto make = [bitCount](const cv::Mat& g) {
            if (bitCount == 1)
                return opsmat::BinaryFromMat(g);
            if (bitCount == 8)
                return FromMat(g);
            cv::Mat c;
            cv::cvtColor(g, c, cv::COLOR_GRAY2BGR);
            return FromMat(c);
        };
        CRawImage canvas = make(canvasGrey), piece = make(pieceGrey);
        // At a negative position the leading rows and columns of the piece are dropped; at the far corner the
        // trailing ones.
        EXPECT_EQ(canvas.Paste(&piece, tagPOINT{-2, -3}), 1);
        EXPECT_EQ(canvas.Paste(&piece, tagPOINT{17, 10}), 1);
        cv::Mat expected = canvasGrey.clone();
        expected(cv::Rect(0, 0, 4, 1)).setTo(0);
        expected(cv::Rect(17, 10, 3, 2)).setTo(0);
        EXPECT_TRUE(SamePixels(canvas, make(expected)));
        // Entirely outside: nothing written, still 1.
        EXPECT_EQ(canvas.Paste(&piece, tagPOINT{100, 100}), 1);
        EXPECT_EQ(canvas.Paste(&piece, tagPOINT{-6, 0}), 1);
        EXPECT_TRUE(SamePixels(canvas, make(expected)));
        // A null piece is refused rather than read.
        EXPECT_EQ(canvas.Paste(nullptr, tagPOINT{0, 0}), 0);
    }
    // Different bit counts: nothing pasted, 1; an empty canvas: 0.
    CRawImage grey = FromMat(cv::Mat(5, 5, CV_8UC1, cv::Scalar(9)));
    CRawImage colour = FromMat(cv::Mat(2, 2, CV_8UC3, cv::Scalar(1, 2, 3)));
    const CRawImage before(grey);
    EXPECT_EQ(grey.Paste(&colour, tagPOINT{0, 0}), 1);
    EXPECT_TRUE(SamePixels(grey, before));
    CRawImage empty;
    EXPECT_EQ(empty.Paste(&grey, tagPOINT{0, 0}), 0);
}

TEST(Combinate, ModesSizesAndAliasing)
{
    cv::Mat a = opsmat::Pattern(100, 50, 3), b = opsmat::Pattern(100, 30, 3);
    CRawImage first = FromMat(a), second = FromMat(b), target;
    first.m_nResolutionX = 120;
    EXPECT_EQ(first.Combinate(&second, &target, 0), 1);
    ASSERT_EQ(target.m_nWidth, 100);
    ASSERT_EQ(target.m_nHeight, 80);
    EXPECT_EQ(target.m_nResolutionX, 120);
    cv::Mat stacked;
    cv::vconcat(a, b, stacked);
    EXPECT_TRUE(SamePixels(target, FromMat(stacked)));
    EXPECT_EQ(first.Combinate(&second, &target, 1), 0);
    EXPECT_EQ(first.Combinate(&second, &target, 7), 1);
    EXPECT_EQ(first.Combinate(nullptr, &target, 0), 0);
    EXPECT_EQ(first.Combinate(&second, nullptr, 0), 0);
    CRawImage grey = FromMat(opsmat::Pattern(100, 30, 1));
    EXPECT_EQ(first.Combinate(&grey, &target, 0), 0);

    // Side by side, with the first image as the target.
    cv::Mat c = opsmat::Pattern(20, 50, 3);
    CRawImage left = FromMat(a), right = FromMat(c);
    EXPECT_EQ(left.Combinate(&right, &left, 1), 1);
    cv::Mat joined;
    cv::hconcat(a, c, joined);
    EXPECT_TRUE(SamePixels(left, FromMat(joined)));
}

TEST(CreatThumbImage, SizesBoxMeansAndSourceKept)
{
    // 400 x 300 into 100 x 100: scale 0.25, 100 x 75, each pixel a 4 x 4 mean. Blocks of 0 and 255 pass the
    // contrast stretch unchanged, so the mean is seen directly.
    cv::Mat blocks(300, 400, CV_8UC1);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            blocks.at<uchar>(y, x) = ((x / 4 + y / 4) % 3 == 0) ? 0 : 255;
    CRawImage image = FromMat(blocks), thumb;
    ASSERT_EQ(image.CreatThumbImage(&thumb, tagSIZE{100, 100}), 1);
    ASSERT_EQ(thumb.m_nWidth, 100);
    ASSERT_EQ(thumb.m_nHeight, 75);
    cv::Mat expected;
    cv::resize(blocks, expected, cv::Size(100, 75), 0, 0, cv::INTER_AREA);
    EXPECT_TRUE(SamePixels(thumb, FromMat(expected)));

    // A fractional factor (1.5) averages whole pixels: a flat grey page stays at its level instead of darkening.
    CRawImage flat = FromMat(cv::Mat(300, 300, CV_8UC3, cv::Scalar(200, 180, 160)));
    ASSERT_EQ(flat.CreatThumbImage(&thumb, tagSIZE{200, 250}), 1);
    ASSERT_EQ(thumb.m_nWidth, 200);
    ASSERT_EQ(thumb.m_nHeight, 200);
    EXPECT_TRUE(SamePixels(thumb, FromMat(cv::Mat(200, 200, CV_8UC3, cv::Scalar(200, 180, 160)))));

    // A 1-bit source is read as grey and stays 1-bit.
    CRawImage binary = opsmat::BinaryFromMat(blocks);
    const CRawImage before(binary);
    ASSERT_EQ(binary.CreatThumbImage(&thumb, tagSIZE{100, 100}), 1);
    EXPECT_EQ(thumb.m_nBitCount, 8);
    EXPECT_TRUE(SamePixels(binary, before));
    EXPECT_TRUE(SamePixels(thumb, FromMat(expected)));

    // A larger bounding size enlarges by repeating pixels; a size without area or an empty source is refused.
    CRawImage small = FromMat(blocks(cv::Rect(0, 0, 8, 8)).clone());
    ASSERT_EQ(small.CreatThumbImage(&thumb, tagSIZE{16, 16}), 1);
    EXPECT_EQ(thumb.m_nWidth, 16);
    EXPECT_EQ(thumb.Row(0)[0], 0);
    EXPECT_EQ(thumb.Row(15)[15], blocks.at<uchar>(7, 7));
    EXPECT_EQ(image.CreatThumbImage(&thumb, tagSIZE{0, 100}), 0);
    EXPECT_EQ(image.CreatThumbImage(nullptr, tagSIZE{-5, 100}), 0);
    EXPECT_EQ(image.m_nWidth, 400);
    CRawImage empty;
    EXPECT_EQ(empty.CreatThumbImage(&thumb, tagSIZE{10, 10}), 0);
}

} // namespace
