#include "GeneralFakes.h"

#include "ipservice/AutoLayout.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace gentest;
using libIPLayout::TextLineInfo;
using mdtest::Line;

namespace {

// A line of n boxes of w x h at pitch from (x0, y).
TextLineInfo BoxLine(int x0, int y, int n, int w = 12, int h = 19, int pitch = 17)
{
    TextLineInfo line;
    for (int i = 0; i < n; ++i)
        line.chars.push_back(tagRECT{x0 + i * pitch, y, x0 + i * pitch + w, y + h});
    line.rect = tagRECT{x0, y, x0 + (n - 1) * pitch + w, y + h};
    return line;
}

class PassportPath : public testing::Test
{
protected:
    void SetUp() override
    {
        BoxJudge::Reset(false);
        cg.m_makeJudge = BoxJudges();
        cg.m_pLineSource = &lines;
        mdtest::SetWork(cg, 1200, 900);
    }

    CCloudGeneral cg;
    LsdLines lines;
    std::mt19937 rng{123};
};

TEST_F(PassportPath, ZoneLinesNeedThirtyToFiftyFourBoxes)
{
    struct Case
    {
        int boxes;
        bool drawn; // components drawn in the binary image for the line
        size_t expected;
    };
    // 30..40 boxes need 39..54 components of 31 pixels or more; 41 and up are taken as they are.
    const Case cases[] = {{29, true, 0},  {30, false, 0}, {35, false, 0}, {35, true, 1},
                          {41, false, 1}, {54, false, 1}, {55, false, 0}};
    for (const Case& c : cases) {
        cv::Mat mask = cv::Mat::zeros(900, 1200, CV_8U);
        libIPLayout::CAutoLayout layout;
        TextLineInfo line = BoxLine(50, 400, c.boxes);
        if (c.drawn) {
            // 44 character components inside the line's rectangle although the layout merged them into fewer boxes.
            const int step = (line.rect.right - line.rect.left) / 44;
            for (int i = 0; i < 44; ++i)
                cv::rectangle(mask, cv::Rect(line.rect.left + i * step, 401, std::max(5, step - 4), 17),
                              cv::Scalar(255), cv::FILLED);
        }
        layout.m_vecLines.push_back(line);
        CRawImage binary = matimage::BinaryFromMat(mask);
        CCloudGeneral::MRZLines mrz;
        CCloudGeneral::GetPassportMRZ(mrz, layout, binary);
        EXPECT_EQ(mrz.size(), c.expected) << c.boxes;
        if (!mrz.empty()) {
            EXPECT_EQ(mrz[0].size(), static_cast<size_t>(c.boxes) + 1); // rectangle, then the boxes
        }
    }
}

TEST_F(PassportPath, ASquatThirdCandidateIsRemoved)
{
    struct Case
    {
        int widths[3];
        int removed; // -1 none
    };
    // Ratios width / height with height 20: 20, 8, 25 drop the middle; 20, 25, 8 the last; 8, 20, 25 the first;
    // 12, 8, 25 keeps all (not both others above 15).
    const Case cases[] = {{{400, 160, 500}, 1}, {{400, 500, 160}, 2}, {{160, 400, 500}, 0}, {{240, 160, 500}, -1}};
    for (const Case& c : cases) {
        libIPLayout::CAutoLayout layout;
        for (int i = 0; i < 3; ++i) {
            TextLineInfo line = BoxLine(10, 100 + 100 * i, 44);
            line.rect = tagRECT{10, 100 + 100 * i, 10 + c.widths[i], 120 + 100 * i};
            layout.m_vecLines.push_back(line);
        }
        CRawImage binary;
        binary.Init(1200, 900, 1, 300);
        CCloudGeneral::MRZLines mrz;
        CCloudGeneral::GetPassportMRZ(mrz, layout, binary);
        ASSERT_EQ(mrz.size(), c.removed < 0 ? 3u : 2u) << c.removed;
        for (const std::vector<tagRECT>& line : mrz) {
            EXPECT_NE(line.front().top, 100 + 100 * c.removed);
        }
    }
}

TEST_F(PassportPath, BrokenZoneLinesAreRebuiltFromComponents)
{
    // The layout broke one zone line into a left and a right part; the rebuilt line holds all 44 characters.
    cv::Mat mask = cv::Mat::zeros(900, 1200, CV_8U);
    for (int i = 0; i < 44; ++i)
        cv::rectangle(mask, cv::Rect(100 + i * 17 + (i >= 22 ? 20 : 0), 500, 12, 19), cv::Scalar(255), cv::FILLED);
    CRawImage binary = matimage::BinaryFromMat(mask);
    libIPLayout::CAutoLayout layout;
    layout.m_vecLines.push_back(BoxLine(100, 500, 22));
    layout.m_vecLines.push_back(BoxLine(100 + 22 * 17 + 20, 500, 22));
    layout.m_vecLines.push_back(BoxLine(100, 300, 8)); // text elsewhere is not merged
    CCloudGeneral::MRZLines mrz;
    EXPECT_EQ(CCloudGeneral::GetPassportMRZ(mrz, layout, binary), 0);
    CCloudGeneral::GetMRZNEW(mrz, layout, binary);
    ASSERT_EQ(mrz.size(), 1u);
    EXPECT_EQ(mrz[0].size(), 45u);
    EXPECT_EQ(mrz[0][0].left, 100);
    EXPECT_EQ(mrz[0][0].right, 100 + 43 * 17 + 20 + 12);
}

TEST_F(PassportPath, RunsOfFewerThanFourBoxesAreDropped)
{
    // Gaps up to twice the narrower box join a run.
    std::vector<tagRECT> boxes{{0, 0, 10, 20},    {30, 0, 40, 20},   {60, 0, 70, 20},   {90, 0, 100, 20},
                               {200, 0, 210, 20}, {230, 0, 240, 20}, {261, 0, 271, 20}, {400, 0, 410, 20}};
    CCloudGeneral::FiltCCNByValid(boxes);
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes.back().left, 90);
}

TEST_F(PassportPath, ZoneAtTheTopNeedsTextBelowIt)
{
    // One zone line at y 400..420; text above or below it (within three line heights) decides.
    struct Case
    {
        const char* what;
        int aboveBoxes, belowBoxes;
        bool top;
    };
    const Case cases[] = {{"no text either side", 0, 0, false},
                          {"more below", 5, 9, true},
                          {"equal", 6, 6, true},
                          {"more above", 9, 5, false}};
    for (const Case& c : cases) {
        libIPLayout::CAutoLayout layout;
        if (c.aboveBoxes > 0)
            layout.m_vecLines.push_back(BoxLine(100, 360, c.aboveBoxes));
        if (c.belowBoxes > 0)
            layout.m_vecLines.push_back(BoxLine(100, 430, c.belowBoxes));
        bool top = false;
        EXPECT_EQ(cg.CheckIsTopMRZ(top, tagRECT{50, 400, 900, 420}, layout), 1);
        EXPECT_EQ(top, c.top) << c.what;
    }
}

TEST_F(PassportPath, ThePageIsPredictedFromTheZone)
{
    // Two zone lines of 44 boxes 19 high: S = 16 x 38 = 608, V = 863.
    CCloudGeneral::MRZLines mrz;
    for (int y : {700, 730}) {
        TextLineInfo l = BoxLine(150, y, 44);
        std::vector<tagRECT> line{l.rect};
        line.insert(line.end(), l.chars.begin(), l.chars.end());
        mrz.push_back(line);
    }
    libIPLayout::CAutoLayout layout;
    tagRECT page{};
    ASSERT_EQ(cg.CalPassportRegionByMRZ(page, mrz, layout), 1);
    const int s = 608, v = s * 125 / 88;
    EXPECT_EQ(page.bottom, std::min(static_cast<int>(749 + s * 7.0 / 88), 899));
    EXPECT_EQ(page.top, std::max(1, page.bottom - s));
    EXPECT_EQ(page.left, std::max(1, static_cast<int>(150 - v * 6.0 / 125)));
    EXPECT_EQ(page.right, std::min(static_cast<int>(150 + 43 * 17 + 12 + v * 8.0 / 125), 1199));
    EXPECT_FALSE(cg.m_bMRZFound);

    // The same zone near the top of the picture: the page cannot fit above it, so it is placed below.
    CCloudGeneral::MRZLines high = mrz;
    for (std::vector<tagRECT>& line : high)
        for (tagRECT& r : line)
            r.top -= 600, r.bottom -= 600;
    ASSERT_EQ(cg.CalPassportRegionByMRZ(page, high, layout), 1);
    EXPECT_TRUE(cg.m_bMRZFound);
    EXPECT_EQ(page.top, std::max(1, static_cast<int>(130 - s * 15.0 / 88))); // from the lower line's top
    EXPECT_EQ(page.bottom, std::min(page.top + s, 899));
    CCloudGeneral::MRZLines none;
    EXPECT_EQ(cg.CalPassportRegionByMRZ(page, none, layout), 0);
}

TEST_F(PassportPath, ASingleTopZoneLineMovesTheReferenceBelowIt)
{
    CCloudGeneral::MRZLines mrz{{tagRECT{100, 300, 900, 320}}};
    tagRECT ref{};
    LIINE_INFO line{};
    cg.m_bMRZTop = true;
    ASSERT_EQ(cg.GetMRZRectAndLine(ref, line, mrz), 1);
    EXPECT_EQ(ref.top, 350); // 1.5 line heights below the bottom
    EXPECT_EQ(ref.bottom, 370);
    EXPECT_EQ(line.ptStart.x, 65);
    EXPECT_EQ(line.ptEnd.x, 935);
    EXPECT_EQ(line.nAngle, 0);
    cg.m_bMRZTop = false;
    ASSERT_EQ(cg.GetMRZRectAndLine(ref, line, mrz), 1);
    EXPECT_EQ(ref.top, 320);
    EXPECT_EQ(cg.GetMRZRectAndLine(ref, line, CCloudGeneral::MRZLines(3, mrz[0])), 0);
}

TEST_F(PassportPath, OnlyAPassportShapedPageIsRectified)
{
    // Page 100..1100 wide; lines at the page sides; the bottom line below the zone. Height 1000 / 1.60 keeps the
    // top untrusted (a card's proportion), 1000 / 1.45 is a passport page.
    struct Case
    {
        double ratio;
        bool four;
    };
    for (const Case& c : {Case{1.60, false}, Case{1.45, true}}) {
        CCloudGeneral g;
        mdtest::SetWork(g, 1200, 900);
        g.m_imgSource.Init(1200, 900, 8, 300);
        const int top = 100, bottom = top + static_cast<int>(1000 / c.ratio);
        CCloudGeneral::MRZLines mrz{{tagRECT{140, bottom - 60, 1060, bottom - 40}}};
        std::vector<LIINE_INFO> left{Line(100, top, 100, bottom, 270)}, right{Line(1100, top, 1100, bottom, 90)};
        std::vector<LIINE_INFO> topL{Line(100, top, 1100, top, 0)}, bottomL{Line(100, bottom, 1100, bottom, 0)};
        std::vector<FOUR_POINTS> corners;
        bool four = !c.four;
        ASSERT_EQ(g.SelectLinePassPort(tagRECT{100, top, 1100, bottom}, mrz, left, right, topL, bottomL, corners, four),
                  1);
        EXPECT_EQ(four, c.four) << c.ratio;
        if (c.four) {
            ASSERT_EQ(corners.size(), 1u);
            EXPECT_EQ(corners[0].ptRB.x, 1100);
            EXPECT_EQ(corners[0].ptRB.y, bottom);
        } else {
            // The source is cut to the rectangle between the found edges (a top rebuilt from the width, 1000 / 1.4,
            // would make it taller, so the page's top stays).
            EXPECT_EQ(g.m_imgSource.m_nWidth, 1000);
            EXPECT_EQ(g.m_imgSource.m_nHeight, bottom - top);
        }
    }
}

TEST_F(PassportPath, ThePageIsFoundUprightAtTheOutputSize)
{
    struct Case
    {
        const char* what;
        int turn;           // half turn of the photo
        bool judgeSeesTurn; // the upright judge notices it
        bool broken;
    };
    const Case cases[] = {
        {"upright", 0, true, false},
        {"upside down", 2, true, false},
        {"upside down, judged upright: zone at the top", 2, false, false},
        {"zone broken by the layout", 0, true, true},
    };
    for (const Case& c : cases) {
        cv::Mat page = DrawPassportPage(8.0, c.broken);
        DocPhoto d = PlacePage(page, 1400, 1000, {{180, 150}, {1190, 160}, {1200, 870}, {170, 860}}, rng);
        d = TurnPhoto(d, c.turn);
        BoxJudge::Reset(c.turn == 2 && c.judgeSeesTurn);
        CCloudGeneral g;
        g.m_makeJudge = BoxJudges();
        g.m_pLineSource = &lines;
        CRawImage photo = matimage::FromMat(d.photo);
        std::vector<CRawImage> out;
        ASSERT_EQ(g.ProcessPassport(out, photo, 13, 620, 880), 13) << c.what;
        ASSERT_EQ(out.size(), 1u) << c.what;
        EXPECT_EQ(out[0].m_nWidth, 880) << c.what;
        EXPECT_EQ(out[0].m_nHeight, 620) << c.what;
        cv::Mat want, got = matimage::ToMat(out[0]);
        cv::resize(page, want, {880, 620}, 0, 0, cv::INTER_AREA);
        if (got.channels() == 1)
            cv::cvtColor(want, want, cv::COLOR_BGR2GRAY);
        EXPECT_LT(cv::norm(got, want, cv::NORM_L1) / (double(got.total()) * got.channels()), 30.0) << c.what;
    }
}

TEST_F(PassportPath, RefusesSmallPhotosAndPagesWithoutAZone)
{
    std::vector<CRawImage> out;
    CRawImage small;
    small.Init(49, 600, 24, 300);
    EXPECT_EQ(cg.ProcessPassport(out, small, 13, 620, 880), -1);
    cv::Mat card = DrawPage(900, 600, false, rng);
    CRawImage photo = matimage::FromMat(card);
    EXPECT_EQ(cg.ProcessPassport(out, photo, 13, 620, 880), -1);
}

} // namespace
