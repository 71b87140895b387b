#include "Numbers.h"

#include <cstring>

namespace cardshots {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}

// The value a VIN character stands for in the check sum; -1 for a character a VIN never holds.
int VinValue(char c)
{
    if (IsDigit(c))
        return c - '0';
    static const char* letters = "ABCDEFGHJKLMNPRSTUVWXYZ";
    static const int values[] = {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 7, 9, 2, 3, 4, 5, 6, 7, 8, 9};
    const char* at = c != 0 ? std::strchr(letters, c) : nullptr;
    return at != nullptr ? values[at - letters] : -1;
}

} // namespace

char VinCheckChar(const std::string& vin)
{
    if (vin.size() != 17)
        return 0;
    static const int weights[17] = {8, 7, 6, 5, 4, 3, 2, 10, 0, 9, 8, 7, 6, 5, 4, 3, 2};
    int sum = 0;
    for (size_t i = 0; i < 17; ++i) {
        if (i == 8)
            continue;
        const int v = VinValue(vin[i]);
        if (v < 0)
            return 0;
        sum += v * weights[i];
    }
    const int r = sum % 11;
    return r == 10 ? 'X' : static_cast<char>('0' + r);
}

char VinYearChar(int year)
{
    if (year >= 2001 && year <= 2009)
        return static_cast<char>('0' + year - 2000);
    static const char* letters = "ABCDEFGHJKLMNPRSTVWXY";
    if (year >= 2010 && year <= 2030)
        return letters[year - 2010];
    return 0;
}

// Letters count 10 (A) to 35 (Z), a missing second letter 36; the weights run 9 down to 2 over the eight places
// and the check makes the sum with it (weight 1, A = 10) a multiple of 11.
char HongKongCheckChar(const std::string& s)
{
    std::string eight;
    if (s.size() == 7 && IsUpper(s[0]))
        eight = " " + s;
    else if (s.size() == 8 && IsUpper(s[0]) && IsUpper(s[1]))
        eight = s;
    else
        return 0;
    int sum = 0;
    for (size_t i = 0; i < 8; ++i) {
        const char c = eight[i];
        int v = 0;
        if (c == ' ')
            v = 36;
        else if (i < 2 && IsUpper(c))
            v = c - 'A' + 10;
        else if (i >= 2 && IsDigit(c))
            v = c - '0';
        else
            return 0;
        sum += v * static_cast<int>(9 - i);
    }
    const int check = (11 - sum % 11) % 11;
    return check == 10 ? 'A' : static_cast<char>('0' + check);
}

// The letter stands for a two-digit number (A = 10 ... H = 17, then the letters issued later); its tens count once,
// its units nine times, the eight digits 8 down to 1, and the check makes the sum a multiple of ten.
char TaiwanCheckChar(const std::string& s)
{
    static const int codes[26] = {10, 11, 12, 13, 14, 15, 16, 17, 34, 18, 19, 20, 21,
                                  22, 35, 23, 24, 25, 26, 27, 28, 29, 32, 30, 31, 33};
    if (s.size() != 9 || !IsUpper(s[0]))
        return 0;
    const int code = codes[s[0] - 'A'];
    int sum = code / 10 + (code % 10) * 9;
    for (size_t i = 1; i < 9; ++i) {
        if (!IsDigit(s[i]))
            return 0;
        sum += (s[i] - '0') * static_cast<int>(9 - i);
    }
    return static_cast<char>('0' + (10 - sum % 10) % 10);
}

// Digits weighted 13 down to 2; the check is (11 - sum mod 11) mod 10.
char ThaiCheckChar(const std::string& s)
{
    if (s.size() != 12)
        return 0;
    int sum = 0;
    for (size_t i = 0; i < 12; ++i) {
        if (!IsDigit(s[i]))
            return 0;
        sum += (s[i] - '0') * static_cast<int>(13 - i);
    }
    return static_cast<char>('0' + (11 - sum % 11) % 10);
}

} // namespace cardshots
