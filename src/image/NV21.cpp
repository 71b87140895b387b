/*
 * Turns a region of a camera frame into an image: RegionToBGR allocates the output, then
 * PixelToBGR locates each pixel's luma byte and chroma pair and YuvToRgb does the arithmetic.
 */
#include "image/NV21.h"

#include <algorithm>

namespace nv21 {

int64_t FrameBytes(int width, int height)
{
    if (width < 1 || height < 1)
        return 0;
    int64_t w = width;
    // Offset of the last pixel's pair, by the same formula as chroma in PixelToBGR, so change both
    // together: 5 x 3 gives 15 + 5 + 4 = 24, hence 26 bytes.
    int64_t lastPair = w * height + w * ((height - 1) / 2) + ((w - 1) & ~int64_t{1});
    return lastPair + 2;
}

void YuvToRgb(int y, int u, int v, unsigned char& r, unsigned char& g, unsigned char& b)
{
    if (y == 0 || y == 255) {
        r = g = b = static_cast<unsigned char>(y);
        return;
    }
    auto clamp = [](int value) { return static_cast<unsigned char>(std::min(255, std::max(0, value))); };
    // The sums can leave 0 .. 255: y 200 with v 100 gives 3402000 / 10000 = 340, clamped to 255.
    r = clamp((10000 * y + 14020 * v) / 10000);
    g = clamp((10000 * y - 3441 * u - 7141 * v) / 10000);
    b = clamp((10000 * y + 17720 * u) / 10000);
}

void PixelToBGR(const unsigned char* frame, int64_t width, int64_t height, int64_t x, int64_t y, unsigned char* out)
{
    int64_t chroma = width * height + width * (y / 2) + (x & ~int64_t{1});
    unsigned char r, g, b;
    // V precedes U in the pair, so u comes from the second byte.
    YuvToRgb(frame[y * width + x], frame[chroma + 1] - 128, frame[chroma] - 128, r, g, b);
    out[0] = b;
    out[1] = g;
    out[2] = r;
}

bool RegionToBGR(const unsigned char* frame, int width, int height, const tagRECT& region, CRawImage& out)
{
    const int w = region.right - region.left;
    const int h = region.bottom - region.top;
    if (out.Init(w, h, 24, CDib::kDefaultResolution) != 1)
        return false;
    for (int y = 0; y < h; ++y) {
        unsigned char* row = out.Row(y);
        for (int x = 0; x < w; ++x)
            PixelToBGR(frame, width, height, region.left + x, region.top + y, row + 3 * x);
    }
    return true;
}

} // namespace nv21
