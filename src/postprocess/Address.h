// CAddress: the check of Chinese addresses against the province tree of "ProvName.txt" (provinces, cities,
// counties and lower places) and the misspellings of "Special.txt". It drops weak or misplaced recognition units,
// splits wide ideographs that were two Latin characters before a house-number word, applies the known corrections,
// rewrites the start of the address with the best path of the tree, mends punctuation read for digits and dashes and
// a missing closing bracket, and joins the field's units into one. The same object splits an address into its
// parts for the result getters and gives the plate check the province abbreviation of the last corrected address.
//
// Files of the object: Address.cpp (the check and its character repairs), AddressMatch.cpp (matching against the
// tree), AddressTree.cpp (the tree, the split into parts and the plate abbreviation).
#pragma once

#include "align/Compare.h"
#include "base/StdStr.h"
#include "postprocess/CharFrequency.h"
#include "postprocess/CharReader.h"
#include "postprocess/FieldDictionary.h"
#include "postprocess/UnitChars.h"
#include "templates/IDCardTemplate.h"

#include <vector>

class CThirdAddress
{
public:
    DicEntry name;
    std::vector<DicEntry> vecFourth; // lower places
};

class CSecondAddress
{
public:
    DicEntry name;
    std::vector<CThirdAddress> vecThird;
};

class CGroupAddress
{
public:
    DicEntry name;
    std::vector<CSecondAddress> vecSecond;
};

// A province's plate abbreviation (the first character of name) and its place names, the province first.
class CDriveAddress
{
public:
    DicEntry name;
    std::vector<DicEntry> vecPlace;
};

// The tree read from the lines of "ProvName.txt".
struct CProvinceTree
{
    std::vector<CGroupAddress> provinces;
    std::vector<CDriveAddress> drive;
};

class CAddress
{
public:
    // A part of the tree kept by the matching: a province with the cities kept, each with the counties kept, each
    // with the lower places kept (indexes into the tree).
    struct FoundCounty
    {
        int county = -1;
        std::vector<int> places;
    };
    struct FoundCity
    {
        int city = -1;
        std::vector<FoundCounty> counties;
    };
    struct FoundProvince
    {
        int province = -1;
        std::vector<FoundCity> cities;
    };
    using Found = std::vector<FoundProvince>;

    explicit CAddress(CCharReader& reader = CLocateCharReader::Instance()) : m_pReader(&reader) {}

    // 0 when the address was matched and rewritten; 1 without characters or when a dictionary cannot be read (the
    // units are filtered and wide ideographs split then).
    int CheckAddress(COutPutResult& field, const CStdStr<wchar_t>& provPath, const CStdStr<wchar_t>& specialPath,
                     CFieldDictionaries& dics);
    // text with "|" after its province, city and county parts, by the tree when "ProvName.txt" can be read, else by
    // the patterns 省市县 and 省市区. 0 copied; 1 when out cannot hold the text and its terminator.
    int SplitAddrChn(const wchar_t* text, wchar_t* out, int outLen, CFieldDictionaries& dics,
                     const CStdStr<wchar_t>& provPath);
    // The plate abbreviation of the last corrected address: 0 found; -1 no address or no abbreviation records; -2
    // the province and city parts were not found or match no record.
    int CheckDriveAddress(wchar_t& abbreviation) const;
    // Forgets the last corrected address; the post-processor calls it before each run.
    void ClearDriveAddress() { m_vecDriveMatchAddress.clear(); }
    const std::vector<wchar_t>& DriveMatchAddress() const { return m_vecDriveMatchAddress; }

    // The tree from the lines of a nested province file.
    static void LoadProvinceFile(const DicList& lines, CProvinceTree& tree);
    const CProvinceTree& Tree() const { return m_Tree; }
    // Reads the tree through the dictionaries when it is not in memory; false when the file cannot be read.
    bool EnsureTree(CFieldDictionaries& dics, const CStdStr<wchar_t>& provPath);

    static int cacuRecogConf(const std::vector<OCR_RESULT>& chars);
    // The re-ranking of close first candidates by frequency, as for names, with the address scores and over every
    // character. Nothing in the check calls it.
    static void CheckByFrequency(std::vector<OCR_RESULT>& chars);
    // An ideograph (U+4E00 to U+9FA5) takes as first candidate the first of its candidates that has a GB2312 code
    // not above 0xD7FF (the first level and the symbols), or "*" when none has. Nothing calls it.
    static void CheckChineseChar(OCR_RESULT& c);
    // True when the character's GB2312 code lies above 0xD7FF (the second level).
    static bool CheckCharIsSecondChinese(uint16_t code);
    static int MatchChars(const std::vector<wchar_t>& text, int skip, const std::vector<wchar_t>& name,
                          std::vector<CMatch>& matches);
    // First and last positions of the text that scored and the name positions they align with; 1 when none.
    static int FindMatchIndex(int& first, int& last, int& firstName, int& lastName, const std::vector<CMatch>& m);

    // The steps of the check on the joined characters. With a tree, a character whose reading makes a place name of
    // it with its neighbours keeps that reading instead of taking a house-number marker from its candidates.
    void CheckAlphanumericChar(COutPutResult& field, const CProvinceTree* tree = nullptr);
    // Splits box i of the unit in two and reads both; true when both read Latin characters with a better mean
    // confidence than the whole. pieces and readings receive the two parts.
    bool NeedSplit(CRecogInfo& info, int i, std::vector<tagRECT>& pieces, std::vector<OCR_RESULT>& readings,
                   std::vector<libIDCardQuelby::QUELBYINDEX>& indexes);
    void MatchSpecialChars(CUnitChars& list, const CFieldDictionaries& dics);
    int MatchAddress(CUnitChars& list);
    void SpecialCharProcess(CUnitChars& list);
    void MendClosingBracket(CUnitChars& list);

    int FindMaxMatchAddress(CUnitChars& list, Found& found);
    bool FindMainAddress(CUnitChars& list, std::vector<wchar_t>& main, bool& flag);
    int FindMaxMatchMainAddress(const std::vector<wchar_t>& text, Found& found);
    void FindMatchProvince(const std::vector<wchar_t>& text, std::vector<int>& out);
    int FindMaxMatchSecond(const std::vector<wchar_t>& text, int province, std::vector<FoundCity>& out);
    static std::vector<wchar_t> FindSpecialAddress(const CUnitChars& list, size_t skip);
    int FindMaxMatchSpecialAddress(const std::vector<wchar_t>& rest, Found& found);
    int FindMaxMatchThird(const std::vector<wchar_t>& rest, const CSecondAddress& city, std::vector<FoundCounty>& out);
    int FindMaxMatchFourth(const std::vector<wchar_t>& rest, const CThirdAddress& county, std::vector<int>& out);

    // The same searches over a caller's province tree instead of the checker's own. Their character matcher
    // MatchCharsEx aligns nothing and scores 0, so they keep only what needs no score (every province, as the
    // province search does when none matches). Nothing in the check calls them.
    static void LoadProvinceFileEx(const DicList& lines, CProvinceTree& provinces);
    int FindMaxMatchAddressEx(CUnitChars& list, Found& found, const CProvinceTree& provinces);
    bool FindMainAddressEx(CUnitChars& list, std::vector<wchar_t>& main, bool& flag);
    int FindMaxMatchMainAddressEx(const std::vector<wchar_t>& text, Found& found, const CProvinceTree& provinces);
    void FindMatchProvinceEx(const std::vector<wchar_t>& text, std::vector<int>& out, const CProvinceTree& provinces);
    int FindMaxMatchSecondEx(const std::vector<wchar_t>& text, int province, std::vector<FoundCity>& out,
                             const CProvinceTree& provinces);
    int FindMaxMatchSpecialAddressEx(const std::vector<wchar_t>& rest, Found& found, const CProvinceTree& provinces);
    int FindMaxMatchThirdEx(const std::vector<wchar_t>& rest, const CSecondAddress& city,
                            std::vector<FoundCounty>& out);
    int FindMaxMatchFourthEx(const std::vector<wchar_t>& rest, const CThirdAddress& county, std::vector<int>& out);
    static std::vector<wchar_t> FindSpecialAddressEx(const CUnitChars& list, size_t skip);
    // Clears the alignment and scores 0.
    static int MatchCharsEx(const std::vector<wchar_t>& text, int skip, const std::vector<wchar_t>& name,
                            std::vector<CMatch>& matches);

private:
    // The tree the searches read: the caller's during an Ex search, else the checker's own.
    const CProvinceTree& SearchTree() const { return m_pSearchTree != nullptr ? *m_pSearchTree : m_Tree; }
    // The alignment score of name within text by the matcher of the current search.
    int ScoreOf(const std::vector<wchar_t>& text, const std::vector<wchar_t>& name,
                std::vector<CMatch>* m = nullptr) const;
    // Runs one search over the caller's tree with the Ex matcher.
    template <class Search> auto OverTree(const CProvinceTree* provinces, Search search);

    bool FindDriveMainAddress(std::vector<wchar_t>& province, std::vector<wchar_t>& city) const;
    int MatchDriveAddress(const std::vector<wchar_t>& province, const std::vector<wchar_t>& city,
                          wchar_t& abbreviation) const;
    // Candidate path names of the found part of the tree.
    std::vector<std::vector<wchar_t>> CandidateNames(const Found& found) const;
    // True when the text begins with a whole path of the tree.
    bool StartsWithPath(const std::vector<wchar_t>& text) const;

    CCharReader* m_pReader;
    CCharFrequency m_Frequency;
    CProvinceTree m_Tree;
    // Set (to the caller's tree, or the checker's own) only while an Ex search runs.
    const CProvinceTree* m_pSearchTree = nullptr;
    bool m_bTreeBuilt = false;
    const DicList* m_pTreeSource = nullptr;
    size_t m_nTreeSourceSize = 0;
    uint32_t m_nTreeGeneration = 0;
    std::vector<wchar_t> m_vecDriveMatchAddress;
};

// Text helpers of the address and plate checks.
namespace addr {
inline bool IsIdeograph(uint16_t c)
{
    return c >= 0x4E00 && c <= 0x9FA5;
}
std::vector<wchar_t> FirstCodes(const CUnitChars& list);
// The autonomous-region names 西藏, 新疆, 广西, 宁夏, 内蒙古, in this order.
const std::vector<std::vector<wchar_t>>& AutonomousRegions();
// The position of the last character of the first autonomous-region name found within the first `within`
// characters of text; -1 when none.
int FindAutonomousRegion(const std::vector<wchar_t>& text, size_t within);
// The start of the list becomes name by its alignment with the list's first candidates: the aligned span is widened
// to the name's ends; a span at the front as long as the name takes its characters, any other span from the front
// on gives way to copies carrying the name. False when nothing aligned.
bool RewriteStart(CUnitChars& list, const std::vector<CMatch>& alignment, const std::vector<wchar_t>& name);
// True when a name of the tree (a province, city, county or lower place) of at least two characters occurs in text
// at a span that covers position pos.
bool InPlaceName(const std::vector<wchar_t>& text, size_t pos, const CProvinceTree& tree);
// The parts of a split narrower than max(minWidth, 1) are dropped.
std::vector<tagRECT> WidePieces(const std::vector<tagRECT>& parts, int minWidth);
} // namespace addr
