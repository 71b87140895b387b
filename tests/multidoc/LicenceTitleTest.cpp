#include "LicenceFixtures.h"

#include <gtest/gtest.h>

using libIPLayout::TextLineInfo;
using namespace mdtest;

namespace {

using KeyList = CCloudGeneral::KeyList;

// A list of n unseen entries whose codes are their indices.
KeyList Unseen(int n)
{
    KeyList keys;
    for (int i = 0; i < n; ++i) {
        keys.push_back(Key(static_cast<uint16_t>(i), tagRECT{}, 0));
    }
    return keys;
}

// Entries [from, to) seen in one row at top with boxes w x h, pitch 40 from x0.
void SeeRow(KeyList& keys, int from, int to, int top, int h, int x0 = 100, int w = 30)
{
    for (int i = from; i < to; ++i) {
        const int x = x0 + 40 * (i - from);
        keys[static_cast<size_t>(i)] = Key(static_cast<uint16_t>(i), tagRECT{x, top, x + w, top + h});
    }
}

std::vector<int> States(const KeyList& keys)
{
    std::vector<int> s;
    for (const auto& k : keys) {
        s.push_back(k.second);
    }
    return s;
}

TEST(LicenceKeyFilter, DrivingLicenceKeepsOneOrTwoTitleRows)
{
    CCloudGeneral cg;
    bool two = false;
    // A title of 7 and a second title of 4 (the twin entries) are two titles.
    KeyList keys = Unseen(28);
    SeeRow(keys, 0, 7, 100, 30);
    SeeRow(keys, 13, 17, 400, 30);
    cg.FilterKeyWordsForDL(keys, 28, two);
    EXPECT_TRUE(two);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(keys[static_cast<size_t>(i)].second, 1);
    }
    for (int i = 13; i < 17; ++i) {
        EXPECT_EQ(keys[static_cast<size_t>(i)].second, 2);
    }
    EXPECT_FLOAT_EQ(cg.m_fCharHeight, 30.0f);
    // A second row of 3 is dropped.
    keys = Unseen(28);
    SeeRow(keys, 0, 7, 100, 30);
    SeeRow(keys, 13, 16, 400, 30);
    cg.FilterKeyWordsForDL(keys, 28, two);
    EXPECT_FALSE(two);
    for (int i = 13; i < 16; ++i) {
        EXPECT_EQ(keys[static_cast<size_t>(i)].second, 0);
    }
    // A character 17 widths right of the row's first is not in its row (0 < dx < 17 mw).
    keys = Unseen(28);
    SeeRow(keys, 0, 4, 100, 30);
    keys[4] = Key(4, tagRECT{130 + 17 * 30, 100, 160 + 17 * 30, 130});
    cg.FilterKeyWordsForDL(keys, 28, two);
    EXPECT_EQ(keys[4].second, 0);
    keys[4] = Key(4, tagRECT{129 + 17 * 30, 100, 159 + 17 * 30, 130});
    cg.FilterKeyWordsForDL(keys, 28, two);
    EXPECT_EQ(keys[4].second, 1);
}

TEST(LicenceKeyFilter, VehicleLicenceClusterChoice)
{
    // Rows by (first entry, end entry, top, height); the list is 13 or 6 long.
    struct Row
    {
        int from, to, top, height;
    };
    struct Case
    {
        const char* name;
        int n;
        std::vector<Row> rows;
        std::vector<int> kept; // the entries left in state 1
    } cases[] = {
        {"N = P = H", 13, {{0, 5, 100, 30}, {5, 8, 300, 30}}, {0, 1, 2, 3, 4}},
        {"N = H, P higher, equal sizes: P for the title", 13, {{0, 4, 100, 30}, {4, 8, 300, 40}}, {0, 1, 2, 3}},
        {"N = H, P higher, N larger", 13, {{0, 3, 100, 30}, {3, 8, 300, 40}}, {3, 4, 5, 6, 7}},
        {"N = P, H taller by 10: H for the stamp", 6, {{0, 2, 100, 40}, {2, 6, 300, 30}}, {0, 1}},
        {"N = P, H taller by 4", 6, {{0, 2, 100, 34}, {2, 6, 300, 30}}, {2, 3, 4, 5}},
        {"N = P, H taller, title list", 13, {{0, 2, 300, 40}, {2, 6, 100, 30}}, {2, 3, 4, 5}},
        {"P = H, N larger, title list: H", 13, {{0, 2, 100, 40}, {2, 6, 300, 30}}, {0, 1}},
        {"all differ, stamp: P within 5 of H", 6, {{0, 3, 100, 30}, {3, 4, 500, 31}, {4, 6, 300, 33}}, {3}},
        {"all differ, stamp: N within 5 of H", 6, {{0, 3, 100, 33}, {3, 4, 500, 30}, {4, 6, 300, 36}}, {0, 1, 2}},
        {"all differ, stamp: H", 6, {{0, 3, 100, 30}, {3, 4, 500, 30}, {4, 6, 300, 45}}, {4, 5}},
        {"all differ, title: H", 13, {{0, 3, 300, 30}, {3, 4, 100, 30}, {4, 6, 500, 45}}, {4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCloudGeneral cg;
        KeyList keys = Unseen(c.n);
        for (const Row& r : c.rows) {
            SeeRow(keys, r.from, r.to, r.top, r.height, 100, r.height * 3 / 4 + 1);
        }
        cg.FilterKeyWords(keys, c.n);
        std::vector<int> expected(static_cast<size_t>(c.n), 0);
        for (int k : c.kept) {
            expected[static_cast<size_t>(k)] = 1;
        }
        EXPECT_EQ(States(keys), expected);
    }
}

TEST(LicenceKeyFilter, TitleDropsABoxFarRightOfItsMirror)
{
    CCloudGeneral cg;
    KeyList keys = Unseen(13);
    SeeRow(keys, 0, 5, 100, 30); // boxes 30 wide, rights 130 .. 290
    // Entry 5 on the same row, 11 widths beyond the first box's right edge: kept; one pixel further: dropped.
    keys[5] = Key(5, tagRECT{100 + 330, 100, 130 + 330, 130});
    cg.FilterKeyWords(keys, 13);
    EXPECT_EQ(keys[5].second, 1);
    keys[5] = Key(5, tagRECT{101 + 330, 100, 131 + 330, 130});
    cg.FilterKeyWords(keys, 13);
    EXPECT_EQ(keys[5].second, 0);
    EXPECT_EQ(keys[4].second, 1);
    // The stamp list keeps it.
    KeyList stamp = Unseen(6);
    SeeRow(stamp, 0, 5, 100, 30);
    stamp[5] = Key(5, tagRECT{1000, 100, 1030, 130});
    cg.FilterKeyWords(stamp, 6);
    EXPECT_EQ(stamp[5].second, 1);
}

constexpr uint16_t kDL[13] = {0x4E2D, 0x534E, 0x4EBA, 0x6C11, 0x5171, 0x548C, 0x56FD,
                              0x673A, 0x52A8, 0x8F66, 0x9A7E, 0x9A76, 0x8BC1};
constexpr uint16_t kVL[13] = {0x4E2D, 0x534E, 0x4EBA, 0x6C11, 0x5171, 0x548C, 0x56FD,
                              0x673A, 0x52A8, 0x8F66, 0x884C, 0x9A76, 0x8BC1};
constexpr uint16_t kStamp[6] = {0x68C0, 0x9A8C, 0x6709, 0x6548, 0x671F, 0x81F3};

// A work image 2000 x 1500 with rows of 40 x 40 characters (pitch 50); the text area U starts at (100, 100), so
// a character's left in the area is its left in the image minus 100.
class LicenceTitles : public testing::Test
{
protected:
    void SetUp() override { SetWork(cg, 2000, 1500); }

    // A row of 13 characters at (x0, y) of which the scripted ones read as codes[i] (0: unread).
    void AddRow(int x0, int y, const std::vector<uint16_t>& codes, uint16_t distance = 100)
    {
        for (size_t i = 0; i < codes.size(); ++i) {
            const int x = x0 + 50 * static_cast<int>(i);
            boxes.push_back({x, y, x + 40, y + 40});
            if (codes[i] != 0) {
                ScriptedReader::script[{x - U.left, y - U.top}] = {codes[i], distance};
            }
        }
    }
    void Build()
    {
        binary = BinaryWithBoxes(2000, 1500, boxes);
        grey = WhiteGrey(2000, 1500);
    }

    ScriptedReaderScope reader;
    CCloudGeneral cg;
    std::vector<tagRECT> boxes;
    CRawImage binary, grey;
    tagRECT U{100, 100, 1900, 1400};
    tagRECT first{}, second{};
};

TEST_F(LicenceTitles, DrivingLicenceCardFromItsTitle)
{
    // Positions 1 and 12 read: pitch 40 + 12, the title line from 298 to 940.
    std::vector<uint16_t> codes(13, 0);
    codes[1] = kDL[1];
    codes[12] = kDL[12];
    AddRow(300, 200, codes);
    Build();
    ASSERT_TRUE(cg.GetDLCardNameRect(grey, binary, U, first, second, true));
    EXPECT_EQ(first.left, 298 - 642 / 3);
    EXPECT_EQ(first.right, 940 + 642 / 3);
    EXPECT_EQ(first.top, 240 - 60);
    EXPECT_EQ(first.bottom, 240 + 14 * 40);
    ASSERT_EQ(cg.m_vecKeyRects.size(), 3u);
    EXPECT_EQ(cg.m_vecKeyRects[0].left, 298);
    EXPECT_EQ(cg.m_vecKeyRects[0].right, 940);
    EXPECT_EQ(cg.m_vecKeyRects[1].left, 350);
    EXPECT_EQ(second.right, 0);
}

TEST_F(LicenceTitles, DrivingLicenceWithOneCharacterReadIsTheTextArea)
{
    std::vector<uint16_t> codes(13, 0);
    codes[4] = kDL[4];
    AddRow(300, 200, codes);
    Build();
    ASSERT_TRUE(cg.GetDLCardNameRect(grey, binary, U, first, second, true));
    EXPECT_EQ(first.left, U.left);
    EXPECT_EQ(first.bottom, U.bottom);
}

TEST_F(LicenceTitles, TwoDrivingLicenceTitlesGiveTwoCards)
{
    std::vector<uint16_t> row1(kDL, kDL + 13);
    std::vector<uint16_t> row2(13, 0);
    for (int i : {0, 1, 5, 12}) {
        row2[static_cast<size_t>(i)] = kDL[i];
    }
    AddRow(300, 200, row1, 100);
    AddRow(300, 900, row2, 100);
    Build();
    ASSERT_TRUE(cg.GetDLCardNameRect(grey, binary, U, first, second, true));
    EXPECT_EQ(first.bottom, 240 + 14 * 40);
    EXPECT_EQ(second.top, 940 - 60);
    EXPECT_EQ(second.bottom, 1499); // 940 + 15 x 40 held inside the image
    EXPECT_EQ(second.left, first.left);
    // Three characters of the second title: one card.
    row2[5] = 0;
    boxes.clear();
    ScriptedReader::script.clear();
    AddRow(300, 200, row1, 100);
    AddRow(300, 900, row2, 100);
    Build();
    second = {};
    ASSERT_TRUE(cg.GetDLCardNameRect(grey, binary, U, first, second, true));
    EXPECT_EQ(second.bottom, 0);
}

TEST_F(LicenceTitles, VehicleLicenceFrontTitle)
{
    std::vector<TextLineInfo> lines(1);
    std::vector<uint16_t> codes(13, 0);
    codes[2] = kVL[2]; // only the excluded character
    AddRow(300, 200, codes);
    Build();
    tagRECT front{};
    EXPECT_FALSE(cg.GetCardNameRect(lines, grey, binary, U, front));
    EXPECT_TRUE(cg.m_vecKeyRects.empty());

    boxes.clear();
    ScriptedReader::script.clear();
    codes[0] = kVL[0];
    codes[1] = kVL[1];
    AddRow(300, 200, codes);
    Build();
    ASSERT_TRUE(cg.GetCardNameRect(lines, grey, binary, U, front));
    // Pitch 52 from 300 (position 0) to 390 + 11 pitches: 664 wide.
    EXPECT_EQ(front.left, 300 - 662 / 3);
    EXPECT_EQ(front.right, 962 + 662 / 3);
    EXPECT_EQ(front.bottom, 240 + 15 * 40);
    EXPECT_EQ(cg.m_vecKeyRects.size(), 3u);
    // Read first and last, the last lies more than 11 character widths right of the first: it is dropped.
    boxes.clear();
    ScriptedReader::script.clear();
    codes[1] = 0;
    codes[12] = kVL[12];
    AddRow(300, 200, codes);
    Build();
    ASSERT_TRUE(cg.GetCardNameRect(lines, grey, binary, U, front));
    EXPECT_EQ(cg.m_vecKeyRects.size(), 2u);
    std::vector<TextLineInfo> none;
    EXPECT_FALSE(cg.GetCardNameRect(none, grey, binary, U, front));
}

TEST_F(LicenceTitles, LaterOfTwoEqualReadingsWins)
{
    // The same character read in two places with equal distances: the later candidate (lower) is taken.
    std::vector<TextLineInfo> lines(1);
    std::vector<uint16_t> row(13, 0);
    row[0] = kVL[0];
    AddRow(300, 200, row);
    row[0] = 0;
    row[1] = kVL[0]; // read as the first title character again, 50 right and lower
    AddRow(300, 260, row);
    Build();
    tagRECT front{};
    ASSERT_TRUE(cg.GetCardNameRect(lines, grey, binary, U, front));
    ASSERT_EQ(cg.m_vecKeyRects.size(), 2u);
    EXPECT_EQ(cg.m_vecKeyRects[1].left, 350);
    EXPECT_EQ(cg.m_vecKeyRects[1].top, 260);
}

TEST_F(LicenceTitles, VehicleLicenceBackPageFromItsStampWords)
{
    // 检 and 至 read at 300 and 550 with bottoms at 840: the word line 300 .. 590 (lw 290).
    std::vector<uint16_t> codes(6, 0);
    codes[0] = kStamp[0];
    codes[5] = kStamp[5];
    AddRow(300, 800, codes);
    Build();
    std::vector<TextLineInfo> lines(1);
    tagRECT back{};
    ASSERT_TRUE(cg.GetVLCardBackRectFast(grey, binary, U, tagRECT{}, back, lines, false));
    EXPECT_EQ(back.left, static_cast<int>(200 - 0.65 * 290) + 100);
    EXPECT_EQ(back.right, static_cast<int>(490 + 2.35 * 290) + 100);
    EXPECT_EQ(back.top, 840 - 14 * 40);
    EXPECT_EQ(back.bottom, 840 + 5 * 40);
    // Words near the top: the rectangle is held inside the image after the shift by the area's origin.
    boxes.clear();
    ScriptedReader::script.clear();
    AddRow(300, 400, codes);
    Build();
    ASSERT_TRUE(cg.GetVLCardBackRectFast(grey, binary, U, tagRECT{}, back, lines, false));
    EXPECT_EQ(back.top, 1); // 440 - 560 is above the image, not 100 below its top
    // Nothing read and no front card: no back page.
    ScriptedReader::script.clear();
    EXPECT_FALSE(cg.GetVLCardBackRectFast(grey, binary, U, tagRECT{}, back, lines, false));
}

// The auto-crop's estimate as a fixed rectangle.
struct FixedEstimate : ICGBackEstimator
{
    tagRECT rect{};
    std::vector<tagRECT> seen;
    int AutoCalVLCardBackRect(CRawImage&, std::vector<tagRECT>& rects, tagRECT& out) override
    {
        seen = rects;
        if (rect.right == 0) {
            return 0;
        }
        out = rect;
        return 1;
    }
};

TEST_F(LicenceTitles, BackPageFromTheAutoCropEstimate)
{
    FixedEstimate estimate;
    std::vector<TextLineInfo> lines(3);
    lines[0].rect = {0, 0, 300, 40};  // kept
    lines[1].rect = {0, 0, 300, 100}; // too high
    lines[2].rect = {0, 0, 30, 40};   // narrower than high
    tagRECT back{};
    EXPECT_FALSE(cg.GetVLCardBackRectFast(lines, grey, binary, back)); // no estimator
    cg.m_pBackEstimator = &estimate;
    Build();
    EXPECT_FALSE(cg.GetVLCardBackRectFast(lines, grey, binary, back));
    ASSERT_EQ(estimate.seen.size(), 1u);
    // The estimate alone when no word is read.
    estimate.rect = {200, 300, 1200, 1000};
    ASSERT_TRUE(cg.GetVLCardBackRectFast(lines, grey, binary, back));
    EXPECT_EQ(back.left, 200);
    EXPECT_EQ(back.bottom, 1000);
    // 有 and 期 (positions 2 and 4) read inside the estimate: pitch 40 + 4.
    std::vector<uint16_t> codes(6, 0);
    codes[2] = kStamp[2];
    codes[4] = kStamp[4];
    U = estimate.rect; // the scripted lefts are taken inside the estimate
    AddRow(400, 600, codes);
    Build();
    ASSERT_TRUE(cg.GetVLCardBackRectFast(lines, grey, binary, back));
    const int lineLeft = 500 - 44 * 2;
    const int lineRight = 640 + 44 * 1;
    const int lw = lineRight - lineLeft;
    EXPECT_EQ(back.left, static_cast<int>(lineLeft - 0.85 * lw));
    EXPECT_EQ(back.top, 600 - 12 * 40);
    EXPECT_EQ(back.right, static_cast<int>(lineRight + 2.2 * lw));
    EXPECT_EQ(back.bottom, 640 + 4 * 40);
}

} // namespace
