// Field dictionary files written by the tests in UTF-16LE: line ends, the end of the data, odd sizes, per-file
// filters, the loaded flags and their release.
#include "postprocess/FieldDictionary.h"
#include "TestData.h"
#include "postprocess/CountryCodeProcessor.h"
#include "postprocess/OutputOptimizationProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Writes units as little-endian 16-bit values, then the extra bytes.
std::string WriteUnits(const std::string& name, const std::vector<uint16_t>& units, const std::string& extra = "")
{
    const std::string path = testdata::ScratchDir() + "/" + name;
    // Binary mode keeps line ends from being translated. Opening also truncates, which lets the
    // tests reuse names such as tmp.txt and nested.txt.
    std::ofstream f(path, std::ios::binary);
    for (uint16_t u : units) {
        f.put(static_cast<char>(u & 0xFF));
        f.put(static_cast<char>(u >> 8));
    }
    f << extra;
    return path;
}

// Puts 0xFEFF ahead of the text, which WriteUnits stores as the bytes FF FE. Each wide character
// becomes one unit by a plain cast, so the text has to stay at or below 0xFFFF; no surrogate pairs
// are made.
std::vector<uint16_t> WithBom(const std::wstring& text)
{
    std::vector<uint16_t> units{0xFEFF};
    for (wchar_t c : text)
        units.push_back(static_cast<uint16_t>(c));
    return units;
}

CStdStr<wchar_t> Wide(const std::string& s)
{
    return CStdStr<wchar_t>(std::wstring(s.begin(), s.end()));
}

std::vector<std::wstring> Texts(const DicList& list)
{
    std::vector<std::wstring> out;
    for (const DicEntry& e : list)
        out.emplace_back(e.begin(), e.end());
    return out;
}

using Lines = std::vector<std::wstring>;

} // namespace

TEST(FieldDictionary, FlatLineRules)
{
    struct Case
    {
        const char* what;
        std::vector<uint16_t> units;
        std::string extra;
        Lines lines;
    };
    // Flat lines end at the pair CR LF, and text after the last pair is lost. The first unit is
    // dropped whatever it holds, so a, b, CR, LF without a mark gives "b". In the odd-size row,
    // five units and one byte make 11 bytes, and the last byte adds no line.
    const Case cases[] = {
        {"two lines", WithBom(L"ab\r\ncd\r\n"), "", {L"ab", L"cd"}},
        {"last line without CR LF is dropped", WithBom(L"ab\r\ncd"), "", {L"ab"}},
        {"blank line kept", WithBom(L"ab\r\n\r\ncd\r\n"), "", {L"ab", L"", L"cd"}},
        {"lone CR and LF are characters", WithBom(L"a\rb\nc\r\n"), "", {L"a\rb\nc"}},
        {"CR at the very end", WithBom(L"ab\r\ncd\r"), "", {L"ab"}},
        {"zero unit ends the data", WithBom(std::wstring(L"ab\r\ncd\r\n") + L'\0' + L"ef\r\n"), "", {L"ab", L"cd"}},
        {"odd byte count", WithBom(L"ab\r\n"), "x", {L"ab"}},
        {"no byte-order mark loses the first character", {L'a', L'b', L'\r', L'\n'}, "", {L"b"}},
        {"only the byte-order mark", WithBom(L""), "", {}},
        {"empty file", {}, "", {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = WriteUnits("flat" + std::to_string(n++) + ".txt", c.units, c.extra);
        std::vector<uint16_t> units;
        // One row is a file with no bytes, so empty content has to count as a successful read; a
        // path that does not exist gives false.
        ASSERT_TRUE(dicfile::ReadUnits(Wide(path), units));
        EXPECT_EQ(Texts(dicfile::SplitFlat(units, dicfile::FlatRules{})), c.lines) << c.what;
    }
    std::vector<uint16_t> units;
    EXPECT_FALSE(dicfile::ReadUnits(L"/nonexistent/none.txt", units));
}

// Nested files follow other rules than flat ones: a single CR ends a line and the unit after it is
// skipped whatever it is, a blank inside a line is removed, and a last line without CR LF is kept.
// In "ab\rcd\r\n" the CR ends "ab", c is skipped and "d" is left.
TEST(FieldDictionary, NestedLineRules)
{
    struct Case
    {
        const char* what;
        std::wstring text;
        Lines lines;
    };
    const Case cases[] = {
        {"CR ends and the next unit is skipped", L":北 京\r\n东城#\r\n区", {L":北京", L"东城#", L"区"}},
        {"lone CR swallows the next character", L"ab\rcd\r\n", {L"ab", L"d"}},
        {"blank line", L"a\r\n\r\nb\r\n", {L"a", L"", L"b"}},
    };
    for (const Case& c : cases) {
        const std::string path = WriteUnits("nested.txt", WithBom(c.text));
        std::vector<uint16_t> units;
        ASSERT_TRUE(dicfile::ReadUnits(Wide(path), units));
        EXPECT_EQ(Texts(dicfile::SplitNested(units)), c.lines) << c.what;
    }
}

TEST(FieldDictionary, PerFileFiltersAndFlags)
{
    const std::string dir = testdata::ScratchDir() + "/dicts/";
    std::filesystem::create_directories(dir);
    auto write = [&](const char* name, const std::wstring& text) {
        std::filesystem::rename(WriteUnits("tmp.txt", WithBom(text)), dir + name);
        return Wide(dir + name);
    };
    const auto authority = write("SidIssueAuthority.txt", L"北京 市公安局\r\n上海\r\n");
    const auto place = write("IssueAndBirth.txt", L"北京 城/BEIJING\r\n上海\r\n");
    // Each line splits at the dash into two parallel lists, with blanks removed on both sides. "no
    // dash" adds to neither list, and the last line counts although its CR LF is missing.
    const auto special = write("Special.txt", L"北 京-北京\r\nno dash\r\n沈阳-沈 阳");
    // The second 0001 line does not replace the first. An empty column turns into a blank, so
    // "0001,一," is stored as "一 " and "0002,,乙" as " 乙". The short line "00,3" gives no entry.
    const auto commercial = write("chinese_commercial_code.txt", L"0001,一,\r\n0002,,乙\r\n0001,丁,\r\n00,3\r\n");
    write("AdminDiv.txt", L":北京\r\n东城#\r\n");
    write("AdminDivCode.txt", L":11\r\n01#\r\n");

    CFieldDictionaries d;
    // Return values differ by loader and cannot be read alike: a successful load gives 1 here but
    // 0 for the special addresses and the divisions.
    EXPECT_EQ(d.LoadIssueAuthorityFile(authority), 1);
    EXPECT_EQ(Texts(d.IssueAuthorities()), (Lines{L"北京市公安局", L"上海"}));
    EXPECT_EQ(d.LoadPlaceFile(place), 1);
    // Places lose the text from the slash on but keep an inner blank, while the authority list
    // above drops the one in "北京 市公安局".
    EXPECT_EQ(Texts(d.Places()), (Lines{L"北京 城", L"上海"}));
    EXPECT_EQ(d.LoadSpecialAddressFile(special), 0);
    EXPECT_EQ(Texts(d.SpecialSrc()), (Lines{L"北京", L"沈阳"}));
    EXPECT_EQ(Texts(d.SpecialDes()), (Lines{L"北京", L"沈阳"}));
    EXPECT_EQ(d.loadData(commercial), 1);
    ASSERT_EQ(d.CommercialCodes().size(), 2u);
    EXPECT_EQ(d.CommercialCodes().at(L"0001"), L"一 ");
    EXPECT_EQ(d.CommercialCodes().at(L"0002"), L" 乙");
    EXPECT_EQ(d.LoadAdminDivFiles(Wide(dir)), 0);
    EXPECT_EQ(Texts(d.AdminDivCodeLines()), (Lines{L":11", L"01#"}));
    EXPECT_EQ(d.LoadProvinceFile(L"/nonexistent/ProvName.txt"), 1);
    EXPECT_EQ(d.LoadModelFile(L"/nonexistent/BrandModel.txt"), 0);

    // Loaded once: a changed file is not read again until the caches are freed.
    write("SidIssueAuthority.txt", L"广州\r\n");
    EXPECT_EQ(d.LoadIssueAuthorityFile(authority), 1);
    EXPECT_EQ(Texts(d.IssueAuthorities()).size(), 2u);
    // Free has to reset the loaded flags along with the lists; otherwise the next load would
    // return early and the new file would stay unread.
    d.Free();
    EXPECT_TRUE(d.Places().empty());
    EXPECT_TRUE(d.SpecialSrc().empty());
    EXPECT_EQ(d.LoadIssueAuthorityFile(authority), 1);
    EXPECT_EQ(Texts(d.IssueAuthorities()), (Lines{L"广州"}));
    // The address and division files are read again after a release, from wherever the next start-up points.
    const std::string other = dir + "other/";
    std::filesystem::create_directories(other);
    std::filesystem::rename(WriteUnits("tmp.txt", WithBom(L":上海\r\n")), other + "AdminDiv.txt");
    std::filesystem::rename(WriteUnits("tmp.txt", WithBom(L":31\r\n")), other + "AdminDivCode.txt");
    EXPECT_EQ(d.LoadAdminDivFiles(Wide(other)), 0);
    EXPECT_EQ(Texts(d.AdminDivLines()), (Lines{L":上海"}));
    // A division file that is missing leaves the pair unloaded.
    EXPECT_EQ(CFieldDictionaries().LoadAdminDivFiles(L"/nonexistent/"), 1);
}

// GetCountryName returns 1 while nothing is loaded, 0 for a hit and 2 for an unknown code. The
// flag picks the English name when true and the Chinese one when false.
TEST(FieldDictionary, CountryNamesKeepTheirListsAligned)
{
    const std::string dir = testdata::ScratchDir() + "/countries/";
    std::filesystem::create_directories(dir);
    std::filesystem::rename(WriteUnits("tmp.txt", WithBom(L"CHN|China|中国\r\nno bar\r\nLONGCODE|X|Y\r\nONE|only\r\n"
                                                          L"D|Germany|德国|x\r\nFRA|France|法国")),
                            dir + "country_names.txt");
    CCountryCodeProcessor names;
    CStdStr<wchar_t> name;
    EXPECT_EQ(names.GetCountryName(L"CHN", true, name), 1);
    EXPECT_EQ(names.ReadDicFile(L"/nonexistent/"), 0);
    EXPECT_FALSE(names.Loaded());
    ASSERT_EQ(names.ReadDicFile(Wide(dir)), 1);
    EXPECT_EQ(names.GetCountryName(L"CHN", false, name), 0);
    EXPECT_EQ(name, L"中国");
    // D stands after lines with no bar, with a long code and with a single bar. If one of those
    // had added to the codes but not to the names, D would return a wrong name.
    EXPECT_EQ(names.GetCountryName(L"D", true, name), 0);
    EXPECT_EQ(name, L"Germany");
    EXPECT_EQ(names.GetCountryName(L"D", false, name), 0);
    EXPECT_EQ(name, L"德国|x");
    EXPECT_EQ(names.GetCountryName(L"ONE", true, name), 2);
    EXPECT_EQ(names.GetCountryName(L"FRA", true, name), 2); // last line without CR LF
    names.Free();
    EXPECT_EQ(names.GetCountryName(L"CHN", true, name), 1);
}

// This reader keeps lines as they stand, including the slash part that LoadPlaceFile cuts off. A
// list that already has entries makes it return 1 without reading, which is why a missing path
// succeeds in the last call.
TEST(FieldDictionary, MergeRuleListReadsOnceIntoAnEmptyList)
{
    const std::string path = WriteUnits("places.txt", WithBom(L"北京/BEIJING\r\n 上海 \r\n"));
    std::vector<CStdStr<wchar_t>> list;
    EXPECT_EQ(COutputOptimizationProcess::ReadDictionaryFile(L"/nonexistent/x.txt", list), 0);
    ASSERT_EQ(COutputOptimizationProcess::ReadDictionaryFile(Wide(path), list), 1);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], L"北京/BEIJING");
    EXPECT_EQ(list[1], L" 上海 ");
    EXPECT_EQ(COutputOptimizationProcess::ReadDictionaryFile(L"/nonexistent/x.txt", list), 1);
}
