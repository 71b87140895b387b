/*
 * Forwards the text conversions to the routines of CCommanfuncIDCard and holds no state of its
 * own. What it adds is small: number formatting is fixed to base 10, file opening passes the
 * buffer size of this class, and wcstol is built here from a narrow copy and strtol.
 */
#include "ipservice/IPCommanfunc.h"

#include "base/CommanfuncIDCard.h"

#include <cstdlib>
#include <vector>

int CIPCommanfunc::WCharToUTF8Char(char* out, const wchar_t* in, int size)
{
    return CCommanfuncIDCard::WCharToUTF8Char(out, in, size);
}

int CIPCommanfunc::UTF16To8(char* out, const unsigned short* in, int size)
{
    return CCommanfuncIDCard::UTF16To8(out, in, size);
}

int CIPCommanfunc::DecodeCharUTF16(const unsigned short*& p, const unsigned short* end)
{
    return CCommanfuncIDCard::DecodeCharUTF16(p, end);
}

void CIPCommanfunc::EncodeCharUTF8(int c, char* out, int& pos)
{
    CCommanfuncIDCard::EncodeCharUTF8(c, out, pos);
}

int CIPCommanfunc::DecodeCharUTF8(const char*& p, const char* end)
{
    return CCommanfuncIDCard::DecodeCharUTF8(p, end);
}

void CIPCommanfunc::EncodeCharUTF16(int c, unsigned short* out, int& pos)
{
    CCommanfuncIDCard::EncodeCharUTF16(c, out, pos);
}

int CIPCommanfunc::UTF8To16(unsigned short* out, const char* in, int len)
{
    return CCommanfuncIDCard::UTF8To16(out, in, len);
}

int CIPCommanfunc::UTF8CharToWChar(wchar_t* out, const char* in, int size)
{
    return CCommanfuncIDCard::UTF8CharToWChar(out, in, size);
}

int CIPCommanfunc::my_itoa(int v, char* out)
{
    return CCommanfuncIDCard::my_itoa(v, out, 10);
}

int CIPCommanfunc::my_itoa(int v, wchar_t* out)
{
    return CCommanfuncIDCard::my_itows(v, out, 10);
}

// strtol reads only ASCII (blanks, sign, base prefix, digits and letters), one byte per wide character, so the
// bytes it consumed of the UTF-8 copy are the wide characters consumed of the text.
long CIPCommanfunc::wcstol(const wchar_t* s, wchar_t** end, int base)
{
    // A null text counts as 0, and end is cleared so that the caller does not read a stale
    // pointer.
    if (s == nullptr) {
        if (end != nullptr)
            *end = nullptr;
        return 0;
    }
    std::string narrow = CCommanfuncIDCard::ws2s(s);
    char* stop = nullptr;
    long value = std::strtol(narrow.c_str(), &stop, base);
    // The offset is applied to s and not to the copy, which dies on return. For "42kg" in base 10
    // strtol stops at offset 2, so end points to the k of the caller's own text.
    if (end != nullptr)
        *end = const_cast<wchar_t*>(s) + (stop - narrow.c_str());
    return value;
}

int CIPCommanfunc::Wtoi(const wchar_t* s)
{
    return CCommanfuncIDCard::Wtoi(s);
}

FILE* CIPCommanfunc::Lfopen(const wchar_t* path, const wchar_t* mode)
{
    return CCommanfuncIDCard::Lfopen(path, mode, kTextBufferBytes);
}

std::string CIPCommanfunc::ws2s(const std::wstring& text)
{
    return CCommanfuncIDCard::ws2s(text);
}

std::wstring CIPCommanfunc::s2ws(const std::string& text)
{
    return CCommanfuncIDCard::s2ws(text);
}
