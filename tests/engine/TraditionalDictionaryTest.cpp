// The traditional-character dictionary: the set holds the Big5 level-1 characters (traditional forms, not the
// simplified ones), and names, places and dates of Hong Kong, Macau and Taiwan cards rendered as text lines in its
// Ming and Hei faces are read character by character through the engine's flat functions.
#include "CharSets.h"
#include "EngineTestUtil.h"
#include "GlyphRender.h"

#include "engine/GeneralRecog.h"
#include "engine/Quelby.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace libIDCardQuelby;

namespace {

constexpr int kTraditionalSubType = 23;

// Reads every character of a line image at the ink of its box: the codes read, 0 for a refused character.
std::u32string ReadLine(const dictgen::GreyImage& line, const std::vector<dictgen::Box>& boxes, int filter)
{
    std::vector<unsigned char*> rows;
    for (int y = 0; y < line.height; ++y)
        rows.push_back(const_cast<unsigned char*>(line.pixels.data()) + static_cast<size_t>(y) * line.width);
    QuelbySetParameter(1, kTraditionalSubType, filter, 0);
    std::u32string out;
    for (const dictgen::Box& b : boxes) {
        const dictgen::Box ink = dictgen::InkBox(line, 128, &b);
        OCR_REGION reg;
        reg.left = ink.left;
        reg.top = ink.top;
        reg.right = ink.right;
        reg.bottom = ink.bottom;
        reg.ppImage = rows.data();
        reg.nBitCount = 8;
        reg.nWidth = line.width;
        reg.nHeight = line.height;
        OCR_RESULT res;
        out += QuelbyRecogChar(&reg, &res) == 0 ? static_cast<char32_t>(res.wCode[0]) : U'\0';
    }
    return out;
}

std::string Utf8(const std::u32string& s)
{
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace

// Big5 level 1 from the C library's converter: 5,401 characters (the reserved end of lead byte 0xC6 left out),
// traditional forms in, simplified-only forms out, and the set's Latin families beside them.
TEST(TraditionalDictionary, HoldsBig5LevelOneAndTheLatinFamilies)
{
    const dictgen::DictionarySpec* found = dictgen::FindDictionary("traditional");
    ASSERT_NE(found, nullptr);
    const dictgen::DictionarySpec& spec = *found;
    std::vector<uint32_t> hanzi;
    for (const dictgen::GlyphGroup& g : spec.groups)
        if (g.source == dictgen::CharSource::Big5Level1)
            hanzi = dictgen::GroupChars(g);
    EXPECT_EQ(hanzi.size(), 5401u);
    EXPECT_TRUE(std::all_of(hanzi.begin(), hanzi.end(), [](uint32_t c) { return c >= 0x4E00 && c <= 0x9FA5; }));
    std::set<uint32_t> classes;
    for (const dictgen::CharClass& c : dictgen::ClassesOf(spec))
        classes.insert(c.code);
    struct Case
    {
        char32_t code;
        bool held;
    };
    const Case cases[] = {
        {U'國', true},  {U'灣', true},  {U'龍', true},  {U'臺', true},  {U'門', true},  {U'華', true},
        {U'陳', true},  {U'鄭', true},  {U'籲', true},  {U'一', true},  {U'台', true},  {U'0', true},
        {U'X', true},   {U'g', true},   {U'(', true},   {U'国', false}, {U'湾', false}, {U'龙', false},
        {U'门', false}, {U'华', false}, {U'陈', false}, {U'郑', false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(classes.count(c.code) == 1, c.held) << Utf8(std::u32string(1, c.code));
}

// Lines of card text in each face of the set, clean at two sizes and degraded (blur, noise, JPEG) at a small one,
// read with filter 256 (Chinese characters) or 257 (digits and Chinese characters, the dates).
TEST(TraditionalDictionary, ReadsRenderedNameLines)
{
    QuelbyFreeALL();
    std::string dir = enginetest::EngineDir();
    ASSERT_EQ(QuelbyInit(1, kTraditionalSubType, dir.data()), 0)
        << "the build trains " << dir << "dravo_traditional.lib";
    struct Line
    {
        std::u32string text;
        int filter;
    };
    const Line lines[] = {
        {U"陳大文", 256},
        {U"張國榮", 256},
        {U"鄭麗君", 256},
        {U"臺灣省臺北市", 256},
        {U"香港永久性居民身份證", 256},
        {U"澳門特別行政區", 256},
        {U"民國56年7月1日", 257},
        {U"簽發日期", 256},
    };
    struct Take
    {
        const char* font;
        int size;
        bool degrade;
    };
    const Take takes[] = {{"uming.ttc#2", 48, false},    {"uming.ttc#2", 28, false}, {"wqy-zenhei.ttc", 48, false},
                          {"wqy-zenhei.ttc", 28, false}, {"uming.ttc#2", 32, true},  {"wqy-zenhei.ttc", 32, true}};
    for (const Take& t : takes) {
        dictgen::GlyphRenderer renderer(dictgen::FindFont(t.font));
        ASSERT_TRUE(renderer.ok()) << t.font;
        std::mt19937 rng(23);
        for (const Line& l : lines) {
            SCOPED_TRACE(testing::Message()
                         << t.font << " " << t.size << " px" << (t.degrade ? " degraded " : " ") << Utf8(l.text));
            dictgen::GreyImage image;
            std::vector<dictgen::Box> boxes;
            ASSERT_TRUE(renderer.RenderLine(l.text, t.size, image, boxes));
            if (t.degrade) {
                dictgen::Degradation d;
                d.blurSigma = 0.7;
                d.noiseSigma = 6;
                d.ink = 30;
                d.paper = 225;
                d.jpegQuality = 70;
                image = dictgen::Degrade(image, d, rng);
            }
            EXPECT_EQ(Utf8(ReadLine(image, boxes, l.filter)), Utf8(l.text));
        }
    }
    QuelbyFreeALL();
    QuelbySetParameter(0, 0, 0, 0);
}
