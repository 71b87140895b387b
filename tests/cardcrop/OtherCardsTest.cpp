/*
 * Runs CConfirmIDCardCorners over card types other than ID cards, and checks its line and layout
 * helpers on hand-made input. The process tests get their picture from Take, which renders a card
 * into a frame and passes on its true corners as the candidate, so the search for an outline is
 * not what they measure. Each process returns a code and leaves direction, corners and kept card
 * in the finder's members, which the tests read afterwards; most cases therefore start with a
 * fresh finder. The fixture installs the glyph recogniser around each test, since direction is
 * judged by reading characters.
 */
#include "cardcrop/ConfirmIDCardCorners.h"
#include "ipservice/AutoLayout.h"

#include "CardFixtures.h"
#include "GlyphFixtures.h"

#include <gtest/gtest.h>

namespace {

class OtherCards : public cardtest::GlyphTest
{
};

// One rendered picture with its answer: the grey image and corners go into the process under test,
// while the frame keeps the exact homography for checking the result.
struct Shot
{
    CRawImage grey;
    FOUR_POINTS corners;
    cardgen::Frame frame;
};

// The turns are quarter turns of the card within the frame. Card seed, width share and generator
// seed are fixed, so equal arguments give the same picture and the thresholds in the tests stay
// meaningful.
Shot Take(cardgen::CardKind kind, int turns, bool dark = false)
{
    const cardgen::Card card = cardgen::RenderCard({kind, dark, 1});
    cardgen::Placement p;
    p.quarterTurns = turns;
    p.cardWidthShare = 0.75;
    std::mt19937 rng(11);
    Shot s;
    s.frame = cardgen::MakeFrame(card, p, cardgen::Degrade{}, rng);
    s.grey = matimage::FromMat(s.frame.grey);
    const auto q = cardtest::Rounded(s.frame.truth.corners);
    // The points go in as left top, right top, left bottom, right bottom. The last field is 1 when
    // the card lies wide in the frame (0 or 2 quarter turns) and 0 when it stands tall (1 or 3).
    s.corners = {q[0], q[1], q[2], q[3], turns % 2 == 0 ? 1 : 0};
    return s;
}

TEST_F(OtherCards, DirectionsOfTheOtherProcesses)
{
    struct Case
    {
        const char* what;
        int type;
        cardgen::CardKind kind;
        int turns;
        // Reaches RTOthersProcess only. The rows of types 7, 2, 8 and 6 leave it false and still
        // expect a half turn to be found.
        bool detect180;
        int result, direction;
    };
    // Without the half-turn test a portrait card is only known to lie on its side: the first row,
    // placed with 3 quarter turns, expects direction 1, while the general process expects 3 for
    // the same placement. A refused licence expects a negative code and direction -1.
    const Case cases[] = {
        {"other card, portrait, no half-turn test", 1, cardgen::CardKind::kLatinCard, 3, false, 1, 1},
        {"other card upside down", 3, cardgen::CardKind::kLatinCard, 2, true, 3, 2},
        {"general document upside down", 7, cardgen::CardKind::kLatinCard, 2, false, 7, 2},
        {"general document on its side, top to the right", 7, cardgen::CardKind::kLatinCard, 3, false, 7, 3},
        {"business card upright", 2, cardgen::CardKind::kBusinessCard, 0, false, 2, 0},
        {"business card upside down", 2, cardgen::CardKind::kBusinessCard, 2, false, 2, 2},
        {"inner-frame card upside down", 8, cardgen::CardKind::kInnerFrame, 2, false, 8, 2},
        {"vehicle licence", 6, cardgen::CardKind::kLicence, 0, false, 6, 0},
        {"vehicle licence upside down", 6, cardgen::CardKind::kLicence, 2, false, 6, 2},
        {"not a licence", 6, cardgen::CardKind::kIDBack, 0, false, -139, -1},
    };
    for (const Case& c : cases) {
        Shot s = Take(c.kind, c.turns);
        std::vector<FOUR_POINTS> candidates = {s.corners};
        CConfirmIDCardCorners finder;
        int r = 0;
        switch (c.type) {
        case 1:
        case 3:
            r = finder.RTOthersProcess(s.grey, candidates, c.type, c.detect180);
            break;
        case 7:
            r = finder.RTCloudGeneralProcess(s.grey, candidates, 7);
            break;
        case 2:
            r = finder.RTBCProcess(s.grey, candidates, 2);
            break;
        case 8:
            r = finder.RTBLProcess(s.grey, candidates, 8);
            break;
        case 6:
            r = finder.RTDrivingProcess(s.grey, candidates);
            break;
        }
        EXPECT_EQ(r, c.result) << c.what;
        EXPECT_EQ(finder.m_nDirection, c.direction) << c.what;
        if (c.type == 7 || c.type == 6 || (c.type == 3 && c.detect180)) {
            // The kept card is upright.
            if (r > 0) {
                const cv::Size size = cardgen::CanvasSize(c.kind);
                cv::Mat reference;
                // The homography leads from the card canvas to the frame, and warpPerspective
                // wants the map from source to target, so its inverse cuts the upright card out of
                // the frame.
                cv::warpPerspective(s.frame.grey, reference, cv::Mat(s.frame.truth.homography.inv()), size);
                cv::Mat kept = matimage::ToMat(finder.m_imgPT);
                // absdiff throws on images of different sizes; the check turns that into a failure
                // that names the case, and the remaining cases still run.
                if (kept.size() == size) {
                    cv::Mat diff;
                    cv::absdiff(kept, reference, diff);
                    EXPECT_LT(cv::mean(diff)[0], 14.0) << c.what;
                } else {
                    ADD_FAILURE() << c.what << ": kept card of another size";
                }
            }
        }
    }
    std::vector<FOUR_POINTS> none;
    // No image and no candidates must give -1 instead of a type code.
    EXPECT_EQ(CConfirmIDCardCorners().RTBCProcess(CRawImage(), none, 2), -1);
    EXPECT_EQ(CConfirmIDCardCorners().RTDrivingProcess(CRawImage(), none), -1);
}

// The licence process tries every candidate: the second one passing replaces the corners set from the first.
TEST_F(OtherCards, LicenceCandidateReplacesCorners)
{
    Shot s = Take(cardgen::CardKind::kLicence, 0);
    // A box of 295 by 195 pixels near the frame's corner, which does not follow the card's
    // outline.
    const FOUR_POINTS wrong{{5, 5}, {300, 5}, {5, 200}, {300, 200}, 1};
    std::vector<FOUR_POINTS> candidates = {wrong, s.corners};
    CConfirmIDCardCorners finder;
    finder.RTGetVecPoints(candidates);
    EXPECT_EQ(finder.RTDrivingProcess(s.grey, candidates), 6);
    // Four points, not eight: the passing candidate's corners take the place of the earlier ones
    // and are not appended to them.
    ASSERT_EQ(finder.m_vecCorners.size(), 4u);
    EXPECT_EQ(finder.m_vecCorners[0].x, s.corners.ptLT.x);
}

// White text on a dark business card: the direction is judged on the negative, the kept card keeps the frame's
// colours.
TEST_F(OtherCards, LightOnDarkBusinessCard)
{
    for (int turns : {0, 2}) {
        Shot s = Take(cardgen::CardKind::kBusinessCard, turns, true);
        std::vector<FOUR_POINTS> candidates = {s.corners};
        CConfirmIDCardCorners finder;
        EXPECT_EQ(finder.RTBCProcess(s.grey, candidates, 2), 2);
        EXPECT_EQ(finder.m_nDirection, turns);
        EXPECT_EQ(finder.m_nBCDirect, 0);
        // A dark card keeps a low mean; had the negative been kept, a mean below 110 would have
        // become one above 145.
        EXPECT_LT(cv::mean(matimage::ToMat(finder.m_imgPT))[0], 110.0);
    }
    // The negative covers the whole image, its last row and column too.
    Shot s = Take(cardgen::CardKind::kBusinessCard, 0, true);
    CRawImage card;
    ASSERT_TRUE(CConfirmIDCardCorners::Rectify(s.grey, s.corners, 856, 540, card));
    // Read before the call, because IsBlackImageEx inverts the image in place when it answers
    // true. Row 539 and column 855 are the last of an 856 by 540 card.
    const uint8_t corner = card.Row(539)[855];
    EXPECT_TRUE(CConfirmIDCardCorners::IsBlackImageEx(card));
    EXPECT_EQ(card.Row(539)[855], 255 - corner);
    Shot light = Take(cardgen::CardKind::kBusinessCard, 0, false);
    CRawImage lightCard;
    ASSERT_TRUE(CConfirmIDCardCorners::Rectify(light.grey, light.corners, 856, 540, lightCard));
    // An image judged light must come back unchanged, so a separate copy is kept for the
    // comparison.
    const cv::Mat before = matimage::ToMat(lightCard).clone();
    EXPECT_FALSE(CConfirmIDCardCorners::IsBlackImageEx(lightCard));
    EXPECT_EQ(cv::norm(before, matimage::ToMat(lightCard), cv::NORM_INF), 0);
}

TEST_F(OtherCards, InnerFrameLines)
{
    const auto h = [](int x1, int x2, int y) {
        LIINE_INFO l = cardtest::Line({x1, y}, {x2, y});
        l.nAngle = 0;
        return l;
    };
    // Two pieces with a 20 px gap link into one line whose length field holds its length; 35 px stay apart.
    std::vector<LIINE_INFO> lines = {h(100, 300, 50), h(320, 500, 51)};
    CConfirmIDCardCorners::LinkHorLine(lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].ptStart.x, 100);
    EXPECT_EQ(lines[0].ptEnd.x, 500);
    EXPECT_EQ(lines[0].nLength, 400);
    lines = {h(100, 300, 50), h(335, 500, 50)};
    CConfirmIDCardCorners::LinkHorLine(lines);
    EXPECT_EQ(lines.size(), 2u);
    // The gap is 35 px as before, but the pieces are 100 and 95 px long and both are dropped;
    // those of 200 and 165 px above were kept.
    lines = {h(100, 200, 50), h(235, 330, 50)}; // apart and each too short
    CConfirmIDCardCorners::LinkHorLine(lines);
    EXPECT_TRUE(lines.empty());
    // The first two overlap from 300 to 400 and lie 2 px apart in height, so they become one line
    // from 100 to 600. The third, 250 px lower, stays on its own.
    lines = {h(100, 400, 50), h(300, 600, 52), h(100, 500, 300)};
    CConfirmIDCardCorners::MergeHorLine(lines);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].ptEnd.x, 600);
    EXPECT_EQ(lines[0].nLength, 500);

    // An outline whose sides each have an inner line 30 px inside moves onto those lines.
    CConfirmIDCardCorners finder;
    cardtest::FakeLineSource source;
    finder.SetLineSource(&source);
    // No image has been given to this finder, so the frame size is set by hand.
    finder.m_nImgWidth = 1280;
    finder.m_nImgHeight = 720;
    std::vector<FOUR_POINTS> candidates = {{{100, 100}, {900, 100}, {100, 600}, {900, 600}, 1},
                                           {{0, 0}, {9, 0}, {0, 9}, {9, 9}, 1}};
    const std::vector<LIINE_INFO> vertical = {cardtest::Line({130, 110}, {130, 590}),
                                              cardtest::Line({870, 110}, {870, 590})};
    const std::vector<LIINE_INFO> horizontal = {cardtest::Line({110, 130}, {890, 130}),
                                                cardtest::Line({110, 570}, {890, 570})};
    // The new corners are where the inner lines cross: 130 and 870 across, 130 and 570 down. The
    // second candidate, only 9 px wide, is removed from the list.
    finder.ReSize4Points4BL(candidates, horizontal, vertical);
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates[0].ptLT.x, 130);
    EXPECT_EQ(candidates[0].ptLT.y, 130);
    EXPECT_EQ(candidates[0].ptRB.x, 870);
    EXPECT_EQ(candidates[0].ptRB.y, 570);
    // Any empty list leaves the candidates alone.
    std::vector<FOUR_POINTS> kept = {{{100, 100}, {900, 100}, {100, 600}, {900, 600}, 1}};
    finder.ReSize4Points4BL(kept, {}, vertical);
    EXPECT_EQ(kept[0].ptLT.x, 100);

    // On a rendered inner-frame card the half-size segment detector finds the inner frame's sides.
    Shot s = Take(cardgen::CardKind::kInnerFrame, 0);
    std::vector<LIINE_INFO> hl, vl;
    ASSERT_TRUE(finder.DetectLines4BL(s.grey.Rows(), s.grey.m_nWidth, s.grey.m_nHeight, hl, vl));
    EXPECT_GE(hl.size(), 2u);
    EXPECT_GE(vl.size(), 2u);
    // The stored length must agree with the end points returned; a length left at half scale would
    // be half this distance.
    for (const LIINE_INFO& l : hl)
        EXPECT_EQ(l.nLength, cardcrop::qzgetDistance(l.ptStart, l.ptEnd));
}

TEST_F(OtherCards, LayoutChecks)
{
    using libIPLayout::TextLineInfo;
    CRawImage grey;
    grey.Init(50, 50, 8, 300);
    libIPLayout::CAutoLayout layout;
    // Three inputs that must be refused: an 8-bit image, a 1-bit image only 2 px wide, and a
    // rectangle whose left and right are equal.
    EXPECT_FALSE(CConfirmIDCardCorners::fullImage(grey, layout, {}, false));
    CRawImage thin;
    thin.Init(2, 50, 1, 300);
    EXPECT_FALSE(CConfirmIDCardCorners::fullImage(thin, layout, {}, false));
    CRawImage bin;
    bin.Init(50, 50, 1, 300);
    EXPECT_FALSE(CConfirmIDCardCorners::fullImage(bin, layout, {10, 10, 10, 20}, true));

    // Boxes are 15 px wide at steps of 20 whatever the width of the rectangle, so in the 30 px
    // wide lines the fifth box ends 95 px from the left edge, outside it.
    const auto line = [](tagRECT r, int boxes) {
        TextLineInfo l;
        l.rect = r;
        for (int i = 0; i < boxes; ++i)
            l.chars.push_back({r.left + i * 20, r.top, r.left + i * 20 + 15, r.bottom});
        return l;
    };
    libIPLayout::CAutoLayout lines;
    for (int i = 0; i < 4; ++i) {
        lines.m_vecLines.push_back(line({0, i * 40, 300, i * 40 + 30}, 5));        // across
        lines.m_vecLines.push_back(line({400 + i * 40, 0, 430 + i * 40, 300}, 5)); // down
    }
    lines.m_vecLines.push_back(line({0, 0, 10, 10}, 2)); // too few boxes, counted in the means only
    CConfirmIDCardCorners finder;
    std::vector<TextLineInfo> kept;
    // Four lines run across and four down, a tie, for which the answer is 5.
    EXPECT_EQ(finder.judgetCardHorOrVer(lines, kept), 5);
    EXPECT_EQ(kept.size(), 8u);
    // 1320 / 9 gives 146 in whole numbers. The ninth line counts in the divisor, but its own width
    // of 10 is not in the sum, which would make it 147.
    EXPECT_EQ(finder.m_nTextLineWidth, (4 * 300 + 4 * 30) / 9);

    // Two boxes whose centres lie further apart vertically than they overlap: broken when few, not in a
    // line of five.
    TextLineInfo two;
    // The centres are 30 px apart in height and the boxes share no rows.
    two.chars = {{0, 0, 10, 10}, {20, 30, 30, 40}};
    EXPECT_TRUE(CConfirmIDCardCorners::judgeBlockOverlap(two, 4));
    TextLineInfo five = two;
    for (int i = 0; i < 3; ++i)
        five.chars.push_back({40 + 20 * i, 30, 50 + 20 * i, 40});
    EXPECT_FALSE(CConfirmIDCardCorners::judgeBlockOverlap(five, 4));
    TextLineInfo overlapping;
    // The first two boxes share 15 of their 20 px in width, which marks even a level line as
    // broken.
    overlapping.chars = {{0, 0, 20, 10}, {5, 0, 25, 10}, {40, 0, 60, 10}};
    EXPECT_TRUE(CConfirmIDCardCorners::judgeBlockOverlap(overlapping, 4));
    // A lone line stays although it is judged broken; next to a second line the same one is
    // removed.
    std::vector<TextLineInfo> single = {two};
    CConfirmIDCardCorners::deleteLine(single, 4);
    EXPECT_EQ(single.size(), 1u);
    std::vector<TextLineInfo> pair = {two, five};
    CConfirmIDCardCorners::deleteLine(pair, 4);
    ASSERT_EQ(pair.size(), 1u);
    EXPECT_EQ(pair[0].chars.size(), 5u);
}

} // namespace
