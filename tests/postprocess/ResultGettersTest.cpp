// Result getters over index and buffer length, the document name with its country, and the credibility tests.
#include "TemplateFixture.h"
#include "TestData.h"
#include "postprocess/PostProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>

using namespace fixture;

namespace {

// Five fields numbered from base, texts "t<nIndex>" of 2 characters (nIndex below 10).
std::vector<COutPutResult> Numbered(int base)
{
    std::vector<COutPutResult> fields;
    for (int i = 0; i < 5; ++i) {
        COutPutResult f = Field(base + i, 20, L"名", L"Name");
        f.strResult = L"t" + std::to_wstring(base + i);
        f.nConfidence = 60 + base + i;
        f.rect = {10 * i, 1, 10 * i + 5, 9};
        fields.push_back(f);
    }
    return fields;
}

void WriteUtf16(const std::string& path, const std::wstring& text)
{
    // The bytes FF FE and the low byte first make the file UTF-16LE. Two bytes are written per
    // character, so the text must stay within the basic plane.
    std::ofstream f(path, std::ios::binary);
    f.put(static_cast<char>(0xFF));
    f.put(static_cast<char>(0xFE));
    for (wchar_t c : text) {
        f.put(static_cast<char>(c & 0xFF));
        f.put(static_cast<char>((c >> 8) & 0xFF));
    }
}

} // namespace

TEST(ResultGetters, TextByIndexAndBufferLength)
{
    struct Case
    {
        int base, index, capacity;
        int result, len;
        const wchar_t* text; // copied text, or null when the buffer must stay untouched
    };
    // The index is matched with nIndex, not with the position. Result 0 means copied, 1 a buffer
    // too short and 3 no such field. The capacity includes the terminator, so t2 fits into 3 but
    // not into 2. With 0 and 1, len returns the text length 2 without the terminator; with 3 it
    // keeps the capacity.
    const Case cases[] = {
        {0, 0, 3, 0, 2, L"t0"},     {0, 4, 3, 0, 2, L"t4"},     {1, 5, 3, 0, 2, L"t5"},      {1, 1, 3, 0, 2, L"t1"},
        {0, 2, 2, 1, 2, nullptr},   {0, 2, 1, 1, 2, nullptr},   {0, 2, 0, 1, 2, nullptr},    {0, 2, 10, 0, 2, L"t2"},
        {0, 5, 10, 3, 10, nullptr}, {1, 0, 10, 3, 10, nullptr}, {0, -1, 10, 3, 10, nullptr},
    };
    CPostProcess pp;
    for (const Case& c : cases) {
        const std::vector<COutPutResult> fields = Numbered(c.base);
        wchar_t buf[16];
        std::fill(std::begin(buf), std::end(buf), L'#');
        int len = c.capacity;
        EXPECT_EQ(pp.GetRecogResult(fields, c.index, buf, len), c.result) << c.base << "/" << c.index;
        EXPECT_EQ(len, c.len) << c.base << "/" << c.index;
        if (c.text != nullptr)
            EXPECT_STREQ(buf, c.text);
        else
            EXPECT_EQ(buf[0], L'#');
        // Nothing is written beyond the capacity.
        EXPECT_EQ(buf[std::max(c.capacity, 3)], L'#');
    }
}

TEST(ResultGetters, FieldFoundWhereverItStands)
{
    // Fields numbered 10, 20, 30: neither position index nor index - 1 holds them.
    std::vector<COutPutResult> fields = Numbered(0);
    // The numbers become 10 to 50 while texts and confidences stay t0 to t4 and 60 to 64, so
    // number 30 must lead to t2 and 62.
    for (int i = 0; i < 5; ++i)
        fields[size_t(i)].nIndex = 10 * (i + 1);
    fields[1].nAttribute = 2;
    CPostProcess pp;
    wchar_t buf[8];
    int len = 8;
    EXPECT_EQ(pp.GetRecogResult(fields, 30, buf, len), 0);
    EXPECT_STREQ(buf, L"t2");
    EXPECT_EQ(pp.GetFieldConf(fields, 30), 62);
    EXPECT_EQ(pp.GetFieldAttribute(fields, 20), 2);
    int l = 0, t = 0, r = 0, b = 0;
    EXPECT_EQ(pp.GetRecogFieldPos(fields, 50, l, t, r, b), 0);
    EXPECT_EQ(l, 40);
    EXPECT_EQ(pp.GetRecogFieldPos(fields, 20, l, t, r, b), 1); // derived fields have no position
    EXPECT_EQ(pp.GetRecogFieldPos(fields, 40, l, t, r, b), 0);
    // Two codes tell missing numbers apart: 7 lies beyond the five positions and gives 3, while 4
    // is a valid position whose field has another number, 50, and gives 4.
    EXPECT_EQ(pp.GetRecogFieldPos(fields, 7, l, t, r, b), 3);
    EXPECT_EQ(pp.GetRecogFieldPos(fields, 4, l, t, r, b), 4);
    EXPECT_EQ(pp.GetFieldAttribute(fields, 11), 0);
    EXPECT_EQ(pp.GetFieldConf(fields, 11), 0);
}

TEST(ResultGetters, OneBasedListsAnswerEveryGetter)
{
    const std::vector<COutPutResult> fields = Numbered(1);
    CPostProcess pp;
    // In a list numbered from 1 the last number equals the list size, so a bounds check that took
    // it for a position would turn field 5 away. Numbers 0 and -3 belong to no field and give 0.
    EXPECT_EQ(pp.GetFieldConf(fields, 5), 65);
    EXPECT_EQ(pp.GetFieldConf(fields, 1), 61);
    EXPECT_EQ(pp.GetFieldConf(fields, 0), 0);
    EXPECT_EQ(pp.GetFieldConf(fields, -3), 0);
    int l = 0, t = 0, r = 0, b = 0;
    EXPECT_EQ(pp.GetRecogFieldPos(fields, 5, l, t, r, b), 0);
    EXPECT_EQ(r, 45);
    EXPECT_EQ(pp.GetRecogFieldPos({}, 0, l, t, r, b), 3);
}

TEST(ResultGetters, PositionOutputFlagAndEmptyRectangles)
{
    std::vector<COutPutResult> fields = Numbered(0);
    fields[1].bOutput = false;
    fields[2].rect = {5, 5, 5, 9};
    CPostProcess pp;
    int l = 0, t = 0, r = 0, b = 0;
    EXPECT_EQ(pp.GetRecogFieldPos(fields, 1, l, t, r, b), 1);
    EXPECT_EQ(pp.GetRecogFieldPos(fields, 2, l, t, r, b), 2);
    wchar_t buf[8] = L"#";
    int len = 8;
    // A field barred from output gives 2 here but 1 from the position getter, so the codes of one
    // getter cannot be read as those of another.
    EXPECT_EQ(pp.GetRecogResult(fields, 1, buf, len), 2);
    EXPECT_EQ(len, 8);
    EXPECT_EQ(buf[0], L'#');
    // Names ignore the output flag.
    EXPECT_EQ(pp.GetFieldName(fields, 1, 0, buf, len), 0);
    EXPECT_STREQ(buf, L"名");
}

TEST(ResultGetters, FieldNamesByLanguageAndEngineType)
{
    const std::vector<COutPutResult> fields = Numbered(0);
    struct Case
    {
        int engineType, language;
        const wchar_t* name;
    };
    // The language is an argument here, not the driver's m_nLanguage. Language 1 and engine types
    // 4 and 6 select the English name; the row with language 2 falls back to the Chinese one.
    for (const Case& c :
         {Case{1, 0, L"名"}, Case{1, 1, L"Name"}, Case{4, 0, L"Name"}, Case{6, 0, L"Name"}, Case{2, 2, L"名"}}) {
        CPostProcess pp;
        pp.m_nEngineType = c.engineType;
        wchar_t buf[8];
        int len = 8;
        ASSERT_EQ(pp.GetFieldName(fields, 3, c.language, buf, len), 0);
        EXPECT_STREQ(buf, c.name);
        EXPECT_EQ(len, static_cast<int>(std::wcslen(c.name)));
    }
    CPostProcess pp;
    wchar_t buf[8] = L"#";
    // Name needs five places with its terminator, so a capacity of 4 is one short, and the buffer
    // is left untouched instead of receiving a cut name.
    int len = 4;
    EXPECT_EQ(pp.GetFieldName(fields, 3, 1, buf, len), 1);
    EXPECT_EQ(len, 4);
    EXPECT_EQ(buf[0], L'#');
}

TEST(ResultGetters, OcrResultsOfAllUnitsInOrder)
{
    std::vector<COutPutResult> fields = Numbered(0);
    fields[2].vecRecogUnit = {TextUnit(2, L"AB"), TextUnit(2, L"C")};
    CPostProcess pp;
    // The list starts with three blank entries: the getter must replace them, and an unknown
    // number must empty the list so that ABC from the call before does not remain.
    std::vector<OCR_RESULT> out(3);
    EXPECT_EQ(pp.GetOcrResult(fields, 2, out), 0);
    EXPECT_EQ(Text(out), L"ABC");
    EXPECT_EQ(pp.GetOcrResult(fields, 9, out), 3);
    EXPECT_TRUE(out.empty());
}

TEST(ResultGetters, DocumentNameWithCountry)
{
    const std::string dir = testdata::ScratchDir() + "/names/";
    std::filesystem::create_directories(dir);
    // Each good line holds code, English name and Chinese name between bars. The line without bars
    // must not stop the reading, since DEU comes after it.
    WriteUtf16(dir + "country_names.txt", L"CHN|China|中国\r\nbroken line\r\nDEU|Germany|德国\r\n");
    CIDCardTemplate t = Template(13, {Field(1), Field(2)}, {});
    wcscpy(t.chDocumentName, L"护照");
    wcscpy(t.engDocumentName, L"Passport");
    t.bVariableName = true;
    t.vecOutPutResult[1].bCountryCode = true;
    t.vecOutPutResult[1].strResult = L"DEU";
    CPostProcess pp;
    pp.RecogResultProcess(t, CStdStr<wchar_t>(std::wstring(dir.begin(), dir.end())));
    // The run is what gives the driver the directory of the country names. The template has no
    // units, so the run also empties the texts and the code has to be set again.
    t.vecOutPutResult[1].strResult = L"DEU";
    wchar_t buf[64];
    int len = 64;
    EXPECT_EQ(pp.GetIDCardName(t, 1, buf, len), 0);
    EXPECT_STREQ(buf, L"Germany Passport");
    EXPECT_EQ(pp.GetIDCardName(t, 0, buf, len), 0);
    EXPECT_STREQ(buf, L"德国护照");
    // A code missing from the file, or a template of fixed name: the plain name.
    t.vecOutPutResult[1].strResult = L"XXX";
    EXPECT_EQ(pp.GetIDCardName(t, 1, buf, len), 0);
    EXPECT_STREQ(buf, L"Passport");
    t.vecOutPutResult[1].strResult = L"CHN";
    t.bVariableName = false;
    EXPECT_EQ(pp.GetIDCardName(t, 0, buf, len), 0);
    EXPECT_STREQ(buf, L"护照");
    // The copy stops at the caller's length and is terminated.
    t.bVariableName = true;
    wchar_t small[6];
    std::fill(std::begin(small), std::end(small), L'#');
    // Unlike the text getter, this one shortens the name instead of refusing: a length of 5 leaves
    // four characters of China Passport and the terminator, so small[5] must keep its mark.
    len = 5;
    EXPECT_EQ(pp.GetIDCardName(t, 1, small, len), 0);
    EXPECT_STREQ(small, L"Chin");
    EXPECT_EQ(small[5], L'#');
    t.nMainDocumentID = -1;
    EXPECT_EQ(pp.GetIDCardName(t, 1, buf, len), -1);
}

TEST(ResultGetters, GeneratedCountryNamesHoldTheIsoCodes)
{
    const std::string dir = std::string(IDCARD_BINARY_DIR) + "/engine/";
    if (!std::filesystem::exists(dir + "country_names.txt"))
        GTEST_SKIP() << "country_names.txt has not been generated";
    CCountryCodeProcessor names;
    ASSERT_EQ(names.ReadDicFile(CStdStr<wchar_t>(std::wstring(dir.begin(), dir.end()))), 1);
    struct Case
    {
        const wchar_t* code;
        bool english;
        int result;
        const wchar_t* name;
    };
    for (const Case& c :
         {Case{L"CHN", true, 0, L"China"}, Case{L"CHN", false, 0, L"中国"}, Case{L"FRA", true, 0, L"France"},
          Case{L"DEU", false, 0, L"德国"}, Case{L"ZZZ", true, 2, L""}}) {
        CStdStr<wchar_t> name;
        EXPECT_EQ(names.GetCountryName(c.code, c.english, name), c.result) << c.code;
        EXPECT_EQ(name, c.name) << c.code;
    }
}

TEST(CredibilityTests, SecondIDNumberRules)
{
    struct Case
    {
        const wchar_t* number;
        int result;
    };
    // Result -1 stands for a wrong length, such as 0 or 17, and -2 for a part out of range or a
    // letter where a digit belongs. The rows with -3 begin with 111111 and 121212. The check
    // character takes no part in the verdict: 810105200001010021 gets 0, although its weighted sum
    // 112 leaves 2 modulo 11, which stands for X.
    const Case cases[] = {
        {L"", -1},
        {L"11010519491231002", -1},
        {L"11010519491231002X", 0},
        {L"1101051949123100X2", -2},
        {L"111111194912310021", -3},
        {L"110105194913310021", -2}, // month 13
        {L"110105194912000021", -2}, // day 0
        {L"110105194912320021", -2}, // day 32
        {L"990105194912310021", -2}, // region
        {L"110105184912310021", -2}, // century
        {L"810105200001010021", 0},
        {L"110105491231002", 0},
        {L"11010549123100X", -2},
        {L"121212491231002", -3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CPostProcess::CheckSecondIDNumber(c.number), c.result) << CStdStr<wchar_t>(c.number).c_str();
}

TEST(CredibilityTests, MainFieldsIdentityNumbersAndMrzLetters)
{
    // The text goes into both strResult and a unit, so that a case can change one without the
    // other. The default confidence of 90 keeps the low-confidence result out of cases about
    // something else.
    auto make = [](int type, const wchar_t* text, int confidence = 90) {
        COutPutResult f = Field(1, type);
        f.bMainField = true;
        f.strResult = text;
        f.nConfidence = confidence;
        f.vecRecogUnit.push_back(TextUnit(1, text));
        return f;
    };
    struct Case
    {
        const char* what;
        std::vector<COutPutResult> fields;
        int mainType;
        int plain, higher;
    };
    COutPutResult changed = make(8, L"P<CHN");
    // The unit still reads P<CHN, so the expected -3 shows that the letter is taken from the final
    // text.
    changed.strResult = L"V<CHN";
    COutPutResult notMain = make(7, L"bad");
    notMain.bMainField = false;
    // The second check is milder about the prefix 81: a type 7 number that has it, or a type 29
    // number that lacks it, gives -2 in the plain check and 0 there. An empty main field gives -1
    // but does not end the search, as the bad number after it still brings -2. The letter is
    // judged by main type: P suits 13 but not 12.
    const Case cases[] = {
        {"credible number", {make(7, L"11010519491231002X")}, 2, 0, 0},
        {"implausible number", {make(7, L"11010519491331002X")}, 2, -2, -2},
        {"Hong Kong prefix on a resident number", {make(7, L"81010519491231002X")}, 2, -2, 0},
        {"permit without its prefix", {make(29, L"11010519491231002X")}, 2, -2, 0},
        {"permit with its prefix", {make(29, L"81010519491231002X")}, 2, 0, 0},
        {"low confidence", {make(20, L"text", 10)}, 2, -1, -1},
        {"empty main field before a bad number", {make(20, L""), make(7, L"x")}, 2, -2, -2},
        {"empty main field", {make(20, L"")}, 2, -1, -1},
        {"not a main field", {notMain}, 2, 0, 0},
        {"passport letter", {make(8, L"P<CHN")}, 13, 0, 0},
        {"passport letter on a visa type", {make(10, L"P<CHN")}, 12, -3, -3},
        {"letter changed by a merge rule", {changed}, 13, -3, -3},
        {"any letter for other types", {make(8, L"I<CHN")}, 2, 0, 0},
    };
    CPostProcess pp;
    for (const Case& c : cases) {
        CIDCardTemplate t = Template(c.mainType, c.fields, {});
        EXPECT_EQ(pp.CheckRecogResult(t, L"/x/", c.mainType), c.plain) << c.what;
        EXPECT_EQ(pp.CheckRecogResultHigherConfidence(t, L"/x/", c.mainType), c.higher) << c.what;
    }
}

// Against python3-stdnum's cn.ric where its rules and these coincide: 18 characters, a known region, a century of
// 19 or 20, 17 digits, and dates that are either plainly valid (day 1 to 28) or out of range.
TEST(CredibilityTests, SecondIDNumberAgreesWithStdnum)
{
    std::string python;
    for (const char* py : {"/usr/bin/python3", "python3"})
        if (std::system((std::string(py) + " -c 'import stdnum.cn.ric' 2>/dev/null").c_str()) == 0) {
            python = py;
            break;
        }
    if (python.empty())
        GTEST_SKIP() << "python3-stdnum is not installed";
    std::mt19937 rng(15);
    std::vector<std::string> bodies;
    // Days 29 to 31 are left out because whether they exist depends on the month; 0, 32 and 45
    // exist in none.
    const int days[] = {0, 1, 9, 17, 28, 32, 45};
    const int months[] = {0, 1, 6, 12, 13, 20};
    for (int i = 0; i < 120; ++i) {
        char b[32];
        std::snprintf(b, sizeof(b), "110105%04d%02d%02d%03d", 1900 + static_cast<int>(rng() % 200), months[rng() % 6],
                      days[rng() % 7], static_cast<int>(rng() % 1000));
        bodies.push_back(b);
    }
    const std::string dir = testdata::ScratchDir();
    const std::string in = dir + "/ric-bodies.txt", script = dir + "/ric-check.py";
    {
        // The enclosing block destroys both streams, which flushes and closes the files before
        // Python opens them.
        std::ofstream f(in);
        for (const auto& b : bodies)
            f << b << "\n";
        std::ofstream s(script);
        // The check digit comes from stdnum itself, so a number can fail there through its date
        // alone. The added 0 holds the last place, because calc_check_digit expects a number of
        // full length.
        s << "import sys\nfrom stdnum.cn import ric\nfor line in open(sys.argv[1]):\n"
             "    b = line.strip()\n    n = b + ric.calc_check_digit(b + '0')\n"
             "    print(n, 1 if ric.is_valid(n) else 0)\n";
    }
    FILE* p = popen((python + " " + script + " " + in).c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[128];
    int compared = 0;
    while (std::fgets(line, sizeof(line), p)) {
        char number[64];
        int valid = 0;
        if (std::sscanf(line, "%63s %d", number, &valid) != 2)
            continue;
        std::string n(number);
        CStdStr<wchar_t> w(std::wstring(n.begin(), n.end()));
        EXPECT_EQ(CPostProcess::CheckSecondIDNumber(w) == 0, valid == 1) << n;
        ++compared;
    }
    pclose(p);
    // Output lines that do not parse are skipped in the loop, so the count is what exposes them,
    // as well as a script that stops midway or prints nothing.
    EXPECT_EQ(compared, static_cast<int>(bodies.size()));
}
