// CVINProcessor: checks vehicle identification numbers by the ISO 3779 check digit (position 9), repairs them from
// windows and candidates, exchanges a VIN read into the wrong field, trims the engine number by the position of
// the VIN, and rebuilds an eight-digit date from its digit boxes on vehicle licences. Each works on the first
// recognition unit of the fields involved; the unit's rectangle and engine-index lists follow every change.
#pragma once

#include "postprocess/UnitChars.h"
#include "templates/IDCardTemplate.h"

#include <map>
#include <vector>

class CVINProcessor
{
public:
    CVINProcessor();

    // index is the position of the field in fields. 1 when the VIN is valid (or was made valid, or taken from the
    // model or engine-number field), or for the exempt template; else 0.
    int ProcessVIN(CIDCardTemplate& t, std::vector<COutPutResult>& fields, int index);
    // 1, or the number of characters when the field has fewer than 2.
    int ProcessEngineNo(CIDCardTemplate& t, std::vector<COutPutResult>& fields, int index);
    // 1 when a date was fitted (or the template is exempt, or no layout was taken), 0 without enough digits.
    int ProcessDate(CIDCardTemplate& t, std::vector<COutPutResult>& fields, int index);

    // 1 when exactly 17 characters pass the check.
    int CheckRule(const std::vector<OCR_RESULT>& chars) const;
    // The first window of 17 characters that passes replaces the characters; 1 then, else 0.
    int processMoreThen17(std::vector<OCR_RESULT>& chars) const;
    // Repairs of 17 characters: an "L" first, the exempt prefixes, one character taken from its second or third
    // candidate; 1 when the characters are (made) valid.
    int processSpecialLetters(std::vector<OCR_RESULT>& chars) const;
    int CheckModel(std::vector<COutPutResult>& fields, COutPutResult& field);
    int CheckEngineNumber(std::vector<COutPutResult>& fields, COutPutResult& field);
    int CheckEngineNoStart(std::vector<COutPutResult>& fields, std::vector<OCR_RESULT>& chars);

private:
    int CheckRule(const CUnitChars& chars) const;
    int processMoreThen17(CUnitChars& chars) const;
    int processSpecialLetters(CUnitChars& chars) const;
    bool MakeValid(CUnitChars& chars) const;
    int CheckEngineNoStart(std::vector<COutPutResult>& fields, CUnitChars& chars);
    static bool Exempt(const CIDCardTemplate& t) { return t.nMainDocumentID == 6 && t.nSubID == 1; }

    std::map<wchar_t, int> m_mapValue;
    std::vector<CStdStr<wchar_t>> m_vecExemptPrefix;
};
