// Field dictionary files of the engine directory and the caches the field checkers read them into.
//
// A dictionary file is UTF-16LE text whose first unit (the byte-order mark) is skipped unseen. The data ends at the
// first zero unit or after the last whole unit (an odd last byte is ignored). Flat files end a line at CR LF only; a
// lone CR or LF is an ordinary character and the line in progress at the end of the data is dropped. Nested files
// (the province and administrative-division trees) end a line at CR, skip the unit after it unseen, and keep the
// line in progress at the end of the data. Each file is read on first use and kept until Free().
#pragma once

#include "base/StdStr.h"

#include <cstdint>
#include <map>
#include <vector>

using DicEntry = std::vector<wchar_t>;
using DicList = std::vector<DicEntry>;

namespace dicfile {

// Per-file filters of the flat line rule.
struct FlatRules
{
    bool dropSpaces = false;   // U+0020 never enters an entry
    wchar_t cutFrom = 0;       // this character and the rest of its line are dropped (0: none)
    bool keepLastLine = false; // a non-empty line in progress at the end of the data still counts
};

// The whole file as 16-bit little-endian units; false when it cannot be opened.
bool ReadUnits(const CStdStr<wchar_t>& path, std::vector<uint16_t>& units);
// Number of units that hold data: up to the first zero unit after unit 0, or all of them.
size_t DataEnd(const std::vector<uint16_t>& units);
// Entries of a flat file; an empty line gives an empty entry.
DicList SplitFlat(const std::vector<uint16_t>& units, const FlatRules& rules);
// Lines of a nested file, spaces dropped.
DicList SplitNested(const std::vector<uint16_t>& units);
// An entry as a wide string.
inline CStdStr<wchar_t> EntryText(const DicEntry& e)
{
    return CStdStr<wchar_t>(std::wstring(e.begin(), e.end()));
}

} // namespace dicfile

// The dictionary caches of the field checkers. The flat readers answer 1 when the list is loaded (now or before) and
// 0 when the file cannot be opened; the address readers answer 0 when loaded and 1 when a file cannot be opened. A
// file that cannot be opened leaves its list empty and is tried again on the next call; an empty file counts as read.
class CFieldDictionaries
{
public:
    // "SidIssueAuthority.txt", "ITSIssueAuthority.txt", "BrandModel.txt", "VehicleType.txt": spaces dropped.
    int LoadIssueAuthorityFile(const CStdStr<wchar_t>& path);
    int LoadCondidateAuthority4ITS(const CStdStr<wchar_t>& path);
    int LoadModelFile(const CStdStr<wchar_t>& path);
    int LoadVehicleType(const CStdStr<wchar_t>& path);
    // "IssueAndBirth.txt" for the place check: spaces kept, "/" and the rest of its line dropped.
    int LoadPlaceFile(const CStdStr<wchar_t>& path);
    // "chinese_commercial_code.txt": lines "cccc,a,b" (a and b optional) into a map from the four code characters to
    // a two-character value ("  " with a at 0 and b at 1 where given); the first line of a code wins.
    int loadData(const CStdStr<wchar_t>& path);
    // "Special.txt": spaces dropped, each line "misspelling-correction"; a non-empty last line without CR LF counts.
    int LoadSpecialAddressFile(const CStdStr<wchar_t>& path);
    // "ProvName.txt": the lines of the nested file, for the address check to build its tree from.
    int LoadProvinceFile(const CStdStr<wchar_t>& path);
    // "AdminDiv.txt" and then "AdminDivCode.txt" of dir, nested; loaded only when both were read.
    int LoadAdminDivFiles(const CStdStr<wchar_t>& dir);

    const DicList& IssueAuthorities() const { return m_issueAuthority.list; }
    const DicList& Authorities4ITS() const { return m_authority4ITS.list; }
    const DicList& BrandModels() const { return m_brandModel.list; }
    const DicList& VehicleTypes() const { return m_vehicleType.list; }
    const DicList& Places() const { return m_place.list; }
    const std::map<CStdStr<wchar_t>, CStdStr<wchar_t>>& CommercialCodes() const { return m_mapCommercialCode; }
    const DicList& SpecialSrc() const { return m_vecSpecialSrc; }
    const DicList& SpecialDes() const { return m_vecSpecialDes; }
    const DicList& ProvinceLines() const { return m_province.list; }
    const DicList& AdminDivLines() const { return m_adminDiv.list; }
    const DicList& AdminDivCodeLines() const { return m_adminDivCode.list; }

    // Releases every list and clears every flag, the address and division files included, so that a start-up with
    // another engine directory reads its own files.
    void Free();
    // Counts the calls of Free(), so that a checker that builds on a list knows when to build again.
    uint32_t Generation() const { return m_nGeneration; }

private:
    struct Cache
    {
        DicList list;
        bool loaded = false;
    };
    // Flat reader shared by the list files: 1 loaded, 0 cannot open.
    static int LoadFlat(Cache& cache, const CStdStr<wchar_t>& path, const dicfile::FlatRules& rules);
    // Nested reader: 0 loaded, 1 cannot open.
    static int LoadNested(Cache& cache, const CStdStr<wchar_t>& path);

    Cache m_issueAuthority;
    Cache m_authority4ITS;
    Cache m_brandModel;
    Cache m_vehicleType;
    Cache m_place;
    std::map<CStdStr<wchar_t>, CStdStr<wchar_t>> m_mapCommercialCode;
    bool m_bCommercialCodeLoaded = false;
    DicList m_vecSpecialSrc;
    DicList m_vecSpecialDes;
    bool m_bLoadSpecialFile = false;
    Cache m_province;
    Cache m_adminDiv;
    Cache m_adminDivCode;
    bool m_bAdminDivLoaded = false;
    uint32_t m_nGeneration = 0;
};
