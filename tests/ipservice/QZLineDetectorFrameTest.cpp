// Identity-card and driving-licence frames: corners from hand-made line sets, the overlap merge, the longest lines
// near the region, and the whole searches on synthetic camera frames.
#include "ipservice/QZLineDetector.h"

#include "QZCardFrames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using qzframes::CardScene;
using qzframes::Frame;

// The length is handed on exactly as given, 0 by default, and is not worked out from the end
// points. Expectations on nLength can therefore use a value such as 7 that no calculation from the
// coordinates would produce.
LIINE_INFO L(int x1, int y1, int x2, int y2, int length = 0)
{
    return qzframes::Line(x1, y1, x2, y2, 0, length);
}

tagRECT R(int l, int t, int r, int b)
{
    return qzframes::Rect(l, t, r, b);
}

// Rows that expect a refusal leave this empty ({}), because RunCorners then compares against its
// own marker values and not against want.
struct Quad
{
    int c[4][2]; // TL, TR, BR, BL
};

// One row of the corner tables. The detector gets the candidate lines in two lists plus one index
// per side, so a row describes a missing side by leaving its line out of the list and setting that
// index to -1.
struct CornerCase
{
    std::string name;
    // Written straight into m_rcROI, in the same pixel coordinates as the lines. Each row has to
    // keep it consistent with its card, since region and lines are checked against each other.
    tagRECT roi;
    double ratio;
    std::vector<LIINE_INFO> hor; // top, bottom
    std::vector<LIINE_INFO> ver; // left, right
    // left and right index ver, top and bottom index hor; -1 means the side was not found. When a
    // list holds one line its index is 0 whichever side it is: "left missing" has ver {kRight},
    // left -1 and right 0.
    int left, right, top, bottom;
    int result;
    Quad want;
};

// Card 830 x 500 with corners (200, 100), (1030, 100), (1030, 600), (200, 600) unless a row says otherwise.
const LIINE_INFO kTop = L(190, 100, 1040, 100), kBottom = L(190, 600, 1040, 600);
// All four lines run 10 px past the card at both ends, so a corner expected at (200, 100) has to
// come from the crossing of two lines; taking an end point would give 190 or 90.
const LIINE_INFO kLeft = L(200, 90, 200, 610), kRight = L(1030, 90, 1030, 610);
const tagRECT kRoi = R(200, 100, 1030, 600);

// Runs one row on a fresh detector, with the region set by hand in place of a whole search. The
// two corner finders take the same arguments, so licence only selects which one is called. minW
// and minH stay 0 for the identity-card rows; the licence rows need them for completing a missing
// side.
void RunCorners(const CornerCase& c, bool licence, int minW = 0, int minH = 0)
{
    CQZLineDetector d;
    d.qzsetMinRegionInfo(minW, minH, c.ratio);
    d.m_rcROI = c.roi;
    // Working copies: whatever the finder does to its lists, the row stays as written.
    std::vector<LIINE_INFO> hor = c.hor, ver = c.ver;
    // The -9 markers show whether the call wrote anything. A refused set must leave all eight
    // values untouched, which the loop below checks whenever r is 0.
    int corners[4][2] = {{-9, -9}, {-9, -9}, {-9, -9}, {-9, -9}};
    const int r =
        licence ? d.qzdrivingLicenseFindLineCorners(hor, ver, 1280, 720, c.left, c.right, c.top, c.bottom, 8, corners)
                : d.qzfindFramelineCorners(hor, ver, 1280, 720, c.left, c.right, c.top, c.bottom, 8, corners);
    // A fatal assertion leaves only this helper, so a row with the wrong result skips its corner
    // checks while the remaining rows of the table still run.
    ASSERT_EQ(r, c.result) << c.name;
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 2; ++k)
            EXPECT_EQ(corners[i][k], r ? c.want.c[i][k] : -9) << c.name << " corner " << i;
}

TEST(QZFrameCorners, IdentityCardLineSets)
{
    // 830 / 500, the shape of the standard card. Rows with another shape bring their own ratio,
    // for example 850 / 500 = 1.7 where only the top and bottom lines exist.
    const double k = 1.66;
    // Worked numbers for completed sides: with the left side missing, 1030 - 825 = 205; with the
    // right one missing, 200 + 825 = 1025. A missing bottom or top lies 830 / 1.65 = 503 px from
    // its opposite, hence 603 and 97, and those rows move the region's edge to match. With only
    // two parallel lines the corners are the lines' own end points, so x runs from 190 to 1040
    // there.
    const CornerCase cases[] = {
        {"four lines",
         kRoi,
         k,
         {kTop, kBottom},
         {kLeft, kRight},
         0,
         1,
         0,
         1,
         1,
         {{{200, 100}, {1030, 100}, {1030, 600}, {200, 600}}}},
        // A missing side is placed 1.65 times the opposite side's length away: 825 px, or 500 / 1.65 = 303.
        {"left missing",
         kRoi,
         k,
         {kTop, kBottom},
         {kRight},
         -1,
         0,
         0,
         1,
         1,
         {{{205, 100}, {1030, 100}, {1030, 600}, {205, 600}}}},
        {"right missing",
         kRoi,
         k,
         {kTop, kBottom},
         {kLeft},
         0,
         -1,
         0,
         1,
         1,
         {{{200, 100}, {1025, 100}, {1025, 600}, {200, 600}}}},
        {"bottom missing",
         R(200, 100, 1030, 603),
         k,
         {kTop},
         {kLeft, kRight},
         0,
         1,
         0,
         -1,
         1,
         {{{200, 100}, {1030, 100}, {1030, 603}, {200, 603}}}},
        {"top missing",
         R(200, 97, 1030, 600),
         k,
         {kBottom},
         {kLeft, kRight},
         0,
         1,
         -1,
         0,
         1,
         {{{200, 97}, {1030, 97}, {1030, 600}, {200, 600}}}},
        {"top and bottom only span the lines",
         R(190, 100, 1040, 600),
         1.7,
         {kTop, kBottom},
         {},
         -1,
         -1,
         0,
         1,
         1,
         {{{190, 100}, {1040, 100}, {1040, 600}, {190, 600}}}},
        {"left and right only span the lines",
         R(200, 90, 1030, 610),
         1.6,
         {},
         {kLeft, kRight},
         0,
         1,
         -1,
         -1,
         1,
         {{{200, 90}, {1030, 90}, {1030, 610}, {200, 610}}}},
        {"left and top missing", kRoi, k, {kBottom}, {kRight}, -1, 0, -1, 0, 0, {}},
        {"right side 4.9 degrees off passes",
         R(200, 100, 1051, 600),
         k,
         {kTop, kBottom},
         {kLeft, L(1030, 100, 1073, 600)},
         0,
         1,
         0,
         1,
         1,
         {{{200, 100}, {1030, 100}, {1073, 600}, {200, 600}}}},
        {"right side 6 degrees off fails",
         R(200, 100, 1051, 600),
         k,
         {kTop, kBottom},
         {kLeft, L(1030, 100, 1083, 600)},
         0,
         1,
         0,
         1,
         0,
         {}},
        {"top and bottom disagree by 6 degrees",
         kRoi,
         k,
         {L(200, 100, 1030, 57), L(200, 600, 1030, 643)},
         {kLeft, kRight},
         0,
         1,
         0,
         1,
         0,
         {}},
        {"card beyond region.left + width / 8",
         R(90, 100, 920, 600),
         k,
         {kTop, kBottom},
         {kLeft, kRight},
         0,
         1,
         0,
         1,
         0,
         {}},
        {"square card, ratio 1",
         R(200, 100, 700, 600),
         1.0,
         {L(200, 100, 700, 100), L(200, 600, 700, 600)},
         {L(200, 100, 200, 600), L(700, 100, 700, 600)},
         0,
         1,
         0,
         1,
         1,
         {{{200, 100}, {700, 100}, {700, 600}, {200, 600}}}},
        {"1.5 wide card, ratio 1",
         R(200, 100, 950, 600),
         1.0,
         {L(200, 100, 950, 100), L(200, 600, 950, 600)},
         {L(200, 100, 200, 600), L(950, 100, 950, 600)},
         0,
         1,
         0,
         1,
         0,
         {}},
        {"zero height", R(190, 100, 1040, 100), 1.0, {kTop, kTop}, {}, -1, -1, 0, 1, 0, {}},
        {"corners clamped to the image",
         R(-4, 100, 1286, 600),
         2.58,
         {L(-20, 100, 1300, 100), L(-20, 600, 1300, 600)},
         {L(-4, 90, -4, 610), L(1286, 90, 1286, 610)},
         0,
         1,
         0,
         1,
         1,
         {{{0, 100}, {1280, 100}, {1280, 600}, {0, 600}}}},
    };
    // The refusing rows sit close to their limits. A shift of 43 px over 500 is 4.9 degrees and
    // passes, 53 px is 6 and fails. Top and bottom that slope 3 degrees in opposite directions
    // fail on their difference. In the region row 90 + 830 / 8 is about 193, and the card's left
    // side at 200 lies beyond it. Clamping goes to 1280, the image width itself, not to 1279.
    for (const CornerCase& c : cases)
        RunCorners(c, false);

    // The angles are read back after a successful corner search on the same detector, which is
    // where they come from.
    CQZLineDetector d;
    d.m_rcROI = kRoi;
    d.qzsetMinRegionInfo(0, 0, k);
    std::vector<LIINE_INFO> hor{L(200, 100, 1030, 110)}, ver{kLeft, kRight};
    int corners[4][2];
    // Pushed second so that it gets index 1, the bottom index passed below; the sloped line stays
    // at index 0 as the top.
    hor.push_back(kBottom);
    ASSERT_EQ(d.qzfindFramelineCorners(hor, ver, 1280, 720, 0, 1, 0, 1, 8, corners), 1);
    float left, top, right, bottom;
    d.qzgetLineAngle(left, top, right, bottom);
    // The top line drops 10 px over 830, about 0.69 degree, and is reported as negative: image y
    // grows downwards, so a line falling to the right has a negative angle. An upright side reads
    // 90.
    EXPECT_NEAR(top, -std::atan(10.0 / 830) * 180 / CV_PI, 1e-4);
    EXPECT_FLOAT_EQ(left, 90.0f);
    EXPECT_FLOAT_EQ(bottom, 0.0f);
}

TEST(QZFrameCorners, DrivingLicenceLineSets)
{
    // Minimum size 800 x 500: a missing side is completed by 1.6 times the opposite one (800 px), or 830 / 1.6.
    const double k = 1.66;
    // With the left side missing, 1030 - 500 * 1.6 = 230. With the top missing, 830 / 1.6 =
    // 518.75, and the expected 82 is 600 - 518, the distance cut to a whole number. Unlike the
    // identity-card finder, this one refuses a set with only two parallel lines and leaves corners
    // outside the image where they are, such as x = 1286 in a 1280 px frame.
    const CornerCase cases[] = {
        {"four lines",
         kRoi,
         k,
         {kTop, kBottom},
         {kLeft, kRight},
         0,
         1,
         0,
         1,
         1,
         {{{200, 100}, {1030, 100}, {1030, 600}, {200, 600}}}},
        {"left missing",
         kRoi,
         k,
         {kTop, kBottom},
         {kRight},
         -1,
         0,
         0,
         1,
         1,
         {{{230, 100}, {1030, 100}, {1030, 600}, {230, 600}}}},
        {"top missing",
         kRoi,
         k,
         {kBottom},
         {kLeft, kRight},
         0,
         1,
         -1,
         0,
         1,
         {{{200, 82}, {1030, 82}, {1030, 600}, {200, 600}}}},
        {"top and bottom only fail", R(190, 100, 1040, 600), k, {kTop, kBottom}, {}, -1, -1, 0, 1, 0, {}},
        {"left and right only fail", kRoi, k, {}, {kLeft, kRight}, 0, 1, -1, -1, 0, {}},
        // Crossings round by truncation after adding one half: x = -4 comes out -3.
        {"corners not clamped",
         R(-4, 100, 1286, 600),
         2.58,
         {L(-20, 100, 1300, 100), L(-20, 600, 1300, 600)},
         {L(-4, 90, -4, 610), L(1286, 90, 1286, 610)},
         0,
         1,
         0,
         1,
         1,
         {{{-3, 100}, {1286, 100}, {1286, 600}, {-3, 600}}}},
    };
    // The size 800 x 500 is what makes the completion factor 1.6; changing it moves the expected
    // corners of the rows with a missing side.
    for (const CornerCase& c : cases)
        RunCorners(c, true, 800, 500);
    // Without a minimum size the completion factor is undefined: completion is refused, four lines still pass.
    for (int minW : {0, 800}) {
        // Each pass zeroes just one of the two sizes, (0, 500) and then (800, 0), so either zero
        // alone has to be enough to refuse a completion.
        const int minH = minW == 0 ? 500 : 0;
        RunCorners({"completion without a size", kRoi, k, {kTop, kBottom}, {kRight}, -1, 0, 0, 1, 0, {}}, true, minW,
                   minH);
        RunCorners({"four lines without a size",
                    kRoi,
                    k,
                    {kTop, kBottom},
                    {kLeft, kRight},
                    0,
                    1,
                    0,
                    1,
                    1,
                    {{{200, 100}, {1030, 100}, {1030, 600}, {200, 600}}}},
                   true, minW, minH);
    }
}

// Pieces merge when they overlap along their direction and lie close enough across it. The result
// spans both pieces and sits at the mean of their positions, cut to a whole number: y 100 and 105
// give 102, x 100 and 125 give 112. Upright lines tolerate a wider gap: 25 px still merges there,
// while 10 px already separates level ones.
TEST(QZFrameMerge, OverlapMergeKeepsEveryLine)
{
    const struct
    {
        std::string name;
        bool horizontal;
        // The order of want matters, since results are compared by index. A merged line takes the
        // place of its first piece, ahead of lines that were left alone.
        std::vector<LIINE_INFO> in, want;
    } cases[] = {
        {"overlapping pieces 5 px apart",
         true,
         {L(0, 100, 200, 100, 7), L(150, 105, 400, 105), L(500, 300, 700, 300)},
         {L(0, 102, 400, 102, 7), L(500, 300, 700, 300)}},
        {"10 px apart stay apart",
         true,
         {L(0, 100, 200, 100), L(150, 110, 400, 110)},
         {L(0, 100, 200, 100), L(150, 110, 400, 110)}},
        {"touching ends do not overlap",
         true,
         {L(0, 100, 200, 100), L(200, 104, 400, 104)},
         {L(0, 100, 200, 100), L(200, 104, 400, 104)}},
        // The second line does not overlap the first, the third does: the second keeps its own result line.
        {"a line is kept when a later one merges",
         true,
         {L(0, 100, 100, 100), L(300, 104, 400, 104), L(50, 106, 120, 106)},
         {L(0, 103, 120, 103), L(300, 104, 400, 104)}},
        {"vertical pieces 25 px apart", false, {L(100, 0, 100, 300), L(125, 200, 125, 500)}, {L(112, 0, 112, 500)}},
        {"vertical pieces 35 px apart",
         false,
         {L(100, 0, 100, 300), L(135, 200, 135, 500)},
         {L(100, 0, 100, 300), L(135, 200, 135, 500)}},
        {"empty", true, {}, {}},
    };
    // The flag chooses which list is merged. The other one is passed empty, and only the chosen
    // list is checked.
    for (const auto& c : cases) {
        CQZLineDetector d;
        std::vector<LIINE_INFO> hor = c.horizontal ? c.in : std::vector<LIINE_INFO>{};
        std::vector<LIINE_INFO> ver = c.horizontal ? std::vector<LIINE_INFO>{} : c.in;
        d.qzMergeLine(hor, ver, c.horizontal);
        const std::vector<LIINE_INFO>& got = c.horizontal ? hor : ver;
        // Fatal on purpose: the loop below indexes want by got's size, and a differing count would
        // read past its end.
        ASSERT_EQ(got.size(), c.want.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].ptStart.x, c.want[i].ptStart.x) << c.name << " " << i;
            EXPECT_EQ(got[i].ptStart.y, c.want[i].ptStart.y) << c.name << " " << i;
            EXPECT_EQ(got[i].ptEnd.x, c.want[i].ptEnd.x) << c.name << " " << i;
            EXPECT_EQ(got[i].ptEnd.y, c.want[i].ptEnd.y) << c.name << " " << i;
            // The first piece keeps its 7 after growing from 200 to 400 px, so callers that need
            // the true length after a merge have to measure the end points.
            EXPECT_EQ(got[i].nLength, c.want[i].nLength) << c.name << " " << i; // not updated
        }
    }
}

// Checks which line is chosen for each side when the region is kept in full-frame pixels and the
// lines are in the reduced working scale. The region has to be scaled for the comparison, but only
// in a local copy.
TEST(QZFrameFourLine, LongestNearTheScaledRegionWithoutRescaling)
{
    CQZLineDetector d;
    // Set by hand here because no whole search runs first; qzdetectFrameLine3 leaves its own
    // working scale in this field.
    d.m_dScale = 0.5;
    d.m_rcROI = R(200, 100, 1000, 600); // scaled (100, 50, 500, 300), reach 100
    // For the top, the lines at y 60 and 70 are inside the reach 50 to 150 and are 300 and 350 px
    // long, so index 2 wins; y 160 is too far down. For the bottom, y 290 is nearer the edge but
    // only 200 px long, so the 300 px line at y 250 wins.
    std::vector<LIINE_INFO> hor{L(150, 40, 450, 40),   L(150, 60, 450, 60),   L(120, 70, 470, 70),
                                L(50, 80, 90, 80),     L(150, 160, 450, 160), L(150, 250, 450, 250),
                                L(150, 290, 350, 290), L(150, 310, 450, 310)};
    // For the left side, x 110 and 120 both qualify with lengths 140 and 230, so index 2 wins
    // although it lies further from the region's edge. On the right only x 480 is inside the
    // region, whose scaled edge is at 500.
    std::vector<LIINE_INFO> ver{L(90, 60, 90, 290), L(110, 60, 110, 200), L(120, 60, 120, 290), L(480, 60, 480, 290),
                                L(505, 60, 505, 290)};
    // The second call guards against scaling the region in place. That would turn left 200 into
    // 100 on the first call and 50 on the next, and the second round would search the wrong bands.
    for (int call = 0; call < 2; ++call) {
        // The -7 markers make an entry that was not written stand out. Note the order of this
        // array: top, bottom, left, right, which differs from the found array of the whole
        // searches.
        int index[4] = {-7, -7, -7, -7};
        EXPECT_EQ(d.qzfindFourLine(hor, ver, 0, 0, index), 0);
        EXPECT_EQ(index[0], 2) << call; // top: skips y 40, the x-outside line; stops at y 160
        EXPECT_EQ(index[1], 5) << call; // bottom: skips y 310, takes the longer of 290 and 250
        EXPECT_EQ(index[2], 2) << call; // left: skips x 90
        EXPECT_EQ(index[3], 3) << call; // right: skips x 505
        EXPECT_EQ(d.m_rcROI.left, 200);
        EXPECT_EQ(d.m_rcROI.bottom, 600);
    }
}

struct FrameCase
{
    std::string name;
    CardScene scene;
};

// Fills in the geometry and the disturbances of a frame. Grey levels, seed, print and hidden or
// faded sides are not set here, so tests that care about them assign them afterwards.
CardScene Scene(int fw, int fh, double cw, double ch, double tilt, double blur, double noise, double dx = 0,
                double dy = 0)
{
    CardScene s;
    s.frameW = fw, s.frameH = fh, s.cardW = cw, s.cardH = ch, s.tiltDeg = tilt;
    s.blurSigma = blur, s.noise = noise, s.dx = dx, s.dy = dy;
    return s;
}

// Largest coordinate difference between found corners and the homography's.
double CornerDelta(const int (*corners)[2], const Frame& f)
{
    // The measure is the largest of eight separate x and y differences, not a distance: a corner 3
    // px off in both directions counts as 3, not 4.2. Corners are paired by index, so both arrays
    // must use the order top left, top right, bottom right, bottom left.
    double worst = 0;
    for (int i = 0; i < 4; ++i)
        worst = std::max({worst, std::fabs(double(corners[i][0]) - f.corners[i].x),
                          std::fabs(double(corners[i][1]) - f.corners[i].y)});
    return worst;
}

// Side inclinations against the card's tilt: level sides by their angle, upright ones by 90 minus |angle|. The
// short sides (about 480 px) turn by 0.35 degree for every 3 px of corner error at one end.
void ExpectInclinations(CQZLineDetector& d, double tilt, const std::string& name, double level, double upright)
{
    // These are the angles of the detector's last search, so d must be the object that has just
    // found this frame's corners.
    float left, top, right, bottom;
    d.qzgetLineAngle(left, top, right, bottom);
    EXPECT_NEAR(top, tilt, level) << name;
    EXPECT_NEAR(bottom, tilt, level) << name;
    // An upright side may be reported near +90 or near -90, and the absolute value folds both
    // together: 88 and -88 both give 2 degrees. The direction of the tilt is therefore checked by
    // the top and bottom sides alone.
    EXPECT_NEAR(90 - std::fabs(left), std::fabs(tilt), upright) << name;
    EXPECT_NEAR(90 - std::fabs(right), std::fabs(tilt), upright) << name;
}

// About 1.585, used both to shape the synthetic cards and as the ratio given to the detector, so
// the two always agree in these tests.
const double kIdRatio = 85.6 / 54.0;
// The identity-card search boosts each band with a signed Sobel response: edges that darken outward (the right and
// bottom sides of a bright card) split into a stronger inner and a weaker outer edge 3 px apart, and the 0.4 working
// scale adds its 1.25 px steps; each side is then moved back onto the frame's own step. The bounds below are the
// loose ones of the whole-search cases; CornersOnTheBorder holds the corners to 3 px. The licence search, without
// the boost, is held to 3 px and 0.5 degree.
const double kIdCornerTolerance = 10.0;
// A 10 px error at one end of a 480 px side turns it by about 1.2 degrees, so this bound goes with
// the 10 px corner tolerance; tightening one calls for a look at the other.
const double kIdTiltTolerance = 1.5;

TEST(QZFrameLine3, SyntheticIdentityCards)
{
    const FrameCase cases[] = {
        {"level", Scene(1280, 720, 760, 480, 0, 0, 0)},
        {"tilt 2, blur", Scene(1280, 720, 760, 480, 2, 1.0, 0)},
        {"tilt -3, noise", Scene(1280, 720, 760, 480, -3, 0, 6)},
        {"tilt 3.5, blur and noise", Scene(1280, 720, 750, 473, 3.5, 0.8, 4, 12, -6)},
        {"full HD tilt 1", Scene(1920, 1080, 1140, 720, 1, 1.2, 3)},
        {"full HD tilt -3", Scene(1920, 1080, 1120, 707, -3, 0.6, 5, -20, 10)},
    };
    for (const FrameCase& c : cases) {
        Frame f = qzframes::MakeFrame(c.scene, 12);
        // A new detector for each frame, because scale, region and angles stay in the object after
        // a search.
        CQZLineDetector d;
        d.qzsetMinRegionInfo(0, 0, kIdRatio);
        int found[4];
        LIINE_INFO lines[4];
        int corners[4][2];
        ASSERT_EQ(d.qzdetectFrameLine3(f.Rows(), f.grey.cols, f.grey.rows, f.roi, 0.4, 8, found, lines, corners), 1)
            << c.name;
        // 1 marks a side found as a line of its own. Without this check a frame could pass with
        // one side completed from its opposite.
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(found[s], 1) << c.name;
        EXPECT_LE(CornerDelta(corners, f), kIdCornerTolerance) << c.name;
        ExpectInclinations(d, c.scene.tiltDeg, c.name, kIdTiltTolerance, kIdTiltTolerance);
        // The search records its working scale but keeps the region in full-frame pixels, the
        // state that qzfindFourLine relies on when it scales the region for itself.
        EXPECT_DOUBLE_EQ(d.m_dScale, 0.4);
        EXPECT_EQ(d.m_rcROI.left, f.roi.left);
    }
}

// Covers tilt beyond the accepted range, a region that misses the card, a desk with no card, and
// unusable arguments. Each has to return 0.
TEST(QZFrameLine3, RefusedFrames)
{
    const struct
    {
        std::string name;
        CardScene scene;
        int shiftRoi;
    } cases[] = {
        {"tilt 6.5", Scene(1280, 720, 760, 480, 6.5, 0, 0), 0},
        {"card outside the region", Scene(1280, 720, 760, 480, 1, 0, 0), 130},
    };
    for (const auto& c : cases) {
        Frame f = qzframes::MakeFrame(c.scene, 12);
        // Both edges move by the same amount, so the region keeps its width and only its position
        // relative to the card changes.
        f.roi.left += c.shiftRoi;
        f.roi.right += c.shiftRoi;
        CQZLineDetector d;
        d.qzsetMinRegionInfo(0, 0, kIdRatio);
        int found[4];
        LIINE_INFO lines[4];
        // Only the first corner gets the marker; the initializer sets the others to 0. That is why
        // the check below looks at corners[0][0] alone.
        int corners[4][2] = {{-9, -9}};
        EXPECT_EQ(d.qzdetectFrameLine3(f.Rows(), f.grey.cols, f.grey.rows, f.roi, 0.4, 8, found, lines, corners), 0)
            << c.name;
        EXPECT_EQ(corners[0][0], -9) << c.name;
    }
    // A desk without a card.
    CardScene empty = Scene(1280, 720, 760, 480, 0, 0, 2);
    // Equal grey levels remove the card's outline. The print would still be drawn and give edges
    // of its own, so text has to be switched off as well.
    empty.cardGrey = empty.deskGrey;
    empty.text = false;
    Frame f = qzframes::MakeFrame(empty, 12);
    CQZLineDetector d;
    int found[4];
    LIINE_INFO lines[4];
    int corners[4][2];
    EXPECT_EQ(d.qzdetectFrameLine3(f.Rows(), f.grey.cols, f.grey.rows, f.roi, 0.4, 8, found, lines, corners), 0);
    // A null row table must be refused before any pixel is read, and so must a 0 in the argument
    // that is 8 in the other calls.
    EXPECT_EQ(d.qzdetectFrameLine3(nullptr, 1280, 720, f.roi, 0.4, 8, found, lines, corners), 0);
    EXPECT_EQ(d.qzdetectFrameLine3(f.Rows(), f.grey.cols, f.grey.rows, f.roi, 0.4, 0, found, lines, corners), 0);
}

TEST(QZFrameLine3, HiddenLeftSideIsCompleted)
{
    CardScene s = Scene(1280, 720, 760, 480, 1, 0.5, 2);
    // Sides are numbered left, top, right, bottom, here and in found and lines, so 0 hides the
    // left one.
    s.hiddenSide = 0;
    Frame f = qzframes::MakeFrame(s, 12);
    CQZLineDetector d;
    d.qzsetMinRegionInfo(0, 0, kIdRatio);
    int found[4];
    LIINE_INFO lines[4];
    lines[0].nAngle = 1234; // a side not found keeps the caller's entry
    int corners[4][2];
    ASSERT_EQ(d.qzdetectFrameLine3(f.Rows(), f.grey.cols, f.grey.rows, f.roi, 0.4, 8, found, lines, corners), 1);
    EXPECT_EQ(found[0], -1);
    EXPECT_EQ(lines[0].nAngle, 1234);
    // Only the right-hand corners are compared with the true ones. The left ones are completed
    // with the factor 1.65, which gives about 792 px for a 480 px side, while the card is 760 px
    // wide; they would miss the 10 px bound.
    for (int i : {1, 2}) {
        EXPECT_NEAR(corners[i][0], f.corners[i].x, kIdCornerTolerance);
        EXPECT_NEAR(corners[i][1], f.corners[i].y, kIdCornerTolerance);
    }
    tagPOINT tr, br;
    tr.x = corners[1][0], tr.y = corners[1][1], br.x = corners[2][0], br.y = corners[2][1];
    // Repeats the completion from the corners that were returned: the length of the right side
    // times 1.65, cut to whole pixels. The 1 px tolerance below absorbs the rounding of the
    // corners themselves.
    const int width = static_cast<int>(d.qzgetDistance(tr, br) * 1.65);
    EXPECT_NEAR(corners[0][0], corners[1][0] - width, 1);
    EXPECT_NEAR(corners[3][0], corners[2][0] - width, 1);
}

// The corners lie on the card's own border: the right and bottom sides, which the edge boost splits, and the 0.4
// working scale's steps do not move them by more than 3 px, on dark and light desks, tilted, blurred and noisy.
TEST(QZFrameLine3, CornersOnTheBorder)
{
    // Builds cards 0.59 of the frame wide, about 755 x 476 px at 1280. The vertical offset follows
    // from the horizontal one as -dx / 2, so a row with 14 is also moved by -7.
    const auto scene = [](int fw, int fh, double tilt, double blur, double noise, int card, int desk, double dx,
                          unsigned seed) {
        CardScene s = Scene(fw, fh, fw * 0.59, fw * 0.59 / kIdRatio, tilt, blur, noise, dx, -dx / 2);
        s.cardGrey = card, s.deskGrey = desk, s.seed = seed;
        return s;
    };
    const FrameCase cases[] = {
        {"level, bright card on a dark desk", scene(1280, 720, 0, 0.6, 2, 220, 50, 0, 3)},
        {"tilt 3.7, blur and noise", scene(1280, 720, 3.7, 1.1, 4, 200, 90, 14, 4)},
        {"tilt -3.2, 45 grey levels of contrast", scene(1280, 720, -3.2, 0.8, 3, 165, 120, -10, 5)},
        {"full HD, tilt 2.5", scene(1920, 1080, 2.5, 1.0, 4, 230, 70, 18, 6)},
        {"full HD, tilt -3.8, blur", scene(1920, 1080, -3.8, 1.2, 2, 190, 60, -16, 7)},
    };
    for (const FrameCase& c : cases) {
        Frame f = qzframes::MakeFrame(c.scene, 12);
        CQZLineDetector d;
        d.qzsetMinRegionInfo(0, 0, kIdRatio);
        int found[4];
        LIINE_INFO lines[4];
        int corners[4][2];
        ASSERT_EQ(d.qzdetectFrameLine3(f.Rows(), f.grey.cols, f.grey.rows, f.roi, 0.4, 8, found, lines, corners), 1)
            << c.name;
        // The bound is the same 3 px at both frame sizes, so it is stricter in proportion for the
        // full HD rows.
        EXPECT_LE(CornerDelta(corners, f), 3.0) << c.name;
    }
}

// Frames without a card whose border lies on the region: a desk with its grain, and a card a fifth of its width
// beside the region, whose top and bottom cross the bands while the print inside it stands in one side band.
TEST(QZFrameLine3, NoConfirmationWithoutACardOnTheRegion)
{
    struct
    {
        std::string name;
        double dx; // card offset as a share of its width; NaN: no card
        int desk;
        double noise;
    } cases[] = {
        {"plain desk", std::nan(""), 90, 2},           {"grainy dark desk", std::nan(""), 45, 5},
        {"grainy light desk", std::nan(""), 150, 5},   {"card beside the region, right", 0.2, 70, 2},
        {"card beside the region, left", -0.2, 60, 3}, {"card beside the region, far right", 0.25, 100, 4},
    };
    // Every row runs at both frame sizes, with a different tilt and seed for each.
    for (const auto& c : cases)
        for (bool hd : {false, true}) {
            const int fw = hd ? 1920 : 1280, fh = hd ? 1080 : 720;
            CardScene s = Scene(fw, fh, fw * 0.58, fw * 0.58 / kIdRatio, hd ? 1.5 : -2.0, 0.8, c.noise);
            s.deskGrey = c.desk;
            s.cardGrey = std::min(250, c.desk + 90);
            s.seed = hd ? 31 : 32;
            // NaN compares unequal even to itself, so the "no card" rows can only be recognised by
            // isnan. They must also skip the offset below, or NaN would spread into the scene.
            if (std::isnan(c.dx)) {
                s.cardGrey = s.deskGrey;
                s.text = false;
            } else {
                // Turns the share into pixels: 0.2 of a 742 px wide card moves it by about 148 px.
                s.dx = c.dx * s.cardW;
            }
            Frame f = qzframes::MakeFrame(s, 12);
            // The region a host sets for a card 0.58 of the frame wide, at the frame's centre.
            const int cx = fw / 2, cy = fh / 2, hw = static_cast<int>(fw * 0.29), hh = static_cast<int>(hw / kIdRatio);
            // Replaces the region that came with the frame by one centred on the frame, whatever
            // the card's offset. At 1280 x 720 hw is 371 and hh 234, and with the 12 px margin the
            // region is (257, 114, 1023, 606).
            f.roi = R(cx - hw - 12, cy - hh - 12, cx + hw + 12, cy + hh + 12);
            CQZLineDetector d;
            d.qzsetMinRegionInfo(0, 0, kIdRatio);
            int found[4];
            LIINE_INFO lines[4];
            int corners[4][2];
            EXPECT_EQ(d.qzdetectFrameLine3(f.Rows(), fw, fh, f.roi, 0.4, 8, found, lines, corners), 0)
                << c.name << (hd ? " full HD" : "");
        }
}

TEST(QZFrameLineLicence, SyntheticDrivingLicences)
{
    const FrameCase cases[] = {
        {"level", Scene(1280, 720, 780, 532, 0, 0.5, 2)},
        {"tilt -2.5", Scene(1280, 720, 780, 532, -2.5, 1.0, 4)},
        {"full HD tilt 3", Scene(1920, 1080, 1150, 784, 3, 0.8, 3)},
    };
    for (const FrameCase& c : cases) {
        Frame f = qzframes::MakeFrame(c.scene, 12);
        CQZLineDetector d;
        // Four fifths of the card's true size, for example 624 x 425 for 780 x 532. The licence
        // search needs both numbers above zero before it can complete a missing side.
        d.qzsetMinRegionInfo(static_cast<int>(c.scene.cardW * 0.8), static_cast<int>(c.scene.cardH * 0.8),
                             c.scene.cardW / c.scene.cardH);
        int found[4];
        LIINE_INFO lines[4];
        int corners[4][2];
        ASSERT_EQ(
            d.qzdetectFrameLineDrivingLicense(f.Rows(), f.grey.cols, f.grey.rows, f.roi, 0.4, 8, found, lines, corners),
            1)
            << c.name;
        EXPECT_LE(CornerDelta(corners, f), 3.0) << c.name;
        ExpectInclinations(d, c.scene.tiltDeg, c.name, 0.5, 0.5);
    }
    // Too small for the minimum size.
    Frame f = qzframes::MakeFrame(Scene(1280, 720, 780, 532, 0, 0.5, 2), 12);
    CQZLineDetector d;
    // The ratio fits the card (780 / 532), so the refusal comes from the size alone.
    d.qzsetMinRegionInfo(900, 600, 1.466);
    int found[4];
    LIINE_INFO lines[4];
    int corners[4][2];
    EXPECT_EQ(
        d.qzdetectFrameLineDrivingLicense(f.Rows(), f.grey.cols, f.grey.rows, f.roi, 0.4, 8, found, lines, corners), 0);
}

// Tests the stage that returns lists of candidate lines for each side. In found, 0 means that no
// refill took place and 1 that the side was refilled from the edge map; this differs from the 1
// and -1 of the whole searches. The lists are reused from call to call.
TEST(QZIDCardLine, SideListsAndEdgeMapRefill)
{
    CQZLineDetector d;
    std::vector<LIINE_INFO> sides[4];
    // Filled with 7 so that the zeros expected below must have been written by the call.
    int found[4] = {7, 7, 7, 7};
    Frame full = qzframes::MakeFrame(Scene(1280, 720, 760, 480, 2, 0.6, 2), 12);
    ASSERT_EQ(
        d.qzdetectIDCardLine(full.Rows(), 1280, 720, full.roi, 0.4, sides[0], sides[1], sides[2], sides[3], found), 1);
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(found[s], 0);
        ASSERT_FALSE(sides[s].empty());
        for (const LIINE_INFO& l : sides[s])
            EXPECT_EQ(l.nLength, d.qzgetDistance(l.ptStart, l.ptEnd));
    }

    // Two sides without lines: 0, the fallback does not run.
    CardScene two = Scene(1280, 720, 760, 480, 0, 0.6, 2);
    // The top is hidden and the right side faded to no contrast at all. The print goes too, so
    // that no stroke in a side band can count as a line of the missing side.
    two.hiddenSide = 1;
    two.fadedSide = 2;
    two.fadeContrast = 0;
    two.text = false;
    Frame f2 = qzframes::MakeFrame(two, 12);
    EXPECT_EQ(d.qzdetectIDCardLine(f2.Rows(), 1280, 720, f2.roi, 0.4, sides[0], sides[1], sides[2], sides[3], found),
              0);
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(found[s], 0);
    // Both lists were filled by the first frame, so finding them empty also shows that the call
    // clears what earlier calls left behind.
    EXPECT_TRUE(sides[1].empty());
    EXPECT_TRUE(sides[2].empty());

    // The missing side's band is too thin for an edge map (9 rows): no refill, 0.
    {
        // The bright block starts in row 0, so its top has no edge inside the image and only that
        // side is missing. An eighth of its 72 rows is 9, and at scale 1.0 the band is not reduced
        // any further.
        cv::Mat m(140, 300, CV_8UC1, cv::Scalar(60));
        cv::rectangle(m, cv::Rect(60, 0, 180, 72), cv::Scalar(200), cv::FILLED);
        // The row table only points into m, so m has to stay alive and keep its buffer until the
        // call returns.
        std::vector<unsigned char*> rows(140);
        for (int y = 0; y < 140; ++y)
            rows[static_cast<size_t>(y)] = m.ptr(y);
        ASSERT_EQ(d.qzdetectIDCardLine(rows.data(), 300, 140, R(60, 0, 240, 72), 1.0, sides[0], sides[1], sides[2],
                                       sides[3], found),
                  0);
        EXPECT_FALSE(sides[0].empty());
        EXPECT_TRUE(sides[1].empty());
        EXPECT_FALSE(sides[3].empty());
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(found[s], 0);
    }
    // A faint side (4 grey levels on a noisy desk) that LSD misses is refilled from the band's edge map.
    for (int side : {1, 3}) {
        CardScene faint = Scene(1280, 720, 760, 480, 0, 0.0, 3);
        faint.fadedSide = side;
        faint.fadeContrast = 4;
        Frame f1 = qzframes::MakeFrame(faint, 12);
        ASSERT_EQ(
            d.qzdetectIDCardLine(f1.Rows(), 1280, 720, f1.roi, 0.4, sides[0], sides[1], sides[2], sides[3], found), 1)
            << side;
        // Exactly one side is refilled; the other three must still come from the line search
        // itself.
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(found[s], s == side ? 1 : 0) << side;
        // Centre row 360 minus or plus half the card height of 480. The refilled lines are thus in
        // full-frame pixels; in the 0.4 working scale these rows would be 48 and 240.
        const int y = side == 1 ? 120 : 600;
        bool near = false;
        for (const LIINE_INFO& l : sides[side]) {
            EXPECT_EQ(l.nAngle, 0);
            EXPECT_GE(l.nLength, 80);
            // One line near the border is enough, since the edge map of a noisy band may yield
            // others. The angle and the minimum length, however, are required of each refilled
            // line.
            near = near || std::abs((l.ptStart.y + l.ptEnd.y) / 2 - y) <= 4;
        }
        EXPECT_TRUE(near) << side;
    }
}

} // namespace

namespace {

// Confirmation figures over generated frames (run with --gtest_also_run_disabled_tests): cards with four visible
// sides and at least 40 grey levels of contrast, desks without a card, and cards outside the region.
TEST(QZFrameLine3, DISABLED_MeasureConfirmation)
{
    // The fixed seed repeats the same frames within one build. The order in which the arguments of
    // Scene draw their numbers, and what the distribution makes of them, are left to compiler and
    // library, so compare figures from the same toolchain only.
    std::mt19937 rng(2026);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    int n = 0, confirmed = 0, within3 = 0, within5 = 0, licence = 0, licence3 = 0;
    for (int i = 0; i < 300; ++i) {
        const bool hd = i % 2 == 1;
        const int fw = hd ? 1920 : 1280, fh = hd ? 1080 : 720;
        // Width and height are passed as 0 because the height follows from a width drawn
        // afterwards. The ranges are -4 to 4 degrees of tilt, blur up to 1.2, noise up to 5, and
        // offsets of 20 and 15 px either way.
        CardScene s =
            Scene(fw, fh, 0, 0, -4 + 8 * u(rng), 1.2 * u(rng), 5 * u(rng), 40 * u(rng) - 20, 30 * u(rng) - 15);
        s.cardW = fw * (0.55 + 0.07 * u(rng));
        s.cardH = s.cardW / kIdRatio;
        s.deskGrey = 40 + static_cast<int>(90 * u(rng));
        // The desk is at most 129, so the cap at 250 never brings the contrast below the 40 levels
        // that these figures are about.
        s.cardGrey = std::min(250, s.deskGrey + 40 + static_cast<int>(90 * u(rng)));
        s.seed = 100 + i;
        Frame f = qzframes::MakeFrame(s, 12);
        int found[4];
        LIINE_INFO lines[4];
        int corners[4][2];
        CQZLineDetector d;
        d.qzsetMinRegionInfo(0, 0, kIdRatio);
        ++n;
        if (d.qzdetectFrameLine3(f.Rows(), fw, fh, f.roi, 0.4, 8, found, lines, corners) == 1) {
            ++confirmed;
            within3 += CornerDelta(corners, f) <= 3.0;
            within5 += CornerDelta(corners, f) <= 5.0;
        }
        // A second detector, because this search needs a minimum size that the first one runs
        // without. The output arrays are shared, and corners is read only after a search has
        // returned 1.
        CQZLineDetector dl;
        dl.qzsetMinRegionInfo(static_cast<int>(s.cardW * 0.8), static_cast<int>(s.cardH * 0.8), kIdRatio);
        if (dl.qzdetectFrameLineDrivingLicense(f.Rows(), fw, fh, f.roi, 0.4, 8, found, lines, corners) == 1) {
            ++licence;
            licence3 += CornerDelta(corners, f) <= 3.0;
        }
    }
    // Four kinds of frames without a card in the region, 75 each: a clean desk, a card's print without its outline,
    // a card a fifth of its width beside the region, a card a third smaller inside it.
    int falseOf[4] = {0, 0, 0, 0};
    for (int i = 0; i < 300; ++i) {
        // Frames 0 to 74 are kind 0, 75 to 149 kind 1, and so on. The loop count of 300 has to
        // stay four times 75, as kind indexes falseOf.
        const int kind = i / 75;
        const bool hd = i % 2 == 1;
        const int fw = hd ? 1920 : 1280, fh = hd ? 1080 : 720;
        CardScene s = Scene(fw, fh, fw * 0.58, fw * 0.58 / kIdRatio, -4 + 8 * u(rng), 1.2 * u(rng), 5 * u(rng));
        s.deskGrey = 40 + static_cast<int>(90 * u(rng));
        s.cardGrey = std::min(250, s.deskGrey + 40 + static_cast<int>(90 * u(rng)));
        s.seed = 1000 + i;
        if (kind == 0) {
            s.cardGrey = s.deskGrey;
            s.text = false;
        } else if (kind == 1) {
            // The print stays on, unlike in kind 0, so its strokes are the only edges in the
            // frame.
            s.cardGrey = s.deskGrey;
        } else if (kind == 2) {
            s.dx = (u(rng) < 0.5 ? -1 : 1) * s.cardW * 0.2;
        } else {
            // Shrunk only here, after the scene was set up: the region below is computed from the
            // frame width and keeps the full card's size.
            s.cardW *= 0.67, s.cardH *= 0.67;
        }
        Frame f = qzframes::MakeFrame(s, 12);
        const int cx = fw / 2, cy = fh / 2, hw = static_cast<int>(fw * 0.29), hh = static_cast<int>(hw / kIdRatio);
        f.roi = tagRECT();
        f.roi.left = cx - hw - 12, f.roi.right = cx + hw + 12, f.roi.top = cy - hh - 12, f.roi.bottom = cy + hh + 12;
        int found[4];
        LIINE_INFO lines[4];
        int corners[4][2];
        CQZLineDetector d;
        d.qzsetMinRegionInfo(0, 0, kIdRatio);
        // Summing the return values counts the confirmations, since the search answers 1 for a
        // card and 0 for none.
        falseOf[kind] += d.qzdetectFrameLine3(f.Rows(), fw, fh, f.roi, 0.4, 8, found, lines, corners);
    }
    // The results are only printed. Nothing is asserted, so a worse rate does not fail the run and
    // has to be read from the output.
    std::printf("identity path: %d frames, confirmed %d, corners within 3 px %d, within 5 px %d\n", n, confirmed,
                within3, within5);
    std::printf("licence path on the same frames: confirmed %d, within 3 px %d\n", licence, licence3);
    std::printf("false confirmations of 75 each: clean desk %d, print without outline %d, card beside the region %d, "
                "smaller card %d\n",
                falseOf[0], falseOf[1], falseOf[2], falseOf[3]);
}

} // namespace
