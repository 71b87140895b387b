/*
 * Reads dictionary files into 16-bit units, splits these into lines and keeps the lines until
 * Free. A load call first tests its loaded flag, then reads, splits and sets the flag last, so a
 * file that fails to open is tried again. Two splitters exist because flat and nested files end
 * their lines differently. The return codes differ as well: the flat loaders and loadData report
 * success as 1, the nested and address loaders as 0.
 */
#include "postprocess/FieldDictionary.h"

#include "base/CommanfuncIDCard.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace dicfile {

// False is reserved for a file that cannot be opened. A failed seek or an empty file returns true
// with no units, so the caller marks its cache as loaded and does not try again before Free. The
// unique_ptr closes the file on every return path.
bool ReadUnits(const CStdStr<wchar_t>& path, std::vector<uint16_t>& units)
{
    units.clear();
    std::unique_ptr<FILE, int (*)(FILE*)> f(CCommanfuncIDCard::Lfopen(path.c_str(), L"rb"), &std::fclose);
    if (!f)
        return false;
    if (std::fseek(f.get(), 0, SEEK_END) != 0)
        return true;
    long size = std::ftell(f.get());
    if (size <= 0 || std::fseek(f.get(), 0, SEEK_SET) != 0)
        return true;
    std::vector<unsigned char> bytes(static_cast<size_t>(size), 0);
    size_t got = std::fread(bytes.data(), 1, bytes.size(), f.get());
    // Sized by the bytes actually read, so a short read gives fewer units and an odd last byte is
    // dropped.
    units.resize(got / 2);
    // The low byte comes first whatever the host's byte order: 2D 4E becomes 0x4E2D.
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return true;
}

size_t DataEnd(const std::vector<uint16_t>& units)
{
    // Unit 0 is not tested, and an empty file gives 0, so the splitters' loops from 1 do not run.
    for (size_t i = 1; i < units.size(); ++i)
        if (units[i] == 0)
            return i;
    return units.size();
}

DicList SplitFlat(const std::vector<uint16_t>& units, const FlatRules& rules)
{
    DicList out;
    DicEntry line;
    bool cut = false;
    const size_t end = DataEnd(units);
    for (size_t i = 1; i < end; ++i) {
        const wchar_t c = static_cast<wchar_t>(units[i]);
        // The line end is tested before the cut, so a cut stops at its own line: with cutFrom '/',
        // "ab/cd" gives "ab" and the next line starts afresh.
        if (c == L'\r' && i + 1 < end && units[i + 1] == L'\n') {
            out.push_back(std::move(line));
            // A moved-from vector has an unspecified content, so it is cleared before reuse.
            line.clear();
            cut = false;
            ++i;
            continue;
        }
        if (rules.cutFrom != 0 && c == rules.cutFrom)
            cut = true;
        if (cut || (rules.dropSpaces && c == L' '))
            continue;
        line.push_back(c);
    }
    if (rules.keepLastLine && !line.empty())
        out.push_back(std::move(line));
    return out;
}

DicList SplitNested(const std::vector<uint16_t>& units)
{
    DicList out;
    DicEntry line;
    const size_t end = DataEnd(units);
    for (size_t i = 1; i < end; ++i) {
        const wchar_t c = static_cast<wchar_t>(units[i]);
        if (c == L'\r') {
            out.push_back(std::move(line));
            line.clear();
            // Without an LF after the CR a real character is lost: "ab", CR, "cd" gives "ab" and
            // "d".
            ++i; // the LF after it, unseen
            continue;
        }
        if (c != L' ')
            line.push_back(c);
    }
    if (!line.empty())
        out.push_back(std::move(line));
    return out;
}

} // namespace dicfile

int CFieldDictionaries::LoadFlat(Cache& cache, const CStdStr<wchar_t>& path, const dicfile::FlatRules& rules)
{
    // Once loaded, the path is ignored, so reading from another directory requires Free first.
    if (cache.loaded)
        return 1;
    cache.list.clear();
    std::vector<uint16_t> units;
    if (!dicfile::ReadUnits(path, units))
        return 0;
    cache.list = dicfile::SplitFlat(units, rules);
    cache.loaded = true;
    return 1;
}

int CFieldDictionaries::LoadNested(Cache& cache, const CStdStr<wchar_t>& path)
{
    if (cache.loaded)
        return 0;
    cache.list.clear();
    std::vector<uint16_t> units;
    if (!dicfile::ReadUnits(path, units))
        return 1;
    cache.list = dicfile::SplitNested(units);
    cache.loaded = true;
    return 0;
}

namespace {
// Spaces go, nothing is cut, and a last line without CR LF is not kept.
const dicfile::FlatRules kNoSpaces{true, 0, false};
} // namespace

int CFieldDictionaries::LoadIssueAuthorityFile(const CStdStr<wchar_t>& path)
{
    return LoadFlat(m_issueAuthority, path, kNoSpaces);
}

int CFieldDictionaries::LoadCondidateAuthority4ITS(const CStdStr<wchar_t>& path)
{
    return LoadFlat(m_authority4ITS, path, kNoSpaces);
}

int CFieldDictionaries::LoadModelFile(const CStdStr<wchar_t>& path)
{
    return LoadFlat(m_brandModel, path, kNoSpaces);
}

int CFieldDictionaries::LoadVehicleType(const CStdStr<wchar_t>& path)
{
    return LoadFlat(m_vehicleType, path, kNoSpaces);
}

int CFieldDictionaries::LoadPlaceFile(const CStdStr<wchar_t>& path)
{
    return LoadFlat(m_place, path, dicfile::FlatRules{false, L'/', false});
}

int CFieldDictionaries::loadData(const CStdStr<wchar_t>& path)
{
    if (m_bCommercialCodeLoaded)
        return 1;
    m_mapCommercialCode.clear();
    std::vector<uint16_t> units;
    if (!dicfile::ReadUnits(path, units))
        return 0;
    for (const DicEntry& e : dicfile::SplitFlat(units, dicfile::FlatRules{})) {
        CStdStr<wchar_t> line = dicfile::EntryText(e);
        const int first = line.Find(L','), last = line.ReverseFind(L',');
        // The first comma must follow four code characters and the last must sit at 5 or 6, which
        // leaves room for at most one character between them. "1234,a,b" gives "ab", "1234,,b"
        // gives " b", and "1234,a" is skipped because its single comma is both first and last.
        if (line.GetLength() < 6 || first != 4 || (last != 5 && last != 6))
            continue;
        CStdStr<wchar_t> value(L"  ");
        if (last == 6)
            value[0] = line[5];
        if (last + 1 < line.GetLength())
            value[1] = line[static_cast<size_t>(last + 1)];
        // emplace leaves an existing key alone, which is why the first line of a code wins.
        m_mapCommercialCode.emplace(line.Left(4), value);
    }
    m_bCommercialCodeLoaded = true;
    return 1;
}

// A line gives one pair: the text before its first "-" and the text after it. A line without "-" holds no pair
// and is skipped, so that the two lists stay aligned.
int CFieldDictionaries::LoadSpecialAddressFile(const CStdStr<wchar_t>& path)
{
    if (m_bLoadSpecialFile)
        return 0;
    m_vecSpecialSrc.clear();
    m_vecSpecialDes.clear();
    std::vector<uint16_t> units;
    if (!dicfile::ReadUnits(path, units))
        return 1;
    for (const DicEntry& e : dicfile::SplitFlat(units, dicfile::FlatRules{true, 0, true})) {
        auto dash = std::find(e.begin(), e.end(), L'-');
        if (dash == e.end())
            continue;
        // Both lists grow together, so one index addresses a pair. The split is at the first dash:
        // "a-b-c" gives "a" and "b-c".
        m_vecSpecialSrc.emplace_back(e.begin(), dash);
        m_vecSpecialDes.emplace_back(dash + 1, e.end());
    }
    m_bLoadSpecialFile = true;
    return 0;
}

int CFieldDictionaries::LoadProvinceFile(const CStdStr<wchar_t>& path)
{
    return LoadNested(m_province, path);
}

int CFieldDictionaries::LoadAdminDivFiles(const CStdStr<wchar_t>& dir)
{
    if (m_bAdminDivLoaded)
        return 0;
    if (LoadNested(m_adminDiv, dir + L"AdminDiv.txt") != 0)
        return 1;
    // If this file cannot be opened, the first list stays cached and the next call retries just
    // the second.
    if (LoadNested(m_adminDivCode, dir + L"AdminDivCode.txt") != 0)
        return 1;
    m_bAdminDivLoaded = true;
    return 0;
}

// Swapping with an empty list releases the memory, which clear() need not do. The caches are
// listed by hand, so a new one has to be added here or it would survive a change of directory.
// Raising the generation tells checkers that what they built from the old lists is out of date.
void CFieldDictionaries::Free()
{
    ++m_nGeneration;
    for (Cache* c : {&m_issueAuthority, &m_authority4ITS, &m_brandModel, &m_vehicleType, &m_place, &m_province,
                     &m_adminDiv, &m_adminDivCode}) {
        DicList().swap(c->list);
        c->loaded = false;
    }
    m_mapCommercialCode.clear();
    m_bCommercialCodeLoaded = false;
    DicList().swap(m_vecSpecialSrc);
    DicList().swap(m_vecSpecialDes);
    m_bLoadSpecialFile = false;
    m_bAdminDivLoaded = false;
}
