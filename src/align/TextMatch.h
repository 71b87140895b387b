// CTextMatch: alignment of whole texts character by character or string by string.
#pragma once

#include "align/Compare.h"

class CTextMatch
{
public:
    virtual ~CTextMatch() = default;

    // Aligns a (without its element skip - 1 when skip > 0) with b; result gets one entry per remaining element
    // of a. Returns the total score, 100 per aligned pair of equal characters.
    int MatchChars(const std::vector<wchar_t>& a, int skip, const std::vector<wchar_t>& b, std::vector<CMatch>& result);
    // 0 when either text is empty, else the MatchChars total of their characters.
    int MatchTString(const CStdStr<wchar_t>& s, const CStdStr<wchar_t>& t);
    // Number of strings of a aligned with an equal string of b.
    int MatchString(const std::vector<CStdStr<wchar_t>>& a, const std::vector<CStdStr<wchar_t>>& b);
};
