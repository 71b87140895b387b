// Identity numbers of Taiwan, Thailand and Hong Kong: commonly cited numbers, the Thai check against python3-stdnum
// (stdnum.th.pin) on generated numbers, and the Taiwan check against the letter codes spelt out in their own order.
#include "postprocess/RegionalNumbers.h"
#include "CharsFixture.h"
#include "PythonRunner.h"
#include "postprocess/IDNumber.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <random>
#include <string>
#include <vector>

using fixture::Chars;
using fixture::Text;

namespace {

std::wstring Wide(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

// stdnum's check digit of each twelve-digit body.
const char* kThaiCheckScript = R"(import sys
from stdnum.th import pin
for line in open(sys.argv[1]):
    print(pin.calc_check_digit(line.rstrip('\n')))
)";

// stdnum's verdict on each number: 1 valid, 0 not.
const char* kThaiVerdictScript = R"(import sys
from stdnum.th import pin
for line in open(sys.argv[1]):
    print(1 if pin.is_valid(line.rstrip('\n')) else 0)
)";

} // namespace

TEST(TaiwanIdNumber, CitedNumbersAndMalformedText)
{
    struct Case
    {
        const wchar_t* number;
        bool valid;
    };
    const Case cases[] = {
        {L"A123456789", true},  {L"F131104093", true},  {L"A123456788", false},  {L"A223456789", false},
        {L"B123456789", false}, {L"a123456789", false}, {L"A323456789", false},  {L"A023456789", false},
        {L"A823456789", false}, {L"A12345678", false},  {L"A1234567890", false}, {L"AB23456789", false},
        {L"A12345678X", false}, {L"1123456789", false}, {L"A12345６789", false}, {L"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.number, c.number + std::wcslen(c.number)));
        EXPECT_EQ(IsValidTaiwanIdNumber(c.number), c.valid);
    }
    EXPECT_EQ(TaiwanIdCheckDigit(L"A12345678"), std::optional<wchar_t>(L'9'));
    EXPECT_EQ(TaiwanIdCheckDigit(L"F13110409"), std::optional<wchar_t>(L'3'));
    for (const wchar_t* bad : {L"A32345678", L"A1234567", L"A123456789", L"?12345678", L"A1234567O"})
        EXPECT_FALSE(TaiwanIdCheckDigit(bad).has_value());
}

// Every letter with bodies of both sexes: the check digit is the one that makes the eleven-digit form (the letter's
// code, then the nine digits) weigh to a multiple of 10, the letter codes being the letters' places in the order
// they were given out; only that check digit completes a valid number.
TEST(TaiwanIdNumber, EveryLetterAgreesWithTheElevenDigitForm)
{
    const std::wstring byCode = L"ABCDEFGHJKLMNPQRSTUVXYWZIO"; // codes 10, 11, ... 35
    const int weights[11] = {1, 9, 8, 7, 6, 5, 4, 3, 2, 1, 1};
    std::mt19937 rng(886);
    std::uniform_int_distribution<int> digit(0, 9);
    for (size_t k = 0; k < byCode.size(); ++k) {
        for (wchar_t sex : {L'1', L'2'}) {
            std::wstring body(1, byCode[k]);
            body += sex;
            for (int i = 0; i < 7; ++i)
                body += static_cast<wchar_t>(L'0' + digit(rng));
            SCOPED_TRACE(testing::Message() << static_cast<char>(byCode[k]) << " code " << 10 + k);
            const std::string eleven = std::to_string(10 + k) + std::string(body.begin() + 1, body.end());
            int sum = 0;
            for (int i = 0; i < 10; ++i)
                sum += weights[i] * (eleven[static_cast<size_t>(i)] - '0');
            const wchar_t expected = static_cast<wchar_t>(L'0' + (10 - sum % 10) % 10);
            ASSERT_EQ(TaiwanIdCheckDigit(body), std::optional<wchar_t>(expected));
            for (wchar_t check = L'0'; check <= L'9'; ++check)
                EXPECT_EQ(IsValidTaiwanIdNumber(body + check), check == expected);
        }
    }
}

TEST(ThaiIdNumber, CitedNumbersAndMalformedText)
{
    struct Case
    {
        const wchar_t* number;
        bool valid;
    };
    const Case cases[] = {
        {L"3100600445635", true},
        {L"1234545678781", true},
        {L"7100600445635", false},
        {L"1234545678789", false},
        {L"0100600445635", false},
        {L"9100600445635", false},
        {L"310060044563", false},
        {L"31006004456350", false},
        {L"1-2345-45678-78-1", false},
        {L"310060044563A", false},
        {L"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.number, c.number + std::wcslen(c.number)));
        EXPECT_EQ(IsValidThaiIdNumber(c.number), c.valid);
    }
    EXPECT_EQ(ThaiIdCheckDigit(L"310060044563"), std::optional<wchar_t>(L'5'));
    for (const wchar_t* bad : {L"010060044563", L"31006004456", L"3100600445635", L"31006004456X"})
        EXPECT_FALSE(ThaiIdCheckDigit(bad).has_value());
}

// Generated bodies and numbers near valid ones (another check digit, one digit changed, neighbours swapped, a
// category digit of 0 or 9, a digit short or over) against stdnum's check digit and verdict.
TEST(ThaiIdNumber, AgreesWithStdnum)
{
    const std::string python = pytest::StdnumPython();
    if (python.empty())
        GTEST_SKIP() << "python3-stdnum is not installed";
    std::mt19937 rng(66);
    std::uniform_int_distribution<int> digit(0, 9), category(1, 8);
    std::vector<std::string> bodies;
    for (int i = 0; i < 300; ++i) {
        std::string b(1, static_cast<char>('0' + category(rng)));
        for (int k = 1; k < 12; ++k)
            b += static_cast<char>('0' + digit(rng));
        bodies.push_back(b);
    }
    const std::vector<std::string> checks = pytest::RunPython(python, kThaiCheckScript, bodies);
    ASSERT_EQ(checks.size(), bodies.size());
    std::vector<std::string> numbers;
    for (size_t i = 0; i < bodies.size(); ++i) {
        ASSERT_EQ(ThaiIdCheckDigit(Wide(bodies[i])), std::optional<wchar_t>(static_cast<wchar_t>(checks[i][0])))
            << bodies[i];
        const std::string valid = bodies[i] + checks[i];
        numbers.push_back(valid);
        numbers.push_back(bodies[i] + static_cast<char>('0' + (checks[i][0] - '0' + 1 + i % 9) % 10));
        const size_t pos = i % 12;
        std::string changed = valid;
        changed[pos] = static_cast<char>('0' + (changed[pos] - '0' + 1 + i % 9) % 10);
        numbers.push_back(changed);
        std::string swapped = valid;
        std::swap(swapped[pos], swapped[pos + 1]);
        numbers.push_back(swapped);
        numbers.push_back((i % 2 ? "0" : "9") + valid.substr(1));
        numbers.push_back(valid.substr(0, 12));
        numbers.push_back(valid + "0");
    }
    const std::vector<std::string> verdicts = pytest::RunPython(python, kThaiVerdictScript, numbers);
    ASSERT_EQ(verdicts.size(), numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(IsValidThaiIdNumber(Wide(numbers[i])), verdicts[i] == "1") << numbers[i];
}

// The Hong Kong checker of recognition type 28 on commonly cited numbers (one and two letters, check characters 0-9
// and A) and on the same numbers with another check character or a changed digit, which it must not take.
TEST(HkIdNumber, CitedNumbersAndNearMisses)
{
    struct Case
    {
        const wchar_t* read;
        int found;
        const wchar_t* text; // after the check
    };
    const Case cases[] = {
        {L"A123456(3)", 1, L"A123456(3)"},   {L"C668668(9)", 1, L"C668668(9)"}, {L"G123456(A)", 1, L"G123456(A)"},
        {L"AB987654(3)", 1, L"AB987654(3)"}, {L"A123456(4)", 0, L"A123456(4)"}, {L"C668668(8)", 0, L"C668668(8)"},
        {L"G123456(0)", 0, L"G123456(0)"},   {L"G123457(A)", 0, L"G123457(A)"}, {L"AB987654(4)", 0, L"AB987654(4)"},
    };
    hk_id_number_verify hk;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.read, c.read + std::wcslen(c.read)));
        std::vector<OCR_RESULT> chars = Chars(c.read);
        EXPECT_EQ(hk.verifyEx(chars), c.found);
        EXPECT_EQ(Text(chars), c.text);
    }
}
