// Names of holders from Hong Kong, Macau and Taiwan: each character in its simplified and traditional forms with
// its Cantonese and Wade-Giles readings, so that one name prints in the script and romanisation of each document.
#pragma once

#include "Content.h"

#include <map>
#include <string>
#include <vector>

namespace cardshots {

struct HanChar
{
    const char* simplified;
    const char* traditional;
    const char* cantonese; // Hong Kong romanisation: "CHAN"
    const char* wade;      // Wade-Giles as Taiwan writes it: "CHEN"
};

struct RegionalName
{
    std::vector<HanChar> chars; // surname first, then one or two given-name characters
    std::string Simplified() const;
    std::string Traditional() const;
    std::string CantoneseUpper() const; // "CHAN, TAI MAN"
    std::string CantoneseTitle() const; // "CHAN, Tai Man"
    std::string WadeGiles() const;      // "CHEN, TA-WEN"
    // The four-digit commercial codes of the traditional characters, space separated ("" when one has none).
    std::string Codes(const std::map<std::string, std::string>& codeOf) const;
};

// A name; when codeOf is not empty, every character has a commercial code in it.
RegionalName DrawRegionalName(Rng& rng, bool male, const std::map<std::string, std::string>& codeOf);

} // namespace cardshots
