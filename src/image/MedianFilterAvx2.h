// AVX2 row kernels of the 3 x 3 median filter (MedianFilterAvx2.cpp, built for x86 only). channels (1 or 3) is the
// byte distance between neighbouring pixels; bytes from .. to - 1 of the output rows are written, to - from >= 32.
#pragma once

namespace avx2 {

// The medians of two output rows at once: rows r0 .. r2 give out0, rows r1 .. r3 give out1.
void MedianOfRowPair(int channels, const unsigned char* r0, const unsigned char* r1, const unsigned char* r2,
                     const unsigned char* r3, unsigned char* out0, unsigned char* out1, int from, int to);

// The medians of one output row from rows a, b and c.
void MedianOfRows(int channels, const unsigned char* a, const unsigned char* b, const unsigned char* c,
                  unsigned char* out, int from, int to);

} // namespace avx2
