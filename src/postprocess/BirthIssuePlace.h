// CBirthIssuePlace: places of birth and of issue (Chinese passports and travel documents) corrected against the
// list "IssueAndBirth.txt", of which only the text before "/" takes part. The check rewrites first candidates and
// fits the characters to the chosen place; distances stay.
#pragma once

#include "base/StdStr.h"
#include "align/Compare.h"
#include "postprocess/FieldDictionary.h"
#include "postprocess/UnitChars.h"
#include "templates/OutPutResult.h"

#include <vector>

class CBirthIssuePlace
{
public:
    // Every unit through MatchPlace: 0 when the list cannot be loaded or a unit has no characters (the walk stops
    // there), else 1.
    int CheckPlace(COutPutResult& field, const CStdStr<wchar_t>& path, CFieldDictionaries& dics);
    // The repair of one unit's characters; a text that matches no place at 50 per character stays as read. 0.
    int MatchPlace(CUnitChars& chars, const DicList& places);
    // The places with the best score per character (at least 50) into found; a place matched completely is taken
    // alone at once. The score of the last place taken; 0 for no characters.
    static int FindMaxMatchPlace(const CUnitChars& chars, const DicList& places, DicList& found);
    // Alignment of text (without character skip - 1 when skip > 0) with place: 100 per aligned equal character.
    static int MatchChars(const std::vector<wchar_t>& text, int skip, const std::vector<wchar_t>& place,
                          std::vector<CMatch>& matches);
};
