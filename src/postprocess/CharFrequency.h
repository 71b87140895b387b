// CCharFrequency: how common a character is in Chinese surnames, given names and addresses.
//
// The three frequency lists run from the most to the least common character; each position has a score that grows
// along the list, linearly in the position between the first and the last entry (surnames 317 to 911, given names
// 477 to 1070, address characters 353 to 1088). The address character table holds 2,053 characters in code-point
// order with how often each occurs in addresses: 市 13,780, 号 13,382, 区 12,801 and the digits 11,842 each; the
// others of the address list fall linearly in their list position from 13,780 to 1, and the rest count 1.
#pragma once

#include "engine/QuelbyTypes.h"

#include <cstdint>
#include <vector>

namespace charfreq {

// Built-in lists, zero-terminated (CharFrequencyTables.cpp).
extern const char16_t kSurnameSet[];    // single characters of common surnames, with repeats
extern const char16_t kSurnameList[];   // surnames, most common first
extern const char16_t kGivenNameList[]; // given-name characters, most common first
extern const char16_t kAddressList[];   // address characters, most common first
extern const char16_t kAddressKeys[];   // the address character table's keys, in code-point order

constexpr int kSurnameCount = 190;
constexpr int kGivenNameCount = 691;
constexpr int kAddressListCount = 731;
constexpr int kAddressKeyCount = 2053;
constexpr int kSurnameSetCount = 711;

// First and last scores of the three lists.
constexpr int kSurnameScoreFirst = 317, kSurnameScoreLast = 911;
constexpr int kNameScoreFirst = 477, kNameScoreLast = 1070;
constexpr int kAddrScoreFirst = 353, kAddrScoreLast = 1088;

bool InSurnameSet(uint16_t code);

} // namespace charfreq

class CCharFrequency
{
public:
    // The score of the character's position in its list; 911, 1070 and 0 when it is not listed.
    int GetSurnameFreqDist(unsigned short code) const;
    int GetNameFreqDist(unsigned short code) const;
    int GetAddrFreqDist(unsigned short code) const;
    // How many characters occur in addresses fewer than threshold times (an unlisted character counts 0); -1 for
    // no characters.
    int CalculateCharFrequency(const std::vector<OCR_RESULT>& chars, int threshold) const;
    // Mean address count of the characters; -1 for none.
    int AverageCharFrequency(const std::vector<OCR_RESULT>& chars) const;
    int GetFreqency(wchar_t, int) const { return 0; }

    // The address count of a character (compared in its low 16 bits); 0 when it is not in the table.
    static int AddressCount(uint32_t code);
    // The two parallel tables of the address counts.
    static const std::vector<int32_t>& Unicodes();
    static const std::vector<int32_t>& Counts();
};
