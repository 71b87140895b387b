// Boundary lines of identity cards: angle rewrites, steep-line and rotation-border filters, the ID line and the
// bottom-line test, and the choice of one line per side with its rectified or upright cut.
#include "multidoc/CloudGeneral.h"

#include "MultiDocFakes.h"
#include "MultiDocFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using mdtest::Line;

std::vector<int> Angles(const std::vector<LIINE_INFO>& lines)
{
    std::vector<int> a;
    for (const LIINE_INFO& l : lines) {
        a.push_back(l.nAngle);
    }
    return a;
}

std::vector<LIINE_INFO> WithAngles(const std::vector<int>& angles)
{
    std::vector<LIINE_INFO> v;
    for (int a : angles) {
        v.push_back(Line(0, 0, 10, 0, a));
    }
    return v;
}

TEST(IDCardLines, AngleRewrites)
{
    std::vector<LIINE_INFO> h = WithAngles({134, 135, 180, 225, 226, 314, 315, 359, 10});
    CCloudGeneral::reCheck4LAngle(h, true);
    EXPECT_EQ(Angles(h), (std::vector<int>{134, -45, 0, 45, 226, 314, -45, -1, 10}));
    std::vector<LIINE_INFO> v = WithAngles({44, 45, 90, 135, 136, 224, 225, 270, 315, 316});
    CCloudGeneral::reCheck4LAngle(v, false);
    EXPECT_EQ(Angles(v), (std::vector<int>{44, -45, 0, 45, 136, 224, -45, 0, 45, 316}));
}

TEST(IDCardLines, SteepLinesLeaveTheirSides)
{
    std::vector<LIINE_INFO> left = WithAngles({90, 76, 75, 104, 105, 256, 284, 285});
    std::vector<LIINE_INFO> right = left;
    std::vector<LIINE_INFO> top = WithAngles({0, 9, 10, 171, 189, 190, 350, 351});
    std::vector<LIINE_INFO> bottom = top;
    CCloudGeneral::FiltBigAngleLine(left, right, top, bottom);
    EXPECT_EQ(Angles(left), (std::vector<int>{90, 76, 104, 256, 284}));
    EXPECT_EQ(Angles(right), Angles(left));
    EXPECT_EQ(Angles(top), (std::vector<int>{0, 9, 171, 189, 351}));
    EXPECT_EQ(Angles(bottom), Angles(top));
}

// 200 x 100 grey, white in the top 20 rows and the left 20 columns (a rotation border), grey elsewhere.
CRawImage Bordered()
{
    CRawImage image;
    image.Init(200, 100, 8, 300);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            image.Row(y)[x] = (y < 20 || x < 20) ? 255 : 100;
        }
    }
    return image;
}

TEST(IDCardLines, RotationBorderTest)
{
    const CRawImage image = Bordered();
    struct Case
    {
        const char* what;
        LIINE_INFO line;
        int side;
        bool white;
    };
    const Case cases[] = {
        {"white above", Line(30, 24, 180, 25), 0, true},
        {"grey below", Line(30, 24, 180, 25), 1, false},
        {"every sample above the image", Line(30, 2, 180, 3), 0, true},
        {"white left", Line(24, 30, 25, 90), 2, true},
        {"grey right", Line(24, 30, 25, 90), 3, false},
        {"upright line has no side slope", Line(24, 30, 24, 90), 2, false},
        {"upright line gives no top sample", Line(24, 30, 24, 90), 0, true},
        {"level line gives no side sample", Line(30, 50, 180, 50), 2, true},
        {"no such side", Line(30, 24, 180, 25), 4, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CCloudGeneral::ProdCheckLine(image, c.line, c.side), c.white) << c.what;
    }

    CCloudGeneral cg;
    CRawImage copy = image;
    std::vector<LIINE_INFO> top{Line(30, 8, 180, 9), Line(30, 60, 180, 60), Line(30, 24, 180, 25)};
    std::vector<LIINE_INFO> left{Line(12, 30, 13, 90), Line(60, 30, 61, 90)};
    std::vector<LIINE_INFO> right, bottom{Line(30, 88, 180, 91)};
    cg.FiltRoteLine(copy, left, right, top, bottom);
    // Only candidates near the image's edge that border on white go: the line at y 24 lies outside the top tenth.
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].ptStart.y, 60);
    EXPECT_EQ(top[1].ptStart.y, 24);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].ptStart.x, 60);
    EXPECT_EQ(bottom.size(), 1u); // grey below it
}

// 200 x 100 grey, white in the top 20 rows, the right 20 columns, the bottom 5 rows of the right half and the left
// 10 columns of the lower half.
CRawImage FramedOnThreeSides()
{
    CRawImage image;
    image.Init(200, 100, 8, 300);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            const bool white = y < 20 || x >= 180 || (y >= 95 && x >= 100) || (x < 10 && y >= 50);
            image.Row(y)[x] = white ? 255 : 100;
        }
    }
    return image;
}

// The two-list variant: a horizontal candidate faces the top and the bottom test, a vertical one the left and the
// right test, each only within the outer tenth of the image; nothing is dropped while either list is empty.
TEST(IDCardLines, RotationBorderTestOfTwoLists)
{
    CCloudGeneral cg;
    CRawImage image = FramedOnThreeSides();
    const std::vector<LIINE_INFO> horizontal{
        Line(30, 8, 170, 9),    // top tenth, white above: dropped
        Line(30, 50, 170, 50),  // middle
        Line(30, 22, 170, 22),  // white above, but below the top tenth
        Line(110, 91, 170, 91), // bottom tenth, white below: dropped
        Line(30, 92, 90, 92),   // bottom tenth, grey below
    };
    const std::vector<LIINE_INFO> vertical{
        Line(14, 20, 15, 45),   // left tenth, grey left of it
        Line(185, 30, 186, 80), // right tenth, white right of it: dropped
        Line(100, 30, 101, 80), // middle
        Line(14, 55, 15, 95),   // left tenth, white left of it: dropped
    };
    std::vector<LIINE_INFO> h = horizontal, v = vertical;
    cg.FiltRoteLineTY(image, h, v);
    auto starts = [](const std::vector<LIINE_INFO>& lines) {
        std::vector<std::pair<int, int>> s;
        for (const LIINE_INFO& l : lines) {
            s.emplace_back(l.ptStart.x, l.ptStart.y);
        }
        return s;
    };
    using Starts = std::vector<std::pair<int, int>>;
    EXPECT_EQ(starts(h), (Starts{{30, 50}, {30, 22}, {30, 92}}));
    EXPECT_EQ(starts(v), (Starts{{14, 20}, {100, 30}}));

    std::vector<LIINE_INFO> none;
    h = horizontal;
    cg.FiltRoteLineTY(image, h, none);
    EXPECT_EQ(starts(h), starts(horizontal));
    v = vertical;
    cg.FiltRoteLineTY(image, none, v);
    EXPECT_EQ(starts(v), starts(vertical));
}

// A cropper whose key rectangles are the ID-number line (10, 100)-(200, 120) and three characters out of order.
void SetKeys(CCloudGeneral& cg, int lastBottom)
{
    cg.m_vecKeyRects = {tagRECT{10, 100, 200, 120}, tagRECT{100, 102, 110, 120}, tagRECT{20, 101, 30, 120},
                        tagRECT{180, 100, 195, lastBottom}};
}

TEST(IDCardLines, IDLineAlongTheCharactersBottom)
{
    struct Case
    {
        int lastBottom;
        int angle;
    };
    // Level, falling to the right (image y grows downwards) and rising to the right.
    const Case cases[] = {{120, 0}, {130, -3}, {110, 3}};
    for (const Case& c : cases) {
        CCloudGeneral cg;
        mdtest::SetWork(cg, 190, 300);
        SetKeys(cg, c.lastBottom);
        tagRECT rect{};
        LIINE_INFO line;
        ASSERT_TRUE(cg.GetIDRectAndLine(rect, line));
        // The line's own rectangle stays first; only the characters are put in left order.
        EXPECT_EQ(cg.m_vecKeyRects[0].left, 10);
        EXPECT_EQ(cg.m_vecKeyRects[0].right, 200);
        EXPECT_EQ(cg.m_vecKeyRects[1].left, 20);
        EXPECT_EQ(cg.m_vecKeyRects[3].left, 180);
        EXPECT_EQ(rect.left, 10);
        EXPECT_EQ(rect.right, 200);
        EXPECT_EQ(rect.bottom, std::max(120, c.lastBottom));
        EXPECT_EQ(line.ptStart.x, 20);
        EXPECT_EQ(line.ptStart.y, 120);
        EXPECT_EQ(line.ptEnd.x, 189); // held inside the work image
        EXPECT_EQ(line.ptEnd.y, c.lastBottom);
        EXPECT_EQ(line.nAngle, c.angle) << c.lastBottom;
    }
    CCloudGeneral none;
    tagRECT rect{};
    LIINE_INFO line;
    EXPECT_FALSE(none.GetIDRectAndLine(rect, line));
}

TEST(IDCardLines, BottomCandidateMustNotCrossTheIDLine)
{
    CCloudGeneral cg;
    mdtest::SetWork(cg, 400, 300);
    const LIINE_INFO id = Line(20, 120, 200, 120);
    struct Case
    {
        const char* what;
        LIINE_INFO reference;
        LIINE_INFO candidate;
        bool valid;
    };
    const Case cases[] = {
        {"parallel below", id, Line(0, 150, 300, 150), true},
        {"crossing inside", id, Line(0, 100, 300, 140), false},
        {"crossing beyond its end", id, Line(0, 160, 300, 130), true},
        {"reference too short", Line(20, 120, 29, 125), Line(0, 150, 300, 150), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cg.CheckBotLineValid(c.reference, c.candidate), c.valid) << c.what;
    }
}

// A cropper over a 400 x 300 grey work image (source scaled by 1 / scale) with a bright card at (100, 80)-(300, 206)
// of the work image.
struct CardScene
{
    explicit CardScene(float scale = 1.0f)
    {
        mdtest::SetWork(cg, 400, 300);
        cg.m_fScale = scale;
        const int sw = static_cast<int>(400 / scale);
        const int sh = static_cast<int>(300 / scale);
        cg.m_imgSource.Init(sw, sh, 8, 300);
        for (int y = 0; y < sh; ++y) {
            for (int x = 0; x < sw; ++x) {
                const bool card = x >= 100 / scale && x < 300 / scale && y >= 80 / scale && y < 206 / scale;
                cg.m_imgSource.Row(y)[x] = card ? 240 : 40;
            }
        }
        cg.m_nDstWidth = 86;
        cg.m_nDstHeight = 54;
    }
    // Left, right, top and bottom candidates along the card's edges (LSD directions: down 270, right 0).
    std::vector<LIINE_INFO> left{Line(100, 70, 100, 216, 270)};
    std::vector<LIINE_INFO> right{Line(300, 70, 300, 216, 270)};
    std::vector<LIINE_INFO> top{Line(90, 80, 310, 80, 0)};
    std::vector<LIINE_INFO> bottom{Line(90, 206, 310, 206, 0)};
    CCloudGeneral cg;
};

TEST(IDCardLines, FourSidesRectifyTheCardFromTheSource)
{
    for (float scale : {1.0f, 0.5f}) {
        CardScene s(scale);
        std::vector<CRawImage> out;
        ASSERT_TRUE(s.cg.SelectLineIDCard(tagRECT{100, 80, 300, 206}, s.left, s.right, s.top, s.bottom, out, false));
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].m_nWidth, 86);
        EXPECT_EQ(out[0].m_nHeight, 54);
        long long sum = 0;
        for (int y = 0; y < 54; ++y) {
            for (int x = 0; x < 86; ++x) {
                sum += out[0].Row(y)[x];
            }
        }
        EXPECT_GT(sum / (86 * 54), 225) << scale; // all card, hardly any background
    }
}

TEST(IDCardLines, MissingSidesGiveAnUprightCut)
{
    struct Case
    {
        const char* what;
        float scale;
        bool dropLeft, dropTop;
        int w, h;
    };
    // The card rectangle's left edge is 110, its top 85: a missing side falls back on them.
    const Case cases[] = {
        {"no left line", 1.0f, true, false, 190, 126},
        {"no top line", 1.0f, false, true, 200, 121},
        {"no left line at half scale", 0.5f, true, false, 380, 252},
    };
    for (const Case& c : cases) {
        CardScene s(c.scale);
        if (c.dropLeft) {
            s.left.clear();
        }
        if (c.dropTop) {
            s.top.clear();
        }
        std::vector<CRawImage> out;
        ASSERT_TRUE(s.cg.SelectLineIDCard(tagRECT{110, 85, 300, 206}, s.left, s.right, s.top, s.bottom, out, false))
            << c.what;
        ASSERT_EQ(out.size(), 1u) << c.what;
        EXPECT_EQ(out[0].m_nWidth, c.w) << c.what;
        EXPECT_EQ(out[0].m_nHeight, c.h) << c.what;
    }
}

TEST(IDCardLines, IDLineKeepsTheBottomNearTheNumber)
{
    // Without the ID line the long low line wins on length; with it, the line more than three character heights
    // below the number is not eligible. The cut (no left line) shows which bottom was taken.
    for (bool idSide : {false, true}) {
        CardScene s;
        s.left.clear();
        s.bottom.push_back(Line(0, 260, 399, 260, 0));
        s.cg.m_vecKeyRects = {tagRECT{120, 180, 280, 196}, tagRECT{120, 180, 130, 196}, tagRECT{270, 180, 280, 196}};
        s.cg.m_fCharHeight = 16.0f;
        std::vector<CRawImage> out;
        ASSERT_TRUE(s.cg.SelectLineIDCard(tagRECT{100, 80, 300, 206}, s.left, s.right, s.top, s.bottom, out, idSide));
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].m_nHeight, idSide ? 126 : 180) << idSide;
    }
}

// A line source that finds nothing.
class NoLines : public ICGLineSource
{
public:
    int qzlsdFrameLineForCG(unsigned char**, int, int, double, std::vector<LIINE_INFO>& h,
                            std::vector<LIINE_INFO>& v) override
    {
        h.clear();
        v.clear();
        ++calls;
        return 0;
    }
    int qzDetectLinesBaseED4ID(CRawImage&, double, int, int, std::vector<LIINE_INFO>& h,
                               std::vector<LIINE_INFO>& v) override
    {
        h.clear();
        v.clear();
        return 1;
    }
    int calls = 0;
};

TEST(IDCardLines, EveryCutComesFromTheSource)
{
    // Two card rectangles and no ID-number line: two upright cuts of the colour source, and no grey work-scale cut
    // ahead of them.
    CCloudGeneral cg;
    NoLines lines;
    cg.m_pLineSource = &lines;
    mdtest::SetWork(cg, 400, 300);
    cg.m_imgSource.Init(800, 600, 24, 300);
    CRawImage grey;
    grey.Init(400, 300, 8, 300);
    std::vector<tagRECT> rects{{10, 10, 190, 120}, {210, 10, 390, 120}};
    std::vector<CRawImage> out;
    cg.m_fScale = 0.5f;
    EXPECT_EQ(cg.GetDstImgIDCard(out, grey, rects, 0), 0);
    ASSERT_EQ(out.size(), 2u);
    for (const CRawImage& image : out) {
        EXPECT_EQ(image.m_nBitCount, 24);
        EXPECT_EQ(image.m_nWidth, 360);
        EXPECT_EQ(image.m_nHeight, 220);
    }
    EXPECT_EQ(lines.calls, 8); // four bands per card
    CRawImage empty;
    EXPECT_EQ(cg.GetDstImgIDCard(out, empty, rects, 0), -1);
    EXPECT_TRUE(out.empty());
}

TEST(IDCardLines, ACardFillingThePhotoIsTheWholeSource)
{
    struct Case
    {
        const char* what;
        std::vector<tagRECT> rects;
        int result;
        int height;   // of the first output, 0 for none
        int searches; // band searches run
    };
    // Work image 400 x 300 at scale 0.5 of an 800 x 600 source.
    const Case cases[] = {
        {"no card", {}, -5, 0, 0},
        {"95 % of the photo", {{0, 0, 400, 285}}, 0, 600, 0},
        {"94 % goes to the line search", {{0, 0, 400, 282}}, 0, 564, 4},
        {"two rectangles are never the whole photo", {{0, 0, 400, 300}, {0, 0, 10, 10}}, 0, 600, 8},
    };
    for (const Case& c : cases) {
        CCloudGeneral cg;
        NoLines lines;
        cg.m_pLineSource = &lines;
        mdtest::SetWork(cg, 400, 300);
        cg.m_fScale = 0.5f;
        cg.m_imgSource.Init(800, 600, 24, 300);
        CRawImage grey;
        grey.Init(400, 300, 8, 300);
        std::vector<CRawImage> out;
        EXPECT_EQ(cg.GetIDCardDstRcFast(out, grey, c.rects, 0), c.result) << c.what;
        EXPECT_EQ(lines.calls, c.searches) << c.what;
        if (c.height == 0) {
            EXPECT_TRUE(out.empty()) << c.what;
            continue;
        }
        ASSERT_FALSE(out.empty()) << c.what;
        EXPECT_EQ(out[0].m_nWidth, 800) << c.what;
        EXPECT_EQ(out[0].m_nHeight, c.height) << c.what;
    }
}

} // namespace
