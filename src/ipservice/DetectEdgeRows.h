// The ratio Canny of DetectEdge.h run row by row on compact planes (DetectEdgeRows.cpp): the same pixels as the
// step functions of CCanny, without their int planes.
#pragma once

#include <cstdint>
#include <vector>

namespace edgerows {

// The 7-tap box mean of CCanny::GaussianSmooth with half = 3 over rows of a w x h image, w and h at least 7.
void BoxMean7(const unsigned char* const* rows, int w, int h, std::vector<unsigned char>& out);

// The whole ratio Canny of rows (w x h, both at least 7) into out, 0 on edge pixels and 255 elsewhere.
void Canny(const unsigned char* const* rows, int w, int h, double lowRatio, double highRatio,
           unsigned char* const* out);

} // namespace edgerows
