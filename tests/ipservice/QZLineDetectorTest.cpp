// The frame-line detector's shared parts: working scale, geometry, grey-level operations and the band builders.
#include "ipservice/QZLineDetector.h"

#include "MatImage.h"
#include "QZCardFrames.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <climits>
#include <vector>

namespace {

tagPOINT P(int x, int y)
{
    tagPOINT p;
    p.x = x;
    p.y = y;
    return p;
}

tagRECT R(int l, int t, int r, int b)
{
    return qzframes::Rect(l, t, r, b);
}

// The pointers go straight into m's own pixels, so m must outlive the list and must not be
// reallocated meanwhile. Writing through a row changes m, which is how the tests below read back
// results. Taking each row with ptr also keeps the list right when m's rows are padded.
std::vector<unsigned char*> RowsOf(cv::Mat& m)
{
    std::vector<unsigned char*> rows(static_cast<size_t>(m.rows));
    for (int y = 0; y < m.rows; ++y)
        rows[static_cast<size_t>(y)] = m.ptr(y);
    return rows;
}

TEST(QZLineDetector, DefaultsAndSettings)
{
    CQZLineDetector d;
    EXPECT_EQ(d.m_nXYOffScale, 8);
    EXPECT_DOUBLE_EQ(d.m_dMaxTilt, 5.0);
    EXPECT_DOUBLE_EQ(d.m_dRatio, 1.0);
    EXPECT_DOUBLE_EQ(d.m_dScale, 1.0);
    // A scale of 0 is refused with a return of 0 and leaves the earlier 8 in place; 16 is accepted
    // with 1 and stored.
    EXPECT_EQ(d.setXY_offScale(0), 0);
    EXPECT_EQ(d.m_nXYOffScale, 8);
    EXPECT_EQ(d.setXY_offScale(16), 1);
    EXPECT_EQ(d.m_nXYOffScale, 16);

    // The second argument alone varies, and each limit belongs to the smaller scale: 799 still
    // gives 1.0 while 800 gives 0.4, and 1199 gives 0.4 while 1200 gives 0.3. Zero and negative
    // widths fall through to 1.0.
    const struct
    {
        int width;
        float scale;
    } cases[] = {{799, 1.0f},  {800, 0.4f},  {1199, 0.4f}, {1200, 0.3f}, {1600, 0.25f},
                 {2000, 0.2f}, {2399, 0.2f}, {2400, 0.1f}, {-5, 1.0f},   {0, 1.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(d.CalScale(100, c.width), c.scale) << c.width;

    // The angles are kept as doubles and handed out as floats, and the expected return value is 0.
    // Only the left and top angles are set here, so only these two are compared.
    d.m_dLeftAngle = 88.5;
    d.m_dTopAngle = -1.25;
    float l, t, r, b;
    EXPECT_EQ(d.qzgetLineAngle(l, t, r, b), 0);
    EXPECT_FLOAT_EQ(l, 88.5f);
    EXPECT_FLOAT_EQ(t, -1.25f);
}

TEST(QZLineDetector, CrossPointsAndDistances)
{
    CQZLineDetector d;
    // The point (-1, -1) is the answer for lines without a usable crossing. In the sixth row y = x
    // / 4 meets y = 1 at x = 4. In the last two rows y = x / 1000000000 reaches 2 at x =
    // 2000000000, which still fits an int, and 3 at x = 3000000000, which does not, so that
    // crossing is refused too.
    const struct
    {
        tagPOINT p1, p2, p3, p4, want;
    } cross[] = {
        {P(0, 0), P(10, 0), P(5, -5), P(5, 5), P(5, 0)},     // level against vertical
        {P(5, -5), P(5, 5), P(0, 0), P(10, 0), P(5, 0)},     // the vertical line first
        {P(0, 0), P(10, 0), P(0, 3), P(10, 3), P(-1, -1)},   // parallel
        {P(0, 0), P(10, 10), P(0, 0), P(10, 10), P(-1, -1)}, // identical
        {P(0, 0), P(10, 10), P(0, 10), P(10, 0), P(5, 5)},   // diagonals
        {P(0, 0), P(4, 1), P(0, 1), P(4, 1), P(4, 1)},
        // Nearly parallel lines meeting far outside the int range.
        {P(0, 0), P(1000000000, 1), P(0, 2), P(1000000000, 2), P(2000000000, 2)},
        {P(0, 0), P(1000000000, 1), P(0, 3), P(1000000000, 3), P(-1, -1)},
    };
    for (const auto& c : cross) {
        const tagPOINT got = d.qzgetCrossPoint(c.p1, c.p2, c.p3, c.p4);
        EXPECT_EQ(got.x, c.want.x);
        EXPECT_EQ(got.y, c.want.y);
    }

    EXPECT_EQ(d.qzgetDistance(P(0, 0), P(3, 4)), 5);
    // Distances are whole numbers: the square root of 2, about 1.41, comes back as 1.
    EXPECT_EQ(d.qzgetDistance(P(0, 0), P(1, 1)), 1);
    tagPOINT a = P(0, 0), b = P(10, 10), on = P(4, 4), off = P(0, 10);
    EXPECT_EQ(d.qzgetDistancePoint2Line(a, b, on), 0);
    EXPECT_EQ(d.qzgetDistancePoint2Line(a, b, off), 7); // 10 / sqrt 2
    // The distance is to the endless line, not to the segment: q at y = 100 lies far below the end
    // of v1-v2 at y = 20, yet its distance is 12 - 5 = 7. Against the level line from v1 to h2 it
    // is the plain difference in y, 100.
    tagPOINT v1 = P(5, 0), v2 = P(5, 20), q = P(12, 100), h2 = P(30, 0);
    EXPECT_EQ(d.qzgetDistancePoint2Line(v1, v2, q), 7);
    EXPECT_EQ(d.qzgetDistancePoint2Line(v1, h2, q), 100);
}

TEST(QZLineDetector, Angles)
{
    CQZLineDetector d;
    // The directed angle runs from 0 to 359, counted from a to b with y taken as pointing up, so
    // swapping the ends turns it by 180. The incline ignores the order of the ends and is 90 for a
    // vertical line. Fractions are dropped from the directed angle: atan(5 / 100) is 2.862 degrees
    // and gives 2, and its mirror image, 360 - 2.862 = 357.138, gives 357. Two equal points count
    // as 90 in both.
    const struct
    {
        tagPOINT a, b;
        int directed;
        double incline;
    } cases[] = {
        {P(0, 10), P(10, 0), 45, 45.0},   {P(0, 0), P(10, 10), 315, -45.0},  {P(10, 0), P(0, 10), 225, 45.0},
        {P(10, 10), P(0, 0), 135, -45.0}, {P(5, 0), P(5, 9), 270, 90.0},     {P(5, 9), P(5, 0), 90, 90.0},
        {P(0, 3), P(9, 3), 0, 0.0},       {P(9, 3), P(0, 3), 180, 0.0},      {P(4, 4), P(4, 4), 90, 90.0},
        {P(0, 0), P(100, -5), 2, 2.862},  {P(0, 0), P(100, 5), 357, -2.862},
    };
    std::vector<LIINE_INFO> lines;
    for (const auto& c : cases) {
        LIINE_INFO l;
        l.ptStart = c.a;
        l.ptEnd = c.b;
        lines.push_back(l);
    }
    // The angles are written into the lines in place and the order is kept, so index i still pairs
    // a line with its case.
    d.CheckLineAngle(lines);
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].nAngle, cases[i].directed) << i;
        EXPECT_NEAR(d.qzgetAngle(cases[i].a, cases[i].b), cases[i].incline, 1e-3) << i;
    }
    std::vector<LIINE_INFO> none;
    d.CheckLineAngle(none);
    EXPECT_TRUE(none.empty());
}

TEST(QZLineDetector, Bands)
{
    CQZLineDetector d;
    // The first band works out as follows. Outward it reaches 800 / 8 = 100, from 100 to 0; inward
    // 800 / 6 = 133, from 100 to 233. Across the band the region grows by 500 / 8 = 62 at both
    // ends, from 100 to 38 and from 600 to 662. The top and bottom bands swap the roles of width
    // and height: 100 + 500 / 6 = 183 and 600 - 83 = 517.
    const tagRECT region = R(100, 100, 900, 600); // 800 x 500 in a 1000 x 700 image
    const struct
    {
        int side, divisor;
        tagRECT want;
    } bands[] = {
        {REGION_EDGE_LEFT, 8, R(0, 38, 233, 662)},    // out 100, in 800 / 6
        {REGION_EDGE_RIGHT, 8, R(767, 38, 999, 662)}, // right clamped to w - 1
        {REGION_EDGE_TOP, 8, R(0, 38, 999, 183)},     {REGION_EDGE_BOTTOM, 8, R(0, 517, 999, 662)},
        {REGION_EDGE_LEFT, 3, R(0, 0, 900, 699)}, // in 800 / 1; bottom clamped to h - 1
    };
    for (const auto& b : bands) {
        // The -7 in every field cannot come from a clamped band, so a field that was not written
        // shows up at once.
        tagRECT out = R(-7, -7, -7, -7);
        ASSERT_EQ(d.qzSetHandleRegion(out, region, 1000, 700, b.divisor, b.side), 1) << b.side;
        EXPECT_EQ(out.left, b.want.left) << b.side;
        EXPECT_EQ(out.top, b.want.top) << b.side;
        EXPECT_EQ(out.right, b.want.right) << b.side;
        EXPECT_EQ(out.bottom, b.want.bottom) << b.side;
    }
    // Refusals leave out as it was: an oversized or empty region, an empty image, divisors of 0 to 2.
    const struct
    {
        tagRECT region;
        int w, h, divisor;
    } refused[] = {
        {R(0, 0, 1001, 100), 1000, 700, 8},
        {R(10, 10, 10, 50), 1000, 700, 8},
        {R(10, 50, 90, 50), 1000, 700, 8},
        {region, 1000, 700, 0},
        {region, 1000, 700, 1},
        {region, 1000, 700, 2},
        {region, 0, 700, 8},
        {region, 1000, 0, 8},
    };
    for (const auto& r : refused) {
        tagRECT out = R(-7, -7, -7, -7);
        EXPECT_EQ(d.qzSetHandleRegion(out, r.region, r.w, r.h, r.divisor, REGION_EDGE_LEFT), 0);
        EXPECT_EQ(out.left, -7);
        EXPECT_EQ(out.bottom, -7);
    }
    tagRECT out = R(-7, -7, -7, -7);
    // An unknown side is handled differently from the refusals above: the call still returns 0,
    // but out is cleared instead of keeping its -7.
    EXPECT_EQ(d.qzSetHandleRegion(out, region, 1000, 700, 8, 5), 0);
    EXPECT_EQ(out.left, 0);
    EXPECT_EQ(out.right, 0);

    // A strip lies between one edge of inner and the same edge of outer, and runs the whole length
    // of outer in the other direction. The left strip thus spans y from 10 to 90, not inner's 30
    // to 70, and the strips overlap in the corners.
    const tagRECT inner = R(20, 30, 80, 70), outer = R(0, 10, 100, 90);
    const struct
    {
        RegionEdgeFlag side;
        tagRECT want;
    } strips[] = {{REGION_EDGE_LEFT, R(0, 10, 20, 90)},
                  {REGION_EDGE_RIGHT, R(80, 10, 100, 90)},
                  {REGION_EDGE_TOP, R(0, 10, 100, 30)},
                  {REGION_EDGE_BOTTOM, R(0, 70, 100, 90)}};
    for (const auto& s : strips) {
        tagRECT strip;
        ASSERT_EQ(d.GetEdgeSelectRegion(strip, inner, outer, s.side), 1);
        EXPECT_EQ(strip.left, s.want.left);
        EXPECT_EQ(strip.top, s.want.top);
        EXPECT_EQ(strip.right, s.want.right);
        EXPECT_EQ(strip.bottom, s.want.bottom);
    }
    // Side 0 names no edge, so the call returns 0 and the ones put in beforehand must be gone;
    // their sum would be 4.
    tagRECT strip = R(1, 1, 1, 1);
    EXPECT_EQ(d.GetEdgeSelectRegion(strip, inner, outer, static_cast<RegionEdgeFlag>(0)), 0);
    EXPECT_EQ(strip.left + strip.top + strip.right + strip.bottom, 0);
}

// Random grey values on a grid of about one cell for six pixels are enlarged smoothly, so
// neighbours differ but the picture has no pixel noise that would magnify small differences in
// interpolation. A fixed seed gives the same picture on each run, and the two extra cells keep the
// grid usable for very small sizes.
cv::Mat Texture(int w, int h, unsigned seed)
{
    cv::Mat coarse(h / 6 + 2, w / 6 + 2, CV_8UC1), m;
    cv::RNG rng(seed);
    rng.fill(coarse, cv::RNG::UNIFORM, 0, 256);
    cv::resize(coarse, m, cv::Size(w, h), 0, 0, cv::INTER_CUBIC);
    return m;
}

TEST(QZLineDetector, ZoomAgainstOpenCV)
{
    CQZLineDetector d;
    // Sizes that the factors divide exactly, as OpenCV takes its factors from the sizes.
    cv::Mat src = Texture(200, 120, 7);
    std::vector<unsigned char*> srcRows = RowsOf(src);
    // Reducing, bilinear: OpenCV's pixel-centre bilinear resize within one grey level inside.
    for (double s : {0.5, 0.4, 0.3, 0.25}) {
        // The caller works out the target size and allocates it before the call: at 0.4 the 200 x
        // 120 source needs 80 x 48.
        cv::Mat dst(static_cast<int>(src.rows * s), static_cast<int>(src.cols * s), CV_8UC1, cv::Scalar(0)), ref;
        std::vector<unsigned char*> dstRows = RowsOf(dst);
        ASSERT_EQ(d.qzzoomGrayImg(srcRows.data(), src.cols, src.rows, dstRows.data(), s, s, true), 1);
        cv::resize(src, ref, dst.size(), 0, 0, cv::INTER_LINEAR);
        cv::Mat diff;
        cv::absdiff(dst, ref, diff);
        double worst = 0;
        // The outermost ring of pixels is left out of the comparison when reducing; the enlarging
        // case below compares the whole picture.
        cv::minMaxLoc(diff(cv::Rect(1, 1, dst.cols - 2, dst.rows - 2)), nullptr, &worst);
        EXPECT_LE(worst, 1.0) << s;
    }
    // Enlarging: the first targets lie before the first source centre and take the first source column.
    {
        const double s = 2.0;
        cv::Mat dst(static_cast<int>(src.rows * s), static_cast<int>(src.cols * s), CV_8UC1, cv::Scalar(0)), ref;
        std::vector<unsigned char*> dstRows = RowsOf(dst);
        ASSERT_EQ(d.qzzoomGrayImg(srcRows.data(), src.cols, src.rows, dstRows.data(), s, s, true), 1);
        cv::resize(src, ref, dst.size(), 0, 0, cv::INTER_LINEAR);
        cv::Mat diff;
        cv::absdiff(dst, ref, diff);
        double worst = 0;
        cv::minMaxLoc(diff, nullptr, &worst);
        EXPECT_LE(worst, 1.0);
        // Besides the tolerance of one level, the corner must be an exact copy, since it is not
        // blended with any neighbour.
        EXPECT_EQ(dst.at<unsigned char>(0, 0), src.at<unsigned char>(0, 0));
    }
    // Nearest, different factors: the row follows sy and the column sx.
    {
        // The largest value is 59 + 4 * 39 = 215, so nothing wraps around in a byte.
        cv::Mat grid(40, 60, CV_8UC1);
        for (int y = 0; y < grid.rows; ++y)
            for (int x = 0; x < grid.cols; ++x)
                grid.at<unsigned char>(y, x) = static_cast<unsigned char>(x + 4 * y);
        std::vector<unsigned char*> gridRows = RowsOf(grid);
        cv::Mat dst(40, 30, CV_8UC1, cv::Scalar(0));
        std::vector<unsigned char*> dstRows = RowsOf(dst);
        // Halving only the width turns 60 x 40 into 30 x 40, and target column x must hold source
        // column 2 * x of the same row. With the two factors exchanged the comparison would fail.
        ASSERT_EQ(d.qzzoomGrayImg(gridRows.data(), 60, 40, dstRows.data(), 0.5, 1.0, false), 1);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 30; ++x)
                ASSERT_EQ(dst.at<unsigned char>(y, x), grid.at<unsigned char>(y, 2 * x)) << x << "," << y;
    }
    std::vector<unsigned char*> none;
    // A null source, a zero width and a zero factor are each refused with 0; the remaining
    // arguments are usable, so each call tests one condition.
    EXPECT_EQ(d.qzzoomGrayImg(nullptr, 10, 10, srcRows.data(), 0.5, 0.5, true), 0);
    EXPECT_EQ(d.qzzoomGrayImg(srcRows.data(), 0, 10, srcRows.data(), 0.5, 0.5, true), 0);
    EXPECT_EQ(d.qzzoomGrayImg(srcRows.data(), 10, 10, srcRows.data(), 0.0, 0.5, true), 0);
}

TEST(QZLineDetector, EdgeBoostIsPixelPlusSobel)
{
    CQZLineDetector d;
    // Odd, unequal sides make a mix-up of width and height visible.
    cv::Mat src = Texture(37, 29, 3);
    for (int mode : {0, 1}) {
        cv::Mat m = src.clone();
        std::vector<unsigned char*> rows = RowsOf(m);
        d.qzGrayEnhance(rows.data(), m.cols, m.rows, mode);
        cv::Mat sobel;
        // Mode 1 adds the derivative across x and mode 0 the one down y. The signed 16-bit result
        // is needed because a 3 x 3 Sobel on bytes runs from -1020 to 1020.
        cv::Sobel(src, sobel, CV_16S, mode == 1 ? 1 : 0, mode == 0 ? 1 : 0, 3);
        for (int y = 0; y < m.rows; ++y)
            for (int x = 0; x < m.cols; ++x) {
                const bool border = y == 0 || x == 0 || y == m.rows - 1 || x == m.cols - 1;
                // The expected value is taken from src, not from m, since m is changed in place:
                // every pixel must be computed from the original neighbours and not from ones
                // already boosted. Border pixels lack a full neighbourhood and stay as they were.
                const int want = border ? src.at<unsigned char>(y, x)
                                        : std::clamp(src.at<unsigned char>(y, x) + sobel.at<short>(y, x), 0, 255);
                ASSERT_EQ(m.at<unsigned char>(y, x), want) << mode << " " << x << "," << y;
            }
    }
    cv::Mat m = src.clone();
    std::vector<unsigned char*> rows = RowsOf(m);
    // A mode other than 0 and 1 must leave the picture untouched.
    d.qzGrayEnhance(rows.data(), m.cols, m.rows, 2);
    EXPECT_EQ(cv::countNonZero(m != src), 0);
}

TEST(QZLineDetector, SquareStretchAndWidthTrim)
{
    CQZLineDetector d;
    // The stretch applies up to 400 x 300 inclusive; a single column or row more switches it off,
    // as does a mean of 139. The one bright pixel among 120000 hardly moves the mean, so 200 * 200
    // / 150 = 267 is capped at 255.
    const struct
    {
        int w, h, grey;
        bool stretched;
    } cases[] = {{400, 300, 150, true}, {400, 300, 139, false}, {401, 300, 150, false}, {400, 301, 150, false}};
    for (const auto& c : cases) {
        cv::Mat m(c.h, c.w, CV_8UC1, cv::Scalar(c.grey));
        m.at<unsigned char>(0, 0) = 200;
        CRawImage src = matimage::FromMat(m), dst;
        d.enhance_gray(src, dst);
        ASSERT_EQ(dst.m_nWidth, c.w);
        // v * v / mean: 200 -> 255 capped; the mean pixel stays itself (up to single-precision truncation).
        EXPECT_EQ(dst.Row(0)[0], c.stretched ? 255 : 200) << c.w << "x" << c.h << " " << c.grey;
        EXPECT_NEAR(dst.Row(5)[5], c.grey, 1);
    }
    // Here the mean must lie in a range with both ends tested. The bright pixel adds at most 61 /
    // 400 = 0.15 to it, so a grey of 180 gives 180.05 and is still stretched, to 200 * 200 / 180 =
    // 222, while 181.05 is not.
    const struct
    {
        int grey;
        bool stretched;
    } ex[] = {{139, false}, {140, true}, {180, true}, {181, false}};
    for (const auto& c : ex) {
        cv::Mat m(20, 20, CV_8UC1, cv::Scalar(c.grey));
        m.at<unsigned char>(3, 3) = 200;
        std::vector<unsigned char*> rows = RowsOf(m);
        d.enhance_grayEx(rows.data(), 20, 20);
        EXPECT_EQ(m.at<unsigned char>(3, 3) != 200, c.stretched) << c.grey;
    }

    // When the width is trimmed, a row goes with it: 401 x 50 becomes 400 x 49, but 400 x 50 keeps
    // all its rows. Small widths, small heights and 24-bit images pass through in full size.
    const struct
    {
        int w, h, bits, wantW, wantH;
    } trims[] = {{401, 50, 8, 400, 49},
                 {400, 50, 8, 400, 50},
                 {10, 50, 8, 10, 50},
                 {401, 10, 8, 401, 10},
                 {401, 50, 24, 401, 50}};
    for (const auto& t : trims) {
        CRawImage src, dst;
        src.Init(t.w, t.h, t.bits, 300);
        // The marked corner must survive, which shows that the copy still starts at the first
        // pixel of the first row.
        src.Row(0)[0] = 77;
        d.AddProcess(src, dst);
        EXPECT_EQ(dst.m_nWidth, t.wantW);
        EXPECT_EQ(dst.m_nHeight, t.wantH);
        EXPECT_EQ(dst.Row(0)[0], 77);
    }
}

} // namespace
