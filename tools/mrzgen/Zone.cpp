/*
 * Makes the text of random machine-readable zones and tests the check digits of zone text from
 * elsewhere. The kind fixes the zone's size and layout: RandomHolder draws a person's fields as
 * loose strings, and ZoneLines pads, cuts and joins them into rows of fixed width. ChecksHold goes
 * the opposite way, telling the layout from the row count, the row length and the first letter.
 * Writer and checker share CheckDigit and the same character offsets, so a layout change has to be
 * made in both. Nothing is kept between calls except the state of the caller's random generator.
 */
#include "Zone.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace mrzgen {

namespace {

// Issuing states and nationalities: ICAO codes of real states (Germany's one-letter D and its former BDR among
// them), the specimen state UTO and the codes of organisations.
constexpr const char* kCodes[] = {"D",   "BDR", "GBR", "FRA", "ESP", "ITA", "NLD", "BEL", "AUT", "CHE", "POL",
                                  "CZE", "FIN", "SWE", "NOR", "DNK", "IRL", "PRT", "GRC", "TUR", "USA", "CAN",
                                  "MEX", "BRA", "ARG", "EGY", "ZAF", "NGA", "IND", "CHN", "JPN", "KOR", "TWN",
                                  "AUS", "NZL", "LTU", "UKR", "ROU", "UTO", "GBD", "UNO", "XXA"};
// A '<' inside an entry separates the parts of one surname. Entries hold only A-Z and '<', since
// ChecksHold rejects a zone with other letters. Lengths run from the single letter O to 22
// characters, which makes the name field both pad and cut.
constexpr const char* kSurnames[] = {"MUSTERMANN",
                                     "ERIKSSON",
                                     "SMITH",
                                     "GARCIA",
                                     "MARTINEZ<LOPEZ",
                                     "NOWAK",
                                     "KOWALSKA",
                                     "VIRTANEN",
                                     "DUBOIS",
                                     "ROSSI",
                                     "DE<JONG",
                                     "MULLER",
                                     "SCHMIDT",
                                     "NOVAK",
                                     "OBRIEN",
                                     "OCONNOR",
                                     "YILMAZ",
                                     "MOHAMED",
                                     "NGUYEN",
                                     "WANG",
                                     "KIM",
                                     "TANAKA",
                                     "SILVA<SANTOS",
                                     "PETROV",
                                     "IVANOVA",
                                     "ANDERSEN",
                                     "VAN<DER<BERG",
                                     "HERNANDEZ",
                                     "BASANAVICIENE",
                                     "PAPADOPOULOS",
                                     "OKONKWO",
                                     "STEVENSON",
                                     "ABDULRAHMAN<AL<HASHIMI",
                                     "LI",
                                     "O"};
constexpr const char* kGiven[] = {"ANNA",          "MARIA",      "ERIKA",
                                  "JOHN",          "PETER",      "OLIVIA",
                                  "MEI<HUA",       "JAN",        "LUCA",
                                  "SOFIA",         "AHMED",      "FATIMA",
                                  "HIROSHI",       "JUAN",       "CARMEN",
                                  "ELENA",         "MARIE",      "KLAUS",
                                  "BIRUTE",        "TOMAS",      "ALEXANDRA",
                                  "NOOR",          "YUKI",       "LEA",
                                  "JEAN<PIERRE",   "ANNA<MARIA", "ALAA<ELDIN<ISMAIL",
                                  "WILLIAM<HENRY", "Q"};

// The distribution includes both of its bounds, hence n - 1. The list must not be empty, as 0 - 1
// would wrap round to a huge index.
std::string Pick(const char* const* list, size_t n, std::mt19937& rng)
{
    return list[std::uniform_int_distribution<size_t>(0, n - 1)(rng)];
}

// Takes the length from the array's type, so a table can grow without a count to update.
template <size_t N> std::string Pick(const char* const (&list)[N], std::mt19937& rng)
{
    return Pick(list, N, rng);
}

// Draws n characters independently, so repeats are possible. The alphabet must not be empty.
std::string Characters(std::mt19937& rng, int n, const char* alphabet)
{
    const std::string a = alphabet;
    std::uniform_int_distribution<size_t> pick(0, a.size() - 1);
    std::string s;
    for (int i = 0; i < n; ++i)
        s += a[pick(rng)];
    return s;
}

// A three-character code field: D is written D<<.
std::string Code3(const std::string& code)
{
    std::string c = code;
    c.resize(3, '<');
    return c;
}

// Resizing works both ways: AB at length 4 becomes AB<<, and ABCDE becomes ABCD.
std::string Fit(std::string text, size_t length)
{
    text.resize(length, '<');
    return text;
}

std::string Date(std::mt19937& rng, int firstYear, int lastYear)
{
    const int year = std::uniform_int_distribution<int>(firstYear, lastYear)(rng);
    const int month = std::uniform_int_distribution<int>(1, 12)(rng);
    // Stopping at 28 keeps the day valid in every month, February included.
    const int day = std::uniform_int_distribution<int>(1, 28)(rng);
    char text[8];
    // Only the last two digits of the year are kept: 9 March 2005 becomes 050309. Six digits and
    // the terminator fit the buffer.
    std::snprintf(text, sizeof text, "%02d%02d%02d", year % 100, month, day);
    return text;
}

// The name field: surname, two fillers, the given names; cut to the field's length as the issuer cuts a long name.
std::string Names(const Holder& h, size_t length)
{
    // In a 30-character field, ABDULRAHMAN<AL<HASHIMI and the two fillers take 24, so ALEXANDRA is
    // cut to ALEXAN.
    return Fit(h.surname + "<<" + h.given, length);
}

// The check digit of an optional field: a filler when the field is empty (issuers write both '<' and '0').
char OptionalCheck(const std::string& field)
{
    return field.find_first_not_of('<') == std::string::npos ? '<' : CheckDigit(field);
}

bool Holds(const std::string& field, char digit)
{
    // Compares characters, so a '<' in the digit's place fails even where the computed digit is 0.
    return CheckDigit(field) == digit;
}

} // namespace

const char* Name(ZoneKind kind)
{
    switch (kind) {
    case ZoneKind::TD1:
        return "td1";
    case ZoneKind::TD2:
        return "td2";
    case ZoneKind::TD3:
        return "td3";
    case ZoneKind::VisaA:
        return "visa-a";
    case ZoneKind::VisaB:
        return "visa-b";
    }
    // Reached only by a value outside the enumeration.
    return "td3";
}

bool KindFromName(const std::string& name, ZoneKind& kind)
{
    // Searches through Name, so the spellings live in one place. A new kind must be added to this
    // list as well, or its name is not recognised. On failure the caller's kind is left unchanged.
    for (ZoneKind k : {ZoneKind::TD1, ZoneKind::TD2, ZoneKind::TD3, ZoneKind::VisaA, ZoneKind::VisaB})
        if (name == Name(k)) {
            kind = k;
            return true;
        }
    return false;
}

int Columns(ZoneKind kind)
{
    return kind == ZoneKind::TD1 ? 30 : kind == ZoneKind::TD2 || kind == ZoneKind::VisaB ? 36 : 44;
}

int Rows(ZoneKind kind)
{
    return kind == ZoneKind::TD1 ? 3 : 2;
}

char CheckDigit(const std::string& field)
{
    static constexpr int kWeights[3] = {7, 3, 1};
    int sum = 0;
    for (size_t i = 0; i < field.size(); ++i) {
        const char c = field[i];
        // Digits count as themselves, A to Z as 10 to 35, and the filler as 0, so trailing fillers
        // never change the result.
        const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'Z' ? c - 'A' + 10 : 0;
        // The weights 7, 3, 1 repeat from the start of the field. AB2 gives 10*7 + 11*3 + 2*1 =
        // 105, so its digit is 5.
        sum += v * kWeights[i % 3];
    }
    return static_cast<char>('0' + sum % 10);
}

// All draws come from one generator in sequence, so adding, dropping or moving a draw changes what
// the same seed yields afterwards.
Holder RandomHolder(ZoneKind kind, std::mt19937& rng)
{
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    Holder h;
    h.surname = Pick(kSurnames, rng);
    h.given = Pick(kGiven, rng);
    if (chance(rng) < 0.25)
        h.given += "<" + Pick(kGiven, rng);
    h.issuer = Pick(kCodes, rng);
    h.nationality = chance(rng) < 0.8 ? h.issuer : Pick(kCodes, rng);
    // Only the nationality is rewritten; BDR can still appear as the issuer.
    if (h.nationality == "BDR")
        h.nationality = "D";
    // Numbers of 9 characters, some of letters and digits, some shorter and filled.
    const double form = chance(rng);
    // The second form has one or two letters before seven digits, so it is 8 or 9 characters long,
    // and its letters leave out O and Q.
    if (form < 0.4)
        h.number = Characters(rng, 9, "0123456789");
    else if (form < 0.8)
        h.number = Characters(rng, 1 + static_cast<int>(chance(rng) * 2), "ABCDEFGHIJKLMNPRSTUVWXYZ") +
                   Characters(rng, 7, "0123456789");
    else
        h.number = Characters(rng, 9, "0123456789CFGHJKLMNPRTVWXYZ");
    // Some issuers' numbers are shorter and end in fillers.
    if (chance(rng) < 0.12)
        h.number.resize(7 + static_cast<size_t>(chance(rng) * 2));
    // The year ranges do not overlap, so the expiry is later than the birth.
    h.birth = Date(rng, 1940, 2015);
    h.expiry = Date(rng, 2018, 2039);
    const double s = chance(rng);
    h.sex = s < 0.47 ? 'F' : s < 0.94 ? 'M' : '<';
    // The second chance is a fresh draw, made only when the first fails: 35% get 4 to 10 digits,
    // 6.5% three letters and five digits, and the rest stay empty.
    if (chance(rng) < 0.35)
        h.optional = Characters(rng, 4 + static_cast<int>(chance(rng) * 7), "0123456789");
    else if (chance(rng) < 0.1)
        h.optional = Characters(rng, 3, "ABCDEFGHIJKLMNOPQRSTUVWXYZ") + Characters(rng, 5, "0123456789");
    // Here too the second draw splits what the first leaves: a TD1 is ID in 70% of cases, and I<
    // or AC in 15% each.
    switch (kind) {
    case ZoneKind::TD1:
        h.code = chance(rng) < 0.7 ? "ID" : chance(rng) < 0.5 ? "I<" : "AC";
        break;
    case ZoneKind::TD2:
        h.code = chance(rng) < 0.6 ? "I<" : chance(rng) < 0.5 ? "ID" : "AC";
        break;
    case ZoneKind::TD3:
        h.code = chance(rng) < 0.85 ? "P<" : chance(rng) < 0.5 ? "PD" : "PO";
        break;
    default:
        h.code = chance(rng) < 0.7 ? "V<" : "VI";
        break;
    }
    return h;
}

std::vector<std::string> ZoneLines(ZoneKind kind, const Holder& h)
{
    // The offsets below are fixed, so h.code must have two characters and the dates six each.
    // Number, issuer and nationality are brought to width here.
    const std::string number = Fit(h.number, 9), issuer = Code3(h.issuer), nation = Code3(h.nationality);
    const std::string numberPart = number + CheckDigit(number);
    const std::string birthPart = h.birth + CheckDigit(h.birth), expiryPart = h.expiry + CheckDigit(h.expiry);
    switch (kind) {
    case ZoneKind::TD1: {
        const std::string optional1 = Fit(h.optional, 15), optional2 = Fit("", 11);
        const std::string line1 = h.code + issuer + numberPart + optional1;
        std::string line2 = birthPart + h.sex + expiryPart + nation + optional2;
        line2 += CheckDigit(line1.substr(5) + line2.substr(0, 7) + line2.substr(8, 7) + line2.substr(18, 11));
        return {line1, line2, Names(h, 30)};
    }
    case ZoneKind::TD2: {
        // This field holds 7 characters, so a drawn value of up to 10 digits may lose its end.
        const std::string optional = Fit(h.optional.substr(0, std::min<size_t>(h.optional.size(), 7)), 7);
        std::string line2 = numberPart + nation + birthPart + h.sex + expiryPart + optional;
        line2 += CheckDigit(line2.substr(0, 10) + line2.substr(13, 7) + line2.substr(21, 14));
        return {h.code + issuer + Names(h, 31), line2};
    }
    case ZoneKind::TD3: {
        const std::string personal = Fit(h.optional, 14);
        std::string line2 = numberPart + nation + birthPart + h.sex + expiryPart + personal + OptionalCheck(personal);
        // The last range covers 21 to 42, thus expiry, personal field and that field's own check
        // digit. A '<' or a '0' as that digit gives the same sum, as both count 0.
        line2 += CheckDigit(line2.substr(0, 10) + line2.substr(13, 7) + line2.substr(21, 22));
        return {h.code + issuer + Names(h, 39), line2};
    }
    case ZoneKind::VisaA:
    case ZoneKind::VisaB: {
        const size_t columns = static_cast<size_t>(Columns(kind));
        // Visas get no composite digit. These 28 characters leave 8 places for the optional field
        // in VisaB and 16 in VisaA.
        const std::string line2 = numberPart + nation + birthPart + h.sex + expiryPart;
        return {h.code + issuer + Names(h, columns - 5), Fit(line2 + h.optional, columns)};
    }
    }
    return {};
}

bool ChecksHold(const std::vector<std::string>& lines)
{
    // With other characters ruled out first, the filler is the only one CheckDigit counts as 0 by
    // default.
    for (const std::string& l : lines)
        if (l.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789<") != std::string::npos)
            return false;
    if (lines.size() == 3 && lines[0].size() == 30 && lines[1].size() == 30 && lines[2].size() == 30) {
        const std::string &a = lines[0], &b = lines[1];
        return Holds(a.substr(5, 9), a[14]) && Holds(b.substr(0, 6), b[6]) && Holds(b.substr(8, 6), b[14]) &&
               Holds(a.substr(5) + b.substr(0, 7) + b.substr(8, 7) + b.substr(18, 11), b[29]);
    }
    if (lines.size() != 2 || lines[0].size() != lines[1].size() || (lines[0].size() != 36 && lines[0].size() != 44))
        return false;
    const std::string& b = lines[1];
    const size_t n = b.size();
    // The two-line kinds share these positions, and the length test above keeps them within the
    // row.
    const bool dates = Holds(b.substr(0, 9), b[9]) && Holds(b.substr(13, 6), b[19]) && Holds(b.substr(21, 6), b[27]);
    // A leading V marks a visa, which shares its size with TD2 or TD3 but has no further digits to
    // test.
    if (lines[0][0] == 'V' || !dates)
        return dates;
    if (n == 44) {
        const std::string personal = b.substr(28, 14);
        // An empty personal field computes to 0, so both '0' and '<' are accepted for it; a filled
        // one needs its real digit.
        const bool personalHolds =
            Holds(personal, b[42]) || (personal.find_first_not_of('<') == std::string::npos && b[42] == '<');
        return personalHolds && Holds(b.substr(0, 10) + b.substr(13, 7) + b.substr(21, 22), b[43]);
    }
    return Holds(b.substr(0, 10) + b.substr(13, 7) + b.substr(21, 14), b[35]);
}

} // namespace mrzgen
