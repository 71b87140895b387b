/*
 * Checks connected-component labelling of 1-bit images, and the operations built on it, against
 * hand-worked figures and against OpenCV. Images come from text rows or masks; Analyse labels one
 * and turns its records into boxes, Reference gets the same boxes from OpenCV, and
 * ExpectSameAsOpenCV compares the two after sorting. Later tests cover the rectangle list,
 * repeated analysis, flood fill, erasing, line painting, outline walks, slope measurement and the
 * variant that works on a row table. Walks report their points through Record into a Visit.
 * Erasing, filling and painting change the image itself, so the order of steps within a test
 * matters.
 */
#include "image/ConnectAnalyzer.h"

#include "MatImage.h"
#include "TestData.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <random>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using matimage::BinaryFromMat;
using matimage::BinaryFromText;
using matimage::IsBlack;

// left, top, right, bottom, count
using Box = std::array<int, 5>;

// Labels the image with a fresh analyzer, checks the rules each record must keep, and returns the
// boxes in record order, unsorted, so that callers can test the order too. The checks are EXPECT
// because gtest's ASSERT macros can't be used in a function that returns a value.
std::vector<Box> Analyse(CRawImage& image)
{
    CConnectAnalyzer analyzer(&image);
    EXPECT_EQ(analyzer.Analyse(nullptr), 1);
    std::vector<Box> boxes;
    for (int i = 0; i < analyzer.GetBlockCount(); ++i) {
        const CBlockConnect& b = analyzer.GetBlock(i);
        // Records come in the order their first run was found: top to bottom, then left to right.
        if (i > 0) {
            const CBlockConnect& a = analyzer.GetBlock(i - 1);
            // Comparing (y, x) pairs puts the row first. The comparison is strict, so two records
            // sharing a seed fail as well.
            EXPECT_LT(std::make_pair(a.seedY, a.seedX), std::make_pair(b.seedY, b.seedX)) << "record " << i;
        }
        EXPECT_EQ(b.state, kBlockFound);
        EXPECT_TRUE(IsBlack(image, b.seedX, b.seedY)) << "seed of record " << i;
        // The seed lies in the first run found from the top, so no pixel of the component can be
        // above it.
        EXPECT_EQ(b.seedY, b.top);
        boxes.push_back({b.left, b.top, b.right, b.bottom, b.count});
    }
    return boxes;
}

// Components of a binary mask by OpenCV, 8-connected, as sorted boxes with their pixel counts.
std::vector<Box> Reference(const cv::Mat& mask)
{
    cv::Mat labels, stats, centroids;
    // Label 0 is OpenCV's background, so the loop below starts at 1 and n - 1 boxes come out.
    int n = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S);
    std::vector<Box> boxes;
    for (int i = 1; i < n; ++i) {
        int l = stats.at<int>(i, cv::CC_STAT_LEFT);
        int t = stats.at<int>(i, cv::CC_STAT_TOP);
        // OpenCV gives a corner and a size, while Box holds exclusive right and bottom edges: left
        // 1 and width 2 become right 3.
        boxes.push_back({l, t, l + stats.at<int>(i, cv::CC_STAT_WIDTH), t + stats.at<int>(i, cv::CC_STAT_HEIGHT),
                         stats.at<int>(i, cv::CC_STAT_AREA)});
    }
    std::sort(boxes.begin(), boxes.end());
    return boxes;
}

// Compares both ways of listing components, the analyzer's records and the image's rectangle list,
// with OpenCV's result. A failed ASSERT leaves just this function; the calling loop goes on with
// its next case, which is why each message carries the case name.
void ExpectSameAsOpenCV(const cv::Mat& mask, const std::string& what)
{
    CRawImage image = BinaryFromMat(mask);
    std::vector<Box> ours = Analyse(image);
    std::vector<Box> reference = Reference(mask);
    // OpenCV numbers components in its own order, so both lists are sorted before they are
    // compared.
    std::sort(ours.begin(), ours.end());
    ASSERT_EQ(ours.size(), reference.size()) << what;
    EXPECT_EQ(ours, reference) << what;

    // One slot more than needed: the buffer is never empty, even for an all-white mask, and the
    // call has to lower count from the capacity to the real number.
    std::vector<tagRECT> rects(ours.size() + 1);
    int count = static_cast<int>(rects.size());
    ASSERT_EQ(image.GetConnectedComponent(0, rects.data(), count), 1);
    ASSERT_EQ(count, static_cast<int>(ours.size()));
    std::vector<Box> fromRects;
    for (int i = 0; i < count; ++i)
        fromRects.push_back({rects[i].left, rects[i].top, rects[i].right, rects[i].bottom, 0});
    // The rectangles carry no pixel count, so the fifth value is 0. Sorting still lines them up
    // with ours, since the count is compared last and matters only between equal boxes.
    std::sort(fromRects.begin(), fromRects.end());
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ((std::array<int, 4>{fromRects[i][0], fromRects[i][1], fromRects[i][2], fromRects[i][3]}),
                  (std::array<int, 4>{ours[i][0], ours[i][1], ours[i][2], ours[i][3]}))
            << what;
}

TEST(Components, SmallFiguresGiveTheirRecordsInOrder)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> rows;
        // In record order, right and bottom exclusive. In "long runs" the pixels 63 and 64 of row
        // 0 touch the 130-pixel run below, giving 2 + 130 = 132; pixel 135 of row 0 meets pixel
        // 134 of row 1 only diagonally, giving the box 134, 0, 136, 2 with 2 pixels.
        std::vector<Box> expected;
    } cases[] = {
        {"all white", {"........", "........"}, {}},
        {"diagonal touch", {"#...", ".#..", "....", "...."}, {Box{0, 0, 2, 2, 2}}},
        {"anti-diagonal touch", {"....", "..#.", ".#..", "...."}, {Box{1, 1, 3, 3, 2}}},
        // Two arms start two records; the bottom joins them into the earlier one, which covers the whole figure.
        {"U shape", {"#...#.", "#...#.", "#####.", "......"}, {Box{0, 0, 5, 3, 9}}},
        // The right arm comes first in row order only through its top; the left figure's record is earlier.
        {"later arm reaches higher", {"....#.", "#...#.", "#...#.", "#####.", "......"}, {Box{0, 0, 5, 4, 10}}},
        // A figure reaching the last row ends at the height, like any other box.
        {"reaches last row", {"......", ".##...", ".##..#"}, {Box{1, 1, 3, 3, 4}, Box{5, 2, 6, 3, 1}}},
        {"whole image", {"###", "###"}, {Box{0, 0, 3, 2, 6}}},
        {"separate specks",
         {"#.#.#", ".....", "#...#"},
         {Box{0, 0, 1, 1, 1}, Box{2, 0, 3, 1, 1}, Box{4, 0, 5, 1, 1}, Box{0, 2, 1, 3, 1}, Box{4, 2, 5, 3, 1}}},
        // Run boundaries across the 64-pixel words of a row.
        {"long runs",
         {std::string(63, '.') + "##" + std::string(70, '.') + "#", std::string(130, '#') + "....#.",
          std::string(136, '.')},
         {Box{0, 0, 130, 2, 132}, Box{134, 0, 136, 2, 2}}},
    };
    for (Case& c : cases) {
        CRawImage image = BinaryFromText(c.rows);
        // This comparison depends on the record order; the one with OpenCV on the next line sorts
        // first and can't see it.
        EXPECT_EQ(Analyse(image), c.expected) << c.name;
        ExpectSameAsOpenCV(matimage::ToMat(image), c.name);
    }
}

TEST(Components, PaddingBitsAfterTheLastPixelAreIgnored)
{
    CRawImage image = BinaryFromText({"#.........", "..........", "........##"});
    // Width 10 leaves 22 padding bits in each 32-bit row; set them all.
    for (int y = 0; y < image.m_nHeight; ++y) {
        // Byte 1 holds pixels 8 to 15, so 0x3F sets 10 to 15 and leaves the real pixels 8 and 9 as
        // they were.
        image.Row(y)[1] |= 0x3F;
        image.Row(y)[2] = image.Row(y)[3] = 0xFF;
    }
    // Pixels 8 and 9 of the last row touch the set padding, so reading past the width would
    // stretch that box beyond 10 or add a component.
    EXPECT_EQ(Analyse(image), (std::vector<Box>{Box{0, 0, 1, 1, 1}, Box{8, 2, 10, 3, 2}}));
}

TEST(Components, RandomNoiseMatchesOpenCV)
{
    // The fixed seed gives the same masks on each run, so a failure can be repeated.
    std::mt19937 random(7);
    const struct
    {
        // Single pixels, columns and rows come first. Widths 97 and 257 are one more than a
        // multiple of 32 and leave one pixel in the last 32-bit group, while 640 fills its groups
        // exactly.
        int width, height;
        double density;
    } sizes[] = {{1, 1, 0.5}, {1, 300, 0.5}, {300, 1, 0.5}, {97, 61, 0.3}, {257, 129, 0.45}, {640, 480, 0.55}};
    for (const auto& s : sizes) {
        cv::Mat mask(s.height, s.width, CV_8UC1);
        std::bernoulli_distribution black(s.density);
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                mask.at<unsigned char>(y, x) = black(random) ? 255 : 0;
        ExpectSameAsOpenCV(mask, std::to_string(s.width) + "x" + std::to_string(s.height));
    }
}

TEST(Components, RealPhotoMatchesOpenCV)
{
    for (const char* name : {"pass-chn.jpg", "id-d.jpg", "card-cmw.png"}) {
        REQUIRE_DOCUMENT(path, name);
        cv::Mat grey = cv::imread(path, cv::IMREAD_GRAYSCALE);
        ASSERT_FALSE(grey.empty()) << name;
        cv::Mat mask;
        // The inverted threshold makes dark print non-zero, which is what gets labelled. With
        // THRESH_OTSU the given level 0 is ignored and the level is computed from the picture.
        cv::threshold(grey, mask, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
        ExpectSameAsOpenCV(mask, name);
    }
}

TEST(Components, CapacityMinimumCountAndLargest)
{
    CRawImage image = BinaryFromText({"##..#..#", "##......", "......##"});
    std::vector<tagRECT> rects(4);
    rects[3].left = 99;
    int count = 3;
    // The image has four components and the capacity is 3: the call returns 0 but sets count to
    // the 4 that are needed, so a caller can enlarge its buffer and try again.
    EXPECT_EQ(image.GetConnectedComponent(0, rects.data(), count), 0);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(rects[0].left, 0);
    EXPECT_EQ(rects[3].left, 99) << "only the given capacity is cleared";

    count = 4;
    // A minimum of 2 pixels drops the two single pixels in row 0 and keeps the square of 4 and the
    // pair of 2, so the minimum itself is still accepted.
    EXPECT_EQ(image.GetConnectedComponent(2, rects.data(), count), 1);
    ASSERT_EQ(count, 2);
    EXPECT_EQ((std::array<int, 4>{rects[0].left, rects[0].top, rects[0].right, rects[0].bottom}),
              (std::array<int, 4>{0, 0, 2, 2}));
    EXPECT_EQ((std::array<int, 4>{rects[1].left, rects[1].top, rects[1].right, rects[1].bottom}),
              (std::array<int, 4>{6, 2, 8, 3}));

    int largest = -1;
    EXPECT_EQ(image.GetMaxCon(largest), 4);
    EXPECT_EQ(largest, 4);
    CRawImage white = BinaryFromText({"....", "...."});
    // An image without black must overwrite the 4 left in largest by the previous call.
    EXPECT_EQ(white.GetMaxCon(largest), 0);
    EXPECT_EQ(largest, 0);
    count = 0;
    // With nothing to report, a null buffer of capacity 0 counts as success.
    EXPECT_EQ(white.GetConnectedComponent(0, nullptr, count), 1);
    EXPECT_EQ(count, 0);
}

TEST(Components, RefusesImagesThatAreNotBinary)
{
    CRawImage grey;
    // Init takes width, height and bits per pixel first, so this image has 8 bits a pixel; the
    // other one is never initialised.
    grey.Init(8, 8, 8, 300);
    CRawImage empty;
    for (CRawImage* image : {&grey, &empty}) {
        CConnectAnalyzer analyzer(image);
        EXPECT_EQ(analyzer.Analyse(nullptr), 0);
        EXPECT_EQ(analyzer.GetBlockCount(), 0);
    }
}

TEST(Components, SecondAnalyseAppendsUntilDestroyed)
{
    CRawImage image = BinaryFromText({"#..#", "....", ".#.."});
    CConnectAnalyzer analyzer(&image);
    ASSERT_EQ(analyzer.Analyse(nullptr), 1);
    ASSERT_EQ(analyzer.GetBlockCount(), 3);
    analyzer.GetBlock(0).value = 42;
    // Without Destroy in between, the same three components are added again as records 3 to 5, and
    // the earlier records keep their contents, such as the 42 stored above.
    ASSERT_EQ(analyzer.Analyse(nullptr), 1);
    EXPECT_EQ(analyzer.GetBlockCount(), 6);
    EXPECT_EQ(analyzer.GetBlock(0).value, 42);
    EXPECT_EQ(analyzer.GetBlock(3).left, 0);
    analyzer.Destroy();
    // Destroy gives up the storage as well as the records, so the next Analyse starts again from
    // index 0.
    EXPECT_EQ(analyzer.Blocks().GetCapacity(), 0);
    ASSERT_EQ(analyzer.Analyse(nullptr), 1);
    EXPECT_EQ(analyzer.GetBlockCount(), 3);

    // RemoveBlock keeps the order of the rest.
    analyzer.GetBlock(1).state = 9;
    CConnectAnalyzer::RemoveBlock(&analyzer.Blocks(), 9);
    ASSERT_EQ(analyzer.GetBlockCount(), 2);
    EXPECT_EQ(analyzer.GetBlock(0).left, 0);
    // Record 1, at left 3, was the one marked with state 9; the former record 2, at left 1, has
    // moved into its place.
    EXPECT_EQ(analyzer.GetBlock(1).left, 1);
}

struct Visit
{
    std::vector<std::tuple<int, int, int>> points; // index, x, y
};

// Callback for the walks. The user pointer must be a Visit that outlives the walk, and points are
// appended in the order of the calls. With 1 returned each time, the walks in these tests run to
// their end.
int Record(int index, int x, int y, void* user)
{
    static_cast<Visit*>(user)->points.emplace_back(index, x, y);
    return 1;
}

TEST(Components, FloodFillWhitensTheRegionOnce)
{
    const std::vector<std::string> rows = {
        "##....", //
        ".#..#.", //
        "..##..", //
        "......", //
        "#....#",
    };
    struct Case
    {
        // 1 also follows diagonal steps, 0 follows only horizontal and vertical ones.
        int eight;
        int seedX, seedY;
        int result;
        int whitened;
    } cases[] = {
        {1, 0, 0, 1, 6}, // the diagonal steps join (4, 1) to the figure
        {0, 0, 0, 1, 3}, // 4-connected: (0,0), (1,0), (1,1) only
        {1, 2, 0, 0, 0}, // white seed
        {1, -1, 0, 0, 0}, {1, 6, 4, 0, 0}, {1, 5, 4, 1, 1},
    };
    for (const Case& c : cases) {
        // The fill erases what it visits, so each case needs a new image.
        CRawImage image = BinaryFromText(rows);
        CConnectAnalyzer analyzer(&image);
        Visit visit;
        tagPOINT seed;
        seed.x = c.seedX;
        seed.y = c.seedY;
        EXPECT_EQ(analyzer.ForEachPtInConnectRgn(seed, c.eight, Record, &visit), c.result);
        ASSERT_EQ(static_cast<int>(visit.points.size()), c.whitened);
        std::set<std::pair<int, int>> distinct;
        for (size_t i = 0; i < visit.points.size(); ++i) {
            auto [index, x, y] = visit.points[i];
            EXPECT_EQ(index, static_cast<int>(i));
            EXPECT_TRUE(distinct.insert({x, y}).second);
            // Looked up in the text, because the image has already lost these pixels.
            EXPECT_EQ(rows[static_cast<size_t>(y)][static_cast<size_t>(x)], '#');
            EXPECT_FALSE(IsBlack(image, x, y));
        }
        int blackLeft = 0;
        for (int y = 0; y < image.m_nHeight; ++y)
            for (int x = 0; x < image.m_nWidth; ++x)
                blackLeft += IsBlack(image, x, y);
        // The figure starts with 8 black pixels, so this shows that nothing outside the region was
        // touched: 6 whitened leave the 2 corner pixels of the last row.
        EXPECT_EQ(blackLeft, 8 - c.whitened);
    }
}

TEST(Components, EraseBlockRemovesOneComponent)
{
    cv::Mat mask = cv::Mat::zeros(60, 80, CV_8UC1);
    cv::circle(mask, {20, 20}, 12, 255, cv::FILLED);
    cv::circle(mask, {20, 20}, 6, 0, cv::FILLED); // a ring with a hole
    cv::line(mask, {45, 5}, {75, 55}, 255, 2);
    CRawImage image = BinaryFromMat(mask);
    CConnectAnalyzer analyzer(&image);
    ASSERT_EQ(analyzer.Analyse(nullptr), 1);
    ASSERT_EQ(analyzer.GetBlockCount(), 2);
    // The slanted line starts near y 5, above the ring's top at y 8, so the ring isn't simply
    // record 0. It is told apart by its left edge, about 8 against about 45.
    const int ring = analyzer.GetBlock(0).left < 40 ? 0 : 1;
    EXPECT_EQ(analyzer.EraseBlock(ring), 1);
    EXPECT_EQ(analyzer.EraseBlock(2), 0);
    cv::Mat expected = mask.clone();
    // Columns 0 to 39 hold nothing but the ring, so clearing them gives the picture that should
    // remain.
    expected(cv::Rect(0, 0, 40, 60)) = 0;
    EXPECT_EQ(cv::countNonZero(matimage::ToMat(image) != expected), 0);
}

TEST(Components, SetBin2LineColorClampsAndPaints)
{
    CRawImage image;
    image.Init(40, 2, 1, 300);
    CConnectAnalyzer analyzer(&image);
    // Arguments are row, first column, exclusive last column and colour, 1 for black. Columns 3 to
    // 36 begin and end inside a byte and cover whole bytes between, so both edge masks are
    // exercised.
    EXPECT_EQ(analyzer.SetBin2LineColor(0, 3, 37, 1), 1);
    for (int x = 0; x < 40; ++x)
        EXPECT_EQ(IsBlack(image, x, 0), x >= 3 && x < 37) << x;
    EXPECT_EQ(analyzer.SetBin2LineColor(0, 5, 6, 0), 1);
    EXPECT_FALSE(IsBlack(image, 5, 0));
    // Columns beyond the image are clamped to 0 and 40 instead of being refused.
    EXPECT_EQ(analyzer.SetBin2LineColor(1, -10, 100, 1), 1);
    for (int x = 0; x < 40; ++x)
        EXPECT_TRUE(IsBlack(image, x, 1));
    // Forty pixels fill bytes 0 to 4, so byte 5 is the first one past the width.
    EXPECT_EQ(image.Row(1)[5], 0) << "padding stays clear";
    // Unlike columns, rows outside the image are refused, and so is an empty column range.
    EXPECT_EQ(analyzer.SetBin2LineColor(2, 0, 10, 1), 0);
    EXPECT_EQ(analyzer.SetBin2LineColor(-1, 0, 10, 1), 0);
    EXPECT_EQ(analyzer.SetBin2LineColor(0, 10, 10, 1), 0);
}

TEST(Components, IsBlackIsFalseOnTheBorder)
{
    CRawImage image;
    image.Init(5, 4, 1, 300);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            image.Setpointcolor(y, x, true);
    // The loops go one pixel beyond each side, so coordinates off the image are covered too. In
    // this all-black 5 x 4 image only x 1 to 3 and y 1 to 2 may report black.
    for (int y = -1; y <= 4; ++y)
        for (int x = -1; x <= 5; ++x)
            EXPECT_EQ(ISBLACK(&image, x, y) != 0, x >= 1 && x <= 3 && y >= 1 && y <= 2) << x << "," << y;
}

TEST(Components, OutlineWalkCoversTheBoundaryAndEnds)
{
    // A filled rectangle: the walk visits exactly its boundary pixels and ends on its first point.
    CRawImage image = BinaryFromText({
        "..........", //
        "..#####...", //
        "..#####...", //
        "..#####...", //
        "..........",
    });
    CConnectAnalyzer analyzer(&image);
    Visit visit;
    tagPOINT start;
    start.x = 4;
    start.y = 3;
    ASSERT_EQ(analyzer.ForEachPtInConnectRgnEdge(start, 0, Record, &visit), 1);
    // With a single point, front and back would be the same element and the closing check below
    // would prove nothing.
    ASSERT_GE(visit.points.size(), 2u);
    EXPECT_EQ(std::get<1>(visit.points.front()), 4);
    // The start at (4, 3) is on the bottom edge, yet the first point reported is (4, 1), the top
    // black pixel of that column.
    EXPECT_EQ(std::get<2>(visit.points.front()), 1);
    EXPECT_EQ(visit.points.front(), visit.points.back());
    std::set<std::pair<int, int>> visited;
    // The first point is reported twice, so a set is used to compare the coverage. The index is 0
    // in each call here, where the flood fill counts its points.
    for (auto& [index, x, y] : visit.points) {
        EXPECT_EQ(index, 0);
        visited.insert({x, y});
    }
    std::set<std::pair<int, int>> boundary;
    for (int x = 2; x <= 6; ++x) {
        boundary.insert({x, 1});
        boundary.insert({x, 3});
    }
    boundary.insert({2, 2});
    boundary.insert({6, 2});
    EXPECT_EQ(visited, boundary);

    // An isolated pixel is its own outline: the walk reports it once and ends.
    CRawImage speck = BinaryFromText({".....", ".....", "..#..", ".....", "....."});
    CConnectAnalyzer speckAnalyzer(&speck);
    Visit one;
    start.x = 2;
    start.y = 2;
    EXPECT_EQ(speckAnalyzer.ForEachPtInConnectRgnEdge(start, 0, Record, &one), 1);
    EXPECT_EQ(one.points, (std::vector<std::tuple<int, int, int>>{{0, 2, 2}}));

    // Starts that are white or on the border are refused.
    for (tagPOINT p : {tagPOINT{0, 0}, tagPOINT{1, 1}, tagPOINT{-3, 2}, tagPOINT{2, 9}}) {
        Visit none;
        EXPECT_EQ(speckAnalyzer.ForEachPtInConnectRgnEdge(p, 0, Record, &none), 0);
        EXPECT_TRUE(none.points.empty());
    }
}

TEST(Components, ObliquityOfThinAndThickFigures)
{
    // A thin arc: its midline bends 12 pixels away from the chord.
    std::vector<cv::Point> arc;
    // The height is 40 at both ends and 52 in the middle, at x 220, so the chord is level and the
    // expected slope is 0.
    for (int x = 20; x <= 420; x += 10)
        arc.push_back({x, 40 + static_cast<int>(12.0 * (1.0 - ((x - 220) / 200.0) * ((x - 220) / 200.0)))});
    struct Case
    {
        const char* name;
        std::vector<cv::Point> points;
        int thickness;
        double limit;
        int result;
        // Rows count downwards, so a line that rises to the right has a negative slope: from y 60
        // to 40 over 400 columns is -0.05.
        double slope;
    } cases[] = {
        {"rising line", {{20, 60}, {420, 40}}, 3, 1.0, 1, -20.0 / 400},
        {"falling line", {{20, 30}, {420, 62}}, 3, 1.0, 1, 32.0 / 400},
        {"level line", {{20, 50}, {420, 50}}, 2, 1.0, 1, 0.0},
        {"thick bar", {{20, 50}, {120, 50}}, 30, 1.0, 0, 0.0},
        {"arc, strict limit", arc, 2, 0.05, 0, 0.0},
        {"arc, loose limit", arc, 2, 10.0, 1, 0.0},
    };
    for (const Case& c : cases) {
        cv::Mat mask = cv::Mat::zeros(100, 440, CV_8UC1);
        cv::polylines(mask, c.points, false, 255, c.thickness, cv::LINE_8);
        CRawImage image = BinaryFromMat(mask);
        CConnectAnalyzer analyzer(&image);
        ASSERT_EQ(analyzer.Analyse(nullptr), 1);
        ASSERT_EQ(analyzer.GetBlockCount(), 1) << c.name;
        // A value no case expects, so a call that reports success without setting the slope fails
        // the check below.
        double slope = 99;
        EXPECT_EQ(analyzer.GetObliquity(0, slope, c.limit), c.result) << c.name;
        if (c.result) {
            EXPECT_NEAR(slope, c.slope, 0.005) << c.name;
        }
    }

    CRawImage speck = BinaryFromText({".....", "..#..", "....."});
    CConnectAnalyzer analyzer(&speck);
    ASSERT_EQ(analyzer.Analyse(nullptr), 1);
    double slope = 0;
    // A single pixel gives no direction to measure, and index 5 is past the only record; both
    // return 0.
    EXPECT_EQ(analyzer.GetObliquity(0, slope, 1.0), 0);
    EXPECT_EQ(analyzer.GetObliquity(5, slope, 1.0), 0);
}

TEST(Components, RowTableVariantLabelsAndDeletesNoise)
{
    CRawImage image = BinaryFromText({
        "#.......####", //
        "........####", //
        "..##........", //
        "..##.......#",
    });
    ConnectRC rc;
    // The object works on the image's own rows, so deleting blocks changes the image, and the
    // image must outlive it. Width and height serve as exclusive right and bottom limits.
    rc.m_pRows = image.Rows();
    rc.m_nRight = image.m_nWidth;
    rc.m_nBottom = image.m_nHeight;
    ASSERT_EQ(rc.CalcConnectComponent(), 1);
    ASSERT_EQ(rc.m_blocks.GetSize(), 4);
    EXPECT_EQ(rc.m_blocks[3].bottom, 4);
    EXPECT_EQ(rc.m_blocks[1].count, 8);

    // Blocks smaller than 2 in both directions go, with the pixels of their boxes.
    EXPECT_EQ(rc.DeleteNoise(2, 0), 1);
    // The two single pixels are gone; the 4 x 2 and the 2 x 2 block stay, as a size equal to the
    // limit is not smaller than it.
    ASSERT_EQ(rc.m_blocks.GetSize(), 2);
    EXPECT_FALSE(IsBlack(image, 0, 0));
    EXPECT_FALSE(IsBlack(image, 11, 3));
    EXPECT_TRUE(IsBlack(image, 2, 2));
    // Blocks wider than 3 go.
    EXPECT_EQ(rc.DeleteNoise(3, 1), 1);
    ASSERT_EQ(rc.m_blocks.GetSize(), 1);
    EXPECT_EQ(rc.m_blocks[0].left, 2);
    EXPECT_FALSE(IsBlack(image, 8, 0));

    ConnectRC big;
    big.m_pRows = image.Rows();
    big.m_nRight = image.m_nWidth;
    big.m_nBottom = image.m_nHeight;
    // The rows now hold just the 2 x 2 figure of 4 pixels: a limit of 3 gives 1 and a limit of 4
    // gives 0. The check leaves no records behind in m_blocks.
    EXPECT_EQ(big.IsHaveBigBlock(3), 1);
    EXPECT_EQ(big.m_blocks.GetSize(), 0);
    EXPECT_EQ(big.IsHaveBigBlock(4), 0);
}

} // namespace
