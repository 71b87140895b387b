// A table of images and of the operations whose rows run through vector kernels where the processor has them, and
// a hash of each result: two builds or two kernel paths that give the same hashes give the same pixels.
#pragma once

#include "image/GrayMorphology.h"
#include "image/RawImage.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace kernelcases {

// FNV-1a over the size, the bit count, the answer and the pixel bytes of each row (not the padding after them).
inline uint64_t Hash(const CRawImage& image, int answer)
{
    uint64_t h = 1469598103934665603ull;
    auto add = [&h](const void* data, size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i)
            h = (h ^ p[i]) * 1099511628211ull;
    };
    const int head[4] = {image.m_nWidth, image.m_nHeight, image.m_nBitCount, answer};
    add(head, sizeof(head));
    if (image.IsEmpty())
        return h;
    const size_t used = (static_cast<size_t>(image.m_nWidth) * static_cast<size_t>(image.m_nBitCount) + 7) / 8;
    for (int y = 0; y < image.m_nHeight; ++y)
        add(image.Row(y), used);
    return h;
}

struct Source
{
    std::string name;
    CRawImage image;
};

// Noise with flat runs and edges, so that both the vector blocks and their scalar tails see every kind of row.
inline void FillNoise(CRawImage& image, uint32_t seed)
{
    uint32_t s = seed;
    const size_t used = (static_cast<size_t>(image.m_nWidth) * static_cast<size_t>(image.m_nBitCount) + 7) / 8;
    for (int y = 0; y < image.m_nHeight; ++y) {
        unsigned char* row = image.Row(y);
        for (size_t i = 0; i < used; ++i) {
            s = s * 1664525u + 1013904223u;
            const unsigned v = s >> 24;
            row[i] = static_cast<unsigned char>((i / 37 + static_cast<size_t>(y) / 11) % 3 == 0 ? (v & 1) * 255 : v);
        }
    }
}

// Sizes around the vector widths (8, 16, 32 pixels) and odd ones, in 1, 8 and 24 bits, and the shared photos in
// 24 and 8 bits when documents names their folder.
inline std::vector<Source> Sources(const std::string& documents)
{
    std::vector<Source> sources;
    const int sizes[][2] = {{1, 1}, {7, 3}, {31, 33}, {32, 32}, {65, 17}, {100, 71}, {257, 130}, {1029, 9}};
    uint32_t seed = 7;
    for (const auto& size : sizes)
        for (int bits : {1, 8, 24}) {
            Source s;
            s.name = std::to_string(size[0]) + "x" + std::to_string(size[1]) + "x" + std::to_string(bits);
            s.image.Init(size[0], size[1], bits, 300);
            FillNoise(s.image, seed++);
            sources.push_back(std::move(s));
        }
    if (documents.empty())
        return sources;
    for (const char* name : {"pass-fin.png", "pass-ltu.jpg", "card-cmw.png", "id-che.jpg", "visa-usa.jpg"}) {
        Source colour;
        colour.image.Load((documents + "/" + name).c_str());
        if (colour.image.IsEmpty() || colour.image.m_nBitCount != 24)
            continue;
        colour.name = name;
        Source grey;
        grey.name = std::string(name) + "/grey";
        colour.image.TrueColorToGray(&grey.image, 0);
        sources.push_back(std::move(colour));
        sources.push_back(std::move(grey));
    }
    return sources;
}

struct Operation
{
    std::string name;
    // Writes the result of the operation on source into target and answers its return code.
    std::function<int(CRawImage& source, CRawImage& target)> run;
};

inline int Morphology(CRawImage& source, CRawImage& target, int radius, bool dilate)
{
    if (source.m_nBitCount != 8 || source.m_nLineLength != source.m_nWidth)
        return -1;
    target.Init(source.m_nWidth, source.m_nHeight, 8, 300);
    unsigned char* out = target.Row(0);
    if (dilate)
        Dilat_Grayscale(source.Row(0), out, source.m_nWidth, source.m_nHeight, radius);
    else
        Erode_Grayscale(source.Row(0), target.Row(0), source.m_nWidth, source.m_nHeight, radius);
    return 1;
}

inline std::vector<Operation> Operations()
{
    std::vector<Operation> ops;
    for (unsigned long option : {1ul, 2ul, 3ul})
        ops.push_back({"turn" + std::to_string(option),
                       [option](CRawImage& s, CRawImage& t) { return s.Rotate(&t, option, 0.0); }});
    for (double angle : {0.3, -1.1, 2.9})
        for (int interpolation : {0, 1})
            for (int keep : {0, 1})
                ops.push_back(
                    {"rotate" + std::to_string(angle) + "/" + std::to_string(interpolation) + "/" +
                         std::to_string(keep),
                     [=](CRawImage& s, CRawImage& t) { return s.RotateEx(&t, 0, angle, interpolation, keep, 1); }});
    ops.push_back({"median", [](CRawImage& s, CRawImage& t) { return s.MedianFilter(&t); }});
    ops.push_back({"greyToColour", [](CRawImage& s, CRawImage& t) { return s.GrayToTrueColor(&t); }});
    ops.push_back({"binToGrey", [](CRawImage& s, CRawImage& t) { return s.BinToGray(&t); }});
    ops.push_back({"binToColour", [](CRawImage& s, CRawImage& t) { return s.BinToTrueColor(&t); }});
    for (int filter = 0; filter < 8; ++filter)
        ops.push_back({"toGrey" + std::to_string(filter),
                       [filter](CRawImage& s, CRawImage& t) { return s.TrueColorToGray(&t, filter); }});
    for (int radius : {1, 2, 4, 5, 8, 12, 16, 17, 40})
        for (bool dilate : {false, true})
            ops.push_back({(dilate ? "dilate" : "erode") + std::to_string(radius),
                           [=](CRawImage& s, CRawImage& t) { return Morphology(s, t, radius, dilate); }});
    ops.push_back({"perspective", [](CRawImage& s, CRawImage& t) {
                       const int w = s.m_nWidth, h = s.m_nHeight;
                       return s.PerspectiveTransform(&t, w / 9, h / 7, w - 1 - w / 11, h / 13, w / 15, h - 1, w - 1,
                                                     h - 1 - h / 6, w + w / 3 + 1, h + h / 4 + 1);
                   }});
    for (int method = 0; method <= 8; ++method)
        ops.push_back({"binarize" + std::to_string(method),
                       [method](CRawImage& s, CRawImage& t) { return s.GrayToBinary(&t, method); }});
    return ops;
}

} // namespace kernelcases
