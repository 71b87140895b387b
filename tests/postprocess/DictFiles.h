// Dictionary files for the checker tests: UTF-16LE with a byte-order mark in a scratch folder of the test's own,
// and the generated engine directory of the build.
#pragma once

#include "TestData.h"
#include "base/StdStr.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace dictfiles {

// A fresh folder (ending in "/") for one test.
inline std::string Folder(const std::string& name)
{
    const std::string dir = testdata::ScratchDir() + "/" + name + "-" + std::to_string(getpid()) + "/";
    std::filesystem::create_directories(dir);
    return dir;
}

// Writes text as UTF-16LE with a byte-order mark.
inline void Write(const std::string& path, const std::wstring& text)
{
    std::string bytes = "\xFF\xFE";
    for (wchar_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>((c >> 8) & 0xFF);
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f != nullptr) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

// The engine directory the build writes (ending in "/").
inline std::string EngineDir()
{
    return std::string(IDCARD_BINARY_DIR) + "/engine/";
}

inline CStdStr<wchar_t> WideDir(const std::string& dir)
{
    return CStdStr<wchar_t>(std::wstring(dir.begin(), dir.end()));
}

} // namespace dictfiles
