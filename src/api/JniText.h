// Text at the Java boundary: UTF-16 code units on the Java side, 32-bit wide characters inside the engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace jnitext {

// Widens UTF-16 units to wide characters with a terminating 0. A high surrogate followed by a low surrogate
// becomes one character; a lone surrogate is kept as its own unit.
std::vector<wchar_t> Widen(const uint16_t* units, size_t count);

// Narrows zero-terminated wide text to UTF-16: characters above U+FFFF become surrogate pairs, characters that
// are no Unicode scalar (above U+10FFFF or negative) become U+FFFD.
std::u16string Narrow(const wchar_t* text);

} // namespace jnitext
