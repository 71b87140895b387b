// The video-stream corner search in a region of interest: generated frames with the ROI off the card's box by up
// to 5 %, then the search's steps over scripted side lines.
#include "cardcrop/CardConventions.h"
#include "cardcrop/ConfirmIDCardCorners.h"
#include "cardcrop/ServiceSources.h"

#include "GlyphFixtures.h"
#include "VideoStreamFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using cardgen::CardKind;
using cardtest::EdgeLines;
using cardtest::FakeEdgeSource;
using cardtest::Line;

class VideoStreamSearch : public cardtest::GlyphTest
{
protected:
    static CRawImage Blank(int w = 1280, int h = 720)
    {
        CRawImage img;
        img.Init(w, h, 8, 300);
        std::fill(img.Bits(), img.Bits() + img.BlockSize(), 200);
        return img;
    }
};

// A card of 856 x 540 at (200, 100) and its box as the ROI.
constexpr std::array<tagPOINT, 4> kCard{{{200, 100}, {1056, 100}, {200, 640}, {1056, 640}}};
constexpr tagRECT kCardRoi{200, 100, 1056, 640};

TEST_F(VideoStreamSearch, GeneratedFramesPerKind)
{
    struct Case
    {
        CardKind card;
        int kind;
        int side;
        int turns;
        bool detect180;
        int code;
        int direction;
    };
    const Case cases[] = {
        {CardKind::kIDFront, 0, 4, 0, false, 4, 0},
        {CardKind::kIDFront, 0, 0, 2, false, 4, 2}, // kind 0 tells the half turn whatever the flag
        {CardKind::kIDBack, 0, 5, 0, false, 5, 0},
        {CardKind::kIDBack, 0, 0, 2, false, 5, 2},
        {CardKind::kIDFront, 0, 5, 0, false, -139, -1}, // a front asked for as a back
        {CardKind::kIDBack, 0, 4, 0, false, -139, -1},
        {CardKind::kBusinessCard, 2, 0, 0, false, 2, 0},
        {CardKind::kLatinCard, 1, 0, 0, false, 1, 0},
        {CardKind::kLatinCard, 1, 0, 2, true, 1, 2},
        {CardKind::kLatinCard, 3, 0, 0, true, 3, 0},
        {CardKind::kLicence, 6, 0, 0, true, 6, 0},
    };
    for (const Case& c : cases)
        for (uint32_t seed = 1; seed <= 2; ++seed) {
            SCOPED_TRACE(testing::Message() << "card " << static_cast<int>(c.card) << " kind " << c.kind << " turns "
                                            << c.turns << " seed " << seed);
            const cardtest::RoiFrame f = cardtest::MakeRoiFrame(c.card, c.turns, seed);
            CQZLineSource lines;
            CLayModeSource layMode;
            CConfirmIDCardCorners finder;
            finder.SetLineSource(&lines);
            finder.SetLayModeJudge(&layMode);
            CRawImage frame = f.frame;
            EXPECT_EQ(finder.VsFindCorners(frame, f.roi, c.detect180, c.kind, c.side), c.code);
            EXPECT_EQ(finder.m_nDirection, c.direction);
            std::vector<tagPOINT> corners;
            EXPECT_EQ(finder.GetFourCorners(corners), c.code >= 0);
            if (c.code >= 0) {
                EXPECT_LT(cardtest::CornerError(corners, f.truth.corners, f.size), 0.015);
            }
            // The caller's frame is not changed.
            EXPECT_EQ(std::memcmp(frame.Bits(), f.frame.Bits(), frame.BlockSize()), 0);
        }
}

// Failing frames of kinds other than 2 try RNFA, RNFA, Edge Drawing, RNFA, ...; a success resets the count and
// business-card frames neither read nor change it. Each frame has a finder of its own, the counter is the caller's.
TEST_F(VideoStreamSearch, DetectorSequenceAndCounter)
{
    struct Step
    {
        bool fail;
        int kind;
        char detector;
        int countAfter;
    };
    const Step steps[] = {
        {true, 0, 'R', 1}, {true, 0, 'R', 2},  {true, 0, 'E', 3}, {true, 0, 'R', 0}, {true, 0, 'R', 1},
        {true, 0, 'R', 2}, {false, 0, 'E', 0}, {true, 1, 'R', 1}, {true, 2, 'R', 1}, {true, 6, 'R', 2},
        {true, 2, 'R', 2}, {false, 2, 'R', 2}, {true, 3, 'E', 3},
    };
    int count = 0;
    CRawImage frame = Blank();
    for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE(i);
        FakeEdgeSource lines;
        lines.fail = s.fail;
        lines.edges = cardtest::EdgesOf(kCard);
        CConfirmIDCardCorners finder;
        finder.SetLineSource(&lines);
        finder.SetDetectLineCounter(&count);
        const int code = finder.VsFindCorners(frame, kCardRoi, false, s.kind, 0);
        EXPECT_EQ(lines.asked, std::string(1, s.detector));
        EXPECT_EQ(count, s.countAfter);
        EXPECT_EQ(lines.offScale, 8);
        EXPECT_EQ(lines.lastRoi.left, kCardRoi.left);
        if (s.fail)
            EXPECT_EQ(code, -104);
        else
            EXPECT_NE(code, -104);
    }
    // Without a counter handed in the finder counts on its own.
    FakeEdgeSource lines;
    lines.fail = true;
    CConfirmIDCardCorners finder;
    finder.SetLineSource(&lines);
    finder.VsFindCorners(frame, kCardRoi, false, 0, 0);
    EXPECT_EQ(finder.DetectLine_count(), 1);
    EXPECT_EQ(count, 3);
}

TEST_F(VideoStreamSearch, FrameGateAndWindows)
{
    FakeEdgeSource lines;
    lines.edges = cardtest::EdgesOf(kCard);
    CConfirmIDCardCorners finder;
    finder.SetLineSource(&lines);
    for (const cv::Size s : {cv::Size(100, 800), cv::Size(800, 100)}) {
        CRawImage small = Blank(s.width, s.height);
        EXPECT_EQ(finder.VsFindCorners(small, {0, 0, 50, 50}, false, 2, 0), -101);
    }
    EXPECT_TRUE(lines.asked.empty());

    struct Case
    {
        tagRECT roi;
        tagRECT max, min;
    };
    // Margins are an eighth of the frame (160 x 90), not of the ROI; both windows stay inside the frame.
    const Case cases[] = {
        {{100, 50, 1200, 700}, {0, 0, 1279, 719}, {260, 140, 1040, 610}},
        {{600, 300, 700, 400}, {440, 210, 860, 490}, {760, 390, 540, 310}},
        {{1200, 680, 1400, 900}, {1040, 590, 1279, 719}, {1279, 719, 1240, 810}},
    };
    const CRawImage frame = Blank();
    for (const Case& c : cases) {
        finder.VsGetMaxMinRegions(frame, c.roi);
        const tagRECT& mx = finder.m_rcMaxRegion;
        const tagRECT& mn = finder.m_rcMinRegion;
        EXPECT_EQ(std::vector<int>({mx.left, mx.top, mx.right, mx.bottom}),
                  std::vector<int>({c.max.left, c.max.top, c.max.right, c.max.bottom}));
        EXPECT_EQ(std::vector<int>({mn.left, mn.top, mn.right, mn.bottom}),
                  std::vector<int>({c.min.left, c.min.top, c.min.right, c.min.bottom}));
        EXPECT_EQ(finder.m_rcImage.right, 1279);
        EXPECT_EQ(finder.m_rcImage.bottom, 719);
        EXPECT_EQ(finder.m_nXYOffScale, 8);
    }
}

// Left and right lines must reach a fifth of the min region's height, top and bottom a fifth of its width; a list
// left empty ends the search with -104.
TEST_F(VideoStreamSearch, LengthFilterKeepsTheLimit)
{
    CConfirmIDCardCorners finder;
    finder.VsGetMaxMinRegions(Blank(), {100, 50, 1200, 700}); // min region 780 x 470: limits 156 and 94
    const auto vertical = [](int length) { return Line({300, 200}, {300, 200 + length}); };
    const auto horizontal = [](int length) { return Line({300, 200}, {300 + length, 200}); };
    std::vector<LIINE_INFO> left{vertical(94), vertical(93)}, right{vertical(200)};
    std::vector<LIINE_INFO> top{horizontal(156), horizontal(155)}, bottom{horizontal(155)};
    finder.VsFilterByLength(left, top, right, bottom);
    EXPECT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].nLength, 94);
    EXPECT_EQ(top.size(), 1u);
    EXPECT_TRUE(bottom.empty());
    EXPECT_EQ(right.size(), 1u);

    FakeEdgeSource lines;
    lines.edges = cardtest::EdgesOf(kCard);
    lines.edges.bottom = {horizontal(100)};
    finder.SetLineSource(&lines);
    CRawImage frame = Blank();
    EXPECT_EQ(finder.VsFindCorners(frame, kCardRoi, false, 2, 0), -104);
}

TEST_F(VideoStreamSearch, SideScoringAndPruning)
{
    CConfirmIDCardCorners finder;
    const tagRECT roi{200, 100, 1056, 640};
    finder.VsGetMaxMinRegions(Blank(), roi); // max (40, 10, 1216, 730 -> 719), min (360, 190, 896, 550)

    // Left lines: the nearest to the min region's left edge scores best; one outside the max region and one whose
    // middle is above the ROI go.
    std::vector<LIINE_INFO> left{
        Line({300, 120}, {300, 620}),
        Line({210, 120}, {212, 620}),
        Line({30, 120}, {30, 620}),
        Line({250, 20}, {250, 90}),
    };
    ASSERT_TRUE(finder.VsSelectScoreLine(roi, left, 1));
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].ptStart.x, 300);
    EXPECT_EQ(left[1].nAngle, 0); // the angle field now holds the deviation from upright
    EXPECT_EQ(left[0].nAux1, 20 * 500 - 50 * 60);

    // Deviations: a left line at 85 degrees and a right one at 95 both deviate by 5 and pair.
    LIINE_INFO l85 = Line({300, 120}, {344, 620}), r95 = Line({1000, 120}, {956, 620});
    l85.nAngle = 85;
    r95.nAngle = 95;
    std::vector<LIINE_INFO> l{l85}, r{r95};
    ASSERT_TRUE(finder.VsSelectScoreLine(roi, l, 1));
    ASSERT_TRUE(finder.VsSelectScoreLine(roi, r, 2));
    EXPECT_EQ(l[0].nAngle, 5);
    EXPECT_EQ(r[0].nAngle, 5);
    std::vector<LIINE_INFO> t{Line({220, 110}, {1040, 110})}, b{Line({220, 630}, {1040, 630})};
    ASSERT_TRUE(finder.VsSelectScoreLine(roi, t, 3));
    ASSERT_TRUE(finder.VsSelectScoreLine(roi, b, 4));
    std::vector<FOUR_LIINES> outlines;
    CConfirmIDCardCorners::VsSelectByParallelLines(roi, l, t, r, b, outlines);
    EXPECT_EQ(outlines.size(), 1u);
    l[0].nAngle = 16; // 11 apart: no pair
    CConfirmIDCardCorners::VsSelectByParallelLines(roi, l, t, r, b, outlines);
    EXPECT_TRUE(outlines.empty());

    // Pruning keeps min(3, n / 2 + 1).
    for (const auto& [n, kept] : std::vector<std::pair<size_t, size_t>>{{1, 1}, {2, 2}, {3, 2}, {4, 3}, {5, 3}}) {
        std::vector<LIINE_INFO> list(n, Line({0, 0}, {0, 10}));
        CConfirmIDCardCorners::VsFilterLinesByScore(list);
        EXPECT_EQ(list.size(), kept) << n;
    }
    // A side without a line in its window stops the selection.
    std::vector<LIINE_INFO> none{Line({30, 120}, {30, 620})};
    std::vector<LIINE_INFO> l2 = left, t2 = t, b2 = b, r2 = r;
    EXPECT_FALSE(finder.VsSelectLines(roi, l2, t2, none, b2));
}

// Outlines are valid between 0.75 and 1.25 of the ROI each way, with proportions within 0.3 of the kind's and
// corners at most 10 px inside their lines' ends.
TEST_F(VideoStreamSearch, OutlineValidity)
{
    struct Case
    {
        const char* what;
        double scale; // card size over the ROI's
        double ratio; // card width over height
        int inset;    // lines cut short of (positive) or run past (negative) the corners
        bool valid;
    };
    const Case cases[] = {
        {"exact", 1.0, 1.585, 4, true},
        {"1.2 times the ROI", 1.2, 1.585, 4, true},
        {"1.26 times the ROI", 1.26, 1.585, 4, false},
        {"0.74 times the ROI", 0.74, 1.585, 4, false},
        {"ratio 1.9", 1.0, 1.9, 4, false},
        {"lines 10 px past the corners", 1.0, 1.585, -10, true},
        {"lines 11 px past the corners", 1.0, 1.585, -11, false},
    };
    const tagRECT roi{300, 150, 300 + 634, 150 + 400}; // 634 x 400, ratio 1.585
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int h = static_cast<int>(400 * c.scale), w = static_cast<int>(h * c.ratio);
        const int x = 617 - w / 2, y = 350 - h / 2;
        const cardtest::SideLines s = cardtest::LinesOf({{{x, y}, {x + w, y}, {x, y + h}, {x + w, y + h}}}, c.inset);
        CConfirmIDCardCorners finder;
        finder.VsGetMaxMinRegions(Blank(), roi);
        finder.VsGetWHRatio(0);
        FOUR_LIINES o{};
        o.lines[cardcrop::kSideLeft] = s.vertical[0];
        o.lines[cardcrop::kSideRight] = s.vertical[1];
        o.lines[cardcrop::kSideTop] = s.horizontal[0];
        o.lines[cardcrop::kSideBottom] = s.horizontal[1];
        // Reversed end points are put in order first.
        std::swap(o.lines[cardcrop::kSideTop].ptStart, o.lines[cardcrop::kSideTop].ptEnd);
        EXPECT_EQ(finder.VsCheck4LinesValid(o, roi), c.valid);
        EXPECT_NEAR(o.fRatioDiff, std::fabs(1.585 - c.ratio), 0.02);
        if (c.valid) {
            EXPECT_EQ(o.corners.ptLT.x, x);
            EXPECT_EQ(o.corners.ptRB.y, y + h);
            EXPECT_GT(o.nPerimeter, 2 * (w + h) - 8);
        }
    }
}

TEST_F(VideoStreamSearch, ProcessCodes)
{
    // No valid outline: lines of a card 1.3 times the ROI.
    {
        FakeEdgeSource lines;
        lines.edges = cardtest::EdgesOf(kCard);
        CConfirmIDCardCorners finder;
        finder.SetLineSource(&lines);
        CRawImage frame = Blank();
        EXPECT_EQ(finder.VsFindCorners(frame, {300, 170, 958, 585}, false, 2, 0), -115);
        EXPECT_EQ(finder.m_nDirection, -1);
        EXPECT_TRUE(finder.m_vecCorners.empty());
    }
    // No text in the ROI for the kinds that need it; the identity and business cards do not look.
    for (const auto& [kind, code] :
         std::vector<std::pair<int, int>>{{1, -129}, {3, -129}, {6, -129}, {2, 2}, {0, -139}}) {
        FakeEdgeSource lines;
        lines.edges = cardtest::EdgesOf(kCard);
        CConfirmIDCardCorners finder;
        finder.SetLineSource(&lines);
        CRawImage frame = Blank();
        EXPECT_EQ(finder.VsFindCorners(frame, kCardRoi, false, kind, 0), code) << kind;
    }
    // Business card: a candidate taller than wide gives -141 with the direction already 0.
    CConfirmIDCardCorners finder;
    std::vector<FOUR_POINTS> portrait{{{100, 100}, {400, 100}, {100, 600}, {400, 600}}};
    EXPECT_EQ(finder.VsBCProcess(Blank(), kCardRoi, portrait, false), -141);
    EXPECT_EQ(finder.m_nDirection, 0);
    EXPECT_TRUE(finder.m_vecCorners.empty());
    std::vector<FOUR_POINTS> none;
    EXPECT_EQ(finder.VsBCProcess(Blank(), kCardRoi, none, false), -1);
    // Other cards: no boxes or lines -1; a tall candidate -141 before the direction is set.
    CConfirmIDCardCorners other;
    std::vector<tagRECT> boxes{{10, 10, 30, 40}};
    std::vector<std::vector<tagRECT>> textLines{boxes};
    std::vector<tagRECT> noBoxes;
    EXPECT_EQ(other.VsOthersProcess(Blank(400, 300), noBoxes, textLines, portrait, 1, false), -1);
    EXPECT_EQ(other.VsOthersProcess(Blank(400, 300), boxes, textLines, portrait, 1, false), -141);
    EXPECT_EQ(other.m_nDirection, -1);
    std::vector<FOUR_POINTS> wide{{{100, 100}, {700, 100}, {100, 500}, {700, 500}}};
    EXPECT_EQ(other.VsOthersProcess(Blank(400, 300), boxes, textLines, wide, 3, false), 3);
    EXPECT_EQ(other.m_nDirection, 0);
    EXPECT_EQ(other.m_vecCorners.size(), 4u);
}

// The text layout of the ROI crop grows the min region to enclose the text, in frame pixels also when the ROI
// starts left of the frame (the crop then starts at the frame's edge).
TEST_F(VideoStreamSearch, TextLayoutGrowsTheMinRegion)
{
    cv::Mat m(720, 1280, CV_8UC1, cv::Scalar(230));
    for (int i = 0; i < 6; ++i)
        cv::rectangle(m, cv::Rect(20 + 30 * i, 300, 14, 20), cv::Scalar(20), cv::FILLED);
    CRawImage frame = matimage::FromMat(m);
    struct Case
    {
        tagRECT roi;
        tagRECT min; // after the layout
    };
    const Case cases[] = {
        {{-40, 250, 400, 400}, {20, 300, 240, 320}},
        {{10, 250, 450, 400}, {20, 300, 290, 320}},
    };
    for (const Case& c : cases) {
        CConfirmIDCardCorners finder;
        finder.VsGetMaxMinRegions(frame, c.roi);
        CRawImage crop;
        frame.Crop(&crop, c.roi);
        std::vector<tagRECT> boxes;
        std::vector<std::vector<tagRECT>> lines;
        ASSERT_EQ(finder.VsAutoLayout(crop, boxes, lines), 1);
        EXPECT_EQ(boxes.size(), 6u);
        const tagRECT& r = finder.m_rcMinRegion;
        EXPECT_EQ(std::vector<int>({r.left, r.top, r.right, r.bottom}),
                  std::vector<int>({c.min.left, c.min.top, c.min.right, c.min.bottom}));
    }
    // No text: 0, the min region as it was.
    CConfirmIDCardCorners finder;
    finder.VsGetMaxMinRegions(Blank(), {300, 200, 900, 600});
    std::vector<tagRECT> boxes;
    std::vector<std::vector<tagRECT>> lines;
    EXPECT_EQ(finder.VsAutoLayout(Blank(600, 400), boxes, lines), 0);
    EXPECT_EQ(finder.m_rcMinRegion.left, 460);
}

// The line-box filter keeps lines inside the box the lists span (clipped to the max region) and long enough.
TEST_F(VideoStreamSearch, LineBoxFilter)
{
    CConfirmIDCardCorners finder;
    finder.VsGetMaxMinRegions(Blank(), {300, 200, 1000, 600}); // max (140, 110, 1160, 690), min 380 x 220
    std::vector<LIINE_INFO> left{Line({100, 250}, {100, 550}), Line({320, 250}, {320, 550}),
                                 Line({340, 300}, {340, 340})};
    std::vector<LIINE_INFO> right{Line({980, 250}, {980, 550})};
    std::vector<LIINE_INFO> top{Line({350, 210}, {950, 210}), Line({350, 230}, {420, 230})};
    std::vector<LIINE_INFO> bottom{Line({350, 590}, {950, 590})};
    finder.VsFilterLines(left, top, right, bottom);
    // The box runs from the max region's left (the far left line is clipped out) to 980 and 210 to 590; lines
    // shorter than 44 (sides) or 76 (top and bottom) go.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].ptStart.x, 320);
    EXPECT_EQ(top.size(), 1u);
    EXPECT_EQ(right.size(), 1u);
    EXPECT_EQ(bottom.size(), 1u);
}

} // namespace
