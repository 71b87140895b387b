// The identity-card side check of the video-stream search: test windows mapped through the outline's homography,
// the component rules, the level test and the portrait outlines of the real-time form.
#include "cardcrop/CardGeometry.h"
#include "cardcrop/ConfirmIDCardCorners.h"

#include "GlyphFixtures.h"
#include "VideoStreamFixtures.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <cstring>

namespace {

using cardtest::Fields;
using CC = CConfirmIDCardCorners;

class VideoStreamSide : public cardtest::GlyphTest
{
};

// The canvas-to-frame homography of corners TL, TR, BR, BL.
void Homography(const std::array<cv::Point2d, 4>& quad, double m[3][3])
{
    const double canvas[4][2] = {{0, 0}, {856, 0}, {856, 540}, {0, 540}};
    const double frame[4][2] = {
        {quad[0].x, quad[0].y}, {quad[1].x, quad[1].y}, {quad[2].x, quad[2].y}, {quad[3].x, quad[3].y}};
    ASSERT_EQ(cardcrop::qzgetPerspectiveTransformEx(canvas, frame, m), 0);
}

const double kIdentity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

TEST_F(VideoStreamSide, WindowsMapLikeOpenCV)
{
    using Getter = int (*)(tagRECT&, const double[3][3]);
    struct Window
    {
        Getter get;
        cv::Rect2d canvas;
    };
    const Window windows[] = {
        {&CC::GetFront0Rect, {10, 430, 830, 70}},
        {&CC::GetFront180Rect, {10, 40, 830, 70}},
        {&CC::GetBack0Rect, {200, 380, 130, 110}},
        {&CC::GetBack180Rect, {520, 40, 140, 125}},
    };
    // A tilted card (TL, TR, BR, BL) and its homography as OpenCV solves it.
    const std::array<cv::Point2d, 4> quad{{{231.4, 118.9}, {1046.2, 141.7}, {1012.8, 655.3}, {247.6, 601.1}}};
    double m[3][3];
    Homography(quad, m);
    const std::vector<cv::Point2f> canvasCorners{{0, 0}, {856, 0}, {856, 540}, {0, 540}};
    const std::vector<cv::Point2f> frameCorners{cv::Point2f(quad[0]), cv::Point2f(quad[1]), cv::Point2f(quad[2]),
                                                cv::Point2f(quad[3])};
    const cv::Mat reference = cv::getPerspectiveTransform(canvasCorners, frameCorners);
    for (const Window& w : windows) {
        const std::vector<cv::Point2d> in{w.canvas.tl(),
                                          {w.canvas.x + w.canvas.width, w.canvas.y},
                                          w.canvas.br(),
                                          {w.canvas.x, w.canvas.y + w.canvas.height}};
        std::vector<cv::Point2d> out;
        cv::perspectiveTransform(in, out, reference);
        const auto t = [](double v) { return static_cast<int>(v); };
        const tagRECT expected{std::min(t(out[0].x), t(out[3].x)), std::min(t(out[0].y), t(out[1].y)),
                               std::max(t(out[1].x), t(out[2].x)), std::max(t(out[3].y), t(out[2].y))};
        tagRECT rc{};
        w.get(rc, m);
        const std::vector<int> got = Fields(rc), want = Fields(expected);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_LE(std::abs(got[i] - want[i]), 1) << i; // truncation of a value within float noise of an integer
    }

    // A card whose left edge lies on the frame's edge: the front window starts left of pixel 1 and is zeroed.
    Homography({{{-10, 100}, {846, 100}, {846, 640}, {-10, 640}}}, m);
    tagRECT rc{};
    CC::GetFront0Rect(rc, m);
    EXPECT_EQ(Fields(rc), Fields(tagRECT{}));
    CC::GetBack0Rect(rc, m);
    EXPECT_NEAR(rc.left, 190, 1);

    // A window corner on the homography's vanishing line cannot be mapped: the window is zeroed, not built from
    // whatever the mapping left behind.
    const double vanishing[3][3] = {{1, 0, 0}, {0, 1, 0}, {-1.0 / 840.0, 0, 1}};
    rc = {5, 5, 5, 5};
    CC::GetFront0Rect(rc, vanishing);
    EXPECT_EQ(Fields(rc), Fields(tagRECT{}));
    CC::GetBack0Rect(rc, vanishing); // the back window lies clear of it
    EXPECT_GT(rc.right, rc.left);
}

TEST_F(VideoStreamSide, MergedBoxesOfCharacterSize)
{
    struct Case
    {
        tagRECT box;
        bool kept;
    };
    const Case cases[] = {
        {{0, 0, 10, 9}, false},                           // under 10 high
        {{0, 0, 10, 10}, true},  {{0, 0, 60, 84}, false}, // over 5000 pixels
        {{0, 0, 30, 20}, true},                           // 1.5 times as wide as high
        {{0, 0, 31, 20}, false}, {{0, 0, 10, 30}, true},  // tall but narrow
        {{0, 0, 26, 53}, false},                          // over twice as high and wider than 25
        {{0, 0, 26, 52}, true},
    };
    for (const Case& c : cases) {
        std::vector<tagRECT> boxes{c.box};
        CC::VsMergeCCN(boxes);
        EXPECT_EQ(boxes.size(), c.kept ? 1u : 0u) << c.box.right << " x " << c.box.bottom;
    }
    // Overlapping parts become one box; the survivors run left to right.
    std::vector<tagRECT> boxes{{200, 10, 214, 30}, {100, 10, 114, 22}, {102, 20, 114, 32}, {50, 10, 64, 30}};
    CC::VsMergeCCN(boxes);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(Fields(boxes[0]), Fields(tagRECT{50, 10, 64, 30}));
    EXPECT_EQ(Fields(boxes[1]), Fields(tagRECT{100, 10, 114, 32}));
}

// Boxes 20 wide and 30 high every 30 px, bottoms alternating between 100 and 100 + step.
std::vector<tagRECT> Row(int n, int step, int x0 = 20)
{
    std::vector<tagRECT> row;
    for (int i = 0; i < n; ++i) {
        const int bottom = 100 + (i % 2) * step;
        row.push_back({x0 + 30 * i, bottom - 30, x0 + 30 * i + 20, bottom});
    }
    return row;
}

TEST_F(VideoStreamSide, LevelTestOfTheLongestChain)
{
    struct Case
    {
        const char* what;
        int n;
        int step;
        bool reject;
    };
    // Mean deviations: step 3 gives about 1.5, step 6 about 3.0 (2.99 for 15 boxes, 2.995 for 25).
    const Case cases[] = {
        {"4 level boxes are too few", 4, 0, true}, {"5 level boxes", 5, 0, false},
        {"9 boxes deviating 1.48", 9, 3, true},    {"12 boxes deviating 1.5", 12, 3, false},
        {"15 boxes deviating 2.99", 15, 6, true},  {"25 boxes deviating 2.995", 25, 6, false},
    };
    const tagRECT rc{0, 0, 2000, 200};
    for (const Case& c : cases) {
        bool reject = !c.reject;
        EXPECT_EQ(CC::VsCalTextAngle(Row(c.n, c.step), rc, kIdentity, true, reject), c.n) << c.what;
        EXPECT_EQ(reject, c.reject) << c.what;
    }
    // The longest chain wins: 6 boxes after a gap beat the 3 in front.
    std::vector<tagRECT> boxes = Row(3, 0);
    for (const tagRECT& b : Row(6, 0, 400))
        boxes.push_back(b);
    bool reject = true;
    EXPECT_EQ(CC::VsCalTextAngle(boxes, rc, kIdentity, true, reject), 6);
    EXPECT_FALSE(reject);

    struct Pair
    {
        tagRECT a, b;
        bool horizontal, continues;
    };
    const Pair pairs[] = {
        {{0, 0, 20, 30}, {30, 0, 50, 30}, true, true},
        {{0, 0, 20, 30}, {30, 0, 50, 40}, true, false}, // heights differ by the tolerance (10)
        {{0, 0, 20, 30}, {30, 10, 50, 40}, true, true}, // centres 10 apart: still the line
        {{0, 0, 20, 30}, {30, 11, 50, 41}, true, false},
        {{0, 0, 20, 30}, {80, 0, 100, 30}, true, false}, // 60 behind: twice the height
        {{0, 0, 30, 20}, {0, 30, 30, 50}, false, true},
        {{0, 0, 30, 20}, {6, 30, 36, 50}, false, true},  // centres 6 apart: the tolerance (a fifth of the width)
        {{0, 0, 30, 20}, {0, 30, 36, 50}, false, false}, // widths differ by the tolerance
    };
    for (const Pair& p : pairs)
        EXPECT_EQ(CC::VsIsValidNNC(p.a, p.b, p.horizontal), p.continues)
            << p.b.left << "," << p.b.top << " horizontal " << p.horizontal;
}

// A lower-left corner 0.1 px from the vanishing line of the card's homography has no canvas point (the inverse's
// denominator lies within 1e-6 of zero): it is left out of the level test. Divided through, it would land 10 canvas
// rows below the others and reject a level line of six boxes.
TEST_F(VideoStreamSide, CornerWithoutCanvasPointIsLeftOut)
{
    // Frame to canvas: u = 100 and v = 50 + 1 / (x - 199.9) along the frame row y = 100; determinant 1.
    const cv::Matx33d toCanvas(100, 1, -20090, 50, 1, -10094, 1, 0, -199.9);
    ASSERT_NEAR(cv::determinant(toCanvas), 1.0, 1e-9);
    // Scaled so that the inverse's denominator is 1e-6 x (x - 199.9).
    const cv::Matx33d toFrame = 1e-3 * toCanvas.inv();
    double m[3][3];
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            m[r][k] = toFrame(r, k);
    std::vector<tagRECT> boxes;
    for (int x = 80; x <= 230; x += 30)
        boxes.push_back({x, 70, x + 20, 100});
    std::vector<cv::Point2d> corners, canvas;
    for (const tagRECT& b : boxes)
        corners.emplace_back(b.left, b.bottom);
    cv::perspectiveTransform(corners, canvas, toCanvas);
    EXPECT_NEAR(canvas[4].y, 60.0, 1e-6); // the corner at x = 200
    EXPECT_NEAR(canvas[5].y, 50.0, 0.05);
    bool reject = true;
    EXPECT_EQ(CC::VsCalTextAngle(boxes, tagRECT{0, 0, 1200, 300}, m, true, reject), 6);
    EXPECT_FALSE(reject);
    float u = -1, v = -1;
    cardcrop::RevetransformPoint(200.0f, 100.0f, u, v, m);
    EXPECT_EQ(u, -1.0f); // the mapping writes no canvas point for it
}

// A white frame with n boxes of 14 x 20 every 30 px in a row, the ith box lowered by lower(i).
CRawImage BoxFrame(int n, int (*lower)(int))
{
    cv::Mat m(300, 1200, CV_8UC1, cv::Scalar(255));
    for (int i = 0; i < n; ++i)
        cv::rectangle(m, cv::Rect(40 + 30 * i, 100 + lower(i), 14, 20), cv::Scalar(0), cv::FILLED);
    return matimage::FromMat(m);
}

// The front needs 21 merged boxes and a level chain before the key characters are read, the back 6 and no level
// test; a window of 4 px or less reads nothing.
TEST_F(VideoStreamSide, ComponentRulesBeforeTheKeyCharacters)
{
    const auto level = [](int) { return 0; };
    const auto stepped = [](int i) { return (i % 2) * 8; };
    struct Case
    {
        int n;
        int (*lower)(int);
        int side;
        bool read;
    };
    const Case cases[] = {
        {20, level, 4, false}, {21, level, 4, true}, {21, stepped, 4, false},
        {5, level, 5, false},  {6, level, 5, true},  {6, stepped, 5, true},
    };
    const tagRECT rc{20, 60, 1180, 160};
    for (const Case& c : cases) {
        cardtest::GlyphRecogniser::calls = 0;
        CConfirmIDCardCorners finder;
        EXPECT_EQ(finder.CheckRcValid(BoxFrame(c.n, c.lower), rc, kIdentity, c.side, true), 0);
        EXPECT_EQ(cardtest::GlyphRecogniser::calls > 0, c.read) << c.n << " boxes, side " << c.side;
    }
    CConfirmIDCardCorners finder;
    cardtest::GlyphRecogniser::calls = 0;
    EXPECT_EQ(finder.CheckRcValid(BoxFrame(21, level), {20, 60, 24, 160}, kIdentity, 4, true), 0);
    EXPECT_EQ(finder.CheckRcValid(CRawImage(), rc, kIdentity, 4, true), 0);
    EXPECT_EQ(cardtest::GlyphRecogniser::calls, 0);
}

TEST_F(VideoStreamSide, CandidatesAndCodes)
{
    CConfirmIDCardCorners finder;
    std::vector<FOUR_POINTS> none;
    const cardtest::RoiFrame f = cardtest::MakeRoiFrame(cardgen::CardKind::kIDFront, 0, 1);
    EXPECT_EQ(finder.VsIDCardProcess(f.frame, none, 0), -1);
    const tagPOINT p{500, 300};
    std::vector<FOUR_POINTS> degenerate{{p, p, p, p}};
    EXPECT_EQ(finder.VsIDCardProcess(CRawImage(), degenerate, 0), -1);
    // A candidate without a homography is skipped; the next one is tested.
    const std::array<tagPOINT, 4> c = cardtest::Rounded(f.truth.corners);
    std::vector<FOUR_POINTS> candidates{{p, p, p, p}, {c[0], c[1], c[2], c[3]}};
    EXPECT_EQ(finder.VsIDCardProcess(f.frame, candidates, 4), 4);
    EXPECT_EQ(finder.m_nDirection, 0);
    ASSERT_EQ(finder.m_vecCorners.size(), 4u);
    EXPECT_EQ(finder.m_vecCorners[3].x, c[3].x);
    // Unknown side requests and frames under 100 px confirm nothing.
    CConfirmIDCardCorners other;
    EXPECT_EQ(other.VsIDCardProcess(f.frame, candidates, 3), -139);
    EXPECT_TRUE(other.m_vecCorners.empty());
    EXPECT_EQ(other.m_nDirection, -1);
    CRawImage small;
    small.Init(99, 400, 8, 300);
    double m[3][3];
    Homography(f.truth.corners, m);
    int dir = -1, side = 0;
    EXPECT_EQ(other.VsExclusive(small, m, 0, dir, side), 0);
    EXPECT_EQ(other.VsFront(small, m, dir), 0);
    EXPECT_EQ(side, 0);
}

// Portrait outlines are read on the frame turned a quarter turn clockwise, which puts the frame pixel (x, y) at
// (H - 1 - y, x); the direction gains 1 and the corners are left alone.
TEST_F(VideoStreamSide, PortraitOutlinesOfTheRealTimeForm)
{
    CRawImage marked;
    marked.Init(40, 30, 8, 300);
    marked.Rows()[7][11] = 255;
    CRawImage turned;
    marked.RotateEx(&turned, 1, 0.0, 0, 1, 0);
    ASSERT_EQ(turned.m_nWidth, 30);
    EXPECT_EQ(turned.Rows()[11][30 - 1 - 7], 255);

    struct Case
    {
        int turns;
        int landscape;
        int direction;
    };
    const Case cases[] = {{0, 1, 0}, {2, 1, 2}, {1, 0, 1}, {3, 0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turns);
        const cardtest::RoiFrame f =
            cardtest::MakeRoiFrame(cardgen::CardKind::kIDFront, c.turns, 3, {1280, 720}, 0.0, 0.0, 0.0);
        const std::array<tagPOINT, 4> k = cardtest::Rounded(f.truth.corners);
        std::vector<FOUR_POINTS> candidates{{k[0], k[1], k[2], k[3], c.landscape}};
        CConfirmIDCardCorners finder;
        EXPECT_EQ(finder.RTIDCardProcess(f.frame, candidates, 0), 4);
        EXPECT_EQ(finder.m_nDirection, c.direction);
        EXPECT_TRUE(finder.m_vecCorners.empty());
    }
}

} // namespace
