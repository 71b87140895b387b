// AVX2 row kernels of the colour-to-grey conversions (TrueColorToGrayAvx2.cpp, built for x86 only): rows of at
// least 32 pixels, 32 at a time, reading no byte past the row's last pixel.
#pragma once

namespace avx2 {

// The default luminance (29 B + 150 G + 77 R) >> 8.
void LuminanceRow(const unsigned char* src, unsigned char* dst, int width);

// Filter 0: red pixels keep their red, the others 3 B + 10 G - 2 R in tenths clamped to a byte.
void InkRow(const unsigned char* src, unsigned char* dst, int width);

} // namespace avx2
