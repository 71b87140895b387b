// The image file reader/writer owned by every CDib: JPEG (libjpeg), PNG (libpng) and BMP (our own reader).
#pragma once

#include <cstdint>
#include <cstdio>

class CDib;

// Memory bounded by what the input holds, for every reader: a decoded image may take at most 256 bytes of pixels
// for each byte of its coded data plus 64 MiB (21 megapixels of colour, whatever the data), so that a few bytes
// declaring a huge size are refused, as an unreadable file is, before the pixels are allocated or decoded. Real
// scans and photos compress far less than 256 to 1 past that allowance.
constexpr uint64_t kDecodedBytesPerCodedByte = 256;
constexpr uint64_t kDecodedAllowance = uint64_t{64} << 20;

// Whether codedBytes of data may decode into decodedBytes of pixels by that rule.
constexpr bool DecodedSizeFits(uint64_t decodedBytes, uint64_t codedBytes)
{
    return decodedBytes <= kDecodedAllowance ||
           (decodedBytes - kDecodedAllowance) / kDecodedBytesPerCodedByte < codedBytes;
}

// Abstract reader/writer. Reader results: 1 success, 0 failure.
class CDibReaderWriter
{
public:
    virtual ~CDibReaderWriter() = default;
    virtual int LoadPage(CDib* dib, const wchar_t* path, int page) = 0;
    // Format 0 JPEG, 1 BMP, 2 PNG; the path's extension decides first.
    virtual int Load(CDib* dib, const wchar_t* path, unsigned long format) = 0;
    // Type 0 JPEG, 1 BMP.
    virtual int Load(CDib* dib, const unsigned char* data, int length, int type) = 0;
    // Format 0 JPEG (quality 80), 2 PNG.
    virtual int Save(CDib* dib, const wchar_t* path, unsigned long format) = 0;
    virtual int ReadImageInfo(const wchar_t* path, int& a, int& b, int& c, int& d, int& e, int& f) = 0;
    virtual int LoadThumbnail(CDib* /*dib*/, const wchar_t* /*path*/, int /*width*/, int /*height*/) { return 0; }
    virtual int GetPageCount(const wchar_t* /*path*/) { return 0; }
};

class CDibRWGeneral : public CDibReaderWriter
{
public:
    int LoadPage(CDib* dib, const wchar_t* path, int page) override;
    int Load(CDib* dib, const wchar_t* path, unsigned long format) override;
    int Load(CDib* dib, const unsigned char* data, int length, int type) override;
    int Save(CDib* dib, const wchar_t* path, unsigned long format) override;
    int ReadImageInfo(const wchar_t* path, int& a, int& b, int& c, int& d, int& e, int& f) override;
    int LoadThumbnail(CDib* dib, const wchar_t* path, int width, int height) override;
    int GetPageCount(const wchar_t* path) override;
};

// PNG reading from an open file, which it closes: 0 on success, 1 on failure.
int read_png_file(CDib* dib, FILE* file);
// The same from a narrow path: 3 when the file does not open.
int read_png_file2(CDib* dib, char* path);
// PNG writing to an open file: 0 on success (the file closed), 2 on failure (the file left to the caller).
int save_pnt_file(CDib* dib, FILE* file);
