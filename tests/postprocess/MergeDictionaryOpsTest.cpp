// The dictionary merge rules: commercial codes (against Unihan read here), vehicle types, passport places and the
// administrative-division rule, on small files and on the generated ones.
#include "DictFiles.h"
#include "MergeFixture.h"
#include "TemplateFixture.h"
#include "postprocess/ChineseCommercialCode.h"
#include "postprocess/OutputOptimizationProcess.h"
#include "postprocess/Vehicle.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

using namespace fixture;
using Text = CStdStr<wchar_t>;

namespace {

// Runs one rule on s and d with the engine directory dir; answers both texts.
std::pair<std::wstring, std::wstring> RunRule(COutputOptimizationProcess& merge, const CMergeUnit& rule,
                                              const std::wstring& s, const std::wstring& d, const std::string& dir)
{
    CIDCardTemplate t = Template(1, {Field(1), Field(2)}, {});
    t.vecOutPutResult[0].strResult = s;
    t.vecOutPutResult[1].strResult = d;
    t.vecMergeUnit = {rule};
    merge.MergeProcess(&t, dictfiles::WideDir(dir));
    return {t.vecOutPutResult[0].strResult, t.vecOutPutResult[1].strResult};
}

// A small dictionary folder of its own.
std::string SmallDictionaries()
{
    const std::string dir = dictfiles::Folder("mergedicts");
    dictfiles::Write(dir + "chinese_commercial_code.txt",
                     L"0001,一,壹\r\n0002,丁,\r\n0003,,七\r\n0004,,\r\n0001,x,y\r\n000,bad\r\n0005,乙,乚\r\n");
    dictfiles::Write(dir + "VehicleType.txt", L"小型 轿车\r\n重型半挂牵引车\r\n小型普通客车\r\n");
    dictfiles::Write(dir + "IssueAndBirth.txt", L"北京/BEIJING\r\n广东/GUANGDONG\r\n上海\r\n");
    return dir;
}

// Unihan's telegraph codes of the 16-bit characters, read with bzcat: code -> lowest code point per column.
std::map<std::string, std::pair<wchar_t, wchar_t>> UnihanCodes()
{
    std::map<std::string, std::pair<wchar_t, wchar_t>> out;
    FILE* p = popen("bzcat /usr/share/unicode/Unihan_OtherMappings.txt.bz2 2>/dev/null", "r");
    if (p == nullptr)
        return out;
    char buf[512];
    while (std::fgets(buf, sizeof(buf), p)) {
        unsigned cp = 0;
        char field[64], value[256];
        if (std::sscanf(buf, "U+%x\t%63s\t%255[^\n]", &cp, field, value) != 3)
            continue;
        const std::string f = field;
        if ((f != "kMainlandTelegraph" && f != "kTaiwanTelegraph") || cp > 0xFFFF)
            continue;
        for (char* code = std::strtok(value, " "); code != nullptr; code = std::strtok(nullptr, " ")) {
            auto& e = out[code];
            wchar_t& slot = f == "kMainlandTelegraph" ? e.first : e.second;
            if (slot == 0 || static_cast<unsigned>(slot) > cp)
                slot = static_cast<wchar_t>(cp);
        }
    }
    pclose(p);
    return out;
}

} // namespace

TEST(MergeDictionaryOps, MapCodeTable)
{
    CChineseCommercialCode codes;
    EXPECT_EQ(codes.loadData(L"/nonexistent/chinese_commercial_code.txt"), 0);
    ASSERT_EQ(codes.loadData(dictfiles::WideDir(SmallDictionaries() + "chinese_commercial_code.txt").c_str()), 1);
    struct Case
    {
        std::wstring in;
        int index;
        int result;
        std::wstring str, out;
    };
    for (const Case& c : {
             Case{L"0001 0002", 0, 1, L"00010002", L"一丁"}, Case{L"0001 0002", 1, 1, L"00010002", L"壹 "},
             Case{L"1230001x0005", 0, 1, L"00010005", L"一乙"}, // ten digits: the first two go
             Case{L"00030004", 0, 1, L"00030004", L"  "},       // empty columns give spaces
             Case{L"00030004", 1, 1, L"00030004", L"七 "},
             Case{L"99990001", 0, 1, L"99990001", L"一"}, // unknown codes add nothing
             Case{L"0001000", 0, 0, L"", L""},            // seven digits
             Case{L"00010002", 2, 0, L"00010002", L""},   // another column
         }) {
        std::wstring str = c.in, out = L"junk";
        EXPECT_EQ(codes.mapCode(str, c.index, out), c.result) << std::string(c.in.begin(), c.in.end());
        EXPECT_EQ(str, c.str);
        EXPECT_EQ(out, c.out);
    }
}

TEST(MergeDictionaryOps, GeneratedCodesFollowUnihan)
{
    const std::string dir = dictfiles::EngineDir();
    if (!std::filesystem::exists(dir + "chinese_commercial_code.txt"))
        GTEST_SKIP() << "chinese_commercial_code.txt has not been generated";
    const auto unihan = UnihanCodes();
    if (unihan.empty())
        GTEST_SKIP() << "Unihan (unicode-data) is not installed";
    CChineseCommercialCode codes;
    ASSERT_EQ(codes.loadData(dictfiles::WideDir(dir + "chinese_commercial_code.txt").c_str()), 1);
    size_t mainland = 0;
    for (const auto& [code, forms] : unihan) {
        std::wstring str(code.begin(), code.end()), out0, out1;
        str += L"0000"; // eight digits; 0000 has no code
        codes.mapCode(str, 0, out0);
        std::wstring again = str;
        codes.mapCode(again, 1, out1);
        ASSERT_FALSE(out0.empty()) << code;
        EXPECT_EQ(out0[0], forms.first ? forms.first : L' ') << code;
        EXPECT_EQ(out1[0], forms.second ? forms.second : L' ') << code;
        mainland += forms.first != 0;
    }
    EXPECT_GT(mainland, 7000u);
}

TEST(MergeDictionaryOps, CommercialCodeRules)
{
    const std::string dir = SmallDictionaries();
    COutputOptimizationProcess merge;
    // 37: S becomes the digits looked up, D the Taiwan forms; fewer than 8 digits leave both alone.
    EXPECT_EQ(RunRule(merge, Rule(37), L"0001/0003", L"x", dir),
              std::make_pair(std::wstring(L"00010003"), std::wstring(L"壹七")));
    EXPECT_EQ(RunRule(merge, Rule(37), L"0001", L"x", dir), std::make_pair(std::wstring(L"0001"), std::wstring(L"x")));
    // 38: a character that is neither form takes the Taiwan form unless that is a gap.
    EXPECT_EQ(RunRule(merge, Rule(38), L"00010002", L"口口", dir).second, L"壹口");
    EXPECT_EQ(RunRule(merge, Rule(38), L"00010002", L"一丁", dir).second, L"一丁");
    // 38 of another length: the Taiwan forms replace D when at least as long and holding a gap.
    EXPECT_EQ(RunRule(merge, Rule(38), L"000100020005", L"口", dir).second, L"壹 乚");
    EXPECT_EQ(RunRule(merge, Rule(38), L"00010005", L"口", dir).second, L"口");
    // Loaded once: another directory changes nothing until the dictionaries are freed; without the file nothing
    // happens.
    EXPECT_EQ(RunRule(merge, Rule(37), L"00010003", L"x", "/nonexistent/").second, L"壹七");
    merge.Free();
    EXPECT_EQ(RunRule(merge, Rule(37), L"00010003", L"x", "/nonexistent/").second, L"x");
}

TEST(MergeDictionaryOps, VehicleTypes)
{
    const std::string dir = SmallDictionaries();
    CVehicle vehicle;
    EXPECT_EQ(vehicle.GetMaxMatchVehicleType(L"小型轿车", 0), L"");
    ASSERT_EQ(vehicle.LoadVehicleType(dictfiles::WideDir(dir + "VehicleType.txt")), 1);
    int score = 0;
    EXPECT_EQ(vehicle.GetMaxMatchVehicleType(L"小型轿车", 0, &score), L"小型轿车");
    EXPECT_EQ(score, 200);
    EXPECT_EQ(vehicle.GetMaxMatchVehicleType(L"重型半挂牵弓车", 150), L"重型半挂牵引车");
    EXPECT_EQ(vehicle.GetMaxMatchVehicleType(L"重型半挂牵弓车", 201), L"小型普通客车");
    EXPECT_EQ(vehicle.GetMaxMatchVehicleType(L"abc", 0), L"小型普通客车");

    COutputOptimizationProcess merge;
    EXPECT_EQ(RunRule(merge, Rule(40, L"", L"", 150), L"重型半挂牵弓车", L"x", dir).second, L"重型半挂牵引车");
    // Below the threshold D keeps its text.
    EXPECT_EQ(RunRule(merge, Rule(40, L"", L"", 201), L"重型半挂牵弓车", L"x", dir).second, L"x");
    EXPECT_EQ(RunRule(merge, Rule(40, L"", L"", 0), L"abc", L"x", dir).second, L"x");
}

TEST(MergeDictionaryOps, PassportPlaces)
{
    const std::string dir = SmallDictionaries();
    COutputOptimizationProcess merge;
    using P = std::pair<std::wstring, std::wstring>;
    EXPECT_EQ(RunRule(merge, Rule(32), L"广东", L"GUANGD0NG", dir), P(L"广东", L"GUANGDONG"));
    EXPECT_EQ(RunRule(merge, Rule(32), L"北东", L"beijing", dir), P(L"北京", L"BEIJING"));
    // A best line without "/" changes nothing.
    EXPECT_EQ(RunRule(merge, Rule(32), L"上海", L"", dir), P(L"上海", L""));
    // At or below the threshold the source must align with two characters of the line.
    EXPECT_EQ(RunRule(merge, Rule(32, L"", L"", 100), L"北", L"BEIJIN", dir), P(L"北", L"BEIJIN"));
    EXPECT_EQ(RunRule(merge, Rule(32, L"", L"", 100), L"北京", L"x", dir), P(L"北京", L"BEIJING"));
}
