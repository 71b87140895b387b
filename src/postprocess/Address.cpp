/*
 * Turns the recognised units of an address field into one corrected run of characters.
 * CheckAddress sets the order: weak and stray units go first, Latin characters and house-number
 * markers are repaired while the characters still sit in their own units, and then the units are
 * joined and corrected as one list. The result is stored in the first unit and the others are
 * erased. Characters, rectangles and engine indexes are parallel lists, so a step that changes one
 * has to keep the others in step.
 */
#include "postprocess/Address.h"

#include "align/TextMatch.h"
#include "locate/LocateChar.h"
#include "postprocess/Gb2unicode.h"
#include "postprocess/NameCH.h"

#include <algorithm>
#include <utility>

namespace {

// Markers of house numbers, in the order they are tried.
const wchar_t kHouseMarkers[] = L"号幢室户栋单房排楼弄组门段层委纰队区座巷街之社届";

bool IsHouseMarker(uint16_t c)
{
    // The walk stops at the terminator before comparing it, so an empty code 0 is no marker.
    for (const wchar_t* m = kHouseMarkers; *m != 0; ++m)
        if (*m == c)
            return true;
    return false;
}

// Confidence of the first candidate against the second, or -1 when the first is not the nearer.
int FirstConf(const OCR_RESULT& c)
{
    // This test also keeps the division sound, since past it the second distance is the larger
    // one. Distances 7500 and 10000 give 25; equal distances give -1, which callers must tell
    // apart from a low confidence.
    if (c.wDistance[0] >= c.wDistance[1])
        return -1;
    return static_cast<int>((1.0 - static_cast<double>(c.wDistance[0]) / c.wDistance[1]) * 100.0);
}

// The characters of every unit as one list, with the units' rectangles (moved into the first unit's image) and
// engine indexes joined in the same order.
struct JoinedUnits
{
    CUnitChars chars;
    std::vector<tagRECT> rects;
    std::vector<libIDCardQuelby::QUELBYINDEX> indexes;
};

// Works on copies and leaves the units as they are. All coordinates end up relative to the first
// unit's line rectangle, and the three lists always have the same length.
JoinedUnits Join(const std::vector<CRecogUnit>& units)
{
    JoinedUnits j;
    if (units.empty())
        return j;
    const tagRECT base = units.front().recogInfo.lineRect;
    for (const CRecogUnit& u : units) {
        const CRecogInfo& info = u.recogInfo;
        const bool rectsInStep = info.locateInfo.vecCharRect.size() == info.vecResult.size();
        const bool indexesInStep = info.vecQuelbyIndex.size() == info.vecResult.size();
        for (size_t i = 0; i < info.vecResult.size(); ++i) {
            const OCR_RESULT& c = info.vecResult[i];
            tagRECT r;
            if (rectsInStep) {
                // These boxes are relative to their own unit's line, so they move by the offset
                // between the two lines: with lines starting at 120 and 100, a left edge of 5
                // becomes 25. The other branch starts from the character's own coordinates, which
                // only need the base subtracted.
                r = info.locateInfo.vecCharRect[i];
                const int dx = info.lineRect.left - base.left, dy = info.lineRect.top - base.top;
                r.left += dx;
                r.right += dx;
                r.top += dy;
                r.bottom += dy;
            } else {
                r.left = c.left - base.left;
                r.right = c.right - base.left;
                r.top = c.top - base.top;
                r.bottom = c.bottom - base.top;
            }
            r.left = std::max(0, r.left);
            r.top = std::max(0, r.top);
            r.right = std::max(0, r.right);
            r.bottom = std::max(0, r.bottom);
            // Each character carries its position in rects and indexes, so it can still be traced
            // to its box after others are erased from the list.
            j.chars.push_back({c, static_cast<int>(j.rects.size())});
            j.rects.push_back(r);
            j.indexes.push_back(indexesInStep ? info.vecQuelbyIndex[i] : libIDCardQuelby::QUELBYINDEX());
        }
    }
    return j;
}

// The first candidates of every unit's characters, in unit order.
std::vector<wchar_t> FieldCodes(const std::vector<CRecogUnit>& units)
{
    std::vector<wchar_t> t;
    for (const CRecogUnit& u : units)
        for (const OCR_RESULT& c : u.recogInfo.vecResult)
            t.push_back(static_cast<wchar_t>(c.wCode[0]));
    return t;
}

} // namespace

std::vector<wchar_t> addr::FirstCodes(const CUnitChars& list)
{
    std::vector<wchar_t> t;
    t.reserve(list.size());
    for (const CUnitChar& c : list)
        t.push_back(static_cast<wchar_t>(c.ch.wCode[0]));
    return t;
}

const std::vector<std::vector<wchar_t>>& addr::AutonomousRegions()
{
    static const std::vector<std::vector<wchar_t>> kRegions = {
        {L'西', L'藏'}, {L'新', L'疆'}, {L'广', L'西'}, {L'宁', L'夏'}, {L'内', L'蒙', L'古'}};
    return kRegions;
}

// Answers the position of the region name's last character, or -1. The name must lie wholly within
// the first `within` characters: 内蒙古 at the start answers 2 when within is 3 and -1 when it is 2.
// The order of the region list decides, not the order in the text.
int addr::FindAutonomousRegion(const std::vector<wchar_t>& text, size_t within)
{
    const size_t n = std::min(text.size(), within);
    for (const std::vector<wchar_t>& r : AutonomousRegions()) {
        for (size_t i = 0; i + r.size() <= n; ++i)
            if (std::equal(r.begin(), r.end(), text.begin() + static_cast<long>(i)))
                return static_cast<int>(i + r.size() - 1);
    }
    return -1;
}

bool addr::InPlaceName(const std::vector<wchar_t>& text, size_t pos, const CProvinceTree& tree)
{
    const auto covers = [&](const std::vector<wchar_t>& name) {
        if (name.size() < 2 || name.size() > text.size())
            return false;
        // The earliest start at which the name still reaches pos, held at 0 because the
        // subtraction is unsigned. For a name of 3 characters and pos 5 the starts 3, 4 and 5 are
        // tried.
        const size_t from = pos + 1 >= name.size() ? pos + 1 - name.size() : 0;
        for (size_t start = from; start <= pos && start + name.size() <= text.size(); ++start)
            if (std::equal(name.begin(), name.end(), text.begin() + static_cast<long>(start)))
                return true;
        return false;
    };
    for (const CGroupAddress& p : tree.provinces) {
        if (covers(p.name))
            return true;
        for (const CSecondAddress& c : p.vecSecond) {
            if (covers(c.name))
                return true;
            for (const CThirdAddress& k : c.vecThird) {
                if (covers(k.name))
                    return true;
                for (const DicEntry& place : k.vecFourth)
                    if (covers(place))
                        return true;
            }
        }
    }
    return false;
}

std::vector<tagRECT> addr::WidePieces(const std::vector<tagRECT>& parts, int minWidth)
{
    std::vector<tagRECT> out;
    // The limit is at least 1, so empty or inverted boxes are dropped even when minWidth is 0.
    for (const tagRECT& b : parts)
        if (b.right - b.left >= std::max(minWidth, 1))
            out.push_back(b);
    return out;
}

void CAddress::CheckByFrequency(std::vector<OCR_RESULT>& chars)
{
    const CCharFrequency frequency;
    CNameCH::ReRankByFrequency(
        chars, [&frequency](size_t, uint16_t code) { return frequency.GetAddrFreqDist(code); },
        [](size_t) { return charfreq::kAddrScoreLast; });
}

bool CAddress::CheckCharIsSecondChinese(uint16_t code)
{
    // In GB2312 the first-level ideographs end in row 0xD7 and the second-level ones, the rarer
    // characters, begin in row 0xD8.
    return CGb2unicode::Unicode2GBcode(code) > 0xD7FF;
}

// Puts the first candidate whose GB code is not above 0xD7FF in front when the leading reading is
// an ideograph. Only the codes are swapped; the distances stay where they were. A candidate
// without a GB code (0) is passed over, the first empty candidate ends the search, and '*' marks a
// character for which nothing fits.
void CAddress::CheckChineseChar(OCR_RESULT& c)
{
    const auto ideograph = [](uint16_t code) { return code >= 0x4E00 && code <= 0x9FA5; };
    if (!ideograph(c.wCode[0]))
        return;
    for (int k = 0; k < kQuelbyCandidates; ++k) {
        const uint16_t code = c.wCode[k];
        if (code == 0 || code == kQuelbyEmptyCode)
            break;
        const unsigned gb = CGb2unicode::Unicode2GBcode(code);
        if (gb != 0 && gb <= 0xD7FF) {
            std::swap(c.wCode[0], c.wCode[k]);
            return;
        }
    }
    c.wCode[0] = L'*';
}

int CAddress::cacuRecogConf(const std::vector<OCR_RESULT>& chars)
{
    return CNameCH::cacuRecogConf(chars);
}

int CAddress::MatchChars(const std::vector<wchar_t>& text, int skip, const std::vector<wchar_t>& name,
                         std::vector<CMatch>& matches)
{
    return CTextMatch().MatchChars(text, skip, name, matches);
}

// Finds the first and last text positions with a non-zero score, and the name positions matched
// there. Scores 0, 100, 100, 0 give first 1 and last 2. Answers 0 when something matched, else 1
// with all four outputs at -1.
int CAddress::FindMatchIndex(int& first, int& last, int& firstName, int& lastName, const std::vector<CMatch>& m)
{
    first = last = firstName = lastName = -1;
    for (size_t i = 0; i < m.size(); ++i) {
        if (m[i].score == 0)
            continue;
        if (first < 0) {
            first = static_cast<int>(i);
            firstName = m[i].index;
        }
        last = static_cast<int>(i);
        lastName = m[i].index;
    }
    return first < 0 ? 1 : 0;
}

// Answers 0 when the field was rewritten as one unit. On 1 the field may still have changed: units
// dropped at the front or in the middle and the house-number repairs are not undone.
int CAddress::CheckAddress(COutPutResult& field, const CStdStr<wchar_t>& provPath, const CStdStr<wchar_t>& specialPath,
                           CFieldDictionaries& dics)
{
    std::vector<CRecogUnit>& units = field.vecRecogUnit;
    // Weak units at the front go, and so do units of mostly rare characters.
    while (!units.empty()) {
        const std::vector<OCR_RESULT>& chars = units.front().recogInfo.vecResult;
        const int conf = cacuRecogConf(chars);
        const int rare = m_Frequency.CalculateCharFrequency(chars, field.nOutputThreshold);
        if (conf >= 20 && rare < std::max(static_cast<int>(chars.size()), static_cast<int>(field.nOutputNumber)))
            break;
        units.erase(units.begin());
    }
    // A middle unit that is empty or ends left of the first unit's middle is a stray line.
    if (units.size() > 2) {
        const tagRECT& r = units.front().rect;
        const int middle = (r.left + r.right) / 2;
        // The last unit is never tested, as a short final line is normal in an address. With a
        // first unit from 100 to 500 the middle is 300, and a unit whose last character ends at
        // 280 goes. After an erase i stays, because the next unit has moved into its place.
        for (size_t i = 1; i + 1 < units.size();) {
            const std::vector<OCR_RESULT>& chars = units[i].recogInfo.vecResult;
            if (chars.empty() || chars.back().right <= middle)
                units.erase(units.begin() + static_cast<long>(i));
            else
                ++i;
        }
    }
    // The tree is read before the house-number repair, which must not take a place name apart.
    const bool tree = EnsureTree(dics, provPath);
    CheckAlphanumericChar(field, tree ? &m_Tree : nullptr);

    JoinedUnits joined = Join(units);
    CUnitChars& list = joined.chars;
    if (list.empty())
        return 1;
    if (dics.LoadSpecialAddressFile(specialPath) != 0 || !tree)
        return 1;

    MatchSpecialChars(list, dics);
    MatchAddress(list);
    SpecialCharProcess(list);
    // Taken before the bracket repair, so this copy does not show a closing bracket mended below.
    m_vecDriveMatchAddress = addr::FirstCodes(list);
    MendClosingBracket(list);

    CRecogInfo& info = units.front().recogInfo;
    // The units are joined afresh so that the first unit holds the full, unedited characters, in
    // step with the joined rectangles and indexes, before the edited list is stored over them.
    // This has to come before the rectangles are replaced and the later units erased, because Join
    // reads both.
    info.vecResult = UnitCharResults(Join(units).chars);
    info.locateInfo.vecCharRect = joined.rects;
    info.vecQuelbyIndex = joined.indexes;
    StoreUnitChars(info, list);
    units.erase(units.begin() + 1, units.end());
    return 0;
}

// How much better (per cent of the marker's distance) a first candidate must read to keep its place before a
// house-number marker among its next candidates.
constexpr double kMarkerMargin = 30;

// Ideographs wider than 0.64 of their height just before a Latin character or a house-number marker are tried as
// two Latin characters.
void CAddress::CheckAlphanumericChar(COutPutResult& field, const CProvinceTree* tree)
{
    std::vector<CRecogUnit>& units = field.vecRecogUnit;
    auto total = [&] {
        size_t n = 0;
        for (const CRecogUnit& u : units)
            n += u.recogInfo.vecResult.size();
        return static_cast<int>(n);
    };
    // Turns a position in the whole field into a unit and a position inside it: with units of 3
    // and 4 characters, 5 is unit 1, character 2. It must be called again after a split, which
    // shifts the positions.
    auto locate = [&](int g, size_t& unit, int& local) {
        for (unit = 0; unit < units.size(); ++unit) {
            const int n = static_cast<int>(units[unit].recogInfo.vecResult.size());
            if (g < n) {
                local = g;
                return;
            }
            g -= n;
        }
    };
    // The last position already dealt with; the backward walk stops there, so no character is
    // tried twice.
    int handled = -1;
    for (int g = 0; g < total(); ++g) {
        size_t u = 0;
        int i = 0;
        locate(g, u, i);
        const OCR_RESULT& c = units[u].recogInfo.vecResult[static_cast<size_t>(i)];
        int marker = -1;
        bool trigger = c.wCode[0] < 0x00FF;
        for (int k = 0; !trigger && k < 3; ++k)
            if (IsHouseMarker(c.wCode[k])) {
                trigger = true;
                marker = k;
            }
        const bool last = g == total() - 1;
        if (!trigger && !last)
            continue;
        // A marker among the second and third candidates is the reading only when the first is not clearly
        // better: a confident 解 of 解放路 with 门 second stays.
        const bool close = marker > 0 && c.wDistance[marker] > 0 &&
                           (1.0 - static_cast<double>(c.wDistance[0]) / c.wDistance[marker]) * 100 < kMarkerMargin;
        // With distances 800 and 1000 the first reading is only about 20 per cent better and the
        // marker wins; with 500 it is 50 per cent better and stays. The code is copied now because
        // the splits below edit the list that c refers to.
        const uint16_t markerCode = close ? c.wCode[marker] : 0;
        int trig = g;
        // A triggering character is itself left whole; without a trigger, at the end of the field,
        // the last character is tried too. Going backwards keeps the positions still to be visited
        // valid when a split lengthens the list behind them.
        for (int j = (trigger ? g - 1 : g); j > handled; --j) {
            size_t ju = 0;
            int ji = 0;
            locate(j, ju, ji);
            CRecogInfo& info = units[ju].recogInfo;
            if (!IsWideIdeograph(info.vecResult[static_cast<size_t>(ji)], 64, 0x4E01))
                continue;
            std::vector<tagRECT> pieces;
            std::vector<OCR_RESULT> readings;
            std::vector<libIDCardQuelby::QUELBYINDEX> indexes;
            if (!NeedSplit(info, ji, pieces, readings, indexes))
                continue;
            ReplaceWithPieces(info, ji, pieces, readings, indexes);
            ++trig;
        }
        g = trig;
        handled = g;
        if (markerCode != 0) {
            locate(g, u, i);
            // A reading that is part of a place name (从江县, 巢湖市) is no misread marker.
            if (tree == nullptr || !addr::InPlaceName(FieldCodes(units), static_cast<size_t>(g), *tree))
                units[u].recogInfo.vecResult[static_cast<size_t>(i)].wCode[0] = markerCode;
        }
    }
}

// Answers true only when the pieces read better on average than the whole character. The output
// lists may be partly filled on false, so they count only on true.
bool CAddress::NeedSplit(CRecogInfo& info, int i, std::vector<tagRECT>& pieces, std::vector<OCR_RESULT>& readings,
                         std::vector<libIDCardQuelby::QUELBYINDEX>& indexes)
{
    pieces.clear();
    readings.clear();
    indexes.clear();
    if (i < 0 || static_cast<size_t>(i) >= info.locateInfo.vecCharRect.size())
        return false;
    std::vector<tagRECT> boxes{info.locateInfo.vecCharRect[static_cast<size_t>(i)]};
    // The boxes lie on the unit's line image. Its binary image is released once the line is located: the grey line
    // image is then binarised here as the line locator binarises a line.
    CRawImage* image = &info.locateInfo.image;
    CRawImage binary;
    if (image->m_nBitCount != 1 && info.firstImage.m_nBitCount == 8) {
        info.firstImage.GrayToBinary(&binary, 6);
        if (binary.m_nBitCount == 1)
            image = &binary;
    }
    CLocateChar locator;
    if (locator.SplitCcW(*image, boxes, 0) == 0)
        return false;
    pieces = addr::WidePieces(boxes, info.locateInfo.nMinWidth);
    if (pieces.size() < 2)
        return false;
    const int whole = static_cast<size_t>(i) < info.vecQuelbyIndex.size()
                          ? info.vecQuelbyIndex[static_cast<size_t>(i)].nConfidence
                          : 0;
    // The reader finds a character by its position among the boxes, so the pieces take the boxes'
    // place in a copy and the unit itself stays unchanged.
    CRecogInfo copy = info;
    copy.locateInfo.vecCharRect = pieces;
    int sum = 0;
    const int n = static_cast<int>(pieces.size());
    for (int p = 0; p < n; ++p) {
        libIDCardQuelby::QUELBYINDEX index;
        OCR_RESULT r{};
        for (int k = 0; k < kQuelbyCandidates; ++k) {
            r.wCode[k] = kQuelbyEmptyCode;
            r.wDistance[k] = kQuelbyEmptyDistance;
        }
        // One piece that fails to read, has no confidence or reads as something beyond the Latin
        // range rejects the whole split.
        if (m_pReader->GetCharQuelby(copy, p, index, r) != 0 || index.nConfidence <= 0 || r.wCode[0] > 0x00FE)
            return false;
        sum += index.nConfidence;
        readings.push_back(r);
        indexes.push_back(index);
        // Stop once the pieces left, at full confidence, cannot lift the mean above the whole.
        if ((sum + 100 * (n - p - 1)) <= whole * n)
            return false;
    }
    return sum > whole * n;
}

// Known misspellings found whole in the text take their corrections.
void CAddress::MatchSpecialChars(CUnitChars& list, const CFieldDictionaries& dics)
{
    // Read once, so each entry is matched against the text as it stood before any correction here.
    const std::vector<wchar_t> text = addr::FirstCodes(list);
    const DicList& src = dics.SpecialSrc();
    const DicList& des = dics.SpecialDes();
    for (size_t s = 0; s < src.size() && s < des.size(); ++s) {
        if (src[s].empty())
            continue;
        std::vector<CMatch> m;
        // A full match scores 100 for each character, so a misspelling of three characters needs
        // 300.
        if (MatchChars(text, 0, src[s], m) != 100 * static_cast<int>(src[s].size()))
            continue;
        int first = 0, last = 0, fn = 0, ln = 0;
        // Both spans must be equally long: a three-character entry spread over text positions 4 to
        // 7 spans 3 against 2 and is skipped, since its correction would land on the character in
        // between.
        if (FindMatchIndex(first, last, fn, ln, m) != 0 || last - first != ln - fn)
            continue;
        // The list keeps its length: a shorter correction leaves the tail of the run as it was,
        // and the surplus of a longer one is not used.
        for (int p = first; p <= last; ++p) {
            const size_t o = static_cast<size_t>(p - first);
            if (o >= des[s].size())
                break;
            OCR_RESULT& c = list[static_cast<size_t>(p)].ch;
            for (int k = 0; k < 5; ++k)
                c.wCode[k] = static_cast<uint16_t>(des[s][o]);
        }
    }
}

void CAddress::SpecialCharProcess(CUnitChars& list)
{
    const std::wstring punct = L",、*t.}{";
    for (CUnitChar& c : list) {
        const int w = c.ch.right - c.ch.left, h = c.ch.bottom - c.ch.top;
        // A mark more than one and a half times as tall as wide is read as the digit: 10 wide and
        // 16 high gives 1.6 and becomes "1". The width test keeps the division from a zero.
        if (punct.find(static_cast<wchar_t>(c.ch.wCode[0])) != std::wstring::npos && w > 0 &&
            static_cast<double>(h) / w > 1.5)
            c.ch.wCode[0] = L'1';
    }
    if (!list.empty() && list.front().ch.wCode[0] == L'-')
        list.erase(list.begin());
    // Emptiness is tested again because the erase above may have taken the only character.
    if (!list.empty() && list.back().ch.wCode[0] == L'-')
        list.pop_back();
    // Only a dash with an ideograph on both sides becomes 一; one between digits, as in 12-3,
    // stays. Writing the bound as i + 1 avoids an unsigned wrap on an empty list.
    for (size_t i = 1; i + 1 < list.size(); ++i)
        if (list[i].ch.wCode[0] == L'-' && addr::IsIdeograph(list[i - 1].ch.wCode[0]) &&
            addr::IsIdeograph(list[i + 1].ch.wCode[0]))
            list[i].ch.wCode[0] = 0x4E00;
}

// A confident "(" without its ")": a weak "1" or "7" after it, or else a narrow weak last character, is the ")".
void CAddress::MendClosingBracket(CUnitChars& list)
{
    size_t open = 0;
    while (open < list.size() && list[open].ch.wCode[0] != L'(')
        ++open;
    // Only the first "(" is considered, and it must be a confident reading: distances 3000 and
    // 12000 give 75 and pass.
    if (open >= list.size() || FirstConf(list[open].ch) < 60)
        return;
    for (size_t i = open + 1; i < list.size(); ++i)
        if (list[i].ch.wCode[0] == L')')
            return;
    for (size_t i = open + 1; i < list.size(); ++i) {
        OCR_RESULT& c = list[i].ch;
        if ((c.wCode[0] == L'1' || c.wCode[0] == L'7') && c.wDistance[0] > 10000 && FirstConf(c) >= 0 &&
            FirstConf(c) <= 20) {
            c.wCode[0] = L')';
            return;
        }
    }
    OCR_RESULT& last = list.back().ch;
    const int w = last.right - last.left, h = last.bottom - last.top;
    // The first test keeps the "(" from being taken for its own closing bracket when it ends the
    // list. A last character 12 wide and 30 high has the ratio 0.4 and qualifies if its reading is
    // weak.
    if (open + 1 < list.size() && h > 0 && static_cast<double>(w) / h < 0.5 && FirstConf(last) >= 0 &&
        FirstConf(last) < 21)
        last.wCode[0] = L')';
}
