// BMP reading for CDib. Every header field and offset is checked against the real length of the data, so a short,
// lying or truncated file is refused and nothing outside the data is read.
#pragma once

#include <cstddef>

class CDib;

namespace bmpreader {

// Reads an uncompressed bottom-up BMP of 1, 8, 24 or 32 bits held in memory; 32-bit pixels lose their fourth
// byte, 8-bit pixels of a colour palette become 24-bit colour. With fromFile the data must start with "BM" (either
// case). The resolution fields are taken as they stand and set the resolution-from-file flag. true on success.
bool Read(CDib& dib, const unsigned char* data, size_t length, bool fromFile);

} // namespace bmpreader
