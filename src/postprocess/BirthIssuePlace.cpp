/*
 * Corrects the characters of a place field against a list of known places. CheckPlace loads the
 * list and takes the units one by one through MatchPlace, which asks FindMaxMatchPlace for the
 * best entries and writes the chosen one into the characters. They are then stored back into the
 * unit.
 */
#include "postprocess/BirthIssuePlace.h"

#include "postprocess/DictionaryMatch.h"
#include "align/TextMatch.h"

#include <algorithm>

int CBirthIssuePlace::MatchChars(const std::vector<wchar_t>& text, int skip, const std::vector<wchar_t>& place,
                                 std::vector<CMatch>& matches)
{
    return CTextMatch().MatchChars(text, skip, place, matches);
}

int CBirthIssuePlace::FindMaxMatchPlace(const CUnitChars& chars, const DicList& places, DicList& found)
{
    found.clear();
    if (chars.empty())
        return 0;
    const std::vector<wchar_t> text = dictmatch::FirstCandidates(chars);
    int bestPer = 0, result = 0;
    for (const DicEntry& place : places) {
        const int score = dictmatch::AlignmentScore(text, place);
        // Three of four characters give 300 / 4 = 75, while one of four gives 25 and is dropped
        // below. The lower bound of 1 avoids a division by zero for an empty entry.
        const int per = score / std::max(static_cast<int>(place.size()), 1);
        if (per == 100) {
            found.assign(1, place);
            return score;
        }
        if (per < 50)
            continue;
        if (per > bestPer) {
            found.assign(1, place);
            bestPer = per;
            result = score;
        } else if (per == bestPer) {
            found.push_back(place);
            result = score;
        }
    }
    return result;
}

int CBirthIssuePlace::MatchPlace(CUnitChars& chars, const DicList& places)
{
    int previous = 0;
    // Changed candidates require a new match; the bound on the rounds guarantees an end.
    for (size_t round = 0; round <= chars.size() * kQuelbyCandidates; ++round) {
        DicList found;
        const int score = FindMaxMatchPlace(chars, places, found);
        if (score == previous || found.empty())
            return 0;
        if (found.size() > 1 && dictmatch::TryCandidates(chars, found, score, 5)) {
            previous = score;
            continue;
        }
        // Reached with a single best place, or when TryCandidates could not help; the earliest in
        // the list is then used.
        dictmatch::ApplyEntry(chars, found.front());
        return 0;
    }
    return 0;
}

int CBirthIssuePlace::CheckPlace(COutPutResult& field, const CStdStr<wchar_t>& path, CFieldDictionaries& dics)
{
    if (dics.LoadPlaceFile(path) == 0)
        return 0;
    for (CRecogUnit& unit : field.vecRecogUnit) {
        CUnitChars chars = MakeUnitChars(unit.recogInfo.vecResult);
        if (chars.empty())
            return 0;
        MatchPlace(chars, dics.Places());
        StoreUnitChars(unit.recogInfo, chars);
    }
    return 1;
}
