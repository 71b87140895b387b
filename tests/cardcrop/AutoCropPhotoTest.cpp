// The photo-side crop and its steps (sides out to near frame lines, reaching across a strip of text, the strip
// image), the vehicle-licence back estimate and the text-line merge.
#include "AutoCropFixtures.h"
#include "MatImage.h"
#include "cardcrop/AutoCrop.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <vector>

namespace {

using namespace croptest;

TEST(AutoPhotoCrop, TypesAndState)
{
    cv::Mat grey(600, 900, CV_8UC1, cv::Scalar(255));
    CRawImage image = matimage::FromMat(grey);
    CAutoCrop crop;
    crop.m_vecRegion.push_back({1, 2, 3, 4});
    crop.m_vecDirect.push_back(1);
    crop.m_vecAngle.push_back(0.5f);
    crop.m_vecIDRects.push_back({1, 1, 2, 2});
    crop.m_bHorText = false;
    EXPECT_EQ(crop.AutoPhotoCrop(image, 6), 0); // the certificate is not reachable here
    EXPECT_TRUE(crop.m_vecRegion.empty());
    EXPECT_TRUE(crop.m_vecDirect.empty());
    EXPECT_TRUE(crop.m_vecAngle.empty());
    EXPECT_TRUE(crop.m_vecIDRects.empty());
    EXPECT_TRUE(crop.m_bHorText);
    EXPECT_EQ(crop.m_nCardType, 6);
    // Every other type appends one region on a blank photo, like a fresh object.
    for (int type : {0, 1, 2, 3, 4, 5}) {
        CAutoCrop fresh;
        EXPECT_EQ(crop.AutoPhotoCrop(image, type), fresh.AutoPhotoCrop(image, type)) << type;
        EXPECT_EQ(crop.m_vecRegion.size(), fresh.m_vecRegion.size()) << type;
        EXPECT_EQ(crop.m_vecRegion.size(), 1u) << type;
    }
}

// Box 800 x 500 from (200, 300): h / 8 = 62, 2h / 5 = 200, h / 3 = 166.
TEST(AutoPhotoCropSteps, SidesOutToNearLines)
{
    const tagRECT box0{200, 300, 1000, 800};
    struct Case
    {
        std::vector<LIINE_INFO> h;
        bool hor;
        tagRECT expect;
    } cases[] = {
        {{HLine(200, 1000, 285)}, true, box0},                  // 15 above: ends the scan
        {{HLine(190, 1010, 270)}, true, {200, 275, 1000, 800}}, // 30 above, inside the x range
        {{HLine(150, 1050, 270)}, true, box0},                  // 30 above, wider than the box
        {{HLine(150, 1050, 200)}, true, {200, 205, 1000, 800}}, // 100 above, ends near the corners
        {{HLine(100, 1050, 200)}, true, box0},                  // 100 above, a left end 100 off
        {{HLine(200, 1000, 90)}, true, box0},                   // beyond 2h / 5
        {{HLine(190, 1010, 830)}, true, {200, 300, 1000, 825}}, // 30 below
        {{HLine(150, 1050, 900)}, true, {200, 300, 1000, 895}}, // 100 below, near the corners
        {{HLine(150, 1050, 1000)}, true, box0},                 // beyond h / 3
        // The farther line comes first in the sorted list and moves the top; the nearer one then lies below the new
        // top and ends the scan.
        {{HLine(190, 1010, 250), HLine(190, 1010, 270)}, true, {200, 255, 1000, 800}},
        {{HLine(190, 1010, 270)}, false, box0}, // vertical text moves only left and right
    };
    for (const Case& c : cases) {
        CAutoCrop crop;
        std::vector<LIINE_INFO> h = c.h;
        std::vector<LIINE_INFO> v;
        tagRECT box = box0;
        crop.ResizeBSCardSide(h, v, c.hor, box);
        EXPECT_EQ(box.top, c.expect.top) << c.h[0].ptStart.y;
        EXPECT_EQ(box.bottom, c.expect.bottom) << c.h[0].ptStart.y;
    }
    // Vertical text: 30 left of the box.
    CAutoCrop crop;
    std::vector<LIINE_INFO> h;
    std::vector<LIINE_INFO> v = {VLine(170, 290, 810), VLine(1030, 290, 810)};
    tagRECT box{200, 300, 1000, 800}; // w / 8 = 100
    crop.ResizeBSCardSide(h, v, false, box);
    EXPECT_EQ(box.left, 175);
    EXPECT_EQ(box.right, 1025);
}

TEST(AutoPhotoCropSteps, StripTextRule)
{
    const int w = 900, h = 600; // a third: 300 and 200
    struct Case
    {
        std::vector<tagRECT> lines;
        bool hor, pass;
    } cases[] = {
        {{{0, 0, 301, 30}}, true, true}, // one wide line passes at once
        {{{0, 0, 100, 40}, {200, 0, 300, 40}, {400, 0, 500, 40}, {0, 50, 100, 90}}, true, false}, // ratio 2.5
        {{{0, 0, 150, 40}, {200, 0, 351, 40}}, true, true},  // flat lines summing over 300
        {{{0, 0, 150, 40}, {200, 0, 350, 40}}, true, false}, // exactly 300 is not over
        {{{0, 0, 30, 201}}, false, true},
        {{{0, 0, 301, 30}}, false, false},
        {{}, true, false},
    };
    for (const Case& c : cases) {
        std::vector<TextLineInfo> lines;
        for (const tagRECT& r : c.lines) {
            TextLineInfo l;
            l.rect = r;
            lines.push_back(l);
        }
        CAutoCrop crop;
        EXPECT_EQ(crop.StripHasText(lines, w, h, c.hor), c.pass) << c.lines.size();
    }
}

TEST(AutoPhotoCropSteps, StripImage)
{
    cv::Mat grey(50, 60, CV_8UC1);
    cv::RNG rng(3);
    rng.fill(grey, cv::RNG::UNIFORM, 0, 256);
    grey.at<uchar>(20, 30) = 0;
    CRawImage image = matimage::FromMat(grey);
    CAutoCrop crop;
    CRawImage out;
    crop.CalGradientImage(image, out, {10, 15, 40, 35});
    cv::Mat expect(50, 60, CV_8UC1, cv::Scalar(255));
    cv::Mat inside = grey(cv::Rect(10, 15, 31, 21)); // right and bottom edges included
    cv::subtract(cv::Scalar(255), inside, expect(cv::Rect(10, 15, 31, 21)));
    const cv::Mat got = matimage::ToMat(out);
    EXPECT_EQ(cv::countNonZero(got != expect), 0);
    EXPECT_EQ(got.at<uchar>(20, 30), 255);
    EXPECT_EQ(out.m_nBitCount, 8);
}

TEST(AutoPhotoCropSteps, VehicleLicenceBack)
{
    cv::Mat grey(700, 1000, CV_8UC1, cv::Scalar(255));
    CRawImage image = matimage::FromMat(grey);
    CAutoCrop crop;
    std::vector<tagRECT> none;
    tagRECT rect{5, 6, 7, 8};
    EXPECT_EQ(crop.AutoCalVLCardBackRect(image, none, rect), 0);
    EXPECT_EQ(rect.left, 5);
    EXPECT_EQ(rect.bottom, 8);
    CRawImage empty;
    std::vector<tagRECT> rects = {{100, 100, 600, 130}, {100, 160, 600, 190}, {100, 220, 500, 250}};
    EXPECT_EQ(crop.AutoCalVLCardBackRect(empty, rects, rect), 0);

    // Three lines 500 wide over 150: the text region, completed to 1.8 times its height from the left.
    crop.m_nAvgLineWidth = 466;
    crop.m_nAvgLineHeight = 30;
    EXPECT_EQ(crop.AutoCalVLCardBackRect(image, rects, rect), 1);
    EXPECT_EQ(crop.m_nImgWidth, 1000);
    EXPECT_EQ(rect.left, 100);
    EXPECT_EQ(rect.top, 100);
    EXPECT_EQ(rect.bottom, 250);
    EXPECT_EQ(rect.right, 370); // 100 + 1.8 * 150, no text ends before it
    EXPECT_TRUE(crop.m_vecRegion.empty());
}

TEST(AutoPhotoCropSteps, MergeHorLine)
{
    CAutoCrop crop;
    std::vector<TextLineInfo> lines;
    EXPECT_EQ(crop.MergeHorLine(lines), 0);

    // Two pieces of one row (the first ends at 306), 6 apart with spacing 10: joined.
    lines = {Line(312, 100, 4, 26, 30, 10), Line(100, 102, 6, 26, 30, 10), Line(100, 300, 3, 26, 30, 10)};
    EXPECT_EQ(crop.MergeHorLine(lines), 1);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rect.left, 100);
    EXPECT_EQ(lines[0].rect.right, 312 + 4 * 36 - 10);
    EXPECT_EQ(lines[0].rect.top, 100);
    EXPECT_EQ(lines[0].rect.bottom, 132);
    EXPECT_EQ(lines[0].chars.size(), 10u);
    EXPECT_EQ(lines[1].rect.top, 300);

    // Centres 10 apart: separate rows, both kept; far apart in one row: kept.
    struct Case
    {
        std::vector<TextLineInfo> in;
        size_t out;
    } cases[] = {
        {{Line(100, 100, 6, 26, 30, 10), Line(312, 110, 4, 26, 30, 10)}, 2},
        {{Line(100, 100, 6, 26, 30, 10), Line(316, 100, 4, 26, 30, 10)}, 2}, // 10 apart: not below the spacing
        {{Line(100, 100, 6, 26, 30, 10), Line(312, 100, 4, 26, 40, 10)}, 2}, // heights differ by 10
        {{Line(100, 100, 6, 26, 30, 10), Line(312, 100, 4, 26, 30, 10)}, 1},
    };
    for (const Case& c : cases) {
        std::vector<TextLineInfo> l = c.in;
        crop.MergeHorLine(l);
        EXPECT_EQ(l.size(), c.out) << c.in[1].rect.left << " " << c.in[1].rect.top;
    }
}

// A drawn card in a frame: the photo-side crop gives the frame's rectangle with direction 0.
TEST(AutoPhotoCrop, FramedCard)
{
    cv::Mat grey(900, 1200, CV_8UC1, cv::Scalar(255));
    const cv::Rect frame(200, 150, 800, 500);
    cv::rectangle(grey, frame, cv::Scalar(60), 3);
    for (int r = 0; r < 5; ++r)
        DrawBlocks(grey, 300, 220 + 70 * r, 12, 26, 30, 12);
    CRawImage image = matimage::FromMat(grey);
    FixedLines lines;
    lines.h = {HLine(200, 1000, 150), HLine(200, 1000, 650)};
    lines.v = {VLine(200, 150, 650), VLine(1000, 150, 650)};
    CAutoCrop crop;
    crop.SetLineSource(&lines);
    EXPECT_EQ(crop.AutoPhotoCrop(image, 0), 1);
    ASSERT_EQ(crop.m_vecRegion.size(), 1u);
    EXPECT_EQ(crop.m_vecDirect[0], 0);
    EXPECT_TRUE(crop.m_bHorText);
    EXPECT_GT(IoU(crop.m_vecRegion[0], frame), 0.95);
}

} // namespace

namespace {

// The strip test reads the strip inverted: a dark band with light text (a card's printed header) is text, dark text
// on the light ground reads as one dark block. The region reaches up to a frame line 120 above it across such a
// band; across a light strip, or to a line that lines up with neither corner, it stays.
TEST(AutoPhotoCropSteps, ReachAcrossAStrip)
{
    struct Case
    {
        bool band, text;
        int x1;
        int top;
    } cases[] = {{true, true, 200, 180}, {false, true, 200, 300}, {false, false, 200, 300}, {true, true, 400, 300}};
    for (const Case& c : cases) {
        cv::Mat grey(900, 1200, CV_8UC1, cv::Scalar(255));
        if (c.band)
            grey(cv::Rect(200, 185, 800, 110)).setTo(cv::Scalar(40));
        if (c.text)
            DrawBlocks(grey, 250, 220, 14, 26, 30, 12, cv::Scalar(c.band ? 250 : 0));
        CRawImage image = matimage::FromMat(grey);
        CAutoCrop crop;
        crop.m_vecRegion = {{200, 300, 1000, 800}};
        std::vector<LIINE_INFO> h = {HLine(c.x1, 900, 180)};
        std::vector<LIINE_INFO> v;
        crop.ResizeRegionByGradient(image, h, v, true);
        EXPECT_EQ(crop.m_vecRegion[0].top, c.top) << c.band << c.text << " " << c.x1;
        EXPECT_EQ(crop.m_vecRegion[0].bottom, 800);
    }
}

} // namespace
