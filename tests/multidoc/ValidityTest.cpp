#include "MultiDocFixtures.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <random>

using namespace mdtest;

namespace {

enum Variant { kNew, kSlant, kStrict };

bool Check(CCloudGeneral& cg, Variant v, FOUR_LIINES& o)
{
    switch (v) {
    case kNew:
        return cg.Check4LinesValidNew(o, {}, false, 0, 0);
    case kSlant:
        return cg.SlantCheck4LinesValid(o);
    default:
        return cg.Check4LinesValid(o);
    }
}

TEST(FourLineValidity, LimitsPerVariant)
{
    struct Case
    {
        const char* what;
        int workW, workH;
        float ratio;
        tagPOINT tl, tr, bl, br;
        bool expectNew, expectSlant, expectStrict;
    };
    const Case cases[] = {
        // Area share 0.125 is too small, 0.1875 is not.
        {"400x250 small", 1000, 800, 0, {100, 100}, {500, 100}, {100, 350}, {500, 350}, false, false, false},
        {"500x300 large", 1000, 800, 0, {100, 100}, {600, 100}, {100, 400}, {600, 400}, true, true, true},
        // Opposite sides 140 and 100 pass the 1.4 limit, 141 and 100 do not; 121 and 100 fail the 1.2 limit.
        {"sides 140/100", 1000, 300, 0, {100, 80}, {700, 100}, {100, 220}, {700, 200}, true, true, false},
        {"sides 141/100", 1000, 300, 0, {100, 80}, {700, 100}, {100, 221}, {700, 200}, false, false, false},
        {"sides 120/100", 1000, 300, 0, {100, 90}, {700, 100}, {100, 210}, {700, 200}, true, true, true},
        {"sides 121/100", 1000, 300, 0, {100, 90}, {700, 100}, {100, 211}, {700, 200}, true, true, false},
        // Portrait outlines only fail the landscape-only variant.
        {"portrait", 1000, 1000, 0, {100, 100}, {500, 100}, {100, 700}, {500, 700}, true, true, false},
        // Target 1.585: a measured 1.2 is within 0.4 and outside 0.3.
        {"ratio 1.2", 1000, 800, 1.585f, {100, 100}, {700, 100}, {100, 600}, {700, 600}, true, true, false},
        // Top and bottom on one line: zero-length sides never pass (0 / 0 must not slip through).
        {"flat", 1000, 800, 0, {100, 300}, {900, 300}, {100, 300}, {900, 300}, false, false, false},
    };
    for (const Case& c : cases) {
        CCloudGeneral cg;
        SetWork(cg, c.workW, c.workH, c.ratio);
        const bool expected[3] = {c.expectNew, c.expectSlant, c.expectStrict};
        for (Variant v : {kNew, kSlant, kStrict}) {
            FOUR_LIINES o = Outline(c.tl, c.tr, c.bl, c.br);
            EXPECT_EQ(Check(cg, v, o), expected[v]) << c.what << " variant " << v;
        }
    }
}

TEST(FourLineValidity, RatioTestComparesPortraitAsHeightOverWidth)
{
    CCloudGeneral cg;
    SetWork(cg, 1000, 1000, 1.5f);
    FOUR_LIINES o = Rect(100, 100, 500, 700); // 400 wide, 600 high
    ASSERT_TRUE(cg.SlantCheck4LinesValid(o));
    EXPECT_FLOAT_EQ(o.fRatioDiff, 0.0f);
    EXPECT_EQ(o.corners.bLandscape, 0);
}

TEST(FourLineValidity, CornerAnglesAreWholeDegreesWithin60To120)
{
    CCloudGeneral cg;
    SetWork(cg, 4000, 4000);
    struct Case
    {
        int degrees;
        bool pass;
    };
    for (const Case& c : {Case{59, false}, Case{60, true}, Case{90, true}, Case{120, true}, Case{121, false}}) {
        // A parallelogram: all four directed corner angles equal the slant, half a degree above the whole value.
        const double a = (c.degrees + 0.5) * 3.141592653589793 / 180.0;
        const tagPOINT v{static_cast<int>(std::lround(1000 * std::cos(a))),
                         static_cast<int>(std::lround(1000 * std::sin(a)))};
        FOUR_POINTS p{};
        p.ptLT = {1500, 1000};
        p.ptRT = {2500, 1000};
        p.ptLB = {1500 + v.x, 1000 + v.y};
        p.ptRB = {2500 + v.x, 1000 + v.y};
        EXPECT_EQ(cg.CheckAngle(p), c.pass) << c.degrees;
    }
}

TEST(FourLineValidity, TrimsOvershootAndMeasures)
{
    CCloudGeneral cg;
    SetWork(cg, 1000, 800);
    FOUR_LIINES o = Rect(100, 100, 700, 500);
    o.lines[cardcrop::kSideTop] = Line(70, 100, 700, 100);   // starts 30 px left of the corner
    o.lines[cardcrop::kSideLeft] = Line(100, 150, 100, 500); // stops short: not lengthened
    ASSERT_TRUE(cg.Check4LinesValidNew(o, {}, false, 0, 0));
    EXPECT_EQ(o.lines[cardcrop::kSideTop].ptStart.x, 100);
    EXPECT_EQ(o.lines[cardcrop::kSideLeft].ptStart.y, 150);
    EXPECT_EQ(o.nPerimeter, 2000);
    EXPECT_EQ(o.nLineLenSum, 2000 - 50);
    EXPECT_EQ(o.rcBound.left, 100);
    EXPECT_EQ(o.rcBound.bottom, 500);
    EXPECT_EQ(o.corners.ptRB.x, 700);
    EXPECT_EQ(o.corners.bLandscape, 1);
}

TEST(FourLineValidity, CoveredShareAndPositionTest)
{
    CCloudGeneral cg;
    SetWork(cg, 1000, 800);
    struct Case
    {
        int shortenEach; // the top and bottom lines lose this much, half at each end
        bool pass;
    };
    // Perimeter 2000: 1400 covered is 70 %, 1380 is 69 %.
    for (const Case& c : {Case{300, true}, Case{310, false}}) {
        FOUR_LIINES o = Rect(100, 100, 700, 500);
        const int cut = c.shortenEach / 2;
        o.lines[cardcrop::kSideTop] = Line(100 + cut, 100, 700 - cut, 100);
        o.lines[cardcrop::kSideBottom] = Line(100 + cut, 500, 700 - cut, 500);
        EXPECT_EQ(cg.Check4LinesValidNew(o, {}, false, 70, 0), c.pass) << c.shortenEach;
    }
    // A top line lying wholly right of the right line fails the midpoint test, and only when asked.
    FOUR_LIINES o = Rect(100, 100, 700, 500);
    o.lines[cardcrop::kSideTop] = Line(720, 100, 900, 100);
    FOUR_LIINES copy = o;
    EXPECT_FALSE(cg.Check4LinesValidNew(o, {}, true, 0, 0));
    EXPECT_TRUE(cg.Check4LinesValidNew(copy, {}, false, 0, 0));
    FOUR_LIINES slanted = Rect(100, 100, 700, 500);
    slanted.lines[cardcrop::kSideTop] = Line(720, 100, 900, 100);
    EXPECT_FALSE(cg.SlantCheck4LinesValid(slanted));
}

TEST(FourLineValidity, TextShareMatchesPolygonTest)
{
    CCloudGeneral cg;
    SetWork(cg, 1000, 800);
    const tagPOINT tl{120, 90}, tr{760, 130}, bl{90, 560}, br{800, 600};
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> x(0, 999), y(0, 799);
    std::vector<tagPOINT> points;
    const std::vector<cv::Point> poly{{tl.x, tl.y}, {tr.x, tr.y}, {br.x, br.y}, {bl.x, bl.y}};
    int inside = 0;
    while (points.size() < 400) {
        const tagPOINT p{x(rng), y(rng)};
        const double d = cv::pointPolygonTest(poly, cv::Point2f(float(p.x), float(p.y)), false);
        if (d == 0) {
            continue; // on the border: either answer is fair
        }
        inside += d > 0;
        points.push_back(p);
    }
    const int expected = inside * 100 / static_cast<int>(points.size());
    for (int minText : {expected, expected + 1}) {
        FOUR_LIINES o = Outline(tl, tr, bl, br);
        EXPECT_EQ(cg.Check4LinesValidNew(o, points, false, 0, minText), minText == expected);
        EXPECT_EQ(o.nTextInPercent, expected);
    }
}

} // namespace
