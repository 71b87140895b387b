#include "classify/LightSpotDetector.h"

#include <algorithm>
#include <vector>

namespace libIDCardQuelby {

const uint8_t log_table[256] = {
    0,   32,  51,  64,  74,  82,  89,  96,  101, 106, 110, 114, 118, 121, 125, 128, 130, 133, 135, 138, 140, 142,
    144, 146, 148, 150, 152, 153, 155, 156, 158, 159, 161, 162, 163, 165, 166, 167, 168, 170, 171, 172, 173, 174,
    175, 176, 177, 178, 179, 180, 181, 182, 183, 183, 184, 185, 186, 187, 188, 188, 189, 190, 191, 191, 192, 193,
    193, 194, 195, 195, 196, 197, 197, 198, 199, 199, 200, 200, 201, 202, 202, 203, 203, 204, 204, 205, 205, 206,
    206, 207, 207, 208, 208, 209, 209, 210, 210, 211, 211, 212, 212, 213, 213, 214, 214, 214, 215, 215, 216, 216,
    217, 217, 217, 218, 218, 219, 219, 219, 220, 220, 221, 221, 221, 222, 222, 222, 223, 223, 223, 224, 224, 225,
    225, 225, 226, 226, 226, 227, 227, 227, 228, 228, 228, 229, 229, 229, 229, 230, 230, 230, 231, 231, 231, 232,
    232, 232, 233, 233, 233, 233, 234, 234, 234, 235, 235, 235, 235, 236, 236, 236, 236, 237, 237, 237, 238, 238,
    238, 238, 239, 239, 239, 239, 240, 240, 240, 240, 241, 241, 241, 241, 242, 242, 242, 242, 242, 243, 243, 243,
    243, 244, 244, 244, 244, 245, 245, 245, 245, 245, 246, 246, 246, 246, 247, 247, 247, 247, 247, 248, 248, 248,
    248, 248, 249, 249, 249, 249, 249, 250, 250, 250, 250, 250, 251, 251, 251, 251, 251, 252, 252, 252, 252, 252,
    253, 253, 253, 253, 253, 254, 254, 254, 254, 254, 254, 255, 255, 0,
};

namespace {

// The scanned area: the region of interest less one eighth of its size on each side, clipped to the frame.
tagRECT InnerArea(tagRECT roi, int width, int height)
{
    const int dx = (roi.right - roi.left) / 8;
    const int dy = (roi.bottom - roi.top) / 8;
    tagRECT a;
    a.left = std::clamp(roi.left + dx, 0, width);
    a.right = std::clamp(roi.right - dx, 0, width);
    a.top = std::clamp(roi.top + dy, 0, height);
    a.bottom = std::clamp(roi.bottom - dy, 0, height);
    return a;
}

inline bool HighLog(int v)
{
    return log_table[v] > 253;
}

// The channel tests shared by both frame kinds for a pixel of the 160 to 252 luma band: one or two channels near
// saturation make a glare point unless the pixel is plainly red; three fully saturated channels make one too.
inline bool ChannelGlare(int r, int g, int b, int redMargin)
{
    // log_table passes 253 only for 247 .. 254 and is 0 only for 0 and 255: below 247 no test can pass.
    if (std::max({r, g, b}) < 247)
        return false;
    const int n = int(HighLog(r)) + int(HighLog(g)) + int(HighLog(b));
    if (n == 1 || n == 2) {
        if (r - g > redMargin && r - b > redMargin)
            return false;
        return true;
    }
    return r > 128 && g > 128 && b > 128 && log_table[r] == 0 && log_table[g] == 0 && log_table[b] == 0;
}

// Longest run of a histogram: starts where a count exceeds 3, goes on while counts exceed 2; the first of equal
// runs wins. begin and end stay 0 without a run.
void LongestRun(const std::vector<int>& hist, int& begin, int& end)
{
    begin = end = 0;
    const int n = int(hist.size());
    for (int i = 0; i < n;) {
        if (hist[i] <= 3) {
            ++i;
            continue;
        }
        int j = i + 1;
        while (j < n && hist[j] > 2)
            ++j;
        if (j - i > end - begin) {
            begin = i;
            end = j;
        }
        i = j;
    }
}

} // namespace

namespace {

// The scan of an NV21 frame behind DetectLightPointNV21: bright and glare points. Each pixel takes the V, U pair
// of its own 2 x 2 block; the chroma terms of the colour conversion are worked out once per pair.
void ScanNV21(const unsigned char* frame, int width, int height, tagRECT roi, std::list<tagPOINT>& bright,
              std::list<tagPOINT>& glare)
{
    const tagRECT a = InnerArea(roi, width, height);
    const unsigned char* chroma = frame + size_t(width) * size_t(height);
    for (int y = a.top; y < a.bottom; ++y) {
        const unsigned char* luma = frame + size_t(y) * size_t(width);
        const unsigned char* vu = chroma + size_t(y / 2) * size_t(width);
        int pair = -1;
        GlareChroma terms(0, 0);
        for (int x = a.left; x < a.right; ++x) {
            const int Y = luma[x];
            if (Y < 160)
                continue;
            if (Y >= 253) {
                bright.push_back({x, y});
                glare.push_back({x, y});
                continue;
            }
            if ((x & ~1) != pair) {
                pair = x & ~1;
                terms = GlareChroma(vu[pair] - 128, vu[pair + 1] - 128);
            }
            int r, g, b;
            GlareYuvToRgb(Y, terms, r, g, b);
            const int mx = std::max({r, g, b});
            const int mn = std::min({r, g, b});
            // S = ((mx - mn) * 255 + L / 2) / L reaches 255 exactly when the dividend reaches 255 * L, so the
            // saturation test needs no division.
            bool saturated = false;
            if (mx != mn) {
                int l = mx + mn;
                if ((mx + mn + 1) & 0x100)
                    l = 510 - mx - mn;
                saturated = (mx - mn) * 255 + l / 2 >= 255 * l;
            }
            if (saturated || mn > 250)
                bright.push_back({x, y});
            if (ChannelGlare(r, g, b, 30))
                glare.push_back({x, y});
        }
    }
}

} // namespace

// Bright and glare points of an NV21 frame inside the scanned area.
void CLightSpotDetector::DetectLightPointNV21(unsigned char* frame, int width, int height, tagRECT roi,
                                              std::list<tagPOINT>& bright, std::list<tagPOINT>& glare)
{
    if (!frame || width <= 0 || height <= 0)
        return;
    ScanNV21(frame, width, height, roi, bright, glare);
}

// Glare points of a 24-bit frame (blue, green, red) inside the scanned area; nothing for another bit count.
void CLightSpotDetector::DetectLightPointIOS(unsigned char** rows, int width, int height, int bitCount, tagRECT roi,
                                             std::list<tagPOINT>& glare)
{
    if (!rows || bitCount != 24 || width <= 0 || height <= 0)
        return;
    const tagRECT a = InnerArea(roi, width, height);
    for (int y = a.top; y < a.bottom; ++y) {
        const unsigned char* row = rows[y];
        if (!row)
            continue;
        for (int x = a.left; x < a.right; ++x) {
            const int b = row[3 * x], g = row[3 * x + 1], r = row[3 * x + 2];
            const int Y = (114 * b + 299 * r + 587 * g) / 1000;
            if (Y < 160)
                continue;
            if (Y >= 253) {
                if (log_table[Y] >= 254 || log_table[Y] == 0)
                    glare.push_back({x, y});
                continue;
            }
            if (ChannelGlare(r, g, b, 25))
                glare.push_back({x, y});
        }
    }
}

namespace {

// What the spot decision reads of a point set: its count, its bounding box over every point and the column and row
// histograms of the points inside the frame.
struct SpotTally
{
    size_t count = 0;
    int left, top, right = 0, bottom = 0;
    std::vector<int> cols, rows;

    SpotTally(int width, int height) : left(width), top(height), cols(size_t(width), 0), rows(size_t(height), 0) {}

    void Add(int x, int y)
    {
        ++count;
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
        if (x >= 0 && x < int(cols.size()))
            ++cols[size_t(x)];
        if (y >= 0 && y < int(rows.size()))
            ++rows[size_t(y)];
    }
};

// The spot of a tally: rejected when the points form a thin streak or cover the frame; otherwise the longest dense
// run of the column and row histograms, accepted when it is wide or tall enough.
int SpotOfTally(const SpotTally& t, int width, int height, tagRECT& spot)
{
    if (t.count == 0)
        return 0;
    const int w = t.right - t.left, h = t.bottom - t.top;
    const int longer = std::max(w, h), shorter = std::min(w, h);
    if (longer / (shorter + 1) > 5 && shorter < 20)
        return 0;
    if (double(h) / height > 0.6 && double(w) / width > 0.6)
        return 0;
    int l, r, top, b;
    LongestRun(t.cols, l, r);
    LongestRun(t.rows, top, b);
    spot.left = l;
    spot.right = r;
    spot.top = top;
    spot.bottom = b;
    if (spot.top != spot.bottom || spot.right - spot.left > 19)
        return int64_t(spot.bottom - spot.top) * (spot.right - spot.left) > 399 ? 1 : 0;
    return 0;
}

} // namespace

// Accepts the points as a spot unless they form a thin streak or cover the frame; the spot is the longest dense
// run of their column and row histograms.
int CLightSpotDetector::GetSpotRegion(int width, int height, std::list<tagPOINT>& points, tagRECT& spot)
{
    if (points.empty() || width <= 0 || height <= 0)
        return 0;
    SpotTally tally(width, height);
    for (const tagPOINT& p : points)
        tally.Add(int(p.x), int(p.y));
    return SpotOfTally(tally, width, height, spot);
}

namespace {

// Common decision: at least 100 glare points forming an accepted spot no larger than 0.4 of the squared width of
// the scanned area.
int Decide(const SpotTally& glare, int width, int height, tagRECT roi, tagRECT& spot)
{
    if (glare.count < 100)
        return 0;
    if (!SpotOfTally(glare, width, height, spot))
        return 0;
    const tagRECT a = InnerArea(roi, width, height);
    const double side = double(a.right - a.left);
    const double area = double(spot.right - spot.left) * double(spot.bottom - spot.top);
    if (side <= 0.0 || area / (side * side) > 0.4)
        return 0;
    return 1;
}

// One pixel of the 160 to 252 band or above, tested in full against its pair's chroma terms; reach is 247 << 10
// less the largest term.
inline void TallyPixel(int Y, const GlareChroma& terms, int reach, int x, int y, SpotTally& tally)
{
    if (Y < 160)
        return;
    if (Y >= 253) {
        tally.Add(x, y);
        return;
    }
    if (1192 * (Y - 16) < reach)
        return;
    int r, g, b;
    GlareYuvToRgb(Y, terms, r, g, b);
    if (ChannelGlare(r, g, b, 30))
        tally.Add(x, y);
}

// The glare points of an NV21 frame, tallied as they are found. A pixel of the 160 to 252 band can pass the channel
// tests only when its largest channel reaches 247, that is when 1192 * (y - 16) plus the largest chroma term of its
// pair reaches 247 << 10 (the clamp to 0 .. 262143 cannot carry a sum across that bound); the full tests run only
// on the few pixels that do. Rows are walked pair by pair, so each pair's chroma is read once.
void TallyGlareNV21(const unsigned char* frame, int width, int height, tagRECT roi, SpotTally& tally)
{
    constexpr int kReach = 247 << 10;
    const tagRECT a = InnerArea(roi, width, height);
    const unsigned char* chroma = frame + size_t(width) * size_t(height);
    for (int y = a.top; y < a.bottom; ++y) {
        const unsigned char* luma = frame + size_t(y) * size_t(width);
        const unsigned char* vu = chroma + size_t(y / 2) * size_t(width);
        // A pair cut by the area's edges is tested pixel by pixel; whole pairs are first tested by their brighter
        // pixel, which passes whenever either pixel could.
        for (int x = a.left; x < a.right;) {
            const int pair = x & ~1;
            const bool whole = x == pair && pair + 1 < a.right;
            const int hi = whole ? std::max(luma[x], luma[x + 1]) : luma[x];
            if (hi < 160) {
                x += whole ? 2 : 1;
                continue;
            }
            const GlareChroma terms(vu[pair] - 128, vu[pair + 1] - 128);
            const int reach = kReach - std::max({terms.red, terms.green, terms.blue});
            if (hi < 253 && 1192 * (hi - 16) < reach) {
                x += whole ? 2 : 1;
                continue;
            }
            TallyPixel(luma[x], terms, reach, x, y, tally);
            if (whole)
                TallyPixel(luma[x + 1], terms, reach, x + 1, y, tally);
            x += whole ? 2 : 1;
        }
    }
}

} // namespace

int CLightSpotDetector::detectStreamNV21(unsigned char* frame, int width, int height, tagRECT roi, tagRECT& spot,
                                         int /*mode*/)
{
    if (!frame || width <= 0 || height <= 0)
        return 0;
    // The bright points take no part in the decision, so the scan leaves them out.
    SpotTally glare(width, height);
    TallyGlareNV21(frame, width, height, roi, glare);
    return Decide(glare, width, height, roi, spot);
}

int CLightSpotDetector::DetectLightSpotIOS(unsigned char** rows, int width, int height, int bitCount, tagRECT roi,
                                           tagRECT& spot, int mode)
{
    if (!rows || (mode != 2 && mode != 3) || width <= 0 || height <= 0)
        return 0;
    std::list<tagPOINT> glare;
    DetectLightPointIOS(rows, width, height, bitCount, roi, glare);
    SpotTally tally(width, height);
    for (const tagPOINT& p : glare)
        tally.Add(int(p.x), int(p.y));
    return Decide(tally, width, height, roi, spot);
}

} // namespace libIDCardQuelby
