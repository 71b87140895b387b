/*
 * Draws Chinese personal names and spells them in the forms regional cards print: simplified,
 * traditional, Cantonese, Wade-Giles and numeric codes. A name is a list of table entries with the
 * surname first, and an entry carries its own spellings, so the forms of one name agree with each
 * other. The romanised forms read the first entry separately and need a name that is not empty,
 * which DrawRegionalName provides.
 */
#include "Names.h"

#include <cctype>

namespace cardshots {

namespace {

// The entries give simplified, traditional, Cantonese and Wade-Giles in this order. Different
// surnames may share a spelling: "WONG" stands for both 黄 and 王.
const std::vector<HanChar> kSurnames = {
    {"陈", "陳", "CHAN", "CHEN"},  {"李", "李", "LEE", "LI"},      {"张", "張", "CHEUNG", "CHANG"},
    {"黄", "黃", "WONG", "HUANG"}, {"王", "王", "WONG", "WANG"},   {"林", "林", "LAM", "LIN"},
    {"刘", "劉", "LAU", "LIU"},    {"吴", "吳", "NG", "WU"},       {"杨", "楊", "YEUNG", "YANG"},
    {"何", "何", "HO", "HO"},      {"梁", "梁", "LEUNG", "LIANG"}, {"郑", "鄭", "CHENG", "CHENG"},
    {"谢", "謝", "TSE", "HSIEH"},  {"郭", "郭", "KWOK", "KUO"},    {"蔡", "蔡", "CHOI", "TSAI"},
    {"许", "許", "HUI", "HSU"},    {"曾", "曾", "TSANG", "TSENG"}, {"周", "周", "CHOW", "CHOU"},
    {"罗", "羅", "LAW", "LO"},     {"叶", "葉", "YIP", "YEH"},     {"邓", "鄧", "TANG", "TENG"},
    {"冯", "馮", "FUNG", "FENG"},  {"卢", "盧", "LO", "LU"},       {"朱", "朱", "CHU", "CHU"},
    {"胡", "胡", "WU", "HU"},      {"赵", "趙", "CHIU", "CHAO"},   {"潘", "潘", "POON", "PAN"},
    {"萧", "蕭", "SIU", "HSIAO"},  {"简", "簡", "KAN", "CHIEN"},   {"苏", "蘇", "SO", "SU"}};
const std::vector<HanChar> kGivenMale = {
    {"大", "大", "TAI", "TA"},    {"文", "文", "MAN", "WEN"},   {"志", "志", "CHI", "CHIH"},
    {"伟", "偉", "WAI", "WEI"},   {"明", "明", "MING", "MING"}, {"家", "家", "KA", "CHIA"},
    {"俊", "俊", "CHUN", "CHUN"}, {"国", "國", "KWOK", "KUO"},  {"华", "華", "WA", "HUA"},
    {"浩", "浩", "HO", "HAO"},    {"健", "健", "KIN", "CHIEN"}, {"强", "強", "KEUNG", "CHIANG"},
    {"荣", "榮", "WING", "JUNG"}, {"耀", "耀", "YIU", "YAO"},   {"辉", "輝", "FAI", "HUI"},
    {"德", "德", "TAK", "TE"},    {"宏", "宏", "WANG", "HUNG"}, {"建", "建", "KIN", "CHIEN"},
    {"振", "振", "CHUN", "CHEN"}, {"豪", "豪", "HO", "HAO"},    {"龙", "龍", "LUNG", "LUNG"},
    {"贤", "賢", "YIN", "HSIEN"}, {"达", "達", "TAT", "TA"},    {"东", "東", "TUNG", "TUNG"}};
const std::vector<HanChar> kGivenFemale = {
    {"美", "美", "MEI", "MEI"},   {"玲", "玲", "LING", "LING"}, {"秀", "秀", "SAU", "HSIU"},
    {"丽", "麗", "LAI", "LI"},    {"芳", "芳", "FONG", "FANG"}, {"慧", "慧", "WAI", "HUI"},
    {"敏", "敏", "MAN", "MIN"},   {"诗", "詩", "SZE", "SHIH"},  {"欣", "欣", "YAN", "HSIN"},
    {"婷", "婷", "TING", "TING"}, {"怡", "怡", "YI", "YI"},     {"雅", "雅", "NGA", "YA"},
    {"淑", "淑", "SHUK", "SHU"},  {"惠", "惠", "WAI", "HUI"},   {"凤", "鳳", "FUNG", "FENG"},
    {"婉", "婉", "YUEN", "WAN"},  {"宝", "寶", "PO", "PAO"},    {"燕", "燕", "YIN", "YEN"},
    {"颖", "穎", "WING", "YING"}, {"玉", "玉", "YUK", "YU"},    {"嘉", "嘉", "KA", "CHIA"},
    {"琪", "琪", "KEI", "CHI"},   {"珊", "珊", "SHAN", "SHAN"}, {"兰", "蘭", "LAN", "LAN"}};

// Lowers the letters from the second on, so "TAI" becomes "Tai"; an empty string passes through.
// The unsigned char cast is needed because tolower is undefined for negative values.
std::string Title(const std::string& upper)
{
    std::string s = upper;
    for (size_t i = 1; i < s.size(); ++i)
        s[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
    return s;
}

} // namespace

std::string RegionalName::Simplified() const
{
    std::string s;
    for (const HanChar& c : chars)
        s += c.simplified;
    return s;
}

std::string RegionalName::Traditional() const
{
    std::string s;
    for (const HanChar& c : chars)
        s += c.traditional;
    return s;
}

// Surname, comma, then the given syllables separated by spaces: "CHAN, TAI MAN". The space comes
// with the syllable, so none trails.
std::string RegionalName::CantoneseUpper() const
{
    std::string s = std::string(chars.front().cantonese) + ",";
    for (size_t i = 1; i < chars.size(); ++i)
        s += std::string(" ") + chars[i].cantonese;
    return s;
}

// Only the given syllables change case, as in "CHAN, Tai Man"; the surname stays in capitals.
std::string RegionalName::CantoneseTitle() const
{
    std::string s = std::string(chars.front().cantonese) + ",";
    for (size_t i = 1; i < chars.size(); ++i)
        s += " " + Title(chars[i].cantonese);
    return s;
}

// Given syllables are joined by a hyphen, which starts at the second one: "CHEN, TA-WEN", but
// "CHEN, TA" for a single character.
std::string RegionalName::WadeGiles() const
{
    std::string s = std::string(chars.front().wade) + ", ";
    for (size_t i = 1; i < chars.size(); ++i)
        s += (i > 1 ? "-" : "") + std::string(chars[i].wade);
    return s;
}

// Looks codes up by the traditional character and joins them with spaces. One missing character
// empties the whole result, so a caller does not get a partial code line.
std::string RegionalName::Codes(const std::map<std::string, std::string>& codeOf) const
{
    std::string s;
    for (const HanChar& c : chars) {
        const auto it = codeOf.find(c.traditional);
        if (it == codeOf.end())
            return "";
        s += (s.empty() ? "" : " ") + it->second;
    }
    return s;
}

// With a code table, names are redrawn until every character has a code; an empty table accepts
// the first draw. A table that is not empty must cover at least one surname and one given
// character of the sex asked for, or the loop does not end. Characters are picked independently,
// so a given name may repeat one.
RegionalName DrawRegionalName(Rng& rng, bool male, const std::map<std::string, std::string>& codeOf)
{
    for (;;) {
        RegionalName n;
        n.chars.push_back(Pick(rng, kSurnames));
        const int given = rng.Chance(0.85) ? 2 : 1;
        for (int i = 0; i < given; ++i)
            n.chars.push_back(Pick(rng, male ? kGivenMale : kGivenFemale));
        if (codeOf.empty() || !n.Codes(codeOf).empty())
            return n;
    }
}

} // namespace cardshots
