// AVX2 kernels of the perspective rectification (PerspectiveTransformAvx2.cpp, built for x86 only): output pixels
// [begin, end) of one planned row, with the same integer sums as the plain Blend, stopping at the first group that
// holds a pixel they do not take. Each answers the first pixel left to the caller.
#pragma once

#include <cstdint>

namespace perspectivefixed {

// Bilinear weights in 11-bit fixed point: the two weights of an axis sum to 2048, so the four weights sum to 2^22
// and a flat area keeps its exact value (255 stays 255).
constexpr int kFracBits = 11;
constexpr int kOne = 1 << kFracBits;
constexpr int kRound = 1 << (2 * kFracBits - 1);
// How many pixels ahead the source of a later output pixel is fetched into the cache.
constexpr int kPrefetchAhead = 24;

} // namespace perspectivefixed

namespace avx2 {

// The sampling plan of one output row, from its first pixel: the byte offset of the left source column (negative
// outside the source), the step to the right neighbour, the two source rows and the two weights.
struct PlannedRow
{
    const int32_t *x0, *dx, *y0, *y1, *wx, *wy;
};

// Grey pixels eight at a time, from the source block of height rows stride bytes apart.
int SampleGrey(const PlannedRow& plan, int begin, int end, int width, const unsigned char* block, int stride,
               int height, unsigned char* out);

// Colour pixels two at a time, from the source rows.
int SampleColour(const PlannedRow& plan, int begin, int end, int width, unsigned char* const* rows, unsigned char* out);

} // namespace avx2
