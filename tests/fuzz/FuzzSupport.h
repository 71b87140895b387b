// Helpers of the fuzz targets: a scratch folder of this process for the readers that take a path and the file
// written into it, the engine folder the targets start the engine with, and pictures drawn from a few input bytes.
#pragma once

#include "image/RawImage.h"

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fuzzsupport {

// A folder of this process under the system's temporary folder, made on first use, ending with a separator.
inline const std::string& ScratchFolder()
{
    static const std::string folder = [] {
        std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("idcard-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        return dir.string() + "/";
    }();
    return folder;
}

// Writes the bytes to name in the scratch folder and answers its path.
inline std::string WriteScratch(const std::string& name, const uint8_t* data, size_t size)
{
    std::string path = ScratchFolder() + name;
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        if (size > 0)
            std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    return path;
}

// An image file read the two ways a host hands it over: from memory (type 0 JPEG, 1 BMP; none for a negative type)
// and from a file of that name.
inline void LoadImageBothWays(const uint8_t* data, size_t size, int memoryType, const std::string& name)
{
    CRawImage image;
    if (memoryType >= 0)
        image.Load(data, static_cast<int>(size), memoryType);
    const std::string path = WriteScratch(name, data, size);
    image.Load(path.c_str());
}

inline std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// The engine folder, ending with a separator: IDCARD_FUZZ_ENGINE when set (tests/fuzz/run.sh sets it to the built
// engine folder of a native build, with its dictionaries and models), else the authored one of the sources.
inline std::string EngineFolder()
{
    const char* built = std::getenv("IDCARD_FUZZ_ENGINE");
    std::string dir = built != nullptr && built[0] != '\0' ? built : std::string(IDCARD_SOURCE_DIR) + "/data/engine";
    if (dir.back() != '/')
        dir.push_back('/');
    return dir;
}

// The built engine folder, or exit with a message when IDCARD_FUZZ_ENGINE does not name one that holds the file:
// for the targets whose readers need what only a native build makes.
inline std::string BuiltEngineFolder(const char* needed)
{
    const std::string dir = EngineFolder();
    if (std::getenv("IDCARD_FUZZ_ENGINE") == nullptr || !std::filesystem::exists(dir + needed)) {
        std::fprintf(stderr, "IDCARD_FUZZ_ENGINE must name a built engine folder holding %s\n", needed);
        std::exit(1);
    }
    return dir;
}

// A picture of width x height pixels at 1, 8 or 24 bits, rows of stride bytes (at least the packed row), drawn
// from a small source picture scaled up by nearest neighbour, so that a few input bytes draw shapes as large as
// the picture. The source holds sourceWidth pixels a row (one grey byte each, three bytes blue, green, red at 24
// bits) and as many rows as its bytes fill; without a whole row the picture stays white. A 1-bit pixel is black
// below grey 128.
struct Picture
{
    int width = 0;
    int height = 0;
    int bitCount = 8;
    size_t stride = 0;
    std::vector<unsigned char> pixels;
    std::vector<unsigned char*> rows;
};

inline Picture DrawPicture(const std::vector<uint8_t>& source, int sourceWidth, int width, int height, int bitCount,
                           size_t stride)
{
    Picture p;
    p.width = width;
    p.height = height;
    p.bitCount = bitCount;
    p.stride = stride;
    p.pixels.assign(stride * static_cast<size_t>(height), bitCount == 1 ? 0 : 255);
    p.rows.resize(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        p.rows[static_cast<size_t>(y)] = p.pixels.data() + static_cast<size_t>(y) * stride;
    const size_t channels = bitCount == 24 ? 3 : 1;
    const size_t sourceRow = static_cast<size_t>(std::max(sourceWidth, 1)) * channels;
    const size_t sourceHeight = source.size() / sourceRow;
    if (sourceHeight == 0)
        return p;
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = source.data() + static_cast<size_t>(y) * sourceHeight / height * sourceRow;
        unsigned char* out = p.rows[static_cast<size_t>(y)];
        for (int x = 0; x < width; ++x) {
            const uint8_t* pixel = in + static_cast<size_t>(x) * std::max(sourceWidth, 1) / width * channels;
            if (bitCount == 1) {
                if (pixel[0] < 128)
                    out[x / 8] = static_cast<unsigned char>(out[x / 8] | (0x80 >> (x % 8)));
            } else {
                std::copy(pixel, pixel + channels, out + static_cast<size_t>(x) * channels);
            }
        }
    }
    return p;
}

// Bytes of a packed row of width pixels at bitCount bits, and the same rounded up to 4.
inline size_t PackedRow(int width, int bitCount)
{
    return (static_cast<size_t>(width) * static_cast<size_t>(bitCount) + 7) / 8;
}

inline size_t AlignedRow(int width, int bitCount)
{
    return (static_cast<size_t>(width) * static_cast<size_t>(bitCount) + 31) / 32 * 4;
}

} // namespace fuzzsupport
