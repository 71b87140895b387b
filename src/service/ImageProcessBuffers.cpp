#include "service/ImageProcessBuffers.h"

#include <cstring>

namespace ipservice {

size_t PixelRowBytes(int w, int bits)
{
    return (static_cast<size_t>(w) * static_cast<size_t>(bits) + 7) / 8;
}

namespace {

// w x h at bits from a buffer of h rows lying stride bytes apart (the image's line length when stride is 0); each
// row's pixels land at the start of an image row, whose padding stays clear. Every pixel byte is written, so the
// block is not cleared first.
bool ImageFromBuffer(const unsigned char* data, int w, int h, int bits, size_t stride, CRawImage& image)
{
    image.Unload();
    if (data == nullptr || w < 1 || h < 1 || image.InitForWriting(w, h, bits, CDib::kDefaultResolution) != 1) {
        image.Unload();
        return false;
    }
    const size_t bytes = stride != 0 ? PixelRowBytes(w, bits) : static_cast<size_t>(image.m_nLineLength);
    const size_t step = stride != 0 ? stride : bytes;
    for (int y = 0; y < h; ++y)
        std::memcpy(image.Row(y), data + static_cast<size_t>(y) * step, bytes);
    return true;
}

} // namespace

bool ImageFromPacked(const unsigned char* data, int w, int h, int bits, CRawImage& image)
{
    return ImageFromBuffer(data, w, h, bits, PixelRowBytes(w, bits), image);
}

bool ImageFromLines(const unsigned char* data, int w, int h, int bits, CRawImage& image)
{
    return ImageFromBuffer(data, w, h, bits, 0, image);
}

bool ImageFromPixelRows(unsigned char* const* rows, int w, int h, int bits, CRawImage& image)
{
    image.Unload();
    if (rows == nullptr || w < 1 || h < 1 || image.InitForWriting(w, h, bits, CDib::kDefaultResolution) != 1) {
        image.Unload();
        return false;
    }
    const size_t bytes = PixelRowBytes(w, bits);
    for (int y = 0; y < h; ++y) {
        if (rows[y] == nullptr) {
            image.Unload();
            return false;
        }
        std::memcpy(image.Row(y), rows[y], bytes);
    }
    return true;
}

void CopyRowsOut(const CRawImage& image, unsigned char* const* rows)
{
    if (rows == nullptr || image.IsEmpty())
        return;
    const size_t bytes = PixelRowBytes(image.m_nWidth, image.m_nBitCount);
    for (int y = 0; y < image.m_nHeight; ++y)
        if (rows[y] != nullptr)
            std::memcpy(rows[y], image.Row(y), bytes);
}

} // namespace ipservice
