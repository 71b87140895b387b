#include "postprocess/CaseMap.h"

#include <locale.h>
#include <wctype.h>

namespace casemap {
namespace {

// The C.UTF-8 character classes, made once. Where the C library has no such locale only ASCII letters and the
// Latin-1 letters map, by their fixed offsets.
locale_t Utf8Classes()
{
    static const locale_t classes = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return classes;
}

bool Latin1Lower(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7);
}

bool Latin1Upper(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
}

} // namespace

wchar_t ToUpper(wchar_t c)
{
    if (locale_t l = Utf8Classes())
        return static_cast<wchar_t>(towupper_l(static_cast<wint_t>(c), l));
    return Latin1Lower(c) ? static_cast<wchar_t>(c - 0x20) : c;
}

wchar_t ToLower(wchar_t c)
{
    if (locale_t l = Utf8Classes())
        return static_cast<wchar_t>(towlower_l(static_cast<wint_t>(c), l));
    return Latin1Upper(c) ? static_cast<wchar_t>(c + 0x20) : c;
}

CStdStr<wchar_t>& MakeUpper(CStdStr<wchar_t>& text)
{
    for (wchar_t& c : text)
        c = ToUpper(c);
    return text;
}

CStdStr<wchar_t>& MakeLower(CStdStr<wchar_t>& text)
{
    for (wchar_t& c : text)
        c = ToLower(c);
    return text;
}

} // namespace casemap
