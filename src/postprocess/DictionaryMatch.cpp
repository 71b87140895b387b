#include "postprocess/DictionaryMatch.h"

#include "align/TextMatch.h"

#include <algorithm>

namespace dictmatch {

std::vector<wchar_t> FirstCandidates(const CUnitChars& chars)
{
    std::vector<wchar_t> text;
    text.reserve(chars.size());
    for (const CUnitChar& c : chars)
        text.push_back(static_cast<wchar_t>(c.ch.wCode[0]));
    return text;
}

// 100 times the longest common subsequence, which is what the maximum match totals for equal characters. One row
// of the table at a time, on the stack for the short entries of the lists.
int AlignmentScore(const std::vector<wchar_t>& a, const std::vector<wchar_t>& b)
{
    if (a.empty() || b.empty())
        return 0;
    constexpr size_t kStackRow = 64;
    int stackRow[kStackRow + 1];
    std::vector<int> heapRow;
    int* row = stackRow;
    if (b.size() > kStackRow) {
        heapRow.resize(b.size() + 1);
        row = heapRow.data();
    }
    std::fill(row, row + b.size() + 1, 0);
    for (wchar_t ca : a) {
        int diag = 0;
        for (size_t k = 1; k <= b.size(); ++k) {
            const int up = row[k];
            row[k] = ca == b[k - 1] ? diag + 1 : std::max(up, row[k - 1]);
            diag = up;
        }
    }
    return 100 * row[b.size()];
}

void ApplyEntry(CUnitChars& chars, const std::vector<wchar_t>& entry)
{
    const size_t keep = std::min(chars.size(), entry.size());
    for (size_t i = 0; i < keep; ++i)
        chars[i].ch.wCode[0] = static_cast<uint16_t>(entry[i]);
    chars.resize(keep);
    for (size_t i = keep; i < entry.size(); ++i) {
        CUnitChar c;
        c.ch = OCR_RESULT{};
        for (int k = 0; k < kQuelbyCandidates; ++k)
            c.ch.wCode[k] = kQuelbyEmptyCode;
        c.ch.wCode[0] = static_cast<uint16_t>(entry[i]);
        chars.push_back(c);
    }
}

void PromoteCandidate(CUnitChars& chars, size_t i, int k)
{
    if (i < chars.size() && k > 0 && k < kQuelbyCandidates)
        std::swap(chars[i].ch.wCode[0], chars[i].ch.wCode[k]);
}

// For each found name, each unaligned text position (below the shorter length,
// while fewer aligned positions than the name's length were passed) tries candidates 2 to last as its code; the
// first that lifts the alignment with that name above score stays. True when one did.
bool TryCandidates(CUnitChars& chars, const DicList& found, int score, int lastCandidate)
{
    std::vector<wchar_t> text = FirstCandidates(chars);
    for (const DicEntry& name : found) {
        std::vector<CMatch> matches;
        CTextMatch().MatchChars(text, 0, name, matches);
        const size_t limit = std::min(text.size(), name.size());
        size_t aligned = 0;
        for (size_t i = 0; i < limit && aligned < name.size(); ++i) {
            if (matches[i].score != 0) {
                ++aligned;
                continue;
            }
            for (int k = 1; k < lastCandidate; ++k) {
                const uint16_t code = CandidateCode(chars[i].ch, k);
                if (code == kQuelbyEmptyCode)
                    continue;
                const wchar_t old = text[i];
                text[i] = static_cast<wchar_t>(code);
                if (AlignmentScore(text, name) > score) {
                    PromoteCandidate(chars, i, k);
                    return true;
                }
                text[i] = old;
            }
        }
    }
    return false;
}

} // namespace dictmatch
