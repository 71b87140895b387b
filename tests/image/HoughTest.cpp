#include "image/Hough.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(Hough, BinLayoutAndOriginVotes)
{
    CHough hough;
    ASSERT_EQ(hough.Init(90, 0, 100.5, 0.0, kPi), 1);
    EXPECT_EQ(hough.BinCount(), 201);
    EXPECT_DOUBLE_EQ(hough.BinWidth(), 1.0);
    EXPECT_DOUBLE_EQ(hough.AngleStep(), kPi / 89);
    EXPECT_EQ(hough.AddPoint(tagPOINT{0, 0}), 1);
    for (int i = 0; i < 90; ++i)
        EXPECT_EQ(hough.Count(100, i), 1) << i;

    CHough wide;
    ASSERT_EQ(wide.Init(10, 1200, 500.0, -kPi / 3, kPi / 3), 1);
    EXPECT_EQ(wide.BinCount(), 1200);
    EXPECT_DOUBLE_EQ(wide.BinWidth(), 1000.0 / 1200);

    CHough bad;
    EXPECT_EQ(bad.Init(0, 10, 10.0, 0.0, 1.0), 0);
    EXPECT_EQ(bad.Init(10, -1, 10.0, 0.0, 1.0), 0);
    EXPECT_EQ(bad.Init(10, 0, 0.2, 0.0, 1.0), 0);
}

TEST(Hough, EmptyAccumulatorReportsTheLastCell)
{
    CHough hough;
    ASSERT_EQ(hough.Init(5, 10, 50.0, 0.0, 1.0), 1);
    double angle = -1, distance = -1;
    EXPECT_EQ(hough.GetPeak(angle, distance), 0);
    EXPECT_DOUBLE_EQ(angle, 1.0);
    EXPECT_DOUBLE_EQ(distance, (9 - 5) * 10.0);
}

TEST(Hough, PointsFarOutsideCastNoVote)
{
    CHough hough;
    ASSERT_EQ(hough.Init(3, 0, 10.0, 0.0, kPi / 2), 1);
    hough.AddPoint(tagPOINT{1000, 1000});
    double angle, distance;
    EXPECT_EQ(hough.GetPeak(angle, distance), 0);
    hough.AddPoint(tagPOINT{-4, 3});
    int votes = 0;
    for (int b = 0; b < hough.BinCount(); ++b)
        for (int i = 0; i < 3; ++i)
            votes += hough.Count(b, i);
    EXPECT_EQ(votes, 3);
    // θ = 0 gives ρ = -4; θ = π/4 gives ρ = -0.71, truncated toward zero into the bin of 0.
    EXPECT_EQ(hough.Count(10 - 4, 0), 1);
    EXPECT_EQ(hough.Count(10, 1), 1);
}

// Pixels of the line x cos θ + y sin θ = ρ on a 600 × 400 page, stepping along the axis the line runs closest to.
std::set<std::pair<int, int>> LinePixels(double theta, double rho)
{
    std::set<std::pair<int, int>> pixels;
    const double c = std::cos(theta), s = std::sin(theta);
    if (std::fabs(s) >= std::fabs(c)) {
        for (int x = 0; x < 600; ++x) {
            int y = static_cast<int>(std::lround((rho - x * c) / s));
            if (y >= 0 && y < 400)
                pixels.insert({x, y});
        }
    } else {
        for (int y = 0; y < 400; ++y) {
            int x = static_cast<int>(std::lround((rho - y * s) / c));
            if (x >= 0 && x < 600)
                pixels.insert({x, y});
        }
    }
    return pixels;
}

TEST(Hough, PeakIsTheLineDrawn)
{
    const double diagonal = std::sqrt(600.0 * 600.0 + 400.0 * 400.0);
    struct Case
    {
        double first, last;
        int bins;
        double theta;
        double rho;
    } cases[] = {
        // Near-horizontal edges, as the top and bottom border fits use them.
        {kPi / 3, 2 * kPi / 3, 1200, kPi / 2, 120.0},
        {kPi / 3, 2 * kPi / 3, 1200, 1.45, 250.0},
        {kPi / 3, 2 * kPi / 3, 0, 1.75, 180.0},
        // Near-vertical edges, as the left and right border fits use them.
        {-kPi / 3, kPi / 3, 0, 0.0, 555.0},
        {-kPi / 3, kPi / 3, 1200, 0.2, 300.0},
        {-kPi / 3, kPi / 3, 0, -0.3, 80.0},
    };
    for (const Case& c : cases) {
        CHough hough;
        ASSERT_EQ(hough.Init(800, c.bins, diagonal, c.first, c.last), 1);
        auto line = LinePixels(c.theta, c.rho);
        ASSERT_GT(line.size(), 300u);
        for (auto [x, y] : line)
            hough.AddPoint(tagPOINT{x, y});
        // A second, shorter line and scattered points must not move the peak.
        for (auto [x, y] : LinePixels(c.theta + 0.4, c.rho / 2))
            if (x % 3 == 0)
                hough.AddPoint(tagPOINT{x, y});
        for (int k = 0; k < 200; ++k)
            hough.AddPoint(tagPOINT{(k * 37) % 600, (k * 91) % 400});

        double angle = 0, distance = 0;
        const int peak = hough.GetPeak(angle, distance);
        EXPECT_GE(peak, static_cast<int>(line.size()) * 2 / 3) << c.theta << " " << line.size();
        EXPECT_NEAR(angle, c.theta, 1.5 * hough.AngleStep()) << c.theta << " " << c.rho;
        // Bins are labelled by their distance toward zero, so the drawn distance lies within one bin above it.
        EXPECT_NEAR(distance, c.rho, 1.5 * hough.BinWidth()) << c.theta << " " << c.rho;
    }
}

TEST(Hough, TiesGoToTheLastCellScanned)
{
    CHough hough;
    ASSERT_EQ(hough.Init(2, 0, 5.0, 0.0, kPi / 2), 1);
    // (2, 0) votes ρ = 2 at θ = 0 and ρ = 0 at θ = π/2; (0, 3) votes ρ = 0 and ρ = 3.
    hough.AddPoint(tagPOINT{2, 0});
    hough.AddPoint(tagPOINT{0, 3});
    double angle, distance;
    EXPECT_EQ(hough.GetPeak(angle, distance), 1);
    EXPECT_DOUBLE_EQ(angle, kPi / 2);
    EXPECT_DOUBLE_EQ(distance, 3.0);
}

} // namespace
