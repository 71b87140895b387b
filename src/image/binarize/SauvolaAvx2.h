// AVX2 kernels of the Sauvola binariser (SauvolaAvx2.cpp, built for x86 only) on the columns x0 .. x1 - 1 of a row
// whose windows lie wholly inside it, eight columns at a time, from the 32-bit prefixes of the window's column sums
// (preA and preB, the window of column x being x - half .. x + half). Each answers the first column left to the
// caller.
#pragma once

#include <cstdint>

namespace avx2 {

// Per-pixel constants of the first pass on a row's interior columns, where every window holds n pixels.
struct ThresholdRow
{
    double n;
    float invN;
    double invVar;
    float k;
    float tableLimit; // variances below it take the integer root; -1 when the table is not used
};

// Running sums of the column sums a and b (modulo 2^32): preA[x + 1] = preA[x] + a[x], preB likewise, for x from 0
// on, eight columns at a time, from preA[0] and preB[0] as given. Answers the first column left to the caller.
int PrefixPair(const uint32_t* a, const uint32_t* b, int width, uint32_t* preA, uint32_t* preB);

// The first pass: flag[x] is 1 where the grey level is at least the Sauvola threshold.
int ThresholdSpan(const uint32_t* preA, const uint32_t* preB, int half, int x0, int x1, const ThresholdRow& c,
                  const unsigned char* grey, unsigned char* flag);

// The background surface, with the sums of the candidates' depth and of the background pixels and their levels.
int SurfaceSpan(const uint32_t* preA, const uint32_t* preB, int half, int x0, int x1, const unsigned char* grey,
                const unsigned char* flags, unsigned char* surface, int64_t& depth, int64_t& nb, int64_t& sb);

// The final threshold on whole bytes of a row from pixel 0: bit 7 - i of byte x / 8 is set where
// surface - grey > d[surface] at pixel x + i.
int PackAboveSurface(const unsigned char* surface, const unsigned char* grey, const int* d, int width,
                     unsigned char* out);

} // namespace avx2
