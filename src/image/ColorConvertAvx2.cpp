// Built with -mavx2 on x86 only (image/simd.cmake). Only intrinsics and C headers are included, so no inline
// function shared with the rest of the library is compiled here with AVX2.
#include "image/ColorConvertAvx2.h"
#include "image/Cpu.h"

#if IDCARD_AVX2_KERNELS
#include <immintrin.h>

#include <cstdint>
#include <cstring>

namespace avx2 {

// Sixteen grey pixels into 48 colour bytes by three byte shuffles of one load.
int GreyRowToColour(const unsigned char* __restrict src, unsigned char* __restrict dst, int width, bool stream)
{
    const __m128i first = _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
    const __m128i second = _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
    const __m128i third = _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
    const auto store = [stream](unsigned char* at, __m128i v) {
        if (stream)
            _mm_stream_si128(reinterpret_cast<__m128i*>(at), v);
        else
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v);
    };
    int x = 0;
    if (stream)
        for (; x < width && (reinterpret_cast<uintptr_t>(dst) & 15) != 0; ++x, dst += 3)
            dst[0] = dst[1] = dst[2] = src[x];
    for (; x + 16 <= width; x += 16, dst += 48) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
        store(dst, _mm_shuffle_epi8(v, first));
        store(dst + 16, _mm_shuffle_epi8(v, second));
        store(dst + 32, _mm_shuffle_epi8(v, third));
    }
    return x;
}

// Thirty-two pixels from four source bytes: each byte is spread over the eight lanes of its pixels, and a lane
// whose bit is clear (white) compares equal to zero, which gives 255.
int BitRowToGrey(const unsigned char* __restrict src, unsigned char* __restrict dst, int bytes)
{
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3,
                                            3, 3, 3, 3, 3, 3, 3);
    const __m256i bits = _mm256_set1_epi64x(static_cast<long long>(0x0102040810204080ull));
    const __m256i zero = _mm256_setzero_si256();
    int k = 0;
    for (; k + 4 <= bytes; k += 4, dst += 32) {
        int32_t word;
        std::memcpy(&word, src + k, 4);
        const __m256i v = _mm256_shuffle_epi8(_mm256_set1_epi32(word), spread);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_cmpeq_epi8(_mm256_and_si256(v, bits), zero));
    }
    return k;
}

} // namespace avx2
#endif
