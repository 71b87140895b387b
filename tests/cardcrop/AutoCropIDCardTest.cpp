// The ID-card auto-crop: one card or two, the diagonal and two-card tests, the post-processing of the regions, and
// whole crops of drawn card photos.
#include "AutoCropFixtures.h"
#include "MatImage.h"
#include "cardcrop/AutoCrop.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <vector>

namespace {

using namespace croptest;

struct Crop : CAutoCrop
{
    Crop()
    {
        m_nImgWidth = 1200;
        m_nImgHeight = 900;
    }
    void Add(tagRECT r, int direct)
    {
        m_vecRegion.push_back(r);
        m_vecDirect.push_back(direct);
        m_vecAngle.push_back(0.01f * direct);
    }
};

TEST(AutoCropPost, RegionRules)
{
    const tagRECT card{100, 100, 440, 320};  // 340 x 220: 17 / 11
    const tagRECT other{600, 100, 940, 320}; // same size elsewhere
    const tagRECT narrow{100, 100, 200, 320};
    const tagRECT big{0, 0, 1100, 800};
    struct Case
    {
        std::vector<tagRECT> regions;
        bool first, second;
        std::vector<int> expect; // directions left, front first
    } cases[] = {
        {{card}, false, false, {1}},
        {{narrow}, false, false, {}},
        {{narrow}, true, false, {1}},
        {{card, other}, false, false, {1, 2}},
        {{card, other}, false, true, {2, 1}},                    // front first
        {{card, narrow}, false, false, {1}},                     // the wrong shape goes
        {{card, big}, false, false, {2}},                        // far larger: the larger one
        {{card, big}, true, false, {1}},                         // far larger: the front
        {{card, card}, false, false, {2}},                       // overlapping: element 1 on equal areas
        {{card, tagRECT{100, 100, 100, 320}}, false, true, {2}}, // no area: kept front, no division by zero
    };
    for (const Case& c : cases) {
        Crop crop;
        for (size_t i = 0; i < c.regions.size(); ++i)
            crop.Add(c.regions[i], static_cast<int>(i) + 1);
        crop.PostProcessByRegion(c.first, c.second);
        EXPECT_EQ(crop.m_vecDirect, c.expect) << c.regions.size() << c.first << c.second;
        ASSERT_EQ(crop.m_vecRegion.size(), crop.m_vecAngle.size());
        for (size_t i = 0; i < crop.m_vecDirect.size(); ++i)
            EXPECT_FLOAT_EQ(crop.m_vecAngle[i], 0.01f * crop.m_vecDirect[i]);
    }

    // The number line inside both regions keeps the confirmed front only.
    Crop crop;
    crop.m_vecIDRects = {{300, 300, 500, 330}};
    crop.Add({100, 100, 700, 500}, 1);
    crop.Add({250, 250, 800, 600}, 2);
    crop.PostProcessByRegion(false, true);
    EXPECT_EQ(crop.m_vecDirect, std::vector<int>{2});
}

std::vector<tagRECT> Grid(int x0, int y0, int cols, int rows, int w = 60, int h = 20, int dx = 80, int dy = 40)
{
    std::vector<tagRECT> v;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            v.push_back({x0 + c * dx, y0 + r * dy, x0 + c * dx + w, y0 + r * dy + h});
    return v;
}

TEST(AutoCropSingle, FirstPassShapeRules)
{
    struct Case
    {
        std::vector<tagRECT> rects;
        tagRECT region;
        bool horText;
        bool single;
        bool splitRows;
    } cases[] = {
        {Grid(100, 100, 3, 3), {100, 100, 400, 300}, true, true, true},   // fewer than 10 lines
        {Grid(100, 100, 2, 10), {100, 100, 300, 500}, true, false, true}, // tall: text in both halves
        {Grid(100, 100, 2, 10), {100, 100, 300, 900}, true, true, true},  // tall: text in the top only
        {Grid(50, 100, 14, 1), {50, 100, 1180, 300}, true, false, false}, // wide: side by side
        {Grid(50, 100, 14, 1), {50, 100, 2180, 300}, true, true, true},   // wide: text at the left only
        {Grid(100, 100, 4, 4), {100, 100, 500, 400}, true, true, true},   // card shaped
    };
    for (const Case& c : cases) {
        Crop crop;
        crop.m_nAvgLineWidth = 60;
        crop.m_nAvgLineHeight = 20;
        std::vector<tagRECT> rects = c.rects;
        tagRECT region = c.region;
        bool split = true;
        EXPECT_EQ(crop.IsSingleEx(rects, region, c.horText, split), c.single)
            << c.region.right << "," << c.region.bottom;
        EXPECT_EQ(split, c.splitRows) << c.region.right << "," << c.region.bottom;
    }
}

std::vector<tagRECT> Joined(std::vector<tagRECT> a, const std::vector<tagRECT>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The second pass's test: a region shorter than a card is one card; a long region holding the number line across
// its middle is one card; a card-shaped one is two only when its text fills two diagonal quadrants; otherwise the
// two-card validity decides (text on both sides of the middle: two). splitRows tells the split axis.
TEST(AutoCropSingle, SecondPassShapeRules)
{
    const tagRECT none{0, 0, 0, 0};
    const std::vector<tagRECT> diagonal = Joined(Grid(100, 100, 3, 3), Grid(700, 600, 3, 3));
    const std::vector<tagRECT> flatDiagonal = Joined(Grid(100, 100, 3, 3), Grid(800, 400, 3, 3));
    struct Case
    {
        const char* what;
        std::vector<tagRECT> rects;
        tagRECT region;
        bool horText;
        tagRECT numberLine;
        bool single;
        bool splitRows;
        bool presetKept = false; // the test returns before writing splitRows; else it is preset to the opposite
    } cases[] = {
        {"longer side 199", Grid(100, 100, 2, 2), {100, 100, 299, 250}, true, none, true, false, true},
        {"level, tall, text in both halves", Grid(100, 100, 3, 17), {100, 100, 400, 800}, true, none, false, true},
        {"level, tall, text at the top only", Grid(100, 100, 3, 4), {100, 100, 400, 800}, true, none, true, true},
        {"level, long, number line across the middle", Grid(50, 100, 14, 3), {50, 100, 1150, 400}, true,
         {400, 350, 800, 380}, true, false},
        {"level, long, no number line", Grid(50, 100, 14, 3), {50, 100, 1150, 400}, true, none, false, false},
        {"level, long, number line off the middle", Grid(50, 100, 14, 3), {50, 100, 1150, 400}, true,
         {100, 350, 400, 380}, false, false},
        {"level, r exactly 0.44 goes to the diagonal test", flatDiagonal, {100, 100, 1100, 540}, true,
         {400, 300, 800, 330}, false, true},
        {"level, card shaped, text spread", Grid(100, 100, 10, 10), {100, 100, 1000, 800}, true, none, true, true},
        {"level, card shaped, diagonal quadrants", diagonal, {100, 100, 1000, 800}, true, none, false, true},
        {"upright, wide, text in both halves", Grid(100, 100, 12, 5), {100, 100, 1100, 600}, false, none, false,
         false},
        {"upright, tall, number line across the middle", Grid(100, 100, 3, 17), {100, 100, 400, 800}, false,
         {200, 300, 230, 600}, true, true},
        {"upright, tall, no number line", Grid(100, 100, 3, 17), {100, 100, 400, 800}, false, none, false, true},
    };
    for (const Case& c : cases) {
        Crop crop;
        crop.m_nAvgLineWidth = 60;
        crop.m_nAvgLineHeight = 20;
        crop.m_bHorText = c.horText;
        if (c.numberLine.right > 0)
            crop.m_vecIDRects = {c.numberLine};
        std::vector<tagRECT> rects = c.rects;
        tagRECT region = c.region;
        bool split = c.presetKept ? c.splitRows : !c.splitRows;
        EXPECT_EQ(crop.IsSingle(rects, region, c.horText, split), c.single) << c.what;
        EXPECT_EQ(split, c.splitRows) << c.what;
    }
}

// Text in two diagonal quadrants: two cards lying corner to corner.
TEST(AutoCropSingle, CrossCorner)
{
    Crop crop;
    std::vector<tagRECT> rects = Grid(100, 100, 3, 3);
    const std::vector<tagRECT> lower = Grid(700, 600, 3, 3);
    rects.insert(rects.end(), lower.begin(), lower.end());
    tagRECT region{100, 100, 1000, 800};
    bool split = false;
    EXPECT_TRUE(crop.IsCrossCorner(rects, region, split));
    EXPECT_TRUE(split);

    std::vector<tagRECT> spread = Grid(100, 100, 10, 10);
    EXPECT_FALSE(crop.IsCrossCorner(spread, region, split));
    std::vector<tagRECT> one{{1, 1, 5, 5}};
    EXPECT_FALSE(crop.IsCrossCorner(one, region, split));
}

// Text on one side of the middle only: one card, and the region shrinks to that half.
TEST(AutoCropSingle, RegionValidCutsToTheTextHalf)
{
    Crop crop;
    crop.m_nAvgLineHeight = 20;
    crop.m_nAvgLineWidth = 60;
    std::vector<tagRECT> rects = Grid(100, 100, 4, 4);
    rects.push_back({900, 150, 960, 170});
    tagRECT region{100, 100, 1000, 300};
    EXPECT_FALSE(crop.IsRegionValid(rects, region, false));
    EXPECT_EQ(region.left, 100);
    EXPECT_EQ(region.right, 400);

    std::vector<tagRECT> both = Grid(100, 100, 4, 4);
    const std::vector<tagRECT> right = Grid(700, 100, 4, 4);
    both.insert(both.end(), right.begin(), right.end());
    tagRECT wide{100, 100, 1000, 300};
    EXPECT_TRUE(crop.IsRegionValid(both, wide, false));
}

TEST(AutoCropIDCard, UprightAndUpsideDownFront)
{
    for (bool turned : {false, true}) {
        cv::Mat grey(900, 1200, CV_8UC1, cv::Scalar(255));
        DrawFront(grey, 170, 180);
        const cv::Rect truth(170, 180, 856, 540);
        if (turned)
            cv::rotate(grey, grey, cv::ROTATE_180);
        CRawImage image = matimage::FromMat(grey);
        CAutoCrop crop;
        EXPECT_EQ(crop.AutoCrop(image, 0), 1);
        ASSERT_EQ(crop.m_vecRegion.size(), 1u) << turned;
        EXPECT_EQ(crop.m_vecDirect[0], turned ? 3 : 1);
        const cv::Rect expect = turned ? cv::Rect(1200 - 170 - 856, 900 - 180 - 540, 856, 540) : truth;
        EXPECT_GT(IoU(crop.m_vecRegion[0], expect), 0.9) << turned;
        tagRECT id;
        EXPECT_TRUE(crop.GetIDRegion(id));
        EXPECT_TRUE(crop.m_bHorText);

        // The same object again answers like a fresh one; 24 and 1 bits give the same region.
        CAutoCrop fresh;
        cv::Mat colour;
        cv::cvtColor(grey, colour, cv::COLOR_GRAY2BGR);
        CRawImage bgr = matimage::FromMat(colour);
        crop.AutoCrop(bgr, 0);
        fresh.AutoCrop(bgr, 0);
        ASSERT_EQ(crop.m_vecRegion.size(), fresh.m_vecRegion.size());
        EXPECT_EQ(crop.m_vecRegion[0].left, fresh.m_vecRegion[0].left);
        EXPECT_EQ(crop.m_nAvgLineHeight, fresh.m_nAvgLineHeight);
        EXPECT_EQ(crop.m_vecDirect[0], turned ? 3 : 1);
    }
}

// Front and back side by side: two regions, the front first with its direction from the number line, the back's
// from its title.
TEST(AutoCropIDCard, FrontAndBackSideBySide)
{
    cv::Mat grey(800, 1900, CV_8UC1, cv::Scalar(255));
    DrawPairFront(grey, 40, 130);
    DrawBack(grey, 1000, 130);
    CRawImage image = matimage::FromMat(grey);
    CAutoCrop crop;
    crop.AutoCrop(image, 0);
    ASSERT_EQ(crop.m_vecRegion.size(), 2u);
    EXPECT_TRUE(crop.m_bBackFound);
    EXPECT_EQ(crop.m_vecDirect[0], 1);
    EXPECT_EQ(crop.m_vecDirect[1], 1);
    EXPECT_GT(IoU(crop.m_vecRegion[0], cv::Rect(40, 130, 856, 540)), 0.9);
    EXPECT_GT(IoU(crop.m_vecRegion[1], cv::Rect(1000, 130, 856, 540)), 0.9);
}

// A photo without text or lines: the whole photo stands for the card when it has a card's shape; of another shape
// it is dropped by both passes and nothing is found.
TEST(AutoCropIDCard, BlankPhotos)
{
    cv::Mat card(600, 800, CV_8UC1, cv::Scalar(255));
    CRawImage cardShaped = matimage::FromMat(card);
    CAutoCrop crop;
    EXPECT_EQ(crop.AutoCrop(cardShaped, 0), 1);
    ASSERT_EQ(crop.m_vecRegion.size(), 1u);
    EXPECT_EQ(crop.m_vecRegion[0].left, 1);
    EXPECT_EQ(crop.m_vecRegion[0].right, 799);
    EXPECT_EQ(crop.m_vecDirect[0], 0);

    cv::Mat grey(400, 1200, CV_8UC1, cv::Scalar(255));
    CRawImage image = matimage::FromMat(grey);
    EXPECT_EQ(crop.AutoCrop(image, 0), 1);
    EXPECT_TRUE(crop.m_vecRegion.empty());
    EXPECT_TRUE(crop.m_vecDirect.empty());
    EXPECT_TRUE(crop.m_vecAngle.empty());
    EXPECT_FALSE(crop.m_bBackFound);

    CRawImage empty;
    EXPECT_EQ(crop.AutoCrop(empty, 0), 1);
    EXPECT_TRUE(crop.m_vecRegion.empty());
}

// Frame lines alone bound the card; a box of the wrong shape is dropped.
TEST(AutoCropIDCard, FrameLinesOnly)
{
    cv::Mat grey(900, 1200, CV_8UC1, cv::Scalar(255));
    CRawImage image = matimage::FromMat(grey);
    FixedLines lines;
    const auto h = HLine;
    const auto v = VLine;
    lines.h = {h(100, 1100, 100), h(100, 1100, 800)};
    lines.v = {v(100, 100, 800), v(1100, 100, 800)};
    CAutoCrop crop;
    crop.SetLineSource(&lines);
    crop.AutoCrop(image, 0);
    ASSERT_EQ(crop.m_vecRegion.size(), 1u);
    EXPECT_EQ(crop.m_vecRegion[0].left, 100);
    EXPECT_EQ(crop.m_vecRegion[0].top, 100);
    EXPECT_EQ(crop.m_vecRegion[0].right, 1100);
    EXPECT_EQ(crop.m_vecRegion[0].bottom, 800);
    EXPECT_EQ(crop.m_vecDirect[0], 0);

    // A 1000 x 300 frame: ratio 3.3, dropped in both passes.
    lines.h = {h(100, 1100, 100), h(100, 1100, 400)};
    lines.v = {v(100, 100, 400), v(1100, 100, 400)};
    cv::Mat wide(500, 1200, CV_8UC1, cv::Scalar(255));
    CRawImage wideImage = matimage::FromMat(wide);
    crop.AutoCrop(wideImage, 0);
    EXPECT_TRUE(crop.m_vecRegion.empty());
}

} // namespace
