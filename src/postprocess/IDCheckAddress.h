// IDCheckAddress: the province, city and county of registration that the first six digits of a resident identity
// number name, from the parallel trees "AdminDiv.txt" (names) and "AdminDivCode.txt" (two-digit codes), put in
// place of misread parts of the address.
//
// Both files are nested dictionary files: a line ":name" starts a province, a line holding "#" is a city (the line
// without "#"), any other line a county of the current city; a file ends with a ":" line.
#pragma once

#include "base/StdStr.h"

#include <vector>

struct CCounty
{
    CStdStr<wchar_t> name;
    std::vector<CStdStr<wchar_t>> others; // further names; the loader leaves them empty
};

struct CCity
{
    CStdStr<wchar_t> name;
    std::vector<CCounty> counties;
};

struct CProvince
{
    CStdStr<wchar_t> name;
    std::vector<CCity> cities;
};

class IDCheckAddress
{
public:
    // Both trees of dir, read unless they were read from dir before: 0 loaded, 1 a file cannot be opened.
    int LoadAdminDivFiles(const CStdStr<wchar_t>& dir);
    // One tree: 0 read (or already loaded), 1 the file cannot be opened.
    int LoadAdminDivFile(const CStdStr<wchar_t>& path);
    int LoadAdminDivCodeFile(const CStdStr<wchar_t>& path);
    // 0 with the indexes of a county named exactly name, searched in city `city` of province `prov` first and then
    // in every city of the province; 1 when there is none.
    int FindCountyInProvince(int prov, int city, const CStdStr<wchar_t>& name, int& outCity, int& outCounty) const;
    // 0 when a city of province prov other than `city` is named stem and one more character; 1 otherwise.
    int FindCityInProvince(int prov, int city, const CStdStr<wchar_t>& stem) const;
    // Rewrites the address (when given) from the divisions the identity number names: 0 rewritten; 5 holder born
    // 1900-1964, 1 no division files, 3 codes not in the tree, 4 county ending does not fit, -1 nothing else fits.
    int IDCheckAddressProcess(CStdStr<wchar_t>* id, CStdStr<wchar_t>* address, const CStdStr<wchar_t>& dir);
    // Positions of the first province, city and county whose codes are those of the number's first six characters;
    // false when the codes are not in the tree or the name tree does not hold the same entry.
    bool FindCodes(const CStdStr<wchar_t>& id, int& prov, int& city, int& county) const;
    // Releases both trees; the next check reads them again.
    void Free();

    const std::vector<CProvince>& Names() const { return m_vecNames; }
    const std::vector<CProvince>& Codes() const { return m_vecCodes; }

private:
    int LoadTree(const CStdStr<wchar_t>& path, std::vector<CProvince>& tree);

    std::vector<CProvince> m_vecNames;
    std::vector<CProvince> m_vecCodes;
    bool m_bLoaded = false;
    CStdStr<wchar_t> m_strDir; // the directory the trees came from
};
