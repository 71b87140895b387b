// AVX2 row kernel of the double-precision bilinear scaler (ImageScaleAvx2.cpp, built for x86 only).
#pragma once

namespace avx2 {

// The column mixes of 24-bit pixels: for pixel j = from .. to - 1 and channel k,
// mix[3j + k] = g0[j] * p[3 i0[j] + k] + g1[j] * p[3 i1[j] + k]. Each pixel is read as four bytes, so
// p[3 i + 3] must be readable for every i0 and i1 used, and mix[3 to] is written over. Returns to.
int ScaleMixRow3(const unsigned char* p, const int* i0, const int* i1, const double* g0, const double* g1, int from,
                 int to, double* mix);

// The same for 8-bit pixels: mix[j] = g0[j] * p[i0[j]] + g1[j] * p[i1[j]] for j = from .. to - 1. Returns to.
int ScaleMixRow1(const unsigned char* p, const int* i0, const int* i1, const double* g0, const double* g1, int from,
                 int to, double* mix);

// The row blend: out[n] = int(gy * a[n] + fy * b[n]) limited to 0 .. 255, for n = 0 .. count - 1.
void ScaleBlendRow(const double* a, const double* b, double gy, double fy, int count, unsigned char* out);

} // namespace avx2
