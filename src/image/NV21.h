// NV21 camera frames: a width x height plane of luma bytes followed by interleaved V, U chroma pairs, one pair for
// each 2 x 2 block of pixels (rows of the chroma part are width bytes long). The conversions to blue, green, red
// pixels that the camera paths share.
#pragma once

#include "image/ImageTypes.h"
#include "image/RawImage.h"

#include <cstdint>

namespace nv21 {

// Bytes an NV21 frame of width x height occupies: the luma plane and the interleaved chroma rows up to the last
// V, U pair that a pixel addresses (width x height x 1.5 when both are even); 0 for no frame.
int64_t FrameBytes(int width, int height);

// One luma value and its two chroma offsets (u, v already less 128) to red, green and blue in fixed point
// (BT.601, four decimals); luma 0 and 255 stay black and white.
void YuvToRgb(int y, int u, int v, unsigned char& r, unsigned char& g, unsigned char& b);

// The colour of pixel (x, y) of a frame, stored blue, green, red at out. The caller keeps (x, y) inside the frame.
void PixelToBGR(const unsigned char* frame, int64_t width, int64_t height, int64_t x, int64_t y, unsigned char* out);

// The 24-bit image of a region of a frame of FrameBytes(width, height) bytes; the region lies inside the frame.
// False when the image cannot be made.
bool RegionToBGR(const unsigned char* frame, int width, int height, const tagRECT& region, CRawImage& out);

} // namespace nv21
