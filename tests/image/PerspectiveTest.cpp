#include "OpsMat.h"
#include "image/PerspectiveTransform.h"
#include "image/RawImage.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <vector>

namespace {

using opsmat::FromMat;
using opsmat::ToMat;

struct Quad
{
    float x[4], y[4];
};

// Every quadrilateral-to-quadrilateral mapping takes point i onto point i, and agrees with OpenCV's own solution
// of the same correspondences inside the quadrilateral.
TEST(PerspectiveMapping, QuadToQuadMapsCornersAndAgreesWithOpenCV)
{
    struct Case
    {
        const char* name;
        Quad from, to;
    } cases[] = {
        {"parallelogram to parallelogram", {{0, 10, 12, 2}, {0, 0, 5, 5}}, {{3, 23, 27, 7}, {1, 1, 11, 11}}},
        {"rectangle to trapezoid", {{0, 99, 0, 99}, {0, 0, 199, 199}}, {{10, 110, 0, 130}, {20, 25, 220, 230}}},
        {"card corners", {{0, 999, 0, 999}, {0, 0, 629, 629}}, {{412, 2950, 380, 3010}, {640, 700, 2210, 2290}}},
        {"general to general", {{5, 60, 70, 2}, {3, 8, 50, 45}}, {{100, 400, 380, 90}, {50, 70, 300, 310}}},
    };
    for (const Case& c : cases) {
        PerspectiveTransform t = PerspectiveTransform().quadrilateralToQuadrilateral(
            c.from.x[0], c.from.y[0], c.from.x[1], c.from.y[1], c.from.x[2], c.from.y[2], c.from.x[3], c.from.y[3],
            c.to.x[0], c.to.y[0], c.to.x[1], c.to.y[1], c.to.x[2], c.to.y[2], c.to.x[3], c.to.y[3]);
        std::vector<cv::Point2f> src, dst;
        for (int i = 0; i < 4; ++i) {
            float X, Y;
            t.transformPoint(c.from.x[i], c.from.y[i], X, Y);
            EXPECT_NEAR(X, c.to.x[i], 0.02) << c.name << " corner " << i;
            EXPECT_NEAR(Y, c.to.y[i], 0.02) << c.name << " corner " << i;
            src.emplace_back(c.from.x[i], c.from.y[i]);
            dst.emplace_back(c.to.x[i], c.to.y[i]);
        }
        cv::Mat m = cv::getPerspectiveTransform(src, dst);
        std::vector<cv::Point2f> inner{{(src[0] + src[1] + src[2] + src[3]) * 0.25f},
                                       {src[0] * 0.7f + src[3] * 0.3f},
                                       {src[1] * 0.2f + src[2] * 0.8f}},
            mapped;
        cv::perspectiveTransform(inner, mapped, m);
        for (size_t i = 0; i < inner.size(); ++i) {
            float X, Y;
            t.transformPoint(inner[i].x, inner[i].y, X, Y);
            EXPECT_NEAR(X, mapped[i].x, 0.05) << c.name;
            EXPECT_NEAR(Y, mapped[i].y, 0.05) << c.name;
        }
    }
}

TEST(PerspectiveMapping, ParallelogramHasNoProjectiveTerms)
{
    PerspectiveTransform t;
    t.squareToQuadrilateral(2, 3, 12, 4, 14, 9, 4, 8);
    EXPECT_FLOAT_EQ(t.a11, 10);
    EXPECT_FLOAT_EQ(t.a21, 2);
    EXPECT_FLOAT_EQ(t.a31, 2);
    EXPECT_FLOAT_EQ(t.a12, 1);
    EXPECT_FLOAT_EQ(t.a22, 5);
    EXPECT_FLOAT_EQ(t.a32, 3);
    EXPECT_FLOAT_EQ(t.a13, 0);
    EXPECT_FLOAT_EQ(t.a23, 0);
    EXPECT_FLOAT_EQ(t.a33, 1);
}

// times applies its argument first; the adjoint undoes the mapping.
TEST(PerspectiveMapping, CompositionOrderAndAdjoint)
{
    PerspectiveTransform a, b;
    a.squareToQuadrilateral(10, 20, 110, 25, 120, 220, 0, 200);
    b.squareToQuadrilateral(0.1f, 0.0f, 0.9f, 0.1f, 1.0f, 0.8f, 0.0f, 1.0f);
    PerspectiveTransform ab = a.times(b);
    PerspectiveTransform inverse = a.buildAdjoint();
    for (float u : {0.0f, 0.3f, 1.0f})
        for (float v : {0.0f, 0.6f, 1.0f}) {
            float bx, by, X, Y, cx, cy, back_x, back_y;
            b.transformPoint(u, v, bx, by);
            a.transformPoint(bx, by, X, Y);
            ab.transformPoint(u, v, cx, cy);
            EXPECT_NEAR(cx, X, 1e-3);
            EXPECT_NEAR(cy, Y, 1e-3);
            inverse.transformPoint(X, Y, back_x, back_y);
            EXPECT_NEAR(back_x, bx, 1e-4);
            EXPECT_NEAR(back_y, by, 1e-4);
        }
}

TEST(PointTransform, SetPTParamsMapsTheFourPointsAndRounds)
{
    CRawImage::SetPTParams(0, 0, 999, 0, 0, 629, 999, 629, 412, 640, 2950, 700, 380, 2210, 3010, 2290);
    const int from[4][2] = {{0, 0}, {999, 0}, {0, 629}, {999, 629}};
    const int to[4][2] = {{412, 640}, {2950, 700}, {380, 2210}, {3010, 2290}};
    for (int i = 0; i < 4; ++i) {
        int X = 0, Y = 0;
        CRawImage::transformPoint(from[i][0], from[i][1], X, Y);
        EXPECT_EQ(X, to[i][0]);
        EXPECT_EQ(Y, to[i][1]);
    }
    cv::Mat m =
        cv::getPerspectiveTransform(std::vector<cv::Point2f>{{0, 0}, {999, 0}, {0, 629}, {999, 629}},
                                    std::vector<cv::Point2f>{{412, 640}, {2950, 700}, {380, 2210}, {3010, 2290}});
    std::vector<cv::Point2f> in{{500, 300}, {17, 601}}, out;
    cv::perspectiveTransform(in, out, m);
    for (size_t i = 0; i < in.size(); ++i) {
        int X = 0, Y = 0;
        CRawImage::transformPoint(static_cast<int>(in[i].x), static_cast<int>(in[i].y), X, Y);
        EXPECT_NEAR(X, std::floor(out[i].x + 0.5f), 1);
        EXPECT_NEAR(Y, std::floor(out[i].y + 0.5f), 1);
    }
    // A degenerate mapping (all points on one spot) has no inverse: the coordinates come out NaN and are answered
    // as 0 instead of being converted out of range.
    CRawImage::SetPTParams(5, 5, 5, 5, 5, 5, 5, 5, 1, 2, 3, 4, 5, 6, 7, 8);
    int X = -7, Y = -7;
    CRawImage::transformPoint(10, 10, X, Y);
    EXPECT_EQ(X, 0);
    EXPECT_EQ(Y, 0);
}

// Bilinear sampling in double precision at the positions m (output to source) gives, the edge repeated.
cv::Mat ExactBilinear(const cv::Mat& source, const cv::Mat& m, int outW, int outH)
{
    const int ch = source.channels();
    cv::Mat out(outH, outW, CV_64FC(ch));
    auto at = [&](int x, int y, int c) {
        x = std::clamp(x, 0, source.cols - 1);
        y = std::clamp(y, 0, source.rows - 1);
        return static_cast<double>(source.ptr(y)[x * ch + c]);
    };
    for (int y = 0; y < outH; ++y)
        for (int x = 0; x < outW; ++x) {
            const double d = m.at<double>(2, 0) * x + m.at<double>(2, 1) * y + m.at<double>(2, 2);
            const double X = (m.at<double>(0, 0) * x + m.at<double>(0, 1) * y + m.at<double>(0, 2)) / d;
            const double Y = (m.at<double>(1, 0) * x + m.at<double>(1, 1) * y + m.at<double>(1, 2)) / d;
            const int ix = static_cast<int>(std::floor(X)), iy = static_cast<int>(std::floor(Y));
            const double fx = X - ix, fy = Y - iy;
            for (int c = 0; c < ch; ++c)
                out.ptr<double>(y)[x * ch + c] = (1 - fx) * (1 - fy) * at(ix, iy, c) +
                                                 fx * (1 - fy) * at(ix + 1, iy, c) + (1 - fx) * fy * at(ix, iy + 1, c) +
                                                 fx * fy * at(ix + 1, iy + 1, c);
        }
    return out;
}

// Rectified images agree with OpenCV's bilinear warp of the same correspondences: the sampling is OpenCV's with
// a replicated edge, so only rounding of the weights may differ.
TEST(PerspectiveRectify, CloseToWarpPerspectiveOnRealPhoto)
{
    cv::Mat colour = opsmat::ReadDocument("id-d.jpg");
    if (colour.empty())
        GTEST_SKIP() << "shared photo missing";
    cv::Mat grey;
    cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
    const int w = colour.cols, h = colour.rows;
    const cv::Point p[4] = {{w / 8, h / 7}, {w - w / 10, h / 9}, {w / 12, h - h / 6}, {w - w / 7, h - h / 8}};
    const int outW = 500, outH = 315;
    cv::Mat m = cv::getPerspectiveTransform(
        std::vector<cv::Point2f>{{0, 0}, {outW - 1.0f, 0}, {0, outH - 1.0f}, {outW - 1.0f, outH - 1.0f}},
        std::vector<cv::Point2f>{cv::Point2f(p[0]), cv::Point2f(p[1]), cv::Point2f(p[2]), cv::Point2f(p[3])});
    for (const cv::Mat& source : {grey, colour}) {
        CRawImage image = FromMat(source);
        CRawImage out;
        ASSERT_EQ(image.PerspectiveTransform(&out, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y, outW,
                                             outH),
                  1);
        ASSERT_EQ(out.m_nWidth, outW);
        ASSERT_EQ(out.m_nHeight, outH);
        ASSERT_EQ(out.m_nBitCount, source.channels() * 8);
        EXPECT_EQ(out.m_nResolutionX, 300);
        cv::Mat reference;
        cv::warpPerspective(source, reference, m, cv::Size(outW, outH), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                            cv::BORDER_REPLICATE);
        cv::Mat diff;
        cv::absdiff(ToMat(out), reference, diff);
        double maxDiff = 0;
        cv::minMaxLoc(diff.reshape(1), nullptr, &maxDiff);
        const double meanDiff = cv::mean(diff.reshape(1))[0];
        // OpenCV rounds the sampling position to 1/32 pixel, which moves a value on a sharp edge by a few levels.
        EXPECT_LE(maxDiff, 8) << source.channels() << " channels";
        EXPECT_LT(meanDiff, 0.3) << source.channels() << " channels";
        // Against bilinear sampling at the exact (double) position ours stays within one level.
        cv::Mat exact = ExactBilinear(source, m, outW, outH), ours;
        ToMat(out).convertTo(ours, CV_64F);
        cv::Mat exactAbs = cv::abs(ours - exact);
        double exactDiff = 0;
        cv::minMaxLoc(exactAbs.reshape(1), nullptr, &exactDiff);
        EXPECT_LE(exactDiff, 1.0) << source.channels() << " channels";
        // The source is left as it was.
        EXPECT_TRUE(opsmat::SamePixels(image, FromMat(source)));
    }
}

// The grey and the colour rectifications sample in separate loops by the same integer rule, so a grey source and
// the colour source of three equal channels give the same values exactly: enlarging (the edges and the clamped
// last row and column sampled often), shrinking, and quadrilaterals reaching outside the source.
TEST(PerspectiveRectify, GreyAndColourOfEqualChannelsAgreeExactly)
{
    const cv::Mat grey = opsmat::Pattern(83, 61, 1);
    cv::Mat colour;
    cv::cvtColor(grey, colour, cv::COLOR_GRAY2BGR);
    struct Case
    {
        cv::Point p[4];
        int width, height;
    } cases[] = {{{{0, 0}, {82, 0}, {0, 60}, {82, 60}}, 250, 190},
                 {{{5, 3}, {70, 9}, {2, 55}, {79, 50}}, 41, 29},
                 {{{-10, -4}, {90, 2}, {-3, 70}, {95, 66}}, 131, 97},
                 {{{20, 10}, {60, 12}, {18, 50}, {63, 47}}, 1, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        CRawImage g = FromMat(grey), col = FromMat(colour), gOut, cOut;
        const cv::Point* p = c.p;
        g.PerspectiveTransform(&gOut, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y, c.width,
                               c.height);
        col.PerspectiveTransform(&cOut, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y, c.width,
                                 c.height);
        ASSERT_EQ(gOut.m_nWidth, c.width);
        ASSERT_EQ(cOut.m_nWidth, c.width);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                for (int k = 0; k < 3; ++k)
                    ASSERT_EQ(cOut.Row(y)[3 * x + k], gOut.Row(y)[x]) << x << "," << y;
    }
}

// The output rectangle mapped onto itself reproduces the source exactly, the last row and column included; a
// white source stays white under any mapping.
TEST(PerspectiveRectify, IdentityIsExactAndWhiteStaysWhite)
{
    for (int channels : {1, 3}) {
        cv::Mat pattern = opsmat::Pattern(37, 23, channels);
        CRawImage image = FromMat(pattern);
        CRawImage out;
        image.PerspectiveTransform(&out, 0, 0, 36, 0, 0, 22, 36, 22, 37, 23);
        EXPECT_TRUE(opsmat::SamePixels(out, image)) << channels;

        cv::Mat white(40, 60, channels == 1 ? CV_8UC1 : CV_8UC3, cv::Scalar::all(255));
        CRawImage paper = FromMat(white);
        paper.PerspectiveTransform(&out, 3, 4, 55, 1, 7, 38, 59, 39, 71, 33);
        cv::Mat result = ToMat(out);
        EXPECT_EQ(cv::countNonZero(result.reshape(1) != 255), 0) << channels;
    }
}

// The output corners land exactly on the given points: the pixel value encodes its source position.
TEST(PerspectiveRectify, OutputCornersSampleTheGivenPoints)
{
    cv::Mat source(240, 130, CV_8UC3);
    for (int y = 0; y < source.rows; ++y)
        for (int x = 0; x < source.cols; ++x)
            source.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uchar>(x), static_cast<uchar>(y), 7);
    CRawImage image = FromMat(source);
    CRawImage out;
    image.PerspectiveTransform(&out, 10, 20, 110, 20, 10, 220, 110, 220, 100, 200);
    const int corners[4][4] = {{0, 0, 10, 20}, {99, 0, 110, 20}, {0, 199, 10, 220}, {99, 199, 110, 220}};
    for (const auto& c : corners) {
        const unsigned char* px = out.Row(c[1]) + 3 * c[0];
        EXPECT_EQ(px[0], c[2]) << c[0] << "," << c[1];
        EXPECT_EQ(px[1], c[3]) << c[0] << "," << c[1];
    }
    // The Ex form with the output points given explicitly is the same mapping.
    CRawImage ex;
    image.PerspectiveTransformEx(&ex, 10, 20, 110, 20, 10, 220, 110, 220, 0, 0, 99, 0, 0, 199, 99, 199, 100, 200);
    EXPECT_TRUE(opsmat::SamePixels(ex, out));
}

// Output pixels whose source point lies outside the image are white, never black; the others are sampled.
TEST(PerspectiveRectify, OutsideTheSourceIsWhite)
{
    cv::Mat grey(50, 80, CV_8UC1, cv::Scalar(40));
    CRawImage image = FromMat(grey);
    CRawImage out;
    // The quadrilateral reaches 30 pixels beyond each side of the source.
    image.PerspectiveTransform(&out, -30, -30, 109, -30, -30, 79, 109, 79, 140, 110);
    ASSERT_EQ(out.m_nWidth, 140);
    for (int y = 0; y < out.m_nHeight; ++y)
        for (int x = 0; x < out.m_nWidth; ++x) {
            const float sx = -30.0f + x, sy = -30.0f + y;
            // Points on the band's limits (-1 and the width) may fall either way by float rounding.
            const bool outside = sx < -1.5f || sx > 80.5f || sy < -1.5f || sy > 50.5f;
            const bool inside = sx >= 0 && sx <= 79 && sy >= 0 && sy <= 49;
            const int v = out.Row(y)[x];
            if (outside) {
                ASSERT_EQ(v, 255) << x << "," << y;
            } else if (inside) {
                ASSERT_EQ(v, 40) << x << "," << y;
            }
        }
    // A quadrilateral entirely outside gives a white image.
    image.PerspectiveTransform(&out, 500, 500, 600, 500, 500, 600, 600, 600, 20, 20);
    EXPECT_EQ(cv::countNonZero(ToMat(out) != 255), 0);
}

TEST(PerspectiveRectify, UnsupportedSourcesAndSizes)
{
    // A 1-bit source: the target is made (blank) but not sampled.
    CRawImage binary;
    binary.Init(16, 16, 1, 300);
    CRawImage out;
    EXPECT_EQ(binary.PerspectiveTransform(&out, 0, 0, 15, 0, 0, 15, 15, 15, 8, 8), 1);
    EXPECT_EQ(out.m_nBitCount, 1);
    EXPECT_EQ(out.m_nWidth, 8);

    // In place the source becomes the rectified image; a size that cannot be made keeps the source.
    CRawImage image = FromMat(opsmat::Pattern(30, 20, 1));
    const CRawImage before(image);
    EXPECT_EQ(image.PerspectiveTransform(nullptr, 0, 0, 29, 0, 0, 19, 29, 19, 0, 10), 1);
    EXPECT_TRUE(opsmat::SamePixels(image, before));
    EXPECT_EQ(image.PerspectiveTransform(nullptr, 0, 0, 29, 0, 0, 19, 29, 19, 15, 10), 1);
    EXPECT_EQ(image.m_nWidth, 15);
    EXPECT_EQ(image.m_nHeight, 10);

    // Degenerate corners (three on one line, or all on one spot) never crash; every pixel is white or sampled.
    CRawImage flat = FromMat(cv::Mat(20, 20, CV_8UC1, cv::Scalar(90)));
    for (const int* q : {(const int[8]){0, 0, 5, 5, 10, 10, 15, 15}, (const int[8]){4, 4, 4, 4, 4, 4, 4, 4}}) {
        flat.PerspectiveTransform(&out, q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7], 12, 12);
        ASSERT_EQ(out.m_nWidth, 12);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x)
                ASSERT_TRUE(out.Row(y)[x] == 90 || out.Row(y)[x] == 255);
    }
}

} // namespace
