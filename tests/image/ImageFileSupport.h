// Helpers of the image file tests: scratch files, conversion to cv::Mat, and small BMP, PNG and JPEG fixtures built
// in code with exactly the header fields a test needs.
#pragma once

#include "image/Dib.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace imagefile {

// Path of a file in the tests' scratch folder.
std::string Scratch(const std::string& name);
std::vector<unsigned char> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes);
std::wstring Wide(const std::string& path);

// The image's pixels (8-bit grey or 24-bit BGR) as a Mat of the same size.
cv::Mat ToMat(const CDib& dib);

// A deterministic 8- or 24-bit test pattern.
void FillPattern(CDib& dib, int width, int height, int bitCount, int resolution = 300);

// Sample value of the BMP fixtures: byte b of pixel x in file row r (rows counted from the start of the data).
inline unsigned char BmpSample(int x, int r, int b)
{
    return static_cast<unsigned char>(x * 7 + r * 13 + b * 29 + 5);
}

struct BmpSpec
{
    int32_t width = 4;
    int32_t height = 3;
    int bits = 24;
    int32_t ppmX = 0;
    int32_t ppmY = 0;
};

// An uncompressed BMP with a 40-byte information header, a black-and-white palette for 1 bit and a grey ramp for
// 8 bits, and rows from BmpSample (1-bit rows: the sample byte as eight pixels).
std::vector<unsigned char> MakeBmp(const BmpSpec& spec);
int64_t BmpStride(const BmpSpec& spec);

void PutLE32(std::vector<unsigned char>& bytes, size_t at, uint32_t value);
void PutLE16(std::vector<unsigned char>& bytes, size_t at, uint16_t value);

struct PngSpec
{
    int width = 3;
    int height = 2;
    int colorType = 2; // libpng colour type
    int depth = 8;
    bool interlace = false;
    bool phys = false;
    uint32_t physX = 0, physY = 0;
    int physUnit = 1;
    // Raw rows in PNG layout (16-bit samples most significant byte first).
    std::vector<std::vector<unsigned char>> rows;
    int paletteSize = 0; // for colour type 3
};

// Writes a PNG through libpng; true on success.
bool WritePng(const std::string& path, const PngSpec& spec);

// Sets the width and height of a PNG's header chunk, with its checksum recomputed.
void PatchPngSize(std::vector<unsigned char>& png, uint32_t width, uint32_t height);
// Sets the width and height of a JPEG's frame header; false when it has none.
bool PatchJpegSize(std::vector<unsigned char>& jpeg, uint16_t width, uint16_t height);
// Sets the density fields of a JPEG's JFIF header; false when it has none.
bool PatchJfifDensity(std::vector<unsigned char>& jpeg, int unit, uint16_t x, uint16_t y);

// A four-component JPEG in memory from rows of C, M, Y, K bytes, coded as YCCK (or as CMYK when ycck is false);
// libjpeg writes Adobe's marker with either.
std::vector<unsigned char> EncodeYcckJpeg(int width, int height, const std::vector<unsigned char>& cmyk,
                                          bool ycck = true);

// Number of file descriptors this process holds.
int OpenFileCount();

} // namespace imagefile
