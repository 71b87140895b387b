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

// The horizontal 7-tap sums of bytes: sums[i] = p[i - 3] + .. + p[i + 3] for i = 0 .. n - 1.
void SevenSumsRow(const unsigned char* p, int n, uint16_t* sums);

// The integer means of seven rows of 7-tap sums: mean[i] = S / 49 of S = h[0][i] + .. + h[6][i], and flag[i] = 1
// where S is a multiple of 49, else 0.
void SevenMeansRow(const uint16_t* const* h, int n, unsigned char* mean, unsigned char* flag);

// The sum of |a[i] - b[i]| over i = 0 .. n - 1 (n below 2^23).
int32_t AbsDiffSum(const unsigned char* a, const unsigned char* b, int n);

} // namespace avx2
