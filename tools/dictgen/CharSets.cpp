#include "CharSets.h"

#include <iconv.h>

#include <map>

namespace dictgen {

namespace {

const char kDigits[] = "0123456789";
const char kCapitals[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const char kSmall[] = "abcdefghijklmnopqrstuvwxyz";
const char kPunct[] = ".,-/:'()&+?!";

const std::vector<const char*> kOcrB = {"OCRB.otf"};
const std::vector<const char*> kDejaVu = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf",
                                          "DejaVuSerif.ttf"};
const std::vector<const char*> kMicroHei = {"wqy-microhei.ttc"};

// The table. Sizes, variations and templates are what keeps each training inside its time share: the small sets
// take every even size and many variations, the CJK sets every fourth size and two.
const std::vector<DictionarySpec>& Table()
{
    static const std::vector<DictionarySpec> table = {
        {"mrz",
         6,
         "DRAVO_pspt.lib",
         "machine-readable zones in OCR-B; the engine ignores the filter, the bits only tell the families apart",
         {{"digits", CharSource::Text, kDigits, kBitDigit, kOcrB},
          {"capitals", CharSource::Text, kCapitals, kBitCapital, kOcrB},
          {"filler", CharSource::Text, "<", kBitPunct, kOcrB}},
         10,
         2,
         16,
         64,
         8,
         1},
        {"general",
         7,
         "pntQZPENPDA.lib",
         "any printed text: Latin letters, digits and punctuation, and the GB2312 level-1 characters; the filter "
         "is the class mask itself (511 all, 257 digits and Chinese characters)",
         {{"digits", CharSource::Text, kDigits, kBitDigit, kDejaVu},
          {"capitals", CharSource::Text, kCapitals, kBitCapital, kDejaVu},
          {"small letters", CharSource::Text, kSmall, kBitSmall, kDejaVu},
          {"punctuation", CharSource::Text, kPunct, kBitPunct, kDejaVu},
          {"GB2312 level 1", CharSource::Gb2312Level1, nullptr, kBitHanzi, kMicroHei}},
         3,
         4,
         4,
         64,
         16,
         7},
        {"latin",
         11,
         "DRAVO_Num_Char.lib",
         "Latin letters, digits and punctuation of printed fields; the engine needs bit 0 or 1 in the filter, so "
         "small letters and punctuation are read only together with digits or capitals",
         {{"digits", CharSource::Text, kDigits, kBitDigit, kDejaVu},
          {"capitals", CharSource::Text, kCapitals, kBitCapital, kDejaVu},
          {"small letters", CharSource::Text, kSmall, kBitSmall, kDejaVu},
          {"punctuation", CharSource::Text, kPunct, kBitPunct, kDejaVu}},
         3,
         2,
         16,
         64,
         8,
         2},
    };
    return table;
}

// UTF-8 text to code points (the table's texts are valid UTF-8).
std::vector<uint32_t> DecodeUtf8(const char* s)
{
    std::vector<uint32_t> out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p;) {
        uint32_t c = *p;
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        c &= extra == 3 ? 0x07 : extra == 2 ? 0x0F : extra == 1 ? 0x1F : 0x7F;
        ++p;
        for (; extra > 0 && (*p & 0xC0) == 0x80; --extra, ++p)
            c = (c << 6) | (*p & 0x3F);
        out.push_back(c);
    }
    return out;
}

// The characters of rows [firstRow, lastRow] of a 94 x 94 EUC code set, through the C library's converter;
// byte pairs that it rejects (the unassigned end of a row) are left out.
std::vector<uint32_t> EucRows(const char* charset, int firstRow, int lastRow)
{
    std::vector<uint32_t> out;
    iconv_t cd = iconv_open("UCS-4BE", charset);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return out;
    for (int row = firstRow; row <= lastRow; ++row)
        for (int cell = 1; cell <= 94; ++cell) {
            char in[2] = {static_cast<char>(0xA0 + row), static_cast<char>(0xA0 + cell)};
            unsigned char buf[8] = {};
            char* pin = in;
            char* pout = reinterpret_cast<char*>(buf);
            size_t inLeft = 2, outLeft = sizeof(buf);
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &pin, &inLeft, &pout, &outLeft) == static_cast<size_t>(-1) || sizeof(buf) - outLeft != 4)
                continue;
            const uint32_t u = (uint32_t(buf[0]) << 24) | (uint32_t(buf[1]) << 16) | (uint32_t(buf[2]) << 8) | buf[3];
            if (u > 0x7F && u <= 0xFFFF)
                out.push_back(u);
        }
    iconv_close(cd);
    return out;
}

} // namespace

const std::vector<DictionarySpec>& Dictionaries()
{
    return Table();
}

const DictionarySpec* FindDictionary(const std::string& name)
{
    for (const DictionarySpec& d : Table())
        if (name == d.name)
            return &d;
    return nullptr;
}

std::vector<uint32_t> GroupChars(const GlyphGroup& group)
{
    switch (group.source) {
    case CharSource::Gb2312Level1:
        return EucRows("EUC-CN", 16, 55);
    case CharSource::JisLevel1:
        return EucRows("EUC-JP", 16, 47);
    case CharSource::Text:
        break;
    }
    return DecodeUtf8(group.text);
}

std::vector<CharClass> ClassesOf(const DictionarySpec& spec)
{
    std::vector<CharClass> out;
    std::map<uint32_t, size_t> seen;
    for (const GlyphGroup& g : spec.groups)
        for (uint32_t c : GroupChars(g)) {
            const auto it = seen.find(c);
            if (it != seen.end()) {
                out[it->second].bits |= g.bits;
                continue;
            }
            seen.emplace(c, out.size());
            out.push_back({c, g.bits, &g});
        }
    return out;
}

} // namespace dictgen
