// The renderer's other documents: the check characters of their numbers against published examples, the truth of
// each type well formed and agreeing with itself and with the engine's lists, and each document inside its photo.
#include "Camera.h"
#include "Content.h"
#include "Licence.h"
#include "Numbers.h"
#include "Shots.h"
#include "TruthFile.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace cardshots;
using namespace cardshots_test;

namespace {

using Fields = std::map<std::string, std::string>;

// The lines of an engine list as a set, for lookup by whole line. Callers skip their comparison
// when the set comes back empty.
std::set<std::string> EngineList(const std::string& file)
{
    const auto lines = ReadUtf16Lines(kEngine + "/" + file);
    return {lines.begin(), lines.end()};
}

// compare() cuts the range at the end of s, so a text shorter than head gives false and does not
// throw.
bool StartsWith(const std::string& s, const std::string& head)
{
    return s.compare(0, head.size(), head) == 0;
}

// y, m, d of "2015-03-02"; false when the text is not such a date or not a day of the calendar.
bool ParseDash(const std::string& text, Date& d)
{
    static const std::regex form("([0-9]{4})-([0-9]{2})-([0-9]{2})");
    std::smatch m;
    if (!std::regex_match(text, m, form))
        return false;
    // The caller's date is overwritten before the calendar test, so d holds the parsed numbers
    // even when the result is false; it stays untouched only when the form does not match.
    d = {std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3])};
    // The month is tested first so that DaysInMonth is not asked about a month outside 1 to 12.
    return d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= DaysInMonth(d.year, d.month);
}

// Only the sign has a meaning: negative, zero or positive as a is before, on or after b. The value
// is the difference of the first part that differs, so 2015-03-02 against 2014-12-31 gives 1, not
// a number of days.
int Compare(const Date& a, const Date& b)
{
    return a.year != b.year ? a.year - b.year : a.month != b.month ? a.month - b.month : a.day - b.day;
}

// The checks of one type's fields beyond their presence.
void CheckDriving(const Fields& f)
{
    // The licence carries the holder's citizen number, so birth date and sex can be checked
    // against its digits.
    const std::string& number = f.at("证号");
    EXPECT_TRUE(ValidCitizenNumber(number)) << number;
    Date birth, first;
    // A failed ASSERT leaves this function only; the calling test goes on with the next photo.
    ASSERT_TRUE(ParseDash(f.at("出生日期"), birth)) << f.at("出生日期");
    ASSERT_TRUE(ParseDash(f.at("初次领证日期"), first)) << f.at("初次领证日期");
    char ymd[16];
    std::snprintf(ymd, sizeof ymd, "%04d%02d%02d", birth.year, birth.month, birth.day);
    EXPECT_EQ(number.substr(6, 8), ymd);
    EXPECT_EQ(f.at("性别"), (number[16] - '0') % 2 == 1 ? "男" : "女");
    // No licence before the eighteenth birthday. For a birth on 29 February the date built here
    // may not exist, which does no harm because Compare merely orders year, month and day.
    EXPECT_GE(Compare(first, Date{birth.year + 18, birth.month, birth.day}), 0) << f.at("初次领证日期");
    EXPECT_EQ(f.at("国籍"), "中国");
    // The whole text must split into licence classes without separators: C1D reads as C1 and D,
    // while A4 has no reading.
    EXPECT_TRUE(std::regex_match(f.at("准驾车型"), std::regex("(A[123]|B[12]|C[1-6]|[DEF]|M|N|P)+")))
        << f.at("准驾车型");
    const std::string& period = f.at("有效期限");
    Date from, to;
    // The validity comes in two layouts: a start date in a field of its own with the period as a
    // length, or both ends in one text joined by 至. Either branch sets from, which the last check
    // needs.
    if (f.count("有效起始日期") != 0) {
        ASSERT_TRUE(ParseDash(f.at("有效起始日期"), from));
        EXPECT_TRUE(period == "6年" || period == "10年") << period;
    } else {
        const size_t zhi = period.find("至");
        ASSERT_NE(zhi, std::string::npos) << period;
        ASSERT_TRUE(ParseDash(period.substr(0, zhi), from)) << period;
        // Offsets are in bytes, so the joining character is skipped by its encoded length. In
        // 2015-03-02至2025-03-02 it sits at 10 and, being three bytes in UTF-8, the end date starts
        // at 13.
        const std::string end = period.substr(zhi + std::string("至").size());
        if (end != "长期") {
            ASSERT_TRUE(ParseDash(end, to)) << period;
            EXPECT_TRUE(to.year - from.year == 6 || to.year - from.year == 10) << period;
            EXPECT_EQ(to.month, from.month) << period;
        }
    }
    EXPECT_GE(Compare(from, first), 0) << period;
}

void CheckVehicle(const Fields& f)
{
    // The plate: the province of the owner's address, the city's letter, five or six characters without I and O.
    const std::string& plate = f.at("号牌号码");
    const std::string& address = f.at("住址");
    // The abbreviation is one character of several bytes, so it is taken with SplitChars; its byte
    // length then tells where the rest of the plate begins.
    const std::string province = SplitChars(plate).front();
    // Stays false when the address opens with none of the provinces below, so an unknown province
    // fails like a wrong abbreviation.
    bool provinceMatches = false;
    for (const char* p :
         {"北京市",   "天津市",         "河北省",          "山西省", "内蒙古自治区", "辽宁省",         "吉林省",
          "黑龙江省", "上海市",         "江苏省",          "浙江省", "安徽省",       "福建省",         "江西省",
          "山东省",   "河南省",         "湖北省",          "湖南省", "广东省",       "广西壮族自治区", "海南省",
          "重庆市",   "四川省",         "贵州省",          "云南省", "西藏自治区",   "陕西省",         "甘肃省",
          "青海省",   "宁夏回族自治区", "新疆维吾尔自治区"})
        if (StartsWith(address, p))
            provinceMatches = ProvinceAbbreviation(p) == province;
    EXPECT_TRUE(provinceMatches) << plate << " " << address;
    EXPECT_TRUE(std::regex_match(plate.substr(province.size()), std::regex("[A-HJ-NP-Z][A-HJ-NP-Z0-9]{5,6}"))) << plate;

    // The VIN: 17 characters of the VIN alphabet, a check digit a published example agrees with (see below), and
    // the model year of the registration or the one before.
    const std::string& vin = f.at("车辆识别代号");
    // Fatal on a mismatch, because the checks below index positions 8 and 9.
    ASSERT_TRUE(std::regex_match(vin, std::regex("[A-HJ-NPR-Z0-9]{17}"))) << vin;
    // The whole VIN can be passed in, check digit included, since the ninth position has weight 0
    // in the sum.
    EXPECT_EQ(VinCheckChar(vin), vin[8]) << vin;
    Date registered, issued;
    ASSERT_TRUE(ParseDash(f.at("注册日期"), registered));
    ASSERT_TRUE(ParseDash(f.at("发证日期"), issued));
    EXPECT_GE(Compare(issued, registered), 0);
    // A car registered in 2018 may carry 'J' for that year or 'H' for 2017. The character of 2005
    // is accepted for any registration year.
    EXPECT_TRUE(vin[9] == VinYearChar(registered.year) || vin[9] == VinYearChar(registered.year - 1) ||
                vin[9] == VinYearChar(2005))
        << vin << " " << registered.year;
    EXPECT_TRUE(std::regex_match(f.at("发动机号码"), std::regex("[A-HJ-NPR-Z0-9]{7,11}"))) << f.at("发动机号码");

    // Brand and vehicle type from the engine's lists.
    static const std::set<std::string> types = EngineList("VehicleType.txt");
    // Both lists are static, so they are read on the first vehicle photo and shared by the later
    // ones.
    static const std::set<std::string> brands = EngineList("BrandModel.txt");
    if (!types.empty()) {
        EXPECT_EQ(types.count(f.at("车辆类型")), 1u) << f.at("车辆类型");
    }
    const std::string& model = f.at("品牌型号");
    const size_t pai = model.find("牌");
    ASSERT_NE(pai, std::string::npos) << model;
    // The brand runs up to and including 牌; what follows is the model code.
    const std::string brand = model.substr(0, pai + std::string("牌").size());
    const std::string code = model.substr(brand.size());
    EXPECT_TRUE(std::regex_match(code, std::regex("[A-Z]{2,4}[0-9]{4,5}[A-Z0-9]{0,3}"))) << model;
    if (!brands.empty()) {
        // A list line may hold the brand alone or the brand with the start of a code. It counts
        // when it begins with the printed brand and the printed model begins with the line, so a
        // line X牌AB covers the model X牌AB1234.
        const bool listed = std::any_of(brands.begin(), brands.end(), [&](const std::string& line) {
            return StartsWith(line, brand) && StartsWith(model, line);
        });
        EXPECT_TRUE(listed) << model;
    }
    EXPECT_FALSE(f.at("所有人").empty());
    static const std::set<std::string> uses = {"非营运", "营运", "出租客运", "公路客运", "货运", "租赁", "警用"};
    EXPECT_EQ(uses.count(f.at("使用性质")), 1u) << f.at("使用性质");
}

// "1990年1月5日" as "19900105"; "" when the text is not of that form.
std::string ChineseDateDigits(const std::string& text)
{
    static const std::regex form("([0-9]{4})年([1-9][0-9]?)月([1-9][0-9]?)日");
    std::smatch m;
    // The empty result cannot equal the eight digits it is compared with, so a malformed date
    // fails in the caller without a check of its own.
    if (!std::regex_match(text, m, form))
        return "";
    char ymd[16];
    std::snprintf(ymd, sizeof ymd, "%s%02d%02d", m[1].str().c_str(), std::stoi(m[2]), std::stoi(m[3]));
    return ymd;
}

void CheckResidenceFront(const Fields& f)
{
    const std::string& number = f.at("公民身份号码");
    EXPECT_TRUE(ValidCitizenNumber(number)) << number;
    // The region codes of Hong Kong, Macau and Taiwan stand where a citizen number has its
    // division code. All are six digits long, so the birth date still starts at index 6.
    EXPECT_TRUE(StartsWith(number, "810000") || StartsWith(number, "820000") || StartsWith(number, "830000")) << number;
    EXPECT_EQ(number.substr(6, 8), ChineseDateDigits(f.at("出生"))) << f.at("出生");
    EXPECT_EQ(f.at("性别"), (number[16] - '0') % 2 == 1 ? "男" : "女");
    // This document prints no ethnic group, unlike the identity card.
    EXPECT_EQ(f.count("民族"), 0u);
}

// "2015.03.02-2025.03.02": both days of the calendar, the same day years later; returns the years (0 on a fault).
int PeriodYears(const std::string& period)
{
    static const std::regex form("([0-9]{4})\\.([0-9]{2})\\.([0-9]{2})-([0-9]{4})\\.([0-9]{2})\\.([0-9]{2})");
    std::smatch m;
    if (!std::regex_match(period, m, form))
        return 0;
    const Date from{std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3])},
        to{std::stoi(m[4]), std::stoi(m[5]), std::stoi(m[6])};
    // The order matters: the first month is proved to be 1 to 12 before DaysInMonth gets it, and
    // the second month is proved equal to it before its own call. The end day may differ from the
    // start day only for a start on the 29th, so that 2016.02.29-2021.02.28 still counts as five
    // years.
    if (from.month < 1 || from.month > 12 || from.day < 1 || from.day > DaysInMonth(from.year, from.month) ||
        to.month != from.month || to.day > DaysInMonth(to.year, to.month) || (to.day != from.day && from.day != 29))
        return 0;
    return to.year - from.year;
}

void CheckResidenceBack(const Fields& f)
{
    // A malformed period yields 0 and so fails here as well.
    EXPECT_EQ(PeriodYears(f.at("有效期限")), 5) << f.at("有效期限");
    // The letter is optional: H for Hong Kong, M for Macau, none for Taiwan.
    // ResidencePermitSidesAgree ties it to the number on the front.
    EXPECT_TRUE(std::regex_match(f.at("通行证号码"), std::regex("[HM]?[0-9]{8}"))) << f.at("通行证号码");
    EXPECT_TRUE(std::regex_match(f.at("签发次数"), std::regex("0[1-9]"))) << f.at("签发次数");
    EXPECT_NE(f.at("签发机关").find("公安局"), std::string::npos) << f.at("签发机关");
}

// The fields both travel permits print, the validity by the holder's age at issue.
void CheckTravelPermit(const Fields& f, const std::regex& latin)
{
    // The pattern comes from the caller because the two permits join the parts of a given name
    // differently, one with a space and the other with a hyphen.
    EXPECT_TRUE(std::regex_match(f.at("英文姓名"), latin)) << f.at("英文姓名");
    const size_t chars = SplitChars(f.at("姓名")).size();
    EXPECT_TRUE(chars >= 2 && chars <= 3) << f.at("姓名");
    EXPECT_TRUE(f.at("性别") == "男" || f.at("性别") == "女");
    EXPECT_EQ(f.at("签发机关"), "公安部出入境管理局");
    EXPECT_TRUE(std::regex_match(f.at("换证次数"), std::regex("[0-9]{2}"))) << f.at("换证次数");
    static const std::regex birthForm("([0-9]{4})\\.([0-9]{2})\\.([0-9]{2})");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(f.at("出生日期"), m, birthForm)) << f.at("出生日期");
    const int years = PeriodYears(f.at("有效期限"));
    ASSERT_TRUE(years == 5 || years == 10) << f.at("有效期限");
    // Ten years for an adult, five for a child (the years between are either, by the birthday).
    const int ageYears = std::stoi(f.at("有效期限").substr(0, 4)) - std::stoi(m[1]);
    // The difference of the years can exceed the true age by one, so 19 or more is surely an
    // adult. A birth in 1990 and an issue in 2015 give 25 and need ten years; a birth in 2005
    // gives 10 and needs five. Differences of 17 and 18 are not judged.
    if (ageYears >= 19 || ageYears <= 16) {
        EXPECT_EQ(years, ageYears >= 19 ? 10 : 5) << f.at("有效期限") << " " << f.at("出生日期");
    }
}

void CheckHongKongMacauPermit(const Fields& f)
{
    CheckTravelPermit(f, std::regex("[A-Z]+, [A-Z]+( [A-Z]+)?"));
    const std::string& number = f.at("证件号码");
    ASSERT_TRUE(std::regex_match(number, std::regex("[HM]([0-9]{8}|[0-9]{10})"))) << number;
    // Eleven characters are the letter, eight digits and two more that repeat the count of
    // renewals, hence the cut at index 9. The nine-character form has no such ending.
    if (number.size() == 11) {
        EXPECT_EQ(number.substr(9), f.at("换证次数")) << number;
    }
}

void CheckTaiwanPermit(const Fields& f)
{
    CheckTravelPermit(f, std::regex("[A-Z]+, [A-Z]+(-[A-Z]+)?"));
    EXPECT_TRUE(std::regex_match(f.at("证件号码"), std::regex("[0-9]{8}"))) << f.at("证件号码");
    const size_t chars = SplitChars(f.at("签发地点")).size();
    EXPECT_TRUE(chars >= 2 && chars <= 3) << f.at("签发地点");
}

// A Hong Kong identity number "A123456(3)" by its criterion: letters 10-35 (a single letter preceded by 36),
// weights 9 down to 1 with the check (A = 10) last, the sum a multiple of 11.
bool ValidHongKongNumber(const std::string& n)
{
    // Recomputes the sum without HongKongCheckChar, so a mistake in that function cannot confirm
    // itself. For A123456(3) the values 36, 10, 1, 2, 3, 4, 5, 6, 3 times 9 down to 1 add up to
    // 484, which is 44 times 11.
    std::smatch m;
    if (!std::regex_match(n, m, std::regex("([A-Z]{1,2})([0-9]{6})\\(([0-9A])\\)")))
        return false;
    std::vector<int> v;
    // The filler for a single letter makes nine values in both forms, and with nine the weight 9 -
    // i ends at 1 on the check character.
    if (m[1].length() == 1)
        v.push_back(36);
    for (char c : m[1].str())
        v.push_back(c - 'A' + 10);
    for (char c : m[2].str())
        v.push_back(c - '0');
    const char check = m[3].str()[0];
    v.push_back(check == 'A' ? 10 : check - '0');
    int sum = 0;
    for (size_t i = 0; i < v.size(); ++i)
        sum += v[i] * static_cast<int>(9 - i);
    return sum % 11 == 0;
}

// A Taiwan identity number by its criterion: the letter's two digits weighted 1 and 9, the nine digits 8 down to 1
// and the check 1, the sum a multiple of ten.
bool ValidTaiwanNumber(const std::string& n)
{
    // Also guards the lookup below: the first character is a capital letter, so find always hits,
    // and the digit positions are known to exist.
    if (!std::regex_match(n, std::regex("[A-Z][12][0-9]{8}")))
        return false;
    static const std::string order = "ABCDEFGHJKLMNPQRSTUVXYWZIO"; // the letters in the order of their codes 10-35
    const int code = 10 + static_cast<int>(order.find(n[0]));
    int sum = code / 10 + code % 10 * 9 + (n[9] - '0');
    for (int i = 1; i <= 8; ++i)
        sum += (n[static_cast<size_t>(i)] - '0') * (9 - i);
    return sum % 10 == 0;
}

// Four-digit code to character, built from the engine's table on the first call and kept for the
// rest of the run.
const std::map<std::string, std::string>& CommercialCodes()
{
    static const std::map<std::string, std::string> codes = [] {
        std::map<std::string, std::string> m;
        // A usable line has a comma right after the four-digit code, and its last field is the
        // character. The length is tested before index 4 is read. If a code is repeated, its first
        // line wins.
        for (const std::string& line : ReadUtf16Lines(kEngine + "/chinese_commercial_code.txt"))
            if (line.size() > 5 && line[4] == ',')
                m.emplace(line.substr(0, 4), line.substr(line.rfind(',') + 1));
        return m;
    }();
    return codes;
}

void CheckHongKong(const Fields& f)
{
    EXPECT_TRUE(ValidHongKongNumber(f.at("身份證號碼"))) << f.at("身份證號碼");
    // The codes spell the Chinese name in traditional characters.
    const auto chars = SplitChars(f.at("姓名"));
    std::string spelled;
    std::istringstream codes(f.at("電碼"));
    // Takes the codes one by one, split at white space, and appends their characters in that
    // order, so a swapped pair of codes fails the comparison as much as a wrong one.
    for (std::string code; codes >> code;) {
        // Must be fatal, as at() would throw for a code the table lacks.
        ASSERT_EQ(CommercialCodes().count(code), 1u) << code;
        spelled += CommercialCodes().at(code);
    }
    EXPECT_EQ(spelled, f.at("姓名")) << f.at("電碼");
    EXPECT_TRUE(chars.size() == 2 || chars.size() == 3);
    EXPECT_TRUE(std::regex_match(f.at("Name"), std::regex("[A-Z]+,( [A-Z][a-z]+){1,2}"))) << f.at("Name");
    EXPECT_TRUE(f.at("性別") == "男 M" || f.at("性別") == "女 F") << f.at("性別");
    std::smatch birth, issue;
    ASSERT_TRUE(std::regex_match(f.at("出生日期"), birth, std::regex("[0-9]{2}-[0-9]{2}-([0-9]{4})")));
    ASSERT_TRUE(std::regex_match(f.at("簽發日期"), issue, std::regex("[0-9]{2}-[0-9]{2}-([0-9]{2})")));
    // Three stars for a holder of 18 or more at issue, one for a child.
    const int age = 2000 + std::stoi(issue[1]) - std::stoi(birth[1]);
    EXPECT_TRUE(std::regex_match(f.at("符號"), std::regex(age >= 18 ? "\\*\\*\\*A[A-Z]" : "\\*A[A-Z]")))
        << f.at("符號") << " " << age;
}

void CheckMacau(const Fields& f)
{
    EXPECT_TRUE(std::regex_match(f.at("身份證編號"), std::regex("[157][0-9]{6}\\([0-9]\\)"))) << f.at("身份證編號");
    EXPECT_TRUE(std::regex_match(f.at("Nome"), std::regex("[A-Z]+,( [A-Z]+){1,2}"))) << f.at("Nome");
    EXPECT_TRUE(std::regex_match(f.at("出生日期"), std::regex("[0-3][0-9]-[01][0-9]-(19|20)[0-9]{2}")));
    EXPECT_TRUE(f.at("性別") == "男 M" || f.at("性別") == "女 F") << f.at("性別");
}

void CheckTaiwan(const Fields& f)
{
    const std::string& number = f.at("統一編號");
    EXPECT_TRUE(ValidTaiwanNumber(number)) << number;
    // The digit after the letter is the sex, 1 for a man and 2 for a woman; ValidTaiwanNumber
    // admits no other.
    EXPECT_EQ(f.at("性別"), number[1] == '1' ? "男" : "女");
    static const std::regex republic("民國([1-9][0-9]*)年([1-9][0-9]?)月([1-9][0-9]?)日");
    std::smatch birth, issue;
    ASSERT_TRUE(std::regex_match(f.at("出生年月日"), birth, republic)) << f.at("出生年月日");
    ASSERT_TRUE(std::regex_match(f.at("發證日期"), issue, republic)) << f.at("發證日期");
    EXPECT_LE(std::stoi(birth[2]), 12);
    EXPECT_GE(std::stoi(issue[1]) - std::stoi(birth[1]), 14);
    // Year 1 of the republic is 1912, so adding 1911 gives the common era: 民國94年 is 2005, the
    // earliest issue year accepted.
    EXPECT_GE(std::stoi(issue[1]) + 1911, 2005);
}

void CheckThai(const Fields& f)
{
    const std::string& spaced = f.at("เลขประจำตัวประชาชน");
    // Groups of 1, 4, 5, 2 and 1 make thirteen digits. The assertion makes sure that index 12
    // exists once the spaces are gone.
    ASSERT_TRUE(std::regex_match(spaced, std::regex("[0-9] [0-9]{4} [0-9]{5} [0-9]{2} [0-9]"))) << spaced;
    std::string digits = spaced;
    digits.erase(std::remove(digits.begin(), digits.end(), ' '), digits.end());
    EXPECT_EQ(ThaiCheckChar(digits.substr(0, 12)), digits[12]) << spaced;
    // The title agrees in both scripts; the surname closes the Thai name.
    const std::string& thaiName = f.at("ชื่อตัวและชื่อสกุล");
    const std::string& name = f.at("Name");
    const std::string title = thaiName.substr(0, thaiName.find(' '));
    // Any title other than the first two has to be paired with Miss.
    EXPECT_EQ(name.substr(0, name.find(' ')), title == "นาย" ? "Mr." : title == "นาง" ? "Mrs." : "Miss") << thaiName;
    EXPECT_TRUE(std::regex_match(f.at("Last name"), std::regex("[A-Z][a-z]+"))) << f.at("Last name");
    // Each date in both calendars: the same day and month, the Buddhist year 543 after the common era's.
    static const std::vector<std::string> thaiMonths = {"ม.ค.", "ก.พ.", "มี.ค.", "เม.ย.", "พ.ค.", "มิ.ย.",
                                                        "ก.ค.", "ส.ค.", "ก.ย.", "ต.ค.",  "พ.ย.", "ธ.ค."};
    // In the same order as the Thai list, because months are compared by their index in the two
    // lists. May has no full stop.
    static const std::vector<std::string> months = {"Jan.", "Feb.", "Mar.", "Apr.", "May",  "Jun.",
                                                    "Jul.", "Aug.", "Sep.", "Oct.", "Nov.", "Dec."};
    // Filled as birth, issue and expiry, in the order of the pairs below; the comparisons after
    // the loop rely on those indices.
    std::vector<Date> dates;
    for (const auto& [thai, english] : std::vector<std::pair<const char*, const char*>>{
             {"เกิดวันที่", "Date of Birth"}, {"วันออกบัตร", "Date of Issue"}, {"วันบัตรหมดอายุ", "Date of Expiry"}}) {
        std::istringstream t(f.at(thai)), e(f.at(english));
        int td = 0, ty = 0, ed = 0, ey = 0;
        std::string tm, em;
        ASSERT_TRUE(static_cast<bool>(t >> td >> tm >> ty)) << f.at(thai);
        ASSERT_TRUE(static_cast<bool>(e >> ed >> em >> ey)) << f.at(english);
        const auto ti = std::find(thaiMonths.begin(), thaiMonths.end(), tm) - thaiMonths.begin();
        const auto ei = std::find(months.begin(), months.end(), em) - months.begin();
        // A name missing from a list gets index 12. Without this check two unknown names would
        // agree with each other at 12.
        EXPECT_LT(ei, 12) << f.at(english);
        EXPECT_EQ(ti, ei) << f.at(thai) << " " << f.at(english);
        EXPECT_EQ(td, ed);
        // For example, 1990 must stand beside 2533.
        EXPECT_EQ(ty, ey + 543);
        dates.push_back({ey, static_cast<int>(ei) + 1, ed});
    }
    EXPECT_GT(Compare(dates[1], dates[0]), 0);
    EXPECT_GT(Compare(dates[2], dates[1]), 0);
    EXPECT_EQ(dates[2].month, dates[0].month); // a card runs to a birthday
}

// What the tests need to know of one document type. Both TruthRowsOfEveryType and
// DocumentInsideThePhoto walk the same table, so a new entry is covered by the two at once.
struct TypeCase
{
    // The key given to RenderShots and MakeDocument, also used in the name of the temporary
    // directory.
    const char* type;
    std::vector<std::string> fields;   // every photo
    std::vector<std::string> optional; // some photos
    // Called after the required fields are known to be present, so it may use at() on them; an
    // optional field has to be looked up with count() first, as CheckDriving does.
    std::function<void(const Fields&)> check;
};

const std::vector<TypeCase>& Cases()
{
    static const std::vector<TypeCase> cases = {
        {"5",
         {"证号", "姓名", "性别", "国籍", "住址", "出生日期", "初次领证日期", "准驾车型", "有效期限"},
         {"有效起始日期"},
         CheckDriving},
        {"6",
         {"号牌号码", "车辆类型", "所有人", "住址", "使用性质", "品牌型号", "车辆识别代号", "发动机号码", "注册日期",
          "发证日期"},
         {},
         CheckVehicle},
        {"31", {"姓名", "性别", "出生", "住址", "公民身份号码"}, {}, CheckResidenceFront},
        {"3100", {"签发机关", "有效期限", "通行证号码", "签发次数"}, {}, CheckResidenceBack},
        {"14",
         {"姓名", "英文姓名", "出生日期", "性别", "有效期限", "签发机关", "换证次数", "证件号码"},
         {},
         CheckHongKongMacauPermit},
        {"25",
         {"姓名", "英文姓名", "出生日期", "性别", "有效期限", "签发机关", "签发地点", "换证次数", "证件号码"},
         {},
         CheckTaiwanPermit},
        {"hk", {"姓名", "Name", "電碼", "出生日期", "性別", "符號", "簽發日期", "身份證號碼"}, {}, CheckHongKong},
        {"mo", {"姓名", "Nome", "出生日期", "性別", "身份證編號"}, {}, CheckMacau},
        {"tw", {"姓名", "出生年月日", "性別", "發證日期", "統一編號"}, {}, CheckTaiwan},
        {"th",
         {"เลขประจำตัวประชาชน", "ชื่อตัวและชื่อสกุล", "Name", "Last name", "เกิดวันที่", "Date of Birth", "วันออกบัตร",
          "Date of Issue", "วันบัตรหมดอายุ", "Date of Expiry"},
         {},
         CheckThai},
    };
    return cases;
}

} // namespace

// The VIN function gets the full number with its check digit, the other three get the number
// without it, and 0 answers input of a wrong length or alphabet. By hand, the VIN of ones sums its
// weights to 89, which leaves 1 modulo 11. The Thai 310060044563 times 13 down to 2 sums to 193,
// which leaves 6, and 11 - 6 is the expected 5.
TEST(CardShotsNumbers, PublishedExamples)
{
    const struct
    {
        const char* what;
        std::function<char(const std::string&)> check;
        const char* input;
        char expected;
    } cases[] = {
        // The VIN of the standard's worked example, and one of ones (its check is 1); I, O, Q are never in a VIN.
        {"vin", VinCheckChar, "1M8GDM9AXKP042788", 'X'},
        {"vin", VinCheckChar, "11111111111111111", '1'},
        {"vin", VinCheckChar, "1M8GDM9AXKP04278I", 0},
        {"vin", VinCheckChar, "1M8GDM9AXKP04278", 0},
        // Hong Kong: A123456(3), G123456(A), two letters AB987654(3).
        {"hk", HongKongCheckChar, "A123456", '3'},
        {"hk", HongKongCheckChar, "G123456", 'A'},
        {"hk", HongKongCheckChar, "AB987654", '3'},
        {"hk", HongKongCheckChar, "1234567", 0},
        {"hk", HongKongCheckChar, "A12345", 0},
        // Taiwan: A123456789.
        {"tw", TaiwanCheckChar, "A12345678", '9'},
        {"tw", TaiwanCheckChar, "a12345678", 0},
        {"tw", TaiwanCheckChar, "A1234567", 0},
        // Thailand: the examples python-stdnum validates (3100600445635, 1-2345-45678-78-1).
        {"th", ThaiCheckChar, "310060044563", '5'},
        {"th", ThaiCheckChar, "123454567878", '1'},
        {"th", ThaiCheckChar, "12345456787", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.check(c.input), c.expected) << c.what << " " << c.input;

    // The cases sit at the edges of the sequence: digits for 2001 to 2009, then letters without I,
    // O, Q, U and Z, so H is followed by J and 2027 is V. Years outside 2001 to 2030 give 0.
    const struct
    {
        int year;
        char letter;
    } years[] = {{2000, 0},   {2001, '1'}, {2009, '9'}, {2010, 'A'}, {2017, 'H'}, {2018, 'J'},
                 {2020, 'L'}, {2023, 'P'}, {2025, 'S'}, {2027, 'V'}, {2030, 'Y'}, {2031, 0}};
    for (const auto& y : years)
        EXPECT_EQ(VinYearChar(y.year), y.letter) << y.year;
}

// Every type: each photo has its fields once with a value, and the type's own checks hold.
TEST(CardShotsDocuments, TruthRowsOfEveryType)
{
    for (const TypeCase& c : Cases()) {
        SCOPED_TRACE(c.type);
        const std::string dir = TempDir(std::string("type_") + c.type);
        std::string error;
        ASSERT_TRUE(RenderShots(c.type, 3, 23, dir, kEngine, error)) << error;
        const Rows rows = ReadTruth(dir + "/truth.tsv");
        ASSERT_EQ(rows.size(), 3u);
        for (const auto& [file, f] : rows) {
            SCOPED_TRACE(file);
            EXPECT_FALSE(cv::imread(dir + "/" + file).empty());
            // Fatal, and in the test body itself, so a missing field ends the whole test, later
            // types included, before the type's check can throw on it.
            for (const std::string& field : c.fields)
                ASSERT_EQ(f.count(field), 1u) << field;
            for (const auto& [field, value] : f) {
                EXPECT_FALSE(value.empty()) << field;
                EXPECT_EQ(value.find('\n'), std::string::npos) << field;
                // The sum is 0 for a field the table does not know and 2 for one entered in both
                // lists; either is an error.
                const bool known = std::count(c.fields.begin(), c.fields.end(), field) +
                                       std::count(c.optional.begin(), c.optional.end(), field) ==
                                   1;
                EXPECT_TRUE(known) << field;
            }
            c.check(f);
        }
        std::filesystem::remove_all(dir);
    }
}

// The photo holds the whole document: its corners well inside the frame, its outline of the document's proportions
// as a tilt of at most 20 degrees can show them.
TEST(CardShotsDocuments, DocumentInsideThePhoto)
{
    FaceSet faces;
    ASSERT_TRUE(faces.Load());
    EngineTables tables;
    tables.Load(kEngine);
    for (const TypeCase& c : Cases()) {
        SCOPED_TRACE(c.type);
        // One stream for the holder's data and one for the appearance. MakeDocument draws from
        // look before TakePhoto does, so a change in how much it draws also changes the photo
        // taken here.
        Rng holder(41), look(42);
        const Document doc = MakeDocument(c.type, holder, look, faces, tables);
        const Photo photo = TakePhoto(look, doc.draw, doc.sizeMm, doc.folder);
        ASSERT_FALSE(photo.bgr.empty());
        for (const cv::Point2f& p : photo.corners) {
            EXPECT_GE(p.x, 0.0f);
            EXPECT_GE(p.y, 0.0f);
            // Strictly less, since the last pixel column is cols - 1.
            EXPECT_LT(p.x, static_cast<float>(photo.bgr.cols));
            EXPECT_LT(p.y, static_cast<float>(photo.bgr.rows));
        }
        // Corner 0 is shared by the two measured edges: corner 1 ends the top edge and corner 2
        // the left one.
        const double top = cv::norm(photo.corners[1] - photo.corners[0]);
        const double left = cv::norm(photo.corners[2] - photo.corners[0]);
        // Equals 1 for a document seen straight on. One of 90 by 60 mm whose edges measure 600 and
        // 420 pixels gives 1.43 / 1.5, about 0.95.
        const double ratio = (top / left) / (doc.sizeMm.width / doc.sizeMm.height);
        EXPECT_GT(ratio, 0.7);
        EXPECT_LT(ratio, 1.4);
        // Keeps the document from being lost in the picture: in a photo 2000 pixels wide its top
        // edge must be longer than 600.
        EXPECT_GT(top, 0.3 * photo.bgr.cols);
    }
}

// The residence permit's two sides of one seed show one holder: the front's region (81, 82, 83) gives the back's
// travel permit its letter (H, M, none), and the back's office is that of the front's address.
TEST(CardShotsDocuments, ResidencePermitSidesAgree)
{
    const std::string frontDir = TempDir("permit_front"), backDir = TempDir("permit_back");
    std::string error;
    // Count and seed must be the same in both calls, because the sides are matched by file name
    // below.
    ASSERT_TRUE(RenderShots("31", 4, 5, frontDir, kEngine, error)) << error;
    ASSERT_TRUE(RenderShots("3100", 4, 5, backDir, kEngine, error)) << error;
    const Rows front = ReadTruth(frontDir + "/truth.tsv"), back = ReadTruth(backDir + "/truth.tsv");
    ASSERT_EQ(front.size(), 4u);
    ASSERT_EQ(back.size(), 4u);
    for (const auto& [file, f] : front) {
        SCOPED_TRACE(file);
        const std::string region = f.at("公民身份号码").substr(0, 2);
        const std::string& pass = back.at(file).at("通行证号码");
        // Nine characters mean a letter and eight digits, eight mean no letter. Region 83 and a
        // number without a letter both come out as the empty string and so agree.
        EXPECT_EQ(pass.size() == 9 ? pass.substr(0, 1) : "", region == "81" ? "H" : region == "82" ? "M" : "") << pass;
        const std::string& office = back.at(file).at("签发机关");
        // The part before 公安局 is the name of the place, and it has to occur somewhere in the
        // address on the front.
        const std::string county = office.substr(0, office.find("公安局"));
        EXPECT_NE(f.at("住址").find(county), std::string::npos) << office << " " << f.at("住址");
    }
    std::filesystem::remove_all(frontDir);
    std::filesystem::remove_all(backDir);
}
