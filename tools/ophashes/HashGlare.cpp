// Cases of the glare finder: each photo made into an NV21 frame, as taken and brightened so that glare points appear,
// over several regions of interest (the whole frame, an inner part, one reaching past the frame); and synthetic
// frames of odd sizes with a saturated patch. Each case hashes the decision and its box, the bright and glare point
// lists, and the same for the 24-bit rows of the photo.
#include "OpHashes.h"

#include "classify/LightSpotDetector.h"
#include "image/NV21.h"

#include <algorithm>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

namespace {

using libIDCardQuelby::CLightSpotDetector;

// An NV21 frame of a 24-bit image: BT.601 luma plus lift (clamped), one V, U pair per 2 x 2 block from its top-left.
std::vector<unsigned char> ToNV21(const CRawImage& image, int lift)
{
    const int w = image.m_nWidth, h = image.m_nHeight;
    std::vector<unsigned char> f(size_t(nv21::FrameBytes(w, h)), 128);
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = image.Row(y);
        for (int x = 0; x < w; ++x) {
            const int b = row[3 * x], g = row[3 * x + 1], r = row[3 * x + 2];
            const int luma = (66 * r + 129 * g + 25 * b + 128) / 256 + 16 + lift;
            f[size_t(y) * w + x] = static_cast<unsigned char>(std::clamp(luma, 0, 255));
            if ((x & 1) == 0 && (y & 1) == 0) {
                const int v = (112 * r - 94 * g - 18 * b + 128) / 256 + 128;
                const int u = (-38 * r - 74 * g + 112 * b + 128) / 256 + 128;
                const size_t at = size_t(w) * h + size_t(y / 2) * w + x;
                f[at] = static_cast<unsigned char>(std::clamp(v, 0, 255));
                if (at + 1 < f.size())
                    f[at + 1] = static_cast<unsigned char>(std::clamp(u, 0, 255));
            }
        }
    }
    return f;
}

void HashPoints(ophashes::Hasher& h, const std::list<tagPOINT>& points)
{
    h.Value(points.size());
    for (const tagPOINT& p : points) {
        h.Value(int(p.x));
        h.Value(int(p.y));
    }
}

void HashRect(ophashes::Hasher& h, const tagRECT& r)
{
    const int v[4] = {int(r.left), int(r.top), int(r.right), int(r.bottom)};
    h.Add(v, sizeof(v));
}

// Everything the NV21 calls give for one frame and region.
uint64_t HashNV21(std::vector<unsigned char> frame, int w, int h, tagRECT roi)
{
    CLightSpotDetector det;
    ophashes::Hasher hash;
    tagRECT spot{-7, -7, -7, -7};
    hash.Value(det.detectStreamNV21(frame.data(), w, h, roi, spot, 0));
    HashRect(hash, spot);
    std::list<tagPOINT> bright, glare;
    det.DetectLightPointNV21(frame.data(), w, h, roi, bright, glare);
    HashPoints(hash, bright);
    HashPoints(hash, glare);
    tagRECT region{-7, -7, -7, -7};
    hash.Value(det.GetSpotRegion(w, h, glare, region));
    HashRect(hash, region);
    return hash.Result();
}

std::vector<tagRECT> Regions(int w, int h)
{
    return {{0, 0, w, h}, {w / 5, h / 7, w - w / 3, h - h / 4}, {-w / 4, h / 3, w + 9, h + h / 2}};
}

const ophashes::Registrar kGlare([](const std::vector<ophashes::Source>& sources, std::vector<ophashes::Case>& cases) {
    for (const ophashes::Source& source : sources) {
        const int w = source.image.m_nWidth, h = source.image.m_nHeight;
        for (int lift : {0, 60}) {
            const std::vector<tagRECT> regions = Regions(w, h);
            for (size_t i = 0; i < regions.size(); ++i) {
                const tagRECT roi = regions[i];
                cases.push_back({source.name + " glare nv21 lift " + std::to_string(lift) + " roi " + std::to_string(i),
                                 [&source, lift, roi] {
                                     return HashNV21(ToNV21(source.image, lift), source.image.m_nWidth,
                                                     source.image.m_nHeight, roi);
                                 }});
            }
        }
        cases.push_back({source.name + " glare rows", [&source] {
                             CRawImage colour;
                             ophashes::CopyOf(source, colour);
                             const int w = colour.m_nWidth, h = colour.m_nHeight;
                             std::vector<unsigned char*> rows(static_cast<size_t>(h));
                             for (int y = 0; y < h; ++y)
                                 rows[size_t(y)] = colour.Row(y);
                             CLightSpotDetector det;
                             ophashes::Hasher hash;
                             for (const tagRECT& roi : Regions(w, h))
                                 for (int mode : {2, 3}) {
                                     tagRECT spot{-7, -7, -7, -7};
                                     hash.Value(det.DetectLightSpotIOS(rows.data(), w, h, 24, roi, spot, mode));
                                     HashRect(hash, spot);
                                     std::list<tagPOINT> glare;
                                     det.DetectLightPointIOS(rows.data(), w, h, 24, roi, glare);
                                     HashPoints(hash, glare);
                                 }
                             return hash.Result();
                         }});
    }
    // Odd sizes: a ramp of luma with a saturated patch and coloured chroma, so that every branch of the scan and the
    // row tails are met.
    const int sizes[][2] = {{1, 1},   {2, 3},   {3, 2},    {5, 7},     {17, 9},    {31, 33},
                            {33, 31}, {63, 65}, {127, 45}, {129, 130}, {257, 101}, {641, 361}};
    for (const auto& s : sizes) {
        const int w = s[0], h = s[1];
        cases.push_back({"glare odd " + std::to_string(w) + "x" + std::to_string(h), [w, h] {
                             std::vector<unsigned char> f(size_t(nv21::FrameBytes(w, h)));
                             for (int y = 0; y < h; ++y)
                                 for (int x = 0; x < w; ++x) {
                                     int luma = 150 + (x * 13 + y * 7) % 106;
                                     if (x >= w / 3 && x < w / 3 + w / 2 + 1 && y >= h / 4 && y < h / 4 + h / 2 + 1)
                                         luma = 245 + (x + y) % 11;
                                     f[size_t(y) * w + x] = static_cast<unsigned char>(std::min(luma, 255));
                                 }
                             for (size_t i = size_t(w) * h; i < f.size(); ++i)
                                 f[i] = static_cast<unsigned char>(96 + (i * 37) % 64);
                             ophashes::Hasher hash;
                             for (const tagRECT& roi : Regions(w, h))
                                 hash.Value(HashNV21(f, w, h, roi));
                             return hash.Result();
                         }});
    }
});

} // namespace
