// Plate-number check: plates drawn from the published patterns (seven characters, both new-energy forms, trailer
// plates) and spoilt as the segmenter and the engines spoil them; the checker must give the plate back, and the
// pattern must accept what it gives.
#include "CharsFixture.h"
#include "DictFiles.h"
#include "postprocess/PlateNo.h"

#include "image/BitRow.h"

// GCC 12 draws a false -Wmaybe-uninitialized from std::regex's own code in the sanitizer build.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <gtest/gtest.h>

#include <random>
#include <regex>

using fixture::Char;
using fixture::Text;

namespace {

const std::wstring kProvinces = L"京津冀晋蒙辽吉黑沪苏浙皖闽赣鲁豫鄂湘粤桂琼渝川贵云藏陕甘青宁新";
const std::wstring kLetters = L"ABCDEFGHJKLMNPQRSTUVWXYZ";
const std::wstring kAlnum = L"0123456789ABCDEFGHJKLMNPQRSTUVWXYZ";

const std::wregex& PlatePattern()
{
    static const std::wregex re(L"^[京津冀晋蒙辽吉黑沪苏浙皖闽赣鲁豫鄂湘粤桂琼渝川贵云藏陕甘青宁新][A-HJ-NP-Z]"
                                L"([A-HJ-NP-Z0-9]{5}|[DF][A-HJ-NP-Z0-9][0-9]{4}|[0-9]{5}[DF]|[A-HJ-NP-Z0-9]{4}挂)$");
    return re;
}

// A plate of one of the published forms: 0 ordinary, 1 small new-energy, 2 large new-energy, 3 trailer.
std::wstring RandomPlate(std::mt19937& rng, int form)
{
    auto pick = [&](const std::wstring& set) {
        return set[std::uniform_int_distribution<size_t>(0, set.size() - 1)(rng)];
    };
    std::wstring p{pick(kProvinces), pick(kLetters)};
    const std::wstring digits = L"0123456789";
    switch (form) {
    case 0:
        for (int i = 0; i < 5; ++i)
            p += pick(kAlnum);
        break;
    case 1:
        p += pick(L"DF");
        p += pick(kAlnum);
        for (int i = 0; i < 4; ++i)
            p += pick(digits);
        break;
    case 2:
        for (int i = 0; i < 5; ++i)
            p += pick(digits);
        p += pick(L"DF");
        break;
    default:
        for (int i = 0; i < 4; ++i)
            p += pick(kAlnum);
        p += L'挂';
        break;
    }
    return p;
}

// Characters 24 wide and 32 high at slots of 30; an ideograph gets 30 wide.
std::vector<OCR_RESULT> PlateChars(const std::wstring& text)
{
    std::vector<OCR_RESULT> out;
    for (size_t i = 0; i < text.size(); ++i) {
        const int x = 10 + static_cast<int>(i) * 30;
        OCR_RESULT c = Char(std::wstring(1, text[i]), 0, 100);
        c.left = x;
        c.right = x + (text[i] > 0xFF ? 28 : 20);
        c.top = 10;
        c.bottom = 42;
        out.push_back(c);
    }
    return out;
}

COutPutResult Field(const std::vector<OCR_RESULT>& chars)
{
    COutPutResult f;
    f.vecRecogUnit.push_back(fixture::UnitAtBoxes(chars));
    return f;
}

std::wstring FieldText(const COutPutResult& f)
{
    return Text(f.vecRecogUnit[0].recogInfo.vecResult);
}

// Reads every box as the code given for the box's left edge (the empty reading elsewhere).
class TableReader : public CCharReader
{
public:
    std::vector<std::pair<int, std::wstring>> readings; // left edge at or after, candidates
    int GetCharQuelby(CRecogInfo& info, int box, libIDCardQuelby::QUELBYINDEX& index, OCR_RESULT& result) override
    {
        if (info.vecQuelby.empty())
            return 1;
        if (box < 0 || static_cast<size_t>(box) >= info.locateInfo.vecCharRect.size())
            return 2;
        const tagRECT& b = info.locateInfo.vecCharRect[static_cast<size_t>(box)];
        const std::wstring* cands = nullptr;
        for (const auto& r : readings)
            if (b.left >= r.first)
                cands = &r.second;
        if (cands == nullptr) {
            index.nConfidence = 0;
            return 0;
        }
        result = Char(*cands, 0, 100);
        result.left = b.left;
        result.right = b.right;
        result.top = b.top;
        result.bottom = b.bottom;
        index.nQuelbyIndex = 0;
        index.nConfidence = 80;
        return 0;
    }
};

CQuelbyInfo LatinEngine()
{
    CQuelbyInfo q;
    q.quelbyMainType = 1;
    q.nQuelbySubType = 15;
    return q;
}

} // namespace

TEST(PlateCheck, PublishedPlatesComeBackFromSpoiltReadings)
{
    std::mt19937 rng(2026);
    std::uniform_int_distribution<int> form(0, 3), spoil(0, 4);
    int checked = 0;
    for (int n = 0; n < 400; ++n) {
        const std::wstring plate = RandomPlate(rng, form(rng));
        ASSERT_TRUE(std::regex_match(plate, PlatePattern())) << plate;
        std::wstring read = plate;
        const int how = spoil(rng);
        switch (how) {
        case 0: // as printed
            break;
        case 1: // a stray mark before the province
            read = L"1" + read;
            break;
        case 2: // a stray ideograph before and a stray character after
            read = L"丨" + read + L"-";
            break;
        case 3: // trailer mark read as 桂
            if (read.back() == L'挂')
                read.back() = L'桂';
            break;
        default: // strays after the plate
            read += L"|.";
            break;
        }
        COutPutResult f = Field(PlateChars(read));
        std::vector<COutPutResult> fields{f};
        CPlateNo().CheckPlateNumber(fields, 0);
        const std::wstring out = FieldText(fields[0]);
        EXPECT_EQ(out, plate) << "read " << read;
        EXPECT_TRUE(std::regex_match(out, PlatePattern())) << out;
        EXPECT_EQ(fixture::Origins(fields[0].vecRecogUnit[0]).size(), out.size());
        ++checked;
    }
    EXPECT_EQ(checked, 400);
}

TEST(PlateCheck, FoundPlates)
{
    struct Case
    {
        const char* what;
        std::wstring read;
        std::wstring expect;
    } cases[] = {
        {"seven characters", L"粤A12345", L"粤A12345"},
        {"small new-energy", L"粤AD12345", L"粤AD12345"},
        {"large new-energy", L"粤A12345D", L"粤A12345D"},
        // Eight plate characters ending in D without the new-energy digits: the ordinary plate and a stray D.
        {"a stray D", L"粤AB1C23D", L"粤AB1C23"},
        // Eight that are no new-energy plate and end otherwise: those eight, without what stood around them.
        {"eight plain", L"12粤AB1C234-", L"粤AB1C234"},
        {"trailer", L"粤A1234挂", L"粤A1234挂"},
        {"police", L"粤A1234警", L"粤A1234警"},
    };
    for (const Case& c : cases) {
        std::vector<COutPutResult> fields{Field(PlateChars(c.read))};
        CPlateNo().CheckPlateNumber(fields, 0);
        EXPECT_EQ(FieldText(fields[0]), c.expect) << c.what;
    }
}

TEST(PlateCheck, ProvinceFromTheCandidates)
{
    // The province read as a look-alike with the abbreviation among its candidates.
    std::vector<OCR_RESULT> chars = PlateChars(L"奥B12345");
    chars[0].wCode[1] = L'粤';
    std::vector<COutPutResult> fields{Field(chars)};
    CPlateNo().CheckPlateNumber(fields, 0);
    EXPECT_EQ(FieldText(fields[0]), L"粤B12345");
    // The police mark among the candidates of the last character.
    chars = PlateChars(L"粤B1234敬");
    chars[6].wCode[2] = L'警';
    fields = {Field(chars)};
    CPlateNo().CheckPlateNumber(fields, 0);
    EXPECT_EQ(FieldText(fields[0]), L"粤B1234警");
}

TEST(PlateCheck, ProvinceFromTheAddress)
{
    const std::string dir = dictfiles::Folder("plate-address");
    dictfiles::Write(dir + "ProvName.txt", L"广东省:\r\n广州市\r\n\\天河区\r\n$粤\r\n#广东省\r\n#广州市\r\n$\r\n");
    dictfiles::Write(dir + "Special.txt", L"");
    CFieldDictionaries dics;
    CAddress address;
    COutPutResult a;
    a.vecRecogUnit.push_back(fixture::Unit(PlateChars(L"广东省广州市天河区")));
    ASSERT_EQ(address.CheckAddress(a, dictfiles::WideDir(dir + "ProvName.txt"), dictfiles::WideDir(dir + "Special.txt"),
                                   dics),
              0);
    // Seven characters whose first is no abbreviation: it becomes the address's.
    std::vector<COutPutResult> fields{Field(PlateChars(L"澳B12345"))};
    fields[0].vecRecogUnit[0].recogInfo.vecResult[0].wCode[0] = L'粵';
    CPlateNo().CheckPlateNumber(fields, 0, &address);
    EXPECT_EQ(FieldText(fields[0]), L"粤B12345");
    // Six characters without the province: a copy in front takes it.
    fields = {Field(PlateChars(L"B12345"))};
    CPlateNo().CheckPlateNumber(fields, 0, &address);
    EXPECT_EQ(FieldText(fields[0]), L"粤B12345");
    // Without an address the unreadable first character is marked.
    fields = {Field(PlateChars(L"B12345"))};
    fields[0].vecRecogUnit[0].recogInfo.vecResult[0].wCode[0] = L'粵';
    CPlateNo().CheckPlateNumber(fields, 0);
    EXPECT_EQ(FieldText(fields[0]), L"*12345");
}

TEST(PlateCheck, TwoCharactersInOneBoxAreSplit)
{
    // "粤B1 23 45": the "23" in one wide box read as an ideograph.
    std::vector<OCR_RESULT> chars = PlateChars(L"粤B1仉45");
    chars[3].right = chars[3].left + 40;
    for (size_t i = 4; i < chars.size(); ++i) {
        chars[i].left += 20;
        chars[i].right += 20;
    }
    COutPutResult f = Field(chars);
    CRecogInfo& info = f.vecRecogUnit[0].recogInfo;
    info.vecQuelby.push_back(LatinEngine());
    CRawImage& image = info.locateInfo.image;
    ASSERT_EQ(image.Init(260, 60, 1, 300), 1);
    const int l = chars[3].left;
    for (int y = 12; y < 40; ++y) {
        bitrow::FillRun(image.Row(y), l + 3, l + 15, true);
        bitrow::FillRun(image.Row(y), l + 25, l + 37, true);
    }
    TableReader reader;
    reader.readings = {{l, L"仈2"}, {l + 20, L"3"}};
    std::vector<COutPutResult> fields{f};
    CPlateNo(reader).CheckPlateNumber(fields, 0);
    EXPECT_EQ(FieldText(fields[0]), L"粤B12345");
    const CRecogInfo& out = fields[0].vecRecogUnit[0].recogInfo;
    ASSERT_EQ(out.locateInfo.vecCharRect.size(), 7u);
    // The pieces were trimmed to their ink.
    EXPECT_EQ(out.locateInfo.vecCharRect[3].top, 12);
    EXPECT_EQ(out.locateInfo.vecCharRect[3].bottom, 40);
    EXPECT_LE(out.locateInfo.vecCharRect[3].right, out.locateInfo.vecCharRect[4].left);
}

TEST(PlateCheck, StrayIdeographsReadAgainByLatinEngines)
{
    std::vector<OCR_RESULT> chars = PlateChars(L"粤B1丑345");
    chars[3].right = chars[3].left + 20; // narrow: not split
    chars[4].wCode[0] = L'日';
    chars[4].right = chars[4].left + 20;
    COutPutResult f = Field(chars);
    CRecogInfo& info = f.vecRecogUnit[0].recogInfo;
    info.vecQuelby.push_back(LatinEngine());
    TableReader reader;
    reader.readings = {{chars[3].left, L"8"}, {chars[4].left, L"曰"}};
    std::vector<COutPutResult> fields{f};
    CPlateNo(reader).CheckPlateNumber(fields, 0);
    // The first reads "8"; the second reads no Latin character and is marked.
    EXPECT_EQ(FieldText(fields[0]), L"粤B18*45");
    // Without a Latin engine nothing is read again.
    fields = {Field(chars)};
    CPlateNo(reader).CheckPlateNumber(fields, 0);
    EXPECT_EQ(FieldText(fields[0]), L"粤B1丑日45");
}

TEST(PlateCheck, ProvinceBoxReadAgain)
{
    // A stray stroke before a province character read as no abbreviation: the walk finds the province box after
    // the stroke, and the box read again gives the abbreviation.
    std::vector<OCR_RESULT> chars = PlateChars(L"丨奥B12345");
    chars[0].right = chars[0].left + 6;
    COutPutResult f = Field(chars);
    f.vecRecogUnit[0].recogInfo.vecQuelby.push_back(LatinEngine());
    TableReader reader;
    reader.readings = {{chars[1].left, L"奥粤"}};
    std::vector<COutPutResult> fields{f};
    CPlateNo(reader).CheckPlateNumber(fields, 0);
    EXPECT_EQ(FieldText(fields[0]), L"粤B12345");
    EXPECT_EQ(fields[0].vecRecogUnit[0].recogInfo.vecQuelbyIndex[0].nQuelbyIndex, 0); // the reading's engine
    // When the second reading gives no abbreviation either, the unreadable first character is marked.
    reader.readings = {{chars[1].left, L"奥"}};
    fields = {f};
    CPlateNo(reader).CheckPlateNumber(fields, 0);
    EXPECT_EQ(FieldText(fields[0]), L"*B12345");
}

namespace {

// The box smoother: an inner box whose top or bottom sticks out of its neighbours' is pulled back to the median;
// the ends keep theirs, and the running left neighbour is the smoothed one.
TEST(PlateCheck, MedianBoxSmoother)
{
    CLocateInfo info;
    info.vecCharRect = {{0, 10, 9, 40}, {10, 2, 19, 60}, {20, 11, 29, 41}, {30, 12, 39, 42}, {40, 30, 49, 39}};
    EXPECT_EQ(0, CPlateNo::FilterMedian(info));
    const int tops[] = {10, 10, 11, 12, 30};
    const int bottoms[] = {40, 41, 41, 41, 39};
    for (size_t i = 0; i < info.vecCharRect.size(); ++i) {
        EXPECT_EQ(tops[i], info.vecCharRect[i].top) << i;
        EXPECT_EQ(bottoms[i], info.vecCharRect[i].bottom) << i;
        EXPECT_EQ(static_cast<int>(10 * i), info.vecCharRect[i].left) << i;
    }
    CLocateInfo two;
    two.vecCharRect = {{0, 5, 9, 50}, {10, 0, 19, 90}};
    EXPECT_EQ(0, CPlateNo::FilterMedian(two));
    EXPECT_EQ(0, two.vecCharRect[1].top);
    EXPECT_EQ(3, CPlateNo::mid(3, 1, 7));
    EXPECT_EQ(3, CPlateNo::mid(7, 3, 1));
    EXPECT_EQ(2, CPlateNo::mid(2, 2, 9));
}

} // namespace
