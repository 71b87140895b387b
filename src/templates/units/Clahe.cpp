/*
 * Evens out local contrast in 8-bit planes and registers the unit that applies this to images.
 * Process copies each colour channel into a contiguous plane and hands it to OptimizeImg, which
 * builds one clipped histogram per region, turns it into a grey-level map and then blends the maps
 * of neighbouring regions across the plane. One array holds first the counts and then the maps, so
 * the steps for a region must run in order. A plane that is refused is not copied back, and its
 * channel stays as it was.
 */
#include "templates/units/Clahe.h"

#include "templates/ProcessImage.h"
#include "templates/XmlValue.h"

#include <algorithm>
#include <cwchar>
#include <new>

namespace {

// Nothing here reads this object; it exists for its constructor, which receives the unit's
// identifier and its maker during static initialisation.
const CProcessUnitRegistrar kClahe(PROCESS_OPTIMIZE_IMAGE_ON_CLAHE, &MakeUnit<COptimizeImageOnClahe>);

} // namespace

int CClahe::OptimizeImg(unsigned char* pixels, unsigned width, unsigned height, unsigned char min, unsigned char max,
                        unsigned regionsX, unsigned regionsY, unsigned bins, float clipLimit)
{
    if (pixels == nullptr || width == 0 || height == 0)
        return -1000;
    if (regionsX > kMaxRegionsX)
        return -1;
    if (regionsY > kMaxRegionsY)
        return -2;
    if (regionsX == 0 || width % regionsX)
        return regionsX == 0 ? -7 : -3;
    if (regionsY == 0 || height % regionsY)
        return regionsY == 0 ? -7 : -4;
    if (min >= max)
        return -6;
    if (regionsX < 2 || regionsY < 2)
        return -7;
    // A limit of exactly 1 counts as success with nothing to do, but only after the arguments have
    // passed the checks above.
    if (clipLimit == 1.0f)
        return 0;
    if (bins == 0)
        bins = 128;

    // One block of bins entries per region, row by row: region (rx, ry) starts at bins * (ry *
    // regionsX + rx).
    std::vector<unsigned long> maps;
    try {
        maps.assign(static_cast<size_t>(regionsX) * regionsY * bins, 0);
    } catch (const std::bad_alloc&) {
        return -8;
    }
    const unsigned rw = width / regionsX;
    const unsigned rh = height / regionsY;
    const unsigned long pixelsPerRegion = static_cast<unsigned long>(rw) * rh;
    // Used when the limit is not positive: a fixed count of 16384, which can clip only in regions
    // with more pixels than that.
    unsigned long clip = 1UL << 14;
    if (clipLimit > 0.0f) {
        // No bin holds more than the region's pixels, so a larger clip clips nothing; bounding it first keeps the
        // conversion of a huge (or infinite) limit defined.
        const double wanted = static_cast<double>(clipLimit) * static_cast<float>(pixelsPerRegion) / bins;
        // The limit is a multiple of the average bin count. A 100 x 100 region with 128 bins
        // averages 78.1, so limit 3 gives a clip of 234, and a limit of 128 or more clips nothing.
        // At least 1 is kept so that bins can hold something.
        clip = wanted >= static_cast<double>(pixelsPerRegion)
                   ? pixelsPerRegion
                   : std::max(1UL, static_cast<unsigned long>(clipLimit * static_cast<float>(pixelsPerRegion) / bins));
    }

    unsigned char lut[256] = {};
    MakeLut(lut, min, max, bins);
    // All maps must be finished before the blending starts, because blending overwrites the plane
    // whose original values the histograms count.
    for (unsigned ry = 0; ry < regionsY; ++ry)
        for (unsigned rx = 0; rx < regionsX; ++rx) {
            unsigned long* histogram = &maps[static_cast<size_t>(bins) * (ry * regionsX + rx)];
            const unsigned char* region = pixels + static_cast<size_t>(ry) * rh * width + static_cast<size_t>(rx) * rw;
            MakeHistogram(region, width, rw, rh, histogram, bins, lut);
            ClipHistogram(histogram, bins, clip);
            MapHistogram(histogram, min, max, bins, pixelsPerRegion);
        }

    // Tiles run between region centres; the half tiles at the borders take the nearest regions' maps.
    unsigned y0 = 0;
    // There is one more row of tiles than of regions. Height 102 with two regions gives rh = 51
    // and tiles of 25, 51 and 26 rows, which add up to 102; giving the last tile the rounded-up
    // half keeps odd region sizes fully covered.
    for (unsigned ty = 0; ty <= regionsY; ++ty) {
        unsigned th, yu, yb;
        if (ty == 0) {
            th = rh >> 1;
            yu = yb = 0;
        } else if (ty == regionsY) {
            th = rh - (rh >> 1);
            yu = yb = regionsY - 1;
        } else {
            th = rh;
            yu = ty - 1;
            yb = ty;
        }
        unsigned x0 = 0;
        for (unsigned tx = 0; tx <= regionsX; ++tx) {
            unsigned tw, xl, xr;
            if (tx == 0) {
                tw = rw >> 1;
                xl = xr = 0;
            } else if (tx == regionsX) {
                tw = rw - (rw >> 1);
                xl = xr = regionsX - 1;
            } else {
                tw = rw;
                xl = tx - 1;
                xr = tx;
            }
            // A region one pixel wide or high makes the first tile empty, since 1 >> 1 is 0.
            if (tw > 0 && th > 0)
                Interpolate(pixels + static_cast<size_t>(y0) * width + x0, width,
                            &maps[static_cast<size_t>(bins) * (yu * regionsX + xl)],
                            &maps[static_cast<size_t>(bins) * (yu * regionsX + xr)],
                            &maps[static_cast<size_t>(bins) * (yb * regionsX + xl)],
                            &maps[static_cast<size_t>(bins) * (yb * regionsX + xr)], tw, th, lut);
            x0 += tw;
        }
        y0 += th;
    }
    return 0;
}

// Entries outside min..max are not written and keep the caller's 0, so such pixels count in the
// first bin.
void CClahe::MakeLut(unsigned char* lut, unsigned char min, unsigned char max, unsigned bins)
{
    // The added 1 keeps each result below bins: for 0..255 and 128 bins, size is 2 and 255 falls
    // in bin 127. A range narrower than bins gives size 1 and leaves the upper bins empty.
    const unsigned size = 1 + (max - min) / bins;
    // v is wider than a byte so that the loop can end when max is 255.
    for (unsigned v = min; v <= max; ++v)
        lut[v] = static_cast<unsigned char>((v - min) / size);
}

void CClahe::MakeHistogram(const unsigned char* region, unsigned stride, unsigned w, unsigned h,
                           unsigned long* histogram, unsigned bins, const unsigned char* lut)
{
    std::fill(histogram, histogram + bins, 0UL);
    for (unsigned y = 0; y < h; ++y) {
        const unsigned char* row = region + static_cast<size_t>(y) * stride;
        for (unsigned x = 0; x < w; ++x)
            ++histogram[lut[row[x]]];
    }
}

// Counts above the clip go to a common excess, which is spread evenly and then one count at a time over the bins
// still below the clip. The spreading stops when a whole round finds no bin below the clip, so a clip too low to
// hold every pixel cannot keep it going.
void CClahe::ClipHistogram(unsigned long* histogram, unsigned bins, unsigned long clip)
{
    unsigned long excess = 0;
    for (unsigned i = 0; i < bins; ++i)
        if (histogram[i] > clip)
            excess += histogram[i] - clip;
    // Example with clip 5 and counts 10, 2, 3, 1: excess is 5, incr 1 and upper 4, so this pass
    // gives 5, 3, 4, 2 and leaves 2 counts to place. No bin takes more than incr, so excess cannot
    // drop below 0 here.
    const unsigned long incr = excess / bins;
    const unsigned long upper = clip - incr;
    for (unsigned i = 0; i < bins; ++i) {
        if (histogram[i] > clip) {
            histogram[i] = clip;
        } else if (histogram[i] > upper) {
            excess -= clip - histogram[i];
            histogram[i] = clip;
        } else {
            excess -= incr;
            histogram[i] += incr;
        }
    }
    while (excess > 0) {
        const unsigned long before = excess;
        for (unsigned start = 0; excess > 0 && start < bins; ++start) {
            // Spaces the remaining counts over the whole range instead of filling the low bins
            // first, and each new start shifts the grid by one. In the example above, step 2
            // raises the third bin, then step 4 raises the second, ending at 5, 4, 5, 2.
            const unsigned long step = std::max(1UL, bins / excess);
            for (unsigned long i = start; i < bins && excess > 0; i += step)
                if (histogram[i] < clip) {
                    ++histogram[i];
                    --excess;
                }
        }
        if (excess == before)
            break;
    }
}

void CClahe::MapHistogram(unsigned long* histogram, unsigned char min, unsigned char max, unsigned bins,
                          unsigned long pixels)
{
    const float scale = static_cast<float>(max - min) / static_cast<float>(pixels);
    unsigned long sum = 0;
    for (unsigned i = 0; i < bins; ++i) {
        sum += histogram[i];
        histogram[i] = std::min(static_cast<unsigned long>(min + static_cast<float>(sum) * scale),
                                static_cast<unsigned long>(max));
    }
}

void CClahe::Interpolate(unsigned char* tile, unsigned stride, const unsigned long* lu, const unsigned long* ru,
                         const unsigned long* lb, const unsigned long* rb, unsigned w, unsigned h,
                         const unsigned char* lut)
{
    // 64-bit: the weighted sum of a tile of a 50-megapixel plane passes 32 bits.
    const uint64_t area = static_cast<uint64_t>(w) * h;
    // When the tile area is a power of two, a shift gives the same quotient as the division: 64 x
    // 64 = 4096 shifts by 12.
    unsigned shift = 0;
    const bool power = (area & (area - 1)) == 0;
    if (power)
        for (uint64_t a = area; a > 1; a >>= 1)
            ++shift;
    for (uint64_t yc = 0, yi = h; yc < h; ++yc, --yi) {
        unsigned char* row = tile + static_cast<size_t>(yc) * stride;
        for (uint64_t xc = 0, xi = w; xc < w; ++xc, --xi) {
            const unsigned v = lut[row[xc]];
            // The four weights add up to w * h, which the next step divides out. In a 4 x 4 tile
            // at xc = 1, yc = 0, maps giving 100 on the left and 140 on the right yield 4 * (3 *
            // 100 + 140) / 16 = 110.
            const uint64_t sum = yi * (xi * lu[v] + xc * ru[v]) + yc * (xi * lb[v] + xc * rb[v]);
            // Writing in place works because tiles do not overlap, so each pixel is looked up in
            // lut before it changes.
            row[xc] = static_cast<unsigned char>(power ? sum >> shift : sum / area);
        }
    }
}

// ---- COptimizeImageOnClahe

int COptimizeImageOnClahe::Read(CMarkup& xml)
{
    if (!xml.FindElem(L"COptimizeImageOnClahe"))
        return 0;
    CStdStringW text = xml.GetAttrib(L"fContrastType");
    // A missing or non-numeric attribute becomes 0, which makes Process return without touching
    // the image.
    fContrastType = text.empty() ? 0.0f : static_cast<float>(std::wcstod(text.c_str(), nullptr));
    return 1;
}

int COptimizeImageOnClahe::Save(CMarkup&)
{
    return 1;
}

int COptimizeImageOnClahe::Process(CRawImage& image)
{
    // Written as a negation so that a NaN limit is refused as well.
    if (!(fContrastType > 1.0f))
        return 0;
    if ((image.m_nBitCount != 8 && image.m_nBitCount != 24) || image.IsEmpty() || image.Rows() == nullptr)
        return 0;
    const unsigned W = static_cast<unsigned>(image.m_nWidth);
    const unsigned H = static_cast<unsigned>(image.m_nHeight);
    const int channels = image.m_nBitCount / 8;
    CClahe clahe;
    std::vector<unsigned char> plane(static_cast<size_t>(W) * H);
    for (int c = 0; c < channels; ++c) {
        // Each channel gets its own range and its own maps, so the balance between colours can
        // shift.
        unsigned char lo = 255, hi = 0;
        for (unsigned y = 0; y < H; ++y) {
            const unsigned char* row = image.Row(static_cast<int>(y));
            for (unsigned x = 0; x < W; ++x) {
                const unsigned char v = row[x * channels + c];
                plane[static_cast<size_t>(y) * W + x] = v;
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        }
        // A flat channel has lo equal to hi and is refused, while the others may still change. An
        // odd width or height is refused for every channel, because the 2 x 2 regions must divide
        // it evenly.
        if (clahe.OptimizeImg(plane.data(), W, H, lo, hi, 2, 2, 128, fContrastType) != 0)
            continue;
        for (unsigned y = 0; y < H; ++y) {
            unsigned char* row = image.Row(static_cast<int>(y));
            for (unsigned x = 0; x < W; ++x)
                row[x * channels + c] = plane[static_cast<size_t>(y) * W + x];
        }
    }
    return 1;
}

int COptimizeImageOnClahe::ProcessImageALL(std::vector<CRawImagePlus>& images, int reference)
{
    return ProcessEach(images, reference, 0);
}
