#include "LayoutPages.h"
#include "ipservice/AutoLayout.h"

#include <gtest/gtest.h>

#include <random>

using namespace libIPLayout;

namespace {

TextLineInfo Line(int l, int t, int r, int b)
{
    TextLineInfo line;
    line.rect = {l, t, r, b};
    line.attr = kAttrHorizontal;
    line.chars.push_back(line.rect);
    return line;
}

std::vector<int> Lefts(const CTextRowInfo& row)
{
    std::vector<int> lefts;
    for (const TextLineInfo& l : row.lines)
        lefts.push_back(l.rect.left);
    return lefts;
}

} // namespace

TEST(AutoLayoutRows, BlankImageHasNoLine)
{
    CRawImage image;
    image.Init(200, 100, 1, 300);
    CAutoLayout layout;
    EXPECT_EQ(layout.GetTextLine(image, {0, 0, 199, 99}, 300), -1);
    EXPECT_TRUE(layout.m_vecRows.empty());
}

// Latin letters in capitals, so that the words of a row share their height (a word with descenders beside words
// without differs by more than the clustering's 0.75 and may open a row of its own).
std::u32string Capitals(std::u32string text)
{
    for (char32_t& c : text)
        if (c >= U'a' && c <= U'z')
            c = c - U'a' + U'A';
    return text;
}

// Rows of several words: every text row comes out as one row holding all its glyphs, rows top to bottom, lines
// left to right.
TEST(AutoLayoutRows, WordedRowsBecomeOneRowEach)
{
    std::mt19937 rng(9);
    for (const char* font : {"DejaVuSans.ttf", "wqy"}) {
        std::string path = layoutpages::WqyFont();
        if (std::string(font) != "wqy")
            for (const std::string& f : dictgen::DejaVuFonts())
                if (f.find(font) != std::string::npos)
                    path = f;
        dictgen::GlyphRenderer renderer(path);
        ASSERT_TRUE(renderer.ok());
        layoutpages::PageBuilder page(1400, 800);
        int y = 40;
        for (int r = 0; r < 8; ++r)
            y += page.AddText(renderer, Capitals(layoutpages::RandomWords(rng, 4, std::string(font) == "wqy")), 32, 60,
                              y) +
                 14;
        std::vector<layoutpages::PageRow> rows;
        CRawImage image = page.Binary(0.0, rows);
        CAutoLayout layout;
        ASSERT_EQ(layout.GetTextLine(image, {0, 0, image.m_nWidth - 1, image.m_nHeight - 1}, 300), 0);
        ASSERT_EQ(layout.m_vecRows.size(), rows.size()) << font;
        for (size_t r = 0; r < rows.size(); ++r) {
            const CTextRowInfo& row = layout.m_vecRows[r];
            EXPECT_EQ(row.flag, 4);
            if (r > 0) {
                EXPECT_GE(row.rect.top, layout.m_vecRows[r - 1].rect.top);
            }
            for (size_t k = 1; k < row.lines.size(); ++k)
                EXPECT_LE(row.lines[k - 1].rect.left, row.lines[k].rect.left);
            for (const cv::Rect& g : rows[r].glyphs) {
                const cv::Point centre(g.x + g.width / 2, g.y + g.height / 2);
                EXPECT_TRUE(centre.x >= row.rect.left && centre.x < row.rect.right && centre.y >= row.rect.top &&
                            centre.y < row.rect.bottom)
                    << font << " row " << r;
            }
        }
    }
}

// Dots and gaps; dom 30, so m = 15.
TEST(AutoLayoutRows, FormatOutputTable)
{
    struct Case
    {
        const char* name;
        std::vector<TextLineInfo> lines;
        std::vector<int> lefts;    // lines left, by their left edge
        std::vector<size_t> boxes; // boxes of each line left
    } cases[] = {
        {"trailing period close to the word", {Line(0, 0, 100, 30), Line(103, 20, 110, 30)}, {0}, {2}},
        {"period far from the word", {Line(0, 0, 100, 30), Line(120, 20, 127, 30)}, {0, 120}, {1, 1}},
        {"period taken by x, word z far",
         {Line(0, 0, 100, 30), Line(103, 20, 110, 30), Line(150, 0, 200, 30)},
         {0, 150},
         {2, 1}},
        {"lone dot between far words is removed",
         {Line(0, 0, 100, 30), Line(120, 20, 127, 30), Line(167, 0, 200, 30)},
         {0, 167},
         {1, 1}},
        {"dot between a far word and a close one joins the close one",
         {Line(0, 0, 100, 30), Line(120, 20, 127, 30), Line(132, 0, 200, 30)},
         {0, 120},
         {1, 2}},
        {"dot before a dot stays",
         {Line(0, 0, 100, 30), Line(120, 20, 127, 30), Line(132, 20, 139, 30)},
         {0, 120, 132},
         {1, 1, 1}},
        {"pieces of one height 5 apart", {Line(0, 0, 100, 30), Line(105, 0, 150, 30)}, {0}, {2}},
        {"pieces of one height 8 apart", {Line(0, 0, 100, 30), Line(108, 0, 150, 30)}, {0, 108}, {1, 1}},
        {"dot before a word", {Line(0, 10, 7, 20), Line(10, 0, 100, 30)}, {0}, {2}},
    };
    for (const Case& c : cases) {
        CAutoLayout layout;
        layout.m_nDominantSize = 30;
        CTextRowInfo row;
        row.lines = c.lines;
        layout.m_vecRows = {row};
        ASSERT_EQ(layout.FormatOutput(), 1);
        const CTextRowInfo& out = layout.m_vecRows[0];
        EXPECT_EQ(Lefts(out), c.lefts) << c.name;
        std::vector<size_t> boxes;
        for (const TextLineInfo& l : out.lines)
            boxes.push_back(l.chars.size());
        EXPECT_EQ(boxes, c.boxes) << c.name;
    }
}

// A single box three times the dominant height made of two stacked words is split into two lines, each widened
// to the box's horizontal extent; a narrow unsplittable box is put aside.
TEST(AutoLayoutRows, SplitOfTallBoxes)
{
    cv::Mat ink(200, 300, CV_8U, cv::Scalar(0));
    for (int k = 0; k < 4; ++k) {
        ink(cv::Rect(20 + k * 30, 20, 22, 28)).setTo(255);
        ink(cv::Rect(30 + k * 30, 60, 22, 28)).setTo(255);
    }
    ink(cv::Rect(250, 10, 10, 100)).setTo(255);
    CRawImage image = matimage::BinaryFromMat(ink);
    CAutoLayout layout;
    layout.m_ppRows = image.Rows();
    layout.m_nWidth = 300;
    layout.m_nHeight = 200;
    layout.m_nDominantSize = 28;
    TextLineInfo box = Line(20, 20, 142, 88);
    box.attr = kAttrSingle;
    layout.m_vecLines = {box, Line(250, 10, 260, 110)};
    ASSERT_EQ(layout.SplitOverHeightBolck(), 1);
    ASSERT_EQ(layout.m_vecLines.size(), 2u);
    for (const TextLineInfo& l : layout.m_vecLines) {
        EXPECT_EQ(l.attr, kAttrHorizontal);
        EXPECT_EQ(l.rect.left, 20);
        EXPECT_EQ(l.rect.right, 142);
        EXPECT_EQ(l.chars.size(), 4u);
    }
    EXPECT_EQ(layout.m_vecLines[0].rect.top, 20);
    EXPECT_EQ(layout.m_vecLines[1].rect.top, 60);
    ASSERT_EQ(layout.m_vecRowLines.size(), 1u);
    EXPECT_EQ(layout.m_vecRowLines[0].rect.left, 250);
}

// A line 0.7 x dom high beside a row joins it; one beside no row stays outside.
TEST(AutoLayoutRows, SmallLinesJoinTheirRow)
{
    CAutoLayout layout;
    layout.m_nDominantSize = 30;
    layout.m_nWidth = 1000;
    CTextRowInfo row;
    row.lines = {Line(0, 100, 200, 130)};
    row.rect = row.lines[0].rect;
    row.height = 30;
    layout.m_vecRows = {row};
    layout.m_vecLines = {Line(230, 109, 260, 130), Line(230, 300, 260, 321)};
    ASSERT_EQ(layout.MergeSmallBlocks(), 1);
    EXPECT_EQ(layout.m_vecRows[0].lines.size(), 2u);
    EXPECT_EQ(layout.m_vecLines[0].attr, kAttrDropped);
    EXPECT_EQ(layout.m_vecLines[1].attr, kAttrHorizontal);
}

// Rows side by side: the join gives the new row the largest height of its rows, flag 4 and no links.
TEST(AutoLayoutRows, SideBySideJoin)
{
    CAutoLayout layout;
    layout.m_nDominantSize = 30;
    CTextRowInfo a, b, c;
    a.lines = {Line(0, 0, 100, 30)};
    a.height = 30;
    b.lines = {Line(150, 2, 300, 34)};
    b.height = 32;
    c.lines = {Line(0, 200, 100, 230)};
    c.height = 30;
    layout.m_vecRows = {a, b, c};
    layout.UpdateEdge(layout.m_vecRows);
    ASSERT_EQ(layout.CalcAllNeighbor(layout.m_vecRows), 1);
    EXPECT_EQ(layout.m_vecRows[0].nb[kRight].index, 1);
    EXPECT_EQ(layout.m_vecRows[0].nb[kRight].gap, 50);
    EXPECT_EQ(layout.m_vecRows[0].nb[kBottom].index, 2);
    ASSERT_EQ(layout.MergeAndSplitNeighbor(), 1);
    ASSERT_EQ(layout.m_vecRows.size(), 2u);
    EXPECT_EQ(layout.m_vecRows[0].lines.size(), 2u);
    EXPECT_EQ(layout.m_vecRows[0].height, 32);
    EXPECT_EQ(layout.m_vecRows[0].flag, 4);
    for (const NeighbourLink& link : layout.m_vecRows[0].nb)
        EXPECT_EQ(link.index, -1);
    EXPECT_EQ(layout.m_vecRows[0].rect.right, 300);
    std::vector<CTextRowInfo> none;
    EXPECT_EQ(layout.CalcAllNeighbor(none), 0);
}
