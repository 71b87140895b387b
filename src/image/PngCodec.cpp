// PNG reading and writing for CDib through libpng, with file callbacks of our own and error recovery by jump;
// libpng's messages are never printed.
#include "image/Dib.h"
#include "image/DibReaderWriter.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>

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
        bitCount = pixelDepth; // 1 or 8; 2 and 4 are refused by Init
    if (width > INT32_MAX || height > INT32_MAX ||
        !dib.Init(static_cast<int>(width), static_cast<int>(height), bitCount, CDib::kDefaultResolution))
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
    if (png_get_rowbytes(png, info) > static_cast<size_t>(dib.m_nLineLength))
        png_error(png, "row length");
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < dib.m_nHeight; ++y)
            png_read_row(png, dib.Row(y), nullptr);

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
