/*
 * Makes up what a card says and supplies the text and number helpers for it. LoadDivisions joins
 * the place tree with the code tables, PickDivision takes one place, DrawFront draws a holder
 * living there, and DrawBack needs that holder's birth date to work out the validity. Every random
 * choice comes from the Rng passed in, so the order of the draws, and the order and length of the
 * tables, decide what a seed yields. Text is UTF-8 throughout, which is why lengths that matter
 * for the layout are counted in characters and not in bytes.
 */
#include "Content.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

namespace cardshots {

// ---- generator ---------------------------------------------------------------------------------------------------

Rng::Rng(uint64_t seed) : state_(seed ^ 0x9E3779B97F4A7C15ull) {}

// splitmix64: a full-period 64-bit sequence with well mixed outputs.
uint64_t Rng::Next()
{
    // The state steps by an odd constant and wraps modulo 2^64, so it passes through every 64-bit
    // value before repeating. The lines below only scramble the output and leave the state alone.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

int Rng::Int(int lo, int hi)
{
    // An empty or single-value range returns lo without using up a draw.
    if (hi <= lo)
        return lo;
    // The subtraction is done in 64 bits because hi - lo + 1 can overflow an int. For 1 to 6 the
    // span is 6, and the remainder 0 to 5 is added to lo.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo + 1);
    return lo + static_cast<int>(Next() % span);
}

double Rng::Real(double lo, double hi)
{
    // The top 53 bits, as many as a double holds exactly, are divided by 2^53, giving a fraction
    // from 0 up to but not including 1.
    return lo + (hi - lo) * (static_cast<double>(Next() >> 11) / 9007199254740992.0);
}

double Rng::Normal()
{
    // The Box-Muller transform: two uniform draws make one deviate. The lower bound of u keeps the
    // logarithm finite and limits the result to about 7.4 either way.
    const double u = Real(1e-12, 1.0);
    const double v = Real(0.0, 1.0);
    return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
}

// ---- UTF-8 and UTF-16 --------------------------------------------------------------------------------------------

std::vector<std::string> SplitChars(const std::string& utf8)
{
    std::vector<std::string> out;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // The first byte tells how long the character is; later bytes are not checked, so the text
        // must be valid UTF-8. substr stops at the end of the string, so a cut-off last character
        // comes out short.
        const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        out.push_back(utf8.substr(i, n));
        i += n;
    }
    return out;
}

uint32_t DecodeChar(const std::string& ch)
{
    if (ch.empty())
        return 0;
    // Missing bytes read as 0, so a cut-off character is never read past its end.
    const auto b = [&](size_t i) {
        return i < ch.size() ? static_cast<uint32_t>(static_cast<unsigned char>(ch[i])) : 0u;
    };
    if (b(0) < 0x80)
        return b(0);
    if (b(0) < 0xE0)
        return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    if (b(0) < 0xF0)
        return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    // Each case keeps the payload bits of the first byte and adds six from each following one. 区
    // is E5 8C BA: 5 << 12, 0C << 6 and 3A give U+533A.
    return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
}

static void AppendUtf8(std::string& out, uint32_t cp)
{
    // The reverse of DecodeChar: the limits 0x80, 0x800 and 0x10000 are where one, two and three
    // bytes run out of payload bits.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The lines of a UTF-16LE file (byte-order mark and CR dropped) in UTF-8.
std::vector<std::string> ReadUtf16Lines(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Starting with one empty line means lines.back() exists from the first character on. A file
    // that can't be opened leaves just this line, which is removed at the end, so the result is
    // empty.
    std::vector<std::string> lines(1);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        uint32_t cp = static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        // A high surrogate is joined with the unit after it, and i skips that unit. D840 DC00
        // gives 0x10000 + (0x40 << 10) + 0 = U+20000.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 3 < bytes.size()) {
            const uint32_t lo =
                static_cast<unsigned char>(bytes[i + 2]) | (static_cast<unsigned char>(bytes[i + 3]) << 8);
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
            i += 2;
        }
        if (cp == 0xFEFF || cp == '\r')
            continue;
        if (cp == '\n')
            lines.emplace_back();
        else
            AppendUtf8(lines.back(), cp);
    }
    // A closing line break leaves one empty line, which is dropped. Blank lines elsewhere stay,
    // because LoadDivisions pairs two files by line index.
    if (lines.back().empty())
        lines.pop_back();
    return lines;
}

static bool EndsWith(const std::string& s, const std::string& tail)
{
    // The length is compared first, since the unsigned subtraction would wrap when s is shorter
    // than tail.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// ---- divisions ---------------------------------------------------------------------------------------------------

std::vector<Division> LoadDivisions(const std::string& engineDir)
{
    // Codes by "city|county", and the codes of each county name for the places a province holds directly.
    std::map<std::string, std::string> byCityCounty;
    std::multimap<std::string, std::string> byCounty;
    const auto names = ReadUtf16Lines(engineDir + "/AdminDiv.txt");
    const auto codes = ReadUtf16Lines(engineDir + "/AdminDivCode.txt");
    std::string pcode, ccode, city;
    // Line i of both files describes the same entry, and reading stops at the shorter one.
    for (size_t i = 0; i < names.size() && i < codes.size(); ++i) {
        const std::string& n = names[i];
        const std::string& c = codes[i];
        // A code starting with ':' opens a province and one with '#' a city, whose name loses its
        // own first byte. Other lines are counties under both. After ":13" and "#01" for 石家庄市, a
        // line 长安区 with code 02 is stored as 130102 under "石家庄市|长安区".
        if (!c.empty() && c[0] == ':') {
            pcode = c.substr(1);
        } else if (!c.empty() && c[0] == '#') {
            ccode = c.substr(1);
            city = n.size() > 1 ? n.substr(1) : "";
        } else if (pcode.size() == 2 && ccode.size() == 2 && c.size() == 2) {
            byCityCounty.emplace(city + "|" + n, pcode + ccode + c);
            byCounty.emplace(n, pcode + ccode + c);
        }
    }

    struct Raw
    {
        std::string province, city;
        std::vector<std::string> counties;
    };
    std::vector<Raw> raw;
    std::string province;
    for (const std::string& line : ReadUtf16Lines(engineDir + "/ProvName.txt")) {
        // Blank lines go first because the tests below look at the first and last byte. '$' ends
        // the tree, a closing ':' names a province, a leading backslash adds a county to the
        // latest city, and the rest are cities.
        if (line.empty())
            continue;
        if (line[0] == '$')
            break;
        if (line.back() == ':') {
            province = line.substr(0, line.size() - 1);
        } else if (line[0] == '\\') {
            if (!raw.empty())
                raw.back().counties.push_back(line.substr(1));
        } else if (!province.empty()) {
            raw.push_back({province, line, {}});
        }
    }

    std::vector<Division> out;
    std::map<std::string, std::string> provinceCode;
    for (const Raw& r : raw) {
        // A city called just 市 marks a municipality: 北京 is then printed and looked up as 北京市, and
        // the city stays empty so that the address doesn't name it twice.
        const bool municipality = r.city == "市";
        const std::string printedProvince = municipality ? r.province + "市" : r.province;
        const std::string codeCity = municipality ? printedProvince : r.city;
        for (const std::string& county : r.counties) {
            Division d{printedProvince, municipality ? "" : r.city, county, ""};
            const auto it = byCityCounty.find(codeCity + "|" + county);
            if (it != byCityCounty.end()) {
                d.code = it->second;
                // The province's two digits are learned from its counties that have a code. The
                // loop below needs them, so this one has to finish first.
                provinceCode.emplace(r.province, d.code.substr(0, 2));
            }
            out.push_back(d);
        }
    }
    // A county-level place a province holds directly: its code is the one of that name within the province.
    for (const Raw& r : raw) {
        if (!r.counties.empty())
            continue;
        Division d{r.province, "", r.city, ""};
        const auto pc = provinceCode.find(r.province);
        const auto range = byCounty.equal_range(r.city);
        for (auto it = range.first; it != range.second; ++it) {
            // The same name may occur in several provinces, so a code counts only if it opens with
            // this province's digits. If those were never learned, the code stays empty and the
            // place is dropped below.
            if (pc != provinceCode.end() && it->second.compare(0, 2, pc->second) == 0)
                d.code = it->second;
        }
        out.push_back(d);
    }
    // A number opens with its place's code: a place the code tables do not hold is left out.
    out.erase(std::remove_if(out.begin(), out.end(), [](const Division& d) { return d.code.size() != 6; }), out.end());
    return out;
}

// ---- dates and numbers -------------------------------------------------------------------------------------------

bool IsLeapYear(int year)
{
    // 2000 is a leap year, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The range check also guards the array index; an impossible month has 0 days.
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Weight of position i (0-based, left to right) is 2^(17-i) mod 11; the check value c makes the weighted sum with
// c in the last place (weight 1) congruent to 1 mod 11, 10 being written X.
char CitizenCheckChar(const std::string& first17)
{
    if (first17.size() != 17)
        return 0;
    int sum = 0;
    for (int i = 0; i < 17; ++i) {
        const char ch = first17[static_cast<size_t>(i)];
        if (ch < '0' || ch > '9')
            return 0;
        // Doubling modulo 11 keeps the numbers small. The first digit gets 2^17 mod 11 = 7 and the
        // last of the 17 gets 2.
        int weight = 1;
        for (int k = 0; k < 17 - i; ++k)
            weight = weight * 2 % 11;
        sum += (ch - '0') * weight;
    }
    // A remainder of 0 gives 1, 1 gives 0, and 2 gives 10, which is written X. Using 12 instead of
    // 1 keeps the difference positive.
    const int check = (12 - sum % 11) % 11;
    return check == 10 ? 'X' : static_cast<char>('0' + check);
}

std::string DigitString(Rng& rng, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += static_cast<char>('0' + rng.Int(0, 9));
    return s;
}

std::string Two(int v)
{
    char buf[8];
    // The width is a minimum: 5 becomes 05, while 123 keeps its three digits.
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

std::string DotDate(const Date& d)
{
    return std::to_string(d.year) + "." + Two(d.month) + "." + Two(d.day);
}

std::string FrontContent::BirthText() const
{
    // Month and day are not padded here, unlike in DotDate.
    return std::to_string(birth.year) + "年" + std::to_string(birth.month) + "月" + std::to_string(birth.day) + "日";
}

std::string BackContent::IssueText() const
{
    return DotDate(issue);
}

std::string BackContent::ExpiryText() const
{
    // longTerm is tested first because expiry then still holds its zeros.
    return longTerm ? "长期" : DotDate(expiry);
}

std::string BackContent::PeriodText() const
{
    return IssueText() + "-" + ExpiryText();
}

// ---- tables ------------------------------------------------------------------------------------------------------

// Common surnames, roughly by frequency (the first ones drawn more often), and a few compound ones; surnames and
// given-name characters are all of GB2312 level 1.
static const std::vector<std::string> kSurnames = {
    "王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周", "徐", "孙", "马", "朱", "胡", "郭", "何", "高",
    "林", "罗", "郑", "梁", "谢", "宋", "唐", "许", "韩", "冯", "邓", "曹", "彭", "曾", "肖", "田", "董", "袁",
    "潘", "于", "蒋", "蔡", "余", "杜", "叶", "程", "苏", "魏", "吕", "丁", "任", "沈", "姚", "卢", "姜", "崔",
    "钟", "谭", "陆", "汪", "范", "金", "石", "廖", "贾", "夏", "韦", "付", "方", "白", "邹", "孟", "熊", "秦",
    "邱", "江", "尹", "薛", "段", "雷", "侯", "龙", "史", "陶", "黎", "贺", "顾", "毛", "郝", "龚", "邵", "万",
    "钱", "严", "武", "戴", "莫", "孔", "向", "汤", "常", "温", "康", "施", "文", "牛", "樊", "葛", "邢", "安"};
static const std::vector<std::string> kCompoundSurnames = {"欧阳", "司马", "诸葛", "上官", "东方", "皇甫"};
static const std::vector<std::string> kGivenMale = {
    "伟", "强", "磊", "军", "洋", "勇", "杰", "涛", "明", "超", "刚", "平", "辉", "建", "国", "华", "文", "力",
    "鹏", "飞", "庆", "宇", "浩", "然", "轩", "博", "俊", "志", "海", "波", "龙", "云", "东", "亮", "成", "永",
    "林", "斌", "凯", "宁", "荣", "新", "峰", "健", "毅", "彬", "晨", "阳", "江", "山", "德", "福", "春", "立",
    "天", "振", "兴", "宏", "胜", "学", "金", "良", "忠", "祥", "泽", "铭", "旭", "豪", "航", "哲", "子", "家"};
static const std::vector<std::string> kGivenFemale = {
    "芳", "娜", "敏", "静", "丽", "艳", "娟", "秀", "霞", "英", "华", "玉", "兰", "萍", "红", "桂", "梅", "琳",
    "欣", "芬", "娇", "雪", "晨", "佳", "思", "雨", "燕", "晓", "琴", "丹", "秋", "悦", "颖", "慧", "洁", "莉",
    "珍", "凤", "春", "月", "玲", "菊", "淑", "彩", "婉", "琼", "虹", "蕾", "露", "瑶", "嘉", "文", "美", "香"};

// The 56 ethnic groups as the card prints them, 汉 first; the weights give 汉 most cards and the large groups more
// than the small ones.
struct Ethnic
{
    const char* name;
    // A share of the table's sum, not a percentage: the weights add up to 957, so 汉 comes up in
    // about 86% of draws.
    int weight;
};
static const Ethnic kEthnic[] = {
    {"汉", 820}, {"壮", 14},    {"回", 10},    {"满", 10},      {"维吾尔", 9}, {"苗", 8},     {"彝", 8},
    {"土家", 8}, {"藏", 6},     {"蒙古", 6},   {"侗", 3},       {"布依", 3},   {"瑶", 3},     {"白", 2},
    {"朝鲜", 2}, {"哈尼", 2},   {"黎", 2},     {"哈萨克", 2},   {"傣", 2},     {"畲", 1},     {"傈僳", 1},
    {"东乡", 1}, {"仡佬", 1},   {"拉祜", 1},   {"佤", 1},       {"水", 1},     {"纳西", 1},   {"羌", 1},
    {"土", 1},   {"仫佬", 1},   {"锡伯", 1},   {"柯尔克孜", 1}, {"景颇", 1},   {"达斡尔", 1}, {"撒拉", 1},
    {"布朗", 1}, {"毛南", 1},   {"塔吉克", 1}, {"普米", 1},     {"阿昌", 1},   {"怒", 1},     {"鄂温克", 1},
    {"京", 1},   {"基诺", 1},   {"德昂", 1},   {"保安", 1},     {"俄罗斯", 1}, {"裕固", 1},   {"乌孜别克", 1},
    {"门巴", 1}, {"鄂伦春", 1}, {"独龙", 1},   {"赫哲", 1},     {"高山", 1},   {"珞巴", 1},   {"塔塔尔", 1}};

static const std::vector<std::string> kPlaceChars = {
    "东", "西", "南", "北", "中", "新", "和", "平", "安", "康", "兴", "华", "民", "光", "明", "建", "设", "胜",
    "利", "解", "放", "人", "文", "化", "长", "江", "河", "山", "青", "年", "红", "星", "朝", "阳", "幸", "福",
    "团", "结", "友", "谊", "富", "强", "丰", "收", "金", "水", "林", "桥", "湖", "园", "花", "石", "龙", "凤",
    "宝", "泉", "广", "场", "前", "后", "沙", "坪", "岭", "塘", "门", "关", "营", "庄", "家", "王", "李", "张"};
static const std::vector<std::string> kStreetKinds = {"路", "街", "大街", "大道", "巷", "中路", "东路", "西路", "北路"};
static const std::vector<std::string> kTownKinds = {"镇", "乡", "街道"};
static const std::vector<std::string> kEstateKinds = {"小区", "花园", "新村", "家园", "公寓"};

std::string PlaceName(Rng& rng, int chars)
{
    std::string s;
    for (int i = 0; i < chars; ++i)
        s += Pick(rng, kPlaceChars);
    return s;
}

static std::string Digits(Rng& rng, int lo, int hi)
{
    return std::to_string(rng.Int(lo, hi));
}

// The part of an address below the county: a street with a house number, an estate with building and room, or a
// town with its village and group.
std::string StreetPart(Rng& rng, bool district)
{
    // Forms 4 and 5, the villages, are left out for a district. Forms 0 and 1 are the same, which
    // makes a plain street and number twice as likely as any other form.
    const int form = rng.Int(0, district ? 3 : 5);
    switch (form) {
    case 0:
    case 1:
        return PlaceName(rng, rng.Int(2, 3)) + Pick(rng, kStreetKinds) + Digits(rng, 1, 399) + "号";
    case 2:
        // The room number is a floor followed by a two-digit flat: floor 12 and flat 3 give 1203.
        return PlaceName(rng, 2) + Pick(rng, kStreetKinds) + Digits(rng, 1, 199) + "号" + Digits(rng, 1, 30) + "栋" +
               Digits(rng, 1, 6) + "单元" + Digits(rng, 1, 28) + Two(rng.Int(1, 8)) + "号";
    case 3:
        return PlaceName(rng, 2) + Pick(rng, kEstateKinds) + Digits(rng, 1, 40) + "幢" + Digits(rng, 101, 2806) + "室";
    case 4:
        return PlaceName(rng, 2) + Pick(rng, kTownKinds) + PlaceName(rng, 2) + "村" + Digits(rng, 1, 12) + "组" +
               Digits(rng, 1, 99) + "号";
    default:
        return PlaceName(rng, 2) + Pick(rng, kTownKinds) + PlaceName(rng, 2) + "村" + Digits(rng, 1, 199) + "号";
    }
}

size_t CharCount(const std::string& s)
{
    // Counts characters; size() would give three for each Chinese one here.
    return SplitChars(s).size();
}

Date RandomDate(Rng& rng, int fromYear, int toYear)
{
    Date d;
    d.year = rng.Int(fromYear, toYear);
    d.month = rng.Int(1, 12);
    // The day comes last because its range depends on the year and month, so 29 February occurs in
    // leap years only.
    d.day = rng.Int(1, DaysInMonth(d.year, d.month));
    return d;
}

Division PickDivision(Rng& rng, const std::vector<Division>& divisions)
{
    // Pick indexes its list without a check, so an empty list has to be caught here.
    if (divisions.empty())
        return Division{"河北省", "石家庄市", "长安区", "130102"};
    return Pick(rng, divisions);
}

std::string ChineseName(Rng& rng, bool male)
{
    // The smaller of two draws favours the front of the table. With 108 surnames the first comes
    // up in about 1.8% of draws and the last in about 0.01%, so the order of kSurnames matters.
    const int rank = std::min(rng.Int(0, static_cast<int>(kSurnames.size()) - 1),
                              rng.Int(0, static_cast<int>(kSurnames.size()) - 1));
    std::string name = rng.Chance(0.02) ? Pick(rng, kCompoundSurnames) : kSurnames[static_cast<size_t>(rank)];
    const auto& given = male ? kGivenMale : kGivenFemale;
    const int givenCount = rng.Chance(0.3) ? 1 : 2;
    for (int i = 0; i < givenCount; ++i)
        name += Pick(rng, given);
    return name;
}

std::string HomeStreet(Rng& rng, const Division& place)
{
    const std::string where = place.province + place.city + place.county;
    const bool district = EndsWith(place.county, "区");
    // An address fits the card's three lines: about 33 characters, fewer when the place itself is long.
    std::string street;
    // The whole street is drawn again until place and street together have at most 30 characters.
    // The shortest street has 5, such as 和平路8号, so the place must not exceed 25 or the loop would
    // never end.
    do {
        street = StreetPart(rng, district);
    } while (CharCount(where) + CharCount(street) > 30);
    return street;
}

std::string CitizenNumber(Rng& rng, std::string code, const Date& birth, bool male)
{
    if (code.size() != 6)
        code = "13" + Two(rng.Int(1, 11)) + Two(rng.Int(1, 30));
    // Two random digits, then the one that shows the sex: 12 and a draw of 3 give 127 for a man
    // and 126 for a woman.
    const int sequence = rng.Int(0, 99) * 10 + (male ? 2 * rng.Int(0, 4) + 1 : 2 * rng.Int(0, 4));
    char seq[8];
    // Padding to three digits makes 6 + 8 + 3 = 17 characters, the length CitizenCheckChar insists
    // on. The year must have four digits for the same reason.
    std::snprintf(seq, sizeof seq, "%03d", sequence);
    std::string number = code + std::to_string(birth.year) + Two(birth.month) + Two(birth.day) + seq;
    number += CitizenCheckChar(number);
    return number;
}

FrontContent DrawFront(Rng& rng, const Division& place)
{
    FrontContent f;
    // Drawn once and used for the sex, the name and the number, so the three agree.
    const bool male = rng.Chance(0.5);
    f.sex = male ? "男" : "女";
    f.name = ChineseName(rng, male);

    int total = 0;
    for (const Ethnic& e : kEthnic)
        total += e.weight;
    // Walks the table, taking off each weight passed: a draw of 825 leaves 5 after 汉, which is
    // below 壮's 14. As the draw is less than the total, some entry is always reached.
    int draw = rng.Int(0, total - 1);
    for (const Ethnic& e : kEthnic) {
        if (draw < e.weight) {
            f.ethnic = e.name;
            break;
        }
        draw -= e.weight;
    }

    f.birth = RandomDate(rng, 1940, 2015);
    f.addressPlace = place.province + place.city + place.county;
    f.addressStreet = HomeStreet(rng, place);
    f.number = CitizenNumber(rng, place.code, f.birth, male);
    return f;
}

std::string AuthorityOf(const Division& d)
{
    // A district belongs to its city's bureau, or to the municipality's when the city is empty.
    // Other places have a bureau of their own.
    if (EndsWith(d.county, "区") && (!d.city.empty() || EndsWith(d.province, "市"))) {
        // A district of two characters and 区 is named by its two characters (海淀区: 海淀分局), a longer one
        // whole (井陉矿区分局).
        std::string district = d.county;
        // 海淀区 has three characters, so 区 is cut off, by its length in bytes.
        if (CharCount(district) == 3)
            district = district.substr(0, district.size() - std::string("区").size());
        const std::string city = d.city.empty() ? d.province : d.city;
        return city + "公安局" + district + "分局";
    }
    return d.county + "公安局";
}

BackContent DrawBack(Rng& rng, const Division& division, const Date& birth)
{
    BackContent b;
    b.authority = AuthorityOf(division);
    // Issued at an age of at least a few years, no earlier than 2004 and no later than 2025.
    const int first = std::max(2004, birth.year + 2);
    // Keeps the range from turning backwards for a holder born after 2023, who then gets the year
    // of birth plus two.
    const int last = std::max(first, 2025);
    b.issue = RandomDate(rng, first, last);
    // The expiry repeats the day and month of issue in a later year, and 29 February 2024 plus 5
    // years would not exist.
    if (b.issue.month == 2 && b.issue.day == 29)
        b.issue.day = 28;
    // The difference in years counts one too many until the birthday is reached: born 15 August
    // 1990 and issued 2 March 2006 gives 15, so the card runs 5 years and not 10.
    int age = b.issue.year - birth.year;
    if (b.issue.month < birth.month || (b.issue.month == birth.month && b.issue.day < birth.day))
        --age;
    // 0 stands for no expiry, from age 46 on; at 25 the card still gets 10 years, at 26 it gets
    // 20.
    const int years = age < 16 ? 5 : age <= 25 ? 10 : age <= 45 ? 20 : 0;
    b.longTerm = years == 0;
    if (!b.longTerm)
        b.expiry = Date{b.issue.year + years, b.issue.month, b.issue.day};
    return b;
}

} // namespace cardshots
