// The character sets of the engine's dictionaries: one table of every dictionary the build trains, with what its
// sub type reads, the characters of each class family, their class bits and the fonts they are rendered from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dictgen {

// Class bits shared by several dictionaries. Bits 0 and 1 are the ones the filter rules of most engines test, so
// each dictionary puts on them the families a caller asks for alone; bit 8 is the Chinese characters of the
// general and vehicle-licence engines (the rule of sub type 17 tests it, and the service's filter 257 asks for
// digits and Chinese characters). The traditional set keeps the general set's bits, so that a filter means the same
// on both.
constexpr uint16_t kBitDigit = 1;
constexpr uint16_t kBitCapital = 2;
constexpr uint16_t kBitSmall = 4;
constexpr uint16_t kBitPunct = 8;
constexpr uint16_t kBitHanzi = 256;

// Characters given by a generated list rather than spelled out.
enum class CharSource {
    Text,         // the UTF-8 text of the group
    Gb2312Level1, // the 3,755 characters of GB2312 rows 16 to 55
    JisLevel1,    // the 2,965 kanji of JIS X 0208 rows 16 to 47
    Big5Level1,   // the 5,401 frequent hanzi of Big5, lead bytes 0xA4 to 0xC6 (up to 0xC67E)
};

// One class family of a dictionary.
struct GlyphGroup
{
    const char* family;             // what the family is, for reports
    CharSource source;              // where the characters come from
    const char* text;               // UTF-8 characters for CharSource::Text
    uint16_t bits;                  // class bits of the family's templates
    std::vector<const char*> fonts; // font file names under /usr/share/fonts ("file#N": face N of a collection)
    // false: every face draws every sample of a character (each size and variation); true: the faces take turns, so
    // that a character has as many samples as with one face. A face that lacks the character passes its turn on.
    bool faceTurns = false;
};

// How a dictionary is trained.
struct TrainingPlan
{
    int variations;  // degraded samples per character, font and size (character and size for faces taking turns)
    int sizeStep;    // pixel sizes 16, 16 + step, ... 64
    int templates;   // templates per character (three times that for look-alikes of small sets)
    int components;  // projected dimension at most (fewer when the set has fewer classes)
    int clusterSize; // templates per cluster on average
    unsigned seed;   // sampling and clustering seed
    int looseX = 1;  // pixels a sample box may be loose by on the left and right
    int looseY = 1;  // and at the top and bottom
    // Samples per character and font (times the look-alike weight) taken as small, soft captures enlarged the way a
    // page template enlarges a low-resolution photo (GlyphRender.h, MakeSmallCaptureSample); 0 for none.
    int smallCaptures = 0;
};

// One dictionary of the engine directory.
struct DictionarySpec
{
    const char* name;  // the trainer's name for it (--dict)
    int subType;       // the engine sub type that reads it
    const char* file;  // file name in the engine directory
    const char* reads; // what the sub type reads, and why these bits
    std::vector<GlyphGroup> groups;
    TrainingPlan plan;
};

// Every dictionary the build trains, in sub-type order.
const std::vector<DictionarySpec>& Dictionaries();
// The entry of a trainer name; null when there is none.
const DictionarySpec* FindDictionary(const std::string& name);

// One class of a dictionary: a character code, its class bits and the fonts it is rendered from.
struct CharClass
{
    uint32_t code;
    uint16_t bits;
    const GlyphGroup* group;
};

// The classes of a dictionary in table order; a character named by two families is one class with both families'
// bits and the fonts of the first.
std::vector<CharClass> ClassesOf(const DictionarySpec& spec);
// The characters of a group as code points.
std::vector<uint32_t> GroupChars(const GlyphGroup& group);

} // namespace dictgen
