#include "image/TrueColorToGray.h"

#include "image/Cpu.h"
#include "image/TargetImage.h"
#include "image/TrueColorToGrayAvx2.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Sum of 30 % red, 59 % green and 11 % blue, each share truncated on its own.
inline int Luma(int b, int g, int r)
{
    return static_cast<unsigned char>(30 * r / 100 + 59 * g / 100 + 11 * b / 100);
}

// 3 B + 10 G - 2 R in tenths, clamped to a byte.
inline int InkWeighted(int b, int g, int r)
{
    const int v = 3 * b + 10 * g - 2 * r;
    if (v < -9)
        return 0;
    if (v >= 2550)
        return 255;
    return v / 10;
}

// A saturation test: 255 when v is above 160, 0 when below 1, else the luma.
inline int Dominance(int v, int b, int g, int r)
{
    if (v > 160)
        return 255;
    if (v < 1)
        return 0;
    return Luma(b, g, r);
}

inline int Photometric(int b, int g, int r)
{
    return static_cast<int>(std::floor(0.587 * g + 0.299 * r + 0.114 * b));
}

template <typename Pixel>
void ConvertRow(const unsigned char* __restrict src, unsigned char* __restrict dst, int width, Pixel pixel)
{
    for (int x = 0; x < width; ++x)
        dst[x] = static_cast<unsigned char>(pixel(src[3 * x], src[3 * x + 1], src[3 * x + 2]));
}

// Converts every pixel with pixel(b, g, r); the loop is instantiated per filter so the formula is inlined.
template <typename Pixel> void ConvertRows(CRawImage& source, CRawImage& target, Pixel pixel)
{
    for (int y = 0; y < source.m_nHeight; ++y)
        ConvertRow(source.Row(y), target.Row(y), source.m_nWidth, pixel);
}

// The default luminance, in unsigned arithmetic the compiler can vectorise.
IDCARD_VECTOR_CLONES void ConvertDefaultRow(const unsigned char* __restrict src, unsigned char* __restrict dst,
                                            int width)
{
    for (int x = 0; x < width; ++x) {
        const uint32_t b = src[3 * x], g = src[3 * x + 1], r = src[3 * x + 2];
        dst[x] = static_cast<unsigned char>((29 * b + 77 * r + 150 * g) >> 8);
    }
}

// Filter 0 without branches: red pixels keep their red, the others 3 B + 10 G - 2 R in tenths clamped to a byte
// (negative sums give 0, as their truncated tenths do).
IDCARD_VECTOR_CLONES void ConvertInkRow(const unsigned char* __restrict src, unsigned char* __restrict dst, int width)
{
    for (int x = 0; x < width; ++x) {
        const uint16_t b = src[3 * x], g = src[3 * x + 1], r = src[3 * x + 2];
        // Unsigned 16-bit throughout: the positive and negative parts, a saturating difference, the upper clamp and
        // v / 10 for v up to 2550 as a high product.
        const uint16_t plus = static_cast<uint16_t>(3 * b + 10 * g);
        const uint16_t minus = static_cast<uint16_t>(2 * r);
        uint16_t v = static_cast<uint16_t>(plus > minus ? plus - minus : 0);
        v = v < 2550 ? v : uint16_t(2550);
        const uint16_t ink = static_cast<uint16_t>((static_cast<uint32_t>(v) * 6554u) >> 16);
        const uint16_t other = b > g ? b : g;
        const bool red = r > static_cast<uint16_t>(other + 20);
        dst[x] = static_cast<unsigned char>(red ? r : ink);
    }
}

using RowConversion = void (*)(const unsigned char*, unsigned char*, int);

// Every row through the vector form where it runs (AVX2, rows of 32 pixels or more), through the plain one elsewhere.
void ConvertEveryRow(CRawImage& source, CRawImage& target, RowConversion plain, [[maybe_unused]] RowConversion vector)
{
    RowConversion row = plain;
#if IDCARD_AVX2_KERNELS
    if (source.m_nWidth >= 32 && imagecpu::UseAvx2())
        row = vector;
#endif
    for (int y = 0; y < source.m_nHeight; ++y)
        row(source.Row(y), target.Row(y), source.m_nWidth);
}

#if IDCARD_AVX2_KERNELS
constexpr RowConversion kInkVector = avx2::InkRow;
constexpr RowConversion kDefaultVector = avx2::LuminanceRow;
#else
constexpr RowConversion kInkVector = ConvertInkRow;
constexpr RowConversion kDefaultVector = ConvertDefaultRow;
#endif

void ConvertDefault(CRawImage& source, CRawImage& target)
{
    ConvertEveryRow(source, target, ConvertDefaultRow, kDefaultVector);
}

} // namespace

int CTrueColorToGray::ProcessTo(CRawImage* target)
{
    if (m_pSource == nullptr || m_pSource->IsEmpty() || m_pSource->m_nBitCount != 24)
        return 0;
    if (target == nullptr || target == m_pSource)
        return Process();
    if (!PrepareFilterTarget(*target, m_pSource->m_nWidth, m_pSource->m_nHeight, 8, m_pSource->m_nResolutionX))
        return 0;
    CRawImage& src = *m_pSource;
    CRawImage& dst = *target;
    switch (m_nFilter) {
    case 0:
        ConvertEveryRow(src, dst, ConvertInkRow, kInkVector);
        break;
    case 1:
        ConvertRows(src, dst, [](int, int, int r) { return r; });
        break;
    case 2:
        ConvertRows(src, dst, [](int, int g, int) { return g; });
        break;
    case 3:
        ConvertRows(src, dst, [](int b, int, int) { return b; });
        break;
    case 4:
        // Reddish pixels take the weaker of blue and green, the others the stronger.
        ConvertRows(src, dst,
                    [](int b, int g, int r) { return r >= std::max(b, g) ? std::min(b, g) : std::max(b, g); });
        break;
    case 5:
        ConvertRows(src, dst, [](int b, int g, int r) { return Dominance(3 * r - g - b, b, g, r); });
        break;
    case 6:
        ConvertRows(src, dst, [](int b, int g, int r) { return Dominance(3 * g - r - b, b, g, r); });
        break;
    case 7:
        ConvertRows(src, dst, [](int b, int g, int r) { return Dominance(3 * b - g - r, b, g, r); });
        break;
    case 8:
        ConvertRows(src, dst, [](int b, int g, int r) {
            const int v = 3 * b - g - r;
            if (v > 160)
                return 255;
            if (v < 1)
                return 0;
            if (2 * g - 5 > b + r)
                return 245;
            return Luma(b, g, r);
        });
        break;
    case 9:
        ConvertRows(src, dst, [](int b, int g, int r) {
            return b >= r ? Dominance(3 * b - g - r, b, g, r) : Dominance(3 * r - g - b, b, g, r);
        });
        break;
    case 10:
        ConvertRows(src, dst, [](int b, int g, int r) {
            if (b == 255 && g == 255 && r == 255)
                return 245;
            return Photometric(b, g, r);
        });
        break;
    case 11:
        ConvertRows(src, dst, [](int b, int g, int r) { return std::min({b, g, r}); });
        break;
    case 12:
        ConvertRows(src, dst, [](int b, int g, int r) { return InkWeighted(b, g, r); });
        break;
    case 13:
        // Dark, nearly grey pixels keep their brightness; everything else becomes white.
        ConvertRows(src, dst, [](int b, int g, int r) {
            const float mean = static_cast<float>(r + g + b) / 3.0f;
            const float dr = r - mean, dg = g - mean, db = b - mean;
            const float sigma = std::sqrt((dr * dr + dg * dg + db * db) / 3.0f);
            if (sigma <= 45.0f && g < 111 && r < 91 && b < 111)
                return Photometric(b, g, r);
            return 255;
        });
        break;
    case 14:
        ConvertRows(src, dst, [](int b, int g, int r) {
            if (b - g > 20 && b - r > 20)
                return r;
            return InkWeighted(b, g, r);
        });
        break;
    case 15:
        ConvertRows(src, dst, [](int b, int g, int r) { return (38 * b + 15 * r + 75 * g) >> 7; });
        break;
    default:
        ConvertDefault(src, dst);
        break;
    }
    return 1;
}

int CTrueColorToGray::Process()
{
    ProcessInPlaceViaCopy();
    return 1;
}

int CRawImage::TrueColorToGray(CRawImage* target, int filter)
{
    CTrueColorToGray op(this);
    op.SetFilter(filter);
    if (target != nullptr)
        op.ProcessTo(target);
    else
        op.Process();
    return 1;
}
