#include "LicenceFixtures.h"
#include "multidoc/CloudGeneralLicence.h"

#include <gtest/gtest.h>

using namespace mdtest;

namespace {

TEST(LicenceBackLines, QuadrilateralValidityForTheBackPage)
{
    CCloudGeneral cg;
    SetWork(cg, 800, 600);
    struct Case
    {
        const char* name;
        FOUR_LIINES q;
        bool valid;
    } cases[] = {
        {"square", Rect(100, 100, 500, 500), true},
        {"1.4 : 1", Rect(100, 100, 520, 400), true},
        {"1.5 : 1", Rect(100, 100, 550, 400), false},
        {"too small", Rect(100, 100, 300, 300), false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cg.Check4LinesValidNewForDV(c.q, true, 70, 1.0f), c.valid);
    }
    // Coverage: lines together 70 % of the perimeter pass, more than 100 % does not.
    FOUR_LIINES part = Rect(100, 100, 500, 500);
    for (LIINE_INFO* l : {&part.lines[0], &part.lines[1], &part.lines[2], &part.lines[3]}) {
        // Each side keeps 280 of its 400 pixels, centred.
        if (l->ptStart.x == l->ptEnd.x) {
            l->ptStart.y += 60;
            l->ptEnd.y -= 60;
        } else {
            l->ptStart.x += 60;
            l->ptEnd.x -= 60;
        }
    }
    FOUR_LIINES seventy = part;
    EXPECT_TRUE(cg.Check4LinesValidNewForDV(seventy, true, 70, 1.0f));
    EXPECT_FALSE(cg.Check4LinesValidNewForDV(part, true, 71, 1.0f));
    // The target does not depend on the output aspect, and the output aspect is left as it was.
    SetWork(cg, 800, 600, 1.5f);
    FOUR_LIINES square = Rect(100, 100, 500, 500);
    EXPECT_TRUE(cg.Check4LinesValidNewForDV(square, true, 70, 1.0f));
    EXPECT_FLOAT_EQ(cg.m_fDstRatio, 1.5f);
}

// A front card (100, 100, 700, 500) on a 2000 x 1500 image: the back window is (708, 33, 1516, 567).
class LicenceBackLinesSearch : public testing::Test
{
protected:
    void SetUp() override
    {
        grey = WhiteGrey(2000, 1500);
        SetWork(cg, 2000, 1500);
        cg.m_pLineSource = &source;
    }
    FixedLines source;
    CCloudGeneral cg;
    CRawImage grey;
    tagRECT back{};
};

TEST_F(LicenceBackLinesSearch, BackPageRightOfTheFront)
{
    // A 400 x 400 outline in the window's coordinates.
    source.vertical = {Line(200, 60, 200, 460), Line(600, 60, 600, 460)};
    source.horizontal = {Line(200, 60, 600, 60), Line(200, 460, 600, 460)};
    ASSERT_TRUE(cg.GetDVCardBackRect(grey, tagRECT{100, 100, 700, 500}, back));
    EXPECT_EQ(back.left, 708 + 200);
    EXPECT_EQ(back.top, 33 + 60);
    EXPECT_EQ(back.right, 708 + 600);
    EXPECT_EQ(back.bottom, 33 + 460);
    EXPECT_EQ(cg.m_nWorkWidth, 2000);
    EXPECT_EQ(cg.m_nWorkHeight, 1500);
}

TEST_F(LicenceBackLinesSearch, NothingFoundRestoresTheWorkSize)
{
    // Lines that pair into no valid outline, none at all, and a front at the image's right edge.
    source.vertical = {Line(200, 60, 200, 460), Line(260, 60, 260, 460)};
    source.horizontal = {Line(200, 60, 600, 60), Line(200, 460, 600, 460)};
    EXPECT_FALSE(cg.GetDVCardBackRect(grey, tagRECT{100, 100, 700, 500}, back));
    EXPECT_EQ(cg.m_nWorkWidth, 2000);
    EXPECT_EQ(cg.m_nWorkHeight, 1500);
    source.vertical.clear();
    source.horizontal.clear();
    EXPECT_FALSE(cg.GetDVCardBackRect(grey, tagRECT{100, 100, 700, 500}, back));
    const int calls = source.calls;
    EXPECT_FALSE(cg.GetDVCardBackRect(grey, tagRECT{1300, 100, 1990, 500}, back));
    EXPECT_EQ(source.calls, calls); // the window right of the front is empty: nothing is searched
    EXPECT_EQ(cg.m_nWorkWidth, 2000);
}

// A 1000 x 700 work image (scale 1) with the card rectangle (100, 100, 900, 600).
class LicenceCardLines : public testing::Test
{
protected:
    void SetUp() override
    {
        SetWork(cg, 1000, 700);
        cg.m_imgSource = WhiteGrey(1000, 700);
        cg.m_nDstWidth = 856;
        cg.m_nDstHeight = 540;
        cg.m_fScale = 1.0f;
    }
    // Lines in the detector's directed angles: top and bottom near 0, left and right near 90.
    bool Select(bool title = false) { return cg.SelectLineDVCard(rect, left, right, top, bottom, out, title); }
    CCloudGeneral cg;
    tagRECT rect{100, 100, 900, 600};
    std::vector<LIINE_INFO> left{Line(120, 100, 120, 600, 105)};
    std::vector<LIINE_INFO> right{Line(880, 100, 880, 600, 75)};
    std::vector<LIINE_INFO> top{Line(100, 100, 900, 100, 15)};
    std::vector<LIINE_INFO> bottom{Line(100, 580, 900, 580, 15)};
    std::vector<CRawImage> out;
};

TEST_F(LicenceCardLines, FifteenDegreesIsTooSteepOnlyForTheTop)
{
    // Top refused at 15 degrees, the other three taken at 15: an upright cut from their ends and the rectangle.
    ASSERT_TRUE(Select());
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].m_nWidth, 880 - 120);
    EXPECT_EQ(out[0].m_nHeight, 580 - 100);
    // At 14 the top counts too: all four sides give a rectified card of the output size.
    top[0].nAngle = 14;
    out.clear();
    ASSERT_TRUE(Select());
    EXPECT_EQ(out[0].m_nWidth, 856);
    EXPECT_EQ(out[0].m_nHeight, 540);
}

TEST_F(LicenceCardLines, StrictModeTakesTheBottomClosestToTheCard)
{
    left[0].nAngle = 92;
    right[0].nAngle = 268;
    top[0].nAngle = 3;
    bottom = {Line(100, 560, 900, 560, 0), Line(300, 598, 550, 598, 0), Line(100, 650, 900, 650, 8)};
    ASSERT_TRUE(Select());
    EXPECT_EQ(bottom.size(), 2u); // 8 degrees is dropped in strict mode
    EXPECT_EQ(bottom.front().ptStart.y, 598);
    // Not strict (top 4 degrees): the length counts, the long line 40 away wins over the short one 2 away.
    top[0].nAngle = 4;
    bottom = {Line(100, 560, 900, 560, 0), Line(300, 598, 550, 598, 0)};
    ASSERT_TRUE(Select());
    EXPECT_EQ(bottom.front().ptStart.y, 560);
}

TEST_F(LicenceCardLines, TitleEndBoundsTheRightSide)
{
    // Title line and its characters; the line runs from the second key (310) to the last (690).
    cg.m_vecKeyRects = {{300, 150, 700, 190}, {310, 150, 340, 190}, {660, 150, 690, 190}};
    rect = {100, 100, 600, 600};
    right = {Line(650, 100, 650, 600, 90)};
    top = {Line(100, 140, 600, 140, 0)};
    left = {Line(100, 100, 100, 600, 90)};
    bottom = {Line(100, 600, 600, 600, 0)};
    ASSERT_TRUE(Select(true));
    // The right candidate left of the title's end is refused; the upright cut reaches the end.
    EXPECT_EQ(out[0].m_nWidth, 690 - 100);
    EXPECT_EQ(out[0].m_nHeight, 600 - 140);
}

// The Japanese card's line rules beside the driving licence's, with a title (its top at 150, character height
// 10): a titled top line may lie up to 10 character heights above the title instead of 2, and bottom lines must
// be longer than 0.8 w and at most 1.2 w (w = 800).
TEST_F(LicenceCardLines, JapaneseCardReachesFurtherAboveTheTitleAndBoundsTheBottom)
{
    struct Case
    {
        const char* name;
        LIINE_INFO top, bottom;
        bool japanRectified, drivingRectified;
    } cases[] = {
        {"top 10 above the title", Line(100, 140, 900, 140), Line(100, 580, 900, 580), true, true},
        {"top 50 above", Line(100, 100, 900, 100), Line(100, 580, 900, 580), true, false},
        {"top 110 above", Line(100, 40, 900, 40), Line(100, 580, 900, 580), false, false},
        {"bottom 0.8 w", Line(100, 140, 900, 140), Line(200, 580, 840, 580), false, true},
        {"bottom 0.81 w", Line(100, 140, 900, 140), Line(200, 580, 848, 580), true, true},
        {"bottom 1.2 w", Line(100, 140, 900, 140), Line(20, 580, 980, 580), true, true},
        {"bottom 1.25 w", Line(100, 140, 900, 140), Line(0, 580, 999, 580), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool japan : {true, false}) {
            cg.m_vecKeyRects = {{300, 150, 700, 190}, {310, 150, 340, 190}, {660, 150, 690, 190}};
            cg.m_fCharHeight = 10.0f;
            left = {Line(120, 100, 120, 600, 90)};
            right = {Line(880, 100, 880, 600, 90)};
            top = {c.top};
            bottom = {c.bottom};
            out.clear();
            ASSERT_TRUE(japan ? cg.SelectLineJPDLCard(rect, left, right, top, bottom, out, true) : Select(true));
            ASSERT_EQ(out.size(), 1u);
            const bool rectified = out[0].m_nWidth == 856 && out[0].m_nHeight == 540;
            EXPECT_EQ(rectified, japan ? c.japanRectified : c.drivingRectified) << (japan ? "japanese" : "driving");
        }
    }
}

// A card rectangle wholly outside the source image cuts nothing: no empty image is appended (and so none reaches
// the driving licence's resize), while the other card is still cut.
TEST_F(LicenceCardLines, NoEmptyCutIsAppended)
{
    cg.m_imgSource = WhiteGrey(500, 350);
    left.clear();
    right.clear();
    top.clear();
    bottom.clear();
    rect = {600, 400, 900, 600};
    EXPECT_FALSE(Select());
    EXPECT_TRUE(out.empty());
    CRawImage grey = WhiteGrey(1000, 700);
    ASSERT_EQ(cg.GetDVCardDstRcFast(out, grey, {{600, 400, 900, 600}, {100, 100, 300, 300}}, 5), 5);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].m_nWidth, 200);
}

// A side with no border in its band is sought again where the found borders crossing it end, a sixteenth of the
// card beyond them; sides that have a border keep their place. Card rectangle (100, 100, 900, 600): w / 16 = 50,
// h / 16 = 31.
TEST(LicenceCut, SideWithoutBorderIsSoughtWhereTheCrossingBordersEnd)
{
    using Lines = std::vector<LIINE_INFO>;
    const LIINE_INFO fullTop = Line(120, 100, 880, 100), fullBottom = Line(120, 580, 880, 580);
    const LIINE_INFO fullLeft = Line(120, 100, 120, 580), fullRight = Line(880, 100, 880, 580);
    const struct
    {
        const char* name;
        Lines top, bottom, left, right;
        bool moved;
        tagRECT refit;
    } cases[] = {
        {"every side found", {fullTop}, {fullBottom}, {fullLeft}, {fullRight}, false, {100, 100, 900, 600}},
        {"right band empty: the top and bottom end at 700 and 720",
         {Line(120, 100, 700, 100)},
         {Line(120, 580, 720, 580)},
         {fullLeft},
         {},
         true,
         {100, 100, 760, 600}},
        {"only a short line in the bottom band: the sides end at 450 and 470",
         {fullTop},
         {Line(300, 590, 400, 590)},
         {Line(120, 100, 120, 450)},
         {Line(880, 100, 880, 470)},
         true,
         {100, 100, 900, 491}},
        {"a steep line in the left band and no bottom: the left from the top alone, the bottom from the right",
         {Line(250, 100, 880, 100)},
         {},
         {Line(120, 100, 300, 580)},
         {fullRight},
         true,
         {200, 100, 900, 611}},
        {"the crossing borders too short to show where the card ends",
         {Line(500, 100, 800, 100)},
         {},
         {Line(120, 100, 120, 300)},
         {},
         false,
         {100, 100, 900, 600}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tagRECT refit{};
        bool missing[4] = {};
        EXPECT_EQ(multidoc::RefitMissingSides({100, 100, 900, 600}, c.top, c.bottom, c.left, c.right, refit, missing),
                  c.moved);
        EXPECT_EQ(refit.left, c.refit.left);
        EXPECT_EQ(refit.top, c.refit.top);
        EXPECT_EQ(refit.right, c.refit.right);
        EXPECT_EQ(refit.bottom, c.refit.bottom);
    }
}

TEST(LicenceCut, CardFillingThePhotoIsReturnedWhole)
{
    for (int width : {950, 940}) {
        SCOPED_TRACE(width);
        CCloudGeneral cg;
        SetWork(cg, 1000, 1000);
        cg.m_imgSource = WhiteGrey(1000, 1000);
        cg.m_fScale = 1.0f;
        CRawImage grey = WhiteGrey(1000, 1000);
        std::vector<CRawImage> out;
        ASSERT_EQ(cg.GetDVCardDstRcFast(out, grey, {{0, 0, width, 1000}}, 5), 5);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].m_nWidth, width == 950 ? 1000 : 940);
        EXPECT_EQ(cg.GetDVCardDstRcFast(out, grey, {}, 5), -5);
    }
}

TEST(LicenceCut, TwoCardsWithoutTitleGiveTwoImages)
{
    CCloudGeneral cg;
    SetWork(cg, 1000, 1000);
    cg.m_imgSource = WhiteGrey(2000, 2000);
    cg.m_fScale = 0.5f;
    CRawImage grey = WhiteGrey(1000, 1000);
    std::vector<CRawImage> out;
    ASSERT_EQ(cg.GetDVCardDstRcFast(out, grey, {{10, 10, 400, 300}, {500, 10, 900, 300}}, 6), 6);
    ASSERT_EQ(out.size(), 2u);
    // Cut from the source image: the rectangles scaled back.
    EXPECT_EQ(out[0].m_nWidth, 780);
    EXPECT_EQ(out[1].m_nWidth, 800);
}

TEST(LicencePaths, InputTooSmallAndPhotoWithoutText)
{
    CCloudGeneral cg;
    std::vector<CRawImage> out;
    CRawImage narrow = WhiteGrey(50, 400);
    EXPECT_EQ(cg.ProcessDrivingLicense(out, narrow, 5, 540, 856), -1);
    EXPECT_EQ(cg.ProcessVehicleLicense(out, narrow, 6, 540, 856), -1);
    CRawImage tiny = WhiteGrey(51, 51);
    EXPECT_EQ(cg.ProcessDrivingLicense(out, tiny, 5, 540, 856), -5);
    EXPECT_TRUE(out.empty());
    CRawImage blank = WhiteGrey(800, 600);
    EXPECT_EQ(cg.ProcessVehicleLicense(out, blank, 6, 540, 856), -5);
    EXPECT_TRUE(out.empty());
}

} // namespace
