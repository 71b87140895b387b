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
// Latin print of cards and forms: sans, serif, condensed and monospaced faces, and OCR-B, in which numbers are often
// printed.
const std::vector<const char*> kLatin = {"DejaVuSans.ttf",
                                         "DejaVuSans-Bold.ttf",
                                         "DejaVuSansMono.ttf",
                                         "DejaVuSerif.ttf",
                                         "DejaVuSansCondensed.ttf",
                                         "LiberationSans-Regular.ttf",
                                         "LiberationSerif-Regular.ttf",
                                         "LiberationMono-Regular.ttf",
                                         "FreeSans.ttf",
                                         "FreeMono.ttf",
                                         "OCRB.otf"};
// The faces of first followed by those of then.
std::vector<const char*> Joined(const std::vector<const char*>& first, const std::vector<const char*>& then)
{
    std::vector<const char*> faces = first;
    faces.insert(faces.end(), then.begin(), then.end());
    return faces;
}

// Digits printed among Chinese text: the Latin faces and the Chinese faces' own digits.
const std::vector<const char*> kDigitFaces =
    Joined(kLatin, {"wqy-microhei.ttc", "wqy-zenhei.ttc", "NotoSansCJK-Regular.ttc#2", "uming.ttc",
                    "NotoSerifCJK-Regular.ttc#2", "gkai00mp.ttf"});
// Simplified Chinese print in the four families documents use: Hei (WenQuanYi Micro Hei and Zen Hei, Noto Sans CJK
// SC), Song/Ming (AR PL UMing CN, Noto Serif CJK SC), Kai (AR PL KaitiM GB) and FangSong (cwTeX, which draws only
// the characters simplified and traditional text share; the others are drawn by the remaining faces). Each list puts
// the print its set is meant for first; the faces take turns on a character's samples (GlyphGroup::faceTurns).
const std::vector<const char*> kHanziMicroHei = {
    "wqy-microhei.ttc", "wqy-zenhei.ttc", "NotoSansCJK-Regular.ttc#2", "uming.ttc", "NotoSerifCJK-Regular.ttc#2",
    "gkai00mp.ttf",     "cwfs.ttf"};
// The general set keeps the faces its identity-card fields and the croppers' half-turn votes were trained for: with
// more faces beside them (other Chinese faces, Hei and Ming ones too, or the other Latin faces), half-turned Latin
// text reads as Chinese characters or digits often enough to turn passports over.
const std::vector<const char*> kGeneralDigits = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf",
                                                 "DejaVuSerif.ttf", "wqy-microhei.ttc"};
const std::vector<const char*> kMicroHei = {"wqy-microhei.ttc"};
const std::vector<const char*> kHanziZenHei = {
    "wqy-zenhei.ttc", "wqy-microhei.ttc", "NotoSansCJK-Regular.ttc#2", "uming.ttc", "NotoSerifCJK-Regular.ttc#2",
    "gkai00mp.ttf",   "cwfs.ttf"};
// Company names on business cards are often bold.
const std::vector<const char*> kHanziBold = {
    "wqy-zenhei.ttc", "NotoSansCJK-Bold.ttc#2",   "wqy-microhei.ttc", "uming.ttc", "NotoSerifCJK-Regular.ttc#2",
    "gkai00mp.ttf",   "NotoSansCJK-Regular.ttc#2"};
const std::vector<const char*> kHanziMing = {"uming.ttc",        "NotoSerifCJK-Regular.ttc#2", "wqy-zenhei.ttc",
                                             "wqy-microhei.ttc", "NotoSansCJK-Regular.ttc#2",  "gkai00mp.ttf",
                                             "cwfs.ttf"};
const std::vector<const char*> kHanziKai = {"gkai00mp.ttf",
                                            "uming.ttc",
                                            "wqy-zenhei.ttc",
                                            "wqy-microhei.ttc",
                                            "NotoSansCJK-Regular.ttc#2",
                                            "NotoSerifCJK-Regular.ttc#2",
                                            "cwfs.ttf"};
// Province abbreviations of plates and vehicle licences.
const std::vector<const char*> kProvinceFonts = {
    "wqy-zenhei.ttc", "uming.ttc", "wqy-microhei.ttc", "NotoSansCJK-Regular.ttc#2", "NotoSerifCJK-Regular.ttc#2",
    "gkai00mp.ttf"};
const std::vector<const char*> kOcrA = {"OCRA.ttf", "OCRABold.ttf"};
const std::vector<const char*> kMincho = {"ipam.ttf"};
const std::vector<const char*> kJapanese = {"ipam.ttf", "ipag.ttf"};
const std::vector<const char*> kPlate = {"DejaVuSansCondensed-Bold.ttf", "DejaVuSansCondensed.ttf"};
const std::vector<const char*> kMono = {"DejaVuSansMono.ttf", "DejaVuSans.ttf", "uming.ttc"};
const std::vector<const char*> kMarks = {"wqy-microhei.ttc", "wqy-zenhei.ttc", "NotoSansCJK-Regular.ttc#2",
                                         "uming.ttc"};
// Traditional print: the Taiwan faces of the Ming and Noto collections (the Ming collection's first face draws a
// few shared characters, such as 令 and 骨, in mainland forms), Hei faces that cover Big5, AR PL KaitiM Big5 and
// cwTeX FangSong.
const std::vector<const char*> kTraditional = {
    "uming.ttc#2",  "wqy-zenhei.ttc", "wqy-microhei.ttc", "NotoSansCJK-Regular.ttc#3", "NotoSerifCJK-Regular.ttc#3",
    "bkai00mp.ttf", "cwfs.ttf"};
const std::vector<const char*> kTraditionalDigits =
    Joined(kLatin, {"uming.ttc#2", "wqy-zenhei.ttc", "NotoSansCJK-Regular.ttc#3", "NotoSerifCJK-Regular.ttc#3",
                    "bkai00mp.ttf"});

// The 31 province abbreviations of plates and vehicle licences, and the characters that end special plates.
const char kProvinces[] = "京津沪渝冀豫云辽黑湘皖鲁新苏浙赣鄂桂甘晋蒙陕吉闽贵粤青藏川宁琼";
const char kPlateSuffixes[] = "学警港澳挂领使试超";
// Plates leave out I and O, which would be taken for 1 and 0.
const char kPlateCapitals[] = "ABCDEFGHJKLMNPQRSTUVWXYZ";
const char kHiragana[] =
    "ぁあぃいぅうぇえぉおかがきぎくぐけげこごさざしじすずせぜそぞただちぢっつづてでとどなにぬねのはばぱひびぴ"
    "ふぶぷへべぺほぼぽまみむめもゃやゅゆょよらりるれろゎわゐゑをん";
const char kKatakana[] =
    "ァアィイゥウェエォオカガキギクグケゲコゴサザシジスズセゼソゾタダチヂッツヅテデトドナニヌネノハバパヒビピ"
    "フブプヘベペホボポマミムメモャヤュユョヨラリルレロヮワヰヱヲンヴヵヶー・";

// The characters beyond GB2312 level 1 of the place names of the division tree (ProvName.txt, from GB/T 2260) and so
// of the addresses and issuing authorities printed on identity cards: 163 of GB2312 level 2 and five outside GB2312.
const char kPlaceNames[] =
    "亳仡仫伽佤偃儋兖勐圩圳坂坻埇妃婺孚宕岐岑岚岢岫岱岷峄峒崂崃崆嵊嵩庵弋攸旌晏晖暨朐杞枞柘栾桦梓棣榕歙汨汶沅沐沭泗泸"
    "泾洮浈浉浏浔浠涞涿淅淇淞渑湄湟溆溧滕漯潢潼澧濉濞濠濮瀍灞犍猇猗珙珲琊璧瓯畲盱眙睢砀硚碚磴祜禅禺秭稷筠綦绛缙罘耆耒"
    "芗芙芮芷茌荥莒莘蒗蓥蔺蕲藁蛟蠡衢覃讷诏谟谯赉迦邕邗邛邡邳邺郏郓郫郯郾鄄鄞鄢鄯鄱醴闵阆阊阡陂陉陟隰颍驿骅鲅鸠麒麟黟";

// The table, in sub-type order. Training plans: the small sets take every even size and many variations (the Latin
// alphabet set one variation per face, its eleven faces giving the spread), the CJK sets every fourth size, three
// variations shared out among their faces, 48 components and clusters of 32 templates, which keeps each training
// inside its time share and the reading near 20,000 characters a second.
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
         // The MRZ zones' boxes come as the segmenter pads them: by up to 3 pixels above and below, 2 on the sides.
         // Passport photos are often small and soft, their zone characters 5 to 10 pixels high before the page
         // template enlarges them: 100 small captures per character (300 for the look-alikes) next to the 250
         // sharp samples (750) keep those readable and the sharp glyphs right.
         {10, 2, 16, 64, 8, 1, 2, 3, 100}},
        {"general",
         7,
         "pntQZPENPDA.lib",
         "any printed text: Latin letters, digits and punctuation, the GB2312 level-1 characters and the rarer "
         "characters of place names; the filter is the class mask itself (511 all, 257 digits and Chinese "
         "characters)",
         {{"digits", CharSource::Text, kDigits, kBitDigit, kGeneralDigits},
          {"capitals", CharSource::Text, kCapitals, kBitCapital, kDejaVu},
          {"small letters", CharSource::Text, kSmall, kBitSmall, kDejaVu},
          {"punctuation", CharSource::Text, kPunct, kBitPunct, kDejaVu},
          {"GB2312 level 1", CharSource::Gb2312Level1, nullptr, kBitHanzi, kMicroHei},
          {"place names", CharSource::Text, kPlaceNames, kBitHanzi, kMicroHei}},
         {3, 4, 4, 48, 32, 7}},
        {"driving",
         9,
         "dravo_Driver_License.lib",
         "driving licences: numbers and dates, the Chinese text of names, addresses and authorities (Song print), "
         "licence classes; bit 0 numbers, bit 1 Chinese text, bit 2 capitals, which the engine reads only with "
         "digits (filter 5: licence classes such as C1 and numbers ending in X)",
         {{"digits and dates", CharSource::Text, "0123456789-.", kBitDigit, kDigitFaces},
          {"GB2312 level 1", CharSource::Gb2312Level1, nullptr, 2, kHanziMing, true},
          {"capitals", CharSource::Text, kCapitals, 4, kLatin}},
         {3, 4, 4, 48, 32, 9}},
        {"plate",
         10,
         "DRAVO_LP.lib",
         "licence plates: digits, capitals without I and O, the 31 province abbreviations and the characters that "
         "end special plates; bit 0 digits, bit 1 capitals, bit 2 the Chinese characters (filter 4 for the first "
         "place, 3 for the others)",
         {{"digits", CharSource::Text, kDigits, kBitDigit, kPlate},
          {"capitals", CharSource::Text, kPlateCapitals, kBitCapital, kPlate},
          {"provinces", CharSource::Text, kProvinces, 4, kProvinceFonts, true},
          {"plate suffixes", CharSource::Text, kPlateSuffixes, 4, kProvinceFonts, true}},
         {10, 2, 16, 64, 8, 10}},
        {"latin",
         11,
         "DRAVO_Num_Char.lib",
         "Latin letters, digits and punctuation of printed fields; the engine needs bit 0 or 1 in the filter, so "
         "small letters and punctuation are read only together with digits or capitals",
         // DejaVu alone: the card templates' Latin lines and the croppers' half-turn votes read with this set, and
         // with the other Latin faces beside it DejaVu capitals read as digits.
         {{"digits", CharSource::Text, kDigits, kBitDigit, kDejaVu},
          {"capitals", CharSource::Text, kCapitals, kBitCapital, kDejaVu},
          {"small letters", CharSource::Text, kSmall, kBitSmall, kDejaVu},
          {"punctuation", CharSource::Text, kPunct, kBitPunct, kDejaVu}},
         {3, 2, 16, 64, 8, 2}},
        {"general_bc",
         12,
         "pntQZPENPDABC.lib",
         "business cards: the general set drawn from a Hei and a Song font and Latin sans and serif faces; the "
         "filter is the class mask itself, with the bits of sub type 7",
         {{"digits", CharSource::Text, kDigits, kBitDigit, kDigitFaces},
          {"capitals", CharSource::Text, kCapitals, kBitCapital, kLatin},
          {"small letters", CharSource::Text, kSmall, kBitSmall, kLatin},
          {"punctuation", CharSource::Text, ".,-/:'()&+@#", kBitPunct, kLatin},
          {"GB2312 level 1", CharSource::Gb2312Level1, nullptr, kBitHanzi, kHanziZenHei, true}},
         {3, 4, 4, 48, 32, 12}},
        {"xingkai",
         13,
         "morvanexingkai.lib",
         "Chinese text printed in a running-script (Xingkai) style, with a Kai font as the stand-in; bit 0 digits, "
         "bit 1 the GB2312 level-1 characters",
         {{"digits", CharSource::Text, kDigits, kBitDigit, kDigitFaces},
          {"GB2312 level 1", CharSource::Gb2312Level1, nullptr, 2, kHanziKai, true}},
         {3, 4, 4, 48, 32, 13}},
        {"vl_province",
         14,
         "dravo_vl_province.lib",
         "the province abbreviation that opens a vehicle licence's plate number; the engine ignores the filter",
         {{"provinces", CharSource::Text, kProvinces, kBitHanzi, kProvinceFonts, true}},
         {30, 2, 16, 30, 8, 14}},
        {"vl_digit_capitals",
         15,
         "dravo_vl_digit_capitals.lib",
         "the plate number, vehicle identification number and engine number of a vehicle licence: digits and all "
         "26 capitals; the engine ignores the filter",
         {{"digits", CharSource::Text, kDigits, kBitDigit, kMono},
          {"capitals", CharSource::Text, kCapitals, kBitCapital, kMono}},
         {6, 2, 16, 64, 8, 15}},
        {"bc_company",
         16,
         "BCCompany.lib",
         "company names on business cards: bit 0 digits, bit 1 the GB2312 level-1 characters (bold Hei print), "
         "bit 2 Latin letters, bit 3 the brackets and marks of names, the last two read only with bit 0 or 1",
         {{"digits", CharSource::Text, kDigits, kBitDigit, kDigitFaces},
          {"GB2312 level 1", CharSource::Gb2312Level1, nullptr, 2, kHanziBold, true},
          {"letters", CharSource::Text, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 4, kLatin},
          {"marks", CharSource::Text, "()&-.·（）", 8, kMarks}},
         {3, 4, 4, 48, 32, 16}},
        {"vl_all",
         17,
         "dravo_vl_all.lib",
         "every field of a vehicle licence: bit 0 digits, bit 1 capitals, bit 8 the GB2312 level-1 characters of "
         "owners, addresses, vehicle types and brands (Song print), bit 3 marks; a filter with none of bits 0, 1 "
         "and 8 reads every class",
         {{"digits", CharSource::Text, kDigits, kBitDigit, kDigitFaces},
          {"capitals", CharSource::Text, kCapitals, kBitCapital, kLatin},
          {"GB2312 level 1", CharSource::Gb2312Level1, nullptr, kBitHanzi, kHanziMing, true},
          {"marks", CharSource::Text, "-./()", kBitPunct, kLatin}},
         {3, 4, 4, 48, 32, 17}},
        {"sid",
         18,
         "dravo_sid.lib",
         "the identity card: the number in OCR-B (digits and X), and names, addresses and authorities in a thin "
         "Hei print; GB2312 level 1 holds nearly every character of these fields, the rarer level-2 characters of "
         "some names are left out to keep the set inside its training time; the engine ignores the filter",
         {{"number", CharSource::Text, "0123456789X", kBitDigit, kDigitFaces},
          {"GB2312 level 1", CharSource::Gb2312Level1, nullptr, 2, kHanziMicroHei, true},
          {"marks", CharSource::Text, "-·", kBitPunct, kMarks}},
         // Four variations: with three, templates of the seven Chinese faces lie nearer a clean middle dot than the
         // dot's own.
         {4, 4, 4, 48, 32, 18}},
        {"bank",
         19,
         "dravo_bank_all.lib",
         "bank cards: embossed card numbers, expiry dates and holder names, with OCR-A as the stand-in for the "
         "embossed face; the engine ignores the filter",
         {{"digits", CharSource::Text, kDigits, kBitDigit, kOcrA},
          {"capitals", CharSource::Text, kCapitals, kBitCapital, kOcrA},
          {"date slash", CharSource::Text, "/", kBitPunct, kOcrA}},
         {6, 2, 16, 64, 8, 19}},
        {"jpn",
         21,
         "dravo_JPN_BIG.lib",
         "Japanese driving licences: digits, hiragana, katakana and the JIS level-1 kanji (Mincho print); the "
         "engine ignores the filter",
         {{"digits", CharSource::Text, kDigits, kBitDigit, kJapanese},
          {"hiragana", CharSource::Text, kHiragana, kBitCapital, kMincho},
          {"katakana", CharSource::Text, kKatakana, kBitSmall, kMincho},
          {"JIS level 1", CharSource::JisLevel1, nullptr, kBitHanzi, kMincho}},
         {3, 4, 4, 48, 32, 21}},
        {"abt",
         22,
         "dravo_abt.lib",
         "the Latin alphabet: capitals and small letters of printed names; the engine ignores the filter",
         {{"capitals", CharSource::Text, kCapitals, kBitCapital, kLatin},
          {"small letters", CharSource::Text, kSmall, kBitSmall, kLatin}},
         {1, 2, 16, 64, 8, 22}},
        {"traditional",
         23,
         "dravo_traditional.lib",
         "text in traditional characters (Hong Kong, Macau and Taiwan documents): Latin letters, digits and "
         "punctuation, and the 5,401 Big5 level-1 characters in Ming, Hei, Kai and FangSong print; the filter is "
         "the class mask itself, with the bits of sub type 7 (511 all, 257 digits and Chinese characters)",
         {{"digits", CharSource::Text, kDigits, kBitDigit, kTraditionalDigits},
          {"capitals", CharSource::Text, kCapitals, kBitCapital, kLatin},
          {"small letters", CharSource::Text, kSmall, kBitSmall, kLatin},
          {"punctuation", CharSource::Text, kPunct, kBitPunct, kLatin},
          {"Big5 level 1", CharSource::Big5Level1, nullptr, kBitHanzi, kTraditional, true}},
         {3, 4, 4, 48, 32, 23}},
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

// The Big5 level-1 characters, lead bytes 0xA4 to 0xC6 with trail bytes 0x40 to 0x7E and 0xA1 to 0xFE, through the
// C library's converter. Level 1 ends at 0xC67E: the rest of lead byte 0xC6 is a reserved area that the converter
// maps to private-use code points.
std::vector<uint32_t> Big5Level1()
{
    std::vector<uint32_t> out;
    iconv_t cd = iconv_open("UCS-4BE", "BIG5");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return out;
    for (int lead = 0xA4; lead <= 0xC6; ++lead)
        for (int trail = 0x40; trail <= (lead == 0xC6 ? 0x7E : 0xFE); ++trail) {
            if (trail > 0x7E && trail < 0xA1)
                continue;
            char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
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
    case CharSource::Big5Level1:
        return Big5Level1();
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
