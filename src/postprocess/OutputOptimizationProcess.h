// COutputOptimizationProcess: the interpreter of a template's merge rules (CMergeUnit), small edits that copy,
// insert, delete, replace, re-case and reformat texts between output fields and recognition units after the fields
// are recognised, checked, derived, sorted and formatted.
//
// A rule names its source by (nSrcUnitIndex, nSrcUnitType) and its destination by (nDestUnitIndex, nDestUnitType):
// type 4 is the text of the first output field with that nIndex, type 2 the text of the first recognition unit
// with that nIndex in the template's post-processing list; anything else names nothing. A rule whose required
// references do not resolve changes nothing. "Synchronous" (bSynchronous 1) repeats a change on the source text
// when the source was found and is not the destination. Rules run in template order, each seeing the results of
// the rules before it.
#pragma once

#include "base/StdStr.h"
#include "postprocess/ChineseCommercialCode.h"
#include "postprocess/IDCheckAddress.h"
#include "postprocess/Vehicle.h"
#include "templates/IDCardTemplate.h"

#include <vector>

class COutputOptimizationProcess
{
public:
    // Remembers tpl and runs every merge unit in list order; 0 for a null template, else 1.
    int MergeProcess(CIDCardTemplate* tpl, CStdStr<wchar_t> dir);
    // Runs the operation of the unit's nOperateType: 1 done, 0 not applicable (also for codes without operation).
    int MergeUnitProcess(const CMergeUnit& unit, CStdStr<wchar_t> dir);
    // Releases the dictionaries of the rules, the place lines included, so that a start-up with another engine
    // directory reads its own files.
    void Free();

    // 1 - D / L with D the Levenshtein distance of a and b and L the longer length; 0 when either is empty.
    static double CalSimilarityOnTwoString(const CStdStr<wchar_t>& a, const CStdStr<wchar_t>& b);
    // Offset of the shorter text (a when the lengths are equal) within the longer one at which most characters
    // agree (the first such), with that count; -1 when either is empty.
    static int GetMaxMatchPos(const CStdStr<wchar_t>& a, const CStdStr<wchar_t>& b, int& count);
    // The lines of a flat dictionary file (spaces kept) into list unless it holds some already: 1 loaded, 0 the file
    // cannot be opened.
    static int ReadDictionaryFile(const CStdStr<wchar_t>& path, std::vector<CStdStr<wchar_t>>& list);
    // True when the first of the vehicle manufacturer prefixes found in text starts at position 0, 1 or 2.
    static bool IsFind(const CStdStr<wchar_t>& text);

    // ---- text operations (MergeTextOps.cpp)
    int ReplaceUnit(const CMergeUnit& unit);                         // 1
    int InsertUnit(const CMergeUnit& unit);                          // 2
    int InsertString(const CMergeUnit& unit);                        // 4
    int ConditionReplace(const CMergeUnit& unit);                    // 5
    int ConditonMatchReplace(const CMergeUnit& unit);                // 6
    int ConditionReplaceString(const CMergeUnit& unit);              // 7
    int UpperUniTString(const CMergeUnit& unit);                     // 8
    int ConditonMatchDelete(const CMergeUnit& unit);                 // 10
    int ConditonMatchDeleteSpecifiedChar(const CMergeUnit& unit);    // 11
    int ConditionMatchUpperUnit(const CMergeUnit& unit);             // 12
    int TrimUnitLeft(const CMergeUnit& unit);                        // 13
    int TrimUnitRight(const CMergeUnit& unit);                       // 14
    int VerifyUnitByStrMatch(const CMergeUnit& unit);                // 15
    int ConditionUpperUnit(const CMergeUnit& unit);                  // 16
    int InsertFromStartPos(const CMergeUnit& unit);                  // 21
    int InsertFromEndPos(const CMergeUnit& unit);                    // 22
    int OperateExchangeResult(const CMergeUnit& unit);               // 27
    int ReplacePartialStringByMeetMatchRate(const CMergeUnit& unit); // 28
    int DeriveBothSideResultInText(const CMergeUnit& unit);          // 29
    int filterByCharset(const CMergeUnit& unit);                     // 39

    // ---- date, sex and identity-number operations (MergeDateOps.cpp)
    int ProcessDate(const CMergeUnit& unit);           // 17
    int ProcessChnDate(const CMergeUnit& unit);        // 18
    int ProcessBirth(const CMergeUnit& unit);          // 19
    int ProcessNewPPIssueDate(const CMergeUnit& unit); // 20
    int OperateSex(const CMergeUnit& unit);            // 23
    int OperateVehicleDate(const CMergeUnit& unit);    // 24
    int OperateDrivingDate(const CMergeUnit& unit);    // 25
    int OperateVehicle2Date(const CMergeUnit& unit);   // 26
    int SIDCardBirthIDNumber(const CMergeUnit& unit);  // 31
    int OperateDrivingDate2(const CMergeUnit& unit);   // 33
    int SIDCardReplaceHanzi(const CMergeUnit& unit);   // 35
    int SIDCardRReplaceDate(const CMergeUnit& unit);   // 36
    int CheckDateCentury(const CMergeUnit& unit);      // 41
    // True for a text "YYYY-MM-DD" whose year starts 19 or 20 (or 10, 29), month 01-12 and day 01-31 by digits
    // (the day is not compared with the month).
    static bool isDateYYYYMMDD(const CStdStr<wchar_t>& t);
    // Check character of an 18-character resident identity number (ISO 7064 MOD 11-2); digits[i] is the character
    // minus '0', so "X" is 40. False when one of the first 17 is "X".
    static bool CorrentIDNumber(const int digits[18]);
    // The same on a text: false unless it has 18 characters.
    static bool PassesIDCheck(const CStdStr<wchar_t>& id);

    // ---- dictionary operations (MergeDictionaryOps.cpp)
    int IDCheckAddressProcess(const CMergeUnit& unit, const CStdStr<wchar_t>& dir);          // 30
    int CheckCHNPassportAddress(const CMergeUnit& unit, const CStdStr<wchar_t>& dir);        // 32
    int transChineseCommercialCode(const CMergeUnit& unit, const CStdStr<wchar_t>& dir);     // 37
    int correctChineseByCommercialCode(const CMergeUnit& unit, const CStdStr<wchar_t>& dir); // 38
    int SelectMaxMatchVehicleType(const CMergeUnit& unit, const CStdStr<wchar_t>& dir);      // 40

private:
    // The text a reference names, or null.
    CStdStr<wchar_t>* Resolve(int index, int type) const;
    CStdStr<wchar_t>* Source(const CMergeUnit& unit) const { return Resolve(unit.nSrcUnitIndex, unit.nSrcUnitType); }
    CStdStr<wchar_t>* Dest(const CMergeUnit& unit) const { return Resolve(unit.nDestUnitIndex, unit.nDestUnitType); }
    // The source text when the rule is synchronous and its source is found and differs from the destination.
    CStdStr<wchar_t>* SyncSource(const CMergeUnit& unit) const;
    // Recognition type of a reference: the output field's cellRecogType, 20 for a recognition unit or nothing.
    int RecogTypeOf(int index, int type) const;

    // The output field with that nIndex, or null.
    COutPutResult* FieldByIndex(int index) const;
    // The characters of the first recognition unit of the output field a type-4 reference names; null otherwise.
    const std::vector<OCR_RESULT>* FirstUnitChars(int index, int type) const;

    CIDCardTemplate* m_pTemplate = nullptr;
    std::vector<CStdStr<wchar_t>> m_vecIssueAndBirth; // lines of "IssueAndBirth.txt" for the place rule
    CChineseCommercialCode m_CommercialCode;
    CVehicle m_Vehicle;
    IDCheckAddress m_IDCheckAddress;
};
