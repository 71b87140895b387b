// Straight-border rectangle selection: the 64-bit integral image against OpenCV's, line normalising, the card size
// table, the routes by product card type, the military card's sides, the big-card windows and the direction from
// machine-readable lines.
#include "MatImage.h"
#include "StraightFrames.h"
#include "cardcrop/AutoCrop.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <random>

namespace {

void ExpectIntegralMatches(const cv::Mat& grey)
{
    CAutoCrop crop;
    CAutoCrop::ProdIntegral table;
    ASSERT_TRUE(crop.ProdGetIntegralImage(matimage::FromMat(grey), table));
    cv::Mat ref;
    cv::integral(grey, ref, CV_64F);
    ASSERT_EQ(table.width, grey.cols);
    ASSERT_EQ(table.height, grey.rows);
    // OpenCV's table has an extra leading row and column of zeros.
    for (int y = 0; y < grey.rows; ++y) {
        const double* r = ref.ptr<double>(y + 1);
        for (int x = 0; x < grey.cols; ++x)
            if (table.At(y, x) != static_cast<uint64_t>(r[x + 1]))
                FAIL() << "sum differs at " << x << ", " << y;
    }
}

} // namespace

TEST(StraightIntegral, MatchesOpenCV)
{
    cv::Mat small(61, 97, CV_8UC1);
    cv::randu(small, 0, 256);
    ExpectIntegralMatches(small);
    // 20 megapixels of white sum to 5.1e9, past what 32 bits hold.
    cv::Mat large(4000, 5000, CV_8UC1, cv::Scalar(255));
    cv::randu(large(cv::Rect(0, 0, 5000, 100)), 0, 256);
    ExpectIntegralMatches(large);
}

TEST(StraightIntegral, BoxesReadInsideTheTable)
{
    cv::Mat grey(40, 50, CV_8UC1, cv::Scalar(2));
    CAutoCrop crop;
    CAutoCrop::ProdIntegral table;
    ASSERT_TRUE(crop.ProdGetIntegralImage(matimage::FromMat(grey), table));
    EXPECT_EQ(table.At(-1, 10), 0u);
    EXPECT_EQ(table.At(39, 49), 2u * 40 * 50);
    // A rectangle reaching the image's right and bottom edge (right = W, bottom = H) reads the last column and row.
    EXPECT_EQ(table.Box(9, 9, 50, 40), table.Box(9, 9, 49, 39));
    EXPECT_EQ(table.Box(0, 0, 10, 10), 2 * 100);
}

TEST(StraightLines, NormalisingTable)
{
    struct Case
    {
        bool horizontal;
        int angle, expected;
    };
    const Case cases[] = {
        {true, 5, 5},    {true, 176, -4}, {true, 12, 12},   {true, 185, 5},   {true, 355, -5},  {true, 360, 0},
        {true, 200, 20}, {false, 95, 5},  {false, 80, -10}, {false, 265, -5}, {false, 110, 20}, {false, 300, 30},
    };
    for (const Case& c : cases) {
        CAutoCrop crop;
        std::vector<LIINE_INFO> h, v;
        (c.horizontal ? h : v).push_back(straighttest::Seg(300, 400, 0, 0, c.angle));
        crop.ProdReSetLines(h, v);
        const LIINE_INFO& l = c.horizontal ? h[0] : v[0];
        EXPECT_EQ(l.nAngle, c.expected) << c.angle;
        EXPECT_EQ(l.nLength, 500);
        // Level lines run left to right, upright ones top to bottom.
        EXPECT_EQ(l.ptStart.x, 0);
        EXPECT_EQ(l.ptStart.y, 0);
    }
}

TEST(StraightSize, CardTable)
{
    struct Case
    {
        int w, h;
        int W, H, srcW;
        bool ex;        // ProdCheckRcValidEx
        bool landscape; // ProdCheckRcValid(rect, true)
    };
    const Case cases[] = {
        {1200, 750, 1920, 1080, 1920, true, true},   // row 3, r = 1.6
        {1200, 850, 1920, 1080, 1920, false, true},  // r = 1.41: row 3's height band ends below 810
        {750, 1200, 1920, 1080, 1920, true, false},  // row 3 as (h, w)
        {1350, 900, 1920, 1080, 1920, true, true},   // row 2
        {1399, 900, 1920, 1080, 1920, true, true},   // row 2 just inside its open width band
        {1400, 900, 1920, 1080, 1920, false, true},  // row 2 ends before 1400, no other row holds it
        {1499, 1020, 1920, 1080, 1920, true, true},  // row 4
        {1500, 1020, 1920, 1080, 1920, false, true}, // between rows 4 and 5
        {1400, 750, 1920, 1080, 1920, false, false}, // r = 1.87: beyond 1.8 and 1.75
        {1000, 560, 1920, 1080, 1920, false, false}, // 27 % of the image
        {1100, 679, 1920, 1080, 1920, false, false}, // below 680 u
        {600, 375, 960, 540, 960, true, true},       // u = 0.5: row 3 at half size
        {600, 375, 960, 540, 1920, false, false},    // the same box at u = 1 is too small
    };
    for (const Case& c : cases) {
        CAutoCrop crop = straighttest::WorkCrop(c.W, c.H, c.srcW);
        const tagRECT r{100, 10, 100 + c.w, 10 + c.h};
        EXPECT_EQ(crop.ProdCheckRcValidEx(r), c.ex) << c.w << " x " << c.h;
        EXPECT_EQ(crop.ProdCheckRcValid(r, true), c.landscape) << c.w << " x " << c.h;
        EXPECT_EQ(crop.ProdCheckRcValid(tagRECT{10, 100, 10 + c.h, 100 + c.w}, false), c.landscape);
    }
}

TEST(StraightRoutes, ProductTypeChoosesTheRoute)
{
    cv::Mat white(1080, 1920, CV_8UC1, cv::Scalar(230));
    struct Case
    {
        int type, width, height;
        bool special;
        bool found;
    };
    const Case cases[] = {
        {2, 50, 600, false, false},                             // a width of 50 is unusable: general route
        {2, 51, 600, true, false},                              // police route
        {5, 900, 600, true, false},                             // unknown type with usable sizes
        {0, 900, 600, false, false}, {3, 900, 600, true, true}, // household register: the whole page
    };
    for (const Case& c : cases) {
        CAutoCrop crop = straighttest::WorkCrop(1920, 1080);
        crop.SetProdCardType(c.type, c.width, c.height);
        CRawImage grey = matimage::FromMat(white), binary;
        grey.GrayToBinary(&binary, 6);
        std::vector<LIINE_INFO> h{straighttest::Seg(10, 500, 900, 500)}, v;
        tagRECT rect{};
        EXPECT_EQ(crop.ProdGetDstRect(grey, binary, h, v, rect), c.found) << c.type << " " << c.width;
        EXPECT_EQ(crop.m_bProdSpecialCard, c.special) << c.type << " " << c.width;
    }
}

TEST(StraightRoutes, HouseholdRegisterIsTheWholePage)
{
    CAutoCrop crop;
    CRawImage grey;
    grey.Init(2000, 1500, 8, CDib::kDefaultResolution);
    crop.m_bProdJudgeDirect = false;
    tagRECT rect{};
    ASSERT_TRUE(crop.ProdSelectHouseholdRegisterRect(grey, rect));
    EXPECT_EQ(rect.left, 1);
    EXPECT_EQ(rect.top, 1);
    EXPECT_EQ(rect.right, 1999);
    EXPECT_EQ(rect.bottom, 1499);
    EXPECT_TRUE(crop.m_bProdJudgeDirect); // the caller judges the direction
}

TEST(StraightMilitary, SidesFromBorderLines)
{
    // Text from x 400 to 1200 on a 1920 x 1080 work image; the card is 1000 wide.
    const tagRECT text{400, 200, 1200, 900};
    struct Case
    {
        const char* name;
        tagRECT text;
        std::vector<LIINE_INFO> vertical;
        bool found;
        int left, right;
    };
    const Case cases[] = {
        {"only line inside the text", text, {straighttest::Seg(800, 100, 800, 1000)}, false, 0, 0},
        {"longest line left of the text",
         text,
         {straighttest::Seg(300, 100, 300, 1000), straighttest::Seg(1500, 500, 1500, 600)},
         true,
         300,
         1300},
        {"longest line right of the text", text, {straighttest::Seg(1300, 100, 1300, 1000)}, true, 300, 1300},
        {"cut at the right border",
         {1100, 200, 1800, 900},
         {straighttest::Seg(1000, 100, 1000, 1000)},
         true,
         1000,
         1920},
        {"pair nearest the card width wins",
         text,
         {straighttest::Seg(150, 100, 150, 1000), straighttest::Seg(200, 100, 200, 1000),
          straighttest::Seg(1210, 100, 1210, 1000), straighttest::Seg(1230, 100, 1230, 1000)},
         true,
         200,
         1210},
        {"a middle on the text edge counts as outside",
         text,
         {straighttest::Seg(400, 100, 400, 900), straighttest::Seg(1400, 100, 1400, 900)},
         true,
         400,
         1400},
    };
    for (const Case& c : cases) {
        CAutoCrop crop = straighttest::WorkCrop(1920, 1080);
        crop.m_nProdCardWidth = 1000;
        std::vector<LIINE_INFO> v = c.vertical;
        // The first long line near the top gives the top; the walk ends at the first line below 15 %.
        std::vector<LIINE_INFO> h{straighttest::Seg(300, 100, 1300, 100), straighttest::Seg(300, 120, 1300, 120)};
        tagRECT rect{};
        ASSERT_EQ(crop.ProdSelectMilRect(c.text, h, v, rect), c.found) << c.name;
        if (!c.found)
            continue;
        EXPECT_EQ(rect.left, c.left) << c.name;
        EXPECT_EQ(rect.right, c.right) << c.name;
        EXPECT_EQ(rect.top, 100) << c.name;
        EXPECT_EQ(rect.bottom, 1079) << c.name;
    }
}

TEST(StraightBigCard, UpperSideWindowsMustBeBright)
{
    struct Case
    {
        int leftShade, rightShade;
        bool big;
    };
    const Case cases[] = {{200, 200, true}, {40, 200, false}, {200, 40, false}, {57, 57, true}, {56, 200, false}};
    for (const Case& c : cases) {
        cv::Mat grey(1080, 1920, CV_8UC1, cv::Scalar(200));
        grey(cv::Rect(192, 108, 192, 281)).setTo(c.leftShade);
        grey(cv::Rect(1536, 108, 192, 281)).setTo(c.rightShade);
        CAutoCrop crop;
        CAutoCrop::ProdIntegral table;
        ASSERT_TRUE(crop.ProdGetIntegralImage(matimage::FromMat(grey), table));
        bool big = true;
        crop.ProdCheckIsBigCard(table, big);
        EXPECT_EQ(big, c.big) << c.leftShade << " " << c.rightShade;
    }
}

TEST(StraightMRZDirection, ZoneLinesTellTheTurn)
{
    struct Case
    {
        const char* name;
        tagRECT rect;
        std::vector<tagRECT> zoneLines; // 25 boxes each
        int direction;
    };
    const tagRECT landscape{100, 100, 1300, 850}, portrait{100, 100, 850, 1300};
    const Case cases[] = {
        {"landscape, lines above the middle", landscape, {{200, 150, 1200, 190}, {200, 200, 1200, 240}}, 2},
        {"landscape, lines below the middle", landscape, {{200, 700, 1200, 740}, {200, 750, 1200, 790}}, 0},
        {"portrait, lines left of the middle", portrait, {{150, 200, 190, 1200}, {200, 200, 240, 1200}}, 3},
        {"portrait, lines right of the middle", portrait, {{700, 200, 740, 1200}, {750, 200, 790, 1200}}, 1},
        // The third line lies far below the first two: only those two (above the middle) decide.
        {"third line far away", landscape, {{200, 150, 1200, 190}, {200, 200, 1200, 240}, {200, 800, 1200, 840}}, 2},
    };
    for (const Case& c : cases) {
        CAutoCrop crop;
        crop.m_nProdDirect = -1;
        for (const tagRECT& z : c.zoneLines)
            crop.m_vecTextLine.push_back(straighttest::TextLine(z, 25));
        crop.m_vecTextLine.push_back(straighttest::TextLine({200, 400, 600, 430}, 8));
        crop.m_vecTextLine.push_back(straighttest::TextLine({200, 450, 600, 480}, 8));
        tagRECT rect = c.rect;
        ASSERT_TRUE(crop.ProdCheck3MRZ(rect)) << c.name;
        EXPECT_EQ(crop.m_nProdDirect, c.direction) << c.name;
        EXPECT_FALSE(crop.m_bProdJudgeDirect);
    }
    // One zone-like line only: no decision.
    CAutoCrop crop;
    for (int k = 0; k < 4; ++k)
        crop.m_vecTextLine.push_back(straighttest::TextLine({200, 100 + 50 * k, 600, 130 + 50 * k}, k == 0 ? 25 : 8));
    tagRECT rect = landscape;
    EXPECT_FALSE(crop.ProdCheck3MRZ(rect));
    EXPECT_TRUE(crop.m_bProdJudgeDirect);
}
