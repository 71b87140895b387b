// What a template hands back: output fields (COutPutResult with its O/0 record COand0Classify and its CFormatInfo),
// fields derived from others (CDeriveUnit with its searches CFlagFind) and merge rules (CMergeUnit).
#pragma once

#include "base/StdStr.h"
#include "templates/FormatInfo.h"
#include "templates/Markup.h"
#include "templates/RecogUnit.h"

#include <cstdint>
#include <vector>

class COand0Classify
{
public:
    // Reads "strAllIndex" of the next "COand0Classify" when there is one; 1 in both cases.
    int Read(CMarkup& xml);
    int Save(CMarkup& xml);

    CStdStringW strAllIndex; // character positions whose letter O or digit 0 is decided
};

class COutPutResult
{
public:
    int Read(CMarkup& xml);
    int Save(CMarkup& xml);
    // List "vecOutPutResult", cleared first; 0 when absent. The working record's units are emptied before each copy.
    static int ReadALLOutPutResult(CMarkup& xml, std::vector<COutPutResult>& fields);

    int32_t nIndex = -1;
    int32_t cellRecogType = 20;
    tagRECT rect; // bounding box of the field's units
    CStdStringW cellName;
    CStdStringW cellNameEng;
    CStdStringW strResult; // recognised and corrected text
    bool bOutput = true;
    int32_t nOutputThreshold = 0;
    int32_t nOutputNumber = 0;
    bool bFormatResult = false;
    bool bRecogOand0 = false;
    bool bMainField = false;
    COand0Classify oand0Classify;
    CFormatInfo formatInfo;
    std::vector<CRecogUnit> vecRecogUnit;
    int32_t nAttribute = 1;
    int32_t nConfidence = 0;
    int32_t nRejectThresh = 30;
    bool bCountryCode = false;
};

// One search of a derived field.
class CFlagFind
{
public:
    int Read(CMarkup& xml);
    int Save(CMarkup& xml);
    // List "vecFlagFind", cleared first; 0 when absent.
    static int ReadAllInfo(CMarkup& xml, std::vector<CFlagFind>& list);

    int32_t nFindType = 0; // 0 text search, 1 character-class search
    CStdStringW strFlag;
    bool bStart = false; // forward from the start, else backward from the end
    int32_t nStartIndex = 0;
    int32_t nNum = 0;     // which occurrence, from 1
    int32_t nPosType = 0; // 0 gives the start position, 1 the end position
    int32_t nIndexPlus = 0;
};

class CDeriveUnit
{
public:
    int Read(CMarkup& xml);
    int Save(CMarkup& xml);
    // List "vecDeriveUnit", cleared first; 0 when absent.
    static int ReadAllInfo(CMarkup& xml, std::vector<CDeriveUnit>& units);
    // Position found by one search in the text plus nIndexPlus, or -1.
    int FindIndex(const CStdStringW& text, const CFlagFind& search) const;
    // Cuts the derived text out of the source field's text; 0 when it did, 1 when not. Found positions stay.
    int GetContent(const CStdStringW& text);
    int FormatResult(CStdStringW& text);

    int32_t nIndex = 0;
    CStdStringW strContent;
    tagRECT rect;
    int32_t nSrcRecogUnitIndex = 0;
    int32_t nStartCharIndex = 0;
    int32_t nEndCharIndex = 0; // inclusive
    std::vector<CFlagFind> vecFlagFind;
    int32_t nConfidence = 0;
};

class CMergeUnit
{
public:
    int Read(CMarkup& xml);
    int Save(CMarkup& xml);
    // List "vecMergeUnit", cleared first; 0 when absent.
    static int ReadAllInfo(CMarkup& xml, std::vector<CMergeUnit>& units);

    int32_t nDestUnitIndex = 0;
    int32_t nDestUnitType = 0;
    int32_t nSrcUnitIndex = 0;
    int32_t nSrcUnitType = 0;
    CStdStringW strSrc;
    int32_t bMeet = 1;
    CStdStringW strDest;
    int32_t nProcessPos = 0;
    int32_t bSynchronous = 0;
    int32_t nOperateType = 0;
};
