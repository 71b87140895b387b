// The image measures: projections, averages, grey measures, component boxes with the character test, erasure of
// one component, text-line bands and chains, on small images built in code.
#include "locate/ImageTool.h"
#include "image/ConnectAnalyzer.h"
#include "templates/RecogUnit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

CRawImage Binary(const std::vector<std::string>& rows)
{
    CRawImage image;
    image.Init(static_cast<int>(rows.at(0).size()), static_cast<int>(rows.size()), 1, 300);
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            if (rows[y][x] == '#')
                image.Row(static_cast<int>(y))[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
    return image;
}

CRawImage Blank(int width, int height)
{
    CRawImage image;
    image.Init(width, height, 1, 300);
    return image;
}

void Fill(CRawImage& image, tagRECT r)
{
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            image.Row(y)[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
}

int BlackCount(const CRawImage& image)
{
    int n = 0;
    for (int y = 0; y < image.m_nHeight; ++y)
        for (int x = 0; x < image.m_nWidth; ++x)
            n += (image.Row(y)[x >> 3] & (0x80 >> (x & 7))) != 0;
    return n;
}

bool Same(const tagRECT& a, const tagRECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

TEST(ImageTool, ByteTables)
{
    EXPECT_TRUE(CImageTool::bInitBits);
    struct Case
    {
        int value, left, right, count;
    } cases[] = {{0, 0, 0, 0}, {0x80, 0, 7, 1}, {0x01, 7, 0, 1}, {0x28, 2, 3, 2}, {0xFF, 0, 0, 8}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.left, CImageTool::m_LeftBlank[c.value]) << c.value;
        EXPECT_EQ(c.right, CImageTool::m_RightBlank[c.value]) << c.value;
        EXPECT_EQ(c.count, CImageTool::m_NumOfBlackDot[c.value]) << c.value;
    }
}

// Row projections across byte boundaries: the start is the first black pixel, the end one past the last.
TEST(ImageTool, RowProjection)
{
    CRawImage image = Binary({
        "...#.#..........................", // x 3 and 5
        "#......##.......#..............#", // across bytes, up to the last column
        "................................",
    });
    struct Case
    {
        int row, left, right, count, start, end;
    } cases[] = {
        {0, 2, 7, 2, 3, 6},  {0, 4, 5, 0, 4, 4},   {0, 5, 6, 1, 5, 6},  {1, 0, 32, 5, 0, 32}, {1, 1, 32, 4, 7, 32},
        {1, 8, 16, 1, 8, 9}, {1, 0, 31, 4, 0, 17}, {2, 3, 30, 0, 3, 3}, {0, 3, 3, 0, 3, 3},
    };
    CImageTool tool;
    for (const Case& c : cases) {
        KV_PROJINFO entry;
        ASSERT_EQ(1, tool.HGetProjInfo(image, &entry, tagRECT{c.left, c.row, c.right, c.row + 1}));
        EXPECT_EQ(c.count, entry.nCount) << c.row << " " << c.left << ".." << c.right;
        EXPECT_EQ(c.start, entry.nStart) << c.row << " " << c.left << ".." << c.right;
        EXPECT_EQ(c.end, entry.nEnd) << c.row << " " << c.left << ".." << c.right;
    }
}

TEST(ImageTool, ProjectionsRefuseRectanglesOutside)
{
    CRawImage image = Binary({"#########", "#########"});
    CImageTool tool;
    KV_PROJINFO entries[12];
    const tagRECT outside[] = {{-1, 0, 4, 2}, {0, 0, 10, 2}, {0, -1, 4, 2}, {0, 0, 4, 3}};
    for (const tagRECT& r : outside) {
        entries[0].nCount = 99;
        EXPECT_EQ(0, tool.HGetProjInfo(image, entries, r));
        EXPECT_EQ(0, tool.VGetProjInfo(image.Rows(), 9, 2, entries, r));
        EXPECT_EQ(99, entries[0].nCount);
    }
    CRawImage grey;
    grey.Init(8, 2, 8, 300);
    EXPECT_EQ(0, tool.HGetProjInfo(grey, entries, tagRECT{0, 0, 8, 2}));
    CRawImage empty;
    EXPECT_EQ(0, tool.HGetProjInfo(empty, entries, tagRECT{0, 0, 0, 0}));
}

// Column projections count one row beyond the rectangle on each side; the end is the last black row itself.
TEST(ImageTool, ColumnProjection)
{
    CRawImage image = Binary({
        "#...",
        "#.#.",
        "....",
        "..#.",
        "#...",
    });
    CImageTool tool;
    KV_PROJINFO entries[4];
    ASSERT_EQ(1, tool.VGetProjInfo(image.Rows(), 4, 5, entries, tagRECT{0, 2, 4, 3}));
    EXPECT_EQ(2, entries[0].nCount); // rows 1 .. 4: from top - 1 to bottom + 1
    EXPECT_EQ(1, entries[0].nStart);
    EXPECT_EQ(4, entries[0].nEnd);
    EXPECT_EQ(0, entries[1].nCount);
    EXPECT_EQ(2, entries[1].nStart);
    EXPECT_EQ(2, entries[1].nEnd);
    EXPECT_EQ(2, entries[2].nCount);
    EXPECT_EQ(1, entries[2].nStart);
    EXPECT_EQ(3, entries[2].nEnd);
    ASSERT_EQ(1, tool.VGetProjInfo(image.Rows(), 4, 5, entries, tagRECT{0, 0, 1, 5}));
    EXPECT_EQ(3, entries[0].nCount);
    EXPECT_EQ(4, entries[0].nEnd);
}

TEST(ImageTool, ProjectionAverages)
{
    KV_PROJINFO e[4];
    const int counts[4] = {0, 4, 0, 2};
    for (int i = 0; i < 4; ++i)
        e[i].nCount = counts[i];
    CImageTool tool;
    EXPECT_EQ(1, tool.GetAverageProj(0, 3, e));
    EXPECT_EQ(3, tool.GetAverageProjEx(0, 3, e));
    EXPECT_EQ(0, tool.GetAverageProjEx(2, 2, e));
    EXPECT_EQ(4, tool.GetAverageProj(1, 0, e + 1) + tool.GetAverageProj(0, 0, e + 1)); // empty range divides by 1
}

TEST(ImageTool, GreyMeasures)
{
    CRawImage grey;
    grey.Init(6, 4, 8, 300);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            grey.Row(y)[x] = static_cast<unsigned char>(x < 3 ? 50 : 10 * x);
    CImageTool tool;
    float mean = -1, spread = -1;
    tool.HistogramAnalysis(grey.Rows(), 0, 0, 3, 4, mean, spread);
    EXPECT_FLOAT_EQ(50.0f, mean);
    EXPECT_FLOAT_EQ(0.0f, spread);
    tool.HistogramAnalysis(grey.Rows(), 3, 1, 3, 2, mean, spread); // 30, 40, 50
    EXPECT_FLOAT_EQ(40.0f, mean);
    EXPECT_NEAR(8.16497f, spread, 1e-3f);
    mean = spread = -1;
    tool.HistogramAnalysis(grey.Rows(), 0, 0, 0, 4, mean, spread);
    tool.HistogramAnalysisAverage(grey.Rows(), 0, 0, 3, 0, mean);
    EXPECT_EQ(-1.0f, mean);
    EXPECT_EQ(-1.0f, spread);
    tool.HistogramAnalysisAverage(grey.Rows(), 2, 0, 2, 4, mean);
    EXPECT_FLOAT_EQ(40.0f, mean);

    float variance = -1;
    tool.LineAnalysis(grey.Rows(), 2, 3, 5, mean, variance);
    EXPECT_FLOAT_EQ(40.0f, mean);
    EXPECT_NEAR(66.6667f, variance, 1e-3f);
    mean = -1;
    tool.LineAnalysis(grey.Rows(), 2, 4, 4, mean, variance);
    tool.LineAnalysisAverage(grey.Rows(), 2, 5, 3, mean);
    EXPECT_EQ(-1.0f, mean);
    tool.LineAnalysisAverage(grey.Rows(), 2, 0, 5, mean);
    EXPECT_FLOAT_EQ(45.0f, mean);
}

// Boxes of the breadth-first labelling: 1-based inside the rectangle, inclusive, more than 4 pixels only; the
// diagonal neighbours join only with connectivity 2.
TEST(ImageTool, ComponentsInsideARectangle)
{
    CRawImage image = Binary({
        "..........",
        ".##....#..",
        ".##...#...",
        ".#...#....",
        "....#.....",
        "...#....##",
        "........##",
    });
    CImageTool tool;
    CLocateInfo info;
    info.vecCharRect.assign(3, tagRECT{});
    bool noSort = false;
    ASSERT_EQ(1, tool.GetConnectedComponent(info, image, tagRECT{0, 0, 10, 7}, noSort, 2));
    ASSERT_EQ(2u, info.vecCharRect.size());
    EXPECT_TRUE(Same(tagRECT{2, 2, 3, 4}, info.vecCharRect[0])); // the 5-pixel block
    EXPECT_TRUE(Same(tagRECT{4, 2, 8, 6}, info.vecCharRect[1])); // the diagonal
    // Four-connected, the diagonal falls apart; the 2 x 2 block has 4 pixels and is never listed.
    ASSERT_EQ(1, tool.GetConnectedComponent(info, image, tagRECT{0, 0, 10, 7}, noSort, 1));
    ASSERT_EQ(1u, info.vecCharRect.size());
    // Relative to the rectangle's corner.
    ASSERT_EQ(1, tool.GetConnectedComponent(info, image, tagRECT{1, 1, 4, 4}, noSort, 2));
    ASSERT_EQ(1u, info.vecCharRect.size());
    EXPECT_TRUE(Same(tagRECT{1, 1, 2, 3}, info.vecCharRect[0]));
    // Empty rectangles; a rectangle reaching outside reads white there.
    EXPECT_EQ(0, tool.GetConnectedComponent(info, image, tagRECT{3, 3, 3, 5}, noSort, 2));
    ASSERT_EQ(1, tool.GetConnectedComponent(info, image, tagRECT{-5, -5, 40, 40}, noSort, 2));
    EXPECT_EQ(2u, info.vecCharRect.size());
}

TEST(ImageTool, ComponentsOfTheWholeImage)
{
    CRawImage image = Blank(64, 40);
    Fill(image, tagRECT{30, 5, 33, 8});   // 9 pixels
    Fill(image, tagRECT{10, 20, 13, 22}); // 6 pixels
    Fill(image, tagRECT{10, 2, 12, 4});   // 4 pixels: dropped
    CImageTool tool;
    CLocateInfo info;
    bool noSort = false;
    ASSERT_EQ(1, tool.GetConnectedComponentEx(info, image, tagRECT{}, noSort, 1));
    ASSERT_EQ(2u, info.vecCharRect.size());
    EXPECT_TRUE(Same(tagRECT{10, 20, 13, 22}, info.vecCharRect[0]));
    EXPECT_TRUE(Same(tagRECT{30, 5, 33, 8}, info.vecCharRect[1]));

    ASSERT_EQ(1, tool.GetConnectedComponentRawImage(info, image));
    ASSERT_EQ(2u, info.vecCharRect.size());
    EXPECT_TRUE(Same(tagRECT{10, 20, 13, 22}, info.vecCharRect[0]));
}

// The character test on a 300 x 200 image: a 20 x 15 box away from the margins passes; moved to left = 9 it fails
// and is erased; so are shapes too wide, too thin or too close to an edge.
TEST(ImageTool, CharacterTest)
{
    struct Case
    {
        tagRECT box;
        bool passes;
    } cases[] = {
        {{100, 50, 120, 65}, true}, {{9, 50, 29, 65}, false},    {{10, 50, 30, 65}, true},
        {{100, 5, 120, 20}, false}, {{100, 50, 160, 60}, false}, {{100, 50, 102, 65}, false},
        {{100, 50, 104, 68}, true}, {{280, 50, 291, 65}, false}, {{100, 186, 110, 192}, false},
    };
    CImageTool tool;
    for (const Case& c : cases) {
        CRawImage image = Blank(300, 200);
        Fill(image, c.box);
        std::vector<tagRECT> boxes{tagRECT{1, 1, 2, 2}};
        ASSERT_EQ(1, tool.GetConnectedComponentEx(image, tagRECT{}, boxes, false));
        EXPECT_EQ(c.passes ? 1u : 0u, boxes.size()) << c.box.left << "," << c.box.top;
        EXPECT_EQ(c.passes, BlackCount(image) > 0) << c.box.left << "," << c.box.top;

        CRawImage again = Blank(300, 200);
        Fill(again, c.box);
        std::vector<tagRECT> given{c.box};
        ASSERT_EQ(1, tool.GetAccurentVecPos(again, given));
        EXPECT_EQ(c.passes ? 1u : 0u, given.size());
        EXPECT_EQ(c.passes, BlackCount(again) > 0);
    }
    // Keep-all lists every component and erases none.
    CRawImage image = Blank(300, 200);
    Fill(image, tagRECT{2, 2, 8, 8});
    std::vector<tagRECT> boxes;
    tool.GetConnectedComponentEx(image, tagRECT{}, boxes, true);
    EXPECT_EQ(1u, boxes.size());
    EXPECT_EQ(36, BlackCount(image));
}

// Only the component whose box is exactly the rectangle goes; a component inside it, or one crossing it, stays.
TEST(ImageTool, EraseOneComponent)
{
    CRawImage image = Blank(40, 20);
    Fill(image, tagRECT{5, 5, 15, 6});   // top bar of a frame
    Fill(image, tagRECT{5, 14, 15, 15}); // bottom bar
    Fill(image, tagRECT{5, 5, 6, 15});   // left side
    Fill(image, tagRECT{14, 5, 15, 15}); // right side
    Fill(image, tagRECT{9, 9, 11, 11});  // a dot inside the frame
    Fill(image, tagRECT{0, 2, 40, 3});   // a line crossing above
    Fill(image, tagRECT{10, 0, 11, 20}); // and a line crossing down through everything
    const int before = BlackCount(image);
    CImageTool tool;
    // Inside the frame's box, the frame, the dot and the line through them make one piece with exactly that box:
    // all of it goes, and nothing outside the box changes.
    CRawImage copy(image);
    tool.EraseBlackRect(copy, tagRECT{5, 5, 15, 15});
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool inside = x >= 5 && x < 15 && y >= 5 && y < 15;
            const bool was = (image.Row(y)[x >> 3] & (0x80 >> (x & 7))) != 0;
            ASSERT_EQ(inside ? false : was, (copy.Row(y)[x >> 3] & (0x80 >> (x & 7))) != 0) << x << "," << y;
        }
    EXPECT_LT(BlackCount(copy), before);

    CRawImage separate = Blank(40, 20);
    Fill(separate, tagRECT{5, 5, 15, 6});
    Fill(separate, tagRECT{5, 14, 15, 15});
    Fill(separate, tagRECT{5, 5, 6, 15});
    Fill(separate, tagRECT{14, 5, 15, 15});
    Fill(separate, tagRECT{9, 9, 11, 11});
    Fill(separate, tagRECT{20, 0, 21, 20});
    tool.EraseBlackRect(separate, tagRECT{5, 5, 15, 15});
    EXPECT_EQ(4 + 20, BlackCount(separate)); // the dot and the far line stay
    tool.EraseBlackRect(separate, tagRECT{9, 9, 11, 11});
    EXPECT_EQ(20, BlackCount(separate));
    tool.EraseBlackRect(separate, tagRECT{50, 50, 60, 60}); // outside: nothing
    EXPECT_EQ(20, BlackCount(separate));
}

TEST(ImageTool, RegionBorderOnColourImagesOnly)
{
    CRawImage colour;
    colour.Init(10, 8, 24, 300);
    CImageTool tool;
    tool.DrawRegionBorder(colour, tagRECT{2, 1, 6, 5}, 0x0000FFUL); // red
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool edge = (y == 1 || y == 4) ? (x >= 2 && x < 6) : (y > 1 && y < 4 && (x == 2 || x == 5));
            const unsigned char* p = colour.Row(y) + 3 * x;
            ASSERT_EQ(edge ? 255 : 0, p[2]) << x << "," << y;
            ASSERT_EQ(0, p[0]);
        }
    // Rectangles past the image are drawn only where they meet it; negative ones not at all.
    tool.DrawRegionBorder(colour, tagRECT{8, 6, 30, 30}, 0xFF0000UL);
    EXPECT_EQ(255, colour.Row(6)[3 * 9]);
    CRawImage before(colour);
    tool.DrawRegionBorder(colour, tagRECT{-1, 0, 4, 4}, 0xFFFFFFUL);
    EXPECT_EQ(0, std::memcmp(before.Bits(), colour.Bits(), colour.BlockSize()));
    CRawImage grey;
    grey.Init(10, 8, 8, 300);
    tool.DrawRegionBorder(grey, tagRECT{0, 0, 4, 4}, 0xFFFFFFUL);
    EXPECT_EQ(0, grey.Row(0)[0]);
}

TEST(ImageTool, LineBandsFromBoxes)
{
    CRawImage image = Blank(100, 60);
    CImageTool tool;
    std::vector<tagRECT> lines{tagRECT{}};
    // Two rows of characters 10 high; the middle rows of each score above one half.
    std::vector<tagRECT> boxes{{5, 10, 12, 20}, {15, 10, 22, 20}, {5, 35, 12, 45}, {30, 36, 37, 45}};
    ASSERT_EQ(1, tool.CalWordLinePos(image, boxes, lines));
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(0, lines[0].left);
    EXPECT_EQ(99, lines[0].right);
    EXPECT_LT(10, lines[0].top);
    EXPECT_GT(20, lines[0].bottom);
    EXPECT_LT(35, lines[1].top);
    EXPECT_GT(45, lines[1].bottom);

    // The cutter: a band ends at the first row below one half; one that reaches the last row is dropped.
    const double profile[] = {0, 1, 1, 0.5, 0.2, 0.6, 0.7, 0, 2, 2};
    ASSERT_EQ(1, tool.CalWordLinePos(profile, 10, 50, lines));
    ASSERT_EQ(2u, lines.size());
    EXPECT_TRUE(Same(tagRECT{0, 1, 49, 4}, lines[0]));
    EXPECT_TRUE(Same(tagRECT{0, 5, 49, 7}, lines[1]));
}

TEST(ImageTool, CurrentTextLine)
{
    CImageTool tool;
    std::vector<std::vector<tagRECT>> lines;
    // Boxes above the rectangle are removed; with none taken the line is empty.
    std::vector<tagRECT> above{{0, 0, 5, 10}, {10, 2, 15, 9}};
    tagRECT rect{0, 20, 100, 40};
    EXPECT_EQ(0, tool.CalCurTextLine(rect, above, lines));
    EXPECT_TRUE(above.empty());
    ASSERT_EQ(1u, lines.size());
    EXPECT_TRUE(lines[0].empty());

    // Three neighbours and a lone box far right; a box below stays in the list.
    std::vector<tagRECT> boxes{{60, 22, 66, 32},   {0, 22, 6, 32},   {18, 21, 24, 31},
                               {200, 22, 206, 32}, {10, 50, 16, 60}, {90, 23, 96, 33}};
    rect = tagRECT{0, 20, 300, 40};
    EXPECT_EQ(1, tool.CalCurTextLine(rect, boxes, lines));
    ASSERT_EQ(2u, lines.size());
    ASSERT_EQ(2u, lines[1].size()); // 0 and 18 (gap 12); 60 is 36 away from 24
    EXPECT_TRUE(Same(tagRECT{0, 21, 24, 32}, rect));
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(50, boxes[0].top);

    // A flat rectangle builds nothing.
    tagRECT flat{0, 0, 50, 2};
    EXPECT_EQ(0, tool.CalCurTextLine(flat, boxes, lines));
    EXPECT_EQ(3u, lines.size());
}

TEST(ImageTool, NeighboursAndOrders)
{
    struct Case
    {
        int gap;
        bool neighbours;
    } cases[] = {{12, true}, {13, false}, {-4, true}, {0, true}};
    for (const Case& c : cases)
        EXPECT_EQ(c.neighbours, CImageTool::IsValidNNC(tagRECT{0, 0, 10, 10}, tagRECT{10 + c.gap, 0, 30 + c.gap, 10}))
            << c.gap;
    EXPECT_FALSE(CImageTool::IsValidNNC(tagRECT{0, 0, 10, 20}, tagRECT{23, 0, 30, 10})); // the smaller height

    EXPECT_EQ(5, CImageTool::mid(9, 5, 1));
    EXPECT_EQ(5, CImageTool::mid(5, 5, 1));
    EXPECT_EQ(3, CImageTool::mid(1, 3, 7));

    EXPECT_TRUE(CImageTool::CompareCcInfo(tagRECT{1, 0, 5, 0}, tagRECT{1, 0, 6, 0}));
    EXPECT_FALSE(CImageTool::CompareCcInfo(tagRECT{1, 0, 6, 0}, tagRECT{1, 0, 6, 0}));
    EXPECT_FALSE(CImageTool::sort_x(tagRECT{1, 0, 5, 0}, tagRECT{1, 0, 6, 0}));
    EXPECT_TRUE(CImageTool::CompareCcInfoMutilines(tagRECT{9, 1, 9, 5}, tagRECT{0, 2, 0, 3}));
    EXPECT_TRUE(CImageTool::CompareCcInfoMutilines(tagRECT{9, 1, 9, 4}, tagRECT{0, 1, 0, 5}));
    EXPECT_TRUE(CImageTool::CompareCcInfoMutilines(tagRECT{0, 1, 9, 5}, tagRECT{1, 1, 0, 5}));
    EXPECT_TRUE(CImageTool::CompareCcInfoMutilines(tagRECT{0, 1, 8, 5}, tagRECT{0, 1, 9, 5}));
}
