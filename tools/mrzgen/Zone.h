// Machine-readable zones with their check digits: the lines of TD1 (three of 30), TD2 (two of 36), TD3 passports
// (two of 44) and machine-readable visas (MRV-A two of 44, MRV-B two of 36), drawn from a random source with
// plausible names, issuing codes, document numbers, dates and optional data; and the check of a zone's digits by the
// same rules, for the generator's tests and measures.
#pragma once

#include <random>
#include <string>
#include <vector>

namespace mrzgen {

enum class ZoneKind {
    TD1,   // identity card, three lines of 30
    TD2,   // identity card or travel document, two lines of 36
    TD3,   // passport, two lines of 44
    VisaA, // visa MRV-A, two lines of 44 starting with V
    VisaB, // visa MRV-B, two lines of 36 starting with V
};

const char* Name(ZoneKind kind);
// The kind named as Name() names it ("td1", "td2", "td3", "visa-a", "visa-b"); false when the name is none of them.
bool KindFromName(const std::string& name, ZoneKind& kind);
int Columns(ZoneKind kind);
int Rows(ZoneKind kind);

// The check digit of a field: weights 7, 3, 1 repeated, digits at their value, A..Z at 10..35, the filler '<' at 0.
char CheckDigit(const std::string& field);

// The person and document a zone is drawn from.
struct Holder
{
    std::string surname, given; // words separated by '<'
    std::string issuer, nationality;
    std::string number;        // up to 9 characters
    std::string birth, expiry; // YYMMDD
    char sex = 'F';
    std::string optional; // optional data (personal number), fillers stripped
    std::string code;     // document code: "P<", "ID", "I<", "V<", "AC", ...
};

Holder RandomHolder(ZoneKind kind, std::mt19937& rng);
// The zone's lines of a holder, names cut to their field and every check digit computed.
std::vector<std::string> ZoneLines(ZoneKind kind, const Holder& holder);
// True when the lines have a zone's shape (rows and columns of a kind) and every check digit that kind carries holds.
bool ChecksHold(const std::vector<std::string>& lines);

} // namespace mrzgen
