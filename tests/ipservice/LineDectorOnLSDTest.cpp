// LSD segments beside OpenCV's implementation of the same method, on synthetic card frames and a text page.
#include "ipservice/LineDectorOnLSD.h"

#include "BinomialTail.h"
#include "TestData.h"
#include "image/RawImage.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

std::vector<double> ToDoubles(const cv::Mat& grey)
{
    std::vector<double> v(static_cast<size_t>(grey.total()));
    for (int y = 0; y < grey.rows; ++y)
        for (int x = 0; x < grey.cols; ++x)
            v[static_cast<size_t>(y) * grey.cols + x] = grey.at<unsigned char>(y, x);
    return v;
}

// A card pasted by a homography: the card rectangle mapped onto the given corners at four times the size and
// reduced by area averaging (smooth borders), then blurred, with texture and noise drawn from a fixed seed.
cv::Mat CardFrame(const std::vector<cv::Point2f>& corners, int w, int h, double noise, unsigned seed)
{
    const float f = 4.0f;
    cv::Mat big(h * 4, w * 4, CV_8UC1, cv::Scalar(50));
    cv::Mat card(270 * 4, 428 * 4, CV_8UC1, cv::Scalar(205));
    cv::putText(card, "IDENTITY 1234", cv::Point(160, 480), cv::FONT_HERSHEY_SIMPLEX, 4.8, cv::Scalar(90), 8);
    cv::rectangle(card, cv::Rect(1200, 600, 400, 360), cv::Scalar(140), cv::FILLED);
    const std::vector<cv::Point2f> src{{0, 0}, {428 * f, 0}, {428 * f, 270 * f}, {0, 270 * f}};
    std::vector<cv::Point2f> dst;
    for (const cv::Point2f& c : corners)
        dst.push_back(c * f);
    const cv::Mat H = cv::getPerspectiveTransform(src, dst);
    cv::warpPerspective(card, big, H, big.size(), cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
    cv::Mat frame;
    cv::resize(big, frame, cv::Size(w, h), 0, 0, cv::INTER_AREA);
    cv::GaussianBlur(frame, frame, cv::Size(3, 3), 0.8);
    if (noise > 0) {
        cv::Mat n(frame.size(), CV_16SC1);
        cv::theRNG().state = seed;
        cv::randn(n, 0, noise);
        cv::Mat f16;
        frame.convertTo(f16, CV_16SC1);
        f16 += n;
        f16.convertTo(frame, CV_8UC1);
    }
    return frame;
}

struct Seg
{
    double x1, y1, x2, y2;
    double Length() const { return std::hypot(x2 - x1, y2 - y1); }
};

bool Near(const Seg& a, const Seg& b, double tol)
{
    auto d = [](double ax, double ay, double bx, double by) { return std::hypot(ax - bx, ay - by); };
    return (d(a.x1, a.y1, b.x1, b.y1) <= tol && d(a.x2, a.y2, b.x2, b.y2) <= tol) ||
           (d(a.x1, a.y1, b.x2, b.y2) <= tol && d(a.x2, a.y2, b.x1, b.y1) <= tol);
}

std::vector<Seg> Ours(const cv::Mat& grey, double scale)
{
    CLineDectorOnLSD lsd;
    std::vector<double> img = ToDoubles(grey);
    int count = -7;
    lsd.lsd_scale(&count, img.data(), grey.cols, grey.rows, scale);
    EXPECT_EQ(count, static_cast<int>(lsd.m_vecLines.size()));
    std::vector<Seg> out;
    for (const line_raw_data& l : lsd.m_vecLines)
        out.push_back(Seg{double(l.nX1), double(l.nY1), double(l.nX2), double(l.nY2)});
    return out;
}

std::vector<Seg> Reference(const cv::Mat& grey, double scale)
{
    cv::Ptr<cv::LineSegmentDetector> det =
        cv::createLineSegmentDetector(cv::LSD_REFINE_ADV, scale, 0.6, 2.0, 22.5, 0, 0.7, 1024);
    std::vector<cv::Vec4f> lines;
    det->detect(grey, lines);
    std::vector<Seg> out;
    for (const cv::Vec4f& l : lines)
        out.push_back(Seg{l[0], l[1], l[2], l[3]});
    return out;
}

// Share of the reference's segments longer than minLength that ours reports within tol (our ends are truncated to
// whole pixels, so the reference's ends are truncated too).
double Agreement(const std::vector<Seg>& ours, const std::vector<Seg>& ref, double minLength, double tol)
{
    int total = 0, matched = 0;
    for (Seg r : ref) {
        if (r.Length() < minLength)
            continue;
        r = Seg{std::floor(r.x1), std::floor(r.y1), std::floor(r.x2), std::floor(r.y2)};
        ++total;
        for (const Seg& o : ours)
            if (Near(o, r, tol)) {
                ++matched;
                break;
            }
    }
    return total == 0 ? 1.0 : static_cast<double>(matched) / total;
}

} // namespace

TEST(LineDectorOnLSD, FastAtanEqualsOpenCv)
{
    for (float y = -50.0f; y <= 50.0f; y += 0.37f)
        for (float x = -50.0f; x <= 50.0f; x += 0.41f) {
            const float ours = cvFastAtan2(y, x);
            EXPECT_NEAR(ours, cv::fastAtan2(y, x), 1e-4f) << x << "," << y;
            EXPECT_GE(ours, 0.0f);
            EXPECT_LT(ours, 360.0f);
        }
}

// Share of the side a-b covered by segments whose both ends lie within tol of it.
double SideCoverage(const std::vector<Seg>& segs, cv::Point2f a, cv::Point2f b, double tol)
{
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    const double ux = (b.x - a.x) / len, uy = (b.y - a.y) / len;
    std::vector<char> covered(static_cast<size_t>(len) + 1, 0);
    for (const Seg& o : segs) {
        auto dist = [&](double x, double y) { return std::fabs(-(x - a.x) * uy + (y - a.y) * ux); };
        if (dist(o.x1, o.y1) > tol || dist(o.x2, o.y2) > tol)
            continue;
        double t1 = (o.x1 - a.x) * ux + (o.y1 - a.y) * uy, t2 = (o.x2 - a.x) * ux + (o.y2 - a.y) * uy;
        if (t1 > t2)
            std::swap(t1, t2);
        for (int t = std::max(0, static_cast<int>(t1)); t <= std::min(static_cast<int>(len), static_cast<int>(t2)); ++t)
            covered[static_cast<size_t>(t)] = 1;
    }
    int n = 0;
    for (char c : covered)
        n += c;
    return static_cast<double>(n) / static_cast<double>(covered.size());
}

TEST(LineDectorOnLSD, SegmentsMatchReferenceOnCardFrames)
{
    struct Case
    {
        std::vector<cv::Point2f> corners;
        double noise;
        double scale;
        double tol; // end points against the reference
    };
    const std::vector<Case> cases = {
        {{{100, 60}, {540, 70}, {530, 350}, {110, 340}}, 0.0, 1.0, 1.0},
        {{{120, 40}, {560, 90}, {520, 380}, {90, 330}}, 0.0, 1.0, 1.0},
        {{{120, 40}, {560, 90}, {520, 380}, {90, 330}}, 4.0, 1.0, -1.0},
        {{{80, 80}, {500, 50}, {560, 360}, {60, 330}}, 3.0, 1.0, -1.0},
        {{{100, 60}, {540, 70}, {530, 350}, {110, 340}}, 0.0, 0.8, 2.0},
        {{{120, 40}, {560, 90}, {520, 380}, {90, 330}}, 4.0, 0.8, -1.0},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const cv::Mat frame = CardFrame(c.corners, 640, 420, c.noise, 7u + static_cast<unsigned>(i));
        const std::vector<Seg> ours = Ours(frame, c.scale);
        const std::vector<Seg> ref = Reference(frame, c.scale);
        // Without noise the two agree segment by segment (our ends are whole pixels). With noise the seeds are
        // visited in another order (we bin the gradient norms, the reference sorts them), so sides split at other
        // places: there the card sides must be covered as well as the reference covers them.
        if (c.tol > 0) {
            EXPECT_GE(Agreement(ours, ref, 30.0, c.tol + 1.0), 0.9) << "case " << i;
        }
        for (int s = 0; s < 4; ++s) {
            const cv::Point2f a = c.corners[s], b = c.corners[(s + 1) % 4];
            const double mine = SideCoverage(ours, a, b, 2.0), theirs = SideCoverage(ref, a, b, 2.0);
            EXPECT_GE(mine, 0.8) << "case " << i << " side " << s;
            EXPECT_GE(mine, theirs - 0.1) << "case " << i << " side " << s;
        }
    }
}

// The shared specimen photos, grey, beside the reference. A region too sparse is shrunk around its seed pixel, as
// the method does; shrinking it around the rectangle's centre loses most of the segments of text-dense pages.
TEST(LineDectorOnLSD, SegmentsMatchReferenceOnSharedPhotos)
{
    const char* const photos[] = {"id-che.jpg",   "id-d.jpg",         "pass-chn.jpg",     "pass-cze.jpg",
                                  "pass-egy.jpg", "pass-gbr.jpg",     "pass-ltu.jpg",     "passport-td2.jpg",
                                  "passport-td3.jpg", "visa-usa.jpg", "card-cmw.png",     "id-esp.png",
                                  "pass-fin.png", "pass-pol.png"};
    int tested = 0;
    for (const char* name : photos) {
        const std::string path = testdata::Document(name);
        if (path.empty())
            continue;
        CRawImage photo, grey;
        ASSERT_EQ(photo.Load(path.c_str()), 0) << name;
        if (photo.m_nBitCount == 8)
            grey = photo;
        else
            ASSERT_EQ(photo.TrueColorToGray(&grey, 0), 1) << name;
        cv::Mat mat(grey.m_nHeight, grey.m_nWidth, CV_8UC1);
        for (int y = 0; y < grey.m_nHeight; ++y)
            std::copy_n(grey.Rows()[y], grey.m_nWidth, mat.ptr<unsigned char>(y));
        const double agreement = Agreement(Ours(mat, 1.0), Reference(mat, 1.0), 30.0, 2.0);
        EXPECT_GE(agreement, 0.9) << name;
        ++tested;
    }
    if (tested == 0)
        GTEST_SKIP() << "the shared photos are not here";
}

TEST(LineDectorOnLSD, TextPageMatchesReference)
{
    cv::Mat page(300, 400, CV_8UC1, cv::Scalar(235));
    for (int row = 0; row < 6; ++row)
        cv::putText(page, "Lorem ipsum dolor sit", cv::Point(15, 40 + 45 * row), cv::FONT_HERSHEY_SIMPLEX, 0.9,
                    cv::Scalar(20), 2);
    cv::line(page, cv::Point(10, 280), cv::Point(390, 284), cv::Scalar(0), 2);
    const std::vector<Seg> ours = Ours(page, 1.0);
    EXPECT_GE(Agreement(ours, Reference(page, 1.0), 20.0, 2.0), 0.85);
}

TEST(LineDectorOnLSD, EdgeCases)
{
    CLineDectorOnLSD lsd;
    std::vector<double> flat(100 * 80, 128.0);
    int count = -1;
    lsd.lsdExBL(&count, flat.data(), 100, 80);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(lsd.m_vecLines.empty());

    // Invalid input leaves the count and the list alone.
    count = 42;
    lsd.lsdExBL(&count, flat.data(), 0, 80);
    lsd.lsdEx(&count, nullptr, 100, 80);
    lsd.lsd_scale(&count, flat.data(), 100, 80, 0.0);
    lsd.LineSegmentDetection(&count, flat.data(), 100, 80, 1.0, 0.6, 2.0, 180.0, 0.0, 0.7, 1024, nullptr, nullptr,
                             nullptr);
    lsd.LineSegmentDetection(&count, flat.data(), 100, 80, 1.0, 0.6, 2.0, 22.5, 0.0, 1.5, 1024, nullptr, nullptr,
                             nullptr);
    EXPECT_EQ(count, 42);

    // The detector's own double image is never stored: lsd does nothing.
    lsd.lsd(&count);
    EXPECT_EQ(count, 42);
    EXPECT_EQ(lsd.m_nMinusOne[0], -1);
}

TEST(LineDectorOnLSD, AnglesClampingAndAppending)
{
    // A vertical and a horizontal step edge reaching the borders.
    cv::Mat img(120, 160, CV_8UC1, cv::Scalar(40));
    img(cv::Rect(80, 0, 80, 120)).setTo(200);
    std::vector<double> v = ToDoubles(img);
    CLineDectorOnLSD lsd;
    int count = 0;
    lsd.lsdExBL(&count, v.data(), img.cols, img.rows);
    ASSERT_GE(count, 1);
    bool vertical = false;
    for (const line_raw_data& l : lsd.m_vecLines) {
        EXPECT_GE(l.nX1, 0);
        EXPECT_LE(l.nX1, 159);
        EXPECT_GE(l.nY1, 0);
        EXPECT_LE(l.nY2, 119);
        EXPECT_GE(l.fAngle, 0.0f);
        EXPECT_LE(l.fAngle, 90.0f);
        EXPECT_GT(l.fLogNFA, 0.0f);
        if (l.nX1 == l.nX2) {
            EXPECT_EQ(l.fAngle, 90.0f);
            vertical = true;
        }
    }
    EXPECT_TRUE(vertical);

    cv::Mat hor = img.t();
    std::vector<double> h = ToDoubles(hor);
    const size_t before = lsd.m_vecLines.size();
    int second = 0;
    lsd.lsdExBL(&second, h.data(), hor.cols, hor.rows);
    ASSERT_GE(second, 1);
    EXPECT_EQ(lsd.m_vecLines.size(), before + static_cast<size_t>(second));
    for (size_t i = before; i < lsd.m_vecLines.size(); ++i) {
        const line_raw_data& l = lsd.m_vecLines[i];
        if (l.nY1 == l.nY2 && l.nX1 != l.nX2) {
            EXPECT_EQ(l.fAngle, 0.0f);
        }
    }
}

TEST(LineDectorOnLSD, NfaAgainstLgammaBinomialTail)
{
    // -log10 of the binomial tail, summed directly with std::lgamma, against the routine's early-stopping sum.
    const int cases[][2] = {{20, 15}, {100, 40}, {500, 120}, {2000, 600}, {50, 50}, {30, 0}};
    for (const auto& c : cases) {
        const int n = c[0], k = c[1];
        const double p = 0.125;
        const double tail = BinomialTailByLgamma(n, k, p);
        const double logNT = 3.0;
        const double expected = k == 0 ? -logNT : -std::log10(tail) - logNT;
        EXPECT_NEAR(CLineDectorOnLSD::nfa(n, k, p, logNT), expected, 0.1 * std::fabs(expected) + 1e-6) << n << " " << k;
    }
    for (double x : {0.5, 1.0, 3.7, 14.9, 15.1, 80.0})
        EXPECT_NEAR(CLineDectorOnLSD::log_gamma(x), std::lgamma(x), 1e-6 * std::max(1.0, std::fabs(std::lgamma(x))));
}
