/*
 * Converts text between Java's UTF-16 units and the engine's wide characters, copying unit by unit
 * and splitting only characters above U+FFFF on the way back.
 */
#include "api/JniText.h"

namespace jnitext {

std::vector<wchar_t> Widen(const uint16_t* units, size_t count)
{
    std::vector<wchar_t> out;
    out.reserve(count + 1);
    for (size_t i = 0; i < count; ++i)
        out.push_back(static_cast<wchar_t>(units[i]));
    out.push_back(0);
    return out;
}

std::u16string Narrow(const wchar_t* text)
{
    std::u16string out;
    if (text == nullptr)
        return out;
    for (const wchar_t* p = text; *p != 0; ++p) {
        uint32_t c = static_cast<uint32_t>(*p);
        if (c <= 0xFFFF) {
            out.push_back(static_cast<char16_t>(c));
        } else if (c <= 0x10FFFF) {
            // U+1F600 leaves 0xF600: the top ten bits 0x3D give 0xD83D, the low ten 0x200 give
            // 0xDE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(u'\xFFFD');
        }
    }
    return out;
}

} // namespace jnitext
