// The straight-border passport page: character runs, zone lines from the layout (ratio rule, component count), and
// the page rectangle and direction from the zone's position.
#include "MatImage.h"
#include "StraightFrames.h"
#include "cardcrop/AutoCrop.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace {

CRawImage BlankBinary(int w, int h)
{
    return matimage::BinaryFromMat(cv::Mat(h, w, CV_8UC1, cv::Scalar(0)));
}

} // namespace

TEST(StraightPassport, CharacterRuns)
{
    std::vector<tagRECT> boxes;
    for (int left : {100, 36, 0, 60, 24, 12})
        boxes.push_back(tagRECT{left, 0, left + 10, 20});
    CAutoCrop::FiltCCNByValid(boxes);
    // Gaps 2, 2, 2 and 14 keep one run of five; the box at 100 (gap 30) stands alone and is dropped.
    ASSERT_EQ(boxes.size(), 5u);
    const int lefts[] = {0, 12, 24, 36, 60};
    for (size_t k = 0; k < 5; ++k)
        EXPECT_EQ(boxes[k].left, lefts[k]);
    // A run of three is dropped whole.
    std::vector<tagRECT> three{{0, 0, 10, 20}, {12, 0, 22, 20}, {24, 0, 34, 20}};
    CAutoCrop::FiltCCNByValid(three);
    EXPECT_TRUE(three.empty());
}

TEST(StraightPassport, ZoneLinesFromTheLayout)
{
    struct Case
    {
        const char* name;
        std::vector<int> ratios; // width / height of 45-box lines 20 high
        size_t kept;
    };
    const Case cases[] = {
        {"ratios 20, 22, 9 lose the third", {20, 22, 9}, 2},
        {"ratios 20, 12, 9 keep all", {20, 12, 9}, 3},
        {"one line", {30}, 1},
    };
    CRawImage binary = BlankBinary(2000, 1000);
    for (const Case& c : cases) {
        std::vector<TextLineInfo> layout;
        for (size_t k = 0; k < c.ratios.size(); ++k)
            layout.push_back(straighttest::TextLine(
                {50, 100 + 40 * static_cast<int>(k), 50 + 20 * c.ratios[k], 120 + 40 * static_cast<int>(k)}, 45));
        CAutoCrop crop;
        std::vector<std::vector<tagRECT>> zone;
        ASSERT_TRUE(crop.GetPassportMRZ(zone, layout, binary)) << c.name;
        EXPECT_EQ(zone.size(), c.kept) << c.name;
        EXPECT_EQ(zone[0].size(), 46u); // the line rectangle, then its 45 boxes
    }
}

TEST(StraightPassport, ShortZoneLinesNeedTheirComponents)
{
    // A 40-box line is taken only when its crop shows 39 to 54 components; 41 boxes are taken on their count.
    struct Case
    {
        int boxes, drawn;
        bool taken;
    };
    const Case cases[] = {{40, 38, false}, {40, 39, true}, {41, 0, true}, {30, 45, false}};
    for (const Case& c : cases) {
        cv::Mat mask(400, 1400, CV_8UC1, cv::Scalar(0));
        for (int k = 0; k < c.drawn; ++k)
            cv::rectangle(mask, cv::Rect(60 + 30 * k, 105, 8, 12), cv::Scalar(255), cv::FILLED);
        CRawImage binary = matimage::BinaryFromMat(mask);
        CAutoCrop crop;
        std::vector<std::vector<tagRECT>> zone;
        EXPECT_EQ(crop.GetPassportMRZ(zone, {straighttest::TextLine({50, 100, 1350, 125}, c.boxes)}, binary), c.taken)
            << c.boxes << " boxes, " << c.drawn << " drawn";
    }
}

TEST(StraightPassport, ZoneFromComponentsBesideTheLongestLine)
{
    // The layout saw only a short piece of the zone; the components around it make a run of 44 characters.
    cv::Mat mask(600, 1600, CV_8UC1, cv::Scalar(0));
    for (int k = 0; k < 44; ++k)
        cv::rectangle(mask, cv::Rect(100 + 30 * k, 400, 14, 24), cv::Scalar(255), cv::FILLED);
    CRawImage binary = matimage::BinaryFromMat(mask);
    CAutoCrop crop;
    std::vector<std::vector<tagRECT>> zone;
    const std::vector<TextLineInfo> layout{straighttest::TextLine({300, 398, 1300, 426}, 20),
                                           straighttest::TextLine({100, 100, 300, 130}, 5)};
    ASSERT_EQ(crop.GetMRZNEW(zone, layout, binary), 1);
    ASSERT_EQ(zone.size(), 1u);
    EXPECT_EQ(zone[0].size(), 1u + 44u);
    EXPECT_EQ(zone[0][0].left, 100);
    EXPECT_EQ(zone[0][0].top, 400);
    // Too few components.
    EXPECT_EQ(crop.GetMRZNEW(zone, {straighttest::TextLine({100, 100, 300, 130}, 5)}, binary), 0);
    EXPECT_TRUE(zone.empty());
}

TEST(StraightPassport, PageFromTheZone)
{
    const int W = 1920, H = 1080;
    struct Case
    {
        const char* name;
        int zoneTop;   // two 44-box zone lines from zoneTop, 110 high together
        int rightLine; // x of the long vertical line right of the zone
        bool found;
        int direction;
        tagRECT rect;
    };
    const Case cases[] = {
        {"upside down: zone at the top", 100, 1850, true, 2, {60, 40, 1850, 1079}},
        {"upright: zone at the bottom, left edge stays 1", 850, 1850, true, 0, {1, 1, 1850, 1000}},
        {"zone in the middle third", 480, 1850, false, 2, {}},
        {"upright page covering 79 %", 850, 1640, false, 0, {}},
        {"upright page covering 80 %", 850, 1662, true, 0, {1, 1, 1662, 1000}},
    };
    for (const Case& c : cases) {
        std::vector<TextLineInfo> layout{straighttest::TextLine({200, c.zoneTop, 1600, c.zoneTop + 50}, 44),
                                         straighttest::TextLine({200, c.zoneTop + 60, 1600, c.zoneTop + 110}, 44)};
        std::vector<LIINE_INFO> v{straighttest::Seg(60, 30, 60, 1000),
                                  straighttest::Seg(c.rightLine, 30, c.rightLine, 1000)};
        std::vector<LIINE_INFO> h{straighttest::Seg(40, 40, 1880, 40), straighttest::Seg(40, 1000, 1880, 1000)};
        CRawImage binary = BlankBinary(W, H);
        CAutoCrop crop;
        crop.m_nImgWidth = W;
        crop.m_nImgHeight = H;
        crop.m_nProdDirect = -1;
        tagRECT rect{};
        EXPECT_EQ(crop.ProdGetPassPortRC(binary, layout, h, v, H, W, true, rect), c.found) << c.name;
        EXPECT_EQ(crop.m_nProdDirect, c.direction) << c.name;
        EXPECT_FALSE(crop.m_bProdJudgeDirect);
        if (!c.found)
            continue;
        EXPECT_EQ(rect.left, c.rect.left) << c.name;
        EXPECT_EQ(rect.top, c.rect.top) << c.name;
        EXPECT_EQ(rect.right, c.rect.right) << c.name;
        EXPECT_EQ(rect.bottom, c.rect.bottom) << c.name;
    }
    // Vertical text never reads as a passport page.
    CAutoCrop crop;
    std::vector<LIINE_INFO> h, v;
    tagRECT rect{};
    CRawImage binary = BlankBinary(W, H);
    EXPECT_FALSE(
        crop.ProdGetPassPortRC(binary, {straighttest::TextLine({200, 850, 1600, 900}, 44)}, h, v, H, W, false, rect));
    EXPECT_TRUE(crop.m_bProdJudgeDirect);
}
