#include "image/TrueColorToGray.h"

#include "image/TargetImage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
// The 48 bytes of 16 pixels from p in two overlapping loads: the lanes of first hold pixels 0 .. 3 and 8 .. 11 from
// their byte 0, those of second pixels 4 .. 7 and 12 .. 15 from their byte 4.
__attribute__((target("avx2"))) inline void LoadPixelGroups(const unsigned char* p, __m256i& first, __m256i& second)
{
    first = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 24)), 1);
    second = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)), 1);
}

// The default luminance of 16 pixels (48 bytes from p) as 16 words. Each 128-bit lane takes four pixels from each
// of two overlapping loads and spreads every pixel to B G R G, which one multiply-add turns into the words
// 29 B + 99 G and 77 R + 51 G (each at most 128 * 255, so no saturation); adding neighbouring words gives
// 29 B + 150 G + 77 R, which fits 16 unsigned bits.
__attribute__((target("avx2"))) inline __m256i LuminanceWords(const unsigned char* p)
{
    const __m256i spreadLow = _mm256_setr_epi8(0, 1, 2, 1, 3, 4, 5, 4, 6, 7, 8, 7, 9, 10, 11, 10, 0, 1, 2, 1, 3, 4, 5, 4,
                                               6, 7, 8, 7, 9, 10, 11, 10);
    const __m256i spreadHigh = _mm256_setr_epi8(4, 5, 6, 5, 7, 8, 9, 8, 10, 11, 12, 11, 13, 14, 15, 14, 4, 5, 6, 5, 7,
                                                8, 9, 8, 10, 11, 12, 11, 13, 14, 15, 14);
    const __m256i weights = _mm256_set1_epi32(29 | 99 << 8 | 77 << 16 | 51 << 24);
    __m256i first, second;
    LoadPixelGroups(p, first, second);
    const __m256i low = _mm256_maddubs_epi16(_mm256_shuffle_epi8(first, spreadLow), weights);
    const __m256i high = _mm256_maddubs_epi16(_mm256_shuffle_epi8(second, spreadHigh), weights);
    return _mm256_srli_epi16(_mm256_hadd_epi16(low, high), 8);
}

// One channel of the 16 pixels of LoadPixelGroups as 16 words, in pixel order.
__attribute__((target("avx2"))) inline __m256i ChannelWords(__m256i first, __m256i second, int c)
{
    const auto z = static_cast<char>(0x80);
    const char a = static_cast<char>(c), b = static_cast<char>(c + 3), d = static_cast<char>(c + 6),
               e = static_cast<char>(c + 9);
    const char f = static_cast<char>(c + 4), g = static_cast<char>(c + 7), h = static_cast<char>(c + 10),
               i = static_cast<char>(c + 13);
    const __m256i fromFirst =
        _mm256_setr_epi8(a, z, b, z, d, z, e, z, z, z, z, z, z, z, z, z, a, z, b, z, d, z, e, z, z, z, z, z, z, z, z, z);
    const __m256i fromSecond =
        _mm256_setr_epi8(z, z, z, z, z, z, z, z, f, z, g, z, h, z, i, z, z, z, z, z, z, z, z, z, f, z, g, z, h, z, i, z);
    return _mm256_or_si256(_mm256_shuffle_epi8(first, fromFirst), _mm256_shuffle_epi8(second, fromSecond));
}

// ConvertInkRow of 16 pixels as 16 words, the same unsigned 16-bit steps.
__attribute__((target("avx2"))) inline __m256i InkWords(const unsigned char* p)
{
    __m256i first, second;
    LoadPixelGroups(p, first, second);
    const __m256i b = ChannelWords(first, second, 0);
    const __m256i g = ChannelWords(first, second, 1);
    const __m256i r = ChannelWords(first, second, 2);
    const __m256i plus = _mm256_add_epi16(_mm256_add_epi16(b, _mm256_slli_epi16(b, 1)),
                                          _mm256_add_epi16(_mm256_slli_epi16(g, 3), _mm256_slli_epi16(g, 1)));
    __m256i v = _mm256_subs_epu16(plus, _mm256_slli_epi16(r, 1));
    v = _mm256_min_epu16(v, _mm256_set1_epi16(2550));
    const __m256i ink = _mm256_mulhi_epu16(v, _mm256_set1_epi16(6554));
    // Every word is at most 275 here, so the signed comparison is the unsigned one.
    const __m256i red = _mm256_cmpgt_epi16(r, _mm256_add_epi16(_mm256_max_epu16(b, g), _mm256_set1_epi16(20)));
    return _mm256_blendv_epi8(ink, r, red);
}

// A grey row 32 pixels at a time from the words of 16 pixels that Words gives, reading no byte past the row's last
// pixel: a row that does not end on 32 pixels ends with 32 more moved back to end at its last pixel; rows under 32
// pixels go to Plain.
template <__m256i (*Words)(const unsigned char*), void (*Plain)(const unsigned char*, unsigned char*, int)>
__attribute__((target("avx2"))) void VectorRow(const unsigned char* src, unsigned char* dst, int width)
{
    if (width < 32) {
        Plain(src, dst, width);
        return;
    }
    for (int x = 0; x < width; x += 32) {
        x = std::min(x, width - 32);
        const unsigned char* p = src + 3 * x;
        const __m256i bytes = _mm256_packus_epi16(Words(p), Words(p + 48));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x), _mm256_permute4x64_epi64(bytes, 0xD8));
    }
}
#endif

using RowConversion = void (*)(const unsigned char*, unsigned char*, int);

// Every row through the vector form where the processor has AVX2, through the plain one elsewhere.
void ConvertEveryRow(CRawImage& source, CRawImage& target, RowConversion plain, RowConversion vector)
{
    RowConversion row = plain;
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        row = vector;
#else
    (void)vector;
#endif
    for (int y = 0; y < source.m_nHeight; ++y)
        row(source.Row(y), target.Row(y), source.m_nWidth);
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
constexpr RowConversion kInkVector = VectorRow<InkWords, ConvertInkRow>;
constexpr RowConversion kDefaultVector = VectorRow<LuminanceWords, ConvertDefaultRow>;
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
