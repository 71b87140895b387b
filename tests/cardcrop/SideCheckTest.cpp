/*
 * Checks how ExclusiveCard judges from recognised characters whether an image shows the requested
 * side, 4 for the front and 5 for the back, and how CConfirmIDCardCorners uses corners to find
 * side, direction and rectified card. Rendered canvases go straight to the side check, while
 * generated frames pass through the finder with known corners. The rule tests skip recognition:
 * they fill the character results or boxes by hand and call one decision step. GlyphRecogniser
 * counts its calls in a static, which a test must zero before it can claim that nothing was read.
 */
#include "cardcrop/ConfirmIDCardCorners.h"
#include "cardcrop/ExclusiveCard.h"

#include "CardFixtures.h"
#include "GlyphFixtures.h"

#include <gtest/gtest.h>

namespace {

// Supplies the tests with rendered cards that fill the whole image, upright or turned by half.
class SideCheck : public cardtest::GlyphTest
{
protected:
    static CRawImage Canvas(cardgen::CardKind kind)
    {
        return matimage::FromMat(cardgen::RenderCard({kind, false, 1}).canvas);
    }
    // Mode 2 of Rotate is the half turn. The result goes to a second image, and the call is made
    // on a copy because the argument is const.
    static CRawImage Turned(const CRawImage& image)
    {
        CRawImage copy = image, out;
        copy.Rotate(&out, 2, 0.0);
        return out;
    }
};

// One recognised character whose first candidate, at distance 100, is far ahead of the second at
// 1000. Only the code and the horizontal extent vary, since the rules under test look at which
// characters occur and how far they spread across the line; all other fields are zero or fixed.
OCR_RESULT Result(uint16_t code, int left = 0, int right = 10)
{
    OCR_RESULT r{};
    r.left = left;
    r.right = right;
    r.bottom = 30;
    r.wCode[0] = code;
    r.wDistance[0] = 100;
    r.wDistance[1] = 1000;
    return r;
}

TEST_F(SideCheck, RealTimeFrontAndBackOfRenderedCards)
{
    const CRawImage front = Canvas(cardgen::CardKind::kIDFront);
    const CRawImage back = Canvas(cardgen::CardKind::kIDBack);
    struct Case
    {
        const char* what;
        const CRawImage* image;
        bool turned;
        // 4 asks for the front, 5 for the back.
        int side;
        bool confirmed;
    };
    const Case cases[] = {
        {"front as front", &front, false, 4, true},    {"back as back", &back, false, 5, true},
        {"front as back", &front, false, 5, false},    {"back as front", &back, false, 4, false},
        {"upside-down front", &front, true, 4, false}, {"upside-down back", &back, true, 5, false},
    };
    for (const Case& c : cases) {
        ExclusiveCard check(nullptr);
        const CRawImage image = c.turned ? Turned(*c.image) : *c.image;
        const int r = check.RTprocess(image, c.side);
        // Any answer from 1 up counts as confirmed; the refusal codes are not pinned here, only
        // printed when the check fails.
        EXPECT_EQ(r >= 1, c.confirmed) << c.what << " gave " << r;
    }
    // A side other than 4 and 5 reads nothing.
    cardtest::GlyphRecogniser::calls = 0;
    ExclusiveCard check(nullptr);
    EXPECT_EQ(check.RTprocess(front, 6), -6);
    EXPECT_EQ(cardtest::GlyphRecogniser::calls, 0);
    // The caller's image is not changed by the entry's crop.
    EXPECT_EQ(front.m_nWidth, 856);
    EXPECT_EQ(ExclusiveCard(nullptr).RTprocess(CRawImage(), 4), -1);
}

TEST_F(SideCheck, StillImageEntry)
{
    CRawImage tall;
    // One pixel taller than wide is already refused with -1. The 600 x 600 square below gets past
    // that test and, being plain white, ends at -4 instead.
    tall.Init(600, 601, 8, 300);
    EXPECT_EQ(ExclusiveCard(nullptr).process(tall, 4), -1);
    CRawImage square;
    square.Init(600, 600, 8, 300);
    std::fill(square.Bits(), square.Bits() + square.BlockSize(), 255);
    EXPECT_EQ(ExclusiveCard(nullptr).process(square, 4), -4);
    EXPECT_EQ(ExclusiveCard(nullptr).process(Canvas(cardgen::CardKind::kIDFront), 4), 1);
}

TEST_F(SideCheck, DecisionRules)
{
    struct Case
    {
        const char* what;
        int side;
        // 1 applies the still-image rules, 2 the rules for a camera frame.
        int mode;
        std::u16string codes;
        int expected;
    };
    // The frame rule for the back wants either three characters of one half of the key text or one
    // from each half: 签发机 and 签效 pass, 签发 does not. In the last case 17 digits are not enough,
    // because 公 is the only key character beside them.
    const Case cases[] = {
        {"still front: 14 digits", 4, 1, u"12345678901234", 1},
        {"still front: 13 digits", 4, 1, u"1234567890123", 0},
        {"still back: two keys", 5, 1, u"签有", 1},
        {"still back: one key", 5, 1, u"签", 0},
        {"frame back: three of one half", 5, 2, u"签发机", 1},
        {"frame back: two of one half", 5, 2, u"签发", 0},
        {"frame back: one of each", 5, 2, u"签效", 1},
        {"frame front: digits without two keys", 4, 2, u"公12345678901234567", 0},
    };
    for (const Case& c : cases) {
        ExclusiveCard check(nullptr);
        check.m_nSide = c.side;
        int x = 0;
        for (char16_t ch : c.codes) {
            // Boxes are 20 wide and start 25 apart, so they run from left to right without
            // touching.
            check.m_vecOcrResult.push_back(Result(ch, x, x + 20));
            x += 25;
        }
        CRawImage image;
        image.Init(830, 70, 8, 300);
        // The rules measure the boxes against the width of this image. Exclusive reads it through
        // the bare pointer, so it has to exist until the call returns.
        check.m_pImage = &image;
        EXPECT_EQ(check.Exclusive(c.mode), c.expected) << c.what;
    }
    // Two keys and 17 digits spanning less than 0.48 of the width, starting right of 0.42: refused; 16 digits pass.
    for (int digits : {17, 16}) {
        ExclusiveCard check(nullptr);
        check.m_nSide = 4;
        check.m_vecOcrResult = {Result(u'公'), Result(u'民')};
        // With 17 digits the boxes run from 400 to 420 + 16 * 22 = 772: 372 of 830 is about 0.45
        // of the width, under 0.48, and the start at 400 / 830 is about 0.48, right of 0.42. With
        // 16 digits they end at 750, an even shorter span, yet the answer is 1, so the span test
        // does not apply to 16 digits.
        for (int i = 0; i < digits; ++i)
            check.m_vecOcrResult.push_back(Result('0' + i % 10, 400 + i * 22, 420 + i * 22));
        CRawImage image;
        image.Init(830, 70, 8, 300);
        check.m_pImage = &image;
        EXPECT_EQ(check.Exclusive(2), digits == 17 ? 0 : 1) << digits;
    }
    // Neither characters nor an image are set, which gives -6 rather than a plain 0.
    ExclusiveCard none(nullptr);
    none.m_nSide = 4;
    EXPECT_EQ(none.Exclusive(2), -6);
}

TEST_F(SideCheck, NumberLineLevel)
{
    struct Case
    {
        int height;
        int wobble; // centre offset of every other box
        int expected;
    };
    // A height of 23 fails where 30 passes, and a wobble of 4 px fails where 1 px passes; each
    // failing case differs from the first in one value only.
    const Case cases[] = {{30, 0, 1}, {23, 0, 0}, {30, 4, 0}, {30, 1, 1}};
    for (const Case& c : cases) {
        ExclusiveCard check(nullptr);
        check.m_nSide = 4;
        // Eighteen boxes, the length of an identity number.
        for (int i = 0; i < 18; ++i) {
            // Top and bottom of every odd box move together, so the wobble shifts its centre and
            // leaves its height alone.
            const int top = 20 + ((i % 2) ? c.wobble : 0);
            check.m_vecCharRect.push_back({300 + i * 25, top, 318 + i * 25, top + c.height});
        }
        EXPECT_EQ(check.RTCheckNumSlant(), c.expected) << c.height << " " << c.wobble;
    }
}

TEST_F(SideCheck, LargeCharactersAndGivenBoxes)
{
    for (int blobs : {2, 1}) {
        cv::Mat m(200, 200, CV_8UC1, cv::Scalar(240));
        // The blobs are 20 x 30. Two of them are enough for a 1, one is not, and the small square
        // is present in both runs so that it would show if it were counted.
        for (int i = 0; i < blobs; ++i)
            cv::rectangle(m, cv::Rect(50 + 40 * i, 70, 20, 30), cv::Scalar(10), cv::FILLED);
        cv::rectangle(m, cv::Rect(130, 75, 6, 6), cv::Scalar(10), cv::FILLED); // too small to count
        EXPECT_EQ(ExclusiveCard::RTCheckCharSlant(matimage::FromMat(m)), blobs == 2 ? 1 : 0) << blobs;
    }
    // Given boxes replace the component analysis; a side code other than 4 and 5 has nothing to judge.
    CRawImage front = Canvas(cardgen::CardKind::kIDFront);
    ExclusiveCard check(nullptr);
    EXPECT_EQ(check.VsProcess(front, 6, {{300, 440, 320, 475}}), -6);
    ExclusiveCard nothing(nullptr);
    // The side is valid here, so it is the empty box list that ends the call, with -5.
    EXPECT_EQ(nothing.VsProcess(front, 4, {}), -5);
}

TEST_F(SideCheck, CornerListEntry)
{
    CRawImage card = Canvas(cardgen::CardKind::kIDFront);
    // Top-left, top-right, bottom-left, bottom-right, on the outermost pixels of the 856 x 540
    // canvas.
    const std::vector<tagPOINT> corners = {{0, 0}, {855, 0}, {0, 539}, {855, 539}};
    {
        CRawImage copy = card;
        // Direction 1, a quarter turn, is refused with -2; a list of three corners and a null
        // image both give -1.
        EXPECT_EQ(ExclusiveCard(nullptr).process(&copy, 1, corners, 4), -2);
        EXPECT_EQ(ExclusiveCard(nullptr).process(&copy, 0, {{0, 0}, {855, 0}, {0, 539}}, 4), -1);
        EXPECT_EQ(ExclusiveCard(nullptr).process(nullptr, 0, corners, 4), -1);
    }
    {
        CRawImage copy = card;
        ExclusiveCard check(nullptr);
        // The corners are uneven on purpose: the box around them spans 10 to 800 and 20 to 520, so
        // each edge of the result can be traced to one corner.
        check.init(&copy, 2, {{10, 20}, {800, 30}, {12, 500}, {790, 520}}, 4);
        EXPECT_EQ(check.RotateImg(), 1);
        const tagRECT& w = *check.m_pWorkRect;
        // A half turn mirrors the box in the 856 x 540 image, so the old right edge becomes the
        // new left one, 856 - 800 = 56, and the old bottom becomes the new top, 540 - 520 = 20.
        EXPECT_EQ(w.left, 856 - 800);
        EXPECT_EQ(w.top, 540 - 520);
        EXPECT_EQ(w.right, 856 - 10);
        EXPECT_EQ(w.bottom, 540 - 20);
    }
    // The upright front passes with mode 0 through the corner box; the half-turned one with direction 2.
    CRawImage upright = card;
    EXPECT_EQ(ExclusiveCard(nullptr).process(&upright, 0, corners, 4), 1);
    CRawImage turned = Turned(card);
    EXPECT_EQ(ExclusiveCard(nullptr).process(&turned, 2, corners, 4), 1);
}

TEST_F(SideCheck, LicenceTitleAndDate)
{
    const CRawImage licence = Canvas(cardgen::CardKind::kLicence);
    EXPECT_EQ(ExclusiveCard(nullptr).RTDrivingProcess(licence), 1);
    EXPECT_EQ(ExclusiveCard(nullptr).RTDrivingProcess(Turned(licence)), 0);
    EXPECT_EQ(ExclusiveCard(nullptr).RTDrivingProcess(Canvas(cardgen::CardKind::kIDBack)), 0);
    // Two components in the title window: refused before anything is read.
    CRawImage sparse;
    sparse.Init(880, 600, 8, 300);
    std::fill(sparse.Bits(), sparse.Bits() + sparse.BlockSize(), 255);
    cv::Mat m = matimage::ToMat(sparse);
    // Both squares lie well inside the window of 100 to 800 by 10 to 90, so the refusal comes from
    // their number and not from their position.
    cv::rectangle(m, cv::Rect(200, 30, 20, 20), cv::Scalar(0), cv::FILLED);
    cv::rectangle(m, cv::Rect(300, 30, 20, 20), cv::Scalar(0), cv::FILLED);
    cardtest::GlyphRecogniser::calls = 0;
    EXPECT_EQ(ExclusiveCard(nullptr).ProcessEx(matimage::FromMat(m), {100, 10, 800, 90}, L"中国人民共和国机动车行驶证",
                                               14, 3, 17),
              0);
    EXPECT_EQ(cardtest::GlyphRecogniser::calls, 0);
}

// The real-time ID-card process over a generated frame: side, direction and the rectified card.
TEST_F(SideCheck, IdCardProcessDirectionsAndCard)
{
    struct Case
    {
        cardgen::CardKind kind;
        int turns;
        // 0 accepts either side, 4 or 5 insists on one. The front asked for as 7 is refused with
        // -139, just like a back asked for as 4.
        int request;
        int expected;
    };
    const Case cases[] = {
        {cardgen::CardKind::kIDFront, 0, 0, 4},   {cardgen::CardKind::kIDFront, 1, 4, 4},
        {cardgen::CardKind::kIDFront, 2, 0, 4},   {cardgen::CardKind::kIDFront, 3, 4, 4},
        {cardgen::CardKind::kIDBack, 0, 5, 5},    {cardgen::CardKind::kIDBack, 2, 0, 5},
        {cardgen::CardKind::kIDBack, 0, 4, -139}, {cardgen::CardKind::kIDFront, 0, 7, -139},
    };
    for (const Case& c : cases) {
        const cardgen::Card card = cardgen::RenderCard({c.kind, false, 1});
        cardgen::Placement p;
        p.quarterTurns = c.turns;
        p.cardWidthShare = 0.75;
        std::mt19937 rng(7);
        const cardgen::Frame f = cardgen::MakeFrame(card, p, cardgen::Degrade{}, rng);
        const auto q = cardtest::Rounded(f.truth.corners);
        // The last field is the landscape flag: after one or three quarter turns the card stands
        // upright in the frame, so it is 0.
        FOUR_POINTS pts{q[0], q[1], q[2], q[3], c.turns % 2 == 0 ? 1 : 0};
        // A single candidate with the true corners, so the outcome depends on the side check and
        // not on finding the outline.
        std::vector<FOUR_POINTS> candidates = {pts};
        CConfirmIDCardCorners finder;
        const int r = finder.RTIDCardProcessEx(matimage::FromMat(f.grey), candidates, c.request);
        ASSERT_EQ(r, c.expected) << static_cast<int>(c.kind) << " turns " << c.turns << " request " << c.request;
        // A refusal must leave no trace: no direction and no kept card.
        if (r < 0) {
            EXPECT_EQ(finder.m_nDirection, -1);
            EXPECT_TRUE(finder.m_imgPT.IsEmpty());
            continue;
        }
        EXPECT_EQ(finder.m_nDirection, c.turns);
        // The kept card is the upright card: compare with the canvas warped by the inverse placement.
        ASSERT_EQ(finder.m_imgPT.m_nWidth, 856);
        cv::Mat reference;
        // The homography maps the canvas into the frame. Its inverse brings the frame back to the
        // canvas, which is what a perfect rectification would give.
        cv::warpPerspective(f.grey, reference, cv::Mat(f.truth.homography.inv()), card.canvas.size());
        cv::Mat diff;
        cv::absdiff(matimage::ToMat(finder.m_imgPT), reference, diff);
        // A mean difference and not equality, because the finder worked from corners rounded to
        // whole pixels. absdiff needs equal sizes, so the kept card must also be 540 high.
        EXPECT_LT(cv::mean(diff)[0], 12.0) << c.turns;
    }
    std::vector<FOUR_POINTS> none;
    EXPECT_EQ(CConfirmIDCardCorners().RTIDCardProcessEx(CRawImage(), none, 0), -1);
}

// The whole search per card type over two identical frames: the type's code, its direction and its kept card.
TEST_F(SideCheck, SearchCodesPerCardType)
{
    struct Case
    {
        cardgen::CardKind kind;
        int type;
        int turns;
        int expected;
        // Size of the kept card; not compared for type 5, which answers 0 and keeps none.
        cv::Size card;
    };
    const Case cases[] = {
        {cardgen::CardKind::kIDFront, 0, 0, 4, {856, 540}},    {cardgen::CardKind::kIDBack, 0, 2, 5, {856, 540}},
        {cardgen::CardKind::kLicence, 6, 0, 6, {880, 600}},    {cardgen::CardKind::kBusinessCard, 2, 2, 2, {856, 540}},
        {cardgen::CardKind::kInnerFrame, 8, 0, 8, {856, 540}}, {cardgen::CardKind::kLatinCard, 1, 3, 1, {856, 540}},
        {cardgen::CardKind::kLatinCard, 5, 0, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        const cardgen::Card card = cardgen::RenderCard({c.kind, false, 1});
        cardgen::Placement p;
        p.quarterTurns = c.turns;
        p.cardWidthShare = 0.7;
        std::mt19937 rng(9);
        const cardgen::Frame f = cardgen::MakeFrame(card, p, cardgen::Degrade{}, rng);
        cardtest::FakeLineSource lines;
        lines.lines = cardtest::LinesOf(cardtest::Rounded(f.truth.corners));
        COutlineRecord record;
        int r = 0;
        // Outlives the loop and collects the results of the second frame, whose own finder is gone
        // after the iteration.
        CConfirmIDCardCorners last;
        for (int frame = 0; frame < 2; ++frame) {
            CConfirmIDCardCorners finder;
            // The record is what links the two finders: the first frame stores its outline and
            // answers -202, the second matches it and goes on to the check of its type.
            finder.SetOutlineRecord(&record);
            finder.SetLineSource(&lines);
            CRawImage grey = matimage::FromMat(f.grey);
            r = finder.RTFindCorners(grey, c.type, 0, true);
            if (frame == 0) {
                EXPECT_EQ(r, -202);
            } else {
                last.m_nDirection = finder.m_nDirection;
                last.m_nBCDirect = finder.m_nBCDirect;
                finder.RTGetPTImg(last.m_imgPT);
            }
        }
        EXPECT_EQ(r, c.expected) << static_cast<int>(c.kind);
        if (c.expected == 0) {
            EXPECT_TRUE(last.m_imgPT.IsEmpty());
            continue;
        }
        EXPECT_EQ(last.m_nDirection, c.turns) << static_cast<int>(c.kind);
        EXPECT_EQ(last.m_imgPT.m_nWidth, c.card.width);
        EXPECT_EQ(last.m_imgPT.m_nHeight, c.card.height);
        if (c.type == 2) {
            // This card lies half turned in the frame, so m_nDirection is 2 while m_nBCDirect is
            // 0.
            EXPECT_EQ(last.m_nBCDirect, 0);
        }
    }
}

// Of two candidates only the second shows the card: side, direction and corners are all the second's.
TEST_F(SideCheck, IdCardProcessReportsThePassingCandidate)
{
    const cardgen::Card card = cardgen::RenderCard({cardgen::CardKind::kIDFront, false, 1});
    cardgen::Placement p;
    p.cardWidthShare = 0.75;
    std::mt19937 rng(7);
    const cardgen::Frame f = cardgen::MakeFrame(card, p, cardgen::Degrade{}, rng);
    const auto q = cardtest::Rounded(f.truth.corners);
    const FOUR_POINTS good{q[0], q[1], q[2], q[3], 1};
    const FOUR_POINTS wrong{{10, 10}, {400, 10}, {10, 260}, {400, 260}, 1};
    // The failing outline comes first, so taking the corners of the first candidate instead of the
    // passing one would show up as values such as 10 and 260.
    std::vector<FOUR_POINTS> candidates = {wrong, good};
    CConfirmIDCardCorners finder;
    finder.RTGetVecPoints(candidates);
    EXPECT_EQ(finder.RTIDCardProcessEx(matimage::FromMat(f.grey), candidates, 0), 4);
    EXPECT_EQ(finder.m_nDirection, 0);
    ASSERT_EQ(finder.m_vecCorners.size(), 4u);
    // With direction 0 the corners keep their order, so entry 0 is the top-left and entry 3 the
    // bottom-right of the second candidate.
    EXPECT_EQ(finder.m_vecCorners[0].x, good.ptLT.x);
    EXPECT_EQ(finder.m_vecCorners[3].y, good.ptRB.y);
}

} // namespace
