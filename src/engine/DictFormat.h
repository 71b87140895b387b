// Character dictionary file: the constants of its layout, the error numbers of its decoder and the free choices
// that the dictionary trainer (tools/dictgen) and the recogniser share.
//
// Layout (little-endian, offsets from the start of the file): a header of ten 32-bit words, the projection section
// at offset 40 (template count, template gap, raw and projected dimension, the projection matrix, a gap, the
// template vectors), the cluster section (count, centres, member offsets, member list), the template code table,
// the table section (the distance table starts 544 bytes into it), the penalty table followed by the class-bit
// table, a further section, the user section and the info block.
//
// Choices of this system inside that format:
// - Projection: a projected component is (feature . row) >> 8 >> kDictBaseShift + s, where s is the info block's
//   word 5; the trainer picks s so that the matrix entries use the 16-bit range. Components are clamped to
//   -127 .. 127 and stored in the query as value + 128; template and centre bytes hold the value itself.
// - Distance table: entry d (difference query byte - template byte, -126 .. 383) costs
//   min((d - 128)^2, kDictMaxCost). With at most kDictTrainerMaxComponents components no sum reaches 60000, so every
//   template that a search reaches can enter the candidate list.
// - Class bits (16-bit): kClassDigit, kClassCapital, kClassSmall, kClassPunct; the filter of an engine selects the
//   classes by these bits (65535 all).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace libIDCardQuelby {

constexpr uint32_t kDictHeaderSize = 40;
constexpr uint32_t kDictTableOffset = 544;     // distance table start inside the table section
constexpr int kDictTableMinIndex = -126;       // smallest difference the table covers
constexpr int kDictTableMaxIndex = 383;        // largest difference the table covers
constexpr int kDictBaseShift = 8;              // projection shift before the info block's extra shift
constexpr int kDictMaxShift = 31;              // largest projection shift
constexpr int kDictCoarseComponents = 48;      // components compared for clusters
constexpr int kDictFirstFineComponents = 24;   // components summed before the first abandon test of a template
constexpr int kDictComponentStep = 8;          // components added between abandon tests
constexpr int kQuelbyEmptyDistanceInt = 60000; // distance of an empty candidate
constexpr int kDictMaxComponents = 256;        // projected dimension the recogniser's work area holds
constexpr int kDictLayoutTrainer = 1100;       // layout number written by the trainer: 64-byte gap
constexpr uint16_t kDictMaxCost = 900;         // kDictTrainerMaxComponents x 900 < 60000
constexpr int kDictTrainerMaxComponents = 64;  // projected dimension of the trained dictionaries at most

// Info block flags.
constexpr int kDictFlagClassBits32 = 2;
constexpr int kDictFlagUserSection = 16;

// Feature types.
constexpr int kFeature512 = 257;
constexpr int kFeature1416 = 258;
constexpr int kFeatureGrid39 = 513;
constexpr int kFeatureGrid18 = 514;

// Class bits of templates.
constexpr uint16_t kClassDigit = 1;
constexpr uint16_t kClassCapital = 2;
constexpr uint16_t kClassSmall = 4;
constexpr uint16_t kClassPunct = 8;

// Decoder answers: 0 success, the format's own numbers, then the bounds checks of this system.
enum DictError {
    kDictOk = 0,
    kDictBadHeaderSize = 7,      // w0 is not 40
    kDictBadTableOrder = 20,     // w3 not below w4
    kDictBadPenaltyOrder = 21,   // w4 not below w5
    kDictBadFurtherOrder = 22,   // w5 not below w6
    kDictBadInfoOrder = 25,      // w8 not below w9
    kDictBadFeatureType = 48,    // feature type neither given nor derivable from L
    kDictShortFile = 60,         // header or info block outside the file
    kDictBadDimensions = 61,     // T, L, M or the feature type inconsistent or out of range
    kDictProjectionOutside = 62, // matrix or template vectors outside the file
    kDictClustersOutside = 63,   // cluster count, centres, offsets or member list outside the file
    kDictBadMembers = 64,        // member offsets decreasing or a member number not below T
    kDictCodesOutside = 65,      // template code table outside the file
    kDictTableOutside = 66,      // distance table outside the file
    kDictPenaltiesOutside = 67,  // penalty or class-bit table outside the file
    kDictUserOutside = 68,       // user section flagged but outside the file
    kDictBadShift = 69,          // projection shift outside 0 .. 31
};

// Cost of a component difference d (query byte - template byte) in the trainer's distance table.
inline uint16_t DictDistanceCost(int d)
{
    const int delta = d - 128;
    const int sq = delta * delta;
    return static_cast<uint16_t>(sq < kDictMaxCost ? sq : kDictMaxCost);
}

// Little-endian reads from a byte image; the caller has checked the bounds.
inline uint16_t ReadU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline int16_t ReadI16(const uint8_t* p)
{
    return static_cast<int16_t>(ReadU16(p));
}
inline uint32_t ReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

} // namespace libIDCardQuelby
