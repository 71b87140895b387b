#include "OpsMat.h"
#include "image/Assemble.h"
#include "image/LayerRedBlack.h"
#include "image/RawImage.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <string>

namespace {

using opsmat::FromMat;
using opsmat::ToMat;

// The red test and the grey formula on single pixels, and the two layers of a page with black text and a red
// stamp: the stamp alone is in the red layer, the text is in the black layer and the paper in neither.
TEST(LayerRedBlack, RedPixelsAndTextLayer)
{
    struct Case
    {
        cv::Vec3b bgr;
        bool red;
    } pixels[] = {{{100, 100, 200}, true}, {{100, 100, 105}, false}, {{100, 100, 111}, true}, {{50, 200, 220}, false}};
    for (const Case& c : pixels) {
        cv::Mat m(2, 2, CV_8UC3, cv::Scalar(c.bgr[0], c.bgr[1], c.bgr[2]));
        CRawImage img = FromMat(m);
        CRawImage red, black;
        EXPECT_EQ(img.LayerRedBlack(&red, &black), c.red ? 4 : 0) << c.bgr;
        EXPECT_EQ(opsmat::Bit(red, 1, 1), c.red);
    }

    cv::Mat page(240, 320, CV_8UC3, cv::Scalar(235, 238, 240));
    cv::putText(page, "TEXT 42", cv::Point(20, 80), cv::FONT_HERSHEY_SIMPLEX, 1.6, cv::Scalar(70, 70, 70), 5,
                cv::LINE_8);
    cv::circle(page, cv::Point(230, 170), 40, cv::Scalar(40, 40, 210), 6, cv::LINE_8);
    CRawImage img = FromMat(page);
    CRawImage red, black;
    const int count = img.LayerRedBlack(&red, &black);
    EXPECT_EQ(count, cv::countNonZero(page.reshape(1, 240 * 320).col(2) == 210));
    EXPECT_EQ(red.m_nResolutionX, 300);
    int textInBlack = 0, textTotal = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const cv::Vec3b p = page.at<cv::Vec3b>(y, x);
            EXPECT_EQ(opsmat::Bit(red, x, y), p[2] == 210) << x << "," << y;
            if (p[0] == 70) {
                ++textTotal;
                textInBlack += opsmat::Bit(black, x, y);
            }
            if (p[0] == 235) {
                EXPECT_FALSE(opsmat::Bit(black, x, y));
            }
        }
    EXPECT_EQ(textInBlack, textTotal);

    CRawImage grey = FromMat(opsmat::Pattern(10, 10, 1));
    EXPECT_EQ(grey.LayerRedBlack(&red, &black), 0);
}

// The valley of a two-peak histogram: the emptiest bin near the lowest smoothed point between the peaks.
TEST(LayerRedBlack, ThresholdBetweenTwoPeaks)
{
    int h[256] = {};
    for (int i = 0; i < 256; ++i) {
        h[i] = static_cast<int>(4000 * std::exp(-(i - 215) * (i - 215) / 200.0) +
                                1500 * std::exp(-(i - 90) * (i - 90) / 300.0));
    }
    h[150] = 0; // the one empty bin of the valley
    const int t = CLayerRedBlack::GetThreshold(h, 256);
    EXPECT_GT(t, 110);
    EXPECT_LT(t, 190);
    int flat[256] = {};
    EXPECT_GE(CLayerRedBlack::GetThreshold(flat, 256), 0);
}

cv::Mat UnevenPage(cv::Scalar paper, cv::Scalar ink)
{
    cv::Mat page(120, 200, CV_8UC3);
    for (int y = 0; y < page.rows; ++y)
        for (int x = 0; x < page.cols; ++x) {
            const double light = 0.6 + 0.4 * x / (page.cols - 1);
            for (int c = 0; c < 3; ++c)
                page.at<cv::Vec3b>(y, x)[c] = cv::saturate_cast<uchar>(paper[c] * light);
        }
    cv::putText(page, "abc", cv::Point(30, 80), cv::FONT_HERSHEY_SIMPLEX, 1.5, ink, 3, cv::LINE_8);
    return page;
}

// Uneven light across a page is evened: the paper's brightest channel ends near the white factor everywhere,
// text stays dark, and the source keeps its pixels. A dark page is worked on inverted and keeps its polarity.
TEST(Enhancement, EvensLightingAndKeepsPolarity)
{
    const cv::Mat page = UnevenPage(cv::Scalar(210, 220, 230), cv::Scalar(20, 20, 20));
    CRawImage source = FromMat(page);
    const CRawImage before(source);
    CRawImage target;
    ASSERT_EQ(source.EnhancementEx(&target, 0, 0, 50), 1);
    EXPECT_TRUE(opsmat::SamePixels(source, before));
    const cv::Mat out = ToMat(target);
    // The paper estimate reaches 10 pixels into brighter paper, so the slope leaves a few levels.
    for (int x : {5, 100, 195}) {
        const cv::Vec3b p = out.at<cv::Vec3b>(10, x);
        EXPECT_NEAR(std::max({p[0], p[1], p[2]}), 243, 8) << "column " << x;
    }
    int inkPixels = 0;
    for (int y = 0; y < page.rows; ++y)
        for (int x = 0; x < page.cols; ++x)
            if (page.at<cv::Vec3b>(y, x) == cv::Vec3b(20, 20, 20)) {
                ++inkPixels;
                EXPECT_LT(out.at<cv::Vec3b>(y, x)[0], 60) << x << "," << y;
            }
    EXPECT_GT(inkPixels, 100);

    const cv::Mat dark = UnevenPage(cv::Scalar(70, 70, 70), cv::Scalar(230, 230, 230));
    CRawImage darkSource = FromMat(dark);
    const CRawImage darkBefore(darkSource);
    ASSERT_EQ(darkSource.EnhancementEx(&target, 0, 0, 50), 1);
    EXPECT_TRUE(opsmat::SamePixels(darkSource, darkBefore));
    const cv::Mat darkOut = ToMat(target);
    for (int x : {5, 100, 195})
        EXPECT_LT(darkOut.at<cv::Vec3b>(10, x)[0], 30) << "column " << x;
}

// The white factor by parameter on an even grey page: p + 193 inside 0 .. 100, 293 (capped at 255) outside; in
// place the page itself changes.
TEST(Enhancement, WhiteFactorByParameter)
{
    struct Case
    {
        int p, level;
    } cases[] = {{50, 243}, {0, 193}, {100, 255}, {150, 255}, {-1, 255}};
    const cv::Mat page(30, 40, CV_8UC3, cv::Scalar(200, 200, 200));
    for (const Case& c : cases) {
        CRawImage img = FromMat(page);
        ASSERT_EQ(img.EnhancementEx(nullptr, 0, 0, c.p), 1);
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(img.Row(15)[3 * 20 + ch], c.level, 1) << "p " << c.p;
    }
    CRawImage grey = FromMat(opsmat::Pattern(8, 8, 1));
    CRawImage untouched;
    EXPECT_EQ(grey.EnhancementEx(&untouched, 0, 0, 50), 1);
    EXPECT_TRUE(untouched.IsEmpty());
}

// A page of random words, colour, drawn deterministically.
cv::Mat WordsPage(int width, int height)
{
    cv::Mat page(height, width, CV_8UC3, cv::Scalar(245, 245, 245));
    cv::RNG rng(12345);
    for (int y = 30; y < height; y += 34) {
        std::string line;
        for (int k = 0; k < width / 16; ++k)
            line += rng.uniform(0, 6) == 0 ? ' ' : static_cast<char>('A' + rng.uniform(0, 26));
        cv::putText(page, line, cv::Point(5 + rng.uniform(0, 20), y), cv::FONT_HERSHEY_SIMPLEX, 0.8,
                    cv::Scalar(30, 30, 30), 2, cv::LINE_8);
    }
    return page;
}

// Two overlapping scans of one page, one above the other or side by side, join back into the page itself in
// colour and in 1 bit; the same seed gives the same match twice; 8-bit scans leave the result untouched.
TEST(Assemble, JoinsOverlappingScans)
{
    const cv::Mat page = WordsPage(900, 1200);
    cv::Mat grey;
    cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
    struct Case
    {
        int vertical;
        cv::Rect first, second;
    } cases[] = {
        {1, {0, 0, 900, 800}, {0, 560, 900, 640}},
        {0, {0, 0, 600, 1200}, {400, 0, 500, 1200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vertical ? "vertical" : "side by side");
        const cv::Rect whole = c.first | c.second;
        for (int bits : {24, 1}) {
            SCOPED_TRACE(bits);
            CRawImage first = bits == 24 ? FromMat(page(c.first).clone()) : opsmat::BinaryFromMat(grey(c.first));
            CRawImage second = bits == 24 ? FromMat(page(c.second).clone()) : opsmat::BinaryFromMat(grey(c.second));
            CRawImage result;
            ASSERT_EQ(result.Assemble(&first, &second, c.vertical), 1);
            CRawImage expected = bits == 24 ? FromMat(page(whole).clone()) : opsmat::BinaryFromMat(grey(whole).clone());
            EXPECT_TRUE(opsmat::SamePixels(result, expected));

            CAssemble a(&result), b(&result);
            a.SetSeed(99);
            b.SetSeed(99);
            CRawImage ra, rb;
            ASSERT_EQ(a.ProcessImg(&ra, &first, &second, c.vertical), 1);
            ASSERT_EQ(b.ProcessImg(&rb, &first, &second, c.vertical), 1);
            EXPECT_EQ(a.Match().firstX, b.Match().firstX);
            EXPECT_EQ(a.Match().firstY, b.Match().firstY);
            EXPECT_EQ(a.Match().secondX, b.Match().secondX);
            EXPECT_EQ(a.Match().secondY, b.Match().secondY);
            EXPECT_EQ(a.Seam(), b.Seam());
            EXPECT_EQ(a.Match().firstX - a.Match().secondX, c.second.x - c.first.x);
            EXPECT_EQ(a.Match().firstY - a.Match().secondY, c.second.y - c.first.y);
        }
    }
    CRawImage g1 = FromMat(grey(cv::Rect(0, 0, 900, 800)).clone());
    CRawImage g2 = FromMat(grey(cv::Rect(0, 560, 900, 640)).clone());
    CRawImage result = FromMat(opsmat::Pattern(6, 6, 3));
    const CRawImage before(result);
    EXPECT_EQ(result.Assemble(&g1, &g2, 1), 1);
    EXPECT_TRUE(opsmat::SamePixels(result, before));
}

} // namespace
