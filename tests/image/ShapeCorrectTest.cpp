#include "OpsMat.h"
#include "image/RawImage.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <vector>

namespace {

using opsmat::FromMat;
using opsmat::ToMat;

constexpr int kRectW = 400;
constexpr int kRectH = 300;
const double kFractions[] = {0.06, 0.5, 0.94};

// A white rectangle with black dots at fixed fractions of its sides.
cv::Mat DottedRectangle()
{
    cv::Mat m(kRectH, kRectW, CV_8UC1, cv::Scalar(255));
    for (double fy : kFractions)
        for (double fx : kFractions)
            cv::circle(m, cv::Point2d(fx * kRectW, fy * kRectH), 6, cv::Scalar(0), cv::FILLED, cv::LINE_AA, 0);
    return m;
}

// Centroid of the dark pixels within radius of p.
cv::Point2d DarkCentroid(const cv::Mat& grey, cv::Point2d p, int radius)
{
    double n = 0, sx = 0, sy = 0;
    for (int y = std::max(0, int(p.y) - radius); y <= std::min(grey.rows - 1, int(p.y) + radius); ++y)
        for (int x = std::max(0, int(p.x) - radius); x <= std::min(grey.cols - 1, int(p.x) + radius); ++x) {
            const double w = 255 - grey.at<uchar>(y, x);
            if (w > 64) {
                n += w;
                sx += w * x;
                sy += w * y;
            }
        }
    return n > 0 ? cv::Point2d(sx / n, sy / n) : cv::Point2d(-1000, -1000);
}

// A rectangle photographed in perspective, its edges converging to the right, left, top, bottom or two ways, is
// straightened: every dot, those next to the corners included, lands within one pixel of its place in the
// bounding-size output, and the picture agrees with OpenCV's perspective warp of the same quadrilateral.
TEST(ShapeCorrect, StraightensQuadrilateralsConvergingEitherWay)
{
    struct Case
    {
        const char* name;
        cv::Point quad[4]; // top-left, top-right, bottom-right, bottom-left
    } cases[] = {
        {"converge right", {{40, 40}, {460, 110}, {460, 330}, {40, 420}}},
        {"converge left", {{40, 110}, {460, 40}, {460, 420}, {40, 330}}},
        {"converge above", {{150, 40}, {350, 40}, {480, 400}, {20, 400}}},
        {"converge below", {{20, 40}, {480, 40}, {350, 400}, {150, 400}}},
        {"converge right and below", {{30, 30}, {470, 90}, {380, 330}, {90, 430}}},
        {"converge left and above", {{110, 80}, {400, 30}, {470, 430}, {30, 350}}},
    };
    const cv::Mat rect = DottedRectangle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<cv::Point2f> from = {{0, 0}, {kRectW, 0}, {kRectW, kRectH}, {0, kRectH}};
        std::vector<cv::Point2f> to(c.quad, c.quad + 4);
        cv::Mat photo;
        cv::warpPerspective(rect, photo, cv::getPerspectiveTransform(from, to), cv::Size(520, 480), cv::INTER_LINEAR,
                            cv::BORDER_CONSTANT, cv::Scalar(255));
        for (int channels : {1, 3}) {
            cv::Mat input = photo;
            if (channels == 3)
                cv::cvtColor(photo, input, cv::COLOR_GRAY2BGR);
            CRawImage source = FromMat(input);
            CRawImage target;
            tagPOINT p[4];
            for (int k = 0; k < 4; ++k)
                p[k] = tagPOINT{c.quad[k].x, c.quad[k].y};
            ASSERT_EQ(source.ShapeCorrect(&target, 0, p[0], p[1], p[2], p[3]), 1);
            const int W = std::max(p[1].x, p[2].x) - std::min(p[0].x, p[3].x);
            const int H = std::max(p[3].y, p[2].y) - std::min(p[0].y, p[1].y);
            ASSERT_EQ(target.m_nWidth, W);
            ASSERT_EQ(target.m_nHeight, H);
            ASSERT_EQ(target.m_nBitCount, channels * 8);
            EXPECT_EQ(target.m_nResolutionX, 300);
            cv::Mat out = ToMat(target);
            if (channels == 3)
                cv::cvtColor(out, out, cv::COLOR_BGR2GRAY);
            for (double fy : kFractions)
                for (double fx : kFractions) {
                    const cv::Point2d want(fx * W, fy * H);
                    const cv::Point2d got = DarkCentroid(out, want, 14);
                    EXPECT_NEAR(got.x, want.x, 1.0) << "dot " << fx << "," << fy;
                    EXPECT_NEAR(got.y, want.y, 1.0) << "dot " << fx << "," << fy;
                }
            std::vector<cv::Point2f> outCorners = {{0, 0}, {float(W), 0}, {float(W), float(H)}, {0, float(H)}};
            cv::Mat reference;
            cv::warpPerspective(photo, reference, cv::getPerspectiveTransform(to, outCorners), cv::Size(W, H),
                                cv::INTER_NEAREST, cv::BORDER_REPLICATE);
            cv::Mat diff;
            cv::absdiff(out, reference, diff);
            EXPECT_LT(cv::mean(diff)[0], 3.0);
        }
    }
}

// An axis-parallel rectangle has no vanishing point: the result is the crop of its bounding box. Corners out of
// order unload the target (and report 0 in place as well); 1-bit sources are refused.
TEST(ShapeCorrect, PlainCropAndRefusals)
{
    const cv::Mat photo = opsmat::Pattern(120, 90, 3);
    CRawImage source = FromMat(photo);
    CRawImage target;
    ASSERT_EQ(source.ShapeCorrect(&target, 0, {10, 12}, {70, 12}, {70, 52}, {10, 52}), 1);
    EXPECT_TRUE(opsmat::SamePixels(target, FromMat(photo(cv::Rect(10, 12, 60, 40)).clone())));

    struct Case
    {
        const char* name;
        tagPOINT p[4];
    } refused[] = {
        {"top below bottom", {{10, 60}, {70, 60}, {70, 20}, {10, 20}}},
        {"left right of right", {{80, 10}, {20, 10}, {20, 60}, {80, 60}}},
        {"top-right level with bottom", {{10, 10}, {70, 60}, {70, 60}, {10, 70}}},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        target = FromMat(photo);
        EXPECT_EQ(source.ShapeCorrect(&target, 0, c.p[0], c.p[1], c.p[2], c.p[3]), 0);
        EXPECT_TRUE(target.IsEmpty());
        CRawImage inPlace = FromMat(photo);
        EXPECT_EQ(inPlace.ShapeCorrect(nullptr, 0, c.p[0], c.p[1], c.p[2], c.p[3]), 0);
    }
    CRawImage bits = opsmat::BinaryFromMat(opsmat::Pattern(40, 30, 1));
    target = FromMat(photo);
    EXPECT_EQ(bits.ShapeCorrect(&target, 0, {1, 1}, {30, 3}, {35, 25}, {2, 20}), 0);
    EXPECT_TRUE(target.IsEmpty());

    // In place, the source becomes the corrected picture.
    CRawImage inPlace = FromMat(photo);
    ASSERT_EQ(inPlace.ShapeCorrect(nullptr, 0, {10, 12}, {70, 12}, {70, 52}, {10, 52}), 1);
    EXPECT_EQ(inPlace.m_nWidth, 60);
    EXPECT_EQ(inPlace.m_nHeight, 40);
}

// Punched holes: solid disks of the given size in the border quarters are whitened in a 1-bit page, every one of
// them; a disk in the middle, a ring (hollow inner box), a dot below the smallest size and a blob above the
// largest stay. The source keeps its pixels; an 8-bit page has its holes found but nothing erased.
TEST(EraseBlackHole, WhitensSolidDisksNearBorders)
{
    cv::Mat page(800, 600, CV_8UC1, cv::Scalar(255));
    const cv::Point holes[] = {{60, 150}, {60, 650}, {540, 400}, {300, 60}};
    for (const cv::Point& h : holes)
        cv::circle(page, h, 30, cv::Scalar(0), cv::FILLED);
    const cv::Point kept[] = {{300, 400}, {60, 400}, {540, 150}, {540, 650}};
    cv::circle(page, kept[0], 30, cv::Scalar(0), cv::FILLED);                     // middle of the page
    cv::circle(page, kept[1], 30, cv::Scalar(0), 4);                              // ring
    cv::circle(page, kept[2], 8, cv::Scalar(0), cv::FILLED);                      // too small
    cv::rectangle(page, cv::Rect(490, 600, 100, 180), cv::Scalar(0), cv::FILLED); // too large
    CRawImage source = opsmat::BinaryFromMat(page);
    const CRawImage before(source);
    CRawImage target;
    ASSERT_EQ(source.EraseBlackHole(&target, 40, 160, 10), 1);
    EXPECT_TRUE(opsmat::SamePixels(source, before));
    ASSERT_EQ(target.m_nBitCount, 1);
    for (const cv::Point& h : holes)
        EXPECT_FALSE(opsmat::Bit(target, h.x, h.y)) << h;
    EXPECT_TRUE(opsmat::Bit(target, kept[0].x, kept[0].y));
    EXPECT_TRUE(opsmat::Bit(target, kept[1].x + 29, kept[1].y));
    EXPECT_TRUE(opsmat::Bit(target, kept[2].x, kept[2].y));
    EXPECT_TRUE(opsmat::Bit(target, 540, 690));

    // In place the fixed sizes 40 and 160 apply, whatever is asked.
    CRawImage inPlace(before);
    ASSERT_EQ(inPlace.EraseBlackHole(nullptr, 1, 2, 3), 1);
    EXPECT_TRUE(opsmat::SamePixels(inPlace, target));

    CRawImage grey = FromMat(page);
    CRawImage untouched = FromMat(opsmat::Pattern(8, 8, 1));
    const CRawImage untouchedBefore(untouched);
    EXPECT_EQ(grey.EraseBlackHole(&untouched, 40, 160, 10), 1);
    EXPECT_TRUE(opsmat::SamePixels(untouched, untouchedBefore));
    EXPECT_EQ(grey.Row(150)[60], 0);

    CRawImage empty;
    EXPECT_EQ(empty.EraseBlackHole(&target, 40, 160, 10), 0);
}

} // namespace
