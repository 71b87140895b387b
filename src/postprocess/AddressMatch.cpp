// Matching of an address against the province tree: the main part (province and city), the counties and lower
// places after it, the repair of single characters from their candidates and the rewrite of the start.
#include "postprocess/Address.h"

#include <algorithm>

namespace {

constexpr wchar_t kSheng = 0x7701; // 省
constexpr wchar_t kShi = 0x5E02;   // 市
constexpr wchar_t kXian = 0x53BF;  // 县
constexpr wchar_t kQu = 0x533A;    // 区

std::vector<wchar_t> Concat(const std::vector<wchar_t>& a, const std::vector<wchar_t>& b)
{
    std::vector<wchar_t> r = a;
    r.insert(r.end(), b.begin(), b.end());
    return r;
}

// The alignment starts at position 0 of both and ends at the same position in both.
bool SameSpan(const std::vector<CMatch>& m, bool fromZero)
{
    int first = 0, last = 0, fn = 0, ln = 0;
    if (CAddress::FindMatchIndex(first, last, fn, ln, m) != 0)
        return false;
    if (fromZero && (first != 0 || fn != 0))
        return false;
    // Equal positions at both ends mean the text is not shifted against the name: text 0 to 3 on
    // name 0 to 3 passes, text 0 to 4 on name 0 to 3 fails.
    return first == fn && last == ln;
}

bool StartsWith(const std::vector<wchar_t>& text, const std::vector<wchar_t>& head)
{
    // The size test comes first because std::equal would read past the end of a shorter text. An
    // empty head matches.
    return head.size() <= text.size() && std::equal(head.begin(), head.end(), text.begin());
}

} // namespace

// True when the text begins with a whole path of the tree, down to a lower place where its county has them: such
// a start is a reading of the tree's names, and a rewrite toward another path (an old and a new name of one city,
// both in the tree) could only spoil it.
bool CAddress::StartsWithPath(const std::vector<wchar_t>& text) const
{
    for (const CGroupAddress& prov : SearchTree().provinces) {
        if (!StartsWith(text, prov.name))
            continue;
        // A branch that ends early in the tree is a whole path already; the same holds for a city
        // without counties and a county without lower places below.
        if (prov.vecSecond.empty())
            return true;
        for (const CSecondAddress& city : prov.vecSecond) {
            const std::vector<wchar_t> pc = Concat(prov.name, city.name);
            if (!StartsWith(text, pc))
                continue;
            if (city.vecThird.empty())
                return true;
            for (const CThirdAddress& county : city.vecThird) {
                const std::vector<wchar_t> pck = Concat(pc, county.name);
                if (!StartsWith(text, pck))
                    continue;
                if (county.vecFourth.empty())
                    return true;
                for (const std::vector<wchar_t>& place : county.vecFourth)
                    if (StartsWith(text, Concat(pck, place)))
                        return true;
            }
        }
    }
    return false;
}

int CAddress::ScoreOf(const std::vector<wchar_t>& text, const std::vector<wchar_t>& name, std::vector<CMatch>* m) const
{
    std::vector<CMatch> local;
    std::vector<CMatch>& out = m != nullptr ? *m : local;
    // The matcher depends on whether the pointer is set, not on which tree it names, so an Ex
    // search over the checker's own tree also scores 0.
    return m_pSearchTree != nullptr ? MatchCharsEx(text, 0, name, out) : MatchChars(text, 0, name, out);
}

// Collects the first candidates from position skip on. A skip at or past the end gives an empty
// text, against which no county is kept.
std::vector<wchar_t> CAddress::FindSpecialAddress(const CUnitChars& list, size_t skip)
{
    std::vector<wchar_t> rest;
    for (size_t i = skip; i < list.size(); ++i)
        rest.push_back(static_cast<wchar_t>(list[i].ch.wCode[0]));
    return rest;
}

// Finds where the province and city part ends by the markers 省, 市 and 县 and copies the first
// candidates up to there into main. flag becomes true when a city marker fixed that end; when it
// is false the caller must not trust the length of main. Returns false, with main untouched, when
// there is neither a marker nor an autonomous region.
bool CAddress::FindMainAddress(CUnitChars& list, std::vector<wchar_t>& main, bool& flag)
{
    const int n = static_cast<int>(list.size());
    auto code = [&](int i) { return static_cast<wchar_t>(list[static_cast<size_t>(i)].ch.wCode[0]); };
    int prov = -1, city = -1;
    // Starting at 2 leaves at least two characters before a marker, so a 市 or 省 among the first
    // two characters is passed over.
    for (int i = 2; i < n; ++i) {
        const wchar_t c = code(i);
        if (prov < 0 && city < 0 && c == kSheng) {
            prov = i;
            continue;
        }
        if (city < 0 && (c == kShi || c == kXian)) {
            city = i;
            if (prov >= 0)
                break;
            // Without a province a district shortly after may close the city part.
            for (int j = i + 1; j < n && j <= i + 4; ++j) {
                // There is no break here, so the last 区 within four characters wins. In 北京市海淀区 市
                // is at 2 and 区 at 5, and the main part takes all six characters.
                if (code(j) == kQu)
                    city = j;
                else if (code(j) == kSheng)
                    break;
            }
            break;
        }
    }
    // No first candidate from position 2 on was 市 or 县, so a hit here comes from a lower
    // candidate. The search starts behind the province marker if there is one and stops at the
    // first character that offers either code.
    if (city < 0) {
        for (int i = prov >= 0 ? prov + 1 : 2; i < n && city < 0; ++i) {
            OCR_RESULT& c = list[static_cast<size_t>(i)].ch;
            for (int k = 0; k < 5; ++k)
                if (c.wCode[k] == kXian || c.wCode[k] == kShi) {
                    // This changes the caller's list, not a copy: the marker overwrites the first
                    // candidate, so later steps read it too.
                    c.wCode[0] = c.wCode[k];
                    city = i;
                    break;
                }
        }
    }
    flag = city >= 0;
    if (prov < 0 && city < 0) {
        // Autonomous regions may be written without 省, so a region name within the first six
        // characters stands in for the marker. Where it ends is not known to be the end of the
        // city, hence the whole list is taken and flag stays false.
        prov = addr::FindAutonomousRegion(addr::FirstCodes(list), 6);
        if (prov < 0)
            return false;
        city = n - 1;
        flag = false;
    }
    const int end = std::max(prov, city);
    main.clear();
    for (int i = 0; i <= end && i < n; ++i)
        main.push_back(code(i));
    // For a region the main part ends at its first 市, which undoes the extension to a district:
    // 广西南宁市青秀区 was taken up to 区 at 7 and is cut back to 广西南宁市, leaving 青秀区 for the county search.
    if (addr::FindAutonomousRegion(main, main.size()) >= 0) {
        auto shi = std::find(main.begin(), main.end(), kShi);
        if (shi != main.end())
            main.erase(shi + 1, main.end());
    }
    return true;
}

// Collects the provinces worth trying, as indexes into the tree. A name that matches fully at the
// very start of the text removes the weaker ones; without such a match half the full score is
// enough, for instance 150 for a name of three characters.
void CAddress::FindMatchProvince(const std::vector<wchar_t>& textIn, std::vector<int>& out)
{
    std::vector<wchar_t> text = textIn;
    // Cutting behind the first 省 keeps the characters of the city from adding to a province's
    // score.
    auto sheng = std::find(text.begin(), text.end(), kSheng);
    if (sheng != text.end())
        text.erase(sheng + 1, text.end());
    out.clear();
    bool exact = false;
    const std::vector<CGroupAddress>& provinces = SearchTree().provinces;
    for (size_t p = 0; p < provinces.size(); ++p) {
        const std::vector<wchar_t>& name = provinces[p].name;
        std::vector<CMatch> m;
        const int s = ScoreOf(text, name, &m);
        const int len = static_cast<int>(name.size());
        bool prefix = len <= static_cast<int>(m.size());
        // The alignment is indexed by text position, so this asks that the first len characters of
        // the text all match fully, not merely that the name occurs somewhere.
        for (int i = 0; prefix && i < len; ++i)
            prefix = m[static_cast<size_t>(i)].score == 100;
        if (s / std::max(len, 1) == 100 && prefix) {
            if (!exact)
                out.clear();
            // From here on half matches are refused, but a name with the full score elsewhere in
            // the text is still added.
            exact = true;
            out.push_back(static_cast<int>(p));
        } else if ((s >= 50 * len && !exact) || (len > 0 && s / len == 100)) {
            out.push_back(static_cast<int>(p));
        }
    }
    // When no province is good enough the city names must decide, so all provinces go on to
    // FindMaxMatchSecond.
    if (out.empty())
        for (size_t p = 0; p < provinces.size(); ++p)
            out.push_back(static_cast<int>(p));
}

// Scores each city joined to its province and judges it by what it adds per character of its own
// name. The province index must be valid. Without a fitting city out is empty and the score of the
// province alone is returned.
int CAddress::FindMaxMatchSecond(const std::vector<wchar_t>& text, int province, std::vector<FoundCity>& out)
{
    out.clear();
    const CGroupAddress& prov = SearchTree().provinces[static_cast<size_t>(province)];
    const int base = ScoreOf(text, prov.name);
    int best = base, bestGain = 0;
    for (size_t c = 0; c < prov.vecSecond.size(); ++c) {
        const std::vector<wchar_t>& name = prov.vecSecond[c].name;
        const int s = ScoreOf(text, Concat(prov.name, name));
        if (s < best || s <= 0)
            continue;
        // With a province score of 300, a city of three characters that lifts it to 500 gains 200
        // / 3 = 66 and stays; one that reaches 400 gains 33 and is dropped.
        const int gain = (s - base) / std::max(static_cast<int>(name.size()), 1);
        if (gain <= 49)
            continue;
        FoundCity f;
        f.city = static_cast<int>(c);
        // At an equal total the higher gain wins, which favours the shorter name: 500 over a base
        // of 300 is 100 per character for two characters but 66 for three. Cities equal in both
        // are all kept.
        if (gain > bestGain || s > best) {
            out.assign(1, f);
            best = s;
            bestGain = gain;
        } else if (gain >= bestGain && s == best) {
            out.push_back(f);
        }
    }
    return best;
}

int CAddress::FindMaxMatchMainAddress(const std::vector<wchar_t>& text, Found& found)
{
    found.clear();
    std::vector<int> provinces;
    FindMatchProvince(text, provinces);
    int best = 0;
    for (int p : provinces) {
        FoundProvince f;
        f.province = p;
        const int s = FindMaxMatchSecond(text, p, f.cities);
        // The empty test lets the first province in even with score 0, so found can be filled
        // while the result is 0; FindMaxMatchAddress therefore tests the score.
        if (s > best || found.empty()) {
            found.assign(1, f);
            best = s;
        } else if (s == best) {
            found.push_back(f);
        }
    }
    return best;
}

int CAddress::FindMaxMatchThird(const std::vector<wchar_t>& rest, const CSecondAddress& city,
                                std::vector<FoundCounty>& out)
{
    out.clear();
    int best = 0;
    for (size_t k = 0; k < city.vecThird.size(); ++k) {
        const std::vector<wchar_t>& name = city.vecThird[k].name;
        std::vector<CMatch> m;
        const int s = ScoreOf(rest, name, &m);
        // The county must start at the first character of rest and reach at least 60 per
        // character: a name of three needs 180. Counties tied for the best score stay together,
        // since their lower places may still separate them.
        if (s / std::max(static_cast<int>(name.size()), 1) <= 59 || !SameSpan(m, true) || s < best)
            continue;
        FoundCounty f;
        f.county = static_cast<int>(k);
        if (s > best)
            out.clear();
        best = s;
        out.push_back(f);
    }
    return best;
}

// Scores each lower place joined to its county, because rest still begins with the county. A place
// must add at least 60 per character of its own; if none does, the score of the county alone is
// returned, so that the county still counts in the comparison one level up.
int CAddress::FindMaxMatchFourth(const std::vector<wchar_t>& rest, const CThirdAddress& county, std::vector<int>& out)
{
    out.clear();
    const int base = ScoreOf(rest, county.name);
    int best = base, bestGain = 0;
    for (size_t k = 0; k < county.vecFourth.size(); ++k) {
        const std::vector<wchar_t>& name = county.vecFourth[k];
        std::vector<CMatch> m;
        const int s = ScoreOf(rest, Concat(county.name, name), &m);
        // The alignment need not start at 0 here, so a misread first character of the county is
        // tolerated as long as nothing is shifted.
        if (s < best || s <= 0 || !SameSpan(m, false))
            continue;
        const int gain = (s - base) / std::max(static_cast<int>(name.size()), 1);
        if (gain <= 59)
            continue;
        if (gain > bestGain || s > best) {
            out.assign(1, static_cast<int>(k));
            best = s;
            bestGain = gain;
        } else if (gain >= bestGain && s == best) {
            out.push_back(static_cast<int>(k));
        }
    }
    return best;
}

// Fills in counties and places below the cities already found, then prunes from the bottom up:
// each level keeps just the branches that reach its best score. With one city at 300 and another
// at 500, the first is dropped. If no county matches anywhere, all scores are 0 and the provinces
// and cities stay as they were.
int CAddress::FindMaxMatchSpecialAddress(const std::vector<wchar_t>& rest, Found& found)
{
    int overall = 0;
    std::vector<int> provScore(found.size(), 0);
    for (size_t p = 0; p < found.size(); ++p) {
        const CGroupAddress& prov = SearchTree().provinces[static_cast<size_t>(found[p].province)];
        std::vector<int> cityScore(found[p].cities.size(), 0);
        int provBest = 0;
        for (size_t c = 0; c < found[p].cities.size(); ++c) {
            FoundCity& fc = found[p].cities[c];
            const CSecondAddress& city = prov.vecSecond[static_cast<size_t>(fc.city)];
            FindMaxMatchThird(rest, city, fc.counties);
            std::vector<int> countyScore(fc.counties.size(), 0);
            int cityBest = 0;
            for (size_t k = 0; k < fc.counties.size(); ++k) {
                FoundCounty& fk = fc.counties[k];
                countyScore[k] = FindMaxMatchFourth(rest, city.vecThird[static_cast<size_t>(fk.county)], fk.places);
                cityBest = std::max(cityBest, countyScore[k]);
            }
            std::vector<FoundCounty> keep;
            for (size_t k = 0; k < fc.counties.size(); ++k)
                if (countyScore[k] == cityBest)
                    keep.push_back(fc.counties[k]);
            fc.counties.swap(keep);
            cityScore[c] = cityBest;
            provBest = std::max(provBest, cityBest);
        }
        std::vector<FoundCity> keep;
        for (size_t c = 0; c < found[p].cities.size(); ++c)
            if (cityScore[c] == provBest)
                keep.push_back(found[p].cities[c]);
        found[p].cities.swap(keep);
        provScore[p] = provBest;
        overall = std::max(overall, provBest);
    }
    Found keep;
    for (size_t p = 0; p < found.size(); ++p)
        if (provScore[p] == overall)
            keep.push_back(found[p]);
    found.swap(keep);
    return overall;
}

int CAddress::FindMaxMatchAddress(CUnitChars& list, Found& found)
{
    found.clear();
    if (list.empty())
        return 1;
    std::vector<wchar_t> main;
    bool flag = false;
    // The 1 returned here is not a match: found is empty, so MatchAddress gets no names and
    // reports failure.
    if (!FindMainAddress(list, main, flag))
        return 1;
    const int s1 = FindMaxMatchMainAddress(main, found);
    if (s1 <= 0)
        return 0;
    // Without a city marker main may run to the end of the list, which would leave no rest. The
    // names of the first province and city found replace it, and their length then tells where the
    // counties begin.
    if (!flag && !found.empty()) {
        const CGroupAddress& prov = SearchTree().provinces[static_cast<size_t>(found[0].province)];
        main = prov.name;
        if (!found[0].cities.empty()) {
            const std::vector<wchar_t>& city = prov.vecSecond[static_cast<size_t>(found[0].cities[0].city)].name;
            main.insert(main.end(), city.begin(), city.end());
        }
    }
    const std::vector<wchar_t> rest = FindSpecialAddress(list, main.size());
    return s1 + FindMaxMatchSpecialAddress(rest, found);
}

std::vector<std::vector<wchar_t>> CAddress::CandidateNames(const Found& found) const
{
    std::vector<std::vector<wchar_t>> names;
    for (const FoundProvince& fp : found) {
        const CGroupAddress& prov = SearchTree().provinces[static_cast<size_t>(fp.province)];
        if (fp.cities.empty()) {
            names.push_back(prov.name);
            continue;
        }
        for (const FoundCity& fc : fp.cities) {
            const CSecondAddress& city = prov.vecSecond[static_cast<size_t>(fc.city)];
            const std::vector<wchar_t> pc = Concat(prov.name, city.name);
            if (fc.counties.empty()) {
                names.push_back(pc);
                // Leaving the loop names just the first of several tied cities without counties;
                // the break for counties without places works alike.
                break;
            }
            for (const FoundCounty& fk : fc.counties) {
                const CThirdAddress& county = city.vecThird[static_cast<size_t>(fk.county)];
                const std::vector<wchar_t> pck = Concat(pc, county.name);
                if (fk.places.empty()) {
                    names.push_back(pck);
                    break;
                }
                for (int place : fk.places)
                    names.push_back(Concat(pck, county.vecFourth[static_cast<size_t>(place)]));
            }
        }
    }
    return names;
}

// Alternates between scoring the whole address and changing one character, until one path is left
// or no change helps, then writes the first path over the start. Returns 0 also when the text
// already begins with a path or the score is too low for a rewrite, and 1 when no path was found.
int CAddress::MatchAddress(CUnitChars& list)
{
    if (StartsWithPath(addr::FirstCodes(list)))
        return 0;
    int previous = 0, score = 0;
    std::vector<std::vector<wchar_t>> names;
    std::vector<std::vector<CMatch>> aligned;
    for (;;) {
        Found found;
        score = FindMaxMatchAddress(list, found);
        names.clear();
        aligned.clear();
        // names was cleared above, so leaving here makes the method return 1. As previous starts
        // at 0, a first pass that scores 0 ends this way.
        if (score == previous)
            break;
        const std::vector<wchar_t> text = addr::FirstCodes(list);
        names = CandidateNames(found);
        for (const std::vector<wchar_t>& name : names) {
            aligned.emplace_back();
            ScoreOf(text, name, &aligned.back());
        }
        // A single path needs no choice between candidates, since the rewrite supplies its
        // characters.
        if (names.size() < 2)
            break;
        // One character at a time from its candidates 2 to 5, as long as that lifts some path above the score.
        bool improved = false;
        for (size_t c = 0; c < names.size() && !improved; ++c) {
            const size_t len = std::min(text.size(), names[c].size());
            size_t seen = 0;
            for (size_t p = 0; p < len && seen < names[c].size() && !improved; ++p) {
                if (aligned[c][p].score != 0) {
                    ++seen;
                    continue;
                }
                OCR_RESULT& ch = list[p].ch;
                for (int k = 1; k < 5; ++k) {
                    if (ch.wCode[k] == 0 || ch.wCode[k] == kQuelbyEmptyCode)
                        continue;
                    std::vector<wchar_t> trial = text;
                    trial[p] = static_cast<wchar_t>(ch.wCode[k]);
                    if (ScoreOf(trial, names[c]) > score) {
                        // Swapping keeps the old reading as a lower candidate. The next pass
                        // starts over from the changed list, because the new character may move
                        // the markers or bring up other paths.
                        std::swap(ch.wCode[0], ch.wCode[k]);
                        improved = true;
                        break;
                    }
                }
            }
        }
        if (!improved)
            break;
        previous = score;
    }
    if (names.empty())
        return 1;

    // The start of the text becomes the best path.
    const std::vector<wchar_t>& name = names.front();
    const int len = static_cast<int>(name.size());
    // A path of six characters needs more than 300; at 300 or less the start keeps its reading,
    // apart from characters swapped above.
    if (score <= 50 * len)
        return 0;
    // The alignment still fits the list, because a pass that swaps a character does not end the
    // loop.
    addr::RewriteStart(list, aligned.front(), name);
    return 0;
}

bool addr::RewriteStart(CUnitChars& list, const std::vector<CMatch>& alignment, const std::vector<wchar_t>& name)
{
    int first = 0, last = 0, fn = 0, ln = 0;
    if (list.empty() || CAddress::FindMatchIndex(first, last, fn, ln, alignment) != 0)
        return false;
    const int len = static_cast<int>(name.size());
    const int n = static_cast<int>(list.size());
    // If text 1 to 4 aligns with positions 1 to 4 of a name of six, first becomes 0 and last 4 +
    // (6 - 1 - 4) = 5, which takes in the misread characters at both ends. The limits keep the
    // span inside the list.
    if (fn != 0)
        first = std::max(0, first - fn);
    if (ln != len - 1)
        last = std::min(n - 1, last + (len - 1 - ln));
    // Equal length allows writing in place, which leaves boxes and lower candidates alone. If a
    // character was lost and text 0 to 4 stands for the six of the name, last + 1 is 5 and the
    // copies are needed.
    if (first == 0 && last + 1 == len) {
        for (int i = 0; i <= last; ++i)
            list[static_cast<size_t>(i)].ch.wCode[0] = static_cast<uint16_t>(name[static_cast<size_t>(i)]);
    } else {
        ReplaceFrontWithCopies(list, last, name);
    }
    return true;
}
