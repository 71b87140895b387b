// Engine choice and confidence of the character locator.
#include "locate/LocateChar.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>

using libIDCardQuelby::QUELBYINDEX;

namespace {

// Candidate codes 0 and 65535 mark empty candidates.
bool IsValidCode(uint16_t code)
{
    return code >= 1 && code <= 65534;
}

bool CodeMatchesType(uint16_t code, const CCharRatio& ratio)
{
    switch (ratio.charType) {
    case 0:
        return true;
    case 1:
        return code >= 0x4E00 && code <= 0x9FA5;
    case 2:
        return code >= '0' && code <= '9';
    case 3:
        return code >= 'A' && code <= 'Z';
    case 4:
        return code >= 'a' && code <= 'z';
    case 10:
        return ratio.strChars.find(static_cast<wchar_t>(code)) != CStdStringW::npos;
    default:
        return false;
    }
}

// A ratio of type 10 with exactly one character forces that character.
bool ForcedChar(const CCharRatio& ratio, wchar_t& c)
{
    if (ratio.charType != 10 || ratio.strChars.size() != 1)
        return false;
    c = ratio.strChars[0];
    return true;
}

// 100 x width / height of the result's box.
int ShapeRatio(const OCR_RESULT& r)
{
    const int64_t w = static_cast<int64_t>(r.right) - r.left, h = static_cast<int64_t>(r.bottom) - r.top;
    return static_cast<int>(std::clamp<int64_t>(100 * w / std::max<int64_t>(h, 1), INT_MIN / 4, INT_MAX / 4));
}

// Candidates i and j trade places, each code with its own distance.
void SwapCandidates(OCR_RESULT& r, int i, int j)
{
    std::swap(r.wCode[i], r.wCode[j]);
    std::swap(r.wDistance[i], r.wDistance[j]);
}

} // namespace

// Score of a result against a ratio: 9 parts the share of the leading candidates' total distance that the matching
// candidate (0, else 1) does not use, 1 part the fit of the box's shape to the ratio's width-to-height value.
int CLocateChar::CalcConfidence(OCR_RESULT& result, const CCharRatio& ratio)
{
    int valid = 0;
    int64_t sum = 0;
    while (valid < 5 && IsValidCode(result.wCode[valid]))
        sum += result.wDistance[valid++];
    if (sum == 0)
        return 0;
    const int g = ratio.nWHRatio;
    wchar_t forced = 0;
    const bool isForced = ForcedChar(ratio, forced);
    for (int j = 0; j < 2; ++j) {
        bool matches;
        if (isForced) {
            result.wCode[0] = static_cast<uint16_t>(forced);
            matches = true;
        } else {
            // An empty candidate matches nothing: its distance is not one the engine earned.
            matches = j < valid && CodeMatchesType(result.wCode[j], ratio);
        }
        if (!matches || g == 0)
            continue;
        const int64_t distanceScore = (sum - result.wDistance[j]) * 100 / sum;
        if (j == 1)
            SwapCandidates(result, 0, 1);
        int h = ShapeRatio(result);
        if (g > 199 && h > 199 && result.bottom - result.top < 11)
            h = g;
        const int64_t dev = std::llabs(static_cast<int64_t>(h) - g);
        const int64_t shapeScore =
            std::min<int64_t>(std::llabs(static_cast<int64_t>(g) - dev) * 100 / std::max(g, 1), kMaxConfidence);
        return static_cast<int>((9 * distanceScore + shapeScore) / 10);
    }
    return 0;
}

int CLocateChar::GetRecogedCharConfidence(OCR_RESULT& result, const CCharRatio& ratio, int /*wordFreqType*/)
{
    return CalcConfidence(result, ratio);
}

// The ratio of the list that fits the result: by character type (candidate 0, else 1, else 2), the window
// start .. end - 1 preferred, and overruled by the ratio nearest in shape when the type's ratio is more than 25 off.
int CLocateChar::ConfirmCharRatio(OCR_RESULT& result, const std::vector<CCharRatio>& ratios, const int& start,
                                  const int& end, int& index)
{
    if (ratios.size() == 1) {
        index = 0;
        return 0;
    }
    index = -1;
    const int n = static_cast<int>(ratios.size());
    const int64_t h = ShapeRatio(result);
    auto inside = [&](int i) { return i >= start && i < end; };
    auto offBy = [&](int i) { return std::llabs(static_cast<int64_t>(ratios[i].nWHRatio) - h); };
    int nearest = -1;
    for (int i = 0; i < n; ++i) {
        if (nearest < 0 || (inside(i) ? offBy(i) <= offBy(nearest) : offBy(i) < offBy(nearest)))
            nearest = i;
    }
    int round = 0;
    for (; round < 3; ++round) {
        index = -1;
        for (int i = 0; i < n; ++i)
            if ((index == -1 || inside(i)) && CodeMatchesType(result.wCode[round], ratios[i]))
                index = i;
        if (index != -1 && nearest != -1)
            break;
    }
    if (round == 3)
        round = 0;
    if (index != nearest) {
        if (index == -1) {
            index = nearest;
        } else if (offBy(index) - offBy(nearest) > 25) {
            index = nearest;
            round = 0;
            wchar_t c = 0;
            if (ForcedChar(ratios[index], c) && static_cast<uint16_t>(c) != result.wCode[0]) {
                int holder = 0;
                for (int i = 1; i <= 4 && holder == 0; ++i)
                    if (result.wCode[i] == static_cast<uint16_t>(c))
                        holder = i;
                if (holder != 0) {
                    SwapCandidates(result, 0, holder);
                } else {
                    result.wCode[0] = static_cast<uint16_t>(c);
                    for (int i = 4; i >= 1; --i)
                        if (IsValidCode(result.wCode[i])) {
                            result.wDistance[0] = result.wDistance[i];
                            break;
                        }
                }
            }
        }
    }
    if (index == -1)
        return 0;
    if (round == 1 || round == 2)
        SwapCandidates(result, 0, round);
    return 0;
}

// Reads the box with each candidate engine, fits each result to a ratio inside the engine's own stretch of the ratio
// list and keeps the first accepted engine unless a later one scores strictly higher.
int CLocateChar::GetCharQuelby(CRecogInfo& setting, int box, QUELBYINDEX& choice, OCR_RESULT& result)
{
    const int engines = static_cast<int>(setting.vecQuelby.size());
    if (engines == 0)
        return 1;
    if (box < 0 || box >= static_cast<int>(setting.locateInfo.vecCharRect.size()))
        return 2;
    choice.nConfidence = 0;
    const int named = choice.nQuelbyIndex;
    if (named >= engines)
        return 0;
    // The ratio list and each engine's window in it.
    std::vector<CCharRatio> all;
    std::vector<int> windowStart(static_cast<size_t>(engines), 0);
    if (named < 0) {
        for (int e = 0; e < engines; ++e) {
            windowStart[static_cast<size_t>(e)] = static_cast<int>(all.size());
            const auto& own = setting.vecQuelby[static_cast<size_t>(e)].vecCharRatio;
            all.insert(all.end(), own.begin(), own.end());
        }
    }
    bool taken = false;
    for (int e = named < 0 ? 0 : named; e < (named < 0 ? engines : named + 1); ++e) {
        const std::vector<CCharRatio>& own = setting.vecQuelby[static_cast<size_t>(e)].vecCharRatio;
        const std::vector<CCharRatio>& list = named < 0 ? all : own;
        const int start = named < 0 ? windowStart[static_cast<size_t>(e)] : 0;
        const int end = start + static_cast<int>(own.size());
        OCR_RESULT read{};
        if (m_recog.RecogChar(setting, box, e, read) != 0)
            continue;
        int index = -1;
        ConfirmCharRatio(read, list, start, end, index);
        if (index < start || index >= end)
            continue;
        const int confidence = GetRecogedCharConfidence(read, list[static_cast<size_t>(index)], setting.nWordFreqType);
        if (!taken || confidence > choice.nConfidence) {
            choice.nQuelbyIndex = e;
            choice.nRatioIndex = index - start;
            choice.nConfidence = confidence;
            result = read;
            taken = true;
        }
    }
    return 0;
}

// Reads the union of boxes first .. last in place of box 0 with every engine, then puts box 0 back.
int CLocateChar::GetCharConfidence(CRecogInfo& setting, int first, int last, int& engineIndex, OCR_RESULT& result)
{
    std::vector<tagRECT>& boxes = setting.locateInfo.vecCharRect;
    if (first < 0 || last < first || last >= static_cast<int>(boxes.size()))
        return -1;
    tagRECT u = boxes[static_cast<size_t>(first)];
    for (int i = first + 1; i <= last; ++i) {
        const tagRECT& b = boxes[static_cast<size_t>(i)];
        u.left = std::min(u.left, b.left);
        u.top = std::min(u.top, b.top);
        u.right = std::max(u.right, b.right);
        u.bottom = std::max(u.bottom, b.bottom);
    }
    const tagRECT saved = boxes[0];
    boxes[0] = u;
    QUELBYINDEX choice;
    choice.nQuelbyIndex = -1;
    OCR_RESULT read{};
    const int answer = GetCharQuelby(setting, 0, choice, read);
    boxes[0] = saved;
    if (answer != 0)
        return -1;
    engineIndex = choice.nQuelbyIndex;
    if (choice.nQuelbyIndex >= 0)
        result = read;
    return choice.nConfidence;
}
