// The corner finders steered by the card's text block (window ratios and a plain ROI), their line scoring and
// choice, and the older text-block steps: line corners, the label column, the back tests and the measures.
#include "cardcrop/ConfirmIDCardCorners.h"
#include "cardcrop/ServiceSources.h"

#include "GlyphFixtures.h"
#include "VideoStreamFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using cardtest::Fields;
using CC = CConfirmIDCardCorners;
using cardgen::CardKind;
using cardtest::Line;

class TextBlockCorners : public cardtest::GlyphTest
{
};

// Generated photos through both finder forms with the service's own detectors: the card's corners within 1.5 %
// of the diagonal. The plain-ROI form checks its corners against its own grown window (a fresh finder has no max
// region, which failed every top-right corner).
TEST_F(TextBlockCorners, GeneratedPhotosThroughBothForms)
{
    for (uint32_t seed = 2; seed <= 3; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        const cardtest::RoiFrame f = cardtest::MakeRoiFrame(CardKind::kIDFront, 0, seed, {1280, 720}, 0.0, 1.0, 0.0);
        CQZLineSource lines;
        CLayModeSource layMode;
        {
            CConfirmIDCardCorners finder;
            finder.SetLineSource(&lines);
            finder.SetLayModeJudge(&layMode);
            CRawImage image = f.frame;
            EXPECT_EQ(finder.FindCornersEX(image, f.roi, 0, false), 3);
            EXPECT_EQ(finder.m_nDirection, 0);
            EXPECT_LT(cardtest::CornerError(finder.m_vecCorners, f.truth.corners, f.size), 0.015);
        }
        {
            const double W = f.size.width, H = f.size.height;
            const ROI_Select_Region_ratio roi{(f.roi.left - 20) / W, (f.roi.top - 20) / H, (f.roi.right + 20) / W,
                                              (f.roi.bottom + 20) / H};
            const ROI_Select_Region_ratio inner{(f.roi.left + 60) / W, (f.roi.top + 60) / H, (f.roi.right - 60) / W,
                                                (f.roi.bottom - 60) / H};
            const ROI_Select_Region_ratio outer{0.02, 0.02, 0.98, 0.98};
            CConfirmIDCardCorners finder;
            finder.SetLineSource(&lines);
            finder.SetLayModeJudge(&layMode);
            CRawImage image = f.frame;
            EXPECT_EQ(finder.FindCornersEX(image, 4, false, &roi, &inner, &outer, false), 4);
            EXPECT_EQ(finder.m_nDirection, 0);
            EXPECT_LT(cardtest::CornerError(finder.m_vecCorners, f.truth.corners, f.size), 0.015);
        }
    }
}

// The business-card twin of the window-ratio form takes its direction from the business-card judgement and refuses
// none: an upside-down card, refused by the identity-card form without the half-turn flag, is found with direction
// 2 and its corners in frame order.
TEST_F(TextBlockCorners, BusinessCardFormTakesEveryDirection)
{
    const struct
    {
        CardKind kind;
        int turns;
        uint32_t seed;
    } cases[] = {{CardKind::kBusinessCard, 0, 2}, {CardKind::kBusinessCard, 2, 3}, {CardKind::kLatinCard, 2, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "turns " << c.turns << " seed " << c.seed);
        const cardtest::RoiFrame f = cardtest::MakeRoiFrame(c.kind, c.turns, c.seed, {1280, 720}, 0.0, 1.0, 0.0);
        const double W = f.size.width, H = f.size.height;
        const ROI_Select_Region_ratio roi{(f.roi.left - 20) / W, (f.roi.top - 20) / H, (f.roi.right + 20) / W,
                                          (f.roi.bottom + 20) / H};
        const ROI_Select_Region_ratio inner{(f.roi.left + 60) / W, (f.roi.top + 60) / H, (f.roi.right - 60) / W,
                                            (f.roi.bottom - 60) / H};
        const ROI_Select_Region_ratio outer{0.02, 0.02, 0.98, 0.98};
        CQZLineSource lines;
        CLayModeSource layMode;
        CConfirmIDCardCorners finder;
        finder.SetLineSource(&lines);
        finder.SetLayModeJudge(&layMode);
        CRawImage image = f.frame;
        EXPECT_EQ(finder.FindCornersBC(image, 4, false, &roi, &inner, &outer, false), 4);
        EXPECT_EQ(finder.m_nDirection, c.turns);
        EXPECT_LT(cardtest::CornerError(finder.m_vecCorners, f.truth.corners, f.size), 0.015);
        if (c.turns == 2) {
            CConfirmIDCardCorners idForm;
            idForm.SetLineSource(&lines);
            idForm.SetLayModeJudge(&layMode);
            CRawImage again = f.frame;
            EXPECT_EQ(idForm.FindCornersEX(again, 4, false, &roi, &inner, &outer, false), -102);
        }
    }
}

TEST_F(TextBlockCorners, RatioFormRefusals)
{
    const ROI_Select_Region_ratio r{0.1, 0.1, 0.9, 0.9};
    CConfirmIDCardCorners finder;
    CRawImage empty;
    EXPECT_EQ(finder.FindCornersEX(empty, 4, false, &r, &r, &r, false), -101);
    CRawImage image;
    image.Init(200, 100, 8, 300);
    EXPECT_EQ(finder.FindCornersEX(image, 4, false, &r, nullptr, &r, false), -123);
    EXPECT_EQ(finder.FindCornersBC(image, 4, false, nullptr, &r, &r, false), -123);

    tagRECT out{};
    const ROI_Select_Region_ratio wide{-0.5, 0.25, 1.5, 0.999};
    ASSERT_EQ(CC::GetSelectRect(out, 200, 100, &wide), 1);
    EXPECT_EQ(Fields(out), (std::vector<int>{0, 25, 199, 99}));
    EXPECT_EQ(CC::GetSelectRect(out, 0, 100, &wide), 0);
    EXPECT_EQ(CC::GetSelectRect(out, 200, 100, nullptr), 0);
}

// The min region moves toward the text rectangle by the gap over the kind's divisor.
TEST(TextBlockSteps, RegionEdgeFollowsTheText)
{
    const struct
    {
        int kind;
        std::vector<int> region;
    } cases[] = {
        {4, {100, 100, 500, 300}}, {5, {100, 100, 500, 300}}, {2, {175, 175, 425, 262}},
        {3, {167, 167, 433, 266}}, {6, {167, 167, 433, 266}}, {9, {100, 100, 500, 300}},
    };
    for (const auto& c : cases) {
        tagRECT region{200, 200, 400, 250};
        CC::adjustRegionEdge(region, tagRECT{100, 100, 500, 300}, {}, c.kind);
        EXPECT_EQ(Fields(region), c.region) << "kind " << c.kind;
    }
    tagRECT inside{200, 200, 400, 250};
    CC::adjustRegionEdge(inside, tagRECT{250, 210, 350, 240}, {}, 4);
    EXPECT_EQ(Fields(inside), (std::vector<int>{200, 200, 400, 250}));
}

// Scores: length share, inter angle and distance from the reference; the bottom side measures against the ROI's
// bottom itself. Lines beyond the inter limit score 0 (not what they held before); inter 11 and 12 survive the
// scoring but not the side filter.
TEST(TextBlockSteps, LineScoresAndSideFilter)
{
    CConfirmIDCardCorners finder;
    finder.m_rcROI = {100, 100, 700, 500};
    finder.m_rcMinRegion = {200, 200, 600, 400};
    finder.m_rcMaxRegion = {20, 20, 780, 580};
    std::vector<LIINE_INFO> bottom = {Line({150, 500}, {650, 500}), Line({150, 460}, {650, 460})};
    std::vector<LIINE_INFO> scored;
    ASSERT_EQ(finder.selectFourEdgeLine(scored, bottom, finder.m_rcROI, 0, 12, 4), 1);
    // 500 px of a 600 px wide ROI: p 83; on the ROI's bottom o 0, 40 px above it o 10.
    EXPECT_EQ(scored[0].ptStart.y, 500);
    EXPECT_EQ(scored[0].nAux1, static_cast<int>(55.0 * 83 + 3300.0 + 10.0 * 100));
    EXPECT_EQ(scored[1].nAux1, static_cast<int>(55.0 * 83 + 3300.0 + 10.0 * 90));

    LIINE_INFO steep = Line({150, 300}, {650, 410}); // about 12 degrees off
    steep.nAux1 = 12345;
    std::vector<LIINE_INFO> one = {steep};
    finder.calLineScore(one, finder.m_rcROI, 0, 5, 4, true);
    EXPECT_EQ(one[0].nAux1, 0);
    EXPECT_GT(one[0].nAux2, 5);
    finder.calLineScore(one, finder.m_rcROI, 0, 12, 4, true);
    EXPECT_GT(one[0].nAux1, 0);
    std::vector<LIINE_INFO> kept;
    finder.filterSingleEdgeLine(kept, one, finder.m_rcMinRegion, 0.0f, 4);
    EXPECT_TRUE(kept.empty()) << "inter " << one[0].nAux2;

    // A level line keeps its place and gains 18 %; one too short for the min region is dropped.
    std::vector<LIINE_INFO> level = {Line({150, 498}, {650, 498}), Line({300, 498}, {360, 498})};
    finder.calLineScore(level, finder.m_rcROI, 0, 12, 4, true);
    const int before = level[0].nAux1;
    finder.filterSingleEdgeLine(kept, level, finder.m_rcMinRegion, 0.0f, 4);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].nAux1, static_cast<int>(before * 1.18));
}

TEST(TextBlockSteps, CornersAgainstTheMaxRegion)
{
    CConfirmIDCardCorners finder;
    finder.m_nImgWidth = 800;
    finder.m_nImgHeight = 600;
    const LIINE_INFO left = Line({100, 50}, {100, 550}), right = Line({700, 50}, {700, 550});
    const LIINE_INFO top = Line({50, 100}, {750, 100}), bottom = Line({50, 500}, {750, 500});
    const struct
    {
        tagRECT max;
        int code;
    } cases[] = {
        {{0, 0, 799, 599}, 0},    {{150, 0, 799, 599}, -116}, {{0, 0, 650, 599}, -117},
        {{0, 0, 799, 450}, -118}, {{0, 150, 799, 599}, -116},
    };
    for (const auto& c : cases) {
        finder.m_rcMaxRegion = c.max;
        std::vector<tagPOINT> corners{{1, 1}};
        EXPECT_EQ(finder.confirmCardCorner(corners, left, right, top, bottom, 0, false), c.code);
        EXPECT_EQ(corners.size(), c.code == 0 ? 4u : 0u);
    }
    tagPOINT p{10, 10};
    const tagRECT box{0, 0, 20, 20};
    EXPECT_EQ(finder.CheckPointValidEX(p, &box, true, 3), 1);
    EXPECT_EQ(finder.CheckPointValidEX(p, nullptr, true, 0), 0);
    EXPECT_EQ(finder.CheckPointValidEX(p, nullptr, false, 0), 1);
    EXPECT_EQ(finder.CheckPointValidEX(p, &box, true, 4), 0);
    tagPOINT q{5, 6};
    EXPECT_EQ(CC::tranCoordinate(q, box), 1);
    EXPECT_EQ(q.x, 5);
    EXPECT_EQ(CC::tranCoordinate(q, tagRECT{10, 10, 10, 30}), 0);
    EXPECT_EQ(Fields(CC::expandROIRegion({10, 20, 110, 70}, 1, 2, 3, 4)), (std::vector<int>{9, 17, 112, 74}));
    EXPECT_EQ(Fields(CC::expandROIRegion({10, 20, 10, 70}, 1, 2, 3, 4)), (std::vector<int>{0, 0, 0, 0}));
}

// The small text rectangle widens by positions measured from the ROI's origin, so the card's place in the image
// does not change the result.
TEST(TextBlockSteps, TextRegionWidensFromTheRoiOrigin)
{
    for (const int shift : {0, 300}) {
        const tagRECT roi{100 + shift, 50, 700 + shift, 450};
        tagRECT text{150 + shift, 150, 350 + shift, 250};
        CC::adjustTextRegion(text, roi);
        EXPECT_EQ(Fields(text), (std::vector<int>{150 + shift, 130, 100 + shift + 400, 330})) << shift;
        tagRECT right{550 + shift, 150, 650 + shift, 250};
        CC::adjustTextRegion(right, roi);
        EXPECT_EQ(right.left, 100 + shift + 315) << shift;
    }
}

TEST(TextBlockSteps, SideLineChoice)
{
    CConfirmIDCardCorners finder;
    finder.m_nImgWidth = 800;
    finder.m_nImgHeight = 600;
    const tagRECT text{150, 150, 650, 450};
    std::vector<LIINE_INFO> left = {Line({100, 100}, {100, 200}), Line({110, 50}, {104, 550}),
                                    Line({90, 60}, {90, 545})};
    std::vector<LIINE_INFO> right = {Line({700, 50}, {700, 550})};
    std::vector<LIINE_INFO> top = {Line({50, 100}, {750, 100})};
    std::vector<LIINE_INFO> bottom = {Line({50, 500}, {750, 500})};
    std::vector<LIINE_INFO> out;
    // Once a line covers half the text height, a long enough straighter one wins over a longer tilted one.
    ASSERT_EQ(finder.selectLine(out, text, left, top, right, bottom, 12, 0), 0);
    EXPECT_EQ(out[0].ptStart.x, 90);
    std::vector<LIINE_INFO> none;
    EXPECT_EQ(finder.selectLine(out, text, none, top, right, bottom, 12, 0), -120);
    EXPECT_EQ(finder.selectLine(out, text, left, top, right, bottom, -1, 0), -120);
    std::vector<LIINE_INFO> flat = {Line({50, 300}, {750, 300})};
    EXPECT_EQ(finder.selectLine(out, text, flat, top, right, bottom, 12, 0), -111);
    EXPECT_EQ(finder.selectLine(out, text, left, top, flat, bottom, 12, 0), -112);
    EXPECT_EQ(finder.selectLine(out, text, left, right, right, bottom, 12, 0), -113);
    EXPECT_EQ(finder.selectLine(out, text, left, top, right, right, 12, 0), -114);
    // A top candidate tilted 8 degrees that crosses the side lines far below the text top is skipped.
    std::vector<LIINE_INFO> tilted = {Line({50, 100}, {750, 198}), Line({50, 120}, {400, 120})};
    int index = -1;
    ASSERT_EQ(finder.selectTopOrBottomLine(index, tilted, out[0], out[1], text, 0, 12, 3), 1);
    EXPECT_EQ(index, 1);
}

// ---- the older text-block steps -------------------------------------------------------------------------------

// A line of n boxes 20 x 30 at (x0, y0), gap apart.
std::vector<tagRECT> Row(int n, int x0, int y0, int gap)
{
    std::vector<tagRECT> row;
    for (int i = 0; i < n; ++i)
        row.push_back({x0 + (20 + gap) * i, y0, x0 + (20 + gap) * i + 20, y0 + 30});
    return row;
}

// Label runs: three tight boxes, then a wide gap before the value.
std::vector<tagRECT> Labelled(int x0, int y0, int labels = 3, int values = 6)
{
    std::vector<tagRECT> line = Row(labels, x0, y0, 4);
    const std::vector<tagRECT> value = Row(values, x0 + 24 * labels + 80, y0, 4);
    line.insert(line.end(), value.begin(), value.end());
    return line;
}

TEST(TextBlockSteps, TwoLineBackTest)
{
    const struct
    {
        const char* what;
        int secondStart;
        int labels;
        int expected;
    } cases[] = {
        {"runs 9 apart", 109, 3, 1},
        {"runs 10 apart", 110, 3, 0},
        {"runs of five", 100, 5, 1},
        {"run of six", 100, 6, 0},
    };
    for (const auto& c : cases) {
        const std::vector<std::vector<tagRECT>> lines = {Labelled(100, 400, c.labels),
                                                         Labelled(c.secondStart, 460, c.labels)};
        EXPECT_EQ(CC::IsCardBack(lines, 0), c.expected) << c.what;
    }
    const std::vector<std::vector<tagRECT>> lines = {Labelled(100, 400), Labelled(100, 460)};
    EXPECT_EQ(CC::IsCardBack(lines, 2), 0);

    // The card test takes the two lower lines; three lower lines stop the plain test, not the Ex one.
    const tagRECT card{50, 50, 850, 590};
    std::vector<std::vector<tagRECT>> upsideDown;
    for (const int y : {80, 140}) {
        std::vector<tagRECT> line = Labelled(100, y);
        for (tagRECT& b : line) // mirrored: the labels at the right end
            b = {900 - b.right, b.top, 900 - b.left, b.bottom};
        upsideDown.push_back(line);
    }
    std::vector<std::vector<tagRECT>> withTwoBelow = upsideDown;
    withTwoBelow.push_back(Row(8, 100, 480, 30));
    withTwoBelow.push_back(Row(8, 100, 530, 30));
    CConfirmIDCardCorners finder;
    EXPECT_EQ(finder.IsCardBack(withTwoBelow, card, true), 1);
    EXPECT_EQ(finder.m_nDirection, 2);
    withTwoBelow.push_back(Row(8, 100, 440, 30));
    finder.m_nDirection = 0;
    EXPECT_EQ(finder.IsCardBack(withTwoBelow, card, true), 0);
    EXPECT_EQ(finder.IsCardBackEx(withTwoBelow, card, true), 1);
    EXPECT_EQ(finder.m_nDirection, 2);
    EXPECT_EQ(finder.IsCardBackEx(withTwoBelow, card, false), 0);
}

TEST(TextBlockSteps, LabelColumnAndHeights)
{
    CConfirmIDCardCorners finder;
    finder.m_nDirection = 0;
    const tagRECT card{50, 50, 850, 590};
    // Five label rows starting at the same left edge; the centres fill the five slots.
    std::vector<std::vector<tagRECT>> lines;
    for (int i = 0; i < 5; ++i)
        lines.push_back(Row(4, 100, 80 + 90 * i, 6));
    tagPOINT points[5] = {};
    int flags[5] = {};
    finder.GetTextCorners(lines, card, points, flags);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(flags[i], 1) << i;
        EXPECT_EQ(points[i].y, 95 + 90 * i) << i;
    }
    std::vector<std::vector<tagRECT>> nine = {Row(5, 100, 80, 6), Row(4, 100, 170, 6)};
    std::vector<tagRECT> column;
    EXPECT_EQ(finder.FindSidePos(nine, card, column), 0);
    EXPECT_EQ(nine[0].size(), 6u); // rebuilt: the kept boxes and their span box

    // More centres than label slots: the flags are read for the first five only.
    std::vector<tagPOINT> centres;
    for (int i = 0; i < 7; ++i)
        centres.push_back({110, 95 + 60 * i});
    int few[5] = {};
    tagPOINT placed[5] = {};
    std::vector<std::vector<tagRECT>> walk = {Row(4, 100, 80, 6), Row(4, 100, 140, 6)};
    finder.CalTextCornersNum(walk, card, centres, placed, few);
    EXPECT_EQ(few[0], 1);
    EXPECT_EQ(placed[0].y, 95);

    int maxH = 0, minH = 0, meanH = 0;
    std::vector<int> kept;
    CC::CalTextLineHeight({{0, 0, 5, 30}, {0, 0, 5, 30}}, maxH, minH, meanH, kept, true, 0.5f);
    EXPECT_EQ(meanH, 0);
    CC::CalTextLineHeight({{0, 0, 5, 30}, {0, 0, 5, 20}, {0, 0, 5, 10}}, maxH, minH, meanH, kept, true, 0.5f);
    EXPECT_EQ(maxH, 30);
    EXPECT_EQ(minH, 10);
    EXPECT_EQ(meanH, 15); // over the boxes from half the mean up to below the largest
    EXPECT_EQ(kept, (std::vector<int>{1, 2}));
    CC::CalTextLineHeight({}, maxH, minH, meanH, kept, false, 0.5f);
    EXPECT_EQ(maxH + minH + meanH, 0);
}

// The zone's slope from the bottoms of its characters: positive when the text rises to the right.
TEST(TextBlockSteps, ZoneSlope)
{
    CConfirmIDCardCorners finder;
    // Each zone line opens with its own rectangle, then its character boxes.
    std::vector<std::vector<tagRECT>> rising(2), falling(2);
    for (int k = 0; k < 2; ++k) {
        rising[static_cast<size_t>(k)].push_back({100, 270 + 40 * k, 700, 324 + 40 * k});
        falling[static_cast<size_t>(k)].push_back({100, 300 + 40 * k, 700, 354 + 40 * k});
    }
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 30; ++i) {
            const int x = 100 + 20 * i, y = 300 + 40 * k;
            rising[static_cast<size_t>(k)].push_back({x, y - i, x + 14, y + 24 - i});
            falling[static_cast<size_t>(k)].push_back({x, y + i, x + 14, y + 24 + i});
        }
    float angle = 0.0f;
    ASSERT_EQ(finder.CalPassportAngleBaseMRZ(angle, rising, 14, 24), 1);
    EXPECT_NEAR(angle, 1.0f / 20.0f, 1e-6);
    ASSERT_EQ(finder.CalPassportAngleBaseMRZ(angle, falling, 14, 24), 1);
    EXPECT_NEAR(angle, -1.0f / 20.0f, 1e-6);
    EXPECT_EQ(finder.CalPassportAngleBaseMRZ(angle, {}, 14, 24), 0);
    EXPECT_EQ(finder.CalPassportAngleBaseMRZ(angle, rising, 14, 60), 0); // no box of the expected height
    EXPECT_EQ(angle, 0.0f);
}

// The front's line corners around a card (100, 100)-(800, 540) on a 900 x 640 image, with two label rows and the
// number line at its foot (text rectangle 180, 180, 714, 490; reference height 490). The upside-down card is the
// same scene turned a half turn: its corners are the turned ones in the same slots (the card's own order).
struct FrontScene
{
    std::vector<tagRECT> idBoxes;
    std::vector<std::vector<tagRECT>> lines;
    std::vector<LIINE_INFO> left, top, right, bottom;
};

FrontScene Turned(const FrontScene& s)
{
    const auto box = [](const tagRECT& b) { return tagRECT{900 - b.right, 640 - b.bottom, 900 - b.left, 640 - b.top}; };
    const auto lines = [](const std::vector<LIINE_INFO>& in) {
        std::vector<LIINE_INFO> out;
        for (const LIINE_INFO& l : in)
            out.push_back(Line({900 - l.ptStart.x, 640 - l.ptStart.y}, {900 - l.ptEnd.x, 640 - l.ptEnd.y}));
        return out;
    };
    FrontScene t;
    for (const tagRECT& b : s.idBoxes)
        t.idBoxes.push_back(box(b));
    for (const std::vector<tagRECT>& line : s.lines) {
        t.lines.emplace_back();
        for (const tagRECT& b : line)
            t.lines.back().push_back(box(b));
    }
    t.left = lines(s.right), t.right = lines(s.left), t.top = lines(s.bottom), t.bottom = lines(s.top);
    return t;
}

TEST(TextBlockSteps, FrontLineCorners)
{
    const tagRECT card{100, 100, 800, 540};
    FrontScene base;
    base.idBoxes = Row(18, 300, 460, 2);
    base.lines = {Row(4, 200, 200, 6), Row(4, 200, 280, 6), base.idBoxes};
    const struct
    {
        const char* what;
        int edgeFlag;
        std::vector<LIINE_INFO> left, top, right, bottom;
        std::vector<tagPOINT> corners; // TL, TR, BL, BR of the upright card
    } cases[] = {
        // Without edge flags the sides nearest the card's edges, top and bottom both nearest the number line's foot.
        {"no edge flags",
         0,
         {Line({300, 120}, {300, 520}), Line({110, 120}, {110, 520})},
         {Line({120, 100}, {780, 100}), Line({120, 470}, {780, 470})},
         {Line({700, 120}, {700, 520}), Line({790, 120}, {790, 520})},
         {Line({120, 300}, {780, 300}), Line({120, 540}, {780, 540})},
         {{110, 470}, {790, 470}, {110, 540}, {790, 540}}},
        // With them: a straighter line over 2H / 5 replaces a longer tilted one covering H / 2; a right line within
        // 20 of the text is left out; a short top line must lie above the text; a top tilted 10 degrees crossing the
        // right side 46 below the text top is dropped, so the short level one is kept.
        {"edge flags",
         1,
         {Line({125, 110}, {108, 530}), Line({105, 150}, {105, 400})},
         {Line({300, 190}, {600, 190}), Line({90, 100}, {810, 230}), Line({300, 100}, {550, 100})},
         {Line({720, 110}, {720, 530}), Line({790, 200}, {790, 450})},
         {Line({80, 540}, {820, 540})},
         {{105, 100}, {790, 100}, {105, 540}, {790, 540}}},
    };
    for (const auto& c : cases) {
        FrontScene upright = base;
        upright.left = c.left, upright.top = c.top, upright.right = c.right, upright.bottom = c.bottom;
        const int edges[4] = {c.edgeFlag, c.edgeFlag, c.edgeFlag, c.edgeFlag};
        for (const int direction : {0, 2}) {
            SCOPED_TRACE(testing::Message() << c.what << ", direction " << direction);
            FrontScene s = direction == 0 ? upright : Turned(upright);
            CConfirmIDCardCorners finder;
            finder.m_nImgWidth = 900;
            finder.m_nImgHeight = 640;
            finder.m_nDirection = direction;
            tagPOINT corners[4] = {};
            int flags[4] = {};
            finder.GetLineCorners(s.idBoxes, s.lines, card, s.left, s.top, s.right, s.bottom, edges, corners, flags);
            for (size_t k = 0; k < 4; ++k) {
                const tagPOINT want =
                    direction == 0 ? c.corners[k] : tagPOINT{900 - c.corners[k].x, 640 - c.corners[k].y};
                EXPECT_EQ(flags[k], 1) << k;
                EXPECT_NEAR(corners[k].x, want.x, 1) << k;
                EXPECT_NEAR(corners[k].y, want.y, 1) << k;
            }
        }
    }
    // A crossing outside the image ends the writing: the top-right one at x = 790 on a 780-wide image.
    CConfirmIDCardCorners finder;
    finder.m_nImgWidth = 780;
    finder.m_nImgHeight = 640;
    finder.m_nDirection = 0;
    FrontScene s = base;
    s.left = {Line({110, 120}, {110, 520})}, s.right = {Line({790, 120}, {790, 520})};
    s.top = {Line({90, 100}, {810, 100})}, s.bottom = {Line({80, 540}, {820, 540})};
    const int edges[4] = {1, 1, 1, 1};
    tagPOINT corners[4] = {};
    int flags[4] = {};
    finder.GetLineCorners(s.idBoxes, s.lines, card, s.left, s.top, s.right, s.bottom, edges, corners, flags);
    EXPECT_EQ(std::vector<int>(flags, flags + 4), (std::vector<int>{1, 0, 0, 0}));
    EXPECT_EQ(corners[0].x, 110);
    EXPECT_EQ(corners[0].y, 100);
}

// Character boxes of a window: at least 10 high, 100 to 5000 pixels, at most three times as high as wide
// (integer quotient), 20 pixels clear of each edge of the window; back in image coordinates, in text lines.
TEST(TextBlockSteps, WindowCharacterBoxes)
{
    const tagRECT window{100, 50, 500, 250}; // 400 x 200
    const struct
    {
        const char* what;
        tagRECT box; // window coordinates, right and bottom exclusive
        bool kept;
    } cases[] = {
        {"left 20 from the edge", {20, 100, 40, 130}, true},
        {"left 19", {19, 100, 39, 130}, false},
        {"right 20 from the edge", {360, 100, 380, 130}, true},
        {"right 19", {361, 100, 381, 130}, false},
        {"top 20", {60, 20, 80, 50}, true},
        {"top 19", {60, 19, 80, 49}, false},
        {"bottom 20", {60, 150, 80, 180}, true},
        {"bottom 19", {60, 151, 80, 181}, false},
        {"10 high", {60, 100, 80, 110}, true},
        {"9 high", {60, 100, 80, 109}, false},
        {"30 high, 8 wide", {60, 100, 68, 130}, true},
        {"30 high, 7 wide", {60, 100, 67, 130}, false},
        {"100 pixels", {60, 100, 70, 110}, true},
        {"99 pixels", {60, 100, 69, 111}, false},
        {"5000 pixels", {250, 100, 350, 150}, true},
        {"5050 pixels", {249, 100, 350, 150}, false},
    };
    for (const auto& c : cases) {
        cv::Mat grey(300, 600, CV_8UC1, cv::Scalar(235));
        std::vector<tagRECT> expected;
        const auto draw = [&](const tagRECT& b) {
            const tagRECT in{b.left + window.left, b.top + window.top, b.right + window.left, b.bottom + window.top};
            grey(cv::Rect(in.left, in.top, in.right - in.left, in.bottom - in.top)).setTo(20);
            expected.push_back(in);
        };
        for (const int x : {150, 180, 210})
            draw({x, 100, x + 20, 130});
        // Two kept neighbours in the tested box's row: a row of one box makes no text line.
        const int mid = (c.box.top + c.box.bottom) / 2;
        const int top = std::min(std::max(mid - 15, 22), 148);
        draw({86, top, 106, top + 30});
        draw({110, top, 130, top + 30});
        draw(c.box);
        if (!c.kept)
            expected.pop_back();
        CRawImage image = matimage::FromMat(grey);
        std::vector<std::vector<tagRECT>> lines;
        CC::AnalyseConnect(image, window, lines);
        std::vector<std::vector<int>> found, want;
        for (const std::vector<tagRECT>& line : lines)
            for (const tagRECT& b : line)
                found.push_back(Fields(b));
        for (const tagRECT& b : expected)
            want.push_back(Fields(b));
        std::sort(found.begin(), found.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(found, want) << c.what;
    }
}

TEST(TextBlockSteps, LineCornersInTheCardsOrder)
{
    CConfirmIDCardCorners finder;
    finder.m_nImgWidth = 900;
    finder.m_nImgHeight = 640;
    const tagRECT card{100, 100, 800, 540};
    std::vector<LIINE_INFO> left = {Line({100, 80}, {100, 560})}, right = {Line({800, 80}, {800, 560})};
    std::vector<LIINE_INFO> top = {Line({80, 100}, {820, 100})}, bottom = {Line({80, 540}, {820, 540})};
    const std::vector<std::vector<tagRECT>> lines = {Row(6, 300, 200, 10)};
    const int edges[4] = {1, 1, 1, 1};
    for (const int direction : {0, 2}) {
        finder.m_nDirection = direction;
        tagPOINT corners[4] = {};
        int flags[4] = {};
        finder.GetBackLineCorners(left, top, right, bottom, lines, card, edges, corners, flags);
        const tagPOINT tl = corners[direction == 0 ? 0 : 3], br = corners[direction == 0 ? 3 : 0];
        EXPECT_EQ(tl.x, 100) << direction;
        EXPECT_EQ(tl.y, 100) << direction;
        EXPECT_EQ(br.x, 800) << direction;
        EXPECT_EQ(br.y, 540) << direction;
        EXPECT_EQ(flags[0] + flags[1] + flags[2] + flags[3], 4);
    }
    tagRECT text{1, 2, 3, 4};
    CC::FindBackTextSide({Row(1, 300, 200, 10)}, text);
    EXPECT_EQ(Fields(text), (std::vector<int>{1, 2, 3, 4}));
    CC::FindBackTextSide(lines, text);
    EXPECT_EQ(Fields(text), (std::vector<int>{280, 180, 490, 250}));

    CRawImage page;
    page.Init(900, 640, 8, 300);
    std::vector<tagRECT> boxes = Row(11, 100, 100, 10);
    std::vector<std::vector<tagRECT>> found;
    EXPECT_EQ(CC::VsCheckHorValid(page, boxes, found), 1);
    boxes.pop_back();
    EXPECT_EQ(CC::VsCheckHorValid(page, boxes, found), 0);
    std::vector<tagRECT> two = Row(9, 100, 100, 10), second = Row(9, 100, 300, 10);
    two.insert(two.end(), second.begin(), second.end());
    EXPECT_EQ(CC::VsCheckHorValid(page, two, found), 1);
}

} // namespace
