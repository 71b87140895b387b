#include "LicenceFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace mdtest;

namespace {

TEST(LicenceText, NeighbourTest)
{
    const tagRECT a{100, 100, 120, 120};
    struct Case
    {
        tagRECT b;
        bool horizontal;
        bool follows;
    } cases[] = {
        {{125, 100, 145, 120}, true, true},   // gap 5 < 12
        {{132, 100, 152, 120}, true, false},  // gap 12 is not below (int)(0.6 x 20)
        {{131, 100, 151, 120}, true, true},   // gap 11
        {{125, 100, 145, 137}, true, false},  // heights 20 / 37 > 1.8
        {{125, 100, 161, 120}, true, true},   // widths 36 / 20 = 1.8
        {{125, 100, 162, 120}, true, false},  // widths 37 / 20 = 1.85
        {{125, 110, 145, 129}, true, true},   // centres 110 and 119: 9 <= 0.8 x 19
        {{125, 117, 145, 137}, true, false},  // centres 110 and 127: 17 > 16
        {{125, 116, 145, 136}, true, true},   // centres 110 and 126: 16 <= 16
        {{100, 125, 120, 145}, false, true},  // vertical: below with gap 5
        {{100, 132, 120, 152}, false, false}, // vertical gap 12
        {{0, 0, 0, 0}, true, false},          // an empty box never follows
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(CCloudGeneral::JudgeIsValidNNC(a, cases[i].b, cases[i].horizontal), cases[i].follows);
    }
    EXPECT_FALSE(CCloudGeneral::JudgeIsValidNNC(tagRECT{0, 0, 0, 0}, tagRECT{0, 0, 0, 0}, true));
}

TEST(LicenceText, RowsNeedFourCandidates)
{
    std::vector<CCloudGeneral::CharLine> lines;
    auto four = BoxRow(100, 100, 4, 20, 20, 25);
    auto three = BoxRow(100, 300, 3, 20, 20, 25);
    std::vector<tagRECT> all = three;
    all.insert(all.end(), four.begin(), four.end());
    CCloudGeneral::GetHorText(all, lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), 4u);
    EXPECT_EQ(lines[0][0].top, 100);

    // Three-character lines only: no skew is measured.
    CCloudGeneral cg;
    auto boxes = BoxRow(100, 100, 3, 20, 20, 25);
    const auto more = BoxRow(100, 200, 3, 20, 20, 25);
    boxes.insert(boxes.end(), more.begin(), more.end());
    CRawImage binary = BinaryWithBoxes(400, 300, boxes);
    EXPECT_EQ(cg.GetAngleDVCard(WhiteGrey(400, 300), binary), 0);
}

// A line whose end boxes' centres rise by rise over run pixels.
CCloudGeneral::CharLine Slanted(int rise, int run, size_t n = 4)
{
    CCloudGeneral::CharLine line(n, tagRECT{0, 100, 20, 120});
    line.back() = {run, 100 - rise, run + 20, 120 - rise};
    return line;
}

TEST(LicenceText, MedianOfTheFiveLongestLines)
{
    float angle = 1.0f;
    EXPECT_FALSE(CCloudGeneral::CalDVCardAngle({}, true, angle));
    EXPECT_EQ(angle, 0.0f);

    struct Case
    {
        std::vector<int> rises; // over 200 pixels, longest line first
        int medianRise;
    } cases[] = {
        {{10}, 10},
        {{10, -20}, 10},            // even count: the upper middle
        {{30, -20, 10}, 10},        // sorted -20, 10, 30
        {{1, 2, 3, 4, 5, -50}, 3},  // the sixth line is not used
        {{-5, -6, -7, -8, 40}, -6}, // text falling to the right is negative
    };
    for (const Case& c : cases) {
        std::vector<CCloudGeneral::CharLine> lines;
        for (int r : c.rises) {
            lines.push_back(Slanted(r, 200));
        }
        ASSERT_TRUE(CCloudGeneral::CalDVCardAngle(lines, true, angle));
        EXPECT_FLOAT_EQ(angle, std::atan(static_cast<float>(c.medianRise / 200.0)));
    }
    // Vertical lines: the x offset over the y run.
    CCloudGeneral::CharLine v(4, tagRECT{100, 0, 120, 20});
    v.back() = {110, 200, 130, 220};
    ASSERT_TRUE(CCloudGeneral::CalDVCardAngle({v}, false, angle));
    EXPECT_FLOAT_EQ(angle, std::atan(10.0f / 200.0f));
    // A run of zero is taken as one pixel.
    ASSERT_TRUE(CCloudGeneral::CalDVCardAngle({Slanted(3, 0)}, true, angle));
    EXPECT_FLOAT_EQ(angle, std::atan(3.0f));
}

TEST(LicenceText, SkewIsPositiveWhenTheRowsRiseToTheRight)
{
    // Rows rising by 18 pixels from the first to the last box centre (375 apart), measured on their components.
    std::vector<tagRECT> boxes;
    for (int row = 0; row < 3; ++row) {
        for (int i = 0; i < 16; ++i) {
            const int x = 100 + 25 * i;
            const int y = 150 + 80 * row - (i * 25 * 20) / 400;
            boxes.push_back({x, y, x + 20, y + 20});
        }
    }
    CCloudGeneral cg;
    CRawImage binary = BinaryWithBoxes(700, 500, boxes);
    ASSERT_EQ(cg.GetAngleDVCard(WhiteGrey(700, 500), binary), 1);
    EXPECT_GT(cg.m_fAngle, 0.0f);
    EXPECT_NEAR(cg.m_fAngle, std::atan(18.0 / 375.0), 1e-4);
}

} // namespace
