// CMRZ: repairs the recognised characters of the machine-readable zone of passports (two lines of 44 characters)
// and visas (two lines of 36) with the check-digit rule (weights 7, 3, 1), the candidates of each character, the
// character boxes and the list of codes of states and organisations. Only first candidates change, characters are
// inserted or removed, distances stay.
#pragma once

#include "base/StdStr.h"
#include "postprocess/UnitChars.h"

#include <string>
#include <vector>

// A repair rule for a run of line-2 characters: start..end (inclusive), type 0 digit, 1 letter, 2 filler.
struct CCharInfo
{
    int start = 0;
    int end = 0;
    int type = 0;
};

class CMRZ
{
public:
    // Codes of states, territories and organisations, three characters each (shorter codes padded with "<"),
    // separated by commas.
    static const CStdStr<wchar_t> strCountryCode;
    // True when the three characters are one of the codes of strCountryCode.
    static bool IsKnownCountry(const CStdStr<wchar_t>& code);
    // Value of an MRZ character for check digits: "<" 0, digits 0-9, letters 10-35; -1 for any other.
    static int CharValue(wchar_t c);
    // Check digit (0-9) of the codes first..last (7, 3, 1 weights; a code without a value counts as the one before
    // it); -1 when the range lies outside the line.
    static int CheckDigit(const std::vector<OCR_RESULT>& line, int first, int last);
    // The check digits of a whole zone read as its lines: two lines of 44 (passports; visas, "V" first, have no
    // personal-number digit and no composite), two lines of 36 (cards; visas without a composite) or three lines
    // of 30 (cards: the composite covers the data of the first two lines, and a document number of more than nine
    // characters goes on in the optional data with its digit after it). A personal number of fillers may carry a
    // filler as its digit. kOk when every digit holds, else the first that fails (kMrzDocumentNumberDigit,
    // kMrzBirthDateDigit, kMrzExpiryDateDigit, kMrzPersonalNumberDigit, kMrzCompositeDigit); kMrzNotALine for
    // lines of no zone's shape.
    static int CheckZone(const std::vector<std::wstring>& lines);

    // The repairs of a zone of two lines of 44; a visa's (line 1 starting with "V") line 2 is repaired by its
    // document number and date digits only, its optional data left as read.
    int ModifyPPMRZ(std::vector<OCR_RESULT>& line1, std::vector<OCR_RESULT>& line2, bool flag);
    int ModifyPPMRZ1(std::vector<OCR_RESULT>& line1, bool flag);
    int ModifyPPMRZ2(std::vector<OCR_RESULT>& line2, CStdStr<wchar_t> country);
    int CheckPPMRZ2(std::vector<OCR_RESULT>& line2);
    void CheckCountryCode(std::vector<OCR_RESULT>& line1, std::vector<OCR_RESULT>& line2);
    void CheckMRZ2CHARNumInfo(std::vector<OCR_RESULT>& line2, CStdStr<wchar_t> country, int kind);
    int GetMRZ2NumCharInfo(std::vector<CCharInfo>& rules, CStdStr<wchar_t> country, int kind);
    void CheckMRZCHAR(std::vector<OCR_RESULT>& line, CCharInfo rule);
    // Visas' and cards' lines of 36: over-long lines cut back to 36; on a card whose composite digit alone fails,
    // the composite chooses between O and 0 in the optional data among the characters' candidates when one choice
    // makes it hold.
    int ModifyVSMRZ(std::vector<OCR_RESULT>& line1, std::vector<OCR_RESULT>& line2, bool flag);

    // The same repairs on the first recognition units of the two MRZ fields, whose rectangle and engine-index
    // lists follow every removal and insertion.
    int ModifyPPMRZ(CRecogInfo& line1, CRecogInfo& line2, bool flag);
    int ModifyVSMRZ(CRecogInfo& line1, CRecogInfo& line2, bool flag);

private:
    int ModifyPPMRZ(CUnitChars& line1, CUnitChars& line2, bool flag);
    int ModifyPPMRZ1(CUnitChars& line1, bool flag);
    int ModifyVSMRZ(CUnitChars& line1, CUnitChars& line2);
    void ChooseOptionalOAnd0(const CUnitChars& line1, CUnitChars& line2);
    int RepairLine2(std::vector<OCR_RESULT>& line2, const CStdStr<wchar_t>& country, bool visa);
    void CheckCountryCode(CUnitChars& line1, CUnitChars& line2);
};
