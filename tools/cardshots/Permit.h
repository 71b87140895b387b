// The documents of Hong Kong, Macau and Taiwan residents on the mainland, laid out from their published designs on
// ID-1 cards: the residence permit (front like the resident identity card's, back with the issuing office, validity,
// permit number and issue count), the mainland travel permit for Hong Kong and Macau residents and the one for
// Taiwan residents.
#pragma once

#include "Document.h"
#include "Names.h"

namespace cardshots {

// Where a holder comes from: the first two digits of the residence permit's number are 81, 82 and 83.
enum class Region { HongKong, Macau, Taiwan };

struct PermitHolder
{
    Region region = Region::HongKong;
    RegionalName name;
    bool male = true;
    Date birth;
    Division place; // where the holder lives on the mainland
    std::string address;
    std::string number;     // the residence permit's 18 characters
    std::string passNumber; // the travel permit's: H or M and eight digits, or eight digits for Taiwan
    int passIssues = 1;     // how many times a travel permit was issued
};

PermitHolder DrawPermitHolder(Rng& rng, const EngineTables& tables);

Document ResidencePermit(bool back, Rng& holder, Rng& look, FaceSet& faces, const EngineTables& tables);
Document HongKongMacauPermit(Rng& holder, Rng& look, FaceSet& faces, const EngineTables& tables);
Document TaiwanPermit(Rng& holder, Rng& look, FaceSet& faces, const EngineTables& tables);

} // namespace cardshots
