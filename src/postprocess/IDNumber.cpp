/*
 * Checks recognized identity numbers by their check character and repairs them from the
 * recognizer's other candidates or from a table of likely confusions. CIDNumber handles resident
 * numbers: CheckIDNumber goes through a field's units, and ModifyIDNumber trims each to 15 or 18
 * characters, corrects the date digits, verifies, and then tries single replacements.
 * hk_id_number_verify looks for one or two letters, six digits and a bracketed check character,
 * and cuts away what surrounds them. The overloads on OCR_RESULT lists convert to CUnitChars, call
 * the main form and convert back.
 */
#include "postprocess/IDNumber.h"

#include "base/CommanfuncIDCard.h"
#include "postprocess/DateProcess.h"

#include <algorithm>

namespace {

// Weight i is 2^(17 - i) mod 11. The weighted sum of the first 17 digits, mod 11, is the index
// into kCheckChars: a sum of 13 leaves 2 and asks for 'X'.
const int kWeights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
const wchar_t kCheckChars[] = L"10X98765432";

struct Substitution
{
    wchar_t wrong;
    wchar_t right;
};
// The order counts: an entry is tried at all its places before the next one, and the first
// replacement that passes wins.
const Substitution kMode1[] = {{L'1', L'7'}, {L'1', L'4'}, {L'6', L'0'}, {L'8', L'3'},
                               {L'6', L'5'}, {L'8', L'9'}, {L'3', L'8'}, {L'0', L'6'}};
const Substitution kMode2[] = {{L'4', L'1'}, {L'6', L'5'}};

bool IsDigit(uint16_t c)
{
    return c >= L'0' && c <= L'9';
}

bool IsLetter(uint16_t c)
{
    return c >= L'A' && c <= L'Z';
}

// Passes the check on characters first..first+17 of a list of codes.
bool Passes(const std::vector<uint16_t>& codes, size_t first)
{
    int sum = 0;
    for (int i = 0; i < 17; ++i) {
        uint16_t c = codes[first + static_cast<size_t>(i)];
        if (!IsDigit(c))
            return false;
        sum += (c - L'0') * kWeights[i];
    }
    uint16_t check = codes[first + 17];
    if (!IsDigit(check) && check != L'X')
        return false;
    return check == kCheckChars[sum % 11];
}

std::vector<uint16_t> Codes(const CUnitChars& chars)
{
    std::vector<uint16_t> codes;
    for (const CUnitChar& c : chars)
        codes.push_back(c.ch.wCode[0]);
    return codes;
}

bool VerifyRange(const CUnitChars& chars, int first, int last)
{
    // Both ends are inclusive, so a difference of 17 means 18 characters. Passes does no bounds
    // check itself and relies on this one.
    if (first < 0 || last >= static_cast<int>(chars.size()) || last - first != 17)
        return false;
    return Passes(Codes(chars), static_cast<size_t>(first));
}

// The first of a character's candidates (from..to, 0-based) that lies in [lo, hi] becomes its code.
bool TakeCandidate(OCR_RESULT& c, int from, int to, uint16_t lo, uint16_t hi)
{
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

// ---- CIDNumber ----

int CIDNumber::VerifyIDNumber(const std::vector<OCR_RESULT>& chars, int first, int last)
{
    return VerifyRange(MakeUnitChars(chars), first, last) ? 1 : 0;
}

int CIDNumber::ConfirmDateCorrect(std::vector<OCR_RESULT>& chars)
{
    CUnitChars c = MakeUnitChars(chars);
    ConfirmDateCorrect(c);
    chars = UnitCharResults(c);
    return 1;
}

// Birth date digits: the century (a two-digit year read against the current year), the tens of month and day
// from their candidates, and X inside the first 17 places replaced by a digit candidate.
int CIDNumber::ConfirmDateCorrect(CUnitChars& chars)
{
    if (chars.size() == 18) {
        uint16_t c6 = chars[6].ch.wCode[0], c7 = chars[7].ch.wCode[0];
        bool century = (c6 == L'1' && c7 == L'9') || (c6 == L'2' && c7 == L'0');
        if (!century) {
            wchar_t yy[3] = {static_cast<wchar_t>(chars[8].ch.wCode[0]), static_cast<wchar_t>(chars[9].ch.wCode[0]), 0};
            const wchar_t* digits = CDateProcess::PastCentury(CCommanfuncIDCard::Wtoi(yy));
            chars[6].ch.wCode[0] = static_cast<uint16_t>(digits[0]);
            chars[7].ch.wCode[0] = static_cast<uint16_t>(digits[1]);
        }
        // The tens digit of a month is 0 or 1, that of a day 0 to 3. When no candidate fits, the
        // character stays as read.
        TakeCandidate(chars[10].ch, 0, kQuelbyCandidates - 1, L'0', L'1');
        TakeCandidate(chars[12].ch, 0, kQuelbyCandidates - 1, L'0', L'3');
        for (int i = 0; i < 17; ++i) {
            OCR_RESULT& c = chars[static_cast<size_t>(i)].ch;
            if (c.wCode[0] != L'X')
                continue;
            // The fallback '1' ensures that no X is left ahead of the check place, where Passes
            // would reject it.
            if (!TakeCandidate(c, 1, 4, 0x31, 0x3A))
                c.wCode[0] = L'1';
        }
    } else if (chars.size() == 15) {
        // Fifteen characters hold a two-digit year at 6-7, which puts the tens of month and day at
        // 8 and 10.
        TakeCandidate(chars[8].ch, 0, kQuelbyCandidates - 1, L'0', L'1');
        TakeCandidate(chars[10].ch, 0, kQuelbyCandidates - 1, L'0', L'3');
    }
    return 1;
}

int CIDNumber::ModifyIDNumber(std::vector<OCR_RESULT>& chars, int mode)
{
    CUnitChars c = MakeUnitChars(chars);
    int r = ModifyIDNumber(c, mode);
    chars = UnitCharResults(c);
    return r;
}

int CIDNumber::ModifyIDNumber(CUnitChars& chars, int mode)
{
    size_t n = chars.size();
    if (n == 16 || n == 17) {
        // Sixteen or 17 characters count as 15 with one or two too many. The end whose surplus has
        // the larger distance sum is cut: with sums of 170 at the head and 70 at the tail, the
        // first two of 17 go. A tie cuts the tail.
        size_t e = n - 15;
        long head = 0, tail = 0;
        for (size_t i = 0; i < e; ++i) {
            head += chars[i].ch.wDistance[0];
            tail += chars[n - 1 - i].ch.wDistance[0];
        }
        if (tail < head)
            chars.erase(chars.begin(), chars.begin() + static_cast<std::ptrdiff_t>(e));
        else
            chars.resize(15);
    } else if (n > 18) {
        // With 20 characters the windows start at 0, 1 and 2. The first that passes is returned as
        // read, without date correction; if none does, the first 18 go on to the repair.
        for (size_t s = 0; s + 18 <= n; ++s)
            if (VerifyRange(chars, static_cast<int>(s), static_cast<int>(s) + 17)) {
                chars = CUnitChars(chars.begin() + static_cast<std::ptrdiff_t>(s),
                                   chars.begin() + static_cast<std::ptrdiff_t>(s + 18));
                return 1;
            }
        chars.resize(18);
    }
    if (chars.size() != 15 && chars.size() != 18)
        return 0;
    // The date is corrected before the check, so that the check covers the new digits. A
    // 15-character number has no check character: it returns 0 although its characters may have
    // changed.
    ConfirmDateCorrect(chars);
    if (chars.size() == 15)
        return 0;
    if (VerifyRange(chars, 0, 17))
        return 1;

    const Substitution* table = mode == 1 ? kMode1 : kMode2;
    const size_t count = mode == 1 ? std::size(kMode1) : std::size(kMode2);
    for (size_t t = 0; t < count; ++t)
        for (int pos = 17; pos >= 0; --pos) {
            // ConfirmDateCorrect has already settled the century and the tens of month and day, so
            // mode 1 leaves them alone.
            if (mode == 1 && (pos == 6 || pos == 7 || pos == 10 || pos == 12))
                continue;
            if (chars[static_cast<size_t>(pos)].ch.wCode[0] != table[t].wrong)
                continue;
            // Each trial starts from the unchanged number, so one wrong character can be repaired
            // but not two. Replacing '1' by '7' at place 16 adds 6 * 2 = 12 to the sum and moves
            // the remainder by 1.
            CUnitChars copy = chars;
            copy[static_cast<size_t>(pos)].ch.wCode[0] = static_cast<uint16_t>(table[t].right);
            if (VerifyRange(copy, 0, 17)) {
                chars = copy;
                return 1;
            }
        }
    return 0;
}

void CIDNumber::CheckIDNumber(COutPutResult& field)
{
    auto& units = field.vecRecogUnit;
    size_t u = 0;
    while (u < units.size()) {
        CRecogInfo& info = units[u].recogInfo;
        int mode = info.locateInfo.nMinElementNum == 15 ? 1 : 2;
        CUnitChars chars = MakeUnitChars(info.vecResult);
        int r = ModifyIDNumber(chars, mode);
        // Stored even when the check failed, so the trimmed length and corrected date survive in
        // the last unit.
        StoreUnitChars(info, chars);
        if (r == 1) {
            // Copied out first, because clear() destroys the unit that units[u] refers to.
            CRecogUnit kept = units[u];
            units.clear();
            units.push_back(std::move(kept));
            return;
        }
        // The last unit stays even if it failed, so a field that had units ends with exactly one.
        // After an erase the next unit moves to u, which therefore does not advance.
        if (u + 1 == units.size())
            return;
        units.erase(units.begin() + static_cast<std::ptrdiff_t>(u));
    }
}

// ---- hk_id_number_verify ----

namespace {

// Value of a character of the alphabet 0-9, A-Z (0-35); -1 for any other.
int HkValue(uint16_t c)
{
    if (IsDigit(c))
        return c - L'0';
    if (IsLetter(c))
        return c - L'A' + 10;
    return -1;
}

} // namespace

int hk_id_number_verify::process(COutPutResult& field)
{
    if (field.vecRecogUnit.empty())
        return 0;
    CRecogInfo& info = field.vecRecogUnit.front().recogInfo;
    CUnitChars chars = MakeUnitChars(info.vecResult);
    int r = verifyEx(chars);
    if (r == 1)
        StoreUnitChars(info, chars);
    return r;
}

int hk_id_number_verify::verifyEx(std::vector<OCR_RESULT>& chars)
{
    CUnitChars c = MakeUnitChars(chars);
    int r = verifyEx(c);
    if (r == 1)
        chars = UnitCharResults(c);
    return r;
}

// Scans from the end for "letter(s) six digits (check)". The letters are chosen among the first five candidates of
// their characters. A number whose character before the single letter is itself read as a letter is taken as a
// two-letter number first, so that both letters are kept when they satisfy the check.
int hk_id_number_verify::verifyEx(CUnitChars& chars)
{
    const int n = static_cast<int>(chars.size());
    // p is the closing bracket of the window: the check character is at p - 1, the opening bracket
    // at p - 2, the digits at p - 8 to p - 3, and the letter at p - 9. The bound keeps p at 9 or
    // more, so fewer than ten characters give 0.
    for (int u = 0; u < n - 9; ++u) {
        const int p = n - 1 - u;
        CUnitChar slots[11];
        slots[10] = chars[static_cast<size_t>(p)];
        slots[8] = chars[static_cast<size_t>(p - 2)];

        slots[9] = chars[static_cast<size_t>(p - 1)];
        // The first candidate with a value of 0-10 is final, as is the first digit candidate at
        // each digit place below; only the letters are varied to meet the check.
        int k = -1;
        for (int c = 0; c < 5 && k < 0; ++c) {
            int v = HkValue(CandidateCode(slots[9].ch, c));
            if (v >= 0 && v < 11) {
                k = v;
                slots[9].ch.wCode[0] = CandidateCode(slots[9].ch, c);
            }
        }
        if (k < 0)
            continue;

        bool digits = true;
        int sum = k;
        for (int i = 0; i < 6 && digits; ++i) {
            CUnitChar d = chars[static_cast<size_t>(p - 8 + i)];
            int v = -1;
            for (int c = 0; c < 5 && v < 0; ++c)
                if (IsDigit(CandidateCode(d.ch, c))) {
                    v = CandidateCode(d.ch, c) - L'0';
                    d.ch.wCode[0] = CandidateCode(d.ch, c);
                }
            if (v < 0)
                digits = false;
            slots[2 + i] = d;
            sum += (7 - i) * v;
        }
        if (!digits)
            continue;

        const CUnitChar& single = chars[static_cast<size_t>(p - 9)];
        auto trySingle = [&]() {
            for (int c = 0; c < 5; ++c) {
                uint16_t code = CandidateCode(single.ch, c);
                int v = HkValue(code);
                // For letter A, digits 123456 and check 3, the digits give 77, so sum is 80; 80 +
                // 8 * 10 + 522 = 682 = 62 * 11 passes.
                if (v >= 10 && (sum + 8 * v + 522) % 11 == 0) {
                    slots[1] = single;
                    slots[1].ch.wCode[0] = code;
                    return true;
                }
            }
            return false;
        };
        auto tryDouble = [&]() {
            if (p < 10)
                return false;
            const CUnitChar& lead = chars[static_cast<size_t>(p - 10)];
            for (int c1 = 0; c1 < 5; ++c1) {
                uint16_t code1 = CandidateCode(lead.ch, c1);
                int v1 = HkValue(code1);
                if (v1 < 10)
                    continue;
                for (int c2 = 0; c2 < 5; ++c2) {
                    uint16_t code2 = CandidateCode(single.ch, c2);
                    int v2 = HkValue(code2);
                    if (v2 >= 10 && (9 * v1 + sum + 8 * v2) % 11 == 0) {
                        slots[0] = lead;
                        slots[0].ch.wCode[0] = code1;
                        slots[1] = single;
                        slots[1].ch.wCode[0] = code2;
                        return true;
                    }
                }
            }
            return false;
        };

        // If the lead is read as a letter but no pair passes, the single form is tried and the
        // lead dropped. Otherwise the pair is the last resort.
        const bool leadIsLetter = p >= 10 && IsLetter(chars[static_cast<size_t>(p - 10)].ch.wCode[0]);
        int letters = 0;
        if (leadIsLetter && tryDouble())
            letters = 2;
        else if (trySingle())
            letters = 1;
        else if (!leadIsLetter && tryDouble())
            letters = 2;
        if (letters == 0)
            continue;

        // The result has 10 or 11 characters, and the brackets are set whatever was read in their
        // places.
        CUnitChars out(slots + (letters == 2 ? 0 : 1), slots + 11);
        out.back().ch.wCode[0] = L')';
        out[out.size() - 3].ch.wCode[0] = L'(';
        chars = std::move(out);
        return 1;
    }
    return 0;
}

int hk_id_number_verify::verify(std::vector<OCR_RESULT>& chars)
{
    const int n = static_cast<int>(chars.size());
    if (n < 10)
        return 0;
    // Windows run from the start here, take one letter only, and the first that passes replaces
    // the list.
    for (int s = 0; s + 9 < n; ++s) {
        std::vector<OCR_RESULT> out;
        if (verifyLocal(chars, s, s + 9, out)) {
            chars = out;
            return 1;
        }
    }
    return 0;
}

int hk_id_number_verify::verifyLocal(const std::vector<OCR_RESULT>& chars, int first, int end,
                                     std::vector<OCR_RESULT>& out)
{
    if (first < 0 || end >= static_cast<int>(chars.size()) || end - first < 9)
        return 0;
    for (int i = 0; i < 5; ++i) {
        uint16_t letter = CandidateCode(chars[static_cast<size_t>(first)], i);
        if (!IsLetter(letter))
            continue;
        std::vector<OCR_RESULT> digits;
        // A counts as 1 here and as 10 in verifyEx; both agree mod 11, since 8 * 9 + 522 = 594 =
        // 54 * 11. For A and 123456 the sum is 8 + 77 = 85, remainder 8, so '3' is expected.
        int sum = (letter - L'A' + 1) * 8;
        int weight = 7;
        // A ten-character range gives the six digits the weights 7 down to 2.
        for (int pos = first + 1; pos <= end - 3; ++pos, --weight) {
            OCR_RESULT d = chars[static_cast<size_t>(pos)];
            int v = -1;
            for (int c = 0; c < 5 && v < 0; ++c)
                if (IsDigit(CandidateCode(d, c))) {
                    v = CandidateCode(d, c) - L'0';
                    d.wCode[0] = CandidateCode(d, c);
                }
            // The digits do not depend on the letter, so another letter candidate could not help.
            if (v < 0)
                return 0;
            sum += v * weight;
            digits.push_back(d);
        }
        int rem = sum % 11;
        uint16_t expected = rem == 0 ? L'0' : rem == 1 ? L'A' : static_cast<uint16_t>(L'0' + 11 - rem);
        // Only the current code of the check character is compared, not its other candidates; a
        // mismatch moves on to the next letter.
        if (chars[static_cast<size_t>(end - 1)].wCode[0] != expected)
            continue;
        // out is touched only once the check holds, so a failed call leaves it as it was.
        out.clear();
        OCR_RESULT l = chars[static_cast<size_t>(first)];
        l.wCode[0] = letter;
        out.push_back(l);
        out.insert(out.end(), digits.begin(), digits.end());
        for (int pos = end - 2; pos <= end; ++pos)
            out.push_back(chars[static_cast<size_t>(pos)]);
        out[out.size() - 3].wCode[0] = L'(';
        out.back().wCode[0] = L')';
        return 1;
    }
    return 0;
}
