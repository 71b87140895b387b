// A run of the renderer: count photographed cards of one side into a folder with the truth of every field.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace cardshots {

// The fields of one photo as (field name, printed value), in the names and forms the engine answers.
using TruthRows = std::vector<std::pair<std::string, std::string>>;

// Renders photos 0 .. count-1 of seed as DIR/NNNN.jpg (type 2 the front, 3 the back) and writes DIR/truth.tsv
// (a header line, then file TAB field TAB value). Card i of a seed shows the same holder on both sides. The places
// come from the division tree of engineDir. Returns false with a message when the faces, the folder or a file
// cannot be made.
bool RenderShots(int type, int count, uint64_t seed, const std::string& outDir, const std::string& engineDir,
                 std::string& error);

} // namespace cardshots
