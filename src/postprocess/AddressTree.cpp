// The province tree of "ProvName.txt", the split of an address into its parts and the plate abbreviation of the
// last corrected address.
#include "postprocess/Address.h"

#include "align/TextMatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr wchar_t kSheng = 0x7701; // 省
constexpr wchar_t kShi = 0x5E02;   // 市

// Plain is a line without a marker. It names a city, or takes the kind of the line before it
// inside the record part of the file.
enum class LineKind { Province, Plain, County, Lower, Record, Place };

// The order of the tests matters for a line that holds several markers: ':' wins over '$', then
// '#', '\\' and '+'.
LineKind KindOf(const DicEntry& line)
{
    auto has = [&](wchar_t m) { return std::find(line.begin(), line.end(), m) != line.end(); };
    if (has(L':'))
        return LineKind::Province;
    if (has(L'$'))
        return LineKind::Record;
    if (has(L'#'))
        return LineKind::Place;
    if (has(L'\\'))
        return LineKind::County;
    if (has(L'+'))
        return LineKind::Lower;
    return LineKind::Plain;
}

// Markers are dropped wherever they stand in the line, and so are line ends, which would otherwise
// count as name characters and lower the score per character.
DicEntry TextOf(const DicEntry& line)
{
    DicEntry t;
    for (wchar_t c : line)
        if (c != L':' && c != L'$' && c != L'#' && c != L'\\' && c != L'+' && c != L'\r' && c != L'\n')
            t.push_back(c);
    return t;
}

// Score of name per name character, and the mean text position it aligned with.
void PerChar(const std::vector<wchar_t>& text, const std::vector<wchar_t>& name, double& per, double& mean,
             int& lastText)
{
    std::vector<CMatch> m;
    const int s = CAddress::MatchChars(text, 0, name, m);
    // Dividing by the length makes long and short names comparable: 200 for a three-character name
    // gives 66.7, the same 200 for a two-character name gives 100.
    per = name.empty() ? 0.0 : static_cast<double>(s) / static_cast<double>(name.size());
    double sum = 0;
    int n = 0;
    lastText = -1;
    // The index into m is a text position, so lastText ends as the last text character that
    // belongs to the name, or stays -1 when nothing aligned.
    for (size_t i = 0; i < m.size(); ++i)
        if (m[i].score > 0) {
            sum += static_cast<double>(i);
            ++n;
            lastText = static_cast<int>(i);
        }
    mean = n == 0 ? 0.0 : sum / n;
}

} // namespace

// Builds the tree in one pass over the lines. The open province, city, county, record and place
// wait in locals, and one is moved into its parent only when a later line closes it, so the order
// of the lines defines the nesting.
void CAddress::LoadProvinceFile(const DicList& lines, CProvinceTree& tree)
{
    tree.provinces.clear();
    tree.drive.clear();
    CGroupAddress province;
    CSecondAddress city;
    CThirdAddress county;
    bool hasProvince = false, hasCity = false, hasCounty = false;
    CDriveAddress record;
    DicEntry place;
    bool hasRecord = false, hasPlace = false;
    LineKind mode = LineKind::Province;

    // A county without an open city is discarded. The fresh object after the move gives the next
    // county an empty list of lower parts.
    auto closeCounty = [&] {
        if (hasCounty && hasCity)
            city.vecThird.push_back(std::move(county));
        county = CThirdAddress();
        hasCounty = false;
    };
    auto closeCity = [&] {
        // The county has to go into the city before the city itself is moved into the province;
        // the other way round it would land in an emptied object.
        closeCounty();
        if (hasCity && hasProvince)
            province.vecSecond.push_back(std::move(city));
        city = CSecondAddress();
        hasCity = false;
    };
    auto closeProvince = [&] {
        closeCity();
        // A province without a name is dropped together with the cities collected under it.
        if (hasProvince && !province.name.empty())
            tree.provinces.push_back(std::move(province));
        province = CGroupAddress();
        hasProvince = false;
    };
    auto closePlace = [&] {
        if (hasPlace)
            record.vecPlace.push_back(std::move(place));
        place.clear();
        hasPlace = false;
    };

    for (const DicEntry& line : lines) {
        LineKind kind = KindOf(line);
        // After a '$' line unmarked lines are further records, and after a '#' line further
        // places. After the other kinds an unmarked line opens a city.
        if (kind == LineKind::Plain && (mode == LineKind::Record || mode == LineKind::Place))
            kind = mode;
        const DicEntry text = TextOf(line);
        switch (kind) {
        case LineKind::Province:
            closeProvince();
            province.name = text;
            hasProvince = true;
            break;
        case LineKind::Plain:
            closeCity();
            city.name = text;
            hasCity = true;
            break;
        case LineKind::County:
            closeCounty();
            county.name = text;
            hasCounty = true;
            break;
        case LineKind::Lower:
            // A lower part needs an open county; directly under a city it is ignored.
            if (hasCounty)
                county.vecFourth.push_back(text);
            break;
        case LineKind::Record:
            // The open place belongs to the record before this line, so it is stored before that
            // record is moved away.
            closePlace();
            if (hasRecord && !record.name.empty())
                tree.drive.push_back(std::move(record));
            record = CDriveAddress();
            record.name = text;
            hasRecord = true;
            break;
        case LineKind::Place:
            closePlace();
            place = text;
            hasPlace = true;
            break;
        }
        if (kind != LineKind::Plain)
            mode = kind;
        else
            mode = LineKind::Plain;
    }
    // The end of the data closes the tree; a record still open is not stored.
    closeProvince();
}

// Returns false when the file cannot be loaded. Otherwise the tree is kept between calls and
// rebuilt only when the list's address, its size or the generation differs; the generation covers
// new lines of the same number at the same address.
bool CAddress::EnsureTree(CFieldDictionaries& dics, const CStdStr<wchar_t>& provPath)
{
    if (dics.LoadProvinceFile(provPath) != 0)
        return false;
    const DicList& lines = dics.ProvinceLines();
    if (!m_bTreeBuilt || m_pTreeSource != &lines || m_nTreeSourceSize != lines.size() ||
        m_nTreeGeneration != dics.Generation()) {
        LoadProvinceFile(lines, m_Tree);
        m_bTreeBuilt = true;
        m_pTreeSource = &lines;
        m_nTreeSourceSize = lines.size();
        m_nTreeGeneration = dics.Generation();
    }
    return true;
}

// Marks the characters after which a part ends, then copies the text with a '|' behind each marked
// one. Returns 0, or 1 for a null text or an output buffer that is missing or too small.
int CAddress::SplitAddrChn(const wchar_t* text, wchar_t* out, int outLen, CFieldDictionaries& dics,
                           const CStdStr<wchar_t>& provPath)
{
    if (text == nullptr)
        return 1;
    const std::vector<wchar_t> t(text, text + std::wcslen(text));
    std::vector<bool> cutAfter(t.size(), false);
    if (!EnsureTree(dics, provPath) || m_Tree.provinces.empty()) {
        // Without a tree only the unit characters 省, 市 and 县 or 区 guide the split, so a text of
        // the form "AB省CD市EF县G" becomes "AB省|CD市|EF县|G". On equal scores the pattern with 县 is
        // used.
        const std::vector<wchar_t> p1 = {kSheng, kShi, 0x53BF}, p2 = {kSheng, kShi, 0x533A};
        std::vector<CMatch> m1, m2;
        const int s1 = MatchChars(t, 0, p1, m1), s2 = MatchChars(t, 0, p2, m2);
        const std::vector<CMatch>& m = s1 >= s2 ? m1 : m2;
        for (size_t i = 0; i < m.size() && i < t.size(); ++i)
            if (m[i].score > 0)
                cutAfter[i] = true;
    } else {
        // Province, then its city, then the city's county, each matched on the text after the part before.
        size_t offset = 0;
        int prov = -1, bestLast = -1;
        double bestPer = 0, bestMean = 0;
        for (size_t p = 0; p < m_Tree.provinces.size(); ++p) {
            double per = 0, mean = 0;
            int last = -1;
            PerChar(t, m_Tree.provinces[p].name, per, mean, last);
            if (per <= 0)
                continue;
            // Equal scores, within a tolerance for the floating division, go to the name that
            // aligned nearer the start of the text, where the province stands.
            if (prov < 0 || per > bestPer + 1e-6 || (std::fabs(per - bestPer) <= 1e-6 && mean < bestMean)) {
                prov = static_cast<int>(p);
                bestPer = per;
                bestMean = mean;
                bestLast = last;
            }
        }
        // Picks the entry with the highest score per character; on a tie the earlier entry in the
        // file stays. The result is -1 when nothing scores above 0, and lastText counts from the
        // start of rest, not of the whole text.
        auto bestOf = [&](const std::vector<wchar_t>& rest, auto count, auto nameOf, int& lastText) {
            int best = -1;
            double bestScore = 0;
            for (size_t k = 0; k < count; ++k) {
                double per = 0, mean = 0;
                int last = -1;
                PerChar(rest, nameOf(k), per, mean, last);
                if (per > bestScore) {
                    best = static_cast<int>(k);
                    bestScore = per;
                    lastText = last;
                }
            }
            return best;
        };
        if (prov >= 0 && bestLast >= 0) {
            cutAfter[static_cast<size_t>(bestLast)] = true;
            // A province ending at index 2 puts the cut after 2 and lets the city search begin at
            // 3, so province characters cannot match a city name.
            offset = static_cast<size_t>(bestLast) + 1;
            const CGroupAddress& g = m_Tree.provinces[static_cast<size_t>(prov)];
            int last = -1;
            std::vector<wchar_t> rest(t.begin() + static_cast<long>(offset), t.end());
            const int c = bestOf(
                rest, g.vecSecond.size(), [&](size_t k) { return g.vecSecond[k].name; }, last);
            if (c >= 0 && last >= 0) {
                // last is relative to rest and needs the offset: with offset 3 and last 2 the cut
                // falls after index 5, and the county search starts at 6.
                cutAfter[offset + static_cast<size_t>(last)] = true;
                offset += static_cast<size_t>(last) + 1;
                const CSecondAddress& city = g.vecSecond[static_cast<size_t>(c)];
                rest.assign(t.begin() + static_cast<long>(offset), t.end());
                last = -1;
                const int k = bestOf(
                    rest, city.vecThird.size(), [&](size_t j) { return city.vecThird[j].name; }, last);
                if (k >= 0 && last >= 0)
                    cutAfter[offset + static_cast<size_t>(last)] = true;
            }
        }
    }
    std::vector<wchar_t> result;
    for (size_t i = 0; i < t.size(); ++i) {
        result.push_back(t[i]);
        if (cutAfter[i])
            result.push_back(L'|');
    }
    // The comparison leaves room for the terminator: 10 characters with 2 separators need outLen
    // of at least 13. On failure out is left untouched.
    if (out == nullptr || static_cast<int>(result.size()) >= outLen)
        return 1;
    std::copy(result.begin(), result.end(), out);
    out[result.size()] = 0;
    return 0;
}

// Cuts the head of the address into province and city, both including their unit character:
// "AB省CD市" gives "AB省" and "CD市". When neither is found the result is false and the two vectors
// keep their contents.
bool CAddress::FindDriveMainAddress(std::vector<wchar_t>& province, std::vector<wchar_t>& city) const
{
    const std::vector<wchar_t>& a = m_vecDriveMatchAddress;
    const int n = static_cast<int>(a.size());
    int prov = -1, cityEnd = -1;
    // Starting at index 2 requires two characters before 省 or 市. The first 市 ends the scan, so a
    // later 省 is not considered.
    for (int i = 2; i < n; ++i) {
        if (prov < 0 && cityEnd < 0 && a[static_cast<size_t>(i)] == kSheng) {
            prov = i;
        } else if (cityEnd < 0 && a[static_cast<size_t>(i)] == kShi) {
            cityEnd = i;
            break;
        }
    }
    if (prov < 0)
        prov = addr::FindAutonomousRegion(a, 6);
    // A province end at or behind the city end would leave the city empty, so the province is
    // given up and the city then starts at index 0.
    if (prov >= 0 && cityEnd >= 0 && prov >= cityEnd)
        prov = -1;
    if (prov < 0 && cityEnd < 0)
        return false;
    province.clear();
    city.clear();
    for (int i = 0; i <= prov; ++i)
        province.push_back(a[static_cast<size_t>(i)]);
    for (int i = prov + 1; i <= cityEnd; ++i)
        city.push_back(a[static_cast<size_t>(i)]);
    return true;
}

// The province is tried first, against only the first place of a record, and the first hit
// decides. The city is then compared with the whole place list of the records, where the last hit
// counts. Returns -2 without a match.
int CAddress::MatchDriveAddress(const std::vector<wchar_t>& province, const std::vector<wchar_t>& city,
                                wchar_t& abbreviation) const
{
    auto complete = [](const std::vector<wchar_t>& text, const std::vector<wchar_t>& name) {
        std::vector<CMatch> m;
        // The integer quotient reaches 100 only when the full name is found: two of three
        // characters give 200 / 3 = 66.
        return !name.empty() && MatchChars(text, 0, name, m) / static_cast<int>(name.size()) == 100;
    };
    if (!province.empty()) {
        for (const CDriveAddress& r : m_Tree.drive)
            if (!r.vecPlace.empty() && !r.name.empty() && complete(province, r.vecPlace.front())) {
                abbreviation = r.name.front();
                return 0;
            }
    }
    const CDriveAddress* found = nullptr;
    if (!city.empty())
        for (const CDriveAddress& r : m_Tree.drive)
            for (const DicEntry& place : r.vecPlace)
                if (!r.name.empty() && complete(city, place))
                    found = &r;
    if (found == nullptr)
        return -2;
    abbreviation = found->name.front();
    return 0;
}

// Works on the tree as it stands and does not load it, so EnsureTree must have run before. Returns
// -1 without an address or records, -2 without a match and 0 with the abbreviation set.
int CAddress::CheckDriveAddress(wchar_t& abbreviation) const
{
    if (m_vecDriveMatchAddress.empty() || m_Tree.drive.empty())
        return -1;
    std::vector<wchar_t> province, city;
    if (!FindDriveMainAddress(province, city))
        return -2;
    return MatchDriveAddress(province, city, abbreviation);
}
