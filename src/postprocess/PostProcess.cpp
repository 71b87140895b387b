/*
 * Rebuilds a template's output fields from its recognition units. The units are copied twice, into
 * the template's flat list and from there into the field with the same nIndex, and the checks then
 * change the field's copies. Confidence and text are taken from the units only after those checks.
 * From then on the steps work on strResult: derived texts are written, the list is sorted, and
 * formatting, date repair, merge rules and the sex conversion edit the texts. The order matters,
 * because the date repair finds its fields by position in the sorted list.
 */
#include "postprocess/PostProcess.h"

#include "base/CommanfuncIDCard.h"
#include "postprocess/OutputFormat.h"
#include "postprocess/RecogType.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

// list := copies of the units, assigned over the entries already there and appended beyond them.
template <typename P> void AssignUnits(std::vector<CRecogUnit>& list, const std::vector<P*>& units)
{
    // Cuts surplus entries from a longer earlier run, so the list ends up exactly as long as
    // units.
    if (list.size() > units.size())
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(units.size()), list.end());
    list.reserve(units.size()); // growing would copy the units already there: their images have no move
    for (size_t k = 0; k < units.size(); ++k) {
        if (k < list.size())
            list[k] = *units[k];
        else
            list.push_back(*units[k]);
    }
}

} // namespace

int CPostProcess::RecogResultProcess(CIDCardTemplate& tpl, CStdStr<wchar_t> dir, int)
{
    m_strDicPath = dir;
    m_Checkers.BeginRun();
    // The units are copied into the template's list and into their fields by assignment, so that the lists of a
    // template recognised again keep their storage.
    std::vector<CRecogUnit*> units;
    for (CRegion& region : tpl.vecRegion)
        for (CLine& line : region.vecLine)
            for (CRecogUnit& unit : line.vecRecogUnit) {
                // Refreshed before the copies are made, so that both copies carry the current
                // text.
                unit.GetRecogString();
                units.push_back(&unit);
            }
    AssignUnits(tpl.vecAllRecogUnit, units);
    // One list per output field, pointing into vecAllRecogUnit, which must not change size until
    // AssignUnits has copied from it. Units keep their reading order. A unit whose nIndex matches
    // no field stays in vecAllRecogUnit only, and with duplicate indexes the first field takes the
    // units.
    std::vector<std::vector<const CRecogUnit*>> attached(tpl.vecOutPutResult.size());
    for (size_t k = 0; k < units.size(); ++k) {
        auto f = std::find_if(tpl.vecOutPutResult.begin(), tpl.vecOutPutResult.end(),
                              [&](const COutPutResult& r) { return r.nIndex == units[k]->nIndex; });
        if (f != tpl.vecOutPutResult.end())
            attached[static_cast<size_t>(f - tpl.vecOutPutResult.begin())].push_back(&tpl.vecAllRecogUnit[k]);
    }
    for (size_t i = 0; i < tpl.vecOutPutResult.size(); ++i) {
        // The text is appended to further down, so without this a template recognised again would
        // hold its old text in front of the new one.
        tpl.vecOutPutResult[i].strResult.Empty();
        AssignUnits(tpl.vecOutPutResult[i].vecRecogUnit, attached[i]);
    }
    GetRecogUnitRect(tpl);
    SpecialFieldProcess(tpl, tpl.vecOutPutResult);
    calcFieldConfidence(tpl);
    for (COutPutResult& f : tpl.vecOutPutResult)
        for (CRecogUnit& unit : f.vecRecogUnit) {
            // The checks worked on recogInfo of these copies, so the string made before copying
            // may no longer match the characters.
            unit.GetRecogString();
            f.strResult += unit.strRecogResult;
        }
    GetDeriveUnitContent(tpl);
    DeriveUnit2OutputUnit(tpl);
    SortOutPutResult(tpl.vecOutPutResult);
    FormatOutputUnit(tpl);
    // Must follow the sort, since it takes fields 2 to 4 by position, and the formatting, since it
    // expects dates of ten characters.
    SpecifiedDocProcess(tpl);
    m_MergeProcess.MergeProcess(&tpl, m_strDicPath);
    // Runs after the date repair and the merge rules, both of which can leave a text different
    // from the one the confidence was computed for; a field without text must not report any.
    for (COutPutResult& f : tpl.vecOutPutResult)
        if (f.strResult.IsEmpty())
            f.nConfidence = 0;
    SexPostProcess(tpl);
    return 1;
}

void CPostProcess::FreeDicData()
{
    // m_strDicPath is kept, so SplitChnAddress can still build its file path after a release.
    m_Dictionaries.Free();
    m_CountryCode.Free();
    m_MergeProcess.Free();
}

int CPostProcess::GetRecogUnitRect(CIDCardTemplate& tpl)
{
    for (COutPutResult& f : tpl.vecOutPutResult) {
        if (f.vecRecogUnit.empty())
            continue;
        // Starts from the first unit and widens to the smallest rectangle around all units. A
        // field without units keeps the rectangle it had.
        tagRECT r = f.vecRecogUnit.front().rect;
        for (const CRecogUnit& u : f.vecRecogUnit) {
            r.left = std::min(r.left, u.rect.left);
            r.top = std::min(r.top, u.rect.top);
            r.right = std::max(r.right, u.rect.right);
            r.bottom = std::max(r.bottom, u.rect.bottom);
        }
        f.rect = r;
    }
    return 1;
}

// The MRZ lines are remembered by position and repaired as pairs after the loop; the flag of the first passport
// line (type 10 true, types 8 and 25 false) is one value for both pairs, the last one set.
int CPostProcess::SpecialFieldProcess(CIDCardTemplate& tpl, std::vector<COutPutResult>& fields)
{
    int pp1 = -1, pp2 = -1, vs1 = -1, vs2 = -1;
    bool flag = false;
    for (size_t i = 0; i < fields.size(); ++i) {
        // Also protects the front() calls after the loop: an MRZ position is only remembered for a
        // field that has a unit.
        if (fields[i].vecRecogUnit.empty())
            continue;
        const int type = fields[i].cellRecogType;
        switch (type) {
        case RECOG_PP_MRZ1:
            pp1 = static_cast<int>(i);
            flag = false;
            break;
        case RECOG_PP_MRZ2:
            pp2 = static_cast<int>(i);
            break;
        case RECOG_PP_MRZ1_FLAG:
            pp1 = static_cast<int>(i);
            flag = true;
            break;
        case RECOG_VS_MRZ1:
            vs1 = static_cast<int>(i);
            flag = false;
            break;
        case RECOG_VS_MRZ2:
            vs2 = static_cast<int>(i);
            break;
        // Other types are checked at once, in field order, so a check can build on a field checked
        // before it, as the plate check does with the address.
        default: {
            CFieldCheckContext context{tpl, fields, static_cast<int>(i), m_strDicPath, m_Dictionaries};
            m_Checkers.Run(type, context);
            break;
        }
        }
    }
    auto first = [&](int i) -> CRecogInfo& { return fields[static_cast<size_t>(i)].vecRecogUnit.front().recogInfo; };
    if (pp1 >= 0 && pp2 >= 0)
        m_MRZ.ModifyPPMRZ(first(pp1), first(pp2), flag);
    if (vs1 >= 0 && vs2 >= 0)
        m_MRZ.ModifyVSMRZ(first(vs1), first(vs2), flag);
    return 1;
}

// Each character scores (1 - d0 / d1) x 100 from its best two distances (0 unless d1 > d0). Runs of neighbouring
// scores collapse onto their highest value before the mean, so near-equal characters count as the best of them.
int CPostProcess::FieldConfidence(const COutPutResult& field)
{
    std::array<uint32_t, 128> histogram{};
    size_t low = histogram.size(), high = 0;
    for (const CRecogUnit& u : field.vecRecogUnit)
        for (const OCR_RESULT& c : u.recogInfo.vecResult) {
            // For example, distances 250 and 1000 score 75. d1 > d0 rules out a division by zero,
            // and the highest score, 100 for d0 = 0, fits the 128 entries.
            const uint16_t d0 = c.wDistance[0], d1 = c.wDistance[1];
            const size_t value = d1 > d0 ? static_cast<size_t>((1.0 - static_cast<double>(d0) / d1) * 100.0) : 0;
            ++histogram[value];
            low = std::min(low, value);
            high = std::max(high, value);
        }
    // Without any character low is still 128 and high 0; returning here avoids dividing by a count
    // of 0.
    if (low > high)
        return 0;
    // Counts move upwards step by step, so a whole run ends on its top value. Scores 70, 71, 72
    // and 90 become three times 72 and once 90: 306 / 4 gives 76. An empty value between two
    // scores stops the move.
    for (size_t v = low; v < high; ++v)
        if (histogram[v] > 0 && histogram[v + 1] > 0) {
            histogram[v + 1] += histogram[v];
            histogram[v] = 0;
        }
    uint64_t sum = 0, count = 0;
    for (size_t v = low; v <= high; ++v) {
        sum += v * histogram[v];
        count += histogram[v];
    }
    return static_cast<int>(sum / count);
}

int CPostProcess::calcFieldConfidence(CIDCardTemplate& tpl)
{
    for (COutPutResult& f : tpl.vecOutPutResult)
        f.nConfidence = FieldConfidence(f);
    return 1;
}

int CPostProcess::GetDeriveUnitContent(CIDCardTemplate& tpl)
{
    // All rules read their sources before DeriveUnit2OutputUnit overwrites any field, so a rule
    // never picks up another rule's output from the same run.
    for (CDeriveUnit& rule : tpl.vecDeriveUnit) {
        auto f = std::find_if(tpl.vecOutPutResult.begin(), tpl.vecOutPutResult.end(),
                              [&](const COutPutResult& r) { return r.nIndex == rule.nSrcRecogUnitIndex; });
        if (f == tpl.vecOutPutResult.end())
            continue;
        rule.GetContent(f->strResult);
        rule.rect = f->rect;
        rule.nConfidence = f->nConfidence;
    }
    return 1;
}

int CPostProcess::DeriveUnit2OutputUnit(CIDCardTemplate& tpl)
{
    // When several rules name the same field, the last one in vecDeriveUnit wins. Attribute 2 is
    // what GetFieldAttribute reports as derived.
    for (COutPutResult& f : tpl.vecOutPutResult)
        for (const CDeriveUnit& rule : tpl.vecDeriveUnit)
            if (rule.nIndex == f.nIndex) {
                f.strResult = rule.strContent;
                f.rect = rule.rect;
                f.nAttribute = 2;
                f.nConfidence = rule.nConfidence;
            }
    return 1;
}

int CPostProcess::SortOutPutResult(std::vector<COutPutResult>& fields)
{
    // A list already in order is not touched, which saves moving fields with all their units.
    // Fields with equal nIndex keep their order.
    if (!std::is_sorted(fields.begin(), fields.end(), CompareResultOrder))
        std::stable_sort(fields.begin(), fields.end(), CompareResultOrder);
    return 1;
}

int CPostProcess::FormatOutputUnit(CIDCardTemplate& tpl)
{
    for (COutPutResult& f : tpl.vecOutPutResult)
        if (f.bFormatResult)
            FormatChars(f.formatInfo, f.strResult, f.strResult, static_cast<RECOGTYPE>(f.cellRecogType));
    return 1;
}

namespace {

using Text = CStdStr<wchar_t>;

// The number in count characters from position first: Value("2010-03-05", 5, 2) is 3.
int Value(const Text& t, int first, int count)
{
    return CCommanfuncIDCard::Wtoi(t.Mid(first, count).c_str());
}

bool IsLeap(int y)
{
    return y % 400 == 0 || (y % 4 == 0 && y % 100 != 0);
}

// Two decimal digits of ((v mod 100) + 100) mod 100.
Text TwoDigits(int v)
{
    // Room for two digits and the terminator. Adding 100 keeps a negative v in range: -3 gives
    // "97", 2004 gives "04".
    wchar_t buf[4];
    std::swprintf(buf, 4, L"%02d", ((v % 100) + 100) % 100);
    return Text(buf);
}

bool InRange(int v, int lo, int hi)
{
    return v >= lo && v <= hi;
}

// Overwrites a part of one text with the same positions of another. Both must be long enough; the
// callers below pass two dates of ten characters.
void CopyPart(Text& to, const Text& from, int first, int count)
{
    to.replace(static_cast<size_t>(first), static_cast<size_t>(count), from.Mid(first, count));
}

} // namespace

int CPostProcess::SpecifiedDocProcess(CIDCardTemplate& tpl)
{
    if (tpl.nMainDocumentID != 3 || tpl.vecOutPutResult.size() < 5)
        return 1;
    // References into the fields, so each repair below is made in place. V has the form
    // 20100305-20200305, S and E the form 2010-03-05, which explains the different offsets used
    // for them.
    Text& V = tpl.vecOutPutResult[2].strResult;
    Text& S = tpl.vecOutPutResult[3].strResult;
    Text& E = tpl.vecOutPutResult[4].strResult;
    bool bad = false;
    // Repairs and judges the three texts together. Setting bad does not stop the later steps, but
    // their changes do not matter then, as the caller empties all three.
    auto plausible = [&]() -> bool {
        if (S.GetLength() < 10)
            return false;
        bad = V.GetLength() < 10;
        // Only a start date of exactly ten characters is repaired. A longer one is accepted as it
        // stands if V has at least ten characters.
        if (S.GetLength() != 10 || bad)
            return !bad;
        S = Text(L"20") + S.Right(8);
        const int Y = Value(S, 0, 4);
        bool leap = IsLeap(Y);
        const Text E0 = E;
        int n = E.GetLength();
        // The open-ended case, such as 20100305-长期 with no end date read. A character below 0x100
        // after the dash is not an ideograph and rejects the dates; otherwise the last two
        // characters are set to 长期 and copied to E. n stays 0, so the end date tests below do not
        // apply.
        if (E.IsEmpty() && V.GetLength() == 11) {
            if (V[9] < 0x100) {
                bad = true;
            } else {
                V = V.Left(9) + L"长期";
                E = V.Right(2);
            }
        }
        if (V[8] != L'-')
            V[8] = L'-';
        // An end of two characters can only be an open-ended mark, so neither may be a digit. E0
        // holds E as it was read.
        if (n == 2 && (E0[0] <= L'9' || E0[1] <= L'9'))
            bad = true;
        if (n == 1 || n == 3 || V.GetLength() < 11)
            bad = true;
        // Fills a cut end date from the start date, whose positions match: 2020-03 with 2010-03-05
        // becomes 2020-03-05.
        if (n >= 4 && n <= 9) {
            E = E.Left(n) + S.Right(10 - n);
            n = E.GetLength();
        }
        if (n == 10) {
            const int VS = Value(V, 0, 4), VE = Value(V, 9, 4), EY = Value(E, 0, 4), D = EY - Y;
            // Accepts terms of 5, 10 or 20 years; any other difference is taken as a misread year
            // and moved to a term. Start 2011 and end 2020 differ by 9, so L is 10 and, with V
            // starting in 2011, the end becomes 2021.
            if (D != 5 && D != 10 && D != 20) {
                const int L = D == -5 ? 5 : (std::abs(D) <= 12 ? 10 : 20);
                // The years in V decide which side is wrong. A start of 2003 or earlier is too
                // early, so it is recomputed from the end: 2003 and 2014 differ by 11, L is 10 and
                // the start becomes 2004.
                if (VS <= 2003) {
                    if (VE >= 2010)
                        S = S.Left(2) + TwoDigits(EY - L) + S.Mid(4);
                    else
                        bad = true;
                } else if (Y > 2003 || VE < 2010) {
                    E = S.Left(2) + TwoDigits(Y + L) + E.Mid(4);
                } else {
                    S = S.Left(2) + TwoDigits(EY - L) + S.Mid(4);
                    if (EY <= Value(S, 0, 4))
                        bad = true;
                }
            }
            if (IsLeap(Value(S, 0, 4)))
                leap = true;
            // Month and day are judged on the digits of V, but copied between S and E, since both
            // dates normally share them.
            const int SM = Value(V, 4, 2), EM = Value(V, 13, 2), SD = Value(V, 6, 2), ED = Value(V, 15, 2);
            const bool feb29 = leap && V.Mid(4, 2) == L"02" && V.Mid(6, 2) == L"29";
            if (!bad) {
                const bool SMok = InRange(SM, 1, 12), EMok = InRange(EM, 1, 12);
                // A start on 29 February is exempt from copying, as the end year may have no such
                // day: 2012-02-29 plus ten years falls in 2022.
                if (feb29)
                    bad = !SMok && !EMok;
                else if (SMok)
                    CopyPart(E, S, 5, 2);
                else if (EMok)
                    CopyPart(S, E, 5, 2);
                else
                    bad = true;
            }
            if (!bad) {
                const bool longMonth = SM == 1 || SM == 3 || SM == 5 || SM == 7 || SM == 8 || SM == 10 || SM == 12;
                const bool SDok = InRange(SD, 1, 31) && (longMonth || SD <= 30);
                const bool EDok = InRange(ED, 1, 31) && (longMonth || ED != 31);
                if (feb29) {
                    if (!SDok && !EDok)
                        CopyPart(E, S, 8, 2);
                } else if (SDok || !EDok) {
                    // The start day is preferred; the end day replaces it only when the start day
                    // is impossible and the end day is possible.
                    CopyPart(E, S, 8, 2);
                } else {
                    CopyPart(S, E, 8, 2);
                }
            }
        }
        if (!bad) {
            // Last test of the start date, after all repairs: year 2004 or later, month 1 to 12
            // and a day that exists in the month, with 29 February only when leap is set.
            const int SY = Value(S, 0, 4), SMo = Value(S, 5, 2), SDa = Value(S.Right(2), 0, 2);
            bad = SMo == 0 || SY < 2004 || SDa == 0 || SMo > 12 || SDa > 31 ||
                  ((SMo == 4 || SMo == 6 || SMo == 9 || SMo == 11) && SDa == 31) ||
                  (SMo == 2 && (leap ? SDa >= 30 : SDa >= 29));
        }
        return !bad;
    };
    if (!plausible()) {
        V.Empty();
        S.Empty();
        E.Empty();
    }
    return 1;
}

void CPostProcess::SexPostProcess(CIDCardTemplate& tpl)
{
    // Both texts list male first, so the same position converts between them: in English, 女 is not
    // map[0] and becomes keep[1], F.
    static const wchar_t kLetters[] = L"MF";
    static const wchar_t kChinese[] = L"男女";
    const bool english = English();
    const wchar_t* keep = english ? kLetters : kChinese;
    const wchar_t* map = english ? kChinese : kLetters;
    for (COutPutResult& f : tpl.vecOutPutResult) {
        if (f.cellRecogType != RECOG_SEX || f.strResult.IsEmpty())
            continue;
        // Only the first character decides; a text that already starts with a wanted letter is
        // left whole.
        const wchar_t c = f.strResult[0];
        if (c == keep[0] || c == keep[1])
            continue;
        if (c == map[0] || c == map[1])
            f.strResult = Text(std::wstring(1, keep[c == map[0] ? 0 : 1]));
        else
            f.strResult.Empty();
    }
}
