/*
 * Checks the bridge to the character engine, the text conversion helpers and the slot for a
 * cropping provider, all without a real engine or model. The bridge reaches its engine through a
 * static table of function pointers, which the fixture swaps for a recording fake before each test
 * and puts back afterwards. The crop tests plug plain functions into the slot in the same way.
 * Engine table, init flags, platform and directory are static, so each test has to start from a
 * reset state and leave none of its own behind.
 */
#include "ipservice/IPRecog.h"
#include "ipservice/IPCommanfunc.h"
#include "ipservice/SIDDLCrop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A stand-in engine that records every call and answers what the test asks.
struct FakeEngine
{
    // The engine table holds plain function pointers, which carry no object, so all recording has
    // to be static and be reset by the fixture.
    static inline std::vector<std::string> calls;
    static inline int initAnswer = 0;
    static inline int parameterAnswer = 0;
    static inline int recogAnswer = 0;
    static inline std::string directory;

    static int Init(int mainType, int subType, char* dir)
    {
        calls.push_back("init " + std::to_string(mainType) + " " + std::to_string(subType));
        directory = dir;
        return initAnswer;
    }
    static int SetParameter(int mainType, int subType, int a, int b)
    {
        calls.push_back("param " + std::to_string(mainType) + " " + std::to_string(subType) + " " + std::to_string(a) +
                        " " + std::to_string(b));
        return parameterAnswer;
    }
    static int Recog(OCR_REGION* region, OCR_RESULT* result)
    {
        calls.push_back("recog " + std::to_string(region->nWidth) + "x" + std::to_string(region->nHeight));
        // Gives the test a visible trace of the rectangle coming back: a right edge of 12 must end
        // up as 11 in the result.
        region->right -= 1; // the engine clips the rectangle
        result->wCode[0] = 'A';
        return recogAnswer;
    }
};

// Needs static storage, because the bridge keeps only its address.
const CIPRecog::EngineEntries kFake = {&FakeEngine::Init, &FakeEngine::SetParameter, &FakeEngine::Recog};

class RecogBridge : public ::testing::Test
{
protected:
    // Puts the static state of bridge and fake back to a known start, since whatever an earlier
    // test set would otherwise still be in force.
    void SetUp() override
    {
        CIPRecog::m_pEngine = &kFake;
        FakeEngine::calls.clear();
        FakeEngine::initAnswer = FakeEngine::parameterAnswer = FakeEngine::recogAnswer = 0;
        CIPRecog::m_bInit = false;
        CIPRecog::SetPlatform(0);
        CIPRecog::SetEngineDirectory(L"/engine/");
    }
    // Without this, later tests in the same program would still call the fake.
    void TearDown() override { CIPRecog::m_pEngine = &CIPRecog::kQuelbyEntries; }
};

} // namespace

TEST_F(RecogBridge, InitialisesAndReadsThroughTheEngine)
{
    CIPRecog recog;
    // The engine answers 0 for success, while the bridge turns that into true. The last two
    // arguments go on to SetParameter unchanged.
    EXPECT_TRUE(recog.RecogKernerInit(QUELBY_CHAR_ENGINE, 18, 257, 1));
    EXPECT_TRUE(CIPRecog::m_bInit);
    EXPECT_EQ(FakeEngine::directory, "/engine/");
    // Initialises again on every call.
    EXPECT_TRUE(recog.RecogKernerInit(QUELBY_CHAR_ENGINE, 18, 257, 1));
    // Two requests leave four entries: an init flag that is already set does not shorten the
    // second one.
    EXPECT_EQ(FakeEngine::calls,
              (std::vector<std::string>{"init 1 18", "param 1 18 257 1", "init 1 18", "param 1 18 257 1"}));

    const struct
    {
        int init, parameter;
        bool ok;
        size_t calls;
    } cases[] = {{0, 0, true, 2}, {1, 0, false, 1}, {0, 3, false, 2}};
    // A refused Init ends the sequence after one call; a refused SetParameter comes after two.
    // Either one makes the whole initialisation fail.
    for (const auto& c : cases) {
        FakeEngine::calls.clear();
        FakeEngine::initAnswer = c.init;
        FakeEngine::parameterAnswer = c.parameter;
        EXPECT_EQ(recog.RecogKernerInit(QUELBY_CHAR_ENGINE, 7, 257, 1), c.ok);
        EXPECT_EQ(FakeEngine::calls.size(), c.calls);
    }
}

TEST_F(RecogBridge, RecogCharRefusesEmptyRectanglesAndKeepsTheEngineRectangle)
{
    CIPRecog recog;
    CRawImage image;
    image.Init(40, 30, 8, 300);
    OCR_RESULT result{};
    // Zero width, zero height, and a right edge left of the left edge. All are answered with 2
    // before the engine is called at all, even for its initialisation.
    const tagRECT empty[] = {{5, 5, 5, 20}, {5, 20, 15, 20}, {9, 5, 4, 20}};
    for (const tagRECT& r : empty)
        EXPECT_EQ(recog.RecogChar(&image, result, r), 2);
    EXPECT_TRUE(FakeEngine::calls.empty());
    FakeEngine::recogAnswer = 0;
    EXPECT_EQ(recog.RecogChar(&image, result, tagRECT{2, 3, 12, 20}), 0);
    // The engine receives the size of the whole image, 40 x 30, not that of the 10 x 17 rectangle.
    EXPECT_EQ(FakeEngine::calls.back(), "recog 40x30");
    EXPECT_EQ(result.right, 11);
    EXPECT_EQ(result.bottom, 20);
    EXPECT_EQ(result.wCode[0], 'A');

    FakeEngine::calls.clear();
    FakeEngine::initAnswer = 1;
    // This variant initialises the engine itself with the given sub type. When that fails it
    // returns 1, and neither a parameter nor a recognition call follows.
    EXPECT_EQ(recog.RecogChar2017(&image, result, tagRECT{2, 3, 12, 20}, 12), 1);
    EXPECT_EQ(FakeEngine::calls, std::vector<std::string>{"init 1 12"});
}

TEST_F(RecogBridge, PlatformChoosesTheSubType)
{
    CIPRecog recog;
    // The type set here is used on platform 0 only; platform 1 initialises with sub type 12
    // instead.
    recog.SetType(18);
    // The return value is the platform in force, not an error code: 2 is not accepted and leaves
    // platform 0.
    EXPECT_EQ(CIPRecog::SetPlatform(2), 0);
    EXPECT_EQ(CIPRecog::m_currPlatform, 0);
    EXPECT_TRUE(recog.SetPlatformRecogInfo());
    EXPECT_EQ(FakeEngine::calls.front(), "init 1 18");
    EXPECT_EQ(CIPRecog::SetPlatform(1), 1);
    FakeEngine::calls.clear();
    EXPECT_TRUE(recog.SetPlatformRecogInfo());
    EXPECT_EQ(FakeEngine::calls.front(), "init 1 12");
    recog.ReInit();
    EXPECT_FALSE(CIPRecog::m_bInit);
}

TEST_F(RecogBridge, EngineDirectoryIsRefusedRatherThanCut)
{
    // The wide path is stored as UTF-8, so the one character U+4E2D takes the three bytes e4 b8
    // ad.
    EXPECT_EQ(CIPRecog::SetEngineDirectory(L"/data/\x4e2d/"), 0);
    EXPECT_STREQ(CIPRecog::lpInstallDir, "/data/\xe4\xb8\xad/");
    // A path of 1024 characters does not fit and is refused whole. As with a null path, the
    // directory set before stays in place.
    std::wstring tooLong(1024, L'a');
    EXPECT_EQ(CIPRecog::SetEngineDirectory(tooLong.c_str()), -1);
    EXPECT_EQ(CIPRecog::SetEngineDirectory(nullptr), -1);
    EXPECT_STREQ(CIPRecog::lpInstallDir, "/data/\xe4\xb8\xad/");
}

TEST(IPCommanfunc, TextConversions)
{
    char out[16];
    // The pair stands for 0x10000 + (0x3D << 10) + 0x200 = U+1F600, four bytes in UTF-8. The
    // returned length leaves out the terminator.
    const unsigned short pair[] = {0xD83D, 0xDE00, 0};
    EXPECT_EQ(CIPCommanfunc::UTF16To8(out, pair, sizeof out), 4);
    EXPECT_EQ(std::string(out), "\xF0\x9F\x98\x80");
    const unsigned short lone[] = {0xD83D, 0};
    EXPECT_EQ(CIPCommanfunc::UTF16To8(out, lone, sizeof out), 1);
    EXPECT_EQ(std::string(out), "?");
    const unsigned short lowFirst[] = {0xDE00, 0xD83D, 0};
    CIPCommanfunc::UTF16To8(out, lowFirst, sizeof out);
    EXPECT_EQ(std::string(out), "??"); // surrogates combine only as a high-low pair

    // The first two bytes of a three-byte sequence. The decoder has to answer -1 at the given end
    // instead of reading on.
    const char cut[] = "\xE4\xB8";
    const char* p = cut;
    EXPECT_EQ(CIPCommanfunc::DecodeCharUTF8(p, cut + 2), -1);
    unsigned short units[8] = {};
    // The literal is split because a hex escape takes in every hex digit that follows, and "b" is
    // one. The byte FF never occurs in UTF-8 and becomes a question mark.
    CIPCommanfunc::UTF8To16(units,
                            "a\xFF"
                            "b",
                            4);
    EXPECT_EQ(units[0], 'a');
    EXPECT_EQ(units[1], '?');

    EXPECT_EQ(CIPCommanfunc::my_itoa(-205, out), 4);
    // Five bytes are compared so that the terminator is checked too.
    EXPECT_EQ(std::memcmp(out, "-205", 5), 0);
    wchar_t wide[16];
    EXPECT_EQ(CIPCommanfunc::my_itoa(3071, wide), 4);
    EXPECT_EQ(std::wstring(wide), L"3071");

    char four[4];
    // The capacity includes the terminator, so four bytes hold three characters and the text is
    // cut.
    EXPECT_EQ(CIPCommanfunc::WCharToUTF8Char(four, L"abcd", 4), 3);
    EXPECT_EQ(std::string(four), "abc");

    int pos = 0;
    unsigned short encoded[2];
    // The position moves on by the units written, two for a pair. 0x1F600 - 0x10000 = 0xF600,
    // whose upper ten bits 0x3D give D83D and whose lower ten bits 0x200 give DE00.
    CIPCommanfunc::EncodeCharUTF16(0x1F600, encoded, pos);
    EXPECT_EQ(pos, 2);
    EXPECT_EQ(encoded[0], 0xD83D);
    EXPECT_EQ(encoded[1], 0xDE00);

    wchar_t target[8];
    // Returns 0 for success, not a length as the conversions above do.
    EXPECT_EQ(CIPCommanfunc::UTF8CharToWChar(target, "\xe4\xb8\xad", 8), 0);
    EXPECT_EQ(target[0], L'\x4e2d');
    EXPECT_EQ(CIPCommanfunc::ws2s(L"\x4e2d"), "\xe4\xb8\xad");
    EXPECT_EQ(CIPCommanfunc::s2ws("\xe4\xb8\xad"), L"\x4e2d");
}

TEST(IPCommanfunc, LenientParsingSetsTheEnd)
{
    // The used count includes leading blanks, sign and hex prefix: "  42abc" stops after 4
    // characters. Text without a leading number gives 0 and leaves the end at the start, which is
    // how a caller tells it from a real zero.
    const struct
    {
        const wchar_t* text;
        int base;
        long value;
        size_t used;
    } cases[] = {{L"  42abc", 10, 42, 4},
                 {L"-17", 10, -17, 3},
                 {L"0x1F!", 16, 31, 4},
                 {L"\x4e2d"
                  L"12",
                  10, 0, 0},
                 {L"", 10, 0, 0}};
    for (const auto& c : cases) {
        wchar_t* end = nullptr;
        EXPECT_EQ(CIPCommanfunc::wcstol(c.text, &end, c.base), c.value) << c.used;
        EXPECT_EQ(static_cast<size_t>(end - c.text), c.used);
    }
    EXPECT_EQ(CIPCommanfunc::Wtoi(L" 88 "), 88);
    EXPECT_EQ(CIPCommanfunc::Lfopen(L"/nonexistent/\x4e2d.txt", L"rb"), nullptr);
}

namespace {

int g_cropCalls = 0;
int g_unloadCalls = 0;
std::vector<unsigned char> g_planes;

int FakeCrop(unsigned char* planes, int w, int h, int channels, int* out)
{
    ++g_cropCalls;
    // Copies the pixels during the call so that the test can compare them after AutoCrop has
    // returned. The cast comes first so that the product is formed in size_t.
    g_planes.assign(planes, planes + static_cast<size_t>(w) * h * channels);
    out[0] = 42;
    return 5;
}

void FakeUnload(CSIDDLCrop*)
{
    ++g_unloadCalls;
}

} // namespace

// A slot without a provider answers with negative codes and leaves the output array alone, and
// unloading it is harmless.
TEST(SIDDLCrop, EmptySlotRefusesEveryRequest)
{
    CSIDDLCrop slot;
    EXPECT_EQ(slot.InitDL(L"any.model"), -1);
    int out[4] = {7, 7, 7, 7};
    unsigned char row[6] = {};
    unsigned char* rows[1] = {row};
    EXPECT_EQ(slot.AutoCrop(rows, 2, 1, 3, out), -3);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(slot.UnloadDL(), 0);

    // A loaded flag without entries calls nothing.
    CSIDDLCrop::bIsInit = true;
    // With the flag set, InitDL answers 1 without needing a model name. Cropping still fails with
    // -3, because the function pointer is checked as well as the flag.
    EXPECT_EQ(slot.InitDL(nullptr), 1);
    EXPECT_EQ(slot.AutoCrop(rows, 2, 1, 3, out), -3);
    EXPECT_EQ(slot.UnloadDL(), 0);
    EXPECT_FALSE(CSIDDLCrop::bIsInit);
}

TEST(SIDDLCrop, ProviderGetsChannelSeparatedPixels)
{
    CSIDDLCrop slot;
    slot.m_pCrop = &FakeCrop;
    slot.m_pUnload = &FakeUnload;
    // The flag is static and shared by all slots, while the two entries are set on this one; the
    // unload at the end clears it again for other tests.
    CSIDDLCrop::bIsInit = true;
    // 2 x 2 pixels of 3 channels: byte (c x h + y) x w + x of the buffer is byte 3x + c of row y.
    unsigned char r0[6] = {1, 2, 3, 4, 5, 6}, r1[6] = {7, 8, 9, 10, 11, 12};
    unsigned char* rows[2] = {r0, r1};
    int out[2] = {};
    EXPECT_EQ(slot.AutoCrop(rows, 2, 2, 3, out), 5);
    EXPECT_EQ(out[0], 42);
    // For example x = 1, y = 0, c = 1 lands at (1 x 2 + 0) x 2 + 1 = 5, which holds 5, byte 4 of
    // the first row. Each channel forms a full 2 x 2 plane before the next begins.
    EXPECT_EQ(g_planes, (std::vector<unsigned char>{1, 4, 7, 10, 2, 5, 8, 11, 3, 6, 9, 12}));
    // Unloading calls the provider's own function once and then drops the entry, so a later crop
    // cannot reach an unloaded provider.
    EXPECT_EQ(slot.UnloadDL(), 0);
    EXPECT_EQ(g_unloadCalls, 1);
    EXPECT_EQ(slot.m_pCrop, nullptr);
    EXPECT_FALSE(CSIDDLCrop::bIsInit);
}
