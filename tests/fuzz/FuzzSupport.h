// Helpers of the fuzz targets: a scratch folder of this process for the readers that take a path, and the file
// written into it.
#pragma once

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

inline std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

} // namespace fuzzsupport
