// Resident identity numbers against python3-stdnum (stdnum.cn.ric) and the repair rules; Hong Kong identity
// numbers against a reference check written here.
#include "postprocess/IDNumber.h"
#include "CharsFixture.h"
#include "PythonRunner.h"
#include "TestData.h"
#include "postprocess/DateProcess.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <random>
#include <sstream>

using fixture::Char;
using fixture::Chars;
using fixture::Text;

using pytest::RunPython;
using pytest::StdnumPython;

namespace {

// "1" when the number has the right length, 17 digits and the right check character (stdnum's verdict before its
// date and place tests), else "0".
const char* kVerdictScript = R"(import sys
from stdnum.cn import ric
from stdnum.exceptions import InvalidComponent, ValidationError
for line in open(sys.argv[1]):
    n = line.rstrip('\n')
    try:
        ric.validate(n)
        print(1)
    except InvalidComponent:
        print(1)
    except ValidationError:
        print(0)
)";

const char* kCheckDigitScript = R"(import sys
from stdnum.cn import ric
for line in open(sys.argv[1]):
    print(ric.calc_check_digit(line.rstrip('\n') + '0'))
)";

std::vector<OCR_RESULT> FromAscii(const std::string& s)
{
    return Chars(std::wstring(s.begin(), s.end()));
}

} // namespace

TEST(IDNumber, VerifyAgreesWithStdnum)
{
    const std::string python = StdnumPython();
    if (python.empty())
        GTEST_SKIP() << "python3-stdnum is not installed";

    std::mt19937 rng(11643);
    std::uniform_int_distribution<int> digit(0, 9);
    std::vector<std::string> bodies;
    for (int i = 0; i < 200; ++i) {
        std::string b;
        for (int k = 0; k < 17; ++k)
            b += static_cast<char>('0' + digit(rng));
        bodies.push_back(b);
    }
    std::vector<std::string> checks = RunPython(python, kCheckDigitScript, bodies);
    ASSERT_EQ(checks.size(), bodies.size());

    std::vector<std::string> numbers;
    for (size_t i = 0; i < bodies.size(); ++i) {
        const std::string valid = bodies[i] + checks[i];
        numbers.push_back(valid);
        // A wrong check character.
        numbers.push_back(bodies[i] + (checks[i] == "X" ? "0" : checks[i] == "9" ? "X" : "9"));
        // One digit changed.
        std::string changed = valid;
        size_t pos = i % 17;
        changed[pos] = static_cast<char>('0' + (changed[pos] - '0' + 1 + static_cast<int>(i % 9)) % 10);
        numbers.push_back(changed);
        // A letter whose code minus '0' equals the digit modulo 11: it leaves the weighted sum unchanged.
        std::string letter = valid;
        letter[pos] = static_cast<char>(letter[pos] + (i % 2 ? 22 : 33));
        numbers.push_back(letter);
        // Neighbouring digits swapped, and a short and a long number.
        std::string swapped = valid;
        std::swap(swapped[pos], swapped[pos + 1]);
        numbers.push_back(swapped);
        numbers.push_back(valid.substr(0, 17));
        numbers.push_back(valid + "1");
    }
    std::vector<std::string> verdicts = RunPython(python, kVerdictScript, numbers);
    ASSERT_EQ(verdicts.size(), numbers.size());
    CIDNumber id;
    int valid = 0;
    for (size_t i = 0; i < numbers.size(); ++i) {
        std::vector<OCR_RESULT> chars = FromAscii(numbers[i]);
        int ours = id.VerifyIDNumber(chars, 0, static_cast<int>(chars.size()) - 1);
        EXPECT_EQ(ours, verdicts[i] == "1" ? 1 : 0) << numbers[i];
        valid += ours;
    }
    EXPECT_GE(valid, 200); // every generated valid number passed
}

TEST(IDNumber, ModifyCutsWindowsAndRepairs)
{
    // 360426199101010071 is valid (stdnum's own example).
    const std::wstring valid = L"360426199101010071";
    CIDNumber id;
    ASSERT_EQ(id.VerifyIDNumber(Chars(valid), 0, 17), 1);

    struct Case
    {
        std::wstring text;
        int mode;
        int result;
        std::wstring expected;
    } cases[] = {
        {valid, 2, 1, valid},
        {L"9" + valid + L"7", 2, 1, valid}, // a window inside 20 characters
        {L"X" + valid, 2, 1, valid},
        {L"360426199101010072", 2, 0, L"360426199101010072"}, // no substitution helps
        {L"360426199101040071", 2, 1, valid},                 // 4 -> 1, tried from the right
        {L"360426199101010075", 2, 1, L"360126199101010075"}, // the first 4 -> 1 that passes
        {L"360426199101010011", 1, 1, valid},                 // 1 -> 7
        {L"360426199101010011", 2, 0, L"360426199101010011"}, // not in the table of mode 2
        {L"360426499101010071", 2, 1, valid},                 // century fixed from the year 91
        {L"36042619910101007", 2, 0, L"360426199101010"},     // 17 characters: cut to 15
        {L"3604261991010100", 2, 0, L"360426199101010"},
        {L"36042699101010", 2, 0, L"36042699101010"}, // 14: nothing to do
    };
    for (const Case& c : cases) {
        std::vector<OCR_RESULT> chars = Chars(c.text);
        EXPECT_EQ(id.ModifyIDNumber(chars, c.mode), c.result) << c.text;
        EXPECT_EQ(Text(chars), c.expected) << c.text;
    }

    // 17 characters with a bad first character: the two head characters go (their distances are larger).
    std::vector<OCR_RESULT> seventeen = Chars(L"99360426199101010");
    seventeen[0].wDistance[0] = 900;
    EXPECT_EQ(id.ModifyIDNumber(seventeen, 2), 0);
    EXPECT_EQ(Text(seventeen), L"360426199101010");
    // 16 characters with equal distances: the tail goes.
    std::vector<OCR_RESULT> sixteen = Chars(L"3604261991010109");
    EXPECT_EQ(id.ModifyIDNumber(sixteen, 2), 0);
    EXPECT_EQ(Text(sixteen), L"360426199101010");

    // Mode 1 leaves the century and the tens of month and day alone.
    // (6 -> 0 at position 10 would restore the number.)
    std::vector<OCR_RESULT> protectedDigits = Chars(L"360426199161010071");
    id.ModifyIDNumber(protectedDigits, 1);
    EXPECT_EQ(Text(protectedDigits).substr(6, 2), L"19");
    EXPECT_EQ(protectedDigits[10].wCode[0], L'6');
    EXPECT_EQ(protectedDigits[12].wCode[0], L'0');
}

TEST(IDNumber, LettersNeverPassTheChecksum)
{
    CIDNumber id;
    // 'F' minus '0' is 22, equal to 0 modulo 11: in place of a 0 it leaves the weighted sum unchanged.
    const std::wstring valid = L"360426199101010071";
    for (size_t pos = 0; pos < 17; ++pos) {
        if (valid[pos] == L'0') {
            std::wstring t = valid;
            t[pos] = L'F';
            EXPECT_EQ(id.VerifyIDNumber(Chars(t), 0, 17), 0) << pos;
        }
    }
    EXPECT_EQ(id.VerifyIDNumber(Chars(L"36042619910101007x"), 0, 17), 0);
    EXPECT_EQ(id.VerifyIDNumber(Chars(L"36042619910101007/"), 0, 17), 0); // below '0'
    // Range checks of the window.
    EXPECT_EQ(id.VerifyIDNumber(Chars(valid), -1, 16), 0);
    EXPECT_EQ(id.VerifyIDNumber(Chars(valid), 1, 18), 0);
    EXPECT_EQ(id.VerifyIDNumber(Chars(valid), 0, 16), 0);
}

TEST(IDNumber, DateCorrectionUsesCandidatesAndTheCurrentYear)
{
    CIDNumber id;
    const int now = CDateProcess::CurrentYear() % 100;
    auto yy = [](int v) {
        wchar_t b[4];
        std::swprintf(b, 4, L"%02d", v);
        return std::wstring(b);
    };
    struct Case
    {
        std::wstring year; // positions 8-9
        std::wstring century;
    } cases[] = {{L"85", L"19"}, {L"03", L"20"}, {yy(now), L"20"}, {yy((now + 1) % 100), L"19"}};
    for (const Case& c : cases) {
        std::vector<OCR_RESULT> chars = Chars(L"11010577" + c.year + L"0307231X");
        id.ConfirmDateCorrect(chars);
        EXPECT_EQ(Text(chars).substr(6, 2), c.century) << c.year;
    }

    std::vector<OCR_RESULT> chars = Chars(L"1101X5198573972315");
    chars[4] = Char(L"XB830");
    chars[10] = Char(L"718"); // month tens: first candidate that is 0 or 1
    chars[12] = Char(L"95");  // day tens: no candidate from 0 to 3, stays
    id.ConfirmDateCorrect(chars);
    EXPECT_EQ(Text(chars), L"110185198513972315");
    std::vector<OCR_RESULT> letters = Chars(L"1101X5198503072315");
    letters[4] = Char(L"XBCDE");
    id.ConfirmDateCorrect(letters);
    EXPECT_EQ(letters[4].wCode[0], L'1');
    // Distances and other candidates stay.
    EXPECT_EQ(letters[4].wCode[1], L'B');
    EXPECT_EQ(letters[4].wDistance[0], 100);

    std::vector<OCR_RESULT> old = Chars(L"110105857307231");
    old[8] = Char(L"710");
    id.ConfirmDateCorrect(old);
    EXPECT_EQ(Text(old), L"110105851307231");
}

TEST(IDNumber, CheckKeepsOneUnitWithItsListsInStep)
{
    CIDNumber id;
    const std::wstring valid = L"360426199101010071";
    {
        COutPutResult field;
        field.vecRecogUnit.push_back(fixture::Unit(Chars(valid)));
        field.vecRecogUnit.push_back(fixture::Unit(Chars(L"12345")));
        id.CheckIDNumber(field);
        ASSERT_EQ(field.vecRecogUnit.size(), 1u);
        EXPECT_EQ(Text(field.vecRecogUnit[0].recogInfo.vecResult), valid);
    }
    {
        // The first unit fails and is removed; the second holds the number inside extra characters.
        COutPutResult field;
        field.vecRecogUnit.push_back(fixture::Unit(Chars(L"000000000000000000")));
        field.vecRecogUnit.push_back(fixture::Unit(Chars(L"A" + valid + L"B")));
        id.CheckIDNumber(field);
        ASSERT_EQ(field.vecRecogUnit.size(), 1u);
        EXPECT_EQ(Text(field.vecRecogUnit[0].recogInfo.vecResult), valid);
        std::vector<int> expected;
        for (int i = 1; i <= 18; ++i)
            expected.push_back(i);
        EXPECT_EQ(fixture::Origins(field.vecRecogUnit[0]), expected);
    }
    {
        // No unit passes: the last stays with what the repairs changed.
        COutPutResult field;
        field.vecRecogUnit.push_back(fixture::Unit(Chars(L"1234")));
        field.vecRecogUnit.push_back(fixture::Unit(Chars(L"36042619910101007")));
        id.CheckIDNumber(field);
        ASSERT_EQ(field.vecRecogUnit.size(), 1u);
        EXPECT_EQ(Text(field.vecRecogUnit[0].recogInfo.vecResult), L"360426199101010");
        EXPECT_EQ(fixture::Origins(field.vecRecogUnit[0]).size(), 15u);
    }
    COutPutResult empty;
    id.CheckIDNumber(empty);
    EXPECT_TRUE(empty.vecRecogUnit.empty());
}

namespace {

// Reference Hong Kong check: letters weigh 9 and 8 (a blank first letter counts 36), digits 7 to 2, and the check
// character (0-9 or A for 10) makes the sum a multiple of 11.
std::wstring HkNumber(const std::wstring& letters, const std::wstring& digits)
{
    int sum = letters.size() == 1 ? 36 * 9 + (letters[0] - L'A' + 10) * 8
                                  : (letters[0] - L'A' + 10) * 9 + (letters[1] - L'A' + 10) * 8;
    for (int i = 0; i < 6; ++i)
        sum += (digits[static_cast<size_t>(i)] - L'0') * (7 - i);
    int check = (11 - sum % 11) % 11;
    return letters + digits + L"(" + (check == 10 ? std::wstring(L"A") : std::to_wstring(check)) + L")";
}

} // namespace

TEST(HkIdNumber, FindsPublishedAndReferenceNumbers)
{
    EXPECT_EQ(HkNumber(L"A", L"123456"), L"A123456(3)"); // the commonly published example
    hk_id_number_verify hk;
    std::mt19937 rng(852);
    std::uniform_int_distribution<int> letter(0, 25), digit(0, 9);
    for (int trial = 0; trial < 200; ++trial) {
        std::wstring letters(1, static_cast<wchar_t>(L'A' + letter(rng)));
        if (trial % 2)
            letters += static_cast<wchar_t>(L'A' + letter(rng));
        std::wstring digits;
        for (int i = 0; i < 6; ++i)
            digits += static_cast<wchar_t>(L'0' + digit(rng));
        const std::wstring number = HkNumber(letters, digits);
        SCOPED_TRACE(number);
        std::vector<OCR_RESULT> chars = Chars(number);
        ASSERT_EQ(hk.verifyEx(chars), 1);
        EXPECT_EQ(Text(chars), number); // two leading letters are both kept
    }
}

TEST(HkIdNumber, RepairsFromCandidatesAndDropsExtraCharacters)
{
    hk_id_number_verify hk;
    // The letter read wrong first, right as second candidate.
    std::vector<OCR_RESULT> chars = Chars(L"B123456(3)");
    chars[0] = Char(L"BA");
    ASSERT_EQ(hk.verifyEx(chars), 1);
    EXPECT_EQ(Text(chars), L"A123456(3)");

    // Brackets misread and extra characters after the number.
    chars = Chars(L"A123456C3J.,");
    ASSERT_EQ(hk.verifyEx(chars), 1);
    EXPECT_EQ(Text(chars), L"A123456(3)");

    // A digit read as a letter with the digit among its candidates.
    chars = Chars(L"A12B456(3)");
    chars[3] = Char(L"B3");
    ASSERT_EQ(hk.verifyEx(chars), 1);
    EXPECT_EQ(Text(chars), L"A123456(3)");

    // A check character that fits no letter: unchanged.
    chars = Chars(L"A123456(4)");
    EXPECT_EQ(hk.verifyEx(chars), 0);
    EXPECT_EQ(Text(chars), L"A123456(4)");
    chars = Chars(L"123456(3)");
    EXPECT_EQ(hk.verifyEx(chars), 0);

    // Through the field, with the unit's parallel lists following.
    COutPutResult field;
    field.vecRecogUnit.push_back(fixture::Unit(Chars(L"A123456(3)xy")));
    EXPECT_EQ(hk.process(field), 1);
    EXPECT_EQ(Text(field.vecRecogUnit[0].recogInfo.vecResult), L"A123456(3)");
    EXPECT_EQ(fixture::Origins(field.vecRecogUnit[0]), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    COutPutResult none;
    EXPECT_EQ(hk.process(none), 0);
}

TEST(HkIdNumber, SimpleWindowForm)
{
    hk_id_number_verify hk;
    // Letters count 1-26 here without the blank-letter term: A=1 -> 8; digits 1..6 -> 77; 85 % 11 = 8 -> "3".
    std::vector<OCR_RESULT> chars = Chars(L"xA123456[3]");
    ASSERT_EQ(hk.verify(chars), 1);
    EXPECT_EQ(Text(chars), L"A123456(3)");
    chars = Chars(L"A123456(4)");
    EXPECT_EQ(hk.verify(chars), 0);
    std::vector<OCR_RESULT> out;
    EXPECT_EQ(hk.verifyLocal(Chars(L"A123456(3)"), 0, 8, out), 0);
    EXPECT_EQ(hk.verifyLocal(Chars(L"A123456(3)"), 0, 10, out), 0);
}
