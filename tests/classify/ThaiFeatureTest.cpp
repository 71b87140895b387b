// Thai card landmarks on a drawn card (emblem ring, bar code, chip, Thai title, name and digits) at several scales,
// with and without the emblem; the float boundaries of the chip and title tests on 1-bit fixtures; the circle
// Hough transform on drawn rings.
#include "classify/ThaiFeature.h"
#include "GlyphRender.h"
#include "MatImage.h"
#include "classify/HoughCircle.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <random>
#include <string>
#include <vector>

using libIDCardQuelby::CHoughCircle;
using libIDCardQuelby::CThaiFeature;

namespace {

struct Card
{
    cv::Mat bgr;
    cv::Point landmarks[6]; // circle, bar code, chip, title (centres), name, digits (top-left corners)
};

// Draws a text line whose ink starts at (x, y) by darkening the card; the ink boxes of the characters in card
// coordinates.
std::vector<cv::Rect> DrawLine(cv::Mat& card, dictgen::GlyphRenderer& font, const std::u32string& text, int size, int x,
                               int y)
{
    dictgen::GreyImage line;
    std::vector<dictgen::Box> boxes;
    EXPECT_TRUE(font.RenderLine(text, size, line, boxes));
    const dictgen::Box ink = dictgen::InkBox(line, 128);
    x -= ink.left;
    y -= ink.top;
    for (int r = 0; r < line.height; ++r)
        for (int c = 0; c < line.width; ++c) {
            const int cy = y + r, cx = x + c;
            if (cy < 0 || cx < 0 || cy >= card.rows || cx >= card.cols)
                continue;
            cv::Vec3b& p = card.at<cv::Vec3b>(cy, cx);
            for (int k = 0; k < 3; ++k)
                p[k] = std::min(p[k], line.at(c, r));
        }
    std::vector<cv::Rect> out;
    for (const dictgen::Box& b : boxes)
        if (b.right > b.left)
            out.emplace_back(x + b.left, y + b.top, b.right - b.left, b.bottom - b.top);
    return out;
}

cv::Rect InkBox(const cv::Mat& card, const cv::Rect& within)
{
    cv::Mat grey, mask;
    cv::cvtColor(card(within), grey, cv::COLOR_BGR2GRAY);
    cv::threshold(grey, mask, 128, 255, cv::THRESH_BINARY_INV);
    const cv::Rect r = cv::boundingRect(mask);
    return r + within.tl();
}

cv::Point Centre(const cv::Rect& r)
{
    return cv::Point(r.x + r.width / 2, r.y + r.height / 2);
}

// A 1000 x 630 card times the scale: emblem ring top left, bar code strip below it, chip right of the bar code,
// title right of the emblem, name right of the chip's top, the number at the bottom right.
Card DrawCard(double s, bool emblem, bool high = false)
{
    auto S = [s](double v) { return static_cast<int>(std::lround(v * s)); };
    Card card;
    card.bgr = cv::Mat(S(630), S(1000), CV_8UC3, cv::Scalar(240, 240, 240));
    cv::Mat& m = card.bgr;
    for (cv::Point& p : card.landmarks)
        p = cv::Point(-1, -1);

    // A high card has its emblem and title cut by the top edge.
    const int emblemY = high ? S(38) : S(78), titleTop = high ? S(6) : S(40);
    if (emblem) {
        cv::circle(m, cv::Point(S(80), emblemY), S(47), cv::Scalar(70, 60, 50), S(6), cv::LINE_AA);
        card.landmarks[0] = cv::Point(S(80), emblemY);
    }
    // Bars of 3 to 7 pixels with gaps of 2 to 4, across x 40 .. 95.
    std::mt19937 rng(7);
    int y = S(180), firstTop = y, lastBottom = y;
    while (y < S(560)) {
        const int h = S(3 + double(rng() % 5)), gap = std::max(2, S(2 + double(rng() % 3)));
        if (y + h > S(560))
            break;
        cv::rectangle(m, cv::Rect(S(40), y, S(95) - S(40), h), cv::Scalar(20, 20, 20), cv::FILLED);
        lastBottom = y + h;
        y += h + gap;
    }
    card.landmarks[1] = cv::Point((S(40) + S(95)) / 2, (firstTop + lastBottom) / 2);
    // The chip: a gold square with a dark outline and contact lines.
    const cv::Rect chip(S(110), S(200), S(150), S(150));
    cv::rectangle(m, chip, cv::Scalar(90, 170, 215), cv::FILLED);
    cv::rectangle(m, chip, cv::Scalar(40, 60, 80), std::max(2, S(3)));
    for (int i = 1; i < 3; ++i) {
        cv::line(m, cv::Point(chip.x, chip.y + i * chip.height / 3),
                 cv::Point(chip.x + chip.width - 1, chip.y + i * chip.height / 3), cv::Scalar(40, 60, 80), 2);
        cv::line(m, cv::Point(chip.x + i * chip.width / 3, chip.y),
                 cv::Point(chip.x + i * chip.width / 3, chip.y + chip.height - 1), cv::Scalar(40, 60, 80), 2);
    }
    card.landmarks[2] = Centre(chip);

    dictgen::GlyphRenderer thai(dictgen::FindFont("Garuda.ttf"));
    dictgen::GlyphRenderer sans(dictgen::FindFont("DejaVuSans.ttf"));
    EXPECT_TRUE(thai.ok()) << "Garuda.ttf of fonts-thai-tlwg";
    EXPECT_TRUE(sans.ok());
    if (!thai.ok() || !sans.ok())
        return card;
    DrawLine(m, thai, U"ชาวสยาม นครหลวง", S(30), S(190), titleTop);
    card.landmarks[3] = Centre(InkBox(m, cv::Rect(S(180), titleTop - 4, S(700), S(40))));
    auto name = DrawLine(m, thai, U"นาย สมชาย ใจดี", S(26), S(305), S(202));
    if (!name.empty())
        card.landmarks[4] = InkBox(m, name.front()).tl();
    DrawLine(m, sans, U"1 2345 67890 12 3", S(22), S(750), S(586));
    card.landmarks[5] = InkBox(m, cv::Rect(S(740), S(576), S(230), S(48))).tl();
    return card;
}

// Every landmark within 3 pixels at three scales, with and without the emblem. Without it the bar code and the title
// come from their fixed regions. On the high card the title region starts above the picture: it is searched where
// it lies on the card and its box keeps its place.
TEST(ThaiFeature, LandmarksOfADrawnCard)
{
    const char* names[6] = {"circle", "bar code", "chip", "title", "name", "digits"};
    struct Case
    {
        double scale;
        bool emblem, high;
    } const cases[] = {{0.8, true, false}, {0.8, false, false}, {1.0, true, false}, {1.0, false, false},
                       {1.3, true, false}, {1.3, false, false}, {1.0, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << (c.emblem ? " with" : " without") << " emblem"
                                        << (c.high ? ", high" : ""));
        Card card = DrawCard(c.scale, c.emblem, c.high);
        CRawImage image = matimage::FromMat(card.bgr);
        int xs[6], ys[6];
        CThaiFeature feature;
        ASSERT_EQ(0, feature.extractFeature(image, xs, ys));
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(names[i]);
            if (card.landmarks[i].x < 0) {
                EXPECT_EQ(-1, xs[i]);
                EXPECT_EQ(-1, ys[i]);
                continue;
            }
            EXPECT_NEAR(card.landmarks[i].x, xs[i], 3);
            EXPECT_NEAR(card.landmarks[i].y, ys[i], 3);
        }
    }
}

TEST(ThaiFeature, PictureWithoutPixelsTouchesNothing)
{
    CRawImage empty;
    int xs[6] = {5, 5, 5, 5, 5, 5}, ys[6] = {6, 6, 6, 6, 6, 6};
    CThaiFeature feature;
    EXPECT_EQ(1, feature.extractFeature(empty, xs, ys));
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(5, xs[i]);
        EXPECT_EQ(6, ys[i]);
    }
}

// A 1-bit 1000 x 630 picture with black rectangles (a 1-bit picture is searched as it is, without binarising).
CRawImage Rectangles(const std::vector<cv::Rect>& rects, int width = 1000, int height = 630)
{
    cv::Mat mask = cv::Mat::zeros(height, width, CV_8UC1);
    for (const cv::Rect& r : rects)
        cv::rectangle(mask, r, cv::Scalar(255), cv::FILLED);
    return matimage::BinaryFromMat(mask);
}

// The chip's ratio is rounded to single precision before the double-precision tests, and both width limits are
// excluded. The chip stands alone in its fixed region (no bar code).
TEST(ThaiFeature, ChipLimits)
{
    struct Case
    {
        int width, height;
        bool found;
    } const cases[] = {
        {140, 119, true},  // 17 / 20: the rounded ratio lies just above 0.85
        {150, 165, false}, // 11 / 10: the rounded ratio lies just above 1.1
        {150, 150, true},  {120, 120, false}, {121, 121, true},
        {180, 180, false}, {179, 179, true},  {150, 127, false}, // 0.8467
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        CRawImage image = Rectangles({cv::Rect(70, 190, c.width, c.height)});
        CThaiFeature feature;
        EXPECT_EQ(c.found ? 1 : 0, feature.calcuChipPos(image));
        if (c.found) {
            const tagRECT r = feature.landmark(CThaiFeature::kChip).rect;
            EXPECT_EQ(70, r.left);
            EXPECT_EQ(190, r.top);
            EXPECT_EQ(70 + c.width, r.right);
            EXPECT_EQ(190 + c.height, r.bottom);
        }
    }
}

// Title edges: a wide block of 40 rows (the band, rows 40 to 80) and a narrow mark beside it that reaches out of the
// band by the given rows. Exactly 3 / 10 counts as above 0.3, exactly 6 / 5 as above 1.2, exactly 1 / 4 passes.
// The left mark comes before the block in the component order and the right one after it.
TEST(ThaiFeature, TitleRatioLimits)
{
    struct Case
    {
        const char* name;
        bool markLeft;
        int above, below; // rows the mark reaches over the band's top and under its bottom (negative: inside)
        bool markIsEdge;
    } const cases[] = {
        {"left, 3/10 above", true, 12, 0, false},  {"left, 1/4 above", true, 10, 0, true},
        {"left, 3/10 below", true, 0, 12, false},  {"right, 1/4 below", false, -3, 10, true},
        {"right, 6/5 tall", false, -2, 10, false}, {"right, over 1/4 below", false, -4, 11, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const cv::Rect block(400, 40, 300, 40);
        const cv::Rect mark(c.markLeft ? 300 : 800, 40 - c.above, 4, 40 + c.above + c.below);
        CRawImage image = Rectangles({block, mark});
        CThaiFeature feature;
        ASSERT_EQ(1, feature.calcuTitlePos(image));
        const tagRECT r = feature.landmark(CThaiFeature::kTitle).rect;
        EXPECT_EQ(40, r.top);
        EXPECT_EQ(80, r.bottom);
        if (c.markLeft) {
            EXPECT_EQ(c.markIsEdge ? 300 : 400, r.left);
            EXPECT_EQ(700, r.right);
        } else {
            EXPECT_EQ(400, r.left);
            EXPECT_EQ(c.markIsEdge ? 804 : 700, r.right);
        }
    }
}

// Bar code in its fixed region (columns 15 to 166): column 0 of the region is never examined, so a strip that
// starts at the region's edge has no left bound; one column further in it is found.
TEST(ThaiFeature, BarcodeBandStopsAtColumnOne)
{
    for (int left : {15, 16}) {
        SCOPED_TRACE(left);
        CRawImage image = Rectangles({cv::Rect(left, 200, 40, 300)});
        CThaiFeature feature;
        EXPECT_EQ(left == 16 ? 1 : 0, feature.calcuBarcodePos(image));
        if (left == 16) {
            const tagRECT r = feature.landmark(CThaiFeature::kBarcode).rect;
            EXPECT_EQ(16, r.left);
            EXPECT_EQ(56, r.right);
            EXPECT_EQ(200, r.top);
            EXPECT_EQ(500, r.bottom);
        }
    }
    // No component at all: no profile above 0 gives no bar code, title or digits.
    CRawImage blank = Rectangles({});
    CThaiFeature feature;
    EXPECT_EQ(0, feature.calcuBarcodePos(blank));
    EXPECT_EQ(0, feature.calcuTitlePos(blank));
    EXPECT_EQ(0, feature.calcuDigtalPos(blank));
}

// Name marks of 6 rows or fewer are passed over; the leftmost taller one is the name.
TEST(ThaiFeature, NameSkipsShortMarks)
{
    CRawImage image = Rectangles({cv::Rect(280, 200, 10, 6), cv::Rect(300, 195, 12, 7), cv::Rect(320, 190, 12, 20)});
    CThaiFeature feature;
    ASSERT_EQ(1, feature.calcuNamePos(image));
    const tagRECT r = feature.landmark(CThaiFeature::kName).rect;
    EXPECT_EQ(300, r.left);
    EXPECT_EQ(195, r.top);
}

// The triangular profile: a rectangle weighs its width at its middle row and nothing at its first.
TEST(ThaiFeature, TriangularProfile)
{
    CThaiFeature feature;
    const tagRECT rects[2] = {{0, 0, 10, 4}, {2, 1, 4, 3}};
    std::vector<float> rows(5, 0.0f), columns(10, 0.0f), other(5, 0.0f);
    feature.getProj(rects, 2, 0, rows);
    feature.getProj(rects, 2, 1, columns);
    feature.getProj(rects, 2, 2, other);
    const float wantRows[5] = {0.0f, 5.0f + 0.0f, 10.0f + 2.0f, 5.0f + 0.0f, 0.0f};
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(wantRows[i], rows[static_cast<size_t>(i)]) << "row " << i;
    EXPECT_FLOAT_EQ(0.0f, columns[0]);
    EXPECT_FLOAT_EQ(4.0f * 0.6f + 2.0f, columns[3]); // 4 rows at 4 of 5 columns from the middle, 2 at the middle
    for (float v : other)
        EXPECT_EQ(0.0f, v);
}

// Brute force over one grid per radius, as the transform is defined: the reference for the one-grid search.
int HoughReference(const cv::Mat& edges, int rA, int rB, int steps, cv::Point& centre, int& radius, int& votes)
{
    const int lo = std::min(rA, rB), hi = std::max(rA, rB);
    std::vector<std::vector<int>> grids(static_cast<size_t>(std::max(hi - lo, 0)),
                                        std::vector<int>(static_cast<size_t>(edges.total()), 0));
    for (int r = lo; r < hi; ++r)
        for (int y = 0; y < edges.rows; ++y)
            for (int x = 0; x < edges.cols; ++x)
                if (edges.at<uchar>(y, x) == 0)
                    for (int i = 0; i <= steps; ++i) {
                        const double t = i * 6.2831852 / steps;
                        const int cx = static_cast<int>(x + r * std::cos(t)),
                                  cy = static_cast<int>(y + r * std::sin(t));
                        if (cx >= 0 && cx < edges.cols && cy >= 0 && cy < edges.rows)
                            ++grids[static_cast<size_t>(r - lo)][static_cast<size_t>(cy) * edges.cols + cx];
                    }
    int best = 0;
    for (int r = lo; r < hi; ++r)
        for (int y = 0; y < edges.rows; ++y)
            for (int x = 0; x < edges.cols; ++x) {
                const int v = grids[static_cast<size_t>(r - lo)][static_cast<size_t>(y) * edges.cols + x];
                if (v > best) {
                    best = v;
                    centre = cv::Point(x, y);
                    radius = r;
                }
            }
    votes = best;
    return best > 0 ? 1 : 0;
}

std::vector<unsigned char*> RowsOf(cv::Mat& m)
{
    std::vector<unsigned char*> rows;
    for (int y = 0; y < m.rows; ++y)
        rows.push_back(m.ptr(y));
    return rows;
}

TEST(HoughCircle, StrongestCircle)
{
    // A drawn circle of radius 20 is found at its centre.
    cv::Mat ring(80, 90, CV_8UC1, cv::Scalar(255));
    cv::circle(ring, cv::Point(47, 38), 20, cv::Scalar(0), 1);
    auto rows = RowsOf(ring);
    CHoughCircle hough;
    tagPOINT centre;
    int radius = 0, votes = 0;
    ASSERT_EQ(1, hough.detect(rows.data(), 90, 80, 30, 12, 360, centre, radius, votes));
    EXPECT_NEAR(47, centre.x, 1);
    EXPECT_NEAR(38, centre.y, 1);
    EXPECT_NEAR(20, radius, 1);
    EXPECT_GT(votes, 100);

    // Random edge points, full of ties: the same answer as one grid per radius.
    for (unsigned seed : {1u, 2u, 3u}) {
        cv::setRNGSeed(static_cast<int>(seed));
        cv::Mat noise(40, 50, CV_8UC1);
        cv::randu(noise, 0, 256);
        cv::threshold(noise, noise, 20, 255, cv::THRESH_BINARY);
        auto nrows = RowsOf(noise);
        cv::Point want;
        int wantR = 0, wantVotes = 0;
        ASSERT_EQ(HoughReference(noise, 15, 5, 90, want, wantR, wantVotes), 1);
        ASSERT_EQ(1, hough.detect(nrows.data(), 50, 40, 15, 5, 90, centre, radius, votes));
        EXPECT_EQ(want.x, centre.x);
        EXPECT_EQ(want.y, centre.y);
        EXPECT_EQ(wantR, radius);
        EXPECT_EQ(wantVotes, votes);
    }
}

TEST(HoughCircle, NoCircleLeavesOutputs)
{
    cv::Mat blank(30, 30, CV_8UC1, cv::Scalar(255)), dot = blank.clone();
    dot.at<uchar>(15, 15) = 0;
    auto blankRows = RowsOf(blank), dotRows = RowsOf(dot);
    struct Case
    {
        const char* name;
        unsigned char** rows;
        int radiusA, radiusB, steps;
    } const cases[] = {
        {"no edge pixel", blankRows.data(), 3, 8, 36},
        {"negative first radius", dotRows.data(), -1, 8, 36},
        {"negative second radius", dotRows.data(), 3, -1, 36},
        {"no steps", dotRows.data(), 3, 8, 0},
        {"no rows", nullptr, 3, 8, 36},
        {"equal radii", dotRows.data(), 5, 5, 36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tagPOINT centre{-7, -7};
        int radius = -7, votes = -7;
        CHoughCircle hough;
        EXPECT_EQ(0, hough.detect(c.rows, 30, 30, c.radiusA, c.radiusB, c.steps, centre, radius, votes));
        EXPECT_EQ(-7, centre.x);
        EXPECT_EQ(-7, radius);
        EXPECT_EQ(-7, votes);
    }
}

} // namespace
