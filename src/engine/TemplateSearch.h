// The classifier context decoded from one dictionary image, and the projection and two-stage template search
// that read a character with it.
#pragma once

#include "engine/DictFormat.h"

#include <cstddef>
#include <cstdint>

namespace libIDCardQuelby {

// Values and section pointers decoded from a dictionary image; the pointers point into that image, which the owner
// keeps alive while the context is used.
struct ClassifierContext
{
    uint16_t templateCount = 0; // T
    int16_t rawDimension = 0;   // L
    int16_t projDimension = 0;  // M
    int projectionShift = kDictBaseShift;
    int featureType = 0;
    const uint8_t* matrix = nullptr;        // M rows of L signed 16-bit entries
    const int8_t* templates = nullptr;      // T vectors of M signed bytes
    const int8_t* centres = nullptr;        // C vectors of M signed bytes
    const uint8_t* memberOffsets = nullptr; // C + 1 unsigned 16-bit entries
    const uint8_t* members = nullptr;       // unsigned 16-bit template numbers
    const uint8_t* codes = nullptr;         // T unsigned 16-bit codes
    const uint8_t* penalties = nullptr;     // T unsigned 16-bit penalties
    const uint8_t* classBits = nullptr;     // T words of 16 or 32 bits
    const uint8_t* distanceTable = nullptr; // entry for difference 0; differences -126 .. 383 are inside
    const uint8_t* info = nullptr;
    const uint8_t* userSection = nullptr;
    int16_t clusterCount = 0; // C
    int wrapIndex = 1;        // first member offset taken plus 65536
    bool classBits32 = false;
    int setBitCount = 0;    // set bits of info word 2 (not used by recognition)
    uint32_t infoValue = 0; // info words 3 and 4 (not used by recognition)
    uint32_t classMask = 0;
    bool trainerTable = false; // the distance table is the trainer's (DictDistanceCost) at every difference
    int coarseKept = 6;
    int outputCount = 10;

    // Member-list offset of cluster entry i (0 .. C) with the 16-bit wrap undone.
    uint32_t MemberOffset(int i) const;
};

// Decodes a dictionary image of `size` bytes into `ctx`. Every offset and count is checked against the size; the
// answer is 0 or the DictError number of the first failing check.
int DecodeDictionary(const uint8_t* data, size_t size, ClassifierContext& ctx);

// Sets the class mask from a class range: the range as a signed 16-bit value, sign-extended with 32-bit class bits.
void SetClassMask(ClassifierContext& ctx, int range);

// Projects a raw feature vector (L values) to M query bytes (1 .. 255).
void ProjectFeature(const ClassifierContext& ctx, const int16_t* feature, uint8_t* query);

// Candidate of a search.
struct SearchCandidate
{
    uint16_t distance;
    uint16_t code;
    uint16_t templateIndex;
};

// Coarse search: the six nearest clusters over the first 48 components; answers how many are used next.
int SearchClusters(const ClassifierContext& ctx, const uint8_t* query, uint16_t clusterDist[6], int clusters[6]);

// Fine search over the members of the chosen clusters, then penalties and the stable sort: ten codes and
// distances, best first.
void SearchTemplates(const ClassifierContext& ctx, const uint8_t* query, const int* clusters, int used, uint16_t* codes,
                     uint16_t* distances);

// The whole recognition of an H x W grey character (rows of `stride` bytes): features, projection and search.
// A feature type without a computation, or an allocation failure, gives ten empty candidates.
void RecogniseChar(const ClassifierContext& ctx, const uint8_t* pixels, int height, int width, int stride,
                   uint16_t* codes, uint16_t* distances);

} // namespace libIDCardQuelby
