// Line finders and line acceptance: projection and grey finders on drawn images, the candidate filters, the chain
// of line gaps and the assignment of candidates to template lines.
#include "LocateSupport.h"
#include "locate/LocateLineProcess.h"

#include <gtest/gtest.h>

#include <vector>

constexpr auto Rc = locatetest::Rect;
using locatetest::Bits;
using locatetest::Same;

namespace {

// Settings of a line search over a 1-bit image.
CLocateInfo Settings(CRawImage image, int minLines, int minHeight, int maxHeight)
{
    CLocateInfo s;
    s.image = std::move(image);
    s.nMinElementNum = minLines;
    s.nMaxElementNum = -1;
    s.nMinHeight = minHeight;
    s.nMaxHeight = maxHeight;
    s.nMinWidth = 10;
    s.nMaxWidth = 1000;
    s.nMinSpace = 0;
    s.nMaxSpace = 100;
    s.searchRect = Rc(0, 0, s.image.m_nWidth, s.image.m_nHeight);
    return s;
}

// A row of n character-like blocks 12 wide and h high from x, 6 apart.
std::vector<tagRECT> Characters(int x, int top, int h, int n, int w = 12)
{
    std::vector<tagRECT> ink;
    for (int i = 0; i < n; ++i)
        ink.push_back(Rc(x + i * (w + 6), top, x + i * (w + 6) + w, top + h));
    return ink;
}

std::vector<tagRECT> Join(std::vector<tagRECT> a, const std::vector<tagRECT>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

CLine TemplateLine(int index, bool fromTop, bool fromBottom, bool exists = true)
{
    CLine line;
    line.nIndex = index;
    line.bStartOffset = fromTop;
    line.bEndOffset = fromBottom;
    line.bExist = exists;
    line.bNeedRecog = true;
    line.vecRecogUnit.resize(1);
    line.vecLineKeyWord.resize(1);
    line.vecCLocateAnchor.resize(1);
    return line;
}

} // namespace

TEST(LocateLineFind, ProjectionFindsLinesAndTheirSides)
{
    // Two lines of blocks: rows 10..30 from x 20, rows 50..70 from x 40.
    CLocateInfo s = Settings(Bits(300, 90, Join(Characters(20, 10, 20, 8), Characters(40, 50, 20, 6))), 2, 10, 40);
    CLocateLineProcess p;
    ASSERT_EQ(p.LocateLineProjectVertical(s, 2), 0);
    ASSERT_EQ(s.vecCharRect.size(), 2u);
    EXPECT_EQ(s.vecCharRect[0].top, 10);
    EXPECT_EQ(s.vecCharRect[0].bottom, 30);
    EXPECT_EQ(s.vecCharRect[1].top, 50);
    EXPECT_EQ(s.vecCharRect[1].bottom, 70);
    ASSERT_EQ(p.LocateLineProjectHorizontal(s), 0);
    ASSERT_EQ(s.vecCharRect.size(), 2u);
    EXPECT_TRUE(Same(s.vecCharRect[0], Rc(20, 10, 20 + 7 * 18 + 12, 30)));
    EXPECT_TRUE(Same(s.vecCharRect[1], Rc(40, 50, 40 + 5 * 18 + 12, 70)));

    // Too few lines: the list is emptied.
    CLocateInfo three = Settings(Bits(300, 90, Characters(20, 10, 20, 8)), 3, 10, 40);
    EXPECT_EQ(p.LocateLineProjectVertical(three, 2), 1);
    EXPECT_TRUE(three.vecCharRect.empty());
    // A 1-bit image is required.
    CLocateInfo grey = Settings(CRawImage(), 1, 10, 40);
    grey.image.Init(100, 40, 8, 300);
    EXPECT_EQ(p.LocateLineProjectVertical(grey, 2), 1);
}

TEST(LocateLineFind, FilledModeJoinsCloseRuns)
{
    // Two bands 2 rows apart: separate lines in mode 2, one line in mode 3 with nMinSpace 9.
    const std::vector<tagRECT> ink = Join(Characters(20, 10, 12, 8), Characters(20, 23, 12, 8));
    CLocateLineProcess p;
    CLocateInfo two = Settings(Bits(300, 60, ink), 1, 8, 40);
    two.nMinSpace = 9;
    ASSERT_EQ(p.LocateLineProjectVertical(two, 2), 0);
    EXPECT_EQ(two.vecCharRect.size(), 2u);
    CLocateInfo three = Settings(Bits(300, 60, ink), 1, 8, 40);
    three.nMinSpace = 9;
    ASSERT_EQ(p.LocateLineProjectVertical(three, 3), 0);
    ASSERT_EQ(three.vecCharRect.size(), 1u);
    EXPECT_EQ(three.vecCharRect[0].top, 10);
    EXPECT_EQ(three.vecCharRect[0].bottom, 35);
}

TEST(LocateLineFind, InvertedOrEmptyLinesAreDroppedOthersKept)
{
    CLocateInfo s = Settings(Bits(300, 60, Characters(20, 10, 20, 8)), 1, 10, 40);
    // A line below the image comes out inverted after clamping; a line without ink has no run.
    s.vecCharRect = {Rc(0, 80, 300, 95), Rc(0, 10, 300, 30), Rc(0, 40, 300, 55)};
    CLocateLineProcess p;
    ASSERT_EQ(p.LocateLineProjectHorizontal(s), 0);
    ASSERT_EQ(s.vecCharRect.size(), 1u);
    EXPECT_EQ(s.vecCharRect[0].top, 10);
    s.vecCharRect = {Rc(0, 80, 300, 95), Rc(0, 10, 300, 30)};
    ASSERT_EQ(p.LocateLineGrayHorizontalEx(s), 0);
    ASSERT_EQ(s.vecCharRect.size(), 1u);
    EXPECT_EQ(s.vecCharRect[0].top, 10);
}

TEST(LocateLineFind, RemoveInvalidLineGoesOnPastABlankCandidate)
{
    // Characters (kept), a blank line (removed), wide bars (removed), characters with a wide gap (removed).
    std::vector<tagRECT> ink = Characters(20, 5, 20, 8, 14);
    ink = Join(ink, Characters(20, 65, 16, 4, 60));
    ink = Join(ink, Join(Characters(20, 95, 20, 3, 14), Characters(250, 95, 20, 3, 14)));
    CRegion region;
    region.locateLine.locateInfo = Settings(Bits(400, 120, ink), 1, 10, 40);
    region.locateLine.locateInfo.vecCharRect = {Rc(0, 0, 400, 30), Rc(0, 32, 400, 60), Rc(0, 62, 400, 85),
                                                Rc(0, 90, 400, 118)};
    CLocateLineProcess p;
    EXPECT_EQ(p.RemoveInvalidLine(region), 0);
    ASSERT_EQ(region.locateLine.locateInfo.vecCharRect.size(), 1u);
    EXPECT_TRUE(Same(region.locateLine.locateInfo.vecCharRect[0], Rc(0, 0, 400, 30)));

    // At most nMinElementNum lines: nothing is examined.
    region.locateLine.locateInfo.vecCharRect = {Rc(0, 32, 400, 60)};
    EXPECT_EQ(p.RemoveInvalidLine(region), 0);
    EXPECT_EQ(region.locateLine.locateInfo.vecCharRect.size(), 1u);
}

TEST(LocateLineFind, GreyRowsGiveTheLines)
{
    // An 8-bit page with two textured dark bands (rows 20..40 and 70..90) on white.
    CRawImage page;
    ASSERT_EQ(page.Init(200, 110, 8, 300), 1);
    for (int y = 0; y < 110; ++y)
        for (int x = 0; x < 200; ++x) {
            const bool band = (y >= 20 && y < 40) || (y >= 70 && y < 90);
            page.Rows()[y][x] = band && x >= 20 && x < 180 ? static_cast<unsigned char>((x / 3) % 2 ? 20 : 120) : 250;
        }
    CLocateInfo s = Settings(page, 2, 10, 30);
    s.nMinSpace = 5;
    CLocateLineProcess p;
    ASSERT_EQ(p.LocateLineGrayVertical(s), 0);
    ASSERT_EQ(s.vecCharRect.size(), 2u);
    EXPECT_NEAR(s.vecCharRect[0].top, 20, 3);
    EXPECT_NEAR(s.vecCharRect[0].bottom, 39, 3);
    EXPECT_NEAR(s.vecCharRect[1].top, 70, 3);
    // The search rectangle must lie inside the image.
    s.searchRect = Rc(0, 0, 201, 110);
    EXPECT_EQ(p.LocateLineGrayVertical(s), 1);
}

TEST(LineAccept, ChainOfLineGaps)
{
    CLocateInfo s;
    s.nMinSpace = 5;
    s.nMaxSpace = 20;
    s.nMaxElementNum = -1;
    std::vector<int> keep{7};
    CLocateLineProcess p;
    s.vecCharRect = {Rc(0, 0, 10, 10), Rc(0, 20, 10, 30)};
    EXPECT_EQ(p.GetRevomeLineInfo(s, true, keep), 1);
    EXPECT_TRUE(keep.empty());
    // Gaps: 0->1 10, 1->2 2 (too close), 1->3 15, 3->4 40 (too far).
    s.vecCharRect = {Rc(0, 0, 10, 10), Rc(0, 20, 10, 30), Rc(0, 32, 10, 40), Rc(0, 45, 10, 55), Rc(0, 95, 10, 99)};
    EXPECT_EQ(p.GetRevomeLineInfo(s, true, keep), 0);
    EXPECT_EQ(keep, (std::vector<int>{0, 1, 3}));
    s.nMaxElementNum = 2;
    EXPECT_EQ(p.GetRevomeLineInfo(s, true, keep), 0);
    EXPECT_EQ(keep, (std::vector<int>{0, 1}));
    // From the top the first line stays; from the bottom the last, and a first line too close to the next goes.
    s.nMaxElementNum = -1;
    s.vecCharRect = {Rc(0, 0, 10, 10), Rc(0, 12, 10, 20), Rc(0, 30, 10, 40), Rc(0, 50, 10, 60)};
    EXPECT_EQ(p.GetRevomeLineInfo(s, true, keep), 0);
    EXPECT_EQ(keep, (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(p.GetRevomeLineInfo(s, false, keep), 0);
    EXPECT_EQ(keep, (std::vector<int>{1, 2, 3}));
}

TEST(LineAccept, CandidatesAreAssignedToTemplateLines)
{
    const std::vector<tagRECT> four = {Rc(0, 0, 50, 10), Rc(0, 20, 50, 30), Rc(0, 40, 50, 50), Rc(0, 60, 50, 70)};
    struct Case
    {
        const char* what;
        int lines, candidates, maxElements;
        bool inert;
    } cases[] = {
        {"as many candidates as lines: line i on candidate i", 4, 4, -1, false},
        {"two surplus candidates become readable copies of the last line", 2, 4, -1, false},
        {"with a maximum the copies are inert", 2, 4, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<CLine> lines;
        for (int i = 0; i < c.lines; ++i)
            lines.push_back(TemplateLine(i, true, false));
        CLocateInfo s;
        s.nMinElementNum = 1;
        s.nMaxElementNum = c.maxElements;
        s.vecCharRect.assign(four.begin(), four.begin() + c.candidates);
        CLocateLineProcess p;
        ASSERT_EQ(p.ConfirmLinePos(lines, s, false), 1);
        ASSERT_EQ(lines.size(), static_cast<size_t>(c.candidates));
        for (int i = 0; i < c.candidates; ++i) {
            const CLine& line = lines[static_cast<size_t>(i)];
            EXPECT_TRUE(Same(line.rect, four[static_cast<size_t>(i)])) << i;
            EXPECT_TRUE(line.bPlaced);
            EXPECT_EQ(line.nIndex, i);
            const bool copy = i >= c.lines;
            EXPECT_EQ(line.bNeedRecog, !(copy && c.inert)) << i;
            EXPECT_EQ(line.vecRecogUnit.size(), copy && c.inert ? 0u : 1u) << i;
            EXPECT_EQ(line.vecLineKeyWord.empty(), copy && c.inert) << i;
            EXPECT_EQ(line.vecCLocateAnchor.empty(), copy && c.inert) << i;
        }
    }
}

TEST(LineAccept, BottomLinesOptionalLinesAndTooFewCandidates)
{
    CLocateLineProcess p;
    // Lines counted from the top and from the bottom, an optional line between: three candidates fill all three.
    std::vector<CLine> lines = {TemplateLine(0, true, false), TemplateLine(1, false, false, false),
                                TemplateLine(2, false, true)};
    CLocateInfo s;
    s.nMinElementNum = 2;
    s.nMaxElementNum = -1;
    s.vecCharRect = {Rc(0, 0, 50, 10), Rc(0, 20, 50, 30), Rc(0, 40, 50, 50)};
    ASSERT_EQ(p.ConfirmLinePos(lines, s, false), 1);
    ASSERT_EQ(lines.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Same(lines[static_cast<size_t>(i)].rect, s.vecCharRect[static_cast<size_t>(i)])) << i;

    // Two candidates: the optional line goes, the others keep their candidates.
    lines = {TemplateLine(0, true, false), TemplateLine(1, false, false, false), TemplateLine(2, false, true)};
    s.vecCharRect = {Rc(0, 0, 50, 10), Rc(0, 40, 50, 50)};
    ASSERT_EQ(p.ConfirmLinePos(lines, s, false), 1);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].nIndex, 0);
    EXPECT_EQ(lines[1].nIndex, 2);
    EXPECT_TRUE(Same(lines[1].rect, Rc(0, 40, 50, 50)));

    // Fewer candidates than nMinElementNum fail at once.
    s.nMinElementNum = 3;
    EXPECT_EQ(p.ConfirmLinePos(lines, s, false), 0);
}

TEST(LineAccept, PostProcessWidensWithinNeighboursAndRestoresTheCandidates)
{
    CRegion region;
    region.rect = Rc(0, 0, 200, 100);
    CLocateLine& locate = region.locateLine;
    locate.nLeftPlus = -5;
    locate.nRightPlus = 5;
    locate.nTopPlus = -8;
    locate.nBottomPlus = 8;
    locate.locateInfo.nMinElementNum = 2;
    locate.locateInfo.nMaxElementNum = -1;
    locate.locateInfo.bPostProcess = false;
    locate.locateInfo.vecCharRect = {Rc(2, 10, 150, 30), Rc(20, 35, 198, 60)};
    region.vecLine = {TemplateLine(0, true, false), TemplateLine(1, true, false)};
    std::vector<CAnchor> anchors;
    CLocateLineProcess p;
    ASSERT_EQ(p.PostProcessLinePos(region, anchors, false), 0);
    // Left and right clamped to the region; top and bottom stop at the neighbour but never cut the candidate.
    EXPECT_TRUE(Same(region.vecLine[0].rect, Rc(0, 2, 155, 35)));
    EXPECT_TRUE(Same(region.vecLine[1].rect, Rc(15, 30, 200, 68)));
    ASSERT_EQ(locate.locateInfo.vecCharRect.size(), 2u);
    EXPECT_TRUE(Same(locate.locateInfo.vecCharRect[0], Rc(2, 10, 150, 30)));
}

TEST(LineAccept, MatchLinesAssignsByOverlapAndCarriesTheUnmatchedLines)
{
    const tagRECT none = Rc(0, 0, 0, 0);
    struct Case
    {
        const char* what;
        std::vector<tagRECT> lines;      // template line rectangles
        std::vector<tagRECT> candidates; // found lines
        std::vector<int> lineMatches;
        std::vector<int> candidateMatches;
        std::vector<tagRECT> after; // line rectangles afterwards
        std::vector<bool> placed;
    } const cases[] = {
        {"one candidate per line",
         {Rc(10, 10, 90, 20), Rc(10, 30, 90, 40)},
         {Rc(5, 12, 95, 23), Rc(5, 31, 95, 41)},
         {0, 1},
         {0, 1},
         {Rc(5, 12, 95, 23), Rc(5, 31, 95, 41)},
         {true, true}},
        // The middle line found nothing: it moves with the line above, left and right kept.
        {"a missing middle line follows the line above",
         {Rc(10, 10, 90, 20), Rc(10, 30, 90, 40), Rc(10, 50, 90, 60)},
         {Rc(0, 12, 99, 22), Rc(0, 53, 99, 63)},
         {0, -1, 1},
         {0, 2},
         {Rc(0, 12, 99, 22), Rc(10, 32, 90, 42), Rc(0, 53, 99, 63)},
         {true, true, true}},
        {"a missing first line follows the first line below",
         {Rc(10, 10, 90, 20), Rc(10, 30, 90, 40)},
         {Rc(0, 33, 99, 44)},
         {-1, 0},
         {1},
         {Rc(10, 13, 90, 24), Rc(0, 33, 99, 44)},
         {true, true}},
        // Surplus candidates stay unassigned; the pairs keep their order.
        {"noise above and below is left out",
         {Rc(10, 20, 90, 30), Rc(10, 40, 90, 50)},
         {Rc(0, 0, 99, 6), Rc(0, 21, 99, 31), Rc(0, 39, 99, 49), Rc(0, 70, 99, 80)},
         {1, 2},
         {-1, 0, 1, -1},
         {Rc(0, 21, 99, 31), Rc(0, 39, 99, 49)},
         {true, true}},
        // Where a candidate overlaps two lines, it goes to the one it covers more of, and order is kept.
        {"a candidate between two lines goes to the larger overlap",
         {Rc(10, 10, 90, 20), Rc(10, 20, 90, 30)},
         {Rc(0, 17, 99, 27)},
         {-1, 0},
         {1},
         {Rc(10, 7, 90, 17), Rc(0, 17, 99, 27)},
         {true, true}},
        // A line without a rectangle takes part in nothing and is not moved.
        {"a line without a rectangle is neither matched nor moved",
         {Rc(10, 10, 90, 20), none},
         {Rc(0, 11, 99, 21)},
         {0, -1},
         {0},
         {Rc(0, 11, 99, 21), none},
         {true, false}},
        {"no line with a rectangle changes nothing",
         {none, none},
         {Rc(0, 11, 99, 21)},
         {-1, -1},
         {-1},
         {none, none},
         {false, false}},
        {"no candidate overlaps: nothing is placed",
         {Rc(10, 10, 90, 20)},
         {Rc(0, 40, 99, 50)},
         {-1},
         {-1},
         {Rc(10, 10, 90, 20)},
         {false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<CLine> lines(c.lines.size());
        for (size_t j = 0; j < lines.size(); ++j)
            lines[j].rect = c.lines[j];
        CLocateInfo settings;
        settings.vecCharRect = c.candidates;
        std::vector<int> lineMatches{7}, candidateMatches{7, 7, 7, 7, 7};
        CLocateLineProcess process;
        EXPECT_EQ(1, process.MatchLines(lines, settings, lineMatches, candidateMatches));
        EXPECT_EQ(c.lineMatches, lineMatches);
        EXPECT_EQ(c.candidateMatches, candidateMatches);
        for (size_t j = 0; j < lines.size(); ++j) {
            EXPECT_TRUE(Same(c.after[j], lines[j].rect))
                << "line " << j << ": " << lines[j].rect.top << ".." << lines[j].rect.bottom;
            EXPECT_EQ(c.placed[j], lines[j].bPlaced) << "line " << j;
        }
    }
}
