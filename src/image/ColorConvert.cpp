#include "image/ColorConvert.h"

#include "image/BitRow.h"
#include "image/OperatorTarget.h"
#include "image/TargetImage.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Runs an operator in place when its source has the bit count it converts; answers 0 at once otherwise, so a
// refused conversion reports its failure and leaves the image alone.
template <class Op> int InPlace(CRawImage* source, int wanted)
{
    if (!imageops::HasPixels(source) || (wanted != 0 && source->m_nBitCount != wanted))
        return 0;
    CRawImage copy;
    copy.Copy(source);
    Op fromCopy(&copy);
    return fromCopy.ProcessTo(source);
}

// The eight grey bytes of each 1-bit source byte, most significant bit first; a set bit is black.
const std::array<uint64_t, 256>& BitsToGreyTable()
{
    static const std::array<uint64_t, 256> table = [] {
        std::array<uint64_t, 256> t{};
        for (int b = 0; b < 256; ++b) {
            const unsigned char bits = static_cast<unsigned char>(b);
            unsigned char bytes[8];
            for (int k = 0; k < 8; ++k)
                bytes[k] = bitrow::IsBlack(&bits, k) ? 0 : 255;
            std::memcpy(&t[static_cast<size_t>(b)], bytes, 8);
        }
        return t;
    }();
    return table;
}

// One grey row into three equal bytes per pixel, four pixels at a time as three 32-bit words.
void GreyRowToColourWords(const unsigned char* src, unsigned char* dst, int width)
{
    int x = 0;
    for (; x + 4 <= width; x += 4, dst += 12) {
        const uint32_t a = src[x], b = src[x + 1], c = src[x + 2], d = src[x + 3];
        const uint32_t w0 = a | a << 8 | a << 16 | b << 24;
        const uint32_t w1 = b | b << 8 | c << 16 | c << 24;
        const uint32_t w2 = c | d << 8 | d << 16 | d << 24;
        std::memcpy(dst, &w0, 4);
        std::memcpy(dst + 4, &w1, 4);
        std::memcpy(dst + 8, &w2, 4);
    }
    for (; x < width; ++x, dst += 3)
        dst[0] = dst[1] = dst[2] = src[x];
}

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
// Sixteen grey pixels into 48 colour bytes by three byte shuffles of one load. With stream set the stores bypass
// the cache (for targets far larger than it, where they would only evict the source); the first pixels are then
// written one by one until the target is 16-byte aligned.
__attribute__((target("avx2"))) void GreyRowToColourAvx2(const unsigned char* __restrict src,
                                                         unsigned char* __restrict dst, int width, bool stream)
{
    const __m128i first = _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
    const __m128i second = _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
    const __m128i third = _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
    const auto store = [stream](unsigned char* at, __m128i v) __attribute__((target("avx2")))
    {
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
    GreyRowToColourWords(src + x, dst, width - x);
}

void GreyRowToColour(const unsigned char* src, unsigned char* dst, int width, bool stream)
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        GreyRowToColourAvx2(src, dst, width, stream);
    else
        GreyRowToColourWords(src, dst, width);
}

// Thirty-two pixels of a 1-bit row into 32 grey bytes from four source bytes: each byte is spread over the eight
// lanes of its pixels, and a lane whose bit is clear (white) compares equal to zero, which gives 255.
__attribute__((target("avx2"))) void BitRowToGreyAvx2(const unsigned char* __restrict src,
                                                     unsigned char* __restrict dst, int bytes)
{
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3,
                                            3, 3, 3, 3, 3, 3, 3);
    const __m256i bits = _mm256_set1_epi64x(static_cast<long long>(0x0102040810204080ull));
    const __m256i zero = _mm256_setzero_si256();
    const auto& table = BitsToGreyTable();
    int k = 0;
    for (; k + 4 <= bytes; k += 4, dst += 32) {
        int32_t word;
        std::memcpy(&word, src + k, 4);
        const __m256i v = _mm256_shuffle_epi8(_mm256_set1_epi32(word), spread);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_cmpeq_epi8(_mm256_and_si256(v, bits), zero));
    }
    for (; k < bytes; ++k, dst += 8)
        std::memcpy(dst, &table[src[k]], 8);
}

// The whole source bytes of a 1-bit row into 8 grey bytes each.
void BitRowToGrey(const unsigned char* src, unsigned char* dst, int bytes)
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        BitRowToGreyAvx2(src, dst, bytes);
        return;
    }
    const auto& table = BitsToGreyTable();
    for (int k = 0; k < bytes; ++k)
        std::memcpy(dst + 8 * k, &table[src[k]], 8);
}

// Streaming stores pay off once the colour target is this large.
constexpr size_t kStreamBytes = size_t{16} << 20;

void FinishStreaming(bool stream)
{
    if (stream)
        _mm_sfence();
}
#else
void GreyRowToColour(const unsigned char* src, unsigned char* dst, int width, bool /*stream*/)
{
    GreyRowToColourWords(src, dst, width);
}

constexpr size_t kStreamBytes = SIZE_MAX;

void FinishStreaming(bool /*stream*/) {}

void BitRowToGrey(const unsigned char* src, unsigned char* dst, int bytes)
{
    const auto& table = BitsToGreyTable();
    for (int k = 0; k < bytes; ++k)
        std::memcpy(dst + 8 * k, &table[src[k]], 8);
}
#endif

} // namespace

int CGrayToTrueColor::ProcessTo(CRawImage* target)
{
    if (target == nullptr || !imageops::HasPixels(m_pSource) || m_pSource->m_nBitCount != 8)
        return 0;
    if (target == m_pSource)
        return Process();
    const int width = m_pSource->m_nWidth, height = m_pSource->m_nHeight;
    if (!imageops::PrepareTarget(*target, width, height, 24, m_pSource->m_nResolutionX))
        return 0;
    const bool stream = target->BlockSize() >= kStreamBytes;
    for (int y = 0; y < height; ++y)
        GreyRowToColour(m_pSource->Row(y), target->Row(y), width, stream);
    FinishStreaming(stream);
    return 1;
}

int CGrayToTrueColor::Process()
{
    return InPlace<CGrayToTrueColor>(m_pSource, 8);
}

int CBinToGray::ProcessTo(CRawImage* target)
{
    if (target == nullptr || !imageops::HasPixels(m_pSource) || m_pSource->m_nBitCount != 1)
        return 0;
    if (target == m_pSource)
        return Process();
    const int width = m_pSource->m_nWidth, height = m_pSource->m_nHeight;
    if (!imageops::PrepareTarget(*target, width, height, 8, m_pSource->m_nResolutionX))
        return 0;
    const auto& table = BitsToGreyTable();
    const int whole = width / 8, rest = width % 8;
    for (int y = 0; y < height; ++y) {
        const unsigned char* src = m_pSource->Row(y);
        unsigned char* dst = target->Row(y);
        BitRowToGrey(src, dst, whole);
        if (rest)
            std::memcpy(dst + 8 * whole, &table[src[whole]], static_cast<size_t>(rest));
    }
    return 1;
}

int CBinToGray::Process()
{
    return InPlace<CBinToGray>(m_pSource, 1);
}

int CBinToTrueColor::ProcessTo(CRawImage* target)
{
    if (target == nullptr || !imageops::HasPixels(m_pSource) || m_pSource->m_nBitCount != 1)
        return 0;
    if (target == m_pSource)
        return Process();
    const int width = m_pSource->m_nWidth, height = m_pSource->m_nHeight;
    if (!imageops::PrepareTarget(*target, width, height, 24, m_pSource->m_nResolutionX))
        return 0;
    for (int y = 0; y < height; ++y) {
        const unsigned char* src = m_pSource->Row(y);
        unsigned char* dst = target->Row(y);
        for (int x = 0; x < width; ++x, dst += 3) {
            const unsigned char v = bitrow::IsBlack(src, x) ? 0 : 255;
            dst[0] = dst[1] = dst[2] = v;
        }
    }
    return 1;
}

int CBinToTrueColor::Process()
{
    return InPlace<CBinToTrueColor>(m_pSource, 1);
}

int CFlipVert::ProcessTo(CRawImage* target)
{
    if (target == nullptr || !imageops::HasPixels(m_pSource))
        return 0;
    if (target == m_pSource)
        return Process();
    const int width = m_pSource->m_nWidth, height = m_pSource->m_nHeight, bitCount = m_pSource->m_nBitCount;
    // Every pixel is copied: a byte target is not cleared first (its row padding is).
    if (!PrepareFilterTarget(*target, width, height, bitCount, m_pSource->m_nResolutionX))
        return 0;
    const size_t rowBytes = bitCount == 24 ? static_cast<size_t>(width) * 3 : static_cast<size_t>(width);
    for (int y = 0; y < height; ++y) {
        const unsigned char* src = m_pSource->Row(height - 1 - y);
        unsigned char* dst = target->Row(y);
        if (bitCount == 8 || bitCount == 24)
            std::memcpy(dst, src, rowBytes);
        else
            imageops::CopyBitsToRowStart(src, m_pSource->m_nLineLength, 0, width, dst);
    }
    return 1;
}

int CFlipVert::Process()
{
    return InPlace<CFlipVert>(m_pSource, 0);
}

int CRawImage::GrayToTrueColor(CRawImage* target)
{
    CGrayToTrueColor op(this);
    return target != nullptr && target != this ? op.ProcessTo(target) : op.Process();
}

int CRawImage::BinToGray(CRawImage* target)
{
    CBinToGray op(this);
    return target != nullptr && target != this ? op.ProcessTo(target) : op.Process();
}

int CRawImage::BinToTrueColor(CRawImage* target)
{
    CBinToTrueColor op(this);
    return target != nullptr && target != this ? op.ProcessTo(target) : op.Process();
}

int CRawImage::FlipVert(CRawImage* target)
{
    CFlipVert op(this);
    return target != nullptr && target != this ? op.ProcessTo(target) : op.Process();
}
