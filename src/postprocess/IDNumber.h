// Identity-number checkers: CIDNumber repairs the 18-character resident identity number (ISO 7064 MOD 11-2 check
// character) and the old 15-digit number; hk_id_number_verify finds the Hong Kong identity number (one or two
// letters, six digits and a check character in parentheses). Both edit the characters of the field's recognition
// units (first candidates, removed characters, removed units) and never their distances.
#pragma once

#include "postprocess/UnitChars.h"
#include "templates/OutPutResult.h"

#include <vector>

class CIDNumber
{
public:
    // Keeps one recognition unit of the field: the first that passes the check (after repair), else the last.
    void CheckIDNumber(COutPutResult& field);
    // 1 when the number passes as read or was made to pass by a window, a cut or one substitution; else 0.
    // mode 1 is the substitution table of units expecting 15 characters, mode 2 the other.
    int ModifyIDNumber(std::vector<OCR_RESULT>& chars, int mode);
    // 1 when characters first..last are 18 characters, 17 digits and a digit or X, that pass the check.
    int VerifyIDNumber(const std::vector<OCR_RESULT>& chars, int first, int last);
    // Fixes the century and the tens of month and day of a 15- or 18-character number; always 1.
    int ConfirmDateCorrect(std::vector<OCR_RESULT>& chars);

    // The same on characters that carry their origins.
    int ModifyIDNumber(CUnitChars& chars, int mode);
    int ConfirmDateCorrect(CUnitChars& chars);
};

class hk_id_number_verify
{
public:
    // verifyEx on the characters of the field's first unit; 0 when the field has none.
    int process(COutPutResult& field);
    // 1 when a valid number was found, scanning from the end, and chars replaced by it; else 0, chars unchanged.
    int verifyEx(std::vector<OCR_RESULT>& chars);
    int verifyEx(CUnitChars& chars);
    // A simpler form of the check on ten-character windows (letters 1-26), not used by the driver.
    int verify(std::vector<OCR_RESULT>& chars);
    int verifyLocal(const std::vector<OCR_RESULT>& chars, int first, int end, std::vector<OCR_RESULT>& out);
};
