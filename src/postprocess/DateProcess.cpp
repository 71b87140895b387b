/*
 * Reads a date out of recognised text and writes it in another layout. ProcessDateInfo has
 * GetYMDInfo split the text into year, month and day, then puts the parts in place of the letter
 * runs of the output format. GetYMDInfo cuts pure digit layouts at fixed positions and scans other
 * texts from left to right, then has the three Format methods normalise each part in its buffer.
 * The parts travel in caller-owned buffers of kPartSize characters.
 */
#include "postprocess/DateProcess.h"

#include "base/CommanfuncIDCard.h"
#include "align/TextMatch.h"

#include <algorithm>
#include <ctime>
#include <cwchar>
#include <string>
#include <vector>

// The order matters: index plus 1 is the month number.
const CStdStr<wchar_t> CDateProcess::Month[12] = {L"JAN", L"FEB", L"MAR", L"APR", L"MAY", L"JUN",
                                                  L"JUL", L"AUG", L"SEP", L"OCT", L"NOV", L"DEC"};

namespace {

const int kMaxPart = CDateProcess::kPartSize - 1;

bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

bool IsAlnum(wchar_t c)
{
    return IsDigit(c) || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

// Writes s, cut to the part size, into a part buffer.
void Store(wchar_t* part, const std::wstring& s)
{
    size_t n = std::min(s.size(), static_cast<size_t>(kMaxPart));
    std::copy(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n), part);
    part[n] = 0;
}

// Stops at the terminator or after five characters, so it does not read past the buffer.
std::wstring Load(const wchar_t* part)
{
    std::wstring s;
    for (int i = 0; i < kMaxPart && part[i] != 0; ++i)
        s += part[i];
    return s;
}

int Count(const std::wstring& s, wchar_t c)
{
    return static_cast<int>(std::count(s.begin(), s.end(), c));
}

// Digits of a year read from text at pos: skips to the first digit and collects up to `want` digits (a year of
// three letters may take four). With exactly three letters and a fourth digit, a year that does not begin with 1
// or 2 keeps `keepShort` digits; pos ends after the digits kept.
std::wstring ReadYear(const std::wstring& text, size_t& pos, int letters, int keepShort)
{
    while (pos < text.size() && !IsDigit(text[pos]))
        ++pos;
    int want = letters == 3 ? 4 : std::min(letters, kMaxPart);
    size_t start = pos;
    std::wstring year;
    while (pos < text.size() && IsDigit(text[pos]) && static_cast<int>(year.size()) < want)
        year += text[pos++];
    // With the year first and keepShort 2, the format YYYMMDD reads 850312 as 8503, cuts it to 85
    // and steps back, leaving 03 for the month and 12 for the day.
    if (letters == 3 && year.size() == 4 && year[0] != L'1' && year[0] != L'2') {
        year.resize(static_cast<size_t>(keepShort));
        pos = start + static_cast<size_t>(keepShort);
    }
    return year;
}

} // namespace

int CDateProcess::CurrentYear()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // If the local time cannot be had, 2000 stands in, and PastCentury then gives 20 only for the
    // year 00.
    if (localtime_r(&now, &local) == nullptr)
        return 2000;
    return local.tm_year + 1900;
}

const wchar_t* CDateProcess::PastCentury(int twoDigits)
{
    // With 2030 as the current year, 30 gives 20 and 31 gives 19.
    return 2000 + twoDigits <= CurrentYear() ? L"20" : L"19";
}

int CDateProcess::ProcessDateInfo(const CStdStr<wchar_t>& inFormat, const CStdStr<wchar_t>& text,
                                  const CStdStr<wchar_t>& outFormat, CStdStr<wchar_t>& out, RECOGTYPE type)
{
    if (text.IsEmpty())
        return 0;
    // This text means long-term validity and has no date to split, so it passes through as it is.
    if (text == L"长期") {
        out = text;
        return 1;
    }
    wchar_t year[kPartSize] = {}, month[kPartSize] = {}, day[kPartSize] = {};
    out.Empty();
    if (GetYMDInfo(inFormat.c_str(), text.c_str(), outFormat.c_str(), year, month, day, type) != 0)
        return 0;

    // Each step copies the separator before a letter run, adds the part and drops the run, so the
    // output format must have Y, M and D in that order: YYYY.MM.DD with 1985, 03 and 12 gives
    // 1985.03.12.
    std::wstring f = outFormat;
    size_t y1 = f.find(L'Y'), y2 = f.rfind(L'Y');
    if (y1 == std::wstring::npos)
        return 0;
    out += f.substr(0, y1) + year;
    f = f.substr(y2 + 1);

    size_t m1 = f.find(L'M'), m2 = f.rfind(L'M');
    if (m2 == std::wstring::npos || m2 == 0)
        return 0;
    out += f.substr(0, m1) + month;
    f = f.substr(m2 + 1);

    size_t d1 = f.find(L'D'), d2 = f.rfind(L'D');
    if (d1 == std::wstring::npos)
        return 0;
    out += f.substr(0, d1) + day;
    out += f.substr(d2 + 1);
    return 1;
}

int CDateProcess::GetYMDInfo(const wchar_t* inFormat, const wchar_t* text, const wchar_t* outFormat, wchar_t* year,
                             wchar_t* month, wchar_t* day, RECOGTYPE type)
{
    if (year == nullptr || month == nullptr || day == nullptr)
        return 1;
    // Emptied first, so an early return leaves three empty parts.
    year[0] = month[0] = day[0] = 0;
    const std::wstring t = text ? text : L"";
    std::wstring fmt = inFormat ? inFormat : L"";
    const std::wstring outFmt = outFormat ? outFormat : L"";

    // Digit string: digits, "<" as X, characters beyond the Cyrillic block as 0.
    std::wstring g;
    // A Chinese separator counted as 0 pads a one-digit part: 1990年1月2 becomes 19900102 and fits
    // the eight-digit layout.
    for (wchar_t c : t) {
        if (g.size() >= 20)
            break;
        if (IsDigit(c))
            g += c;
        else if (c == L'<')
            g += L'X';
        else if (c > 0x04BA)
            g += L'0';
    }
    // The given format is replaced here. A century at the fifth digit means the year comes last:
    // 01021990 is read as DDMMYYYY.
    if (type == RECOG_DATE_BY_DIGITS) {
        std::wstring century = g.size() >= 6 ? g.substr(4, 2) : std::wstring();
        fmt = (century == L"19" || century == L"20") ? L"DDMMYYYY" : L"YYYYMMDD";
    }
    if (g.size() < 4)
        return 1;

    const int ny = Count(fmt, L'Y'), nm = Count(fmt, L'M'), nd = Count(fmt, L'D');
    size_t firstPos = fmt.find_first_of(L"YMD");
    wchar_t first = firstPos == std::wstring::npos ? 0 : fmt[firstPos];

    // The fixed layouts need exactly as many digits as the format has letters; other lengths fall
    // through to the scans.
    if (ny == 4 && nm == 2 && nd == 2 && g.size() == 8) {
        if (first == L'Y') {
            Store(year, g.substr(0, 4));
            Store(month, g.substr(4, 2));
            Store(day, g.substr(6, 2));
        } else {
            Store(year, g.substr(4, 4));
            Store(first == L'D' ? day : month, g.substr(0, 2));
            Store(first == L'D' ? month : day, g.substr(2, 2));
        }
    } else if (ny == 2 && nm == 2 && nd == 2 && g.size() == 6) {
        Store(month, g.substr(2, 2));
        if (first == L'Y') {
            Store(year, g.substr(0, 2));
            Store(day, g.substr(4, 2));
        } else {
            Store(day, g.substr(0, 2));
            Store(year, g.substr(4, 2));
        }
    } else if (first == L'Y') {
        // The scan works on the original text, not the digit string, because separators show where
        // a part ends.
        size_t pos = 0;
        Store(year, ReadYear(t, pos, ny, 2));
        while (pos < t.size() && !IsDigit(t[pos]))
            ++pos;
        std::wstring m;
        if (nm >= 2) {
            while (pos < t.size() && IsDigit(t[pos]) && m.size() < 2)
                m += t[pos++];
        } else if (nm == 1 && pos < t.size()) {
            // Only 0 or 1 can start a two-digit month. With YYYY.M.D, 1990.45 gives month 4 and
            // leaves 5 for the day.
            m += t[pos++];
            if ((m[0] == L'0' || m[0] == L'1') && pos < t.size() && IsDigit(t[pos]))
                m += t[pos++];
        }
        Store(month, m);
        while (pos < t.size() && !IsDigit(t[pos]))
            ++pos;
        std::wstring d;
        if (pos < t.size()) {
            d += t[pos++];
            if (pos < t.size() && IsDigit(t[pos]))
                d += t[pos++];
        }
        Store(day, d);
    } else if (first == L'D') {
        size_t pos = 0;
        while (pos < t.size() && !IsDigit(t[pos]))
            ++pos;
        std::wstring d;
        while (pos < t.size() && IsDigit(t[pos]) && d.size() < 2)
            d += t[pos++];
        Store(day, d);
        // Stops at letters as well as digits, since the month may be a name, as in 12 MAR 1985.
        while (pos < t.size() && !IsAlnum(t[pos]))
            ++pos;
        std::wstring m;
        size_t want = static_cast<size_t>(std::min(3, nm));
        while (pos < t.size() && IsAlnum(t[pos]) && m.size() < want)
            m += t[pos++];
        Store(month, m);
        Store(year, ReadYear(t, pos, ny, 3));
    }
    // Month first outside the fixed digit layouts: nothing is read.

    int r = FormatYear(Count(outFmt, L'Y'), year, type);
    // The month is normalised even when the year failed, but the day only after a good month. The
    // year's error is reported first.
    int rm = FormatMonth(Count(outFmt, L'M'), month);
    int rd = rm == 0 ? FormatDay(Count(outFmt, L'D'), day) : 0;
    if (r != 0)
        return r;
    if (rm != 0)
        return rm;
    return rd;
}

int CDateProcess::FormatYear(int letters, wchar_t* year, RECOGTYPE type)
{
    std::wstring y = Load(year);
    if (y.size() < 2)
        return 1;
    const bool past = type == RECOG_DATE_ISSUE || type == RECOG_DATE_BIRTH;
    const bool expiry = type == RECOG_DATE_EXPIRY;
    // For date types other than issue, birth and expiry, a two-digit year stays as it is.
    if (letters == 4 && y.size() == 2) {
        if (past)
            y = PastCentury(CCommanfuncIDCard::Wtoi(y.c_str())) + y;
        else if (expiry)
            y = L"20" + y;
    } else if (letters == 4 && (y.size() == 3 || y.size() == 4)) {
        // Only the last two digits are relied on where the century is unclear: for a past date 985
        // becomes 1985.
        std::wstring last = y.substr(y.size() - 2);
        if (past) {
            if (y.size() == 3) {
                y = PastCentury(CCommanfuncIDCard::Wtoi(last.c_str())) + last;
            } else if (y.compare(0, 2, L"19") != 0 && y.compare(0, 2, L"20") != 0) {
                // One surviving century digit decides: 7985 becomes 1985 and 2805 becomes 2005.
                if (y[0] == L'1' || y[1] == L'9')
                    y = L"19" + last;
                else if (y[0] == L'2' || y[1] == L'0')
                    y = L"20" + last;
            }
        } else if (expiry) {
            // An expiry year loses whatever century was read: 2930 becomes 2030.
            y = L"20" + last;
        }
    } else if (letters == 2 && y.size() > 2) {
        y = y.substr(y.size() - 2);
    }
    Store(year, y);
    return 0;
}

int CDateProcess::FormatMonth(int letters, wchar_t* month)
{
    std::wstring m = Load(month);
    if (m.empty())
        return 1;
    // XX, made from two "<" signs, marks an unknown month and is kept.
    if (m.size() == 2 && m != L"XX") {
        if (!IsDigit(m[0]) || !IsDigit(m[1]))
            return 2;
        // Months 10 to 12 end in 0, 1 or 2, so a higher second digit means the first was misread:
        // 17 becomes 07.
        if (m[1] > L'2')
            m[0] = L'0';
    }
    // A month name becomes a number only for a numeric output; MAR has index 2, gives 3 and is
    // padded to 03 below.
    if (m.size() == 3 && (letters == 1 || letters == 2)) {
        int i = MatchMonth(m.c_str());
        if (i >= 0)
            m = std::to_wstring(i + 1);
    }
    if (letters == 2 && m.size() == 1)
        m = L"0" + m;
    else if (letters == 1 && m.size() == 2 && m[0] == L'0')
        m = m.substr(1);
    Store(month, m);
    return 0;
}

int CDateProcess::FormatDay(int letters, wchar_t* day)
{
    std::wstring d = Load(day);
    if (d.empty())
        return 1;
    // No day starts with a digit above 3, so 72 becomes 02.
    if (letters == 2 && d.size() == 2 && d[0] > L'3')
        d[0] = L'0';
    else if (letters == 2 && d.size() == 1)
        d = L"0" + d;
    else if (letters == 1 && d.size() == 2 && d[0] == L'0')
        d = d.substr(1);
    Store(day, d);
    return 0;
}

int CDateProcess::MatchMonth(const wchar_t* text)
{
    if (text == nullptr)
        return -1;
    std::vector<wchar_t> upper;
    for (const wchar_t* p = text; *p; ++p) {
        wchar_t c = *p;
        // Small Latin-1 letters also lie 0x20 above their capitals; 0xF7 is the division sign and
        // stays.
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - 0x20);
        else if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
            c = static_cast<wchar_t>(c - 0x20);
        upper.push_back(c);
    }
    CTextMatch match;
    // Starting from 0 leaves -1 when no month aligns at all. Only a higher total replaces the
    // best, so if MAR and MAY score alike, MAR stays.
    int best = 0, bestIndex = -1;
    for (int i = 0; i < 12; ++i) {
        std::vector<CMatch> result;
        int total = match.MatchChars(upper, 0, std::vector<wchar_t>(Month[i].begin(), Month[i].end()), result);
        if (total > best) {
            best = total;
            bestIndex = i;
        }
    }
    return bestIndex;
}
