#include "image/BmpReader.h"

#include "image/Dib.h"

#include <cstdint>
#include <cstring>

namespace bmpreader {
namespace {

// Fixed layout of the file and information headers (byte offsets, little-endian).
constexpr size_t kHeaderBytes = 54;
constexpr size_t kDataOffsetField = 10;
constexpr size_t kWidthField = 18;
constexpr size_t kHeightField = 22;
constexpr size_t kBitCountField = 28;
constexpr size_t kResolutionXField = 38;
constexpr size_t kResolutionYField = 42;
// Where the rows of each bit count start after a 40-byte information header and a full palette.
constexpr size_t kRows1Bit = 62;
constexpr size_t kRows8Bit = 1078;
constexpr size_t kRows24Bit = 54;

uint32_t U32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

int32_t S32(const unsigned char* p)
{
    return static_cast<int32_t>(U32(p));
}

unsigned U16(const unsigned char* p)
{
    return static_cast<unsigned>(p[0]) | static_cast<unsigned>(p[1]) << 8;
}

constexpr size_t kInfoSizeField = 14;
constexpr size_t kColoursUsedField = 46;
constexpr size_t kFileHeaderBytes = 14;
constexpr uint32_t kMinInfoBytes = 40;

// The palette of a 1- or 8-bit file: entries of blue, green, red (and one unused byte) after the information
// header, as many as the header says are used (all 2^bits when it says 0).
struct Palette
{
    size_t count = 0;
    unsigned char bgr[256][3] = {};
};

// Reads the palette when it lies whole inside the data and before the rows; false when there is none to read.
bool ReadPalette(const unsigned char* data, size_t length, size_t rowsOffset, unsigned bits, Palette& palette)
{
    const uint32_t infoBytes = U32(data + kInfoSizeField);
    if (infoBytes < kMinInfoBytes || infoBytes > length)
        return false;
    const size_t maxEntries = size_t{1} << bits;
    size_t count = U32(data + kColoursUsedField);
    if (count == 0 || count > maxEntries)
        count = maxEntries;
    const size_t start = kFileHeaderBytes + infoBytes;
    const size_t end = start + 4 * count;
    if (end > rowsOffset || end > length)
        return false;
    palette.count = count;
    for (size_t i = 0; i < count; ++i)
        std::memcpy(palette.bgr[i], data + start + 4 * i, 3);
    return true;
}

int Luminance(const unsigned char* bgr)
{
    return 114 * bgr[0] + 587 * bgr[1] + 299 * bgr[2];
}

// How 8-bit rows become image rows: copied as grey levels, mapped through a grey palette, or expanded to colour.
enum class EightBit {
    Copy,
    GreyMap,
    Colour,
};

EightBit EightBitMode(const Palette& palette)
{
    if (palette.count == 0)
        return EightBit::Copy;
    bool grey = true, identity = true;
    for (size_t i = 0; i < palette.count; ++i) {
        const unsigned char* e = palette.bgr[i];
        grey = grey && e[0] == e[1] && e[1] == e[2];
        identity = identity && e[0] == i;
    }
    return identity ? EightBit::Copy : grey ? EightBit::GreyMap : EightBit::Colour;
}

// True when height rows of stride bytes starting at offset lie inside the data.
bool RowsFit(size_t offset, int64_t stride, int64_t height, size_t length)
{
    if (offset > length || stride <= 0)
        return false;
    return static_cast<uint64_t>(length - offset) / static_cast<uint64_t>(stride) >= static_cast<uint64_t>(height);
}

} // namespace

// Rows are read from the header's data offset when it points past the fixed headers into the data (longer
// information headers, shorter palettes), else from the fixed offset of the bit count; data whose rows do not fit
// from there is refused before anything is allocated. Without a readable palette 1-bit rows take index 0 as black
// and 8-bit rows are grey levels; with one, 1-bit rows take the darker entry as black and 8-bit rows are mapped
// through a grey palette or expanded to 24-bit colour. The file's bottom row becomes the image's last row.
bool Read(CDib& dib, const unsigned char* data, size_t length, bool fromFile)
{
    if (data == nullptr || length < kHeaderBytes)
        return false;
    if (fromFile && !((data[0] == 'B' || data[0] == 'b') && (data[1] == 'M' || data[1] == 'm')))
        return false;
    const int32_t resX = S32(data + kResolutionXField);
    const int32_t resY = S32(data + kResolutionYField);
    dib.m_nResolutionX = resX;
    dib.m_nResolutionY = resY;
    dib.m_bResolutionFromFile = (resX != 0 || resY != 0) ? 1 : 0;

    const int32_t width = S32(data + kWidthField);
    const int32_t height = S32(data + kHeightField);
    const unsigned bits = U16(data + kBitCountField);
    // Zero sizes, and top-down (negative height) data, are refused.
    if (width <= 0 || height <= 0)
        return false;
    size_t fixedOffset;
    switch (bits) {
    case 1:
        fixedOffset = kRows1Bit;
        break;
    case 8:
        fixedOffset = kRows8Bit;
        break;
    case 24:
    case 32:
        fixedOffset = kRows24Bit;
        break;
    default:
        return false;
    }
    const size_t headerOffset = U32(data + kDataOffsetField);
    const size_t offset = headerOffset >= kHeaderBytes && headerOffset < length ? headerOffset : fixedOffset;
    Palette palette;
    if (bits <= 8)
        ReadPalette(data, length, offset, bits, palette);
    const EightBit eightBit = bits == 8 ? EightBitMode(palette) : EightBit::Copy;
    // A two-colour palette whose first entry is the lighter one has its set bits black.
    const bool invertBits = !(bits == 1 && palette.count == 2 && Luminance(palette.bgr[0]) > Luminance(palette.bgr[1]));

    const int imageBits = bits == 32 || eightBit == EightBit::Colour ? 24 : static_cast<int>(bits);
    const int64_t line = CDib::LineLengthFor(width, imageBits);
    const int64_t fileLine = CDib::LineLengthFor(width, static_cast<int>(bits == 32 ? 24 : bits));
    if (line < 0 || fileLine < 0)
        return false;
    const int64_t stride = bits == 32 ? static_cast<int64_t>(width) * 4 : fileLine;
    if (!RowsFit(offset, stride, height, length))
        return false;
    unsigned char greyMap[256];
    for (int i = 0; i < 256; ++i)
        greyMap[i] = static_cast<unsigned char>(i);
    for (size_t i = 0; i < palette.count; ++i)
        greyMap[i] = palette.bgr[i][0];

    if (!dib.AllocateBlock(height, line))
        return false;
    dib.m_nStoreType = CDib::kStoreNormal;
    dib.m_nWidth = width;
    dib.m_nHeight = height;
    dib.m_nBitCount = imageBits;
    dib.m_nLineLength = static_cast<int32_t>(line);

    const size_t bytes1 = (static_cast<size_t>(width) + 7) / 8;
    const unsigned char lastMask = static_cast<unsigned char>(0xFF << ((8 - width % 8) % 8));
    for (int32_t i = 0; i < height; ++i) {
        const unsigned char* src = data + offset + static_cast<size_t>(i) * static_cast<size_t>(stride);
        unsigned char* dst = dib.Row(height - 1 - i);
        switch (bits) {
        case 1:
            for (size_t k = 0; k < bytes1; ++k)
                dst[k] = invertBits ? static_cast<unsigned char>(~src[k]) : src[k];
            dst[bytes1 - 1] &= lastMask; // bits after the last pixel stay clear
            break;
        case 8:
            if (eightBit == EightBit::Copy) {
                std::memcpy(dst, src, static_cast<size_t>(width));
            } else if (eightBit == EightBit::GreyMap) {
                for (int32_t x = 0; x < width; ++x)
                    dst[x] = greyMap[src[x]];
            } else {
                for (int32_t x = 0; x < width; ++x, dst += 3) {
                    if (src[x] < palette.count)
                        std::memcpy(dst, palette.bgr[src[x]], 3);
                }
            }
            break;
        case 24:
            std::memcpy(dst, src, static_cast<size_t>(width) * 3);
            break;
        case 32:
            for (int32_t x = 0; x < width; ++x, src += 4, dst += 3) {
                dst[0] = src[0];
                dst[1] = src[1];
                dst[2] = src[2];
            }
            break;
        }
    }
    return true;
}

} // namespace bmpreader
