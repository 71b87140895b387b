// CDateProcess: reads a recognised date by an input format of the letters Y, M and D and writes it by an output
// format. Two-digit years of past dates (issue, birth) take the latest century that does not put them after the
// current year; expiry years take this century.
#pragma once

#include "base/StdStr.h"
#include "postprocess/RecogType.h"

class CDateProcess
{
public:
    // Size of the year, month and day buffers: at most five characters and the terminator.
    static constexpr int kPartSize = 6;
    // The month names JAN to DEC.
    static const CStdStr<wchar_t> Month[12];

    // 0 with out unchanged for an empty text; 1 with out = text for "长期"; otherwise 1 when the whole output format
    // was filled, else 0 with out holding what was built (empty when the date could not be read).
    int ProcessDateInfo(const CStdStr<wchar_t>& inFormat, const CStdStr<wchar_t>& text,
                        const CStdStr<wchar_t>& outFormat, CStdStr<wchar_t>& out, RECOGTYPE type);
    // Year, month and day of text into buffers of kPartSize characters, normalised for the output format; 0 when
    // all three were found, else 1 or 2.
    int GetYMDInfo(const wchar_t* inFormat, const wchar_t* text, const wchar_t* outFormat, wchar_t* year,
                   wchar_t* month, wchar_t* day, RECOGTYPE type);
    // Normalise one part (a buffer of kPartSize characters) for an output format with that many letters; 0, or 1
    // for a part that is too short, 2 for a two-character month that is not numeric.
    int FormatYear(int letters, wchar_t* year, RECOGTYPE type);
    int FormatMonth(int letters, wchar_t* month);
    int FormatDay(int letters, wchar_t* day);
    // Index 0 to 11 of the month name that best aligns with the text; -1 when none.
    int MatchMonth(const wchar_t* text);

    // The current year by the local clock.
    static int CurrentYear();
    // Century digits ("19" or "20") for the two-digit year of a date in the past: the latest year ending in those
    // digits that is not after the current year.
    static const wchar_t* PastCentury(int twoDigits);
};
