/*
 * Computes check digits from the leading characters of a number and validates a whole number by
 * comparing its last character with that result. Each validator tests the length and the last
 * digit itself, then hands the rest to the check-digit function, whose empty result means a
 * malformed number and fails the validation.
 */
#include "postprocess/RegionalNumbers.h"

namespace {

bool IsAsciiDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

bool AllDigits(std::wstring_view s)
{
    for (wchar_t c : s)
        if (!IsAsciiDigit(c))
            return false;
    return true;
}

// Two-digit code of a Taiwan place letter; -1 for any other character. The codes follow the letters' order except
// for the letters given out last: I, O, W, X, Y and Z.
int TaiwanLetterCode(wchar_t c)
{
    static const int kCodes[26] = {10, 11, 12, 13, 14, 15, 16, 17, 34, 18, 19, 20, 21,
                                   22, 35, 23, 24, 25, 26, 27, 28, 29, 32, 30, 31, 33};
    return c >= L'A' && c <= L'Z' ? kCodes[c - L'A'] : -1;
}

} // namespace

std::optional<wchar_t> TaiwanIdCheckDigit(std::wstring_view firstNine)
{
    if (firstNine.size() != 9 || (firstNine[1] != L'1' && firstNine[1] != L'2') || !AllDigits(firstNine.substr(1)))
        return std::nullopt;
    const int code = TaiwanLetterCode(firstNine[0]);
    if (code < 0)
        return std::nullopt;
    // For A12345678 the code 10 gives 1 + 9 * 0 = 1 and the eight digits add 120. The sum 121
    // leaves 1, so the check digit is 9; the outer remainder below turns a 10 into 0.
    int sum = code / 10 + 9 * (code % 10);
    for (int i = 1; i < 9; ++i)
        sum += (9 - i) * (firstNine[static_cast<size_t>(i)] - L'0');
    return static_cast<wchar_t>(L'0' + (10 - sum % 10) % 10);
}

bool IsValidTaiwanIdNumber(std::wstring_view number)
{
    if (number.size() != 10 || !IsAsciiDigit(number[9]))
        return false;
    const std::optional<wchar_t> check = TaiwanIdCheckDigit(number.substr(0, 9));
    return check && *check == number[9];
}

std::optional<wchar_t> ThaiIdCheckDigit(std::wstring_view firstTwelve)
{
    if (firstTwelve.size() != 12 || !AllDigits(firstTwelve) || firstTwelve[0] == L'0' || firstTwelve[0] == L'9')
        return std::nullopt;
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (13 - i) * (firstTwelve[static_cast<size_t>(i)] - L'0');
    // Remainders 0 and 1 give 11 and 10, which the outer remainder folds to 1 and 0. For
    // 123456789012 the sum is 352, a multiple of 11, so the check digit is 1.
    return static_cast<wchar_t>(L'0' + (11 - sum % 11) % 10);
}

bool IsValidThaiIdNumber(std::wstring_view number)
{
    if (number.size() != 13 || !IsAsciiDigit(number[12]))
        return false;
    const std::optional<wchar_t> check = ThaiIdCheckDigit(number.substr(0, 12));
    return check && *check == number[12];
}
