// Business cards: the generous joins, corners completed from line ends, the region finder on hand-made line lists,
// and the frame searches on synthetic photos of a white card with a printed rule on a light desk.
#include "ipservice/QZLineDetector.h"

#include "MatImage.h"
#include "QZCardFrames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A line with its length set.
LIINE_INFO L(int x1, int y1, int x2, int y2)
{
    // The joins choose between lines by length, so the input lines need a real one; the angle
    // stays 0.
    LIINE_INFO l = qzframes::Line(x1, y1, x2, y2);
    l.nLength = CQZLineDetector().qzgetDistance(l.ptStart, l.ptEnd);
    return l;
}

tagRECT R(int l, int t, int r, int b)
{
    return qzframes::Rect(l, t, r, b);
}

void ExpectLines(const std::vector<LIINE_INFO>& got, const std::vector<LIINE_INFO>& want, const std::string& name)
{
    // A size mismatch leaves this helper before the loop could index past the shorter list; the
    // calling test goes on. Only end points are compared, not lengths or angles.
    ASSERT_EQ(got.size(), want.size()) << name;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].ptStart.x, want[i].ptStart.x) << name << " " << i;
        EXPECT_EQ(got[i].ptStart.y, want[i].ptStart.y) << name << " " << i;
        EXPECT_EQ(got[i].ptEnd.x, want[i].ptEnd.x) << name << " " << i;
        EXPECT_EQ(got[i].ptEnd.y, want[i].ptEnd.y) << name << " " << i;
    }
}

TEST(QZBusinessJoin, GenerousAndStrongJoins)
{
    // The gap must be below the limit: pieces 10 apart join at 50 but not at 10. Across the lines,
    // 25 px still joins and 31 does not.
    const struct
    {
        std::string name;
        bool horizontal, strong;
        int gap;
        // A joined tilted line takes the longer piece's slope and passes through the mean level at
        // that piece's middle. For the vertical pair the middles are x = 102 and 120, mean 111 at
        // y = 100; the slope of 4 in 200 then gives 109 at y = 0 and 117 at y = 400.
        std::vector<LIINE_INFO> in, want;
    } cases[] = {
        {"collinear pieces 10 apart, gap limit 50",
         true,
         false,
         50,
         {L(0, 100, 200, 100), L(210, 100, 400, 100)},
         {L(0, 100, 400, 100)}},
        {"collinear pieces 10 apart, gap limit 10",
         true,
         false,
         10,
         {L(0, 100, 200, 100), L(210, 100, 400, 100)},
         {L(0, 100, 200, 100), L(210, 100, 400, 100)}},
        {"continuing pieces 10 px across join at the mean",
         true,
         false,
         50,
         {L(0, 100, 200, 100), L(210, 110, 400, 110)},
         {L(0, 105, 400, 105)}},
        {"overlapping lines 25 px across keep the longer's level",
         true,
         false,
         50,
         {L(0, 100, 200, 100), L(100, 125, 400, 125)},
         {L(0, 125, 400, 125)}},
        {"a rule 20 px inside the border leaves the border where it is",
         false,
         false,
         60,
         {L(240, 120, 240, 600), L(260, 140, 260, 580)},
         {L(240, 120, 240, 600)}},
        {"31 px across stays apart",
         true,
         false,
         50,
         {L(0, 100, 200, 100), L(100, 131, 400, 131)},
         {L(0, 100, 200, 100), L(100, 131, 400, 131)}},
        {"a line is kept when a later one merges",
         true,
         false,
         20,
         {L(0, 100, 100, 100), L(300, 104, 400, 104), L(50, 106, 120, 106)},
         {L(0, 100, 120, 100), L(300, 104, 400, 104)}},
        {"vertical pieces by middle x, in the longer's direction",
         false,
         false,
         40,
         {L(100, 0, 104, 200), L(120, 230, 120, 400)},
         {L(109, 0, 117, 400)}},
        {"a tilted border keeps its direction",
         true,
         false,
         50,
         {L(0, 100, 300, 110), L(320, 111, 600, 120)},
         {L(0, 105, 600, 125)}},
        {"strong: short lines dropped",
         true,
         true,
         150,
         {L(0, 100, 100, 100), L(0, 300, 400, 300)},
         {L(0, 300, 400, 300)}},
        {"strong: the longer merged-in line sets the level",
         true,
         true,
         100,
         {L(0, 100, 150, 100), L(140, 104, 500, 106)},
         {L(0, 104, 500, 106)}},
        {"strong: a shorter merged-in line keeps the level",
         true,
         true,
         100,
         {L(0, 100, 400, 100), L(390, 104, 550, 106)},
         {L(0, 100, 550, 100)}},
        {"strong vertical at the mean middle x",
         false,
         true,
         100,
         {L(100, 0, 100, 300), L(110, 280, 110, 500)},
         {L(105, 0, 105, 500)}},
    };
    for (const auto& c : cases) {
        CQZLineDetector d;
        // The input goes into the list the direction flag names; the other stays empty.
        std::vector<LIINE_INFO> hor = c.horizontal ? c.in : std::vector<LIINE_INFO>{};
        std::vector<LIINE_INFO> ver = c.horizontal ? std::vector<LIINE_INFO>{} : c.in;
        if (c.strong)
            d.qzBusinessCardMergeLineEx(hor, ver, c.horizontal, c.gap);
        else
            d.qzBusinessCardMergeLine(hor, ver, c.horizontal, c.gap);
        const std::vector<LIINE_INFO>& got = c.horizontal ? hor : ver;
        ExpectLines(got, c.want, c.name);
        // A strong join changes the ends, so its stored lengths must be brought up to date.
        // Nothing is asked of the lengths after a generous join.
        if (c.strong) {
            for (const LIINE_INFO& l : got)
                EXPECT_EQ(l.nLength, d.qzgetDistance(l.ptStart, l.ptEnd)) << c.name;
        }
    }
}

TEST(QZBusinessCorners, CompletedFromLineEnds)
{
    // The level lines overshoot the sides by 10 px at each end, and the left side starts 10 px
    // lower than the right. So a corner taken from a line end differs from one taken from a
    // crossing, and the wanted values show which was used.
    const LIINE_INFO top = L(190, 110, 1040, 110), bottom = L(190, 600, 1040, 600);
    const LIINE_INFO left = L(200, 120, 200, 600), right = L(1030, 110, 1030, 600);
    const struct
    {
        std::string name;
        // l and r index the vertical list, t and b the horizontal one, and -1 marks a missing
        // side. One missing side, or two opposite ones, can be completed from the ends of the
        // others: with the top gone, y is the smaller of 120 and 110. Two adjacent missing sides
        // leave nothing to fix their common corner, so the result is 0.
        int l, r, t, b, result;
        int want[4][2];
    } cases[] = {
        {"four lines", 0, 1, 0, 1, 1, {{200, 110}, {1030, 110}, {1030, 600}, {200, 600}}},
        // Hidden top: the crossings' x and the higher of the two upper ends.
        {"top hidden", 0, 1, -1, 1, 1, {{200, 110}, {1030, 110}, {1030, 600}, {200, 600}}},
        {"bottom hidden", 0, 1, 0, -1, 1, {{200, 110}, {1030, 110}, {1030, 600}, {200, 600}}},
        {"left hidden", -1, 1, 0, 1, 1, {{190, 110}, {1030, 110}, {1030, 600}, {190, 600}}},
        {"right hidden", 0, -1, 0, 1, 1, {{200, 110}, {1040, 110}, {1040, 600}, {200, 600}}},
        {"top and bottom only", -1, -1, 0, 1, 1, {{190, 110}, {1040, 110}, {1040, 600}, {190, 600}}},
        {"left and right only", 0, 1, -1, -1, 1, {{200, 110}, {1030, 110}, {1030, 600}, {200, 600}}},
        {"left and top hidden", -1, 1, -1, 1, 0, {}},
    };
    for (const auto& c : cases) {
        CQZLineDetector d; // ratio 1.0 and no minimum size: business cards have no proportion test
        d.m_rcROI = R(200, 110, 1030, 600);
        std::vector<LIINE_INFO> hor{top, bottom}, ver{left, right};
        // No wanted corner is -9, so one left unwritten by a successful call shows up.
        int corners[4][2] = {{-9, -9}, {-9, -9}, {-9, -9}, {-9, -9}};
        ASSERT_EQ(d.qzbusinessCardFindLineCorners(hor, ver, 0, 0, c.l, c.r, c.t, c.b, 8, corners), c.result) << c.name;
        if (c.result)
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(corners[i][0], c.want[i][0]) << c.name << " " << i;
                EXPECT_EQ(corners[i][1], c.want[i][1]) << c.name << " " << i;
            }
    }
}

TEST(QZBusinessRegion, SupportedLinesFrameTheCard)
{
    // A line is supported where a line of the other direction ends near its own end, within the 20
    // px passed below. In the widening case the level lines start at x = 60, 40 px left of the
    // left side, so the edge moves out to 60.
    const struct
    {
        std::string name;
        std::vector<LIINE_INFO> hor, ver;
        tagRECT want;
    } cases[] = {
        {"four supported sides",
         {L(100, 100, 500, 100), L(100, 340, 500, 340)},
         {L(100, 100, 100, 340), L(500, 100, 500, 340)},
         R(100, 100, 500, 340)},
        // The right side is supported at its top only: a piece ending far left at its lower end's height is no
        // support, so the side is the best single-supported line and gives its middle x.
        {"right scan looks only near its own x",
         {L(100, 100, 500, 100), L(100, 340, 300, 340)},
         {L(100, 100, 100, 340), L(500, 100, 510, 340)},
         R(100, 100, 505, 340)},
        {"no line left of the top and bottom ends: widened",
         {L(60, 100, 500, 100), L(60, 340, 500, 340)},
         {L(100, 100, 100, 340), L(500, 100, 500, 340)},
         R(60, 100, 500, 340)},
    };
    for (const auto& c : cases) {
        CQZLineDetector d;
        std::vector<LIINE_INFO> hor = c.hor, ver = c.ver;
        // L() has filled in the lengths; clearing them makes the length check at the end of the
        // loop meaningful.
        for (LIINE_INFO& l : hor)
            l.nLength = 0; // the finder sets the lengths itself
        tagRECT rect = R(0, 0, 640, 480);
        d.qzGetBusinessCardRegion(hor, ver, 20, rect);
        EXPECT_EQ(rect.left, c.want.left) << c.name;
        EXPECT_EQ(rect.top, c.want.top) << c.name;
        EXPECT_EQ(rect.right, c.want.right) << c.name;
        EXPECT_EQ(rect.bottom, c.want.bottom) << c.name;
        EXPECT_EQ(hor[0].nLength, d.qzgetDistance(hor[0].ptStart, hor[0].ptEnd));
    }
    // With one direction empty there is nothing to frame, and the caller's rectangle must come
    // back unchanged.
    CQZLineDetector d;
    std::vector<LIINE_INFO> hor{L(0, 0, 100, 0)}, none;
    tagRECT rect = R(1, 2, 3, 4);
    d.qzGetBusinessCardRegion(hor, none, 20, rect);
    EXPECT_EQ(rect.left, 1);
    EXPECT_EQ(rect.bottom, 4);
}

SIDE_INFO Side(int chosen, int best = -1, int s1 = -1, int s2 = -1)
{
    // nChosen and nBest index the side's own list, the two supports the list of the other
    // direction: nSupport1 the line at the left or upper end, nSupport2 the one at the right or
    // lower end. -1 means none.
    SIDE_INFO s;
    s.nChosen = chosen;
    s.nBest = best;
    s.nSupport1 = s1;
    s.nSupport2 = s2;
    return s;
}

TEST(QZBusinessRegion, RectangleFromSideRecords)
{
    // hor: 0 top, 1 bottom, 2 a line above the top; ver: 0 left, 1 right, 2 a line left of the left side.
    const std::vector<LIINE_INFO> hor{L(100, 100, 500, 102), L(100, 340, 500, 338), L(100, 60, 500, 60)};
    const std::vector<LIINE_INFO> ver{L(100, 100, 102, 340), L(500, 100, 498, 340), L(40, 100, 40, 340)};
    const struct
    {
        std::string name;
        // Only when all four sides are chosen are the inner extremes wanted; otherwise a chosen
        // line gives its middle. A missing side is taken from its neighbours' supports or its best
        // line: when the top and bottom both name vertical 0, left is 101, and when the only
        // support is vertical 2, left is 40.
        SIDE_INFO l, t, r, b;
        tagRECT want;
    } cases[] = {
        {"all chosen: inner extremes", Side(0), Side(0), Side(1), Side(1), R(102, 102, 498, 338)},
        {"left from equal supports", Side(-1), Side(0, -1, 0), Side(1), Side(1, -1, 0), R(101, 101, 499, 339)},
        {"left from the one support there is", Side(-1), Side(0, -1, -1), Side(1), Side(1, -1, 2),
         R(40, 101, 499, 339)},
        {"left from its best line without supports", Side(-1, 2), Side(0), Side(1), Side(1), R(40, 101, 499, 339)},
        {"no left line at all: widened to the level lines", Side(-1), Side(0), Side(1), Side(1), R(100, 101, 499, 339)},
        {"different supports, no best: the larger index lies left", Side(-1), Side(0, -1, 0), Side(1), Side(1, -1, 2),
         R(40, 101, 499, 339)},
        {"top from the one support there is", Side(0), Side(-1), Side(1, -1, 2), Side(1), R(101, 60, 499, 339)},
        {"adjacent top and left: supports of the chosen lines", Side(0, -1, -1, 1), Side(0, -1, -1, 1), Side(-1),
         Side(-1), R(101, 101, 499, 339)},
        {"one chosen side: best lines", Side(-1, 0), Side(0), Side(-1, 1), Side(-1, 1), R(101, 101, 499, 339)},
        {"nothing chosen, nothing best", Side(-1), Side(-1), Side(-1), Side(-1), R(7, 8, 9, 10)},
    };
    // Taken by copy, so that a call changing the side records could not touch the table.
    for (auto c : cases) {
        CQZLineDetector d;
        std::vector<LIINE_INFO> h = hor, v = ver;
        // Odd starting values, so that the case with nothing chosen can show the rectangle was
        // left alone.
        tagRECT rect = R(7, 8, 9, 10);
        d.qzGetRegionBySideInfo(h, v, c.l, c.t, c.r, c.b, 20, rect);
        EXPECT_EQ(rect.left, c.want.left) << c.name;
        EXPECT_EQ(rect.top, c.want.top) << c.name;
        EXPECT_EQ(rect.right, c.want.right) << c.name;
        EXPECT_EQ(rect.bottom, c.want.bottom) << c.name;
    }
}

TEST(QZBusinessRegion, PostProcessWidensToLineEnds)
{
    // The ends give the outermost values 60 and 520 across, 80 and 350 down. The side lines lie
    // 15, 20, 20 and 10 px inside them, left, right, top and bottom, which is within the limit of
    // 20, so with all four present no edge moves.
    const std::vector<LIINE_INFO> hor{L(60, 100, 520, 100), L(80, 340, 500, 340)};
    const std::vector<LIINE_INFO> ver{L(75, 90, 75, 350), L(500, 80, 500, 340)};
    const struct
    {
        std::string name;
        int l, t, r, b;
        tagRECT want;
    } cases[] = {
        {"side lines at the ends keep the edges", 0, 0, 1, 1, R(0, 0, 0, 0)},
        {"no left line", -1, 0, 1, 1, R(60, 0, 0, 0)},
        {"no right line", 0, 0, -1, 1, R(0, 0, 520, 0)},
        {"no top line", 0, -1, 1, 1, R(0, 80, 0, 0)},
        {"no bottom line", 0, 0, 1, -1, R(0, 0, 0, 350)},
        {"only level lines", -1, 0, -1, 1, R(60, 0, 520, 0)},
    };
    for (const auto& c : cases) {
        CQZLineDetector d;
        std::vector<LIINE_INFO> h = hor, v = ver;
        // Starting from zero, an edge that stays 0 was not touched; only the edge whose line is
        // missing may change.
        tagRECT rect = R(0, 0, 0, 0);
        d.qzBusinessCardPostProcess(h, v, c.l, c.t, c.r, c.b, 20, rect);
        EXPECT_EQ(rect.left, c.want.left) << c.name;
        EXPECT_EQ(rect.top, c.want.top) << c.name;
        EXPECT_EQ(rect.right, c.want.right) << c.name;
        EXPECT_EQ(rect.bottom, c.want.bottom) << c.name;
    }
}

qzframes::CardScene BusinessScene(double tilt, unsigned seed)
{
    // The border is the weaker edge: 240 against 200 is a step of 40, while the printed rule is
    // 120 darker than the card. A search that simply took the strongest line would settle on the
    // rule.
    qzframes::CardScene s;
    s.cardW = 800;
    s.cardH = 480;
    s.tiltDeg = tilt;
    s.cardGrey = 240;
    s.deskGrey = 200;
    s.rule = true;
    s.blurSigma = 0.7;
    s.noise = 2;
    s.seed = seed;
    return s;
}

// The bands are boosted by a signed Sobel response and searched at 0.4 as for identity cards; the joins add up to
// half a pixel of rounding.
const double kBusinessCornerTolerance = 5.0;

TEST(QZBusinessFrame, WhiteCardWithARuleOnALightDesk)
{
    // Level, and tilted either way. At 2.5 degrees the 800 px sides carry the corners about 17 px
    // beyond the level box, more than the margin of 12, so the corners may lie outside the region
    // passed in.
    for (double tilt : {0.0, 1.5, -2.5}) {
        qzframes::Frame f = qzframes::MakeFrame(BusinessScene(tilt, 3), 12);
        CQZLineDetector d;
        // Found flags and lines run left, top, right, bottom; corners run top-left, top-right,
        // bottom-right, bottom-left, as in the frame.
        int found[4];
        LIINE_INFO lines[4];
        int corners[4][2];
        ASSERT_EQ(
            d.qzdetectFrameLineBusinessCard(f.Rows(), f.grey.cols, f.grey.rows, f.roi, 0.4, 8, found, lines, corners),
            1)
            << tilt;
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(found[s], 1) << tilt;
        // The border, not the rule 20 px inside it.
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(corners[i][0], f.corners[i].x, kBusinessCornerTolerance) << tilt << " " << i;
            EXPECT_NEAR(corners[i][1], f.corners[i].y, kBusinessCornerTolerance) << tilt << " " << i;
        }
    }
    // Top hidden: the top corners sit at the higher upper end of the two side lines.
    qzframes::CardScene s = BusinessScene(0, 5);
    s.hiddenSide = 1;
    s.rule = false;
    qzframes::Frame f = qzframes::MakeFrame(s, 12);
    CQZLineDetector d;
    int found[4];
    LIINE_INFO lines[4];
    int corners[4][2];
    ASSERT_EQ(d.qzdetectFrameLineBusinessCard(f.Rows(), f.grey.cols, f.grey.rows, f.roi, 0.4, 8, found, lines, corners),
              1);
    // The missing side is reported as -1 while the call as a whole still succeeds.
    EXPECT_EQ(found[1], -1);
    // Side lines start at their upper end, and y grows downwards, so the smaller value is the
    // higher end. The top corners are checked against this and not against the true card, whose
    // top cannot be seen.
    const int upper = std::min(lines[0].ptStart.y, lines[2].ptStart.y);
    EXPECT_EQ(corners[0][1], upper);
    EXPECT_EQ(corners[1][1], upper);
    EXPECT_NEAR(corners[2][0], f.corners[2].x, kBusinessCornerTolerance);
    EXPECT_NEAR(corners[3][1], f.corners[3].y, kBusinessCornerTolerance);
}

TEST(QZBusinessFrame, WholePhotoRectangle)
{
    CQZLineDetector d;
    CRawImage blank;
    // A blank photo has no lines, yet the call returns 1 and hands back the whole search rectangle
    // in place of the ones put in result.
    blank.Init(640, 480, 8, 300);
    tagRECT result = R(1, 1, 1, 1);
    EXPECT_EQ(d.qzdetectFrameLineBusinessCardEx(blank, R(0, 0, 640, 480), 1.0, result), 1);
    EXPECT_EQ(result.left, 0);
    EXPECT_EQ(result.top, 0);
    EXPECT_EQ(result.right, 640);
    EXPECT_EQ(result.bottom, 480);

    // A level card is fully described by two opposite corners, so comparing the rectangle with
    // corners 0 and 2 covers all four edges.
    qzframes::CardScene s = BusinessScene(0, 7);
    s.rule = false;
    s.deskGrey = 120;
    qzframes::Frame f = qzframes::MakeFrame(s, 12);
    CRawImage photo = matimage::FromMat(f.grey);
    // The scale is 0.5 but the result must be in full photo pixels: the right edge belongs near
    // 1040, and a value left at half size would be near 520. The 4 px allowed are 2 px at half
    // size.
    ASSERT_EQ(d.qzdetectFrameLineBusinessCardEx(photo, f.roi, 0.5, result), 1);
    EXPECT_NEAR(result.left, f.corners[0].x, 4);
    EXPECT_NEAR(result.top, f.corners[0].y, 4);
    EXPECT_NEAR(result.right, f.corners[2].x, 4);
    EXPECT_NEAR(result.bottom, f.corners[2].y, 4);
    std::vector<LIINE_INFO> hor, ver;
    // Reads back the lines held by the detector from the search just made, so it has to follow
    // that call.
    d.qzGetFrameLine(hor, ver);
    EXPECT_FALSE(hor.empty());
    EXPECT_FALSE(ver.empty());
    EXPECT_DOUBLE_EQ(d.m_dScale, 0.5);
}

} // namespace
