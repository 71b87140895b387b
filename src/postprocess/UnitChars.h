// The recognised characters of a recognition unit as the field checkers edit them. Each character carries its
// origin, the position it had in the unit's result list before the edit (-1 for a character that is new), so that
// the unit's parallel lists of character rectangles and engine indexes follow every removal, insertion and
// reordering when the edited characters are stored back.
#pragma once

#include "templates/RecogUnit.h"

#include <cstdint>
#include <vector>

struct CUnitChar
{
    CUnitChar() : ch() {}
    CUnitChar(const OCR_RESULT& c, int o) : ch(c), origin(o) {}

    OCR_RESULT ch;
    int origin = -1;
    // The engine that read a new character (one without an origin), when it was read again.
    bool hasIndex = false;
    libIDCardQuelby::QUELBYINDEX index;
};
using CUnitChars = std::vector<CUnitChar>;

// Characters with their positions as origins.
CUnitChars MakeUnitChars(const std::vector<OCR_RESULT>& chars);
std::vector<OCR_RESULT> UnitCharResults(const CUnitChars& chars);
// Stores the characters as the unit's result list and rebuilds its rectangle and engine-index lists (those that ran
// parallel to the result list) in the same order from the entries of their origins. A character without an origin (or
// whose origin lies outside a list) takes its own box less the offset of the unit's images, and its own engine index
// or an unset one.
void StoreUnitChars(CRecogInfo& info, const CUnitChars& chars);

inline int CharWidth(const OCR_RESULT& c)
{
    return c.right - c.left;
}
inline int CharHeight(const OCR_RESULT& c)
{
    return c.bottom - c.top;
}

// Candidate k (0-9) of a character; the empty code 65535 for any other k.
inline uint16_t CandidateCode(const OCR_RESULT& c, int k)
{
    return (k >= 0 && k < kQuelbyCandidates) ? c.wCode[k] : kQuelbyEmptyCode;
}
inline uint16_t CandidateDistance(const OCR_RESULT& c, int k)
{
    return (k >= 0 && k < kQuelbyCandidates) ? c.wDistance[k] : kQuelbyEmptyDistance;
}
// Code (first candidate) of character i of a list; 0 when i is outside the list.
inline uint16_t CodeAt(const std::vector<OCR_RESULT>& chars, int i)
{
    return (i >= 0 && static_cast<size_t>(i) < chars.size()) ? chars[static_cast<size_t>(i)].wCode[0] : 0;
}
inline uint16_t CodeAt(const CUnitChars& chars, int i)
{
    return (i >= 0 && static_cast<size_t>(i) < chars.size()) ? chars[static_cast<size_t>(i)].ch.wCode[0] : 0;
}

// Characters 0 .. last give way to one copy of the list's last character per character of text, each carrying its
// character of text as first candidate; the copies share the span's boxes from left to right, so that each keeps a
// box of its own inside the span.
void ReplaceFrontWithCopies(CUnitChars& chars, int last, const std::vector<wchar_t>& text);

// Recognised pieces of a split replace character i of the unit: the pieces' boxes (in the unit's image) move into
// the document, and each piece keeps the engine that read it.
void ReplaceWithPieces(CRecogInfo& info, int i, const std::vector<tagRECT>& pieces,
                       const std::vector<OCR_RESULT>& readings,
                       const std::vector<libIDCardQuelby::QUELBYINDEX>& indexes);
// An ideograph (U+4E00 to U+9FA5 from `first`) wider than ratio hundredths of its height, or of no height.
inline bool IsWideIdeograph(const OCR_RESULT& c, int ratio, uint16_t first = 0x4E00)
{
    const int w = CharWidth(c), h = CharHeight(c);
    return c.wCode[0] >= first && c.wCode[0] <= 0x9FA5 && (h <= 0 || w * 100 / h > ratio);
}
