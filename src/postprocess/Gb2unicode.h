// CGb2unicode: conversion between Unicode and the Chinese code pages GB2312 (EUC form) and GBK through two tables
// built from the C library's iconv when the library is compiled.
#pragma once

class CGb2unicode
{
public:
    // (Unicode code, GB2312 code high byte first), sorted by Unicode code: the complete two-byte GB2312 set.
    static const unsigned short Unicode_GB2312[][2];
    static const int nGb2312Count;
    // (GBK code, Unicode code), sorted by GBK code: the two-byte part of GBK.
    static const unsigned short gbk_to_unicode[][2];
    static const int nGbkCount;

    // Byte value or GB2312 code of one Unicode character; 0 when it has none.
    static unsigned Unicode2GBcode(int code);
    // Zero-terminated wide text to GB bytes. length: the buffer size in bytes on entry, the size needed (with the
    // terminator) on return. 1 when copied, 0 when the buffer is too small (nothing copied).
    static int strUnicode2GB(const wchar_t* text, char* out, int& length);
    // Zero-terminated GB2312 bytes to wide text. length: the buffer size in characters on entry, the size needed
    // (with the terminator) on return, 0 when a code is not in the table. 1 when copied, else 0.
    static int strGB2Unicode(const char* text, wchar_t* out, int& length);
    // Unicode character of a GB2312 code or a GBK code; 0 when absent.
    static int GBcode2Unicode(int code);
    static int gbk2unicode(int code);
};
