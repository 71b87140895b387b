// Skew from character chains on pages rendered from DejaVu Sans, against an Eigen line fit through the known
// glyph centres; component boxes against cv::connectedComponentsWithStats.
#include "ipservice/SkewCalculate.h"

#include "MatImage.h"

#include <Eigen/Dense>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// centres holds where the glyphs were really put, after rounding to pixels; it stays empty when
// the font cannot be loaded.
struct Page
{
    cv::Mat ink;                                   // 255 where black
    std::vector<std::vector<cv::Point2d>> centres; // glyph box centres per line
};

// Upright capitals whose pen positions follow baselines y = y0 - slope * x (rising to the right for slope > 0).
Page RenderSloped(int lines, double slope, int pixelSize, cv::Size size)
{
    Page page;
    page.ink = cv::Mat(size, CV_8UC1, cv::Scalar(0));
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return page;
    if (FT_New_Face(library, kFont, 0, &face) != 0) {
        FT_Done_FreeType(library);
        return page;
    }
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
    // Capitals of one height without descenders, each a single connected piece: a glyph gives one
    // component, and the box centres of a line run parallel to its baseline.
    const std::string text = "HENKZXHMNEKZHXNEM";
    for (int l = 0; l < lines; ++l) {
        std::vector<cv::Point2d> centres;
        // Baselines are spread evenly about mid-height and cross their nominal height at
        // mid-width. For 4 lines of size 24 in 520 by 420 the nominal heights are 130.8, 183.6,
        // 236.4 and 289.2; slope 0.1 adds 26 here and takes it off again at x = 260.
        const double y0 = size.height / 2.0 + (l - (lines - 1) / 2.0) * pixelSize * 2.2 + slope * size.width / 2.0;
        int pen = 20;
        for (char ch : text) {
            if (FT_Load_Char(face, static_cast<FT_ULong>(ch), FT_LOAD_RENDER) != 0)
                continue;
            const FT_GlyphSlot g = face->glyph;
            const int baseline = static_cast<int>(std::lround(y0 - slope * pen));
            const int left = pen + g->bitmap_left, top = baseline - g->bitmap_top;
            if (left + static_cast<int>(g->bitmap.width) >= size.width)
                break;
            for (unsigned r = 0; r < g->bitmap.rows; ++r)
                for (unsigned c = 0; c < g->bitmap.width; ++c)
                    if (g->bitmap.buffer[r * static_cast<unsigned>(g->bitmap.pitch) + c] >= 128)
                        page.ink.at<unsigned char>(top + static_cast<int>(r), left + static_cast<int>(c)) = 255;
            centres.emplace_back(left + g->bitmap.width / 2.0, top + g->bitmap.rows / 2.0);
            pen += static_cast<int>(g->advance.x >> 6) + 2;
        }
        page.centres.push_back(centres);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return page;
}

// Skew (positive rising to the right) of a least-squares line through the centres of all lines, each line with its
// own intercept.
double EigenSkew(const std::vector<std::vector<cv::Point2d>>& lines)
{
    int n = 0;
    for (const auto& l : lines)
        n += static_cast<int>(l.size());
    // Column 0 holds x for the slope common to all lines; column 1 + k is 1 for the points of line
    // k and gives its intercept. With two lines of three points the matrix is 6 by 3, and a row of
    // the second line reads (x, 0, 1).
    Eigen::MatrixXd A = Eigen::MatrixXd::Zero(n, 1 + static_cast<int>(lines.size()));
    Eigen::VectorXd b(n);
    int row = 0;
    for (size_t k = 0; k < lines.size(); ++k)
        for (const cv::Point2d& p : lines[k]) {
            A(row, 0) = p.x;
            A(row, 1 + static_cast<int>(k)) = 1.0;
            b(row++) = p.y;
        }
    const Eigen::VectorXd x = A.colPivHouseholderQr().solve(b);
    // Image y grows downwards, so a line rising to the right has a negative coefficient: -0.05
    // comes out as +0.04996 rad.
    return -std::atan(x(0));
}

} // namespace

TEST(SkewCalculate, SlopedPagesAgainstEigenFit)
{
    for (int lines : {1, 4})
        for (double slope : {0.0, 0.05, -0.05, 0.1, -0.1}) {
            Page page = RenderSloped(lines, slope, 24, cv::Size(520, 420));
            ASSERT_FALSE(page.centres.empty());
            CRawImage image = matimage::BinaryFromMat(page.ink);
            CSkewCalculate skew;
            // A value no skew here can take, so a call that answers 1 without writing the angle
            // fails the comparisons.
            double angle = 99.0;
            ASSERT_EQ(skew.CalculateSkew(image, angle), 1) << lines << " " << slope;
            // The fit goes through the centres as drawn and is held to 0.005; the nominal slope
            // below gets 0.01, because each glyph's baseline was rounded to a whole pixel.
            EXPECT_NEAR(angle, EigenSkew(page.centres), 0.005) << lines << " lines, slope " << slope;
            EXPECT_NEAR(angle, std::atan(slope), 0.01);
        }
}

TEST(SkewCalculate, BoxesMatchConnectedComponents)
{
    Page page = RenderSloped(3, 0.05, 30, cv::Size(520, 420));
    // A few shapes outside the size window: too tall, too wide, too small.
    cv::rectangle(page.ink, cv::Rect(10, 380, 60, 8), cv::Scalar(255), cv::FILLED);
    cv::rectangle(page.ink, cv::Rect(480, 300, 10, 70), cv::Scalar(255), cv::FILLED);
    cv::rectangle(page.ink, cv::Rect(500, 20, 3, 3), cv::Scalar(255), cv::FILLED);
    CRawImage image = matimage::BinaryFromMat(page.ink);
    CSkewCalculate skew;
    skew.CalConnectedComponents(image);
    cv::Mat labels, stats, centroids;
    const int n = cv::connectedComponentsWithStats(page.ink, labels, stats, centroids, 8);
    std::vector<std::vector<int>> want, got;
    for (int i = 1; i < n; ++i) {
        const int x = stats.at<int>(i, cv::CC_STAT_LEFT), y = stats.at<int>(i, cv::CC_STAT_TOP);
        const int w = stats.at<int>(i, cv::CC_STAT_WIDTH), h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
        // The size window expected of a new CSkewCalculate: heights 6 to 50 and widths 4 to 40.
        // The boxes are kept with exclusive right and bottom, as x + w and y + h.
        if (h > 5 && h <= 50 && w > 3 && w <= 40)
            want.push_back({x, y, x + w, y + h});
    }
    for (const tagRECT& r : skew.m_vecCC)
        got.push_back({r.left, r.top, r.right, r.bottom});
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
}

TEST(SkewCalculate, EdgeCases)
{
    CSkewCalculate skew;
    // A marker: the calls that answer 0 must leave the caller's angle as it was.
    double angle = 0.25;
    CRawImage grey;
    grey.Init(50, 50, 8, 300);
    EXPECT_EQ(skew.CalculateSkew(grey, angle), 0);
    CRawImage colour;
    colour.Init(50, 50, 24, 300);
    EXPECT_EQ(skew.CalculateSkew(colour, angle), 0);
    CRawImage blank;
    blank.Init(50, 50, 1, 300);
    EXPECT_EQ(skew.CalculateSkew(blank, angle), 0);
    EXPECT_EQ(angle, 0.25);

    // A text line whose band reaches the bottom row contributes nothing.
    Page page = RenderSloped(1, 0.0, 24, cv::Size(520, 60));
    // With one line and height 60 the baseline is at row 30, so 38 rows keep the letters whole;
    // the second cut then makes the lowest inked row the last row of the image.
    cv::Mat cut = page.ink(cv::Rect(0, 0, 520, 38)).clone();
    int lowest = 0;
    for (int y = 0; y < cut.rows; ++y)
        if (cv::countNonZero(cut.row(y)) > 0)
            lowest = y;
    cut = cut(cv::Rect(0, 0, 520, lowest + 1)).clone();
    CRawImage bottom = matimage::BinaryFromMat(cut);
    EXPECT_EQ(skew.CalculateSkew(bottom, angle), 0);
    EXPECT_EQ(angle, 0.25);

    // Characters taller than the limit are ignored until the limit is raised.
    Page large = RenderSloped(1, 0.05, 90, cv::Size(1500, 400));
    CRawImage big = matimage::BinaryFromMat(large.ink);
    EXPECT_EQ(skew.CalculateSkew(big, angle), 0);
    skew.SetCCThreshold(100, 100);
    EXPECT_EQ(skew.CalculateSkew(big, angle), 1);
    EXPECT_NEAR(angle, 0.05, 0.01);
}

TEST(SkewCalculate, ChainRulesAndHelpers)
{
    struct Case
    {
        tagRECT a, b;
        bool valid;
    };
    const Case cases[] = {
        {{0, 0, 10, 20}, {12, 0, 22, 20}, true},  {{0, 0, 10, 20}, {12, 4, 22, 24}, true}, // centre 4 away, tolerance 4
        {{0, 0, 10, 20}, {12, 5, 22, 25}, false},                                          // 5 away
        {{0, 0, 10, 20}, {12, 0, 22, 24}, false}, // heights differ by the tolerance
        {{0, 0, 10, 20}, {33, 0, 43, 20}, true},  // gap 23 < 24
        {{0, 0, 10, 20}, {34, 0, 44, 20}, false}, // gap 24
        {{0, 0, 10, 4}, {12, 0, 22, 4}, false},   // tolerance 0
    };
    // For 20-high boxes a centre shift of 4 still passes but a height difference of 4 does not.
    // With tolerance 0 even two equal boxes are refused, as their difference of 0 is not below it.
    for (const Case& c : cases)
        EXPECT_EQ(CSkewCalculate::IsValidNNC(c.a, c.b), c.valid);
    EXPECT_EQ(CSkewCalculate::mid(3, 9, 5), 5);

    CSkewCalculate skew;
    // The first two boxes are 20 apart; the third spans x 8 to 32 and overlaps both, so the union
    // runs from 0 to 40.
    std::vector<tagRECT> rects{{0, 0, 10, 10}, {30, 0, 40, 10}, {8, 8, 32, 12}, {100, 100, 200, 200}};
    EXPECT_EQ(skew.UnionCC(rects), 1);
    ASSERT_EQ(rects.size(), 1u); // the middle box joins both, the big one is over the limits
    EXPECT_EQ(rects[0].right, 40);
    std::vector<tagRECT> none;
    EXPECT_EQ(skew.UnionCC(none), 0);

    std::vector<tagPOINT> points;
    double slope = 7.0;
    // 19 points are refused and the 20th, (19, 9), follows the same x / 2 rule. The integer steps
    // pull the fitted slope slightly below 0.5, to about 0.496.
    for (int x = 0; x < 19; ++x)
        points.push_back({x, x / 2});
    EXPECT_EQ(CSkewCalculate::LeastSquare(points, slope), 0);
    points.push_back({19, 9});
    EXPECT_EQ(CSkewCalculate::LeastSquare(points, slope), 1);
    EXPECT_NEAR(slope, 0.5, 0.05);
}

TEST(SkewCalculate, HorizontalStructures)
{
    // Three long rules falling 20 pixels over 500: the skew is about -0.04 rad.
    cv::Mat ink(300, 600, CV_8UC1, cv::Scalar(0));
    for (int k = 0; k < 3; ++k)
        cv::line(ink, cv::Point(40, 60 + 80 * k), cv::Point(540, 80 + 80 * k), cv::Scalar(255), 3);
    CRawImage image = matimage::BinaryFromMat(ink);
    CSkewCalculate skew;
    // The rules are about 500 wide, far over the width limit of 40 seen above, so the limits must
    // be raised before the components are collected.
    skew.SetCCThreshold(600, 99);
    skew.CalConnectedComponents(image);
    double angle = 0.0;
    ASSERT_EQ(skew.CalculateSkewByHorLine(image, angle), 1);
    EXPECT_NEAR(angle, -std::atan(20.0 / 500), 0.005);
}
