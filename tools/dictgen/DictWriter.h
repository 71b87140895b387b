// Writes a trained character classifier as a dictionary image in the engine's format (engine/DictFormat.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dictgen {

struct DictModel
{
    int rawDimension = 392;                     // L
    int projDimension = 0;                      // M
    int extraShift = 0;                         // info word 5
    int featureType = 513;                      // info word 7
    int maxCost = 900;                          // distance table entries are min((d - 128)^2, maxCost)
    std::vector<int16_t> matrix;                // M x L, row-major
    std::vector<int8_t> templates;              // T x M
    std::vector<uint16_t> codes;                // T
    std::vector<uint16_t> penalties;            // T
    std::vector<uint16_t> classBits;            // T
    std::vector<int8_t> centres;                // C x M
    std::vector<std::vector<uint16_t>> members; // C lists of template numbers
};

// The dictionary image of a model, byte for byte.
std::vector<uint8_t> BuildDictionary(const DictModel& model);
// Writes the image to a file; false on failure.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

} // namespace dictgen
