// Small dictionaries and images for the engine tests.
#pragma once

#include "DictWriter.h"
#include "engine/DictFormat.h"

#include <cstdint>
#include <string>
#include <vector>

namespace enginetest {

// A model with M components over raw dimension 392 (feature type 513): templates given as rows of component values
// (-127 .. 127), codes, one cluster per entry of `clusters` (lists of template numbers) whose centre is the mean of
// its members; identity-like projection rows.
inline dictgen::DictModel SmallModel(int M, const std::vector<std::vector<int>>& templates,
                                     const std::vector<uint16_t>& codes,
                                     const std::vector<std::vector<uint16_t>>& clusters)
{
    dictgen::DictModel m;
    m.rawDimension = 392;
    m.projDimension = M;
    m.extraShift = 0;
    m.featureType = 513;
    m.matrix.assign(static_cast<size_t>(M) * 392, 0);
    for (int j = 0; j < M; ++j)
        m.matrix[static_cast<size_t>(j) * 392 + j] = 256;
    for (const auto& t : templates)
        for (int j = 0; j < M; ++j)
            m.templates.push_back(static_cast<int8_t>(j < static_cast<int>(t.size()) ? t[j] : 0));
    m.codes = codes;
    m.penalties.assign(codes.size(), 0);
    m.classBits.assign(codes.size(), libIDCardQuelby::kClassDigit);
    for (const auto& c : clusters) {
        for (int j = 0; j < M; ++j) {
            int sum = 0;
            for (uint16_t t : c)
                sum += templates[t].size() > static_cast<size_t>(j) ? templates[t][j] : 0;
            m.centres.push_back(static_cast<int8_t>(c.empty() ? 0 : sum / static_cast<int>(c.size())));
        }
        m.members.push_back(c);
    }
    return m;
}

// Little-endian patches of a dictionary image.
inline void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v)
{
    b[at] = static_cast<uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}
inline uint32_t Get32(const std::vector<uint8_t>& b, size_t at)
{
    return libIDCardQuelby::ReadU32(b.data() + at);
}

// Folder of the dictionaries the build trained.
inline std::string EngineDir()
{
    return std::string(IDCARD_BINARY_DIR) + "/engine/";
}

} // namespace enginetest
