#include "image/Rotator.h"
#include "image/TargetImage.h"

#include "image/BitRow.h"
#include "image/Cpu.h"
#include "image/OperatorTarget.h"
#include "image/RotatorAvx2.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace imageops {

namespace {

// Destination coordinates of source pixel (x, y) for each turn.
struct Turn
{
    unsigned long option;
    int width, height; // of the source

    void Map(int x, int y, int& tx, int& ty) const
    {
        switch (option) {
        case 1:
            tx = height - 1 - y;
            ty = x;
            break;
        case 3:
            tx = y;
            ty = width - 1 - x;
            break;
        default:
            tx = width - 1 - x;
            ty = height - 1 - y;
            break;
        }
    }
};

// Copies n pixels down a source column (step bytes from one to the next) into consecutive target pixels. Colour
// pixels move as one 4-byte word whose last byte the next pixel overwrites; the run's last pixel moves as three
// bytes, and the word is read only where the source pixel has a right neighbour in its row (wide).
template <int Bytes> inline void CopyColumn(const unsigned char* s, ptrdiff_t step, unsigned char* d, int n, bool wide)
{
    int i = 0;
    if (Bytes == 3 && wide)
        for (; i + 1 < n; ++i, s += step, d += Bytes) {
            uint32_t v;
            std::memcpy(&v, s, 4);
            std::memcpy(d, &v, 4);
        }
    for (; i < n; ++i, s += step, d += Bytes)
        for (int c = 0; c < Bytes; ++c)
            d[c] = s[c];
}

// Source rows y0 .. y1 - 1 of column x into their target row, by CopyColumn.
template <int Bytes> inline void TurnColumn(const CRawImage& src, CRawImage& dst, bool clockwise, int x, int y0, int y1)
{
    const int w = src.m_nWidth;
    const int h = src.m_nHeight;
    const ptrdiff_t stride = src.m_nLineLength;
    // Source column x becomes target row x (clockwise) or w - 1 - x (anticlockwise); source row y goes to target
    // column h - 1 - y (clockwise) or y (anticlockwise).
    if (clockwise)
        CopyColumn<Bytes>(src.Row(y1 - 1) + static_cast<size_t>(x) * Bytes, -stride,
                          dst.Row(x) + static_cast<size_t>(h - y1) * Bytes, y1 - y0, x + 1 < w);
    else
        CopyColumn<Bytes>(src.Row(y0) + static_cast<size_t>(x) * Bytes, stride,
                          dst.Row(w - 1 - x) + static_cast<size_t>(y0) * Bytes, y1 - y0, x + 1 < w);
}

#if defined(__x86_64__)
// The grey block of source rows y0 .. y0 + 15 and columns x0 .. x0 + 15 into its place in the target, in the SSE2
// of every x86-64: sixteen row loads (bottom up for a clockwise turn, which puts each target row's pixels in their
// order), four rounds of byte, word, double-word and quad-word interleaving that transpose them, leaving column k
// in vector bit-reversed k, and sixteen row stores.
inline void TurnGreyBlock(const CRawImage& src, CRawImage& dst, bool clockwise, int x0, int y0)
{
    const int w = src.m_nWidth;
    const int h = src.m_nHeight;
    __m128i a[16], b[16];
    for (int i = 0; i < 16; ++i)
        a[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src.Row(clockwise ? y0 + 15 - i : y0 + i) + x0));
    for (int i = 0; i < 8; ++i) {
        b[i] = _mm_unpacklo_epi8(a[2 * i], a[2 * i + 1]);
        b[i + 8] = _mm_unpackhi_epi8(a[2 * i], a[2 * i + 1]);
    }
    for (int i = 0; i < 8; ++i) {
        a[i] = _mm_unpacklo_epi16(b[2 * i], b[2 * i + 1]);
        a[i + 8] = _mm_unpackhi_epi16(b[2 * i], b[2 * i + 1]);
    }
    for (int i = 0; i < 8; ++i) {
        b[i] = _mm_unpacklo_epi32(a[2 * i], a[2 * i + 1]);
        b[i + 8] = _mm_unpackhi_epi32(a[2 * i], a[2 * i + 1]);
    }
    for (int i = 0; i < 8; ++i) {
        a[i] = _mm_unpacklo_epi64(b[2 * i], b[2 * i + 1]);
        a[i + 8] = _mm_unpackhi_epi64(b[2 * i], b[2 * i + 1]);
    }
    const size_t column = static_cast<size_t>(clockwise ? h - 16 - y0 : y0);
    for (int k = 0; k < 16; ++k) {
        const int reversed = (k & 1) << 3 | (k & 2) << 1 | (k & 4) >> 1 | (k & 8) >> 3;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst.Row(clockwise ? x0 + k : w - 1 - x0 - k) + column),
                         a[reversed]);
    }
}
#endif

#if defined(__x86_64__)
// The 16 bytes of a register in reverse order: the dwords, then the words inside each dword, then the bytes inside
// each word.
inline __m128i ReverseBytes(__m128i v)
{
    v = _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3));
    v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(2, 3, 0, 1)), _MM_SHUFFLE(2, 3, 0, 1));
    return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
}
#endif

// Byte-pixel turn in square tiles, so that both the rows read and the rows written stay in cache. Inside a tile each
// target row is written left to right from one column of the source tile. On x86-64, grey tiles go by blocks of
// 16 x 16 pixels through registers and, with AVX2, colour tiles by blocks of 8 x 8; only the columns and rows after
// the last whole block go by columns.
template <int Bytes> void TurnBytes(const CRawImage& src, CRawImage& dst, const Turn& turn)
{
    constexpr int kTile = 64;
    const int w = src.m_nWidth;
    const int h = src.m_nHeight;
    if (turn.option == 2) {
        for (int y = 0; y < h; ++y) {
            const unsigned char* s = src.Row(y);
            unsigned char* d = dst.Row(h - 1 - y) + static_cast<size_t>(w - 1) * Bytes;
            int x = 0;
#if defined(__x86_64__)
            // Grey rows go 16 pixels at a time, each block reversed in a register (SSE2).
            if constexpr (Bytes == 1)
                for (; x + 16 <= w; x += 16, s += 16, d -= 16)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(d - 15),
                                     ReverseBytes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s))));
#endif
            for (; x < w; ++x, s += Bytes, d -= Bytes)
                for (int c = 0; c < Bytes; ++c)
                    d[c] = s[c];
        }
        return;
    }
    const bool clockwise = turn.option == 1;
#if defined(__x86_64__)
    // Grey blocks need no more than the SSE2 of every x86-64, colour blocks the AVX2 kernel.
    const bool blocks = Bytes == 1 || (IDCARD_AVX2_KERNELS && imagecpu::UseAvx2());
    constexpr int kBlock = Bytes == 3 ? 8 : 16;
#endif
    for (int y0 = 0; y0 < h; y0 += kTile) {
        const int y1 = std::min(h, y0 + kTile);
        for (int x0 = 0; x0 < w; x0 += kTile) {
            const int x1 = std::min(w, x0 + kTile);
            int xb = x0, yb = y0; // the ends of the whole blocks
#if defined(__x86_64__)
            if (blocks) {
                xb = x0 + (x1 - x0) / kBlock * kBlock;
                yb = y0 + (y1 - y0) / kBlock * kBlock;
                for (int y = y0; y < yb; y += kBlock)
                    for (int x = x0; x < xb; x += kBlock) {
                        if (Bytes == 1)
                            TurnGreyBlock(src, dst, clockwise, x, y);
#if IDCARD_AVX2_KERNELS
                        else
                            avx2::TurnColourBlock(src.m_lpLine.data(), dst.m_lpLine.data(), w, h, clockwise, x, y);
#endif
                    }
            }
#endif
            for (int x = x0; x < x1; ++x) {
                if (x < xb) {
                    if (yb < y1)
                        TurnColumn<Bytes>(src, dst, clockwise, x, yb, y1);
                } else {
                    TurnColumn<Bytes>(src, dst, clockwise, x, y0, y1);
                }
            }
        }
    }
}

// 1-bit turn: the target starts white and each black source bit is set at its place.
void TurnBits(const CRawImage& src, CRawImage& dst, const Turn& turn)
{
    for (int y = 0; y < src.m_nHeight; ++y) {
        const unsigned char* s = src.Row(y);
        for (int x = 0; x < src.m_nWidth; ++x) {
            if (!bitrow::IsBlack(s, x))
                continue;
            int tx, ty;
            turn.Map(x, y, tx, ty);
            bitrow::SetBlack(dst.Row(ty), tx);
        }
    }
}

} // namespace

int TurnQuarter(const CRawImage& source, CRawImage& target, unsigned long option)
{
    if (source.IsEmpty() || source.m_nWidth <= 0 || source.m_nHeight <= 0 || &source == &target)
        return 0;
    const int bits = source.m_nBitCount;
    if (bits != 1 && bits != 8 && bits != 24)
        return 0;
    const bool quarter = option == 1 || option == 3;
    const int w = quarter ? source.m_nHeight : source.m_nWidth;
    const int h = quarter ? source.m_nWidth : source.m_nHeight;
    // Byte turns write every pixel: a target of the right size keeps its block uncleared. A 1-bit turn sets only
    // the black bits and needs a cleared target.
    const bool prepared = bits == 1 ? target.Init(w, h, bits, source.m_nResolutionX) == 1
                                    : PrepareFilterTarget(target, w, h, bits, source.m_nResolutionX);
    if (!prepared)
        return 0;
    target.m_nLightType = source.m_nLightType;
    const Turn turn{option, source.m_nWidth, source.m_nHeight};
    if (bits == 1)
        TurnBits(source, target, turn);
    else if (bits == 8)
        TurnBytes<1>(source, target, turn);
    else
        TurnBytes<3>(source, target, turn);
    return 1;
}

} // namespace imageops

namespace {

// Reads position p of a line of n samples after a shift by s: the sample at p + floor(s + 0.5), or the
// background beyond either end.
inline int ShiftedIndex(int p, double s)
{
    return p + static_cast<int>(std::floor(s + 0.5));
}

} // namespace

int CRotator::RotateClockWise(CRawImage* target)
{
    return target != nullptr ? imageops::TurnQuarter(*m_pSource, *target, 1) : 0;
}

int CRotator::RotateAntiClockWise(CRawImage* target)
{
    return target != nullptr ? imageops::TurnQuarter(*m_pSource, *target, 3) : 0;
}

int CRotator::Rotate180(CRawImage* target)
{
    return target != nullptr ? imageops::TurnQuarter(*m_pSource, *target, 2) : 0;
}

// Rotation of a 1-bit image by atan(slope) about its centre: each black pixel is moved to its rotated place (no
// interpolation); the target keeps the source's size and starts white.
int CRotator::RotateBinImage(CRawImage* target)
{
    const CRawImage& src = *m_pSource;
    const int w = src.m_nWidth;
    const int h = src.m_nHeight;
    if (target->Init(w, h, 1, src.m_nResolutionX) != 1)
        return 0;
    const double theta = std::atan(m_dAngle);
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    const int cx = w / 2;
    const int cy = h / 2;
    const int limit = 2 * (w / 2);
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = src.Row(y);
        for (int x = 0; x < limit; ++x) {
            if (!bitrow::IsBlack(row, x))
                continue;
            const int tx = static_cast<int>((x - cx) * c + (y - cy) * s + cx);
            const int ty = static_cast<int>((y - cy) * c - (x - cx) * s + cy);
            if (tx >= 0 && tx < w && ty >= 0 && ty < h)
                bitrow::SetBlack(target->Row(ty), tx);
        }
    }
    return 1;
}

// Rotation of a grey image by two shears on an enlarged canvas filled with the background level.
int CRotator::RotateGrayImage(CRawImage* target)
{
    const CRawImage& src = *m_pSource;
    const int w = src.m_nWidth;
    const int h = src.m_nHeight;
    const double a = m_dAngle;
    const double m = std::fabs(a);
    const int padX = static_cast<int>(std::floor(h * m));
    const int padY = static_cast<int>(std::floor(w * m));
    const int tw = w + padX;
    const int th = h + padY;
    if (target->Init(tw, th, 8, src.m_nResolutionX) != 1)
        return 0;
    const auto bg = static_cast<unsigned char>(Background());
    for (int y = 0; y < th; ++y)
        std::memset(target->Row(y), bg, static_cast<size_t>(tw));
    for (int y = 0; y < h; ++y)
        std::memcpy(target->Row(y + padY) + padX, src.Row(y), static_cast<size_t>(w));

    std::vector<unsigned char> line(static_cast<size_t>(std::max(tw, th)));
    auto shiftRow = [&](int j, double s) {
        unsigned char* row = target->Row(j);
        std::memcpy(line.data(), row, static_cast<size_t>(tw));
        for (int x = 0; x < tw; ++x) {
            const int p = ShiftedIndex(x, s);
            row[x] = p >= 0 && p < tw ? line[static_cast<size_t>(p)] : bg;
        }
    };
    auto shiftColumn = [&](int j, double s) {
        for (int y = 0; y < th; ++y)
            line[static_cast<size_t>(y)] = target->Row(y)[j];
        for (int y = 0; y < th; ++y) {
            const int p = ShiftedIndex(y, s);
            target->Row(y)[j] = p >= 0 && p < th ? line[static_cast<size_t>(p)] : bg;
        }
    };
    if (a > 0) {
        for (int j = 0; j < th; ++j)
            shiftRow(j, a * (th - j));
        for (int j = 0; j < tw; ++j)
            shiftColumn(j, a * j);
    } else {
        for (int j = 0; j < tw; ++j)
            shiftColumn(j, -a * (tw - j));
        for (int j = 0; j < th; ++j)
            shiftRow(j, -a * j);
    }
    return 1;
}

// Rotation of a colour image by two shears at the source's size (rows then columns, or columns first for a
// negative slope). The second shear goes through a work image, so the source keeps its pixels.
int CRotator::RotateColorImage(CRawImage* target)
{
    const CRawImage& src = *m_pSource;
    const int w = src.m_nWidth;
    const int h = src.m_nHeight;
    if (target->Init(w, h, 24, src.m_nResolutionX) != 1)
        return 0;
    const double a = m_dAngle;
    const auto bg = static_cast<unsigned char>(Background());
    auto rowsPass = [&](const CRawImage& from, CRawImage& to) {
        for (int i = 0; i < h; ++i) {
            const unsigned char* s = from.Row(i);
            unsigned char* d = to.Row(i);
            for (int x = 0; x < w; ++x) {
                const int p = ShiftedIndex(x, a * i);
                for (int c = 0; c < 3; ++c)
                    d[3 * x + c] = p >= 0 && p < w ? s[3 * p + c] : bg;
            }
        }
    };
    auto columnsPass = [&](const CRawImage& from, CRawImage& to) {
        std::vector<unsigned char> column(static_cast<size_t>(h) * 3);
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y)
                std::memcpy(&column[static_cast<size_t>(y) * 3], from.Row(y) + 3 * x, 3);
            for (int y = 0; y < h; ++y) {
                const int p = ShiftedIndex(y, a * (x - w));
                unsigned char* d = to.Row(y) + 3 * x;
                if (p >= 0 && p < h)
                    std::memcpy(d, &column[static_cast<size_t>(p) * 3], 3);
                else
                    d[0] = d[1] = d[2] = bg;
            }
        }
    };
    CRawImage second;
    if (second.Init(w, h, 24, src.m_nResolutionX) != 1)
        return 0;
    if (a >= 0) {
        rowsPass(src, *target);
        columnsPass(*target, second);
    } else {
        columnsPass(src, *target);
        rowsPass(*target, second);
    }
    for (int y = 0; y < h; ++y)
        std::memcpy(target->Row(y), second.Row(y), static_cast<size_t>(w) * 3);
    return 1;
}

// Turns by the option, or rotates by the slope; a slope below 1e-7 writes nothing and succeeds.
int CRotator::ProcessTo(CRawImage* target)
{
    if (const auto done = OpenProcessTo(target, imageops::HasPixels(m_pSource), true))
        return *done;
    return TurnOrRotate(*this, *m_pSource, target, m_nOption, m_dAngle);
}

int CRotator::Process()
{
    return ProcessInPlaceViaCopy();
}

int CRawImage::Rotate(CRawImage* target, unsigned long option, double angle)
{
    CRotator op(this);
    op.SetAngle(angle);
    op.SetOption(option);
    return target != nullptr && target != this ? op.ProcessTo(target) : op.Process();
}
