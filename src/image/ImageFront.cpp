// The operations that CRawImage carries out by itself: block reduction, centred pasting and the process-wide
// point transform.
#include "image/BitRow.h"
#include "image/OperatorTarget.h"
#include "image/PerspectiveTransform.h"
#include "image/RawImage.h"

#include <cstdint>
#include <cstring>

namespace {

// The process-wide point transform written by SetPTParams and read by transformPoint; one thread at a time.
::PerspectiveTransform m_transformer;

// 8-bit (Channels 1) or 24-bit (Channels 3) block reduction: a 2 x 2 block averaged with a shift, a 3 x 3 block
// divided by 9, and for larger factors the 4 x 4 pixels at the block's top-left corner divided by 16. Side is the
// block side summed; n the reduction factor.
template <int Channels, int Side> void ReduceBlocks(const CRawImage& src, CRawImage& dst, int n)
{
    const size_t step = static_cast<size_t>(n) * Channels;
    for (int i = 0; i < dst.m_nHeight; ++i) {
        const unsigned char* rows[Side];
        for (int r = 0; r < Side; ++r)
            rows[r] = src.Row(i * n + r);
        unsigned char* out = dst.Row(i);
        for (int j = 0; j < dst.m_nWidth; ++j) {
            const size_t base = static_cast<size_t>(j) * step;
            for (int c = 0; c < Channels; ++c) {
                int sum = 0;
                for (int r = 0; r < Side; ++r)
                    for (int k = 0; k < Side; ++k)
                        sum += rows[r][base + static_cast<size_t>(k * Channels + c)];
                const int v = Side == 2 ? (sum >> 2) : (Side == 3 ? sum / 9 : (sum >> 4));
                out[j * Channels + c] = static_cast<unsigned char>(v);
            }
        }
    }
}

template <int Channels> void ReduceBytes(const CRawImage& src, CRawImage& dst, int n)
{
    if (n == 2)
        ReduceBlocks<Channels, 2>(src, dst, n);
    else if (n == 3)
        ReduceBlocks<Channels, 3>(src, dst, n);
    else
        ReduceBlocks<Channels, 4>(src, dst, n);
}

// 1-bit block reduction: 255 less floor(255 / n^2) per black pixel of the n x n block.
void ReduceBits(const CRawImage& src, CRawImage& dst, int n)
{
    const int64_t step = 255 / (static_cast<int64_t>(n) * n);
    for (int i = 0; i < dst.m_nHeight; ++i) {
        unsigned char* out = dst.Row(i);
        for (int j = 0; j < dst.m_nWidth; ++j) {
            int64_t black = 0;
            for (int r = 0; r < n; ++r)
                black += bitrow::CountBlack(src.Row(i * n + r), j * n, j * n + n);
            out[j] = static_cast<unsigned char>(255 - step * black);
        }
    }
}

} // namespace

// Reduces this image by the factor n into the target; a null target (or this image) means in place. A factor of
// 1 or less, a reduced size of zero or an unsupported bit count leave the target untouched.
void CRawImage::ReduceImage(CRawImage* target, int factor)
{
    if (factor <= 1 || !imageops::HasPixels(this))
        return;
    if (m_nBitCount != 1 && m_nBitCount != 8 && m_nBitCount != 24)
        return;
    if (target == nullptr || target == this) {
        CRawImage reduced;
        ReduceImage(&reduced, factor);
        if (!reduced.IsEmpty()) {
            reduced.m_nLightType = m_nLightType;
            Copy(&reduced);
        }
        return;
    }
    const int width = m_nWidth / factor;
    const int height = m_nHeight / factor;
    if (width < 1 || height < 1)
        return;
    if (!target->Init(width, height, m_nBitCount == 1 ? 8 : m_nBitCount, m_nResolutionX))
        return;
    switch (m_nBitCount) {
    case 1:
        ReduceBits(*this, *target, factor);
        break;
    case 8:
        ReduceBytes<1>(*this, *target, factor);
        break;
    default:
        ReduceBytes<3>(*this, *target, factor);
        break;
    }
}

// Pastes the piece with its middle pixel (width / 2, height / 2) on the centre point of this image; the parts
// that fall outside are dropped. 24 on 24 and 8 on 8 bits; a 1-bit canvas goes to BinPastImage; otherwise 0.
int CRawImage::PastImage(CRawImage& piece, tagPOINT centre)
{
    if (m_nBitCount == 1)
        return BinPastImage(piece, centre);
    if (!imageops::HasPixels(this) || !imageops::HasPixels(&piece) || piece.m_nBitCount != m_nBitCount ||
        (m_nBitCount != 8 && m_nBitCount != 24))
        return 0;
    if (&piece == this) {
        CRawImage copy(piece);
        return PastImage(copy, centre);
    }
    const int bytes = m_nBitCount / 8;
    const int64_t left = static_cast<int64_t>(centre.x) - piece.m_nWidth / 2;
    const int64_t top = static_cast<int64_t>(centre.y) - piece.m_nHeight / 2;
    const int64_t x0 = std::max<int64_t>(0, -left), x1 = std::min<int64_t>(piece.m_nWidth, m_nWidth - left);
    const int64_t y0 = std::max<int64_t>(0, -top), y1 = std::min<int64_t>(piece.m_nHeight, m_nHeight - top);
    for (int64_t py = y0; py < y1 && x0 < x1; ++py)
        std::memcpy(Row(static_cast<int>(top + py)) + (left + x0) * bytes, piece.Row(static_cast<int>(py)) + x0 * bytes,
                    static_cast<size_t>((x1 - x0) * bytes));
    return 1;
}

// The same placement bit by bit on a 1-bit canvas, from a 1-bit piece; 0 for any other pair.
int CRawImage::BinPastImage(CRawImage& piece, tagPOINT centre)
{
    if (m_nBitCount != 1 || !imageops::HasPixels(this) || piece.m_nBitCount != 1 || !imageops::HasPixels(&piece))
        return 0;
    if (&piece == this) {
        CRawImage copy(piece);
        return BinPastImage(copy, centre);
    }
    const int64_t left = static_cast<int64_t>(centre.x) - piece.m_nWidth / 2;
    const int64_t top = static_cast<int64_t>(centre.y) - piece.m_nHeight / 2;
    const int64_t x0 = std::max<int64_t>(0, -left), x1 = std::min<int64_t>(piece.m_nWidth, m_nWidth - left);
    const int64_t y0 = std::max<int64_t>(0, -top), y1 = std::min<int64_t>(piece.m_nHeight, m_nHeight - top);
    for (int64_t py = y0; py < y1; ++py) {
        const unsigned char* src = piece.Row(static_cast<int>(py));
        unsigned char* dst = Row(static_cast<int>(top + py));
        for (int64_t px = x0; px < x1; ++px)
            bitrow::Set(dst, static_cast<int>(left + px), bitrow::IsBlack(src, static_cast<int>(px)));
    }
    return 1;
}

void CRawImage::SetPTParams(int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3, int X0, int Y0, int X1,
                            int Y1, int X2, int Y2, int X3, int Y3)
{
    auto f = [](int v) { return static_cast<float>(v); };
    m_transformer = m_transformer.quadrilateralToQuadrilateral(f(x0), f(y0), f(x1), f(y1), f(x2), f(y2), f(x3), f(y3),
                                                               f(X0), f(Y0), f(X1), f(Y1), f(X2), f(Y2), f(X3), f(Y3));
}

// Maps (x, y) through the point transform; each coordinate is rounded by adding 0.5 and truncating toward zero.
void CRawImage::transformPoint(int x, int y, int& X, int& Y)
{
    float fx = 0.0f, fy = 0.0f;
    m_transformer.transformPoint(static_cast<float>(x), static_cast<float>(y), fx, fy);
    X = imageops::TruncateToInt(fx + 0.5f);
    Y = imageops::TruncateToInt(fy + 0.5f);
}
