#include "image/EraseBlackBorder.h"
#include "image/EraseRect.h"
#include "image/FillBin2BlockColor.h"
#include "image/RectAdjuster.h"

#include "MatImage.h"
#include "TestData.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <string>
#include <vector>

namespace {

using matimage::BinaryFromMat;
using matimage::BinaryFromText;
using matimage::FromMat;
using matimage::IsBlack;
using matimage::ToMat;

TEST(EraseRect, InsideIncludesTheEdgesOutsideKeepsTheHalfOpenRectangle)
{
    const cv::Mat grey(5, 6, CV_8UC1, cv::Scalar(100));
    struct Case
    {
        const char* name;
        tagRECT rect;
        int side;
        cv::Rect changedOrKept; // painted white (inside) or kept (outside)
    } cases[] = {
        {"inside", {1, 1, 3, 2}, 1, cv::Rect(1, 1, 3, 2)},
        {"inside clamped", {-4, 3, 40, 40}, 1, cv::Rect(0, 3, 6, 2)},
        {"inside inverted right", {4, 1, 2, 1}, 1, cv::Rect(4, 1, 1, 1)},
        {"outside", {1, 1, 3, 2}, 0, cv::Rect(1, 1, 2, 1)},
        // The right and bottom are clamped to the last column and row, so these are whitened too.
        {"outside whole image", {0, 0, 6, 5}, 0, cv::Rect(0, 0, 5, 4)},
    };
    for (const Case& c : cases) {
        CRawImage image = FromMat(grey);
        CRawImage out;
        EXPECT_EQ(image.EraseRect(&out, c.rect, 0, c.side), 1) << c.name;
        cv::Mat expected = c.side ? grey.clone() : cv::Mat(grey.size(), CV_8UC1, cv::Scalar(255));
        expected(c.changedOrKept) = c.side ? cv::Scalar(255) : cv::Scalar(100);
        EXPECT_EQ(cv::countNonZero(ToMat(out) != expected), 0) << c.name << "\n" << ToMat(out);
        EXPECT_EQ(cv::countNonZero(ToMat(image) != grey), 0) << c.name << ": the source stays as it was";

        EXPECT_EQ(image.EraseRect(nullptr, c.rect, 0, c.side), 1);
        EXPECT_EQ(cv::countNonZero(ToMat(image) != expected), 0) << c.name << " in place";
    }

    // A rectangle right of or below the image paints nothing.
    CRawImage image = FromMat(grey);
    CEraseRect op(&image);
    op.SetRect(tagRECT{6, 0, 9, 3});
    EXPECT_EQ(op.EraseInner(), 0);
    op.SetRect(tagRECT{0, 5, 3, 9});
    EXPECT_EQ(op.EraseInner(), 0);
    EXPECT_EQ(cv::countNonZero(ToMat(image) != grey), 0);
}

TEST(EraseRect, ColourIsAnAmountOfInk)
{
    CRawImage colour = FromMat(cv::Mat(3, 3, CV_8UC3, cv::Scalar(255, 255, 255)));
    colour.EraseRect(nullptr, tagRECT{0, 0, 0, 0}, 0x0000FF, 1);
    EXPECT_EQ(ToMat(colour).at<cv::Vec3b>(0, 0), (cv::Vec3b{255, 255, 0})) << "red ink leaves blue and green";
    colour.EraseRect(nullptr, tagRECT{1, 1, 1, 1}, 0x204060, 1);
    EXPECT_EQ(ToMat(colour).at<cv::Vec3b>(1, 1), (cv::Vec3b{255 - 0x20, 255 - 0x40, 255 - 0x60}));

    CRawImage grey = FromMat(cv::Mat(2, 2, CV_8UC1, cv::Scalar(0)));
    grey.EraseRect(nullptr, tagRECT{0, 0, 1, 0}, 0x1234C8, 1);
    EXPECT_EQ(grey.Row(0)[0], 255 - 0xC8);
    EXPECT_EQ(grey.Row(0)[1], 255 - 0xC8);

    CRawImage binary = BinaryFromText({"....", "####"});
    binary.EraseRect(nullptr, tagRECT{0, 0, 1, 0}, 1, 1);
    binary.EraseRect(nullptr, tagRECT{2, 1, 3, 1}, 0x10, 1);
    EXPECT_EQ(ToMat(binary).at<unsigned char>(0, 0), 255);
    EXPECT_EQ(ToMat(binary).at<unsigned char>(0, 1), 255);
    EXPECT_EQ(ToMat(binary).at<unsigned char>(0, 2), 0);
    EXPECT_EQ(ToMat(binary).at<unsigned char>(1, 1), 255);
    EXPECT_EQ(ToMat(binary).at<unsigned char>(1, 2), 0);
    EXPECT_EQ(ToMat(binary).at<unsigned char>(1, 3), 0);

    // Keeping the outside of a 1-bit image.
    CRawImage kept = BinaryFromText({"####", "####", "####"});
    kept.m_nResolutionX = 200;
    CRawImage out;
    kept.EraseRect(&out, tagRECT{1, 0, 3, 2}, 0, 0);
    EXPECT_EQ(cv::countNonZero(ToMat(out)), 4);
    EXPECT_TRUE(IsBlack(out, 1, 0) && IsBlack(out, 2, 1));
    EXPECT_EQ(out.m_nResolutionX, 300);
}

TEST(FillBin2BlockColor, FillsInsideTheRingAndLeaksThroughDiagonalGaps)
{
    const std::vector<std::string> ring = {
        "........", //
        ".#####..", //
        ".#...#..", //
        ".#...#..", //
        ".####...", // a diagonal gap at the bottom right corner
        "........",
    };
    struct Case
    {
        int eight;
        int filledWhite; // white pixels turned black
    } cases[] = {{0, 6}, {1, 48 - 13}};
    for (const Case& c : cases) {
        CRawImage image = BinaryFromText(ring);
        EXPECT_EQ(image.FillBin2BlockColor(tagPOINT{3, 2}, 1, c.eight), 1);
        int black = 0;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                black += IsBlack(image, x, y);
        EXPECT_EQ(black, 13 + c.filledWhite) << "eight " << c.eight;
        EXPECT_TRUE(IsBlack(image, 2, 3));
        EXPECT_EQ(IsBlack(image, 0, 0), c.eight != 0);
    }

    CRawImage image = BinaryFromText(ring);
    CFillBin2BlockColor fill(&image);
    EXPECT_EQ(fill.FillBin2BlockColor(tagPOINT{1, 1}, 1, 0), 0) << "already black";
    EXPECT_EQ(fill.FillBin2BlockColor(tagPOINT{8, 1}, 1, 0), 0) << "outside";
    EXPECT_EQ(fill.FillBin2BlockColor(tagPOINT{1, 1}, 0, 0), 1);
    for (int x = 1; x <= 5; ++x)
        EXPECT_FALSE(IsBlack(image, x, 1));
    int colour = -1;
    EXPECT_EQ(fill.GetBincolor(-3, 99, &colour), 1);
    EXPECT_EQ(colour, 0);
    EXPECT_EQ(fill.Setpointcolor(5, 0, 1), 1);
    EXPECT_EQ(fill.GetBincolor(0, 5, &colour), 1);
    EXPECT_EQ(colour, 1);

    CRawImage grey;
    grey.Init(4, 4, 8, 300);
    CFillBin2BlockColor greyFill(&grey);
    EXPECT_EQ(greyFill.FillBin2BlockColor(tagPOINT{1, 1}, 1, 0), 0);
}

TEST(RectAdjust, ShrinksToTheInkWithAMargin)
{
    cv::Mat mask(100, 200, CV_8UC1, cv::Scalar(0));
    mask(cv::Rect(50, 30, 70, 30)) = 255;
    CRawImage binary = BinaryFromMat(mask);
    tagRECT rect{10, 10, 190, 90};
    EXPECT_EQ(binary.AdjustRect(rect), 1);
    // Ink in rows 30 .. 59 and columns 50 .. 119; the bottom and right stop at the last inked row and column.
    EXPECT_EQ((std::vector<int>{rect.left, rect.top, rect.right, rect.bottom}), (std::vector<int>{46, 26, 123, 63}));

    // Near the image's edges the margin is cut: top and left at 0, bottom and right at the last row and column.
    cv::Mat edge(40, 60, CV_8UC1, cv::Scalar(0));
    edge(cv::Rect(2, 1, 56, 38)) = 255;
    CRawImage edgeImage = BinaryFromMat(edge);
    tagRECT whole{0, 0, 60, 40};
    EXPECT_EQ(edgeImage.AdjustRect(whole), 1);
    EXPECT_EQ((std::vector<int>{whole.left, whole.top, whole.right, whole.bottom}), (std::vector<int>{0, 0, 59, 39}));

    // A 3 x 3 dot leaves less than 20 pixels of area; a blank rectangle has no ink at all.
    cv::Mat dot(50, 50, CV_8UC1, cv::Scalar(0));
    dot(cv::Rect(20, 20, 3, 3)) = 255;
    CRawImage dotImage = BinaryFromMat(dot);
    tagRECT around{5, 5, 45, 45};
    EXPECT_EQ(dotImage.AdjustRect(around), 1);
    EXPECT_EQ((std::vector<int>{around.left, around.top, around.right, around.bottom}), (std::vector<int>{0, 0, 0, 0}));
    tagRECT empty{30, 30, 45, 45};
    EXPECT_EQ(dotImage.AdjustRect(empty), 1);
    EXPECT_EQ((std::vector<int>{empty.left, empty.top, empty.right, empty.bottom}), (std::vector<int>{0, 0, 0, 0}));

    // A grey crop is binarised first.
    cv::Mat grey(100, 200, CV_8UC1, cv::Scalar(235));
    cv::putText(grey, "TEXT", {60, 60}, cv::FONT_HERSHEY_SIMPLEX, 1.0, cv::Scalar(20), 3);
    CRawImage greyImage = FromMat(grey);
    tagRECT text{10, 10, 190, 90};
    EXPECT_EQ(greyImage.AdjustRect(text), 1);
    EXPECT_GE(text.left, 50);
    EXPECT_LE(text.left, 62);
    EXPECT_GE(text.top, 30);
    EXPECT_LE(text.top, 42);
    EXPECT_GE(text.right, 130);
    EXPECT_LE(text.bottom, 72);
    EXPECT_EQ(greyImage.m_nBitCount, 8);

    CRawImage none;
    tagRECT r{0, 0, 10, 10};
    EXPECT_EQ(none.AdjustRect(r), 0);
}

int BlackIn(const CRawImage& image, cv::Rect area)
{
    return cv::countNonZero(ToMat(image)(area));
}

TEST(EraseBlackBorder, EraseClearsBeyondTheLineAndStaysInsideTheImage)
{
    const int W = 40, H = 30;
    auto black = [&] {
        cv::Mat m(H, W, CV_8UC1, cv::Scalar(255));
        return BinaryFromMat(m);
    };
    struct Case
    {
        const char* name;
        int side, first, second;
        std::vector<std::pair<int, int>> white, kept; // (x, y)
    } cases[] = {
        {"top sloping down", CEraseBlackBorder::kTop, 5, 15, {{0, 4}, {39, 14}, {20, 9}}, {{10, 14}, {0, 6}}},
        {"top sloping up", CEraseBlackBorder::kTop, 15, 5, {{0, 14}, {39, 4}}, {{39, 10}}},
        {"top below the image", CEraseBlackBorder::kTop, 100, 140, {{0, 29}, {39, 29}}, {}},
        {"top level", CEraseBlackBorder::kTop, 5, 5, {{0, 4}, {39, 4}}, {{0, 5}, {39, 5}}},
        {"bottom", CEraseBlackBorder::kBottom, 20, 25, {{0, 29}, {5, 21}}, {{0, 19}, {39, 22}}},
        {"bottom above the image", CEraseBlackBorder::kBottom, -50, -40, {{0, 0}, {39, 29}}, {}},
        {"right", CEraseBlackBorder::kRight, 30, 30, {{30, 0}, {39, 29}}, {{29, 0}, {29, 29}}},
        {"left", CEraseBlackBorder::kLeft, 5, 10, {{4, 0}, {9, 29}}, {{5, 0}, {10, 29}}},
    };
    for (const Case& c : cases) {
        CRawImage image = black();
        CEraseBlackBorder eraser(&image);
        EXPECT_EQ(eraser.Erase(c.side, c.first, c.second), 1) << c.name;
        for (auto [x, y] : c.white)
            EXPECT_FALSE(IsBlack(image, x, y)) << c.name << " at " << x << "," << y;
        for (auto [x, y] : c.kept)
            EXPECT_TRUE(IsBlack(image, x, y)) << c.name << " at " << x << "," << y;
    }
}

// A 1000 x 2800 page with a black border on every side, each edge slightly slanted, and a block of text-like
// strokes in the middle. The side fits vote from every eighth row, so the page is tall enough for their vote limit.
cv::Mat BorderedPage()
{
    cv::Mat page(2800, 1000, CV_8UC1, cv::Scalar(0));
    std::vector<cv::Point> top = {{0, 0}, {999, 0}, {999, 70}, {0, 60}};
    std::vector<cv::Point> bottom = {{0, 2799}, {999, 2799}, {999, 2730}, {0, 2745}};
    std::vector<cv::Point> left = {{0, 0}, {50, 0}, {40, 2799}, {0, 2799}};
    std::vector<cv::Point> right = {{999, 0}, {955, 0}, {965, 2799}, {999, 2799}};
    for (const auto& poly : {top, bottom, left, right})
        cv::fillConvexPoly(page, poly, cv::Scalar(255));
    for (int y = 1100; y < 1700; y += 40)
        for (int x = 330; x < 670; x += 30)
            cv::rectangle(page, cv::Rect(x, y, 18, 24), cv::Scalar(255), 3);
    return page;
}

TEST(EraseBlackBorder, EdgeFitsRemoveEachBorder)
{
    const cv::Mat page = BorderedPage();
    struct Case
    {
        int side;
        cv::Rect border; // must be white afterwards
    } cases[] = {
        {CEraseBlackBorder::kTop, cv::Rect(100, 0, 800, 60)},
        {CEraseBlackBorder::kBottom, cv::Rect(100, 2746, 800, 54)},
        {CEraseBlackBorder::kLeft, cv::Rect(0, 200, 40, 2400)},
        {CEraseBlackBorder::kRight, cv::Rect(966, 200, 34, 2400)},
    };
    const int text = cv::countNonZero(page(cv::Rect(300, 1080, 400, 640)));
    for (const Case& c : cases) {
        CRawImage image = BinaryFromMat(page);
        CEraseBlackBorder eraser(&image);
        EXPECT_EQ(eraser.EraseHugeBlackEdge(c.side), 1) << c.side;
        EXPECT_EQ(BlackIn(image, c.border), 0) << c.side;
        EXPECT_EQ(BlackIn(image, cv::Rect(300, 1080, 400, 640)), text) << c.side;
    }

    // The fitted lines lie just inside the borders' edges, within one distance bin: 1200 bins over the diagonal for
    // the top, bottom and left, one-pixel bins for the right.
    CRawImage image = BinaryFromMat(page);
    CEraseBlackBorder eraser(&image);
    for (int side = 0; side < 4; ++side)
        eraser.EraseHugeBlackEdge(side);
    EXPECT_NEAR(eraser.m_nTop[0], 70, 6);
    EXPECT_NEAR(eraser.m_nTop[1], 80, 6);
    EXPECT_NEAR(eraser.m_nBottom[0], 2740, 6);
    EXPECT_NEAR(eraser.m_nBottom[1], 2725, 6);
    EXPECT_NEAR(eraser.m_nLeft[0], 60, 6);
    EXPECT_NEAR(eraser.m_nLeft[1], 50, 6);
    EXPECT_NEAR(eraser.m_nRight[0], 950, 4);
    EXPECT_NEAR(eraser.m_nRight[1], 960, 4);

    // A clean page gives no line.
    cv::Mat clean(1400, 1000, CV_8UC1, cv::Scalar(0));
    CRawImage cleanImage = BinaryFromMat(clean);
    CEraseBlackBorder none(&cleanImage);
    for (int side = 0; side < 4; ++side)
        EXPECT_EQ(none.EraseHugeBlackEdge(side), 0);
}

TEST(EraseBlackBorder, WholePassClearsBordersAndKeepsTheText)
{
    const cv::Mat page = BorderedPage();
    CRawImage image = BinaryFromMat(page);
    EXPECT_EQ(image.EraseBlackBorder(nullptr, 0), 1);
    const cv::Rect middle(300, 1080, 400, 640);
    EXPECT_EQ(BlackIn(image, middle), cv::countNonZero(page(middle)));
    cv::Mat rest = ToMat(image);
    rest(middle) = 0;
    EXPECT_EQ(cv::countNonZero(rest), 0);

    // A blank page is left alone, even its specks at the edge; so is a grey image.
    cv::Mat blank(400, 300, CV_8UC1, cv::Scalar(0));
    blank(cv::Rect(2, 2, 3, 3)) = 255;
    CRawImage blankImage = BinaryFromMat(blank);
    EXPECT_EQ(blankImage.EraseBlackBorder(nullptr, 0), 1);
    EXPECT_EQ(cv::countNonZero(ToMat(blankImage)), 9);
    CRawImage grey;
    grey.Init(10, 10, 8, 300);
    CEraseBlackBorder greyEraser(&grey);
    EXPECT_EQ(greyEraser.Process(), 0);
}

// On real photos the border removal only ever clears pixels, in place and into a target.
TEST(EraseBlackBorder, RealPhotosOnlyLoseInk)
{
    for (const char* name : {"pass-gbr.jpg", "id-che.jpg", "card-cmw.png"}) {
        REQUIRE_DOCUMENT(path, name);
        cv::Mat grey = cv::imread(path, cv::IMREAD_GRAYSCALE);
        ASSERT_FALSE(grey.empty()) << name;
        cv::Mat mask;
        cv::threshold(grey, mask, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
        CRawImage image = BinaryFromMat(mask);
        CRawImage framed;
        EXPECT_EQ(image.EraseBlackBorder(&framed, 0), 1) << name;
        EXPECT_EQ(cv::countNonZero(ToMat(framed) & ~mask), 0) << name;
        EXPECT_EQ(image.EraseBlackBorder(nullptr, 0), 1) << name;
        EXPECT_EQ(cv::countNonZero(ToMat(image) & ~mask), 0) << name;
    }
}

TEST(EraseBlackBorder, StripeErasureTakesComponentsNearTheEdges)
{
    cv::Mat page(800, 600, CV_8UC1, cv::Scalar(0));
    page(cv::Rect(100, 5, 30, 8)) = 255;      // within 800 / 40 of the top
    page(cv::Rect(300, 30, 4, 4)) = 255;      // a speck within 800 / 20 of the top
    page(cv::Rect(300, 30 + 30, 8, 8)) = 255; // a large one further down: kept
    page(cv::Rect(200, 400, 50, 50)) = 255;   // the middle: kept
    page(cv::Rect(590, 300, 5, 80)) = 255;    // within 600 / 40 of the right edge
    page(cv::Rect(250, 785, 40, 10)) = 255;   // near the bottom
    CRawImage image = BinaryFromMat(page);
    CEraseBlackBorder eraser(&image);
    EXPECT_EQ(eraser.EraseStripeBlackEdge(), 1);
    cv::Mat expected(800, 600, CV_8UC1, cv::Scalar(0));
    expected(cv::Rect(300, 60, 8, 8)) = 255;
    expected(cv::Rect(200, 400, 50, 50)) = 255;
    EXPECT_EQ(cv::countNonZero(ToMat(image) != expected), 0);

    tagRECT r{10, 100, 20, 110};
    EXPECT_TRUE(eraser.RcCloseToEdge(r, CEraseBlackBorder::kLeft, 21));
    EXPECT_FALSE(eraser.RcCloseToEdge(r, CEraseBlackBorder::kLeft, 20));
    EXPECT_TRUE(eraser.RcCloseToEdge(r, CEraseBlackBorder::kTop, 111));
    EXPECT_FALSE(eraser.RcCloseToEdge(r, CEraseBlackBorder::kTop, 110));
}

TEST(EraseBlackBorder, TargetKeepsTheFirstCleanFrame)
{
    cv::Mat page(300, 400, CV_8UC1, cv::Scalar(0));
    cv::rectangle(page, cv::Rect(0, 0, 400, 300), cv::Scalar(255), 16);
    page(cv::Rect(150, 120, 100, 40)) = 255;
    CRawImage image = BinaryFromMat(page);
    CRawImage out;
    EXPECT_EQ(image.EraseBlackBorder(&out, 0), 1);
    ASSERT_EQ(out.m_nBitCount, 1);
    EXPECT_EQ(BlackIn(out, cv::Rect(150, 120, 100, 40)), 4000);
    // The first clean frame runs 12 pixels in from the sides and 9 from top and bottom; its columns are kept in
    // whole bytes from byte 1, so only a sliver of the border's inner edge can remain.
    cv::Mat outside = ToMat(out);
    outside(cv::Rect(8, 9, 376, 281)) = 0;
    EXPECT_EQ(cv::countNonZero(outside), 0);
    EXPECT_LE(cv::countNonZero(ToMat(out)), 4000 + 2 * 281);
    EXPECT_EQ(cv::countNonZero(ToMat(image) != page), 0) << "the source stays as it was";

    // Without any clean frame the whole page is copied.
    cv::Mat noise(100, 120, CV_8UC1);
    cv::RNG(3).fill(noise, cv::RNG::UNIFORM, 0, 2);
    noise *= 255;
    CRawImage noisy = BinaryFromMat(noise);
    CRawImage copy;
    EXPECT_EQ(noisy.EraseBlackBorder(&copy, 0), 1);
    EXPECT_EQ(cv::countNonZero(ToMat(copy) != noise), 0);
}

} // namespace
