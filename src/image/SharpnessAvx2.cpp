// Built with -mavx2 on x86 only (image/simd.cmake). Only intrinsics and C headers are included, so no inline
// function shared with the rest of the library is compiled here with AVX2. The integer row loops are the plain ones,
// left to the compiler to vectorise with AVX2.
#include "image/SharpnessAvx2.h"
#include "image/Cpu.h"

#if IDCARD_AVX2_KERNELS
#include <immintrin.h>

namespace avx2 {

namespace {

// Widens exactly the 8 bytes from p, unsigned, to 32-bit lanes, so the differences and squares
// that follow can be signed and cannot overflow.
inline __m256i Bytes8(const unsigned char* p)
{
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

} // namespace

// Works only in whole blocks, so up to 7 columns before to are left for the caller to finish from
// the returned x. With from = 1 and to = 20 it covers 1 .. 16 and returns 17. Since each block
// also loads its right neighbours, column to itself must be readable, and from must be at least 1.
int SobelRootRow(const unsigned char* u, const unsigned char* p, const unsigned char* d, int from, int to, int64_t& sum)
{
    __m256i acc = _mm256_setzero_si256();
    int x = from;
    // Each lane adds at most 1,443 per block; 2^20 blocks stay below 2^31.
    int blocks = 0;
    int64_t total = 0;
    for (; x + 8 <= to; x += 8) {
        const __m256i ul = Bytes8(u + x - 1), um = Bytes8(u + x), ur = Bytes8(u + x + 1);
        const __m256i pl = Bytes8(p + x - 1), pr = Bytes8(p + x + 1);
        const __m256i dl = Bytes8(d + x - 1), dm = Bytes8(d + x), dr = Bytes8(d + x + 1);
        // Right column minus left with weights 1, 2, 1, so gx lies within +-1020; gy below is the
        // bottom row minus the top row.
        const __m256i gx = _mm256_sub_epi32(_mm256_add_epi32(_mm256_add_epi32(ur, dr), _mm256_slli_epi32(pr, 1)),
                                            _mm256_add_epi32(_mm256_add_epi32(ul, dl), _mm256_slli_epi32(pl, 1)));
        const __m256i gy = _mm256_sub_epi32(_mm256_add_epi32(_mm256_add_epi32(dl, dr), _mm256_slli_epi32(dm, 1)),
                                            _mm256_add_epi32(_mm256_add_epi32(ul, ur), _mm256_slli_epi32(um, 1)));
        const __m256i s = _mm256_add_epi32(_mm256_mullo_epi32(gx, gx), _mm256_mullo_epi32(gy, gy));
        // The squared sum is at most 2 * 1020^2 = 2,080,800, below 2^24, so its conversion to
        // float is exact. Each root is truncated before it is added: gx = gy = 1 gives 1.41 and
        // adds 1.
        acc = _mm256_add_epi32(acc, _mm256_cvttps_epi32(_mm256_sqrt_ps(_mm256_cvtepi32_ps(s))));
        // Empties the 32-bit lanes into the 64-bit total before they can overflow, then starts a
        // new run of blocks.
        if (++blocks == (1 << 20)) {
            alignas(32) int32_t lanes[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), acc);
            for (int32_t v : lanes)
                total += v;
            acc = _mm256_setzero_si256();
            blocks = 0;
        }
    }
    alignas(32) int32_t lanes[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), acc);
    for (int32_t v : lanes)
        total += v;
    sum += total;
    return x;
}

void MeanOfSums8(const uint16_t* const* h, int i, double inverse, unsigned char* out)
{
    const __m256d c = _mm256_set1_pd(inverse);
    // lo gathers pixels 0 .. 3 and hi pixels 4 .. 7, as a 256-bit register holds only four
    // doubles.
    __m256d lo = _mm256_setzero_pd(), hi = _mm256_setzero_pd();
    for (int k = 0; k < 7; ++k) {
        const __m256i v = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h[k] + i)));
        // Each row is scaled before it is added. Double addition is not associative, so adding the
        // rows first or in another order could round differently and tip a mean across an integer,
        // changing the truncated byte.
        lo = _mm256_add_pd(lo, _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(v)), c));
        hi = _mm256_add_pd(hi, _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(v, 1)), c));
    }
    const __m128i a = _mm256_cvttpd_epi32(_mm256_mul_pd(lo, c));
    const __m128i b = _mm256_cvttpd_epi32(_mm256_mul_pd(hi, c));
    // Seven-byte sums are at most 1785, so the means stay within a byte and neither saturating
    // pack alters them. Only 8 bytes are written to out.
    const __m128i words = _mm_packus_epi32(a, b);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(words, words));
}

// Needs 3 readable bytes before p and 3 after its n bytes. A sum is at most 7 * 255 = 1785, well
// inside 16 bits.
void SevenSumsRow(const unsigned char* p, int n, uint16_t* sums)
{
    // A byte pointer may alias anything, so __restrict is what lets the loop be vectorised; in
    // return, p and sums must not overlap.
    const unsigned char* __restrict in = p;
    uint16_t* __restrict out = sums;
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<uint16_t>(in[i - 3] + in[i - 2] + in[i - 1] + in[i] + in[i + 1] + in[i + 2] + in[i + 3]);
}

void SevenMeansRow(const uint16_t* const* h, int n, unsigned char* mean, unsigned char* flag)
{
    const uint16_t* __restrict h0 = h[0];
    const uint16_t* __restrict h1 = h[1];
    const uint16_t* __restrict h2 = h[2];
    const uint16_t* __restrict h3 = h[3];
    const uint16_t* __restrict h4 = h[4];
    const uint16_t* __restrict h5 = h[5];
    const uint16_t* __restrict h6 = h[6];
    // In chunks, the sums first and then their quotients: two simple loops the compiler vectorises.
    for (int from = 0; from < n; from += 256) {
        const int count = n - from < 256 ? n - from : 256;
        // A window total is at most 49 * 255 = 12,495, so 16-bit lanes suffice. For n = 600 the
        // chunks hold 256, 256 and 88 columns.
        uint16_t total[256];
        for (int i = 0; i < count; ++i) {
            const int k = from + i;
            total[i] = static_cast<uint16_t>(h0[k] + h1[k] + h2[k] + h3[k] + h4[k] + h5[k] + h6[k]);
        }
        unsigned char* __restrict m = mean + from;
        unsigned char* __restrict f = flag + from;
        for (int i = 0; i < count; ++i) {
            // Multiplying the quotient back detects a remainder without a second division: a total
            // of 98 gives mean 2 and flag 1, while 100 also gives mean 2 but flag 0, since 49 * 2
            // is 98.
            const uint16_t q = static_cast<uint16_t>(total[i] / 49);
            m[i] = static_cast<unsigned char>(q);
            f[i] = static_cast<unsigned char>(total[i] == static_cast<uint16_t>(49 * q));
        }
    }
}

int32_t AbsDiffSum(const unsigned char* a, const unsigned char* b, int n)
{
    const __m256i zero = _mm256_setzero_si256();
    __m256i acc = zero;
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        // Yields four 64-bit sums of 8 absolute differences each, at most 2040 apiece, so the
        // accumulator needs no periodic emptying.
        acc = _mm256_add_epi64(acc, _mm256_sad_epu8(x, y));
    }
    alignas(32) int64_t lanes[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), acc);
    // The narrowing relies on the bound on n: 2^23 * 255 is still below 2^31.
    int32_t sum = static_cast<int32_t>(lanes[0] + lanes[1] + lanes[2] + lanes[3]);
    // The last n % 32 bytes are handled one by one, so nothing is read past either row; for n = 70
    // that is 6 bytes.
    for (; i < n; ++i)
        sum += a[i] > b[i] ? a[i] - b[i] : b[i] - a[i];
    return sum;
}

} // namespace avx2

#endif
