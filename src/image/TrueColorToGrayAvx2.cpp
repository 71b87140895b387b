// Built with -mavx2 on x86 only (image/simd.cmake). Only intrinsics and C headers are included, so no inline
// function shared with the rest of the library is compiled here with AVX2.
#include "image/TrueColorToGrayAvx2.h"
#include "image/Cpu.h"

#if IDCARD_AVX2_KERNELS
#include <immintrin.h>

namespace avx2 {

namespace {

// The 48 bytes of 16 pixels from p in two overlapping loads: the lanes of first hold pixels 0 .. 3 and 8 .. 11 from
// their byte 0, those of second pixels 4 .. 7 and 12 .. 15 from their byte 4.
inline void LoadPixelGroups(const unsigned char* p, __m256i& first, __m256i& second)
{
    first = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 24)), 1);
    second = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8))),
                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)), 1);
}

// The default luminance of 16 pixels (48 bytes from p) as 16 words. Each 128-bit lane takes four pixels from each
// of two overlapping loads and spreads every pixel to B G R G, which one multiply-add turns into the words
// 29 B + 99 G and 77 R + 51 G (each at most 128 * 255, so no saturation); adding neighbouring words gives
// 29 B + 150 G + 77 R, which fits 16 unsigned bits.
inline __m256i LuminanceWords(const unsigned char* p)
{
    const __m256i spreadLow = _mm256_setr_epi8(0, 1, 2, 1, 3, 4, 5, 4, 6, 7, 8, 7, 9, 10, 11, 10, 0, 1, 2, 1, 3, 4, 5,
                                               4, 6, 7, 8, 7, 9, 10, 11, 10);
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
inline __m256i ChannelWords(__m256i first, __m256i second, int c)
{
    const auto z = static_cast<char>(0x80);
    const char a = static_cast<char>(c), b = static_cast<char>(c + 3), d = static_cast<char>(c + 6),
               e = static_cast<char>(c + 9);
    const char f = static_cast<char>(c + 4), g = static_cast<char>(c + 7), h = static_cast<char>(c + 10),
               i = static_cast<char>(c + 13);
    const __m256i fromFirst = _mm256_setr_epi8(a, z, b, z, d, z, e, z, z, z, z, z, z, z, z, z, a, z, b, z, d, z, e, z,
                                               z, z, z, z, z, z, z, z);
    const __m256i fromSecond = _mm256_setr_epi8(z, z, z, z, z, z, z, z, f, z, g, z, h, z, i, z, z, z, z, z, z, z, z, z,
                                                f, z, g, z, h, z, i, z);
    return _mm256_or_si256(_mm256_shuffle_epi8(first, fromFirst), _mm256_shuffle_epi8(second, fromSecond));
}

// ConvertInkRow of 16 pixels as 16 words, the same unsigned 16-bit steps.
inline __m256i InkWords(const unsigned char* p)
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

// A grey row 32 pixels at a time from the words of 16 pixels that Words gives: a row that does not end on 32 pixels
// ends with 32 more moved back to end at its last pixel.
template <__m256i (*Words)(const unsigned char*)>
void VectorRow(const unsigned char* src, unsigned char* dst, int width)
{
    for (int x = 0; x < width; x += 32) {
        x = x < width - 32 ? x : width - 32;
        const unsigned char* p = src + 3 * x;
        const __m256i bytes = _mm256_packus_epi16(Words(p), Words(p + 48));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x), _mm256_permute4x64_epi64(bytes, 0xD8));
    }
}

} // namespace

void LuminanceRow(const unsigned char* src, unsigned char* dst, int width)
{
    VectorRow<LuminanceWords>(src, dst, width);
}

void InkRow(const unsigned char* src, unsigned char* dst, int width)
{
    VectorRow<InkWords>(src, dst, width);
}

} // namespace avx2
#endif
