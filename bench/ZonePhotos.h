// The photos of a folder's mrz.tsv (file, format, the zone's lines) as the MRZ benchmarks read them: JPEG photos
// from their bytes in memory, the others (PNG) through the file loader, which alone takes them; and the engine
// started once from the build's engine directory.
#pragma once

#include "base/CommanfuncIDCard.h"
#include "controller/Process.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace zonephotos {

struct Photo
{
    std::string file;
    std::string format;
    std::vector<unsigned char> bytes; // the encoded JPEG; empty for photos taken through the file loader
    std::wstring path;
    std::vector<std::string> lines;
};

// dir ends in "/".
inline std::vector<Photo> Read(const std::string& dir)
{
    std::vector<Photo> out;
    std::ifstream table(dir + "mrz.tsv");
    std::string row;
    std::getline(table, row);
    while (std::getline(table, row)) {
        std::stringstream cells(row);
        std::string l1, l2, l3;
        Photo p;
        std::getline(cells, p.file, '\t');
        std::getline(cells, p.format, '\t');
        std::getline(cells, l1, '\t');
        std::getline(cells, l2, '\t');
        std::getline(cells, l3, '\t');
        p.lines = {l1, l2};
        if (!l3.empty())
            p.lines.push_back(l3);
        std::ifstream in(dir + p.file, std::ios::binary);
        p.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (p.bytes.size() < 2 || p.bytes[0] != 0xFF || p.bytes[1] != 0xD8) {
            p.bytes.clear();
            p.path = CCommanfuncIDCard::s2ws(dir + p.file);
        }
        out.push_back(std::move(p));
    }
    return out;
}

// Whether the photo loaded into the engine.
inline bool Load(CProcess& engine, const Photo& p)
{
    return (p.bytes.empty() ? engine.LoadImageToMemory(p.path.c_str(), 1)
                            : engine.LoadByteStream(p.bytes.data(), static_cast<int>(p.bytes.size()), 1)) == 0;
}

inline CProcess& Engine()
{
    static CProcess engine;
    static const bool started = [] {
        const std::wstring dir = CCommanfuncIDCard::s2ws(std::string(IDCARD_BINARY_DIR) + "/engine/");
        return engine.InitIDCard(nullptr, 1, dir.c_str()) == 0;
    }();
    (void)started;
    return engine;
}

} // namespace zonephotos
