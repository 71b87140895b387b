// Code points to UTF-16 code units for the recogniser's output.
#pragma once

#include <cstdint>
#include <vector>

namespace librecog {

// Appends the UTF-16 code units of one code point to units: one unit in the basic plane, a surrogate pair above
// U+FFFF. Values that are no character in a result (0, the surrogate range, U+FFFF, which marks an empty candidate,
// and anything above U+10FFFF) append nothing. Returns the number of units appended.
inline int AppendUtf16(char32_t code, std::vector<uint16_t>& units)
{
    if (code == 0 || code == 0xFFFF || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
        return 0;
    }
    if (code < 0x10000) {
        units.push_back(static_cast<uint16_t>(code));
        return 1;
    }
    const char32_t v = code - 0x10000;
    units.push_back(static_cast<uint16_t>(0xD800 + (v >> 10)));
    units.push_back(static_cast<uint16_t>(0xDC00 + (v & 0x3FF)));
    return 2;
}

} // namespace librecog
