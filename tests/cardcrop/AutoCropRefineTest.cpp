// Region refinement of the auto-crop: text region and narrowing, the number-line placement, the frame-line box, the
// edge completions and the small geometry helpers.
#include "cardcrop/AutoCrop.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

LIINE_INFO HLine(int x1, int x2, int y)
{
    LIINE_INFO l;
    l.ptStart = {x1, y};
    l.ptEnd = {x2, y};
    return l;
}

LIINE_INFO VLine(int x, int y1, int y2)
{
    LIINE_INFO l;
    l.ptStart = {x, y1};
    l.ptEnd = {x, y2};
    return l;
}

struct Crop : CAutoCrop
{
    Crop()
    {
        m_nImgWidth = 1200;
        m_nImgHeight = 900;
        m_nAvgLineHeight = 20;
        m_nAvgLineWidth = 200;
    }
};

// A number line of 18 boxes 20 x 30 starting at (x, y), 4 pixels apart.
std::vector<tagRECT> NumberLine(int x, int y, int n = 18, int bw = 20, int bh = 30)
{
    std::vector<tagRECT> v;
    for (int i = 0; i < n; ++i)
        v.push_back({x + i * (bw + 4), y, x + i * (bw + 4) + bw, y + bh});
    v.insert(v.begin(), tagRECT{v.front().left, y, v.back().right, y + bh});
    return v;
}

TEST(AutoCropGeometry, OverlapMedianAndLength)
{
    CAutoCrop crop;
    struct Case
    {
        tagRECT a, b;
        bool overlap;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 20, 20}, true},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, true}, // shared edge
        {{0, 0, 10, 10}, {11, 0, 20, 10}, false},
        {{0, 0, 10, 10}, {0, 11, 10, 20}, false},
    };
    for (Case& c : cases) {
        tagRECT out{};
        EXPECT_EQ(crop.CalOverLapRegion(c.a, c.b, out), c.overlap) << c.b.left << "," << c.b.top;
    }
    EXPECT_EQ(crop.mid(1, 2, 3), 2);
    EXPECT_EQ(crop.mid(3, 1, 2), 2);
    EXPECT_EQ(crop.mid(2, 3, 1), 2);
    EXPECT_EQ(crop.mid(5, 5, 1), 5);
    LIINE_INFO l = HLine(0, 3, 0);
    l.ptEnd.y = 3;
    EXPECT_EQ(crop.GetLineLength(l), 4); // 4.24 truncated
}

TEST(AutoCropRegion, NarrowingByTextBoxes)
{
    Crop crop;
    std::vector<tagRECT> rects{{100, 100, 300, 130}, {120, 200, 400, 230}, {700, 100, 900, 103}};
    tagRECT search{0, 0, 600, 899};
    tagRECT out{1, 2, 3, 4};
    crop.CalRegionPos(rects, search, true, out);
    EXPECT_EQ(out.left, 100);
    EXPECT_EQ(out.right, 400);
    EXPECT_EQ(out.bottom, 230);

    // Nothing centred in the search, or only boxes too thin: out stays.
    tagRECT empty{600, 0, 1199, 899};
    out = {1, 2, 3, 4};
    crop.CalRegionPos(rects, empty, true, out);
    EXPECT_EQ(out.left, 1);
    EXPECT_EQ(out.bottom, 4);

    // The search clips the box.
    tagRECT narrow{0, 0, 250, 899};
    crop.CalRegionPos(rects, narrow, true, out);
    EXPECT_EQ(out.right, 250);
}

TEST(AutoCropRegion, TextRegionAndPosition)
{
    Crop crop;
    // Three lines in the upper part of a tall text region: text lies at the start.
    std::vector<tagRECT> rects{{100, 100, 500, 130}, {100, 150, 500, 180}, {100, 200, 500, 230}, {100, 800, 500, 830}};
    tagRECT region{0, 0, 1199, 899};
    crop.CalTextLineRegion(rects, region, true, true);
    EXPECT_EQ(region.left, 100);
    EXPECT_EQ(region.top, 100);
    EXPECT_EQ(region.bottom, 830);
    EXPECT_EQ(crop.m_nTextPos, 0);

    // A strict pass drops a short line sharing no rows or columns with another.
    std::vector<tagRECT> lone{{100, 100, 250, 130}, {600, 400, 750, 430}};
    tagRECT r2{0, 0, 1199, 899};
    crop.CalTextLineRegion(lone, r2, true, true);
    EXPECT_EQ(r2.right, 1199);
    crop.CalTextLineRegion(lone, r2, true, false);
    EXPECT_EQ(r2.right, 750);
}

// Upright text: a lone column (sharing no rows or columns with another) is taken under the strict rule only when it
// is taller than 1.5 times the average line width; the average height does not enter.
TEST(AutoCropRegion, UprightTextAgainstTheWidthAverage)
{
    struct Case
    {
        const char* what;
        tagRECT column;
        bool strict;
        bool taken;
    } cases[] = {
        {"taller than 1.5 x 200", {100, 100, 130, 401}, true, true},
        {"exactly 1.5 x 200", {100, 100, 130, 400}, true, false},
        {"far above 1.5 x the height average", {100, 100, 130, 350}, true, false},
        {"not strict", {100, 100, 130, 350}, false, true},
        {"7 pixels wide", {100, 100, 107, 500}, true, false},
    };
    for (const Case& c : cases) {
        Crop crop;
        std::vector<tagRECT> rects{c.column};
        tagRECT region{0, 0, 1199, 899};
        crop.CalTextLineRegion(rects, region, false, c.strict);
        const tagRECT want = c.taken ? c.column : tagRECT{0, 0, 1199, 899};
        EXPECT_EQ(region.left, want.left) << c.what;
        EXPECT_EQ(region.top, want.top) << c.what;
        EXPECT_EQ(region.right, want.right) << c.what;
        EXPECT_EQ(region.bottom, want.bottom) << c.what;
    }
}

// The number line places the card: lower part of the box upright, upper part upside down; the size comes from
// the characters, with an outlier replaced by the average.
TEST(AutoCropFront, CitizenNumberPlacement)
{
    struct Case
    {
        int lineY;
        int direct;
    } cases[] = {{600, 1}, {250, 3}};
    for (const Case& c : cases) {
        Crop crop;
        crop.m_vecIDRects = NumberLine(400, c.lineY);
        std::vector<tagRECT> rects;
        std::vector<LIINE_INFO> h, v;
        tagRECT region{200, 200, 1000, 700};
        EXPECT_TRUE(crop.AccurateCrop(crop.m_imgWork, rects, region, h, v, true, true, 0, 0));
        ASSERT_EQ(crop.m_vecRegion.size(), 1u);
        EXPECT_EQ(crop.m_vecDirect[0], c.direct);
        const int s = (30 + 30) * 540 / 57;
        const int l = s * 85 / 55;
        const tagRECT& box = crop.m_vecRegion[0];
        if (c.direct == 1) {
            EXPECT_EQ(box.top, c.lineY - 45 * s / 55);
            EXPECT_EQ(box.left, 400 - 30 * l / 85);
        } else {
            EXPECT_EQ(box.top, c.lineY - 6 * s / 55);
            EXPECT_EQ(box.left, 400 - 10 * l / 85);
        }
        EXPECT_EQ(box.bottom - box.top, s);
        EXPECT_EQ(box.right - box.left, l);
    }

    Crop crop;
    crop.m_vecIDRects = NumberLine(300, 600);
    crop.m_vecIDRects[3].bottom += 40; // one box 70 high
    tagRECT box{200, 200, 1000, 700};
    int direct = 0;
    float angle = 1.0f;
    crop.ResizeRegionByID(true, box, direct, angle);
    int maxH, maxW, avgW, avgH;
    crop.CalIDRegionElem(maxH, maxW, avgW, avgH);
    EXPECT_EQ(maxH, 70);
    EXPECT_EQ(box.bottom - box.top, (avgH + avgH) * 540 / 57);
    EXPECT_FLOAT_EQ(angle, 0.0f); // the tall box is left out of the slope
}

TEST(AutoCropFront, NumberLineSlope)
{
    Crop crop;
    std::vector<tagRECT> line = NumberLine(300, 600);
    for (size_t i = 1; i < line.size(); ++i) {
        line[i].top -= static_cast<int>(i);
        line[i].bottom -= static_cast<int>(i);
    }
    crop.m_vecIDRects = line;
    float angle = 0.0f;
    crop.CalIDAngle(true, 20, 30, angle);
    EXPECT_NEAR(angle, 1.0 / 24, 1e-6); // rises one pixel per 24 to the right
}

// Placed cards snap to long frame lines near their edges.
TEST(AutoCropFront, SnapToFrameLines)
{
    Crop crop;
    crop.m_vecIDRects = NumberLine(300, 600);
    tagRECT box{200, 200, 800, 700};
    std::vector<tagRECT> unusedRects;
    std::vector<LIINE_INFO> h{HLine(210, 790, 190), HLine(400, 450, 205), HLine(210, 790, 710)};
    std::vector<LIINE_INFO> v{VLine(195, 210, 690), VLine(805, 210, 690)};
    crop.ResizeRegionByLine(h, v, box);
    EXPECT_EQ(box.top, 190);
    EXPECT_EQ(box.bottom, 710);
    EXPECT_EQ(box.left, 195);
    EXPECT_EQ(box.right, 805);
}

TEST(AutoCropFront, FrameBoxTooSmallAppendsNothing)
{
    Crop crop;
    std::vector<tagRECT> rects;
    std::vector<LIINE_INFO> h, v;
    tagRECT region{100, 100, 190, 300}; // 90 wide: below 300 / 3
    EXPECT_FALSE(crop.AccurateCrop(crop.m_imgWork, rects, region, h, v, true, true, 0, 0));
    EXPECT_TRUE(crop.m_vecRegion.empty());
    EXPECT_TRUE(crop.m_vecDirect.empty());
}

// Four frame lines bound the front; the box widens to their ends.
TEST(AutoCropFront, FourFrameLines)
{
    Crop crop;
    std::vector<tagRECT> rects;
    tagRECT region{300, 300, 800, 620};
    std::vector<LIINE_INFO> h{HLine(280, 830, 290), HLine(280, 830, 630)};
    std::vector<LIINE_INFO> v{VLine(285, 295, 625), VLine(812, 295, 625)};
    crop.m_fAngle = 0.05f;
    EXPECT_FALSE(crop.AccurateCrop(crop.m_imgWork, rects, region, h, v, true, true, 0, 0));
    ASSERT_EQ(crop.m_vecRegion.size(), 1u);
    const tagRECT& b = crop.m_vecRegion[0];
    EXPECT_EQ(b.top, 290);
    EXPECT_EQ(b.bottom, 630);
    EXPECT_EQ(b.left, 285);
    EXPECT_EQ(b.right, 812);
    EXPECT_EQ(crop.m_vecDirect[0], 0);
    EXPECT_FLOAT_EQ(crop.m_vecAngle[0], 0.05f);
}

TEST(AutoCropBackCard, NarrowBandsAndDirection)
{
    Crop crop;
    tagRECT back{300, 300, 820, 630};
    std::vector<LIINE_INFO> h{HLine(300, 820, 295), HLine(300, 820, 400), HLine(300, 820, 632)};
    std::vector<LIINE_INFO> v{VLine(305, 300, 630), VLine(500, 300, 630)};
    EXPECT_EQ(crop.AccurateCropBackCard(crop.m_imgWork, back, h, v, 3, 0, 0), 0);
    ASSERT_EQ(crop.m_vecRegion.size(), 1u);
    EXPECT_EQ(crop.m_vecDirect[0], 3);
    EXPECT_EQ(crop.m_vecRegion[0].top, 295);
    EXPECT_EQ(crop.m_vecRegion[0].bottom, 632);
    EXPECT_EQ(crop.m_vecRegion[0].left, 305);
    EXPECT_EQ(crop.m_vecRegion[0].right, 820); // no right line in its band: unchanged
}

// Each row of the left-edge completion: which other lines were found and where the left edge goes.
TEST(AutoCropResize, LeftEdgeRows)
{
    const tagRECT text{400, 300, 800, 560};
    struct Case
    {
        bool right, top, bottom;
        tagRECT box; // the frame box, left still on the text region
        int left;
    } cases[] = {
        {false, false, false, {400, 300, 800, 560}, 400 - 400 / 16}, // unchanged, then the no-line margin
        {false, false, true, {400, 300, 800, 580}, 380},
        {false, true, false, {400, 270, 800, 560}, 370},
        {true, false, false, {400, 300, 850, 560}, 350},
        {true, false, true, {400, 300, 850, 580}, 850 - static_cast<int>((280 + 20) * 1.5)},
        {true, true, false, {400, 270, 850, 560}, 850 - static_cast<int>((290 + 30) * 1.5)},
        {true, true, true, {400, 270, 850, 580}, 850 - static_cast<int>(310 * 1.5)},
    };
    for (const Case& c : cases) {
        Crop crop;
        crop.m_nCardType = 1;
        tagRECT region = text;
        tagRECT box = c.box;
        crop.ResizeRegion(false, c.top, c.right, c.bottom, true, true, 1.5, region, box);
        EXPECT_EQ(box.left, c.left) << c.right << c.top << c.bottom;
    }

    // Top and bottom lines only: widening towards height x ratio moves the left edge by half the shortfall, then
    // the right edge by half of what is left against the moved left edge.
    Crop crop;
    tagRECT region = text;
    tagRECT box{400, 290, 800, 570};
    crop.m_nCardType = 1;
    crop.ResizeRegion(false, true, false, true, true, true, 2.0, region, box);
    EXPECT_EQ(box.left, 320);
    EXPECT_EQ(box.right, 840);
}

// Rows of the other edges, each with the edge on the text region and no line of its own.
TEST(AutoCropResize, OtherEdgeRows)
{
    const tagRECT text{400, 300, 800, 560};
    struct Case
    {
        bool left, top, right, bottom;
        tagRECT box;
        tagRECT expect;
    } cases[] = {
        // a right line only: left, top and bottom each move out by the right edge's distance
        {false, false, true, false, {400, 300, 850, 560}, {350, 250, 850, 610}},
        // right edge from a left line with the top and bottom: left + h x ratio
        {true, true, false, true, {380, 280, 800, 580}, {380, 280, 380 + 450, 580}},
        // bottom edge with a top line and both sides: top + w / ratio
        {true, true, true, false, {380, 280, 830, 560}, {380, 280, 830, 580}},
        // bottom edge, a left line only: moved by the left's distance
        {true, false, false, false, {380, 300, 800, 560}, {380, 280, 820, 580}},
    };
    for (const Case& c : cases) {
        Crop crop;
        crop.m_nCardType = 1;
        tagRECT region = text;
        tagRECT box = c.box;
        crop.ResizeRegion(c.left, c.top, c.right, c.bottom, true, true, 1.5, region, box);
        EXPECT_EQ(box.left, c.expect.left) << c.left << c.top << c.right << c.bottom;
        EXPECT_EQ(box.top, c.expect.top) << c.left << c.top << c.right << c.bottom;
        EXPECT_EQ(box.right, c.expect.right) << c.left << c.top << c.right << c.bottom;
        EXPECT_EQ(box.bottom, c.expect.bottom) << c.left << c.top << c.right << c.bottom;
    }
}

// Without any frame line an ID card's box grows by an eighth, becomes the whole image for a single card whose
// text covers more than two fifths of it, or half the image for a pair.
TEST(AutoCropResize, NoLineAtAll)
{
    struct Case
    {
        tagRECT text;
        bool single;
        bool horText;
        tagRECT expect;
    } cases[] = {
        {{400, 300, 800, 560}, true, true, {350, 268, 850, 592}},
        {{50, 50, 1150, 850}, true, true, {1, 1, 1199, 899}},
        {{50, 50, 1150, 400}, false, true, {1, 1, 1199, 450}},
        {{50, 100, 1150, 880}, false, true, {1, 450, 1199, 899}},
        {{700, 50, 1150, 850}, false, false, {600, 1, 1199, 899}},
    };
    for (const Case& c : cases) {
        Crop crop;
        tagRECT region = c.text;
        tagRECT box = c.text;
        crop.ResizeRegion(false, false, false, false, c.single, c.horText, 17.0 / 11, region, box);
        EXPECT_EQ(box.left, c.expect.left) << c.text.left << "," << c.text.top;
        EXPECT_EQ(box.top, c.expect.top) << c.text.left << "," << c.text.top;
        EXPECT_EQ(box.right, c.expect.right) << c.text.left << "," << c.text.top;
        EXPECT_EQ(box.bottom, c.expect.bottom) << c.text.left << "," << c.text.top;
    }
}

TEST(AutoCropResize, CandidateLines)
{
    Crop crop;
    tagRECT region{400, 300, 800, 560};
    // Already within the tolerance: unchanged.
    tagRECT box{400, 300, 860, 600};
    std::vector<LIINE_INFO> h{HLine(400, 860, 200)}, v{VLine(300, 300, 600)};
    crop.ResizeRegionByCandidateLine(h, v, true, 17.0 / 11, region, box, false);
    EXPECT_EQ(box.top, 300);
    EXPECT_EQ(box.left, 400);

    // Too tall a box: the lower candidate brings it to the ratio.
    box = {400, 300, 860, 700};
    h = {HLine(400, 860, 600), HLine(400, 860, 690)};
    v.clear();
    crop.ResizeRegionByCandidateLine(h, v, true, 17.0 / 11, region, box, false);
    EXPECT_EQ(box.bottom, 600);

    // Clamped to the region and still off: the region reaching 40 pixels beyond above and below extends the box
    // towards the better side, the bottom on ties.
    tagRECT tall{400, 100, 800, 800};
    box = {400, 300, 1000, 400};
    h.clear();
    crop.ResizeRegionByCandidateLine(h, v, true, 17.0 / 11, tall, box, true);
    EXPECT_EQ(box.top, 300);
    EXPECT_EQ(box.bottom, 805);
}

// The health card placed from its number line: the short side from the characters' largest plus average thickness
// (an outlier is not replaced here), the long side 85/55 of it, the offsets by the side of the box the line lies on.
TEST(AutoCropResize, HealthCardPlacementRows)
{
    const std::vector<tagRECT> level = NumberLine(400, 200, 18, 10, 15); // N (400, 200, 648, 215): S 300, L 463
    std::vector<tagRECT> outlier = level;
    outlier[5].bottom = 225; // largest height 25, average 15: S 400, L 618
    std::vector<tagRECT> upright;
    for (int i = 0; i < 18; ++i)
        upright.push_back({800, 300 + i * 14, 815, 310 + i * 14});
    upright.insert(upright.begin(), tagRECT{800, 300, 815, 548}); // widths 15: S 300, L 463
    struct Case
    {
        const char* what;
        const std::vector<tagRECT>* line;
        bool horText;
        tagRECT box;
        tagRECT want;
    } cases[] = {
        {"level, line above the box's centre", &level, true, {300, 100, 900, 700}, {232, 113, 695, 413}},
        {"level, line below the box's centre", &level, true, {300, 100, 900, 300}, {237, 4, 700, 304}},
        {"level, one tall character", &outlier, true, {300, 100, 900, 700}, {175, 84, 793, 484}},
        {"upright, box left of the line", &upright, false, {300, 100, 700, 700}, {602, 104, 902, 567}},
        {"upright, box right of the line", &upright, false, {700, 100, 1100, 700}, {713, 137, 1013, 600}},
    };
    for (const Case& c : cases) {
        Crop crop;
        crop.m_vecIDRects = *c.line;
        tagRECT box = c.box;
        crop.ResizeRegionByHealthID(c.horText, box);
        EXPECT_EQ(box.left, c.want.left) << c.what;
        EXPECT_EQ(box.top, c.want.top) << c.what;
        EXPECT_EQ(box.right, c.want.right) << c.what;
        EXPECT_EQ(box.bottom, c.want.bottom) << c.what;
        EXPECT_TRUE(crop.m_vecRegion.empty() && crop.m_vecDirect.empty()) << c.what;
    }
    Crop none;
    tagRECT box{300, 100, 900, 700};
    none.ResizeRegionByHealthID(true, box);
    EXPECT_EQ(box.left, 300);
    EXPECT_EQ(box.bottom, 700);
}

TEST(AutoCropResize, RatioAdjustment)
{
    Crop crop;
    // The text region 10 pixels beyond both sides gives the ratio.
    tagRECT region{390, 300, 890, 600};
    tagRECT box{450, 300, 800, 600};
    crop.ResizeRegionByRatio(false, true, false, true, true, 5.0 / 3, region, box);
    EXPECT_EQ(box.left, 380);
    EXPECT_EQ(box.right, 900);

    // Nothing to grow to: the width is completed from the right line.
    tagRECT inside{450, 300, 800, 600};
    box = {450, 300, 800, 600};
    crop.ResizeRegionByRatio(false, true, true, true, true, 5.0 / 3, inside, box);
    EXPECT_EQ(box.right, 800);
    EXPECT_EQ(box.left, 800 - 500);
}

} // namespace
