// The general corner set settled on the document's border: from outlines that run across a leaning page, inside
// it on its printed frame, or outside it on the desk, the sides come to the page's edges; an outline over bare
// table is no document.
#include "GeneralFakes.h"
#include "PhonePhoto.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

using namespace gentest;

namespace {

// A page leaning about 12 degrees and in perspective on a light desk, a dark frame printed 4 per cent inside its
// border: the frame's edges are stronger than the border's.
DocPhoto LeaningPage(std::mt19937& rng)
{
    cv::Mat page = DrawPage(856, 540, false, rng);
    cv::rectangle(page, cv::Rect(34, 22, 856 - 68, 540 - 44), cv::Scalar(20, 20, 20), 4);
    return PlacePage(page, 1300, 1000, {{260, 250}, {1060, 150}, {1110, 640}, {330, 760}}, rng, 24, true);
}

// A licence-like card on a dark table: a ruled table from 22 to 80 per cent of its height and 6 to 94 of its
// width, a line of print and a seal in the paper below it. The table's frame is the strongest edge there is.
DocPhoto RuledCard(std::mt19937& rng)
{
    const int w = 856, h = 600;
    cv::Mat page(h, w, CV_8UC3, cv::Scalar(236, 238, 238));
    cv::putText(page, "DRIVING LICENCE", {200, 90}, cv::FONT_HERSHEY_SIMPLEX, 1.4, cv::Scalar(30, 30, 30), 3);
    const int left = w * 6 / 100, right = w * 94 / 100, top = h * 22 / 100, bottom = h * 80 / 100;
    cv::rectangle(page, cv::Rect(left, top, right - left, bottom - top), cv::Scalar(30, 30, 30), 4);
    for (int k = 1; k < 5; ++k)
        cv::line(page, {left, top + k * (bottom - top) / 5}, {right, top + k * (bottom - top) / 5},
                 cv::Scalar(40, 40, 40), 3);
    cv::line(page, {left + 180, top}, {left + 180, bottom}, cv::Scalar(40, 40, 40), 3);
    cv::circle(page, {120, 540}, 36, cv::Scalar(40, 40, 200), 5);
    cv::putText(page, "ISSUED 2010-01-01", {300, 550}, cv::FONT_HERSHEY_SIMPLEX, 1.0, cv::Scalar(30, 30, 30), 2);
    return PlacePage(page, 1300, 1000, {{240, 230}, {1060, 170}, {1100, 760}, {290, 820}}, rng, 24, false);
}

// Two pages lying side by side on a dark table, 40 pixels apart; the corners are the left one's.
DocPhoto PagePair(std::mt19937& rng)
{
    DocPhoto d = PlacePage(DrawPage(560, 400, false, rng), 1300, 1000, {{80, 300}, {620, 320}, {610, 700}, {70, 690}},
                           rng, 24, false);
    const cv::Mat other = DrawPage(560, 400, false, rng);
    const std::vector<cv::Point2f> src{{0, 0}, {560, 0}, {560, 400}, {0, 400}};
    const std::vector<cv::Point2f> quad{{660, 310}, {1210, 280}, {1230, 690}, {652, 705}};
    const cv::Mat h = cv::getPerspectiveTransform(src, quad);
    cv::Mat warped, mask;
    cv::warpPerspective(other, warped, h, d.photo.size());
    cv::warpPerspective(cv::Mat(other.size(), CV_8U, cv::Scalar(255)), mask, h, d.photo.size(), cv::INTER_NEAREST);
    warped.copyTo(d.photo, mask);
    return d;
}

// A page leaning 25 degrees on a light desk, its left corner 150 pixels in from the photo's left border.
DocPhoto SteepPage(std::mt19937& rng)
{
    return PlacePage(DrawPage(856, 540, false, rng), 1300, 1000,
                     {{150, 520}, {830, 200}, {1060, 690}, {380, 1000 - 20}}, rng, 24, true);
}

// A visa-like page leaning on a light desk, a grey strip printed along its top over 14 per cent of its height, a
// few lines of print below: the strip's lower edge, against the paper, is stronger than the page's border above
// it, and the strip is nearly as dark as the desk. Drawn straight onto the desk, so that no seam rims the page.
DocPhoto HeaderPage(std::mt19937& rng)
{
    DocPhoto d;
    d.photo = cv::Mat(1000, 1300, CV_8UC3);
    cv::randu(d.photo, cv::Scalar(180, 190, 195), cv::Scalar(205, 212, 215));
    d.corners[0] = {250, 220}, d.corners[1] = {1050, 170}, d.corners[2] = {300, 740}, d.corners[3] = {1090, 660};
    const auto at = [&](float u, float v) {
        const cv::Point2f top = d.corners[0] + (d.corners[1] - d.corners[0]) * u;
        const cv::Point2f bottom = d.corners[2] + (d.corners[3] - d.corners[2]) * u;
        const cv::Point2f p = top + (bottom - top) * v;
        return cv::Point(cvRound(p.x), cvRound(p.y));
    };
    const auto fill = [&](float u0, float v0, float u1, float v1, cv::Scalar colour) {
        const cv::Point quad[4] = {at(u0, v0), at(u1, v0), at(u1, v1), at(u0, v1)};
        cv::fillConvexPoly(d.photo, quad, 4, colour, cv::LINE_AA);
    };
    fill(0, 0, 1, 1, cv::Scalar(236, 238, 238));
    fill(0, 0, 1, 0.14f, cv::Scalar(165, 168, 170));
    for (int line = 0; line < 6; ++line)
        for (float u = 0.08f; u < 0.9f; u += 0.05f + 0.05f * (rng() % 3))
            fill(u, 0.25f + 0.1f * line, u + 0.03f, 0.3f + 0.1f * line, cv::Scalar(30, 30, 30));
    return d;
}

CRawImage Grey(const cv::Mat& bgr)
{
    cv::Mat grey;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    return matimage::FromMat(grey);
}

FOUR_POINTS Outline(const std::array<cv::Point2f, 4>& c)
{
    const auto p = [](cv::Point2f q) { return tagPOINT{cvRound(q.x), cvRound(q.y)}; };
    FOUR_POINTS f{};
    f.ptLT = p(c[0]);
    f.ptRT = p(c[1]);
    f.ptLB = p(c[2]);
    f.ptRB = p(c[3]);
    return f;
}

// The true corners grown about their centre by the given share.
std::array<cv::Point2f, 4> Grown(const DocPhoto& d, float share)
{
    const cv::Point2f centre = (d.corners[0] + d.corners[1] + d.corners[2] + d.corners[3]) * 0.25f;
    std::array<cv::Point2f, 4> out;
    for (int i = 0; i < 4; ++i)
        out[i] = centre + (d.corners[i] - centre) * (1.0f + share);
    return out;
}

// The box of the corners (the level search's answer for a leaning page).
std::array<cv::Point2f, 4> Box(const DocPhoto& d)
{
    float left = 1e9f, top = 1e9f, right = 0, bottom = 0;
    for (const cv::Point2f& p : d.corners) {
        left = std::min(left, p.x), right = std::max(right, p.x);
        top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    }
    return {{{left, top}, {right, top}, {left, bottom}, {right, bottom}}};
}

// The corners with one corner pair moved: the outline a search takes from something else than the page's side.
std::array<cv::Point2f, 4> Moved(const DocPhoto& d, int i, int j, cv::Point2f pi, cv::Point2f pj)
{
    std::array<cv::Point2f, 4> out{d.corners[0], d.corners[1], d.corners[2], d.corners[3]};
    out[i] = pi;
    out[j] = pj;
    return out;
}

} // namespace

TEST(CornerRefine, SidesSettleOnThePagesBorder)
{
    std::mt19937 rng(48);
    const DocPhoto leaning = LeaningPage(rng), ruled = RuledCard(rng), pair = PagePair(rng), steep = SteepPage(rng);
    const DocPhoto header = HeaderPage(rng);
    const auto underStrip = [&](int i) {
        return header.corners[i] + (header.corners[i + 2] - header.corners[i]) * 0.14f;
    };
    // The ruled card's table frame, in photo pixels: its corners at 6 and 94 per cent across, 22 and 80 down.
    const auto onCard = [&](float u, float v) {
        const cv::Point2f* c = ruled.corners;
        const cv::Point2f top = c[0] + (c[1] - c[0]) * u, bottom = c[2] + (c[3] - c[2]) * u;
        return top + (bottom - top) * v;
    };
    struct Case
    {
        const char* what;
        const DocPhoto* photo;
        std::array<cv::Point2f, 4> given;
    };
    const Case cases[] = {
        {"box around the page", &leaning, Box(leaning)},
        {"on the printed frame", &leaning, Grown(leaning, -0.05f)},
        {"out on the desk", &leaning, Grown(leaning, 0.06f)},
        // Each side on a rule of the table, the border beyond the paper around it.
        {"on the card's table",
         &ruled,
         {{onCard(0.06f, 0.22f), onCard(0.94f, 0.22f), onCard(0.06f, 0.8f), onCard(0.94f, 0.8f)}}},
        // Grown across the gap, the right side reaches the neighbour's near edge, which turns the other way.
        {"over the neighbour's edge", &pair, Grown(pair, 0.1f)},
        // The left side taken from the photo's own border, far from the page.
        {"on the photo's border", &steep, Moved(steep, 0, 2, {0, 440}, {0, 1000 - 1})},
        // The top side on the lower edge of the strip printed along the page's top.
        {"under the header strip", &header, Moved(header, 0, 1, underStrip(0), underStrip(1))},
    };
    for (const Case& c : cases) {
        const DocPhoto& d = *c.photo;
        const double side = cv::norm(d.corners[1] - d.corners[0]);
        FOUR_POINTS corners = Outline(c.given);
        ASSERT_TRUE(CCloudGeneral::RefineCorners(Grey(d.photo), corners)) << c.what;
        const tagPOINT got[4] = {corners.ptLT, corners.ptRT, corners.ptLB, corners.ptRB};
        for (int i = 0; i < 4; ++i)
            EXPECT_LT(std::hypot(got[i].x - d.corners[i].x, got[i].y - d.corners[i].y), 0.01 * side)
                << c.what << ": corner " << i << " at " << got[i].x << "," << got[i].y << ", true " << d.corners[i].x
                << "," << d.corners[i].y;
    }
}

TEST(CornerRefine, AnOutlineOverBareTableIsNoDocument)
{
    // A dark table with the grain of its noise and nothing on it.
    cv::Mat table(1000, 1300, CV_8UC3, cv::Scalar(50, 45, 40)), noise(table.size(), CV_8UC3);
    cv::randn(noise, cv::Scalar::all(0), cv::Scalar::all(12));
    table += noise;
    const CRawImage grey = Grey(table);
    FOUR_POINTS corners = Outline({{{300, 300}, {900, 300}, {300, 700}, {900, 700}}});
    EXPECT_FALSE(CCloudGeneral::RefineCorners(grey, corners));
    EXPECT_EQ(corners.ptLT.x, 300);
    EXPECT_EQ(corners.ptRB.y, 700);
}

// The outline search where the boundary lines give nothing: a plain page with little print, leaning on a desk of
// another shade, is the largest threshold region and comes back on its corners; a bare desk gives -5.
TEST(CornerOutline, APlainLeaningPageIsFoundByItsRegion)
{
    std::mt19937 rng(7);
    struct Case
    {
        const char* what;
        bool lightDesk;
    };
    for (const Case c : {Case{"on a dark table", false}, Case{"on a light desk", true}}) {
        cv::Mat page(540, 856, CV_8UC3, cv::Scalar(236, 238, 238));
        cv::putText(page, "JOHN SMITH", {60, 120}, cv::FONT_HERSHEY_SIMPLEX, 2.0, cv::Scalar(30, 30, 30), 4);
        const DocPhoto d =
            PlacePage(page, 1300, 1000, {{300, 260}, {1040, 190}, {1090, 640}, {340, 720}}, rng, 24, c.lightDesk);
        FOUR_POINTS corners{};
        ASSERT_EQ(CCloudGeneral::PointProcessOutline(corners, Grey(d.photo)), 0) << c.what;
        const tagPOINT got[4] = {corners.ptLT, corners.ptRT, corners.ptLB, corners.ptRB};
        const double side = cv::norm(d.corners[1] - d.corners[0]);
        for (int i = 0; i < 4; ++i)
            EXPECT_LT(std::hypot(got[i].x - d.corners[i].x, got[i].y - d.corners[i].y), 0.015 * side)
                << c.what << ": corner " << i << " at " << got[i].x << "," << got[i].y;
    }
    cv::Mat desk(1000, 1300, CV_8UC3, cv::Scalar(120, 110, 100)), noise(desk.size(), CV_8UC3);
    cv::randn(noise, cv::Scalar::all(0), cv::Scalar::all(20));
    desk += noise;
    FOUR_POINTS corners{};
    EXPECT_EQ(CCloudGeneral::PointProcessOutline(corners, Grey(desk)), -5);
}

// A light licence on a light desk mottled in blotches and grain nearly as light as the card (a generated
// phone photo, JPEG-coded as the measuring set writes it): at Otsu's threshold over single pixels the grain joins
// the card to the photo's border; averaged over the sampling cells and at a threshold nearer the card's grey it is
// a region of its own.
TEST(CornerOutline, ALightPageOnAMottledDeskIsFoundByItsRegion)
{
    constexpr uint32_t kSeed = 61001;
    constexpr int kPhoto = 7;
    const std::vector<cardgen::PhoneDocument> documents = cardgen::RenderedDocuments(kSeed, 20);
    const cardgen::PhoneRanges ranges;
    std::mt19937 rng(kSeed);
    cardgen::PhonePhoto photo;
    int quality = 0;
    for (int i = 0; i <= kPhoto; ++i) {
        photo = cardgen::MakePhonePhoto(documents, ranges, rng);
        quality = 50 + static_cast<int>(rng() % 46);
    }
    ASSERT_EQ(photo.scene, "desk");
    ASSERT_EQ(photo.docs.size(), 1u);
    std::vector<unsigned char> jpeg;
    ASSERT_TRUE(cv::imencode(".jpg", photo.bgr, jpeg, {cv::IMWRITE_JPEG_QUALITY, quality}));
    const cv::Mat decoded = cv::imdecode(jpeg, cv::IMREAD_COLOR);
    FOUR_POINTS corners{};
    ASSERT_EQ(CCloudGeneral::PointProcessOutline(corners, Grey(decoded)), 0);
    // The outline's corners as they lie in the photo, against the card's in any turn of its order.
    const std::array<cv::Point2d, 4>& t = photo.docs[0].corners;
    const double side = std::max(cv::norm(t[1] - t[0]), cv::norm(t[2] - t[0]));
    const tagPOINT got[4] = {corners.ptLT, corners.ptRT, corners.ptLB, corners.ptRB};
    const int turns[4][4] = {{0, 1, 2, 3}, {2, 0, 3, 1}, {3, 2, 1, 0}, {1, 3, 0, 2}};
    double best = 1e9;
    for (const auto& order : turns) {
        double worst = 0;
        for (int i = 0; i < 4; ++i)
            worst = std::max(worst, std::hypot(got[i].x - t[order[i]].x, got[i].y - t[order[i]].y));
        best = std::min(best, worst);
    }
    EXPECT_LT(best, 0.03 * side);
}

// A page found by its outline is judged on its own cut-out: one that reads upside down has its corners renamed by
// the half turn, one whose lines run down the cut-out by the quarter turn, one that reads upright keeps them.
TEST(CornerOutline, ATurnedPageHasItsCornersRenamed)
{
    std::mt19937 rng(9);
    const DocPhoto level = LeaningPage(rng);
    // The same outline holding a page laid a quarter turn anticlockwise: its lines run up the cut-out.
    cv::Mat page;
    cv::rotate(DrawPage(540, 856, false, rng), page, cv::ROTATE_90_COUNTERCLOCKWISE);
    const DocPhoto quarter = PlacePage(page, 1300, 1000, {{260, 250}, {1060, 150}, {1110, 640}, {330, 760}}, rng);
    struct Case
    {
        const char* what;
        const DocPhoto* photo;
        bool down;
        int from[4]; // the given corner each of TL, TR, BL, BR is named from
    };
    const Case cases[] = {
        {"upright", &level, false, {0, 1, 2, 3}},
        {"upside down", &level, true, {3, 2, 1, 0}},
        {"a quarter turn round", &quarter, false, {2, 0, 3, 1}},
    };
    CCloudGeneral cg;
    cg.m_makeJudge = BoxJudges();
    for (const Case& c : cases) {
        BoxJudge::Reset(c.down, false);
        const DocPhoto& d = *c.photo;
        FOUR_POINTS corners = Outline({d.corners[0], d.corners[1], d.corners[2], d.corners[3]});
        const FOUR_POINTS given = corners;
        cg.UprightOutline(Grey(d.photo), corners);
        const tagPOINT was[4] = {given.ptLT, given.ptRT, given.ptLB, given.ptRB};
        const tagPOINT got[4] = {corners.ptLT, corners.ptRT, corners.ptLB, corners.ptRB};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(got[i].x, was[c.from[i]].x) << c.what << " corner " << i;
            EXPECT_EQ(got[i].y, was[c.from[i]].y) << c.what << " corner " << i;
        }
    }
}
