// AVX2 row kernels of the colour conversions (ColorConvertAvx2.cpp, built for x86 only). Each does the whole
// vectors of a row and answers how far it got; the caller finishes the row.
#pragma once

namespace avx2 {

// Grey pixels into three equal bytes each, sixteen at a time. With stream set the stores bypass the cache (for
// targets far larger than it, where they would only evict the source); the first pixels are then written one by
// one until the target is 16-byte aligned. Answers the pixels written (the caller ends with an sfence).
int GreyRowToColour(const unsigned char* src, unsigned char* dst, int width, bool stream);

// The source bytes of a 1-bit row into 8 grey bytes each (a set bit is black, 0), four bytes at a time. Answers
// the source bytes done.
int BitRowToGrey(const unsigned char* src, unsigned char* dst, int bytes);

} // namespace avx2
