/*
 * Feeds the real-time corner search scripted side lines in place of a detector and checks the
 * codes, corners and outline tests that follow from them. A drawn card's true corners become lines
 * through cardtest::LinesOf, a FakeLineSource hands these to the finder, and RTFindCorners answers
 * -202 when it stores an outline and, for type 4, 0 when a later frame confirms it. Frame
 * sequences build a fresh finder for each frame, so what lasts between frames sits in the shared
 * COutlineRecord and the order of the searches decides the codes. Other tests call single steps of
 * the finder directly.
 */
#include "cardcrop/ConfirmIDCardCorners.h"

#include "CardFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using cardtest::FakeLineSource;

// A generated frame of a Latin card lying level in the frame, with its corners.
struct Scene
{
    CRawImage frame;
    // Top-left, top-right, bottom-left, bottom-right, in whole pixels.
    std::array<tagPOINT, 4> corners;
};

// The generator is seeded with 3 on every call, so equal arguments give the same frame and
// corners.
Scene MakeScene(cardgen::CardKind kind, cv::Size size = {1280, 720}, int turns = 0, double share = 0.6)
{
    const cardgen::Card card = cardgen::RenderCard({kind, false, 2});
    cardgen::Placement p;
    p.frame = size;
    p.quarterTurns = turns;
    p.cardWidthShare = share;
    std::mt19937 rng(3);
    const cardgen::Frame f = cardgen::MakeFrame(card, p, cardgen::Degrade{}, rng);
    return {matimage::FromMat(f.grey), cardtest::Rounded(f.truth.corners)};
}

// Works on a copy, so the scene's own corners stay as drawn for the next step. Corner -1 moves all
// four, 0 to 3 moves that one alone, and y never changes: dx 20 with corner 1 adds 20 to the
// top-right x only.
std::array<tagPOINT, 4> Shifted(std::array<tagPOINT, 4> c, int dx, int corner = -1)
{
    for (int i = 0; i < 4; ++i)
        if (corner < 0 || corner == i)
            c[static_cast<size_t>(i)].x += dx;
    return c;
}

// One frame of a sequence: the outline the lines show (shifted by dx at one corner or all), the card type and
// frame size, and the search's answer.
struct Step
{
    const char* what;
    int dx;
    int corner;
    int type;
    bool smallFrame;
    // Hands the finder empty line lists; dx and corner then have no effect.
    bool noLines;
    int expected;
};

// All steps share one record, so each expected code depends on what the steps before it left
// there. Reordering or removing a step changes the codes after it.
TEST(RealTimeSearch, OutlineRecordAcrossFrames)
{
    const Scene scene = MakeScene(cardgen::CardKind::kLatinCard);
    CRawImage tiny;
    tiny.Init(100, 100, 8, 300);
    // The tolerance is 20 px per corner: with the unshifted outline stored, a shift of 20 answers
    // 0 and one of 21 answers -202. Repeating the 21 px shift then answers 0, which proves that a
    // mismatch replaces the stored outline. The step before the 100 x 100 frame stores a type 4
    // outline; had the small frame not cleared it, the next step would answer 0 instead of -202.
    const Step steps[] = {
        {"first frame stores", 0, -1, 4, false, false, -202},
        {"same outline accepts", 0, -1, 4, false, false, 0},
        {"after acceptance it stores afresh", 0, -1, 4, false, false, -202},
        {"20 px at one corner still matches", 20, 1, 4, false, false, 0},
        {"store", 0, -1, 4, false, false, -202},
        {"21 px at one corner moves", 21, 1, 4, false, false, -202},
        {"the moved outline was stored", 21, 1, 4, false, false, 0},
        {"store", 0, -1, 4, false, false, -202},
        {"no lines discards the record", 0, -1, 4, false, true, -104},
        {"so the next frame stores again", 0, -1, 4, false, false, -202},
        {"a search of another type starts clean", 0, -1, 5, false, false, -202},
        {"back to the first type: clean again", 0, -1, 4, false, false, -202},
        {"100 x 100 frame", 0, -1, 4, true, false, -101},
        {"which cleared the record", 0, -1, 4, false, false, -202},
        {"and the record confirms", 0, -1, 4, false, false, 0},
    };
    COutlineRecord record;
    FakeLineSource lines;
    for (const Step& s : steps) {
        // A new finder per step leaves the record as the only carrier of state from one frame to
        // the next.
        CConfirmIDCardCorners finder;
        finder.SetOutlineRecord(&record);
        finder.SetLineSource(&lines);
        lines.lines = s.noLines ? cardtest::SideLines{} : cardtest::LinesOf(Shifted(scene.corners, s.dx, s.corner));
        // A copy, because the search takes a non-const image and later steps need the scene again.
        CRawImage frame = s.smallFrame ? tiny : scene.frame;
        EXPECT_EQ(finder.RTFindCorners(frame, s.type, 0, false), s.expected) << s.what;
    }
    // A frame of another size starts clean as well.
    record.Clear();
    const Scene other = MakeScene(cardgen::CardKind::kLatinCard, {1280, 960});
    // Store, then confirm. Acceptance empties the record, so the block after this loop starts
    // without an outline.
    for (int expected : {-202, 0}) {
        CConfirmIDCardCorners finder;
        finder.SetOutlineRecord(&record);
        finder.SetLineSource(&lines);
        lines.lines = cardtest::LinesOf(scene.corners);
        CRawImage frame = scene.frame;
        EXPECT_EQ(finder.RTFindCorners(frame, 4, 0, false), expected);
    }
    {
        CConfirmIDCardCorners finder;
        finder.SetOutlineRecord(&record);
        finder.SetLineSource(&lines);
        lines.lines = cardtest::LinesOf(scene.corners);
        EXPECT_EQ(finder.RTFindCorners(const_cast<CRawImage&>(scene.frame), 4, 0, false), -202);
        // The record now holds the outline of the 1280 x 720 frame; the next search brings a 1280
        // x 960 frame of the same type.
        lines.lines = cardtest::LinesOf(other.corners);
        CConfirmIDCardCorners second;
        second.SetOutlineRecord(&record);
        second.SetLineSource(&lines);
        CRawImage frame = other.frame;
        // Answers -202 and not 0: an outline stored from a frame of one size does not confirm one
        // in another.
        EXPECT_EQ(second.RTFindCorners(frame, 4, 0, false), -202);
    }
}

// The corners reported on every stage of a search, the 101 px frame proceeding and the first-frame code.
TEST(RealTimeSearch, CornersAndFrameLimits)
{
    const Scene scene = MakeScene(cardgen::CardKind::kLatinCard);
    FakeLineSource lines;
    lines.lines = cardtest::LinesOf(scene.corners);
    COutlineRecord record;
    CConfirmIDCardCorners finder;
    finder.SetOutlineRecord(&record);
    finder.SetLineSource(&lines);
    CRawImage frame = scene.frame;
    EXPECT_EQ(finder.RTFindCorners(frame, 4, 0, false), -202);
    std::vector<tagPOINT> corners;
    // The corners can be read although -202 means that nothing is confirmed yet.
    ASSERT_TRUE(finder.GetFourCorners(corners));
    ASSERT_EQ(corners.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        // The finder sees only the lines, so its corners come from where they cross; 2 px leaves
        // room for rounding.
        EXPECT_NEAR(corners[static_cast<size_t>(i)].x, scene.corners[static_cast<size_t>(i)].x, 2);
        EXPECT_NEAR(corners[static_cast<size_t>(i)].y, scene.corners[static_cast<size_t>(i)].y, 2);
    }
    // A search that only stores its outline decides no direction.
    EXPECT_EQ(finder.m_nDirection, -1);

    CRawImage narrow;
    // One side of 100 px is enough for -101, even with the other at 500. At 101 x 101 the size
    // test passes and the search ends at -104 for want of lines.
    narrow.Init(100, 500, 8, 300);
    EXPECT_EQ(CConfirmIDCardCorners().RTFindCorners(narrow, 0, 0, false), -101);
    CRawImage small;
    small.Init(101, 101, 8, 300);
    CConfirmIDCardCorners noLines;
    EXPECT_EQ(noLines.RTFindCorners(small, 0, 0, false), -104);
    // Without text components the search stops before pairing.
    CRawImage blank;
    blank.Init(400, 300, 8, 300);
    // An even grey has no components, so type 1 must stop although the four lines form a proper
    // outline.
    std::fill(blank.Bits(), blank.Bits() + blank.BlockSize(), 200);
    FakeLineSource some;
    some.lines = cardtest::LinesOf({tagPOINT{50, 50}, {350, 50}, {50, 250}, {350, 250}});
    CConfirmIDCardCorners f2;
    f2.SetLineSource(&some);
    EXPECT_EQ(f2.RTFindCorners(blank, 1, 0, false), -129);
    EXPECT_EQ(f2.RTFindCorners(blank, 0, 0, false), -202); // type 0 reads no components
}

// An outline of exactly 15 % of the frame is too small, 15.1 % passes; the business-card share is the caller's.
TEST(RealTimeSearch, SizeLimits)
{
    struct Case
    {
        int type;
        // Smallest share of the frame allowed for type 2, handed over through SetBusCardRatio.
        float busRatio;
        int w, h; // outline size in a 1000 x 600 frame
        int expected;
    };
    // The share is w * h over 600000. 376 x 241 is 90616, just above 15 %, while 375 x 240 sits
    // exactly on the limit and is refused, so the test demands more than the limit. 500 x 300 is
    // 150000 and 300 x 240 is 72000.
    const Case cases[] = {
        {4, 0.15f, 375, 240, -145}, // 90000 / 600000 = 15 %
        {4, 0.15f, 376, 241, -202}, // 15.1 %
        {2, 0.3f, 500, 300, -145},  // 25 % with a 30 % business-card share
        {2, 0.1f, 300, 240, -202},  // 12 % with 10 %
        {7, 0.15f, 375, 240, 7},    // the general document has no size or stability test
    };
    for (const Case& c : cases) {
        CRawImage frame;
        frame.Init(1000, 600, 8, 300);
        cv::Mat m(600, 1000, CV_8UC1, cv::Scalar(90));
        cv::rectangle(m, cv::Rect(100, 100, c.w, c.h), cv::Scalar(230), cv::FILLED);
        // Print inside the rectangle gives the search text components; a type 1 search without
        // them ends at -129.
        cardgen::DrawText(m, U"TEXT INSIDE THE CARD", cardgen::LatinFont(), 20, {120, 130}, 20);
        frame = matimage::FromMat(m);
        FakeLineSource lines;
        lines.lines =
            cardtest::LinesOf({tagPOINT{100, 100}, {100 + c.w, 100}, {100, 100 + c.h}, {100 + c.w, 100 + c.h}}, 2);
        CConfirmIDCardCorners finder;
        finder.SetLineSource(&lines);
        finder.SetBusCardRatio(c.busRatio);
        // The ratio is set to the drawn sides themselves, for example 375 : 240 for type 7.
        if (c.type == 2 || c.type == 7) {
            finder.SetCardRatio(c.w, c.h); // type 7 reads the caller's ratio
        }
        const int r = finder.RTFindCorners(frame, c.type == 2 ? 2 : c.type, 0, false);
        // What this case rules out is -145: 12 % lies above the caller's 10 %, so size must not be
        // the reason for a refusal.
        if (c.type == 2 && c.expected == -202) {
            EXPECT_TRUE(r == -202 || r == -115) << c.w; // the aspect test of type 2 may refuse 300 x 240 first
        } else {
            EXPECT_EQ(r, c.expected) << c.type << " " << c.w << "x" << c.h;
        }
    }
}

TEST(RealTimeSearch, OutlineChecks)
{
    CConfirmIDCardCorners finder;
    // No image is loaded here, so the frame size is set by hand.
    finder.m_nImgWidth = 1000;
    finder.m_nImgHeight = 600;
    // Corner angles: 70 degrees passes, 69 does not.
    const auto angleAt = [](int dx) {
        return cardcrop::GetLine2LineAngle({100, 100}, {500, 100}, {100, 100}, {100 + dx, 400});
    };
    int pass = 0, fail = 0;
    // The top-left angle is atan(300 / dx). It falls from about 73 degrees at dx 90 to about 67 at
    // dx 129, so the loop passes through both 70 and 69.
    for (int dx = 90; dx < 130; ++dx) {
        // Both sides lean by the same dx, which makes a parallelogram: 70 degrees at one corner
        // means 110 at its neighbour.
        FOUR_POINTS c{{100, 100}, {500, 100}, {100 + dx, 400}, {500 + dx, 400}, 1};
        const int a = angleAt(dx);
        if (a == 70) {
            EXPECT_TRUE(finder.RTCheckAngle(c));
            ++pass;
        }
        if (a == 69) {
            EXPECT_FALSE(finder.RTCheckAngle(c));
            ++fail;
        }
    }
    // Without these counts the loop could assert nothing and still pass.
    EXPECT_GT(pass, 0);
    EXPECT_GT(fail, 0);

    // The card ratio: 40 x 30 switches the aspect test off for type 3, 86 x 54 sets it.
    CConfirmIDCardCorners a;
    a.SetCardRatio(40, 30);
    a.RTGetWHRatio(3);
    EXPECT_FALSE(a.m_bCheckRatio);
    CConfirmIDCardCorners b;
    b.SetCardRatio(86, 54);
    b.RTGetWHRatio(3);
    EXPECT_TRUE(b.m_bCheckRatio);
    EXPECT_FLOAT_EQ(b.m_fWHRatio, static_cast<float>(86.0 / 54.0));

    // rcBound's bottom is the smaller of the two bottom corners.
    FOUR_LIINES o;
    const auto s = cardtest::LinesOf({tagPOINT{100, 100}, {585, 100}, {100, 412}, {585, 406}}, 2);
    // The two vertical lines come first, then the two horizontal ones.
    o.lines[0] = s.vertical[0];
    o.lines[1] = s.vertical[1];
    o.lines[2] = s.horizontal[0];
    o.lines[3] = s.horizontal[1];
    // The outline is 485 wide and 312 and 306 high, a ratio of about 1.57, near enough to 1.585
    // for the aspect test.
    finder.m_bCheckRatio = true;
    finder.m_fWHRatio = 1.585f;
    ASSERT_TRUE(finder.RTCheck4LinesValid(o));
    EXPECT_EQ(o.rcBound.bottom, 406);
    EXPECT_TRUE(o.corners.bLandscape);
    // The bottom side drops 6 px over 485, a length of 485.04 that counts as 485.
    EXPECT_EQ(o.nPerimeter, 485 + 485 + 312 + 306);
}

// With an outline stored, only lines near it count, each once, and each list is cut to 50 lines as without a
// record: a frame full of lines costs no more than one without a record.
TEST(RealTimeSearch, WindowedFilterTakesEachLineOnce)
{
    COutlineRecord record;
    record.Store({100, 100}, {700, 100}, {100, 500}, {700, 500});
    CConfirmIDCardCorners finder;
    finder.SetOutlineRecord(&record);
    finder.m_nImgWidth = 1280;
    finder.m_nImgHeight = 720;
    // Returns how many horizontal lines are kept; the vertical ones come back through the caller's
    // vector, because the filter edits both lists in place.
    const auto run = [&finder](int longLines, std::vector<LIINE_INFO>& vertical) {
        vertical.clear();
        // A short vertical line near the top-left corner lies inside both the left and the top window.
        vertical.push_back(cardtest::Line({110, 52}, {110, 148}));
        // x stays between 90 and 119, close to the stored left side at 100. Ten lines are all
        // different; 120 lines repeat each position four times.
        for (int i = 0; i < longLines; ++i)
            vertical.push_back(cardtest::Line({90 + i % 30, 100}, {90 + i % 30, 480}));
        std::vector<LIINE_INFO> horizontal = {cardtest::Line({100, 110}, {700, 110}),
                                              cardtest::Line({100, 490}, {700, 490})};
        CConfirmIDCardCorners::ResetLinePoint(vertical, horizontal);
        finder.RTSelectFilterLinesEx(vertical, horizontal);
        return horizontal.size();
    };
    std::vector<LIINE_INFO> vertical;
    EXPECT_EQ(run(10, vertical), 2u);
    // Ten long lines and the short one; taking the short line once per window would give 12.
    EXPECT_EQ(vertical.size(), 11u);
    EXPECT_EQ(std::count_if(vertical.begin(), vertical.end(), [](const LIINE_INFO& l) { return l.ptEnd.y == 148; }), 1);
    run(120, vertical);
    // 121 lines go in.
    EXPECT_EQ(vertical.size(), 50u);
}

TEST(RealTimeSearch, SmallOperations)
{
    CConfirmIDCardCorners f;
    FOUR_POINTS p{{0, 0}, {10, 0}, {0, 5}, {10, 5}, 1};
    // Only x is compared. The input has x 0 on the left and 10 on the right, so direction 2 gives
    // 10, 0, 10, 0: left and right swapped.
    const int expect[4][4] = {{0, 10, 0, 10}, {0, 0, 10, 10}, {10, 0, 10, 0}, {10, 10, 0, 0}};
    for (int d = 0; d < 4; ++d) {
        f.RTGet4Corners(d, p);
        ASSERT_EQ(f.m_vecCorners.size(), 4u);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(f.m_vecCorners[static_cast<size_t>(i)].x, expect[d][i]) << d;
    }
    // A direction outside 0 to 3 empties the list instead of leaving the corners of the call
    // before.
    f.RTGet4Corners(4, p);
    EXPECT_TRUE(f.m_vecCorners.empty());
    EXPECT_FALSE(f.setXY_offScale(0));
    EXPECT_TRUE(f.setXY_offScale(6));
    EXPECT_EQ(f.m_nXYOffScale, 6);

    // One line may be five times as long as the other: 500 against 100 passes, 501 does not.
    std::vector<LIINE_INFO> pairs = {cardtest::Line({0, 0}, {0, 100}), cardtest::Line({5, 0}, {5, 500})};
    EXPECT_TRUE(CConfirmIDCardCorners::judgeSelectLine(pairs));
    pairs[1] = cardtest::Line({5, 0}, {5, 501});
    EXPECT_FALSE(CConfirmIDCardCorners::judgeSelectLine(pairs));
    EXPECT_FALSE(CConfirmIDCardCorners::judgeSelectLine({}));

    tagRECT r;
    // With no lines the rectangle comes out inverted, left far beyond right, and must not be read
    // as a region.
    CConfirmIDCardCorners::GetLineRegion({}, {}, {}, {}, r);
    EXPECT_EQ(r.right, 0);
    EXPECT_GT(r.left, 1000000);
    LIINE_INFO line;
    // Code 4 takes the bottom edge: y is 80, the length 110 - 10 = 100, and nAux1 the square of
    // that length.
    EXPECT_TRUE(CConfirmIDCardCorners::SetEdgeLineInfo(line, 4, {10, 20, 110, 80}));
    EXPECT_EQ(line.ptStart.y, 80);
    EXPECT_EQ(line.nLength, 100);
    EXPECT_EQ(line.nAux1, 10000);
    EXPECT_FALSE(CConfirmIDCardCorners::SetEdgeLineInfo(line, 5, {10, 20, 110, 80}));

    // The corner slot table.
    tagPOINT slots[11] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}};
    // Slot 3 has a point but no flag, so it counts as empty: the flag decides, not the point.
    int filled[11] = {1, 1, 1, 0};
    const tagPOINT five[5] = {{7, 7}, {8, 8}, {9, 9}, {10, 10}, {11, 11}};
    const int fiveFlags[5] = {0, 1, 0, 0, 1};
    // The centres of the two rectangles go to slots 4 and 5, the five points with their flags to
    // slots 6 to 10. (0 + 11) / 2 gives 5; (-3 + 0) / 2 gives -1, where rounding down would give
    // -2.
    CConfirmIDCardCorners::SortCorners({{0, 0, 11, 4}, {-3, -3, 0, 0}}, five, fiveFlags, slots, filled);
    EXPECT_EQ(slots[4].x, 5);
    EXPECT_EQ(slots[5].x, -1); // division truncating towards zero
    EXPECT_EQ(filled[7], 1);
    EXPECT_EQ(slots[10].x, 11);
    EXPECT_EQ(filled[6], 0);
    EXPECT_FALSE(f.SelectFourCorners(slots, filled)); // corner slot 3 is empty
    EXPECT_TRUE(f.m_vecCorners.empty());
    // Setting the flag alone is enough, since the point (2, 2) was there from the start.
    filled[3] = 1;
    EXPECT_TRUE(f.SelectFourCorners(slots, filled));
    ASSERT_EQ(f.m_vecCorners.size(), 4u);
    EXPECT_EQ(f.m_vecCorners[3].y, 2);
}

} // namespace
