/*
 * Repairs the recognised characters of a vehicle plate towards a province abbreviation, a letter
 * and five or six plate characters. CheckPlateNumber first tries the form with a special last
 * character, then lets CheckUnit work through the units: accept, realign to the province, split
 * wide boxes, settle the province, reread strays. Edits are made on a CUnitChars list and reach
 * the field through StoreUnitChars, so the list must be stored before a step that reads info and
 * rebuilt after a step that changes it. Splitting and rereading need m_pReader to be set.
 */
#include "postprocess/PlateNo.h"

#include "locate/ImageTool.h"
#include "postprocess/BrandModel.h"

#include <algorithm>
#include <cwchar>

namespace {

const wchar_t kProvinces[] = L"京浙津皖沪闽渝赣港鲁澳豫蒙鄂新湘宁粤藏琼桂川冀贵晋云辽陕吉甘黑青苏台使";
const wchar_t kPlateChars[] = L"0123456789ABCDEFGHJKLMNPQRSTUVWXYZ";
const wchar_t kSpecialLast[] = L"挂桂警学";
constexpr uint16_t kGua = 0x6302;  // 挂
constexpr uint16_t kGui = 0x6842;  // 桂
constexpr uint16_t kJing = 0x8B66; // 警
constexpr uint16_t kXue = 0x5B66;  // 学

bool In(const wchar_t* set, uint16_t c)
{
    // wcschr also finds the terminating zero, so without the first test code 0 would belong to
    // every set.
    return c != 0 && std::wcschr(set, static_cast<wchar_t>(c)) != nullptr;
}

bool IsDigit(uint16_t c)
{
    return c >= L'0' && c <= L'9';
}

// The range is copied into a new list before the old one is replaced. The caller guarantees that
// from + count does not exceed the size.
void Keep(CUnitChars& chars, size_t from, size_t count)
{
    chars = CUnitChars(chars.begin() + static_cast<long>(from), chars.begin() + static_cast<long>(from + count));
}

} // namespace

bool CPlateNo::IsProvince(uint16_t c)
{
    return In(kProvinces, c);
}
bool CPlateNo::IsPlateChar(uint16_t c)
{
    return In(kPlateChars, c);
}
bool CPlateNo::IsPlateLetter(uint16_t c)
{
    return IsPlateChar(c) && !IsDigit(c);
}

// Looks at first candidates and takes the leftmost start that works. Success cuts chars down to
// the plate; 0 leaves them unchanged.
int CPlateNo::IsHavePlate(CUnitChars& chars)
{
    const size_t n = chars.size();
    if (n < 7)
        return 0;
    for (size_t i = 0; i + 7 <= n; ++i) {
        if (!IsProvince(chars[i].ch.wCode[0]) || !IsPlateLetter(chars[i + 1].ch.wCode[0]))
            continue;
        size_t len = 2;
        // Stops at eight characters, so anything behind them is dropped by Keep. A run shorter
        // than seven sends the search on to a later province.
        while (len < 8 && i + len < n && IsPlateChar(chars[i + len].ch.wCode[0]))
            ++len;
        if (len < 7)
            continue;
        if (len == 7) {
            Keep(chars, i, 7);
            return 1;
        }
        auto code = [&](size_t k) { return chars[i + k].ch.wCode[0]; };
        // Offsets count from the province: 京AD12345 fits the first form and 京A12345D the second,
        // and both keep eight characters. 京AB1234D fits neither and ends in D, so it is cut to
        // 京AB1234.
        const bool dfThird = (code(2) == L'D' || code(2) == L'F') && IsDigit(code(4)) && IsDigit(code(5)) &&
                             IsDigit(code(6)) && IsDigit(code(7));
        const bool dfLast = (code(7) == L'D' || code(7) == L'F') && IsDigit(code(2)) && IsDigit(code(3)) &&
                            IsDigit(code(4)) && IsDigit(code(5)) && IsDigit(code(6));
        // Eight plate characters that end in D or F without the new-energy digits are a plate and a stray.
        if (dfThird || dfLast || (code(7) != L'D' && code(7) != L'F'))
            Keep(chars, i, 8);
        else
            Keep(chars, i, 7);
        return 1;
    }
    return 0;
}

int CPlateNo::IsPlateGua(CUnitChars& chars)
{
    const size_t n = chars.size();
    if (n < 7)
        return 0;
    for (size_t i = 0; i + 7 <= n; ++i) {
        if (!IsProvince(chars[i].ch.wCode[0]))
            continue;
        bool five = true;
        // Position 1 may be a digit here, whereas IsHavePlate asks for a letter.
        for (size_t k = 1; k <= 5 && five; ++k)
            five = IsPlateChar(chars[i + k].ch.wCode[0]);
        if (!five)
            continue;
        size_t len = 0;
        // 京A1234挂 has its mark at offset 6 and keeps seven characters; 京A12345挂 has it at offset 7
        // and keeps eight.
        if (In(kSpecialLast, chars[i + 6].ch.wCode[0]))
            len = 7;
        else if (i + 8 <= n && IsPlateChar(chars[i + 6].ch.wCode[0]) && In(kSpecialLast, chars[i + 7].ch.wCode[0]))
            len = 8;
        if (len == 0)
            continue;
        Keep(chars, i, len);
        // 桂 is admitted as a last character because it looks like 挂; in this place it is rewritten
        // to 挂.
        if (chars.back().ch.wCode[0] == kGui)
            chars.back().ch.wCode[0] = kGua;
        return 1;
    }
    return 0;
}

int CPlateNo::mid(int a, int b, int c)
{
    // The median without sorting: for 10, 30 and 12 the inner results are 10 and 12, and the
    // larger, 12, is the middle value.
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

int CPlateNo::FilterMedian(CLocateInfo& info)
{
    std::vector<tagRECT>& boxes = info.vecCharRect;
    // Smooths tops and bottoms from left to right in place, so a box is compared with a left
    // neighbour that may already be smoothed. The two end boxes keep their edges, and fewer than
    // three boxes change nothing.
    for (size_t i = 1; i + 1 < boxes.size(); ++i) {
        boxes[i].top = mid(boxes[i - 1].top, boxes[i].top, boxes[i + 1].top);
        boxes[i].bottom = mid(boxes[i - 1].bottom, boxes[i].bottom, boxes[i + 1].bottom);
    }
    return 0;
}

int CPlateNo::CheckFirstChar(OCR_RESULT& c)
{
    for (int k = 0; k < 5; ++k)
        if (IsProvince(c.wCode[k])) {
            // The province code is copied over the first candidate; its distance is not moved
            // along, and the old first code is lost. Without a province c stays as it was.
            c.wCode[0] = c.wCode[k];
            return 0;
        }
    return -1;
}

int CPlateNo::IsHaveGuaOrJing(std::vector<COutPutResult>& fields, int index)
{
    // The index is used unchecked here; CheckPlateNumber tests its range before the call.
    COutPutResult& field = fields[static_cast<size_t>(index)];
    if (field.vecRecogUnit.empty())
        return 0;
    CRecogInfo& info = field.vecRecogUnit.front().recogInfo;
    CUnitChars chars = MakeUnitChars(info.vecResult);
    if (IsPlateGua(chars) == 0)
        return 0;
    StoreUnitChars(info, chars);
    return 1;
}

int CPlateNo::CheckPlateNumber(std::vector<COutPutResult>& fields, int index, const CAddress* address)
{
    if (index < 0 || static_cast<size_t>(index) >= fields.size())
        return 0;
    // A plate found in the first unit ends the work. The return value is 0 either way, so the
    // outcome shows in the field alone.
    if (IsHaveGuaOrJing(fields, index))
        return 0;
    return CheckPlateNo(fields[static_cast<size_t>(index)], address);
}

int CPlateNo::CheckPlateNo(COutPutResult& field, const CAddress* address)
{
    for (CRecogUnit& unit : field.vecRecogUnit)
        if (CheckUnit(unit.recogInfo, address))
            break;
    return 0;
}

// Finds a box with the proportions of a province character while at least seven characters remain
// from it on. A result of -1 does not mean that chars is untouched: a join has already cut the
// front, which joined reports.
int CPlateNo::WalkProvinceBox(CUnitChars& chars, bool& joined)
{
    joined = false;
    size_t pos = 0;
    while (pos < chars.size() && chars.size() - pos >= 7) {
        const OCR_RESULT& c = chars[pos].ch;
        const int h = CharHeight(c);
        // Width as a percentage of height. A box without height gets 1000 and is passed over as
        // too wide, which also avoids the division by zero.
        const int ratio = h > 0 ? CharWidth(c) * 100 / h : 1000;
        if (ratio > 129) {
            ++pos;
            continue;
        }
        if (ratio >= 76)
            return static_cast<int>(pos);
        if (pos + 1 < chars.size()) {
            const OCR_RESULT& d = chars[pos + 1].ch;
            // A copy, because the erase below moves the elements that c and d refer to. It
            // supplies the joined box, while the codes remain those of the right-hand piece.
            OCR_RESULT u = d;
            u.left = std::min(c.left, d.left);
            u.right = std::max(c.right, d.right);
            u.top = std::min(c.top, d.top);
            u.bottom = std::max(c.bottom, d.bottom);
            const int uh = CharHeight(u);
            const int gap = std::max(c.left, d.left) - std::min(c.right, d.right);
            // Boxes 20 and 25 wide and 60 high have ratios 33 and 41, both too narrow. If their
            // union is 50 wide, its ratio is 83, and the restart at 0 accepts it as the province
            // box.
            if (uh > 0 && CharWidth(u) * 100 / uh < 130 && gap < std::max(CharWidth(c), CharWidth(d))) {
                chars.erase(chars.begin(), chars.begin() + static_cast<long>(pos) + 1);
                chars[0].ch.left = u.left;
                chars[0].ch.right = u.right;
                chars[0].ch.top = u.top;
                chars[0].ch.bottom = u.bottom;
                chars[0].origin = -1;
                joined = true;
                pos = 0;
                continue;
            }
        }
        ++pos;
    }
    return -1;
}

// True ends the search over the units, false lets the next one be tried. Changes stored on the way
// remain in both cases.
bool CPlateNo::CheckUnit(CRecogInfo& info, const CAddress* address)
{
    CUnitChars chars = MakeUnitChars(info.vecResult);
    if (chars.empty())
        return true;
    if (IsHavePlate(chars)) {
        StoreUnitChars(info, chars);
        return true;
    }

    // The plate starts at the first ideograph, or the one after it, that is a province abbreviation.
    size_t f = 0;
    while (f < chars.size() && !addr::IsIdeograph(chars[f].ch.wCode[0]))
        ++f;
    // Without an ideograph the first box is tried, since a province may still be among its lower
    // candidates.
    if (f >= chars.size())
        f = 0;
    size_t start = f;
    bool province = CheckFirstChar(chars[f].ch) == 0;
    if (!province && f + 1 < chars.size() && addr::IsIdeograph(chars[f + 1].ch.wCode[0]) &&
        CheckFirstChar(chars[f + 1].ch) == 0) {
        province = true;
        start = f + 1;
    }
    // Cuts the front only if a full plate is left: nine characters starting at 2 leave seven and
    // are cut, eight would leave six and stay whole.
    if (chars.size() - start >= 7)
        chars.erase(chars.begin(), chars.begin() + static_cast<long>(start));

    // Police and coach marks, and wide ideographs of the body that were two plate characters.
    StoreUnitChars(info, chars);
    // Runs from right to left so that inserted pieces do not shift the positions still to be
    // visited. Position 0 is left out because it belongs to the province.
    for (int i = static_cast<int>(info.vecResult.size()) - 1; i >= 1; --i) {
        OCR_RESULT& c = info.vecResult[static_cast<size_t>(i)];
        if (c.wCode[0] <= 0x00FE)
            continue;
        if (std::find(c.wCode, c.wCode + 5, kJing) != c.wCode + 5) {
            c.wCode[0] = kJing;
            continue;
        }
        if (std::find(c.wCode, c.wCode + 5, kXue) != c.wCode + 5) {
            c.wCode[0] = kXue;
            continue;
        }
        if (!IsWideIdeograph(c, 79))
            continue;
        std::vector<tagRECT> pieces;
        std::vector<OCR_RESULT> readings;
        std::vector<libIDCardQuelby::QUELBYINDEX> indexes;
        if (!NeedSplit(info, i, pieces, readings, indexes))
            continue;
        // The list may be reallocated here, so c must not be used after this call.
        ReplaceWithPieces(info, i, pieces, readings, indexes);
        CUnitChars now = MakeUnitChars(info.vecResult);
        if (IsHavePlate(now)) {
            StoreUnitChars(info, now);
            return true;
        }
    }
    // The marks and splits were written into info, so the working list is out of date and has to
    // be rebuilt.
    chars = MakeUnitChars(info.vecResult);

    // No abbreviation among the candidates: the province of the address, or a second reading of the first box.
    if (!province && !chars.empty()) {
        wchar_t abbreviation = 0;
        // A return of 0 means that the address supplied an abbreviation; then no second reading is
        // tried.
        const bool fromAddress = address != nullptr && address->CheckDriveAddress(abbreviation) == 0;
        bool joined = false;
        if (!fromAddress) {
            int at = -1;
            if (chars.size() > 6)
                at = WalkProvinceBox(chars, joined);
            bool accepted = false;
            if (at >= 0) {
                chars.erase(chars.begin(), chars.begin() + at);
                // Stored before the reread so that position 0 in info is the box just chosen. The
                // reader gets a copy, which keeps its work out of info.
                StoreUnitChars(info, chars);
                CRecogInfo copy = info;
                libIDCardQuelby::QUELBYINDEX index;
                OCR_RESULT r = chars[0].ch;
                if (m_pReader->GetCharQuelby(copy, 0, index, r) == 0 && index.nConfidence > 0 &&
                    CheckFirstChar(r) == 0) {
                    const tagRECT& b =
                        copy.locateInfo.vecCharRect.empty() ? tagRECT{0, 0, 0, 0} : copy.locateInfo.vecCharRect[0];
                    // Character boxes are relative to the line, so the line's origin is added: a
                    // box at 12 in a line starting at 100 becomes 112.
                    r.left = b.left + info.lineRect.left;
                    r.right = b.right + info.lineRect.left;
                    r.top = b.top + info.lineRect.top;
                    r.bottom = b.bottom + info.lineRect.top;
                    chars[0].ch = r;
                    chars[0].origin = -1;
                    chars[0].hasIndex = true;
                    chars[0].index = index;
                    accepted = true;
                }
            }
            // Without an accepted province an ideograph in front is masked; a Latin character
            // there is left as read.
            if (!accepted && chars[0].ch.wCode[0] > 0x00FE)
                chars[0].ch.wCode[0] = L'*';
        } else if (chars.size() == 7) {
            chars[0].ch.wCode[0] = static_cast<uint16_t>(abbreviation);
        } else if (chars.size() > 7) {
            // The province box, or a box joined from two narrow pieces, carries the abbreviation.
            const int at = WalkProvinceBox(chars, joined);
            if (at >= 0)
                chars.erase(chars.begin(), chars.begin() + at);
            // If no box had fitting proportions and none was joined, the abbreviation is not
            // written, as it could overwrite a character of the plate body.
            if (at >= 0 || joined)
                chars[0].ch.wCode[0] = static_cast<uint16_t>(abbreviation);
        } else {
            // With fewer than seven characters, a Latin one in front means the province box is
            // absent, so a place is made for it: A12345 and 京 give 京A12345. An ideograph in front
            // is overwritten instead.
            if (chars[0].ch.wCode[0] < 0x00FF)
                chars.insert(chars.begin(), CUnitChar(chars[0].ch, -1));
            chars[0].ch.wCode[0] = static_cast<uint16_t>(abbreviation);
        }
    }

    if (chars.size() > 7 && chars[0].ch.wCode[0] == 0xDDDD && chars[1].ch.wCode[0] == L'1') {
        // The right edge grows before the erase, so the first box also covers the character that
        // is removed. At least seven characters remain.
        chars[0].ch.right = std::max(chars[0].ch.right, chars[1].ch.right);
        chars[0].origin = -1;
        chars.erase(chars.begin() + 1);
    }
    if (IsHavePlate(chars)) {
        StoreUnitChars(info, chars);
        return true;
    }
    // Eight is the longest plate form, so the surplus is cut from the end.
    if (chars.size() > 8)
        chars.resize(8);
    StoreUnitChars(info, chars);

    // Stray ideographs of the body are read again with the Latin engines.
    if (info.vecResult.size() < 2)
        return false;
    // The engine list is narrowed on a copy, leaving info with its full list. Positions in both
    // stay in step, since the loop below changes codes and not the number of characters.
    CRecogInfo latin = info;
    latin.vecQuelby.clear();
    for (const CQuelbyInfo& q : info.vecQuelby)
        if (q.quelbyMainType == 1 && (q.nQuelbySubType == 15 || (q.nQuelbySubType == 17 && q.nFilterType == 256)))
            latin.vecQuelby.push_back(q);
    if (latin.vecQuelby.empty())
        return false;
    for (size_t i = 1; i < info.vecResult.size(); ++i) {
        OCR_RESULT& c = info.vecResult[i];
        if (c.wCode[0] <= 0x00FF)
            continue;
        libIDCardQuelby::QUELBYINDEX index;
        OCR_RESULT r = c;
        // A reading counts only with positive confidence and a first code from 0x01 to 0xFF. The
        // candidates and distances are then taken over together, while the box of c stays.
        if (m_pReader->GetCharQuelby(latin, static_cast<int>(i), index, r) == 0 && index.nConfidence > 0 &&
            r.wCode[0] >= 0x0001 && r.wCode[0] <= 0x00FF) {
            std::copy(r.wCode, r.wCode + kQuelbyCandidates, c.wCode);
            std::copy(r.wDistance, r.wDistance + kQuelbyCandidates, c.wDistance);
        } else {
            c.wCode[0] = L'*';
        }
    }
    return false;
}

bool CPlateNo::NeedSplit(CRecogInfo& info, int i, std::vector<tagRECT>& pieces, std::vector<OCR_RESULT>& readings,
                         std::vector<libIDCardQuelby::QUELBYINDEX>& indexes)
{
    pieces.clear();
    if (info.locateInfo.vecCharRect.empty())
        return false;
    // Results and boxes can differ in number, so the position is clamped: position 7 with seven
    // boxes uses the last one, 6.
    const size_t at = std::min(static_cast<size_t>(std::max(i, 0)), info.locateInfo.vecCharRect.size() - 1);
    return SplitAndReadLatin(*m_pReader, info, info.locateInfo.vecCharRect[at], &CPlateNo::SplitCcW, pieces, readings,
                             indexes);
}

// Adds a trim to the split of CBrandModel: blank rows above and below are cut from both pieces, so
// their heights fit the ink. A piece whose projection fails keeps its full height.
int CPlateNo::SplitCcW(CRawImage& image, std::vector<tagRECT>& rects, int index)
{
    if (CBrandModel::SplitCcW(image, rects, index) == 0)
        return 0;
    CImageTool tool;
    for (int k = index; k <= index + 1; ++k) {
        tagRECT& r = rects[static_cast<size_t>(k)];
        const int h = r.bottom - r.top;
        if (h <= 0)
            continue;
        std::vector<KV_PROJINFO> rows(static_cast<size_t>(h));
        if (tool.HGetProjInfo(image, rows.data(), r) == 0)
            continue;
        int top = 0, bottom = h;
        while (top < h && rows[static_cast<size_t>(top)].nCount == 0)
            ++top;
        while (bottom > top && rows[static_cast<size_t>(bottom - 1)].nCount == 0)
            --bottom;
        if (top < bottom) {
            // The bottom is set first because it is measured from the old top. With a height of 40
            // and ink in rows 5 to 34, top is 5 and bottom 35. A piece without ink has top equal
            // to bottom and is not changed.
            r.bottom = r.top + bottom;
            r.top += top;
        }
    }
    return 1;
}
