// The second card renderer: the check character of the citizen number, and the truth it writes beside its photos
// agreeing with itself, with the division tree and with the forms the engine answers.
#include "Content.h"
#include "Shots.h"
#include "TruthFile.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

using namespace cardshots;
using namespace cardshots_test;

// Pins CitizenCheckChar to known numbers, then tests it against ValidCitizenNumber on random ones.
// A result of 0 means the input is not exactly seventeen digits. Worked by hand, the first case
// sums its digits times the weights 7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2 to 167,
// which leaves 2 modulo 11 and gives 'X'; the second sums to 195, leaves 8 and gives '4'.
TEST(CardShotsContent, CheckCharacter)
{
    const struct
    {
        const char* first17;
        char check;
    } cases[] = {
        {"11010519491231002", 'X'},                          // the standard's own example
        {"44052418800101001", '4'}, {"1101051949123100", 0}, // 16 digits
        {"110105194912310021", 0},                           // 18 digits
        {"1101051949123100A", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CitizenCheckChar(c.first17), c.check) << c.first17;
    // Every number the check completes is valid by the criterion, and a single changed digit is always caught.
    Rng rng(5);
    for (int n = 0; n < 200; ++n) {
        std::string d;
        for (int i = 0; i < 17; ++i)
            d += static_cast<char>('0' + rng.Int(0, 9));
        const std::string whole = d + CitizenCheckChar(d);
        ASSERT_TRUE(ValidCitizenNumber(whole)) << whole;
        std::string changed = whole;
        // The eighteenth position is left out because it may hold 'X', for which the digit
        // arithmetic below does not work.
        const size_t at = static_cast<size_t>(rng.Int(0, 16));
        // Adding 1 to 9 modulo 10 cannot give the same digit back: '7' plus 5 becomes '2'. An
        // added 0 would leave the number valid and fail the expectation.
        changed[at] = static_cast<char>('0' + (changed[at] - '0' + rng.Int(1, 9)) % 10);
        EXPECT_FALSE(ValidCitizenNumber(changed)) << changed;
    }
}

// A district is served by a branch of its city's bureau, named without the final 区, while 井陉矿区
// keeps its whole name. With an empty city the province takes its place, as for 北京市. Counties,
// county-level cities, autonomous counties and banners have a bureau of their own, so neither
// province nor city appears in it.
TEST(CardShotsContent, AuthorityOfThePlace)
{
    const struct
    {
        Division place;
        const char* authority;
    } cases[] = {
        {{"北京市", "", "海淀区", "110108"}, "北京市公安局海淀分局"},
        {{"河北省", "石家庄市", "长安区", "130102"}, "石家庄市公安局长安分局"},
        {{"河北省", "石家庄市", "井陉矿区", "130107"}, "石家庄市公安局井陉矿区分局"},
        {{"北京市", "", "密云县", "110228"}, "密云县公安局"},
        {{"湖南省", "岳阳市", "汨罗市", "430681"}, "汨罗市公安局"},
        {{"河南省", "", "济源市", "419001"}, "济源市公安局"},
        {{"新疆维吾尔自治区", "昌吉回族自治州", "木垒哈萨克自治县", "652328"}, "木垒哈萨克自治县公安局"},
        {{"内蒙古自治区", "呼伦贝尔市", "新巴尔虎右旗", "150727"}, "新巴尔虎右旗公安局"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AuthorityOf(c.place), c.authority) << c.place.county;
}

// Both sides of the same cards: every field present once in its printed form, the number built from the birth
// date, sex and place the front prints, the back's period and authority agreeing with the holder's place.
TEST(CardShotsRender, TruthRowsAgreeWithTheCard)
{
    const int count = 3;
    const uint64_t seed = 11;
    const std::string frontDir = TempDir("front"), backDir = TempDir("back");
    std::string error;
    // Types 2 and 3 are the two sides of one card. Both runs need the same count and seed, since
    // the back is later compared with the front stored under the same file name.
    ASSERT_TRUE(RenderShots(2, count, seed, frontDir, kEngine, error)) << error;
    ASSERT_TRUE(RenderShots(3, count, seed, backDir, kEngine, error)) << error;
    const Rows front = ReadTruth(frontDir + "/truth.tsv");
    const Rows back = ReadTruth(backDir + "/truth.tsv");
    ASSERT_EQ(front.size(), static_cast<size_t>(count));
    ASSERT_EQ(back.size(), static_cast<size_t>(count));

    // Six-digit code to the joined names as an address opens with them. When a code comes twice,
    // emplace keeps the first entry.
    std::map<std::string, std::string> codes;
    for (const Division& d : LoadDivisions(kEngine))
        if (!d.code.empty())
            codes.emplace(d.code, d.province + d.city + d.county);
    ASSERT_FALSE(codes.empty());

    const std::set<std::string> ethnic = {
        "汉",   "蒙古",   "回",   "藏",     "维吾尔",   "苗",   "彝",       "壮",     "布依",   "朝鲜", "满",   "侗",
        "瑶",   "白",     "土家", "哈尼",   "哈萨克",   "傣",   "黎",       "傈僳",   "佤",     "畲",   "高山", "拉祜",
        "水",   "东乡",   "纳西", "景颇",   "柯尔克孜", "土",   "达斡尔",   "仫佬",   "羌",     "布朗", "撒拉", "毛南",
        "仡佬", "锡伯",   "阿昌", "普米",   "塔吉克",   "怒",   "乌孜别克", "俄罗斯", "鄂温克", "德昂", "保安", "裕固",
        "京",   "塔塔尔", "独龙", "鄂伦春", "赫哲",     "门巴", "珞巴",     "基诺"};
    // A set drops repeats, so the size shows that no name in the list was entered twice.
    ASSERT_EQ(ethnic.size(), 56u);
    // Month and day carry no leading zero on the front, whereas the back's dates below are padded
    // to two digits.
    const std::regex birthForm("([0-9]{4})年([1-9][0-9]?)月([1-9][0-9]?)日");
    const std::regex dateForm("([0-9]{4})\\.([0-9]{2})\\.([0-9]{2})");

    for (const auto& [file, f] : front) {
        SCOPED_TRACE(file);
        const cv::Mat photo = cv::imread(frontDir + "/" + file);
        ASSERT_FALSE(photo.empty());
        EXPECT_GE(photo.cols, 1280);
        EXPECT_LE(photo.cols, 3000);
        // Six fields in all and the six names below present leave no room for an unknown one. The
        // assertions also keep the later at() calls from throwing.
        ASSERT_EQ(f.size(), 6u);
        for (const char* field : {"姓名", "性别", "民族", "出生", "住址", "公民身份号码"})
            ASSERT_EQ(f.count(field), 1u) << field;
        const std::string& number = f.at("公民身份号码");
        EXPECT_TRUE(ValidCitizenNumber(number)) << number;
        std::smatch m;
        ASSERT_TRUE(std::regex_match(f.at("出生"), m, birthForm)) << f.at("出生");
        char ymd[16];
        std::snprintf(ymd, sizeof ymd, "%s%02d%02d", m[1].str().c_str(), std::stoi(m[2]), std::stoi(m[3]));
        // Characters 6 to 13 of the number are the birth date, so 1990年1月5日 must appear there as
        // 19900105.
        EXPECT_EQ(number.substr(6, 8), ymd);
        EXPECT_EQ(f.at("性别"), (number[16] - '0') % 2 == 1 ? "男" : "女");
        EXPECT_EQ(ethnic.count(f.at("民族")), 1u) << f.at("民族");
        // Counted in characters, not bytes: a name of two Chinese characters is six bytes long in
        // UTF-8.
        const size_t nameChars = SplitChars(f.at("姓名")).size();
        EXPECT_TRUE(nameChars >= 2 && nameChars <= 4) << f.at("姓名");
        // The division of the number's first six digits opens the address.
        const auto place = codes.find(number.substr(0, 6));
        ASSERT_NE(place, codes.end()) << number;
        EXPECT_EQ(f.at("住址").compare(0, place->second.size(), place->second), 0) << f.at("住址");
        // Something must follow the division, or the address would name no place inside it.
        EXPECT_GT(f.at("住址").size(), place->second.size());
    }

    for (const auto& [file, b] : back) {
        SCOPED_TRACE(file);
        ASSERT_FALSE(cv::imread(backDir + "/" + file).empty());
        ASSERT_EQ(b.size(), 4u);
        for (const char* field : {"签发机关", "有效期限", "签发日期", "有效期至"})
            ASSERT_EQ(b.count(field), 1u) << field;
        EXPECT_EQ(b.at("有效期限"), b.at("签发日期") + "-" + b.at("有效期至"));
        std::smatch issue, expiry;
        ASSERT_TRUE(std::regex_match(b.at("签发日期"), issue, dateForm)) << b.at("签发日期");
        // 长期 is a period without end, so there is no expiry date to parse or to measure against
        // the issue date.
        if (b.at("有效期至") != "长期") {
            ASSERT_TRUE(std::regex_match(b.at("有效期至"), expiry, dateForm)) << b.at("有效期至");
            const int years = std::stoi(expiry[1]) - std::stoi(issue[1]);
            EXPECT_TRUE(years == 5 || years == 10 || years == 20) << years;
            EXPECT_EQ(expiry[2].str() + expiry[3].str(), issue[2].str() + issue[3].str());
        }
        // The authority is the holder's county (or city and district) office.
        const std::string& authority = b.at("签发机关");
        const std::string& address = front.at(file).at("住址");
        // Splits 石家庄市公安局长安分局 into 石家庄市 before the office and 长安分局 after it; both 石家庄市 and 长安 must
        // then occur in the address. For 密云县公安局 the second part is empty and the county alone is
        // looked up.
        const size_t office = authority.find("公安局");
        ASSERT_NE(office, std::string::npos) << authority;
        EXPECT_NE(address.find(authority.substr(0, office)), std::string::npos) << authority << " " << address;
        const std::string district = authority.substr(office + std::string("公安局").size());
        if (!district.empty()) {
            ASSERT_EQ(district.compare(district.size() - std::string("分局").size(), std::string::npos, "分局"), 0);
            EXPECT_NE(address.find(district.substr(0, district.size() - std::string("分局").size())), std::string::npos)
                << authority << " " << address;
        }
    }
    // A failed ASSERT returns from the test before this point, so the rendered files then stay on
    // disk.
    std::filesystem::remove_all(frontDir);
    std::filesystem::remove_all(backDir);
}
