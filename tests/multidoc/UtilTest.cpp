/*
 * Runs the layout helpers of CCloudGeneral on small synthetic pages and hand-made line lists, with
 * expected values chosen on both sides of each helper's limits. The image tests pass generated
 * pages in directly or store them as m_imgWork; the line tests first set a work size, which the
 * length limit and the border positions are measured against. Result variables are often reused
 * between calls, so several checks also show whether an earlier result is replaced, cleared or
 * kept.
 */
#include "LicenceFixtures.h"

#include <gtest/gtest.h>

using namespace mdtest;

namespace {

TEST(LayoutUtilities, CharacterBoxesOfAWholeImageKeepCharacterShapes)
{
    CCloudGeneral cg;
    std::vector<tagRECT> boxes;
    EXPECT_FALSE(cg.AutoLayout(BinaryWithBoxes(200, 100, {}), boxes));
    EXPECT_TRUE(boxes.empty());

    // The sizes sit in pairs around a limit. The elongation quotient is truncated: 40 / 12 is 3.33
    // and counts as 3, which passes, while 40 / 10 gives 4 and fails.
    struct Case
    {
        tagRECT box;
        bool kept;
    } cases[] = {
        {{10, 10, 20, 20}, true},  // 10 x 10: taller than 9, area 100
        {{10, 10, 60, 19}, false}, // 9 high whatever its width
        {{10, 10, 19, 19}, false}, // area 81
        {{10, 10, 50, 60}, true},  // 40 x 50 = 2000
        {{10, 10, 51, 60}, false}, // 2050
        {{10, 10, 20, 50}, false}, // 40 / 10 = 4
        {{10, 10, 22, 50}, true},  // 40 / 12 = 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.box.right - c.box.left << " x " << c.box.bottom - c.box.top);
        const bool found = cg.AutoLayout(BinaryWithBoxes(200, 100, {c.box}), boxes);
        EXPECT_EQ(found, c.kept);
        if (c.kept) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].left, c.box.left);
            EXPECT_EQ(boxes[0].bottom, c.box.bottom);
        }
    }
    // A grey page is binarised first.
    CRawImage grey = WhiteGrey(200, 100);
    // The black block is 20 x 20, area 400, well inside the size limits above, so a failure here
    // points at the binarisation and not at the box filter.
    for (int y = 30; y < 50; ++y) {
        std::fill(grey.Row(y) + 40, grey.Row(y) + 60, static_cast<unsigned char>(0));
    }
    EXPECT_TRUE(cg.AutoLayout(grey, boxes));
}

TEST(LayoutUtilities, ExtentTakesTheQuartilesOfTheCharacterBoxes)
{
    CCloudGeneral cg;
    libIPLayout::CAutoLayout layout;
    std::vector<tagRECT> boxes;
    tagRECT text{}, longest{}, extent{};
    // Ten boxes are too few for an extent and leave it zero, twelve are enough. The smaller count
    // runs first, while extent is still zero from its initialisation.
    for (int n : {10, 12}) {
        SCOPED_TRACE(n);
        const auto row = BoxRow(40, 40, n, 20, 24, 30);
        ASSERT_TRUE(cg.AutoLayout(BinaryWithBoxes(40 + 30 * n + 40, 120, row), layout, boxes, text, longest, extent));
        ASSERT_EQ(boxes.size(), static_cast<size_t>(n));
        if (n == 10) {
            EXPECT_EQ(extent.left, 0);
            EXPECT_EQ(extent.right, 0);
        } else {
            // The right edge comes from index 9, which is 12 x 0.75, so three boxes are cut off on
            // the left and two on the right.
            EXPECT_EQ(extent.left, row[3].left); // trunc(12 x 0.25)
            EXPECT_EQ(extent.right, row[9].right);
            EXPECT_EQ(extent.top, 40);
        }
        EXPECT_EQ(text.left, row.front().left);
        EXPECT_EQ(text.right, row.back().right);
        EXPECT_EQ(longest.left, text.left);
    }
    EXPECT_FALSE(cg.AutoLayout(BinaryWithBoxes(2, 50, {}), layout, boxes, text, longest, extent));
}

TEST(LayoutUtilities, BoundingRectanglesOfRectanglesAndLines)
{
    tagRECT u{1, 2, 3, 4};
    EXPECT_EQ(CCloudGeneral::GetOutOfRect(u, {}), 0);
    EXPECT_EQ(u.left, 1);
    // The old content of u is not merged in: its left of 1 would otherwise win over 5.
    EXPECT_EQ(CCloudGeneral::GetOutOfRect(u, {{10, 20, 30, 40}, {5, 25, 35, 38}}), 2);
    EXPECT_EQ(u.left, 5);
    EXPECT_EQ(u.top, 20);
    EXPECT_EQ(u.right, 35);
    EXPECT_EQ(u.bottom, 40);

    CCloudGeneral cg;
    SetWork(cg, 1000, 640);
    std::vector<LIINE_INFO> a{Line(10, 20, 900, 30)};
    std::vector<LIINE_INFO> b{Line(50, 5, 60, 600)};
    std::vector<LIINE_INFO> none;
    tagRECT e{};
    EXPECT_TRUE(cg.CalcAllLineRect(a, b, e));
    EXPECT_EQ(e.left, 10);
    EXPECT_EQ(e.top, 5);
    EXPECT_EQ(e.right, 900);
    EXPECT_EQ(e.bottom, 600);
    EXPECT_FALSE(cg.CalcAllLineRect(none, none, e));
    // A start at x = -3 lies outside the work image, so the call fails, and the 900 that the first
    // call left in e.right must be gone.
    std::vector<LIINE_INFO> outside{Line(-3, 20, 900, 30)};
    EXPECT_FALSE(cg.CalcAllLineRect(outside, b, e));
    EXPECT_EQ(e.right, 0);
}

TEST(LayoutUtilities, LengthFilterAndBorderStandIns)
{
    CCloudGeneral cg;
    SetWork(cg, 1000, 640); // min side 640 >> 4 = 40
    // The limit is inclusive: 39 is dropped, 40 stays.
    std::vector<LIINE_INFO> v{Line(0, 0, 0, 39), Line(5, 0, 5, 40), Line(9, 0, 9, 100)};
    std::vector<LIINE_INFO> h{Line(0, 0, 39, 0)};
    cg.FilterLinesByLength(v, h);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].ptStart.x, 5);
    EXPECT_TRUE(h.empty());

    std::vector<LIINE_INFO> one{Line(300, 10, 300, 600)};
    std::vector<LIINE_INFO> two{Line(0, 5, 900, 5), Line(0, 600, 900, 600)};
    // The first list takes vertical lines, the second horizontal ones. A list with fewer than two
    // lines gains both image borders behind its own entries; two already holds two and stays as it
    // is.
    cg.AddLines(one, two);
    ASSERT_EQ(one.size(), 3u);
    EXPECT_EQ(two.size(), 2u);
    EXPECT_EQ(one[1].ptStart.x, 0);
    EXPECT_EQ(one[2].ptStart.x, 999);
    EXPECT_EQ(one[2].ptEnd.y, 639);
    EXPECT_EQ(one[2].nAngle, 90);
    // The length counts pixels: rows 0 to 639 make 640.
    EXPECT_EQ(one[2].nLength, 640);
    EXPECT_EQ(one[2].nAux1, 0);
    std::vector<LIINE_INFO> empty;
    cg.AddLines(two, empty);
    ASSERT_EQ(empty.size(), 2u);
    EXPECT_EQ(empty[1].ptStart.y, 639);
    EXPECT_EQ(empty[1].ptEnd.x, 999);
    EXPECT_EQ(empty[1].nLength, 1000);
}

TEST(LayoutUtilities, OneCardOrTwoOverTheWorkImage)
{
    CCloudGeneral cg;
    // No text at all is one card.
    cg.m_imgWork = WhiteGrey(600, 400);
    EXPECT_TRUE(cg.CheckIsSingleEx());
    // Two blocks of six rows side by side on a wide page are two cards; one block is one.
    std::vector<tagRECT> boxes;
    for (int r = 0; r < 6; ++r) {
        for (int x0 : {60, 860}) {
            const auto row = BoxRow(x0, 60 + r * 50, 8, 20, 24, 30);
            boxes.insert(boxes.end(), row.begin(), row.end());
        }
    }
    CRawImage two = BinaryWithBoxes(1200, 400, boxes);
    cg.m_imgWork = two;
    EXPECT_FALSE(cg.CheckIsSingleEx());
    // Without this the right-hand block would stay in the list. The page keeps its 1200 x 400
    // size, so the missing block alone must change the answer.
    boxes.clear();
    for (int r = 0; r < 6; ++r) {
        const auto row = BoxRow(60, 60 + r * 50, 8, 20, 24, 30);
        boxes.insert(boxes.end(), row.begin(), row.end());
    }
    cg.m_imgWork = BinaryWithBoxes(1200, 400, boxes);
    EXPECT_TRUE(cg.CheckIsSingleEx());
}

} // namespace
