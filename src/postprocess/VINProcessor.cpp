/*
 * Checks 17-character vehicle numbers by their weighted check sum and repairs readings that fail
 * it, then uses a valid number to clean up a neighbouring field. ProcessVIN tries the field's own
 * characters first, then the fields with template index 5 and 7. ProcessEngineNo drops leading
 * characters that lie too far left of a valid number in field 6. ProcessDate works apart from
 * these: it lays recognised digits into eight date places by their positions. Edits go through
 * CUnitChars, so that rectangles and engine indexes stay with their characters.
 */
#include "postprocess/VINProcessor.h"

#include <algorithm>
#include <limits>

namespace {

// The ninth weight is 0, which keeps the check character out of its own sum.
const int kWeights[17] = {8, 7, 6, 5, 4, 3, 2, 10, 0, 9, 8, 7, 6, 5, 4, 3, 2};

bool IsDigit(uint16_t c)
{
    return c >= L'0' && c <= L'9';
}

// The field with that template index, or null.
COutPutResult* FieldByIndex(std::vector<COutPutResult>& fields, int nIndex)
{
    for (COutPutResult& f : fields)
        if (f.nIndex == nIndex)
            return &f;
    return nullptr;
}

// Points into the field's own unit list, so the pointer holds only while that list is not resized.
CRecogInfo* FirstUnit(COutPutResult& field)
{
    return field.vecRecogUnit.empty() ? nullptr : &field.vecRecogUnit.front().recogInfo;
}

// Exchanges characters (with their parallel lists), rectangles and confidences of two fields' first units.
void SwapUnits(CRecogInfo& a, CRecogInfo& b)
{
    std::swap(a.vecResult, b.vecResult);
    std::swap(a.locateInfo.vecCharRect, b.locateInfo.vecCharRect);
    std::swap(a.vecQuelbyIndex, b.vecQuelbyIndex);
}

} // namespace

CVINProcessor::CVINProcessor()
{
    for (wchar_t c = L'0'; c <= L'9'; ++c)
        m_mapValue[c] = c - L'0';
    // I, O and Q are left out, so CheckRule finds no value for them and rejects a number that
    // contains one.
    const wchar_t* letters = L"ABCDEFGHJKLMNPRSTUVWXYZ";
    const int values[] = {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 7, 9, 2, 3, 4, 5, 6, 7, 8, 9};
    for (int i = 0; letters[i]; ++i)
        m_mapValue[letters[i]] = values[i];
    m_vecExemptPrefix.push_back(L"YV1");
}

// ---- the check and its repairs ----

int CVINProcessor::CheckRule(const std::vector<OCR_RESULT>& chars) const
{
    return CheckRule(MakeUnitChars(chars));
}

// Returns 1 only for exactly 17 characters that all have a value and whose weighted sum modulo 11
// matches the ninth. Seventeen ones sum to 89, which leaves 1, so they pass. Callers rely on a
// result of 1 to index all 17 places.
int CVINProcessor::CheckRule(const CUnitChars& chars) const
{
    if (chars.size() != 17)
        return 0;
    const uint16_t check = chars[8].ch.wCode[0];
    if (!IsDigit(check) && check != L'X')
        return 0;
    int sum = 0;
    for (size_t i = 0; i < 17; ++i) {
        auto it = m_mapValue.find(static_cast<wchar_t>(chars[i].ch.wCode[0]));
        if (it == m_mapValue.end())
            return 0;
        sum += kWeights[i] * it->second;
    }
    // A remainder of 10 has no single digit and is written as X; as an ordinary character X counts
    // 7.
    if (check == L'X')
        return sum % 11 == 10 ? 1 : 0;
    return static_cast<int>(check) - '0' == sum % 11 ? 1 : 0; // wchar_t is unsigned on ARM
}

int CVINProcessor::processMoreThen17(std::vector<OCR_RESULT>& chars) const
{
    CUnitChars c = MakeUnitChars(chars);
    int r = processMoreThen17(c);
    chars = UnitCharResults(c);
    return r;
}

// Slides a window of 17 over the characters and keeps the leftmost one that passes, dropping what
// lies on either side. With exactly 17 characters this is just the plain check; with 19 there are
// three windows. The list is left alone when none passes.
int CVINProcessor::processMoreThen17(CUnitChars& chars) const
{
    for (size_t s = 0; s + 17 <= chars.size(); ++s) {
        CUnitChars window(chars.begin() + static_cast<std::ptrdiff_t>(s),
                          chars.begin() + static_cast<std::ptrdiff_t>(s + 17));
        if (CheckRule(window)) {
            chars = std::move(window);
            return 1;
        }
    }
    return 0;
}

int CVINProcessor::processSpecialLetters(std::vector<OCR_RESULT>& chars) const
{
    CUnitChars c = MakeUnitChars(chars);
    int r = processSpecialLetters(c);
    chars = UnitCharResults(c);
    return r;
}

int CVINProcessor::processSpecialLetters(CUnitChars& chars) const
{
    if (chars.size() != 17)
        return 0;
    // Tries L in first place whatever was read there, and keeps it only when the whole number then
    // passes the check.
    if (chars[0].ch.wCode[0] != L'L') {
        CUnitChars copy = chars;
        copy[0].ch.wCode[0] = L'L';
        if (CheckRule(copy)) {
            chars = std::move(copy);
            return 1;
        }
    }
    // A number with an exempt prefix is accepted as read, without a matching check sum. This comes
    // before the look-alike search, so such a number is not altered by it.
    for (const CStdStr<wchar_t>& prefix : m_vecExemptPrefix) {
        bool same = prefix.size() <= chars.size();
        for (size_t i = 0; same && i < prefix.size(); ++i)
            same = chars[i].ch.wCode[0] == prefix[i];
        if (same)
            return 1;
    }
    // One character read as a look-alike: its second or third candidate, the one closest in distance to the first.
    const std::wstring lookAlike = L"0EF2Z1N5";
    double best = std::numeric_limits<double>::max();
    CUnitChars kept;
    for (size_t i = 0; i < 17; ++i) {
        if (lookAlike.find(static_cast<wchar_t>(chars[i].ch.wCode[0])) == std::wstring::npos)
            continue;
        for (int k = 1; k <= 2; ++k) {
            CUnitChars copy = chars;
            copy[i].ch.wCode[0] = CandidateCode(chars[i].ch, k);
            if (!CheckRule(copy))
                continue;
            double d0 = chars[i].ch.wDistance[0], dk = CandidateDistance(chars[i].ch, k);
            // Relative distance between the two candidates: 100 and 150 give 50 / 250 = 0.2, which
            // is under the 0.4 limit below, while 100 and 300 give 0.5 and are refused. Two zero
            // distances count as equal. On a tie the earlier character, then the earlier
            // candidate, stays.
            double ratio = d0 + dk > 0 ? (dk - d0) / (d0 + dk) : 0.0;
            if (ratio < best) {
                best = ratio;
                kept = std::move(copy);
            }
        }
    }
    if (!kept.empty() && best < 0.4) {
        chars = std::move(kept);
        return 1;
    }
    return 0;
}

// The window search goes first because it also accepts a number that is already valid, leaving the
// substitutions to those that fail. Both leave chars unchanged on failure, so a caller may store
// them only on success.
bool CVINProcessor::MakeValid(CUnitChars& chars) const
{
    return processMoreThen17(chars) == 1 || processSpecialLetters(chars) == 1;
}

// ---- fields ----

int CVINProcessor::CheckModel(std::vector<COutPutResult>& fields, COutPutResult& field)
{
    // Field 5 may hold the number instead. A valid reading there is copied, together with its
    // rectangle and confidence, and field 5 keeps its own.
    COutPutResult* model = FieldByIndex(fields, 5);
    CRecogInfo* target = FirstUnit(field);
    if (model == nullptr || model == &field || target == nullptr)
        return 0;
    CRecogInfo* source = FirstUnit(*model);
    if (source == nullptr || source->vecResult.size() < 17)
        return 0;
    // The repair is made on a copy, so the source field is not altered even when its characters
    // are cut or substituted.
    CRecogInfo repaired = *source;
    CUnitChars chars = MakeUnitChars(repaired.vecResult);
    if (!MakeValid(chars))
        return 0;
    StoreUnitChars(repaired, chars);
    target->vecResult = repaired.vecResult;
    target->locateInfo.vecCharRect = repaired.locateInfo.vecCharRect;
    target->vecQuelbyIndex = repaired.vecQuelbyIndex;
    field.rect = model->rect;
    field.nConfidence = model->nConfidence;
    return 1;
}

int CVINProcessor::CheckEngineNumber(std::vector<COutPutResult>& fields, COutPutResult& field)
{
    // Unlike CheckModel this exchanges the two readings: when field 7 holds a valid number, that
    // moves to the target and the target's characters take its place.
    COutPutResult* engine = FieldByIndex(fields, 7);
    CRecogInfo* target = FirstUnit(field);
    if (engine == nullptr || engine == &field || target == nullptr)
        return 0;
    CRecogInfo* source = FirstUnit(*engine);
    if (source == nullptr || source->vecResult.size() < 17)
        return 0;
    CUnitChars chars = MakeUnitChars(source->vecResult);
    if (!MakeValid(chars))
        return 0;
    // Stored before the swap, so that the three lists exchanged next already match the repaired
    // characters.
    StoreUnitChars(*source, chars);
    SwapUnits(*source, *target);
    std::swap(engine->rect, field.rect);
    std::swap(engine->nConfidence, field.nConfidence);
    return 1;
}

int CVINProcessor::CheckEngineNoStart(std::vector<COutPutResult>& fields, std::vector<OCR_RESULT>& chars)
{
    CUnitChars c = MakeUnitChars(chars);
    int r = CheckEngineNoStart(fields, c);
    chars = UnitCharResults(c);
    return r;
}

// Engine-number characters far left of the VIN (more than two character pitches) belong to something else.
int CVINProcessor::CheckEngineNoStart(std::vector<COutPutResult>& fields, CUnitChars& chars)
{
    COutPutResult* vinField = FieldByIndex(fields, 6);
    CRecogInfo* vin = vinField ? FirstUnit(*vinField) : nullptr;
    // Without a valid number in field 6 there is no position to measure from and nothing is
    // removed. A pass also guarantees the 17 characters that the loop below indexes.
    if (vin == nullptr || !CheckRule(vin->vecResult))
        return 1;
    const std::vector<OCR_RESULT>& v = vin->vecResult;
    long widths = 0, pitches = 0;
    for (size_t i = 0; i < 17; ++i) {
        widths += v[i].right - v[i].left;
        if (i > 0)
            pitches += v[i].left - v[i - 1].left;
    }
    const long w = widths / 17, p = pitches / 16;
    // The limit is two mean widths plus two mean pitches left of the number: with width 20, pitch
    // 25 and a first character at 300 it is 300 - 90 = 210. Only leading characters are dropped,
    // up to the first one at or right of the limit.
    const long limit = std::max(0L, static_cast<long>(v[0].left) - 2 * (w + p));
    while (!chars.empty() && chars.front().ch.left < limit)
        chars.erase(chars.begin());
    return 1;
}

// Here index is a position in fields, not the nIndex by which the helpers find their fields. An
// exempt template returns 1 untouched; otherwise the result is 1 only when a valid or exempt
// number ended up in the field.
int CVINProcessor::ProcessVIN(CIDCardTemplate& t, std::vector<COutPutResult>& fields, int index)
{
    if (Exempt(t))
        return 1;
    if (index < 0 || static_cast<size_t>(index) >= fields.size())
        return 0;
    COutPutResult& field = fields[static_cast<size_t>(index)];
    CRecogInfo* unit = FirstUnit(field);
    if (unit == nullptr)
        return 0;
    CUnitChars chars = MakeUnitChars(unit->vecResult);
    if (MakeValid(chars)) {
        StoreUnitChars(*unit, chars);
        return 1;
    }
    if (CheckModel(fields, field))
        return 1;
    return CheckEngineNumber(fields, field);
}

int CVINProcessor::ProcessEngineNo(CIDCardTemplate& t, std::vector<COutPutResult>& fields, int index)
{
    if (Exempt(t))
        return 1;
    if (index < 0 || static_cast<size_t>(index) >= fields.size())
        return 1;
    CRecogInfo* unit = FirstUnit(fields[static_cast<size_t>(index)]);
    if (unit == nullptr)
        return 0;
    // Too short to trim: an empty unit returns 0 and a single character 1.
    if (unit->vecResult.size() < 2)
        return static_cast<int>(unit->vecResult.size());
    CUnitChars chars = MakeUnitChars(unit->vecResult);
    CheckEngineNoStart(fields, chars);
    StoreUnitChars(*unit, chars);
    return 1;
}

// ---- eight-digit dates from digit boxes ----

namespace {

// One of the eight places of a date written year, month, day: 0 to 3 the year, 4 and 5 the month,
// 6 and 7 the day.
struct Slot
{
    int digit = -1; // index into the digit list, -1 unfilled
};

bool NarrowOne(const OCR_RESULT& c, int limit)
{
    return c.wCode[0] == L'1' && (c.right - c.left) < limit;
}

// The first candidate (from the second on) in [lo, hi] becomes the code; true when one was found.
bool TakeCandidate(OCR_RESULT& c, uint16_t lo, uint16_t hi, int from = 1, int to = kQuelbyCandidates - 1)
{
    // Only the first code is overwritten; the distances and the other candidates stay as the
    // engine gave them.
    for (int k = from; k <= to; ++k) {
        uint16_t cand = CandidateCode(c, k);
        if (cand >= lo && cand <= hi) {
            c.wCode[0] = cand;
            return true;
        }
    }
    return false;
}

} // namespace

// Rebuilds a date in three stages: measure the digits, lay them into eight boxes from right to
// left once for each possible last digit, then mend the codes of the fullest layouts and store the
// best. Separators and other non-digits are ignored, and at least six digits are needed. A result
// of 1 does not mean the unit was changed, as it also comes back when no layout qualifies.
int CVINProcessor::ProcessDate(CIDCardTemplate& t, std::vector<COutPutResult>& fields, int index)
{
    if (Exempt(t))
        return 1;
    if (index < 0 || static_cast<size_t>(index) >= fields.size())
        return 0;
    CRecogInfo* unit = FirstUnit(fields[static_cast<size_t>(index)]);
    if (unit == nullptr || unit->vecResult.size() <= 5)
        return 0;
    const CUnitChars all = MakeUnitChars(unit->vecResult);
    CUnitChars digits;
    for (const CUnitChar& c : all)
        if (IsDigit(c.ch.wCode[0]))
            digits.push_back(c);
    const int nd = static_cast<int>(digits.size());
    if (nd <= 5)
        return 0;

    long heights = 0, widths = 0;
    for (const CUnitChar& d : digits) {
        int h = d.ch.bottom - d.ch.top, w = d.ch.right - d.ch.left;
        heights += h;
        // A slim 1 would pull the mean width down, so it counts double: at height 40 and width 8,
        // 32 < 40 and it adds 16.
        widths += (d.ch.wCode[0] == L'1' && 4 * w < h) ? 2 * w : w;
    }
    const int Hm = static_cast<int>(heights / nd), Wm = static_cast<int>(widths / nd);
    long gapSum = 0;
    int gapCount = 0;
    for (int i = 0; i + 1 < nd; ++i) {
        int gap = digits[static_cast<size_t>(i + 1)].ch.left - digits[static_cast<size_t>(i)].ch.right;
        // Gaps as wide as a digit or wider are taken for separators and touching digits for no
        // gap; neither enters the mean.
        if (gap > 0 && gap < Wm) {
            gapSum += gap;
            ++gapCount;
        }
    }
    const int G = gapCount ? static_cast<int>(gapSum / gapCount) : 0;
    // A box is at least half the mean height wide and the gap at most half the mean width: height
    // 40, width 18 and gap 12 give W = 20 and g = 9.
    const int W = std::max(Hm / 2, Wm);
    const int g = std::min(G, Wm / 2);

    auto at = [&](int i) -> const OCR_RESULT& { return digits[static_cast<size_t>(i)].ch; };
    // Width shared by the digit and the box from R - W to R; negative when they lie apart.
    auto overlap = [&](const OCR_RESULT& d, int R) { return std::min(d.right, R) - std::max(d.left, R - W); };
    // Right edge of the next box after a filled slot; wide is the step over a separator.
    auto nextAfterFilled = [&](const OCR_RESULT& d, bool wide) {
        // A digit wider than W counts only its right W, so one broad box does not push the rest
        // left. With W = 20 and g = 4, a digit from 100 to 118 puts the next right edge at 96, or
        // at 72 when a separator's box is stepped over.
        int r = std::max(d.left, d.right - W) - g - (wide ? W + g : 0);
        if (NarrowOne(d, W / 2))
            r -= g / 2;
        return r;
    };

    std::vector<std::vector<Slot>> kept;
    int best = 0;
    // Each L takes another digit as the last of the day, and those right of it are ignored as
    // stray. Nine digits give L = 8, 7, 6 and 5.
    for (int L = nd - 1; L >= 5; --L) {
        std::vector<Slot> layout(8);
        layout[7].digit = L;
        int R = at(L).left - g - (NarrowOne(at(L), W / 2) ? g / 2 : 0);
        int next = L - 1; // next digit to the left not yet taken
        bool dropped = false, ended = false;
        for (int s = 6; s >= 0 && !dropped && !ended; --s) {
            const bool wide = s == 6 || s == 4; // the step after day tens and after month tens crosses a separator
            if (next < 0) {
                ended = true; // no digits left: the remaining slots stay unfilled
                break;
            }
            int filledBy = -1;
            const OCR_RESULT& d = at(next);
            uint16_t code = d.wCode[0];
            // The next digit fills the box when more than half its width lies inside. For the
            // month's tens only 0 or 1 is accepted at this point.
            if (overlap(d, R) * 2 > (d.right - d.left) && (s != 4 || code == L'0' || code == L'1')) {
                filledBy = next;
            } else {
                int j = next;
                // Otherwise passes over digits that start right of the box's middle, which are
                // then lost to this layout. The first one left may still fill the slot if it
                // reaches that middle and overlaps enough; the day's tens then need 0 to 3.
                while (j >= 0 && at(j).left > R - W / 2)
                    --j;
                if (j < 0) {
                    dropped = true;
                    break;
                }
                const OCR_RESULT& e = at(j);
                uint16_t ec = e.wCode[0];
                next = j;
                if (e.right >= R - W / 2 && overlap(e, R) * 2 > (e.right - e.left) &&
                    (s != 6 || (ec >= L'0' && ec <= L'3')))
                    filledBy = j;
            }
            if (filledBy >= 0) {
                layout[static_cast<size_t>(s)].digit = filledBy;
                R = nextAfterFilled(at(filledBy), wide);
                next = filledBy - 1;
                if (filledBy == 0) {
                    // The leftmost digit is used up. With slot 3 or a later one just filled, three
                    // or more places would stay empty and the layout is given up; with slots 0 to
                    // 2 at most the two century digits are missing, and these can be derived.
                    if (s >= 3)
                        dropped = true;
                    else
                        ended = true;
                }
            } else {
                // An empty slot still takes up its box, so the digit not used here is tried
                // against the next one to the left.
                R = R - W - g - (wide ? W + g : 0);
            }
        }
        if (dropped)
            continue;
        int score = 0;
        for (const Slot& sl : layout)
            score += sl.digit >= 0 ? 10 : 0;
        // Layouts with the most filled slots are kept, equal ones side by side, for the mending
        // below to choose between.
        if (score > best) {
            best = score;
            kept.clear();
        }
        if (score == best)
            kept.push_back(layout);
    }

    // Normalise each kept layout; the one with the fewest fixes wins when at most one slot is left unfixable.
    int bestFixes = 8;
    CUnitChars chosen;
    for (const std::vector<Slot>& layout : kept) {
        CUnitChars out(8);
        std::vector<bool> filled(8, false);
        for (int s = 0; s < 8; ++s) {
            OCR_RESULT blank{};
            for (int k = 0; k < kQuelbyCandidates; ++k) {
                blank.wCode[k] = kQuelbyEmptyCode;
                blank.wDistance[k] = kQuelbyEmptyDistance;
            }
            // X marks a place without a digit. Its other candidates are empty and its origin is
            // -1, so StoreUnitChars looks up no old entry for it.
            blank.wCode[0] = L'X';
            if (layout[static_cast<size_t>(s)].digit >= 0) {
                out[static_cast<size_t>(s)] = digits[static_cast<size_t>(layout[static_cast<size_t>(s)].digit)];
                filled[static_cast<size_t>(s)] = true;
            } else {
                out[static_cast<size_t>(s)] = {blank, -1};
            }
        }
        auto code = [&](int s) { return out[static_cast<size_t>(s)].ch.wCode[0]; };
        auto set = [&](int s, wchar_t c) { out[static_cast<size_t>(s)].ch.wCode[0] = static_cast<uint16_t>(c); };
        int fixes = 0, unfixable = 0;
        for (int s = 0; s < 8; ++s) {
            OCR_RESULT& c = out[static_cast<size_t>(s)].ch;
            // Slots are mended from left to right, so a rule sees earlier slots already corrected
            // and later ones as read.
            const uint16_t before = c.wCode[0];
            if (!filled[static_cast<size_t>(s)]) {
                // Missing places are derived from their neighbours where possible. With both
                // century digits missing, slot 0 becomes 2 and slot 1 then 0. A missing decade is
                // 9 after 19; otherwise it depends on the year's last digit, so 20_5 becomes 2015
                // and 20_8 becomes 2008.
                switch (s) {
                case 0:
                    set(0, code(1) == L'9' ? L'1' : L'2');
                    break;
                case 1:
                    set(1, code(0) == L'1' ? L'9' : L'0');
                    break;
                case 2:
                    set(2, (code(0) == L'1' && code(1) == L'9') ? L'9' : code(3) < L'7' ? L'1' : L'0');
                    break;
                case 4:
                    // A month ending in 3 to 9 can only start with 0; after 0, 1 or 2 both tens
                    // are possible and the slot stays X.
                    if (code(5) > L'2' && IsDigit(code(5)))
                        set(4, L'0');
                    else
                        ++unfixable;
                    break;
                default:
                    ++unfixable;
                    break;
                }
            } else {
                switch (s) {
                case 0:
                    if (before != L'1' && before != L'2') {
                        if (code(1) == L'0')
                            set(0, L'2');
                        else if (code(1) == L'9')
                            set(0, L'1');
                    }
                    break;
                case 1:
                    if (before != L'0' && before != L'9') {
                        if (code(0) == L'2')
                            set(1, L'0');
                        else if (code(0) == L'1')
                            set(1, L'9');
                    }
                    break;
                case 2:
                    // Decades 8, 9 and 0 to 3 are kept as read; for others the first of candidates
                    // 1 to 4 that is 8, 9, 0 or 1 is taken, if there is one.
                    if (!(before == L'8' || before == L'9' || (before >= L'0' && before <= L'3'))) {
                        for (int k = 1; k <= 4; ++k) {
                            uint16_t cand = CandidateCode(c, k);
                            if (cand == L'8' || cand == L'9' || cand == L'0' || cand == L'1') {
                                c.wCode[0] = cand;
                                break;
                            }
                        }
                    }
                    break;
                case 4:
                    if (before > L'1')
                        TakeCandidate(c, L'0', L'1');
                    break;
                case 5:
                    // Rules out month 00 and months above 12, relying on slot 4 having been mended
                    // before. The digit stays when no candidate fits.
                    if (before == L'0' && code(4) == L'0')
                        TakeCandidate(c, L'1', L'9');
                    else if (before > L'2' && code(4) == L'1')
                        TakeCandidate(c, L'0', L'2');
                    break;
                case 6:
                    if (before > L'3')
                        TakeCandidate(c, L'0', L'3');
                    break;
                case 7:
                    if (before > L'1' && code(6) == L'3')
                        TakeCandidate(c, L'0', L'1');
                    break;
                default:
                    break;
                }
            }
            if (c.wCode[0] != before)
                ++fixes;
        }
        // One place may remain X in the result. On equal fixes the earlier layout wins, which is
        // the one ending in the digit further right.
        if (unfixable <= 1 && fixes < bestFixes) {
            bestFixes = fixes;
            chosen = out;
        }
    }
    // The stored unit has exactly eight characters; without a chosen layout it keeps its original
    // ones.
    if (!chosen.empty())
        StoreUnitChars(*unit, chosen);
    return 1;
}
