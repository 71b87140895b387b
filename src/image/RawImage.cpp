#include "image/RawImage.h"

#include "image/BitRow.h"
#include "image/ImageProcessor.h"

#include <algorithm>

CRawImage::CRawImage(const wchar_t* /*path*/) {}

CRawImage::CRawImage(const CRawImage& source) : CDib()
{
    CDib::operator=(source);
}

CRawImage& CRawImage::operator=(const CRawImage& source)
{
    CDib::operator=(source);
    return *this;
}

CRawImage& CRawImage::operator=(const CDib& source)
{
    CDib::operator=(source);
    return *this;
}

namespace {

// Whether an image's block holds its rows and nothing after them, every row clear after its last pixel: what a fresh
// block of that geometry holds once an operator has written its pixels. A 1-bit target of that geometry has its row
// tails cleared whatever it held, so only a byte image's tails count.
bool HasCleanTails(const CRawImage& image)
{
    if (image.BytesAfterRows() != 0)
        return false;
    if (image.m_nBitCount != 8 && image.m_nBitCount != 24)
        return true;
    const size_t used = static_cast<size_t>(image.m_nWidth) * static_cast<size_t>(image.m_nBitCount / 8);
    for (int y = 0; y < image.m_nHeight; ++y) {
        const unsigned char* row = image.Row(y);
        for (size_t i = used; i < static_cast<size_t>(image.m_nLineLength); ++i)
            if (row[i] != 0)
                return false;
    }
    return true;
}

bool SameGeometry(const CRawImage& a, const CRawImage& b)
{
    return a.m_nWidth == b.m_nWidth && a.m_nHeight == b.m_nHeight && a.m_nBitCount == b.m_nBitCount &&
           a.m_nLineLength == b.m_nLineLength && a.m_nStoreType == b.m_nStoreType;
}

} // namespace

// The source's pixels move into the operator's temporary source and the result is written into the emptied
// original, so that no pixel is copied. Two cases fall back:
// - an operator that leaves the original as the move left it (it wrote nothing) gets the source back;
// - a result of the source's own geometry would have been written over the source's block, whose row tails and
//   bytes after the rows a target of that geometry keeps; when these are not what a fresh block holds, the
//   operator runs again from a copy into the source's own block.
int CImageProcessor::ProcessInPlaceViaCopy()
{
    if (m_pSource == nullptr)
        return 0;
    CRawImage* original = m_pSource;
    CRawImage moved;
    moved = std::move(*original);
    m_pSource = &moved;
    int result = ProcessTo(original);
    m_pSource = original;
    const bool untouched = original->IsEmpty() && original->m_nWidth == 0 && original->m_nHeight == 0 &&
                           original->m_nBitCount == 0 && original->m_nLineLength == 0;
    if (untouched) {
        *original = std::move(moved);
        return result;
    }
    if (moved.IsEmpty() || original->IsEmpty() || !SameGeometry(*original, moved) || HasCleanTails(moved))
        return result;
    *original = std::move(moved);
    CRawImage copy;
    copy.Copy(original);
    m_pSource = &copy;
    result = ProcessTo(original);
    m_pSource = original;
    return result;
}

// Reads a 1-bit pixel; x and y are clamped into the image.
int CRawImage::GetBincolor(int x, int y, bool* black) const
{
    if (m_nBitCount != 1 || m_lpLine.empty() || black == nullptr)
        return 0;
    return GetBincolor(const_cast<unsigned char**>(m_lpLine.data()), x, y, black);
}

int CRawImage::GetBincolor(unsigned char** rows, int x, int y, bool* black) const
{
    if (rows == nullptr || m_lpLine.empty() || black == nullptr || m_nWidth <= 0 || m_nHeight <= 0)
        return 0;
    x = std::clamp(x, 0, m_nWidth - 1);
    y = std::clamp(y, 0, m_nHeight - 1);
    if (m_lpLine[static_cast<size_t>(y)] == nullptr || rows[y] == nullptr)
        return 0;
    *black = bitrow::IsBlack(rows[y], x);
    return 1;
}

int CRawImage::Setpointcolor(int row, int column, unsigned long colour)
{
    unsigned char* p = Row(row);
    if (m_nBitCount == 8) {
        p[column] = static_cast<unsigned char>(colour & 0xFF);
    } else {
        p += 3 * column;
        p[0] = static_cast<unsigned char>((colour >> 16) & 0xFF);
        p[1] = static_cast<unsigned char>((colour >> 8) & 0xFF);
        p[2] = static_cast<unsigned char>(colour & 0xFF);
    }
    return 1;
}

int CRawImage::Setpointcolor(int row, int column, bool black)
{
    if (m_nBitCount != 1)
        return 0;
    bitrow::Set(Row(row), column, black);
    return 1;
}

// Luma of each pixel of a packed YUY2 image into an 8-bit image.
int CRawImage::ConVertYUY2ToGray(CRawImage* target)
{
    if (m_nBitCount != 16 || m_nStoreType != kStoreYUY2 || IsEmpty())
        return 0;
    CRawImage grey;
    if (!grey.Init(m_nWidth, m_nHeight, 8, kDefaultResolution))
        return 0;
    const unsigned char* src = Bits();
    size_t k = 0;
    for (int y = 0; y < m_nHeight; ++y) {
        unsigned char* dst = grey.Row(y);
        for (int x = 0; x < m_nWidth; ++x, ++k)
            dst[x] = src[2 * k];
    }
    (target ? target : this)->Copy(&grey);
    return 1;
}

// Packed YUY2 to 24-bit blue, green, red. Each four bytes Y0 U Y1 V give two pixels sharing their chroma; blue
// takes the U term and red the V term (BT.601).
int CRawImage::ConVertYUY2ToRGB888(CRawImage* target)
{
    if (m_nBitCount != 16 || m_nStoreType != kStoreYUY2 || IsEmpty())
        return 0;
    CRawImage colour;
    if (!colour.Init(m_nWidth, m_nHeight, 24, kDefaultResolution))
        return 0;
    auto clampByte = [](float v) {
        int i = static_cast<int>(v);
        return static_cast<unsigned char>(std::clamp(i, 0, 255));
    };
    const unsigned char* src = Bits();
    const size_t pixels = static_cast<size_t>(m_nWidth) * static_cast<size_t>(m_nHeight);
    const size_t bytes = BlockSize();
    for (size_t k = 0; k < pixels; ++k) {
        const size_t at = (k / 2) * 4;
        const unsigned char* quad = src + at;
        float luma = (k & 1) ? quad[2] : quad[0];
        float u = static_cast<float>(quad[1]) - 128.0f;
        // With an odd number of pixels the last one has no second chroma byte in the block; it counts as neutral.
        float w = at + 3 < bytes ? static_cast<float>(quad[3]) - 128.0f : 0.0f;
        unsigned char* dst =
            colour.Row(static_cast<int>(k / static_cast<size_t>(m_nWidth))) + 3 * (k % static_cast<size_t>(m_nWidth));
        dst[0] = clampByte(luma + 1.779f * u);
        dst[1] = clampByte(luma - 0.3455f * u - 0.7169f * w);
        dst[2] = clampByte(luma + 1.4075f * w);
    }
    (target ? target : this)->Copy(&colour);
    return 1;
}
