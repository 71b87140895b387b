// Case mapping of wide text by the Unicode simple case mappings, the same in every process locale: the mapping is
// taken from the C.UTF-8 character classes, never from the locale the host has set.
#pragma once

#include "base/StdStr.h"

namespace casemap {

wchar_t ToUpper(wchar_t c);
wchar_t ToLower(wchar_t c);
// The text upper- or lower-cased in place; returns it.
CStdStr<wchar_t>& MakeUpper(CStdStr<wchar_t>& text);
CStdStr<wchar_t>& MakeLower(CStdStr<wchar_t>& text);

} // namespace casemap
