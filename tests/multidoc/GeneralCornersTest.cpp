/*
 * Checks that the corner-point calls return a document's corners in the coordinates of the photo
 * passed in, named as the upright document names them. The tests draw a page, place it at a known
 * quad, run HCPProcess or BCProcess and compare each corner with the drawn one. Smaller tests
 * cover the mapping back from the turned work image, the size limit and the negative of a dark
 * card. BoxJudge supplies the upright verdict through static state, so it must be reset before
 * each run whose verdict depends on the call count.
 */
#include "GeneralFakes.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace gentest;

namespace {

class CornerPoints : public testing::Test
{
protected:
    void SetUp() override
    {
        // The verdict and its call count are static, shared by the judges the factory makes and by
        // other tests in the same program. Without this reset a verdict from an earlier test would
        // carry over.
        BoxJudge::Reset(false);
        cg.m_makeJudge = BoxJudges();
        cg.m_pLineSource = &lines;
    }

    CCloudGeneral cg;
    LsdLines lines;
    // The fixed seed repeats the word gaps DrawPage leaves between its blobs.
    std::mt19937 rng{122};
};

// Index order is top-left, top-right, bottom-left, bottom-right, the same as DocPhoto::corners, so
// the two compare index by index.
struct Corners
{
    int x[4] = {}, y[4] = {};
};

// Passes type 99, which comes back as the result on success; failure gives -1.
int RunHCP(CCloudGeneral& cg, CRawImage& photo, Corners& c)
{
    return cg.HCPProcess(photo, 99, c.x[0], c.y[0], c.x[1], c.y[1], c.x[2], c.y[2], c.x[3], c.y[3]);
}

TEST_F(CornerPoints, MappingBackFollowsTheQuarterTurn)
{
    // Work image 400 x 300 after the turn, scale 2.
    mdtest::SetWork(cg, 400, 300);
    FOUR_POINTS work{};
    work.ptLT = {10, 20};
    work.ptRT = {390, 22};
    work.ptLB = {12, 280};
    work.ptRB = {388, 284};
    struct Case
    {
        int rotate;
        tagPOINT lt; // expected top-left in the photo
    };
    // Integer division drops the half: turn 1 takes (10, 20) to (20 / 2, 389 / 2) = (10, 194), and
    // turn 2 to (194, 139).
    const Case cases[] = {
        {0, {5, 10}},                  // (x / s, y / s)
        {1, {10, (400 - 1 - 10) / 2}}, // (y / s, (W - 1 - x) / s)
        {2, {(400 - 1 - 10) / 2, (300 - 1 - 20) / 2}},
        {3, {(300 - 1 - 20) / 2, 5}},
    };
    for (const Case& c : cases) {
        cg.m_nRotate = c.rotate;
        FOUR_POINTS out{};
        EXPECT_EQ(cg.PointGetDirectPoints(out, 2.0f, work), 0);
        EXPECT_EQ(out.ptLT.x, c.lt.x) << c.rotate;
        EXPECT_EQ(out.ptLT.y, c.lt.y) << c.rotate;
    }
    // Another code leaves the result as it was.
    cg.m_nRotate = 5;
    FOUR_POINTS out{};
    // A value no mapping of these points gives, so a write to the result would show.
    out.ptLT = {-7, -7};
    cg.PointGetDirectPoints(out, 2.0f, work);
    EXPECT_EQ(out.ptLT.x, -7);
}

TEST_F(CornerPoints, SmallPhotosFailWithZeroCorners)
{
    Corners c;
    // Starts non-zero so that the zero expected below proves the failing call cleared it.
    c.x[0] = 5;
    CRawImage low;
    // One row short of the 100 x 100 that the next test accepts.
    low.Init(500, 99, 24, 300);
    EXPECT_EQ(RunHCP(cg, low, c), -1);
    EXPECT_EQ(c.x[0], 0);
    // Both start at values the failing call must overwrite.
    bool upright = true;
    float skew = 1.0f;
    EXPECT_EQ(cg.BCProcess(low, 7, upright, skew, c.x[0], c.y[0], c.x[1], c.y[1], c.x[2], c.y[2], c.x[3], c.y[3]), -1);
    EXPECT_FALSE(upright);
    EXPECT_EQ(skew, 0.0f);
}

TEST_F(CornerPoints, APhotoWithoutLinesGivesItsOwnCorners)
{
    // 100 x 100 passes the size test; a 400 x 300 photo works at scale 2 and the division restores its size.
    for (cv::Size size : {cv::Size(100, 100), cv::Size(400, 300)}) {
        cv::Mat plain(size, CV_8UC3, cv::Scalar(210, 210, 210));
        CRawImage photo = matimage::FromMat(plain);
        Corners c;
        cg.m_pLineSource = nullptr;
        ASSERT_EQ(RunHCP(cg, photo, c), 99) << size;
        const int w = size.width, h = size.height;
        // Corners are the outermost pixels, hence w - 1 and h - 1: 399 and 299 for the larger
        // photo.
        const int want[4][2] = {{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(c.x[i], want[i][0]) << size << " " << i;
            EXPECT_EQ(c.y[i], want[i][1]) << size << " " << i;
        }
    }
}

TEST_F(CornerPoints, ADocumentsCornersComeBackInPhotoCoordinatesInUprightOrder)
{
    cv::Mat page = DrawPage(856, 540, false, rng);
    for (int turn = 0; turn < 4; ++turn) {
        // The quad runs round the page (TL, TR, BR, BL), so its third point (1110, 720) becomes
        // corners[3].
        DocPhoto d = PlacePage(page, 1300, 860, {{200, 150}, {1090, 170}, {1110, 720}, {180, 700}}, rng);
        d = TurnPhoto(d, turn);
        // Turns 2 and 3 need the upside-down verdict to tell them from 0 and 1. It holds only for
        // the first decision after a reset, so resetting once before the loop would make the photo
        // at turn 3 read upright.
        BoxJudge::Reset(turn >= 2);
        CRawImage photo = matimage::FromMat(d.photo);
        Corners c;
        ASSERT_EQ(RunHCP(cg, photo, c), 99) << turn;
        EXPECT_EQ(cg.m_nRotate, turn);
        const double diagonal = std::hypot(d.photo.cols, d.photo.rows);
        // The tolerance is 1.5% of the diagonal, about 23 pixels for a 1300 x 860 photo.
        for (int i = 0; i < 4; ++i)
            EXPECT_LT(std::hypot(c.x[i] - d.corners[i].x, c.y[i] - d.corners[i].y), 0.015 * diagonal)
                << "turn " << turn << " corner " << i << " got " << c.x[i] << "," << c.y[i] << " want "
                << d.corners[i].x << "," << d.corners[i].y;
    }
}

// The photo's judgement looks at all of its print; the page found in it is judged again on its own cut-out, and
// where that reads upside down the corners are named by the half turn.
TEST_F(CornerPoints, APageReadUpsideDownOnItsCutOutHasItsCornersRenamed)
{
    cv::Mat page = DrawPage(856, 540, false, rng);
    const DocPhoto d = PlacePage(page, 1300, 860, {{200, 150}, {1090, 170}, {1110, 720}, {180, 700}}, rng);
    for (const bool down : {false, true}) {
        // With laterOnly set, the first decision (the photo) reads upright and the following ones
        // take the verdict, so m_nRotate stays 0 in both runs.
        BoxJudge::Reset(down, false, true);
        CRawImage photo = matimage::FromMat(d.photo);
        Corners c;
        ASSERT_EQ(RunHCP(cg, photo, c), 99) << down;
        EXPECT_EQ(cg.m_nRotate, 0) << down;
        const double diagonal = std::hypot(d.photo.cols, d.photo.rows);
        for (int i = 0; i < 4; ++i) {
            // A half turn swaps TL with BR and TR with BL, which is index 3 - i: corner 0 is then
            // expected near (1110, 720).
            const cv::Point2f want = d.corners[down ? 3 - i : i];
            EXPECT_LT(std::hypot(c.x[i] - want.x, c.y[i] - want.y), 0.015 * diagonal)
                << (down ? "upside down" : "upright") << " corner " << i << " got " << c.x[i] << "," << c.y[i];
        }
    }
}

TEST_F(CornerPoints, AnAlreadyCutCardGivesTheWholePhoto)
{
    // A photo that is the card (aspect 1.59) with text filling it: the whole-image corners, no line needed.
    cv::Mat page = DrawPage(954, 600, false, rng, 32);
    CRawImage photo = matimage::FromMat(page);
    Corners c;
    ASSERT_EQ(RunHCP(cg, photo, c), 99);
    // The last pixel of the 954 x 600 photo, so nothing was trimmed at the right or bottom.
    EXPECT_EQ(c.x[3], 953);
    EXPECT_EQ(c.y[3], 599);
}

TEST_F(CornerPoints, BusinessCardsReportUprightAndSkewAndReadWhiteOnDark)
{
    struct Case
    {
        const char* what;
        int pageW, pageH;
        bool whiteOnDark;
        bool upright;
    };
    const Case cases[] = {
        {"landscape", 900, 540, false, false},
        {"white on dark", 900, 540, true, false},
        {"portrait", 540, 900, false, true},
    };
    for (const Case& c : cases) {
        cv::Mat page = DrawPage(c.pageW, c.pageH, c.whiteOnDark, rng);
        const float w = float(c.pageW), h = float(c.pageH);
        // The quad keeps the page's size and only shifts it by a quarter: a 900 x 540 card covers
        // (225, 135) to (1125, 675) of a 1350 x 810 photo. With no tilt drawn, the skew must come
        // out near zero.
        DocPhoto d =
            PlacePage(page, int(w * 1.5f), int(h * 1.5f),
                      {{w * 0.25f, h * 0.25f}, {w * 1.25f, h * 0.25f}, {w * 1.25f, h * 1.25f}, {w * 0.25f, h * 1.25f}},
                      rng, 24, c.whiteOnDark); // a dark card lies on a light table
        CRawImage photo = matimage::FromMat(d.photo);
        Corners k;
        // Starts at the wrong answer, so a call that leaves it alone fails.
        bool upright = !c.upright;
        float skew = 1.0f;
        ASSERT_EQ(cg.BCProcess(photo, 7, upright, skew, k.x[0], k.y[0], k.x[1], k.y[1], k.x[2], k.y[2], k.x[3], k.y[3]),
                  7)
            << c.what;
        EXPECT_EQ(upright, c.upright) << c.what;
        EXPECT_LT(std::fabs(skew), 0.02f) << c.what;
        const double diagonal = std::hypot(d.photo.cols, d.photo.rows);
        for (int i = 0; i < 4; ++i)
            EXPECT_LT(std::hypot(k.x[i] - d.corners[i].x, k.y[i] - d.corners[i].y), 0.015 * diagonal)
                << c.what << " corner " << i;
    }
}

TEST_F(CornerPoints, TheNegativeReplacesADarkCardsGreyImage)
{
    cv::Mat dark = DrawPage(900, 540, true, rng), light = DrawPage(900, 540, false, rng);
    cv::cvtColor(dark, dark, cv::COLOR_BGR2GRAY);
    cv::cvtColor(light, light, cv::COLOR_BGR2GRAY);
    CRawImage darkGrey = matimage::FromMat(dark), lightGrey = matimage::FromMat(light);
    // The call changes its argument in place, so the pixel check must follow it. Pixel (5, 5) lies
    // in the blank margin and shows the paper, not a character.
    EXPECT_EQ(cg.IsBlackImage(darkGrey), 1);
    EXPECT_GT(darkGrey.Row(5)[5], 128); // inverted: the dark card became light
    EXPECT_EQ(cg.IsBlackImage(lightGrey), 0);
    CRawImage binary;
    binary.Init(2, 2, 1, 300);
    EXPECT_EQ(cg.IsBlackImage(binary), 0); // not 8-bit
}

} // namespace
