// AVX2 row kernels of the ratio Canny (CannyAvx2.cpp, built for x86 only). Each handles the columns from .. to - 1
// in blocks of 8 and returns the column where it stopped; the caller finishes the row with its plain loop. Every
// column read (x - 1 .. x + 1) lies inside the row.
#pragma once

#include <cstdint>

namespace avx2 {

// Rounded gradient magnitudes of central differences: gx from cur, gy from down - up.
int CannyMagnitudeRow(const unsigned char* up, const unsigned char* cur, const unsigned char* down, int from, int to,
                      uint16_t* mag);

// Non-maximum suppression of one row: 128 where the magnitude is not below the two values interpolated along the
// gradient of the smoothed rows pu, p, pd, 0 elsewhere.
int CannyNonmaxRow(const uint16_t* mu, const uint16_t* m, const uint16_t* md, const unsigned char* pu,
                   const unsigned char* p, const unsigned char* pd, int from, int to, unsigned char* label);

} // namespace avx2
