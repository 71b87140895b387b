// AVX2 row loops of the one-pass grey morphology (GrayMorphologyAvx2.cpp, built for x86 only), 32 columns at a
// time over count >= 32 columns: the minimum, or the maximum where maximum is set, of the same samples as the plain
// loops of GrayMorphology.cpp.
#pragma once

#include <cstddef>

namespace morphology {

// Radii up to this take the fused route; larger ones the doubling, whose cost grows with log2 of the window.
constexpr int kFusedRadius = 16;
// Output rows handled per vertical step.
constexpr int kGroup = 8;

} // namespace morphology

namespace avx2 {

// out[x] = op over in[x .. x + n - 1] for x < count, 2 <= n <= 11.
void MorphWindow(bool maximum, const unsigned char* in, unsigned char* out, size_t count, int n);

// out[x] = op over scratch[x + offsets[k]] for k < pieces, 2 <= pieces <= 8.
void MorphPieces(bool maximum, const unsigned char* scratch, unsigned char* out, size_t count, const size_t* offsets,
                 int pieces);

// The column windows of group neighbouring output rows: out[j][x] = op over rows[j .. j + window - 1][x] for
// j < group <= window; with ahead > 0 the rows a later group reads first (ahead bytes on) are fetched meanwhile.
void MorphColumns(bool maximum, const unsigned char* const* rows, int group, int window, unsigned char* const* out,
                  size_t count, size_t ahead);

} // namespace avx2
