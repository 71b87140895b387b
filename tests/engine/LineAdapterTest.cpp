// The line recogniser adapter against stand-in libraries: loading failures, languages, the pixel block handed over,
// the blank pass, and the flat line functions.
#include "GlyphRender.h"

#include "engine/Quelby.h"
#include "engine/Tesseract400.h"
#include "image/ImageTypes.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <array>
#include <cstring>
#include <vector>

using namespace libIDCardQuelby;

namespace {

typedef void (*ScriptFn)(int, const uint16_t*, const uint16_t*, int);
typedef int (*LastFn)(int*, int*, int*, unsigned char*, int, int*, int*);

// Access to the stand-in's script and record through a handle of our own on the same library.
struct Fake
{
    // Opening a library that is already loaded gives the same object with one more reference, so a
    // script set here is what the adapter meets. This reference also keeps the library mapped
    // after the adapter's Free(), which lets a test still read the release count. The members
    // initialise in declaration order, so `lib` must stay ahead of the two pointers looked up
    // through it.
    void* lib = dlopen(FAKE_RECOG_FULL, RTLD_NOW);
    ScriptFn script = lib ? reinterpret_cast<ScriptFn>(dlsym(lib, "FakeRecogScript")) : nullptr;
    LastFn last = lib ? reinterpret_cast<LastFn>(dlsym(lib, "FakeRecogLast")) : nullptr;
    ~Fake()
    {
        if (lib)
            dlclose(lib);
    }
    // Characters as (code, left, top, right, bottom).
    void Script(const std::vector<std::array<uint16_t, 5>>& chars, int refuse = 0)
    {
        // The characters are split into two flat arrays: character k has its code at codes[k] and
        // its box at boxes[4k] to boxes[4k + 3]. {'A', 1, 1, 5, 9} becomes one code and the box
        // values 1, 1, 5, 9. Boxes count from the corner of the block handed over, not from the
        // image.
        std::vector<uint16_t> codes, boxes;
        for (const auto& c : chars) {
            codes.push_back(c[0]);
            boxes.insert(boxes.end(), {c[1], c[2], c[3], c[4]});
        }
        script(static_cast<int>(codes.size()), codes.data(), boxes.data(), refuse);
    }
    // A snapshot of the last block the library was given. `inits` and `releases` are running
    // counts, so the tests compare them before and after a step instead of expecting absolute
    // values.
    struct Last
    {
        int width, height, language, inits, releases;
        std::vector<unsigned char> pixels;
    };
    Last Get()
    {
        Last l;
        // The buffer needs its full size before the call, which writes through data(), and is then
        // cut to the returned pixel count. The largest block read back in these tests is 40 x 20 =
        // 800 bytes, well within 4096.
        l.pixels.resize(4096);
        const int n = last(&l.width, &l.height, &l.language, l.pixels.data(), 4096, &l.inits, &l.releases);
        l.pixels.resize(n);
        return l;
    }
};

// An 8-bit image of w x h with one row allocation per row.
struct Rows
{
    std::vector<std::vector<unsigned char>> data;
    // Pointers into `data`, filled once its rows exist. A copied Rows would still point at the
    // rows of the original. For 1-bit images the constructor's `w` counts bytes, so a width of 2
    // makes 16 pixels.
    std::vector<unsigned char*> table;
    Rows(int w, int h, unsigned char value) : data(h, std::vector<unsigned char>(w, value))
    {
        for (auto& r : data)
            table.push_back(r.data());
    }
};

// The region only borrows the row table, so `rows` must outlive it. Image size and rectangle are
// passed separately, which lets a test ask for a rectangle that reaches past the image.
OCR_REGION Region(Rows& rows, int bitCount, int width, int height, tagRECT r)
{
    OCR_REGION reg;
    reg.left = r.left;
    reg.top = r.top;
    reg.right = r.right;
    reg.bottom = r.bottom;
    reg.ppImage = rows.table.data();
    reg.nBitCount = bitCount;
    reg.nWidth = width;
    reg.nHeight = height;
    return reg;
}

} // namespace

TEST(LineAdapter, LoadingFailures)
{
    struct Case
    {
        const char* what;
        const char* library;
    };
    // The cases fail at successive stages: nothing to open, a library that opens but lacks the
    // functions, and one with only part of them. The last shows that a partly resolved library
    // must not count as loaded.
    const Case cases[] = {
        {"missing library", "libquelby-no-such-recogniser.so"},
        {"library without the functions", "libm.so.6"},
        {"library with InitRecog only", FAKE_RECOG_PARTIAL},
    };
    for (const Case& c : cases) {
        CTesseract400 adapter;
        adapter.SetLibraryName(c.library);
        EXPECT_EQ(adapter.LoadInterface(), 0) << c.what;
        EXPECT_EQ(adapter.Init("/tmp/", 0, 0), 1) << c.what;
        EXPECT_FALSE(adapter.IsLoaded()) << c.what;
        EXPECT_FALSE(adapter.IsReady(0)) << c.what;
    }
    CTesseract400 adapter;
    // The library loads this time, so the 1 from Init below can only come from the 600-character
    // directory.
    adapter.SetLibraryName(FAKE_RECOG_FULL);
    EXPECT_EQ(adapter.LoadInterface(), 1);
    EXPECT_TRUE(adapter.IsLoaded());
    // A directory of 512 bytes or more is refused.
    const std::string longDir(600, 'x');
    EXPECT_EQ(adapter.Init(longDir.c_str(), 0, 0), 1);
}

TEST(LineAdapter, LanguagesAndRefusedStart)
{
    Fake fake;
    ASSERT_NE(fake.script, nullptr);
    Rows rows(20, 10, 200);
    std::vector<OCR_RESULT> results;
    {
        CTesseract400 adapter;
        adapter.SetLibraryName(FAKE_RECOG_FULL);
        OCR_REGION reg = Region(rows, 8, 20, 10, {0, 0, 20, 10});
        EXPECT_EQ(adapter.RecogSingleLine(reg, 0, results), 1); // nothing started
        // With the refuse flag set the library loads but will not start: Init gives 2 instead of
        // the 1 of a loading failure, and the adapter stays loaded without being ready. The next
        // Script call leaves the flag at 0, so later starts succeed.
        fake.Script({}, 1);
        EXPECT_EQ(adapter.Init("/tmp/", 0, 0), 2);
        EXPECT_TRUE(adapter.IsLoaded());
        EXPECT_FALSE(adapter.IsReady(0));
        fake.Script({{'A', 1, 1, 5, 9}});
        EXPECT_EQ(adapter.Init("/tmp/", 5, 0), 0); // language 5 reads as 0
        EXPECT_EQ(adapter.Language(), 0);
        EXPECT_EQ(adapter.Init("/tmp/", 1, 0), 0);
        // Starting language 1 adds to language 0 instead of replacing it, so both are ready at
        // once.
        EXPECT_TRUE(adapter.IsReady(0));
        EXPECT_TRUE(adapter.IsReady(1));
        // The second argument does not choose the language: 0 is passed here while language 1
        // reads the line, and further down 1 is passed while language 0 does.
        ASSERT_EQ(adapter.RecogSingleLine(reg, 0, results), 0);
        EXPECT_EQ(fake.Get().language, 1); // the language of the last Init
        const int inits = fake.Get().inits;
        EXPECT_EQ(adapter.Init("/tmp/", 0, 0), 0);
        EXPECT_EQ(fake.Get().inits, inits); // ready already: switched without a new start
        ASSERT_EQ(adapter.RecogSingleLine(reg, 1, results), 0);
        EXPECT_EQ(fake.Get().language, 0);
        const int releases = fake.Get().releases;
        EXPECT_EQ(adapter.Free(), 0);
        // One release for each of the two started languages.
        EXPECT_EQ(fake.Get().releases, releases + 2);
        EXPECT_FALSE(adapter.IsLoaded());
        EXPECT_EQ(adapter.Free(), 0); // twice: nothing more released
        EXPECT_EQ(fake.Get().releases, releases + 2);
        EXPECT_EQ(adapter.RecogSingleLine(reg, 0, results), 1);
    }
}

TEST(LineAdapter, ResultsAndTheBlankPass)
{
    Fake fake;
    ASSERT_NE(fake.script, nullptr);
    CTesseract400 adapter;
    adapter.SetLibraryName(FAKE_RECOG_FULL);
    fake.Script({});
    ASSERT_EQ(adapter.Init("/tmp/", 0, 0), 0);
    Rows rows(60, 30, 255);
    // The rectangle is 40 x 20 with its corner at (10, 5), so each expected box is the scripted
    // one moved by 10 and 5: 'A' at 3, 2, 10, 18 comes out at 13, 7, 20, 23.
    OCR_REGION reg = Region(rows, 8, 60, 30, {10, 5, 50, 25});
    struct Case
    {
        const char* what;
        std::vector<std::array<uint16_t, 5>> chars;
        std::vector<std::array<int, 5>> expected; // code, left, top, right, bottom in image positions
    };
    // In the second case the blank's own box (21 to 22 after the shift) is dropped: it runs from
    // the right edge of 'A', 20, to the left edge of 'B', 25. Its height, 6 to 24, covers both
    // neighbours. In the third case codes 0 and 0xFFFF both come out as 0xFFFD.
    const Case cases[] = {
        {"blanks at both ends are dropped",
         {{' ', 0, 0, 2, 20}, {'A', 3, 2, 10, 18}, {'B', 12, 1, 20, 19}, {' ', 21, 0, 25, 20}},
         {{'A', 13, 7, 20, 23}, {'B', 22, 6, 30, 24}}},
        {"an inner blank spans the gap",
         {{'A', 3, 2, 10, 18}, {' ', 11, 0, 12, 20}, {'B', 15, 1, 20, 19}},
         {{'A', 13, 7, 20, 23}, {' ', 20, 6, 25, 24}, {'B', 25, 6, 30, 24}}},
        {"empty codes never reach text",
         {{0, 1, 1, 2, 2}, {0xFFFF, 3, 1, 4, 2}},
         {{0xFFFD, 11, 6, 12, 7}, {0xFFFD, 13, 6, 14, 7}}},
        {"no characters", {}, {}},
    };
    for (const Case& c : cases) {
        fake.Script(c.chars);
        // Starts with three entries, so results that were appended to or left standing would show
        // in the size, above all in the case without characters.
        std::vector<OCR_RESULT> results(3);
        ASSERT_EQ(adapter.RecogSingleLine(reg, 0, results), 0) << c.what;
        ASSERT_EQ(results.size(), c.expected.size()) << c.what;
        for (size_t k = 0; k < results.size(); ++k) {
            const OCR_RESULT& r = results[k];
            EXPECT_EQ(r.wCode[0], c.expected[k][0]) << c.what << " #" << k;
            EXPECT_EQ(r.left, c.expected[k][1]) << c.what << " #" << k;
            EXPECT_EQ(r.top, c.expected[k][2]) << c.what << " #" << k;
            EXPECT_EQ(r.right, c.expected[k][3]) << c.what << " #" << k;
            EXPECT_EQ(r.bottom, c.expected[k][4]) << c.what << " #" << k;
            // The library gives one code per character; the adapter repeats it in all ten
            // candidate slots with distances rising from 50 to 500.
            for (int j = 0; j < 10; ++j) {
                EXPECT_EQ(r.wCode[j], r.wCode[0]);
                EXPECT_EQ(r.wDistance[j], 50 * (j + 1));
            }
        }
    }
    EXPECT_EQ(fake.Get().width, 40);
    EXPECT_EQ(fake.Get().height, 20);
}

TEST(LineAdapter, PixelBlocksFromGreyAndBinaryRows)
{
    Fake fake;
    ASSERT_NE(fake.script, nullptr);
    CTesseract400 adapter;
    adapter.SetLibraryName(FAKE_RECOG_FULL);
    fake.Script({});
    ASSERT_EQ(adapter.Init("/tmp/", 0, 0), 0);
    std::vector<OCR_RESULT> results;
    // A 1-bit region with every bit set is handed over all black.
    Rows bits(2, 3, 0xFF);
    // Two bytes per row make 16 columns. A set bit is black and becomes 0, a clear one becomes
    // 255, hence 16 x 3 = 48 zeros.
    OCR_REGION reg = Region(bits, 1, 16, 3, {0, 0, 16, 3});
    ASSERT_EQ(adapter.RecogSingleLine(reg, 0, results), 0);
    auto last = fake.Get();
    EXPECT_EQ(last.width, 16);
    EXPECT_EQ(last.pixels, std::vector<unsigned char>(48, 0));
    // Mixed bits, most significant first; the rectangle starts inside a byte.
    bits.data[0][0] = 0xA0; // columns 0 and 2 black
    bits.data[0][1] = 0x01; // column 15 black
    // The block starts at column 1, so block pixel i is image column i + 1: pixels 1 and 14 are
    // the black columns 2 and 15, pixels 0 and 13 the white columns 1 and 14.
    reg = Region(bits, 1, 16, 3, {1, 0, 16, 1});
    ASSERT_EQ(adapter.RecogSingleLine(reg, 0, results), 0);
    last = fake.Get();
    ASSERT_EQ(last.width, 15);
    EXPECT_EQ(last.pixels[0], 255);
    EXPECT_EQ(last.pixels[1], 0);
    EXPECT_EQ(last.pixels[13], 255);
    EXPECT_EQ(last.pixels[14], 0);
    // A grey rectangle reaching past the image is read only inside it; 24-bit and missing rows are refused.
    Rows grey(10, 4, 9);
    // Clipped to the 10 x 4 image, the rectangle keeps columns 0 to 9 and rows 1 to 3, which
    // leaves 30 pixels.
    reg = Region(grey, 8, 10, 4, {-5, 1, 30, 9});
    ASSERT_EQ(adapter.RecogSingleLine(reg, 0, results), 0);
    last = fake.Get();
    EXPECT_EQ(last.width, 10);
    EXPECT_EQ(last.height, 3);
    EXPECT_EQ(last.pixels, std::vector<unsigned char>(30, 9));
    results.resize(2);
    reg.nBitCount = 24;
    EXPECT_EQ(adapter.RecogSingleLine(reg, 0, results), 2);
    EXPECT_EQ(results.size(), 2u); // untouched
    // The valid depth is put back first, so the second refusal comes from the missing rows alone.
    reg.nBitCount = 8;
    reg.ppImage = nullptr;
    EXPECT_EQ(adapter.RecogSingleLine(reg, 0, results), 2);
}

TEST(LineAdapter, FlatLineFunctions)
{
    Fake fake;
    ASSERT_NE(fake.script, nullptr);
    // The flat functions share one process-wide adapter, so the test first drops whatever is
    // started, and at its end restores the parameter and the library name for the tests that
    // follow.
    QuelbyFreeALL();
    LineRecognizer().SetLibraryName(FAKE_RECOG_FULL);
    char dir[] = "/tmp/";
    fake.Script({{'X', 0, 0, 4, 8}, {'Y', 5, 0, 9, 8}, {'Z', 10, 0, 14, 8}});
    ASSERT_EQ(QuelbyInit(4, 0, dir), 0);
    QuelbySetParameter(4, 0, 0, 0);
    Rows rows(30, 10, 255);
    OCR_REGION reg = Region(rows, 8, 30, 10, {0, 0, 30, 10});
    ASSERT_EQ(QuelbyRecogRegion(&reg), 0);
    // `n` works both ways: on entry it is the room in the buffer, and on return the number of
    // results if the buffer is null or too small. With enough room it is not written, so a caller
    // learns the count from a call with a null buffer.
    int n = 0;
    EXPECT_EQ(QuelbyGetRegionResult(nullptr, &n), 0);
    ASSERT_EQ(n, 3);
    std::vector<OCR_RESULT> out(5);
    n = 2; // too small: only the count comes back
    EXPECT_EQ(QuelbyGetRegionResult(out.data(), &n), 0);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(out[0].wCode[0], 0);
    n = 5; // large enough: copied, count left as it was
    EXPECT_EQ(QuelbyGetRegionResult(out.data(), &n), 0);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(out[0].wCode[0], 'X');
    EXPECT_EQ(out[2].wCode[0], 'Z');
    EXPECT_EQ(out[2].left, 10);
    reg.nBitCount = 24;
    EXPECT_EQ(QuelbyRecogRegion(&reg), 2);
    EXPECT_EQ(QuelbyGetRegionResult(nullptr, &n), 0);
    EXPECT_EQ(n, 0); // emptied by the new recognition
    EXPECT_EQ(QuelbyFree(4, 0), 0);
    // With a readable depth again, the 1 below means that no recogniser is started, not that the
    // region was refused, which would give 2.
    reg.nBitCount = 8;
    EXPECT_EQ(QuelbyRecogRegion(&reg), 1);
    QuelbySetParameter(0, 0, 0, 0);
    LineRecognizer().SetLibraryName("librecog.so");
}

// The project's own line recogniser reads a rendered line through the adapter and the flat functions.
TEST(LineAdapter, RealRecogniserReadsARenderedLine)
{
    const std::string lib = std::string(IDCARD_BINARY_DIR) + "/lib/librecog.so";
    // Without any DejaVu font the renderer gets an empty name and the check below stops the test.
    dictgen::GlyphRenderer renderer(dictgen::DejaVuFonts().empty() ? std::string() : dictgen::DejaVuFonts()[0]);
    ASSERT_TRUE(renderer.ok());
    dictgen::GreyImage line;
    std::vector<dictgen::Box> boxes;
    const std::u32string text = U"QUICK BROWN FOX 2026";
    ASSERT_TRUE(renderer.RenderLine(text, 36, line, boxes));
    std::vector<unsigned char*> rows;
    // Unlike Rows, the image is one unpadded buffer, so row y starts at y * width. The pointers
    // hold only while `line.pixels` is not resized.
    for (int y = 0; y < line.height; ++y)
        rows.push_back(line.pixels.data() + static_cast<size_t>(y) * line.width);

    QuelbyFreeALL();
    LineRecognizer().SetLibraryName(lib);
    std::string dir = std::string(IDCARD_BINARY_DIR) + "/engine/";
    ASSERT_EQ(QuelbyInit(4, 0, dir.data()), 0) << lib;
    QuelbySetParameter(4, 0, 0, 0);
    OCR_REGION reg;
    reg.left = 0;
    reg.top = 0;
    reg.right = line.width;
    reg.bottom = line.height;
    reg.ppImage = rows.data();
    reg.nBitCount = 8;
    reg.nWidth = line.width;
    reg.nHeight = line.height;
    ASSERT_EQ(QuelbyRecogRegion(&reg), 0);
    int n = 0;
    QuelbyGetRegionResult(nullptr, &n);
    ASSERT_GT(n, 0);
    std::vector<OCR_RESULT> out(n);
    ASSERT_EQ(QuelbyGetRegionResult(out.data(), &n), 0);
    std::u32string read;
    for (int k = 0; k < n; ++k) {
        read.push_back(out[k].wCode[0]);
        EXPECT_GE(out[k].left, 0);
        EXPECT_LE(out[k].right, line.width);
        // Blanks are checked here too: left edges must not step back from one result to the next.
        if (k > 0) {
            EXPECT_GE(out[k].left, out[k - 1].left);
        }
    }
    EXPECT_TRUE(read == text) << std::string(read.begin(), read.end());
    EXPECT_EQ(QuelbyFree(4, 0), 0);
    QuelbySetParameter(0, 0, 0, 0);
    LineRecognizer().SetLibraryName("librecog.so");
}
