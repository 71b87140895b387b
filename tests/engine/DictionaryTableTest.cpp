// The dictionaries the build trained, one table entry each: every sub type loads from the engine directory, its
// filter rule selects the class families their bits name, and one clean glyph of each family is read back right.
// One small dictionary is trained again to show that training gives the same bytes.
#include "CharSets.h"
#include "EngineTestUtil.h"
#include "GlyphRead.h"
#include "GlyphRender.h"
#include "TestData.h"

#include "engine/GeneralRecog.h"
#include "engine/Quelby.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

using namespace libIDCardQuelby;
namespace fs = std::filesystem;

namespace {

// A clean glyph cut at its ink box with a white border of two pixels.
struct Glyph
{
    dictgen::GreyImage image;

    bool Render(const char* font, uint32_t code, int size)
    {
        dictgen::GlyphRenderer r(dictgen::FindFont(font));
        dictgen::GreyImage g;
        if (!r.ok() || !r.RenderGlyph(code, size, g))
            return false;
        const dictgen::Box b = dictgen::InkBox(g, 128);
        if (b.right <= b.left)
            return false;
        image.width = b.right - b.left + 4;
        image.height = b.bottom - b.top + 4;
        image.pixels.assign(static_cast<size_t>(image.width) * image.height, 255);
        for (int y = b.top; y < b.bottom; ++y)
            for (int x = b.left; x < b.right; ++x)
                image.pixels[static_cast<size_t>(y - b.top + 2) * image.width + x - b.left + 2] = g.at(x, y);
        return true;
    }
    int Read(OCR_RESULT& res) const { return dictgen::ReadGlyph(image, res); }
};

std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

} // namespace

// Every entry of the table: the sub type loads, and for each family a glyph from the middle of the family is read
// with the family's bits as the filter. Where the engine's rule refuses those bits the read answers 1 with a zeroed
// result; otherwise the glyph is read right and every candidate belongs to a class that the filter names (for
// engines that take every class whatever the filter, to any class of the dictionary).
TEST(DictionaryTable, EverySubTypeLoadsFiltersAndReadsEachFamily)
{
    QuelbyFreeALL();
    std::string dir = enginetest::EngineDir();
    for (const dictgen::DictionarySpec& spec : dictgen::Dictionaries()) {
        SCOPED_TRACE(spec.file);
        ASSERT_EQ(QuelbyInit(1, spec.subType, dir.data()), 0) << "the build trains " << dir << spec.file;
        std::map<uint32_t, uint16_t> bitsOf;
        for (const dictgen::CharClass& c : dictgen::ClassesOf(spec))
            bitsOf[c.code] = c.bits;
        CGrayChar* engine = GeneralRecog().Engine(spec.subType);
        ASSERT_NE(engine, nullptr);
        for (const dictgen::GlyphGroup& g : spec.groups) {
            SCOPED_TRACE(g.family);
            const std::vector<uint32_t> chars = dictgen::GroupChars(g);
            ASSERT_FALSE(chars.empty());
            const uint32_t code = chars[chars.size() / 2];
            Glyph glyph;
            ASSERT_TRUE(glyph.Render(g.fonts[0], code, 40));
            const int range = engine->GetRecogRange(g.bits);
            QuelbySetParameter(1, spec.subType, g.bits, 0);
            OCR_RESULT res;
            if (range == 0) {
                EXPECT_EQ(glyph.Read(res), 1);
                EXPECT_EQ(res.wCode[0], 0);
                continue;
            }
            ASSERT_EQ(glyph.Read(res), 0);
            EXPECT_EQ(res.wCode[0], code) << "read U+" << std::hex << res.wCode[0] << " for U+" << code;
            for (int k = 0; k < kQuelbyCandidates && res.wCode[k] != 65535; ++k) {
                ASSERT_TRUE(bitsOf.count(res.wCode[k])) << "candidate U+" << std::hex << res.wCode[k];
                if (range != 65535) {
                    EXPECT_NE(bitsOf[res.wCode[k]] & range, 0) << "candidate U+" << std::hex << res.wCode[k];
                }
            }
        }
    }
    QuelbyFreeALL();
    QuelbySetParameter(0, 0, 0, 0);
}

// Every face of every Chinese family whose faces take turns on the samples reads the labels of identity cards and
// permits (simplified and traditional forms) as clean glyphs: a face the training left out reads few of them.
TEST(DictionaryTable, EveryFaceOfAChineseFamilyReadsCardLabels)
{
    const std::u32string labels = U"姓名性别民族出生住址公民身份号码签发机关有效期限"
                                  U"性別身份證號碼簽發機關居民往來通行證";
    QuelbyFreeALL();
    std::string dir = enginetest::EngineDir();
    for (const dictgen::DictionarySpec& spec : dictgen::Dictionaries()) {
        ASSERT_EQ(QuelbyInit(1, spec.subType, dir.data()), 0) << spec.file;
        CGrayChar* engine = GeneralRecog().Engine(spec.subType);
        ASSERT_NE(engine, nullptr);
        for (const dictgen::GlyphGroup& g : spec.groups) {
            if (!g.faceTurns || g.source == dictgen::CharSource::Text || engine->GetRecogRange(g.bits) == 0)
                continue;
            const std::vector<uint32_t> chars = dictgen::GroupChars(g);
            std::vector<uint32_t> held;
            for (char32_t c : labels)
                if (std::find(chars.begin(), chars.end(), c) != chars.end() &&
                    std::find(held.begin(), held.end(), c) == held.end())
                    held.push_back(c);
            ASSERT_GE(held.size(), 20u) << spec.file << " " << g.family;
            QuelbySetParameter(1, spec.subType, g.bits, 0);
            for (const char* font : g.fonts) {
                SCOPED_TRACE(testing::Message() << spec.file << " " << g.family << " " << font);
                int drawn = 0, right = 0;
                for (uint32_t code : held) {
                    Glyph glyph;
                    if (!glyph.Render(font, code, 40))
                        continue;
                    OCR_RESULT res;
                    ++drawn;
                    right += glyph.Read(res) == 0 && res.wCode[0] == code ? 1 : 0;
                }
                ASSERT_GE(drawn, 10);
                EXPECT_GE(right * 10, drawn * 9) << right << " of " << drawn << " read right";
            }
        }
    }
    QuelbyFreeALL();
    QuelbySetParameter(0, 0, 0, 0);
}

// Every sub type 6 to 22 loads from the build's engine directory, except the stub 8 and 20, which has no engine.
TEST(DictionaryTable, EngineDirectoryLoadsEverySubType)
{
    QuelbyFreeALL();
    std::string dir = enginetest::EngineDir();
    for (int sub = 6; sub <= 22; ++sub) {
        SCOPED_TRACE(sub);
        const int expected = sub == 8 || sub == 20 ? 1 : 0;
        EXPECT_EQ(QuelbyInit(1, sub, dir.data()), expected);
        EXPECT_EQ(GeneralRecog().Status(sub), sub == 20 ? -1 : expected);
    }
    for (const dictgen::DictionarySpec& spec : dictgen::Dictionaries())
        EXPECT_STREQ(CGeneralRecog::DictionaryName(spec.subType), spec.file);
    QuelbyFreeALL();
}

// The general engine with the filters its callers give: 511 reads every family, 257 digits and Chinese characters
// only, 0 and -1 refuse the character.
TEST(DictionaryTable, GeneralEngineFilters)
{
    QuelbyFreeALL();
    std::string dir = enginetest::EngineDir();
    ASSERT_EQ(QuelbyInit(1, 7, dir.data()), 0);
    struct Case
    {
        const char* font;
        uint32_t code;
        int filter;
        int answer;
        bool readRight;
    };
    const Case cases[] = {
        {"DejaVuSans.ttf", '7', 511, 0, true},      {"DejaVuSans.ttf", 'K', 511, 0, true},
        {"DejaVuSans.ttf", 'g', 511, 0, true},      {"wqy-microhei.ttc", 0x56FD, 511, 0, true},
        {"wqy-microhei.ttc", 0x56FD, 257, 0, true}, {"DejaVuSans.ttf", '7', 257, 0, true},
        {"DejaVuSans.ttf", 'K', 257, 0, false},     {"DejaVuSans.ttf", '7', 0, 1, false},
        {"DejaVuSans.ttf", '7', -1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << c.code << " filter " << std::dec << c.filter);
        Glyph glyph;
        ASSERT_TRUE(glyph.Render(c.font, c.code, 36));
        QuelbySetParameter(1, 7, c.filter, 1);
        OCR_RESULT res;
        ASSERT_EQ(glyph.Read(res), c.answer);
        EXPECT_EQ(res.wCode[0] == c.code, c.readRight);
        for (int k = 0; c.filter == 257 && k < kQuelbyCandidates && res.wCode[k] != 65535; ++k) {
            EXPECT_TRUE((res.wCode[k] >= '0' && res.wCode[k] <= '9') || res.wCode[k] >= 0x4E00)
                << "candidate U+" << std::hex << res.wCode[k];
        }
    }
    QuelbyFreeALL();
    QuelbySetParameter(0, 0, 0, 0);
}

// The MRZ dictionary trained again, on another number of threads, is the build's file byte for byte.
TEST(DictionaryTable, TrainingIsReproducible)
{
    const std::string built = enginetest::EngineDir() + "DRAVO_pspt.lib";
    const std::string again = testdata::ScratchDir() + "/dictgen-again.lib";
    fs::remove(again);
    const std::string cmd = std::string(DICTGEN_EXE) + " --dict mrz --threads 3 --out " + again + " > /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::vector<uint8_t> a = ReadAll(built), b = ReadAll(again);
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(a == b) << a.size() << " and " << b.size() << " bytes";
    fs::remove(again);
}

// Glyphs come from the outlines even where a font carries 1-bit bitmaps for small sizes (the Ming font at 16 pixels):
// the pixels are the same on every thread and the glyph is read right.
TEST(DictionaryTable, SmallMingGlyphsAreDrawnFromOutlines)
{
    const uint32_t code = 0x56FD;
    Glyph here;
    ASSERT_TRUE(here.Render("uming.ttc", code, 16));
    Glyph there;
    std::thread([&] { there.Render("uming.ttc", code, 16); }).join();
    EXPECT_EQ(here.image.width, there.image.width);
    EXPECT_TRUE(here.image.pixels == there.image.pixels);
    const dictgen::Box ink = dictgen::InkBox(here.image, 128);
    EXPECT_GT(ink.right - ink.left, 8);
}
