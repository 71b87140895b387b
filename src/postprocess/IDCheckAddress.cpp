/*
 * Checks an address against the province, city and county that an identity number's first six
 * digits stand for, and writes the registered names over misread ones. LoadTree parses the name
 * file and the code file by the same rules, so equal positions mean the same division only while
 * both files have the same line structure. IDCheckAddressProcess loads the trees, has FindCodes
 * turn the digits into indexes and reads the names there. It then cuts the address at its marker
 * characters and rewrites it when enough pieces agree.
 */
#include "postprocess/IDCheckAddress.h"

#include "postprocess/FieldDictionary.h"

#include <algorithm>

namespace {

using Text = CStdStr<wchar_t>;

// Characters first .. last (inclusive) of t; empty when the span is empty or outside t.
Text Span(const Text& t, int first, int last)
{
    // A marker that was not found is -1, so bounds below zero occur; Span(A, 0, pe - 1) is then
    // empty.
    first = std::max(first, 0);
    if (last < first || first >= t.GetLength())
        return Text();
    return t.Mid(first, last - first + 1);
}

// Position of the last character of the first of the markers found, -1 when none occurs.
int EndOfFirst(const Text& t, std::initializer_list<const wchar_t*> markers)
{
    for (const wchar_t* m : markers) {
        const int p = t.Find(m);
        if (p >= 0)
            return p + static_cast<int>(std::wcslen(m)) - 1;
    }
    return -1;
}

// True when some character of a occurs in b (only the first count characters of a when count >= 0).
bool SharesChar(const Text& a, const Text& b, int count = -1)
{
    const int n = count < 0 ? a.GetLength() : std::min(count, a.GetLength());
    for (int i = 0; i < n; ++i)
        if (b.Find(a[static_cast<size_t>(i)]) >= 0)
            return true;
    return false;
}

wchar_t Last(const Text& t)
{
    return t.IsEmpty() ? 0 : t[t.size() - 1];
}

} // namespace

// Builds the tree from the lines. A city is kept when it has a county; at the next province the city in progress is
// also kept when the province has a number of city lines other than one. What follows the last ":" line is dropped.
int IDCheckAddress::LoadTree(const CStdStr<wchar_t>& path, std::vector<CProvince>& tree)
{
    tree.clear();
    tree.reserve(80);
    std::vector<uint16_t> units;
    if (!dicfile::ReadUnits(path, units))
        return 1;
    CProvince prov;
    CCity city;
    int cityLines = 0;
    bool started = false;
    for (const DicEntry& e : dicfile::SplitNested(units)) {
        Text line = dicfile::EntryText(e);
        if (!line.IsEmpty() && line[0] == L':') {
            // Nothing precedes the first line, so a leading ":" line stores no province; other
            // lines ahead of it would form a province without a name.
            if (started) {
                if (!city.counties.empty() || cityLines != 1)
                    prov.cities.push_back(std::move(city));
                tree.push_back(std::move(prov));
            }
            prov = CProvince();
            prov.name = line.Mid(1);
            city = CCity();
            cityLines = 0;
        } else if (line.Find(L'#') >= 0) {
            if (!city.counties.empty())
                prov.cities.push_back(std::move(city));
            // The city may have been moved away, so a fresh one replaces it. One that got no
            // county before this line is dropped.
            city = CCity();
            line.Remove(L'#');
            city.name = line;
            ++cityLines;
        } else {
            CCounty county;
            county.name = line;
            city.counties.push_back(std::move(county));
        }
        started = true;
    }
    return 0;
}

int IDCheckAddress::LoadAdminDivFile(const CStdStr<wchar_t>& path)
{
    if (m_bLoaded)
        return 0;
    return LoadTree(path, m_vecNames);
}

int IDCheckAddress::LoadAdminDivCodeFile(const CStdStr<wchar_t>& path)
{
    if (m_bLoaded)
        return 0;
    return LoadTree(path, m_vecCodes);
}

int IDCheckAddress::LoadAdminDivFiles(const CStdStr<wchar_t>& dir)
{
    if (m_bLoaded && dir == m_strDir)
        return 0;
    // The flag has to fall first, or the two loaders would return 0 and keep the trees of the
    // former directory. It stays false after a failure, so the next call reads again.
    m_bLoaded = false;
    // The file names are appended as they are, so dir must end in a path separator.
    if (LoadAdminDivFile(dir + L"AdminDiv.txt") != 0 || LoadAdminDivCodeFile(dir + L"AdminDivCode.txt") != 0)
        return 1;
    m_bLoaded = true;
    m_strDir = dir;
    return 0;
}

void IDCheckAddress::Free()
{
    std::vector<CProvince>().swap(m_vecNames);
    std::vector<CProvince>().swap(m_vecCodes);
    m_bLoaded = false;
    m_strDir.clear();
}

int IDCheckAddress::FindCountyInProvince(int prov, int city, const CStdStr<wchar_t>& name, int& outCity,
                                         int& outCounty) const
{
    if (prov < 0 || static_cast<size_t>(prov) >= m_vecNames.size())
        return 1;
    const std::vector<CCity>& cities = m_vecNames[static_cast<size_t>(prov)].cities;
    auto search = [&](size_t c) {
        const std::vector<CCounty>& counties = cities[c].counties;
        for (size_t x = 0; x < counties.size(); ++x)
            if (counties[x].name == name) {
                outCity = static_cast<int>(c);
                outCounty = static_cast<int>(x);
                return true;
            }
        return false;
    };
    // Trying the given city first settles a county name that occurs in several cities. On 1 the
    // outputs keep their old values.
    if (city >= 0 && static_cast<size_t>(city) < cities.size() && search(static_cast<size_t>(city)))
        return 0;
    for (size_t c = 0; c < cities.size(); ++c)
        if (search(c))
            return 0;
    return 1;
}

int IDCheckAddress::FindCityInProvince(int prov, int city, const CStdStr<wchar_t>& stem) const
{
    if (prov < 0 || static_cast<size_t>(prov) >= m_vecNames.size())
        return 1;
    const std::vector<CCity>& cities = m_vecNames[static_cast<size_t>(prov)].cities;
    for (size_t c = 0; c < cities.size(); ++c) {
        const Text& n = cities[c].name;
        // The ending is not compared: stem "长沙" fits "长沙市". The given city is left out, so 0 means
        // the text names a different one.
        if (static_cast<int>(c) != city && n.GetLength() == stem.GetLength() + 1 && n.Left(stem.GetLength()) == stem)
            return 0;
    }
    return 1;
}

bool IDCheckAddress::FindCodes(const CStdStr<wchar_t>& id, int& prov, int& city, int& county) const
{
    if (id.GetLength() < 6)
        return false;
    const Text p = id.Mid(0, 2), c = id.Mid(2, 2), x = id.Mid(4, 2);
    for (size_t j = 0; j < m_vecCodes.size(); ++j) {
        if (m_vecCodes[j].name != p)
            continue;
        const std::vector<CCity>& cities = m_vecCodes[j].cities;
        for (size_t k = 0; k < cities.size(); ++k) {
            if (cities[k].name != c)
                continue;
            const std::vector<CCounty>& counties = cities[k].counties;
            for (size_t l = 0; l < counties.size(); ++l) {
                if (counties[l].name != x)
                    continue;
                // The name tree must hold the same entry.
                if (j >= m_vecNames.size() || k >= m_vecNames[j].cities.size() ||
                    l >= m_vecNames[j].cities[k].counties.size())
                    return false;
                prov = static_cast<int>(j);
                city = static_cast<int>(k);
                county = static_cast<int>(l);
                return true;
            }
        }
    }
    return false;
}

int IDCheckAddress::IDCheckAddressProcess(CStdStr<wchar_t>* id, CStdStr<wchar_t>* address, const CStdStr<wchar_t>& dir)
{
    if (id == nullptr || id->GetLength() < 10)
        return -1;
    // Characters 6-9 are read as the birth year: "1958" ends here with 5 before the files are
    // read, "1972" goes on.
    if (id->Mid(6, 2) == L"19" && std::wcstol(id->Mid(8, 2).c_str(), nullptr, 10) <= 64)
        return 5;
    if (LoadAdminDivFiles(dir) != 0)
        return 1;
    int j = 0, k = 0, l = 0;
    if (!FindCodes(*id, j, k, l))
        return 3;
    const CProvince& province = m_vecNames[static_cast<size_t>(j)];
    const Text& PN = province.name;
    const Text& CN = province.cities[static_cast<size_t>(k)].name;
    const Text& XN = province.cities[static_cast<size_t>(k)].counties[static_cast<size_t>(l)].name;

    const Text A = address != nullptr ? *address : Text();
    // For "湖南省长沙市岳麓区" pe is 2, ce 5 and xe 8. The region names listed have no "省", so their own
    // last character serves as the province end.
    int pe = A.Find(L'省');
    if (pe < 0)
        pe = EndOfFirst(A, {L"西藏", L"新疆", L"广西", L"宁夏", L"内蒙古"});
    int ce = EndOfFirst(A, {L"自治州"});
    if (ce < 0)
        ce = A.Find(L'市');
    if (ce < 0)
        ce = A.Find(L'盟');
    // Without "县" and "区" the first "市" is the county end too; it may then equal ce, which leads
    // to the branch without a city. A "区" from position 16 on is not accepted and leaves xe at -1.
    int xe = A.Find(L'县');
    if (xe < 0) {
        const int qu = A.Find(L'区');
        xe = qu >= 0 ? (qu < 16 ? qu : -1) : A.Find(L'市');
    }

    Text rewritten;
    int outCity = -1, outCounty = -1;
    const wchar_t atXe = A.GetAt(xe);
    if (ce >= 0 && ce < xe) {
        if (pe < 0 && PN.IsEmpty()) {
            const Text left = Span(A, 0, ce - 1), mid = Span(A, ce + 1, xe - 1);
            if (atXe != Last(XN))
                return 4;
            if (FindCountyInProvince(j, k, Span(A, ce + 1, xe), outCity, outCounty) == 0) {
                // The county as read exists in the number's city, so just the city name is
                // replaced; the county text stays even when it is not XN.
                if (outCity == k)
                    rewritten = CN + A.Mid(ce + 1);
            } else if (SharesChar(CN, left) && SharesChar(XN, mid, std::min(mid.GetLength(), XN.GetLength()))) {
                // The count keeps the ending out of the comparison: for "岳麓区" and two characters
                // read, only "岳麓" is looked for.
                rewritten = CN + XN + A.Mid(xe + 1);
            }
        } else if (pe >= 0 && !PN.IsEmpty()) {
            const Text prov = Span(A, 0, pe - 1), city = Span(A, pe + 1, ce - 1), county = Span(A, ce + 1, xe - 1);
            if (atXe != Last(XN))
                return 4;
            if (FindCountyInProvince(j, k, Span(A, ce + 1, xe), outCity, outCounty) == 0) {
                // An exact county is not enough here: it must be the number's own, and the city
                // text must not name another city of the province.
                if (outCity == k && outCounty == l && FindCityInProvince(j, k, city) == 1)
                    rewritten = PN + CN + XN + A.Mid(xe + 1);
            } else if (prov == PN.Left(PN.GetLength() - 1) && city == CN.Left(CN.GetLength() - 1)) {
                rewritten = PN + CN + XN + A.Mid(xe + 1);
            } else if (SharesChar(PN, prov, std::min(prov.GetLength(), PN.GetLength())) && SharesChar(XN, county)) {
                // These markers stand in the order that gave xe, so the cut falls at the same
                // place.
                const int end = EndOfFirst(A, {L"县", L"区", L"市"});
                if (end >= 0)
                    rewritten = PN + CN + XN + A.Mid(end + 1);
            }
        }
    } else if (xe >= 0 && !PN.IsEmpty()) {
        // No city ends before the county end here, so the new text carries no city name. When pe
        // is -1 the county text starts at 0, and an exact match still gains its province.
        const Text prov = Span(A, 0, pe - 1), rest = Span(A, pe + 1, xe - 1);
        if (atXe != Last(XN))
            return 4;
        if (FindCountyInProvince(j, k, Span(A, pe + 1, xe), outCity, outCounty) == 0) {
            if (outCity == k && outCounty == l)
                rewritten = PN + XN + A.Mid(xe + 1);
        } else if (SharesChar(XN, rest) && SharesChar(PN, prov) && std::count(XN.begin(), XN.end(), atXe) < 2) {
            // xe is the first place of the ending character; a county name holding it twice could
            // be cut in the middle, hence the count.
            rewritten = PN + XN + A.Mid(xe + 1);
        }
    }
    if (rewritten.IsEmpty())
        return -1;
    if (address != nullptr)
        *address = rewritten;
    return 0;
}
