/*
 * Builds the image tests' fixtures as byte vectors or files and reads results back for comparison.
 * BMP files are laid out by hand, PNG and JPEG files go through libpng and libjpeg, and the patch
 * functions then overwrite header fields in the finished bytes, so a test can make a file declare
 * something its data does not hold. Multi-byte fields are little-endian in BMP and big-endian in
 * PNG and JPEG. The byte writers and patchers work in place and do not grow the vector.
 */
#include "ImageFileSupport.h"

#include "TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

namespace imagefile {

// Creates the folder on each call, which does nothing when it exists. Folders inside the name are
// not created, so a name such as "no-such-dir/x.png" gives a path that cannot be written.
std::string Scratch(const std::string& name)
{
    std::string dir = testdata::ScratchDir() + "/imagefile";
    std::filesystem::create_directories(dir);
    return dir + "/" + name;
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<unsigned char> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Widens byte by byte without decoding UTF-8, so it is meant for ASCII paths.
std::wstring Wide(const std::string& path)
{
    return std::wstring(path.begin(), path.end());
}

// Copies just the pixel bytes of a row, so line padding stays out of comparisons. Meant for 8 and
// 24 bits: a 1-bit image has a channel count of 0 here and no pixel would be copied.
cv::Mat ToMat(const CDib& dib)
{
    int channels = dib.m_nBitCount / 8;
    cv::Mat m(dib.m_nHeight, dib.m_nWidth, CV_8UC(std::max(channels, 1)));
    for (int y = 0; y < dib.m_nHeight; ++y)
        std::memcpy(m.ptr(y), dib.Row(y), static_cast<size_t>(dib.m_nWidth) * static_cast<size_t>(channels));
    return m;
}

// x counts bytes, not pixels: byte 2 of row 3 is 10 + 9 + 6 = 25. A failed ASSERT leaves this
// function alone and the calling test goes on.
void FillPattern(CDib& dib, int width, int height, int bitCount, int resolution)
{
    ASSERT_EQ(dib.Init(width, height, bitCount, resolution), 1);
    int channels = bitCount / 8;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * channels; ++x)
            dib.Row(y)[x] = static_cast<unsigned char>((x * 5 + y * 3 + (x * y) % 17) & 0xFF);
}

void PutLE32(std::vector<unsigned char>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
}

void PutLE16(std::vector<unsigned char>& bytes, size_t at, uint16_t value)
{
    bytes[at] = static_cast<unsigned char>(value);
    bytes[at + 1] = static_cast<unsigned char>(value >> 8);
}

// Rows are padded to four bytes: 5 pixels of 24 bits take 15 bytes and give 16, 13 pixels of 1 bit
// give 44 / 32 * 4 = 4. The 64-bit width keeps the products from overflowing.
int64_t BmpStride(const BmpSpec& spec)
{
    int64_t w = spec.width;
    switch (spec.bits) {
    case 1:
        return (w + 31) / 32 * 4;
    case 8:
        return (w + 3) / 4 * 4;
    case 24:
        return (3 * w + 3) / 4 * 4;
    default:
        return w * 4;
    }
}

std::vector<unsigned char> MakeBmp(const BmpSpec& spec)
{
    size_t palette = spec.bits == 1 ? 2 : spec.bits == 8 ? 256 : 0;
    // 14 bytes of file header and 40 of information header, then four bytes per palette entry:
    // rows start at 54 for 24 bits, 62 for 1 bit and 1078 for 8 bits.
    size_t offset = 54 + 4 * palette;
    int64_t stride = BmpStride(spec);
    // The zero fill also sets what is not written below: the compression field (0 is
    // uncompressed), the reserved palette bytes and the row padding.
    std::vector<unsigned char> b(offset + static_cast<size_t>(stride * spec.height), 0);
    b[0] = 'B';
    b[1] = 'M';
    PutLE32(b, 2, static_cast<uint32_t>(b.size()));
    PutLE32(b, 10, static_cast<uint32_t>(offset));
    PutLE32(b, 14, 40);
    PutLE32(b, 18, static_cast<uint32_t>(spec.width));
    PutLE32(b, 22, static_cast<uint32_t>(spec.height));
    PutLE16(b, 26, 1);
    PutLE16(b, 28, static_cast<uint16_t>(spec.bits));
    PutLE32(b, 34, static_cast<uint32_t>(stride * spec.height));
    PutLE32(b, 38, static_cast<uint32_t>(spec.ppmX));
    PutLE32(b, 42, static_cast<uint32_t>(spec.ppmY));
    PutLE32(b, 46, static_cast<uint32_t>(palette));
    for (size_t i = 0; i < palette; ++i) {
        unsigned char v = palette == 2 ? static_cast<unsigned char>(i * 255) : static_cast<unsigned char>(i);
        b[54 + 4 * i] = b[55 + 4 * i] = b[56 + 4 * i] = v;
    }
    int bytesPerPixel = spec.bits / 8;
    for (int r = 0; r < spec.height; ++r) {
        unsigned char* row = b.data() + offset + static_cast<size_t>(r) * static_cast<size_t>(stride);
        if (spec.bits == 1) {
            for (int k = 0; k < (spec.width + 7) / 8; ++k)
                row[k] = BmpSample(k, r, 0);
        } else {
            for (int x = 0; x < spec.width; ++x)
                for (int c = 0; c < bytesPerPixel; ++c)
                    row[x * bytesPerPixel + c] = BmpSample(x, r, c);
        }
    }
    return b;
}

bool WritePng(const std::string& path, const PngSpec& spec)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, so the struct and the file are released in
    // this one place.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(spec.width), static_cast<png_uint_32>(spec.height), spec.depth,
                 spec.colorType, spec.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette(static_cast<size_t>(spec.paletteSize));
    // The casts wrap at 256: index 100 gives red 155, green 100 and blue 300 - 256 = 44.
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = png_color{static_cast<png_byte>(255 - i), static_cast<png_byte>(i), static_cast<png_byte>(i * 3)};
    if (spec.colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(png, info, palette.data(), spec.paletteSize);
    if (spec.phys)
        png_set_pHYs(png, info, spec.physX, spec.physY, spec.physUnit);
    png_write_info(png, info);
    // Seven passes for an interlaced file and one otherwise. libpng picks the pixels of a pass
    // itself, so the full-width rows are sent again in each.
    int passes = png_set_interlace_handling(png);
    for (int p = 0; p < passes; ++p)
        for (const auto& row : spec.rows)
            png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return true;
}

void PatchPngSize(std::vector<unsigned char>& png, uint32_t width, uint32_t height)
{
    ASSERT_GE(png.size(), 33u);
    ASSERT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    for (int i = 0; i < 4; ++i) {
        png[16 + static_cast<size_t>(i)] = static_cast<unsigned char>(width >> (24 - 8 * i));
        png[20 + static_cast<size_t>(i)] = static_cast<unsigned char>(height >> (24 - 8 * i));
    }
    // The header chunk's checksum covers its four type bytes and 13 data bytes, from offset 12,
    // and is stored at 29. Left stale, it would get the file refused for the checksum instead of
    // its size.
    uLong crc = crc32(0, png.data() + 12, 17);
    for (int i = 0; i < 4; ++i)
        png[29 + static_cast<size_t>(i)] = static_cast<unsigned char>(crc >> (24 - 8 * i));
}

// Looks for the first FF C0 or FF C2 pair (baseline or progressive frame) without walking the
// segments. Length and precision take three bytes after the marker, so height starts at i + 5 and
// width at i + 7.
bool PatchJpegSize(std::vector<unsigned char>& jpeg, uint16_t width, uint16_t height)
{
    for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            jpeg[i + 5] = static_cast<unsigned char>(height >> 8);
            jpeg[i + 6] = static_cast<unsigned char>(height);
            jpeg[i + 7] = static_cast<unsigned char>(width >> 8);
            jpeg[i + 8] = static_cast<unsigned char>(width);
            return true;
        }
    }
    return false;
}

// Expects the JFIF segment directly after the two-byte start marker, which puts the unit at 13 and
// the densities at 14 and 16.
bool PatchJfifDensity(std::vector<unsigned char>& jpeg, int unit, uint16_t x, uint16_t y)
{
    if (jpeg.size() < 20 || jpeg[2] != 0xFF || jpeg[3] != 0xE0 || std::memcmp(&jpeg[6], "JFIF\0", 5) != 0)
        return false;
    jpeg[13] = static_cast<unsigned char>(unit);
    jpeg[14] = static_cast<unsigned char>(x >> 8);
    jpeg[15] = static_cast<unsigned char>(x);
    jpeg[16] = static_cast<unsigned char>(y >> 8);
    jpeg[17] = static_cast<unsigned char>(y);
    return true;
}

std::vector<unsigned char> EncodeYcckJpeg(int width, int height, const std::vector<unsigned char>& cmyk, bool ycck)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_CMYK;
    // Needs in_color_space set first, and resets the coding parameters, so the colour space and
    // quality calls have to follow it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_colorspace(&cinfo, ycck ? JCS_YCCK : JCS_CMYK);
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    for (int y = 0; y < height; ++y) {
        JSAMPROW row = const_cast<JSAMPROW>(cmyk.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 4);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::vector<unsigned char> out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    // jpeg_mem_dest had libjpeg allocate this buffer and jpeg_destroy_compress does not release
    // it, so it is freed here, after the copy.
    std::free(buffer);
    return out;
}

// The count includes the descriptor that the directory iteration itself holds, so compare two
// counts and do not read one alone.
int OpenFileCount()
{
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

} // namespace imagefile
