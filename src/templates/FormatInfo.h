// Formatting and character-insertion records of the output side: CFormatInfo with its CReplaceChar list (formatting
// of an output field) and CInsertChar (characters inserted into a recognition unit's text).
#pragma once

#include "base/StdStr.h"
#include "templates/Markup.h"

#include <cstdint>
#include <vector>

class CRecogInfo;
struct OCR_RESULT;

class CReplaceChar
{
public:
    int Read(CMarkup& xml);
    int Save(CMarkup& xml);
    // List "vecCReplaceChar", cleared first; 1 also when absent.
    static int ReadAllInfo(CMarkup& xml, std::vector<CReplaceChar>& list);

    CStdStringW oldChar;
    CStdStringW newChar;
};

class CFormatInfo
{
public:
    // Next "CFormatInfo": the three texts, the replacement list emptied and read from inside; 0 when absent.
    int Read(CMarkup& xml);
    int Save(CMarkup& xml);

    CStdStringW strInFormat;
    CStdStringW strOutFormat;
    CStdStringW strDefault;
    std::vector<CReplaceChar> vecCReplaceChar;
};

class CInsertChar
{
public:
    int Read(CMarkup& xml);
    int Save(CMarkup& xml);
    // Empties the list; when a "vecCInsertChar" follows, reads every item into this record in turn and appends a
    // copy after each. 1 in every case.
    int ReadAllInfo(CMarkup& xml, std::vector<CInsertChar>& list);
    // nMinSpace and nMaxSpce are x values; the height is not used. 1.
    int Convert(int width, int height);
    // Applies the rule to a unit's recognised characters: type 2 inserts at a fixed position, the other types
    // into the gaps whose width lies in nMinSpace .. nMaxSpce. 0 for an empty list, else 1.
    int InSertChar(std::vector<OCR_RESULT>& chars);
    // The fixed-position insertions only (type 2); other types leave the list. 0 for an empty list, else 1.
    int InSertCharForTESSERACT(std::vector<OCR_RESULT>& chars);
    // The rule on the character list of info: the fixed-position form when the engine that read the first
    // character is the outside line recogniser (main type 4), whose boxes do not show gaps. 0 for an empty list.
    int InSertCharEx(CRecogInfo& info);

    int32_t nInsertType = 0;
    int32_t nMinSpace = 0;
    int32_t nMaxSpce = 0;
    int32_t nCharPos = 0;
    CStdStringW strInsert;
};
