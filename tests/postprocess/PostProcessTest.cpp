// The post-processing driver on templates built in code: texts, rectangles, confidences, derived fields, order,
// formats, the validity repair of main type 3, merge rules and sex normalisation.
#include "postprocess/PostProcess.h"
#include "DictFiles.h"
#include "TemplateFixture.h"
#include "postprocess/RecogType.h"

#include <gtest/gtest.h>

using namespace fixture;

namespace {

// The path does not exist, so runs given kDir work without dictionary files.
const CStdStr<wchar_t> kDir = L"/nonexistent/";

tagRECT Rect(int l, int t, int r, int b)
{
    return tagRECT{l, t, r, b};
}

} // namespace

TEST(PostProcessDriver, UnitsBecomeFieldTextsRectanglesAndConfidences)
{
    // The field with nIndex 2 stands between two with nIndex 1, so the driver's sort moves it to
    // the end. Its rectangle and text are filled beforehand to show what a run keeps: the
    // rectangle stays, the stale text does not.
    COutPutResult untouched = Field(2);
    untouched.rect = Rect(7, 8, 9, 10);
    untouched.strResult = L"stale";
    CIDCardTemplate t = Template(
        1, {Field(1), untouched, Field(1)},
        {TextUnit(1, L"AB", Rect(10, 20, 50, 40)), TextUnit(9, L"ZZ"), TextUnit(1, L"C", Rect(60, 15, 80, 38))});
    CPostProcess pp;
    EXPECT_EQ(pp.RecogResultProcess(t, kDir, 0), 1);
    ASSERT_EQ(t.vecOutPutResult.size(), 3u);
    EXPECT_EQ(t.vecAllRecogUnit.size(), 3u);
    const COutPutResult& f1 = t.vecOutPutResult[0];
    EXPECT_EQ(f1.strResult, L"ABC");
    EXPECT_EQ(f1.vecRecogUnit.size(), 2u);
    // The rectangle is the union of both units: left min(10, 60), top min(20, 15), right max(50,
    // 80), bottom max(40, 38). Top comes from the second unit and bottom from the first, so
    // copying either rectangle whole would fail.
    EXPECT_EQ(f1.rect.left, 10);
    EXPECT_EQ(f1.rect.top, 15);
    EXPECT_EQ(f1.rect.right, 80);
    EXPECT_EQ(f1.rect.bottom, 40);
    EXPECT_EQ(f1.nConfidence, 50);
    // A field without units keeps its rectangle and ends empty with confidence 0; a second field of the same
    // nIndex gets no units.
    const COutPutResult& f2 = t.vecOutPutResult[2];
    EXPECT_EQ(f2.nIndex, 2);
    EXPECT_TRUE(f2.strResult.IsEmpty());
    EXPECT_EQ(f2.rect.left, 7);
    EXPECT_EQ(f2.nConfidence, 0);
    EXPECT_TRUE(t.vecOutPutResult[1].vecRecogUnit.empty());
    EXPECT_TRUE(t.vecOutPutResult[1].strResult.IsEmpty());
}

TEST(PostProcessDriver, TemplateWithoutFieldsIsANoOp)
{
    CIDCardTemplate t = Template(1, {}, {TextUnit(1, L"A")});
    CPostProcess pp;
    EXPECT_EQ(pp.RecogResultProcess(t, kDir), 1);
    EXPECT_TRUE(t.vecOutPutResult.empty());
}

TEST(PostProcessDriver, ConfidenceCollapsesNeighbouringScores)
{
    struct Case
    {
        const char* what;
        // A character scores 100 * (1 - d0 / d1), so 10 against 100 gives 90. A d1 of zero or
        // below d0 gives 0 instead of a division by zero or a negative score.
        std::vector<std::pair<uint16_t, uint16_t>> distances; // d0, d1 per character
        int confidence;
    };
    // Neighbouring scores count once, as the highest of them, before averaging: 90, 91 and 92 give
    // 92 where a plain mean would be 91, while 50 and 90 lie apart and give 70. The last row comes
    // to about 0.0015 percent and ends as 0.
    const Case cases[] = {
        {"no characters", {}, 0},
        {"equal distances", {{300, 300}, {120, 120}}, 0},
        {"second distance zero", {{0, 0}, {50, 0}}, 0},
        {"second distance smaller", {{200, 100}}, 0},
        {"90, 91 and 92 count as 92", {{10, 100}, {9, 100}, {8, 100}}, 92},
        {"50 and 90 average", {{50, 100}, {10, 100}}, 70},
        {"perfect character", {{0, 65535}}, 100},
        {"largest distances", {{65534, 65535}}, 0},
    };
    for (const Case& c : cases) {
        COutPutResult f = Field(1);
        CRecogUnit u;
        for (size_t i = 0; i < c.distances.size(); ++i)
            u.recogInfo.vecResult.push_back(Scored(L'A', c.distances[i].first, c.distances[i].second, int(i)));
        f.vecRecogUnit.push_back(u);
        EXPECT_EQ(CPostProcess::FieldConfidence(f), c.confidence) << c.what;
    }
}

TEST(PostProcessDriver, DerivedFieldsSortAndFormat)
{
    COutPutResult formatted = Field(3);
    formatted.bFormatResult = true;
    CReplaceChar zeroToO;
    zeroToO.oldChar = L"0";
    zeroToO.newChar = L"O";
    formatted.formatInfo.vecCReplaceChar.push_back(zeroToO);
    CIDCardTemplate t =
        Template(1, {formatted, Field(5), Field(1)}, {TextUnit(1, L"ABCD", Rect(1, 2, 3, 4)), TextUnit(3, L"J0HN")});
    CDeriveUnit rule;
    // The rule fills field 5, which has no unit of its own, from field 1. Start and end count from
    // zero and both belong to the range, so 1 to 2 of ABCD is BC.
    rule.nIndex = 5;
    rule.nSrcRecogUnitIndex = 1;
    rule.nStartCharIndex = 1;
    rule.nEndCharIndex = 2;
    t.vecDeriveUnit.push_back(rule);
    CPostProcess pp;
    pp.RecogResultProcess(t, kDir);
    ASSERT_EQ(t.vecOutPutResult.size(), 3u);
    EXPECT_EQ(t.vecOutPutResult[0].nIndex, 1);
    EXPECT_EQ(t.vecOutPutResult[1].nIndex, 3);
    EXPECT_EQ(t.vecOutPutResult[2].nIndex, 5);
    EXPECT_EQ(t.vecOutPutResult[1].strResult, L"JOHN");
    const COutPutResult& derived = t.vecOutPutResult[2];
    EXPECT_EQ(derived.strResult, L"BC");
    // Attribute 2 marks a field filled by a derive rule. The right edge 3 is that of the source,
    // and the text is also written back to the rule's strContent.
    EXPECT_EQ(derived.nAttribute, 2);
    EXPECT_EQ(derived.nConfidence, 50);
    EXPECT_EQ(derived.rect.right, 3);
    EXPECT_EQ(t.vecDeriveUnit[0].strContent, L"BC");
}

TEST(PostProcessDriver, SortKeepsTheOrderOfEqualIndexes)
{
    std::vector<COutPutResult> fields = {Field(2, 20, L"b1"), Field(1), Field(2, 20, L"b2"), Field(0)};
    CPostProcess pp;
    // The sort has to be stable: of two fields with the same nIndex the first one receives the
    // units, so swapping b1 and b2 would move the text to another field.
    pp.SortOutPutResult(fields);
    std::vector<std::wstring> names;
    for (const auto& f : fields)
        names.push_back(std::to_wstring(f.nIndex) + f.cellName);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"0", L"1", L"2b1", L"2b2"}));
}

TEST(PostProcessDriver, ChinesePassportAuthorityStopsAtTheFirstWideGap)
{
    // Characters 16 wide and 30 high: a gap above 15 cuts. Gaps 4, 20 and 40: only the first wide gap cuts.
    std::vector<OCR_RESULT> chars;
    // Each character ends at left + 16, so the gaps are 20 - 16 = 4, 56 - 36 = 20 and 112 - 72 =
    // 40. The cut falls before c; cutting at the widest gap would give abc.
    const int lefts[] = {0, 20, 56, 112};
    for (int i = 0; i < 4; ++i) {
        OCR_RESULT c = Scored(static_cast<wchar_t>(L'a' + i), 1, 2);
        c.left = lefts[i];
        c.right = lefts[i] + 16;
        chars.push_back(c);
    }
    CIDCardTemplate t = Template(1, {Field(1, 24)}, {Unit(chars, 1)});
    CPostProcess pp;
    pp.RecogResultProcess(t, kDir);
    EXPECT_EQ(t.vecOutPutResult[0].strResult, L"ab");
    EXPECT_EQ(Origins(t.vecOutPutResult[0].vecRecogUnit[0]), (std::vector<int>{0, 1}));
}

TEST(PostProcessDriver, SexFieldsFollowTheOutputLanguage)
{
    struct Case
    {
        int engineType, language;
        const wchar_t* text;
        const wchar_t* expected;
    };
    // Engine types 4 and 6 give the English letters even with language 0; with engine type 1 the
    // language decides. A single character that stands for neither sex, such as X or ?, empties
    // the field, while longer text such as 女士 or MALE passes unchanged.
    const Case cases[] = {
        {1, 0, L"M", L"男"},      {1, 0, L"F", L"女"},      {1, 0, L"X", L""},
        {1, 0, L"女士", L"女士"}, {1, 1, L"男", L"M"},      {4, 0, L"女", L"F"},
        {6, 0, L"F", L"F"},       {1, 1, L"MALE", L"MALE"}, {1, 1, L"?", L""},
    };
    for (const Case& c : cases) {
        CIDCardTemplate t = Template(1, {Field(1, 1)}, {TextUnit(1, c.text)});
        CPostProcess pp;
        pp.m_nEngineType = c.engineType;
        pp.m_nLanguage = c.language;
        pp.RecogResultProcess(t, kDir);
        EXPECT_EQ(t.vecOutPutResult[0].strResult, c.expected) << c.text << " engine " << c.engineType;
    }
}

TEST(PostProcessDriver, MergeRulesRunAfterFormattingAndEmptiedFieldsLoseTheirConfidence)
{
    CIDCardTemplate t = Template(1, {Field(1), Field(2)}, {TextUnit(1, L"ABC"), TextUnit(2, L"XYZ")});
    CMergeUnit copy;
    copy.nOperateType = 1;
    copy.nSrcUnitIndex = 1;
    copy.nSrcUnitType = 4;
    copy.nDestUnitIndex = 2;
    copy.nDestUnitType = 4;
    CMergeUnit empty;
    empty.nOperateType = 21;
    empty.nDestUnitIndex = 1;
    empty.nDestUnitType = 4;
    empty.nProcessPos = -1;
    // The rules run in list order: field 2 first takes ABC over its own XYZ, then field 1 is
    // emptied. Reversed, the copy would read an already empty source.
    t.vecMergeUnit = {copy, empty};
    CPostProcess pp;
    pp.RecogResultProcess(t, kDir);
    EXPECT_EQ(t.vecOutPutResult[1].strResult, L"ABC");
    EXPECT_TRUE(t.vecOutPutResult[0].strResult.IsEmpty());
    EXPECT_EQ(t.vecOutPutResult[0].nConfidence, 0);
    EXPECT_EQ(t.vecOutPutResult[1].nConfidence, 50);
}

TEST(PostProcessDriver, ValidityRepairOfMainTypeThree)
{
    struct Case
    {
        const char* what;
        int mainId;
        // The recognised period, start and end go to positions 2, 3 and 4; the second row of
        // pointers holds the same fields after the run.
        const wchar_t *v, *s, *e;
        const wchar_t *v2, *s2, *e2;
    };
    // The three texts are checked against each other. The period supplies what a single date lost:
    // 20250101 completes 2025.01.0, and 20150304 turns the start 1915.03.04 into 2015.03.04. The
    // period is mended too, when its hyphen was read as a space. Where the texts cannot be relied
    // on, as with a start before 2004, a date cut too short or 31 April, all three fields are
    // cleared together. Main type 2 is not touched.
    const Case cases[] = {
        {"open-ended period", 3, L"20150101-长期", L"2015.01.01", L"", L"20150101-长期", L"2015.01.01", L"长期"},
        {"end date missing its last character", 3, L"20150101-20250101", L"2015.01.01", L"2025.01.0",
         L"20150101-20250101", L"2015.01.01", L"2025.01.01"},
        {"century of the start read wrong", 3, L"20150304-20250304", L"1915.03.04", L"2025.03.04", L"20150304-20250304",
         L"2015.03.04", L"2025.03.04"},
        {"separator repaired", 3, L"20150304 20250304", L"2015.03.04", L"2025.03.04", L"20150304-20250304",
         L"2015.03.04", L"2025.03.04"},
        {"end year off by one is set from the period", 3, L"20150304-20250304", L"2015.03.04", L"2026.03.04",
         L"20150304-20250304", L"2015.03.04", L"2025.03.04"},
        {"month of the end taken from the start", 3, L"20150304-20250304", L"2015.03.04", L"2025.08.04",
         L"20150304-20250304", L"2015.03.04", L"2025.03.04"},
        {"start before 2004", 3, L"20030101-20130101", L"2003.01.01", L"2013.01.01", L"", L"", L""},
        {"start too short", 3, L"20150101-20250101", L"2015.01", L"2025.01.01", L"", L"", L""},
        {"end of three characters", 3, L"20150101-20250101", L"2015.01.01", L"202", L"", L"", L""},
        {"ascii end of an open period", 3, L"20150101-ab", L"2015.01.01", L"", L"", L"", L""},
        {"31 April", 3, L"20150431-20250431", L"2015.04.31", L"2025.04.31", L"", L"", L""},
        {"other main type", 2, L"x", L"1915", L"", L"x", L"1915", L""},
    };
    for (const Case& c : cases) {
        std::vector<COutPutResult> fields;
        std::vector<CRecogUnit> units;
        for (int i = 0; i < 5; ++i)
            fields.push_back(Field(i));
        const wchar_t* texts[] = {L"name", L"no", c.v, c.s, c.e};
        // An empty text gets no unit, so its field reaches the repair without characters, as when
        // a date was not read.
        for (int i = 0; i < 5; ++i)
            if (*texts[i])
                units.push_back(TextUnit(i, texts[i]));
        CIDCardTemplate t = Template(c.mainId, fields, units);
        CPostProcess pp;
        pp.RecogResultProcess(t, kDir);
        EXPECT_EQ(t.vecOutPutResult[2].strResult, c.v2) << c.what;
        EXPECT_EQ(t.vecOutPutResult[3].strResult, c.s2) << c.what;
        EXPECT_EQ(t.vecOutPutResult[4].strResult, c.e2) << c.what;
    }
}

TEST(PostProcessDriver, ShortTemplateOfMainTypeThreeIsLeftAlone)
{
    // The repair works on positions 2 to 4, and this template ends at 3. The start of 1915, a year
    // the five-field case corrects, comes out unchanged, which shows that the repair did not run.
    CIDCardTemplate t =
        Template(3, {Field(0), Field(1), Field(2), Field(3)}, {TextUnit(2, L"2015"), TextUnit(3, L"1915.01.01")});
    CPostProcess pp;
    pp.RecogResultProcess(t, kDir);
    EXPECT_EQ(t.vecOutPutResult[2].strResult, L"2015");
    EXPECT_EQ(t.vecOutPutResult[3].strResult, L"1915.01.01");
}

TEST(PostProcessDriver, ChecksRunByRecognitionType)
{
    // Type 7 keeps the unit whose number passes its check; a type without a checker (20, plain text) passes through.
    CIDCardTemplate t = Template(
        1, {Field(1, 7), Field(2, 20)},
        {TextUnit(1, L"1234"), TextUnit(1, L"11010519491231002X"), TextUnit(2, L"北京"), TextUnit(2, L"东城")});
    CPostProcess pp;
    pp.RecogResultProcess(t, kDir);
    // Both units of field 1 are candidates: 1234 fails the number check and is dropped, so the
    // text is the second unit alone and not the two joined.
    EXPECT_EQ(t.vecOutPutResult[0].strResult, L"11010519491231002X");
    EXPECT_EQ(t.vecOutPutResult[0].vecRecogUnit.size(), 1u);
    EXPECT_EQ(t.vecOutPutResult[1].strResult, L"北京东城");
    EXPECT_NE(CFieldCheckers::Find(RECOG_ID_NUMBER), nullptr);
    EXPECT_EQ(CFieldCheckers::Find(RECOG_TEXT), nullptr);
    for (RECOGTYPE type : {RECOG_NAME_CHN, RECOG_NAME_CHN2, RECOG_ADDRESS_CHN, RECOG_BRAND_MODEL, RECOG_PLATE,
                           RECOG_NAME_DRIVING, RECOG_DRIVING_CLASS})
        EXPECT_NE(CFieldCheckers::Find(type), nullptr) << type;
}

TEST(PostProcessDriver, PlateTakesTheProvinceOfThisRunsAddressOnly)
{
    const CStdStr<wchar_t> dir = dictfiles::WideDir(dictfiles::EngineDir());
    // One driver object serves both documents, so a province kept from the first run could reach
    // the second; a fresh object for each would hide that.
    CPostProcess pp;
    CIDCardTemplate withAddress = Template(6, {Field(1, RECOG_ADDRESS_CHN), Field(2, RECOG_PLATE)},
                                           {TextUnit(1, L"广东省广州市天河区"), TextUnit(2, L"奥B12345")});
    pp.RecogResultProcess(withAddress, dir);
    EXPECT_EQ(withAddress.vecOutPutResult[1].strResult, L"粤B12345");
    // The next document has no address: the earlier one's province must not reach its plate.
    CIDCardTemplate plateOnly = Template(6, {Field(2, RECOG_PLATE)}, {TextUnit(2, L"奥B12345")});
    pp.RecogResultProcess(plateOnly, dir);
    // This asserts just that 粤 is absent; what the plate reads instead is left open.
    EXPECT_EQ(std::wstring(plateOnly.vecOutPutResult[0].strResult.c_str()).find(L'粤'), std::wstring::npos);
}
