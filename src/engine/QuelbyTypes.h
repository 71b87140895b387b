// Records exchanged with the character recognition engine: the kind of engine, one recognition request and one
// recognised character.
#pragma once

#include <cstdint>

// Engine main type, passed as a 32-bit integer. The underlying type is fixed, so any number a data file names is a
// value of the type (the engine refuses the ones it does not know) rather than an undefined one.
enum QUELBYMAINTYPE : int32_t {
    QUELBY_CHAR_ENGINE = 1, // per-model single-character classifiers; the sub type picks the model
    QUELBY_LINE_ENGINE = 4, // the outside text-line recogniser; the sub type is the language (0 or 1)
};

// One recognition request: a rectangle (right and bottom exclusive) inside the caller's image. The caller owns the
// rows; the engine reads them only during the call. 8-bit rows hold one byte per pixel, 0 black, 255 white; 1-bit
// rows are packed most significant bit first, a set bit black.
struct OCR_REGION
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    unsigned char** ppImage = nullptr; // row 0 at the top
    int32_t nBitCount = 8;
    int32_t nWidth = 0;
    int32_t nHeight = 0;
};

// Number of candidates in a result and the marks of an empty classifier candidate.
constexpr int kQuelbyCandidates = 10;
constexpr uint16_t kQuelbyEmptyCode = 65535;
constexpr uint16_t kQuelbyEmptyDistance = 60000;
// What text shows for a character without a valid candidate (code 0 or 65535): U+FFFD, the replacement character.
constexpr uint16_t kQuelbyReplacementCode = 0xFFFD;

// One recognised character: its box, ten candidate codes (UTF-16 code units, best first) and their distances
// (smaller is better).
struct OCR_RESULT
{
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    uint16_t wCode[kQuelbyCandidates];
    uint16_t wDistance[kQuelbyCandidates];
};
static_assert(sizeof(OCR_RESULT) == 56, "OCR_RESULT is a 56-byte record");

// The code a text takes for candidate code c: c itself, or the replacement character when c marks an empty
// candidate (0 or 65535), so that a character refused by every engine never puts NUL or U+FFFF into text.
inline uint16_t QuelbyTextCode(uint16_t c)
{
    return (c == 0 || c == kQuelbyEmptyCode) ? kQuelbyReplacementCode : c;
}
