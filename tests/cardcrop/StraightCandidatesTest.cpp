// Straight-border outline and rectangle candidates: the pair distances, the outline checks and scoring, the lines
// around the text, line pairs, and the brightness ranking with its dark mode.
#include "MatImage.h"
#include "StraightFrames.h"
#include "cardcrop/AutoCrop.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

namespace {

// Side lines of the quadrilateral TL, TR, BL, BR, each 4 px short of its corners.
void Outline(tagPOINT tl, tagPOINT tr, tagPOINT bl, tagPOINT br, std::vector<LIINE_INFO>& h, std::vector<LIINE_INFO>& v)
{
    // The top line comes before the bottom one and, below, the left before the right. The ends
    // move along one axis only, so a slanted side misses its corner by a fraction of a pixel when
    // extended: from (200, 100) to (800, 135) the slope is 35 / 592, about 0.24 px over the 4 px
    // cut off.
    h = {straighttest::Seg(tl.x + 4, tl.y, tr.x - 4, tr.y), straighttest::Seg(bl.x + 4, bl.y, br.x - 4, br.y)};
    v = {straighttest::Seg(tl.x, tl.y + 4, bl.x, bl.y - 4), straighttest::Seg(tr.x, tr.y + 4, br.x, br.y - 4)};
}

// Builds one text line whose character boxes are 10 px wide, as high as the area, and centred at
// even steps from its left to its right edge. Six boxes over 250 .. 700 have their centres at 250,
// 340, 430, 520, 610 and 700, so the outer two stick out of the area by 5 px.
std::vector<TextLineInfo> TextPoints(tagRECT area, int count)
{
    TextLineInfo line;
    line.rect = area;
    for (int k = 0; k < count; ++k) {
        // The divisor is count - 1 so that the last centre falls on the right edge; the lower
        // bound of 1 keeps a single box from dividing by zero and puts it at the left edge.
        const int x = area.left + (area.right - area.left) * k / std::max(count - 1, 1);
        line.chars.push_back(tagRECT{x - 5, area.top, x + 5, area.bottom});
    }
    return {line};
}

} // namespace

TEST(StraightOutline, PairsAndOutlineChecks)
{
    // u = 0.75 on a 1000 x 1100 work image: a 600 x 900 outline is a card (row 1 of the size table).
    struct Case
    {
        const char* name;
        int rightX;             // x of the right side (left at 200)
        int rightTop, rightBot; // y of the right corners (left side 100 .. 1000)
        bool found;
    };
    // The first two rows sit on either side of the smallest width, 600 at u = 0.75, which is 800
    // at u = 1. The last two bracket the allowed difference between opposite sides: 900 against
    // 800 is a ratio of 1.125 and fails, 900 against 830 is 1.084 and passes.
    const Case cases[] = {
        {"600 apart", 800, 100, 1000, true},
        {"599 apart", 799, 100, 1000, false},
        {"left side 12 % longer", 800, 150, 950, false},
        {"left side 8 % longer", 800, 135, 965, true},
    };
    for (const Case& c : cases) {
        CAutoCrop crop = straighttest::WorkCrop(1000, 1100, 1440);
        std::vector<LIINE_INFO> h, v;
        Outline({200, 100}, {c.rightX, c.rightTop}, {200, 1000}, {c.rightX, c.rightBot}, h, v);
        std::vector<FOUR_LIINES> outlines;
        EXPECT_EQ(crop.ProdSelectByLinesEx(h, v, outlines), c.found) << c.name;
        if (!c.found)
            continue;
        ASSERT_EQ(outlines.size(), 1u);
        const FOUR_LIINES& o = outlines[0];
        EXPECT_EQ(o.rcBound.left, 200);
        EXPECT_EQ(o.rcBound.top, 100);
        EXPECT_EQ(o.rcBound.right, c.rightX);
        EXPECT_EQ(o.rcBound.bottom, 1000);
        // The bounding box takes its top and bottom from the longer left side, so with right
        // corners at 135 and 965 it still reads 100 .. 1000. The slant shows up in the corner
        // alone, hence the separate check.
        EXPECT_EQ(o.corners.ptRT.y, c.rightTop);
        EXPECT_GT(o.nPerimeter, 0);
    }
}

TEST(StraightOutline, BestOutlineNeedsHalfTheText)
{
    cv::Mat grey(1100, 1000, CV_8UC1, cv::Scalar(180));
    CAutoCrop crop = straighttest::WorkCrop(1000, 1100, 1440);
    CAutoCrop::ProdIntegral table;
    // The table belongs to this grey image and is shared by the cases below, which differ only in
    // their text.
    ASSERT_TRUE(crop.ProdGetIntegralImage(matimage::FromMat(grey), table));
    CRawImage image = matimage::FromMat(grey);
    std::vector<LIINE_INFO> h, v;
    Outline({200, 100}, {800, 100}, {200, 1000}, {800, 1000}, h, v);
    std::vector<FOUR_LIINES> outlines;
    ASSERT_TRUE(crop.ProdSelectByLinesEx(h, v, outlines));

    struct Case
    {
        const char* name;
        std::vector<TextLineInfo> text;
        bool found;
    };
    // Six centres lie within the outline's 200 .. 800 and six beyond its right side, so 6 of 12 is
    // exactly half and still passes. The next set has 5 of 11 inside and fails.
    std::vector<TextLineInfo> halfOut = TextPoints({250, 300, 700, 320}, 6);
    std::vector<TextLineInfo> outside = TextPoints({850, 300, 990, 320}, 6);
    halfOut.insert(halfOut.end(), outside.begin(), outside.end());
    std::vector<TextLineInfo> mostlyOut = TextPoints({250, 300, 700, 320}, 5);
    outside = TextPoints({850, 300, 990, 320}, 6);
    mostlyOut.insert(mostlyOut.end(), outside.begin(), outside.end());
    // The last row has its whole text inside and is refused all the same: the number of characters
    // counts as well as the share inside, and five are too few.
    const Case cases[] = {
        {"text inside", TextPoints({250, 300, 700, 320}, 8), true},
        {"half the text inside", halfOut, true},
        {"less than half inside", mostlyOut, false},
        {"five points only", TextPoints({250, 300, 700, 320}, 5), false},
    };
    for (const Case& c : cases) {
        // A fresh copy per case, so that nothing a call does to its list can reach the next case.
        std::vector<FOUR_LIINES> work = outlines;
        // The crop object is shared by the cases. Clearing the flag first means a value left by an
        // earlier success cannot be mistaken for the result of this call.
        crop.m_bProdQuadCorner = false;
        tagRECT rect{};
        EXPECT_EQ(crop.ProdGetBestRectEx(rect, image, work, table, c.text), c.found) << c.name;
        EXPECT_EQ(crop.m_bProdQuadCorner, c.found) << c.name;
        if (c.found) {
            EXPECT_EQ(rect.left, 200);
            // The corners are handed over through the member and not through rect, so a caller
            // should read them only when the flag is set.
            EXPECT_EQ(crop.m_nProdCorner.ptRB.x, 800);
            EXPECT_EQ(crop.m_nProdCorner.ptRB.y, 1000);
        }
    }
}

TEST(StraightRectangles, LinesAroundTheText)
{
    // Text (400, 150) - (1400, 820), 1000 wide, on a 1920 x 1080 work image at u = 1.
    const tagRECT text{400, 150, 1400, 820};
    // The sides stand 1200 apart, 20 px left and 180 px right of the wide text, and run past its
    // top and bottom, so the cases depend on the horizontal lines and the text width.
    const std::vector<LIINE_INFO> sides{straighttest::Seg(380, 100, 380, 1000),
                                        straighttest::Seg(1580, 100, 1580, 1000)};
    struct Case
    {
        const char* name;
        tagRECT text;
        std::vector<LIINE_INFO> horizontal;
        bool found;
        int top, bottom;
    };
    // In the second case both bottom lines are 900 long, less than the text's 1000, so the walk
    // passes 880 and settles on the nearer 825. In the first, the line at 880 is 1100 long and the
    // one at 825 is not considered.
    const Case cases[] = {
        // Bottom lines in list order: a wide one (1100 > 1000) ends the walk once chosen, though a nearer one follows.
        {"bottom walk stops after a line wider than the text",
         text,
         {straighttest::Seg(300, 130, 1650, 130), straighttest::Seg(350, 880, 1450, 880),
          straighttest::Seg(350, 825, 1450, 825)},
         true,
         130,
         880},
        {"bottom walk goes on after a narrower line",
         text,
         {straighttest::Seg(300, 130, 1650, 130), straighttest::Seg(500, 880, 1400, 880),
          straighttest::Seg(350, 825, 1250, 825)},
         true,
         130,
         825},
        {"text 20 pixels wide",
         {400, 150, 420, 820},
         {straighttest::Seg(300, 130, 1650, 130), straighttest::Seg(350, 825, 1450, 825)},
         false,
         0,
         0},
    };
    for (const Case& c : cases) {
        CAutoCrop crop = straighttest::WorkCrop(1920, 1080, 1920);
        std::vector<LIINE_INFO> h = c.horizontal, v = sides;
        std::vector<tagRECT> candidates;
        bool horText = true;
        EXPECT_EQ(crop.ProdSelectLineFirst(c.text, h, v, candidates, horText), c.found) << c.name;
        if (!c.found) {
            // A refusal must leave the list empty as well as return false.
            EXPECT_TRUE(candidates.empty());
            continue;
        }
        ASSERT_EQ(candidates.size(), 1u) << c.name;
        EXPECT_EQ(candidates[0].left, 380);
        EXPECT_EQ(candidates[0].right, 1580);
        EXPECT_EQ(candidates[0].top, c.top) << c.name;
        EXPECT_EQ(candidates[0].bottom, c.bottom) << c.name;
    }
}

TEST(StraightRectangles, RuledCardOutsideTheSizeTableStillWins)
{
    // A 1200 x 850 box (r = 1.41) fails the size table, but three ruled lines across the text make it a licence;
    // as the only candidate it is returned through the ranking.
    cv::Mat grey(1080, 1920, CV_8UC1, cv::Scalar(200));
    CRawImage image = matimage::FromMat(grey), binary;
    CAutoCrop crop = straighttest::WorkCrop(1920, 1080, 1920);
    CAutoCrop::ProdIntegral table;
    ASSERT_TRUE(crop.ProdGetIntegralImage(image, table));
    const tagRECT text{400, 150, 1500, 900};
    // The first and last lines are the borders at 120 and 970. The three between them, at 400, 500
    // and 600, run from x = 600 to 1300 inside the text box and are the ruled lines.
    std::vector<LIINE_INFO> h{straighttest::Seg(350, 120, 1620, 120), straighttest::Seg(600, 400, 1300, 400),
                              straighttest::Seg(600, 500, 1300, 500), straighttest::Seg(600, 600, 1300, 600),
                              straighttest::Seg(350, 970, 1620, 970)};
    std::vector<LIINE_INFO> v{straighttest::Seg(380, 100, 380, 1000), straighttest::Seg(1580, 100, 1580, 1000)};
    // Guards the premise: if the size table ever accepted this box, the selection below would
    // succeed without the ruled lines and prove nothing about them.
    ASSERT_FALSE(crop.ProdCheckRcValidEx(tagRECT{380, 120, 1580, 970}));
    tagRECT rect{};
    ASSERT_TRUE(crop.ProdSelectRect(image, binary, table, h, v, {}, text, true, true, rect));
    // The result is the box of the four outer lines; neither the text box nor a ruled line may
    // supply an edge.
    EXPECT_EQ(rect.left, 380);
    EXPECT_EQ(rect.top, 120);
    EXPECT_EQ(rect.right, 1580);
    EXPECT_EQ(rect.bottom, 970);
}

TEST(StraightRectangles, PairDistances)
{
    // Vertical lines 1200 apart; horizontal lines 800 apart form a pair, 1000 apart (within 960 .. 1050) do not.
    struct Case
    {
        int top, bottom;
        bool paired;
    };
    // Both pairs are centred on y = 540 and meet the verticals exactly at their corners, so the
    // distance between the horizontals is what separates the two cases.
    const Case cases[] = {{140, 940, true}, {40, 1040, false}};
    for (const Case& c : cases) {
        CAutoCrop crop = straighttest::WorkCrop(1920, 1080, 1920);
        std::vector<LIINE_INFO> h{straighttest::Seg(360, c.top, 1560, c.top),
                                  straighttest::Seg(360, c.bottom, 1560, c.bottom)};
        std::vector<LIINE_INFO> v{straighttest::Seg(360, c.top, 360, c.bottom),
                                  straighttest::Seg(1560, c.top, 1560, c.bottom)};
        std::vector<tagRECT> candidates;
        crop.ProdSelectByLines(h, v, candidates);
        ASSERT_EQ(!candidates.empty(), c.paired) << c.top;
        if (c.paired) {
            EXPECT_EQ(candidates[0].left, 360);
            EXPECT_EQ(candidates[0].top, c.top);
            EXPECT_EQ(candidates[0].right, 1560);
            EXPECT_EQ(candidates[0].bottom, c.bottom);
        }
    }
}

TEST(StraightRectangles, OutermostLines)
{
    // The inner lines come first in the horizontal list and second in the vertical one, so the
    // result has to come from coordinates and not from list position. For tilted lines the outer
    // end counts: 100 from the top line's 100 .. 110, 905 from the bottom line's 900 .. 905.
    CAutoCrop crop = straighttest::WorkCrop(1920, 1080, 1920);
    std::vector<LIINE_INFO> h{straighttest::Seg(400, 300, 900, 300), straighttest::Seg(300, 100, 1500, 110),
                              straighttest::Seg(300, 900, 1500, 905)};
    std::vector<LIINE_INFO> v{straighttest::Seg(250, 150, 255, 850), straighttest::Seg(800, 200, 800, 700),
                              straighttest::Seg(1600, 120, 1600, 880)};
    tagRECT rect{};
    ASSERT_TRUE(crop.ProdLastRect(h, v, rect));
    EXPECT_EQ(rect.left, 250);
    EXPECT_EQ(rect.top, 100);
    EXPECT_EQ(rect.right, 1600);
    EXPECT_EQ(rect.bottom, 905);
    // One level line only: the box of the lines found.
    h = {straighttest::Seg(300, 100, 1500, 110)};
    ASSERT_TRUE(crop.ProdLastRect(h, v, rect));
    EXPECT_EQ(rect.left, 250);
    EXPECT_EQ(rect.top, 100);
    EXPECT_EQ(rect.right, 1600);
    // With no second level line, the bottom comes from the lowest end of any line, here the right
    // vertical's 880, ahead of 850, 700 and the level line's 110.
    EXPECT_EQ(rect.bottom, 880);
}

TEST(StraightRectangles, BrightnessRankingAndDarkMode)
{
    // Three candidates in the lower part: two darker than the lower mean, one brighter.
    const std::vector<tagRECT> candidates{{100, 500, 400, 800}, {500, 500, 800, 800}, {900, 500, 1200, 800}};
    // The three boxes are all 300 x 300, so size cannot separate them and the shade decides,
    // whatever the case names say about smallest and largest.
    const int shades[] = {100, 120, 250};
    struct Case
    {
        const char* name;
        int leftWindow;
        size_t chosen;
    };
    const Case cases[] = {
        {"dark left window: darkest, smallest", 30, 0},
        {"both side windows bright: brightest, largest", 200, 2},
    };
    for (const Case& c : cases) {
        cv::Mat grey(1080, 1920, CV_8UC1, cv::Scalar(200));
        for (size_t k = 0; k < candidates.size(); ++k) {
            const tagRECT& r = candidates[k];
            // The right and bottom edges count as part of a candidate, hence the + 1: each patch
            // is 301 x 301 and no background mixes into its border.
            grey(cv::Rect(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1)).setTo(shades[k]);
        }
        // This window starts a tenth of the way into the frame and ends at row 388, above the
        // candidates at 500, so it leaves their brightness alone. The right-hand side keeps the
        // background's 200 in both cases; a left value of 30 turns the choice to the darkest box,
        // 200 to the brightest.
        grey(cv::Rect(192, 108, 192, 281)).setTo(c.leftWindow);
        CAutoCrop crop = straighttest::WorkCrop(1920, 1080, 1920);
        CAutoCrop::ProdIntegral table;
        CRawImage image = matimage::FromMat(grey);
        ASSERT_TRUE(crop.ProdGetIntegralImage(image, table));
        std::vector<tagRECT> work = candidates;
        tagRECT rect{};
        crop.ProdGetBestRect(rect, image, work, table);
        EXPECT_EQ(rect.left, candidates[c.chosen].left) << c.name;
    }
    // A single candidate is taken whatever its score.
    CAutoCrop crop = straighttest::WorkCrop(1920, 1080, 1920);
    CAutoCrop::ProdIntegral table;
    CRawImage black;
    black.Init(1920, 1080, 8, CDib::kDefaultResolution);
    ASSERT_TRUE(crop.ProdGetIntegralImage(black, table));
    std::vector<tagRECT> one{{10, 10, 20, 20}};
    tagRECT rect{};
    crop.ProdGetBestRect(rect, black, one, table);
    // The rectangle starts zeroed, so 20 can come only from the candidate, which at 10 x 10 is far
    // below any card size.
    EXPECT_EQ(rect.right, 20);
}
