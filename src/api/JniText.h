// Text at the Java boundary: UTF-16 code units on the Java side, 32-bit wide characters inside the engine, each
// holding one UTF-16 code unit (the engine's text convention), so that the conversions to UTF-8 see the pairs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace jnitext {

// Widens UTF-16 units one to one to wide characters, with a terminating 0; surrogate pairs stay two units.
std::vector<wchar_t> Widen(const uint16_t* units, size_t count);

// Narrows zero-terminated wide text to UTF-16, one unit per wide character; a character above U+FFFF (wide text
// not built from UTF-16) becomes its surrogate pair, and one that is no Unicode scalar becomes U+FFFD.
std::u16string Narrow(const wchar_t* text);

} // namespace jnitext
