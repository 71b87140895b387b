#include "cardcrop/CardConventions.h"
#include "cardcrop/CardGeometry.h"

#include "CardFixtures.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <climits>
#include <random>

using namespace cardcrop;

namespace {

TEST(CardGeometry, CrossingsPerFinderFamily)
{
    struct Case
    {
        CardGeometryKind kind;
        tagPOINT p1, p2, p3, p4;
        tagPOINT expected;
    };
    const Case cases[] = {
        // Two vertical lines are parallel.
        {CardGeometryKind::kConfirmCorners, {5, 0}, {5, 50}, {9, 0}, {9, 70}, {-1, -1}},
        // A vertical first line: integer division gives 6 (20 / 3), the all-double copy rounds 6.67 to 7.
        {CardGeometryKind::kConfirmCorners, {10, 0}, {10, 100}, {0, 0}, {3, 2}, {10, 6}},
        {CardGeometryKind::kCloudGeneral, {10, 0}, {10, 100}, {0, 0}, {3, 2}, {10, 6}},
        {CardGeometryKind::kCloudPTIDCard, {10, 0}, {10, 100}, {0, 0}, {3, 2}, {10, 7}},
        // A crossing at x = -1.6 is stored as -1, one at 2.5 as 3.
        {CardGeometryKind::kConfirmCorners, {-2, 0}, {-1, 5}, {0, 1}, {10, 1}, {-1, 1}},
        {CardGeometryKind::kConfirmCorners, {1, 0}, {4, 6}, {0, 3}, {10, 3}, {3, 3}},
        // Frame-sized coordinates whose triple products pass 32 bits.
        {CardGeometryKind::kConfirmCorners, {1200, 10}, {1210, 1900}, {10, 1500}, {1900, 1510}, {1208, 1506}},
    };
    for (const Case& c : cases) {
        const CCardGeometry g(SettingsFor(c.kind, 2000, 2000));
        const tagPOINT p = g.GetCrossPoint(c.p1, c.p2, c.p3, c.p4);
        EXPECT_EQ(p.x, c.expected.x) << static_cast<int>(c.kind) << " " << c.p1.x;
        EXPECT_EQ(p.y, c.expected.y) << static_cast<int>(c.kind) << " " << c.p1.x;
    }
}

// Nearly parallel lines cross far outside the int range: the crossing is clamped and fails the image test instead
// of wrapping round into the frame.
TEST(CardGeometry, FarCrossingClampsAndFailsTheImageTest)
{
    const CCardGeometry g(SettingsFor(CardGeometryKind::kConfirmCorners, 1280, 720));
    tagPOINT p = g.GetCrossPoint({0, 0}, {2000000000, 1}, {0, 10}, {2000000000, 11});
    EXPECT_EQ(p.x, -1);
    p = g.GetCrossPoint({0, 0}, {100000, 1}, {0, 300}, {99999, 301});
    EXPECT_TRUE(p.x == INT32_MAX || p.x == INT32_MIN || p.x < -1000000 || p.x > 1000000);
    EXPECT_FALSE(g.CheckPointValid(p));
    tagPOINT q{1280, -3};
    EXPECT_FALSE(g.CheckPointValid(q));
    EXPECT_EQ(q.x, 1279);
    EXPECT_EQ(q.y, 0);
}

FOUR_LIINES Outline(int topStartX)
{
    FOUR_LIINES o;
    o.lines[kSideLeft] = cardtest::Line({100, 100}, {100, 400});
    o.lines[kSideRight] = cardtest::Line({500, 100}, {500, 400});
    o.lines[kSideTop] = cardtest::Line({topStartX, 100}, {500, 100});
    o.lines[kSideBottom] = cardtest::Line({100, 400}, {500, 400});
    return o;
}

TEST(CardGeometry, ClosedRectEndTolerance)
{
    struct Case
    {
        CardGeometryKind kind;
        int topStartX; // the left side is at x = 100
        bool closed;
    };
    const Case cases[] = {
        {CardGeometryKind::kConfirmCorners, 95, true},  // reaches 5 px past the left side
        {CardGeometryKind::kConfirmCorners, 94, false}, // 6 px
        {CardGeometryKind::kConfirmCorners, 180, true}, // a gap before the corner is fine
        {CardGeometryKind::kAutoCrop, 65, true},        {CardGeometryKind::kAutoCrop, 64, false},
        {CardGeometryKind::kCloudGeneral, 0, true}, // no end tests
    };
    for (const Case& c : cases) {
        FOUR_LIINES o = Outline(c.topStartX);
        FOUR_POINTS corners{};
        const CCardGeometry g(SettingsFor(c.kind, 800, 600));
        EXPECT_EQ(g.CheckClosedRect(o, corners), c.closed) << c.topStartX;
        if (c.closed) {
            EXPECT_EQ(corners.ptLT.x, 100);
            EXPECT_EQ(corners.ptRB.y, 400);
        } else {
            EXPECT_EQ(corners.ptLT.x, 0); // nothing written
        }
    }
    FOUR_LIINES o = Outline(120);
    FOUR_POINTS c{};
    ASSERT_TRUE(CCardGeometry(SettingsFor(CardGeometryKind::kAutoCrop, 800, 600)).CheckClosedRect(o, c));
    EXPECT_EQ(o.nMaxOvershoot, 0);
    o = Outline(80);
    ASSERT_TRUE(CCardGeometry(SettingsFor(CardGeometryKind::kAutoCrop, 800, 600)).CheckClosedRect(o, c));
    EXPECT_EQ(o.nMaxOvershoot, 20);
}

TEST(CardGeometry, PointInQuadrilateralAgreesWithOpenCv)
{
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> coord(0, 400);
    const std::vector<cv::Point> poly = {{50, 40}, {60, 350}, {380, 330}, {350, 30}}; // TL, BL, BR, TR
    int checked = 0;
    for (int i = 0; i < 3000; ++i) {
        const tagPOINT p{coord(rng), coord(rng)};
        const double d =
            cv::pointPolygonTest(poly, cv::Point2f(static_cast<float>(p.x), static_cast<float>(p.y)), true);
        if (std::abs(d) < 1.0 || p.y == 40 || p.y == 350 || p.y == 330 || p.y == 30)
            continue; // on the boundary, and on a vertex's row (below), the two rules differ
        EXPECT_EQ(PtInRect(p, {50, 40}, {60, 350}, {380, 330}, {350, 30}), d > 0) << p.x << "," << p.y;
        ++checked;
    }
    EXPECT_GT(checked, 2500);
    // A ray through a vertex counts both edges that meet there: left of the polygon on a vertex's row the count
    // is three, so the point reads as inside.
    EXPECT_TRUE(PtInRect({0, 40}, {50, 40}, {60, 350}, {380, 330}, {350, 30}));
}

TEST(CardGeometry, HomographyAgreesWithOpenCv)
{
    const double src[4][2] = {{12, 30}, {820, 55}, {40, 610}, {790, 580}};
    const double dst[4][2] = {{0, 0}, {856, 0}, {0, 540}, {856, 540}};
    double m[3][3] = {};
    ASSERT_EQ(qzgetPerspectiveTransformEx(src, dst, m), 0);
    std::vector<cv::Point2f> s, d;
    for (int i = 0; i < 4; ++i) {
        s.emplace_back(static_cast<float>(src[i][0]), static_cast<float>(src[i][1]));
        d.emplace_back(static_cast<float>(dst[i][0]), static_cast<float>(dst[i][1]));
    }
    const cv::Mat ref = cv::getPerspectiveTransform(s, d);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(m[r][c], ref.at<double>(r, c), 1e-6 * (1 + std::abs(ref.at<double>(r, c))));
    std::vector<cv::Point2f> pts = {{100, 100}, {400.5f, 300.25f}, {700, 500}}, mapped;
    cv::perspectiveTransform(pts, mapped, ref);
    for (size_t i = 0; i < pts.size(); ++i) {
        float u = 0, v = 0;
        transformPoint(pts[i].x, pts[i].y, u, v, m);
        EXPECT_NEAR(u, mapped[i].x, 1e-2);
        EXPECT_NEAR(v, mapped[i].y, 1e-2);
        // The inverse mapping takes the image point back (its inputs are truncated first).
        float x = 0, y = 0;
        RevetransformPoint(u, v, x, y, m);
        EXPECT_NEAR(x, pts[i].x, 2.0);
        EXPECT_NEAR(y, pts[i].y, 2.0);
    }
    float x = -7, y = -7;
    RevetransformPoint(10.9f, 20.9f, x, y, m);
    float x2 = 0, y2 = 0;
    RevetransformPoint(10.0f, 20.0f, x2, y2, m);
    EXPECT_EQ(x, x2);
    EXPECT_EQ(y, y2);

    // Source equal to destination gives the identity; three collinear source corners are singular.
    double same[3][3] = {};
    ASSERT_EQ(qzgetPerspectiveTransformEx(dst, dst, same), 0);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(same[r][c], r == c ? 1.0 : 0.0, 1e-9);
    const double collinear[4][2] = {{0, 0}, {100, 0}, {200, 0}, {50, 80}};
    double untouched[3][3] = {{7, 7, 7}, {7, 7, 7}, {7, 7, 7}};
    EXPECT_EQ(qzgetPerspectiveTransformEx(collinear, dst, untouched), -1);
    EXPECT_EQ(untouched[1][1], 7);
}

// A point on the line at infinity leaves the outputs as they were instead of writing infinities.
TEST(CardGeometry, PointAtInfinityLeavesOutputs)
{
    const double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {1, 0, -10}};
    float u = 3, v = 4;
    transformPoint(10.0f, 5.0f, u, v, m);
    EXPECT_EQ(u, 3);
    EXPECT_EQ(v, 4);
    transformPoint(20.0f, 5.0f, u, v, m);
    EXPECT_FLOAT_EQ(u, 2.0f);
}

TEST(CardGeometry, GaussAndAngles)
{
    double zero[2][2] = {{0, 0}, {0, 0}};
    double* z[2] = {zero[0], zero[1]};
    double b[2] = {1, 2};
    EXPECT_EQ(gauss(z, b, 2), -1);
    double eye[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    double* e[3] = {eye[0], eye[1], eye[2]};
    double c[3] = {4, 5, 6};
    ASSERT_EQ(gauss(e, c, 3), 0);
    EXPECT_EQ(c[0], 4);
    EXPECT_EQ(c[2], 6);
    // A system that needs a column exchange.
    double sys[2][2] = {{0, 2}, {3, 1}};
    double* s[2] = {sys[0], sys[1]};
    double r[2] = {4, 5}; // 2y = 4, 3x + y = 5
    ASSERT_EQ(gauss(s, r, 2), 0);
    EXPECT_NEAR(r[0], 1.0, 1e-12);
    EXPECT_NEAR(r[1], 2.0, 1e-12);

    EXPECT_EQ(GetLine2LineAngle({0, 0}, {100, 0}, {0, 0}, {0, 100}), 90);
    EXPECT_EQ(GetLine2LineAngle({0, 0}, {0, 0}, {0, 0}, {0, 100}), 0);
    EXPECT_EQ(qzgetDistancePoint2Line({0, 0}, {0, 0}, {7, 3}), 7);
    EXPECT_EQ(qzgetDistancePoint2Line({0, 0}, {10, 10}, {10, 0}), 7);
    std::vector<tagPOINT> centres;
    RECT2XYPoint({{-3, 0, 0, 2}}, centres);
    ASSERT_EQ(centres.size(), 1u);
    EXPECT_EQ(centres[0].x, -2); // arithmetic shift rounds towards minus infinity
}

TEST(CardConventions, OrdersAndDirectionFamilies)
{
    const Corners4 stored = {tagPOINT{0, 0}, tagPOINT{10, 0}, tagPOINT{0, 5}, tagPOINT{10, 5}};
    const Corners4 cw = CornerOrderToClockwise(stored);
    EXPECT_EQ(cw[2].x, 10);
    EXPECT_EQ(cw[2].y, 5);
    const Corners4 back = ClockwiseToCornerOrder(cw);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(back[static_cast<size_t>(i)].x, stored[static_cast<size_t>(i)].x);
    for (int d = 0; d < 4; ++d) {
        EXPECT_EQ(SideToDetectorOrder(DetectorToSideOrder(d)), d);
        EXPECT_EQ(AutoCropToCornerDirection(CornerToAutoCropDirection(d)), d);
        EXPECT_EQ(CloudToCornerDirection(CloudToCornerDirection(d)), d);
    }
    EXPECT_EQ(DetectorToSideOrder(kDetTop), kSideTop);
    EXPECT_EQ(DetectorToSideOrder(kDetRight), kSideRight);
    EXPECT_EQ(AutoCropToCornerDirection(0), -1);
    EXPECT_EQ(AutoCropToCornerDirection(4), kDirTopLeft);
    EXPECT_EQ(CloudToCornerDirection(1), 3);

    // The card's own corners from the stored ones agree with the generator's homography for every turn.
    const cardgen::Card card = cardgen::RenderCard({cardgen::CardKind::kLatinCard, false, 1});
    for (int turns = 0; turns < 4; ++turns) {
        cardgen::Placement p;
        p.quarterTurns = turns;
        p.angleDegrees = 4;
        const cv::Matx33d h = cardgen::PlacementHomography(card.canvas.size(), p);
        std::mt19937 rng(1);
        const cardgen::Frame f = cardgen::MakeFrame(card, p, cardgen::Degrade{}, rng);
        const auto r = cardtest::Rounded(f.truth.corners);
        const Corners4 own = ReorderByDirection({r[0], r[1], r[2], r[3]}, turns);
        const cv::Vec3d tl = h * cv::Vec3d(0, 0, 1);
        EXPECT_NEAR(own[0].x, tl[0] / tl[2], 1.0) << turns;
        EXPECT_NEAR(own[0].y, tl[1] / tl[2], 1.0) << turns;
        // The stored corners are the frame's geometric ones: TL has the smallest x + y.
        int best = 0;
        for (int i = 1; i < 4; ++i)
            if (r[static_cast<size_t>(i)].x + r[static_cast<size_t>(i)].y <
                r[static_cast<size_t>(best)].x + r[static_cast<size_t>(best)].y)
                best = i;
        EXPECT_EQ(best, 0) << turns;
    }
    EXPECT_NEAR(DegreesToRadians(180.0), kPi, 1e-12);
}

} // namespace
