// Edge Drawing on synthetic card frames beside ximgproc's EdgeDrawing and FastLineDetector, and its own rules:
// whole magnitudes, the base merge gap, curve rejection, clamped end points.
#include "ipservice/EdgeDrawing.h"

#include "MatImage.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/ximgproc.hpp>

#include <cmath>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// ximgproc's EdgeDrawing leaks a few small blocks of its own; the reference runs with leak reports off.
using ReferenceLeakGuard = __lsan::ScopedDisabler;
#else
struct ReferenceLeakGuard
{
};
#endif

namespace {

// A card with the given corners on a dark background, edges anti-aliased by drawing at 4x and reducing.
cv::Mat Card(const std::vector<cv::Point>& corners, cv::Size size, int background, int card)
{
    cv::Mat big(size * 4, CV_8UC1, cv::Scalar(background));
    std::vector<cv::Point> c4;
    for (const cv::Point& p : corners)
        c4.push_back(p * 4);
    cv::fillConvexPoly(big, c4, cv::Scalar(card));
    cv::Mat out;
    cv::resize(big, out, size, 0, 0, cv::INTER_AREA);
    return out;
}

double DistToLine(cv::Point2d p, cv::Point2d a, cv::Point2d b)
{
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    return std::fabs((b.y - a.y) * p.x - (b.x - a.x) * p.y + b.x * a.y - b.y * a.x) / len;
}

// Whether some segment of at least minLength lies within tol of the side a-b at both ends.
template <typename Seg>
bool SideFound(const std::vector<Seg>& segs, cv::Point2d a, cv::Point2d b, double tol, double minLength)
{
    for (const Seg& s : segs) {
        const cv::Point2d p(s[0], s[1]), q(s[2], s[3]);
        if (std::hypot(q.x - p.x, q.y - p.y) >= minLength && DistToLine(p, a, b) <= tol && DistToLine(q, a, b) <= tol)
            return true;
    }
    return false;
}

std::vector<cv::Vec4f> Ours(CEdgeDrawing& ed)
{
    std::vector<LINE_INFO> hor, ver;
    ed.GetLine(hor, ver);
    std::vector<cv::Vec4f> out;
    for (const auto* list : {&hor, &ver})
        for (const LINE_INFO& l : *list)
            out.push_back(cv::Vec4f(float(l.ptStart.x), float(l.ptStart.y), float(l.ptEnd.x), float(l.ptEnd.y)));
    return out;
}

} // namespace

TEST(EdgeDrawing, CardSidesBesideContribDetectors)
{
    const std::vector<std::vector<cv::Point>> cards = {
        {{80, 60}, {560, 64}, {556, 380}, {84, 376}},
        {{100, 50}, {540, 80}, {520, 400}, {90, 370}},
    };
    for (size_t c = 0; c < cards.size(); ++c) {
        const cv::Mat frame = Card(cards[c], cv::Size(640, 440), 40, 200);
        CRawImage image = matimage::FromMat(frame);
        CEdgeDrawing ed;
        ASSERT_EQ(ed.EdgeDrawing(image, tagRECT{0, 0, 640, 440}, 1.0f, 36, 10), 0);
        const std::vector<cv::Vec4f> ours = Ours(ed);

        const ReferenceLeakGuard guard;
        cv::Ptr<cv::ximgproc::EdgeDrawing> ref = cv::ximgproc::createEdgeDrawing();
        ref->detectEdges(frame);
        std::vector<cv::Vec4f> refLines;
        ref->detectLines(refLines);
        cv::Ptr<cv::ximgproc::FastLineDetector> fld = cv::ximgproc::createFastLineDetector();
        std::vector<cv::Vec4f> fldLines;
        fld->detect(frame, fldLines);
        for (int s = 0; s < 4; ++s) {
            const cv::Point2d a = cards[c][s], b = cards[c][(s + 1) % 4];
            EXPECT_TRUE(SideFound(ours, a, b, 2.0, 150)) << "card " << c << " side " << s;
            // The references see the same side (a sanity check of the fixture).
            EXPECT_TRUE(SideFound(refLines, a, b, 2.0, 150) || SideFound(fldLines, a, b, 2.0, 150));
        }
        for (const cv::Vec4f& l : ours) {
            EXPECT_GE(l[0], 0);
            EXPECT_LE(l[2], 639);
            EXPECT_LE(l[3], 439);
        }
    }
}

TEST(EdgeDrawing, StrongBorderKeepsItsMagnitude)
{
    // A strong blurred step: the Sobel magnitude over the smoothed step rises above 256 at the border; a
    // magnitude kept modulo 256 would break the ridge and lose the border.
    cv::Mat m(120, 200, CV_8UC1, cv::Scalar(30));
    m(cv::Rect(0, 61, 200, 59)).setTo(230);
    m.row(60).setTo(130); // the border on row 60, so that the ridge has one top row
    cv::GaussianBlur(m, m, cv::Size(7, 7), 1.5);
    CRawImage image = matimage::FromMat(m);
    CEdgeDrawing ed;
    ASSERT_EQ(ed.EdgeDrawing(image, tagRECT{0, 0, 200, 120}, 1.0f, 36, 10), 0);
    std::vector<LINE_INFO> hor, ver;
    ed.GetLine(hor, ver);
    ASSERT_EQ(hor.size(), 1u);
    EXPECT_NEAR(hor[0].ptStart.y, 60, 1);
    EXPECT_LE(hor[0].ptStart.x, 5);
    EXPECT_GE(hor[0].ptEnd.x, 194);
    EXPECT_TRUE(hor[0].nAngle == 0 || hor[0].nAngle == 359);
    EXPECT_TRUE(ver.empty());
}

TEST(EdgeDrawing, BaseMergeGap)
{
    auto line = [](int x1, int x2, int y) {
        LINE_INFO l;
        l.ptStart = {x1, y};
        l.ptEnd = {x2, y};
        l.nAngle = 0;
        return l;
    };
    std::vector<LINE_INFO> joined{line(10, 60, 20), line(85, 140, 21)};
    CEdgeDrawing::MergeBase(joined, true);
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(joined[0].ptStart.x, 10);
    EXPECT_EQ(joined[0].ptEnd.x, 140);
    std::vector<LINE_INFO> apart{line(10, 70, 20), line(100, 160, 20)};
    CEdgeDrawing::MergeBase(apart, true);
    ASSERT_EQ(apart.size(), 2u);
    EXPECT_EQ(apart[0].ptEnd.x, 70);
    std::vector<LINE_INFO> across{line(10, 60, 20), line(62, 140, 24)};
    CEdgeDrawing::MergeBase(across, true);
    EXPECT_EQ(across.size(), 1u);
    std::vector<LINE_INFO> shortOnes{line(10, 40, 20)};
    CEdgeDrawing::MergeBase(shortOnes, true);
    EXPECT_TRUE(shortOnes.empty());
}

TEST(EdgeDrawing, EntryCodesAndListsKept)
{
    cv::Mat m(100, 160, CV_8UC1, cv::Scalar(40));
    m(cv::Rect(40, 20, 80, 60)).setTo(220);
    CRawImage image = matimage::FromMat(m);
    CEdgeDrawing ed;
    ASSERT_EQ(ed.EdgeDrawing(image, tagRECT{0, 0, 160, 100}, 1.0f, 36, 10), 0);
    std::vector<LINE_INFO> hor, ver;
    ed.GetLine(hor, ver);
    ASSERT_FALSE(hor.empty());
    EXPECT_EQ(ed.EdgeDrawing(image, tagRECT{0, 0, 160, 100}, 0.0f, 36, 10), 1);
    CRawImage empty;
    EXPECT_EQ(ed.EdgeDrawing(empty, tagRECT{0, 0, 160, 100}, 1.0f, 36, 10), -1);
    std::vector<LINE_INFO> hor2, ver2;
    ed.GetLine(hor2, ver2);
    EXPECT_EQ(hor2.size(), hor.size());

    // A rectangle reaching past the image is clipped; lines map back by the clipped origin.
    CEdgeDrawing clipped;
    ASSERT_EQ(clipped.EdgeDrawing(image, tagRECT{-30, -30, 500, 500}, 1.0f, 36, 10), 0);
    std::vector<LINE_INFO> h3, v3;
    clipped.GetLine(h3, v3);
    ASSERT_EQ(h3.size(), hor.size());
    for (size_t i = 0; i < h3.size(); ++i)
        EXPECT_EQ(h3[i].ptStart.y, hor[i].ptStart.y);

    // Scaled runs and the variant map back to source pixels and stay inside.
    CEdgeDrawing half;
    ASSERT_EQ(half.EdgeDrawingEX(image, tagRECT{0, 0, 160, 100}, 0.5f, 20, 10, true), 0);
    std::vector<LINE_INFO> h4, v4;
    half.GetLine(h4, v4);
    for (const auto* list : {&h4, &v4})
        for (const LINE_INFO& l : *list) {
            EXPECT_LE(l.ptEnd.x, 159);
            EXPECT_LE(l.ptEnd.y, 99);
        }
    CRawImage colour;
    colour.Init(50, 40, 24, 300);
    EXPECT_EQ(half.EdgeDrawing(colour, tagRECT{0, 0, 50, 40}, 1.0f, 36, 10), 0);
}

TEST(EdgeDrawing, DirectedAngles)
{
    struct Case
    {
        tagPOINT a, b;
        int angle;
    };
    const Case cases[] = {{{0, 0}, {0, -5}, 90},   {{0, 0}, {0, 5}, 270},  {{0, 5}, {10, 5}, 0},
                          {{10, 5}, {0, 5}, 180},  {{0, 10}, {10, 0}, 45}, {{0, 0}, {10, 10}, 315},
                          {{10, 0}, {0, 10}, 225}, {{10, 10}, {0, 0}, 135}};
    for (const Case& c : cases)
        EXPECT_EQ(CEdgeDrawing::DirectedAngle(c.a, c.b), c.angle);
}

TEST(EdgeDrawing, HelpersWithoutCaller)
{
    cv::Mat m(40, 60, CV_8UC1);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            m.at<unsigned char>(y, x) = static_cast<unsigned char>(3 * x + y);
    CRawImage image = matimage::FromMat(m);
    CRawImage half;
    ASSERT_EQ(CEdgeDrawing::ZoomGrayImg(image, half, 0.5f, 0.5f, true), 1);
    ASSERT_EQ(half.m_nWidth, 30);
    EXPECT_EQ(half.Row(7)[9], m.at<unsigned char>(14, 18));
    CRawImage wide;
    ASSERT_EQ(CEdgeDrawing::ZoomGrayImg(image, wide, 2.0f, 1.0f, false), 1);
    EXPECT_EQ(wide.m_nWidth, 120);
    EXPECT_EQ(wide.Row(3)[11], m.at<unsigned char>(3, 5));
    CRawImage zoomed;
    ASSERT_EQ(CEdgeDrawing::ZoomGrayImgEx(image, zoomed, 0.8f), 1);
    EXPECT_EQ(zoomed.m_nWidth, 48);
    // Bilinear between the source pixels 1 and 2 of row 0: 1.25 -> a quarter of the way.
    EXPECT_NEAR(zoomed.Row(0)[1], 3 * 1.25, 1.0);
    CRawImage untouched;
    EXPECT_EQ(CEdgeDrawing::ZoomGrayImgEx(image, untouched, 1.0f), 1);
    EXPECT_TRUE(untouched.IsEmpty());

    cv::Mat mid(10, 10, CV_8UC1, cv::Scalar(150));
    mid.at<unsigned char>(0, 0) = 250;
    CRawImage brighten = matimage::FromMat(mid);
    CEdgeDrawing::enhance_gray(brighten);
    EXPECT_EQ(brighten.Row(5)[5], 150 * 150 / 151);
    EXPECT_EQ(brighten.Row(0)[0], 255);
    cv::Mat dark(10, 10, CV_8UC1, cv::Scalar(100));
    CRawImage same = matimage::FromMat(dark);
    CEdgeDrawing::enhance_grayEx(same);
    EXPECT_EQ(same.Row(5)[5], 100);

    // Anchors on a ridge of magnitude across a horizontal edge.
    const int w = 80, h = 9;
    std::vector<uint16_t> mag(static_cast<size_t>(w) * h, 0);
    std::vector<unsigned char> dir(mag.size(), 0);
    for (int x = 1; x < w - 1; ++x) {
        mag[static_cast<size_t>(4) * w + x] = 100;
        mag[static_cast<size_t>(3) * w + x] = 40;
        mag[static_cast<size_t>(5) * w + x] = 40;
        for (int y = 3; y <= 5; ++y)
            dir[static_cast<size_t>(y) * w + x] = 1;
    }
    std::vector<unsigned char> anchors;
    CEdgeDrawing::MarkAchor(mag, dir, w, h, anchors);
    EXPECT_EQ(anchors[static_cast<size_t>(4) * w + 10], 1);
    EXPECT_EQ(anchors[static_cast<size_t>(3) * w + 10], 0);
    EXPECT_EQ(CEdgeDrawing::ConnectAchor(mag, dir, w, h, anchors), 1);
}
