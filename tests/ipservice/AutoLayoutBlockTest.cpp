#include "MatImage.h"
#include "ipservice/AutoLayout.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <map>
#include <random>
#include <tuple>

using namespace libIPLayout;

namespace {

tagRECT R(int l, int t, int r, int b)
{
    return {l, t, r, b};
}

CBlock Block(int l, int t, int r, int b, uint8_t cls = kClassChar, int conf = 80)
{
    CBlock block = MakeBlock(R(l, t, r, b), (r - l) * (b - t));
    block.cls = cls;
    block.conf = conf;
    return block;
}

// An analyser holding the given blocks and statistics, ready for a single step.
void Prepare(CAutoLayout& layout, const std::vector<CBlock>& blocks, int minSize, int maxSize, int dom,
             int width = 2000, int height = 2000)
{
    layout.m_arrBlocks.RemoveAll();
    for (const CBlock& b : blocks)
        layout.m_arrBlocks.Add(b);
    layout.m_nMinSize = minSize;
    layout.m_nMaxSize = maxSize;
    layout.m_nDominantSize = dom;
    layout.m_pPeaks = {dom};
    layout.m_nPeakCount = 1;
    layout.m_nWidth = width;
    layout.m_nHeight = height;
}

} // namespace

// The labelling against OpenCV's 8-connected components on random blobs without isolated 1-2 pixel runs: the
// same boxes and pixel counts (the plain filter's area rule applied to both).
TEST(AutoLayoutLabelling, MatchesConnectedComponentsWithStats)
{
    std::mt19937 rng(21);
    for (int round = 0; round < 4; ++round) {
        cv::Mat ink(300 + 37 * round, 400 + 53 * round, CV_8U, cv::Scalar(0));
        for (int k = 0; k < 120; ++k) {
            const cv::Point c(static_cast<int>(rng() % ink.cols), static_cast<int>(rng() % ink.rows));
            if (rng() % 2)
                cv::circle(ink, c, 2 + static_cast<int>(rng() % 9), cv::Scalar(255), cv::FILLED);
            else
                cv::line(ink, c, c + cv::Point(static_cast<int>(rng() % 40), static_cast<int>(rng() % 40)),
                         cv::Scalar(255), 1 + static_cast<int>(rng() % 3));
        }
        // A component that only the last row holds has no height in this labelling: keep that row empty.
        ink.row(ink.rows - 1).setTo(0);
        CRawImage image = matimage::BinaryFromMat(ink);
        CAutoLayout layout;
        tagRECT rect{0, 0, ink.cols, ink.rows};
        ASSERT_EQ(layout.PrepareCall(image.Rows(), ink.cols, ink.rows, rect, 300), 1);
        ASSERT_EQ(layout.CalcConnectComponent(rect, layout.m_arrBlocks), 1);
        cv::Mat labels, stats, centroids;
        const int n = cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8, CV_32S);
        std::multimap<std::tuple<int, int, int, int>, int> expected;
        for (int i = 1; i < n; ++i) {
            const int w = stats.at<int>(i, cv::CC_STAT_WIDTH), h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
            if (w * h <= 15)
                continue;
            const int l = stats.at<int>(i, cv::CC_STAT_LEFT), t = stats.at<int>(i, cv::CC_STAT_TOP);
            expected.insert({{l, t, l + w, t + h}, stats.at<int>(i, cv::CC_STAT_AREA)});
        }
        std::multimap<std::tuple<int, int, int, int>, int> found;
        for (const CBlock& b : layout.m_arrBlocks)
            found.insert({{b.rect.left, b.rect.top, b.rect.right, b.rect.bottom}, b.pixels});
        EXPECT_EQ(found, expected) << "round " << round;
    }
}

// Runs of one or two pixels start a block only when the next row holds a black pixel beside or under them; the
// plain filter drops boxes of at most 15 pixels, the character filter the shapes no character has.
TEST(AutoLayoutLabelling, SmallRunsAndFilters)
{
    struct Case
    {
        const char* name;
        std::vector<cv::Rect> ink;
        int plain;     // blocks with the plain filter
        int character; // blocks with the character filter
    } cases[] = {
        {"isolated 2-pixel run", {cv::Rect(10, 10, 2, 1)}, 0, 0},
        {"2-pixel run with a pixel diagonally below and a 4 x 4 blot under it",
         {cv::Rect(10, 10, 2, 1), cv::Rect(12, 11, 1, 1), cv::Rect(12, 12, 4, 4)},
         1,
         1},
        {"2-pixel run in the last row", {cv::Rect(10, 399, 2, 1)}, 0, 0},
        {"4 x 4 blot (area 16)", {cv::Rect(30, 30, 4, 4)}, 1, 0},
        {"3 x 5 blot (area 15)", {cv::Rect(30, 30, 3, 5)}, 0, 0},
        {"10 x 10 character", {cv::Rect(30, 30, 10, 10)}, 1, 1},
        {"200 x 120 (area above 22,000)", {cv::Rect(30, 30, 200, 120)}, 1, 0},
        {"30 x 10 (width at least 3 x height)", {cv::Rect(30, 30, 30, 10)}, 1, 0},
        {"8 x 41 (height above 5 x width)", {cv::Rect(30, 30, 8, 41)}, 1, 0},
    };
    for (const Case& c : cases) {
        cv::Mat ink(400, 400, CV_8U, cv::Scalar(0));
        for (const cv::Rect& r : c.ink)
            ink(r).setTo(255);
        CRawImage image = matimage::BinaryFromMat(ink);
        CAutoLayout layout;
        tagRECT rect{0, 0, 400, 400};
        layout.PrepareCall(image.Rows(), 400, 400, rect, 300);
        CSimpleArrayTH<CBlock> plain, character;
        ASSERT_EQ(layout.CalcConnectComponent(rect, plain), 1);
        ASSERT_EQ(layout.CalcConnectComponent1(rect, character), 1);
        EXPECT_EQ(plain.GetSize(), c.plain) << c.name;
        EXPECT_EQ(character.GetSize(), c.character) << c.name;
    }
}

TEST(AutoLayoutLabelling, ResolutionConstants)
{
    struct Case
    {
        int resolution, floor, limit, t20, t40;
    } cases[] = {{300, 10, 250, 20, 40}, {50, 10, 250, 20, 40}, {1200, 10, 250, 20, 40},
                 {150, 5, 125, 10, 20},  {100, 3, 83, 7, 13},   {1000, 33, 833, 67, 133}};
    for (const Case& c : cases) {
        CAutoLayout layout;
        layout.m_fSkew = 0.5f;
        layout.m_nDotContent = 2;
        CRawImage image;
        image.Init(40, 40, 1, 300);
        EXPECT_EQ(layout.Analyze(image, {0, 0, 39, 39}, c.resolution), 0);
        EXPECT_TRUE(layout.m_vecLines.empty());
        EXPECT_EQ(layout.m_fSkew, 0.0f); // a page without word lines reports no skew
        EXPECT_EQ(layout.m_nDotContent, 0);
        EXPECT_EQ(layout.m_nPeakFloor, c.floor) << c.resolution;
        EXPECT_EQ(layout.m_nSizeLimit, c.limit) << c.resolution;
        EXPECT_EQ(layout.m_nThresh20, c.t20) << c.resolution;
        EXPECT_EQ(layout.m_nThresh40, c.t40) << c.resolution;
    }
    CAutoLayout layout;
    CRawImage grey;
    grey.Init(40, 40, 8, 300);
    EXPECT_EQ(layout.Analyze(grey, {0, 0, 39, 39}, 300), 4);
}

// Size statistics: one size, no peak, one peak, two peaks, and a range too short for the dominant size.
TEST(AutoLayoutStatistics, PeakValueTable)
{
    auto repeat = [](std::initializer_list<std::pair<int, int>> bins) {
        std::vector<int> v;
        for (const auto& b : bins)
            v.insert(v.end(), static_cast<size_t>(b.second), b.first);
        return v;
    };
    struct Case
    {
        const char* name;
        std::vector<int> sizes;
        int min, max, dom;
        std::vector<int> peaks;
    } cases[] = {
        {"empty", {}, 0, 0, 0, {}},
        {"one size", repeat({{20, 5}}), 20, 20, 20, {20}},
        {"no peak, close", repeat({{20, 3}, {21, 3}, {22, 3}}), 20, 22, 22, {22}},
        {"no peak, apart", repeat({{20, 3}, {21, 3}, {22, 3}, {23, 3}, {30, 3}}), 20, 30, 25, {25}},
        {"one peak", repeat({{28, 2}, {29, 5}, {30, 10}, {31, 5}, {32, 2}, {60, 1}}), 15, 60, 30, {30}},
        {"lone sizes are peaks", repeat({{12, 1}, {30, 10}, {60, 1}}), 12, 60, 30, {12, 30}},
        {"two peaks",
         repeat({{18, 2}, {19, 5}, {20, 8}, {21, 5}, {22, 2}, {38, 3}, {39, 6}, {40, 9}, {41, 6}, {42, 3}, {70, 1}}),
         20,
         80,
         40,
         {20, 40}},
        // maxSize - 2 is below the peak floor + 3: the peak with the highest bin is dominant.
        {"empty range", repeat({{1, 1}, {5, 4}, {7, 1}}), 2, 10, 5, {5}},
    };
    for (const Case& c : cases) {
        CAutoLayout layout;
        layout.m_nPeakFloor = 10;
        layout.m_nSizeLimit = 250;
        ASSERT_EQ(layout.PeakValueOf(c.sizes, 0), 1);
        EXPECT_EQ(layout.m_nMinSize, c.min) << c.name;
        EXPECT_EQ(layout.m_nMaxSize, c.max) << c.name;
        EXPECT_EQ(layout.m_nDominantSize, c.dom) << c.name;
        EXPECT_EQ(layout.m_pPeaks, c.peaks) << c.name;
    }
}

TEST(AutoLayoutStatistics, ClassificationTable)
{
    struct Case
    {
        int w, h, pixels, min, max;
        bool removing;
        uint8_t cls;
    } cases[] = {
        {70, 70, 4900, 10, 40, false, kClassLarge},   // beyond 1.5 x max, square
        {70, 70, 400, 10, 40, true, kClassDropped},   // hollow frame with the removing rule
        {70, 70, 400, 10, 40, false, kClassLarge},    // kept without it
        {70, 8, 560, 10, 40, false, kClassSeparator}, // a side at most the minimum
        {20, 20, 400, 20, 20, false, kClassChar},     // min equals max
        {8, 8, 64, 10, 40, false, kClassSmall},       // both below min
        {30, 8, 240, 10, 40, false, kClassFlat},      // low and wide
        {8, 30, 240, 10, 40, false, kClassNarrow},    // narrow
        {11, 40, 440, 10, 40, false, kClassNarrow},   // at most min + 1 and 3w < h
        {20, 24, 480, 10, 40, false, kClassChar},     // character
        {40, 11, 440, 10, 40, false, kClassFlat},     // h = min + 1 and 3h < w
    };
    for (const Case& c : cases) {
        CAutoLayout layout;
        layout.m_nMinSize = c.min;
        layout.m_nMaxSize = c.max;
        CBlock b = MakeBlock(R(0, 0, c.w, c.h), c.pixels);
        if (c.removing)
            layout.SetAttribute2(b);
        else
            layout.SetAttribute(b);
        EXPECT_EQ(b.cls, c.cls) << c.w << " x " << c.h;
    }
}

// Two equal 30-pixel characters (minimum size 10) keep their link up to a gap of 30 and lose it at 31.
TEST(AutoLayoutLinks, PruningKeepsGapsUpToTheMeanSize)
{
    for (int gap : {20, 30, 31}) {
        CAutoLayout layout;
        Prepare(layout, {Block(0, 0, 30, 30), Block(30 + gap, 0, 60 + gap, 30)}, 10, 60, 30);
        layout.CalcAllNeighbor(0);
        Prepare(layout, {layout.m_arrBlocks[0], layout.m_arrBlocks[1]}, 10, 60, 30);
        ASSERT_EQ(layout.m_arrBlocks[0].nb[kRight].index, 1);
        ASSERT_EQ(layout.m_arrBlocks[0].nb[kRight].gap, gap);
        ASSERT_EQ(layout.CalculateNNCS(), 1);
        const bool kept = gap <= 30;
        EXPECT_EQ(layout.m_arrBlocks[0].nb[kRight].index, kept ? 1 : -1) << gap;
        EXPECT_EQ(layout.m_arrBlocks[1].nb[kLeft].index, kept ? 0 : -1) << gap;
        EXPECT_FLOAT_EQ(layout.m_arrBlocks[0].nb[kRight].score, 2.0f * gap / 30.0f);
        EXPECT_EQ(layout.m_arrBlocks[0].nb[kTop].score, 2147483648.0f);
    }
}

// A block whose best link scores above 2.0 loses every link and comes out alone.
TEST(AutoLayoutLinks, FarBlockComesOutAlone)
{
    CAutoLayout layout;
    // Gap 22 is within the reference (30), but with an offset of 20 the score is 64 / 30.
    Prepare(layout, {Block(0, 0, 30, 30), Block(52, 20, 82, 50)}, 10, 60, 30);
    layout.CalcAllNeighbor(0);
    ASSERT_EQ(layout.CalculateNNCS(), 1);
    std::vector<TextLineInfo> out;
    ASSERT_EQ(layout.MergeLine2(out), 1);
    ASSERT_EQ(out.size(), 2u);
    for (const TextLineInfo& line : out) {
        EXPECT_EQ(line.attr, kAttrSingle);
        EXPECT_EQ(line.conf, 0.0f);
        ASSERT_EQ(line.chars.size(), 1u);
    }
}

// Chain collection: eight 20-pixel members and one 60-pixel member that is not the start: the outsized member
// loses its links and the eight form the line; with the 60-pixel member as start only it would stay.
TEST(AutoLayoutLines, ChainDropsAnOutsizedMember)
{
    CAutoLayout layout;
    std::vector<CBlock> blocks;
    for (int k = 0; k < 9; ++k) {
        const int size = k == 4 ? 60 : 20;
        blocks.push_back(Block(k * 70, 0, k * 70 + size, size));
    }
    for (int k = 0; k < 9; ++k) {
        blocks[static_cast<size_t>(k)].nb[kLeft].index = k - 1;
        blocks[static_cast<size_t>(k)].nb[kRight].index = k == 8 ? -1 : k + 1;
    }
    Prepare(layout, blocks, 10, 60, 20);
    CSimpleArrayTH<int32_t> list;
    EXPECT_EQ(layout.AddAllNeighbors(0, list, true), 0);
    EXPECT_EQ(layout.m_arrBlocks[4].nb[kLeft].index, -1);
    EXPECT_EQ(layout.m_arrBlocks[3].nb[kRight].index, -1);
    layout.m_pInHorzLine.assign(9, 0);
    layout.m_pVertLine.assign(9, 0);
    layout.SetLayoutAtttib(true, false);
    ASSERT_EQ(layout.CreateCandLine(), 1);
    ASSERT_EQ(layout.m_arrHorzLines.GetSize(), 2);
    EXPECT_EQ(layout.m_arrHorzLines[0].count, 4);
    EXPECT_EQ(layout.m_arrHorzLines[1].count, 4);
    EXPECT_EQ(layout.m_pInHorzLine[4], 0);
    layout.RemoveAllCandLine();

    Prepare(layout, blocks, 10, 60, 20);
    EXPECT_EQ(layout.AddAllNeighbors(4, list, true), 1);
    ASSERT_EQ(list.GetSize(), 1);
    EXPECT_EQ(list[0], 4);
}

// A chain of 2,001 blocks keeps every member; merging into a full line stops at its room, and a full line neither
// takes a stray block nor grows over it.
TEST(AutoLayoutLines, LongChainsAndFullLines)
{
    const int n = 2001;
    std::vector<CBlock> blocks;
    for (int k = 0; k < n; ++k) {
        CBlock b = Block(k * 12, 0, k * 12 + 10, 10);
        b.nb[kLeft].index = k - 1;
        b.nb[kRight].index = k + 1 < n ? k + 1 : -1;
        blocks.push_back(b);
    }
    blocks.push_back(Block(n * 12 + 2, 0, n * 12 + 10, 10)); // a stray touching the line's end
    CAutoLayout layout;
    Prepare(layout, blocks, 8, 20, 10, 30000, 100);
    layout.m_pInHorzLine.assign(blocks.size(), 0);
    layout.m_pVertLine.assign(blocks.size(), 0);
    layout.SetLayoutAtttib(true, false);
    ASSERT_EQ(layout.CreateCandLine(), 1);
    ASSERT_EQ(layout.m_arrHorzLines.GetSize(), 1);
    CCandLine& line = layout.m_arrHorzLines[0];
    EXPECT_EQ(line.count, n);
    for (int k = 0; k < n; ++k)
        ASSERT_EQ(line.members[k], k);
    const tagRECT before = line.rect;
    ASSERT_EQ(layout.MergeAloneChar(), 1);
    EXPECT_EQ(line.count, n);
    EXPECT_EQ(0, std::memcmp(&before, &line.rect, sizeof(tagRECT)));
    EXPECT_EQ(layout.m_pInHorzLine[static_cast<size_t>(n)], 0);
    layout.RemoveAllCandLine();

    // Two overlapping lines of 1,500 members: the first takes the union and 500 of the second's members.
    std::vector<CBlock> two;
    for (int k = 0; k < 3000; ++k) {
        CBlock b = Block(k * 12, 0, k * 12 + 10, 10);
        b.nb[kLeft].index = k % 1500 == 0 ? -1 : k - 1;
        b.nb[kRight].index = k % 1500 == 1499 ? -1 : k + 1;
        two.push_back(b);
    }
    two[1500].rect = R(1499 * 12, 0, 1499 * 12 + 10, 10); // the second line starts over the first's end
    Prepare(layout, two, 8, 20, 10, 40000, 100);
    layout.m_pInHorzLine.assign(two.size(), 0);
    layout.m_pVertLine.assign(two.size(), 0);
    ASSERT_EQ(layout.CreateCandLine(), 1);
    ASSERT_EQ(layout.m_arrHorzLines.GetSize(), 2);
    ASSERT_EQ(layout.MergeOverlapped(), 1);
    ASSERT_EQ(layout.m_arrHorzLines.GetSize(), 1);
    EXPECT_EQ(layout.m_arrHorzLines[0].count, kCandLineRoom);
    EXPECT_EQ(layout.m_arrHorzLines[0].rect.right, 2999 * 12 + 10);
    layout.RemoveAllCandLine();
}

// Five characters in a row crossed by a column of two of them: the orientation with the higher mean confidence
// survives, a lone line's confidence counting three times against several.
TEST(AutoLayoutLines, ConfusedLinesKeepTheStrongerSide)
{
    struct Case
    {
        float horizontal, vertical;
        bool horizontalSurvives;
    } cases[] = {{5.0f, 2.0f, true}, {2.0f, 5.0f, false}, {5.0f, 1.8f, true}};
    for (const Case& c : cases) {
        std::vector<CBlock> blocks;
        for (int k = 0; k < 5; ++k)
            blocks.push_back(Block(k * 40, 100, k * 40 + 30, 130));
        blocks.push_back(Block(80, 140, 110, 170)); // below the middle character
        CAutoLayout layout;
        Prepare(layout, blocks, 10, 60, 30);
        layout.m_pInHorzLine.assign(6, 0);
        layout.m_pVertLine.assign(6, 0);
        CSimpleArrayTH<int32_t> row, column;
        for (int k = 0; k < 5; ++k)
            row.Add(k);
        column.Add(2);
        column.Add(5);
        layout.AddCandLine(row, true);
        layout.AddCandLine(column, false);
        layout.m_arrHorzLines[0].conf = c.horizontal;
        layout.m_arrVertLines[0].conf = c.vertical;
        ASSERT_EQ(layout.DealConfusedLine(), 1);
        EXPECT_EQ(layout.m_arrHorzLines.GetSize(), c.horizontalSurvives ? 1 : 0);
        EXPECT_EQ(layout.m_arrVertLines.GetSize(), c.horizontalSurvives ? 0 : 1);
        EXPECT_EQ(layout.m_pInHorzLine[0], c.horizontalSurvives ? 1 : 0);
        EXPECT_EQ(layout.m_pVertLine[5], c.horizontalSurvives ? 0 : 1);
        layout.RemoveAllCandLine();
    }
}

TEST(AutoLayoutLines, LineAttributeTable)
{
    struct Case
    {
        int a, b, code;
        uint8_t attr;
    } cases[] = {{100, 30, 5, kAttrVertical},  {100, 30, 4, kAttrHorizontal}, {55, 30, 5, kAttrSingle},
                 {600, 10, 4, kAttrSeparator}, {4, 30, 4, kAttrTooSmall},     {30, 9, 4, kAttrTooSmall},
                 {60, 12, 4, kAttrSingle}};
    CAutoLayout layout;
    layout.m_nMinSize = 10;
    layout.m_nDominantSize = 30;
    for (const Case& c : cases)
        EXPECT_EQ(layout.GetCandLineAttr(c.a, c.b, c.code), c.attr) << c.a << " x " << c.b;
}

// Character joining: exactly 100 candidates leave the anchor unchanged; one close fragment of the same height is
// joined to it.
TEST(AutoLayoutMerges, JoiningCandidates)
{
    CAutoLayout layout;
    std::vector<CBlock> blocks{Block(100, 0, 130, 30)};
    for (int k = 0; k < 100; ++k)
        blocks.push_back(Block(0, k, 99, k + 1));
    Prepare(layout, blocks, 10, 60, 30);
    std::vector<int> candidates(100);
    for (int k = 0; k < 100; ++k)
        candidates[static_cast<size_t>(k)] = k + 1;
    CBlock& anchor = layout.m_arrBlocks[0];
    EXPECT_EQ(layout.TryMergeHorz(100, kRight, candidates.data(), anchor), 1);
    EXPECT_EQ(anchor.rect.left, 100);
    for (int k = 1; k <= 100; ++k)
        EXPECT_NE(layout.m_arrBlocks[k].cls, kClassDropped);

    // One fragment 2 pixels to the left, the same height: B takes the union (its confidence is above 0.9).
    Prepare(layout, {Block(100, 0, 125, 30), Block(96, 0, 98, 30)}, 10, 60, 30);
    layout.m_arrBlocks[1].nb[kRight] = {0, 2, 0, 0.0f};
    layout.m_arrBlocks[1].nb[kLeft] = {-1, -1, -1, -1.0f};
    int one = 1;
    layout.TryMergeHorz(1, kRight, &one, layout.m_arrBlocks[0]);
    EXPECT_EQ(layout.m_arrBlocks[0].rect.left, 96);
    EXPECT_EQ(layout.m_arrBlocks[1].cls, kClassDropped);
}

// A block without a left neighbour gathers no left candidates; with the link the fragment on its left is joined.
// With vertical joining off nothing is joined along y.
TEST(AutoLayoutMerges, JoiningNeedsTheNeighbourLink)
{
    for (bool linked : {false, true}) {
        CAutoLayout layout;
        Prepare(layout, {Block(100, 0, 125, 30), Block(96, 0, 98, 30, kClassNarrow)}, 10, 60, 30);
        if (linked)
            layout.m_arrBlocks[0].nb[kLeft] = {1, 2, 0, 0.0f};
        std::vector<EdgeEvent> xs, ys;
        layout.BuildEdgeEvents(xs, ys);
        layout.CheckBlockNeighbor(xs, true);
        EXPECT_EQ(layout.m_arrBlocks[0].rect.left, linked ? 96 : 100);
        EXPECT_EQ(layout.m_arrBlocks[1].cls, linked ? kClassDropped : kClassNarrow);
    }
    // A fragment under a character, linked: joined along y only when vertical joining is on.
    for (bool vertical : {false, true}) {
        CAutoLayout layout;
        Prepare(layout, {Block(0, 0, 30, 25), Block(0, 27, 30, 29, kClassFlat)}, 10, 60, 30);
        layout.SetLayoutAtttib(true, vertical);
        ASSERT_EQ(layout.CalcAllNeighbor(1), 1);
        EXPECT_EQ(layout.m_arrBlocks.GetSize(), vertical ? 1 : 2) << vertical;
    }
}

TEST(AutoLayoutMerges, TouchingAndNearMerges)
{
    struct Case
    {
        const char* name;
        std::vector<CBlock> blocks;
        int touching, near; // blocks left after each merge
    } cases[] = {
        {"parts 1 pixel apart", {Block(0, 0, 10, 30), Block(11, 0, 20, 30)}, 1, 1},
        {"parts 2 pixels apart whose union is a square", {Block(0, 0, 14, 30), Block(16, 0, 30, 30)}, 2, 1},
        {"parts 2 pixels apart, union not like a character", {Block(0, 0, 10, 30), Block(12, 0, 20, 30)}, 2, 2},
        {"union beyond the maximum size", {Block(0, 0, 30, 30), Block(31, 0, 62, 30)}, 2, 2},
        {"two small pieces 2 pixels apart", {Block(0, 0, 6, 6, kClassSmall), Block(0, 8, 6, 14, kClassSmall)}, 2, 1},
        {"apart by 3 pixels", {Block(0, 0, 10, 30), Block(13, 0, 20, 30)}, 2, 2},
    };
    for (const Case& c : cases) {
        CAutoLayout layout;
        Prepare(layout, c.blocks, 10, 40, 30);
        layout.MergeBlock1(layout.m_arrBlocks);
        EXPECT_EQ(layout.m_arrBlocks.GetSize(), c.touching) << c.name;
        layout.MergeBlock2(layout.m_arrBlocks);
        EXPECT_EQ(layout.m_arrBlocks.GetSize(), c.near) << c.name;
    }
}

// Without any chain of twenty dots the content check answers 0; a chain counts toward a column only when it spans
// a fifth of the width.
TEST(AutoLayoutContent, ChainsOfDots)
{
    struct Case
    {
        int chains, dots, pitch;
        int expected;
    } cases[] = {{6, 20, 16, 1}, {5, 20, 16, 0}, {6, 19, 16, 0}, {6, 20, 40, 0} /* too far apart */};
    for (const Case& c : cases) {
        std::vector<CBlock> blocks;
        for (int r = 0; r < c.chains; ++r)
            for (int k = 0; k < c.dots; ++k) {
                CBlock b = Block(k * c.pitch, r * 40, k * c.pitch + 10, r * 40 + 10, kClassSmall);
                const int i = static_cast<int>(blocks.size());
                b.nb[kLeft].index = k == 0 ? -1 : i - 1;
                b.nb[kRight].index = k + 1 == c.dots ? -1 : i + 1;
                blocks.push_back(b);
            }
        CAutoLayout layout;
        Prepare(layout, blocks, 10, 40, 10, 1000, 1000);
        EXPECT_EQ(layout.CheckContent(), c.expected) << c.chains << " x " << c.dots << " pitch " << c.pitch;
    }
}

// The members without a caller.
TEST(AutoLayoutTools, MembersWithoutACaller)
{
    CAutoLayout layout;
    EXPECT_FALSE(layout.Cluster2Line({}));
    EXPECT_TRUE(layout.Cluster2Line(std::vector<TextLineInfo>(1)));
    EXPECT_EQ(layout.MergeContainment(layout.m_arrBlocks), 1);

    layout.m_nHeight = 40;
    TextLineInfo tall, low;
    tall.rect = R(0, 10, 50, 20); // h = 10
    low.rect = R(0, 0, 50, 9);    // 9 pixels: no profile
    layout.CalcHoriProj({tall, low});
    ASSERT_EQ(layout.m_vecRowProfile.size(), 40u);
    const int expected[10] = {0, 199, 400, 600, 800, 1000, 800, 600, 400, 199}; // truncated: 1 - 0.8 < 0.2
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(layout.m_vecRowProfile[static_cast<size_t>(10 + k)], expected[k]) << k;
    EXPECT_EQ(layout.m_vecRowProfile[0], 0);

    // Three-line table: a flat rule with two tall rules below its ends.
    Prepare(layout,
            {Block(100, 100, 700, 104, kClassSeparator), Block(100, 150, 104, 600, kClassSeparator),
             Block(696, 200, 700, 650, kClassSeparator), Block(300, 300, 330, 330)},
            10, 40, 30);
    ASSERT_EQ(layout.Process3LineTable(), 1);
    ASSERT_EQ(layout.m_arrBlocks.GetSize(), 2);
    EXPECT_EQ(layout.m_arrBlocks[0].rect.bottom, 650);
    Prepare(layout, {Block(100, 100, 700, 104, kClassSeparator), Block(100, 150, 104, 600, kClassSeparator)}, 10, 40,
            30);
    layout.Process3LineTable();
    EXPECT_EQ(layout.m_arrBlocks.GetSize(), 2);

    CSimpleArrayTH<int32_t> indices(4, 4);
    EXPECT_EQ(CCommonTool::AddIndexArray(indices, 7), 0);
    EXPECT_EQ(CCommonTool::AddIndexArray(indices, 9), 1);
    EXPECT_EQ(CCommonTool::AddIndexArray(indices, 7), 0);
    indices.Add(7);
    CCommonTool::RemoveIndexArray(indices, 7);
    ASSERT_EQ(indices.GetSize(), 1);
    EXPECT_EQ(indices[0], 9);
    EXPECT_EQ(indices.SetSize(0), 0);
    EXPECT_EQ(indices.GetCapacity(), 0);
    const int32_t items[3] = {1, 2, 3};
    EXPECT_EQ(indices.Insert(0, items, 3), 0);
    EXPECT_EQ(indices.Insert(1, items, 1), 1);
    EXPECT_EQ(indices.GetSize(), 4);
    EXPECT_EQ(indices[1], 1);
    EXPECT_EQ(indices[2], 2);
    EXPECT_GE(indices.GetCapacity(), 4);
    EXPECT_EQ(CCommonTool::GetSep(kRight, R(0, 0, 10, 10), R(14, 0, 20, 10)), 4);
    EXPECT_EQ(CCommonTool::GetOffset(kRight, R(0, 0, 10, 10), R(14, 3, 20, 12)), 2);
}
