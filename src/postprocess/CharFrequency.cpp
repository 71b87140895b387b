/*
 * Scores characters by their position in the built-in frequency lists and looks up how often they
 * occur in addresses. The three score methods scan their list on each call, while the address
 * counts are worked out once, on first use, into two parallel arrays. The static lookups and the
 * two statistics over recognised characters all read those arrays.
 */
#include "postprocess/CharFrequency.h"

#include <algorithm>

namespace {

// Score of position rank in a list of count entries scored first .. last.
int LinearScore(int rank, int count, int first, int last)
{
    // Multiplying before dividing keeps the integer fraction until the end: surname rank 1 gives
    // 317 + 594 * 1 / 189 = 320, and the last rank, 189, gives exactly 911. The count must be
    // above 1.
    return first + (last - first) * rank / (count - 1);
}

// The first match wins, so repeats in a list do no harm.
int Rank(const char16_t* list, int count, uint16_t code)
{
    for (int i = 0; i < count; ++i)
        if (list[i] == code)
            return i;
    return -1;
}

struct CountTable
{
    std::vector<int32_t> unicode;
    std::vector<int32_t> count;
};

const CountTable& Table()
{
    // Built on the first call and shared by all later ones; the initialisation of a local static
    // is thread-safe.
    static const CountTable table = [] {
        CountTable t;
        t.unicode.reserve(charfreq::kAddressKeyCount);
        t.count.reserve(charfreq::kAddressKeyCount);
        for (int i = 0; i < charfreq::kAddressKeyCount; ++i) {
            const char16_t c = charfreq::kAddressKeys[i];
            int n = 1;
            const int rank = Rank(charfreq::kAddressList, charfreq::kAddressListCount, c);
            // Rank 0 gives 13780, rank 365 gives 13780 - 6889 = 6891 and the last rank, 730, gives
            // 1.
            if (rank >= 0)
                n = 13780 - 13779 * rank / (charfreq::kAddressListCount - 1);
            // The fixed counts come after the list formula because they replace its result.
            if (c >= u'0' && c <= u'9')
                n = 11842;
            if (c == u'市')
                n = 13780;
            else if (c == u'号')
                n = 13382;
            else if (c == u'区')
                n = 12801;
            t.unicode.push_back(c);
            t.count.push_back(n);
        }
        return t;
    }();
    return table;
}

} // namespace

bool charfreq::InSurnameSet(uint16_t code)
{
    return Rank(kSurnameSet, kSurnameSetCount, code) >= 0;
}

int CCharFrequency::GetSurnameFreqDist(unsigned short code) const
{
    const int r = Rank(charfreq::kSurnameList, charfreq::kSurnameCount, code);
    return r < 0 ? charfreq::kSurnameScoreLast
                 : LinearScore(r, charfreq::kSurnameCount, charfreq::kSurnameScoreFirst, charfreq::kSurnameScoreLast);
}

int CCharFrequency::GetNameFreqDist(unsigned short code) const
{
    const int r = Rank(charfreq::kGivenNameList, charfreq::kGivenNameCount, code);
    return r < 0 ? charfreq::kNameScoreLast
                 : LinearScore(r, charfreq::kGivenNameCount, charfreq::kNameScoreFirst, charfreq::kNameScoreLast);
}

int CCharFrequency::GetAddrFreqDist(unsigned short code) const
{
    const int r = Rank(charfreq::kAddressList, charfreq::kAddressListCount, code);
    return r < 0 ? 0 : LinearScore(r, charfreq::kAddressListCount, charfreq::kAddrScoreFirst, charfreq::kAddrScoreLast);
}

int CCharFrequency::AddressCount(uint32_t code)
{
    const CountTable& t = Table();
    const int32_t key = static_cast<int32_t>(code & 0xFFFF);
    // The binary search relies on the keys being in ascending order.
    auto it = std::lower_bound(t.unicode.begin(), t.unicode.end(), key);
    if (it == t.unicode.end() || *it != key)
        return 0;
    return t.count[static_cast<size_t>(it - t.unicode.begin())];
}

const std::vector<int32_t>& CCharFrequency::Unicodes()
{
    return Table().unicode;
}

const std::vector<int32_t>& CCharFrequency::Counts()
{
    return Table().count;
}

int CCharFrequency::CalculateCharFrequency(const std::vector<OCR_RESULT>& chars, int threshold) const
{
    if (chars.empty())
        return -1;
    int rare = 0;
    for (const OCR_RESULT& c : chars)
        if (AddressCount(c.wCode[0]) < threshold)
            ++rare;
    return rare;
}

int CCharFrequency::AverageCharFrequency(const std::vector<OCR_RESULT>& chars) const
{
    if (chars.empty())
        return -1;
    // The sum is 64 bits wide so that many large counts cannot overflow it; the mean is truncated.
    int64_t sum = 0;
    for (const OCR_RESULT& c : chars)
        sum += AddressCount(c.wCode[0]);
    return static_cast<int>(sum / static_cast<int64_t>(chars.size()));
}
