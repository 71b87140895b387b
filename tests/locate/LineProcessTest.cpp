// Line reading and recognition units: unit placement inside a line, line removal and anchor placement.
#include "locate/LineProcess.h"
#include "LocateSupport.h"
#include "base/CommanfuncIDCard.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <vector>

// Builds synthetic lines and regions by hand and checks how units and anchors are placed on them.
// The first tests feed a generated line to CRecogUnitProcess, which turns character indices or
// anchor distances into a rectangle and then takes the characters inside it. The later ones pass a
// region through CLineProcess::ProcessAllLine, where lines place anchors and failed lines may drop
// out. In those regions vecLine and locateInfo.vecCharRect run in parallel, one rectangle per
// line, so both are filled together.
constexpr auto Rc = locatetest::Rect;
using locatetest::Side;

namespace {

// A line at (100, 50) .. (300, 80) with n characters 16 wide, 4 apart, from x = 102.
CLine TenCharLine(int n = 10)
{
    CLine line;
    line.rect = Rc(100, 50, 300, 80);
    line.recogInfo.lineRect = Rc(100, 50, 300, 80);
    for (int i = 0; i < n; ++i) {
        OCR_RESULT r{};
        // Character i spans 102 + 20i to 118 + 20i, and the middle of the gap after it is 120 +
        // 20i. The last of ten ends at 298, 2 short of the line's right side. The expected values
        // in the tests rest on these numbers.
        r.left = 102 + 20 * i;
        r.right = r.left + 16;
        r.top = 52;
        r.bottom = 78;
        r.wCode[0] = static_cast<uint16_t>('A' + i);
        line.recogInfo.vecResult.push_back(r);
        // Results are in page coordinates, these rectangles relative to the line's corner (100,
        // 50): the first character is 102..118 there and 2..18 here.
        line.recogInfo.locateInfo.vecCharRect.push_back(Rc(r.left - 100, 2, r.right - 100, 28));
    }
    return line;
}

} // namespace

TEST(RecogUnitProcess, ConfirmPosTable)
{
    std::vector<CAnchor> anchors(2);
    anchors[0].nIndex = 0;
    anchors[0].bEnable = true;
    // Distances to this anchor are added to its position: 10 gives 160, -200 gives -50.
    anchors[0].anchorPos = 150;
    anchors[1].nIndex = 1; // not enabled, type 0: its distances are fallbacks
    struct Case
    {
        const char* what;
        // True counts the index from the first character, false from the last; index -1 leaves
        // that side to an entry in sides.
        bool bStart;
        int s;
        // The opposite sense to bStart: true counts from the last character.
        bool bEnd;
        int t;
        std::vector<CAnchorLocateInfo> sides;
        // A left index gives the character's own left edge, a right index the middle of the gap
        // after it; the first and last characters give the line's sides instead. Index 2 from the
        // end is 9 - 2 = 7, so left is 242. A right side at 150 - 200 = -50 does not exceed left
        // 202, so the line's 300 is used.
        int answer, left, right;
    } cases[] = {
        {"s 2 counted from the end: character 7", false, 2, true, 0, {}, 0, 102 + 140, 300},
        {"t 3 counted from the start ends between 3 and 4", true, 0, false, 3, {}, 0, 100, (178 + 182) / 2},
        {"first and last characters give the line's sides", true, 0, false, 9, {}, 0, 100, 300},
        {"anchor left, character right", true, -1, false, 4, {Side(0, 1, 10)}, 0, 160, (198 + 202) / 2},
        {"anchor right must exceed left", true, 5, false, -1, {Side(0, 2, -200)}, 0, 202, 300},
        {"fallback distances of an unplaced anchor",
         true,
         -1,
         false,
         -1,
         {Side(1, 1, 120), Side(1, 2, 220)},
         0,
         120,
         220},
        {"sides past the line are pulled in", true, -1, false, -1, {Side(1, 1, 20), Side(1, 2, 900)}, 0, 100, 300},
        {"right before left fails", true, -1, false, -1, {Side(1, 1, 250), Side(1, 2, 200)}, 1, 0, 0},
    };
    CRecogUnitProcess process;
    for (const Case& c : cases) {
        CLine line = TenCharLine();
        CRecogUnit unit;
        unit.locateRecogUnit.bStart = c.bStart;
        unit.locateRecogUnit.nStartIndexInChar = c.s;
        unit.locateRecogUnit.bEnd = c.bEnd;
        unit.locateRecogUnit.nEndIndexInChar = c.t;
        unit.locateRecogUnit.vecAnchorLocateInfo = c.sides;
        tagRECT rect{};
        EXPECT_EQ(c.answer, process.ConfirmPos(line, unit, anchors, rect)) << c.what;
        // The failing case carries zeros as fillers, so its rectangle is not compared.
        if (c.answer == 0) {
            EXPECT_EQ(c.left, rect.left) << c.what;
            EXPECT_EQ(c.right, rect.right) << c.what;
            EXPECT_EQ(50, rect.top) << c.what;
            EXPECT_EQ(80, rect.bottom) << c.what;
        }
    }
}

TEST(RecogUnitProcess, LocateTakesTheLinesCharactersInside)
{
    CRecogUnitProcess process;
    std::vector<CAnchor> anchors;
    CLine line = TenCharLine();
    CRecogUnit unit;
    unit.bLocate = true;
    unit.locateRecogUnit.bStart = true;
    unit.locateRecogUnit.nStartIndexInChar = 2;
    // The unit runs from 142, the left edge of character 2, to 200, the middle of the gap after
    // character 4. Character 5 starts at 202 and stays out.
    unit.locateRecogUnit.nEndIndexInChar = 4;
    ASSERT_EQ(0, process.Locate(line, unit, anchors));
    ASSERT_EQ(3u, unit.recogInfo.vecResult.size());
    EXPECT_EQ('C', unit.recogInfo.vecResult[0].wCode[0]);
    EXPECT_EQ('E', unit.recogInfo.vecResult[2].wCode[0]);
    EXPECT_EQ(3u, unit.recogInfo.locateInfo.vecCharRect.size());
}

// A path ending in either separator comes back unchanged, a bare one gains a '/', and null gives
// the current directory closed with '/'.
TEST(RecogUnitProcess, RealDirectory)
{
    CStdStringW out;
    EXPECT_EQ(0, CRecogUnitProcess::GetRealDirectory(L"/models", out));
    EXPECT_EQ(CStdStringW(L"/models/"), out);
    EXPECT_EQ(0, CRecogUnitProcess::GetRealDirectory(L"C:\\models\\", out));
    EXPECT_EQ(CStdStringW(L"C:\\models\\"), out);
    EXPECT_EQ(0, CRecogUnitProcess::GetRealDirectory(L"/m/", out));
    EXPECT_EQ(CStdStringW(L"/m/"), out);
    char cwd[260];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof(cwd)));
    EXPECT_EQ(0, CRecogUnitProcess::GetRealDirectory(nullptr, out));
    EXPECT_EQ(CStdStringW(CCommanfuncIDCard::s2ws(std::string(cwd) + "/").c_str()), out);
}

TEST(LineProcess, LinesWithoutReadingOnlyPlaceAnchorsAndAreKept)
{
    CLineProcess process;
    CRegion region;
    region.nRegionType = 1;
    // A minimum of 0 would not hold back any removal, so the three lines stay because they are not
    // read and cannot fail.
    region.locateLine.locateInfo.nMinElementNum = 0;
    region.vecLine.resize(3);
    for (int i = 0; i < 3; ++i) {
        CLine& l = region.vecLine[static_cast<size_t>(i)];
        l.nIndex = i;
        l.bExist = true;
        l.bNeedRecog = false;
        l.rect = Rc(10, 10 + 30 * i, 200, 35 + 30 * i);
        region.locateLine.locateInfo.vecCharRect.push_back(l.rect);
    }
    CLocateAnchor ref;
    ref.nAnchorIndex = 0;
    ref.anchorType = ANCHOR_BOTTOM;
    ref.nDisToAnchor = 2;
    CLocateAnchor bad = ref;
    bad.nAnchorIndex = 1;
    bad.anchorType = 9; // an unknown type places nothing
    region.vecLine[2].vecCLocateAnchor = {ref, bad};
    std::vector<CAnchor> anchors(2);
    anchors[0].nIndex = 0;
    anchors[1].nIndex = 1;
    EXPECT_EQ(0, process.ProcessAllLine(region, anchors));
    EXPECT_EQ(3u, region.vecLine.size());
    EXPECT_TRUE(anchors[0].bEnable);
    // The third line's bottom is 35 + 30 x 2 = 95, and the distance 2 is added.
    EXPECT_EQ(97, anchors[0].anchorPos);
    EXPECT_FALSE(anchors[1].bEnable);
    // Index 3 is one past the last line and is refused.
    EXPECT_EQ(1, process.ConfirmLineAnchor(region, 3, anchors));
}

TEST(LineProcess, FailingLinesAreRemovedOnlyAboveTheMinimum)
{
    // Three lines needing reading without images: every read fails.
    auto makeRegion = [](int minLines) {
        CRegion region;
        region.nRegionType = 1;
        region.locateLine.locateInfo.nMinElementNum = minLines;
        region.vecLine.resize(3);
        for (int i = 0; i < 3; ++i) {
            CLine& l = region.vecLine[static_cast<size_t>(i)];
            l.nIndex = i;
            l.bExist = i != 1; // the middle line is optional
            l.bNeedRecog = true;
            l.rect = Rc(10, 10 + 30 * i, 200, 35 + 30 * i);
            CLocateMethod method;
            method.nLocateMethod = 1;
            l.recogInfo.locateInfo.vecCLocateMethod = {method};
            region.locateLine.locateInfo.vecCharRect.push_back(l.rect);
        }
        return region;
    };
    CLineProcess process;
    std::vector<CAnchor> anchors;
    // Three lines with a minimum of 3 leave none to spare, so even failed lines stay.
    CRegion kept = makeRegion(3);
    process.ProcessAllLine(kept, anchors);
    EXPECT_EQ(3u, kept.vecLine.size());

    CRegion trimmed = makeRegion(1);
    process.ProcessAllLine(trimmed, anchors);
    // The bottom line fails: it takes the middle line's rectangle and the optional middle line goes.
    ASSERT_LE(trimmed.vecLine.size(), 2u);
    // A removed line must take its rectangle with it, or the two lists would no longer match by
    // index.
    EXPECT_EQ(trimmed.vecLine.size(), trimmed.locateLine.locateInfo.vecCharRect.size());
}
