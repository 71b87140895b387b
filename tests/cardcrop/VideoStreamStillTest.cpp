// The still-image identity-card corner finder: generated photos through both branches and both detectors, then
// the number-line search, the card rectangle, the line choice and the failure codes.
#include "cardcrop/ConfirmIDCardCorners.h"
#include "cardcrop/ServiceSources.h"

#include "GlyphFixtures.h"
#include "VideoStreamFixtures.h"

#include <gtest/gtest.h>

namespace {

using cardtest::Fields;
using CC = CConfirmIDCardCorners;
using cardgen::CardKind;
using cardtest::FakeEdgeSource;
using cardtest::Line;

class StillCorners : public cardtest::GlyphTest
{
};

TEST_F(StillCorners, GeneratedPhotos)
{
    struct Case
    {
        const char* what;
        CardKind card;
        int mode;
        int turns;
        bool allowHalfTurn;
        cv::Size size;
        int code;
        int direction;
    };
    const Case cases[] = {
        {"front", CardKind::kIDFront, 4, 0, false, {1280, 720}, 4, 0},
        {"front, either side", CardKind::kIDFront, 0, 0, false, {1280, 720}, 4, 0},
        {"upside-down front", CardKind::kIDFront, 0, 2, true, {1280, 720}, 4, 2},
        {"upside-down front, no half turn", CardKind::kIDFront, 4, 2, false, {1280, 720}, -102, 2},
        {"back, either side", CardKind::kIDBack, 0, 0, false, {1280, 720}, 5, 0},
        {"upside-down back", CardKind::kIDBack, 5, 2, false, {1280, 720}, 5, 2},
        {"front asked as back", CardKind::kIDFront, 5, 0, false, {1280, 720}, -139, 0},
        {"front, Edge Drawing size", CardKind::kIDFront, 0, 0, false, {1024, 768}, 4, 0},
        {"back, Edge Drawing size", CardKind::kIDBack, 0, 0, false, {1024, 768}, 5, 0},
    };
    for (const Case& c : cases)
        for (uint32_t seed = 2; seed <= 3; ++seed) {
            SCOPED_TRACE(testing::Message() << c.what << " seed " << seed);
            const cardtest::RoiFrame f = cardtest::MakeRoiFrame(c.card, c.turns, seed, c.size, 0.0, 1.0, 0.0);
            CQZLineSource lines;
            CLayModeSource layMode;
            CConfirmIDCardCorners finder;
            finder.SetLineSource(&lines);
            finder.SetLayModeJudge(&layMode);
            CRawImage image = f.frame;
            EXPECT_EQ(finder.FindCorners(image, f.roi, c.mode, c.allowHalfTurn), c.code);
            EXPECT_EQ(finder.m_nDirection, c.direction);
            if (c.code == -102) {
                EXPECT_TRUE(finder.m_vecCorners.empty());
                continue;
            }
            // The card's own corners: an upside-down card's bottom-right (in the image) comes first.
            std::vector<tagPOINT> inImage = finder.m_vecCorners;
            if (c.direction == 2)
                std::reverse(inImage.begin(), inImage.end());
            EXPECT_LT(cardtest::CornerError(inImage, f.truth.corners, f.size), 0.015);
        }
    CConfirmIDCardCorners finder;
    const cardtest::RoiFrame f = cardtest::MakeRoiFrame(CardKind::kIDFront, 0, 1);
    CRawImage image = f.frame;
    EXPECT_EQ(finder.FindCorners(image, f.roi, 3, true), -1);
}

// Boxes 20 x 30 at y0, gap apart, from x0.
std::vector<tagRECT> NumberRow(int n, int y0, int gap = 4, int x0 = 100)
{
    std::vector<tagRECT> row;
    for (int i = 0; i < n; ++i)
        row.push_back({x0 + (20 + gap) * i, y0, x0 + (20 + gap) * i + 20, y0 + 30});
    return row;
}

TEST_F(StillCorners, NumberLineSearch)
{
    CRawImage page;
    page.Init(1200, 720, 1, 300);
    struct Case
    {
        const char* what;
        std::vector<tagRECT> boxes;
        size_t found;
        bool upsideDown;
    };
    std::vector<tagRECT> broken = NumberRow(18, 500);
    for (const tagRECT& b : NumberRow(4, 500, 4, 100 + 24 * 18 + 30))
        broken.push_back(b);
    const Case cases[] = {
        {"15 boxes are never searched", NumberRow(15, 500), 0, false},
        {"16 boxes", NumberRow(16, 500), 16, false},
        {"19 boxes", NumberRow(19, 500), 19, false},
        {"20 evenly spaced boxes are no number", NumberRow(20, 500), 0, false},
        {"18 then a gap of 34 and 4 more", broken, 18, false},
        {"18 in the upper half", NumberRow(18, 100), 18, true},
    };
    for (const Case& c : cases) {
        std::vector<tagRECT> id;
        std::vector<std::vector<tagRECT>> lines;
        CC::CalIDPos(page, c.boxes, id, 360, lines);
        ASSERT_EQ(id.size(), c.found) << c.what;
        if (c.found == 0)
            continue;
        // Reading order: left to right, or right to left on an upside-down card.
        EXPECT_EQ(id.front().left, c.upsideDown ? 100 + 24 * (static_cast<int>(c.found) - 1) : 100) << c.what;
    }
    // Text lines: one per row band, with the boxes in input order; a band running to the last row is dropped.
    std::vector<tagRECT> rows;
    for (int i = 0; i < 3; ++i) {
        rows.push_back({100 + 30 * i, 300, 120 + 30 * i, 330});
        rows.push_back({500 + 30 * i, 100, 520 + 30 * i, 130});
        rows.push_back({800 + 30 * i, 700, 820 + 30 * i, 730});
    }
    std::vector<std::vector<tagRECT>> lines;
    EXPECT_EQ(CC::CalWordLinePos(page, rows, lines), 1);
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_EQ(lines[0].size(), 3u);
    EXPECT_EQ(lines[0][0].left, 500);
    EXPECT_EQ(lines[0][2].left, 560);
    ASSERT_EQ(lines[1].size(), 3u);
    EXPECT_EQ(lines[1][0].left, 100);
    EXPECT_EQ(CC::mid(3, 9, 5), 5);
}

TEST_F(StillCorners, CardRectangleFromTheNumberLine)
{
    int hs = 0, ws = 0, mw = 0, mh = 0;
    // 29 sets the maximum, 31 raises it, 30 is the largest that does not.
    EXPECT_EQ(CC::CalIDRegionElem({{0, 0, 20, 29}, {0, 0, 22, 31}, {0, 0, 21, 30}, {0, 0, 20, 29}}, hs, ws, mw, mh), 1);
    EXPECT_EQ(hs, 30);
    EXPECT_EQ(ws, 21);
    EXPECT_EQ(mh, 29);
    EXPECT_EQ(mw, 20);
    EXPECT_EQ(CC::CalIDRegionElem({{0, 0, 20, 29}}, hs, ws, mw, mh), 0);

    // Number characters 29 high make a card of 540 x 834.
    std::vector<tagRECT> id;
    for (int i = 0; i < 18; ++i)
        id.push_back({400 + 22 * i, 500, 400 + 22 * i + 18, 529});
    CConfirmIDCardCorners finder;
    finder.m_nDirection = 0;
    tagRECT card{};
    finder.CalCardRegionByID(id, 1280, 720, card);
    EXPECT_EQ(Fields(card), std::vector<int>({106, 59, 940, 599}));
    // Upside down the first box is the rightmost and the card extends up and to the left of it, from the image's
    // right edge when it would reach past it.
    std::reverse(id.begin(), id.end());
    finder.m_nDirection = 2;
    for (tagRECT& b : id)
        b.top -= 400, b.bottom -= 400;
    finder.CalCardRegionByID(id, 1000, 720, card);
    EXPECT_EQ(Fields(card), std::vector<int>({165, 30, 999, 570}));
    tagRECT box;
    EXPECT_EQ(Fields(CC::GetIDCardNumbRegion(id, box)), std::vector<int>({400, 100, 792, 129}));
    EXPECT_EQ(Fields(CC::GetIDCardNumbRegion({}, box)), std::vector<int>({0, 0, 0, 0}));
}

TEST_F(StillCorners, LineChoiceAroundTheText)
{
    // Text block 600 x 300: lines at least 75 long, at most 10 px inside the block, alongside it or reaching it
    // from within 75 (sides) or 150 (top and bottom).
    const tagRECT text{100, 100, 700, 400};
    struct Case
    {
        const char* what;
        int side;
        LIINE_INFO line;
        bool kept;
    };
    const Case cases[] = {
        {"left, 10 px out", 1, Line({90, 120}, {90, 380}), true},
        {"left, 10 px in", 1, Line({110, 120}, {110, 380}), true},
        {"left, 11 px in", 1, Line({111, 120}, {111, 380}), false},
        {"left, 74 long", 1, Line({80, 200}, {80, 274}), false},
        {"left above, reaching the text", 1, Line({80, 0}, {80, 100}), true},
        {"left above, short of the text", 1, Line({80, 0}, {80, 95}), false},
        {"left far above", 1, Line({80, -160}, {80, 100}), false},
        {"right, 10 px in", 2, Line({690, 120}, {690, 380}), true},
        {"top, 10 px in", 3, Line({120, 110}, {680, 110}), true},
        {"top, 11 px in", 3, Line({120, 111}, {680, 111}), false},
        {"top, left of the text, reaching it", 3, Line({-80, 90}, {100, 90}), true},
        {"bottom, 20 px out", 4, Line({120, 420}, {680, 420}), true},
    };
    for (const Case& c : cases) {
        std::vector<LIINE_INFO> list{c.line};
        EXPECT_EQ(CC::SelectLineForIDCard(list, text, c.side), c.kept) << c.what;
    }
    // The line nearest the text scores best.
    std::vector<LIINE_INFO> left{Line({40, 120}, {40, 380}), Line({95, 120}, {95, 380})};
    ASSERT_TRUE(CC::SelectLineForIDCard(left, text, 1));
    EXPECT_EQ(left[0].ptStart.x, 95);

    // Back lines: inside the ROI grown by an eighth, or anywhere on a 1024 x 768 image; at least 0.12 of the ROI.
    const tagRECT roi{200, 200, 600, 500}; // eighths 50 and 37
    std::vector<LIINE_INFO> outside{Line({140, 220}, {140, 480})};
    EXPECT_FALSE(CC::SelectLineForIDCard_Back(outside, {0, 0, 1279, 719}, roi, 1));
    outside = {Line({140, 220}, {140, 480})};
    EXPECT_TRUE(CC::SelectLineForIDCard_Back(outside, {0, 0, 1023, 767}, roi, 1));
    std::vector<LIINE_INFO> shortTop{Line({300, 190}, {335, 190})};
    EXPECT_FALSE(CC::SelectLineForIDCard_Back(shortTop, {0, 0, 1279, 719}, roi, 3));
    std::vector<LIINE_INFO> backLeft{Line({160, 220}, {160, 480}), Line({245, 220}, {245, 480})};
    ASSERT_TRUE(CC::SelectLineForIDCard_Back(backLeft, {0, 0, 1279, 719}, roi, 1));
    EXPECT_EQ(backLeft[0].ptStart.x, 245); // at the ROI's left moved an eighth in
}

TEST_F(StillCorners, TextBlockFromTheNumberLine)
{
    CConfirmIDCardCorners finder;
    finder.m_nDirection = 0;
    const std::vector<tagRECT> id = NumberRow(18, 500, 4, 300);
    const std::vector<std::vector<tagRECT>> lines{
        {{300, 200, 320, 230}, {330, 200, 350, 230}}, {{305, 300, 325, 330}, {500, 310, 520, 340}}, id};
    const tagRECT card{100, 50, 1000, 600};
    tagRECT text{};
    finder.FindTextLineSide(lines, id, card, text);
    EXPECT_EQ(Fields(text), std::vector<int>({280, 180, 300 + 24 * 17 + 20 + 20, 530}));
    // Another direction keeps the card rectangle; so do fewer than two boxes.
    finder.m_nDirection = 1;
    finder.FindTextLineSide(lines, id, card, text);
    EXPECT_EQ(Fields(text), Fields(card));
}

TEST_F(StillCorners, DetectorsAndFailureCodes)
{
    // Edge Drawing on a 1024 x 768 image, RNFA on any other, both with the finder's offset scale.
    for (const auto& [size, detector] :
         std::vector<std::pair<cv::Size, std::string>>{{{1024, 768}, "E"}, {{1280, 720}, "R"}, {{1024, 769}, "R"}}) {
        FakeEdgeSource lines;
        CConfirmIDCardCorners finder;
        finder.SetLineSource(&lines);
        CRawImage grey;
        grey.Init(size.width, size.height, 8, 300);
        std::vector<LIINE_INFO> l, t, r, b;
        int flags[4] = {};
        finder.DetectSideLine(grey, {100, 100, 600, 400}, l, t, r, b, flags);
        EXPECT_EQ(lines.asked, detector);
        EXPECT_EQ(lines.offScale, 8);
    }
    // A photo without a number line: -121 asked for the front.
    cv::Mat blank(720, 1280, CV_8UC1, cv::Scalar(220));
    CRawImage image = matimage::FromMat(blank);
    FakeEdgeSource lines;
    lines.edges = cardtest::EdgesOf({{{200, 100}, {1056, 100}, {200, 640}, {1056, 640}}});
    CConfirmIDCardCorners finder;
    finder.SetLineSource(&lines);
    const tagRECT roi{200, 100, 1056, 640};
    EXPECT_EQ(finder.FindCorners(image, roi, 4, true), -121);
    // The back branch: no side lines -104, an empty ROI -101, lines that do not fit the ROI -115.
    lines.fail = true;
    EXPECT_EQ(finder.FindCorners(image, roi, 5, true), -104);
    lines.fail = false;
    EXPECT_EQ(finder.FindCorners(image, {600, 100, 600, 640}, 5, true), -101);
    EXPECT_EQ(finder.FindCorners(image, {400, 250, 700, 450}, 5, true), -115);
    EXPECT_TRUE(finder.m_vecCorners.empty());
    // With the lines on the ROI the corners are found and kept although the key-character check fails.
    EXPECT_EQ(finder.FindCorners(image, roi, 0, true), -139);
    ASSERT_EQ(finder.m_vecCorners.size(), 4u);
    EXPECT_EQ(finder.m_vecCorners[0].x, 200);
    EXPECT_EQ(finder.m_vecCorners[3].y, 640);
}

} // namespace
