// AVX2 kernels of the row packing (BinarizeUtilAvx2.cpp, built for x86 only): pixels 0 .. x - 1 of a grey row
// packed 32 at a time into 1-bit bytes (bit 7 first, set for black); x, a multiple of 32, is returned.
#pragma once

namespace avx2 {

// Black where the grey level is below threshold (1 .. 255).
int PackBelowRow(const unsigned char* grey, int width, int threshold, unsigned char* out);

// As PackBelowRow, with the levels above clamp (0 .. 255) black as well.
int PackClampedBelowRow(const unsigned char* grey, int width, int clamp, int threshold, unsigned char* out);

} // namespace avx2
