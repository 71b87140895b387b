// AVX2 kernel of the quarter turns (RotatorAvx2.cpp, built for x86 only).
#pragma once

namespace avx2 {

// The colour block of source rows y0 .. y0 + 7 and columns x0 .. x0 + 7 of a width x height source into its place
// in the target turned a quarter clockwise (or anticlockwise); src and dst are the images' row tables.
void TurnColourBlock(const unsigned char* const* src, unsigned char* const* dst, int width, int height, bool clockwise,
                     int x0, int y0);

} // namespace avx2
