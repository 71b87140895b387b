// Region boundary refinement: the blank-gap rule of type-3 regions and the grey search outward from the nominal
// sides.
#include "LocateSupport.h"
#include "locate/RegionProcess.h"

#include <gtest/gtest.h>

constexpr auto Rc = locatetest::Rect;
using locatetest::Same;

TEST(RegionBoundary, BlankGapOfTypeThreeRegions)
{
    // Ink in columns 0..9 and from 30: the gap starts at 10, ink resumes at 30.
    CLocateRegion region;
    region.image = locatetest::Bits(60, 20, {Rc(0, 2, 10, 18), Rc(30, 2, 60, 18)});
    CLocateRegionProcess p;
    p.SetRegionType(3);
    tagRECT r = Rc(0, 0, 60, 20);
    EXPECT_EQ(p.ConfirmBoundary(region, r, false, false, false, false), 0);
    EXPECT_TRUE(Same(r, Rc(10, 0, 10 + 10, 20)));
    // No gap, an 8-bit image, a rectangle beyond the image.
    r = Rc(30, 0, 60, 20);
    EXPECT_EQ(p.ConfirmBoundary(region, r, false, false, false, false), 2);
    EXPECT_TRUE(Same(r, Rc(30, 0, 60, 20)));
    r = Rc(0, 0, 61, 20);
    EXPECT_EQ(p.ConfirmBoundary(region, r, false, false, false, false), 1);
    CLocateRegion grey;
    ASSERT_EQ(grey.image.Init(60, 20, 8, 300), 1);
    r = Rc(0, 0, 60, 20);
    EXPECT_EQ(p.ConfirmBoundary(grey, r, false, false, false, false), 2);
    EXPECT_TRUE(Same(r, Rc(0, 0, 60, 20)));
}

TEST(RegionBoundary, GreySidesStopAtTheFirstPlainLine)
{
    // A textured block at (20, 10)..(80, 50) on white; the nominal rectangle is the block.
    CLocateRegion region;
    ASSERT_EQ(region.image.Init(100, 60, 8, 300), 1);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x) {
            const bool inside = x >= 20 && x < 80 && y >= 10 && y < 50;
            region.image.Rows()[y][x] = inside ? static_cast<unsigned char>((x / 3 + y / 3) % 2 ? 20 : 120) : 255;
        }
    region.rect = Rc(20, 10, 80, 50);
    CLocateRegionProcess p;
    p.SetRegionType(1);
    tagRECT r = Rc(0, 0, 100, 60);
    EXPECT_EQ(p.ConfirmBoundary(region, r, false, false, false, false), 0);
    EXPECT_TRUE(Same(r, Rc(19, 9, 80, 50)));
    // Fixed sides stay; all four fixed changes nothing.
    r = Rc(0, 0, 100, 60);
    EXPECT_EQ(p.ConfirmBoundary(region, r, true, false, true, false), 0);
    EXPECT_TRUE(Same(r, Rc(0, 0, 80, 50)));
    r = Rc(0, 0, 100, 60);
    EXPECT_EQ(p.ConfirmBoundary(region, r, true, true, true, true), 0);
    EXPECT_TRUE(Same(r, Rc(0, 0, 100, 60)));
}
