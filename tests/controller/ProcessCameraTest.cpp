// Camera-frame signals and frame recognition: the presence signals' counting rule over frames of known centre
// statistics, the zone kinds over frames of drawn character rows, and the recognition of a frame rectangle.
#include "ProcessFixture.h"
#include "TestData.h"
#include "controller/Process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Frame = std::vector<unsigned char>;

// A width x height frame of columns alternating between a and b.
Frame Columns(int width, int height, unsigned char a, unsigned char b)
{
    Frame frame(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            frame[static_cast<size_t>(y) * width + x] = x % 2 == 0 ? a : b;
    return frame;
}

// Rows of character-sized black boxes on white: one row per entry of counts, each box w x h with gap pixels
// between boxes, rows pitch pixels apart, starting at (x0, y0).
Frame CharacterRows(int width, int height, const std::vector<int>& counts, int x0, int y0, int w, int h, int gap,
                    int pitch)
{
    Frame frame(static_cast<size_t>(width) * height, 235);
    for (size_t row = 0; row < counts.size(); ++row) {
        const int top = y0 + static_cast<int>(row) * pitch;
        for (int k = 0; k < counts[row]; ++k) {
            const int left = x0 + k * (w + gap);
            for (int y = top; y < top + h && y < height; ++y)
                for (int x = left; x < left + w && x < width; ++x)
                    frame[static_cast<size_t>(y) * width + x] = 20;
        }
    }
    return frame;
}

// A zone frame of 640 x 200 with rows of the given box counts.
Frame Zone(const std::vector<int>& counts)
{
    return CharacterRows(640, 200, counts, 10, 20, 8, 14, 6, 50);
}

fs::path EngineDirectory(const std::string& name)
{
    fs::path dir = fs::path(testdata::ScratchDir()) / "camera" / name;
    fs::remove_all(dir);
    processfixture::WriteEngineDirectory(dir);
    return dir;
}

} // namespace

// Five qualifying frames in a row fire once; the count starts again only after a frame that does not qualify.
TEST(ProcessCamera, PresenceSignalFiresOnTheFifthQualifyingFrame)
{
    CProcess engine;                           // the signals need no start-up
    Frame contrast = Columns(100, 50, 0, 255); // mean 127, deviation about 128
    Frame dark = Columns(100, 50, 10, 10);
    std::vector<int> answers;
    for (int i = 0; i < 6; ++i)
        answers.push_back(engine.GetAcquireSignalType(contrast.data(), 100, 50));
    EXPECT_EQ(answers, (std::vector<int>{0, 0, 0, 0, 1, 0}));
    EXPECT_EQ(engine.GetAcquireSignalType(dark.data(), 100, 50), 0);
    answers.clear();
    for (int i = 0; i < 5; ++i)
        answers.push_back(engine.GetAcquireSignalType(contrast.data(), 100, 50));
    EXPECT_EQ(answers, (std::vector<int>{0, 0, 0, 0, 1}));
    // Refused frames change nothing: after a reset, four frames, three refusals and a fifth still fire.
    EXPECT_EQ(engine.GetAcquireSignalType(dark.data(), 100, 50), 0);
    for (int i = 0; i < 4; ++i)
        engine.GetAcquireSignalType(contrast.data(), 100, 50);
    EXPECT_EQ(engine.GetAcquireSignalType(nullptr, 100, 50), 0);
    EXPECT_EQ(engine.GetAcquireSignalType(contrast.data(), 0, 50), 0);
    EXPECT_EQ(engine.GetAcquireSignalType(contrast.data(), 100, 0), 0);
    EXPECT_EQ(engine.GetAcquireSignalType(contrast.data(), 100, 50), 1);
}

// The brightness test's two limits: the mean at least 91 and the deviation above 10, both met exactly.
TEST(ProcessCamera, PresenceSignalLimits)
{
    struct Case
    {
        unsigned char a, b; // the centre holds a and b in equal parts
        bool qualifies;
    };
    const Case cases[] = {
        {80, 102, true},   // mean 91, deviation 11
        {79, 101, false},  // mean 90
        {81, 101, false},  // deviation exactly 10
        {200, 200, false}, // uniform
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + "/" + std::to_string(c.b));
        CProcess engine;
        Frame frame = Columns(100, 50, c.a, c.b);
        int fired = 0;
        for (int i = 0; i < 5; ++i)
            fired += engine.GetAcquireSignalType(frame.data(), 100, 50);
        EXPECT_EQ(fired, c.qualifies ? 1 : 0);
    }
}

// The three presence forms share one count; the four-argument form with a kind other than 3 answers 0 and leaves
// the count running. The binarisation form refuses a centre that is mostly black.
TEST(ProcessCamera, PresenceFormsShareOneCount)
{
    CProcess engine;
    Frame contrast = Columns(100, 50, 0, 255);
    Frame white(100 * 50, 255);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(engine.GetAcquireSignalType(contrast.data(), 100, 50), 0);
    EXPECT_EQ(engine.GetAcquireSignalTypeEx(white.data(), 100, 50, 2), 0);
    EXPECT_EQ(engine.GetAcquireSignalTypeEx(white.data(), 100, 50, 3), 1);

    // A centre of wide black bars with thin white gaps: far more than 65 % black.
    Frame bars(200 * 100, 0);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; x += 10)
            bars[static_cast<size_t>(y) * 200 + x] = 255;
    CProcess other;
    int fired = 0;
    for (int i = 0; i < 5; ++i)
        fired += other.GetAcquireSignalTypeEx(white.data(), 100, 50);
    EXPECT_EQ(fired, 1);
    for (int i = 0; i < 5; ++i)
        fired += other.GetAcquireSignalTypeEx(bars.data(), 200, 100);
    EXPECT_EQ(fired, 1);
}

// The zone kind is reported on the fourth frame that shows it with no frame of another kind between.
TEST(ProcessCamera, ZoneKindsNeedFourFramesOfOneKind)
{
    const Frame longZone = Zone({44, 44});
    const Frame mediumZone = Zone({36, 36});
    const Frame shortZone = Zone({30, 30, 30});
    const Frame oneLine = Zone({44});
    struct Case
    {
        const char* name;
        std::vector<const Frame*> frames;
        std::vector<int> answers;
    };
    const Case cases[] = {
        {"L L L L", {&longZone, &longZone, &longZone, &longZone}, {0, 0, 0, 1}},
        {"L L M L", {&longZone, &longZone, &mediumZone, &longZone}, {0, 0, 0, 0}},
        {"M M M M", {&mediumZone, &mediumZone, &mediumZone, &mediumZone}, {0, 0, 0, 2}},
        {"S S S S", {&shortZone, &shortZone, &shortZone, &shortZone}, {0, 0, 0, 3}},
        // A frame with fewer than two counted lines leaves the counters as they are.
        {"L L 1 L L", {&longZone, &longZone, &oneLine, &longZone, &longZone}, {0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CProcess engine;
        std::vector<int> answers;
        for (const Frame* frame : c.frames)
            answers.push_back(engine.GetAcquireMRZSignalEx(frame->data(), 640, 200, 0, 640, 0, 200, 0));
        EXPECT_EQ(answers, c.answers);
    }
}

// The IOS form reads 24-bit rows and shares the counters; a rectangle outside the frame answers 0 and leaves them.
TEST(ProcessCamera, ZoneKindsFromColourRowsAndRefusedRectangles)
{
    const Frame grey = Zone({30, 30, 30});
    std::vector<std::vector<unsigned char>> colour(200, std::vector<unsigned char>(640 * 3));
    std::vector<unsigned char*> rows;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 640; ++x)
            for (int c = 0; c < 3; ++c)
                colour[y][3 * x + c] = grey[static_cast<size_t>(y) * 640 + x];
        rows.push_back(colour[y].data());
    }
    CProcess engine;
    EXPECT_EQ(engine.GetAcquireMRZSignalIOS(rows.data(), 640, 200, 0, 640, 0, 200, 0), 0);
    EXPECT_EQ(engine.GetAcquireMRZSignalEx(grey.data(), 640, 200, 0, 640, 0, 200, 0), 0);
    EXPECT_EQ(engine.GetAcquireMRZSignalIOS(rows.data(), 640, 200, 0, 640, 0, 200, 0), 0);
    // Refused: no counter moves.
    EXPECT_EQ(engine.GetAcquireMRZSignalEx(grey.data(), 640, 200, 0, 641, 0, 200, 0), 0);
    EXPECT_EQ(engine.GetAcquireMRZSignalEx(grey.data(), 640, 200, 10, 10, 0, 200, 0), 0);
    EXPECT_EQ(engine.GetAcquireMRZSignalEx(grey.data(), 640, 200, -1, 640, 0, 200, 0), 0);
    EXPECT_EQ(engine.GetAcquireMRZSignalIOS(rows.data(), 640, 200, 0, 640, 0, 201, 0), 0);
    EXPECT_EQ(engine.GetAcquireMRZSignalIOS(nullptr, 640, 200, 0, 640, 0, 200, 0), 0);
    EXPECT_EQ(engine.GetAcquireMRZSignalIOS(rows.data(), 640, 200, 0, 640, 0, 200, 0), 3);
}

// The zone of two long lines in a 1280 x 720 frame is found on a half-size copy and reported in frame pixels.
TEST(ProcessCamera, MachineReadableZoneRectangle)
{
    const Frame frame = CharacterRows(1280, 720, {58, 58}, 40, 500, 12, 20, 8, 60);
    CProcess engine;
    int l = -7, t = -7, r = -7, b = -7;
    ASSERT_EQ(engine.GetAcquireMRZSignal(frame.data(), 1280, 720, l, t, r, b), 1);
    for (int v : {l, t, r, b})
        EXPECT_EQ(v % 2, 0) << v;
    // The two rows span x 40 .. 1192 and y 500 .. 580; the margin is 10 half-size pixels.
    EXPECT_NEAR(l, 40 - 20, 4);
    EXPECT_NEAR(t, 500 - 20, 4);
    EXPECT_NEAR(r, 1192 + 20, 4);
    EXPECT_NEAR(b, 580 + 20, 4);

    const Frame single = CharacterRows(1280, 720, {58}, 40, 500, 12, 20, 8, 60);
    l = t = r = b = -7;
    EXPECT_EQ(engine.GetAcquireMRZSignal(single.data(), 1280, 720, l, t, r, b), 0);
    EXPECT_EQ(l, -7);
    EXPECT_EQ(b, -7);
}

// The frame's rectangle, turned, becomes the only image; a refused frame or rectangle keeps the images.
TEST(ProcessCamera, FrameRecognitionTakesTheTurnedRectangle)
{
    fs::path dir = EngineDirectory("nv21");
    CProcess engine;
    ASSERT_EQ(engine.InitIDCard(nullptr, 1, (dir.wstring() + L"/").c_str()), 0);
    Frame frame = Columns(800, 600, 40, 200);
    frame[static_cast<size_t>(100) * 800 + 50] = 7; // the rectangle's top-left pixel
    engine.RecogNV21ImageEx(frame.data(), 800, 600, 50, 690, 100, 580, 1, 2, 1);
    ASSERT_EQ(engine.Images().size(), 1u);
    const CRawImage& turned = engine.Images().front().srcImage;
    EXPECT_EQ(turned.m_nWidth, 480);
    EXPECT_EQ(turned.m_nHeight, 640);
    EXPECT_EQ(turned.m_nBitCount, 8);
    // A quarter turn anticlockwise brings the top-left pixel to the bottom-left.
    EXPECT_EQ(turned.Row(639)[0], 7);
    EXPECT_TRUE(engine.ImageLoaded());

    struct Refused
    {
        const char* name;
        const unsigned char* data;
        int width, height, left, right, top, bottom;
    };
    const Refused refused[] = {
        {"null frame", nullptr, 800, 600, 0, 100, 0, 100},   {"width 0", frame.data(), 0, 600, 0, 100, 0, 100},
        {"height 0", frame.data(), 800, 0, 0, 100, 0, 100},  {"right past", frame.data(), 800, 600, 0, 801, 0, 100},
        {"empty", frame.data(), 800, 600, 100, 100, 0, 100}, {"bottom past", frame.data(), 800, 600, 0, 100, 0, 601},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(engine.RecogNV21ImageEx(r.data, r.width, r.height, r.left, r.right, r.top, r.bottom, 0, 2, 1), 0);
        ASSERT_EQ(engine.Images().size(), 1u);
        EXPECT_EQ(engine.Images().front().srcImage.m_nWidth, 480);
    }
    for (auto [rotation, w, h] : {std::tuple{0, 640, 480}, {2, 640, 480}, {3, 480, 640}}) {
        SCOPED_TRACE(rotation);
        engine.RecogNV21ImageEx(frame.data(), 800, 600, 50, 690, 100, 580, rotation, 2, 1);
        EXPECT_EQ(engine.Images().front().srcImage.m_nWidth, w);
        EXPECT_EQ(engine.Images().front().srcImage.m_nHeight, h);
    }
}
