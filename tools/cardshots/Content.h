// What a rendered identity card says: the holder, the place and the issue, drawn at random from tables of real-looking
// names, the 56 ethnic groups and the engine's division tree, with the number built the way the card's number is
// built (division code, birth date, sequence whose last digit gives the sex, ISO 7064 MOD 11-2 check character).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cardshots {

// A small deterministic generator: the same seed draws the same cards on every platform (the standard
// distributions are not specified bit for bit).
class Rng
{
public:
    explicit Rng(uint64_t seed);
    uint64_t Next();
    // An integer in [lo, hi].
    int Int(int lo, int hi);
    // A real in [lo, hi).
    double Real(double lo, double hi);
    // A standard normal deviate.
    double Normal();
    bool Chance(double p) { return Real(0.0, 1.0) < p; }

private:
    uint64_t state_;
};

// One county-level division of the tree with the names an address prints and its six-digit code ("" when the code
// tables do not hold it).
struct Division
{
    std::string province; // "河北省", "北京市"
    std::string city;     // "石家庄市"; "" for a municipality's districts and county-level places under a province
    std::string county;   // "长安区"
    std::string code;     // "130102"
};

// Reads the province tree (ProvName.txt) and the code tables (AdminDiv.txt, AdminDivCode.txt) of an engine directory:
// the places of the tree that have a code. Returns an empty list when the files cannot be read.
std::vector<Division> LoadDivisions(const std::string& engineDir);

struct Date
{
    int year = 0, month = 0, day = 0;
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// The check character of the first 17 digits of a citizen number (ISO 7064 MOD 11-2): '0'-'9' or 'X'. Returns 0 when
// the input is not 17 digits.
char CitizenCheckChar(const std::string& first17);

// The front of a card: every field as the card prints it.
struct FrontContent
{
    std::string name;
    std::string sex;    // 男 or 女
    std::string ethnic; // 汉, 土家, ...
    Date birth;
    std::string addressPlace;  // province, city and county
    std::string addressStreet; // the rest: town, street or village, house number
    std::string number;        // 18 characters
    std::string Address() const { return addressPlace + addressStreet; }
    std::string BirthText() const; // "1990年1月5日"
};

// The back of a card.
struct BackContent
{
    std::string authority; // 签发机关
    Date issue;
    bool longTerm = false;
    Date expiry;                    // meaningless when longTerm
    std::string IssueText() const;  // "2008.03.02"
    std::string ExpiryText() const; // "2028.03.02" or 长期
    std::string PeriodText() const; // "2008.03.02-2028.03.02"
};

// One of divisions at random, or a fixed place when the list is empty.
Division PickDivision(Rng& rng, const std::vector<Division>& divisions);

// Draws a holder living in place (a plausible code is made up when the place has none).
FrontContent DrawFront(Rng& rng, const Division& place);

// Draws the back of a card issued to a holder born on birth in division: the authority of the place and a validity
// period of 5, 10 or 20 years or long-term by the holder's age at issue.
BackContent DrawBack(Rng& rng, const Division& division, const Date& birth);

// The issuing authority of a place: "XX县公安局", "XX市公安局" for a county-level city, "XX市公安局XX分局" for a
// city's district.
std::string AuthorityOf(const Division& division);

// Pieces the other documents share with the card.
std::string Two(int v);                   // "05"
std::string DigitString(Rng& rng, int n); // n random digits
std::string DotDate(const Date& d);       // "2008.03.02"
Date RandomDate(Rng& rng, int fromYear, int toYear);
std::string ChineseName(Rng& rng, bool male);
// The address of place below its county (street, estate or village), short enough for a card's three lines.
std::string HomeStreet(Rng& rng, const Division& place);
std::string StreetPart(Rng& rng, bool district);
// A place name of chars characters ("和平", "东风").
std::string PlaceName(Rng& rng, int chars);
// A citizen number of a holder born on birth: code (six digits; a made-up one when it is not), a sequence whose
// last digit is odd for a man, and the check character.
std::string CitizenNumber(Rng& rng, std::string code, const Date& birth, bool male);

template <class T> const T& Pick(Rng& rng, const std::vector<T>& items)
{
    return items[static_cast<size_t>(rng.Int(0, static_cast<int>(items.size()) - 1))];
}

// UTF-8 helpers.
std::vector<std::string> SplitChars(const std::string& utf8);
uint32_t DecodeChar(const std::string& utf8char);
size_t CharCount(const std::string& utf8);
// The lines of a UTF-16LE file of the engine directory in UTF-8 (none when it cannot be read).
std::vector<std::string> ReadUtf16Lines(const std::string& path);

} // namespace cardshots
