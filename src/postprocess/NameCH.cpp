/*
 * Turns raw recognition results into a plausible Chinese name, working on the candidate lists in
 * which slot 0 is the character read and a smaller distance is a better match. CheckName drives
 * the work: it may pick one unit by confidence, runs ModifyName on the units until one passes,
 * applies fixed substitutions and finally re-ranks by frequency. Steps that add or remove
 * characters edit a CUnitChars copy, which takes effect only once it is stored back.
 * ProcessNameInfo is a separate path that decodes names written as groups of four characters and
 * uses no recognition data.
 */
#include "postprocess/NameCH.h"

#include "postprocess/Gb2unicode.h"
#include "postprocess/HkMacTwainCodeToGbk.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr uint16_t kMiddleDot = 0x00B7;

// Name characters: the ideographs of the unified block and of its first extension (rare name characters lie past
// U+9FA5 and below U+4E00).
bool IsNameIdeograph(uint16_t c)
{
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF);
}

// Both 0 and kQuelbyEmptyCode mark a candidate slot that holds no character.
bool ValidCode(uint16_t c)
{
    return c != 0 && c != kQuelbyEmptyCode;
}

// A threshold of the name trims: 1.6 times the value, at least the value plus 100.
int Raised(int v)
{
    // The factor takes over only for values above roughly 165: 200 gives 320, while 100 gives 200
    // instead of 160.
    const int t = v * 16 / 10;
    return t > v + 99 ? t : v + 100;
}

std::vector<OCR_RESULT> Results(const CUnitChars& chars)
{
    return UnitCharResults(chars);
}

// Both indices are inclusive, so first equal to last removes one character.
void Erase(CUnitChars& chars, int first, int last)
{
    chars.erase(chars.begin() + first, chars.begin() + last + 1);
}

} // namespace

int CNameCH::cacuRecogConf(const std::vector<OCR_RESULT>& chars)
{
    int sum = 0, n = 0;
    for (const OCR_RESULT& c : chars) {
        // Characters whose first distance is not below the second are left out of the mean, not
        // counted as 0. The test also keeps the divisor above zero. Distances 50 and 100 give 50.
        if (c.wDistance[0] < c.wDistance[1]) {
            sum += static_cast<int>((1.0 - static_cast<double>(c.wDistance[0]) / c.wDistance[1]) * 100.0);
            ++n;
        }
    }
    return n == 0 ? 0 : sum / n;
}

int CNameCH::ConfirmConfidence(const std::vector<OCR_RESULT>& chars, int first, int last, int& meanD0)
{
    if (first < 0 || first > last || last >= static_cast<int>(chars.size()))
        return -1;
    int64_t sum = 0, d0 = 0;
    for (int i = first; i <= last; ++i) {
        const OCR_RESULT& c = chars[static_cast<size_t>(i)];
        int64_t total = 0;
        for (int k = 0; k < 5; ++k)
            if (ValidCode(c.wCode[k]))
                total += c.wDistance[k];
        // This ends the whole calculation, not just this character, and meanD0 keeps the caller's
        // value.
        if (total == 0)
            return 0;
        // Distances 10, 20, 30 and 40 give (100 - 10) * 100 / 100 = 90. Five equal distances give
        // 80, and a single valid candidate gives 0.
        sum += (total - c.wDistance[0]) * 100 / total;
        d0 += c.wDistance[0];
    }
    const int n = last - first + 1;
    meanD0 = static_cast<int>(d0 / n);
    return static_cast<int>(sum / n);
}

int CNameCH::IsPass(const OCR_RESULT& c)
{
    // The order counts: the pair is matched only with these codes in first and second place.
    // ReRankByFrequency leaves such characters as they are.
    return ((c.wCode[0] == 0x54C1 && c.wCode[1] == 0x6676) || (c.wCode[0] == 0x7389 && c.wCode[1] == 0x738B)) ? 1 : 0;
}

int CNameCH::CheckFamilyName(OCR_RESULT& c)
{
    if (charfreq::InSurnameSet(c.wCode[0]))
        return 0;
    for (int k = 1; k < 5; ++k) {
        // The first surname in candidate order wins. It overwrites slot 0 while the distances stay
        // in place, so the former first code is lost; without a surname among the five nothing
        // changes.
        if (ValidCode(c.wCode[k]) && charfreq::InSurnameSet(c.wCode[k])) {
            c.wCode[0] = c.wCode[k];
            break;
        }
    }
    return 0;
}

void CNameCH::eraseMinorityDot(std::vector<OCR_RESULT>& chars)
{
    CUnitChars c = MakeUnitChars(chars);
    EraseMinorityDot(c);
    chars = Results(c);
}

// Removes inner marks set high or low in the line and inner specks at most half the mean size.
void CNameCH::EraseMinorityDot(CUnitChars& chars)
{
    // With three characters or fewer nothing is removed, which protects short names.
    if (chars.size() <= 3)
        return;
    int64_t sh = 0, sw = 0;
    for (const CUnitChar& c : chars) {
        sh += CharHeight(c.ch);
        sw += CharWidth(c.ch);
    }
    const int mh = static_cast<int>(sh / static_cast<int64_t>(chars.size()));
    const int mw = static_cast<int>(sw / static_cast<int64_t>(chars.size()));
    // The margin grows with the line and stops at 8: a mean height of 15 gives 5, and 24 or more
    // gives 8.
    const int r = mh < 24 ? mh / 3 : 8;
    for (size_t i = 1; i + 1 < chars.size();) {
        const OCR_RESULT &p = chars[i - 1].ch, &c = chars[i].ch, &q = chars[i + 1].ch;
        // Take neighbours from 10 to 50 and a margin of 8. A mark from 8 to 20 starts no lower
        // than 12 and ends above 42, so it counts as high. The low test mirrors this at the bottom
        // edge.
        const bool high = c.top <= std::min(p.top, q.top) + 2 && c.bottom < std::min(p.bottom, q.bottom) - r;
        const bool low = c.bottom >= std::max(p.bottom, q.bottom) - 2 && c.top > std::max(p.top, q.top) + r;
        const bool speck = CharWidth(c) <= mw / 2 && CharHeight(c) <= mh / 2;
        // After a removal i stays put, so the next character is compared with its new left
        // neighbour. The means are not updated, and the first and last characters are never
        // candidates for removal.
        if (high || low || speck)
            chars.erase(chars.begin() + static_cast<long>(i));
        else
            ++i;
    }
}

int CNameCH::ModifyName(CRecogInfo& info)
{
    CUnitChars chars = MakeUnitChars(info.vecResult);
    // This also drops a middle dot inserted by an earlier run, so a repeated call decides about
    // the dot afresh.
    chars.erase(
        std::remove_if(chars.begin(), chars.end(), [](const CUnitChar& c) { return !IsNameIdeograph(c.ch.wCode[0]); }),
        chars.end());
    if (chars.empty()) {
        // The empty list is stored too, so a unit without ideographs ends up with no characters.
        StoreUnitChars(info, chars);
        return 1;
    }

    // Leading noise: the first character must sit in the line and be of a character's size.
    while (chars.size() > 2) {
        // The first character is measured against the mean of the next three, or of the next two
        // when only three are left, and is not part of that mean itself.
        const int k = chars.size() == 3 ? 2 : 3;
        int sh = 0, sw = 0, st = 0, sc = 0;
        for (int j = 1; j <= k; ++j) {
            const OCR_RESULT& c = chars[static_cast<size_t>(j)].ch;
            sh += CharHeight(c);
            sw += CharWidth(c);
            st += c.top;
            sc += (c.top + c.bottom) / 2;
        }
        const int mh = sh / k, mw = sw / k, mt = st / k, mc = sc / k;
        const OCR_RESULT& f = chars[0].ch;
        const int w0 = CharWidth(f), h0 = CharHeight(f);
        // With means of 30 for width and height, 100 for top and 115 for centre, the first
        // character stays if its bottom is below 118, its height exceeds 15, its width 12, at
        // least one of them 21, and its area 300.
        const bool stays = f.bottom > std::max(mt + mh * 6 / 10, mc) && h0 > mh / 2 && w0 > mw * 4 / 10 &&
                           (w0 > mw * 7 / 10 || h0 > mh * 7 / 10) && h0 * w0 > mw * mh / 3;
        if (stays)
            break;
        // The next character becomes the first and is judged against its own followers, until one
        // stays or two are left.
        chars.erase(chars.begin());
    }

    // A weak character at either end of a three- or four-character name.
    if (chars.size() == 3 || chars.size() == 4) {
        const std::vector<OCR_RESULT> r = Results(chars);
        const int n = static_cast<int>(r.size());
        int conf[4] = {0, 0, 0, 0}, d0 = 0;
        for (int i = 0; i < n; ++i)
            conf[i] = ConfirmConfidence(r, i, i, d0);
        // The confidences are taken before any removal, and done lets at most one end go. Three
        // characters thus keep at least two, and four keep at least three.
        bool done = false;
        if (n == 4 && conf[0] >= Raised((conf[1] + conf[2]) / 2)) {
            chars.erase(chars.begin());
            done = true;
        }
        if (!done && conf[n - 1] >= Raised(conf[n - 3] + conf[n - 2]))
            chars.pop_back();
    }

    // The widest gap of a longer name: one part is noise, or the gap holds the middle dot of a foreign name.
    const int nMin = info.locateInfo.nMinElementNum;
    if (chars.size() >= 4) {
        const int n = static_cast<int>(chars.size());
        int sum = 0, gmin = 0, gmax = 0, b = 0, sw = 0;
        for (int j = 1; j < n; ++j) {
            // Overlapping boxes give a negative gap, which is why the first gap, not 0, starts
            // both the minimum and the maximum.
            const int g = chars[static_cast<size_t>(j)].ch.left - chars[static_cast<size_t>(j - 1)].ch.right;
            sum += g;
            if (j == 1 || g < gmin)
                gmin = g;
            if (j == 1 || g > gmax) {
                gmax = g;
                // b is the index of the character to the right of the widest gap, so the parts are
                // 0 .. b - 1 and b .. n - 1. Of equal gaps the leftmost counts.
                b = j;
            }
            sw += CharWidth(chars[static_cast<size_t>(j)].ch);
        }
        const int f = sum / (n - 1), mw = sw / (n - 1);
        // Five characters with gaps 4, 4, 20 and 4 have a mean gap of 8, so 20 passes the limit of
        // 12 but must also exceed the mean width. From six characters on, the width no longer
        // matters.
        if ((b >= 1 && gmax > std::max(f * 3 / 2, mw)) || (n >= 6 && gmax > f * 3 / 2)) {
            const std::vector<OCR_RESULT> r = Results(chars);
            int d0 = 0;
            const int h = ConfirmConfidence(r, 0, b - 1, d0);
            const int l = ConfirmConfidence(r, b, n - 1, d0);
            if (h < 40 && l < 40) {
                // With both parts weak nothing is kept, so the unit fails and CheckName turns to
                // the next one.
                chars.clear();
            } else if (h < 40) {
                // A weak part goes only if the other part still has the required number of
                // characters. Otherwise the name stays whole and gets no dot.
                if (n - b >= nMin)
                    Erase(chars, 0, b - 1);
            } else if (l < 40) {
                if (b >= nMin)
                    Erase(chars, b, n - 1);
            } else if (h >= Raised(l) && n - b >= nMin) {
                Erase(chars, 0, b - 1);
            } else if (l >= Raised(h) && b >= nMin) {
                Erase(chars, b, n - 1);
            } else {
                // The dot's box lies inside the gap: inset by the smallest gap, but never past the gap's middle.
                const OCR_RESULT& before = chars[static_cast<size_t>(b - 1)].ch;
                CUnitChar dot;
                // The dot starts as a copy of the character after the gap and inherits its
                // distances and lower candidates; only the first code and the box are replaced.
                dot.ch = chars[static_cast<size_t>(b)].ch;
                dot.ch.wCode[0] = kMiddleDot;
                // A widest gap of 20 and a smallest of 4 give an inset of 4, so the box leaves 4
                // free on either side. A negative smallest gap gives 0.
                const int inset = std::max(0, std::min(gmin, (gmax - 1) / 2));
                dot.ch.left = before.right + inset;
                dot.ch.right = std::max(dot.ch.left, chars[static_cast<size_t>(b)].ch.left - inset);
                dot.ch.top = before.top;
                dot.ch.bottom = before.bottom;
                // The insertion may move the characters in memory, so the reference to the one
                // before the gap must not be used after it.
                chars.insert(chars.begin() + b, dot);
            }
        }
    }
    StoreUnitChars(info, chars);
    return chars.size() < 2 ? 1 : 0;
}

int CNameCH::CheckName(COutPutResult& field, bool chooseBest)
{
    std::vector<CRecogUnit>& units = field.vecRecogUnit;
    if (chooseBest && !units.empty()) {
        int best = -1, bestConf = 0;
        for (size_t i = 0; i < units.size(); ++i) {
            // A unit must score above 0 to be chosen. If none does, all units stay and the removal
            // of specks is skipped.
            const int c = cacuRecogConf(units[i].recogInfo.vecResult);
            if (c > bestConf) {
                bestConf = c;
                best = static_cast<int>(i);
            }
        }
        if (best >= 0) {
            // The unit is copied out first, because clearing the list destroys the original.
            CRecogUnit keep = units[static_cast<size_t>(best)];
            units.clear();
            units.push_back(std::move(keep));
            CUnitChars chars = MakeUnitChars(units[0].recogInfo.vecResult);
            EraseMinorityDot(chars);
            StoreUnitChars(units[0].recogInfo, chars);
        }
    }

    size_t u = 0;
    for (;;) {
        // Running into a unit without characters ends the check with 0, and the units after it are
        // not tried.
        if (u >= units.size() || units[u].recogInfo.vecResult.empty())
            return 0;
        if (ModifyName(units[u].recogInfo) == 0)
            break;
        // The last unit stays in the field even though it failed, already changed by ModifyName.
        if (u + 1 >= units.size())
            return 1;
        // Erasing moves the next unit to index u, so the index is not advanced.
        units.erase(units.begin() + static_cast<long>(u));
    }
    if (u != 0 || units.size() > 1) {
        CRecogUnit keep = units[u];
        units.clear();
        units.push_back(std::move(keep));
    }

    std::vector<OCR_RESULT>& chars = units[0].recogInfo.vecResult;
    // ModifyName has accepted this unit with at least 2 characters, so a first one exists. The
    // reference is taken only after the unit list has been rebuilt, which would have invalidated
    // it.
    OCR_RESULT& first = chars[0];
    if (first.wCode[0] == 0x6D17 && first.wCode[1] == 0x6D38)
        first.wCode[0] = 0x51BC;
    // This surname step comes between the two sets of first-character substitutions, so the switch
    // below also sees a code that it has put in.
    if (chars.size() <= 3)
        CheckFamilyName(first);
    switch (first.wCode[0]) {
    case 0x4E11:
    case 0x4E3B:
        first.wCode[0] = 0x738B;
        break;
    case 0x660A:
        // This code is replaced only when the second candidate supports it; the other cases
        // replace on the first code alone.
        if (first.wCode[1] == 0x5434)
            first.wCode[0] = 0x5434;
        break;
    case 0x7CB1:
        first.wCode[0] = 0x6881;
        break;
    case 0x767E:
        first.wCode[0] = 0x767D;
        break;
    default:
        break;
    }
    for (size_t i = 1; i < chars.size(); ++i) {
        uint16_t& c = chars[i].wCode[0];
        if (c == 0x6EC7)
            c = 0x6DC7;
        else if (c == 0x592D)
            c = 0x5929;
        else if (c == 0x6855)
            c = 0x67CF;
        else if (c == 0x6C4A)
            c = 0x6C49;
    }
    // Frequency comes last and scores the substituted codes, which still carry the distances of
    // the codes they replaced.
    CheckNameByFrequency(chars);
    return 0;
}

int CNameCH::CheckNameEx(COutPutResult& field)
{
    for (const CRecogUnit& u : field.vecRecogUnit)
        if (u.recogInfo.vecResult.size() > 4)
            return 0;
    return CheckName(field, false);
}

// Re-ranks the close first candidates of a short name: distance counts 85 parts, the name score 15.
void CNameCH::CheckNameByFrequency(std::vector<OCR_RESULT>& chars)
{
    if (chars.size() > 4)
        return;
    ReRankByFrequency(
        chars,
        [this](size_t i, uint16_t code) {
            // Position 0 is scored as a surname and every later position as a given-name
            // character.
            return i == 0 ? m_Frequency.GetSurnameFreqDist(code) : m_Frequency.GetNameFreqDist(code);
        },
        [](size_t i) { return i == 0 ? charfreq::kSurnameScoreLast : charfreq::kNameScoreLast; });
}

void CNameCH::ReRankByFrequency(std::vector<OCR_RESULT>& chars, const std::function<int(size_t, uint16_t)>& score,
                                const std::function<int(size_t)>& highest)
{
    // Close means at most 10 percent above the first distance: for 100, 110 still counts and 111
    // does not. The caller rules out a first distance of 0 before this division.
    auto close = [](uint16_t d0, uint16_t dk) { return d0 <= dk && (dk - d0) / static_cast<double>(d0) <= 0.1; };
    for (size_t i = 0; i < chars.size(); ++i) {
        OCR_RESULT& c = chars[i];
        const uint16_t d0 = c.wDistance[0];
        if (d0 == 0 || !close(d0, c.wDistance[1]) || IsPass(c))
            continue;
        const int top = highest(i);
        // Slots that are not scored keep the highest score, which is the least favourable one.
        int scores[3] = {top, top, top};
        int64_t e = 0, f = 0;
        // Scoring stops at the first empty slot, and only scored candidates enter the two sums.
        for (int k = 0; k < 3 && ValidCode(c.wCode[k]); ++k) {
            scores[k] = score(i, c.wCode[k]);
            e += c.wDistance[k];
            f += scores[k];
        }
        if (e == 0)
            return;
        int best = 0;
        int64_t bestValue = -1;
        for (int k = 0; k < 3; ++k) {
            if (k > 0 && (!ValidCode(c.wCode[k]) || !close(d0, c.wDistance[k])))
                continue;
            // Both shares grow as a candidate's own number shrinks. For distances 100 and 105 with
            // scores 40 and 10 and no third candidate, the values are 4652 and 5346, so the more
            // common second character wins despite its larger distance.
            const int64_t a = std::max<int64_t>(0, f - scores[k]) * 10000 / std::max<int64_t>(f, 1) * 1500;
            const int64_t b = std::max<int64_t>(0, e - c.wDistance[k]) * 10000 / std::max<int64_t>(e, 1) * 8500;
            const int64_t value = (a + b) / 10000;
            // A tie keeps the earlier candidate, and so the engine's own order.
            if (value > bestValue) {
                bestValue = value;
                best = k;
            }
        }
        if (best != 0)
            std::swap(c.wCode[0], c.wCode[best]);
    }
}

void CNameCH::EraseNoise(std::vector<OCR_RESULT>& chars)
{
    size_t bestStart = 0, bestLen = chars.empty() ? 0 : 1, start = 0;
    for (size_t i = 1; i < chars.size(); ++i) {
        const OCR_RESULT &a = chars[i - 1], &b = chars[i];
        const int dc = std::abs((a.top + a.bottom) / 2 - (b.top + b.bottom) / 2);
        // A step in vertical centre above a quarter of the larger height starts a new run: for
        // heights 40 and 36, more than 10.
        if (dc > std::max(CharHeight(a), CharHeight(b)) / 4)
            start = i;
        // Only a strictly longer run replaces the best one, so the first of equal runs is kept.
        if (i - start + 1 > bestLen) {
            bestLen = i - start + 1;
            bestStart = start;
        }
    }
    chars = std::vector<OCR_RESULT>(chars.begin() + static_cast<long>(bestStart),
                                    chars.begin() + static_cast<long>(bestStart + bestLen));
}

void CNameCH::AjustNameFreq(std::vector<OCR_RESULT>& chars)
{
    if (chars.size() > 4)
        return;
    for (size_t i = 0; i < chars.size(); ++i) {
        OCR_RESULT& c = chars[i];
        // This range is narrower than that of IsNameIdeograph; characters outside it, the middle
        // dot among them, keep their first candidate.
        if (c.wCode[0] < 0x4E00 || c.wCode[0] > 0x9FA5)
            continue;
        int best = -1, bestCost = 0;
        for (int k = 0; k < 5 && ValidCode(c.wCode[k]); ++k) {
            const int s = i == 0 ? m_Frequency.GetSurnameFreqDist(c.wCode[k]) : m_Frequency.GetNameFreqDist(c.wCode[k]);
            // Distance and score are simply added: 120 + 30 = 150 loses to 125 + 10 = 135. On a
            // tie the earlier candidate stays.
            const int cost = c.wDistance[k] + s;
            if (best < 0 || cost < bestCost) {
                best = k;
                bestCost = cost;
            }
        }
        // The chosen code is copied, not swapped, so the former first code is gone from the list.
        if (best > 0)
            c.wCode[0] = c.wCode[best];
    }
}

int CNameCH::CmpStr(const CStdStr<wchar_t>& a, const CStdStr<wchar_t>& b)
{
    auto at = [](const CStdStr<wchar_t>& s, int i) { return i < s.GetLength() ? static_cast<int>(s[i]) : 0; };
    // Only the first two characters count, the first with weight 16, and a missing one counts as
    // 0: "AB" against "AD" gives -2.
    return 16 * (at(a, 0) - at(b, 0)) + (at(a, 1) - at(b, 1));
}

int CNameCH::ProcessNameInfo(const CStdStr<wchar_t>& inFormat, const CStdStr<wchar_t>& text,
                             const CStdStr<wchar_t>& outFormat, CStdStr<wchar_t>& out, RECOGTYPE type)
{
    if (text.IsEmpty())
        return 0;
    // An empty text leaves out as it was; any other text clears it first, even if the decoding
    // then fails.
    out.Empty();
    if (inFormat == L"CCCC")
        return ProcessNameInfoCCCC(text, outFormat, out, type);
    return ProcessNameInfoDDDD(text, outFormat, out, type);
}

// Decodes the leading run of characters `in` accepts, four at a time, with decode; 0 when the run is not a multiple
// of 4 long.
template <typename Accept, typename Decode>
static int DecodeGroups(const CStdStr<wchar_t>& text, Accept in, Decode decode, CStdStr<wchar_t>& out)
{
    // Only the run at the start is decoded and the rest is ignored: "16011602-5" yields two
    // groups, while "12345" fails. A run of length 0 succeeds and adds nothing.
    int n = 0;
    while (n < text.GetLength() && in(text[n]))
        ++n;
    if (n % 4 != 0)
        return 0;
    for (int i = 0; i < n; i += 4) {
        // The fifth element ends the string for the decoder. In the same way c has room for one
        // character and its closing zero, so it can be appended as a string.
        const wchar_t four[5] = {text[i], text[i + 1], text[i + 2], text[i + 3], 0};
        wchar_t c[2] = {0, 0};
        if (decode(four, c))
            out += c;
    }
    return 1;
}

int CNameCH::ProcessNameInfoCCCC(const CStdStr<wchar_t>& text, const CStdStr<wchar_t>&, CStdStr<wchar_t>& out,
                                 RECOGTYPE)
{
    return DecodeGroups(
        text, [](wchar_t c) { return c >= L'A' && c <= L'P'; }, &CNameCH::CharsToGbk, out);
}

int CNameCH::ProcessNameInfoDDDD(const CStdStr<wchar_t>& text, const CStdStr<wchar_t>&, CStdStr<wchar_t>& out,
                                 RECOGTYPE)
{
    return DecodeGroups(
        text, [](wchar_t c) { return c >= L'0' && c <= L'9'; }, &CNameCH::Gb2312ToGbk, out);
}

int CNameCH::CharsToGbk(const wchar_t* four, wchar_t* out)
{
    const int code = HK_MAC_TWAIN_CODE_TO_GBK::transToGbk(four);
    // A failed conversion is mapped to 0, the value that also stands for no character. out is
    // written only on success.
    const int u = code < 0 ? 0 : CGb2unicode::gbk2unicode(code);
    if (u == 0)
        return 0;
    out[0] = static_cast<wchar_t>(u);
    return 1;
}

int CNameCH::Gb2312ToGbk(const wchar_t* four, wchar_t* out)
{
    for (int i = 0; i < 4; ++i)
        if (four[i] < L'0' || four[i] > L'9')
            return 0;
    // The four digits are a zone and a position, each raised by 0xA0 to form the two bytes of the
    // code: "1601" gives 176 * 256 + 161 = 45217, that is "b0a1" in hexadecimal.
    const int zone = (four[0] - L'0') * 10 + (four[1] - L'0');
    const int pos = (four[2] - L'0') * 10 + (four[3] - L'0');
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", (zone + 0xA0) * 256 + (pos + 0xA0));
    const int u = CGb2unicode::gbk2unicode(str16ToNum10(hex));
    if (u == 0)
        return 0;
    out[0] = static_cast<wchar_t>(u);
    return 1;
}

int CNameCH::str16ToNum10(const char* hex)
{
    int len = 0;
    while (hex[len] != 0)
        ++len;
    int value = 0;
    for (int i = 0; i < len; ++i) {
        const char c = hex[i];
        // Digits and lower-case letters are read, matching the output of "%x"; other characters
        // count as 0. "1f" gives 16 + 15 = 31.
        const int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : 0;
        value += d * Power16(len - 1 - i);
    }
    return value;
}

int CNameCH::Power16(int n)
{
    // n = 0 gives 1, the weight of the last digit. With a 32-bit int the result fits up to n = 7.
    int v = 1;
    for (int i = 0; i < n; ++i)
        v *= 16;
    return v;
}
