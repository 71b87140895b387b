// Reading a run's truth.tsv and a scratch folder for it, shared by the renderer's tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <unistd.h>

namespace cardshots_test {

using Rows = std::map<std::string, std::map<std::string, std::string>>;

// truth.tsv by file and field; the header must be the first line, each row three columns, no field twice in a file.
inline Rows ReadTruth(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "file\tfield\tvalue");
    Rows rows;
    while (std::getline(in, line)) {
        const size_t a = line.find('\t');
        const size_t b = line.find('\t', a + 1);
        EXPECT_NE(b, std::string::npos) << line;
        if (b == std::string::npos)
            continue;
        EXPECT_EQ(line.find('\t', b + 1), std::string::npos) << line;
        const bool fresh = rows[line.substr(0, a)].emplace(line.substr(a + 1, b - a - 1), line.substr(b + 1)).second;
        EXPECT_TRUE(fresh) << line;
    }
    return rows;
}

inline std::string TempDir(const std::string& name)
{
    // One folder a process: two test runs on one machine do not write into each other's photos.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("cardshots_test_" + std::to_string(static_cast<long>(getpid())) + "_" + name);
    std::filesystem::remove_all(dir);
    return dir.string();
}

} // namespace cardshots_test
