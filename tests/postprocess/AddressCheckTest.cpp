// Chinese address check on a hand-made province tree: the unit filters, the known misspellings, the rewrite of the
// start from the tree, the punctuation repairs, the split of a wide ideograph before a house number, the split into
// parts and the plate abbreviation of the last address; then the generated tree against python3-stdnum's divisions.
#include "CharsFixture.h"
#include "DictFiles.h"
#include "postprocess/Address.h"

#include "base/CommanfuncIDCard.h"
#include "image/BitRow.h"
#include "postprocess/FieldCheckers.h"

// GCC 12 draws a false -Wmaybe-uninitialized from std::regex's own code in the sanitizer build.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <regex>

using fixture::Char;
using fixture::Text;

namespace {

const wchar_t* kProvName =
    L"广东省:\r\n广州市\r\n\\天河区\r\n+石牌街道\r\n+龙洞街道\r\n\\越秀区\r\n深圳市\r\n\\南山区\r\n"
    L"浙江省:\r\n杭州市\r\n\\西湖区\r\n北京:\r\n市\r\n\\海淀区\r\n"
    L"$粤\r\n#广东省\r\n#广州市\r\n#深圳市\r\n$浙\r\n#浙江省\r\n#杭州市\r\n$京\r\n#北京市\r\n";
const wchar_t* kSpecial = L"号搂-号楼\r\n石碑-石牌";

struct Dir
{
    std::string path;
    CStdStr<wchar_t> prov, special;
};

Dir Dictionaries(const std::string& name, const wchar_t* prov = kProvName, const wchar_t* special = kSpecial)
{
    Dir d;
    d.path = dictfiles::Folder(name);
    dictfiles::Write(d.path + "ProvName.txt", prov);
    dictfiles::Write(d.path + "Special.txt", special);
    d.prov = dictfiles::WideDir(d.path + "ProvName.txt");
    d.special = dictfiles::WideDir(d.path + "Special.txt");
    return d;
}

// Well-read characters 30 wide and 40 high at slots of 40, each with the given further candidates.
std::vector<OCR_RESULT> Line(const std::wstring& text, int x0 = 0)
{
    std::vector<OCR_RESULT> out;
    for (size_t i = 0; i < text.size(); ++i) {
        const int x = x0 + static_cast<int>(i) * 40;
        OCR_RESULT c = Char(std::wstring(1, text[i]) + L"丁丂七", 0, 100);
        c.left = x;
        c.right = x + 30;
        c.top = 10;
        c.bottom = 50;
        for (int k = 1; k < 4; ++k)
            c.wDistance[k] = 400;
        out.push_back(c);
    }
    return out;
}

COutPutResult Field(const std::vector<std::vector<OCR_RESULT>>& units)
{
    COutPutResult f;
    f.nOutputThreshold = 0;
    for (const auto& u : units) {
        CRecogUnit unit = fixture::Unit(u);
        if (!u.empty()) {
            unit.rect.left = u.front().left;
            unit.rect.right = u.back().right;
        }
        f.vecRecogUnit.push_back(unit);
    }
    return f;
}

std::wstring FieldText(const COutPutResult& f)
{
    return f.vecRecogUnit.empty() ? L"" : Text(f.vecRecogUnit[0].recogInfo.vecResult);
}

// A reader that gives each box a reading by where it lies: boxes starting left of split read left, the others right.
class FakeReader : public CCharReader
{
public:
    int split = 0;
    wchar_t left = L'1', right = L'2';
    int confidence = 90;
    int calls = 0;
    int GetCharQuelby(CRecogInfo& info, int box, libIDCardQuelby::QUELBYINDEX& index, OCR_RESULT& result) override
    {
        ++calls;
        if (box < 0 || static_cast<size_t>(box) >= info.locateInfo.vecCharRect.size())
            return 2;
        const tagRECT& b = info.locateInfo.vecCharRect[static_cast<size_t>(box)];
        result = Char(std::wstring(1, b.left < split ? left : right), 0, 100);
        result.left = b.left;
        result.right = b.right;
        result.top = b.top;
        result.bottom = b.bottom;
        index.nQuelbyIndex = 7;
        index.nConfidence = confidence;
        return 0;
    }
};

} // namespace

TEST(AddressCheck, ProvinceTreeFromTheFile)
{
    DicList lines;
    CFieldDictionaries dics;
    const Dir d = Dictionaries("addr-tree");
    ASSERT_EQ(dics.LoadProvinceFile(d.prov), 0);
    CProvinceTree tree;
    CAddress::LoadProvinceFile(dics.ProvinceLines(), tree);
    ASSERT_EQ(tree.provinces.size(), 3u);
    EXPECT_EQ(std::wstring(tree.provinces[0].name.begin(), tree.provinces[0].name.end()), L"广东省");
    ASSERT_EQ(tree.provinces[0].vecSecond.size(), 2u);
    ASSERT_EQ(tree.provinces[0].vecSecond[0].vecThird.size(), 2u);
    EXPECT_EQ(tree.provinces[0].vecSecond[0].vecThird[0].vecFourth.size(), 2u);
    EXPECT_EQ(tree.provinces[2].vecSecond[0].vecThird.size(), 1u); // the last county is stored at the end
    // The abbreviation record still open at the end of the data is not stored.
    ASSERT_EQ(tree.drive.size(), 2u);
    EXPECT_EQ(tree.drive[0].name.front(), L'粤');
    EXPECT_EQ(tree.drive[0].vecPlace.size(), 3u);
    // A closing line stores it.
    CFieldDictionaries closed;
    const Dir c = Dictionaries("addr-tree-closed", (std::wstring(kProvName) + L"$\r\n").c_str());
    ASSERT_EQ(closed.LoadProvinceFile(c.prov), 0);
    CAddress::LoadProvinceFile(closed.ProvinceLines(), tree);
    ASSERT_EQ(tree.drive.size(), 3u);
    EXPECT_EQ(tree.drive[2].name.front(), L'京');
}

TEST(AddressCheck, RewritesAndRepairs)
{
    const Dir d = Dictionaries("addr-cases");
    struct Case
    {
        const char* what;
        std::wstring read;
        std::wstring expect;
        int result;
    } cases[] = {
        {"one misread character in the city", L"广东省广洲市天河区石牌街道8号", L"广东省广州市天河区石牌街道8号", 0},
        {"a known misspelling", L"广东省广州市天河区石牌街道8号搂", L"广东省广州市天河区石牌街道8号楼", 0},
        {"a misspelling in the tree's span", L"广东省广州市天河区石碑街道8号", L"广东省广州市天河区石牌街道8号", 0},
        {"province word missing", L"广东广州市天河区石牌街道1号", L"广东省广州市天河区石牌街道1号", 0},
        {"dash between ideographs", L"广东省广州市天河区石牌街道-巷", L"广东省广州市天河区石牌街道一巷", 0},
        {"dash at the ends", L"-广东省广州市天河区石牌街道8号-", L"广东省广州市天河区石牌街道8号", 0},
        {"a municipality", L"北京市海淀区中关村8号", L"北京市海淀区中关村8号", 0},
        {"nothing in the tree", L"某某路8号", L"某某路8号", 0},
    };
    for (const Case& c : cases) {
        CFieldDictionaries dics;
        COutPutResult f = Field({Line(c.read)});
        CAddress a;
        EXPECT_EQ(a.CheckAddress(f, d.prov, d.special, dics), c.result) << c.what;
        EXPECT_EQ(FieldText(f), c.expect) << c.what;
        EXPECT_EQ(fixture::Origins(f.vecRecogUnit[0]).size(), f.vecRecogUnit[0].recogInfo.vecResult.size()) << c.what;
    }
}

// A tree that holds an old and a new name of one city (a league that became a city, its county town a district):
// a reading of either path is kept as read, a misread one is mended.
TEST(AddressCheck, EitherNameOfARenamedCityIsKept)
{
    const Dir d =
        Dictionaries("addr-renamed",
                     L"内蒙古自治区:\r\n巴彦淖尔市\r\n\\临河区\r\n\\五原县\r\n巴彦淖尔盟\r\n\\临河市\r\n\\五原县\r\n");
    const struct
    {
        std::wstring read, expect;
    } cases[] = {
        {L"内蒙古自治区巴彦淖尔盟临河市中山路22号", L"内蒙古自治区巴彦淖尔盟临河市中山路22号"},
        {L"内蒙古自治区巴彦淖尔市临河区中山路22号", L"内蒙古自治区巴彦淖尔市临河区中山路22号"},
        {L"内蒙古自治区巴彦淖尔盟五原县中山路22号", L"内蒙古自治区巴彦淖尔盟五原县中山路22号"},
        {L"内蒙古自治区巴彦淖示市临河区中山路22号", L"内蒙古自治区巴彦淖尔市临河区中山路22号"},
    };
    for (const auto& c : cases) {
        CFieldDictionaries dics;
        COutPutResult f = Field({Line(c.read)});
        CAddress a;
        a.CheckAddress(f, d.prov, d.special, dics);
        EXPECT_EQ(FieldText(f), c.expect);
    }
}

TEST(AddressCheck, CopiesInsertedAtTheFrontShareTheSpan)
{
    const Dir d = Dictionaries("addr-copies");
    CFieldDictionaries dics;
    const std::vector<OCR_RESULT> read = Line(L"广东广州市天河区石牌街道1号");
    COutPutResult f = Field({read});
    ASSERT_EQ(CAddress().CheckAddress(f, d.prov, d.special, dics), 0);
    const CRecogUnit& u = f.vecRecogUnit[0];
    ASSERT_EQ(FieldText(f), L"广东省广州市天河区石牌街道1号");
    // Six copies over the five boxes 广 .. 市, left to right, each inside the span and none inverted.
    for (int i = 0; i < 6; ++i) {
        const OCR_RESULT& c = u.recogInfo.vecResult[static_cast<size_t>(i)];
        EXPECT_GE(c.left, read[0].left);
        EXPECT_LE(c.right, read[4].right);
        EXPECT_LT(c.left, c.right);
        if (i > 0) {
            EXPECT_GE(c.left, u.recogInfo.vecResult[static_cast<size_t>(i - 1)].right);
        }
    }
    // The characters after the span keep their rectangles and engine indexes.
    const std::vector<int> origins = fixture::Origins(u);
    ASSERT_EQ(origins.size(), 15u);
    for (int i = 6; i < 15; ++i)
        EXPECT_EQ(origins[static_cast<size_t>(i)], i - 1);
}

TEST(AddressCheck, UnitsAreFilteredAndJoined)
{
    const Dir d = Dictionaries("addr-units");
    CFieldDictionaries dics;
    // The middle unit ends left of the middle of the first: a stray line.
    std::vector<OCR_RESULT> first = Line(L"广东省广州市天河区"), stray = Line(L"某某", 0),
                            last = Line(L"石牌街道8号", 0);
    for (OCR_RESULT& c : last) {
        c.top += 50;
        c.bottom += 50;
    }
    COutPutResult f = Field({first, stray, last});
    f.vecRecogUnit[2].recogInfo.lineRect.top = 50;
    for (tagRECT& r : f.vecRecogUnit[2].recogInfo.locateInfo.vecCharRect)
        r.left += 100;
    ASSERT_EQ(CAddress().CheckAddress(f, d.prov, d.special, dics), 0);
    ASSERT_EQ(f.vecRecogUnit.size(), 1u);
    EXPECT_EQ(FieldText(f), L"广东省广州市天河区石牌街道8号");
    // The rectangles of the last unit moved into the first unit's image.
    const CRecogInfo& info = f.vecRecogUnit[0].recogInfo;
    ASSERT_EQ(info.locateInfo.vecCharRect.size(), 15u);
    ASSERT_EQ(info.vecQuelbyIndex.size(), 15u);
    EXPECT_EQ(info.locateInfo.vecCharRect[9].left, 1100);
    EXPECT_EQ(info.locateInfo.vecCharRect[9].top, 50);
    EXPECT_EQ(info.vecQuelbyIndex[9].nQuelbyIndex, 0);

    // A weak first unit goes; so does a field's only unit of rare characters.
    std::vector<OCR_RESULT> weak = Line(L"丂丂");
    for (OCR_RESULT& c : weak)
        c.wDistance[1] = c.wDistance[0];
    f = Field({weak, Line(L"广东省广州市")});
    CAddress().CheckAddress(f, d.prov, d.special, dics);
    EXPECT_EQ(FieldText(f), L"广东省广州市");
    f = Field({Line(L"龘龘")});
    f.nOutputThreshold = 10;
    EXPECT_EQ(CAddress().CheckAddress(f, d.prov, d.special, dics), 1);
    EXPECT_TRUE(f.vecRecogUnit.empty());
}

TEST(AddressCheck, MissingDictionariesStopAfterTheFilters)
{
    CFieldDictionaries dics;
    COutPutResult f = Field({Line(L"广东省广洲市")});
    CAddress a;
    EXPECT_EQ(a.CheckAddress(f, L"/nonexistent/ProvName.txt", L"/nonexistent/Special.txt", dics), 1);
    EXPECT_EQ(FieldText(f), L"广东省广洲市");
    wchar_t abbreviation = 0;
    EXPECT_EQ(a.CheckDriveAddress(abbreviation), -1);
}

TEST(AddressCheck, ClosingBracket)
{
    const Dir d = Dictionaries("addr-bracket");
    std::vector<OCR_RESULT> chars = Line(L"某某路(东1");
    chars[3].wCode[0] = L'(';
    chars[5].wDistance[0] = 20000;
    chars[5].wDistance[1] = 21000;
    CFieldDictionaries dics;
    COutPutResult f = Field({chars});
    CAddress().CheckAddress(f, d.prov, d.special, dics);
    EXPECT_EQ(FieldText(f), L"某某路(东)");
    // A confident "1" stays.
    chars[5].wDistance[0] = 100;
    f = Field({chars});
    CAddress().CheckAddress(f, d.prov, d.special, dics);
    EXPECT_EQ(FieldText(f), L"某某路(东1");
    // A narrow weak last character closes it otherwise.
    chars = Line(L"某某路(东丨");
    chars[5].right = chars[5].left + 10;
    chars[5].wDistance[1] = 110;
    f = Field({chars});
    CAddress().CheckAddress(f, d.prov, d.special, dics);
    EXPECT_EQ(FieldText(f), L"某某路(东)");
}

TEST(AddressCheck, WideIdeographBeforeAHouseNumberIsSplit)
{
    const Dir d = Dictionaries("addr-split");
    // "12号" with "12" in one box: two strokes in the unit's 1-bit image, read as an ideograph.
    std::vector<OCR_RESULT> chars = Line(L"某某路");
    OCR_RESULT wide = Char(L"仉", 0, 100);
    wide.left = 120;
    wide.right = 160;
    wide.top = 10;
    wide.bottom = 50;
    chars.push_back(wide);
    std::vector<OCR_RESULT> hao = Line(L"号", 170);
    chars.push_back(hao[0]);
    COutPutResult f = Field({chars});
    CRecogInfo& info = f.vecRecogUnit[0].recogInfo;
    info.locateInfo.vecCharRect.clear();
    for (const OCR_RESULT& c : chars)
        info.locateInfo.vecCharRect.push_back({c.left, c.top, c.right, c.bottom});
    for (libIDCardQuelby::QUELBYINDEX& q : info.vecQuelbyIndex)
        q.nConfidence = 90;
    info.vecQuelbyIndex[3].nConfidence = 40;
    CRawImage& image = info.locateInfo.image;
    ASSERT_EQ(image.Init(220, 60, 1, 300), 1);
    for (int y = 14; y < 46; ++y) {
        bitrow::FillRun(image.Row(y), 124, 134, true);
        bitrow::FillRun(image.Row(y), 146, 156, true);
    }
    FakeReader reader;
    reader.split = 140;
    CFieldDictionaries dics;
    const CRecogInfo pristine = info;
    CAddress a(reader);
    a.CheckAddress(f, d.prov, d.special, dics);
    EXPECT_EQ(FieldText(f), L"某某路12号");
    const CRecogInfo& out = f.vecRecogUnit[0].recogInfo;
    ASSERT_EQ(out.locateInfo.vecCharRect.size(), 6u);
    EXPECT_LE(out.locateInfo.vecCharRect[3].right, 140);
    EXPECT_GE(out.locateInfo.vecCharRect[4].left, 140);
    EXPECT_EQ(out.vecQuelbyIndex[3].nQuelbyIndex, 7);
    EXPECT_EQ(out.vecQuelbyIndex[5].nQuelbyIndex, 4);

    // Pieces that read no better than the whole leave it.
    COutPutResult g = Field({chars});
    g.vecRecogUnit[0].recogInfo = pristine;
    g.vecRecogUnit[0].recogInfo.vecQuelbyIndex[3].nConfidence = 95;
    CAddress(reader).CheckAddress(g, d.prov, d.special, dics);
    EXPECT_EQ(FieldText(g), L"某某路仉号");

    // A unit whose binary image was released after location is split on its grey line image.
    COutPutResult h = Field({chars});
    h.vecRecogUnit[0].recogInfo = pristine;
    CRecogInfo& grey = h.vecRecogUnit[0].recogInfo;
    grey.locateInfo.image = CRawImage();
    ASSERT_EQ(grey.firstImage.Init(220, 60, 8, 300), 1);
    for (int y = 0; y < 60; ++y) {
        uint8_t* row = grey.firstImage.Row(y);
        std::fill(row, row + 220, uint8_t{235});
        if (y >= 14 && y < 46) {
            std::fill(row + 124, row + 134, uint8_t{20});
            std::fill(row + 146, row + 156, uint8_t{20});
        }
    }
    CAddress(reader).CheckAddress(h, d.prov, d.special, dics);
    EXPECT_EQ(FieldText(h), L"某某路12号");
}

// A character with a house-number marker among its second and third candidates takes the marker, unless its own
// reading already makes a place name of the tree with its neighbours (a county's first character stays, whatever
// the tree match does afterwards) or reads clearly better than the marker. Without the tree the marker is taken.
TEST(AddressCheck, HouseNumberMarkerAmongTheCandidates)
{
    const Dir d = Dictionaries("addr-marker");
    struct Case
    {
        const char* what;
        std::wstring read;
        size_t at;
        std::wstring candidates;
        std::wstring expect;
        bool tree;
        int firstDistance = 380; // the first candidate's, against 400 of the others: not much surer than the marker
    } cases[] = {
        {"a misread 号 after the house number", L"广东省广州市天河区石牌街道8弓", 14, L"弓号丂",
         L"广东省广州市天河区石牌街道8号", true},
        {"the first character of a county", L"广东省广州市越秀区中山路8号", 6, L"越丁街",
         L"广东省广州市越秀区中山路8号", true},
        {"a character of the province", L"浙江省杭州市西湖区中山路8号", 1, L"江队丂", L"浙江省杭州市西湖区中山路8号",
         true},
        {"a road that is no place of the tree", L"某某路8号", 1, L"某队丂", L"某队路8号", true},
        {"no tree", L"广东省广州市越秀区中山路8号", 6, L"越丁街", L"广东省广州市街秀区中山路8号", false},
        {"a confident first reading", L"某某路8号", 1, L"某队丂", L"某某路8号", true, 100},
    };
    for (const Case& c : cases) {
        std::vector<OCR_RESULT> chars = Line(c.read);
        for (size_t k = 0; k < c.candidates.size(); ++k)
            chars[c.at].wCode[k] = static_cast<uint16_t>(c.candidates[k]);
        chars[c.at].wDistance[0] = static_cast<uint16_t>(c.firstDistance);
        CFieldDictionaries dics;
        COutPutResult f = Field({chars});
        const CStdStr<wchar_t> prov = c.tree ? d.prov : CStdStr<wchar_t>(L"/nonexistent/ProvName.txt");
        CAddress().CheckAddress(f, prov, d.special, dics);
        EXPECT_EQ(FieldText(f), c.expect) << c.what;
    }
}

TEST(AddressCheck, SplitIntoParts)
{
    const Dir d = Dictionaries("addr-parts");
    CFieldDictionaries dics;
    CAddress a;
    wchar_t out[64];
    ASSERT_EQ(a.SplitAddrChn(L"广东省广州市天河区石牌街道8号", out, 64, dics, d.prov), 0);
    EXPECT_EQ(std::wstring(out), L"广东省|广州市|天河区|石牌街道8号");
    EXPECT_EQ(a.SplitAddrChn(L"广东省广州市天河区石牌街道8号", out, 18, dics, d.prov), 1);
    ASSERT_EQ(a.SplitAddrChn(L"广东省广州市天河区", out, 13, dics, d.prov), 0);
    // Without the tree: the patterns.
    CFieldDictionaries none;
    CAddress b;
    ASSERT_EQ(b.SplitAddrChn(L"某某省某某市某某区某路", out, 64, none, L"/nonexistent/ProvName.txt"), 0);
    EXPECT_EQ(std::wstring(out), L"某某省|某某市|某某区|某路");
    ASSERT_EQ(b.SplitAddrChn(L"某某省某某市某某县某路", out, 64, none, L"/nonexistent/ProvName.txt"), 0);
    EXPECT_EQ(std::wstring(out), L"某某省|某某市|某某县|某路");
}

TEST(AddressCheck, PlateAbbreviationOfTheLastAddress)
{
    const Dir d = Dictionaries("addr-drive");
    CFieldDictionaries dics;
    CAddress a;
    wchar_t abbreviation = 0;
    EXPECT_EQ(a.CheckDriveAddress(abbreviation), -1);
    struct Case
    {
        std::wstring address;
        int result;
        wchar_t abbreviation;
    } cases[] = {
        {L"广东省广州市天河区石牌街道8号", 0, L'粤'},
        {L"浙江省杭州市西湖区", 0, L'浙'},
        {L"某某深圳市南山区", 0, L'粤'}, // by the city alone
        {L"某某路8号", -2, 0},
    };
    for (const Case& c : cases) {
        COutPutResult f = Field({Line(c.address)});
        a.CheckAddress(f, d.prov, d.special, dics);
        abbreviation = 0;
        EXPECT_EQ(a.CheckDriveAddress(abbreviation), c.result) << FieldText(f);
        EXPECT_EQ(abbreviation, c.abbreviation) << FieldText(f);
    }
    // Each post-processing run starts without an address.
    CFieldCheckers checkers;
    COutPutResult f = Field({Line(L"浙江省杭州市西湖区")});
    checkers.Address().CheckAddress(f, d.prov, d.special, dics);
    ASSERT_EQ(checkers.Address().CheckDriveAddress(abbreviation), 0);
    checkers.BeginRun();
    EXPECT_EQ(checkers.Address().CheckDriveAddress(abbreviation), -1);
}

namespace {

struct Division
{
    std::wstring province, city, county;
};

// The divisions of python3-stdnum's list that the generated tree holds as province, city and county.
std::vector<Division> StdnumDivisions()
{
    std::vector<Division> out;
    std::ifstream in("/usr/lib/python3/dist-packages/stdnum/cn/loc.dat");
    const std::regex line("^(\\d{6}) county=\"([^\"]*)\" prefecture=\"([^\"]*)\" province=\"([^\"]*)\"");
    std::string s;
    std::smatch m;
    while (std::getline(in, s)) {
        if (!std::regex_search(s, m, line))
            continue;
        const std::string code = m[1], county = m[2], pref = m[3], prov = m[4];
        const std::string p = code.substr(0, 2);
        if (p == "11" || p == "12" || p == "31" || p == "50" || p == "71" || p == "81" || p == "82")
            continue;
        // Groupings and the older forms of prefectures ("地区", "盟") that loc.dat keeps beside their successors.
        auto ends = [](const std::string& t, const std::string& e) {
            return t.size() >= e.size() && t.compare(t.size() - e.size(), e.size(), e) == 0;
        };
        if (pref.empty() || county.empty() || county == "市辖区" || pref.find("行政") != std::string::npos ||
            pref == "市辖区" || pref == "县" || ends(pref, "地区") || ends(pref, "盟"))
            continue;
        out.push_back({CCommanfuncIDCard::s2ws(prov), CCommanfuncIDCard::s2ws(pref), CCommanfuncIDCard::s2ws(county)});
    }
    return out;
}

} // namespace

TEST(AddressGenerated, MisreadDivisionsAreRewrittenToTheirNames)
{
    const std::vector<Division> divisions = StdnumDivisions();
    ASSERT_GT(divisions.size(), 2000u);
    const CStdStr<wchar_t> dir = dictfiles::WideDir(dictfiles::EngineDir());
    CFieldDictionaries dics;
    CAddress a;
    std::mt19937 rng(11);
    const std::wstring wrong = L"丁丂七丈三上下不与丐丑专且丕世丘";
    int exact = 0, total = 0;
    std::vector<std::wstring> failures;
    for (int n = 0; n < 300; ++n) {
        const Division& d = divisions[rng() % divisions.size()];
        const std::wstring head = d.province + d.city + d.county;
        const std::wstring address = head + L"人民路8号";
        std::vector<OCR_RESULT> chars = Line(address);
        // Misreads inside the province and city names: their first characters and the closing 省, 市 or 州 read
        // right, as the main-part finder needs them.
        std::vector<size_t> inner;
        for (size_t i = 1; i + 1 < d.province.size(); ++i)
            inner.push_back(i);
        for (size_t i = 1; i + 1 < d.city.size(); ++i)
            inner.push_back(d.province.size() + i);
        if (inner.empty())
            continue;
        const int misreads = 1 + static_cast<int>(rng() % 2);
        for (int k = 0; k < misreads; ++k) {
            OCR_RESULT& c = chars[inner[rng() % inner.size()]];
            const int slot = 1 + static_cast<int>(rng() % 4);
            c.wCode[slot] = c.wCode[0];
            c.wCode[0] = wrong[rng() % wrong.size()];
        }
        COutPutResult f = Field({chars});
        a.CheckAddress(f, dir + L"ProvName.txt", dir + L"Special.txt", dics);
        ++total;
        if (FieldText(f) == address)
            ++exact;
        else if (failures.size() < 10)
            failures.push_back(Text(chars) + L" -> " + FieldText(f) + L" (" + address + L")");
        // The split follows the tree's parts.
        wchar_t out[128];
        ASSERT_EQ(a.SplitAddrChn(address.c_str(), out, 128, dics, dir + L"ProvName.txt"), 0);
        EXPECT_EQ(std::wstring(out), d.province + L"|" + d.city + L"|" + d.county + L"|人民路8号") << address;
    }
    for (const std::wstring& f : failures)
        ADD_FAILURE() << CCommanfuncIDCard::ws2s(f.c_str());
    EXPECT_EQ(exact, total);
}

namespace {

// The helpers nothing in the check calls: second-level characters, the first-level candidate of an ideograph, and
// the frequency re-ranking with address scores at any position of a long address.
TEST(AddressCheck, LevelAndFrequencyHelpers)
{
    EXPECT_FALSE(CAddress::CheckCharIsSecondChinese(L'啊')); // GB2312 B0A1
    EXPECT_TRUE(CAddress::CheckCharIsSecondChinese(L'亍'));  // D8A1
    EXPECT_FALSE(CAddress::CheckCharIsSecondChinese(L'A'));
    const struct
    {
        std::wstring candidates;
        wchar_t first;
    } cases[] = {{L"亍丁", L'丁'}, {L"丁亍", L'丁'}, {L"亍丌", L'*'}, {L"亍", L'*'}, {L"A亍", L'A'}};
    for (const auto& c : cases) {
        OCR_RESULT r = fixture::Char(c.candidates);
        CAddress::CheckChineseChar(r);
        EXPECT_EQ(static_cast<uint16_t>(c.first), r.wCode[0]) << CCommanfuncIDCard::ws2s(c.candidates);
    }

    // 件 closes the address list, 市 opens it: with distances within a tenth the common 市 comes first, also in
    // the sixth place; distances further apart keep the reading.
    std::vector<OCR_RESULT> chars = fixture::Chars(L"北京市东城");
    chars.push_back(fixture::Char(L"件市", 5, 1000));
    chars.push_back(fixture::Char(L"件市", 6, 50));
    CAddress::CheckByFrequency(chars);
    EXPECT_EQ(static_cast<uint16_t>(L'市'), chars[5].wCode[0]);
    EXPECT_EQ(static_cast<uint16_t>(L'件'), chars[5].wCode[1]);
    EXPECT_EQ(static_cast<uint16_t>(L'件'), chars[6].wCode[0]);
}

// The Ex searches read the caller's tree with the matcher that scores nothing: the province search falls back to
// every province, no city is found; afterwards the checker's own search scores as before.
TEST(AddressCheck, SearchesOverACallersTreeScoreNothing)
{
    CFieldDictionaries dics;
    const Dir d = Dictionaries("addr-ex");
    CAddress checker;
    ASSERT_TRUE(checker.EnsureTree(dics, d.prov));
    CProvinceTree callers;
    CAddress::LoadProvinceFileEx(dics.ProvinceLines(), callers);
    ASSERT_EQ(callers.provinces.size(), 3u);
    const std::wstring s = L"广东省广州市";
    const std::vector<wchar_t> text(s.begin(), s.end());
    std::vector<int> plain, ex;
    checker.FindMatchProvince(text, plain);
    ASSERT_EQ(plain, std::vector<int>{0});
    checker.FindMatchProvinceEx(text, ex, callers);
    EXPECT_EQ(ex, (std::vector<int>{0, 1, 2}));
    std::vector<CAddress::FoundCity> cities;
    EXPECT_EQ(0, checker.FindMaxMatchSecondEx(text, 0, cities, callers));
    EXPECT_TRUE(cities.empty());
    EXPECT_EQ(0, checker.FindMaxMatchSecondEx(text, 7, cities, callers)); // no such province
    std::vector<CMatch> m(2);
    EXPECT_EQ(0, CAddress::MatchCharsEx(text, 0, text, m));
    EXPECT_TRUE(m.empty());
    plain.clear();
    checker.FindMatchProvince(text, plain);
    EXPECT_EQ(plain, std::vector<int>{0});
    EXPECT_GT(checker.FindMaxMatchSecond(text, 0, cities), 0);
}

} // namespace
