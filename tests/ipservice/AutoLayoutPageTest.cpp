/*
 * Draws synthetic pages whose glyph positions are known, runs CAutoLayout over them and checks the
 * lines, links, skew and dot report it leaves in its public members. A typical test fills a
 * PageBuilder, calls Binary to get the image together with the expected rows, then Analyze, and
 * compares m_vecLines with those rows through TallyRows or LineOfGlyph. The noise test paints its
 * own matrix instead, and the segmentation test calls SegmentChars in place of Analyze. Random
 * text comes from generators with fixed seeds. Analyze must return 0 before its results are read,
 * and options must be set before the call.
 */
#include "LayoutPages.h"
#include "ipservice/AutoLayout.h"

#include "image/BitRow.h"

#include <gtest/gtest.h>

#include <cstring>

#include <cmath>
#include <random>
#include <set>

using namespace libIPLayout;
using layoutpages::PageBuilder;
using layoutpages::PageRow;

namespace {

// One paragraph setup. AddParagraph ignores angle: the tilt comes only from the value handed to
// Binary, so a test must pass it there as well.
struct PageCase
{
    const char* font; // "sans", "serif", "bold", "wqy"
    int pixelSize;
    int rowGap;
    int length; // characters per row
    double angle;
};

// Turns a short font key into a file path by searching the DejaVu list. The patterns include
// ".ttf" so that "sans" cannot pick DejaVuSans-Bold.ttf.
std::string FontPath(const std::string& name)
{
    if (name == "wqy")
        return layoutpages::WqyFont();
    for (const std::string& f : dictgen::DejaVuFonts()) {
        if (name == "sans" && f.find("DejaVuSans.ttf") != std::string::npos)
            return f;
        if (name == "bold" && f.find("DejaVuSans-Bold.ttf") != std::string::npos)
            return f;
        if (name == "serif" && f.find("DejaVuSerif.ttf") != std::string::npos)
            return f;
    }
    // An unknown key or a font that is not installed gives an empty path; the callers find out
    // through the renderer's ok().
    return {};
}

// A paragraph of text rows of one font and size from (x, y); words > 1 puts blanks between words.
void AddParagraph(PageBuilder& page, const PageCase& c, std::mt19937& rng, int x, int y, int bottom, int rows,
                  int words = 1)
{
    dictgen::GlyphRenderer renderer(FontPath(c.font));
    // A fatal assertion in a helper leaves only the helper: the calling test is marked as failed
    // but carries on with a page that lacks this paragraph.
    ASSERT_TRUE(renderer.ok()) << c.font;
    const bool cjk = std::string(c.font) == "wqy";
    for (int r = 0; r < rows; ++r) {
        // c.length counts only for single-word rows; with several words 0 is passed instead.
        const std::u32string text = layoutpages::RandomWords(rng, words, cjk, words == 1 ? c.length : 0);
        const int h = page.AddText(renderer, text, c.pixelSize, x, y);
        y += h + c.rowGap;
        // The height of the row just drawn stands in for that of the next one, so the loop stops
        // before a row of that height would cross bottom. Fewer than the requested rows may
        // therefore be drawn.
        if (y + h > bottom)
            break;
    }
}

tagRECT Whole(const CRawImage& image)
{
    // Right and bottom are the last pixel, not one past it: a 200 x 100 image gives {0, 0, 199,
    // 99}.
    return {0, 0, image.m_nWidth - 1, image.m_nHeight - 1};
}

} // namespace

// Paragraphs of several fonts, sizes and row spacings, level and tilted by 3 degrees either way.
TEST(AutoLayoutPages, EveryRowIsOneHorizontalLine)
{
    const PageCase cases[] = {
        {"sans", 32, 10, 14, 0.0}, {"serif", 36, 14, 14, 0.0}, {"bold", 40, 8, 10, 0.0},  {"sans", 24, 18, 24, 0.0},
        {"wqy", 36, 12, 12, 0.0},  {"wqy", 28, 20, 16, 0.0},   {"sans", 32, 12, 16, 3.0}, {"sans", 28, 12, 16, -3.0},
        {"wqy", 32, 16, 12, 3.0},  {"wqy", 40, 16, 10, -3.0},
    };
    // One generator runs through all cases, so adding or reordering cases can change the text of
    // the later ones.
    std::mt19937 rng(7);
    for (const PageCase& c : cases) {
        PageBuilder page(1240, 900);
        AddParagraph(page, c, rng, 60, 40, 860, 14);
        std::vector<PageRow> rows;
        CRawImage image = page.Binary(c.angle, rows);
        CAutoLayout layout;
        ASSERT_EQ(layout.Analyze(image, Whole(image), 300), 0);
        const layoutpages::RowTally tally = layoutpages::TallyRows(layout.m_vecLines, rows);
        // Each expected row has to be found whole; the split and merged counts are printed only to
        // show which way a case failed.
        EXPECT_EQ(tally.whole, tally.rows) << c.font << " " << c.pixelSize << " angle " << c.angle << ": split "
                                           << tally.split << " merged " << tally.merged;
    }
}

// Special content beside a paragraph: a vertical column of characters, a dotted rule and, with the option on,
// white characters on a black plate (the option off leaves the caller's image untouched).
TEST(AutoLayoutPages, ColumnRuleAndPlate)
{
    std::mt19937 rng(11);
    PageBuilder page(1400, 1000);
    const PageCase text{"sans", 32, 14, 12, 0.0};
    AddParagraph(page, text, rng, 60, 40, 400, 6);
    // Remembered so that the rows the column is about to add can be taken off again.
    const size_t paragraphRows = page.rows.size();
    dictgen::GlyphRenderer han(layoutpages::WqyFont());
    ASSERT_TRUE(han.ok());
    // The column: single characters stacked with 6-pixel gaps, far from everything else.
    tagRECT column{1000000, 1000000, 0, 0};
    for (int k = 0; k < 8; ++k) {
        const std::u32string one(1, U"中国人民大学生日"[k]);
        page.AddText(han, one, 40, 1200, 40 + k * 52);
        for (const cv::Rect& g : page.rows.back().glyphs) {
            column.left = std::min(column.left, g.x);
            column.top = std::min(column.top, g.y);
            column.right = std::max(column.right, g.x + g.width);
            column.bottom = std::max(column.bottom, g.y + g.height);
        }
    }
    // The column's characters were recorded as eight rows of text, which would spoil the tally of
    // horizontal lines; the column is checked by its rectangle instead. This has to happen before
    // the plate's text is added, since that row must stay in the tally.
    page.rows.resize(paragraphRows);
    // The dotted rule: 5 x 5 squares 3 pixels apart.
    for (int x = 60; x < 1000; x += 8)
        cv::rectangle(page.grey, cv::Rect(x, 500, 5, 5), cv::Scalar(0), cv::FILLED);
    // The plate: white characters on black, small enough to pass the labelling filter.
    dictgen::GlyphRenderer sans(FontPath("sans"));
    page.AddText(sans, U"HKMN", 32, 300, 600);
    const size_t plateRow = page.rows.size() - 1;
    // Covers x 304 to 443 and y 610 to 749. The loop below demands that each glyph lies fully
    // inside, because Invert would otherwise flip only part of a character.
    cv::Rect plate(300 + 4, 600 + 10, 140, 140);
    for (const cv::Rect& g : page.rows[plateRow].glyphs)
        ASSERT_TRUE((g & plate) == g);
    page.Invert(plate);

    std::vector<PageRow> rows;
    CRawImage image = page.Binary(0.0, rows);
    CRawImage original = image;
    CAutoLayout plain;
    ASSERT_EQ(plain.Analyze(image, Whole(image), 300), 0);
    // Row 650 crosses the plate, so an inversion written back to the caller's image would show up
    // in these bytes.
    EXPECT_EQ(0, std::memcmp(image.Row(650), original.Row(650), static_cast<size_t>(image.m_nLineLength)));

    CAutoLayout layout;
    layout.m_nOptions = 1;
    ASSERT_EQ(layout.Analyze(image, Whole(image), 300), 0);
    const layoutpages::RowTally tally = layoutpages::TallyRows(layout.m_vecLines, rows);
    EXPECT_EQ(tally.whole, tally.rows) << "split " << tally.split << " merged " << tally.merged;
    int columns = 0, rules = 0;
    for (const TextLineInfo& line : layout.m_vecLines) {
        // The column must match its drawn extent within 3 pixels on each side and hold exactly its
        // eight characters.
        if (line.attr == kAttrVertical && std::abs(line.rect.left - column.left) <= 3 &&
            std::abs(line.rect.right - column.right) <= 3 && std::abs(line.rect.top - column.top) <= 3 &&
            std::abs(line.rect.bottom - column.bottom) <= 3 && line.chars.size() == 8)
            ++columns;
        // The squares fill rows 500 to 504 and run from x 60 to 1001, a width of 941. The limits
        // allow about 2 pixels above and below, and a rule broken into shorter pieces fails the
        // 900 test.
        if (line.attr == kAttrSeparator && line.rect.top >= 498 && line.rect.bottom <= 507 &&
            line.rect.right - line.rect.left > 900)
            ++rules;
    }
    EXPECT_EQ(columns, 1);
    EXPECT_EQ(rules, 1);

    // The plate's pixels were inverted: its corner is white now, its characters black.
    EXPECT_FALSE(bitrow::IsBlack(image.Row(plate.y + 3), plate.x + 3));
}

// Rows of round dots: more than five chains of at least twenty dots over one column.
TEST(AutoLayoutPages, RowsOfDotsAreReported)
{
    // The first case meets both conditions; the second has too few rows and the third too few dots
    // in a row, so each condition is tested alone.
    struct Case
    {
        int rows;
        int dots;
        int expected;
    } cases[] = {{8, 30, 1}, {5, 30, 0}, {8, 15, 0}};
    for (const Case& c : cases) {
        PageBuilder page(1200, 900);
        // Seeded anew for each case, so the paragraph is the same and only the dots differ.
        std::mt19937 rng(3);
        AddParagraph(page, {"sans", 32, 14, 12, 0.0}, rng, 60, 40, 300, 4);
        for (int r = 0; r < c.rows; ++r)
            for (int k = 0; k < c.dots; ++k)
                cv::circle(page.grey, cv::Point(80 + k * 20, 420 + r * 40), 5, cv::Scalar(0), cv::FILLED);
        std::vector<PageRow> rows;
        CRawImage image = page.Binary(0.0, rows);
        CAutoLayout layout;
        ASSERT_EQ(layout.Analyze(image, Whole(image), 300), 0);
        EXPECT_EQ(layout.m_nDotContent, c.expected) << c.rows << " rows of " << c.dots;
    }
}

// Skew from short word lines tilted by the rendering angle.
TEST(AutoLayoutPages, SkewFollowsTheRenderingAngle)
{
    for (double degrees : {3.0, -3.0, 1.5, 0.0}) {
        PageBuilder page(1200, 900);
        dictgen::GlyphRenderer renderer(FontPath("sans"));
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 3; ++c)
                page.AddText(renderer, U"HNEHKH", 40, 80 + c * 360, 60 + r * 90);
        std::vector<PageRow> rows;
        CRawImage image = page.Binary(degrees, rows);
        CAutoLayout layout;
        layout.m_fSkew = 1.0f; // a previous page's value must not survive
        ASSERT_EQ(layout.Analyze(image, Whole(image), 300), 0);
        // The skew is in radians and has the sign of the rendering angle: 3 degrees is about
        // 0.0524. The tolerance of 0.005 is roughly 0.29 degrees.
        EXPECT_NEAR(layout.m_fSkew, degrees * M_PI / 180.0, 0.005) << degrees;
    }
}

// One object analysing two pages in a row answers as two fresh objects.
TEST(AutoLayoutPages, RepeatedAnalysesStartClean)
{
    std::mt19937 rng(5);
    PageBuilder first(1000, 700), second(1000, 700);
    AddParagraph(first, {"sans", 32, 12, 12, 3.0}, rng, 40, 40, 660, 8);
    AddParagraph(second, {"wqy", 36, 12, 8, 0.0}, rng, 40, 40, 660, 8);
    std::vector<PageRow> rows;
    CRawImage a = first.Binary(3.0, rows), b = second.Binary(0.0, rows);
    CAutoLayout reused, freshA, freshB;
    // The tilted page goes first, so that its skew and lines are there to leak into the level page
    // analysed next.
    ASSERT_EQ(reused.Analyze(a, Whole(a), 300), 0);
    ASSERT_EQ(reused.Analyze(b, Whole(b), 300), 0);
    ASSERT_EQ(freshB.Analyze(b, Whole(b), 300), 0);
    // Fatal because the loop indexes both vectors with the same i.
    ASSERT_EQ(reused.m_vecLines.size(), freshB.m_vecLines.size());
    for (size_t i = 0; i < reused.m_vecLines.size(); ++i) {
        const TextLineInfo& x = reused.m_vecLines[i];
        const TextLineInfo& y = freshB.m_vecLines[i];
        EXPECT_EQ(0, std::memcmp(&x.rect, &y.rect, sizeof(tagRECT)));
        EXPECT_EQ(x.attr, y.attr);
        EXPECT_EQ(x.chars.size(), y.chars.size());
        // Exact comparison is intended: the same image must give the same numbers whatever the
        // object did before.
        EXPECT_EQ(x.conf, y.conf);
    }
    EXPECT_EQ(reused.m_fSkew, freshB.m_fSkew);
    EXPECT_EQ(reused.m_nDotContent, freshB.m_nDotContent);
    EXPECT_EQ(reused.m_nDominantSize, freshB.m_nDominantSize);
    // Going back to the first page checks the opposite order, a tilted page after a level one.
    ASSERT_EQ(reused.Analyze(a, Whole(a), 300), 0);
    ASSERT_EQ(freshA.Analyze(a, Whole(a), 300), 0);
    EXPECT_EQ(reused.m_vecLines.size(), freshA.m_vecLines.size());
    EXPECT_EQ(reused.m_fSkew, freshA.m_fSkew);
}

// A 4000 x 3000 page of noise blots yields more than 32,767 blocks; every link names a block on its side.
TEST(AutoLayoutPages, NoisePageLinksStayOnTheirSide)
{
    // Ink is 255 on 0 here, the reverse of PageBuilder's grey page, where 0 is black.
    cv::Mat ink(3000, 4000, CV_8U, cv::Scalar(0));
    std::mt19937 rng(17);
    // The grid has 214 x 285 = 60,990 cells and about seven in eight get a blot, some 53,000. A
    // blot ends at most 9 pixels into its 14-pixel cell, so neighbours stay at least 5 pixels
    // apart and cannot fuse.
    for (int y = 2; y + 9 < ink.rows; y += 14)
        for (int x = 2; x + 9 < ink.cols; x += 14)
            if (rng() % 8 != 0)
                cv::rectangle(ink,
                              cv::Rect(x + static_cast<int>(rng() % 3), y + static_cast<int>(rng() % 3),
                                       5 + static_cast<int>(rng() % 3), 5 + static_cast<int>(rng() % 3)),
                              cv::Scalar(255), cv::FILLED);
    CRawImage image = matimage::BinaryFromMat(ink);
    CAutoLayout layout;
    ASSERT_EQ(layout.Analyze(image, Whole(image), 300), 0);
    const int n = layout.m_arrBlocks.GetSize();
    // 32,767 is the largest signed 16-bit value; a smaller page would not show whether block
    // indices survive beyond it.
    EXPECT_GT(n, 32767);
    int links = 0;
    for (int i = 0; i < n; ++i) {
        const tagRECT& a = layout.m_arrBlocks[i].rect;
        for (int d = 0; d < 4; ++d) {
            const int k = layout.m_arrBlocks[i].nb[d].index;
            // A negative index means there is no neighbour on that side.
            if (k < 0)
                continue;
            ++links;
            ASSERT_LT(k, n);
            const tagRECT& b = layout.m_arrBlocks[k].rect;
            // Touching edges count as being on the side; overlap does not. The last branch is the
            // bottom side.
            const bool onSide = d == kLeft    ? b.right <= a.left
                                : d == kTop   ? b.bottom <= a.top
                                : d == kRight ? b.left >= a.right
                                              : b.top >= a.bottom;
            ASSERT_TRUE(onSide) << "block " << i << " side " << d;
        }
    }
    // Without this floor the loop above would pass even if no links had been made.
    EXPECT_GT(links, 1000);
    size_t boxes = 0;
    for (const TextLineInfo& line : layout.m_vecLines)
        boxes += line.chars.size();
    EXPECT_GE(boxes, static_cast<size_t>(n));
}

// Character segmentation hands out every character block as its own record.
TEST(AutoLayoutPages, SegmentCharsGivesOneRecordPerCharacter)
{
    PageBuilder page(800, 200);
    dictgen::GlyphRenderer renderer(FontPath("sans"));
    // Each of these nine characters is a single connected shape, so blocks and characters
    // correspond one to one.
    page.AddText(renderer, U"HKMNE0234", 40, 40, 40);
    std::vector<PageRow> rows;
    CRawImage image = page.Binary(0.0, rows);
    CAutoLayout layout;
    ASSERT_EQ(layout.SegmentChars(image, Whole(image), 300), 0);
    ASSERT_EQ(layout.m_vecLines.size(), rows[0].glyphs.size());
    std::set<int> records;
    for (size_t i = 0; i < layout.m_vecLines.size(); ++i) {
        EXPECT_EQ(layout.m_vecLines[i].attr, kAttrSingle);
        EXPECT_EQ(layout.m_vecLines[i].chars.size(), 1u);
        EXPECT_EQ(layout.m_vecLines[i].conf, 0.0f);
        // The order of the records is not assumed to follow the text: the set collects the record
        // found for each glyph, and two glyphs sharing one would leave it smaller than nine.
        records.insert(layoutpages::LineOfGlyph(layout.m_vecLines, rows[0].glyphs[i]));
    }
    EXPECT_EQ(records.size(), rows[0].glyphs.size()); // each glyph in a record of its own
}

// A dotted leader between two words: the words stay lines of their own and no dot joins them.
TEST(AutoLayoutPages, DottedLeaderStaysApart)
{
    PageBuilder page(1000, 300);
    std::mt19937 rng(13);
    // Added before the two words, so that these are the last two entries of rows, where the check
    // below looks for them.
    AddParagraph(page, {"sans", 32, 14, 12, 0.0}, rng, 40, 150, 290, 2);
    dictgen::GlyphRenderer renderer(FontPath("sans"));
    page.AddText(renderer, U"HKMNE", 32, 40, 40);
    page.AddText(renderer, U"20345", 32, 600, 40);
    // The bottom edge of the digit 2, used to stand the dots on the words' baseline.
    const int baseline = page.rows.back().glyphs[0].y + page.rows.back().glyphs[0].height;
    std::vector<cv::Rect> dots;
    // Gives 33 dots with 7-pixel gaps, the last ending at x 589, just short of the second word's
    // start at 600.
    for (int x = 200; x < 590; x += 12) {
        dots.emplace_back(x, baseline - 5, 5, 5);
        // Painted straight onto the page, so the dots get no expected row and the tally covers
        // text only.
        page.grey(dots.back()).setTo(0);
    }
    std::vector<PageRow> rows;
    CRawImage image = page.Binary(0.0, rows);
    CAutoLayout layout;
    ASSERT_EQ(layout.Analyze(image, Whole(image), 300), 0);
    const layoutpages::RowTally tally = layoutpages::TallyRows(layout.m_vecLines, rows);
    EXPECT_EQ(tally.whole, tally.rows) << "split " << tally.split << " merged " << tally.merged;
    std::set<int> wordLines;
    for (size_t r = rows.size() - 2; r < rows.size(); ++r)
        wordLines.insert(layoutpages::LineOfGlyph(layout.m_vecLines, rows[r].glyphs[0]));
    for (const cv::Rect& dot : dots)
        EXPECT_EQ(wordLines.count(layoutpages::LineOfGlyph(layout.m_vecLines, dot)), 0u);
}
