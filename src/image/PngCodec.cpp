// PNG reading and writing for CDib through libpng, with file callbacks of our own and error recovery by jump;
// libpng's messages are never printed.
#include "image/Dib.h"
#include "image/DibReaderWriter.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstring>

#include <png.h>

namespace {

[[noreturn]] void OnPngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void ReadCallback(png_structp png, png_bytep data, size_t length)
{
    auto* file = static_cast<std::FILE*>(png_get_io_ptr(png));
    if (file == nullptr || std::fread(data, 1, length, file) != length)
        png_error(png, "Read Error");
}

void WriteCallback(png_structp png, png_bytep data, size_t length)
{
    auto* file = static_cast<std::FILE*>(png_get_io_ptr(png));
    if (file == nullptr || std::fwrite(data, 1, length, file) != length)
        png_error(png, "Write Error");
}

void FlushCallback(png_structp png)
{
    auto* file = static_cast<std::FILE*>(png_get_io_ptr(png));
    if (file == nullptr || std::fflush(file) != 0)
        png_error(png, "Flush Error");
}

// Bytes left in the file from where it stands, or -1 when it cannot be told (a pipe).
int64_t BytesLeft(std::FILE* file)
{
    long start = std::ftell(file);
    if (start < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    long end = std::ftell(file);
    if (std::fseek(file, start, SEEK_SET) != 0 || end < start)
        return -1;
    return end - start;
}

// Deflate expands its input at most 1032 times; the pixels of an image need at least width x height x bits / 8
// bytes of inflated data (filter bytes and interlace padding only add to it).
constexpr uint64_t kMaxInflateRatio = 1032;

int32_t ClampToInt32(double value)
{
    return static_cast<int32_t>(std::clamp(value, 0.0, static_cast<double>(INT32_MAX)));
}

// Decodes a PNG stream into an image of 1, 8 or 24 bits. libpng's transforms give each decoded row exactly the
// image's row format (16-bit samples cut to their high byte, alpha dropped, palettes expanded to their colours,
// blue-green-red order, 1-bit grey inverted so that black is a set bit), so rows, and every interlace pass, go
// straight into the image's rows.
// A file that breaks before its last row is a failure; what follows the image data is not needed.
bool ReadPng(CDib& dib, std::FILE* file)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    const int64_t fileBytes = BytesLeft(file);
    png_set_read_fn(png, file, ReadCallback);
    png_read_info(png, info);

    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colorType, &interlace, nullptr, nullptr);
    int channels;
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
        channels = 1;
        break;
    case PNG_COLOR_TYPE_PALETTE: // expanded to its colours below
    case PNG_COLOR_TYPE_RGB:
        channels = 3;
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        channels = 2;
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        channels = 4;
        break;
    default:
        png_error(png, "colour type");
    }
    const int pixelDepth = (colorType == PNG_COLOR_TYPE_PALETTE ? 8 : depth) * channels;
    int bitCount;
    if (channels == 2 || (channels == 1 && pixelDepth > 8))
        bitCount = 8;
    else if (channels >= 3)
        bitCount = 24;
    else
        bitCount = pixelDepth; // 1 or 8; 2 and 4 have no line length and are refused below
    // A declared size the file cannot hold, or that passes the readers' decoded-size rule, is refused before any
    // memory is taken for it.
    const uint64_t fileDepth = static_cast<uint64_t>(depth) * (colorType == PNG_COLOR_TYPE_PALETTE ? 1 : channels);
    const uint64_t pixelBytes = (static_cast<uint64_t>(width) * height * fileDepth + 7) / 8;
    const uint64_t decodedBytes = static_cast<uint64_t>(width) * height * static_cast<uint64_t>(bitCount) / 8;
    if (fileBytes >= 0 && (pixelBytes > static_cast<uint64_t>(fileBytes) * kMaxInflateRatio ||
                           !DecodedSizeFits(decodedBytes, static_cast<uint64_t>(fileBytes))))
        png_error(png, "size");
    const int64_t line = width > INT32_MAX ? -1 : CDib::LineLengthFor(static_cast<int>(width), bitCount);
    if (height > INT32_MAX || line < 0)
        png_error(png, "size");
    dib.m_nStoreType = CDib::kStoreNormal;
    dib.m_nWidth = static_cast<int>(width);
    dib.m_nHeight = static_cast<int>(height);
    dib.m_nBitCount = bitCount;
    dib.m_nLineLength = static_cast<int32_t>(line);
    dib.m_nResolutionX = dib.m_nResolutionY = CDib::kDefaultResolution;
    if (!dib.BeginRows(dib.m_nHeight, line, 0, true))
        png_error(png, "size");

    png_uint_32 resX = 0, resY = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &resX, &resY, &unit) == 0)
        resX = resY = 0, unit = PNG_RESOLUTION_UNKNOWN;
    if (unit == PNG_RESOLUTION_METER) {
        dib.m_nResolutionX = ClampToInt32(std::floor(resX * 254.0 / 10000.0 + 0.5));
        dib.m_nResolutionY = ClampToInt32(std::floor(resY * 254.0 / 10000.0 + 0.5));
    } else if (unit == PNG_RESOLUTION_UNKNOWN) {
        dib.m_nResolutionX = ClampToInt32(resX);
        dib.m_nResolutionY = ClampToInt32(resY);
    } else {
        dib.m_nResolutionX = dib.m_nResolutionY = 0;
    }

    if (colorType & PNG_COLOR_MASK_COLOR)
        png_set_bgr(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png); // also turns a transparency chunk into alpha, dropped below
    if (depth == 16)
        png_set_strip_16(png);
    if ((colorType & PNG_COLOR_MASK_ALPHA) || colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_strip_alpha(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && depth == 1)
        png_set_invert_mono(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    if (rowBytes > static_cast<size_t>(line))
        png_error(png, "row length");
    // A picture of one pass grows its block row by row as rows arrive; an interlaced one needs every row from the
    // first pass on. Rows are cleared from their last pixel byte on (a partly used byte and the padding).
    const size_t lineBytes = static_cast<size_t>(line);
    const size_t keep = rowBytes > 0 ? rowBytes - 1 : 0;
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < dib.m_nHeight; ++y) {
            unsigned char* block = dib.GrowRows(passes > 1 ? dib.m_nHeight : y + 1, line);
            if (block == nullptr)
                png_error(png, "memory");
            unsigned char* row = block + static_cast<size_t>(y) * lineBytes;
            if (pass == 0)
                std::memset(row + keep, 0, lineBytes - keep);
            png_read_row(png, row, nullptr);
        }
    if (!dib.EndRows(dib.m_nHeight, line, 0))
        png_error(png, "memory");

    if (setjmp(png_jmpbuf(png)) == 0)
        png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Writes an 8-bit image as grey and a 24-bit image as RGB (the rows' blue-green-red order swapped by libpng),
// with a white background chunk for RGB and the resolution in pixels per metre.
bool WritePng(CDib& dib, std::FILE* file)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, file, WriteCallback, FlushCallback);
    png_set_compression_level(png, -1);
    if (dib.IsEmpty())
        png_error(png, "empty image");
    const int channels = dib.m_nBitCount <= 8 ? 1 : 3;
    const int depth = dib.m_nBitCount / channels;
    const int colorType = dib.m_nBitCount == 8 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB;
    // A 1-bit image asks for an RGB image of depth 1, which libpng refuses.
    png_set_IHDR(png, info, static_cast<png_uint_32>(dib.m_nWidth), static_cast<png_uint_32>(dib.m_nHeight), depth,
                 colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color_16 background{};
    background.index = 0;
    background.red = background.green = background.blue = 255;
    background.gray = 0;
    png_set_bKGD(png, info, &background);
    auto perMetre = [](int dpi) {
        return static_cast<png_uint_32>(std::max(0.0, std::floor(dpi * 10000.0 / 254.0 + 0.5)));
    };
    png_set_pHYs(png, info, perMetre(dib.m_nResolutionX), perMetre(dib.m_nResolutionY), PNG_RESOLUTION_METER);
    png_write_info(png, info);
    if (colorType == PNG_COLOR_TYPE_RGB)
        png_set_bgr(png);
    for (int y = 0; y < dib.m_nHeight; ++y)
        png_write_row(png, dib.Row(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

int read_png_file(CDib* dib, FILE* file)
{
    if (file == nullptr)
        return 1;
    bool ok = dib != nullptr && ReadPng(*dib, file);
    std::fclose(file);
    return ok ? 0 : 1;
}

int read_png_file2(CDib* dib, char* path)
{
    if (path == nullptr)
        return 3;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return 3;
    return read_png_file(dib, file);
}

int save_pnt_file(CDib* dib, FILE* file)
{
    if (dib == nullptr || file == nullptr || !WritePng(*dib, file))
        return 2;
    std::fclose(file);
    return 0;
}
