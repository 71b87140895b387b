// Shared helpers of the test suites: where the shared specimen photos and the project's own fixtures lie.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace testdata {

// Folder of the shared specimen document photos (JPEG and PNG).
inline std::string DocumentsDir()
{
    return std::string(IDCARD_TESTDATA_DIR) + "/documents";
}

// Full path of one shared photo; empty when the shared folder is not present on this machine.
inline std::string Document(const std::string& name)
{
    std::string path = DocumentsDir() + "/" + name;
    return std::filesystem::exists(path) ? path : std::string();
}

// Folder of the project's committed samples.
inline std::string SamplesDir()
{
    return std::string(IDCARD_SOURCE_DIR) + "/data/samples";
}

// A scratch folder under the build tree, made on first use, for files the tests write. Each test process has its
// own, because CTest runs the tests of one binary as parallel processes.
inline std::string ScratchDir()
{
    std::string dir = std::string(IDCARD_BINARY_DIR) + "/test-scratch/" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    return dir;
}

} // namespace testdata

// Skips the current test when a shared photo is missing, instead of failing on a machine without it.
#define REQUIRE_DOCUMENT(var, name)                                                                                    \
    const std::string var = testdata::Document(name);                                                                  \
    if (var.empty())                                                                                                   \
    GTEST_SKIP() << "shared test photo missing: " << name
