#include "MultiDocFixtures.h"

#include "ipservice/IPRecog.h"

#include <gtest/gtest.h>

#include <map>

using libIPLayout::TextLineInfo;
using namespace mdtest;

namespace {

// A recogniser that reads what the test wrote at each box's left edge.
struct ScriptedRecogniser
{
    static inline std::map<int, std::pair<uint16_t, uint16_t>> script; // left -> code, distance

    static int Init(int, int, char*) { return 0; }
    static int SetParameter(int, int, int, int) { return 0; }
    static int Recog(OCR_REGION* region, OCR_RESULT* result)
    {
        const auto it = script.find(region->left);
        if (it == script.end()) {
            return 3;
        }
        result->wCode[0] = it->second.first;
        result->wDistance[0] = it->second.second;
        return 0;
    }
    static inline const CIPRecog::EngineEntries kEntries{&Init, &SetParameter, &Recog};
};

class BackAnchor : public testing::Test
{
protected:
    void SetUp() override
    {
        ScriptedRecogniser::script.clear();
        CIPRecog::m_pEngine = &ScriptedRecogniser::kEntries;
        SetWork(cg, 2000, 1500);
        ASSERT_NE(grey.Init(2000, 1500, 8, 300), 0);
    }
    void TearDown() override { CIPRecog::m_pEngine = &CIPRecog::kQuelbyEntries; }

    // A line of boxes, each read as the given code (0: not read).
    void AddLine(int x0, int pitch, int y, int w, int h, const std::vector<uint16_t>& codes)
    {
        TextLineInfo line;
        for (size_t i = 0; i < codes.size(); ++i) {
            const int left = x0 + pitch * static_cast<int>(i);
            line.chars.push_back({left, y, left + w, y + h});
            if (codes[i] != 0) {
                ScriptedRecogniser::script[left] = {codes[i], 100};
            }
        }
        lines.push_back(line);
    }

    CCloudGeneral cg;
    CRawImage grey;
    std::vector<TextLineInfo> lines;
    tagRECT back{};
};

constexpr uint16_t kTitle[7] = {0x4E2D, 0x534E, 0x4EBA, 0x6C11, 0x5171, 0x548C, 0x56FD};
constexpr uint16_t kUpper[4] = {0x7B7E, 0x53D1, 0x673A, 0x5173};
constexpr uint16_t kLower[4] = {0x6709, 0x6548, 0x671F, 0x9650};

TEST_F(BackAnchor, TitleExtrapolatedFromTwoReadCharacters)
{
    // Only the second and the last title character read: the title starts one pitch (42) left of the second.
    AddLine(100, 40, 100, 30, 30, {0, kTitle[1], 0, 0, 0, 0, kTitle[6]});
    ASSERT_EQ(cg.GetBackRectFast(lines, grey, back), 1);
    EXPECT_EQ(back.left, 0);    // 98 - 0.66 x 272 is negative
    EXPECT_EQ(back.right, 451); // 370 + 0.3 x 272
    EXPECT_EQ(back.top, 70);
    EXPECT_EQ(back.bottom, 361); // 130 + 7.7 x 30
    EXPECT_EQ(cg.m_nBackLimitY, 316);
}

TEST_F(BackAnchor, UnreliableKeysAnchorNothing)
{
    struct Case
    {
        const char* what;
        uint16_t code;
        int w, h;
    };
    // The common title character alone, and a label character twice as high as wide.
    for (const Case& c : {Case{"title middle", kTitle[3], 30, 30}, Case{"tall label", kUpper[0], 30, 60}}) {
        lines.clear();
        ScriptedRecogniser::script.clear();
        AddLine(100, 40, 100, c.w, c.h, {c.code, 0});
        cg.m_nBackLimitY = 77;
        EXPECT_EQ(cg.GetBackRect8Recog(lines, grey, back), 0) << c.what;
        EXPECT_EQ(cg.m_nBackLimitY, 0) << c.what;
    }
    std::vector<TextLineInfo> none;
    cg.m_nBackLimitY = 77;
    EXPECT_EQ(cg.GetBackRect8Recog(none, grey, back), 0);
    EXPECT_EQ(cg.m_nBackLimitY, 77);
}

TEST_F(BackAnchor, LabelsAnchorTheCardAndFallBackToTheTitle)
{
    AddLine(1000, 33, 900, 30, 30, {kUpper[0], kUpper[1], kUpper[2], kUpper[3]});
    AddLine(1001, 33, 960, 30, 30, {kLower[0], kLower[1], kLower[2], kLower[3]});
    ASSERT_EQ(cg.GetBackRect8Recog(lines, grey, back), 1);
    EXPECT_EQ(back.left, 742);
    EXPECT_EQ(back.right, 1774);
    EXPECT_EQ(back.top, 448);
    EXPECT_EQ(back.bottom, 1065);
    EXPECT_EQ(cg.m_nBackLimitY, 1035);

    // The lower label a whole character width to the right: the title decides, the lower label sets the bottom.
    lines.clear();
    ScriptedRecogniser::script.clear();
    AddLine(1000, 33, 900, 30, 30, {kUpper[0], kUpper[1], kUpper[2], kUpper[3]});
    AddLine(1030, 33, 960, 30, 30, {kLower[0], kLower[1], kLower[2], kLower[3]});
    AddLine(900, 42, 500, 30, 30, {kTitle[0], kTitle[1], kTitle[2], kTitle[3], kTitle[4], kTitle[5], kTitle[6]});
    ASSERT_EQ(cg.GetBackRect8Recog(lines, grey, back), 1);
    EXPECT_EQ(back.top, 470);
    EXPECT_EQ(back.bottom, 1010);
    EXPECT_EQ(cg.m_nBackLimitY, 1010);
}

TEST_F(BackAnchor, LineShapesAloneFindLabelsOrTitle)
{
    auto line = [](tagRECT rect, int boxes) {
        TextLineInfo l;
        l.rect = rect;
        const int w = (rect.right - rect.left) / boxes;
        for (int i = 0; i < boxes; ++i) {
            l.chars.push_back({rect.left + w * i + 1, rect.top + 1, rect.left + w * (i + 1) - 1, rect.bottom - 1});
        }
        return l;
    };
    cg.m_nDstWidth = 856;
    cg.m_nDstHeight = 540;
    lines = {line({500, 800, 640, 830}, 4), line({502, 885, 642, 915}, 4)};
    ASSERT_EQ(cg.GetBackRect(lines, back), 1);
    EXPECT_EQ(back.left, 232);
    EXPECT_EQ(back.right, 1327);
    EXPECT_EQ(back.top, 326);
    EXPECT_EQ(back.bottom, 982);
    EXPECT_EQ(cg.m_nBackLimitY, 945);
    // A square output does not match that outline, and there is no title: nothing.
    cg.m_nDstWidth = 540;
    EXPECT_EQ(cg.GetBackRect(lines, back), 0);
    EXPECT_EQ(cg.m_nBackLimitY, 0);

    // The title line (6 wide per high) under a row of five characters, a text line in the card's lower half.
    cg.m_nDstWidth = 856;
    lines = {line({300, 400, 600, 450}, 6), line({320, 340, 570, 390}, 5), line({320, 560, 580, 600}, 2)};
    ASSERT_EQ(cg.GetBackRect(lines, back), 1);
    EXPECT_EQ(back.left, 150);
    EXPECT_EQ(back.right, 646);
    EXPECT_EQ(back.top, 328);
    EXPECT_EQ(back.bottom, 640);
    EXPECT_EQ(cg.m_nBackLimitY, 600);
}

} // namespace
