// AVX2 kernels of the rotation by any angle (RotateProcessorAvx2.cpp, built for x86 only): the interior run a .. b
// of a target row, whose sampling positions all have their four neighbours inside the source. base is the source's
// first row, the rows stride bytes apart; the position of column x is (x0 + sdx[x], y0 + sdy[x]) in the fixed point
// below; ahead is the distance from a pixel read to the one fetched into the cache for a later row.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rotationfixed {

// Sampling positions in fixed point with 16 fraction bits. The step of each column is rounded once per column
// (not accumulated along the row), so a position is off by at most two units of 2^-16 pixel.
constexpr int kShift = 16;
// Bilinear weights keep 10 bits: the weighted sum of four bytes stays within 32 bits.
constexpr int kWeightBits = 10;
constexpr int kWeightOne = 1 << kWeightBits;

} // namespace rotationfixed

namespace avx2 {

// 24-bit bilinear, two columns at a time with 64-bit positions; writes the whole run.
void InteriorColourBilinear(const unsigned char* base, ptrdiff_t stride, int64_t x0, int64_t y0, const int64_t* sdx,
                            const int64_t* sdy, uintptr_t ahead, int a, int b, unsigned char* out);

// The forms below take the low 32 bits of positions and steps (sources below 32768 pixels on both sides), eight
// columns at a time, and answer the first column left to the caller.
int InteriorGreyBilinear(const unsigned char* base, int stride, int64_t x0, int64_t y0, const uint32_t* sdx,
                         const uint32_t* sdy, uintptr_t ahead, int a, int b, unsigned char* out);
int InteriorGreyNearest(const unsigned char* base, int stride, int64_t x0, int64_t y0, const uint32_t* sdx,
                        const uint32_t* sdy, uintptr_t ahead, int a, int b, unsigned char* out);
int InteriorColourBilinearGather(const unsigned char* base, int stride, int64_t x0, int64_t y0, const uint32_t* sdx,
                                 const uint32_t* sdy, uintptr_t ahead, int a, int b, unsigned char* out);

} // namespace avx2
