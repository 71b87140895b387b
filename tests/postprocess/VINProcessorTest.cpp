// VIN check digits against published VINs and a reference written here, the VIN repairs and field exchanges, the
// engine-number trim and the eight-digit date fitting.
#include "postprocess/VINProcessor.h"
#include "CharsFixture.h"

#include <gtest/gtest.h>

#include <random>

using fixture::Char;
using fixture::Chars;
using fixture::Text;

namespace {

// ISO 3779 reference: transliteration, weights, remainder 10 written as X.
int RefValue(wchar_t c)
{
    // Digits stand for themselves. I, O, Q and lower-case letters are in neither branch, so they
    // end as -1, which RefValid uses to refuse a VIN.
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    // letters and values are parallel: the position of a letter in the first is the index of its
    // value in the second. I, O and Q are left out, so both hold 23 entries and must be changed
    // together. P is the 14th letter and gives 7.
    const std::wstring letters = L"ABCDEFGHJKLMNPRSTUVWXYZ";
    const int values[] = {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 7, 9, 2, 3, 4, 5, 6, 7, 8, 9};
    size_t p = letters.find(c);
    return p == std::wstring::npos ? -1 : values[p];
}

// Needs 17 characters. The weight at index 8 is 0, so whatever stands there has no influence, and
// the tests can compute the digit first and write it into place afterwards. Seventeen ones give
// the sum of the weights, 89, and 89 % 11 = 1, the digit that VIN already carries.
wchar_t RefCheck(const std::wstring& vin)
{
    const int w[17] = {8, 7, 6, 5, 4, 3, 2, 10, 0, 9, 8, 7, 6, 5, 4, 3, 2};
    int sum = 0;
    for (int i = 0; i < 17; ++i)
        sum += RefValue(vin[static_cast<size_t>(i)]) * w[i];
    return sum % 11 == 10 ? L'X' : static_cast<wchar_t>(L'0' + sum % 11);
}

// The length is tested first because RefCheck reads 17 positions, and the characters next because
// a -1 from RefValue would quietly distort the sum.
bool RefValid(const std::wstring& vin)
{
    if (vin.size() != 17)
        return false;
    for (wchar_t c : vin)
        if (RefValue(c) < 0)
            return false;
    return vin[8] == RefCheck(vin);
}

// A field with a single unit. nIndex says which kind of field it is: the tests use 3 for the date,
// 5 for the model, 6 for the VIN and 7 for the engine number. The processor's calls take the
// position in the vector instead, which may differ.
COutPutResult Field(int nIndex, const std::vector<OCR_RESULT>& chars)
{
    COutPutResult f;
    f.nIndex = nIndex;
    f.vecRecogUnit.push_back(fixture::Unit(chars));
    return f;
}

// With the default sub id 2 the processor does its work. Sub id 1 under main id 6 is the exempt
// template used further down.
CIDCardTemplate Template(int mainId = 6, int subId = 2)
{
    CIDCardTemplate t;
    t.nMainDocumentID = mainId;
    t.nSubID = subId;
    return t;
}

} // namespace

TEST(VIN, CheckDigitMatchesPublishedVinsAndTheReference)
{
    CVINProcessor vin;
    struct Case
    {
        const wchar_t* vin;
        int valid;
    } published[] = {
        {L"1M8GDM9AXKP042788", 1}, // check digit X
        {L"1HGCM82633A004352", 1},  {L"JH4KA7561PC008269", 1}, {L"11111111111111111", 1},
        {L"1M8GDM9A1KP042788", 0},  {L"1HGCM82633A00435", 0},                             // 16 characters
        {L"1HGCM82633A0043521", 0},                                                       // 18
        {L"1HGCM8263OA004352", 0},                                                        // letter O
        {L"1HGCM8263QA004352", 0},  {L"1HGCM8263IA004352", 0}, {L"1hgcm82633a004352", 0}, // lower case
    };
    for (const Case& c : published) {
        EXPECT_EQ(vin.CheckRule(Chars(c.vin)), c.valid) << c.vin;
        // The reference is held to the same published VINs before the random trials below rely on
        // it as the judge.
        EXPECT_EQ(RefValid(c.vin), c.valid == 1) << c.vin;
    }

    // The fixed seed gives the same 500 VINs in every run, so a failure can be repeated.
    std::mt19937 rng(3779);
    // Without I, O and Q each drawn character has a value, so validity here depends on the check
    // digit alone.
    const std::wstring alphabet = L"0123456789ABCDEFGHJKLMNPRSTUVWXYZ";
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    for (int trial = 0; trial < 500; ++trial) {
        std::wstring v;
        for (int i = 0; i < 17; ++i)
            v += alphabet[pick(rng)];
        // A random character at index 8 is right only about once in 33 draws. Odd trials get the
        // computed digit so that both outcomes are well covered.
        if (trial % 2)
            v[8] = RefCheck(v);
        EXPECT_EQ(vin.CheckRule(Chars(v)), RefValid(v) ? 1 : 0) << v;
    }
}

TEST(VIN, RepairsFromWindowsLettersAndCandidates)
{
    CVINProcessor vin;
    const std::wstring valid = L"1HGCM82633A004352";
    // Nineteen characters offer three windows of 17, and the one starting at index 1 passes the
    // check digit. Six characters offer none, so the call below returns 0.
    std::vector<OCR_RESULT> chars = Chars(L"#" + valid + L"Q");
    EXPECT_EQ(vin.processMoreThen17(chars), 1);
    EXPECT_EQ(Text(chars), valid);
    chars = Chars(L"123456");
    EXPECT_EQ(vin.processMoreThen17(chars), 0);

    // A VIN beginning with L read as 1: L is tried first.
    std::wstring lvin = L"LHGCM8263XA004352";
    // The L adds 3 * 8 = 24 and the whole sum is 363 = 33 * 11, so the digit becomes 0. With 1 in
    // place of L the sum is 347, remainder 6, so the misread form fails and needs the repair.
    lvin[8] = RefCheck(lvin);
    ASSERT_TRUE(RefValid(lvin));
    chars = Chars(L"1" + lvin.substr(1));
    EXPECT_EQ(vin.processSpecialLetters(chars), 1);
    EXPECT_EQ(Text(chars), lvin);

    // A D read as 0 with D second at nearly the same distance.
    std::wstring dvin = L"1HGCM82633AD04352";
    // The D at index 11 adds 4 * 7 = 28 to a sum of 311, so the digit becomes 339 % 11 = 9. Read
    // as 0 the remainder is 3, and the VIN fails.
    dvin[8] = RefCheck(dvin);
    ASSERT_TRUE(RefValid(dvin));
    std::wstring misread = dvin;
    misread[11] = L'0';
    // The repair tries a leading L first. If that made the misread VIN valid, the D candidate
    // would never be reached: the sum would be 327, remainder 8, not the 9 printed.
    ASSERT_FALSE(RefValid(L"L" + misread.substr(1)));
    chars = Chars(misread);
    chars[11] = Char(L"0D", 11, 100);
    chars[11].wDistance[1] = 110;
    EXPECT_EQ(vin.processSpecialLetters(chars), 1);
    EXPECT_EQ(Text(chars), dvin);
    // The same candidate far behind in distance is not taken.
    chars = Chars(misread);
    chars[11] = Char(L"0D", 11, 100);
    chars[11].wDistance[1] = 400;
    // When no repair is found the call returns 0 and must leave the characters as they were read.
    EXPECT_EQ(vin.processSpecialLetters(chars), 0);
    EXPECT_EQ(Text(chars), misread);

    // The exempt prefix passes unchecked.
    chars = Chars(L"YV1000000000000AA");
    EXPECT_EQ(vin.processSpecialLetters(chars), 1);
    EXPECT_EQ(Text(chars), L"YV1000000000000AA");
}

TEST(VIN, FieldsExchangeAndExemptTemplate)
{
    CVINProcessor vin;
    const std::wstring valid = L"1HGCM82633A004352";
    CIDCardTemplate t = Template();
    {
        // A VIN read into the engine-number field and a short engine number read into the VIN field.
        std::vector<COutPutResult> fields = {Field(6, Chars(L"G4KJ123")), Field(7, Chars(valid))};
        // Different confidences and a marked box show that the exchange moves these along with the
        // characters, not the text alone.
        fields[0].nConfidence = 40;
        fields[1].nConfidence = 90;
        fields[1].rect.left = 77;
        EXPECT_EQ(vin.ProcessVIN(t, fields, 0), 1);
        EXPECT_EQ(Text(fields[0].vecRecogUnit[0].recogInfo.vecResult), valid);
        EXPECT_EQ(Text(fields[1].vecRecogUnit[0].recogInfo.vecResult), L"G4KJ123");
        EXPECT_EQ(fields[0].nConfidence, 90);
        EXPECT_EQ(fields[0].rect.left, 77);
        EXPECT_EQ(fields[1].nConfidence, 40);
        // The unit's per-character lists must come over too, so that they match the 17 characters
        // now in the VIN field.
        EXPECT_EQ(fixture::Origins(fields[0].vecRecogUnit[0]).size(), 17u);
    }
    {
        // The VIN found in the model field is given to the VIN field.
        std::vector<COutPutResult> fields = {Field(5, Chars(L"A-" + valid)), Field(6, Chars(L"XXXX"))};
        EXPECT_EQ(vin.ProcessVIN(t, fields, 1), 1);
        EXPECT_EQ(Text(fields[1].vecRecogUnit[0].recogInfo.vecResult), valid);
        // A and the hyphen were at 0 and 1, so the VIN keeps its source positions 2 to 18.
        EXPECT_EQ(fixture::Origins(fields[1].vecRecogUnit[0]),
                  (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}));
    }
    {
        std::vector<COutPutResult> fields = {Field(6, Chars(L"XXXX")), Field(7, Chars(L"SHORT"))};
        EXPECT_EQ(vin.ProcessVIN(t, fields, 0), 0);
        EXPECT_EQ(vin.ProcessVIN(t, fields, 5), 0); // no such field position
        // The same fields that failed just above return 1 from all three calls, though neither
        // text is a VIN or a date: the exemption comes before the content is judged.
        CIDCardTemplate exempt = Template(6, 1);
        EXPECT_EQ(vin.ProcessVIN(exempt, fields, 0), 1);
        EXPECT_EQ(vin.ProcessEngineNo(exempt, fields, 1), 1);
        EXPECT_EQ(vin.ProcessDate(exempt, fields, 0), 1);
    }
}

TEST(VIN, EngineNumberLosesCharactersFarLeftOfTheVin)
{
    CVINProcessor vin;
    CIDCardTemplate t = Template();
    // VIN boxes 16 wide at a 20-pixel pitch from x = 400: limit = 400 - 2 * (16 + 20) = 328.
    std::vector<OCR_RESULT> vinChars = Chars(L"1HGCM82633A004352");
    for (auto& c : vinChars) {
        c.left += 400;
        c.right += 400;
    }
    // Only the first three boxes are moved. 100 and 300 lie left of 328 and go, 330 stays. The
    // later characters keep their boxes near the left edge, also below 328, and are still expected
    // to stay: the trim works from the front and ends at the first character within the limit.
    std::vector<OCR_RESULT> engine = Chars(L"ABG4KJ123");
    engine[0].left = 100;
    engine[1].left = 300;
    engine[2].left = 330;
    std::vector<COutPutResult> fields = {Field(6, vinChars), Field(7, engine)};
    EXPECT_EQ(vin.ProcessEngineNo(t, fields, 1), 1);
    EXPECT_EQ(Text(fields[1].vecRecogUnit[0].recogInfo.vecResult), L"G4KJ123");
    EXPECT_EQ(fixture::Origins(fields[1].vecRecogUnit[0]), (std::vector<int>{2, 3, 4, 5, 6, 7, 8}));

    // With no VIN field to measure from, a field of one character is accepted and an empty one
    // gives 0.
    std::vector<COutPutResult> one = {Field(7, Chars(L"A"))};
    EXPECT_EQ(vin.ProcessEngineNo(t, one, 0), 1);
    std::vector<COutPutResult> none = {Field(7, {})};
    EXPECT_EQ(vin.ProcessEngineNo(t, none, 0), 0);
}

namespace {

// Digit boxes of a printed date "YYYY MM DD": 12 wide, 24 high, 2 apart, 14 more between the groups.
std::vector<OCR_RESULT> DateBoxes(const std::wstring& digits, const std::vector<std::wstring>& candidates = {})
{
    std::vector<OCR_RESULT> out;
    int x = 100;
    for (size_t i = 0; i < digits.size(); ++i) {
        // The lefts come out as 100, 114, 128, 142 for the year, 170, 184 for the month and 212,
        // 226 for the day. The wider gaps mark the groups.
        if (i == 4 || i == 6)
            x += 14;
        // A missing or empty entry falls back to the digit itself, so a case lists candidates just
        // for the slots it wants repaired.
        std::wstring cands =
            i < candidates.size() && !candidates[i].empty() ? candidates[i] : std::wstring(1, digits[i]);
        OCR_RESULT c = Char(cands);
        c.left = x;
        c.right = x + 12;
        c.top = 10;
        c.bottom = 34;
        out.push_back(c);
        x += 14;
    }
    return out;
}

} // namespace

TEST(VIN, DatesAreFittedToEightSlots)
{
    CVINProcessor vin;
    CIDCardTemplate t = Template();
    // 73 is no month, and the next candidate, 0, makes it 03. 87 is no day, and 2 makes it 27.
    // Five digits are refused and the text stays untouched.
    struct Case
    {
        std::wstring digits;
        std::vector<std::wstring> candidates;
        int result;
        std::wstring expected;
    } cases[] = {
        {L"20150307", {}, 1, L"20150307"},
        {L"20157307", {L"", L"", L"", L"", L"701", L"", L"", L""}, 1, L"20150307"}, // month tens 7 -> 0
        {L"20150387", {L"", L"", L"", L"", L"", L"", L"82", L""}, 1, L"20150327"},  // day tens 8 -> 2
        {L"20151", {}, 0, L"20151"},                                                // too few digits
    };
    for (const Case& c : cases) {
        std::vector<COutPutResult> fields = {Field(3, DateBoxes(c.digits, c.candidates))};
        EXPECT_EQ(vin.ProcessDate(t, fields, 0), c.result) << c.digits;
        EXPECT_EQ(Text(fields[0].vecRecogUnit[0].recogInfo.vecResult), c.expected) << c.digits;
    }

    // Separators and noise between the digits are not part of the date; the unit's lists follow.
    std::vector<OCR_RESULT> boxes = DateBoxes(L"20150307");
    OCR_RESULT dash = Char(L"-");
    // The dash lies in the gap between the year, whose last box ends at 154, and the month, which
    // starts at 170. It is inserted at index 4, so 4 is the position missing from the origins
    // below.
    dash.left = 160;
    dash.right = 166;
    boxes.insert(boxes.begin() + 4, dash);
    std::vector<COutPutResult> fields = {Field(3, boxes)};
    EXPECT_EQ(vin.ProcessDate(t, fields, 0), 1);
    EXPECT_EQ(Text(fields[0].vecRecogUnit[0].recogInfo.vecResult), L"20150307");
    EXPECT_EQ(fixture::Origins(fields[0].vecRecogUnit[0]), (std::vector<int>{0, 1, 2, 3, 5, 6, 7, 8}));

    // A missing year thousands digit is supplied.
    std::vector<OCR_RESULT> missing = DateBoxes(L"20150307");
    // Seven digits are left, 0150307, with the first box at 114. The leading 2 has no box of its
    // own to come from.
    missing.erase(missing.begin());
    std::vector<COutPutResult> partial = {Field(3, missing)};
    EXPECT_EQ(vin.ProcessDate(t, partial, 0), 1);
    EXPECT_EQ(Text(partial[0].vecRecogUnit[0].recogInfo.vecResult), L"20150307");
}
