// Output formats of a field: the replace rules of its CFormatInfo (with "." wildcards), then a reformatting chosen
// by the field's recognition type (dates, Chinese and English names), an allowed-text list and a default text.
#pragma once

#include "base/StdStr.h"
#include "postprocess/RecogType.h"
#include "templates/FormatInfo.h"

// Upper bound on the repetitions of one replace rule over one text: a rule whose replacement recreates its own
// match stops there.
constexpr int kMaxReplaceRepetitions = 1000;

// Rewrites a field text by its format rule: in is a copy of the text, out the text itself. Always 1.
int FormatChars(const CFormatInfo& format, CStdStr<wchar_t> in, CStdStr<wchar_t>& out, RECOGTYPE type);

// English names "SURNAME, Given Names": the part before ", " upper-cased, each following word capitalised.
class CNameEN
{
public:
    // The formats are accepted and not used; text without ", " leaves out as it is (or text when out is empty).
    // Returns 1.
    int ProcessNameInfo(const CStdStr<wchar_t>& inFormat, const CStdStr<wchar_t>& text,
                        const CStdStr<wchar_t>& outFormat, CStdStr<wchar_t>& out);
};
