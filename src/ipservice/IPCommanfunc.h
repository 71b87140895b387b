// CIPCommanfunc: the service's text conversions (numbers to text, UTF-8, UTF-16 and wide text, lenient parsing,
// opening a file by a wide path). They are the library's own routines of CCommanfuncIDCard: surrogates are
// combined only in pairs, malformed UTF-8 becomes '?', and a text that does not fit is cut at a character boundary.
#pragma once

#include <cstdio>
#include <string>

class CIPCommanfunc
{
public:
    // Bytes of the UTF-8 buffers a wide text goes through, terminator included.
    static constexpr int kTextBufferBytes = 1024;

    static int WCharToUTF8Char(char* out, const wchar_t* in, int size);
    static int UTF16To8(char* out, const unsigned short* in, int size);
    static int DecodeCharUTF16(const unsigned short*& p, const unsigned short* end);
    static void EncodeCharUTF8(int c, char* out, int& pos);
    static int DecodeCharUTF8(const char*& p, const char* end);
    static void EncodeCharUTF16(int c, unsigned short* out, int& pos);
    static int UTF8To16(unsigned short* out, const char* in, int len);
    static int UTF8CharToWChar(wchar_t* out, const char* in, int size);
    static int my_itoa(int v, char* out);
    static int my_itoa(int v, wchar_t* out);
    // Parses s with strtol in base; end (when not null) receives the first character not used.
    static long wcstol(const wchar_t* s, wchar_t** end, int base);
    static int Wtoi(const wchar_t* s);
    static FILE* Lfopen(const wchar_t* path, const wchar_t* mode);
    static std::string ws2s(const std::wstring& text);
    static std::wstring s2ws(const std::string& text);
};
