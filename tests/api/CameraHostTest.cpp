// A C host's preview loop through the shared library: synthetic NV21 frames of a specimen identity card front
// moving over a dark textured scene, then still; every frame through the per-frame calls, found with dlsym, and the
// signalled frame recognised with its fields read.
#include "IdCardGen.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kCardWidth = idcardgen::kCardWidth, kCardHeight = idcardgen::kCardHeight;

// An NV21 frame: a dark scene of blotches, with the card's front at (x, y) unless absent.
std::vector<unsigned char> Frame(const dictgen::GreyImage& front, int x, int y, bool card)
{
    std::vector<unsigned char> frame(static_cast<size_t>(kWidth) * kHeight * 3 / 2, 128);
    for (int r = 0; r < kHeight; ++r)
        for (int c = 0; c < kWidth; ++c) {
            const unsigned hash =
                (static_cast<unsigned>(r / 16) * 73856093u) ^ (static_cast<unsigned>(c / 16) * 19349663u);
            unsigned char v = static_cast<unsigned char>(30 + hash % 40);
            const int u = c - x, w = r - y;
            if (card && u >= 0 && u < front.width && w >= 0 && w < front.height)
                v = front.pixels[static_cast<size_t>(w) * front.width + u];
            frame[static_cast<size_t>(r) * kWidth + c] = v;
        }
    return frame;
}

} // namespace

TEST(CameraHost, PreviewLoopThroughTheSharedLibrary)
{
    const std::string path = std::string(IDCARD_BINARY_DIR) + "/lib/libidcard.so";
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto find = [library](const char* name) {
        void* symbol = dlsym(library, name);
        EXPECT_NE(symbol, nullptr) << name;
        return symbol;
    };
    auto init = reinterpret_cast<int (*)(const wchar_t*, int, const wchar_t*)>(find("InitIDCard"));
    auto freeEngine = reinterpret_cast<void (*)()>(find("FreeIDCard"));
    auto setId = reinterpret_cast<int (*)(int, int*, int)>(find("SetIDCardID"));
    auto setParameter = reinterpret_cast<void (*)(int, int)>(find("SetParameter"));
    auto setCropType = reinterpret_cast<void (*)(int)>(find("SetVideoStreamCropTypeEx"));
    auto setRoi = reinterpret_cast<int (*)(int, int, int, int)>(find("SetROI"));
    auto load = reinterpret_cast<int (*)(unsigned char*, int, int, int, int)>(find("LoadBufferImageEx"));
    auto signal = reinterpret_cast<int (*)(unsigned char*, int, int)>(find("GetAcquireSignalType"));
    auto confirm = reinterpret_cast<int (*)(unsigned char*, int, int, int, float*, float*, float*, float*)>(
        find("ConfirmSideLine"));
    auto confirmEx = reinterpret_cast<int (*)(int)>(find("ConfirmSideLineEx"));
    auto corners =
        reinterpret_cast<int (*)(int*, int*, int*, int*, int*, int*, int*, int*)>(find("GetRealTimeFourConersEx"));
    auto clear = reinterpret_cast<int (*)(unsigned char*, int, int, int)>(find("CheckPicIsClear"));
    auto spot = reinterpret_cast<int (*)()>(find("DetectLightspot"));
    auto recogFrame = reinterpret_cast<int (*)(unsigned char*, int, int, int, int, int, int, int, int, int)>(
        find("RecogNV21ImageEx"));
    auto reset = reinterpret_cast<int (*)()>(find("ResetImageData"));
    ASSERT_FALSE(::testing::Test::HasFailure());

    const std::string engine = std::string(IDCARD_BINARY_DIR) + "/engine";
    idcardgen::CardRenderer renderer(engine + "/");
    ASSERT_TRUE(renderer.ok());
    std::mt19937 rng(35);
    const idcardgen::CardText card = renderer.Draw(rng);
    const dictgen::GreyImage front = renderer.Front(card);
    ASSERT_EQ(front.width, kCardWidth);
    ASSERT_EQ(front.height, kCardHeight);
    auto result = reinterpret_cast<int (*)(int, wchar_t*, int*)>(find("GetRecogResult"));
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(init(L"", 1, std::wstring(engine.begin(), engine.end()).c_str()), 0);
    int any[] = {0};
    ASSERT_EQ(setId(2, any, 1), 0);
    setParameter(1, 2);
    setCropType(1);
    setRoi(0, 0, kWidth, kHeight);

    const int x = 320, y = 140;
    int fired = -1;
    std::vector<unsigned char> chosen;
    for (int i = 0; i < 14 && fired < 0; ++i) {
        SCOPED_TRACE(i);
        // Three empty frames, three with the card moving in, then the card still.
        const bool still = i >= 6;
        std::vector<unsigned char> frame =
            Frame(front, still ? x : x - 90 + 30 * (i - 3), still ? y : y + 24 - 8 * (i - 3), i >= 3);
        EXPECT_EQ(load(frame.data(), kWidth, kHeight, 24, 0), 0);
        const int s = signal(frame.data(), kWidth, kHeight);
        float a1 = 0, a2 = 0, a3 = 0, angle = 0;
        confirm(frame.data(), kWidth, kHeight, 8, &a1, &a2, &a3, &angle);
        const int search = confirmEx(0);
        EXPECT_NE(search, -1);
        EXPECT_NE(search, -2);
        EXPECT_NE(search, -3);
        int c[8] = {};
        const int tracked = corners(&c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7]);
        if (i >= 7) {
            // The still card's corners, tracked from its second still frame on, within 1.5 % of the diagonal.
            const int truth[8] = {
                x, y, x + kCardWidth - 1, y, x, y + kCardHeight - 1, x + kCardWidth - 1, y + kCardHeight - 1};
            EXPECT_EQ(tracked, 1);
            for (int k = 0; k < 4; ++k)
                EXPECT_LT(std::hypot(c[2 * k] - truth[2 * k], c[2 * k + 1] - truth[2 * k + 1]),
                          0.015 * std::hypot(kWidth, kHeight))
                    << k;
        }
        const int sharp = clear(frame.data(), kWidth, kHeight, 8);
        EXPECT_TRUE(sharp == 0 || sharp == 1);
        const int glare = spot();
        EXPECT_TRUE(glare == 0 || glare == -2) << glare;
        if (s == 1) {
            EXPECT_TRUE(still);
            fired = i;
            chosen = frame;
        }
    }
    EXPECT_EQ(fired, 7); // the fifth frame with the card in view
    ASSERT_FALSE(chosen.empty());
    // The chosen frame's card as the only image: a front, its identity number read.
    ASSERT_EQ(recogFrame(chosen.data(), kWidth, kHeight, x, x + kCardWidth, y, y + kCardHeight, 0, 2, 0), 2);
    wchar_t number[64] = {};
    int length = 64;
    ASSERT_EQ(result(5, number, &length), 0);
    EXPECT_EQ(std::wstring(number), card.number);
    EXPECT_EQ(recogFrame(chosen.data(), kWidth, kHeight, x, kWidth + 1, y, y + kCardHeight, 0, 2, 0), 0);
    EXPECT_EQ(recogFrame(nullptr, kWidth, kHeight, x, x + 10, y, y + 10, 0, 2, 0), 0);
    // The engine object is shared by every test of the binary: what this one set, and the document it read (its
    // main and sub id), are put back as start-up found them, whatever test runs next.
    setParameter(-1, 0);
    setCropType(0);
    setRoi(0, 0, 0, 0);
    reset();
    freeEngine();
    dlclose(library);
}
