/*
 * Dispatches the merge rules of a template to their operations and holds the lookup and
 * text-comparison helpers. MergeProcess must run first, because it stores the template pointer
 * through which Resolve and RecogTypeOf find fields and units. That pointer is borrowed and stays
 * set after the run, so the template has to outlive later calls. Resolve hands out pointers to the
 * live texts, which is how one rule's edit becomes visible to the next.
 */
#include "postprocess/OutputOptimizationProcess.h"

#include "postprocess/FieldDictionary.h"

#include <algorithm>

int COutputOptimizationProcess::MergeProcess(CIDCardTemplate* tpl, CStdStr<wchar_t> dir)
{
    // Stored before the null test, so a null template also clears the previous one and later
    // direct calls to MergeUnitProcess return 0.
    m_pTemplate = tpl;
    if (tpl == nullptr)
        return 0;
    // A rule may not add or remove rules, but iterate by position all the same.
    for (size_t i = 0; i < tpl->vecMergeUnit.size(); ++i) {
        const CMergeUnit unit = tpl->vecMergeUnit[i];
        // The result is dropped on purpose of the sequence: a rule that does not apply must not
        // stop the rules after it.
        MergeUnitProcess(unit, dir);
    }
    return 1;
}

int COutputOptimizationProcess::MergeUnitProcess(const CMergeUnit& unit, CStdStr<wchar_t> dir)
{
    if (m_pTemplate == nullptr)
        return 0;
    // The codes come from the rule data, so existing numbers must keep their meaning. The
    // directory is passed on just to the operations that take dictionaries from it.
    switch (unit.nOperateType) {
    case 1:
        return ReplaceUnit(unit);
    case 2:
        return InsertUnit(unit);
    case 4:
        return InsertString(unit);
    case 5:
        return ConditionReplace(unit);
    case 6:
        return ConditonMatchReplace(unit);
    case 7:
        return ConditionReplaceString(unit);
    case 8:
        return UpperUniTString(unit);
    case 10:
        return ConditonMatchDelete(unit);
    case 11:
        return ConditonMatchDeleteSpecifiedChar(unit);
    case 12:
        return ConditionMatchUpperUnit(unit);
    case 13:
        return TrimUnitLeft(unit);
    case 14:
        return TrimUnitRight(unit);
    case 15:
        return VerifyUnitByStrMatch(unit);
    case 16:
        return ConditionUpperUnit(unit);
    case 17:
        return ProcessDate(unit);
    case 18:
        return ProcessChnDate(unit);
    case 19:
        return ProcessBirth(unit);
    case 20:
        return ProcessNewPPIssueDate(unit);
    case 21:
        return InsertFromStartPos(unit);
    case 22:
        return InsertFromEndPos(unit);
    case 23:
        return OperateSex(unit);
    case 24:
        return OperateVehicleDate(unit);
    case 25:
        return OperateDrivingDate(unit);
    case 26:
        return OperateVehicle2Date(unit);
    case 27:
        return OperateExchangeResult(unit);
    case 28:
        return ReplacePartialStringByMeetMatchRate(unit);
    case 29:
        return DeriveBothSideResultInText(unit);
    case 30:
        return IDCheckAddressProcess(unit, dir);
    case 31:
        return SIDCardBirthIDNumber(unit);
    case 32:
        return CheckCHNPassportAddress(unit, dir);
    case 33:
        return OperateDrivingDate2(unit);
    case 35:
        return SIDCardReplaceHanzi(unit);
    case 36:
        return SIDCardRReplaceDate(unit);
    case 37:
        return transChineseCommercialCode(unit, dir);
    case 38:
        return correctChineseByCommercialCode(unit, dir);
    case 39:
        return filterByCharset(unit);
    case 40:
        return SelectMaxMatchVehicleType(unit, dir);
    case 41:
        return CheckDateCentury(unit);
    default:
        // 3, 9, 34 and codes outside 1..41 have no operation.
        return 0;
    }
}

void COutputOptimizationProcess::Free()
{
    // The swap also gives back the memory that clear would keep. An empty list is what
    // ReadDictionaryFile needs before it reads a file.
    std::vector<CStdStr<wchar_t>>().swap(m_vecIssueAndBirth);
    m_CommercialCode.Free();
    m_Vehicle.Free();
    m_IDCheckAddress.Free();
}

// The pointer leads into the template's own vectors, so it holds only until elements are added to
// or removed from them. Where an index occurs twice, the earlier entry hides the later one.
CStdStr<wchar_t>* COutputOptimizationProcess::Resolve(int index, int type) const
{
    if (m_pTemplate == nullptr)
        return nullptr;
    if (type == 4) {
        for (COutPutResult& f : m_pTemplate->vecOutPutResult)
            if (f.nIndex == index)
                return &f.strResult;
    } else if (type == 2) {
        for (CRecogUnit& u : m_pTemplate->vecAllRecogUnit)
            if (u.nIndex == index)
                return &u.strRecogResult;
    }
    return nullptr;
}

CStdStr<wchar_t>* COutputOptimizationProcess::SyncSource(const CMergeUnit& unit) const
{
    if (unit.bSynchronous != 1)
        return nullptr;
    CStdStr<wchar_t>* s = Source(unit);
    // Compares addresses, not contents. When both references name the same text, repeating the
    // change would apply it twice, for example insert a string two times.
    return s != nullptr && s != Dest(unit) ? s : nullptr;
}

int COutputOptimizationProcess::RecogTypeOf(int index, int type) const
{
    if (m_pTemplate != nullptr && type == 4)
        for (const COutPutResult& f : m_pTemplate->vecOutPutResult)
            if (f.nIndex == index)
                return f.cellRecogType;
    return 20;
}

double COutputOptimizationProcess::CalSimilarityOnTwoString(const CStdStr<wchar_t>& a, const CStdStr<wchar_t>& b)
{
    // Two empty texts give 0 as well, not 1, and the division at the end cannot meet a zero
    // length.
    if (a.IsEmpty() || b.IsEmpty())
        return 0.0;
    // One row of the edit-distance table at a time.
    std::vector<size_t> row(b.size() + 1), next(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        next[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // The three choices are dropping a character of a, adding one of b, or pairing the two
            // at cost 0 or 1. For 1234 and 1254 the distance is 1 and the longer length 4, so the
            // similarity is 0.75.
            const size_t sub = row[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            next[j] = std::min({row[j] + 1, next[j - 1] + 1, sub});
        }
        // After the swap row is the finished line, which is why the result is read from row and
        // not from next.
        row.swap(next);
    }
    const double longer = static_cast<double>(std::max(a.size(), b.size()));
    return 1.0 - static_cast<double>(row[b.size()]) / longer;
}

int COutputOptimizationProcess::GetMaxMatchPos(const CStdStr<wchar_t>& a, const CStdStr<wchar_t>& b, int& count)
{
    // count is not written on this path, so a caller must test for -1 before using it.
    if (a.IsEmpty() || b.IsEmpty())
        return -1;
    const CStdStr<wchar_t>& longer = a.size() > b.size() ? a : b;
    const CStdStr<wchar_t>& shorter = a.size() > b.size() ? b : a;
    int best = -1;
    count = 0;
    for (size_t o = 0; o + shorter.size() <= longer.size(); ++o) {
        int n = 0;
        for (size_t i = 0; i < shorter.size(); ++i)
            n += shorter[i] == longer[o + i] ? 1 : 0;
        // The test for a negative best admits offset 0 even when nothing agrees, giving 0 with
        // count 0. For 23 in 1234, offset 0 counts 0 and offset 1 counts 2, so 1 is returned; a
        // later equal count does not displace it.
        if (best < 0 || n > count) {
            best = static_cast<int>(o);
            count = n;
        }
    }
    return best;
}

int COutputOptimizationProcess::ReadDictionaryFile(const CStdStr<wchar_t>& path, std::vector<CStdStr<wchar_t>>& list)
{
    // A filled list counts as loaded whatever path it came from, so another file is not read until
    // the list is emptied.
    if (!list.empty())
        return 1;
    std::vector<uint16_t> units;
    if (!dicfile::ReadUnits(path, units))
        return 0;
    for (const DicEntry& e : dicfile::SplitFlat(units, dicfile::FlatRules{}))
        list.push_back(dicfile::EntryText(e));
    return 1;
}

bool COutputOptimizationProcess::IsFind(const CStdStr<wchar_t>& text)
{
    static const wchar_t* const kPrefixes[] = {L"LDC", L"LFV",  L"LSV",  L"LZW",  L"LVS", L"LVD", L"LS5H",
                                               L"LNB", L"SALF", L"LSY",  L"LZY",  L"LFZ", L"LA",  L"LFB",
                                               L"LKL", L"LJ",   L"LS5A", L"LS4B", L"LNP", L"WDB"};
    for (const wchar_t* prefix : kPrefixes) {
        const int p = text.Find(prefix);
        // The first prefix in table order that occurs in the text decides alone, so the order of
        // the table matters. 12LSV gives position 2 and true; 123LSV gives 3 and false, with the
        // prefixes after LSV left untried.
        if (p >= 0)
            return p <= 2;
    }
    return false;
}
