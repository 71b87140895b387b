#include "postprocess/Gb2unicode.h"

#include <cstring>
#include <cwchar>
#include <vector>

// Definitions of Unicode_GB2312 and gbk_to_unicode, generated from iconv (tools/gbtables).
#include "GbTables.inc"

const int CGb2unicode::nGb2312Count = sizeof(Unicode_GB2312) / sizeof(Unicode_GB2312[0]);
const int CGb2unicode::nGbkCount = sizeof(gbk_to_unicode) / sizeof(gbk_to_unicode[0]);

// Fixed byte values first (U+0002, line ends, the commercial at, plain ASCII letters and signs), then a bisection of
// the table sorted by Unicode code.
unsigned CGb2unicode::Unicode2GBcode(int code)
{
    if (code == 0x02)
        return 0x24;
    if (code == 0x0A || code == 0x0D)
        return static_cast<unsigned>(code);
    if (code == 0x40)
        return 0xA1;
    if ((code >= 0x20 && code <= 0x5A) || (code >= 0x61 && code <= 0x7E))
        return static_cast<unsigned>(code);
    int lo = 0, hi = nGb2312Count - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        int u = Unicode_GB2312[mid][0];
        if (u == code)
            return Unicode_GB2312[mid][1];
        if (u < code)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return 0;
}

// Codes 0x80-0xFE and characters without a code become "..", two-byte codes are written high byte first; the
// bytes are built in a work buffer and copied only when the caller's buffer holds them with the terminator.
int CGb2unicode::strUnicode2GB(const wchar_t* text, char* out, int& length)
{
    if (text == nullptr)
        return 0;
    size_t n = std::wcslen(text);
    std::vector<char> work;
    work.reserve(2 * n + 1);
    for (size_t i = 0; i < n; ++i) {
        unsigned c = Unicode2GBcode(static_cast<int>(text[i]));
        if (c == 0 || (c >= 0x80 && c <= 0xFE)) {
            work.push_back('.');
            work.push_back('.');
        } else if (c > 0xFE) {
            work.push_back(static_cast<char>(c >> 8));
            work.push_back(static_cast<char>(c & 0xFF));
        } else {
            work.push_back(static_cast<char>(c));
        }
    }
    work.push_back(0);
    int capacity = length;
    length = static_cast<int>(work.size());
    if (out == nullptr || capacity < length)
        return 0;
    std::memcpy(out, work.data(), work.size());
    return 1;
}

// Bytes up to 0xA0 stand for themselves; a byte from 0xA1 on starts a two-byte GB2312 code.
int CGb2unicode::strGB2Unicode(const char* text, wchar_t* out, int& length)
{
    if (text == nullptr)
        return 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    std::vector<wchar_t> work;
    while (*p != 0) {
        if (*p <= 0xA0) {
            work.push_back(static_cast<wchar_t>(*p++));
            continue;
        }
        int u = p[1] == 0 ? 0 : GBcode2Unicode((p[0] << 8) | p[1]);
        if (u == 0) {
            length = 0;
            return 0;
        }
        work.push_back(static_cast<wchar_t>(u));
        p += 2;
    }
    work.push_back(0);
    int capacity = length;
    length = static_cast<int>(work.size());
    if (out == nullptr || capacity < length)
        return 0;
    std::memcpy(out, work.data(), work.size() * sizeof(wchar_t));
    return 1;
}

int CGb2unicode::GBcode2Unicode(int code)
{
    for (int i = 0; i < nGb2312Count; ++i)
        if (Unicode_GB2312[i][1] == code)
            return Unicode_GB2312[i][0];
    return 0;
}

int CGb2unicode::gbk2unicode(int code)
{
    for (int i = 0; i < nGbkCount; ++i)
        if (gbk_to_unicode[i][0] == code)
            return gbk_to_unicode[i][1];
    return 0;
}
