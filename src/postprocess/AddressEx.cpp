// The address searches over a caller's province tree with the matcher that aligns nothing.
#include "postprocess/Address.h"

// Runs the ordinary search with m_pSearchTree set, which makes SearchTree() return that tree and
// ScoreOf use MatchCharsEx. A null argument still sets the pointer, to m_Tree, because a null
// pointer would select MatchChars.
template <class Search> auto CAddress::OverTree(const CProvinceTree* provinces, Search search)
{
    struct Restore
    {
        const CProvinceTree*& tree;
        const CProvinceTree* before;
        // Runs after search() has produced its result and also when it throws, so a later search
        // cannot read a caller's tree that no longer exists.
        ~Restore() { tree = before; }
    } restore{m_pSearchTree, m_pSearchTree};
    m_pSearchTree = provinces != nullptr ? provinces : &m_Tree;
    return search();
}

void CAddress::LoadProvinceFileEx(const DicList& lines, CProvinceTree& provinces)
{
    LoadProvinceFile(lines, provinces);
}

int CAddress::MatchCharsEx(const std::vector<wchar_t>&, int, const std::vector<wchar_t>&, std::vector<CMatch>& matches)
{
    matches.clear();
    return 0;
}

int CAddress::FindMaxMatchAddressEx(CUnitChars& list, Found& found, const CProvinceTree& provinces)
{
    // As the matcher scores 0, a main part that is found gives 0 and leaves the provinces in found
    // without cities; an empty list or a missing main part gives 1.
    return OverTree(&provinces, [&] { return FindMaxMatchAddress(list, found); });
}

bool CAddress::FindMainAddressEx(CUnitChars& list, std::vector<wchar_t>& main, bool& flag)
{
    return FindMainAddress(list, main, flag);
}

int CAddress::FindMaxMatchMainAddressEx(const std::vector<wchar_t>& text, Found& found, const CProvinceTree& provinces)
{
    return OverTree(&provinces, [&] { return FindMaxMatchMainAddress(text, found); });
}

void CAddress::FindMatchProvinceEx(const std::vector<wchar_t>& text, std::vector<int>& out,
                                   const CProvinceTree& provinces)
{
    OverTree(&provinces, [&] { FindMatchProvince(text, out); });
}

int CAddress::FindMaxMatchSecondEx(const std::vector<wchar_t>& text, int province, std::vector<FoundCity>& out,
                                   const CProvinceTree& provinces)
{
    // FindMaxMatchSecond indexes the provinces without a check. On a bad index out keeps its
    // former content.
    if (province < 0 || static_cast<size_t>(province) >= provinces.provinces.size())
        return 0;
    return OverTree(&provinces, [&] { return FindMaxMatchSecond(text, province, out); });
}

int CAddress::FindMaxMatchSpecialAddressEx(const std::vector<wchar_t>& rest, Found& found,
                                           const CProvinceTree& provinces)
{
    // The indexes in found must come from this same tree, as they are used unchecked.
    return OverTree(&provinces, [&] { return FindMaxMatchSpecialAddress(rest, found); });
}

int CAddress::FindMaxMatchThirdEx(const std::vector<wchar_t>& rest, const CSecondAddress& city,
                                  std::vector<FoundCounty>& out)
{
    // The search reads no tree beyond its city argument; the call serves to switch the matcher.
    return OverTree(nullptr, [&] { return FindMaxMatchThird(rest, city, out); });
}

int CAddress::FindMaxMatchFourthEx(const std::vector<wchar_t>& rest, const CThirdAddress& county, std::vector<int>& out)
{
    return OverTree(nullptr, [&] { return FindMaxMatchFourth(rest, county, out); });
}

std::vector<wchar_t> CAddress::FindSpecialAddressEx(const CUnitChars& list, size_t skip)
{
    return FindSpecialAddress(list, skip);
}
