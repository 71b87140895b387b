// Text-line analysis of the classifier library: the toolbox, the labeller against OpenCV's 8-connected
// components, the block classification and merges, and character boxes of rendered lines.
#include "GlyphRender.h"
#include "MatImage.h"

#include "classify/ConnComponentAnalysis.h"
#include "classify/LayoutAnalysis.h"
#include "classify/Tool.h"
#include "base/CommanfuncIDCard.h"
#include "image/BitRow.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <random>
#include <tuple>
#include <vector>

namespace {

using Box = std::tuple<int, int, int, int, int>; // left, top, right, bottom, pixels

// Runs our labeller and reduces its blocks to plain tuples, leaving out those of class 5. Right
// and bottom are exclusive.
std::vector<Box> OurComponents(CRawImage& image)
{
    std::vector<CConnBlock> blocks;
    CConnComponentAnalysis labeller;
    EXPECT_EQ(labeller.ConnComponentsAnalysisEx(image, blocks), 1);
    std::vector<Box> boxes;
    for (const CConnBlock& b : blocks)
        if (b.cls != 5)
            boxes.emplace_back(b.rect.left, b.rect.top, b.rect.right, b.rect.bottom, b.pixels);
    // The two labellers may list components in different orders, so both lists are sorted before
    // they are compared.
    std::sort(boxes.begin(), boxes.end());
    return boxes;
}

// OpenCV's 8-connected components without the isolated specks of one row and at most 2 pixels, which our
// labeller does not start.
std::vector<Box> OpenCvComponents(const cv::Mat& mask)
{
    cv::Mat labels, stats, centroids;
    const int n = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S);
    std::vector<Box> boxes;
    // Label 0 is OpenCV's background and is skipped.
    for (int i = 1; i < n; ++i) {
        const int x = stats.at<int>(i, cv::CC_STAT_LEFT), y = stats.at<int>(i, cv::CC_STAT_TOP);
        const int w = stats.at<int>(i, cv::CC_STAT_WIDTH), h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
        const int area = stats.at<int>(i, cv::CC_STAT_AREA);
        // Two pixels that touch only at a corner have a height of 2 and are kept.
        if (h == 1 && area <= 2)
            continue;
        boxes.emplace_back(x, y, x + w, y + h, area);
    }
    std::sort(boxes.begin(), boxes.end());
    return boxes;
}

// Renders a line of text and returns a mask in which ink is 255, with the glyph boxes in `boxes`.
// An empty matrix means that the font or the rendering failed.
cv::Mat RenderedMask(const std::string& font, const std::u32string& text, int size, std::vector<dictgen::Box>& boxes)
{
    dictgen::GlyphRenderer renderer(font);
    dictgen::GreyImage line;
    if (!renderer.ok() || !renderer.RenderLine(text, size, line, boxes))
        return cv::Mat();
    cv::Mat grey(line.height, line.width, CV_8UC1, line.pixels.data());
    cv::Mat mask;
    // The rendering is dark on light, so the inverted threshold turns grey levels up to 128 into
    // foreground.
    cv::threshold(grey, mask, 128, 255, cv::THRESH_BINARY_INV);
    return mask.clone();
}

// The pixel count equals the area, so the block counts as solid black.
CConnBlock Block(int left, int top, int right, int bottom)
{
    CConnBlock b;
    b.rect = {left, top, right, bottom};
    b.pixels = (right - left) * (bottom - top);
    return b;
}

} // namespace

TEST(ClassifierTool, ParsersOverlapsAndUnits)
{
    struct Hex
    {
        const wchar_t* text;
        // Only the prefix 0x with a small x is accepted. A character that is no hex digit counts
        // as 0 and does not end the number: "0x4g" is 4 * 16 + 0 = 64.
        int value;
    } const hex[] = {{L"0x1F", 31}, {L"0x1f", 31}, {L"0X1F", 0}, {L"1F", 0}, {L"0x", 0}, {L"0x4g", 64}, {L"", 0}};
    for (const Hex& h : hex)
        EXPECT_EQ(CTool::str16ToInt(h.text), h.value) << CCommanfuncIDCard::ws2s(h.text);

    std::vector<int> list;
    // The gap between two commas yields 0, while the comma at the end adds no element.
    CTool::str2IntArray(L"3,,5,", list);
    EXPECT_EQ(list, std::vector<int>({3, 0, 5}));
    list.clear();
    CTool::str2IntArray(L"12", list);
    EXPECT_EQ(list, std::vector<int>({12}));

    // 300 pixels at 300 dpi are one inch, or 25.4 mm. A resolution of 0 gives 0 instead of a
    // division by zero.
    EXPECT_FLOAT_EQ(CTool::Pixel2mm(300, 300), 25.4f);
    EXPECT_EQ(CTool::Pixel2mm(300, 0), 0.0f);
    EXPECT_EQ(CTool::mm2Pixel(25.4f, 300), 300);

    // The overlap is measured against the shorter extent: rows 0 to 10 and 5 to 30 share 5, and 5
    // / 10 = 0.5. Boxes that merely touch, as at x = 4 below, share nothing.
    EXPECT_FLOAT_EQ(CTool::VertOverlap({0, 0, 10, 10}, {0, 5, 10, 30}), 0.5f);
    EXPECT_FLOAT_EQ(CTool::HoriOverlap({0, 0, 4, 10}, {2, 0, 20, 10}), 0.5f);
    EXPECT_EQ(CTool::HoriOverlap({0, 0, 4, 10}, {4, 0, 20, 10}), 0.0f);

    // Points with the same x have no slope, so the fit reports failure.
    tagPOINT vertical[3] = {{5, 1}, {5, 7}, {5, 9}};
    double k = 0, b = 0;
    EXPECT_FALSE(CTool::CalculateLineKB(vertical, 3, k, b));
    tagPOINT sloped[3] = {{0, 1}, {2, 5}, {4, 9}};
    ASSERT_TRUE(CTool::CalculateLineKB(sloped, 3, k, b));
    EXPECT_NEAR(k, 2.0, 1e-9);
    EXPECT_NEAR(b, 1.0, 1e-9);
    // At the middle of both boxes, x = 1, the line y = 2x + 1 is at 3. That is the bottom of the
    // first box but above the top of the second, which is refused although the line enters it at x
    // = 1.5.
    EXPECT_TRUE(CTool::RectOnTextLine({0, 0, 2, 3}, k, b));
    EXPECT_FALSE(CTool::RectOnTextLine({0, 4, 2, 8}, k, b));
}

TEST(ClassifierTool, ProjectionsCountEveryColumnOfTheRectangle)
{
    CRawImage image;
    ASSERT_EQ(image.Init(24, 3, 1, 300), 1);
    bitrow::FillRun(image.Row(1), 0, 16, true);
    bitrow::SetBlack(image.Row(2), 9);
    // The projection writes one entry per row of the rectangle, so the array needs as many
    // elements as the rectangle has rows; the same goes for the columns below.
    KV_PROJINFOC rows[3];
    tagRECT rect = {0, 0, 16, 3};
    CTool::GetHoriProjection(image.Rows(), rows, &rect);
    EXPECT_EQ(std::make_tuple(rows[0].count, rows[0].first, rows[0].last), std::make_tuple(0, 0, 0));
    // In the row projection `last` is exclusive: pixels 0 to 15 give 16.
    EXPECT_EQ(std::make_tuple(rows[1].count, rows[1].first, rows[1].last), std::make_tuple(16, 0, 16));
    EXPECT_EQ(std::make_tuple(rows[2].count, rows[2].first, rows[2].last), std::make_tuple(1, 9, 10));
    KV_PROJINFOC columns[16];
    CTool::GetVertProjection(image.Rows(), columns, &rect);
    // In the column projection `last` is inclusive, unlike in the rows: column 9 is black in rows
    // 1 and 2 and gives 1 and 2.
    EXPECT_EQ(std::make_tuple(columns[9].count, columns[9].first, columns[9].last), std::make_tuple(2, 1, 2));
    EXPECT_EQ(std::make_tuple(columns[15].count, columns[15].first, columns[15].last), std::make_tuple(1, 1, 1));
}

TEST(ClassifierComponents, AgreeWithOpenCvOnRandomAndRenderedImages)
{
    std::mt19937 rng(5);
    for (int round = 0; round < 6; ++round) {
        // None of the widths from 83 to 138 is a multiple of 8, so each round also tests rows that
        // end inside a byte.
        cv::Mat mask(61 + round * 7, 83 + round * 11, CV_8UC1);
        cv::randu(mask, 0, 256);
        // The threshold rises from 0.25 to 0.75 of the grey range, so about a quarter to three
        // quarters of the pixels are foreground, from scattered specks to large joined areas.
        cv::threshold(mask, mask, 255 * (0.25 + 0.1 * round), 255, cv::THRESH_BINARY_INV);
        CRawImage image = matimage::BinaryFromMat(mask);
        EXPECT_EQ(OurComponents(image), OpenCvComponents(mask)) << "round " << round;
    }
    for (const std::string& font : {dictgen::OcrBFont(), dictgen::DejaVuFonts().front()}) {
        std::vector<dictgen::Box> boxes;
        cv::Mat mask = RenderedMask(font, U"P<UTOERIKSSON<<ANNA 0123456789 %&@", 37, boxes);
        ASSERT_FALSE(mask.empty()) << font;
        CRawImage image = matimage::BinaryFromMat(mask);
        EXPECT_EQ(OurComponents(image), OpenCvComponents(mask)) << font;
    }
}

TEST(ClassifierComponents, WhitePixelsAndBadInput)
{
    CRawImage image;
    ASSERT_EQ(image.Init(8, 8, 1, 300), 1);
    for (int y = 0; y < 8; ++y)
        bitrow::FillRun(image.Row(y), 0, 8, true);
    bitrow::SetWhite(image.Row(3), 3);
    bitrow::SetWhite(image.Row(4), 4);
    CConnComponentAnalysis labeller;
    // With false the labeller collects white pixels instead of black ones.
    labeller.SetConnBlockColor(false);
    std::vector<CConnBlock> blocks;
    ASSERT_EQ(labeller.ConnComponentsAnalysisEx(image, blocks), 1);
    // Pixels (3, 3) and (4, 4) touch only at a corner, so a single block proves 8-connectivity.
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(std::make_tuple(blocks[0].rect.left, blocks[0].rect.top, blocks[0].rect.right, blocks[0].rect.bottom),
              std::make_tuple(3, 3, 5, 5));
    EXPECT_EQ(blocks[0].pixels, 2);
    // Missing rows or a width of 0 are answered with 0.
    EXPECT_EQ(labeller.ConnComponentsAnalysis(nullptr, 8, 8, blocks), 0);
    EXPECT_EQ(labeller.ConnComponentsAnalysis(image.Rows(), 0, 8, blocks), 0);
}

TEST(ClassifierLayout, BlockClassification)
{
    struct Case
    {
        const char* what;
        tagRECT rect;
        int refWidth, refHeight, refBlank;
        // Class 1 is kept as a character, 3 is a rule, 4 is too large and 5 is noise. With the
        // reference 20 x 30, 61 x 60 = 3660 exceeds 4 * 900 = 3600, and 9 x 10 = 90 is below 0.25
        // * 400 = 100. 4 x 28 and 18 x 61 pass both area limits and fail on width or height alone.
        int cls;
    } const cases[] = {
        {"area 24 is noise", {0, 0, 4, 6}, 0, 0, 0, 5},
        {"5 x 5 survives without reference", {0, 0, 5, 5}, 0, 0, 0, 1},
        {"area above 6400 is too large", {0, 0, 81, 80}, 0, 0, 0, 4},
        {"rule 200 x 3", {0, 0, 200, 3}, 0, 0, 0, 3},
        {"too thin for its height", {0, 0, 25, 80}, 0, 0, 0, 5},
        {"above 4 x 30^2 with reference", {0, 0, 61, 60}, 20, 30, 10, 4},
        {"below 0.25 x 20^2 with reference", {0, 0, 9, 10}, 20, 30, 10, 5},
        {"reference sized", {0, 0, 18, 28}, 20, 30, 10, 1},
        {"too narrow for the reference", {0, 0, 4, 28}, 20, 30, 10, 5},
        {"too high for the reference", {0, 0, 18, 61}, 20, 30, 10, 5},
    };
    for (const Case& c : cases) {
        CLayoutAnalysis layout;
        layout.SetRefAttribute(c.refWidth, c.refHeight, c.refBlank, true);
        // The block is put in directly, so SetAttribute is tested without the labeller. Zeros in
        // the reference call above stand for no reference.
        layout.m_vecBlocks = {Block(c.rect.left, c.rect.top, c.rect.right, c.rect.bottom)};
        layout.SetAttribute();
        EXPECT_EQ(layout.m_vecBlocks[0].cls, c.cls) << c.what;
    }
}

TEST(ClassifierLayout, MergesLinesAndDrops)
{
    // Two halves of one glyph side by side, 3 pixels apart, and a second glyph further on.
    CRawImage image;
    ASSERT_EQ(image.Init(120, 60, 1, 300), 1);
    auto fill = [&](int l, int t, int r, int b) {
        for (int y = t; y < b; ++y)
            bitrow::FillRun(image.Row(y), l, r, true);
    };
    // The halves span 10 to 17 and 20 to 27, together 17 pixels wide and so within the reference
    // width of 20. The next glyph starts 33 pixels further on.
    fill(10, 10, 17, 38);
    fill(20, 10, 27, 38);
    fill(60, 10, 76, 38);
    {
        CLayoutAnalysis layout;
        layout.SetRefAttribute(20, 30, 10, true);
        ASSERT_EQ(layout.LayoutAnalysisEx(image), 1);
        ASSERT_EQ(layout.m_vecLines.size(), 1u);
        const auto& chars = layout.m_vecLines[0].chars;
        ASSERT_EQ(chars.size(), 2u);
        EXPECT_EQ(std::make_tuple(chars[0].left, chars[0].right), std::make_tuple(10, 27));
    }
    {
        // Without the reference the halves stay two characters: the line's own merge joins only pieces at most
        // 2 pixels apart.
        CLayoutAnalysis layout;
        ASSERT_EQ(layout.LayoutAnalysisEx(image), 1);
        ASSERT_EQ(layout.m_vecLines.size(), 1u);
        EXPECT_EQ(layout.m_vecLines[0].chars.size(), 3u);
    }
    {
        // A block 120 pixels high that joins no line is dropped: no line is left.
        CRawImage tall;
        ASSERT_EQ(tall.Init(200, 160, 1, 300), 1);
        for (int y = 20; y < 140; ++y)
            bitrow::FillRun(tall.Row(y), 50, 150, true);
        CLayoutAnalysis layout;
        // The block's area of 100 x 120 = 12000 lies between 0.25 * 100^2 = 2500 and 4 * 100^2 =
        // 40000, so the area limits are not what removes it.
        layout.SetRefAttribute(100, 100, 10, true);
        EXPECT_EQ(layout.LayoutAnalysisEx(tall), 0);
    }
    CLayoutAnalysis empty;
    EXPECT_EQ(empty.LayoutAnalysis(nullptr, 10, 10), 0);
}

TEST(ClassifierLayout, RenderedLinesGiveOneBoxPerGlyph)
{
    // Each of these characters is drawn in one connected piece, so one component should become one
    // box.
    const std::u32string text = U"ABCDEFGHKLMNPRSTUVWXYZ0123456789";
    for (const std::string& font : {dictgen::OcrBFont(), dictgen::DejaVuFonts().front()}) {
        for (int size : {28, 44}) {
            std::vector<dictgen::Box> glyphs;
            cv::Mat mask = RenderedMask(font, text, size, glyphs);
            ASSERT_FALSE(mask.empty()) << font;
            CRawImage image = matimage::BinaryFromMat(mask);
            // No reference is set, so the line must be split correctly by the default limits at
            // both sizes.
            CLayoutAnalysis layout;
            ASSERT_EQ(layout.LayoutAnalysisEx(image), 1) << font << " " << size;
            ASSERT_EQ(layout.m_vecLines.size(), 1u) << font << " " << size;
            const auto& chars = layout.m_vecLines[0].chars;
            // The counts must agree before the loop, which uses one index for both lists.
            ASSERT_EQ(chars.size(), glyphs.size()) << font << " " << size;
            for (size_t i = 0; i < chars.size(); ++i) {
                // One pixel of tolerance allows for soft glyph edges that the threshold moves.
                EXPECT_NEAR(chars[i].left, glyphs[i].left, 1) << font << " " << size << " " << i;
                EXPECT_NEAR(chars[i].right, glyphs[i].right, 1) << font << " " << size << " " << i;
            }
        }
    }
}
