#include "base/CommanfuncIDCard.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

constexpr int kQuestionMark = 63;
// UTF-8 buffers of the file opener, terminator included.
constexpr int kPathBytes = CCommanfuncIDCard::kPathBufferBytes;

bool IsHighSurrogate(unsigned unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(unsigned unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

size_t WideLength(const wchar_t* text)
{
    return text ? std::wcslen(text) : 0;
}

// Copies wide text into zero-terminated UTF-16 units. Each wide character normally holds one unit; a character
// above U+FFFF (a wide literal rather than text built by the conversions) is split into its surrogate pair instead
// of being cut to its low 16 bits, and a value outside Unicode becomes '?'.
std::vector<unsigned short> WideToUnits(const wchar_t* in)
{
    size_t n = WideLength(in);
    std::vector<unsigned short> units;
    units.reserve(n + 1);
    for (size_t i = 0; i < n; ++i) {
        auto c = static_cast<unsigned long>(static_cast<std::make_unsigned_t<wchar_t>>(in[i]));
        if (c <= 0xFFFF) {
            units.push_back(static_cast<unsigned short>(c));
        } else if (c <= 0x10FFFF) {
            int position = 0;
            unsigned short pair[2];
            CCommanfuncIDCard::EncodeCharUTF16(static_cast<int>(c), pair, position);
            units.push_back(pair[0]);
            units.push_back(pair[1]);
        } else {
            units.push_back(kQuestionMark);
        }
    }
    units.push_back(0);
    return units;
}

// Number of UTF-8 bytes the wide text needs, without the terminator.
int Utf8Length(const wchar_t* in)
{
    std::vector<unsigned short> units = WideToUnits(in);
    return CCommanfuncIDCard::UTF16To8(nullptr, units.data(), 0);
}

} // namespace

// Decimal text of value, sign first; the radix is ignored. The magnitude is taken unsigned so that INT_MIN prints.
int CCommanfuncIDCard::my_itoa(int value, char* out, int /*radix*/)
{
    if (out == nullptr)
        return 0;
    int n = 0;
    unsigned int magnitude = static_cast<unsigned int>(value);
    if (value < 0) {
        out[n++] = '-';
        magnitude = 0u - magnitude;
    }
    int first = n;
    do {
        out[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    out[n] = 0;
    for (int i = first, j = n - 1; i < j; ++i, --j)
        std::swap(out[i], out[j]);
    return n;
}

int CCommanfuncIDCard::my_itows(int value, wchar_t* out, int radix)
{
    if (out == nullptr)
        return 0;
    char scratch[128] = {};
    int n = my_itoa(value, scratch, radix);
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<wchar_t>(scratch[i]);
    out[n] = 0;
    return n;
}

// One code point from UTF-8. The lead byte's bits 5, 4 and 3 give the number of continuation bytes (a stray
// continuation byte in lead position is read the same way); every continuation byte needs bit 7. A malformed
// sequence gives -1 without consuming the offending byte; nothing left to read also gives -1.
int CCommanfuncIDCard::DecodeCharUTF8(const char*& cursor, const char* end)
{
    if (cursor == nullptr || cursor >= end)
        return -1;
    unsigned lead = static_cast<unsigned char>(*cursor++);
    if (lead < 0x80)
        return static_cast<int>(lead);
    int extra;
    unsigned code;
    if ((lead & 0x20) == 0) {
        extra = 1;
        code = lead & 0x1F;
    } else if ((lead & 0x10) == 0) {
        extra = 2;
        code = lead & 0x0F;
    } else if ((lead & 0x08) == 0) {
        extra = 3;
        code = lead & 0x07;
    } else {
        return -1;
    }
    for (int i = 0; i < extra; ++i) {
        if (cursor >= end)
            return -1;
        unsigned next = static_cast<unsigned char>(*cursor);
        if ((next & 0x80) == 0)
            return -1;
        ++cursor;
        code = (code << 6) | (next & 0x3F);
    }
    return static_cast<int>(code);
}

void CCommanfuncIDCard::EncodeCharUTF16(int codePoint, unsigned short* out, int& position)
{
    if (codePoint < 0x10000) {
        if (out)
            out[position] = static_cast<unsigned short>(codePoint);
        position += 1;
        return;
    }
    if (out) {
        out[position] = static_cast<unsigned short>(0xD800 | (((codePoint >> 10) - 64) & 0x3FF));
        out[position + 1] = static_cast<unsigned short>(0xDC00 | (codePoint & 0x3FF));
    }
    position += 2;
}

// Converts count bytes of UTF-8, stopping after a terminator (which is written as a 0 unit). The caller's out holds
// at least count units: no character yields more units than it has bytes.
int CCommanfuncIDCard::UTF8To16(unsigned short* out, const char* in, int count)
{
    if (in == nullptr || count <= 0)
        return 0;
    const char* cursor = in;
    const char* end = in + count;
    int position = 0;
    while (cursor < end) {
        int code = DecodeCharUTF8(cursor, end);
        if (code == 0) {
            if (out)
                out[position] = 0;
            break;
        }
        EncodeCharUTF16(code < 0 ? kQuestionMark : code, out, position);
    }
    return out ? static_cast<int>(cursor - in) : position;
}

// UTF-8 text into one UTF-16 unit per wide character. Succeeds (0) only when length covers the text's bytes with
// its terminator; otherwise returns that byte count and leaves out untouched.
int CCommanfuncIDCard::UTF8CharToWChar(wchar_t* out, const char* in, int length)
{
    if (in == nullptr)
        in = "";
    size_t bytes = std::strlen(in) + 1;
    if (bytes > static_cast<size_t>(INT32_MAX))
        return INT32_MAX;
    std::vector<unsigned short> scratch(bytes, 0);
    int n = UTF8To16(scratch.data(), in, static_cast<int>(bytes));
    if (out == nullptr || length < n)
        return n;
    std::fill(out, out + length, 0);
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<wchar_t>(scratch[static_cast<size_t>(i)]);
    return 0;
}

// One code point from UTF-16: a high surrogate followed by a low one is combined; any other surrogate, or one at
// the end or before a 0 unit, gives -1 and leaves the following unit for the next call.
int CCommanfuncIDCard::DecodeCharUTF16(const unsigned short*& cursor, const unsigned short* end)
{
    if (cursor == nullptr || cursor >= end)
        return -1;
    unsigned first = *cursor++;
    if (first < 0xD800 || first > 0xDFFF)
        return static_cast<int>(first);
    if (cursor >= end || *cursor == 0)
        return -1;
    unsigned second = *cursor;
    if (!IsHighSurrogate(first) || !IsLowSurrogate(second))
        return -1;
    ++cursor;
    return static_cast<int>((((first & 0x3FF) << 10) | (second & 0x3FF)) + 65536);
}

void CCommanfuncIDCard::EncodeCharUTF8(int codePoint, char* out, int& position)
{
    auto put = [&](unsigned value) {
        if (out)
            out[position] = static_cast<char>(value);
        ++position;
    };
    unsigned c = static_cast<unsigned>(codePoint);
    if (c <= 0x7F) {
        put(c);
    } else if (c <= 0x7FF) {
        put(0xC0 | (c >> 6));
        put(0x80 | (c & 0x3F));
    } else if (c <= 0xFFFF) {
        put(0xE0 | (c >> 12));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    } else {
        put(0xF0 | ((c >> 18) & 0x07));
        put(0x80 | ((c >> 12) & 0x3F));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    }
}

// UTF-16 up to its 0 unit into UTF-8. With out null only counts. With out given nothing is written past capacity:
// a character is written only when it and the terminator still fit, so the text is cut at a character boundary and
// always terminated (capacity >= 1). Returns the bytes written (or needed), without the terminator.
int CCommanfuncIDCard::UTF16To8(char* out, const unsigned short* in, int capacity)
{
    if (in == nullptr) {
        if (out && capacity > 0)
            out[0] = 0;
        return 0;
    }
    const unsigned short* end = in;
    while (*end != 0)
        ++end;
    if (out && capacity <= 0)
        return 0;
    int written = 0;
    const unsigned short* cursor = in;
    while (cursor < end) {
        int code = DecodeCharUTF16(cursor, end);
        if (code < 0)
            code = kQuestionMark;
        if (out) {
            int needed = 0;
            EncodeCharUTF8(code, nullptr, needed);
            if (written + needed + 1 > capacity)
                break;
        }
        EncodeCharUTF8(code, out, written);
    }
    if (out)
        out[written] = 0;
    return written;
}

int CCommanfuncIDCard::WCharToUTF8Char(char* out, const wchar_t* in, int capacity)
{
    std::vector<unsigned short> units = WideToUnits(in);
    return UTF16To8(out, units.data(), capacity);
}

namespace {

// The wide text as UTF-8 in a zero-filled buffer of 4 bytes per character plus one (always large enough).
std::vector<char> NarrowCopy(const wchar_t* text)
{
    std::vector<char> buffer(4 * WideLength(text) + 1, 0);
    CCommanfuncIDCard::WCharToUTF8Char(buffer.data(), text, static_cast<int>(buffer.size()));
    return buffer;
}

} // namespace

long CCommanfuncIDCard::wcstol(const wchar_t* text, wchar_t** /*end*/, int base)
{
    std::vector<char> narrow = NarrowCopy(text);
    return std::strtol(narrow.data(), nullptr, base);
}

int CCommanfuncIDCard::Wtoi(const wchar_t* text)
{
    std::vector<char> narrow = NarrowCopy(text);
    return std::atoi(narrow.data());
}

double CCommanfuncIDCard::Wtof(const wchar_t* text)
{
    std::vector<char> narrow = NarrowCopy(text);
    return std::strtod(narrow.data(), nullptr);
}

// Opens a file by wide path. A path or mode whose UTF-8 form does not fit the 1024-byte buffers is refused (null)
// rather than cut, so that no other file is opened in its place.
FILE* CCommanfuncIDCard::Lfopen(const wchar_t* path, const wchar_t* mode, int bufferBytes)
{
    if (path == nullptr || mode == nullptr || bufferBytes <= 0)
        return nullptr;
    if (Utf8Length(path) >= bufferBytes || Utf8Length(mode) >= kPathBytes)
        return nullptr;
    std::vector<char> narrowPath(static_cast<size_t>(bufferBytes), 0);
    char narrowMode[kPathBytes] = {};
    WCharToUTF8Char(narrowPath.data(), path, bufferBytes);
    WCharToUTF8Char(narrowMode, mode, kPathBytes);
    return std::fopen(narrowPath.data(), narrowMode);
}

std::string CCommanfuncIDCard::ws2s(const std::wstring& text)
{
    std::vector<char> narrow = NarrowCopy(text.c_str());
    return std::string(narrow.data());
}

std::wstring CCommanfuncIDCard::s2ws(const std::string& text)
{
    std::vector<wchar_t> wide(text.size() + 1, 0);
    UTF8CharToWChar(wide.data(), text.c_str(), static_cast<int>(wide.size()));
    return std::wstring(wide.data());
}
