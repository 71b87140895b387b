// The case table of ophashes: each source file registers a group of cases, and each case hashes what one operator
// gives for one input (pixels, lines, corners, return codes), so that a build can be compared with another.
#pragma once

#include "image/RawImage.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace ophashes {

// The engine folder of the build the tool belongs to.
inline std::string EngineDir()
{
    return std::string(OPHASHES_BINARY_DIR) + "/engine/";
}

// FNV-1a, fed field by field.
class Hasher
{
public:
    void Add(const void* data, size_t n)
    {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i)
            m_hash = (m_hash ^ p[i]) * 1099511628211ull;
    }
    template <typename T> void Value(const T& value) { Add(&value, sizeof(value)); }
    // The size, the bit count and the used bytes of each row (not the padding after them).
    void Image(const CRawImage& image)
    {
        const int head[3] = {image.m_nWidth, image.m_nHeight, image.m_nBitCount};
        Add(head, sizeof(head));
        if (image.IsEmpty())
            return;
        const size_t used = (static_cast<size_t>(image.m_nWidth) * static_cast<size_t>(image.m_nBitCount) + 7) / 8;
        for (int y = 0; y < image.m_nHeight; ++y)
            Add(image.Row(y), used);
    }
    uint64_t Result() const { return m_hash; }

private:
    uint64_t m_hash = 1469598103934665603ull;
};

struct Source
{
    std::string name;
    CRawImage image; // 24-bit colour as loaded
};

// A copy of a source to work on: operators may change the image they are given.
inline void CopyOf(const Source& source, CRawImage& copy)
{
    copy.Copy(const_cast<CRawImage*>(&source.image));
}

// A deterministic picture of the size and depth given: a gradient with a dark block and stripes, so that the stretch
// and smoothing have work.
inline void Synthetic(CRawImage& image, int width, int height, int bitCount)
{
    if (!image.Init(width, height, bitCount, 300))
        return;
    if (bitCount == 1) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < (width + 7) / 8; ++x)
                image.Row(y)[x] = static_cast<unsigned char>(x * 37 + y * 11);
        return;
    }
    const int bytes = bitCount / 8;
    for (int y = 0; y < height; ++y) {
        unsigned char* row = image.Row(y);
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < bytes; ++c) {
                const bool block = x > width / 5 && x < width / 2 && y > height / 4 && y < 3 * height / 4;
                const bool stripe = (y / 7) % 3 == 0 && x > width / 2;
                row[x * bytes + c] = static_cast<unsigned char>(block    ? 40 + 10 * c
                                                                : stripe ? 20
                                                                         : (x * 5 + y * 3 + 40 * c) % 256);
            }
    }
}

struct Case
{
    std::string name;
    std::function<uint64_t()> run;
};

using Group = std::function<void(const std::vector<Source>& sources, std::vector<Case>& cases)>;

inline std::vector<Group>& Groups()
{
    static std::vector<Group> groups;
    return groups;
}

// A file-scope `static ophashes::Registrar r([](auto& sources, auto& cases) { ... });` adds a group.
struct Registrar
{
    explicit Registrar(Group group) { Groups().push_back(std::move(group)); }
};

} // namespace ophashes
