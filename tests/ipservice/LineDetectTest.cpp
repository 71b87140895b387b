// Hough lines against cv::HoughLines, the connection-list method through a fake ruled-line source, crossings and
// drawing with points outside the image.
#include "ipservice/LineDetect.h"

#include "MatImage.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// White 8-bit image with black lines drawn.
cv::Mat LinesImage()
{
    // The four lines give four kinds of peak: level, upright, x + y = 200 (45 degrees, rho about
    // 141), and one whose normal form has a negative rho in OpenCV.
    cv::Mat m(200, 300, CV_8UC1, cv::Scalar(255));
    cv::line(m, cv::Point(0, 50), cv::Point(299, 50), cv::Scalar(0), 1);
    cv::line(m, cv::Point(120, 0), cv::Point(120, 199), cv::Scalar(0), 1);
    cv::line(m, cv::Point(10, 190), cv::Point(190, 10), cv::Scalar(0), 1);
    cv::line(m, cv::Point(30, 0), cv::Point(280, 199), cv::Scalar(0), 1);
    return m;
}

class FakeSource : public IConnLineSource
{
public:
    // Ignores the pixels and overwrites both output lists with the prepared ones, so what
    // DetectLine returns afterwards shows its own filtering. The bit count and rectangle are kept
    // for the test to inspect.
    void DetectConnLines(CRawImage& binary, tagRECT rect, std::vector<CLineInfo>& hor,
                         std::vector<CLineInfo>& ver) override
    {
        seenBits = binary.m_nBitCount;
        seenRect = rect;
        hor = horLines;
        ver = verLines;
    }
    std::vector<CLineInfo> horLines, verLines;
    int seenBits = 0;
    tagRECT seenRect{};
};

} // namespace

TEST(LineDetect, HoughPeaksMatchOpenCv)
{
    const cv::Mat m = LinesImage();
    const CRawImage image = matimage::FromMat(m);
    std::vector<CLinePolar> ours;
    ASSERT_GT(
        CLineDetect::HoughLine(image, 1.0f, static_cast<float>(kPi / 180), 80, 0.0f, static_cast<float>(kPi), ours), 0);
    // cv::HoughLines votes for non-zero pixels, so the black lines must become the bright ones.
    cv::Mat inverted = 255 - m;
    std::vector<cv::Vec3f> ref;
    // The threshold is one above the 80 given to HoughLine, so a peak at the very edge of that
    // limit is not demanded of it.
    cv::HoughLines(inverted, ref, 1.0, kPi / 180, 81, 0, 0, 0.0, kPi);
    // The reference keeps negative rho and rho = 0; fold them as ours does.
    int compared = 0;
    for (cv::Vec3f r : ref) {
        float rho = r[0], theta = r[1];
        // (rho, theta) and (-rho, theta - pi) are the same line. The line from (30, 0) to (280,
        // 199) comes as rho about -18.7 at 128.5 degrees and folds to 18.7 at -51.5 degrees.
        if (rho < 0) {
            rho = -rho;
            theta -= static_cast<float>(kPi);
        }
        if (rho == 0)
            continue;
        // A match may be off by one step each way: one pixel in rho, and 0.018 rad, just over the
        // one-degree step of 0.01745.
        bool found = false;
        for (const CLinePolar& o : ours)
            if (std::fabs(o.rho - rho) <= 1.0f && std::fabs(o.theta - theta) <= 0.018f)
                found = true;
        EXPECT_TRUE(found) << rho << " " << theta;
        ++compared;
    }
    // Without this the test would pass when the reference finds nothing, since the loop would then
    // check nothing.
    EXPECT_GE(compared, 4);
    // Callers may take the strongest lines from the front: votes never rise along the list.
    for (size_t i = 1; i < ours.size(); ++i)
        EXPECT_GE(ours[i - 1].votes, ours[i].votes);
    for (const CLinePolar& o : ours)
        EXPECT_GT(o.rho, 0.0f);
}

TEST(LineDetect, HoughRefusals)
{
    std::vector<CLinePolar> lines;
    const CRawImage grey = matimage::FromMat(LinesImage());
    CRawImage colour;
    colour.Init(10, 10, 24, 300);
    CRawImage binary;
    binary.Init(10, 10, 1, 300);
    struct Case
    {
        const CRawImage* image;
        float rhoStep, thetaStep, minTheta, maxTheta;
    };
    const float pi = static_cast<float>(kPi);
    // In order: wrong depth twice, a zero and a negative rho step, a zero angle step, a reversed
    // angle range, steps so fine that the angles alone would number about three million, and NaN.
    // NaN compares false with everything, so a plain "step <= 0" test would let it through.
    const Case cases[] = {{&colour, 1, pi / 180, 0, pi}, {&binary, 1, pi / 180, 0, pi},
                          {&grey, 0, pi / 180, 0, pi},   {&grey, -1, pi / 180, 0, pi},
                          {&grey, 1, 0, 0, pi},          {&grey, 1, pi / 180, pi, 0},
                          {&grey, 1e-6f, 1e-6f, 0, pi},  {&grey, 1, std::nanf(""), 0, pi}};
    for (const Case& c : cases)
        EXPECT_EQ(CLineDetect::HoughLine(*c.image, c.rhoStep, c.thetaStep, 10, c.minTheta, c.maxTheta, lines), 0);
    EXPECT_TRUE(lines.empty());
}

TEST(LineDetect, HoughMethodGivesClippedLines)
{
    CLineDetect detect;
    std::vector<CLineInfo> hor, ver;
    // The 0 selects the Hough method, which needs no line source; the connection-list test passes
    // 1. The last two numbers are the minimum lengths of horizontal and vertical lines.
    detect.DetectLine(matimage::FromMat(LinesImage()), true, hor, true, ver, 0, 150, 150);
    bool h50 = false, v120 = false;
    for (const CLineInfo& l : hor) {
        if (std::abs(l.y1 - 50) <= 1 && std::abs(l.y2 - 50) <= 1)
            h50 = true;
        // A Hough peak describes an endless line, so its ends have to be cut to the 300 pixel
        // width.
        EXPECT_GE(l.x1, 0);
        EXPECT_LT(l.x2, 300);
    }
    for (const CLineInfo& l : ver)
        if (std::abs(l.x1 - 120) <= 1 && std::abs(l.x2 - 120) <= 1) {
            v120 = true;
            // DetectLine gives the line's own direction in radians, so an upright line is near pi
            // / 2.
            EXPECT_NEAR(l.angle, kPi / 2, 0.02);
        }
    EXPECT_TRUE(h50);
    EXPECT_TRUE(v120);
    // Horizontal lines come sorted from top to bottom, vertical ones from left to right.
    for (size_t i = 1; i < hor.size(); ++i)
        EXPECT_LE(hor[i - 1].y1, hor[i].y1);
    for (size_t i = 1; i < ver.size(); ++i)
        EXPECT_LE(ver[i - 1].x1, ver[i].x1);
}

TEST(LineDetect, ConnectionListsFilterByLengthAndAngle)
{
    FakeSource source;
    // Lengths are 100, about 81 and 190. The third is long enough but, at 1.0 rad, leans some 33
    // degrees from upright, so only its angle can remove it.
    source.verLines = {{40, 10, 40, 110, 1.57}, {60, 10, 61, 91, 1.60}, {80, 10, 80, 200, 1.0}};
    source.horLines = {{10, 20, 200, 25, 0.05}, {10, 40, 200, 80, 0.22}, {10, 60, 50, 60, 0.0}};
    // The detector gets the source by address; declared first, the source outlives it.
    CLineDetect detect(&source);
    CRawImage band;
    band.Init(220, 220, 8, 300);
    std::vector<CLineInfo> hor, ver;
    detect.DetectLine(band, true, hor, true, ver, 1, 100, 80);
    // The 8-bit image has to reach the source as a 1-bit one, with the search rectangle drawn in
    // by 5 pixels: 5 to 215 of 220.
    EXPECT_EQ(source.seenBits, 1);
    EXPECT_EQ(source.seenRect.left, 5);
    EXPECT_EQ(source.seenRect.right, 215);
    ASSERT_EQ(ver.size(), 2u);
    EXPECT_EQ(ver[0].x1, 40);
    EXPECT_EQ(ver[1].x1, 60);
    ASSERT_EQ(hor.size(), 1u); // 0.22 rad is too steep, 40 pixels too short
    EXPECT_EQ(hor[0].y1, 20);

    // The length must exceed the minimum.
    detect.DetectLine(band, true, hor, true, ver, 1, 100, 100);
    ASSERT_EQ(ver.size(), 0u);
    // With both directions switched off the lists must still be emptied: hor holds the 190 pixel
    // line from the call before.
    detect.DetectLine(band, false, hor, false, ver, 1, 0, 0);
    EXPECT_TRUE(hor.empty());
    EXPECT_TRUE(ver.empty());
}

TEST(LineDetect, CrossPoints)
{
    struct Case
    {
        tagPOINT p1, p2, p3, p4, want;
    };
    // (-1, -1) stands for no usable crossing. In the last case the first line rises 1 in
    // 2000000000, so it reaches y = 2 at x = 4000000000, which no 32-bit int holds.
    const Case cases[] = {
        {{0, 0}, {10, 0}, {5, -5}, {5, 5}, {5, 0}},
        {{5, -5}, {5, 5}, {0, 0}, {10, 0}, {5, 0}},
        {{5, -5}, {5, 5}, {10, 0}, {0, 0}, {5, 0}}, // second line right to left
        {{0, 0}, {0, 10}, {3, 0}, {3, 10}, {-1, -1}},
        {{0, 0}, {10, 10}, {0, 1}, {10, 11}, {-1, -1}},
        {{0, 0}, {10, 10}, {0, 10}, {10, 0}, {5, 5}},
        {{0, 0}, {1000000, 1}, {0, 1}, {1000000, 2}, {-1, -1}},
        {{0, 0}, {2000000000, 1}, {0, 2}, {2000000000, 2}, {-1, -1}}, // crossing beyond the int range
    };
    for (const Case& c : cases) {
        const tagPOINT p = CLineDetect::GetCrossPoint(c.p1, c.p2, c.p3, c.p4);
        EXPECT_EQ(p.x, c.want.x);
        EXPECT_EQ(p.y, c.want.y);
    }
}

TEST(LineDetect, MaxlenLinesByAngleRange)
{
    std::vector<CLineInfo> lines;
    const CRawImage image = matimage::FromMat(LinesImage());
    // An angle range reaching 200 degrees is refused, and so is the reversed one from 20 to 10;
    // neither may add a line.
    EXPECT_EQ(CLineDetect::DetectMaxlenLine(image, tagRECT{0, 0, 300, 200}, 10, 200, 50, lines, 5), 0);
    EXPECT_EQ(CLineDetect::DetectMaxlenLine(image, tagRECT{0, 0, 300, 200}, 20, 10, 50, lines, 5), 0);
    EXPECT_TRUE(lines.empty());
    // The horizontal line: direction -5..5 degrees.
    ASSERT_EQ(CLineDetect::DetectMaxlenLine(image, tagRECT{7, 9, 300, 200}, -5, 5, 150, lines, 1), 1);
    bool found = false;
    for (const CLineInfo& l : lines)
        if (std::abs(l.y1 - 59) <= 1 && l.y2 == l.y1 && l.x1 == 7 && l.x2 == 306 && std::fabs(l.angle - kPi / 2) < 1e-3)
            found = true; // shifted by the rectangle's origin
    EXPECT_TRUE(found);
}

TEST(LineDetect, DrawingClipsAndRefuses)
{
    CRawImage grey;
    grey.Init(20, 10, 8, 300);
    // Colour drawing needs 24 bits: an 8-bit image returns 1 and must keep every pixel at zero.
    EXPECT_EQ(CLineDetect::DrawSegment(grey, {0, 0}, {5, 5}, 0xFF), 1);
    EXPECT_EQ(CLineDetect::DrawLine(grey, {0, 0}, {5, 5}, true, 0xFF), 1);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(grey.Row(y)[x], 0);
    CRawImage colour;
    colour.Init(20, 10, 24, 300);
    // The pairs enter from both directions, level, upright and slanted. Those at x = 25 and y = -1
    // miss the 20 by 10 image altogether, and drawing nothing still counts as success.
    const tagPOINT ends[][2] = {{{-30, -30}, {50, 40}}, {{50, 40}, {-30, -30}},  {{-5, 3}, {40, 3}},
                                {{40, 3}, {-5, 3}},     {{3, -50}, {3, 50}},     {{3, 50}, {3, -50}},
                                {{25, -5}, {25, 40}},   {{-7, -100}, {30, 100}}, {{0, -1}, {19, -1}}};
    for (const auto& e : ends) {
        EXPECT_EQ(CLineDetect::DrawSegment(colour, e[0], e[1], 0x0000FF), 0);
        EXPECT_EQ(CLineDetect::DrawLine(colour, e[0], e[1], false, 0x00FF00), 0);
        EXPECT_EQ(CLineDetect::DrawLine(colour, e[0], e[1], true, 0xFF0000), 0);
    }
    // A horizontal segment from either end is drawn (red in the low byte, stored last).
    for (const auto& e :
         {std::make_pair(tagPOINT{-5, 3}, tagPOINT{40, 3}), std::make_pair(tagPOINT{40, 3}, tagPOINT{-5, 3})}) {
        // A new image for each direction, so that pixels from an earlier drawing cannot satisfy
        // the check.
        CRawImage fresh;
        fresh.Init(20, 10, 24, 300);
        CLineDetect::DrawSegment(fresh, e.first, e.second, 0x0000FF);
        // Pixel 10 of row 3 starts at byte 30, in the order blue, green, red, so red is byte 32.
        EXPECT_EQ(fresh.Row(3)[3 * 10 + 2], 0xFF);
        EXPECT_EQ(fresh.Row(3)[3 * 10 + 0], 0x00);
    }
}
