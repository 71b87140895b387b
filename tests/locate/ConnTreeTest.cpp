// The run connection tree: components against OpenCV's 4-connected labelling, reachability against a flood fill,
// and the measured connectivity across a break.
#include "locate/ConnTree.h"
#include "locate/DirLine.h"

#include "MatImage.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <random>
#include <tuple>
#include <vector>

namespace {

// A direction-1 tree (runs along y in image columns) over the whole of an 8-bit mask.
std::unique_ptr<CConnTree> TreeOf(const cv::Mat& mask)
{
    // The rectangle is inclusive on its four sides, so a 40 x 60 mask is passed as {0, 0, 39, 59}.
    // Callers check the returned pointer before using the tree.
    CRawImage image = matimage::BinaryFromMat(mask);
    CDirLine line;
    return line.GetAllConnComps(image, tagRECT{0, 0, mask.cols - 1, mask.rows - 1});
}

using Box = std::tuple<int, int, int, int, int>; // left, top, right, bottom (inclusive), pixels

// Both labellers are reduced to lists of bounding box plus pixel count and compared as sorted
// lists. Which pixel belongs to which component is not compared, just these five numbers.
TEST(ConnTree, ComponentsMatchOpenCvOnRandomStrips)
{
    // A fixed seed gives the same masks on each run with the same standard library, so a failure
    // can be repeated.
    std::mt19937 rng(7);
    const struct
    {
        // The sizes 1 x 50 and 60 x 1 cover the extremes: a single column whose runs have no
        // neighbours, and columns that hold at most one run of one pixel.
        int width, height;
        double density;
    } cases[] = {{40, 60, 0.3}, {120, 30, 0.5}, {1, 50, 0.5}, {60, 1, 0.5}, {64, 64, 0.62}};
    for (const auto& c : cases) {
        std::bernoulli_distribution ink(c.density);
        cv::Mat mask(c.height, c.width, CV_8UC1);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                mask.at<unsigned char>(y, x) = ink(rng) ? 255 : 0;
        std::unique_ptr<CConnTree> tree = TreeOf(mask);
        ASSERT_TRUE(tree) << c.width << "x" << c.height;
        std::vector<Box> ours;
        // Runs lie along y, so the column fields are x values and the start and end fields are y
        // values. They are put in the order of Box: left, top, right, bottom.
        for (const ConnComponentStruct& k : tree->Components())
            ours.emplace_back(k.nMinCol, k.nMinStart, k.nMaxCol, k.nMaxEnd, k.nPixels);
        cv::Mat labels, stats, centroids;
        const int n = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 4);
        std::vector<Box> theirs;
        // Label 0 is OpenCV's background, so the components start at 1.
        for (int i = 1; i < n; ++i) {
            const int* s = stats.ptr<int>(i);
            // OpenCV reports an extent, while Box holds inclusive ends: left 3 with width 4 gives
            // right 3 + 4 - 1 = 6.
            theirs.emplace_back(s[cv::CC_STAT_LEFT], s[cv::CC_STAT_TOP], s[cv::CC_STAT_LEFT] + s[cv::CC_STAT_WIDTH] - 1,
                                s[cv::CC_STAT_TOP] + s[cv::CC_STAT_HEIGHT] - 1, s[cv::CC_STAT_AREA]);
        }
        // The two sides may number their components in different orders, so the lists are sorted
        // before they are compared.
        std::sort(ours.begin(), ours.end());
        std::sort(theirs.begin(), theirs.end());
        EXPECT_EQ(ours, theirs) << c.width << "x" << c.height;
    }
}

// A checkerboard has one component per black pixel: far more than the first block of records.
TEST(ConnTree, ManyComponentsAreAllListed)
{
    cv::Mat mask(40, 60, CV_8UC1);
    for (int y = 0; y < mask.rows; ++y)
        for (int x = 0; x < mask.cols; ++x)
            mask.at<unsigned char>(y, x) = (x + y) % 2 == 0 ? 255 : 0;
    std::unique_ptr<CConnTree> tree = TreeOf(mask);
    ASSERT_TRUE(tree);
    // Half of the 40 x 60 = 2400 pixels are ink, and diagonal contact does not join them, which
    // leaves 1200 components of one pixel.
    EXPECT_EQ(tree->Components().size(), 1200u);
    for (const ConnComponentStruct& k : tree->Components())
        EXPECT_EQ(k.nPixels, 1);
}

// Pixel flood fill that may move along a column and one column to the left: the reference for IsLeftConnected.
bool LeftReachable(const cv::Mat& mask, int fromX, int fromY, int toX, int toY)
{
    cv::Mat seen = cv::Mat::zeros(mask.size(), CV_8UC1);
    std::vector<cv::Point> stack{{fromX, fromY}};
    // Pixels are marked when they are pushed, not when they are popped, so none enters the stack
    // twice and the loop must end.
    seen.at<unsigned char>(fromY, fromX) = 1;
    while (!stack.empty()) {
        const cv::Point p = stack.back();
        stack.pop_back();
        if (p.x == toX && p.y == toY)
            return true;
        const cv::Point next[3] = {{p.x, p.y - 1}, {p.x, p.y + 1}, {p.x - 1, p.y}};
        for (const cv::Point& q : next) {
            // Moves never go right, so a pixel left of toX can't lead back to the target and x
            // needs no upper limit. This check must come before the mask is read.
            if (q.x < 0 || q.y < 0 || q.y >= mask.rows || q.x < toX)
                continue;
            if (mask.at<unsigned char>(q) == 0 || seen.at<unsigned char>(q))
                continue;
            seen.at<unsigned char>(q) = 1;
            stack.push_back(q);
        }
    }
    return false;
}

TEST(ConnTree, ReachabilityMatchesFloodFill)
{
    std::mt19937 rng(11);
    std::bernoulli_distribution ink(0.55);
    cv::Mat mask(50, 70, CV_8UC1);
    for (int y = 0; y < mask.rows; ++y)
        for (int x = 0; x < mask.cols; ++x)
            mask.at<unsigned char>(y, x) = ink(rng) ? 255 : 0;
    std::unique_ptr<CConnTree> tree = TreeOf(mask);
    ASSERT_TRUE(tree);
    // The distribution includes both of its limits, hence NodeCount() - 1 as the highest node
    // index.
    std::uniform_int_distribution<int> pick(0, tree->NodeCount() - 1);
    int reachable = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        const int a = pick(rng);
        const int b = pick(rng);
        const LineValleyStruct& ra = tree->Node(a).run;
        const LineValleyStruct& rb = tree->Node(b).run;
        const int ca = RunCoord(ra);
        const int cb = RunCoord(rb);
        // Keeps pairs where a lies 1 to 6 columns to the right of b. The flood fill can't move
        // right, so the opposite order would not be a fair comparison.
        if (ca <= cb || ca - cb > 6)
            continue;
        // One pixel can stand for a whole run, because the fill moves freely along a column:
        // starting at the first pixel reaches the rest of run a, and touching run b anywhere leads
        // to its first pixel.
        const bool expected = LeftReachable(mask, ca, ra.nOuterStart, cb, rb.nOuterStart);
        ASSERT_EQ(tree->IsLeftConnected(a, b), expected) << "trial " << trial;
        reachable += expected ? 1 : 0;
    }
    // Guards against a test that agrees on nothing but false: more than 20 of the sampled pairs
    // must really be reachable.
    EXPECT_GT(reachable, 20);
}

TEST(ConnTree, NeighboursAndEdgeCases)
{
    // Column 2 is empty; columns 3 and 4 touch only diagonally; column 5 continues column 4.
    const cv::Mat mask = matimage::ToMat(matimage::BinaryFromText({
        "##.#....",
        "##.#....",
        "........",
        "....##..",
        "....##..",
    }));
    std::unique_ptr<CConnTree> tree = TreeOf(mask);
    ASSERT_TRUE(tree);
    auto head = [&](int c) { return tree->ColumnHead(c); };
    // A column without runs has no head node, which is reported as -1 and must not be passed to
    // Node().
    EXPECT_EQ(head(2), -1);
    EXPECT_EQ(tree->Node(head(1)).nRightCount, 0);
    EXPECT_EQ(tree->Node(head(3)).nLeftCount, 0);
    EXPECT_EQ(tree->Node(head(3)).nRightCount, 0) << "diagonal contact is no neighbour";
    EXPECT_EQ(tree->Node(head(4)).nRightCount, 1);
    EXPECT_FALSE(tree->IsRightConnected(head(0), head(3))) << "no reach across an empty column";
    EXPECT_TRUE(tree->IsRightConnected(head(4), head(5)));
    // The odd starting values show whether the outputs are written. Asking about a node and itself
    // returns false and must leave both as they were.
    int spread = 77;
    int gap = 88;
    EXPECT_FALSE(tree->IsConnected2(head(0), head(0), spread, gap));
    EXPECT_EQ(spread, 77);
    EXPECT_EQ(gap, 88);
    ConnComponentStruct one;
    ASSERT_EQ(tree->GetConnComp(one, head(3)), 0);
    EXPECT_EQ(one.nPixels, 2);

    // Two runs in one column, rows 0 to 1 and row 3. Runs of the same column are not neighbours of
    // each other, so the counts stay 0.
    const cv::Mat column = matimage::ToMat(matimage::BinaryFromText({"#", "#", ".", "#"}));
    std::unique_ptr<CConnTree> single = TreeOf(column);
    ASSERT_TRUE(single);
    for (int n = 0; n < single->NodeCount(); ++n) {
        EXPECT_EQ(single->Node(n).nLeftCount, 0);
        EXPECT_EQ(single->Node(n).nRightCount, 0);
    }
}

// A band of three rows broken by six empty columns: not connected, break 6, widest cross-section 3.
TEST(ConnTree, MeasuredConnectivityGivesBreakAndSpread)
{
    cv::Mat mask = cv::Mat::zeros(20, 40, CV_8UC1);
    // The band covers columns 0 to 19 and 26 to 39 in rows 10 to 12, so columns 20 to 25 form the
    // break of 6.
    mask(cv::Rect(0, 10, 20, 3)).setTo(255);
    mask(cv::Rect(26, 10, 14, 3)).setTo(255);
    std::unique_ptr<CConnTree> tree = TreeOf(mask);
    ASSERT_TRUE(tree);
    int spread = 0;
    int gap = 0;
    EXPECT_FALSE(tree->IsConnected2(tree->ColumnHead(0), tree->ColumnHead(39), spread, gap));
    EXPECT_EQ(gap, 6);
    EXPECT_EQ(spread, 3);
    // Swapping the two nodes must give the same break, so the measurement works in both
    // directions.
    EXPECT_FALSE(tree->IsConnected2(tree->ColumnHead(39), tree->ColumnHead(0), spread, gap));
    EXPECT_EQ(gap, 6);
    // A bridge one pixel high in row 11 touches both halves and is enough to connect them. The
    // tree has to be built again, since it describes the mask as it was before.
    mask(cv::Rect(20, 11, 6, 1)).setTo(255);
    tree = TreeOf(mask);
    ASSERT_TRUE(tree);
    EXPECT_TRUE(tree->IsConnected2(tree->ColumnHead(0), tree->ColumnHead(39), spread, gap));
}

TEST(ConnTree, RejectsBadStripsAndColumns)
{
    // Set-up has a fixed order: the direction first, then Initialize, then the columns. Each
    // refused call here breaks one of those steps or passes a value out of range.
    CConnTree tree;
    EXPECT_FALSE(tree.Initialize(tagRECT{0, 0, 10, 10})) << "direction not set";
    tree.SetDirection(1);
    EXPECT_FALSE(tree.Initialize(tagRECT{5, 0, 4, 10}));
    // Left 0 to right 9 gives ten columns, so column 10 in the next calls is the first one past
    // the end.
    ASSERT_TRUE(tree.Initialize(tagRECT{0, 0, 9, 9}));
    LineValleyStruct run;
    EXPECT_EQ(tree.AddNewCol(&run, 1, 10), -1);
    EXPECT_EQ(tree.MakeLeftConn(10), -1);
    // An empty column is valid input: a null pointer is accepted together with a count of 0. It
    // adds no nodes, which is why the component search at the end has nothing to work on.
    EXPECT_EQ(tree.AddNewCol(nullptr, 0, 0), 0);
    EXPECT_EQ(tree.MakeLeftConn(0), -2);
    EXPECT_EQ(tree.GetAllConnComps(), -1) << "no nodes";
}

} // namespace
