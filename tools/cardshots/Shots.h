// A run of the renderer: count photographed documents of one type into a folder with the truth of every field.
#pragma once

#include "Document.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cardshots {

// The types a run draws: 2 and 3 (the resident identity card's front and back), 5 (driving licence), 6 (vehicle
// licence), 31 and 3100 (the residence permit's front and back), 14 and 25 (the mainland travel permits), hk, mo,
// tw and th (the Hong Kong, Macau, Taiwan and Thai identity cards).
const std::vector<std::string>& ShotTypes();

// One document of type (one of ShotTypes()): its holder drawn from holder, its look and photo from look (which the
// returned drawing keeps a reference to, as it does to faces).
Document MakeDocument(const std::string& type, Rng& holder, Rng& look, FaceSet& faces, const EngineTables& tables);

// Renders photos 0 .. count-1 of seed as DIR/NNNN.jpg and writes DIR/truth.tsv (a header line, then file TAB field
// TAB value). Card i of a seed shows the same holder on both sides of a two-sided document. The content comes from
// the tables of engineDir. Returns false with a message when the type is unknown or the faces, the folder or a file
// cannot be made.
bool RenderShots(const std::string& type, int count, uint64_t seed, const std::string& outDir,
                 const std::string& engineDir, std::string& error);
inline bool RenderShots(int type, int count, uint64_t seed, const std::string& outDir, const std::string& engineDir,
                        std::string& error)
{
    return RenderShots(std::to_string(type), count, seed, outDir, engineDir, error);
}

} // namespace cardshots
