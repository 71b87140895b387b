// CPostProcess: the result post-processor held by the engine object. It turns the recognition units that field
// location filled into the output fields of the recognised template (texts, rectangles, checks by recognition type,
// confidences, derived fields, sort order, formats, merge rules), answers the result getters and runs the
// credibility tests. The controller sets the engine type and the language before each post-processing run.
#pragma once

#include "base/StdStr.h"
#include "engine/QuelbyTypes.h"
#include "postprocess/CountryCodeProcessor.h"
#include "postprocess/FieldCheckers.h"
#include "postprocess/FieldDictionary.h"
#include "postprocess/MRZ.h"
#include "postprocess/OutputOptimizationProcess.h"
#include "templates/IDCardTemplate.h"

#include <cstdint>
#include <vector>

class CPostProcess
{
public:
    CPostProcess() = default;
    CPostProcess(const CPostProcess&) = delete;
    CPostProcess& operator=(const CPostProcess&) = delete;

    int32_t m_nEngineType = 0; // 4 or 6: English field names and sex letters
    int32_t m_nLanguage = 0;   // 1: English

    // ---- driver (PostProcess.cpp)
    // Rebuilds the template's output fields from its recognition units; dir is the engine directory, ending with
    // "/" or "\". The third argument is not used. Returns 1.
    int RecogResultProcess(CIDCardTemplate& tpl, CStdStr<wchar_t> dir, int unused = 0);
    // Releases every dictionary loaded on first use; the next run reads the files again.
    void FreeDicData();

    // The steps of RecogResultProcess, each returning 1.
    int GetRecogUnitRect(CIDCardTemplate& tpl);
    int SpecialFieldProcess(CIDCardTemplate& tpl, std::vector<COutPutResult>& fields);
    int calcFieldConfidence(CIDCardTemplate& tpl);
    int GetDeriveUnitContent(CIDCardTemplate& tpl);
    int DeriveUnit2OutputUnit(CIDCardTemplate& tpl);
    int SortOutPutResult(std::vector<COutPutResult>& fields);
    static bool CompareResultOrder(const COutPutResult& a, const COutPutResult& b) { return a.nIndex < b.nIndex; }
    int FormatOutputUnit(CIDCardTemplate& tpl);
    // Validity repair of main type 3: fields 2 (validity "start-end"), 3 (start) and 4 (end) of the sorted list
    // are made consistent, or emptied when the dates are not plausible. A template with fewer fields is left alone.
    int SpecifiedDocProcess(CIDCardTemplate& tpl);
    // Sex fields (type 1) as "男"/"女", or "M"/"F" in English; other texts are emptied.
    void SexPostProcess(CIDCardTemplate& tpl);
    static void PostprocessCHNPassportAuthority(COutPutResult& field) { CFieldCheckers::CutAtFirstWideGap(field); }
    // Confidence of one field, 0 to 100, from the first two candidate distances of its characters.
    static int FieldConfidence(const COutPutResult& field);

    // ---- getters and credibility tests (PostProcessResults.cpp)
    // A field is found by its nIndex: first at position index, then index - 1 (lists numbered from 0 or from 1),
    // then anywhere in the list. Texts are copied with their terminator only when the buffer holds both (0);
    // otherwise len receives the length needed without terminator and 1 is returned, the buffer untouched.
    // 2: the field is not output; 3: no field has the index.
    int GetRecogResult(const std::vector<COutPutResult>& fields, int index, wchar_t* buf, int& len) const;
    int GetFieldName(const std::vector<COutPutResult>& fields, int index, int language, wchar_t* buf, int& len) const;
    // 1 located, 2 derived; 0 when no field has the index.
    int GetFieldAttribute(const std::vector<COutPutResult>& fields, int index) const;
    // 0 to 100; 0 when no field has the index.
    int GetFieldConf(const std::vector<COutPutResult>& fields, int index) const;
    // 0 with the rectangle; 2 an empty rectangle; 1 not output or derived; 3 or 4 no field has the index (3 when the
    // list is too short to hold it).
    int GetRecogFieldPos(const std::vector<COutPutResult>& fields, int index, int& left, int& top, int& right,
                         int& bottom) const;
    // Every character of every unit of the field, in order; 3 when no field has the index, else 0.
    int GetOcrResult(const std::vector<COutPutResult>& fields, int index, std::vector<OCR_RESULT>& out) const;
    // The document name (English when language is not 0), with the issuing country before it for templates of
    // variable name; at most len - 1 characters and a terminator are written. -1 when no template was recognised.
    int GetIDCardName(CIDCardTemplate& tpl, int language, wchar_t* buf, int& len);
    // 0 credible, -1 a main field empty or of low confidence, -2 an identity number rejected, -3 the document letter
    // of the first MRZ line rejected for mainType.
    int CheckRecogResult(CIDCardTemplate& tpl, CStdStr<wchar_t> dir, int mainType);
    // The same without the region-prefix tests of identity numbers.
    int CheckRecogResultHigherConfidence(CIDCardTemplate& tpl, CStdStr<wchar_t> dir, int mainType);
    // Plausibility of a 15- or 18-character resident identity number: 0; -1 empty or wrong length; -3 three equal
    // leading pairs; -2 otherwise implausible (region, century, month, day, an "X" before the check character).
    static int CheckSecondIDNumber(const CStdStr<wchar_t>& number);

    // The address with "|" after its province, city and county (by "ProvName.txt" of the engine directory of the
    // last run, or by the patterns 省市县 and 省市区 without it); 0 copied, 1 when out is too short.
    int SplitChnAddress(const wchar_t* address, wchar_t* out, int len)
    {
        return m_Checkers.Address().SplitAddrChn(address, out, len, m_Dictionaries, m_strDicPath + L"ProvName.txt");
    }

    CFieldDictionaries& Dictionaries() { return m_Dictionaries; }
    const CStdStr<wchar_t>& DicPath() const { return m_strDicPath; }

private:
    int CheckResult(CIDCardTemplate& tpl, const CStdStr<wchar_t>& dir, int mainType, bool higherConfidence);
    bool English() const { return m_nEngineType == 4 || m_nEngineType == 6 || m_nLanguage == 1; }

    CFieldDictionaries m_Dictionaries;
    CFieldCheckers m_Checkers;
    CMRZ m_MRZ;
    COutputOptimizationProcess m_MergeProcess;
    CCountryCodeProcessor m_CountryCode;
    CStdStr<wchar_t> m_strDicPath;
};
