// The grey-image operations of the eight-window binariser (impulse filter, window-mean gradient, morphological
// background filter) and the stroke ratios of the contrast-histogram binariser, on fixtures built in code and
// against OpenCV's box sums and morphology.
#include "image/binarize/ConThld.h"
#include "image/binarize/ImgPro.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <functional>
#include <string>
#include <vector>

namespace {

// A grey matrix whose pixel (x, y) is value(x, y), with the row pointers the binarisers take.
struct Grey
{
    cv::Mat mat;
    std::vector<unsigned char*> rows;

    Grey(int width, int height, const std::function<int(int, int)>& value) : mat(height, width, CV_8UC1)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                mat.at<unsigned char>(y, x) = static_cast<unsigned char>(value(x, y));
        Bind();
    }
    explicit Grey(const cv::Mat& m) : mat(m.clone()) { Bind(); }
    void Bind()
    {
        rows.resize(static_cast<size_t>(mat.rows));
        for (int y = 0; y < mat.rows; ++y)
            rows[static_cast<size_t>(y)] = mat.ptr<unsigned char>(y);
    }
    int At(int x, int y) const { return mat.at<unsigned char>(y, x); }
};

CImgPro ProOn(Grey& g)
{
    CImgPro pro;
    pro.SetGrayImgBuf(g.mat.cols, g.mat.rows, g.rows.data());
    return pro;
}

// A textured page with some structure for the window operations: smooth bands, a dark block and noise.
cv::Mat Page(int width, int height)
{
    cv::Mat page(height, width, CV_8UC1);
    cv::RNG rng(7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int v = 150 + ((x / 9 + y / 7) % 3) * 30 + rng.uniform(-20, 21);
            if (x > width / 3 && x < width / 2 && y > height / 4 && y < height / 2)
                v = 30 + rng.uniform(0, 15);
            page.at<unsigned char>(y, x) = cv::saturate_cast<unsigned char>(v);
        }
    return page;
}

} // namespace

TEST(ImgPro, TrimmedNeighbourhoodMean)
{
    // Centre (3, 3) of a 7 x 7 image; everything not listed is 100.
    struct Case
    {
        const char* name;
        std::vector<cv::Vec3i> pixels; // x, y, level
        int expected;
    };
    const Case cases[] = {
        // 3 x 3 holds 200 (max), 96 (min) and levels 100, 104 in between: the mean of those six.
        {"three quantised levels",
         {{3, 3, 200},
          {2, 2, 96},
          {3, 2, 100},
          {4, 2, 104},
          {2, 3, 104},
          {4, 3, 100},
          {2, 4, 100},
          {3, 4, 104},
          {4, 4, 96}},
         102},
        // 3 x 3 holds two quantised levels only; the 5 x 5 adds 150.
        {"five by five", {{3, 3, 200}, {5, 3, 150}}, 150},
        // 101 .. 103 share level 100's quantised level: nothing remains in either neighbourhood, so the four
        // neighbours before the pixel are averaged (406 / 4, truncated); the right neighbour is not one of them.
        {"four neighbours", {{3, 3, 200}, {2, 3, 101}, {2, 2, 102}, {3, 2, 103}, {4, 2, 100}, {4, 3, 101}}, 101},
        {"flat", {}, 100},
    };
    for (const Case& c : cases) {
        Grey g(7, 7, [](int, int) { return 100; });
        for (const cv::Vec3i& p : c.pixels)
            g.mat.at<unsigned char>(p[1], p[0]) = static_cast<unsigned char>(p[2]);
        const CImgPro pro = ProOn(g);
        EXPECT_EQ(pro.GetAVG(3, 3), c.expected) << c.name;
    }
    // The 5 x 5 neighbourhood must fit.
    Grey g(7, 7, [](int, int) { return 100; });
    const CImgPro pro = ProOn(g);
    for (const cv::Point p : {cv::Point(1, 3), cv::Point(3, 1), cv::Point(5, 3), cv::Point(3, 5), cv::Point(-1, 0)})
        EXPECT_EQ(pro.GetAVG(p.x, p.y), -1) << p;
    EXPECT_EQ(pro.GetAVG(2, 4), 100);
    EXPECT_EQ(CImgPro().GetAVG(3, 3), -1);
}

TEST(ImgPro, FilterReplacesImpulsesInsideTheMargin)
{
    struct Case
    {
        const char* name;
        std::function<int(int, int)> background;
        int expected; // the impulse's level afterwards
    };
    const Case cases[] = {
        {"textured", [](int x, int y) { return 96 + 4 * ((x + 2 * y) % 3); }, 102},
        {"flat", [](int, int) { return 100; }, 100},
    };
    for (const Case& c : cases) {
        // Impulses at (10, 10) inside the margin and at (4, 10), (10, 15) within 5 of the border.
        Grey g(21, 20, [&](int x, int y) {
            const bool impulse = (x == 10 && y == 10) || (x == 4 && y == 10) || (x == 10 && y == 15);
            return impulse ? 200 : c.background(x, y);
        });
        CImgPro pro = ProOn(g);
        ASSERT_EQ(pro.Filter(), 1) << c.name;
        EXPECT_EQ(g.At(10, 10), c.expected) << c.name;
        EXPECT_EQ(g.At(4, 10), 200) << c.name;
        EXPECT_EQ(g.At(10, 15), 200) << c.name;
        // The background is within 30 of its trimmed means and stays.
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 21; ++x)
                if (!(x == 10 && (y == 10 || y == 15)) && !(x == 4 && y == 10)) {
                    ASSERT_EQ(g.At(x, y), c.background(x, y)) << c.name << " at " << x << "," << y;
                }
    }
}

// The gradient over window means equals the one over OpenCV's box sums scaled the same way.
TEST(ImgPro, GradientMatchesBoxSums)
{
    const cv::Mat page = Page(61, 47);
    for (const int a : {0, 1, 4, 8}) {
        for (const float d : {4.0f, 20.0f}) {
            Grey g(page);
            CImgPro pro = ProOn(g);
            ASSERT_EQ(pro.GetGradient(a, d), 1);
            cv::Mat sums;
            cv::boxFilter(page, sums, CV_64F, cv::Size(2 * a + 1, 2 * a + 1), cv::Point(-1, -1), false);
            const double inv = 1.0 / ((2 * a + 1) * (2 * a + 1));
            auto m = [&](int y, int x) { return sums.at<double>(y, x) * inv; };
            int edges = 0;
            for (int y = 0; y < page.rows; ++y)
                for (int x = 0; x < page.cols; ++x) {
                    int expected = page.at<unsigned char>(y, x);
                    if (y >= a && y < page.rows - a - 1 && x >= a && x < page.cols - a - 1) {
                        const double grad = std::abs(m(y, x) - m(y + 1, x + 1)) + std::abs(m(y + 1, x) - m(y, x + 1));
                        expected = grad > d ? 255 : 0;
                        edges += expected == 255;
                    }
                    ASSERT_EQ(g.At(x, y), expected) << "a " << a << " d " << d << " at " << x << "," << y;
                }
            if (d < 5.0f) {
                EXPECT_GT(edges, 0) << a; // the dark block's sides
            }
        }
    }
}

// The background filter equals OpenCV's dilation by the window's border followed by erosion by the full window,
// each applied inside the margin only, and the minimum with the image.
TEST(ImgPro, MorphologicalFilterMatchesOpenCV)
{
    const cv::Mat page = Page(53, 41);
    for (const int a : {0, 1, 3, 6}) {
        Grey g(page);
        CImgPro pro = ProOn(g);
        ASSERT_EQ(pro.morFilter(a), 1);

        const int side = 2 * a + 1;
        cv::Mat ring = cv::Mat::ones(side, side, CV_8UC1);
        if (a > 0)
            ring(cv::Rect(1, 1, side - 2, side - 2)).setTo(0);
        const cv::Rect inside(a, a, page.cols - 2 * a, page.rows - 2 * a);
        cv::Mat dilated, border = page.clone();
        cv::dilate(page, dilated, ring);
        dilated(inside).copyTo(border(inside));
        cv::Mat eroded, closed = border.clone();
        cv::erode(border, eroded, cv::Mat::ones(side, side, CV_8UC1));
        eroded(inside).copyTo(closed(inside));
        cv::Mat expected = cv::min(page, closed);

        EXPECT_EQ(cv::countNonZero(g.mat != expected), 0) << a;
        if (a > 0) {
            EXPECT_GT(cv::countNonZero(g.mat != page), 0) << a;
        }
    }
}

TEST(ImgPro, GreyOperationsOnTinyImages)
{
    struct Size
    {
        int width, height;
    };
    for (const Size s : {Size{1, 1}, Size{2, 3}, Size{6, 40}, Size{40, 6}}) {
        const std::string label = std::to_string(s.width) + "x" + std::to_string(s.height);
        const auto level = [](int x, int y) { return (x * 37 + y * 91) % 256; };
        const struct
        {
            const char* name;
            std::function<int(CImgPro&)> run;
        } ops[] = {
            {"Filter", [](CImgPro& p) { return p.Filter(); }},
            {"GetGradient", [](CImgPro& p) { return p.GetGradient(4, 20.0f); }},
            {"morFilter", [](CImgPro& p) { return p.morFilter(3); }},
        };
        for (const auto& op : ops) {
            Grey g(s.width, s.height, level);
            const cv::Mat before = g.mat.clone();
            CImgPro pro = ProOn(g);
            EXPECT_EQ(op.run(pro), 1) << op.name << " " << label;
            // Windows that do not fit leave every pixel as it was.
            EXPECT_EQ(cv::countNonZero(g.mat != before), 0) << op.name << " " << label;
        }
    }
    // No grey image, or a negative half-size: nothing is done.
    CImgPro empty;
    EXPECT_EQ(empty.Filter(), 0);
    EXPECT_EQ(empty.GetGradient(1, 1.0f), 0);
    EXPECT_EQ(empty.morFilter(1), 0);
    Grey g(12, 12, [](int x, int) { return x * 20; });
    const cv::Mat before = g.mat.clone();
    CImgPro pro = ProOn(g);
    EXPECT_EQ(pro.GetGradient(-1, 1.0f), 0);
    EXPECT_EQ(pro.morFilter(-2), 0);
    EXPECT_EQ(cv::countNonZero(g.mat != before), 0);
}

// Two candidates (near 110 and 210) over a page of 40-column periods: under the lower one the dark runs are
// strokes of level 40 (one of length stroke, one of 1, in every fifth row one of 2, in every tenth row a long run
// joining the next period's stroke); under the upper one two runs of 6 at level 120 join them, and in the long
// rows the long run grows by the second.
TEST(ConThld, StrokeRatios)
{
    struct Case
    {
        int stroke;
        int width0, width1;
        float bc0, urn0, lrn0, bc1, urn1, lrn1, spn;
    };
    // Counts: length 1: 360, length 2: 72 (+ 324 strokes of 2), strokes: 324, runs of 6: 684, long runs: 36.
    const Case cases[] = {
        {3, 3, 6, 72.f / 324, 360.f / 324, 36.f / 324, 72.f / 684, 360.f / 684, 36.f / 684, 324.f / 684},
        // A stroke width of 2 gives BC 0.5; the long runs (length 12) start at 2 + 10.
        {2, 2, 6, 0.5f, 360.f / 396, 36.f / 396, 360.f / 684, 360.f / 684, 36.f / 684, 396.f / 684},
    };
    for (const Case& c : cases) {
        Grey g(240, 60, [&](int x, int y) {
            const int m = x % 40;
            if (m < c.stroke || m == 6 || ((m == 10 || m == 11) && y % 5 == 2) || (m >= 30 && y % 10 == 0))
                return 40;
            if ((m >= 15 && m <= 20) || (m >= 24 && m <= 29))
                return 120;
            return 220;
        });
        CConThld con;
        con.SetInImgBuf(240, 60, g.rows.data());
        con.GetRunHisto();
        con.GetSlideProfile();
        const int threshold = con.GetThres();
        EXPECT_EQ(threshold, con.Candidate(0)) << c.stroke; // its stroke width is nearer 3
        ASSERT_EQ(con.CandidateCount(), 2) << c.stroke;
        EXPECT_TRUE(con.Candidate(0) > 40 && con.Candidate(0) <= 120) << con.Candidate(0);
        EXPECT_TRUE(con.Candidate(1) > 120 && con.Candidate(1) < 220) << con.Candidate(1);
        EXPECT_EQ(con.StrokeWidth(0), c.width0) << c.stroke;
        EXPECT_EQ(con.StrokeWidth(1), c.width1) << c.stroke;
        EXPECT_FLOAT_EQ(con.GetBC(0), c.bc0) << c.stroke;
        EXPECT_FLOAT_EQ(con.GetURN(0), c.urn0) << c.stroke;
        EXPECT_FLOAT_EQ(con.GetLRN(0), c.lrn0) << c.stroke;
        EXPECT_FLOAT_EQ(con.GetBC(1), c.bc1) << c.stroke;
        EXPECT_FLOAT_EQ(con.GetURN(1), c.urn1) << c.stroke;
        EXPECT_FLOAT_EQ(con.GetLRN(1), c.lrn1) << c.stroke;
        EXPECT_FLOAT_EQ(con.GetSPN(), c.spn) << c.stroke;
        for (int k : {-1, 2})
            EXPECT_EQ(con.GetBC(k) + con.GetURN(k) + con.GetLRN(k), 0.0f) << k;
    }
}

// Without run histograms (a single candidate, the uniform fallback, or after Binarize released them) every
// ratio is 0.
TEST(ConThld, StrokeRatiosWithoutHistograms)
{
    Grey uniform(30, 20, [](int, int) { return 90; });
    Grey tiny(1, 1, [](int, int) { return 0; });
    Grey page(240, 60, [](int x, int) { return x % 40 < 3 ? 40 : ((x % 40 >= 15 && x % 40 <= 20) ? 120 : 220); });
    for (Grey* g : {&uniform, &tiny, &page}) {
        cv::Mat out(g->mat.rows, (g->mat.cols + 7) / 8, CV_8UC1);
        std::vector<unsigned char*> outRows(static_cast<size_t>(out.rows));
        for (int y = 0; y < out.rows; ++y)
            outRows[static_cast<size_t>(y)] = out.ptr<unsigned char>(y);
        CConThld con;
        con.SetInImgBuf(g->mat.cols, g->mat.rows, g->rows.data());
        con.SetOutImgBuf(g->mat.cols, g->mat.rows, outRows.data());
        ASSERT_EQ(con.Binarize(), 1);
        for (int k : {0, 1})
            EXPECT_EQ(con.GetBC(k) + con.GetURN(k) + con.GetLRN(k), 0.0f) << g->mat.cols << " " << k;
        EXPECT_EQ(con.GetSPN(), 0.0f);
    }
}
