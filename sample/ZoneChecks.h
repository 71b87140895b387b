// The check digits of a machine-readable zone read as text lines, as the sample host judges a reading by them.
#pragma once

#include <string>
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

// Whether every check digit of a zone read as these lines holds: two lines of 44 (passports, and visas, whose
// zone has no personal number and no composite digit), two lines of 36 (cards and visas), three lines of 30.
// A personal number of fillers may carry a filler as its digit. Lines of other shapes do not pass.
inline bool ZoneChecksHold(const std::vector<std::string>& lines)
{
    if (lines.size() == 2 && lines[0].size() == 44 && lines[1].size() == 44) {
        const std::string& l = lines[1];
        const bool visa = lines[0][0] == 'V';
        if (!DigitHolds(l, 9, l.substr(0, 9)) || !DigitHolds(l, 19, l.substr(13, 6)) ||
            !DigitHolds(l, 27, l.substr(21, 6)))
            return false;
        if (visa)
            return true;
        const bool noPersonal = l.substr(28, 15) == std::string(15, '<');
        if (!(noPersonal && l[42] == '<') && !DigitHolds(l, 42, l.substr(28, 14)))
            return false;
        return DigitHolds(l, 43, l.substr(0, 10) + l.substr(13, 7) + l.substr(21, 22));
    }
    if (lines.size() == 2 && lines[0].size() == 36 && lines[1].size() == 36) {
        const std::string& l = lines[1];
        if (!DigitHolds(l, 9, l.substr(0, 9)) || !DigitHolds(l, 19, l.substr(13, 6)) ||
            !DigitHolds(l, 27, l.substr(21, 6)))
            return false;
        return lines[0][0] == 'V' || DigitHolds(l, 35, l.substr(0, 10) + l.substr(13, 7) + l.substr(21, 14));
    }
    if (lines.size() == 3 && lines[0].size() == 30 && lines[1].size() == 30 && lines[2].size() == 30) {
        const std::string &a = lines[0], &b = lines[1];
        // A document number longer than nine characters goes on in the optional data, with the digit after it.
        bool number = DigitHolds(a, 14, a.substr(5, 9));
        if (!number && a[14] == '<') {
            const size_t end = a.find('<', 15);
            number =
                end != std::string::npos && end > 16 && DigitHolds(a, end - 1, a.substr(5, 9) + a.substr(15, end - 16));
        }
        return number && DigitHolds(b, 6, b.substr(0, 6)) && DigitHolds(b, 14, b.substr(8, 6)) &&
               DigitHolds(b, 29, a.substr(5, 25) + b.substr(0, 7) + b.substr(8, 7) + b.substr(18, 11));
    }
    return false;
}

} // namespace sample
