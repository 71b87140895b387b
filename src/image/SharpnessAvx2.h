// AVX2 row kernel of the Sobel sharpness measure (SharpnessAvx2.cpp, built for x86 only).
#pragma once

#include <cstdint>

namespace avx2 {

// Adds to sum the truncated float square roots of gx^2 + gy^2 of the 3 x 3 Sobel gradients of rows u, p, d at the
// columns from .. to - 1, in blocks of 8; returns the column where it stopped. Columns x - 1 .. x + 1 are read.
int SobelRootRow(const unsigned char* u, const unsigned char* p, const unsigned char* d, int from, int to,
                 int64_t& sum);

} // namespace avx2
