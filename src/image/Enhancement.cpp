/*
 * Flattens the lighting of a 24-bit picture by scaling each pixel's brightness against the
 * brightness of the paper around it, leaving hue and saturation alone. The CRawImage entry points
 * build a CEnhancement and hand it the target; in-place work goes through a copy and comes back to
 * ProcessTo, which holds the whole sequence. There the pixels are split into three float planes, a
 * morphological closing of the V plane gives the paper estimate, V is divided by it, and the
 * planes are joined again. The planes are indexed by pixel without row padding, so they fit only
 * an image of the same width and height.
 */
#include "image/Enhancement.h"
#include "image/GrayMorphology.h"

#include "image/OperatorTarget.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Half side of the square window of the paper estimate (a 21 x 21 window, the odd window nearest 20 x 20).
constexpr int kPaperRadius = 10;

inline float Cap255(float v)
{
    // Truncates rather than rounds, so 0.999 gives 254. The upper cap matters after whiteAdjusted,
    // which can push V past 255.
    const float t = std::trunc(v * 255.0f);
    return t > 255.0f ? 255.0f : (t < 0.0f ? 0.0f : t);
}

} // namespace

float CEnhancement::threeway_max(float a, float b, float c)
{
    return std::max(a, std::max(b, c));
}

float CEnhancement::threeway_min(float a, float b, float c)
{
    return std::min(a, std::min(b, c));
}

// Hexcone conversion of channels in 0 .. 1; hue in whole turns (sixths of the circle divided by 6), 0 for grey.
void CEnhancement::rgbToHsv_pix(float r, float g, float b, float& h, float& s, float& v)
{
    const float mx = threeway_max(r, g, b);
    const float mn = threeway_min(r, g, b);
    const float d = mx - mn;
    v = mx;
    s = mx == 0.0f ? 0.0f : d / mx;
    // Grey has no hue, and leaving here also avoids dividing by zero below.
    if (d == 0.0f) {
        h = 0.0f;
        return;
    }
    // Exact comparison is sound because mx is a copy of one of the channels. For 0.2, 0.4, 0.6 the
    // third is largest: (0.2 - 0.4) / 0.4 + 4 = 3.5 sixths, so h is about 0.583.
    if (mx == r)
        h = (g - b) / d + (g < b ? 6.0f : 0.0f);
    else if (mx == g)
        h = (b - r) / d + 2.0f;
    else
        h = (r - g) / d + 4.0f;
    h /= 6.0f;
}

void CEnhancement::hsvToRgb_pix(float h, float s, float v, float& r, float& g, float& b)
{
    const int i = static_cast<int>(std::floor(h * 6.0f));
    const float f = h * 6.0f - i;
    const float p = v * (1.0f - s);
    const float q = v * (1.0f - f * s);
    const float t = v * (1.0f - (1.0f - f) * s);
    // Wraps the sector into 0 .. 5: a hue of exactly 1 gives i = 6 and lands in sector 0, the same
    // as hue 0.
    switch (((i % 6) + 6) % 6) {
    case 0:
        r = v, g = t, b = p;
        break;
    case 1:
        r = q, g = v, b = p;
        break;
    case 2:
        r = p, g = v, b = t;
        break;
    case 3:
        r = p, g = q, b = v;
        break;
    case 4:
        r = t, g = p, b = v;
        break;
    default:
        r = v, g = p, b = q;
        break;
    }
}

void CEnhancement::RGB2HSV(const CRawImage& image, std::vector<float>& hue, std::vector<float>& sat,
                           std::vector<float>& val)
{
    const size_t n = static_cast<size_t>(image.m_nWidth) * image.m_nHeight;
    hue.assign(n, 0.0f);
    sat.assign(n, 0.0f);
    val.assign(n, 0.0f);
    size_t k = 0;
    for (int y = 0; y < image.m_nHeight; ++y) {
        const unsigned char* p = image.Row(y);
        for (int x = 0; x < image.m_nWidth; ++x, p += 3, ++k) {
            float h, s, v;
            rgbToHsv_pix(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, h, s, v);
            hue[k] = Cap255(h);
            sat[k] = Cap255(s);
            val[k] = Cap255(v);
        }
    }
}

void CEnhancement::HSV2RGB(const std::vector<float>& hue, const std::vector<float>& sat, const std::vector<float>& val,
                           CRawImage& image)
{
    size_t k = 0;
    for (int y = 0; y < image.m_nHeight; ++y) {
        unsigned char* p = image.Row(y);
        for (int x = 0; x < image.m_nWidth; ++x, p += 3, ++k) {
            float r, g, b;
            hsvToRgb_pix(hue[k] / 255.0f, sat[k] / 255.0f, val[k] / 255.0f, r, g, b);
            // Channels go back in the byte order RGB2HSV read them, so which colour byte 0 holds
            // does not matter to the round trip.
            p[0] = static_cast<unsigned char>(Cap255(r));
            p[1] = static_cast<unsigned char>(Cap255(g));
            p[2] = static_cast<unsigned char>(Cap255(b));
        }
    }
}

void CEnhancement::getUcharV(const std::vector<float>& val, std::vector<unsigned char>& bytes)
{
    // Must run before whiteAdjusted: V is still whole numbers in 0 .. 255 here, so the cast loses
    // nothing.
    bytes.resize(val.size());
    for (size_t k = 0; k < val.size(); ++k)
        bytes[k] = static_cast<unsigned char>(val[k]);
}

void CEnhancement::whiteAdjusted(std::vector<float>& val, const std::vector<unsigned char>& paper) const
{
    const float k = m_nParam >= 0 && m_nParam <= 100 ? static_cast<float>(m_nParam + 193) : 293.0f;
    // With k = 293 and paper 220, a V of 200 becomes about 266 and is later capped to white, while
    // ink at 60 becomes about 80. The zero test keeps 0 / 0 out of the later byte conversion.
    for (size_t i = 0; i < val.size(); ++i)
        val[i] = paper[i] == 0 ? 0.0f : k * val[i] / paper[i];
}

int CEnhancement::IsBlackImage(CRawImage& image)
{
    CRawImage grey;
    image.TrueColorToGray(&grey, 0);
    if (!imageops::HasPixels(&grey) || grey.m_nBitCount != 8)
        return 0;
    // 64 bits, because 255 per pixel would overflow 32 bits beyond about 8.4 million pixels.
    int64_t sum = 0;
    for (int y = 0; y < grey.m_nHeight; ++y) {
        const unsigned char* row = grey.Row(y);
        for (int x = 0; x < grey.m_nWidth; ++x)
            sum += row[x];
    }
    const int64_t mean = sum / (static_cast<int64_t>(grey.m_nWidth) * grey.m_nHeight);
    return mean < 141 ? 1 : 0;
}

// A dark picture is inverted first (and the result inverted back), so that the paper is the bright part. The
// work runs on a copy, so the source keeps its pixels when the target is another image.
int CEnhancement::ProcessTo(CRawImage* target)
{
    if (!imageops::HasPixels(m_pSource) || target == nullptr || m_pSource->m_nBitCount != 24)
        return 0;
    CRawImage work;
    if (work.Copy(m_pSource) != 1)
        return 0;
    // Decided once and kept, since the adjustment changes the mean and the second inversion must
    // match the first.
    const bool dark = IsBlackImage(work) != 0;
    if (dark)
        work.Invert(nullptr, tagRECT{});
    const int w = work.m_nWidth, h = work.m_nHeight;
    if (w < 1 || h < 1)
        return 0;
    std::vector<float> hue, sat, val;
    RGB2HSV(work, hue, sat, val);
    std::vector<unsigned char> paper;
    getUcharV(val, paper);
    // Closing: the dilation spreads the paper over the ink, the erosion brings the paper's edges back.
    std::vector<unsigned char> closed(paper.size());
    unsigned char* dilated = closed.data();
    Dilat_Grayscale(paper.data(), dilated, w, h, kPaperRadius);
    // The estimate overwrites the byte copy of V; the unadjusted V is still in val for the
    // division.
    Erode_Grayscale(closed.data(), paper.data(), w, h, kPaperRadius);
    whiteAdjusted(val, paper);
    HSV2RGB(hue, sat, val, work);
    if (dark)
        work.Invert(nullptr, tagRECT{});
    // A target that already holds an image keeps its own resolution, even when it is initialised
    // anew for a different size or depth.
    const int resolution = target->IsEmpty() ? m_pSource->m_nResolutionX : target->m_nResolutionX;
    if (target->m_nWidth != w || target->m_nHeight != h || target->m_nBitCount != 24 || target->IsEmpty()) {
        if (target->Init(w, h, 24, resolution) != 1)
            return 0;
        target->m_nLightType = m_pSource->m_nLightType;
    }
    for (int y = 0; y < h; ++y)
        std::copy(work.Row(y), work.Row(y) + static_cast<size_t>(w) * 3, target->Row(y));
    return 1;
}

int CEnhancement::Process()
{
    if (!imageops::HasPixels(m_pSource))
        return 0;
    // The copy becomes the source and the original the target, so the two differ and EnhancementEx
    // takes the ProcessTo branch instead of calling Process again.
    CRawImage copy;
    copy.Copy(m_pSource);
    copy.EnhancementEx(m_pSource, 0, 0, m_nParam);
    return 1;
}

int CRawImage::Enhancement(CRawImage* target, int, int)
{
    // No SetParams call, so the default strength of 100 applies, a factor of 293.
    CEnhancement op(this);
    if (target != nullptr && target != this)
        op.ProcessTo(target);
    else
        op.Process();
    return 1;
}

int CRawImage::EnhancementEx(CRawImage* target, int, int, int p)
{
    CEnhancement op(this);
    op.SetParams(p);
    if (target != nullptr && target != this)
        op.ProcessTo(target);
    else
        op.Process();
    return 1;
}
