// CCommanfuncIDCard: stateless text and number routines used everywhere.
//
// Inside the library a wide string holds one UTF-16 code unit per wchar_t: characters above U+FFFF are kept as two
// surrogate units, and the conversions back to UTF-8 recombine such pairs. Malformed input becomes '?'.
#pragma once

#include "base/StdStr.h"

#include <cstdio>
#include <string>

class CCommanfuncIDCard
{
public:
    // Decimal text of value (the radix is ignored); returns the characters written, without the terminator.
    static int my_itoa(int value, char* out, int radix);
    static int my_itows(int value, wchar_t* out, int radix);

    // One code point from UTF-8: 0 at a terminator, -1 on a malformed sequence (the offending byte is not consumed).
    static int DecodeCharUTF8(const char*& cursor, const char* end);
    // Stores one or two UTF-16 units at out[position] (out may be null) and advances position.
    static void EncodeCharUTF16(int codePoint, unsigned short* out, int& position);
    // Converts count bytes of UTF-8; returns bytes consumed when out is given, else the UTF-16 units needed.
    static int UTF8To16(unsigned short* out, const char* in, int count);
    // UTF-8 into a wide buffer of length characters: 0 on success, else the length needed (out untouched).
    static int UTF8CharToWChar(wchar_t* out, const char* in, int length);

    // One code point from UTF-16; -1 for a surrogate that is not the high half of a pair followed by its low half.
    static int DecodeCharUTF16(const unsigned short*& cursor, const unsigned short* end);
    static void EncodeCharUTF8(int codePoint, char* out, int& position);
    // UTF-16 into at most capacity bytes, cut at a character boundary and always terminated; returns the bytes written
    // without the terminator (with out null: the bytes the whole text needs).
    static int UTF16To8(char* out, const unsigned short* in, int capacity);
    static int WCharToUTF8Char(char* out, const wchar_t* in, int capacity);

    // Lenient number parsing of wide text: leading blanks skipped, stops at the first character that does not fit.
    static long wcstol(const wchar_t* text, wchar_t** end, int base);
    static int Wtoi(const wchar_t* text);
    static double Wtof(const wchar_t* text);

    // Bytes of the UTF-8 buffer a wide path goes through, terminator included.
    static constexpr int kPathBufferBytes = 1024;
    // Opens a file by wide path, converted to UTF-8 in a buffer of bufferBytes bytes; null when it does not open
    // or the path does not fit. A path that does not fit is refused, never cut: a cut path names another file.
    static FILE* Lfopen(const wchar_t* path, const wchar_t* mode, int bufferBytes = kPathBufferBytes);

    static std::string ws2s(const std::wstring& text);
    static std::wstring s2ws(const std::string& text);
};
