// The Taiwan ID-card and health-card crops: the title-line placement and its tests, the health card's padding
// without lines, and whole drawn cards.
#include "AutoCropFixtures.h"
#include "MatImage.h"
#include "cardcrop/AutoCrop.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <vector>

namespace {

using namespace croptest;

TextLineInfo At(tagRECT r)
{
    TextLineInfo line;
    line.rect = r;
    return line;
}

TEST(AutoCropTaiwanSteps, TextBelowTheTitle)
{
    CAutoCrop crop;
    const std::vector<TextLineInfo> lines = {At({0, 100, 50, 120}), At({0, 300, 50, 320})};
    struct Case
    {
        int y, expect;
    } cases[] = {{300, 1}, {301, 0}, {100, 1}, {0, 0}, {-5, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(crop.FindTaiWanTextLine_x(lines, c.y), c.expect) << c.y;
    EXPECT_EQ(crop.FindTaiWanTextLine_x({}, 10), 0);
}

// The title and the card around it: a title width before its centre, 1.6 widths plus 10 after, one height less 10
// above its top, six heights below its bottom, each inside the full rectangle.
TEST(AutoCropTaiwanSteps, PlacementFromTheTitle)
{
    CAutoCrop crop;
    const TextLineInfo title = At({300, 200, 500, 240}); // 200 x 40, centre 400
    const TextLineInfo below = At({300, 380, 450, 410}); // starts at 380 = 240 + 3.5 * 40
    const TextLineInfo near = At({300, 379, 450, 409});
    struct Case
    {
        std::vector<TextLineInfo> lines;
        tagRECT full;
        int result;
        tagRECT expect;
    } cases[] = {
        {{title, below}, {0, 0, 1400, 1000}, 1, {200, 170, 730, 480}},
        {{title, below}, {250, 180, 700, 400}, 1, {250, 180, 700, 400}}, // clipped to the full rectangle
        {{title, near}, {0, 0, 1400, 1000}, 0, {0, 0, 1400, 1000}},      // no text far enough below
        {{}, {0, 0, 1400, 1000}, 0, {0, 0, 1400, 1000}},
        {{title, below}, {10, 0, 10, 1000}, 0, {10, 0, 10, 1000}}, // improper rectangle
        // A taller line lying over the widest one is the title.
        {{title, At({320, 150, 480, 200}), At({300, 400, 450, 420})}, {0, 0, 1400, 1000}, 1, {240, 110, 666, 500}},
        // A narrower, lower one does not.
        {{title, At({320, 150, 480, 180}), below}, {0, 0, 1400, 1000}, 1, {200, 170, 730, 480}},
    };
    for (const Case& c : cases) {
        tagRECT rect = c.full;
        EXPECT_EQ(crop.FindRegion(c.lines, rect, 1), c.result) << c.lines.size();
        EXPECT_EQ(rect.left, c.expect.left);
        EXPECT_EQ(rect.top, c.expect.top);
        EXPECT_EQ(rect.right, c.expect.right);
        EXPECT_EQ(rect.bottom, c.expect.bottom);
    }
    tagRECT rect{0, 0, 1400, 1000};
    EXPECT_EQ(crop.FindRegion({title, below}, rect, 0), 0);
    EXPECT_EQ(crop.FindRegion({title, below}, rect, 2), 0);
}

// Without frame lines or a number line the health card is its text region grown by w / 16 and h / 8.
TEST(AutoCropTaiwanSteps, HealthCardPaddingWithoutLines)
{
    CAutoCrop crop;
    crop.m_nCardType = 2;
    crop.m_nImgWidth = 1400;
    crop.m_nImgHeight = 1000;
    CRawImage binary = Blank(1400, 1000);
    std::vector<tagRECT> rects;
    tagRECT region{400, 300, 800, 540};
    std::vector<LIINE_INFO> h, v;
    crop.AccurateCrop(binary, rects, region, h, v, true, true, 0, 1);
    ASSERT_EQ(crop.m_vecRegion.size(), 1u);
    EXPECT_EQ(crop.m_vecRegion[0].left, 375);
    EXPECT_EQ(crop.m_vecRegion[0].top, 270);
    EXPECT_EQ(crop.m_vecRegion[0].right, 825);
    EXPECT_EQ(crop.m_vecRegion[0].bottom, 570);
}

// A drawn card in a ruled frame with a title line of 5 blocks and text lines across the card: with a title 187 wide
// the placement has ratio 1.6 and replaces the frame's region; 211 wide gives 1.8 and the frame's region stays.
void DrawCard(cv::Mat& grey, int blockW, int gap)
{
    cv::rectangle(grey, cv::Rect(300, 200, 500, 300), cv::Scalar(120), 2);
    DrawBlocks(grey, 330, 230, 5, blockW, 40, gap);
    for (int r = 0; r < 3; ++r)
        DrawBlocks(grey, r % 2 == 0 ? 330 : 500, 390 + 40 * r, 4, 26, 28, 8);
}

TEST(AutoCropTaiwan, TitlePlacementOrFrame)
{
    FixedLines lines;
    lines.h = {HLine(300, 800, 200), HLine(300, 800, 500)};
    lines.v = {VLine(300, 200, 500), VLine(800, 200, 500)};
    struct Case
    {
        int blockW, gap;
        cv::Rect expect;
    } cases[] = {
        {31, 8, cv::Rect(236, 200, 496, 310)}, // 187 wide: placed from the title
        {35, 9, cv::Rect(300, 200, 500, 300)}, // 211 wide: the frame's region
    };
    for (const Case& c : cases) {
        cv::Mat grey(800, 1100, CV_8UC1, cv::Scalar(255));
        DrawCard(grey, c.blockW, c.gap);
        CRawImage image = matimage::FromMat(grey);
        CAutoCrop crop;
        crop.SetLineSource(&lines);
        EXPECT_EQ(crop.AutoCrop(image, 1), 1);
        ASSERT_EQ(crop.m_vecRegion.size(), 1u);
        const tagRECT& g = crop.m_vecRegion[0];
        EXPECT_GT(IoU(g, c.expect), 0.97)
            << c.blockW << ": " << g.left << " " << g.top << " " << g.right << " " << g.bottom;
        EXPECT_EQ(crop.m_vecDirect[0], 0);
    }
}

// No text and no lines: both types still give one region, the padded text region of the whole image.
TEST(AutoCropTaiwan, BlankPhotos)
{
    cv::Mat grey(600, 1000, CV_8UC1, cv::Scalar(255));
    CRawImage image = matimage::FromMat(grey);
    for (int type : {1, 2}) {
        CAutoCrop crop;
        EXPECT_EQ(crop.AutoCrop(image, type), 1);
        ASSERT_EQ(crop.m_vecRegion.size(), 1u) << type;
        EXPECT_EQ(crop.m_vecDirect.size(), 1u);
        EXPECT_GT(IoU(crop.m_vecRegion[0], cv::Rect(0, 0, 1000, 600)), 0.9);
    }
}

} // namespace
