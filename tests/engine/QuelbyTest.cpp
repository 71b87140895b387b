// The engine registry and the flat character functions, with the dictionaries the build trained.
#include "EngineTestUtil.h"
#include "GlyphRender.h"
#include "TestData.h"

#include "engine/GeneralRecog.h"
#include "engine/GrayChar.h"
#include "engine/Quelby.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

using namespace libIDCardQuelby;
namespace fs = std::filesystem;

namespace {

// A rendered OCR-B character on white, with a row table whose rows are separate allocations of exactly `width`
// bytes, so that any read outside the caller's rows is caught by the address sanitizer.
struct CharImage
{
    int width = 0, height = 0;
    std::vector<std::vector<unsigned char>> rowData;
    std::vector<unsigned char*> rows;
    tagRECT ink;

    // A glyph that cannot be rendered leaves width at 0 and the row table empty, which the tests
    // check before they read through it.
    explicit CharImage(uint32_t code, int size = 32, int pad = 6)
    {
        dictgen::GlyphRenderer r(dictgen::OcrBFont());
        dictgen::GreyImage g;
        if (!r.ok() || !r.RenderGlyph(code, size, g))
            return;
        // The box is half open: right and bottom lie one past the last ink pixel, as the copy loop
        // uses them. A box from column 10 to 30 with pad 6 gives an image 20 + 12 = 32 wide, with
        // the ink in columns 6 to 25.
        const dictgen::Box b = dictgen::InkBox(g, 128);
        width = b.right - b.left + 2 * pad;
        height = b.bottom - b.top + 2 * pad;
        rowData.assign(height, std::vector<unsigned char>(width, 255));
        for (int y = b.top; y < b.bottom; ++y)
            for (int x = b.left; x < b.right; ++x)
                rowData[y - b.top + pad][x - b.left + pad] = g.at(x, y);
        // The table points into this object's own rowData, so rowData must not be resized or
        // reassigned afterwards. A copied CharImage would still point at the rows of the object it
        // was copied from.
        for (auto& row : rowData)
            rows.push_back(row.data());
        ink.left = pad;
        ink.top = pad;
        ink.right = width - pad;
        ink.bottom = height - pad;
    }
    // The rectangle is passed on unchecked, so tests can ask for empty or outside boxes. The
    // region borrows the row table and must not outlive this image.
    OCR_REGION Region(tagRECT r) const
    {
        OCR_REGION reg;
        reg.left = r.left;
        reg.top = r.top;
        reg.right = r.right;
        reg.bottom = r.bottom;
        reg.ppImage = const_cast<unsigned char**>(rows.data());
        reg.nBitCount = 8;
        reg.nWidth = width;
        reg.nHeight = height;
        return reg;
    }
};

// A scratch engine directory holding copies of the trained MRZ dictionary under the names of several sub types.
class QuelbyFlat : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The engines and the stored parameters are shared by the whole process, so an engine left
        // ready by an earlier test would answer here without reading the scratch files.
        QuelbyFreeALL();
        const std::string mrz = enginetest::EngineDir() + "DRAVO_pspt.lib";
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a
        // missing dictionary.
        ASSERT_TRUE(fs::exists(mrz)) << "the build trains " << mrz;
        m_dir = testdata::ScratchDir() + "/quelby-engine/";
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        // Every copy has the same content, so differences between sub types in these tests come
        // from their engines and not from their dictionaries. Sub type 9 gets no file, which one
        // test needs for a failed load. copy_file fails on an existing target, hence the emptied
        // directory.
        for (int sub : {6, 7, 16, 21, 22})
            fs::copy_file(mrz, m_dir + CGeneralRecog::DictionaryName(sub));
    }
    void TearDown() override
    {
        QuelbyFreeALL();
        QuelbySetParameter(0, 0, 0, 0);
    }
    // The flat functions take a plain char pointer; this one is valid as long as m_dir is not
    // changed.
    char* Dir() { return m_dir.data(); }
    std::string m_dir;
};

// Looks at the raw bytes of the whole struct, so a refused call passes only if it cleared the
// entire result and not just the first candidate.
bool AllZero(const OCR_RESULT& r)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(&r);
    return std::all_of(p, p + sizeof(r), [](unsigned char c) { return c == 0; });
}

} // namespace

// The status values checked here and in the next test are 0 for a ready engine, 1 after a failed
// load and -1 for one that was released.
TEST_F(QuelbyFlat, InitLoadsOnceAndRefusesUnknownEngines)
{
    EXPECT_EQ(QuelbyInit(1, 7, Dir()), 0);
    // This must be the file name of sub type 7. Removing a name that does not exist is no error,
    // and the second call would then succeed even if it read the file again.
    fs::remove(m_dir + "pntQZPENPDA.lib");
    EXPECT_EQ(QuelbyInit(1, 7, Dir()), 0); // ready already: not read again
    EXPECT_EQ(GeneralRecog().Status(7), 0);
    struct Case
    {
        int main, sub;
    };
    // The pair 2/7 is refused although sub type 7 is ready under main type 1, so the main type is
    // checked as well.
    for (const Case c : {Case{1, 8}, Case{1, 20}, Case{1, 5}, Case{1, 24}, Case{1, -1}, Case{2, 7}, Case{1, 9}}) {
        EXPECT_EQ(QuelbyInit(c.main, c.sub, Dir()), 1) << c.main << "/" << c.sub;
    }
    EXPECT_EQ(GeneralRecog().Status(9), 1); // file missing: the load failed
    EXPECT_EQ(QuelbyInit(1, 6, nullptr), 1);
    // A directory and file name longer than 254 bytes is refused.
    std::string longDir = std::string(250, 'd') + "/";
    // The directory alone has 251 characters, so any file name of four or more passes the limit.
    EXPECT_EQ(QuelbyInit(1, 6, longDir.data()), 1);
    EXPECT_EQ(GeneralRecog().Status(6), 1); // failed loads, the other sub types untouched
    EXPECT_EQ(GeneralRecog().Status(7), 0);
}

TEST_F(QuelbyFlat, ReleaseTouchesOnlyTheNamedSubType)
{
    ASSERT_EQ(QuelbyInit(1, 6, Dir()), 0);
    ASSERT_EQ(QuelbyInit(1, 21, Dir()), 0);
    ASSERT_EQ(QuelbyInit(1, 22, Dir()), 0);
    // Sub type 16 has a file in the scratch directory but was never initialised; releasing it
    // still answers 0.
    EXPECT_EQ(QuelbyFree(1, 16), 0); // not loaded: nothing changes
    EXPECT_EQ(GeneralRecog().Status(6), 0);
    EXPECT_EQ(GeneralRecog().Status(21), 0);
    EXPECT_EQ(QuelbyFree(1, 21), 0);
    EXPECT_EQ(GeneralRecog().Status(21), -1);
    EXPECT_EQ(GeneralRecog().Engine(21), nullptr);
    EXPECT_EQ(GeneralRecog().Status(22), 0);
    EXPECT_EQ(QuelbyFree(3, 6), 1);
    EXPECT_EQ(QuelbyFreeALL(), 0);
    for (int sub = 0; sub <= 22; ++sub) {
        EXPECT_NE(GeneralRecog().Status(sub), 0) << sub; // not loaded (failed loads keep their status)
        if (sub != CGeneralRecog::kStubSubType) {
            // An engine object may remain only where a load failed. Such a status can stem from an
            // earlier test in the same process, so the check ties pointer to status instead of
            // expecting null everywhere. The stub sub type is exempt from this rule.
            EXPECT_EQ(GeneralRecog().Engine(sub) != nullptr, GeneralRecog().Status(sub) == 1) << sub;
        }
    }
    EXPECT_EQ(GeneralRecog().Status(21), -1);
    // After the release the file is read again.
    fs::remove(m_dir + "dravo_abt.lib");
    // With its file gone, sub type 22 can only fail if the release really dropped the loaded
    // dictionary; sub type 6 still has its file and loads again.
    EXPECT_EQ(QuelbyInit(1, 22, Dir()), 1);
    EXPECT_EQ(QuelbyInit(1, 6, Dir()), 0);
}

TEST_F(QuelbyFlat, RecogCharRefusals)
{
    CharImage img('A');
    ASSERT_GT(img.width, 0);
    OCR_RESULT res;
    // The fill pattern tells a result left alone (still 0xAB) from one that was cleared (all
    // zero); the two groups of refusals below differ in just that.
    std::memset(&res, 0xAB, sizeof(res));
    const OCR_RESULT untouched = res;

    QuelbySetParameter(1, 6, 0, 0);
    // Empty rectangle: refused before the result is touched.
    tagRECT empty = img.ink;
    empty.right = empty.left;
    OCR_REGION reg = img.Region(empty);
    // Sub type 6 is not loaded yet either, but that refusal would zero the result. The untouched
    // bytes show that the rectangle is checked first.
    EXPECT_EQ(QuelbyRecogChar(&reg, &res), 1);
    EXPECT_EQ(std::memcmp(&res, &untouched, sizeof(res)), 0);
    // Null pointers and main type 4 stored: refused before the result is touched.
    EXPECT_EQ(QuelbyRecogChar(nullptr, &res), 1);
    reg = img.Region(img.ink);
    EXPECT_EQ(QuelbyRecogChar(&reg, nullptr), 1);
    QuelbySetParameter(4, 0, 0, 0);
    EXPECT_EQ(QuelbyRecogChar(&reg, &res), 1);
    EXPECT_EQ(std::memcmp(&res, &untouched, sizeof(res)), 0);
    // A sub type never loaded: refused with a zeroed result.
    QuelbySetParameter(1, 6, 0, 0);
    EXPECT_EQ(QuelbyRecogChar(&reg, &res), 1);
    EXPECT_TRUE(AllZero(res));
    // With the engine ready, requests it cannot read are refused with a zeroed result too: a rectangle entirely
    // outside the image, no rows, a bit count the engine cannot read.
    ASSERT_EQ(QuelbyInit(1, 6, Dir()), 0);
    // The box starts five columns past the right edge, so clipping leaves nothing to read. A box
    // that only partly leaves the image is clipped and read instead.
    OCR_REGION outside = img.Region({img.width + 5, 0, img.width + 20, 10});
    OCR_REGION noRows = img.Region(img.ink);
    noRows.ppImage = nullptr;
    OCR_REGION colour = img.Region(img.ink);
    colour.nBitCount = 24;
    for (OCR_REGION* bad : {&outside, &noRows, &colour}) {
        // Filled again for each request, so zeros from the previous refusal cannot pass for this
        // one.
        std::memset(&res, 0xAB, sizeof(res));
        EXPECT_EQ(QuelbyRecogChar(bad, &res), 1);
        EXPECT_TRUE(AllZero(res));
    }
}

TEST_F(QuelbyFlat, FiltersAndClassRanges)
{
    CharImage img('K');
    ASSERT_GT(img.width, 0);
    ASSERT_EQ(QuelbyInit(1, 6, Dir()), 0);
    ASSERT_EQ(QuelbyInit(1, 7, Dir()), 0);
    OCR_REGION reg = img.Region(img.ink);
    struct Case
    {
        int sub, filter, answer;
    };
    for (const Case c :
         {Case{7, -1, 1}, Case{7, 0, 1}, Case{7, kClassCapital, 0}, Case{7, 511, 0}, Case{6, -1, 0}, Case{6, 0, 0}}) {
        OCR_RESULT res;
        std::memset(&res, 0xAB, sizeof(res));
        // The filter is stored apart from the engine and takes effect at the next read, without
        // loading again. With filters -1 and 0 sub type 7 refuses while sub type 6 reads, on the
        // same dictionary content.
        QuelbySetParameter(1, c.sub, c.filter, 0);
        EXPECT_EQ(QuelbyRecogChar(&reg, &res), c.answer) << c.sub << "/" << c.filter;
        if (c.answer == 0) {
            EXPECT_EQ(res.wCode[0], 'K') << c.sub << "/" << c.filter;
            // The region's left is the pad of 6, so a 0 here shows that the engine did not copy
            // the rectangle into the result.
            EXPECT_EQ(res.left, 0); // rectangles are the caller's to fill
        } else {
            EXPECT_TRUE(AllZero(res));
        }
    }
    // A filter of digits only on sub type 7: the capital K is not a candidate.
    OCR_RESULT res;
    // The call still answers 0, since the mask narrows the candidates and does not reject the
    // glyph: the list holds digits, and slots without a candidate hold 65535.
    QuelbySetParameter(1, 7, kClassDigit, 0);
    ASSERT_EQ(QuelbyRecogChar(&reg, &res), 0);
    for (int k = 0; k < 10; ++k)
        EXPECT_TRUE(res.wCode[k] == 65535 || (res.wCode[k] >= '0' && res.wCode[k] <= '9')) << res.wCode[k];
}

TEST_F(QuelbyFlat, RectangleIsClippedToTheImage)
{
    CharImage img('7');
    ASSERT_GT(img.width, 0);
    ASSERT_EQ(QuelbyInit(1, 6, Dir()), 0);
    QuelbySetParameter(1, 6, 0, 0);
    OCR_REGION inside = img.Region({0, 0, img.width, img.height});
    // Clipping this on all four sides gives exactly the rectangle of the first region, so both
    // results must agree in every byte. The rows are separate allocations, so reading at column
    // -40 would leave them.
    OCR_REGION beyond = img.Region({-40, -3, img.width + 300, img.height + 9});
    OCR_RESULT a, b;
    ASSERT_EQ(QuelbyRecogChar(&inside, &a), 0);
    ASSERT_EQ(QuelbyRecogChar(&beyond, &b), 0);
    EXPECT_EQ(a.wCode[0], '7');
    EXPECT_EQ(std::memcmp(&a, &b, sizeof(a)), 0);
}

TEST_F(QuelbyFlat, WideBoxesAreReadFromTheirLeft255Columns)
{
    // A 300-pixel-wide image: the character at the left, noise past column 255 does not change the answer.
    CharImage img('M', 60, 4);
    ASSERT_GT(img.width, 0);
    ASSERT_EQ(QuelbyInit(1, 6, Dir()), 0);
    QuelbySetParameter(1, 6, 0, 0);
    // Has to exceed 255 for the limit to matter, and must be at least img.width, because whole
    // glyph rows are copied into rows of this width.
    const int W = 300;
    std::vector<std::vector<unsigned char>> clean(img.height, std::vector<unsigned char>(W, 255)), noisy;
    for (int y = 0; y < img.height; ++y)
        std::copy(img.rowData[y].begin(), img.rowData[y].end(), clean[y].begin());
    noisy = clean;
    // Columns 0 to 254 are the 255 that count, so the noise starts at index 255. Neighbouring
    // values differ sharply: row 0 holds 225 at column 255 and 0 at column 256.
    for (int y = 0; y < img.height; ++y)
        for (int x = 255; x < W; ++x)
            noisy[y][x] = static_cast<unsigned char>((x * 31 + y * 17) % 256);
    auto read = [&](std::vector<std::vector<unsigned char>>& rows) {
        std::vector<unsigned char*> table;
        for (auto& r : rows)
            table.push_back(r.data());
        OCR_REGION reg;
        reg.left = 0;
        reg.top = 0;
        reg.right = W;
        reg.bottom = img.height;
        reg.ppImage = table.data();
        reg.nBitCount = 8;
        reg.nWidth = W;
        reg.nHeight = img.height;
        OCR_RESULT res;
        // EXPECT rather than ASSERT, because a fatal gtest assertion returns without a value and
        // cannot stand in a lambda that returns a result.
        EXPECT_EQ(QuelbyRecogChar(&reg, &res), 0);
        return res;
    };
    const OCR_RESULT a = read(clean), b = read(noisy);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof(a)), 0);
}

TEST_F(QuelbyFlat, OneBitRegionsReadLikeTheirGreyForm)
{
    CharImage img('Z');
    ASSERT_GT(img.width, 0);
    ASSERT_EQ(QuelbyInit(1, 6, Dir()), 0);
    QuelbySetParameter(1, 6, 0, 0);
    // Rounded up to whole bytes: a width of 33 needs 5 bytes per row.
    const int bytes = (img.width + 7) / 8;
    std::vector<std::vector<unsigned char>> packed(img.height, std::vector<unsigned char>(bytes, 0));
    std::vector<std::vector<unsigned char>> grey(img.height, std::vector<unsigned char>(img.width, 255));
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (img.rowData[y][x] < 128) {
                // The leftmost pixel is the highest bit, and a set bit is ink. Column 10 falls
                // into byte 1 with mask 0x80 >> 2 = 0x20.
                packed[y][x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
                // The grey form is reduced to 0 and 255 at the same threshold. The rendered grey
                // levels would carry edge detail that one bit cannot hold, and the results could
                // then differ.
                grey[y][x] = 0;
            }
    std::vector<unsigned char*> prow, grow;
    for (int y = 0; y < img.height; ++y) {
        prow.push_back(packed[y].data());
        grow.push_back(grey[y].data());
    }
    OCR_REGION reg = img.Region(img.ink);
    OCR_RESULT a, b;
    reg.ppImage = grow.data();
    ASSERT_EQ(QuelbyRecogChar(&reg, &a), 0);
    // Only the rows and the bit count change. The rectangle and nWidth still count pixels, not
    // bytes.
    reg.ppImage = prow.data();
    reg.nBitCount = 1;
    ASSERT_EQ(QuelbyRecogChar(&reg, &b), 0);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof(a)), 0);
    EXPECT_EQ(b.wCode[0], 'Z');
}

TEST_F(QuelbyFlat, RegionCallsOfTheCharacterEngine)
{
    CharImage img('A');
    QuelbySetParameter(1, 6, 0, 0);
    OCR_REGION reg = img.Region(img.ink);
    EXPECT_EQ(QuelbyRecogRegion(&reg), 1);
    // Starts at a nonzero value so that the 0 below proves the call wrote the count, even though
    // no result array was given.
    int n = 5;
    EXPECT_EQ(QuelbyGetRegionResult(nullptr, &n), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(QuelbyGetRegionResult(nullptr, nullptr), 1);
    EXPECT_EQ(QuelbySetFilterPlus(), 0);
}

TEST_F(QuelbyFlat, SamplesAreAppendedForReadyPassportAndOlderEngines)
{
    std::string path = testdata::ScratchDir() + "/quelby-samples.pnt";
    // Records are appended, so a file left by an earlier run would spoil the sizes checked below.
    fs::remove(path);
    std::vector<unsigned char> pixels(6 * 4, 77);
    // Not ready: nothing written, answer 1.
    QuelbySetParameter(1, 6, 0, 0);
    EXPECT_EQ(SavePntFile(path.data(), pixels.data(), 'A', 6, 4), 1);
    EXPECT_FALSE(fs::exists(path));
    ASSERT_EQ(QuelbyInit(1, 6, Dir()), 0);
    // The answer is 1 here too, although the record is written, so the file size is the only sign
    // of success.
    EXPECT_EQ(SavePntFile(path.data(), pixels.data(), 'A', 6, 4), 1);
    EXPECT_EQ(SavePntFile(path.data(), pixels.data(), 2573, 6, 4), 1); // the line break code writes nothing
    // A record is a 6-byte head followed by the 6 * 4 = 24 pixel bytes.
    ASSERT_EQ(fs::file_size(path), 6u + 24u);
    std::ifstream in(path, std::ios::binary);
    unsigned char head[6];
    in.read(reinterpret_cast<char*>(head), 6);
    // The first field is the length of the whole record, head included, low byte first; the
    // character code follows in the same order, then one byte for each size.
    EXPECT_EQ(head[0] | (head[1] << 8), 30);
    EXPECT_EQ(head[2] | (head[3] << 8), 'A');
    EXPECT_EQ(head[4], 6);
    EXPECT_EQ(head[5], 4);
    // Sub type 21 is not one of 6 .. 10.
    ASSERT_EQ(QuelbyInit(1, 21, Dir()), 0);
    QuelbySetParameter(1, 21, 0, 0);
    EXPECT_EQ(SavePntFile(path.data(), pixels.data(), 'B', 6, 4), 1);
    EXPECT_EQ(fs::file_size(path), 30u);
}

TEST(GrayCharSamples, RecordLayout)
{
    const std::string path = testdata::ScratchDir() + "/graychar-samples.pnt";
    fs::remove(path);
    // Four bytes are exactly what two packed rows of nine pixels need.
    std::vector<unsigned char> pixels(2 * 2, 0xF0);
    // Packed 1-bit: width 9 takes two bytes per row.
    EXPECT_EQ(CGrayChar::SavePnt(path.c_str(), 'x', 2, 9, pixels.data(), false), 0);
    // The head of 6 bytes plus 2 rows of 2 bytes. Unlike the flat SavePntFile, this function
    // answers 0 on success.
    EXPECT_EQ(fs::file_size(path), 10u);
    EXPECT_EQ(CGrayChar::SavePnt(path.c_str(), 2573, 2, 9, pixels.data(), false), 0);
    EXPECT_EQ(fs::file_size(path), 10u);
    // Sizes a one-byte field cannot describe are refused instead of writing a record that misstates its pixels.
    EXPECT_EQ(CGrayChar::SavePnt(path.c_str(), 'x', 300, 9, pixels.data(), true), 1);
    EXPECT_EQ(CGrayChar::SavePnt(path.c_str(), 'x', 0, 9, pixels.data(), true), 1);
    EXPECT_EQ(
        CGrayChar::SavePnt((testdata::ScratchDir() + "/no/such/dir/x.pnt").c_str(), 'x', 2, 2, pixels.data(), true), 1);
    EXPECT_EQ(fs::file_size(path), 10u);
}

TEST(GrayChar, InvalidDictionaryFilesStayNotReady)
{
    const std::string dir = testdata::ScratchDir() + "/graychar/";
    fs::create_directories(dir);
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        int error;
    };
    std::vector<uint8_t> header(40, 0);
    header[0] = 41;
    std::vector<uint8_t> good;
    {
        std::ifstream in(enginetest::EngineDir() + "DRAVO_pspt.lib", std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    // If the trained file could not be opened, the vector would be empty and the truncated case
    // would merely repeat the empty one.
    ASSERT_FALSE(good.empty());
    std::vector<uint8_t> truncated(good.begin(), good.begin() + good.size() / 2);
    const Case cases[] = {
        {"empty file", {}, 1},
        {"bad header size", header, kDictBadHeaderSize},
        {"truncated", truncated, kDictShortFile},
    };
    for (const Case& c : cases) {
        const std::string path = dir + "bad.lib";
        // The temporary stream is closed at the end of this statement, so the bytes are on file
        // before the engine opens it. Opening for output also cuts off what the previous case
        // wrote to the same path.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()), c.bytes.size());
        CGrayPassport engine(path.c_str());
        EXPECT_EQ(engine.Init(), 1) << c.what;
        EXPECT_FALSE(engine.IsReady()) << c.what;
        EXPECT_EQ(engine.LastDecodeError(), c.error) << c.what;
        // Nonzero first entries, so that a refused read which cleared or filled the codes would
        // show.
        unsigned short codes[10] = {1}, dist[10] = {2};
        unsigned char row[4] = {0, 0, 0, 0};
        unsigned char* rows[1] = {row};
        // The rectangle fits the single 4-byte row, so the request itself is valid and the refusal
        // comes from the engine not being ready.
        EXPECT_EQ(engine.RecogChar(rows, {0, 0, 4, 1}, codes, dist, 0), 1) << c.what;
        EXPECT_EQ(codes[0], 1);
    }
}

// Both forms of an empty candidate are covered: 0, as in a zeroed result after a refusal, and
// 65535, as in an unfilled slot of a successful read. Other codes pass through unchanged.
TEST(QuelbyText, EmptyCandidatesBecomeTheReplacementCharacter)
{
    EXPECT_EQ(QuelbyTextCode(0), 0xFFFD);
    EXPECT_EQ(QuelbyTextCode(65535), 0xFFFD);
    EXPECT_EQ(QuelbyTextCode('A'), 'A');
    EXPECT_EQ(QuelbyTextCode(0x4E00), 0x4E00);
}
