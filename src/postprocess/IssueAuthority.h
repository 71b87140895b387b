// CIssueAuthority: the issuing authority of Chinese identity cards (public-security bureaus), corrected against the
// list "SidIssueAuthority.txt", and that of the second authority dictionary "ITSIssueAuthority.txt". The check
// rewrites first candidates and fits the characters to the chosen name; distances stay.
#pragma once

#include "base/StdStr.h"
#include "align/Compare.h"
#include "postprocess/FieldDictionary.h"
#include "postprocess/UnitChars.h"
#include "templates/OutPutResult.h"

#include <vector>

class CIssueAuthority
{
public:
    // Every unit of the field, in order: a unit of fewer than 5 characters is always matched; a longer one only when
    // its text looks doubtful (no bureau ending, a place character, an uneven gap or an unsure character). Then a
    // unit that is shorter than 5 characters or lacks the ending is emptied. 0 when the list cannot be loaded or a
    // unit has no characters (the walk stops there), else 1.
    int CheckIssueAuthority(COutPutResult& field, const CStdStr<wchar_t>& path, CFieldDictionaries& dics);
    // Every unit matched against the second list: 0 when it cannot be loaded; the count of a unit's characters when
    // it has fewer than 2 (the walk stops there); else 1.
    int GetMaxMatchAuthority4ITS(COutPutResult& field, const CStdStr<wchar_t>& path, CFieldDictionaries& dics);
    // The repair against a list; a text that matches no name keeps its characters. 0.
    int MatchIssueAuthority(CUnitChars& chars, const DicList& names);
    // The names that fit the characters best into found; their alignment score (the character count for fewer
    // than 2 characters).
    static int FindMaxMatchIssueAuthority(const CUnitChars& chars, const DicList& names, DicList& found);
    // Alignment of text (without character skip - 1 when skip > 0) with name: 100 per aligned equal character.
    static int MatchChars(const std::vector<wchar_t>& text, int skip, const std::vector<wchar_t>& name,
                          std::vector<CMatch>& matches);
    // True when the text of the characters ends in 公安局, 分局 or 县局.
    static bool HasBureauEnding(const std::vector<wchar_t>& text);
    // True when a unit of at least 5 characters must be matched (step 3 of the check).
    static bool NeedsMatch(const CUnitChars& chars);
};
