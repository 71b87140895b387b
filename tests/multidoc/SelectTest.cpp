/*
 * Tests how CCloudGeneral picks a document's four sides out of detected lines and turns them into
 * corner points. Most tests place lines by hand so that a threshold is hit to the pixel, while
 * DrawScene paints a document and takes its lines from OpenCV's LSD, and FixedLines plays the
 * detector behind DetectSideLine. Detected lines go through ResetLinePoint before selection,
 * because the filter expects angles measured from the line's own axis. Selection can sort or
 * shrink the line lists and crop m_imgSource, so cases work on fresh objects.
 */
#include "MultiDocFixtures.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>

using namespace mdtest;

namespace {

bool SameCorners(const FOUR_POINTS& p, tagPOINT tl, tagPOINT tr, tagPOINT bl, tagPOINT br)
{
    auto eq = [](tagPOINT a, tagPOINT b) { return a.x == b.x && a.y == b.y; };
    return eq(p.ptLT, tl) && eq(p.ptRT, tr) && eq(p.ptLB, bl) && eq(p.ptRB, br);
}

// The ASSERT macro needs a void function and on failure leaves only this helper, so the calling
// test carries on.
void SetSource(CCloudGeneral& cg, int w, int h)
{
    ASSERT_NE(cg.m_imgSource.Init(w, h, 8, 300), 0);
}

TEST(LineSelection, NormalisesDirectionAndAngle)
{
    // Angles become the distance to the nearest horizontal direction: 180 gives 0, 350 gives 10
    // and 190 gives 10. The first line runs from right to left, so its end points must be swapped.
    std::vector<LIINE_INFO> hor{Line(50, 5, 10, 5, 180), Line(10, 5, 50, 5, 350), Line(10, 5, 50, 7, 190),
                                Line(10, 5, 50, 5, 12)};
    // For verticals the distance is taken from 90 or 270: 80 gives 10, 260 gives 10 and 283 gives
    // 13. The first and last run upwards and must come out with the smaller y first.
    std::vector<LIINE_INFO> ver{Line(5, 50, 5, 10, 80), Line(5, 10, 5, 50, 260), Line(5, 50, 6, 10, 283)};
    CCloudGeneral::ResetLinePoint(ver, hor);
    const int horAngles[] = {0, 10, 10, 12};
    for (size_t i = 0; i < hor.size(); ++i) {
        EXPECT_EQ(hor[i].nAngle, horAngles[i]);
        EXPECT_LE(hor[i].ptStart.x, hor[i].ptEnd.x);
    }
    const int verAngles[] = {10, 10, 13};
    for (size_t i = 0; i < ver.size(); ++i) {
        EXPECT_EQ(ver[i].nAngle, verAngles[i]);
        EXPECT_LE(ver[i].ptStart.y, ver[i].ptEnd.y);
    }
}

TEST(LineSelection, ParallelPairsNeedAFifthOfTheImageAndAtMost50Lines)
{
    CCloudGeneral cg;
    SetWork(cg, 1000, 500);
    struct Case
    {
        int verCount, dx;
        size_t expected;
    };
    // Vertical pairs at 0.2 W (200 px) pair, 199 px do not; 50 lines pair, 51 yield nothing.
    for (const Case& c : {Case{2, 200, 1}, Case{2, 199, 0}, Case{50, 200, 49}, Case{51, 200, 0}}) {
        std::vector<LIINE_INFO> ver;
        for (int i = 0; i < c.verCount; ++i) {
            const int x = i == 0 ? 0 : c.dx + i - 1;
            ver.push_back(Line(x, 0, x, 400));
        }
        // The bottom line is listed first so that the sorting done by the builder shows up in the
        // check below.
        std::vector<LIINE_INFO> hor{Line(0, 400, 900, 400), Line(0, 0, 900, 0)};
        std::vector<FOUR_LIINES> candidates;
        cg.SelectByParallelLinesEx(ver, hor, candidates);
        EXPECT_EQ(candidates.size(), c.expected) << c.verCount << " " << c.dx;
        // A list the builder takes is left sorted, top line first.
        if (c.verCount <= 50) {
            EXPECT_EQ(hor.front().ptStart.y, 0);
        }
    }
}

TEST(LineSelection, FilterKeepsLinesOutsideTheWidenedText)
{
    CCloudGeneral cg;
    SetWork(cg, 1000, 800);
    struct Case
    {
        const char* what;
        tagRECT text;
        LIINE_INFO line;
        bool kept;
    };
    // The text is widened by 10 px on each side before the test. For left 100 the border is x =
    // 90, where a line is still kept, while x = 91 is inside. One end inside is enough to drop a
    // line: y = 50 lies above the widened top of 90, only y = 300 is within. In the last case 995
    // + 10 would give 1005 and swallow x = 999, but the clamp puts the border at 999 itself.
    const Case cases[] = {
        {"end on the border", {100, 100, 500, 400}, Line(90, 50, 90, 300, 0), true},
        {"end inside", {100, 100, 500, 400}, Line(91, 50, 91, 300, 0), false},
        {"angle 9", {100, 100, 500, 400}, Line(50, 50, 50, 300, 9), true},
        {"angle 10", {100, 100, 500, 400}, Line(50, 50, 50, 300, 10), false},
        // left 10 widens to 0, so x = 1 is inside; left 11 widens to 1, so x = 1 is on the border.
        {"left 10", {10, 100, 500, 400}, Line(1, 50, 1, 300, 0), false},
        {"left 11", {11, 100, 500, 400}, Line(1, 50, 1, 300, 0), true},
        // The right edge is clamped to W - 1.
        {"clamped right", {100, 100, 995, 400}, Line(999, 50, 999, 300, 0), true},
    };
    for (const Case& c : cases) {
        std::vector<LIINE_INFO> ver{c.line};
        std::vector<LIINE_INFO> hor;
        cg.FilterLines(c.text, ver, hor);
        EXPECT_EQ(ver.size(), c.kept ? 1u : 0u) << c.what;
    }
}

TEST(LineSelection, CropSizeLimits)
{
    struct Case
    {
        tagRECT rect;
        int expected;
    };
    // The longer side must reach 500 and the shorter 400, whichever way the crop lies: 499 x 450
    // fails on the first limit, 600 x 399 on the second. The last two are inverted rectangles with
    // a width of -600 or a height of -500, which must fail although their absolute sizes would
    // pass.
    const Case cases[] = {{{0, 0, 500, 400}, 1}, {{0, 0, 400, 500}, 1}, {{0, 0, 499, 450}, 0},
                          {{0, 0, 600, 399}, 0}, {{600, 0, 0, 500}, 0}, {{0, 500, 600, 0}, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(CCloudGeneral::checkCropSize(c.rect), c.expected) << c.rect.left << " " << c.rect.right;
    }
}

// Per-side search over every set of found sides: text (300, 250)-(700, 450), sides at x 200 and 800, y 150 and
// 550, target ratio 1.5. Every rebuild lands on the same rectangle; four sides answer 1 with their crossings.
TEST(LineSelection, PerSideSearchForEveryFoundSideMask)
{
    // Every side is 100 px away from the text, and 600 x 400 is exactly 1.5, so mirroring a
    // missing side around the text and computing it from the ratio agree.
    const tagRECT text{300, 250, 700, 450};
    const LIINE_INFO sides[4] = {Line(200, 150, 200, 550), Line(800, 150, 800, 550), Line(200, 150, 800, 150),
                                 Line(200, 550, 800, 550)};
    // Bit s of the mask adds sides[s], in the order left, right, top, bottom; mask 5, for example,
    // gives left and top.
    for (int mask = 0; mask < 16; ++mask) {
        // A new object for each mask, because a rebuild replaces the source image with its crop.
        CCloudGeneral cg;
        SetWork(cg, 1000, 700, 1.5f);
        SetSource(cg, 1000, 700);
        std::vector<LIINE_INFO> ver, hor;
        // A far line on each list that no side takes.
        ver.push_back(Line(20, 100, 20, 600));
        hor.push_back(Line(100, 690, 900, 690));
        for (int s = 0; s < 4; ++s) {
            if (mask & (1 << s)) {
                (s < 2 ? ver : hor).push_back(sides[s]);
            }
        }
        // Starts with three stale entries, so the size checks also prove that SelectLinesEx
        // empties the output, even when it finds no side.
        std::vector<FOUR_POINTS> out(3);
        const int result = cg.SelectLinesEx(text, ver, hor, out);
        EXPECT_EQ(result, mask == 15 ? 1 : 0) << mask;
        if (mask == 0) {
            EXPECT_TRUE(out.empty());
            continue;
        }
        ASSERT_EQ(out.size(), 1u) << mask;
        EXPECT_TRUE(SameCorners(out[0], {200, 150}, {800, 150}, {200, 550}, {800, 550})) << mask;
        // A rebuilt rectangle is also cut out of the source image, leaving 800 - 200 = 600 by 550
        // - 150 = 400 pixels. With four found sides the size is not checked here.
        if (mask != 15) {
            EXPECT_EQ(cg.m_imgSource.m_nWidth, 600) << mask;
            EXPECT_EQ(cg.m_imgSource.m_nHeight, 400) << mask;
        }
    }
}

TEST(LineSelection, PerSideSearchRebuildsFromTheTargetRatio)
{
    const tagRECT text{300, 250, 700, 450};
    struct Case
    {
        const char* what;
        std::vector<LIINE_INFO> ver, hor;
        float ratio, scale;
        int result;
        size_t emitted;
        tagRECT rect;
    };
    // In the first case 700 / 400 = 1.75 is 0.16 from 1.5888, so the extent stays. In the second
    // 800 / 400 = 2 is too far off, so the width becomes 400 x 1.5888 = 635, and half of it, 317,
    // goes to each side of the text centre 500, giving 183 and 817. In the mirrored case the sides
    // lie 50 px from the text, so right is 750 and bottom 500, and dividing by the scale 0.5
    // doubles all four. The last case keeps its 500 x 180 extent and fails on the height.
    const Case cases[] = {
        // Top and bottom only: the lines' extent is kept when within 0.2 of the ratio, else a width of
        // height x ratio is centred on the text.
        {"extent kept",
         {},
         {Line(150, 150, 850, 150), Line(150, 550, 850, 550)},
         1.5888f,
         1,
         0,
         1,
         {150, 150, 850, 550}},
        {"width centred",
         {},
         {Line(100, 150, 900, 150), Line(100, 550, 900, 550)},
         1.5888f,
         1,
         0,
         1,
         {183, 150, 817, 550}},
        // One vertical and one horizontal side: the others mirror them around the text; the scale enlarges.
        {"mirrored", {Line(250, 200, 250, 600)}, {Line(250, 200, 750, 200)}, 1.5f, 0.5f, 0, 1, {500, 400, 1500, 1000}},
        // Without a target ratio a rebuild dividing by it fails, and one multiplying by it has no width.
        {"no ratio, top missing",
         {Line(200, 150, 200, 550), Line(800, 150, 800, 550)},
         {Line(200, 550, 800, 550)},
         0,
         1,
         0,
         0,
         {}},
        {"no ratio, left missing",
         {Line(800, 150, 800, 550)},
         {Line(200, 150, 800, 150), Line(200, 550, 800, 550)},
         0,
         1,
         0,
         0,
         {}},
        // A scale of 0.1 or less stops the rebuild; a result below 500 x 400 is dropped.
        {"scale 0.1", {}, {Line(150, 150, 850, 150), Line(150, 550, 850, 550)}, 1.5888f, 0.1f, 0, 0, {}},
        {"too small", {}, {Line(250, 300, 750, 300), Line(250, 480, 750, 480)}, 2.7f, 1, 0, 0, {}},
    };
    for (const Case& c : cases) {
        CCloudGeneral cg;
        SetWork(cg, 1000, 700, c.ratio);
        cg.m_bDstRatio = c.ratio > 0;
        cg.m_fScale = c.scale;
        // Twice the working size, so that the rectangle enlarged by scale 0.5, which reaches 1500
        // x 1000, still fits in the source.
        SetSource(cg, 2000, 1400);
        std::vector<LIINE_INFO> ver = c.ver, hor = c.hor;
        std::vector<FOUR_POINTS> out;
        EXPECT_EQ(cg.SelectLinesEx(text, ver, hor, out), c.result) << c.what;
        ASSERT_EQ(out.size(), c.emitted) << c.what;
        if (c.emitted == 0) {
            // A dropped or failed rebuild must leave the source image uncropped.
            EXPECT_EQ(cg.m_imgSource.m_nWidth, 2000) << c.what;
            continue;
        }
        const tagRECT& r = c.rect;
        EXPECT_TRUE(SameCorners(out[0], {r.left, r.top}, {r.right, r.top}, {r.left, r.bottom}, {r.right, r.bottom}))
            << c.what << " " << out[0].ptLT.x << "," << out[0].ptLT.y << " " << out[0].ptRB.x << "," << out[0].ptRB.y;
        EXPECT_EQ(cg.m_imgSource.m_nWidth, r.right - r.left) << c.what;
    }
}

TEST(LineSelection, FourSidesFollowTheOutputOrientation)
{
    struct Case
    {
        const char* what;
        int height;
        float ratio;
        int result;
    };
    // A square is accepted and one pixel higher is not, unless the output itself is upright.
    const Case cases[] = {{"square", 400, 0, 1},
                          {"one higher", 401, 0, 0},
                          {"portrait output", 600, 0.667f, 1},
                          {"landscape output", 600, 1.5f, 0},
                          {"wide for portrait", 300, 0.667f, 0}};
    for (const Case& c : cases) {
        CCloudGeneral cg;
        SetWork(cg, 1000, 1000, c.ratio);
        const int top = 200, bottom = 200 + c.height;
        const tagRECT text{300, 300, 500, bottom - 100}; // every side 100 px from the text
        std::vector<LIINE_INFO> ver{Line(200, top, 200, bottom), Line(600, top, 600, bottom)};
        std::vector<LIINE_INFO> hor{Line(200, top, 600, top), Line(200, bottom, 600, bottom)};
        std::vector<FOUR_POINTS> out;
        EXPECT_EQ(cg.SelectLinesEx(text, ver, hor, out), c.result) << c.what;
        EXPECT_EQ(out.size(), static_cast<size_t>(c.result)) << c.what;
    }
}

TEST(LineSelection, OnePairSynthesisesTheOppositeSide)
{
    CCloudGeneral cg;
    SetWork(cg, 2000, 1500);
    const tagRECT text{400, 400, 1200, 800};
    // Vertical pair around the text, no horizontal pair: the line above the text becomes the top, and a bottom
    // is placed 1585 / 1.585 = 1000 px lower.
    std::vector<LIINE_INFO> ver{Line(300, 100, 300, 1300), Line(1885, 100, 1885, 1300)};
    // The second line runs through the text at y 500, so it must be taken neither as the top nor
    // as the bottom.
    std::vector<LIINE_INFO> hor{Line(310, 300, 1880, 300), Line(600, 500, 900, 500)};
    std::vector<FOUR_LIINES> candidates;
    cg.SelectByOnePar(text, ver, hor, candidates);
    ASSERT_EQ(candidates.size(), 1u);
    const FOUR_LIINES& c = candidates[0];
    EXPECT_EQ(c.lines[cardcrop::kSideTop].ptStart.y, 300);
    // 300 + 1000; the new side spans the two verticals from x 300 to 1885, hence its length of
    // 1585.
    EXPECT_EQ(c.lines[cardcrop::kSideBottom].ptStart.y, 1300);
    EXPECT_EQ(c.lines[cardcrop::kSideBottom].ptStart.x, 300);
    EXPECT_EQ(c.lines[cardcrop::kSideBottom].ptEnd.x, 1885);
    EXPECT_EQ(c.lines[cardcrop::kSideBottom].nLength, 1585);

    // Both kinds of pair present: nothing.
    std::vector<LIINE_INFO> hor2{Line(310, 300, 1880, 300), Line(310, 1000, 1880, 1000)};
    // Emptied by hand so that the check below speaks for the second call alone.
    candidates.clear();
    cg.SelectByOnePar(text, ver, hor2, candidates);
    EXPECT_TRUE(candidates.empty());
}

// A drawn document with text blobs, its lines found by OpenCV's LSD, in the detector's record form.
struct Scene
{
    cv::Mat grey;
    std::vector<LIINE_INFO> ver, hor;
    std::vector<tagRECT> boxes;
    tagRECT text{};
};

// Paints the quad bright on dark, adds 5 rows of 11 dark blobs as text, and sorts the LSD segments
// into the two lists. The blobs end at x 658 and y 494, so all of them lie within s.text.
Scene DrawScene(const std::vector<cv::Point>& quad)
{
    Scene s;
    s.grey = cv::Mat(800, 1000, CV_8U, cv::Scalar(40));
    cv::fillConvexPoly(s.grey, quad, cv::Scalar(220));
    cv::Mat mask = cv::Mat::zeros(s.grey.size(), CV_8U);
    cv::fillConvexPoly(mask, quad, cv::Scalar(255));
    // Clutter outside the document.
    cv::line(s.grey, {10, 780}, {990, 770}, cv::Scalar(200), 2);
    s.text = {330, 300, 670, 500};
    for (int y = 310; y < 500; y += 40) {
        for (int x = 340; x < 660; x += 30) {
            cv::rectangle(s.grey, cv::Rect(x, y, 18, 24), cv::Scalar(20), cv::FILLED);
            s.boxes.push_back({x, y, x + 18, y + 24});
        }
    }
    cv::Ptr<cv::LineSegmentDetector> lsd = cv::createLineSegmentDetector();
    std::vector<cv::Vec4f> segs;
    lsd->detect(s.grey, segs);
    for (const cv::Vec4f& v : segs) {
        LIINE_INFO l = Line(int(v[0]), int(v[1]), int(v[2]), int(v[3]));
        // Drops the edges of the 18 x 24 blobs, which would otherwise flood the lists, and keeps
        // the long document edges.
        if (l.nLength < 100) {
            continue;
        }
        // Image y grows downwards, so the y difference is negated to get the usual
        // counter-clockwise angle. The result is moved from -180..180 to 0..360, the form
        // ResetLinePoint takes.
        double deg = std::atan2(-(v[3] - v[1]), v[2] - v[0]) * 180.0 / 3.141592653589793;
        if (deg < 0) {
            deg += 360;
        }
        l.nAngle = static_cast<int>(deg);
        // Modulo 180 ignores which end LSD reported first. Segments between 30 and 60 degrees from
        // the horizontal go into neither list.
        const int a = l.nAngle % 180;
        if (a <= 30 || a >= 150) {
            s.hor.push_back(l);
        } else if (a >= 60 && a <= 120) {
            s.ver.push_back(l);
        }
    }
    CCloudGeneral::ResetLinePoint(s.ver, s.hor);
    return s;
}

TEST(LineSelection, SelectorsFindADrawnDocumentFromLsdLines)
{
    const std::vector<cv::Point> quad{{150, 120}, {860, 150}, {880, 660}, {130, 640}}; // TL, TR, BR, BL
    const double diagonal = std::hypot(1000.0, 800.0);
    // The tolerance is about 19 px, 1.5 percent of the 1281 px diagonal, since LSD does not hit
    // the drawn edges exactly.
    auto near = [&](tagPOINT p, cv::Point q) { return std::hypot(p.x - q.x, p.y - q.y) < 0.015 * diagonal; };
    for (int strategy = 0; strategy < 3; ++strategy) {
        // The scene is drawn again for each strategy, because a selector may change the lists it
        // is given.
        Scene s = DrawScene(quad);
        ASSERT_GE(s.ver.size(), 2u);
        ASSERT_GE(s.hor.size(), 2u);
        CCloudGeneral cg;
        SetWork(cg, 1000, 800);
        std::vector<FOUR_POINTS> out;
        int result = 0;
        if (strategy == 0) {
            result = cg.SelectLineProcess(s.text, s.boxes, s.ver, s.hor, out);
        } else if (strategy == 1) {
            result = cg.SlantSelectLines(s.ver, s.hor, out);
        } else {
            // SelectLines is called on lists that have already been filtered, unlike the other
            // two, which get the lists as detected.
            cg.FilterLines(s.text, s.ver, s.hor);
            result = cg.SelectLines(s.text, s.ver, s.hor, out, s.boxes);
        }
        ASSERT_EQ(result, 1) << strategy;
        ASSERT_EQ(out.size(), 1u);
        EXPECT_TRUE(near(out[0].ptLT, quad[0]) && near(out[0].ptRT, quad[1]) && near(out[0].ptRB, quad[2]) &&
                    near(out[0].ptLB, quad[3]))
            << strategy << ": " << out[0].ptLT.x << "," << out[0].ptLT.y << " " << out[0].ptRB.x << ","
            << out[0].ptRB.y;
    }
}

TEST(LineSelection, FirstStrategyLeavesTheListsUnfiltered)
{
    const std::vector<cv::Point> quad{{150, 120}, {860, 150}, {880, 660}, {130, 640}};
    Scene s = DrawScene(quad);
    // A steep stray line that the filter would drop.
    LIINE_INFO stray = Line(20, 100, 20, 700);
    // Above the filter's limit, which keeps 9 and drops 10, so the line's survival shows whether
    // the filter has run.
    stray.nAngle = 15;
    s.ver.push_back(stray);
    const size_t before = s.ver.size();
    CCloudGeneral cg;
    SetWork(cg, 1000, 800);
    std::vector<FOUR_POINTS> out;
    // Makes sure that this strategy succeeds on its own. Otherwise the size check at the end would
    // say nothing about SelectLineProcess stopping before the filter.
    ASSERT_EQ(cg.SelectLinesNew(s.ver, s.hor, out, s.boxes, true, 70, 90), 1);
    std::vector<LIINE_INFO> ver = s.ver, hor = s.hor;
    out.clear();
    EXPECT_EQ(cg.SelectLineProcess(s.text, s.boxes, ver, hor, out), 1);
    // The count was taken before both calls, so the check also covers the direct SelectLinesNew
    // call above.
    EXPECT_EQ(ver.size(), before);
}

} // namespace

namespace {

TEST(LineSelection, TextRectangleFromTheChosenReading)
{
    std::vector<tagRECT> boxes;
    for (int row : {100, 200}) {
        // Two rows of six boxes, 20 x 30 each and 40 apart. Together they span 100 to 320 across
        // (100 + 5 x 40 + 20) and 100 to 230 down, the rectangle expected below.
        for (int i = 0; i < 6; ++i) {
            boxes.push_back({100 + 40 * i, row, 120 + 40 * i, row + 30});
        }
    }
    boxes.push_back({600, 400, 652, 434}); // wider than 1.5 x its height (51): dropped
    boxes.push_back({600, 500, 610, 511}); // lower than 12: dropped
    for (int rotate : {0, 2, 3}) {
        CCloudGeneral cg;
        SetWork(cg, 1000, 800);
        ASSERT_NE(cg.m_imgWork.Init(1000, 800, 1, 300), 0);
        cg.m_nRotate = rotate;
        // Rotations 2 and 3 must read the second list and 0 the first. The other list is left
        // empty, so a wrong choice would find no text at all.
        std::vector<tagRECT> up = rotate >= 2 ? std::vector<tagRECT>{} : boxes;
        std::vector<tagRECT> down = rotate >= 2 ? boxes : std::vector<tagRECT>{};
        tagRECT text{};
        std::vector<tagRECT> kept;
        cg.GetProximateRect(text, kept, up, down);
        EXPECT_EQ(kept.size(), 12u) << rotate;
        EXPECT_EQ(text.left, 100) << rotate;
        EXPECT_EQ(text.top, 100) << rotate;
        EXPECT_EQ(text.right, 320) << rotate;
        EXPECT_EQ(text.bottom, 230) << rotate;
        // Once a text rectangle is found, both input lists are emptied; the boxes in use are then
        // in kept.
        EXPECT_TRUE(up.empty() && down.empty()) << rotate;
    }
    // No text line: the rectangle stays zero and the source lists are kept.
    CCloudGeneral cg;
    SetWork(cg, 1000, 800);
    ASSERT_NE(cg.m_imgWork.Init(1000, 800, 1, 300), 0);
    // A single box does not make a text line.
    std::vector<tagRECT> up{{100, 100, 120, 130}}, down;
    // Filled with ones so that the zero below proves the rectangle was reset and not merely left
    // alone.
    tagRECT text{1, 1, 1, 1};
    std::vector<tagRECT> kept;
    cg.GetProximateRect(text, kept, up, down);
    EXPECT_EQ(text.right, 0);
    EXPECT_EQ(up.size(), 1u);
}

} // namespace

namespace {

// A detector that hands out fixed lines and records the scale it was given.
class FixedLines : public ICGLineSource
{
public:
    // The horizontal list comes first here, while DetectSideLine takes the vertical one first.
    // Both have the same type, so a swap would compile without complaint.
    int qzlsdFrameLineForCG(unsigned char** rows, int width, int height, double scale,
                            std::vector<LIINE_INFO>& horizontal, std::vector<LIINE_INFO>& vertical) override
    {
        seenRows = rows != nullptr && width == 300 && height == 200;
        seenScale = scale;
        horizontal = hor;
        vertical = ver;
        // Stays 0 even when lines are handed out, so the 1 that DetectSideLine returns in the test
        // must come from the lists having content.
        return 0;
    }
    // Clears both lists and returns 1, so taking this route instead would leave the test without
    // its expected line.
    int qzDetectLinesBaseED4ID(CRawImage&, double, int, int, std::vector<LIINE_INFO>& horizontal,
                               std::vector<LIINE_INFO>& vertical) override
    {
        horizontal.clear();
        vertical.clear();
        return 1;
    }
    std::vector<LIINE_INFO> hor, ver;
    bool seenRows = false;
    double seenScale = 0;
};

TEST(LineSelection, SideLinesComeNormalisedFromTheDetector)
{
    CRawImage image;
    ASSERT_NE(image.Init(300, 200, 8, 300), 0);
    CCloudGeneral cg;
    // Prefilled, to show that the lists are emptied even when no detector is bound.
    std::vector<LIINE_INFO> ver{Line(1, 1, 1, 9)}, hor{Line(1, 1, 9, 1)};
    EXPECT_EQ(cg.DetectSideLine(image, ver, hor, 0.5f), 0); // no detector bound
    EXPECT_TRUE(ver.empty() && hor.empty());

    FixedLines detector;
    // cg only borrows the detector, which is a local and must outlive the calls below.
    cg.m_pLineSource = &detector;
    EXPECT_EQ(cg.DetectSideLine(image, ver, hor, 0.6f), 0); // nothing found
    // One horizontal line and no vertical is enough for a result of 1. It runs from right to left
    // at 178 degrees, so it must come back starting at x 10 with angle 2.
    detector.hor = {Line(250, 20, 10, 25, 178)};
    EXPECT_EQ(cg.DetectSideLine(image, ver, hor, 0.6f), 1);
    EXPECT_TRUE(detector.seenRows);
    // The scale is passed as a float and recorded as a double, so 0.6 does not compare exactly.
    EXPECT_NEAR(detector.seenScale, 0.6, 1e-6);
    ASSERT_EQ(hor.size(), 1u);
    EXPECT_EQ(hor[0].ptStart.x, 10);
    EXPECT_EQ(hor[0].nAngle, 2);
}

} // namespace
