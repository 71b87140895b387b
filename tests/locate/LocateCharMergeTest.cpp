// Merging, splitting and smoothing of the character boxes of a line.
#include "image/BitRow.h"
#include "locate/LocateChar.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

tagRECT R(int l, int t, int r, int b)
{
    tagRECT rc;
    rc.left = l;
    rc.top = t;
    rc.right = r;
    rc.bottom = b;
    return rc;
}

bool Same(const tagRECT& a, const tagRECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Limits of a line of characters about 20 x 30 pixels.
CLocateInfo Limits()
{
    CLocateInfo info;
    info.nMinElementNum = 1;
    info.nMaxElementNum = 40;
    info.nMinWidth = 4;
    info.nMaxWidth = 26;
    info.nMinHeight = 16;
    info.nMaxHeight = 36;
    info.nMinSpace = 0;
    info.nMaxSpace = 12;
    info.nMinWHRatio = 5;
    info.nMaxWHRatio = 150;
    return info;
}

// A white 1-bit image with black rectangles (right/bottom exclusive).
CRawImage Bits(int w, int h, const std::vector<tagRECT>& ink)
{
    CRawImage image;
    image.Init(w, h, 1, 300);
    for (int y = 0; y < h; ++y)
        bitrow::FillRun(image.Row(y), 0, w, false);
    for (const tagRECT& r : ink)
        for (int y = r.top; y < r.bottom; ++y)
            bitrow::FillRun(image.Row(y), r.left, r.right, true);
    return image;
}

} // namespace

TEST(LocateCharMerge, SideBySidePieces)
{
    struct Case
    {
        const char* what;
        std::vector<tagRECT> boxes;
        size_t count;
    } cases[] = {
        {"fragments overlapping by more than half the narrower", {R(10, 10, 20, 40), R(15, 12, 22, 38)}, 1},
        {"touching digits wider together than nMaxWidth", {R(10, 10, 24, 40), R(24, 10, 38, 40)}, 2},
        {"a slight overlap of two characters", {R(10, 10, 24, 40), R(22, 10, 34, 40)}, 2},
        {"empty and too wide boxes are removed", {R(10, 10, 10, 40), R(20, 10, 200, 40), R(30, 10, 45, 40)}, 1},
    };
    CLocateChar lc;
    for (const Case& c : cases) {
        CLocateInfo info = Limits();
        info.vecCharRect = c.boxes;
        lc.MergeConfirmChar(info);
        EXPECT_EQ(c.count, info.vecCharRect.size()) << c.what;
    }
    // The narrow-pair rule: two thin strokes make one character of a plausible width.
    CLocateInfo info = Limits();
    info.bWidth = true;
    info.vecCharRect = {R(10, 10, 13, 40), R(15, 10, 18, 40)};
    lc.MergeConfirmChar(info);
    ASSERT_EQ(1u, info.vecCharRect.size());
    EXPECT_TRUE(Same(R(10, 10, 18, 40), info.vecCharRect[0]));
    info.bWidth = false;
    info.vecCharRect = {R(10, 10, 13, 40), R(15, 10, 18, 40)};
    lc.MergeConfirmChar(info);
    EXPECT_EQ(2u, info.vecCharRect.size());
}

TEST(LocateCharMerge, OneCharacterFieldMergesAcrossAnyGap)
{
    CLocateChar lc;
    CLocateInfo info = Limits();
    info.nMaxElementNum = 1;
    info.nMaxWidth = 60;
    info.bWidth = true;
    info.vecCharRect = {R(10, 10, 13, 40), R(40, 10, 43, 40)}; // 27 apart, above nMaxSpace 12
    lc.MergeConfirmChar(info);
    EXPECT_EQ(1000, info.nMaxSpace);
    EXPECT_EQ(-1, info.nMinSpace);
    EXPECT_EQ(1u, info.vecCharRect.size());
}

TEST(LocateCharMerge, StackedAndNestedPieces)
{
    struct Case
    {
        const char* what;
        std::vector<tagRECT> boxes;
        std::vector<tagRECT> after;
    } cases[] = {
        {"nested", {R(10, 10, 30, 40), R(14, 20, 20, 30)}, {R(10, 10, 30, 40)}},
        {"the dot above an i", {R(10, 10, 14, 14), R(10, 17, 14, 40)}, {R(10, 10, 14, 40)}},
        {"a stray speck above a character, too tall together", {R(10, 0, 13, 4), R(8, 6, 24, 40)}, {R(8, 6, 24, 40)}},
        {"a low first piece under a tall one is dropped", {R(10, 34, 24, 44), R(10, 0, 24, 32)}, {R(10, 0, 24, 32)}},
        {"neighbours stay", {R(10, 10, 24, 40), R(28, 10, 42, 40)}, {R(10, 10, 24, 40), R(28, 10, 42, 40)}},
    };
    CLocateChar lc;
    for (const Case& c : cases) {
        CLocateInfo info = Limits();
        info.vecCharRect = c.boxes;
        lc.MergeCharVertical(info);
        ASSERT_EQ(c.after.size(), info.vecCharRect.size()) << c.what;
        for (size_t i = 0; i < c.after.size(); ++i)
            EXPECT_TRUE(Same(c.after[i], info.vecCharRect[i])) << c.what << " box " << i;
    }
}

TEST(LocateCharMerge, DottedRuledLineIsErasedAndRemoved)
{
    // Ten characters 16 x 30 and under them a dotted line of 20 dots 3 high.
    std::vector<tagRECT> chars, dots;
    for (int i = 0; i < 10; ++i)
        chars.push_back(R(10 + 22 * i, 5, 26 + 22 * i, 35));
    for (int i = 0; i < 20; ++i)
        dots.push_back(R(8 + 11 * i, 40, 14 + 11 * i, 43));
    std::vector<tagRECT> all = chars;
    all.insert(all.end(), dots.begin(), dots.end());
    CRecogInfo setting;
    setting.locateInfo = Limits();
    setting.locateInfo.vecCharRect = all;
    setting.secondImage = Bits(240, 50, all);
    CLocateChar lc;
    EXPECT_EQ(1, lc.RemoveLineNoise(setting));
    ASSERT_EQ(chars.size(), setting.locateInfo.vecCharRect.size());
    for (size_t i = 0; i < chars.size(); ++i)
        EXPECT_TRUE(Same(chars[i], setting.locateInfo.vecCharRect[i]));
    for (int x = 0; x < 240; ++x)
        EXPECT_FALSE(bitrow::IsBlack(setting.secondImage.Row(41), x)) << x;
    EXPECT_TRUE(bitrow::IsBlack(setting.secondImage.Row(20), 12));
}

TEST(LocateCharMerge, WideBoxesAreCutOrRemoved)
{
    CLocateChar lc;
    // Two blocks 20 wide joined by a thin bridge: 46 wide in all.
    const std::vector<tagRECT> ink = {R(10, 10, 30, 40), R(30, 24, 36, 26), R(36, 10, 56, 40)};
    CRawImage image = Bits(100, 50, ink);
    {
        CLocateInfo info = Limits();
        info.vecCharRect = {R(10, 10, 56, 40)};
        lc.SplitAllWideChar(image, info);
        ASSERT_EQ(2u, info.vecCharRect.size());
        // Cut at the middle of the bridge (x 33), each part trimmed to its ink with one column of margin.
        EXPECT_TRUE(Same(R(9, 9, 35, 41), info.vecCharRect[0]));
        EXPECT_TRUE(Same(R(33, 9, 57, 41), info.vecCharRect[1]));
    }
    {
        // With bSplit the box is cut at every column of least ink.
        CLocateInfo info = Limits();
        info.bSplit = true;
        info.nSplitWHRatio = 100;
        info.vecCharRect = {R(10, 10, 56, 40)};
        lc.SplitAllWideChar(image, info);
        EXPECT_GE(info.vecCharRect.size(), 2u);
    }
    {
        // Too wide to be characters at all: removed.
        CLocateInfo info = Limits();
        info.nMaxWidth = 20; // too wide: above max(min(4 x 20, 125), 2 x 20) = 80
        info.vecCharRect = {R(0, 10, 100, 40)};
        lc.SplitAllWideChar(image, info);
        EXPECT_TRUE(info.vecCharRect.empty());
    }
    {
        // 1.2 x nMaxHeight (two stacked blocks with a waist): cut across; 1.5 x: removed.
        CRawImage tall = Bits(40, 60, {R(10, 2, 24, 22), R(16, 22, 18, 24), R(10, 24, 24, 45)});
        CLocateInfo info = Limits();
        info.vecCharRect = {R(10, 2, 24, 45)}; // 43 = 1.19 x 36
        lc.SplitAllWideChar(tall, info);
        ASSERT_EQ(2u, info.vecCharRect.size());
        EXPECT_EQ(info.vecCharRect[0].bottom, info.vecCharRect[1].top);
        EXPECT_GE(info.vecCharRect[0].bottom, 22);
        EXPECT_LE(info.vecCharRect[0].bottom, 24);
        info.vecCharRect = {R(10, 2, 24, 56)}; // 54 = 1.5 x 36
        lc.SplitAllWideChar(tall, info);
        EXPECT_TRUE(info.vecCharRect.empty());
    }
}

TEST(LocateCharMerge, ConfidenceDecidesMerges)
{
    // Two boxes read 40 each, together 90: merged (2 x 90 > 40 + 40). A third reads 95 alone.
    std::vector<int> block = {40, 90, 0, 90, 40, 20, 0, 20, 95};
    int* rows[] = {block.data(), block.data() + 3, block.data() + 6};
    CLocateChar lc;
    std::vector<CMatch> best;
    lc.CalcCharMaxMatch(0, 3, rows, best);
    ASSERT_EQ(4u, best.size());
    EXPECT_EQ(180, best[2].score);
    EXPECT_EQ(0, best[2].index);
    EXPECT_EQ(275, best[3].score);
    EXPECT_EQ(2, best[3].index);
    // Equal scores: the shorter span wins.
    std::vector<int> tie = {50, 50, 50, 50};
    int* tieRows[] = {tie.data(), tie.data() + 2};
    lc.CalcCharMaxMatch(0, 2, tieRows, best);
    EXPECT_EQ(100, best[2].score);
    EXPECT_EQ(1, best[2].index);
}

TEST(LocateCharMerge, UpDownMergeAndSmoothing)
{
    CLocateChar lc;
    CLocateInfo info = Limits();
    info.vecCharRect = {R(30, 10, 44, 20), R(10, 10, 24, 40), R(31, 22, 44, 40)};
    lc.MergeCharUpDown(info);
    ASSERT_EQ(2u, info.vecCharRect.size());
    EXPECT_TRUE(Same(R(30, 10, 44, 40), info.vecCharRect[1]));

    // Median: a top jutting above both neighbours is cut down; one lying below keeps it.
    info.nSmooth = 1;
    info.vecCharRect = {R(0, 10, 10, 40), R(12, 4, 22, 40), R(24, 10, 34, 40), R(36, 14, 46, 40), R(48, 10, 58, 40)};
    lc.SmoonthBlock(info);
    EXPECT_EQ(10, info.vecCharRect[1].top);
    EXPECT_EQ(14, info.vecCharRect[3].top);

    // Fitted line through the tops: the low outlier is not moved up, the high one is moved down.
    info.nSmooth = 2;
    info.vecCharRect = {R(0, 10, 10, 40), R(12, 10, 22, 40), R(24, 0, 34, 40), R(36, 12, 46, 40), R(48, 10, 58, 40)};
    lc.SmoonthBlock(info);
    EXPECT_EQ(10, info.vecCharRect[2].top); // 40 high, outside 32 +- 6: not in the fit, moved down to it
    EXPECT_EQ(12, info.vecCharRect[3].top); // below the fitted line: kept
}

TEST(LocateCharMerge, MergeCharAndTheWholeSequenceRefuse)
{
    CLocateChar lc;
    CLocateInfo info = Limits();
    info.vecCharRect = {R(0, 0, 5, 5), R(6, 0, 9, 5)};
    EXPECT_EQ(0, lc.MergeChar(info, 1, 1));
    EXPECT_EQ(0, lc.MergeChar(info, 1, 0));
    EXPECT_EQ(0, lc.MergeChar(info, 0, 2));
    EXPECT_EQ(2u, info.vecCharRect.size());
    EXPECT_EQ(1, lc.MergeChar(info, 0, 1));
    EXPECT_TRUE(Same(R(0, 0, 9, 5), info.vecCharRect[0]));

    CRawImage image = Bits(100, 50, {});
    CRecogInfo setting;
    setting.locateInfo = Limits();
    EXPECT_EQ(0, lc.MergeAndSpliteChar(image, setting)); // no boxes
    setting.locateInfo.nMinElementNum = 40;
    setting.locateInfo.vecCharRect = {R(10, 10, 24, 40), R(30, 10, 44, 40)};
    EXPECT_EQ(0, lc.MergeAndSpliteChar(image, setting)); // 2 of at least 40
    // Too many boxes after merging: emptied.
    setting.locateInfo = Limits();
    for (int i = 0; i < 80; ++i)
        setting.locateInfo.vecCharRect.push_back(R(i * 20, 10, i * 20 + 14, 40));
    EXPECT_EQ(0, lc.MergeAndSpliteChar(image, setting));
    EXPECT_TRUE(setting.locateInfo.vecCharRect.empty());
}
