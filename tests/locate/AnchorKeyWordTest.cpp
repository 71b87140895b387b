// Anchor placement from found rectangles and key words.
#include "locate/KeyWordProcess.h"
#include "locate/LocateAnchorProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// LocateAnchors takes an anchor only when its nIndex equals its position in the list, so the
// helper numbers them that way; the other members keep their defaults.
std::vector<CAnchor> Anchors(int n)
{
    std::vector<CAnchor> anchors(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        anchors[static_cast<size_t>(i)].nIndex = i;
    return anchors;
}

// Types 1 to 6 choose the left, right, top or bottom edge, the middle row or the middle column of
// the found rectangle; dis is added to that coordinate.
CLocateAnchor Ref(int index, int type, int dis)
{
    CLocateAnchor r;
    r.nAnchorIndex = index;
    r.anchorType = type;
    r.nDisToAnchor = dis;
    return r;
}

tagRECT Rect(int l, int t, int r, int b)
{
    tagRECT rc;
    rc.left = l;
    rc.top = t;
    rc.right = r;
    rc.bottom = b;
    return rc;
}

// One recognised character per letter of text, 10 pixels wide with `gap` between them; candidate 1 from second.
std::vector<OCR_RESULT> Line(const std::string& text, int gap = 2, const std::string& second = "")
{
    std::vector<OCR_RESULT> out;
    int x = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        OCR_RESULT r{};
        r.left = x;
        r.right = x + 10;
        // Every second character sits one pixel lower, so that means over an even count end in a
        // half and show the rounding down: tops 5, 6, 5, 6 give 5.
        r.top = 5 + static_cast<int>(i % 2);
        r.bottom = 25 + static_cast<int>(i % 2);
        for (int c = 0; c < kQuelbyCandidates; ++c) {
            r.wCode[c] = kQuelbyEmptyCode;
            r.wDistance[c] = kQuelbyEmptyDistance;
        }
        r.wCode[0] = static_cast<uint16_t>(text[i]);
        if (i < second.size())
            r.wCode[1] = static_cast<uint16_t>(second[i]);
        out.push_back(r);
        // With the default gap character i starts at x = 12 * i, which the anchor expectations
        // below rely on.
        x += 10 + gap;
    }
    return out;
}

CKeyWord Text(const std::wstring& content, int type = 1)
{
    CKeyWord kw;
    kw.nConfirmType = type;
    kw.content = content.c_str();
    return kw;
}

} // namespace

TEST(LocateAnchors, PlacementTable)
{
    const tagRECT rect = Rect(10, 20, 110, 60);
    struct Case
    {
        const char* what;
        // A bound of -1 means no bound. The maximum is inclusive: position 110 passes a maximum of
        // 110.
        int type, dis, minPos, maxPos;
        bool enabled;
        // The answer is 0 when the reference is served, 2 for an unknown type and 3 when no anchor
        // was placed. For the horizontal middle, (10 + 110) / 2 + 1 gives 61.
        int answer, pos;
        bool enable;
    } cases[] = {
        {"left", 1, 5, -1, -1, false, 0, 15, true},
        {"right", 2, 0, -1, -1, false, 0, 110, true},
        {"top", 3, -4, -1, -1, false, 0, 16, true},
        {"bottom", 4, 0, -1, -1, false, 0, 60, true},
        {"vertical middle", 5, 0, -1, -1, false, 0, 40, true},
        {"horizontal middle", 6, 1, -1, -1, false, 0, 61, true},
        {"below the minimum", 1, 0, 11, -1, false, 3, 0, false},
        {"above the maximum", 2, 0, -1, 100, false, 3, 0, false},
        {"within bounds", 2, 0, 100, 110, false, 0, 110, true},
        {"already enabled stays", 1, 0, -1, -1, true, 0, 77, true},
        {"unknown type", 7, 0, -1, -1, false, 2, 0, false},
        {"type 0", 0, 0, -1, -1, false, 2, 0, false},
    };
    CLocateAnchorProcess process;
    for (const Case& c : cases) {
        std::vector<CAnchor> anchors = Anchors(1);
        anchors[0].nMinPos = c.minPos;
        anchors[0].nMaxPos = c.maxPos;
        anchors[0].bEnable = c.enabled;
        // 77 lies on no edge of the rectangle, so it shows that an anchor already enabled keeps
        // its place although the call answers 0.
        anchors[0].anchorPos = c.enabled ? 77 : 0;
        EXPECT_EQ(c.answer, process.LocateAnchors({Ref(0, c.type, c.dis)}, rect, anchors)) << c.what;
        EXPECT_EQ(c.pos, anchors[0].anchorPos) << c.what;
        EXPECT_EQ(c.enable, anchors[0].bEnable) << c.what;
        if (c.answer == 0 && !c.enabled) {
            EXPECT_EQ(c.type, anchors[0].anchorType) << c.what;
        }
    }
}

TEST(LocateAnchors, ReferencesToMissingOrForeignAnchorsAndBadTypes)
{
    CLocateAnchorProcess process;
    const tagRECT rect = Rect(10, 20, 110, 60);
    std::vector<CAnchor> anchors = Anchors(3);
    anchors[1].nIndex = 5; // position 1 holds another anchor
    // Past the list and a foreign anchor: nothing placed.
    EXPECT_EQ(3, process.LocateAnchors({Ref(9, 1, 0), Ref(1, 1, 0), Ref(-1, 1, 0)}, rect, anchors));
    EXPECT_FALSE(anchors[1].bEnable);
    // A type 7 stops the loop: the references after it are not applied, the ones before are.
    EXPECT_EQ(2, process.LocateAnchors({Ref(0, 1, 0), Ref(2, 7, 0), Ref(2, 3, 0)}, rect, anchors));
    EXPECT_TRUE(anchors[0].bEnable);
    EXPECT_FALSE(anchors[2].bEnable);
}

TEST(LocateAnchors, RelocationMovesOnlyKeyWordAnchors)
{
    CLocateAnchorProcess process;
    std::vector<CAnchor> anchors = Anchors(2);
    anchors[0].bEnable = true; // placed by a region: stays
    anchors[0].anchorPos = 3;
    // Anchor 0 is enabled with nKeyWordPos still -1, which marks it as not placed by a key word,
    // so it is passed over. Anchor 1 takes the left edge, 50, and records the 4 passed in as its
    // key word position.
    EXPECT_EQ(0, process.RelocateAnchors({Ref(0, 1, 0), Ref(1, 1, 0)}, 4, 0, Rect(50, 0, 60, 10), anchors));
    EXPECT_EQ(3, anchors[0].anchorPos);
    EXPECT_EQ(-1, anchors[0].nKeyWordPos);
    EXPECT_EQ(50, anchors[1].anchorPos);
    EXPECT_EQ(4, anchors[1].nKeyWordPos);
    // A key word's anchor moves again, to the later match.
    EXPECT_EQ(0, process.RelocateAnchors({Ref(1, 2, 0)}, 7, 0, Rect(50, 0, 90, 10), anchors));
    EXPECT_EQ(90, anchors[1].anchorPos);
    EXPECT_EQ(7, anchors[1].nKeyWordPos);
    EXPECT_EQ(2, anchors[1].anchorType);
    // Out of range: untouched.
    anchors[1].nMaxPos = 95;
    process.RelocateAnchors({Ref(1, 2, 10)}, 8, 0, Rect(50, 0, 90, 10), anchors);
    EXPECT_EQ(90, anchors[1].anchorPos);
    EXPECT_EQ(7, anchors[1].nKeyWordPos);
}

TEST(KeyWord, ContentMatchesInOrder)
{
    CKeyWordProcess process;
    struct Case
    {
        const char* what;
        std::string text, second;
        std::wstring content;
        int start, end;
    } cases[] = {
        {"surrounded", "XABCDY", "", L"ABCD", 1, 4},
        {"letters out of order do not match", "ADDD", "", L"ABCD", -1, -1},
        {"reversed", "DCBA", "", L"ABCD", -1, -1},
        {"first letter twice", "AABCD", "", L"ABCD", -1, -1},
        {"foreign letter inside", "ABXCD", "", L"ABCD", -1, -1},
        {"second candidate counts", "A8CD", "?B", L"ABCD", 0, 3},
        {"found after a broken run", "ABXABCD", "", L"ABCD", 3, 6},
        {"only the first 20 letters", "ABCDEFGHIJKLMNOPQRSTZZ", "", L"ABCDEFGHIJKLMNOPQRSTUVW", 0, 19},
        {"empty content", "ABCD", "", L"", -1, -1},
    };
    // In "AABCD" the second A breaks the run begun by the first and does not start a new one, so
    // nothing is found; after the foreign X in "ABXABCD" the search begins afresh and finds 3 to
    // 6. The 23-letter content is matched by its first 20 letters, hence the end 19.
    for (const Case& c : cases) {
        int start = 9, end = 9;
        const int answer = process.FindKeyWordContent(Line(c.text, 2, c.second), Text(c.content), 0, start, end);
        EXPECT_EQ(c.start < 0 ? 1 : 0, answer) << c.what;
        EXPECT_EQ(c.start, start) << c.what;
        EXPECT_EQ(c.end, end) << c.what;
    }
}

TEST(KeyWord, ConfirmTypes)
{
    CKeyWordProcess process;
    CLine line;
    line.recogInfo.vecResult = Line("NAME", 3);
    line.recogInfo.vecResult[2].left += 25; // a gap of 28 before "M"
    line.recogInfo.vecResult[2].right += 25;
    // E moves along with M, which keeps their gap at 3: the boxes are now N 0-10, A 13-23, M 51-61
    // and, once widened, E 64-84.
    line.recogInfo.vecResult[3].left += 25;
    line.recogInfo.vecResult[3].right += 25;
    line.recogInfo.vecResult[3].right += 10; // "E" 20 wide

    // Type 0 looks for a gap and answers with the character after it: 28 pixels before M, index 2.
    CKeyWord gap = Text(L"", 0);
    gap.nMinWidth = 20; // no maximum
    // Type 2 looks for a single character by its width: only E, 20 wide, lies in 15 to 25.
    CKeyWord wide = Text(L"", 2);
    wide.nMinWidth = 15;
    wide.nMaxWidth = 25;
    CKeyWord extent = Text(L"ME", 3);
    extent.nMaxWidth = 20; // "ME" is 10 + 3 + 20 = 33 wide
    // Type 3 matches the content and then checks the box around it. A and M span 13 to 61, 48
    // wide, and rows 5 to 26, so the height is 21 although each letter is 20 high.
    CKeyWord extentOk = Text(L"AM", 3);
    extentOk.nMaxWidth = 60;
    extentOk.nMinHeight = 21;
    extentOk.nMaxHeight = 21;
    CKeyWord unknown = Text(L"NAME", 9);
    line.vecLineKeyWord = {gap, wide, extent, extentOk, unknown, Text(L"NAME")};
    struct Case
    {
        // k is the place in vecLineKeyWord; 6 and -1 lie outside its six entries and count as not
        // found.
        int k, start, end;
    } cases[] = {{0, 2, 2}, {1, 3, 3}, {2, -1, -1}, {3, 1, 2}, {4, -1, -1}, {5, 0, 3}, {6, -1, -1}, {-1, -1, -1}};
    for (const Case& c : cases) {
        int start = 9, end = 9;
        EXPECT_EQ(c.start < 0 ? 1 : 0, process.FindKeyWord(line, c.k, start, end)) << c.k;
        EXPECT_EQ(c.start, start) << c.k;
        EXPECT_EQ(c.end, end) << c.k;
    }
    std::vector<int> positions, keyWords;
    std::vector<tagRECT> rects;
    // The lists run in parallel, one entry for each key word found; key words 2 and 4 are left
    // out, so rects[3] belongs to key word 5, "NAME".
    EXPECT_EQ(4, process.GetMatchNum(line, positions, keyWords, rects));
    EXPECT_EQ((std::vector<int>{0, 1, 3, 5}), keyWords);
    // "NAME": lefts 0 .. right of E; tops 5, 6, 5, 6 -> 5; bottoms 25, 26, 25, 26 -> 25.
    EXPECT_EQ(0, rects[3].left);
    EXPECT_EQ(line.recogInfo.vecResult[3].right, rects[3].right);
    EXPECT_EQ(5, rects[3].top);
    EXPECT_EQ(25, rects[3].bottom);
}

TEST(KeyWord, ConfirmKeyWordInfoPlacesAnchorsAndRecordsTheMatch)
{
    CKeyWordProcess process;
    CLine line;
    line.recogInfo.vecResult = Line("XNAMEY");
    CKeyWord name = Text(L"NAME");
    name.vecCLocateAnchor = {Ref(0, 2, 5), Ref(1, 4, 0)};
    CKeyWord missing = Text(L"DATE");
    missing.vecCLocateAnchor = {Ref(2, 1, 0)};
    line.vecLineKeyWord = {name, missing};
    std::vector<CAnchor> anchors = Anchors(3);
    // A key word that is not found does not change the answer; its anchor stays off and its
    // nKeyWordPos is -1.
    EXPECT_EQ(0, process.ConfirmKeyWordInfo(line, anchors));
    EXPECT_TRUE(anchors[0].bEnable);
    EXPECT_EQ(line.recogInfo.vecResult[4].right + 5, anchors[0].anchorPos);
    EXPECT_EQ(25, anchors[1].anchorPos); // mean bottom of N A M E: 26, 25, 26, 25 -> 25
    EXPECT_FALSE(anchors[2].bEnable);
    EXPECT_EQ(1, line.vecLineKeyWord[0].nKeyWordPos);
    EXPECT_EQ(-1, line.vecLineKeyWord[1].nKeyWordPos);
}

TEST(KeyWord, ActiveAnchorTriesTheOtherLinesAndPlacesLineAnchors)
{
    CKeyWordProcess process;
    CRegion region;
    region.vecLine.resize(2);
    region.vecLine[0].nIndex = 0;
    region.vecLine[1].nIndex = 1;
    // Line 0 expects five key words; its text holds the two of line 1 (40 % of its own found: 0).
    for (const wchar_t* w : {L"AAA", L"BBB", L"CCC", L"DDD", L"EEE"})
        region.vecLine[0].vecLineKeyWord.push_back(Text(w));
    CKeyWord sex = Text(L"SEX");
    sex.vecCLocateAnchor = {Ref(0, 1, 0)};
    CKeyWord date = Text(L"DATE");
    date.vecCLocateAnchor = {Ref(1, 1, 0)};
    region.vecLine[1].vecLineKeyWord = {sex, date};
    region.vecLine[1].vecCLocateAnchor = {Ref(2, 3, -2), Ref(3, 1, 0), Ref(4, 5, 0)};
    region.vecLine[1].recogInfo.vecResult = Line("Q");
    region.vecLine[0].recogInfo.vecResult = Line("SEXMDATE");
    std::vector<CAnchor> anchors = Anchors(5);

    EXPECT_EQ(1, process.ActiveAnchor(region, 0, anchors));
    EXPECT_TRUE(anchors[0].bEnable);
    EXPECT_EQ(0, anchors[0].anchorPos);
    EXPECT_EQ(4 * 12, anchors[1].anchorPos); // "DATE" starts at character 4
    EXPECT_EQ(0, region.vecLine[1].vecLineKeyWord[0].nKeyWordPos);
    EXPECT_EQ(4, region.vecLine[1].vecLineKeyWord[1].nKeyWordPos);
    // Line 1's own characters are back.
    ASSERT_EQ(1u, region.vecLine[1].recogInfo.vecResult.size());
    // Line anchors: mean top of the two boxes (5 and 5) - 2; horizontal references are skipped.
    EXPECT_EQ(3, anchors[2].anchorPos);
    EXPECT_FALSE(anchors[3].bEnable);
    EXPECT_TRUE(anchors[4].bEnable);
    EXPECT_EQ(15, anchors[4].anchorPos);

    // Nothing found anywhere: 0.
    region.vecLine[0].recogInfo.vecResult = Line("ZZZZ");
    EXPECT_EQ(0, process.ActiveAnchor(region, 0, anchors));
    EXPECT_EQ(1, process.ActiveLineAnchor(region, 0, {}, anchors));
    // The region has two lines, so 5 is past the end; this and the empty box list above both
    // answer 1.
    EXPECT_EQ(1, process.ActiveLineAnchor(region, 5, {Rect(0, 0, 1, 1)}, anchors));
}
