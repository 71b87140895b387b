// The administrative-division address check: the rules on a small hand-made tree, then every code of python3-stdnum's
// GB/T 2260 list against the generated trees.
#include "postprocess/IDCheckAddress.h"
#include "DictFiles.h"

// GCC 12 draws a false -Wmaybe-uninitialized from std::regex's own code in the sanitizer build.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

using Text = CStdStr<wchar_t>;

namespace {

// ':' starts a province, '#' a city, and the other lines are counties. A municipality has an empty
// province name and stands as the city instead; the closing ':' adds no province. Names and codes
// match by position, so both strings need the same shape: 410221 leads to the second province, its
// second city and that city's second county, 杞县.
const wchar_t* kNames = L":\r\n#北京市\r\n东城区\r\n海淀区\r\n#北京市\r\n密云县\r\n"
                        L":河南省\r\n#郑州市\r\n中原区\r\n金水区\r\n#开封市\r\n龙亭区\r\n杞县\r\n:\r\n";
const wchar_t* kCodes = L":11\r\n#01\r\n01\r\n08\r\n#02\r\n28\r\n:41\r\n#01\r\n02\r\n05\r\n#02\r\n02\r\n21\r\n:\r\n";

std::string HandTree(const std::string& name, const wchar_t* names = kNames)
{
    const std::string dir = dictfiles::Folder(name);
    dictfiles::Write(dir + "AdminDiv.txt", names);
    dictfiles::Write(dir + "AdminDivCode.txt", kCodes);
    return dir;
}

struct Case
{
    const char* what;
    const wchar_t* id;
    const wchar_t* address;
    int result;
    // Null where the address has to stay as it was.
    const wchar_t* rewritten;
};

} // namespace

TEST(IDCheckAddress, TreeFromTheNestedFiles)
{
    IDCheckAddress check;
    ASSERT_EQ(check.LoadAdminDivFiles(dictfiles::WideDir(HandTree("divtree"))), 0);
    ASSERT_EQ(check.Names().size(), 2u);
    EXPECT_EQ(check.Names()[0].name, L"");
    ASSERT_EQ(check.Names()[0].cities.size(), 2u);
    EXPECT_EQ(check.Names()[0].cities[1].name, L"北京市");
    EXPECT_EQ(check.Names()[1].cities[1].counties[1].name, L"杞县");
    EXPECT_EQ(check.Codes()[1].cities[1].counties[1].name, L"21");
    // Both searches return 0 for a hit and 1 for none, the opposite of a truth value. Starting
    // from -1 shows that the county search wrote both indices.
    int city = -1, county = -1;
    EXPECT_EQ(check.FindCountyInProvince(0, 1, L"海淀区", city, county), 0);
    EXPECT_EQ(city, 0);
    EXPECT_EQ(county, 1);
    EXPECT_EQ(check.FindCountyInProvince(1, 0, L"海淀区", city, county), 1);
    EXPECT_EQ(check.FindCityInProvince(1, 0, L"开封"), 0);
    EXPECT_EQ(check.FindCityInProvince(1, 1, L"开封"), 1);
    // A missing file leaves the check unloaded.
    EXPECT_EQ(IDCheckAddress().LoadAdminDivFiles(L"/nonexistent/"), 1);
}

TEST(IDCheckAddress, AddressRules)
{
    const CStdStr<wchar_t> dir = dictfiles::WideDir(HandTree("divrules"));
    // Result 0 goes with a rewritten address; the other results leave it untouched. In the row "区
    // at 16" the marker stands at index 16 counted from 0, too far along to be taken as the end of
    // the county.
    const std::vector<Case> cases = {
        {"born 1950", L"110108195001011234", L"北亰市海淀区中关村1号", 5, nullptr},
        {"short number", L"110108199", L"北亰市海淀区中关村1号", -1, nullptr},
        {"codes unknown", L"119908199001011234", L"北亰市海淀区中关村1号", 3, nullptr},
        {"municipality city part", L"110108199001011234", L"北亰市海淀区中关村1号", 0, L"北京市海淀区中关村1号"},
        {"municipality county misread", L"110108199001011234", L"北亰市海定区中关村", 0, L"北京市海淀区中关村"},
        {"municipality county of the second city", L"110228199001011234", L"北亰市密云县城", 0, L"北京市密云县城"},
        {"province misread", L"410105199001011234", L"河雨省郑州市金水区花园路", 0, L"河南省郑州市金水区花园路"},
        {"city misread", L"410105199001011234", L"河南省郑洲市金水区花园路", 0, L"河南省郑州市金水区花园路"},
        {"county ending differs", L"410105199001011234", L"河南省郑州市金水县花园路", 4, nullptr},
        {"区 at 16", L"410105199001011234", L"河南省郑州市花园路一二三四五六七区", -1, nullptr},
        {"no city part", L"410221199001011234", L"河雨省杞县城关镇", 0, L"河南省杞县城关镇"},
        {"no markers", L"410221199001011234", L"城关镇", -1, nullptr},
    };
    for (const Case& c : cases) {
        // A new object per row keeps a row from resting on a tree that an earlier one loaded.
        IDCheckAddress check;
        Text id = c.id, address = c.address;
        EXPECT_EQ(check.IDCheckAddressProcess(&id, &address, dir), c.result) << c.what;
        EXPECT_EQ(address, c.rewritten != nullptr ? c.rewritten : c.address) << c.what;
        EXPECT_EQ(id, c.id) << c.what;
    }
    // Without an address nothing is written.
    IDCheckAddress check;
    Text id = L"410105199001011234";
    EXPECT_EQ(check.IDCheckAddressProcess(&id, nullptr, dir), -1);
    // The object already holds a tree, but another directory makes it load again, and that comes
    // before the look at the address: the failed load gives 1, not the -1 of the missing address.
    EXPECT_EQ(check.IDCheckAddressProcess(&id, nullptr, L"/nonexistent/"), 1);
}

TEST(IDCheckAddress, NewEngineDirectoryIsReadAgain)
{
    IDCheckAddress check;
    Text id = L"410105199001011234", address = L"河雨省郑州市金水区";
    ASSERT_EQ(check.IDCheckAddressProcess(&id, &address, dictfiles::WideDir(HandTree("divfirst"))), 0);
    EXPECT_EQ(address, L"河南省郑州市金水区");
    // Another directory whose tree names the county otherwise.
    std::wstring other = kNames;
    other.replace(other.find(L"金水区"), 3, L"金山区");
    // Code 05 now leads to 金山区. A tree kept from the first call would still name 金水区 there.
    address = L"河雨省郑州市金山区";
    EXPECT_EQ(check.IDCheckAddressProcess(&id, &address, dictfiles::WideDir(HandTree("divsecond", other.c_str()))), 0);
    EXPECT_EQ(address, L"河南省郑州市金山区");
}

TEST(IDCheckAddress, GeneratedTreesHoldEveryCode)
{
    const std::string dir = dictfiles::EngineDir();
    const char* loc = "/usr/lib/python3/dist-packages/stdnum/cn/loc.dat";
    if (!std::filesystem::exists(dir + "AdminDiv.txt") || !std::filesystem::exists(loc))
        GTEST_SKIP() << "the division files or python3-stdnum are missing";
    IDCheckAddress check;
    ASSERT_EQ(check.LoadAdminDivFiles(dictfiles::WideDir(dir)), 0);
    std::wifstream in(loc);
    // The UTF-8 locale has to be set before the first read, or the Chinese names would not decode
    // into wide characters.
    in.imbue(std::locale("C.UTF-8"));
    // The raw string needs its delimiter re because the pattern itself contains )" and would
    // otherwise end there.
    const std::wregex line(LR"re((\d{6}) county="([^"]*)" prefecture="([^"]*)" province="([^"]*)")re");
    std::wstring l;
    int codes = 0, eligible = 0, rewritten = 0;
    while (std::getline(in, l)) {
        std::wsmatch m;
        if (!std::regex_search(l, m, line))
            continue;
        ++codes;
        // Twelve more characters make up the 18 and give the birth year 1990; the rules test shows
        // a number with 1950 being turned down.
        const Text id = Text(m[1].str()) + L"199001011234";
        const std::wstring county = m[2], prefecture = m[3], province = m[4];
        // In the trees these four have an empty province name and stand at the city level, so the
        // expected names below shift by one level.
        const bool municipality =
            province == L"北京市" || province == L"天津市" || province == L"上海市" || province == L"重庆市";
        int j = -1, k = -1, x = -1;
        ASSERT_TRUE(check.FindCodes(id, j, k, x)) << l.size();
        const CProvince& p = check.Names()[static_cast<size_t>(j)];
        const CCity& c = p.cities[static_cast<size_t>(k)];
        EXPECT_EQ(p.name, municipality ? L"" : province);
        EXPECT_EQ(c.name, municipality ? province : prefecture);
        EXPECT_EQ(c.counties[static_cast<size_t>(x)].name, county);

        // One misread character in the province (or the municipality) comes back when the markers fall where the
        // parts end and the county name is the first of its name in its city.
        const std::wstring rest = L"人民路1号";
        const std::wstring head = municipality ? province : province + prefecture;
        std::wstring full = head + county + rest, misread = full;
        misread[0] = L'口';
        // Indices of the last character of each part: 2, 5 and 8 for 河南省郑州市金水区, but 2, 2 and 5 for
        // 北京市海淀区. The street added at the end holds no 省, 市, 区 or 县, so the markers come from the
        // names alone.
        const size_t pe = province.size() - 1, ce = head.size() - 1, xe = head.size() + county.size() - 1;
        auto first = [&](wchar_t ch) { return full.find(ch); };
        // The end of the county is the first 县, else the first 区 if it lies before index 16, else
        // the first 市. The -1 turns into the largest size_t, which cannot equal xe.
        const size_t xeFound = first(L'县') != std::wstring::npos   ? first(L'县')
                               : first(L'区') != std::wstring::npos ? (first(L'区') < 16 ? first(L'区') : -1)
                                                                    : first(L'市');
        bool fits = xeFound == xe && first(L'市') == ce && county != L"市辖区";
        if (!municipality)
            fits = fits && province.back() == L'省' && first(L'省') == pe && full.find(L"自治州") == std::wstring::npos;
        for (int e = 0; fits && e < x; ++e)
            fits = c.counties[static_cast<size_t>(e)].name != county;
        if (!fits)
            continue;
        ++eligible;
        Text address = misread;
        Text number = id;
        check.IDCheckAddressProcess(&number, &address, dictfiles::WideDir(dir));
        rewritten += address == full;
        EXPECT_EQ(address, full) << std::string(m[1].str().begin(), m[1].str().end());
    }
    // The lower bounds keep the test from passing on nothing, for example when the pattern matches
    // no line or almost no address fits.
    EXPECT_GT(codes, 3000);
    EXPECT_GT(eligible, 1000);
    EXPECT_EQ(rewritten, eligible);
}
