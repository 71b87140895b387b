#include "LicenceFixtures.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

using namespace mdtest;

namespace {

TEST(JapanLines, InclinationAndParallelDistance)
{
    struct Case
    {
        LIINE_INFO line;
        int angle;
    } cases[] = {
        {Line(10, 10, 10, 200), 90},   {Line(10, 10, 200, 10), 0},  {Line(0, 100, 150, 91), 3},
        {Line(0, 100, 150, 109), 177}, {Line(0, 0, 100, -100), 45}, {Line(0, 0, 100, 100), 135},
    };
    for (Case& c : cases) {
        EXPECT_EQ(CCloudGeneral::CalcLineAngle(c.line), c.angle);
        EXPECT_EQ(c.line.nAngle, c.angle);
    }
    EXPECT_EQ(CCloudGeneral::CalcParallelLinesDist(Line(10, 0, 10, 100), Line(70, 5, 70, 90), 8), 60);
    EXPECT_EQ(CCloudGeneral::CalcParallelLinesDist(Line(0, 20, 100, 20), Line(0, 65, 90, 65), 3), 45);
    // 0 and 179 degrees are parallel within 1.
    EXPECT_EQ(CCloudGeneral::CalcParallelLinesDist(Line(0, 20, 100, 20), Line(0, 65, 300, 66), 1), 45);
    EXPECT_EQ(CCloudGeneral::CalcParallelLinesDist(Line(10, 0, 10, 100), Line(0, 20, 100, 20), 30), INT_MAX);
    // y = x / 2 and y = x / 2 + 50 lie 50 / sqrt(1.25) = 44.7 apart.
    const int d = CCloudGeneral::CalcParallelLinesDist(Line(0, 0, 200, 100), Line(0, 50, 200, 150), 3);
    EXPECT_NEAR(d, 44, 1);
}

TEST(JapanLines, BlobsBesideALine)
{
    // Blobs 20 x 24 with centres (110 + 30 i, 62).
    const auto blobs = BoxRow(100, 50, 5, 20, 24, 30);
    std::vector<tagRECT> found;
    struct Case
    {
        LIINE_INFO line;
        int side;
        int count;
    } cases[] = {
        {Line(90, 40, 300, 40), 0, 5},  // above the row: blobs below it (40 < 62 < 76)
        {Line(90, 27, 300, 27), 0, 5},  // 27 + 1.5 x 24 = 63 > 62
        {Line(90, 80, 300, 80), 1, 5},  // below the row: blobs above it (44 < 62 < 80)
        {Line(90, 40, 180, 40), 0, 3},  // the extent limits the count (centres 110, 140, 170)
        {Line(100, 30, 100, 90), 0, 2}, // vertical: 100 < 110, 140 <= 140
        {Line(110, 30, 110, 90), 0, 1}, // a blob centred on the line is not beside it
        {Line(200, 30, 200, 90), 1, 1}, // 160 <= 170 < 200; 200 itself is not left of it
        {Line(90, 45, 300, 35), 0, 5},  // shallow: the line's own height at each centre
        {Line(100, 30, 100, 55), 0, 0}, // the centres lie below the line's extent
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        EXPECT_EQ(CCloudGeneral::GetNearRectCount(c.line, blobs, c.side, found), c.count);
        EXPECT_EQ(found.size(), static_cast<size_t>(c.count));
    }
    EXPECT_EQ(CCloudGeneral::GetNearRectCount(Line(90, 25, 300, 25), blobs, 0, found), 0); // 25 + 36 = 61 < 62
}

TEST(JapanLines, BlobsTakeTheCommonestSizes)
{
    CCloudGeneral cg;
    std::vector<tagRECT> blobs;
    CRawImage grey = WhiteGrey(100, 100);
    EXPECT_EQ(CCloudGeneral::GetValidCc(grey, blobs), 1);
    // 30 characters of 20 x 24, one 120 x 130 picture and one 3 x 3 speck.
    auto boxes = BoxRow(20, 20, 15, 20, 24, 30);
    const auto more = BoxRow(20, 80, 15, 20, 24, 30);
    boxes.insert(boxes.end(), more.begin(), more.end());
    boxes.push_back({100, 200, 220, 330});
    boxes.push_back({300, 300, 304, 304});
    CRawImage binary = BinaryWithBoxes(600, 400, boxes);
    EXPECT_EQ(CCloudGeneral::GetValidCc(binary, blobs), 0);
    EXPECT_EQ(blobs.size(), 30u);
}

// A card of text rows: six rows of 11 blobs 20 x 24 from x = 130 (pitch 30), tops 150, 200, ..., 400.
class JapanBorders : public testing::Test
{
protected:
    void SetUp() override
    {
        for (int r = 0; r < rows; ++r) {
            const auto row = BoxRow(130, 150 + 50 * r, 11, 20, 24, 30);
            boxes.insert(boxes.end(), row.begin(), row.end());
        }
        binary = BinaryWithBoxes(900, 600, boxes);
        SetWork(cg, 900, 600);
    }

    // Borders: left candidate at leftX before the text column line (x = 139); top border y = 118 and text row
    // line y = 140; bottom text row line y = 425 and border y = 450; the right candidate at rightX, which the
    // top and bottom borders reach.
    int Run(int leftX, int rightX, int columnX = 139)
    {
        vertical = {Line(leftX, 100, leftX, 470), Line(columnX, 100, columnX, 470), Line(rightX, 100, rightX, 470)};
        horizontal = {Line(90, 118, rightX, 118), Line(90, 140, rightX, 140), Line(90, 425, rightX, 425),
                      Line(90, 450, rightX, 450)};
        return cg.FindJapDriveFourCross(horizontal, vertical, binary, corners);
    }

    int rows = 6;
    std::vector<tagRECT> boxes;
    CRawImage binary;
    CCloudGeneral cg;
    std::vector<LIINE_INFO> vertical, horizontal;
    std::vector<FOUR_POINTS> corners;
};

TEST_F(JapanBorders, CornersFromTheLinesOutsideTheText)
{
    ASSERT_EQ(Run(99, 600), 0);
    ASSERT_EQ(corners.size(), 1u);
    const FOUR_POINTS& c = corners[0];
    EXPECT_EQ(c.ptLT.x, 99);
    EXPECT_EQ(c.ptLT.y, 118);
    EXPECT_EQ(c.ptRT.x, 600);
    EXPECT_EQ(c.ptRT.y, 118);
    EXPECT_EQ(c.ptLB.x, 99);
    EXPECT_EQ(c.ptLB.y, 450);
    EXPECT_EQ(c.ptRB.x, 600);
    EXPECT_EQ(c.ptRB.y, 450);
    EXPECT_EQ(c.bLandscape, 1);
}

TEST_F(JapanBorders, BoundsOfTheLeftAndRightBorders)
{
    // The card is 332 high (118 to 450); a right border 1.25 to 2.0 heights from the left one is taken.
    struct Case
    {
        int leftX, rightX;
        int code;
        int cornerLeft; // x of the top-left corner when found
        int columnX = 139;
    } cases[] = {
        {99, 99 + 415, 0, 99}, // exactly 1.25
        {99, 99 + 664, 0, 99}, // exactly 2.0
        {99, 99 + 668, 2, 0},  // 2.012
        {99, 99 + 414, 2, 0},  // 1.247
        {80, 600, 0, 80},      // 59 from the text column: inside 3 mw = 60
        {79, 600, 0, 99},      // exactly 3 mw: refused, the column moved left by 2 mw
        {89, 600, 0, 89, 100}, // 11 from a column at 100
        {90, 600, 0, 60, 100}, // exactly mw / 2: refused
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.leftX << " / " << c.rightX);
        ASSERT_EQ(Run(c.leftX, c.rightX, c.columnX), c.code);
        if (c.code == 0) {
            EXPECT_EQ(corners[0].ptLT.x, c.cornerLeft);
        } else {
            EXPECT_TRUE(corners.empty());
        }
    }
}

TEST_F(JapanBorders, FailureCodes)
{
    CRawImage grey = WhiteGrey(900, 600);
    EXPECT_EQ(cg.FindJapDriveFourCross(horizontal, vertical, grey, corners), 1);
    // No text row below any horizontal line; no bottom text row; no vertical line at all.
    Run(99, 600);
    std::vector<LIINE_INFO> onlyBorders{horizontal[0], horizontal[3]};
    EXPECT_EQ(cg.FindJapDriveFourCross(onlyBorders, vertical, binary, corners), 3);
    std::vector<LIINE_INFO> onlyTop{horizontal[0], horizontal[1]};
    EXPECT_EQ(cg.FindJapDriveFourCross(onlyTop, vertical, binary, corners), 4);
    std::vector<LIINE_INFO> none;
    EXPECT_EQ(cg.FindJapDriveFourCross(horizontal, none, binary, corners), 2);
}

TEST_F(JapanBorders, FewerThanSixBlobsBesideEveryVerticalLineIsNoTextColumn)
{
    rows = 2; // two blobs of each row lie within 2 w right of the column line
    boxes.clear();
    SetUp();
    EXPECT_EQ(Run(99, 600), 2);
}

// Rows of blobs with one short line above each row, at the given inclinations (whole degrees).
class JapanAngle : public testing::Test
{
protected:
    int Measure(const std::vector<int>& rises)
    {
        std::vector<tagRECT> boxes;
        source.horizontal.clear();
        for (size_t i = 0; i < rises.size(); ++i) {
            const int top = 60 + 80 * static_cast<int>(i);
            const auto row = BoxRow(100, top, 6, 20, 24, 30);
            boxes.insert(boxes.end(), row.begin(), row.end());
            const int mid = top + 12 - 22;
            const int dy = rises[i];
            source.horizontal.push_back(Line(100, mid + dy / 2, 250, mid + dy / 2 - dy));
        }
        binary = BinaryWithBoxes(400, 80 * static_cast<int>(rises.size()) + 100, boxes);
        grey = WhiteGrey(binary.m_nWidth, binary.m_nHeight);
        cg.m_pLineSource = &source;
        SetWork(cg, binary.m_nWidth, binary.m_nHeight);
        return cg.GetJapDriveAngle(grey, binary, angle);
    }

    FixedLines source;
    CCloudGeneral cg;
    CRawImage grey, binary;
    float angle = -1.0f;
};

TEST_F(JapanAngle, HistogramWindowAroundThePeak)
{
    // Rises over 150 pixels: 9 -> 3 degrees, 22 -> 8, 25 -> 9; negative rises fall: 177, 172, 171.
    struct Case
    {
        std::vector<int> rises;
        int degrees;
    } cases[] = {
        {{9, 9, 22, 25}, 4},       // peak 3, window 0..8: (3 + 3 + 8) / 3
        {{-9, -9, -22, -25}, 175}, // peak 177, window 172..179, not folded towards 0
        {{0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Measure(c.rises), 0);
        EXPECT_FLOAT_EQ(angle, static_cast<float>(c.degrees * 3.141592653589793 / 180.0));
    }
}

TEST_F(JapanAngle, NoLinesOrNoLineAlongText)
{
    CCloudGeneral bare;
    CRawImage b = BinaryWithBoxes(200, 200, {});
    CRawImage g = WhiteGrey(200, 200);
    EXPECT_EQ(bare.GetJapDriveAngle(g, b, angle), 1);
    source.horizontal = {Line(10, 5, 300, 5)};
    cg.m_pLineSource = &source;
    SetWork(cg, 400, 300);
    CRawImage text = BinaryWithBoxes(400, 300, BoxRow(100, 200, 6, 20, 24, 30));
    CRawImage g2 = WhiteGrey(400, 300);
    EXPECT_EQ(cg.GetJapDriveAngle(g2, text, angle), 2);
}

} // namespace

namespace {

// The card of JapanBorders drawn dark on a white 1000 x 800 photo (no rescaling), with its lines from a fake
// detector: one line above every text row, so that the skew comes from the horizontal lines.
class JapanPath : public testing::Test
{
protected:
    void SetUp() override
    {
        photo = WhiteGrey(1000, 800);
        for (int r = 0; r < 6; ++r) {
            for (const tagRECT& b : BoxRow(130, 150 + 50 * r, 11, 20, 24, 30)) {
                for (int y = b.top; y < b.bottom; ++y) {
                    std::fill(photo.Row(y) + b.left, photo.Row(y) + b.right, static_cast<unsigned char>(0));
                }
            }
        }
        source.vertical = {Line(99, 100, 99, 470), Line(139, 100, 139, 470), Line(600, 100, 600, 470)};
        source.horizontal = {Line(90, 118, 600, 118), Line(90, 140, 600, 140)};
        for (int y = 190; y <= 390; y += 50) {
            source.horizontal.push_back(Line(90, y, 600, y));
        }
        source.horizontal.push_back(Line(90, 425, 600, 425));
        source.horizontal.push_back(Line(90, 450, 600, 450));
        cg.m_pLineSource = &source;
    }
    FixedLines source;
    CCloudGeneral cg;
    CRawImage photo;
    std::vector<CRawImage> out;
};

TEST_F(JapanPath, CardCutAtTheBordersOutsideItsText)
{
    ASSERT_EQ(cg.ProcessJaPanVehicleLicense(out, photo, 2051, 540, 856), 2051);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].m_nWidth, 856);
    EXPECT_EQ(out[0].m_nHeight, 540);
    EXPECT_TRUE(cg.m_bPointDone);
    // The first character (centre 140, 162) maps to (70, 71) of the card; the card's right part holds no text.
    EXPECT_LT(out[0].Row(71)[70], 128);
    EXPECT_GT(out[0].Row(500)[800], 128);
}

TEST_F(JapanPath, InputLimitsAndPhotoWithoutLines)
{
    CRawImage narrow = WhiteGrey(49, 800);
    EXPECT_EQ(cg.ProcessJaPanVehicleLicense(out, narrow, 2051, 540, 856), -1);
    CRawImage bin = BinaryWithBoxes(1000, 800, {});
    EXPECT_EQ(cg.ProcessJaPanVehicleLicense(out, bin, 2051, 540, 856), -1);
    // No straight line at all: the photo itself comes back.
    source.vertical.clear();
    source.horizontal.clear();
    ASSERT_EQ(cg.ProcessJaPanVehicleLicense(out, photo, 2051, 540, 856), 2051);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].m_nWidth, 1000);
    EXPECT_EQ(out[0].m_nHeight, 800);
    EXPECT_FALSE(cg.m_bPointDone);
}

} // namespace

namespace {

TEST(JapanWords, CardAroundTheDateWords)
{
    // 年 月 日 read in one row (40 x 40, bottoms 540) and 有 in a lower row; the card comes from the row of the
    // tallest, within 10 pixels of it.
    ScriptedReaderScope reader;
    ScriptedReader::byWidth[41] = 0x5E74;
    ScriptedReader::byWidth[42] = 0x6708;
    ScriptedReader::byWidth[43] = 0x65E5;
    ScriptedReader::byWidth[44] = 0x6709;
    std::vector<tagRECT> boxes{{400, 500, 441, 540}, {500, 500, 542, 540}, {600, 505, 643, 541}, {400, 700, 444, 740}};
    CRawImage binary = BinaryWithBoxes(2000, 1500, boxes);
    CRawImage grey = WhiteGrey(2000, 1500);
    CCloudGeneral cg;
    SetWork(cg, 2000, 1500);
    const tagRECT U{100, 100, 1900, 1400};
    tagRECT first{}, second{};
    ASSERT_TRUE(cg.GetJPDLCardNameRect(grey, binary, U, first, second, true));
    // F = 年 (position 0), L = 日 (position 2): m = 42, p = 54; line from 400 - 4 p to 643 + 12 p.
    EXPECT_EQ(first.left, 400 - 4 * 54);
    EXPECT_EQ(first.right, 643 + 12 * 54);
    const int meanHeight = (40 + 40 + 36) / 3;
    const int meanBottom = (540 + 540 + 541) / 3;
    EXPECT_EQ(first.top, meanBottom - (11 * meanHeight) / 2);
    EXPECT_EQ(first.bottom, meanBottom + 8 * meanHeight);
    EXPECT_EQ(cg.m_vecKeyRects.size(), 5u); // the line and every word read
    EXPECT_EQ(second.right, 0);
    ScriptedReader::byWidth.clear();
    EXPECT_FALSE(cg.GetJPDLCardNameRect(grey, binary, U, first, second, true));
}

} // namespace
