// RNFA segments on a bright rectangle, the binomial tail against std::lgamma, line conversion and masks, and the
// direction codes of the chain walk against the arctangent.
#include "ipservice/RNFALines.h"

#include "BinomialTail.h"
#include "MatImage.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// The bright pixels cover x from 60 to 259 and y from 50 to 189, so each side lies half a pixel
// outside the outermost bright row or column.
cv::Mat Rectangle()
{
    cv::Mat m(240, 320, CV_8UC1, cv::Scalar(40));
    m(cv::Rect(60, 50, 200, 140)).setTo(210);
    return m;
}

} // namespace

TEST(RNFALines, BrightRectangleGivesFourSides)
{
    CRawImage image = matimage::FromMat(Rectangle());
    RNFALines rnfa(120);
    ASSERT_TRUE(rnfa.Process(&image));
    std::vector<LIINE_INFO> lines;
    // The last argument is a mask: 1 asks for horizontal lines, 2 for vertical ones and 3 for
    // both.
    EXPECT_EQ(rnfa.GetLine(lines, 1.0f, 3), 1);
    // Sides: x = 59.5 / 259.5 (vertical), y = 49.5 / 189.5 (horizontal), between the last dark and first bright
    // pixel.
    struct Side
    {
        bool vertical;
        double at;
    };
    const Side sides[] = {{true, 59.5}, {true, 259.5}, {false, 49.5}, {false, 189.5}};
    for (const Side& s : sides) {
        bool found = false;
        for (const MyLine& l : rnfa.Segments()) {
            // For a vertical side a and b are the x of both ends and len is measured along y; for
            // a horizontal side the axes change places.
            const double a = s.vertical ? l.dStartX : l.dStartY, b = s.vertical ? l.dEndX : l.dEndY;
            const double len = s.vertical ? std::fabs(l.dEndY - l.dStartY) : std::fabs(l.dEndX - l.dStartX);
            // The short sides are 140 pixels long, so a length of 130 demands one segment along
            // nearly the whole side; a row of short pieces would not do.
            if (std::fabs(a - s.at) <= 1.0 && std::fabs(b - s.at) <= 1.0 && len >= 130) {
                found = true;
                EXPECT_EQ(l.nDirection, s.vertical ? 2 : 1);
            }
        }
        EXPECT_TRUE(found) << (s.vertical ? "x " : "y ") << s.at;
    }
    ASSERT_EQ(lines.size(), 4u);
    for (const LIINE_INFO& l : lines) {
        // A level line may read close to 0 or close to 180, because the angle wraps there, so both
        // ends of the range are allowed.
        EXPECT_TRUE((l.nAngle >= 89 && l.nAngle <= 91) || l.nAngle >= 179 || l.nAngle <= 1) << l.nAngle;
        EXPECT_EQ(l.nAux1, 0);
        EXPECT_EQ(l.nType, 0);
    }
    // The masks 1 and 2 must split the full list without loss or overlap. A mask of 0 and one with
    // an extra bit, 7, both return everything.
    std::vector<LIINE_INFO> hor, ver, all0, all7;
    rnfa.GetLine(hor, 1.0f, 1);
    rnfa.GetLine(ver, 1.0f, 2);
    rnfa.GetLine(all0, 1.0f, 0);
    rnfa.GetLine(all7, 1.0f, 7);
    EXPECT_EQ(hor.size() + ver.size(), lines.size());
    EXPECT_EQ(all0.size(), lines.size());
    EXPECT_EQ(all7.size(), lines.size());
    EXPECT_EQ(ver.size(), 2u);
    for (const LIINE_INFO& l : ver)
        EXPECT_NEAR(l.nAngle, 90, 1);
    // Coordinates are divided by the scale, so lines found on a picture reduced to 0.5 come back
    // at twice the length, in the measure of the full picture.
    std::vector<LIINE_INFO> half;
    rnfa.GetLine(half, 0.5f, 3);
    ASSERT_EQ(half.size(), lines.size());
    EXPECT_NEAR(half[0].nLength, 2 * lines[0].nLength, 2);
    std::vector<LIINE_INFO> straight;
    EXPECT_TRUE(rnfa.VsGetLine(straight, 1.0f, 3));
}

TEST(RNFALines, NoEdgesAndBadInput)
{
    RNFALines rnfa(120);
    cv::Mat flat(60, 80, CV_8UC1, cv::Scalar(128));
    CRawImage image = matimage::FromMat(flat);
    EXPECT_FALSE(rnfa.Process(&image));
    // The three entries put in beforehand must disappear: after a run that found nothing, GetLine
    // empties the list instead of leaving old lines in it.
    std::vector<LIINE_INFO> lines(3);
    rnfa.GetLine(lines, 1.0f, 3);
    EXPECT_TRUE(lines.empty());
    EXPECT_FALSE(rnfa.Process(nullptr));
    CRawImage empty;
    EXPECT_FALSE(rnfa.Process(&empty));
    CRawImage binary;
    // The third argument is the bit depth; a picture of 1 bit per pixel is refused, even though
    // its size is fine.
    binary.Init(80, 60, 1, 300);
    EXPECT_FALSE(rnfa.Process(&binary));
    // A colour image works as its grey.
    cv::Mat colour;
    cv::cvtColor(Rectangle(), colour, cv::COLOR_GRAY2BGR);
    CRawImage bgr = matimage::FromMat(colour);
    EXPECT_TRUE(rnfa.Process(&bgr));
}

TEST(RNFALines, BinomialTailAgainstLgamma)
{
    // The last two pairs are the ends of the range, k = n and k = 0. The tolerance is relative to
    // the expected value, since a fixed one would accept almost anything for very small tails.
    const int cases[][2] = {{10, 3}, {30, 12}, {60, 20}, {100, 40}, {8, 8}, {12, 0}};
    for (const auto& c : cases) {
        const int n = c[0], k = c[1];
        const double p = 0.125;
        const double want = BinomialTailByLgamma(n, k, p);
        EXPECT_NEAR(RNFALines::BinProbability(n, k, p), want, want * 1e-9) << n << " " << k;
    }
}

TEST(RNFALines, LineConversionAndFit)
{
    // For direction 2 the slope is x per y, so the angle is measured from the vertical: atan(0.5)
    // is 26.57 degrees, and 90 + 26.57 gives 116 while 90 - 26.57 gives 63, with the fractions
    // dropped.
    struct Case
    {
        int direction;
        float slope;
        int angle;
    };
    const Case cases[] = {{1, 0.0f, 180}, {2, 0.0f, 90},  {1, -1.0f, 44},
                          {1, 1.0f, 136}, {2, 0.5f, 116}, {2, -0.5f, 63}};
    for (const Case& c : cases) {
        MyLine line;
        // One point is enough, but a line without points is refused, as checked further down. The
        // length comes from the end points: 30 across and 40 down make 50.
        line.vecPoints = {{0, 0}};
        line.nDirection = c.direction;
        line.fSlope = c.slope;
        line.dEndX = 30;
        line.dEndY = 40;
        LIINE_INFO info;
        // The 9 must be overwritten, which shows that the conversion resets the field and does not
        // merely leave a default.
        info.nAux1 = 9;
        ASSERT_EQ(RNFALines::LineTran(line, info, 1.0f), 1);
        EXPECT_EQ(info.nAngle, c.angle) << c.direction << " " << c.slope;
        EXPECT_EQ(info.nLength, 50);
        EXPECT_EQ(info.nAux1, 0);
    }
    MyLine none;
    LIINE_INFO info;
    EXPECT_EQ(RNFALines::LineTran(none, info, 1.0f), 0);
    MyLine one;
    one.vecPoints = {{1, 1}};
    // A scale of 0 is refused, as coordinates are divided by it.
    EXPECT_EQ(RNFALines::LineTran(one, info, 0.0f), 0);
    one.dEndX = 3;
    one.dEndY = 4;
    // Mode 1 gives 1.0, matching the single stored point, while mode 0 measures between the ends,
    // where 3 and 4 make 5.
    EXPECT_EQ(RNFALines::CalLineLength(one, 1), 1.0);
    EXPECT_EQ(RNFALines::CalLineLength(one, 0), 5.0);

    // The four points lie exactly on a line, so DBL_MAX does not report a bad fit but too few
    // points to fit at all.
    const MyPoint four[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
    RNFALineEquation eq;
    EXPECT_EQ(RNFALines::LeastSquaresLineFit(four, 4, eq), DBL_MAX);
    // Here y runs over 5 while x moves by 2, so the line is fitted as x over y and marked as type
    // 2.
    const MyPoint steep[] = {{5, 0}, {5, 1}, {6, 2}, {6, 3}, {6, 4}, {7, 5}};
    EXPECT_LT(RNFALines::LeastSquaresLineFit(steep, 6, eq), 1.0);
    EXPECT_EQ(eq.nType, 2);
}

TEST(RNFALines, DrawWritesOnlyWhereAsked)
{
    CRawImage image = matimage::FromMat(Rectangle());
    RNFALines rnfa(120);
    ASSERT_TRUE(rnfa.Process(&image));
    EXPECT_EQ(rnfa.Edge().DrawRNFAEdge(rnfa.Chains(), nullptr), 0);
    // Any file from an earlier run is removed first; otherwise opening it below would not prove
    // that this call wrote it.
    const std::string path = std::string(IDCARD_BINARY_DIR) + "/rnfa_chains_test.png";
    std::remove(path.c_str());
    const std::wstring wide(path.begin(), path.end());
    EXPECT_EQ(rnfa.Edge().DrawRNFAEdge(rnfa.Chains(), wide.c_str()), 1);
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    std::remove(path.c_str());
}

// The walk's direction codes are decided by comparisons, not by the arctangent; over every pair of derivatives a
// 3 x 3 Sobel can give (and a few beyond) they must be the arctangent's sectors, boundaries and axes included.
TEST(RNFALines, DirectionCodeMatchesArctangentSectors)
{
    const double pi = 3.14159265358979323846;
    const int range = RNFAEdge::kMaxDerivative + 3;
    int wrong = 0;
    for (int dx = -range; dx <= range; ++dx)
        for (int dy = -range; dy <= range; ++dy) {
            // The minus is applied to the integer, so dy = 0 becomes +0.0. With -0.0, the pair (0,
            // 0) would give an angle of pi instead of 0 and land in sector 0 instead of 8.
            const double angle = std::atan2(static_cast<double>(dx), static_cast<double>(-dy));
            // Adding pi moves the angle to 0 up to 2 pi, which is cut into 16 sectors of 22.5
            // degrees. An angle of exactly pi gives 16, and the remainder folds it back to 0.
            const int expected = static_cast<int>((angle + pi) / (pi / 8)) % 16;
            // Every mismatch is counted, but only the first five are printed.
            if (RNFAEdge::DirectionCode(dx, dy) != expected && ++wrong <= 5)
                ADD_FAILURE() << dx << ", " << dy << ": " << RNFAEdge::DirectionCode(dx, dy) << " not " << expected;
        }
    EXPECT_EQ(wrong, 0);
}
