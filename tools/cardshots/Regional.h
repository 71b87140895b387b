// The identity cards of Hong Kong, Macau, Taiwan and Thailand, laid out from their published designs on ID-1 cards:
// traditional characters in faces with traditional glyphs, the Latin names as each card romanises them, the
// numbers with their check characters, the Thai card's dates in both calendars and its Thai name in a TLWG face.
#pragma once

#include "Document.h"

namespace cardshots {

// "1990" -> the Republic's year 79 (民國 1 = 1912), the Buddhist year 2533.
inline int RepublicYear(int year)
{
    return year - 1911;
}
inline int BuddhistYear(int year)
{
    return year + 543;
}

// "1 ม.ค. 2533" and "1 Jan. 1990".
std::string ThaiDate(const Date& d);
std::string EnglishDate(const Date& d);

Document HongKongCard(Rng& holder, Rng& look, FaceSet& faces, const EngineTables& tables);
Document MacauCard(Rng& holder, Rng& look, FaceSet& faces, const EngineTables& tables);
Document TaiwanCard(Rng& holder, Rng& look, FaceSet& faces, const EngineTables& tables);
Document ThaiCard(Rng& holder, Rng& look, FaceSet& faces, const EngineTables& tables);

} // namespace cardshots
