// Helpers of the fuzz targets: a scratch folder of this process for the readers that take a path, and the file
// written into it.
#pragma once

#include "image/RawImage.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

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

} // namespace fuzzsupport
