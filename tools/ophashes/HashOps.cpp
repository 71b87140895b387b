// Cases of the camera and crop paths' operators: the ratio Canny and its steps, the scalers, the sharpness
// measures, the glare search and the fast-marching inpainting, over the shared photos and over generated images of
// odd sizes (loop tails of 1 .. 31 pixels, tiny images, sizes at the operators' limits).
#include "OpHashes.h"

#include "ipservice/CalRegionGradient.h"
#include "ipservice/DetectEdge.h"
#include "ipservice/DetectLightspot.h"
#include "ipservice/ImageScale.h"
#include "locate/Inpaint.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using ophashes::Case;
using ophashes::Hasher;
using ophashes::Source;

// Fills grey from a private colour copy of the source, leaving the shared photo to the other
// cases.
void Grey(const Source& source, CRawImage& grey)
{
    CRawImage colour;
    ophashes::CopyOf(source, colour);
    colour.TrueColorToGray(&grey, 0);
}

// A deterministic grey or colour image: smooth gradients, hard-edged blocks and noise, so that every operator
// meets edges of all directions and flat parts.
CRawImage Generated(int w, int h, int bits, uint32_t seed)
{
    CRawImage image;
    image.Init(w, h, bits, CDib::kDefaultResolution);
    // The same seed must give the same image on every run, or the hashes could not be compared.
    // Unsigned wrap-around is intended here, and the multiplier sets neighbouring seeds far apart.
    uint32_t state = seed * 2654435761u + 1;
    const int bpp = bits / 8;
    for (int y = 0; y < h; ++y) {
        unsigned char* row = image.Row(y);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < bpp; ++c) {
                // The generator moves on once for each byte, channels included, so changing the
                // order of the loops would change every generated image.
                state = state * 1664525u + 1013904223u;
                // Blocks are 7 x 5 pixels with steps of 0, 70 or 140, the ramp adds 0 to 89 and
                // the noise 0 to 15. The sum is at most 244, so the cap at 255 never flattens
                // anything. For x = 8, y = 5, c = 0 the block is 2 * 70 = 140 and the ramp 34,
                // giving 174 plus noise.
                const int block = ((x / 7 + y / 5 + c) % 3) * 70;
                const int ramp = (x * 3 + y * 2 + c * 40) % 90;
                const int noise = static_cast<int>(state >> 28);
                row[bpp * x + c] = static_cast<unsigned char>(std::min(255, block + ramp + noise));
            }
    }
    return image;
}

// Width and height in pixels of a generated image; the cases copy it into their lambdas.
struct Size
{
    int w;
    int h;
};

// Sizes whose widths leave every tail of 4-, 8-, 16- and 32-byte loops, with tiny and one-pixel sides.
const Size kOddSizes[] = {{1, 1},   {2, 3},   {7, 5},   {10, 10},  {11, 13},  {17, 9},  {31, 12}, {33, 21},
                          {47, 40}, {63, 17}, {65, 66}, {127, 31}, {129, 70}, {250, 3}, {3, 250}, {641, 361}};

// The length goes in first, so that values shifting between vectors hashed one after another, such
// as gx and gy, still change the result. An empty vector leaves only its length.
void HashVector(Hasher& h, const std::vector<int>& v)
{
    h.Value(v.size());
    if (!v.empty())
        h.Add(v.data(), v.size() * sizeof(int));
}

// The limits are passed as ratios, not as grey levels. The status is hashed beside the edge map,
// so a refusal of a tiny image is recorded as well.
uint64_t CannyHash(const CRawImage& grey, double low, double high)
{
    CRawImage map;
    Hasher h;
    h.Value(CCanny().Canny(grey, 1.0, low, high, map));
    h.Image(map);
    return h.Result();
}

// Runs the steps on one CDetectEdge object and hashes the output of each, so a change in the
// smoothing or the gradients is seen even if the final edge maps stay equal.
uint64_t EdgeStepsHash(const CRawImage& grey)
{
    CDetectEdge edge;
    Hasher h;
    for (double sigma : {0.3, 1.0, 2.0}) {
        CRawImage smooth;
        h.Value(edge.GaussianSmooth(grey, sigma, smooth));
        h.Image(smooth);
    }
    std::vector<int> gx, gy, mag;
    h.Value(edge.GetSobelEdge(grey, gx, gy, mag));
    HashVector(h, gx);
    HashVector(h, gy);
    HashVector(h, mag);
    CRawImage map;
    h.Value(edge.GetCannyResult(grey, 0.5, 0.9, map));
    h.Image(map);
    CRawImage rectMap;
    // The rectangle leaves out the first column, the first two rows and the last column. On the 1
    // x 1 image it becomes {1, 2, 0, 1}, with right less than left, so the call meets an inverted
    // rectangle too.
    h.Value(edge.GetEdgeResult(grey, tagRECT{1, 2, grey.m_nWidth - 1, grey.m_nHeight}, 0.4, 0.79, rectMap));
    h.Image(rectMap);
    return h.Result();
}

uint64_t ResizeHash(const CRawImage& source)
{
    Hasher h;
    for (float f : {0.5f, 0.37f, 0.25f, 0.8f, 1.0f, 1.7f, 2.0f}) {
        // The image is resized in place, so each factor starts from a fresh copy; otherwise the
        // factors would multiply and rounding would build up.
        CRawImage image(source);
        h.Value(CImageScale::ResizeImage(image, f));
        h.Image(image);
    }
    for (float f : {0.5f, 0.6f, 1.5f}) {
        // ResizeImageEx gets a bare pointer and the factor but no target size, so the buffer made
        // here has to have the size it writes. The product is taken in double and cut off: 0.6f is
        // slightly above 0.6 as a double, so a width of 10 gives 6.
        const int ow = static_cast<int>(source.m_nWidth * static_cast<double>(f));
        const int oh = static_cast<int>(source.m_nHeight * static_cast<double>(f));
        // A side that shrinks to nothing has no target to write into: 1 x 1 at 0.5 gives 0 and is
        // skipped, while 1.5 gives 1 and runs.
        if (ow < 1 || oh < 1)
            continue;
        CRawImage target;
        target.Init(ow, oh, source.m_nBitCount, CDib::kDefaultResolution);
        CImageScale scale;
        CRawImage copy(source);
        h.Value(scale.ResizeImageEx(copy.Rows(), copy.m_nWidth, copy.m_nHeight, copy.m_nBitCount, target.Rows(), f));
        h.Image(target);
    }
    // ReSizeImage is a separate class from the CImageScale used above and also works in place,
    // hence a new copy for each factor.
    for (float x : {2.0f, 3.0f}) {
        CRawImage image(source);
        ReSizeImage enlarge;
        h.Value(enlarge.ResizeImage(&image, x));
        h.Image(image);
    }
    return h.Result();
}

// Works for grey, colour and binary input alike, as the scaler makes the target itself and nothing
// here depends on the bit depth.
uint64_t ScaleHash(const CRawImage& source)
{
    Hasher h;
    for (double s : {0.6, 0.5, 0.33, 1.0, 1.3, 2.5})
        for (int interpolate : {0, 1}) {
            CRawImage src(source), dst;
            // The second factor is nine tenths of the first, so the two axes never scale alike;
            // even s = 1.0 still changes one of them.
            h.Value(CImageScale::ImageScale(src, dst, s, s * 0.9, interpolate));
            h.Image(dst);
        }
    CRawImage sized(source);
    // The added 1 keeps both sides at least one pixel long: 1 x 1 stays 1 x 1, and 641 x 361
    // becomes 321 x 121.
    h.Value(CImageScale::ScaleToSize(sized, source.m_nWidth / 2 + 1, source.m_nHeight / 3 + 1));
    h.Image(sized);
    return h.Result();
}

uint64_t SharpnessHash(const CRawImage& grey)
{
    CRawImage image(grey);
    CCalRegionGradient g;
    Hasher h;
    const int w = grey.m_nWidth, hh = grey.m_nHeight;
    // The regions are the full image, one drawn in by a pixel, an off-centre part, one reaching
    // past all four sides, and a 2 x 2 box. For 100 x 50 the third is {25, 10, 67, 48}. On the
    // smallest images the second turns inverted and the last lies outside, so the measures also
    // meet such input.
    const tagRECT regions[] = {{0, 0, w, hh},
                               {1, 1, w - 1, hh - 1},
                               {w / 4, hh / 5, w - w / 3, hh - 2},
                               {-5, -5, w + 9, hh + 9},
                               {3, 2, 5, 4}};
    for (const tagRECT& r : regions) {
        for (int mode = 0; mode <= 5; ++mode)
            h.Value(g.GetRegionGradient(image, r, mode));
        h.Value(g.TwiceBlur(image, r));
    }
    // The caller owns this buffer of one byte per pixel without row padding. The vector starts
    // zeroed, so bytes the smoothing leaves alone still hash the same on every run.
    std::vector<unsigned char> smooth(static_cast<size_t>(w) * hh);
    g.GaussianSmooth(image, w, hh, 1.0, smooth.data());
    h.Add(smooth.data(), smooth.size());
    return h.Result();
}

uint64_t GlareHash(const CRawImage& image)
{
    CRawImage copy(image);
    // One detector serves both regions, so anything it keeps from the first search would show in
    // the second.
    CDetectLightspot detector;
    Hasher h;
    const tagRECT regions[] = {{0, 0, image.m_nWidth, image.m_nHeight},
                               {image.m_nWidth / 5, image.m_nHeight / 6, image.m_nWidth - 3, image.m_nHeight - 1}};
    for (const tagRECT& r : regions) {
        // The preset of -1 gives the hash a defined rectangle even if the search leaves spot
        // untouched.
        tagRECT spot{-1, -1, -1, -1};
        h.Value(detector.DetectLightspot(copy, r, spot));
        h.Value(spot);
        h.Value(detector.CalculateBrightTH(copy, r));
    }
    return h.Result();
}

// A bright patch over the image, so that the glare search reaches its region steps.
CRawImage WithPatch(const CRawImage& source)
{
    CRawImage image(source);
    const int bpp = image.m_nBitCount / 8;
    // The patch starts at two fifths of each side and is an eighth of it long, but at least 2
    // pixels: on 641 x 361 it covers columns 256 to 335 and rows 144 to 188. The loops below cap
    // it at the image's edge, which a 1 x 1 image needs as x1 is 2 there.
    const int x0 = image.m_nWidth * 2 / 5, x1 = x0 + std::max(image.m_nWidth / 8, 2);
    const int y0 = image.m_nHeight * 2 / 5, y1 = y0 + std::max(image.m_nHeight / 8, 2);
    for (int y = y0; y < std::min(y1, image.m_nHeight); ++y)
        for (int x = x0 * bpp; x < std::min(x1, image.m_nWidth) * bpp; ++x)
            image.Row(y)[x] = 255;
    return image;
}

// Inpainting of the grey image under a mask of two slanted lines and a blob, at radii 1, 3 and 5.
uint64_t InpaintHash(const CRawImage& grey)
{
    const int w = grey.m_nWidth, h = grey.m_nHeight;
    CImgDataIDCard<unsigned char> image, mask;
    Hasher hash;
    if (!image.Create(w, h) || !mask.Create(w, h))
        return hash.Result();
    // Rows are copied one at a time because the two image types need not have the same row stride.
    for (int y = 0; y < h; ++y)
        std::copy_n(grey.Row(y), w, image.Row(y));
    for (int x = 0; x < w; ++x) {
        for (int t = 0; t < 3; ++t) {
            // Each line is three pixels thick; the first drops a row every 37 columns, the second
            // climbs one every 53. With h = 361 and x = 74 the first marks rows 92 to 94 and the
            // second rows 269 down to 267.
            const int y1 = h / 4 + x / 37 + t, y2 = h * 3 / 4 - x / 53 - t;
            // The slope carries the lines out of low, wide images: at 250 x 3 the last column
            // gives y1 = 6 and y2 = -2, so both ends must be checked before writing.
            if (y1 >= 0 && y1 < h)
                mask.at(y1, x) = 255;
            if (y2 >= 0 && y2 < h)
                mask.at(y2, x) = 1;
        }
    }
    // The blob fills the top-left corner over whatever the lines left there. Images of up to 9 x
    // 6, such as 1 x 1, 2 x 3 and 7 x 5, end up masked completely, with no known pixel to fill
    // from. The three shapes use the mask values 255, 1 and 7.
    for (int y = 0; y < std::min(h, 6); ++y)
        for (int x = 0; x < std::min(w, 9); ++x)
            mask.at(y, x) = 7;
    for (int radius : {1, 3, 5}) {
        // Every radius starts again from the unpainted image, so the results do not depend on the
        // order of the radii.
        CImgDataIDCard<unsigned char> out = image;
        libIDCardQuelby::CInpaint_ inpaint;
        hash.Value(inpaint.process(image, mask, out, radius));
        hash.Add(out.m_data.data(), out.m_data.size());
    }
    return hash.Result();
}

// The lambdas hold a reference to their photo and build the grey, colour and binary images only
// when run, so the sources must outlive the cases. Where a case combines several operators, it
// folds their finished hashes into one more Hasher, and their order is part of the value.
const ophashes::Registrar kOps([](const std::vector<Source>& sources, std::vector<Case>& cases) {
    for (const Source& source : sources) {
        cases.push_back({source.name + " canny", [&source] {
                             CRawImage grey;
                             Grey(source, grey);
                             Hasher h;
                             h.Value(CannyHash(grey, 0.4, 0.79));
                             h.Value(CannyHash(grey, 0.6, 0.95));
                             return h.Result();
                         }});
        cases.push_back({source.name + " edge steps", [&source] {
                             CRawImage grey;
                             Grey(source, grey);
                             return EdgeStepsHash(grey);
                         }});
        cases.push_back({source.name + " resize", [&source] {
                             CRawImage colour, grey;
                             ophashes::CopyOf(source, colour);
                             Grey(source, grey);
                             Hasher h;
                             h.Value(ResizeHash(grey));
                             h.Value(ResizeHash(colour));
                             return h.Result();
                         }});
        cases.push_back({source.name + " scale", [&source] {
                             CRawImage colour, grey, binary;
                             ophashes::CopyOf(source, colour);
                             Grey(source, grey);
                             // The binarisation is run on a copy, so the grey image is sure to
                             // reach its own ScaleHash unchanged.
                             CRawImage copy(grey);
                             copy.GrayToBinary(&binary, 0);
                             Hasher h;
                             h.Value(ScaleHash(grey));
                             h.Value(ScaleHash(colour));
                             h.Value(ScaleHash(binary));
                             return h.Result();
                         }});
        cases.push_back({source.name + " sharpness", [&source] {
                             CRawImage grey;
                             Grey(source, grey);
                             return SharpnessHash(grey);
                         }});
        cases.push_back({source.name + " glare", [&source] {
                             CRawImage colour, grey;
                             ophashes::CopyOf(source, colour);
                             Grey(source, grey);
                             Hasher h;
                             h.Value(GlareHash(WithPatch(grey)));
                             h.Value(GlareHash(WithPatch(colour)));
                             // The photo without the patch is searched too, so the case also
                             // covers the glare the picture has, or lacks, by itself.
                             h.Value(GlareHash(grey));
                             return h.Result();
                         }});
        cases.push_back({source.name + " inpaint", [&source] {
                             CRawImage grey;
                             Grey(source, grey);
                             return InpaintHash(grey);
                         }});
    }
    for (const Size& s : kOddSizes) {
        const std::string name = "generated " + std::to_string(s.w) + "x" + std::to_string(s.h);
        // Gives each listed size its own noise: 1 x 1 gets 132 and 2 x 3 gets 265. The offsets
        // added below keep the images of one size apart as well.
        const uint32_t seed = static_cast<uint32_t>(s.w * 131 + s.h);
        cases.push_back({name + " canny", [s, seed] {
                             const CRawImage grey = Generated(s.w, s.h, 8, seed);
                             Hasher h;
                             h.Value(CannyHash(grey, 0.4, 0.79));
                             h.Value(EdgeStepsHash(grey));
                             return h.Result();
                         }});
        cases.push_back({name + " scale", [s, seed] {
                             Hasher h;
                             for (int bits : {8, 24}) {
                                 const CRawImage image = Generated(s.w, s.h, bits, seed + bits);
                                 h.Value(ResizeHash(image));
                                 h.Value(ScaleHash(image));
                             }
                             return h.Result();
                         }});
        cases.push_back({name + " sharpness glare inpaint", [s, seed] {
                             const CRawImage grey = Generated(s.w, s.h, 8, seed + 3);
                             const CRawImage colour = Generated(s.w, s.h, 24, seed + 4);
                             Hasher h;
                             h.Value(SharpnessHash(grey));
                             h.Value(GlareHash(WithPatch(grey)));
                             h.Value(GlareHash(WithPatch(colour)));
                             h.Value(InpaintHash(grey));
                             return h.Result();
                         }});
    }
    // A camera frame's size, where the operators meet the lengths they are timed on.
    cases.push_back({"generated 1280x720 all", [] {
                         // Despite the name, this case runs the Canny, resize, scale and sharpness
                         // hashes only; the edge steps, glare search and inpainting are not run at
                         // this size.
                         const CRawImage grey = Generated(1280, 720, 8, 5);
                         const CRawImage colour = Generated(1280, 720, 24, 6);
                         Hasher h;
                         h.Value(CannyHash(grey, 0.4, 0.79));
                         h.Value(ResizeHash(grey));
                         h.Value(ResizeHash(colour));
                         h.Value(ScaleHash(grey));
                         h.Value(ScaleHash(colour));
                         h.Value(SharpnessHash(grey));
                         return h.Result();
                     }});
});

} // namespace
