// Helpers the dictionary field checks share: the text of edited characters, the alignment score of two texts, and
// fitting the characters to a chosen entry.
#pragma once

#include "postprocess/FieldDictionary.h"
#include "postprocess/UnitChars.h"

#include <vector>

namespace dictmatch {

// First candidates of the characters.
std::vector<wchar_t> FirstCandidates(const CUnitChars& chars);
// The total of the maximum-match alignment of a with b (100 per aligned pair of equal characters), without the
// alignment itself.
int AlignmentScore(const std::vector<wchar_t>& a, const std::vector<wchar_t>& b);
// The characters take the entry's codes: the first min(L, n) codes are rewritten, surplus characters are removed
// from the end and missing ones appended as new characters carrying only a code (zero box and distance).
void ApplyEntry(CUnitChars& chars, const std::vector<wchar_t>& entry);
// Candidate k of character i tried as its first: the two codes trade places, distances stay.
void PromoteCandidate(CUnitChars& chars, size_t i, int k);
// Candidates 2 to lastCandidate of the characters that align with no character of a found entry (below the shorter
// length, while fewer aligned positions than the entry's length were passed), entry by entry: the first candidate
// that lifts the alignment with that entry above score is promoted. True when one was.
bool TryCandidates(CUnitChars& chars, const DicList& found, int score, int lastCandidate);

} // namespace dictmatch
