// Reading a run's truth.tsv and a scratch folder for it, the build's engine directory and the check of a citizen
// number, shared by the renderer's tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <unistd.h>

namespace cardshots_test {

// The build's engine directory.
inline const std::string kEngine = std::string(IDCARD_BINARY_DIR) + "/engine";

// ISO 7064 MOD 11-2 validity of a whole citizen number, written from the criterion rather than the check
// computation: sum of value * 2^(17-i) over all 18 places (X = 10) is 1 mod 11.
inline bool ValidCitizenNumber(const std::string& n)
{
    if (n.size() != 18)
        return false;
    long long sum = 0, weight = 1;
    for (int i = 17; i >= 0; --i) {
        const char c = n[static_cast<size_t>(i)];
        int v = 0;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c == 'X' && i == 17)
            v = 10;
        else
            return false;
        sum += v * weight;
        weight = weight * 2 % 11;
    }
    return sum % 11 == 1;
}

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
