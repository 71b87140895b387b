// Files whose few bytes declare a huge picture, in every coding the readers take, are refused before the picture's
// memory is taken; a highly compressible picture within the allowance still loads.
#include "image/RawImage.h"

#include "ImageFileSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <zlib.h>

using imagefile::Scratch;
using imagefile::WriteBytes;

namespace {

void Put16(std::vector<unsigned char>& out, unsigned value)
{
    out.push_back(static_cast<unsigned char>(value >> 8));
    out.push_back(static_cast<unsigned char>(value));
}

void Put32(std::vector<unsigned char>& out, uint32_t value)
{
    Put16(out, value >> 16);
    Put16(out, value & 0xFFFF);
}

void Segment(std::vector<unsigned char>& out, unsigned marker, const std::vector<unsigned char>& body)
{
    out.push_back(0xFF);
    out.push_back(static_cast<unsigned char>(marker));
    Put16(out, static_cast<unsigned>(body.size() + 2));
    out.insert(out.end(), body.begin(), body.end());
}

// A sequential arithmetic-coded JPEG of the declared size whose scan holds four bytes: the decoder reads the end
// marker as the end of the data and decodes every block of the picture from nothing.
std::vector<unsigned char> ArithmeticJpeg(unsigned width, unsigned height, int components)
{
    std::vector<unsigned char> out = {0xFF, 0xD8};
    std::vector<unsigned char> table(65, 1);
    table[0] = 0;
    Segment(out, 0xDB, table);
    std::vector<unsigned char> frame = {8};
    Put16(frame, height);
    Put16(frame, width);
    frame.push_back(static_cast<unsigned char>(components));
    for (int c = 0; c < components; ++c)
        frame.insert(frame.end(), {static_cast<unsigned char>(c + 1), 0x11, 0});
    Segment(out, 0xC9, frame);
    std::vector<unsigned char> scan = {static_cast<unsigned char>(components)};
    for (int c = 0; c < components; ++c)
        scan.insert(scan.end(), {static_cast<unsigned char>(c + 1), 0});
    scan.insert(scan.end(), {0, 63, 0});
    Segment(out, 0xDA, scan);
    out.insert(out.end(), {0, 0, 0, 0, 0xFF, 0xD9});
    return out;
}

void Chunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& data)
{
    Put32(out, static_cast<uint32_t>(data.size()));
    std::vector<unsigned char> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    Put32(out, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// An 8-bit grey PNG of the declared size, all black, deflated as tightly as deflate goes (about 1000 to 1).
std::vector<unsigned char> BlackPng(uint32_t width, uint32_t height)
{
    z_stream z{};
    deflateInit(&z, 9);
    std::vector<unsigned char> row(width + 1, 0), packed, buffer(1 << 16);
    for (uint32_t y = 0; y <= height; ++y) {
        z.next_in = row.data();
        z.avail_in = y < height ? static_cast<uInt>(row.size()) : 0;
        const int flush = y < height ? Z_NO_FLUSH : Z_FINISH;
        do {
            z.next_out = buffer.data();
            z.avail_out = static_cast<uInt>(buffer.size());
            deflate(&z, flush);
            packed.insert(packed.end(), buffer.data(), buffer.data() + (buffer.size() - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header;
    Put32(header, width);
    Put32(header, height);
    header.insert(header.end(), {8, 0, 0, 0, 0});
    Chunk(out, "IHDR", header);
    Chunk(out, "IDAT", packed);
    Chunk(out, "IEND", {});
    return out;
}

long PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

} // namespace

// Each reader allows 256 bytes of pixels a byte of data plus 64 MiB: the arithmetic JPEGs of 100 bytes declaring
// 26000 x 27000 (702 MB grey, 2.1 GB colour) and the black PNG declaring 10000 x 10000 in 98 KB (within deflate's
// ratio) are refused from a file and from memory, as unreadable files are, in little time and memory; a black PNG of
// 6000 x 6000 in its 35 KB still loads.
TEST(DecodedSize, FewBytesDeclaringHugePicturesAreRefused)
{
    const struct
    {
        const char* name;
        std::vector<unsigned char> bytes;
        const char* extension;
        int result;
    } cases[] = {
        {"arithmetic grey JPEG", ArithmeticJpeg(26000, 27000, 1), "jpg", 1},
        {"arithmetic colour JPEG", ArithmeticJpeg(26000, 27000, 3), "jpg", 1},
        {"black PNG of 10000 x 10000", BlackPng(10000, 10000), "png", 1},
        {"black PNG of 6000 x 6000", BlackPng(6000, 6000), "png", 0},
    };
    const long before = PeakMegabytes();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Scratch(std::string("declared-huge.") + c.extension);
        WriteBytes(path, c.bytes);
        const auto start = std::chrono::steady_clock::now();
        CRawImage image;
        EXPECT_EQ(image.Load(path.c_str()), c.result);
        EXPECT_EQ(image.IsEmpty(), c.result);
        if (c.extension[0] == 'j') {
            CRawImage fromMemory;
            EXPECT_EQ(fromMemory.Load(c.bytes.data(), static_cast<int>(c.bytes.size()), 0), c.result);
            EXPECT_EQ(fromMemory.IsEmpty(), c.result);
        }
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.0);
    }
    EXPECT_LT(PeakMegabytes() - before, 128);
}
