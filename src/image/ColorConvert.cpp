/*
 * Turns 1-bit and 8-bit rows into grey or colour ones and flips images upside down, row by row.
 * The CRawImage entry points at the end send a separate target to ProcessTo; a null target or the
 * image itself goes to Process, which copies the source and runs ProcessTo from that copy back
 * into it. ProcessTo first lets OpenProcessTo settle the call, then prepares the target, then
 * fills its rows. For two of the conversions an AVX2 kernel may do the leading part of a row, and
 * plain code continues from where it stopped.
 */
#include "image/ColorConvert.h"

#include "image/BitRow.h"
#include "image/ColorConvertAvx2.h"
#include "image/Cpu.h"
#include "image/OperatorTarget.h"
#include "image/TargetImage.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if IDCARD_AVX2_KERNELS
#include <immintrin.h>
#endif

namespace {

// Runs an operator in place when its source has the bit count it converts; answers 0 at once otherwise, so a
// refused conversion reports its failure and leaves the image alone.
template <class Op> int InPlace(CRawImage* source, int wanted)
{
    // A wanted of 0 accepts any bit count, which the flip relies on.
    if (!imageops::HasPixels(source) || (wanted != 0 && source->m_nBitCount != wanted))
        return 0;
    // The operator reads from this copy because preparing and filling the source as target would
    // destroy pixels still to be read.
    CRawImage copy;
    copy.Copy(source);
    Op fromCopy(&copy);
    return fromCopy.ProcessTo(source);
}

// The eight grey bytes of each 1-bit source byte, most significant bit first; a set bit is black.
const std::array<uint64_t, 256>& BitsToGreyTable()
{
    // Built on the first call only; the language makes this initialisation thread-safe.
    static const std::array<uint64_t, 256> table = [] {
        std::array<uint64_t, 256> t{};
        for (int b = 0; b < 256; ++b) {
            const unsigned char bits = static_cast<unsigned char>(b);
            unsigned char bytes[8];
            for (int k = 0; k < 8; ++k)
                bytes[k] = bitrow::IsBlack(&bits, k) ? 0 : 255;
            // Copying bytes instead of shifting them into the integer keeps the leftmost pixel at
            // the lowest address on any byte order: source byte 0x80 becomes 0 followed by seven
            // 255s.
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
        // The shifts rely on little-endian storage: greys 1, 2, 3, 4 give w0 = 0x02010101, stored
        // as 1 1 1 2, then 2 2 3 3 and 3 4 4 4.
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

// One grey row into three bytes per pixel; with stream set and the AVX2 kernel running, the stores bypass the cache.
void GreyRowToColour(const unsigned char* src, unsigned char* dst, int width, [[maybe_unused]] bool stream)
{
    int x = 0;
#if IDCARD_AVX2_KERNELS
    if (imagecpu::UseAvx2())
        x = avx2::GreyRowToColour(src, dst, width, stream);
#endif
    // x is the number of pixels already done, 0 without the kernel. For width 20 without streaming
    // the kernel does 16, so this resumes at colour byte 48 with 4 pixels left.
    GreyRowToColourWords(src + x, dst + static_cast<size_t>(x) * 3, width - x);
}

// The whole source bytes of a 1-bit row into 8 grey bytes each.
void BitRowToGrey(const unsigned char* src, unsigned char* dst, int bytes)
{
    int k = 0;
#if IDCARD_AVX2_KERNELS
    if (imagecpu::UseAvx2())
        k = avx2::BitRowToGrey(src, dst, bytes);
#endif
    // k counts source bytes, not pixels: of 10 bytes the kernel does 8, and the table continues at
    // grey byte 64.
    const auto& table = BitsToGreyTable();
    for (; k < bytes; ++k)
        std::memcpy(dst + 8 * k, &table[src[k]], 8);
}

#if IDCARD_AVX2_KERNELS
// Streaming stores pay off once the colour target is this large.
constexpr size_t kStreamBytes = size_t{16} << 20;

void FinishStreaming(bool stream)
{
    // Streaming stores are weakly ordered; the fence puts them before any later store, such as one
    // that hands the image to another thread.
    if (stream)
        _mm_sfence();
}
#else
// The largest size_t keeps streaming off in builds without the kernel.
constexpr size_t kStreamBytes = SIZE_MAX;

void FinishStreaming(bool /*stream*/) {}
#endif

} // namespace

int CGrayToTrueColor::ProcessTo(CRawImage* target)
{
    if (const auto done = OpenProcessTo(target, imageops::HasPixels(m_pSource) && m_pSource->m_nBitCount == 8))
        return *done;
    const int width = m_pSource->m_nWidth, height = m_pSource->m_nHeight;
    if (!imageops::PrepareTarget(*target, width, height, 24, m_pSource->m_nResolutionX))
        return 0;
    // Read after PrepareTarget, since the size that counts is that of the new 24-bit block; 2400 x
    // 2400 pixels need 17,280,000 bytes and pass the 16 MiB limit.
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
    if (const auto done = OpenProcessTo(target, imageops::HasPixels(m_pSource) && m_pSource->m_nBitCount == 1))
        return *done;
    const int width = m_pSource->m_nWidth, height = m_pSource->m_nHeight;
    if (!imageops::PrepareTarget(*target, width, height, 8, m_pSource->m_nResolutionX))
        return 0;
    const auto& table = BitsToGreyTable();
    const int whole = width / 8, rest = width % 8;
    for (int y = 0; y < height; ++y) {
        const unsigned char* src = m_pSource->Row(y);
        unsigned char* dst = target->Row(y);
        BitRowToGrey(src, dst, whole);
        // Width 21 has 2 whole bytes and 5 pixels over, so only 5 bytes of the table entry are
        // written, from grey byte 16. With no remainder src[whole] is not read, as it would lie
        // beyond the row's pixels.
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
    if (const auto done = OpenProcessTo(target, imageops::HasPixels(m_pSource) && m_pSource->m_nBitCount == 1))
        return *done;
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
    if (const auto done = OpenProcessTo(target, imageops::HasPixels(m_pSource)))
        return *done;
    const int width = m_pSource->m_nWidth, height = m_pSource->m_nHeight, bitCount = m_pSource->m_nBitCount;
    // Every pixel is copied: a byte target is not cleared first (its row padding is).
    if (!PrepareFilterTarget(*target, width, height, bitCount, m_pSource->m_nResolutionX))
        return 0;
    // Used only for 8 and 24 bits; a 1-bit row takes the bit copier below.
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
    // ProcessTo must not get the image as its own target, so that case joins the null one.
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
