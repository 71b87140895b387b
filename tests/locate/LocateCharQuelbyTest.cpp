// Engine choice and confidence: the score's worked values and bounds, the ratio fit's windows and overrides, and the
// per-box choice among engines (ties, windows, refusals), on hand-made results and the trained MRZ dictionary.
#include "RecogSupport.h"

#include "locate/LocateChar.h"

#include <gtest/gtest.h>

#include <random>

using namespace recogtest;

// The expected scores follow (9 * D + S) / 10 in whole numbers. D is the share the other
// candidates' distances have in the sum, 100 * (sum - first) / sum, taken after any swap; S rates
// the box shape. For distances 100 and four times 300, D is 120000 / 1300 = 92, and a full S of
// 100 gives (828 + 100) / 10 = 92. A lone candidate has D = 0 and can earn 10 at best.
TEST(LocateCharQuelby, CalcConfidenceWorkedValues)
{
    // In the names, h is the box's width * 100 / height and g the ratio's value. The expected S
    // agrees with |2g - h| * 100 / g, capped at 100, so h = 2g gives 0 and h = 3g gives 100 again.
    // A 40 x 12 box against 300 has h = 333, S = 89 and scores (828 + 89) / 10 = 91. At 10 high
    // the same sum would give 89, so the expected 92 shows the flat box getting the full S.
    struct Case
    {
        const char* name;
        OCR_RESULT result;
        CCharRatio ratio;
        int score;
        uint16_t first; // candidate 0 afterwards
    } cases[] = {
        {"all distances 0", Result(u"11111", {0, 0, 0, 0, 0}), Ratio(2, 50), 0, '1'},
        {"digit 10 x 20 against 50", Result(u"17777", {100, 300, 300, 300, 300}), Ratio(2, 50), 92, '1'},
        {"flat box lower than 11 fits a wide ratio", Result(u"-----", {100, 300, 300, 300, 300}, {0, 0, 40, 10}),
         Ratio(0, 300), 92, '-'},
        {"the same box 12 high", Result(u"-----", {100, 300, 300, 300, 300}, {0, 0, 40, 12}), Ratio(0, 300), 91, '-'},
        {"h = g", Result(u"AB", {100, 100}, {0, 0, 10, 10}), Ratio(0, 100), (9 * 50 + 100) / 10, 'A'},
        {"h = 3g folds to a perfect shape", Result(u"AB", {100, 100}, {0, 0, 30, 10}), Ratio(0, 100),
         (9 * 50 + 100) / 10, 'A'},
        {"h = 2g is no shape at all", Result(u"AB", {100, 100}, {0, 0, 20, 10}), Ratio(0, 100), (9 * 50) / 10, 'A'},
        {"candidate 1 matches and is swapped in", Result(u"O0", {100, 300}), Ratio(2, 50), (9 * 25 + 100) / 10, '0'},
        {"no candidate of the type", Result(u"AB", {100, 300}), Ratio(2, 50), 0, 'A'},
        {"ratio without a width-to-height value", Result(u"12", {100, 300}), Ratio(2, 0), 0, '1'},
        {"one listed character is forced", Result(u"XY", {100, 300}), Ratio(10, 50, L"K"), (9 * 75 + 100) / 10, 'K'},
        {"a list of characters", Result(u"XK", {100, 300}), Ratio(10, 50, L"JK"), (9 * 25 + 100) / 10, 'K'},
        {"an empty candidate matches nothing", Result(u"A", {100}), Ratio(0, 50), (9 * 0 + 100) / 10, 'A'},
        {"an unknown type never matches", Result(u"12", {100, 300}), Ratio(7, 50), 0, '1'},
        {"ideograph", Result(u"\u4E00", {100, 300}), Ratio(1, 50), (9 * 0 + 100) / 10, 0x4E00},
        {"the shape score is capped at 100", Result(u"AB", {100, 100}, {0, 0, 1000, 10}), Ratio(0, 10), 55, 'A'},
    };
    CLocateChar lc;
    for (Case& c : cases) {
        // CalcConfidence reorders the candidates in place, so it works on a copy and the table
        // keeps its input.
        OCR_RESULT r = c.result;
        EXPECT_EQ(c.score, lc.CalcConfidence(r, c.ratio)) << c.name;
        EXPECT_EQ(c.first, r.wCode[0]) << c.name;
    }
    // The swap moves each code with its own distance.
    OCR_RESULT r = Result(u"O0", {100, 300});
    // '0' wins although its distance is the larger one: the type of the ratio decides the swap,
    // not the distance.
    lc.CalcConfidence(r, Ratio(2, 50));
    EXPECT_EQ(300, r.wDistance[0]);
    EXPECT_EQ('O', r.wCode[1]);
    EXPECT_EQ(100, r.wDistance[1]);
}

TEST(LocateCharQuelby, ConfidenceStaysBelowTheNotReadMarker)
{
    // A caller can tell a box that was not read from a poor reading only while the two ranges do
    // not meet, so this is settled at compile time.
    static_assert(CLocateChar::kConfidenceNotRead > CLocateChar::kMaxConfidence, "the marker cannot be earned");
    std::mt19937 rng(17);
    // The ranges go past valid input on purpose: zero and negative box sides and ratio values,
    // types below and above the known ones, and distances over all 16 bits, so that ten of them
    // add up to as much as 655350.
    std::uniform_int_distribution<int> d(0, 65535), side(-50, 400), type(-1, 11), code(0, 3);
    const uint16_t codes[] = {'5', 'K', 'k', 0x4E00};
    CLocateChar lc;
    for (int i = 0; i < 20000; ++i) {
        OCR_RESULT r{};
        r.left = 0;
        r.top = 0;
        r.right = side(rng);
        r.bottom = side(rng);
        for (int k = 0; k < 10; ++k) {
            r.wCode[k] = codes[code(rng)];
            r.wDistance[k] = static_cast<uint16_t>(d(rng));
        }
        const int c = lc.CalcConfidence(r, Ratio(type(rng), side(rng), L"5"));
        // The lower bound matters as much as the upper one: a negative side or ratio value must
        // not carry its sign into the score.
        ASSERT_GE(c, 0);
        ASSERT_LE(c, CLocateChar::kMaxConfidence);
    }
}

// The window runs from start up to but not including end, as the second case shows: with 0 and 2,
// three equal matches yield index 1, not 2. A single ratio is taken whatever the window and type,
// so a letter gets index 0 from a digit ratio with window 5 to 6.
TEST(LocateCharQuelby, ConfirmCharRatioWindows)
{
    CLocateChar lc;
    struct Case
    {
        const char* name;
        OCR_RESULT result;
        // Where no type match settles it, the box shape does: a 10 x 10 box has the value 100, so
        // a ratio of 100 is nearer than one of 50. In the last case this outweighs the letter
        // match at 50.
        std::vector<CCharRatio> ratios;
        int start, end;
        int index;
        uint16_t first;
    } cases[] = {
        {"one ratio", Result(u"A", {100}), {Ratio(2, 300)}, 5, 6, 0, 'A'},
        {"the last match inside the window",
         Result(u"1", {100}),
         {Ratio(2, 50), Ratio(2, 50), Ratio(2, 50)},
         0,
         2,
         1,
         '1'},
        {"the first match outside when none inside",
         Result(u"1", {100}),
         {Ratio(3, 50), Ratio(2, 50), Ratio(2, 50)},
         0,
         1,
         1,
         '1'},
        {"no match: the nearest", Result(u"#", {100}, {0, 0, 10, 10}), {Ratio(2, 50), Ratio(3, 100)}, 0, 2, 1, '#'},
        {"a match from candidate 1 swaps it in", Result(u"O0", {100, 300}), {Ratio(2, 50), Ratio(2, 50)}, 0, 2, 1, '0'},
        {"a far type match yields to the nearest, which forces its character",
         Result(u"OQ0", {100, 200, 300}, {0, 0, 10, 10}),
         {Ratio(3, 50), Ratio(10, 100, L"0")},
         0,
         2,
         1,
         '0'},
    };
    for (Case& c : cases) {
        OCR_RESULT r = c.result;
        // No ratio has index -7, so a call that leaves the index unwritten fails the check.
        int index = -7;
        EXPECT_EQ(0, lc.ConfirmCharRatio(r, c.ratios, c.start, c.end, index)) << c.name;
        EXPECT_EQ(c.index, index) << c.name;
        EXPECT_EQ(c.first, r.wCode[0]) << c.name;
    }
    // The forced character was candidate 2: the two trade places with their distances.
    OCR_RESULT r = Result(u"OQ0", {100, 200, 300}, {0, 0, 10, 10});
    int index;
    lc.ConfirmCharRatio(r, {Ratio(3, 50), Ratio(10, 100, L"0")}, 0, 2, index);
    EXPECT_EQ(300, r.wDistance[0]);
    EXPECT_EQ('O', r.wCode[2]);
    EXPECT_EQ(100, r.wDistance[2]);
    // No candidate holds it: candidate 0 takes it with the last valid candidate's distance.
    r = Result(u"OQ", {100, 200}, {0, 0, 10, 10});
    lc.ConfirmCharRatio(r, {Ratio(3, 50), Ratio(10, 100, L"0")}, 0, 2, index);
    EXPECT_EQ('0', r.wCode[0]);
    EXPECT_EQ(200, r.wDistance[0]);
    // A match from candidate 1 keeps each code with its distance.
    r = Result(u"O0", {100, 300});
    lc.ConfirmCharRatio(r, {Ratio(2, 50), Ratio(2, 50)}, 0, 2, index);
    EXPECT_EQ(300, r.wDistance[0]);
    EXPECT_EQ('O', r.wCode[1]);
    EXPECT_EQ(100, r.wDistance[1]);
}

TEST(LocateCharQuelby, GetCharQuelbyChoosesAmongEngines)
{
    UseEngineDir();
    CRecogInfo s;
    ASSERT_TRUE(RenderLine(U"7K", 28, s.firstImage, s.locateInfo.vecCharRect));
    CLocateChar lc;
    libIDCardQuelby::QUELBYINDEX choice;
    OCR_RESULT r{};
    // Without engines the answer is 1; a box index outside the vector, on either side, gives 2
    // below.
    EXPECT_EQ(1, lc.GetCharQuelby(s, 0, choice, r));
    s.vecQuelby = {CharEngine(6, {Ratio(0, 60)}), CharEngine(6, {Ratio(0, 60)})};
    EXPECT_EQ(2, lc.GetCharQuelby(s, 2, choice, r));
    EXPECT_EQ(2, lc.GetCharQuelby(s, -1, choice, r));

    // Equal fits: the first engine stays.
    choice = {};
    // The engines are identical, so their scores tie, and a later engine has to do better than the
    // earlier one to replace it.
    EXPECT_EQ(0, lc.GetCharQuelby(s, 0, choice, r));
    EXPECT_EQ(0, choice.nQuelbyIndex);
    EXPECT_EQ(0, choice.nRatioIndex);
    EXPECT_GT(choice.nConfidence, 0);
    EXPECT_EQ('7', r.wCode[0]);

    // Engine 0 reads a second image that does not hold the box (answer 2): engine 1's window is still its own.
    ASSERT_GT(s.locateInfo.vecCharRect[0].left, 0);
    s.secondImage.Init(1, 1, 8, 300);
    s.vecQuelby = {CharEngine(6, {Ratio(3, 60), Ratio(3, 60)}), CharEngine(6, {Ratio(2, 60)})};
    s.vecQuelby[0].nRecogImgeType = 1;
    choice = {};
    EXPECT_EQ(0, lc.GetCharQuelby(s, 0, choice, r));
    EXPECT_EQ(1, choice.nQuelbyIndex);
    // The ratio index counts within the chosen engine: it is 0 here although engine 0 brings two
    // ratios of its own.
    EXPECT_EQ(0, choice.nRatioIndex);

    // A named engine only; an engine whose ratios do not fit the reading is passed over.
    s.vecQuelby = {CharEngine(6, {Ratio(2, 60)}), CharEngine(6, {Ratio(3, 60)})};
    s.vecQuelby[0].vecCharRatio.push_back(Ratio(2, 60));
    choice = {};
    // The engine index is input as well as output: set before the call, it names the engine to
    // use.
    choice.nQuelbyIndex = 1;
    EXPECT_EQ(0, lc.GetCharQuelby(s, 1, choice, r));
    EXPECT_EQ(1, choice.nQuelbyIndex);
    EXPECT_EQ('K', r.wCode[0]);

    // No engine accepted: the engine index asked for stays, confidence 0, the result untouched.
    s.vecQuelby = {CharEngine(99, {Ratio(0, 60)})};
    choice = {};
    choice.nQuelbyIndex = -1;
    OCR_RESULT untouched = Result(u"Z", {1});
    // The return value is 0 even though nothing was read, so a caller has to look at the
    // confidence before using the result.
    EXPECT_EQ(0, lc.GetCharQuelby(s, 0, choice, untouched));
    EXPECT_EQ(-1, choice.nQuelbyIndex);
    EXPECT_EQ(0, choice.nConfidence);
    EXPECT_EQ('Z', untouched.wCode[0]);
}

TEST(LocateCharQuelby, GetCharConfidenceReadsTheUnionAndRestoresBoxZero)
{
    UseEngineDir();
    CRecogInfo s;
    ASSERT_TRUE(RenderLine(U"A<B", 28, s.firstImage, s.locateInfo.vecCharRect));
    s.vecQuelby = {CharEngine(6, {Ratio(0, 60)})};
    // The union of the boxes takes the place of box 0 during the call, so its edges are kept here
    // to compare afterwards.
    const tagRECT box0 = s.locateInfo.vecCharRect[0];
    CLocateChar lc;
    int engine = -5;
    OCR_RESULT r{};
    // The two numbers are the first and last box of the union, both included; 2 and 2 read the
    // third box alone.
    const int c = lc.GetCharConfidence(s, 2, 2, engine, r);
    EXPECT_GT(c, 0);
    EXPECT_EQ(0, engine);
    EXPECT_EQ('B', r.wCode[0]);
    // The result's position is that of the union in the line image, not that of the original box
    // 0.
    EXPECT_EQ(s.locateInfo.vecCharRect[2].left, r.left);
    EXPECT_EQ(box0.left, s.locateInfo.vecCharRect[0].left);
    EXPECT_EQ(box0.right, s.locateInfo.vecCharRect[0].right);
    // The union of all three boxes spans the line.
    lc.GetCharConfidence(s, 0, 2, engine, r);
    EXPECT_EQ(box0.left, r.left);
    EXPECT_EQ(s.locateInfo.vecCharRect[2].right, r.right);
    // With three boxes, index 3 is past the end. This, a reversed range and an empty engine list
    // all give -1, which no real confidence can be.
    EXPECT_EQ(-1, lc.GetCharConfidence(s, 1, 3, engine, r));
    EXPECT_EQ(-1, lc.GetCharConfidence(s, 2, 1, engine, r));
    s.vecQuelby.clear();
    EXPECT_EQ(-1, lc.GetCharConfidence(s, 0, 0, engine, r));
}
