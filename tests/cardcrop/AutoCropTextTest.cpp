// The auto-crop object's state between calls, its ID-card text analysis (direction, merging, acceptance, the
// citizen-number line, line averages, skew) and the card-back locator's projections.
#include "AutoCropFixtures.h"
#include "MatImage.h"
#include "cardcrop/AutoCrop.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace croptest;

struct TextAnalysis
{
    CAutoCrop crop;
    std::vector<tagRECT> rects;
    CRawImage image = Blank(1000, 700);

    void Run(const std::vector<TextLineInfo>& lines, bool horText = true)
    {
        crop.m_bHorText = horText;
        crop.m_nImgWidth = image.m_nWidth;
        crop.m_nImgHeight = image.m_nHeight;
        crop.JudgeTextLines_IDCard(image, lines, rects, crop.m_bHorText);
    }
};

TEST(AutoCropObject, FreshDefaultsAndUnknownType)
{
    CAutoCrop crop;
    EXPECT_EQ(crop.m_nMinCardWidth, 300);
    EXPECT_EQ(crop.m_nMinCardHeight, 200);
    EXPECT_TRUE(crop.m_bHorText);
    EXPECT_TRUE(crop.m_bProdJudgeDirect);
    EXPECT_FLOAT_EQ(crop.m_fProdScale, 1.0f);

    CRawImage image = Blank(64, 64);
    crop.m_vecRegion.push_back({1, 2, 3, 4});
    crop.m_vecDirect.push_back(1);
    crop.m_vecAngle.push_back(0.1f);
    EXPECT_EQ(crop.AutoCrop(image, 7), 0);
    EXPECT_TRUE(crop.m_vecRegion.empty());
    EXPECT_TRUE(crop.m_vecDirect.empty());
    EXPECT_TRUE(crop.m_vecAngle.empty());
    EXPECT_EQ(crop.m_nCardType, 7);
}

// The orderings no crop path calls: ascending by width, by height, and floats ascending; equal keys are not
// ordered against each other, so a stable sort keeps their input order.
TEST(AutoCropObject, UncalledOrderings)
{
    // Lines a..d as (width, height): (50, 30), (20, 40), (50, 10), (80, 30).
    const std::vector<TextLineInfo> lines{Line(0, 0, 1, 50, 30, 0), Line(0, 0, 1, 20, 40, 0),
                                          Line(0, 0, 1, 50, 10, 0), Line(0, 0, 1, 80, 30, 0)};
    using Order = bool (*)(const TextLineInfo&, const TextLineInfo&);
    struct Case
    {
        const char* what;
        Order order;
        const char* expected;
    } cases[] = {{"width", &CAutoCrop::sort_text_line_width, "bacd"},
                 {"height", &CAutoCrop::sort_text_line_height, "cadb"},
                 {"width, widest first", &CAutoCrop::sort_text_line_width_reverse, "dacb"}};
    for (const Case& c : cases) {
        std::vector<std::pair<TextLineInfo, char>> v;
        for (size_t i = 0; i < lines.size(); ++i)
            v.emplace_back(lines[i], static_cast<char>('a' + i));
        std::stable_sort(v.begin(), v.end(), [&](const auto& x, const auto& y) { return c.order(x.first, y.first); });
        std::string got;
        for (const auto& e : v)
            got += e.second;
        EXPECT_EQ(got, c.expected) << c.what;
        for (const TextLineInfo& l : lines)
            EXPECT_FALSE(c.order(l, l)) << c.what;
    }
    std::vector<float> values{0.25f, -1.5f, 0.0f, 0.25f, -0.0f, 3.0f};
    std::sort(values.begin(), values.end(), &CAutoCrop::sort_f_valid);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_FLOAT_EQ(values.front(), -1.5f);
    EXPECT_FLOAT_EQ(values.back(), 3.0f);
    EXPECT_FALSE(CAutoCrop::sort_f_valid(0.0f, -0.0f));
    EXPECT_FALSE(CAutoCrop::sort_f_valid(0.25f, 0.25f));
}

// An object kept between calls answers like a fresh one: the text-analysis members start from their defaults,
// the straight-border settings stay.
TEST(AutoCropObject, EachCallStartsTheTextStateAfresh)
{
    CAutoCrop crop;
    crop.m_bHorText = false;
    crop.m_nTextPos = 2;
    crop.m_nAvgLineHeight = 40;
    crop.m_nAvgLineWidth = 400;
    crop.m_vecIDRects.push_back({10, 10, 400, 40});
    crop.m_vecTextLine.push_back(Line(0, 0, 3, 10, 10, 2));
    crop.m_fAngle = 0.2f;
    crop.m_bBackFound = true;
    crop.m_nProdCardType = 5;
    crop.m_nProdCardWidth = 856;
    crop.m_bProdJudgeDirect = false;
    CRawImage image = Blank(64, 64);
    crop.AutoCrop(image, 0);

    EXPECT_TRUE(crop.m_bHorText);
    EXPECT_EQ(crop.m_nTextPos, 0);
    EXPECT_EQ(crop.m_nAvgLineHeight, 0);
    EXPECT_EQ(crop.m_nAvgLineWidth, 0);
    EXPECT_TRUE(crop.m_vecIDRects.empty());
    EXPECT_TRUE(crop.m_vecTextLine.empty());
    EXPECT_FLOAT_EQ(crop.m_fAngle, 0.0f);
    EXPECT_FALSE(crop.m_bBackFound);
    EXPECT_EQ(crop.m_nProdCardType, 5);
    EXPECT_EQ(crop.m_nProdCardWidth, 856);
    EXPECT_FALSE(crop.m_bProdJudgeDirect);

    tagRECT id{9, 9, 9, 9};
    EXPECT_FALSE(crop.GetIDRegion(id));
    EXPECT_EQ(id.left + id.top + id.right + id.bottom, 0);
    crop.m_vecIDRects.push_back({5, 6, 7, 8});
    EXPECT_TRUE(crop.GetIDRegion(id));
    EXPECT_EQ(id.right, 7);
    std::vector<tagRECT> regions{{1, 1, 1, 1}, {2, 2, 2, 2}};
    crop.GetRegion(regions);
    EXPECT_TRUE(regions.empty());
}

// The line averages are the mean of the lines one analysis took: no line gives 0, up to three give their mean
// (not their sum), and an earlier analysis does not leak into the next.
TEST(AutoCropText, LineAveragesAreMeansOfThisAnalysis)
{
    TextAnalysis t;
    t.Run({});
    EXPECT_EQ(t.crop.m_nAvgLineHeight, 0);
    EXPECT_EQ(t.crop.m_nAvgLineWidth, 0);

    // Three two-block lines of heights 20, 30, 40: nothing accepted, the direction stays, the mean is 30.
    t.Run({Line(100, 100, 2, 20, 20, 5), Line(100, 200, 2, 20, 30, 5), Line(100, 300, 2, 20, 40, 5)}, false);
    EXPECT_TRUE(t.rects.empty());
    EXPECT_TRUE(t.crop.m_vecTextLine.empty());
    EXPECT_FALSE(t.crop.m_bHorText);
    EXPECT_EQ(t.crop.m_nAvgLineHeight, 30);
    EXPECT_EQ(t.crop.m_nAvgLineWidth, 45);

    // A second analysis on the same object: the mean of its own four lines.
    t.Run({Line(100, 100, 4, 20, 10, 5), Line(100, 200, 4, 20, 10, 5), Line(100, 300, 4, 20, 10, 5),
           Line(100, 400, 4, 20, 10, 5)});
    EXPECT_EQ(t.crop.m_nAvgLineHeight, 10);
    EXPECT_EQ(t.crop.m_nAvgLineWidth, 95);

    // A single-block layout line is not taken.
    t.Run({Line(100, 100, 1, 20, 50, 0)});
    EXPECT_EQ(t.crop.m_nAvgLineHeight, 0);
}

TEST(AutoCropText, DirectionByTheLongerLines)
{
    struct Case
    {
        int horizontal;
        int vertical;
        bool expectHor;
    } cases[] = {{2, 2, true}, {3, 2, true}, {1, 3, false}};
    for (const Case& c : cases) {
        TextAnalysis t;
        std::vector<TextLineInfo> lines;
        for (int i = 0; i < c.horizontal; ++i)
            lines.push_back(Line(50, 50 + i * 60, 4, 20, 20, 4));
        for (int i = 0; i < c.vertical; ++i)
            lines.push_back(Line(500 + i * 60, 50, 4, 20, 20, 4, false));
        t.Run(lines, !c.expectHor);
        EXPECT_EQ(t.crop.m_bHorText, c.expectHor) << c.horizontal << " / " << c.vertical;
        // Only the lines shaped like the text direction are accepted.
        for (const tagRECT& r : t.rects)
            EXPECT_EQ(r.right - r.left >= r.bottom - r.top, c.expectHor);
    }
}

// Two pieces of one line closer than 10 pixels end to start are joined: the rectangle covers both and the blocks
// of both stay with it; the later piece stays listed.
TEST(AutoCropText, SplitLinePiecesAreJoined)
{
    TextAnalysis t;
    std::vector<TextLineInfo> lines{Line(100, 100, 4, 20, 20, 4), Line(200, 102, 4, 20, 20, 4),
                                    Line(100, 300, 4, 20, 20, 4), Line(100, 400, 4, 20, 20, 4)};
    // The first piece ends at 192; the second starts at 200.
    t.Run(lines);
    ASSERT_EQ(t.rects.size(), 4u);
    EXPECT_EQ(t.rects[0].left, 100);
    EXPECT_EQ(t.rects[0].right, lines[1].rect.right);
    EXPECT_EQ(t.rects[0].bottom, 122);
    EXPECT_EQ(t.crop.m_vecTextLine[0].chars.size(), 8u);
    EXPECT_EQ(t.rects[1].left, 200);

    // 12 pixels apart: kept apart.
    lines[1] = Line(204, 102, 4, 20, 20, 4);
    t.Run(lines);
    EXPECT_EQ(t.rects[0].right, 192);
}

// Lines of fewer than four blocks are kept only when their blocks look alike.
TEST(AutoCropText, ShortLinesNeedRegularBlocks)
{
    TextAnalysis t;
    TextLineInfo irregular;
    irregular.chars = {{100, 500, 130, 530}, {140, 515, 150, 530}, {160, 500, 190, 530}};
    irregular.rect = {100, 500, 190, 530};
    TextLineInfo regular = Line(100, 600, 3, 30, 30, 10);
    t.Run({Line(100, 100, 4, 20, 20, 4), Line(100, 200, 4, 20, 20, 4), irregular, regular});
    ASSERT_EQ(t.rects.size(), 3u);
    EXPECT_EQ(t.rects[2].top, 600);
}

// An 18-block number line: the line and its 18 blocks are kept, and a line wider than 1.2 times its height makes
// the text horizontal even when most longer lines stand upright.
TEST(AutoCropText, CitizenNumberLineFromBlocks)
{
    TextAnalysis t;
    std::vector<TextLineInfo> lines;
    for (int i = 0; i < 3; ++i)
        lines.push_back(Line(600 + i * 60, 50, 5, 20, 20, 4, false));
    lines.push_back(Line(40, 600, 18, 20, 30, 6));
    t.Run(lines, false);
    ASSERT_EQ(t.crop.m_vecIDRects.size(), 19u);
    EXPECT_EQ(t.crop.m_vecIDRects[0].left, 40);
    EXPECT_EQ(t.crop.m_vecIDRects[0].top, 600);
    EXPECT_TRUE(t.crop.m_bHorText);
    tagRECT id;
    EXPECT_TRUE(t.crop.GetIDRegion(id));

    // Too small blocks or too few blocks are no number line; an earlier line stays.
    TextAnalysis small;
    small.Run({Line(40, 100, 4, 20, 20, 4), Line(40, 200, 4, 20, 20, 4), Line(40, 300, 4, 20, 20, 4),
               Line(40, 600, 18, 6, 6, 2), Line(40, 650, 9, 20, 20, 4)});
    EXPECT_TRUE(small.crop.m_vecIDRects.empty());

    // Overlapping blocks do not count: 16 blocks of which two overlap leave 14 characters.
    TextAnalysis overlap;
    TextLineInfo line = Line(40, 600, 16, 20, 30, 4);
    line.chars[5].left = line.chars[4].right - 5;
    line.chars[9].left = line.chars[8].right - 5;
    overlap.Run({Line(40, 100, 4, 20, 20, 4), Line(40, 200, 4, 20, 20, 4), Line(40, 300, 4, 20, 20, 4), line});
    EXPECT_TRUE(overlap.crop.m_vecIDRects.empty());
}

// A line the layout joined into fewer blocks is counted by its components.
TEST(AutoCropText, CitizenNumberLineFromComponents)
{
    cv::Mat mask = cv::Mat::zeros(300, 900, CV_8UC1);
    for (int i = 0; i < 18; ++i)
        cv::rectangle(mask, cv::Rect(50 + i * 24, 100, 14, 28), cv::Scalar(255), cv::FILLED);
    TextAnalysis t;
    t.image = matimage::BinaryFromMat(mask);
    TextLineInfo joined;
    for (int i = 0; i < 12; ++i) {
        const int x = 50 + i * 36;
        joined.chars.push_back({x, 100, x + 30, 128});
    }
    joined.rect = {48, 98, 50 + 17 * 24 + 16, 130};
    t.Run({Line(40, 10, 4, 20, 20, 4), Line(40, 200, 4, 20, 20, 4), Line(40, 250, 4, 20, 20, 4), joined});
    ASSERT_EQ(t.crop.m_vecIDRects.size(), 13u);
    EXPECT_EQ(t.crop.m_vecIDRects[0].left, 48);
}

TEST(AutoCropText, LineAngleOfTheLongestChain)
{
    CAutoCrop crop;
    // Seven boxes rising 2 pixels per box to the right.
    std::vector<tagRECT> boxes;
    for (int i = 0; i < 7; ++i)
        boxes.push_back({100 + i * 24, 200 - 2 * i, 120 + i * 24, 220 - 2 * i});
    std::vector<tagRECT> shuffled{boxes[3], boxes[0], boxes[6], boxes[1], boxes[5], boxes[2], boxes[4]};
    float angle = 0.0f;
    EXPECT_EQ(crop.CalTextAngle(shuffled, true, angle), 7);
    EXPECT_NEAR(angle, std::atan((209.0 - 199.0) / (254.0 - 134.0)), 1e-6);
    EXPECT_GT(angle, 0.0f);

    // The same run standing upright, drifting right as it goes down.
    std::vector<tagRECT> column;
    for (int i = 0; i < 6; ++i)
        column.push_back({300 + 2 * i, 100 + i * 24, 320 + 2 * i, 120 + i * 24});
    EXPECT_EQ(crop.CalTextAngle(column, false, angle), 6);
    EXPECT_NEAR(angle, std::atan(8.0 / 96.0), 1e-6);

    // A gap wider than 1.2 heights breaks the run: the longest chain has 4 boxes and gives no angle.
    std::vector<tagRECT> broken(boxes.begin(), boxes.begin() + 4);
    broken.push_back({400, 200, 420, 220});
    broken.push_back({424, 200, 444, 220});
    angle = 1.0f;
    EXPECT_EQ(crop.CalTextAngle(broken, true, angle), 4);
    EXPECT_FLOAT_EQ(angle, 0.0f);

    std::vector<int> counts;
    std::vector<float> angles;
    EXPECT_FLOAT_EQ(crop.CalAngle(counts, angles), 0.0f);
    counts = {6, 7};
    angles = {0.1f, 0.2f};
    EXPECT_NEAR(crop.CalAngle(counts, angles), 0.15f, 1e-6);
}

TEST(AutoCropText, NeighbourTest)
{
    CAutoCrop crop;
    const tagRECT a{100, 100, 120, 120};
    struct Case
    {
        tagRECT b;
        bool valid;
    } cases[] = {
        {{124, 100, 144, 120}, true},  // next character
        {{124, 104, 144, 124}, true},  // centre 5 lower: within a quarter
        {{124, 106, 144, 126}, false}, // centre 6 lower
        {{124, 100, 144, 125}, false}, // height differs by 5
        {{143, 100, 163, 120}, true},  // gap 23 < trunc(1.2 x 20)
        {{144, 100, 164, 120}, false}, // gap 24
    };
    for (const Case& c : cases)
        EXPECT_EQ(crop.IsValidNNC(a, c.b, true), c.valid) << c.b.left << "," << c.b.top;
    const tagRECT va{100, 100, 120, 120};
    EXPECT_TRUE(crop.IsValidNNC(va, {100, 124, 120, 144}, false));
    EXPECT_FALSE(crop.IsValidNNC(va, {106, 124, 126, 144}, false));
}

// Card-back fixtures: a 1000 x 700 work image; an upright back has its two labels (4 blocks, 20 px thick) at the
// lower left, the address lines beside them.
struct BackFixture
{
    CAutoCrop crop;
    CRawImage image = Blank(1000, 700);
    BackFixture()
    {
        crop.m_nImgWidth = 1000;
        crop.m_nImgHeight = 700;
    }
};

TEST(AutoCropBack, UprightLabelPair)
{
    BackFixture f;
    // Labels at y 500..520 and 550..570: the stack is 70 px, so the card is 378 px high.
    const TextLineInfo first = Line(200, 500, 4, 20, 20, 4);
    const TextLineInfo second = Line(200, 550, 4, 20, 20, 4);
    f.crop.m_vecTextLine = {first, second};
    const tagRECT region{150, 250, 700, 600};
    tagRECT back{};
    int direct = 0;
    ASSERT_EQ(f.crop.FindCardBackRegion(f.image, region, true, back, direct), 1);
    EXPECT_EQ(direct, 1);
    const int y = 70 * 54 / 10;
    const int x = y * 85 / 54;
    EXPECT_EQ(back.left, 200 - 20 * x / 85);
    EXPECT_EQ(back.right, back.left + x);
    EXPECT_EQ(back.bottom, 570 + 5 * y / 54);

    EXPECT_EQ(back.top, back.bottom - y);

    // Labels too close together (centres only twice their height apart) are no pair.
    f.crop.m_vecTextLine = {first, Line(200, 540, 4, 20, 20, 4)};
    direct = 0;
    EXPECT_EQ(f.crop.FindCardBackRegion(f.image, region, true, back, direct), 0);
}

// Large lines above the labels decide the side; larger lines below them mean upside down.
TEST(AutoCropBack, LabelPairSideByLargeLines)
{
    for (bool above : {true, false}) {
        BackFixture f;
        const TextLineInfo first = Line(400, 300, 4, 20, 20, 4);
        const TextLineInfo second = Line(400, 350, 4, 20, 20, 4);
        const TextLineInfo large = Line(300, above ? 150 : 450, 6, 40, 45, 4);
        f.crop.m_vecTextLine = {first, second, large};
        tagRECT back{};
        int direct = 0;
        const tagRECT region{300, 100, 900, 650};
        f.crop.FindCardBackRegion(f.image, region, true, back, direct);
        EXPECT_EQ(direct == 1, above);
    }
}

// A projection that lies more than half a card away from the text region is refused: no direction, the text region
// widened by a tenth of the card, and the title is tried next.
TEST(AutoCropBack, DisagreeingPairFallsToTheTitle)
{
    BackFixture f;
    const TextLineInfo first = Line(200, 500, 4, 20, 20, 4);
    const TextLineInfo second = Line(200, 550, 4, 20, 20, 4);
    f.crop.m_vecTextLine = {first, second};
    const tagRECT region{150, 250, 990, 600};
    tagRECT back{};
    int direct = 0;
    EXPECT_EQ(f.crop.FindCardBackRegion(f.image, region, true, back, direct), 0);
    EXPECT_EQ(direct, 0);
    const int y = 378;
    const int x = y * 85 / 54;
    EXPECT_EQ(back.left, static_cast<int>(150 - 0.1 * x));
    EXPECT_EQ(back.top, static_cast<int>(250 - 0.1 * y));
    EXPECT_EQ(back.right, 999);

    // Add an evenly spaced five-block title: the title route projects the card.
    const TextLineInfo title = Line(300, 100, 5, 30, 30, 20);
    f.crop.m_vecTextLine.push_back(title);
    direct = 0;
    EXPECT_EQ(f.crop.FindCardBackRegion(f.image, region, true, back, direct), 1);
    EXPECT_EQ(direct, 3);
}

TEST(AutoCropBack, TitleProjection)
{
    struct Case
    {
        bool horText;
        bool lineBefore; // a smaller line just before the title
        int expect;
    } cases[] = {{true, false, 3}, {true, true, 1}, {false, false, 2}, {false, true, 4}};
    for (const Case& c : cases) {
        BackFixture f;
        const TextLineInfo title = c.horText ? Line(300, 200, 5, 30, 30, 20) : Line(400, 150, 5, 30, 30, 20, false);
        if (c.lineBefore) {
            f.crop.m_vecTextLine.push_back(c.horText ? Line(330, 175, 4, 16, 16, 4)
                                                     : Line(375, 180, 4, 16, 16, 4, false));
        }
        f.crop.m_vecTextLine.push_back(title);
        tagRECT back{};
        int direct = 0;
        EXPECT_EQ(f.crop.FindCardBackRegion(f.image, {0, 0, 999, 699}, c.horText, back, direct), 1);
        EXPECT_EQ(direct, c.expect) << c.horText << c.lineBefore;
        const tagRECT& t = title.rect;
        if (c.horText) {
            const int w = (t.right - t.left) * 85 / 52;
            EXPECT_EQ(back.right - back.left, w);
            EXPECT_EQ(back.bottom - back.top, w * 54 / 85);
        } else {
            const int l = (t.bottom - t.top) * 85 / 52;
            EXPECT_EQ(back.bottom - back.top, l);
            EXPECT_EQ(back.right - back.left, l * 54 / 85);
        }
    }
}

// Titles must be evenly spaced and not overshadowed by a larger line across them; lines at the image border and
// an empty line list find nothing.
TEST(AutoCropBack, RefusedTitlesAndEdges)
{
    BackFixture f;
    tagRECT back{};
    int direct = 0;
    EXPECT_EQ(f.crop.FindCardBackRegion(f.image, {1, 2, 3, 4}, true, back, direct), 0);
    EXPECT_EQ(back.left, 1);

    f.crop.m_vecTextLine = {Line(300, 200, 5, 30, 30, 40)}; // gaps wider than the block
    EXPECT_EQ(f.crop.FindCardBackRegion(f.image, {0, 0, 999, 699}, true, back, direct), 0);

    f.crop.m_vecTextLine = {Line(300, 200, 5, 30, 30, 20), Line(300, 260, 8, 40, 40, 4)};
    EXPECT_EQ(f.crop.FindCardBackRegion(f.image, {0, 0, 999, 699}, true, back, direct), 0);

    f.crop.m_vecTextLine = {Line(5, 200, 5, 30, 30, 20)}; // touches the left border
    EXPECT_EQ(f.crop.FindCardBackRegion(f.image, {0, 0, 999, 699}, true, back, direct), 0);
}

} // namespace
