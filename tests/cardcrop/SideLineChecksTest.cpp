#include "cardcrop/CardConventions.h"
#include "cardcrop/ConfirmSideByID.h"
#include "cardcrop/DetectRegionValid.h"

#include "CardFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A card drawn at its own size (856 x 540) into a 1280 x 720 frame, turned by an angle; its region is the card's
// bounding box.
struct Placed
{
    CRawImage grey;
    tagRECT region;
};

Placed Place(cardgen::CardKind kind, double angle, int turns = 0)
{
    const cardgen::Card card = cardgen::RenderCard({kind, false, 1});
    cardgen::Placement p;
    p.cardWidthShare = 856.0 / 1280.0;
    p.angleDegrees = angle;
    p.quarterTurns = turns;
    std::mt19937 rng(5);
    cardgen::Degrade d;
    d.texture = false;
    const cardgen::Frame f = cardgen::MakeFrame(card, p, d, rng);
    const cv::Rect& r = f.truth.roi;
    return {matimage::FromMat(f.grey), {r.x, r.y, r.x + r.width, r.y + r.height}};
}

std::vector<tagRECT> Row(int count, int left, int top, int step = 14, int width = 10, int height = 12)
{
    std::vector<tagRECT> boxes;
    for (int i = 0; i < count; ++i)
        boxes.push_back({left + i * step, top, left + i * step + width, top + height});
    return boxes;
}

TEST(RegionValidity, CardBackOnRenderedFrames)
{
    float angle = 5.0f;
    bool turned = true;
    CDetectRegionValid test;
    for (int method : {1, 3}) {
        CRawImage grey;
        EXPECT_TRUE(test.DetectValid(grey, {0, 0, 10, 10}, method, angle, turned));
        EXPECT_EQ(angle, 0.0f);
    }
    struct Case
    {
        cardgen::CardKind kind;
        int turns;
        bool retry;
        bool valid, upsideDown;
    };
    const Case cases[] = {
        {cardgen::CardKind::kIDBack, 0, false, true, false},    {cardgen::CardKind::kIDBack, 2, false, false, false},
        {cardgen::CardKind::kIDBack, 2, true, true, true},      {cardgen::CardKind::kIDFront, 0, true, false, false},
        {cardgen::CardKind::kLatinCard, 0, true, false, false},
    };
    for (const Case& c : cases) {
        Placed p = Place(c.kind, 0.0, c.turns);
        CDetectRegionValid v;
        v.m_bRetryTop = c.retry;
        angle = 9.0f;
        turned = false;
        EXPECT_EQ(v.DetectValid(p.grey, p.region, 0, angle, turned), c.valid) << static_cast<int>(c.kind) << c.turns;
        EXPECT_EQ(turned, c.upsideDown);
        if (c.valid) {
            EXPECT_LT(std::fabs(angle), 1.0f);
        }
    }
    // The text angle is in degrees, positive when the text rises to the right; the drivers convert it to radians.
    Placed tilted = Place(cardgen::CardKind::kIDBack, 2.0);
    CDetectRegionValid v;
    ASSERT_TRUE(v.DetectValid(tilted.grey, tilted.region, 0, angle, turned));
    // Box centres on the half-size window are whole pixels, so the measure is coarse.
    EXPECT_GT(angle, 0.5f);
    EXPECT_LT(angle, 6.0f);
    EXPECT_NEAR(cardcrop::DegreesToRadians(angle), angle * cardcrop::kPi / 180.0, 1e-9);
}

TEST(RegionValidity, BackAndLineRules)
{
    CDetectRegionValid v;
    float angle = 0;
    // Two rows, each a four-box label, a gap and seven boxes of value.
    const auto backRow = [](int top, int labelLeft) {
        std::vector<tagRECT> row = Row(4, labelLeft, top);
        const std::vector<tagRECT> value = Row(7, labelLeft + 100, top);
        row.insert(row.end(), value.begin(), value.end());
        return row;
    };
    const auto twoRows = [&](int secondLeft) {
        std::vector<tagRECT> boxes = backRow(10, 20);
        const std::vector<tagRECT> second = backRow(40, secondLeft);
        boxes.insert(boxes.end(), second.begin(), second.end());
        return boxes;
    };
    std::vector<tagRECT> boxes = twoRows(20);
    EXPECT_TRUE(v.IsIDCardBack(boxes, angle, 0));
    boxes = twoRows(29); // first boxes 9 px apart (last boxes too): passes
    EXPECT_TRUE(v.IsIDCardBack(boxes, angle, 0));
    boxes = twoRows(30); // 10 px
    EXPECT_FALSE(v.IsIDCardBack(boxes, angle, 0));
    boxes = twoRows(20);
    const std::vector<tagRECT> third = backRow(70, 20);
    boxes.insert(boxes.end(), third.begin(), third.end());
    EXPECT_FALSE(v.IsIDCardBack(boxes, angle, 0)); // three rows
    boxes = Row(11, 20, 10);
    const std::vector<tagRECT> second = backRow(40, 20);
    boxes.insert(boxes.end(), second.begin(), second.end());
    EXPECT_FALSE(v.IsIDCardBack(boxes, angle, 0)); // a row without a short label

    // Machine-readable lines: 40..50 boxes without a word gap.
    for (int n : {44, 51, 39, 40, 50}) {
        std::vector<tagRECT> line = Row(n, 10, 10);
        EXPECT_EQ(v.IsHaveJiduma(line, 0), n >= 40 && n <= 50) << n;
    }
    std::vector<tagRECT> split = Row(30, 10, 10);
    const std::vector<tagRECT> rest = Row(44, 30 * 14 + 40, 10);
    split.insert(split.end(), rest.begin(), rest.end());
    EXPECT_TRUE(v.IsHaveJiduma(split, 0)); // the run after the word gap
    // The number-line form: 16..20 boxes.
    for (int n : {18, 21, 15}) {
        std::vector<tagRECT> line = Row(n, 10, 10);
        EXPECT_EQ(v.IsHaveID(line), n >= 16 && n <= 20) << n;
    }
    std::vector<tagRECT> level = Row(5, 0, 10);
    EXPECT_EQ(CDetectRegionValid::CalAngle(level), 0.0f);
    std::vector<tagRECT> rising = {{0, 20, 10, 30}, {20, 10, 30, 20}, {40, 0, 50, 10}};
    EXPECT_NEAR(CDetectRegionValid::CalAngle(rising), 26.565f, 0.01f);
}

// A machine-readable line rendered in OCR-B passes the method-2 test; a region without one does not.
TEST(RegionValidity, RenderedMachineReadableLine)
{
    cv::Mat m(400, 1100, CV_8UC1, cv::Scalar(235));
    cardgen::DrawText(m, U"P<CHNZHANG<<HONGMEI<<<<<<<<<<<<<<<<<<<<<<<<", cardgen::DigitFont(), 22, {30, 330}, 20);
    CRawImage grey = matimage::FromMat(m);
    CDetectRegionValid v;
    float angle = 0;
    bool turned = false;
    EXPECT_TRUE(v.DetectValid(grey, {0, 0, 1100, 400}, 2, angle, turned));
    cv::Mat blank(400, 1100, CV_8UC1, cv::Scalar(235));
    CRawImage empty = matimage::FromMat(blank);
    EXPECT_FALSE(v.DetectValid(empty, {0, 0, 1100, 400}, 2, angle, turned));
}

TEST(SideByIdNumber, NumberRunRules)
{
    CConfirmSideByID check;
    std::vector<tagRECT> run;
    const auto digits = [](int count, int left, int top) { return Row(count, left, top, 20, 14, 30); };
    std::vector<tagRECT> boxes = digits(18, 100, 400);
    check.CalIDPos(boxes, run, 0);
    EXPECT_EQ(run.size(), 18u);
    boxes = digits(20, 100, 400); // the run reaches 20
    check.CalIDPos(boxes, run, 0);
    EXPECT_TRUE(run.empty());
    boxes = digits(9, 100, 400);
    std::vector<tagRECT> more = digits(9, 100 + 9 * 20 + 30, 400); // a gap above 3/5 of the height
    boxes.insert(boxes.end(), more.begin(), more.end());
    check.CalIDPos(boxes, run, 0);
    EXPECT_TRUE(run.empty());
    // Nine boxes ending one row and nine beginning the next do not form one number line.
    boxes = digits(8, 100, 100);
    more = digits(9, 100 + 8 * 20 + 40, 100);
    boxes.insert(boxes.end(), more.begin(), more.end());
    more = digits(9, 100, 200);
    boxes.insert(boxes.end(), more.begin(), more.end());
    more = digits(8, 100 + 9 * 20 + 40, 200);
    boxes.insert(boxes.end(), more.begin(), more.end());
    check.CalIDPos(boxes, run, 0);
    EXPECT_TRUE(run.empty());
    // Read right to left, a number at the top of an upside-down card.
    boxes = digits(17, 100, 50);
    check.CalIDPos(boxes, run, 1);
    ASSERT_EQ(run.size(), 17u);
    EXPECT_GT(run[0].left, run[1].left);

    // Characters 30 px high: the card is 558 high and 862 wide.
    tagRECT card{};
    CConfirmSideByID::ResizeRegionByID(digits(18, 400, 500), 2000, 2000, card, false);
    EXPECT_EQ(card.bottom - card.top, 558);
    EXPECT_EQ(card.right - card.left, 862);
    EXPECT_EQ(card.left, 400 - 862 * 30 / 85);
    std::vector<tagRECT> reversed = digits(18, 100, 300);
    std::reverse(reversed.begin(), reversed.end());
    CConfirmSideByID::ResizeRegionByID(reversed, 2000, 2000, card, true);
    EXPECT_EQ(card.right, reversed[0].right + 862 * 30 / 85);
    EXPECT_EQ(card.bottom, reversed[9].bottom + 558 * 45 / 55);
    CConfirmSideByID::ResizeRegionByID(reversed, 700, 2000, card, true);
    EXPECT_EQ(card.right, 699);
    int a = 0, b = 0, c = 0, d = 0;
    EXPECT_EQ(CConfirmSideByID::CalIDRegionElem({{0, 0, 1, 1}}, a, b, c, d), 0);
}

// A strip reaching above the image is clipped by the crop: its boxes map back from the clipped origin, so they
// land on the characters and not 20 px above them.
TEST(SideByIdNumber, StripBoxesOfAClippedStrip)
{
    cv::Mat m(300, 900, CV_8UC1, cv::Scalar(235));
    for (int i = 0; i < 18; ++i)
        cv::rectangle(m, cv::Rect(100 + i * 24, 40, 14, 30), cv::Scalar(20), cv::FILLED);
    CRawImage grey = matimage::FromMat(m);
    for (const tagRECT& strip : {tagRECT{0, -20, 900, 120}, tagRECT{0, 10, 900, 120}}) {
        const std::vector<tagRECT> boxes = CConfirmSideByID::StripBoxes(grey, strip, false);
        ASSERT_EQ(boxes.size(), 18u) << strip.top;
        for (const tagRECT& b : boxes) {
            EXPECT_NEAR(b.top, 40, 2) << strip.top;
            EXPECT_NEAR(b.bottom, 70, 2) << strip.top;
        }
    }
}

TEST(SideByIdNumber, RenderedFronts)
{
    struct Case
    {
        double angle;
        int turns;
        bool tryFlip;
        int regionResult; // region form
        int cornerResult; // corner form
    };
    const Case cases[] = {
        // The corner form measures from whole-pixel box centres: at 3.5 degrees it may round below the limit.
        {0.0, 0, false, 2, 1}, {2.5, 0, false, 2, 1}, {3.5, 0, false, 1, -1},
        {6.0, 0, false, 1, 0}, {0.0, 2, false, 0, 0}, {0.0, 2, true, 2, 0},
    };
    for (const Case& c : cases) {
        Placed p = Place(cardgen::CardKind::kIDFront, c.angle, c.turns);
        CConfirmSideByID check;
        check.m_bTryFlip = c.tryFlip;
        tagRECT card = p.region;
        float skew = 9;
        bool flipped = false;
        EXPECT_EQ(check.ConfirmSide(p.grey, p.region, 8, card, skew, flipped, true), c.regionResult)
            << c.angle << " " << c.turns;
        EXPECT_EQ(flipped, c.turns == 2 && c.tryFlip);
        if (c.regionResult == 2) {
            EXPECT_NEAR(card.left, p.region.left, (p.region.right - p.region.left) / 8);
            EXPECT_NEAR(card.bottom, p.region.bottom, (p.region.bottom - p.region.top) / 8);
        }
        if (c.angle != 0.0 && c.turns == 0) {
            EXPECT_NEAR(std::fabs(skew), c.angle * cardcrop::kPi / 180.0, 0.015); // radians
        }
        int corners[4][2] = {{-1, 0}, {0, 0}, {0, 0}, {0, 0}};
        CConfirmSideByID cornerCheck;
        const int cornerResult = cornerCheck.ConfirmSide(p.grey, p.region, corners, 8, skew);
        if (c.cornerResult >= 0) {
            EXPECT_EQ(cornerResult, c.cornerResult) << c.angle;
        }
        if (c.cornerResult == 1 && cornerResult == 1) {
            // Clockwise from the top-left: the third corner is the bottom-right.
            EXPECT_GT(corners[2][0], corners[0][0]);
            EXPECT_GT(corners[2][1], corners[0][1]);
            EXPECT_EQ(corners[3][0], corners[0][0]);
            EXPECT_EQ(corners[1][1], corners[0][1]);
            const cardcrop::Corners4 stored = cardcrop::ClockwiseToCornerOrder(
                {tagPOINT{corners[0][0], corners[0][1]}, tagPOINT{corners[1][0], corners[1][1]},
                 tagPOINT{corners[2][0], corners[2][1]}, tagPOINT{corners[3][0], corners[3][1]}});
            EXPECT_EQ(stored[cardcrop::kBottomLeft].x, corners[0][0]);
            EXPECT_EQ(stored[cardcrop::kBottomRight].y, corners[2][1]);
        }
    }
    // A region whose left side lies further from the derived card than an eighth of its width is refused.
    Placed p = Place(cardgen::CardKind::kIDFront, 0.0);
    tagRECT region = p.region;
    region.left -= (region.right - region.left) / 6;
    tagRECT card = region;
    float skew = 0;
    bool flipped = false;
    EXPECT_EQ(CConfirmSideByID().ConfirmSide(p.grey, region, 8, card, skew, flipped, true), 1);
}

} // namespace
