// AVX2 row kernels of the Sobel and the mean-difference sharpness measures (SharpnessAvx2.cpp, built for x86 only).
#pragma once

#include <cstdint>

namespace avx2 {

// Adds to sum the truncated float square roots of gx^2 + gy^2 of the 3 x 3 Sobel gradients of rows u, p, d at the
// columns from .. to - 1, in blocks of 8; returns the column where it stopped. Columns x - 1 .. x + 1 are read.
int SobelRootRow(const unsigned char* u, const unsigned char* p, const unsigned char* d, int from, int to,
                 int64_t& sum);

// The 7 x 7 means of eight neighbouring pixels from the horizontal sums of the seven rows of their window
// (h[k][i .. i + 7]) in double, as the plain loop computes them: sum of h * (1/7) in row order, times 1/7,
// truncated.
void MeanOfSums8(const uint16_t* const* h, int i, double inverse, unsigned char* out);

} // namespace avx2
