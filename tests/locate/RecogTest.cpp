// The recogniser's engine calls with the trained dictionaries: single characters with clipping and refusals, the
// general engine, whole lines through the stand-in line recogniser, and the per-box reading of a whole setting.
#include "RecogSupport.h"

#include "engine/Tesseract400.h"
#include "locate/Recog.h"

#include <gtest/gtest.h>

#include <array>
#include <dlfcn.h>

using namespace recogtest;

namespace {

// A setting over an OCR-B line read by one MRZ engine (sub type 6) whose ratio accepts any character.
CRecogInfo MrzSetting(const std::u32string& text, int size = 28)
{
    CRecogInfo s;
    EXPECT_TRUE(RenderLine(text, size, s.firstImage, s.locateInfo.vecCharRect));
    s.vecQuelby = {CharEngine(6, {Ratio(0, 70)})};
    return s;
}

typedef void (*ScriptFn)(int, const uint16_t*, const uint16_t*, int);

// The stand-in line recogniser as the engine's line recogniser, with a script of characters (code, box).
struct FakeLine
{
    void* lib = dlopen(FAKE_RECOG_FULL, RTLD_NOW);
    FakeLine() { libIDCardQuelby::LineRecognizer().SetLibraryName(FAKE_RECOG_FULL); }
    ~FakeLine()
    {
        QuelbyFree(4, 0);
        if (lib)
            dlclose(lib);
    }
    void Script(const std::vector<std::array<uint16_t, 5>>& chars)
    {
        auto script = reinterpret_cast<ScriptFn>(dlsym(lib, "FakeRecogScript"));
        ASSERT_NE(nullptr, script);
        std::vector<uint16_t> codes, boxes;
        for (const auto& c : chars) {
            codes.push_back(c[0]);
            boxes.insert(boxes.end(), {c[1], c[2], c[3], c[4]});
        }
        script(static_cast<int>(codes.size()), codes.data(), boxes.data(), 0);
    }
};

CQuelbyInfo LineEngine(const wchar_t* filter = L"")
{
    CQuelbyInfo q;
    q.quelbyMainType = 4;
    q.nQuelbySubType = 0;
    q.nRecogType = 0;
    q.nRecogImgeType = 0;
    q.strFilterPlus = filter;
    return q;
}

} // namespace

TEST(Recog, EngineDirectory)
{
    EXPECT_EQ(0, CRecog::SetEngineDirectory(L"/data/engine/"));
    EXPECT_STREQ("/data/engine/", CRecog::EngineDirectory());
    EXPECT_EQ(0, CRecog::SetEngineDirectory(L"/d\u00e9p\u00f4t/"));
    EXPECT_STREQ("/d\xc3\xa9p\xc3\xb4t/", CRecog::EngineDirectory());
    // A directory that does not fit is not cut: no engine starts from it.
    EXPECT_EQ(1, CRecog::SetEngineDirectory(std::wstring(1100, L'a').c_str()));
    EXPECT_STREQ("", CRecog::EngineDirectory());
    UseEngineDir();
}

TEST(Recog, RecogCharClipsAndRefuses)
{
    UseEngineDir();
    CRecogInfo s = MrzSetting(U"P<UTO");
    const int W = s.firstImage.m_nWidth, H = s.firstImage.m_nHeight;
    tagRECT last = s.locateInfo.vecCharRect.back();
    s.locateInfo.vecCharRect.push_back(tagRECT{last.left, last.top, W + 40, H + 5}); // past the right edge
    s.locateInfo.vecCharRect.push_back(tagRECT{-50, 0, -10, H});                     // left of the image
    CRecog recog;
    OCR_RESULT r{};
    EXPECT_EQ(0, recog.RecogChar(s, 0, 0, r));
    EXPECT_EQ('P', r.wCode[0]);
    EXPECT_EQ(s.locateInfo.vecCharRect[0].left, r.left);
    EXPECT_EQ(1, s.vecQuelby[0].nStarted);
    EXPECT_EQ(0, recog.RecogChar(s, 5, 0, r));
    EXPECT_EQ(W, r.right); // clipped to the image, the last column kept
    EXPECT_EQ(H, r.bottom);
    EXPECT_EQ(2, recog.RecogChar(s, 6, 0, r));

    struct Case
    {
        const char* name;
        int box, engine;
        std::function<void(CRecogInfo&)> change;
    } cases[] = {
        {"box past the list", 7, 0, [](CRecogInfo&) {}},
        {"negative box", -1, 0, [](CRecogInfo&) {}},
        {"engine past the list", 0, 1, [](CRecogInfo&) {}},
        {"a line engine", 0, 0, [](CRecogInfo& x) { x.vecQuelby[0].nRecogType = 0; }},
        {"image type 2", 0, 0, [](CRecogInfo& x) { x.vecQuelby[0].nRecogImgeType = 2; }},
        {"an engine that does not start", 0, 0, [](CRecogInfo& x) { x.vecQuelby[0] = CharEngine(99, {}); }},
        {"the engine refuses the character (24-bit image)", 0, 0,
         [](CRecogInfo& x) { x.firstImage.Init(x.firstImage.m_nWidth, x.firstImage.m_nHeight, 24, 300); }},
        {"the engine refuses the filter (Latin with filter 0)", 0, 0,
         [](CRecogInfo& x) { x.vecQuelby[0] = CharEngine(11, {Ratio(0, 70)}, 0); }},
    };
    for (const Case& c : cases) {
        CRecogInfo t = s;
        c.change(t);
        EXPECT_EQ(1, recog.RecogChar(t, c.box, c.engine, r)) << c.name;
    }
}

TEST(Recog, RecogCharExUsesTheGeneralEngine)
{
    UseEngineDir();
    CRecogInfo s = MrzSetting(U"K7");
    CRecog recog;
    OCR_RESULT r{};
    const tagRECT box = s.locateInfo.vecCharRect[0];
    EXPECT_EQ(0, recog.RecogCharEx(&s.firstImage, r, box));
    EXPECT_EQ('K', r.wCode[0]);
    EXPECT_EQ(box.right, r.right);
    EXPECT_EQ(2, recog.RecogCharEx(&s.firstImage, r, tagRECT{5, 5, 5, 20}));
    // A box outside the image is refused by the engine, and said so.
    EXPECT_EQ(3, recog.RecogCharEx(&s.firstImage, r, tagRECT{-40, 0, -20, 10}));
    EXPECT_EQ(0, r.wCode[0]);
    EXPECT_EQ(3, recog.RecogCharEx(nullptr, r, box));
}

TEST(Recog, RecogRegionFiltersAndCounts)
{
    UseEngineDir();
    FakeLine fake;
    ASSERT_NE(nullptr, fake.lib);
    std::vector<std::array<uint16_t, 5>> chars;
    for (int k = 0; k < 20; ++k) // 17 digits and 3 letters
        chars.push_back({static_cast<uint16_t>(k % 7 == 3 ? 'X' : '0' + k % 10), static_cast<uint16_t>(10 * k), 2,
                         static_cast<uint16_t>(10 * k + 8), 20});
    fake.Script(chars);
    CRecogInfo s = MrzSetting(U"ABC");
    const std::vector<tagRECT> before = s.locateInfo.vecCharRect;
    CRecog recog;
    s.locateInfo.nMinElementNum = 18;
    s.locateInfo.nMaxElementNum = -1;
    EXPECT_EQ(3, recog.RecogRegion(s, LineEngine(L"0123456789")));
    EXPECT_EQ(before.size(), s.locateInfo.vecCharRect.size()); // left as it was
    s.locateInfo.nMinElementNum = 17;
    EXPECT_EQ(0, recog.RecogRegion(s, LineEngine(L"0123456789")));
    ASSERT_EQ(17u, s.vecResult.size());
    for (const OCR_RESULT& r : s.vecResult)
        EXPECT_TRUE(r.wCode[0] >= '0' && r.wCode[0] <= '9');
    EXPECT_EQ(s.vecResult[0].right, s.locateInfo.vecCharRect[0].right);
    s.locateInfo.nMaxElementNum = 16;
    EXPECT_EQ(3, recog.RecogRegion(s, LineEngine(L"0123456789")));
    s.locateInfo.nMaxElementNum = -1;
    EXPECT_EQ(0, recog.RecogRegion(s, LineEngine()));
    EXPECT_EQ(20u, s.vecResult.size());
    EXPECT_EQ(1, recog.RecogRegion(s, CharEngine(6, {})));
    fake.Script({});
    EXPECT_EQ(3, recog.RecogRegion(s, LineEngine())); // no characters
    EXPECT_EQ(20u, s.vecResult.size());
}

TEST(Recog, RecogAllCharReadsEveryBoxInPagePositions)
{
    UseEngineDir();
    const std::u32string text = U"P<UTOERIKSSON<<ANNA";
    CRecogInfo s = MrzSetting(text);
    s.lineRect = tagRECT{100, 40, 100 + s.firstImage.m_nWidth, 40 + s.firstImage.m_nHeight};
    CRecog recog;
    EXPECT_EQ(1, [&] {
        CRecogInfo none = s;
        none.vecQuelby.clear();
        return recog.RecogAllChar(none, true);
    }());
    // Without the flag only the engine indices are set.
    CRecogInfo unread = s;
    EXPECT_EQ(0, recog.RecogAllChar(unread, false));
    ASSERT_EQ(text.size(), unread.vecQuelbyIndex.size());
    EXPECT_EQ(0, unread.vecQuelbyIndex[0].nQuelbyIndex);
    EXPECT_EQ(-1, unread.vecQuelbyIndex[0].nConfidence);

    EXPECT_EQ(0, recog.RecogAllChar(s, true));
    ASSERT_EQ(text.size(), s.vecResult.size());
    EXPECT_EQ(std::u16string(text.begin(), text.end()), FirstCodes(s.vecResult));
    for (size_t j = 0; j < text.size(); ++j) {
        EXPECT_EQ(0, s.vecQuelbyIndex[j].nQuelbyIndex); // one engine: every box, whatever its shape
        EXPECT_EQ(0, s.vecQuelbyIndex[j].nRatioIndex);
        EXPECT_GT(s.vecQuelbyIndex[j].nConfidence, 0);
        EXPECT_LE(s.vecQuelbyIndex[j].nConfidence, 100);
        EXPECT_EQ(s.locateInfo.vecCharRect[j].left + 100, s.vecResult[j].left);
        EXPECT_EQ(s.locateInfo.vecCharRect[j].bottom + 40, s.vecResult[j].bottom);
    }
}

TEST(Recog, RecogAllCharChoosesEnginesByBoxShape)
{
    UseEngineDir();
    CRecogInfo s = MrzSetting(U"OO");
    // Box 0 is 10 x 30 (aspect 33), box 1 15 x 10 (aspect 150); both stored for engine 1. Engine 0 expects 33 and
    // engine 1 150: box 0 is read by every engine and engine 0 fits it better; box 1 is read by engine 1 only.
    s.locateInfo.vecCharRect[0].right = s.locateInfo.vecCharRect[0].left + 10;
    s.locateInfo.vecCharRect[0].bottom = s.locateInfo.vecCharRect[0].top + 30;
    s.locateInfo.vecCharRect[1].right = s.locateInfo.vecCharRect[1].left + 15;
    s.locateInfo.vecCharRect[1].bottom = s.locateInfo.vecCharRect[1].top + 10;
    s.vecQuelby = {CharEngine(6, {Ratio(0, 33)}), CharEngine(6, {Ratio(0, 150)})};
    s.vecQuelbyIndex.assign(2, libIDCardQuelby::QUELBYINDEX{});
    s.vecQuelbyIndex[0].nQuelbyIndex = 1;
    s.vecQuelbyIndex[1].nQuelbyIndex = 1;
    CRecog recog;
    EXPECT_EQ(0, recog.RecogAllChar(s, true));
    EXPECT_EQ(0, s.vecQuelbyIndex[0].nQuelbyIndex);
    EXPECT_EQ(1, s.vecQuelbyIndex[1].nQuelbyIndex);

    // A box no engine accepts: confidence 0, the engine index asked for, the previous box's ratio index.
    CRecogInfo t = MrzSetting(U"AB");
    t.vecQuelby = {CharEngine(6, {Ratio(0, 70)}), CharEngine(6, {Ratio(2, 70), Ratio(2, 70)})};
    t.vecQuelbyIndex.assign(2, libIDCardQuelby::QUELBYINDEX{});
    t.vecQuelbyIndex[1].nQuelbyIndex = -1;
    t.vecQuelby[0].vecCharRatio = {Ratio(0, 70)};
    t.locateInfo.vecCharRect[1] = tagRECT{-30, 0, -10, 10}; // empty after clipping: no engine reads it
    EXPECT_EQ(0, recog.RecogAllChar(t, true));
    EXPECT_EQ(0, t.vecQuelbyIndex[1].nConfidence);
    EXPECT_EQ(-1, t.vecQuelbyIndex[1].nQuelbyIndex);
    EXPECT_EQ(t.vecQuelbyIndex[0].nRatioIndex, t.vecQuelbyIndex[1].nRatioIndex);
}

TEST(Recog, RecogAllCharLetsTheLineEngineReplaceTheLine)
{
    UseEngineDir();
    FakeLine fake;
    ASSERT_NE(nullptr, fake.lib);
    fake.Script({{'A', 0, 0, 9, 20}, {'1', 10, 0, 19, 20}, {'B', 20, 0, 29, 20}});
    CRecogInfo s = MrzSetting(U"XY");
    s.lineRect = tagRECT{5, 7, 5 + s.firstImage.m_nWidth, 7 + s.firstImage.m_nHeight};
    s.vecQuelby.push_back(LineEngine());
    s.locateInfo.nMaxElementNum = -1;
    CRecog recog;
    EXPECT_EQ(0, recog.RecogAllChar(s, true));
    EXPECT_EQ(u"A1B", FirstCodes(s.vecResult));
    ASSERT_EQ(3u, s.vecQuelbyIndex.size());
    for (const auto& e : s.vecQuelbyIndex)
        EXPECT_EQ(1, e.nQuelbyIndex);
    EXPECT_EQ(15, s.vecResult[1].left); // page position
    EXPECT_EQ(10, s.locateInfo.vecCharRect[1].left);
}
