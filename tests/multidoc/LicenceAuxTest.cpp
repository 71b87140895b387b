#include "LicenceFixtures.h"

#include "multidoc/CloudGeneralLicence.h"

#include <gtest/gtest.h>

using namespace mdtest;

namespace {

TEST(LicenceAux, PreScaleByTypeAndPixelCount)
{
    struct Case
    {
        int type;
        long long pixels;
        float scale;
    } cases[] = {
        {1, 5009999, 1.0f},  {1, 5010000, 0.5f}, {2, 20000000, 0.5f}, {6, 15010000, 0.25f}, {5, 15009999, 0.3f},
        {0, 10009999, 0.4f}, {3, 7009999, 0.5f}, {4, 5009999, 0.6f},  {6, 3009999, 0.9f},   {6, 2009999, 1.0f},
        {6, 800000, 1.0f},   {6, 799999, 1.5f},  {6, 700000, 1.5f},   {7, 100, 1.0f},       {-1, 20000000, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " / " << c.pixels);
        EXPECT_EQ(CCloudGeneral::PreScale(c.type, c.pixels), c.scale);
    }
}

// A 300 x 200 grey cut, white with a black 20 x 20 mark at its top-left corner.
CRawImage MarkedCut()
{
    CRawImage cut = WhiteGrey(300, 200);
    for (int y = 0; y < 20; ++y) {
        std::fill(cut.Row(y), cut.Row(y) + 20, static_cast<unsigned char>(0));
    }
    return cut;
}

bool Dark(const CRawImage& img, int x, int y)
{
    return img.Row(y)[x] < 128;
}

TEST(LicenceAux, AutoCropDirectionTurnsTheCut)
{
    CCloudGeneral cg;
    struct Case
    {
        int direction;
        int width;
        int markX, markY; // where the mark ends up
    } cases[] = {
        {1, 300, 5, 5},     // upright: not turned
        {3, 300, 294, 194}, // upside down: a half turn
        {2, 200, 5, 294},   // top edge right: a quarter turn anticlockwise
        {4, 200, 194, 5},   // top edge left: a quarter turn clockwise
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        CRawImage cut = MarkedCut();
        multidoc::TurnAutoCropCut(cg, cut, c.direction, 0.0f, true);
        EXPECT_EQ(cut.m_nWidth, c.width);
        EXPECT_TRUE(Dark(cut, c.markX, c.markY));
    }
}

TEST(LicenceAux, OnlyModerateSkewsAreLevelled)
{
    CCloudGeneral cg;
    const CRawImage original = MarkedCut();
    struct Case
    {
        float angle;
        bool rotated;
    } cases[] = {{0.016f, false}, {0.017f, true}, {0.3f, true}, {0.31f, false}, {-0.2f, true}, {-0.016f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        CRawImage cut = MarkedCut();
        multidoc::TurnAutoCropCut(cg, cut, 1, c.angle, true);
        EXPECT_EQ(cut.m_nWidth, 300); // the cut keeps its size
        bool same = true;
        for (int y = 0; y < 200 && same; ++y) {
            same = std::equal(cut.Row(y), cut.Row(y) + 300, original.Row(y));
        }
        EXPECT_NE(same, c.rotated);
    }
}

TEST(LicenceAux, TextDirectionJudgeInputs)
{
    CCloudGeneral cg;
    CRawImage img = WhiteGrey(100, 80);
    int direction = 5;
    EXPECT_EQ(cg.JudgeTextDirect(img.Bits(), 100, 80, 8, 4, direction), 1);
    EXPECT_EQ(direction, 0);
    direction = 5;
    EXPECT_EQ(cg.JudgeTextDirect(nullptr, 100, 80, 8, 1, direction), 0);
    EXPECT_EQ(direction, 0);
    EXPECT_EQ(cg.JudgeTextDirect(img.Bits(), 0, 80, 8, 1, direction), 0);
    EXPECT_EQ(cg.JudgeTextDirect(img.Bits(), 100, 80, 0, 1, direction), 0);
    EXPECT_EQ(cg.JudgeTextDirect(img.Bits(), 100, 80, 8, 3, direction), 1);
    EXPECT_EQ(direction, 0); // a blank page reads upright
}

TEST(LicenceAux, DarkBackgroundIsInverted)
{
    // Rows of dark characters on white, and the same page inverted.
    CRawImage page = WhiteGrey(600, 300);
    for (int r = 0; r < 3; ++r) {
        for (const tagRECT& b : BoxRow(40, 40 + 80 * r, 12, 24, 30, 40)) {
            for (int y = b.top; y < b.bottom; ++y) {
                std::fill(page.Row(y) + b.left, page.Row(y) + b.right, static_cast<unsigned char>(0));
            }
        }
    }
    CRawImage dark(page);
    dark.Invert(nullptr, tagRECT{0, 0, 0, 0});
    EXPECT_FALSE(CCloudGeneral::IsBlackImageEx(page));
    ASSERT_TRUE(CCloudGeneral::IsBlackImageEx(dark));
    EXPECT_EQ(dark.Row(50)[50], 0); // now dark text on white
    CRawImage bin = BinaryWithBoxes(100, 100, {});
    EXPECT_FALSE(CCloudGeneral::IsBlackImageEx(bin));
}

TEST(LicenceAux, ProximityRegion)
{
    CCloudGeneral cg;
    SetWork(cg, 1000, 800);
    tagRECT region{};
    std::vector<tagRECT> kept;
    std::vector<tagRECT> none;
    std::vector<tagRECT> second{{0, 0, 10, 10}};
    cg.GetProximateRectForDV(region, kept, none, second);
    EXPECT_EQ(region.left, 999);
    EXPECT_EQ(region.right, 1);
    // Boxes 20 x 30 centred at (110, 115) and (150, 115): the column x = 130 + 200, the row y = 115 + 240.
    std::vector<tagRECT> first{{100, 100, 120, 130}, {140, 100, 160, 130}};
    second = {
        {300, 200, 340, 355}, // straddles x = 330, bottom on y = 355: kept
        {300, 200, 340, 356}, // reaches below the row
        {331, 200, 360, 250}, // right of the column
        {330, 300, 400, 310}, // left edge on the column: kept
    };
    cg.GetProximateRectForDV(region, kept, first, second);
    EXPECT_EQ(kept.size(), 2u);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[1].left, 330);
    EXPECT_EQ(region.left, 100);
    EXPECT_EQ(region.top, 100);
    EXPECT_EQ(region.right, 400);
    EXPECT_EQ(region.bottom, 355);
}

TEST(LicenceAux, TextRowRegionRefinedByAnOutline)
{
    CCloudGeneral cg;
    SetWork(cg, 1000, 800);
    CRawImage grey = WhiteGrey(1000, 800);
    tagRECT region{};
    std::vector<tagRECT> boxes;
    EXPECT_FALSE(cg.CalVLTextLineRegion(grey, boxes, region, true));
    // Two long text rows (wider than 1.5 mean widths) and a lone small box.
    boxes = {{200, 200, 600, 230}, {200, 300, 700, 330}, {900, 700, 905, 705}};
    EXPECT_FALSE(cg.CalVLTextLineRegion(grey, boxes, region, true)); // no line source: no lines
    EXPECT_EQ(region.left, 200);
    EXPECT_EQ(region.right, 700);
    EXPECT_EQ(region.bottom, 330);
    FixedLines source;
    // The lone box lies outside the outline, so the text share fails the first selector and the one around the
    // text region takes over.
    source.vertical = {Line(100, 100, 100, 600, 90), Line(800, 100, 800, 600, 90)};
    source.horizontal = {Line(100, 100, 800, 100, 0), Line(100, 600, 800, 600, 0)};
    cg.m_pLineSource = &source;
    ASSERT_TRUE(cg.CalVLTextLineRegion(grey, boxes, region, true));
    EXPECT_EQ(region.left, 100);
    EXPECT_EQ(region.top, 100);
    EXPECT_EQ(region.right, 800);
    EXPECT_EQ(region.bottom, 600);
}

TEST(LicenceAux, AutoCropCardIsCutAtTheInputSize)
{
    // A 700 x 500 card of text rows on a dark 1000 x 700 ground (700,000 pixels: searched 1.5 times enlarged).
    CRawImage page = WhiteGrey(1000, 700);
    for (int y = 0; y < 700; ++y) {
        std::fill(page.Row(y), page.Row(y) + 1000, static_cast<unsigned char>(90));
    }
    for (int y = 100; y < 600; ++y) {
        std::fill(page.Row(y) + 150, page.Row(y) + 850, static_cast<unsigned char>(250));
    }
    for (int r = 0; r < 7; ++r) {
        for (const tagRECT& b : BoxRow(200, 140 + 60 * r, 14, 26, 30, 40)) {
            for (int y = b.top; y < b.bottom; ++y) {
                std::fill(page.Row(y) + b.left, page.Row(y) + b.right, static_cast<unsigned char>(0));
            }
        }
    }
    CCloudGeneral cg;
    std::vector<CRawImage> out;
    ASSERT_EQ(cg.CropVLCardByAutoCrop(page.Rows(), 1000, 700, 8, 0, out), 1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0].m_nWidth, 700, 35);
    EXPECT_NEAR(out[0].m_nHeight, 500, 25);
}

TEST(LicenceAux, AutoCropLicenceCropFailures)
{
    CCloudGeneral cg;
    std::vector<CRawImage> out;
    CRawImage blank = WhiteGrey(1000, 700);
    EXPECT_EQ(cg.CropVLCardByAutoCrop(blank.Rows(), 0, 700, 8, 6, out), 0);
    EXPECT_EQ(cg.CropVLCardByAutoCrop(nullptr, 1000, 700, 8, 6, out), 0);
    EXPECT_EQ(cg.CropVLCardByAutoCrop(blank.Rows(), 1000, 700, 8, 9, out), 0); // no such auto-crop type
    EXPECT_TRUE(out.empty());
}

} // namespace
