// A machine-readable zone read as text lines, as the sample host reads it for a person: its fields (names apart,
// dates in full beside the zone's digits) and the result of each check digit, by which the host judges a reading.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sample {

// The check digit of a zone field: weights 7, 3, 1 over digits, letters (A = 10 .. Z = 35) and fillers (0).
inline int CheckDigit(const std::string& field)
{
    static const int weights[] = {7, 3, 1};
    int sum = 0;
    for (size_t i = 0; i < field.size(); ++i) {
        const char c = field[i];
        const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'Z' ? c - 'A' + 10 : 0;
        sum += v * weights[i % 3];
    }
    return sum % 10;
}

// Whether the digit printed at position at of line is the check digit of the given pieces of the zone.
inline bool DigitHolds(const std::string& line, size_t at, const std::string& field)
{
    return at < line.size() && line[at] >= '0' && line[at] <= '9' && line[at] - '0' == CheckDigit(field);
}

struct Date
{
    int year = 0, month = 0, day = 0;
};

// A field of the zone as a person reads it ("surname", "date of birth", ...); line is the zone line (0-based) that
// holds it.
struct ZoneField
{
    std::string name, value;
    size_t line = 0;
};

// One check digit of the zone: the field it protects ("document number", "composite", ...), whether it holds,
// and the zone line that holds the digit.
struct ZoneCheck
{
    std::string field;
    bool holds = false;
    size_t line = 0;
};

struct ZoneReading
{
    std::string format; // "TD1", "TD2", "TD3", "MRV-A" (visa of two lines of 44), "MRV-B" (of two lines of 36)
    std::vector<ZoneField> fields;
    std::vector<ZoneCheck> checks;

    bool Holds() const
    {
        for (const ZoneCheck& c : checks)
            if (!c.holds)
                return false;
        return true;
    }
};

// The text of a run of zone characters: fillers at either end dropped, each run of fillers inside read as one space.
inline std::string ZoneText(const std::string& run)
{
    std::string out;
    bool gap = false;
    for (char c : run) {
        if (c == '<') {
            gap = !out.empty();
            continue;
        }
        if (gap)
            out += ' ';
        gap = false;
        out += c;
    }
    return out;
}

// Surname and given names of a name field: the primary identifier ends at the first double filler.
inline std::pair<std::string, std::string> ZoneNames(const std::string& field)
{
    const size_t split = field.find("<<");
    if (split == std::string::npos)
        return {ZoneText(field), ""};
    return {ZoneText(field.substr(0, split)), ZoneText(field.substr(split + 2))};
}

inline bool LeapYear(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// A zone date (YYMMDD) in full: a birth date takes the latest century that does not put it after today; an expiry
// date the century that puts it no more than 50 years before today and less than 50 after. Nothing for six
// characters that are not a calendar date.
inline std::optional<Date> ZoneDate(const std::string& yymmdd, bool birth, const Date& today)
{
    if (yymmdd.size() != 6)
        return std::nullopt;
    for (char c : yymmdd)
        if (c < '0' || c > '9')
            return std::nullopt;
    const int yy = std::stoi(yymmdd.substr(0, 2)), month = std::stoi(yymmdd.substr(2, 2)),
              day = std::stoi(yymmdd.substr(4, 2));
    int year = today.year - today.year % 100 + yy;
    if (birth) {
        const bool future = year > today.year ||
                            (year == today.year && (month > today.month || (month == today.month && day > today.day)));
        if (future)
            year -= 100;
    } else if (year >= today.year + 50) {
        year -= 100;
    } else if (year < today.year - 50) {
        year += 100;
    }
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || day > days[month - 1] + (month == 2 && LeapYear(year) ? 1 : 0))
        return std::nullopt;
    return Date{year, month, day};
}

// The date as YYYY-MM-DD beside the zone's digits, or the digits alone when they are not a date.
inline std::string DateText(const std::string& yymmdd, bool birth, const Date& today)
{
    const std::optional<Date> d = ZoneDate(yymmdd, birth, today);
    if (!d)
        return yymmdd + " (not a date)";
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d->year, d->month, d->day);
    return std::string(text) + " (" + yymmdd + ")";
}

inline std::string SexText(char c)
{
    return c == 'M' || c == 'F' ? std::string(1, c) : c == '<' || c == 'X' ? "unspecified" : std::string(1, c);
}

// The zone read from its lines: two lines of 44 (passports; visas, whose zone has no personal number and no
// composite digit), two lines of 36 (cards; visas without a composite digit), three lines of 30 (cards, whose
// composite digit covers the data of the first two lines). A personal number of fillers may carry a filler as its
// digit. Nothing for lines of other shapes.
inline std::optional<ZoneReading> ReadZone(const std::vector<std::string>& lines, const Date& today)
{
    ZoneReading z;
    const auto field = [&z](const char* name, const std::string& value, size_t line) {
        z.fields.push_back({name, value, line});
    };
    const auto check = [&z](const char* name, bool holds, size_t line) { z.checks.push_back({name, holds, line}); };
    const auto names = [&](const std::string& nameField, size_t line) {
        const auto [surname, given] = ZoneNames(nameField);
        field("surname", surname, line);
        field("given names", given, line);
    };
    const bool twoLines = lines.size() == 2 && lines[0].size() == lines[1].size();
    if (twoLines && (lines[0].size() == 44 || lines[0].size() == 36)) {
        const std::string &a = lines[0], &l = lines[1];
        const bool visa = a[0] == 'V', long44 = a.size() == 44;
        z.format = long44 ? (visa ? "MRV-A" : "TD3") : (visa ? "MRV-B" : "TD2");
        field("document code", ZoneText(a.substr(0, 2)), 0);
        field("issuing state", ZoneText(a.substr(2, 3)), 0);
        names(a.substr(5), 0);
        field("document number", ZoneText(l.substr(0, 9)), 1);
        field("nationality", ZoneText(l.substr(10, 3)), 1);
        field("date of birth", DateText(l.substr(13, 6), true, today), 1);
        field("sex", SexText(l[20]), 1);
        field("date of expiry", DateText(l.substr(21, 6), false, today), 1);
        check("document number", DigitHolds(l, 9, l.substr(0, 9)), 1);
        check("date of birth", DigitHolds(l, 19, l.substr(13, 6)), 1);
        check("date of expiry", DigitHolds(l, 27, l.substr(21, 6)), 1);
        if (visa) {
            field("optional data", ZoneText(l.substr(28)), 1);
        } else if (long44) {
            field("personal number", ZoneText(l.substr(28, 14)), 1);
            const bool noPersonal = l.substr(28, 15) == std::string(15, '<');
            check("personal number", noPersonal || DigitHolds(l, 42, l.substr(28, 14)), 1);
            check("composite", DigitHolds(l, 43, l.substr(0, 10) + l.substr(13, 7) + l.substr(21, 22)), 1);
        } else {
            field("optional data", ZoneText(l.substr(28, 7)), 1);
            check("composite", DigitHolds(l, 35, l.substr(0, 10) + l.substr(13, 7) + l.substr(21, 14)), 1);
        }
        return z;
    }
    if (lines.size() == 3 && lines[0].size() == 30 && lines[1].size() == 30 && lines[2].size() == 30) {
        const std::string &a = lines[0], &b = lines[1];
        z.format = "TD1";
        field("document code", ZoneText(a.substr(0, 2)), 0);
        field("issuing state", ZoneText(a.substr(2, 3)), 0);
        // A document number longer than nine characters goes on in the optional data, with its digit after it.
        std::string number = a.substr(5, 9), optional = a.substr(15);
        bool numberHolds = DigitHolds(a, 14, number);
        if (!numberHolds && a[14] == '<') {
            const size_t end = a.find('<', 15);
            if (end != std::string::npos && end > 16 && DigitHolds(a, end - 1, number + a.substr(15, end - 16))) {
                numberHolds = true;
                number += a.substr(15, end - 16);
                optional = a.substr(end);
            }
        }
        field("document number", ZoneText(number), 0);
        field("optional data", ZoneText(optional), 0);
        field("date of birth", DateText(b.substr(0, 6), true, today), 1);
        field("sex", SexText(b[7]), 1);
        field("date of expiry", DateText(b.substr(8, 6), false, today), 1);
        field("nationality", ZoneText(b.substr(15, 3)), 1);
        field("optional data 2", ZoneText(b.substr(18, 11)), 1);
        names(lines[2], 2);
        check("document number", numberHolds, 0);
        check("date of birth", DigitHolds(b, 6, b.substr(0, 6)), 1);
        check("date of expiry", DigitHolds(b, 14, b.substr(8, 6)), 1);
        check("composite", DigitHolds(b, 29, a.substr(5, 25) + b.substr(0, 7) + b.substr(8, 7) + b.substr(18, 11)), 1);
        return z;
    }
    return std::nullopt;
}

// Whether every check digit of a zone read as these lines holds; lines of other shapes do not pass.
inline bool ZoneChecksHold(const std::vector<std::string>& lines)
{
    const std::optional<ZoneReading> z = ReadZone(lines, Date{2000, 1, 1});
    return z && z->Holds();
}

} // namespace sample
