// JPEG decoding and encoding for CDib through libjpeg (libjpeg-turbo's extended colour spaces deliver and take
// blue, green, red directly). Library errors jump back into these routines, nothing is printed, and a stream whose
// picture data ends or breaks before its last row is a failure, never a partly filled image.
#pragma once

#include <cstddef>
#include <cstdio>

class CDib;

namespace jpegcodec {

// Decodes a JPEG file into an 8-bit grey or 24-bit image (one or three components); true on success. The file is
// one just opened, with nothing read from it yet.
bool DecodeFile(CDib& dib, std::FILE* file);

// Decodes a JPEG held in memory into an 8-bit grey or 24-bit image; four-component pictures become 24-bit. The
// pixel block holds one byte after the last row. true on success.
bool DecodeMemory(CDib& dib, const unsigned char* data, size_t length);

// Encodes an 8-bit grey or 24-bit image as baseline JPEG of quality 80 into an open file; true on success.
bool EncodeFile(const CDib& dib, std::FILE* file);

} // namespace jpegcodec
