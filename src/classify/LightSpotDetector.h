// CLightSpotDetector: tells whether a camera frame shows a glare spot (a compact over-exposed patch) inside a
// region of interest, and where. Works on NV21 preview frames and on 24-bit frames given as row pointers.
#pragma once

#include "image/ImageTypes.h"

#include <algorithm>
#include <cstdint>
#include <list>

namespace libIDCardQuelby {

// The chroma terms of the detector's fixed-point colour for one V, U pair (offsets already less 128): the red, green
// and blue parts that are added to 1192 * (y - 16).
struct GlareChroma
{
    int red, green, blue;
    GlareChroma(int v, int u) : red(1634 * v), green(-833 * v - 400 * u), blue(2066 * u) {}
};

// The detector's fixed-point colour of a frame pixel from its luma y and its pair's chroma terms, red, green and
// blue of 0 to 255.
inline void GlareYuvToRgb(int y, const GlareChroma& c, int& r, int& g, int& b)
{
    const int k = 1192 * (y - 16);
    r = std::clamp(k + c.red, 0, 262143) >> 10;
    g = std::clamp(k + c.green, 0, 262143) >> 10;
    b = std::clamp(k + c.blue, 0, 262143) >> 10;
}

// The same from luma y and chroma offsets v, u (already less 128).
inline void GlareYuvToRgb(int y, int v, int u, int& r, int& g, int& b)
{
    GlareYuvToRgb(y, GlareChroma(v, u), r, g, b);
}

// 255 * ln(v + 1) / ln 256 rounded for v = 0 to 254; entry 255 is 0.
extern const uint8_t log_table[256];

class CLightSpotDetector
{
public:
    CLightSpotDetector() = default;
    ~CLightSpotDetector() = default;

    // 1 when a glare spot lies in roi of the NV21 frame (width x height luma bytes, then one V, U pair per 2 x 2
    // block, chroma rows width bytes long as nv21::FrameBytes counts them); spot then holds its box. 0 otherwise and
    // for a null frame. mode is not used.
    int detectStreamNV21(unsigned char* frame, int width, int height, tagRECT roi, tagRECT& spot, int mode);
    // The same for 24-bit rows (blue, green, red); 0 for null rows and for a mode other than 2 or 3.
    int DetectLightSpotIOS(unsigned char** rows, int width, int height, int bitCount, tagRECT roi, tagRECT& spot,
                           int mode);

    void DetectLightPointNV21(unsigned char* frame, int width, int height, tagRECT roi, std::list<tagPOINT>& bright,
                              std::list<tagPOINT>& glare);
    void DetectLightPointIOS(unsigned char** rows, int width, int height, int bitCount, tagRECT roi,
                             std::list<tagPOINT>& glare);
    // 1 when the points form an acceptable spot (written to spot), else 0.
    int GetSpotRegion(int width, int height, std::list<tagPOINT>& points, tagRECT& spot);
};

} // namespace libIDCardQuelby
