// CCharFind: forward search of a character sequence in a text, and backward search of one character.
#pragma once

class CCharFind
{
public:
    // Position of a match of pat (patLen characters) in the first textLen characters of text at or after start;
    // -1 when none. After a partial match fails the scan goes on after the failing character.
    int FindChars(const wchar_t* text, int textLen, const wchar_t* pat, int patLen, int start) const;
    // Highest position p with 0 <= p <= from and text[p] == ch; -1 when none.
    int ReverseFindChar(const wchar_t* text, wchar_t ch, int from) const;
};
