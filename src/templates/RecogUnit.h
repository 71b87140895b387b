// Recognition units and their settings: where a unit lies in its line (CLocateRecogUnit), how its characters are
// found (CLocateInfo with its location methods CLocateMethod) and read (CRecogInfo with its engines CQuelbyInfo and
// their character ratios CCharRatio). Besides the template settings the records hold the run-time state of one
// recognition: working images, character boxes, recognised characters and the unit's text.
#pragma once

#include "base/StdStr.h"
#include "engine/QuelbyTypes.h"
#include "image/RawImage.h"
#include "templates/Anchor.h"
#include "templates/FormatInfo.h"
#include "templates/Markup.h"
#include "templates/ProcessImage.h"
#include "templates/QuelbyIndex.h"
#include "templates/XmlValue.h"

#include <cstdint>
#include <vector>

class CCharRatio
{
public:
    int Read(CMarkup& xml);
    int Save(CMarkup& xml);
    // List "vecCharRatio", cleared only when the wrapper is present; 0 when absent.
    static int ReadAll(CMarkup& xml, std::vector<CCharRatio>& ratios);

    int32_t charType = 1;
    int32_t nWHRatio = 0;
    CStdStringW strChars;
};

// One character engine of a recognition setting.
class CQuelbyInfo
{
public:
    int Read(CMarkup& xml);
    int Save(CMarkup& xml);
    // List "vecQuelby", cleared only when the wrapper is present; 0 when absent.
    static int ReadAllQuelbyInfo(CMarkup& xml, std::vector<CQuelbyInfo>& engines);

    int32_t quelbyMainType = 1;
    int32_t nQuelbySubType = 0;
    int32_t nFilterType = 0;
    int32_t nFillingMethod = 0;
    int32_t nStarted = 0; // set when the engine has been started
    CStdStringW strFilterPlus;
    int32_t nRecogType = -1;     // 1 single characters, 0 whole lines
    int32_t nRecogImgeType = -1; // 0 the first image, 1 the second
    std::vector<CCharRatio> vecCharRatio;
};

class CLocateMethod
{
public:
    int Read(CMarkup& xml);
    int Save(CMarkup& xml);
    // List "vecCLocateMethod", cleared first; 0 when absent.
    static int ReadAllInfo(CMarkup& xml, std::vector<CLocateMethod>& methods);

    int32_t nLocateMethod = -1;
    bool bHaveQuelby = false; // the method's CQuelbyInfo element was present at the last read
    std::vector<CProcessImage> vecProcessImage;
    CQuelbyInfo quelbyInfo;
};

// Location settings of characters (locate type 0) or of lines (locate type 1, inside CLocateLine).
class CLocateInfo
{
public:
    int Read(CMarkup& xml);
    int Save(CMarkup& xml);
    // t when t is 0 or 1, else 0; 1.
    int SetLocateType(int t);
    // Width and height limits and spaces to pixels (spaces by the height for locate type 1), then every unit of
    // every location method; 1.
    int Convert(int width, int height);

    tagRECT searchRect;
    CRawImage image;
    int32_t nNumType = 0;
    int32_t nMinElementNum = 0;
    int32_t nMaxElementNum = 0;
    int32_t nMinWidth = 0;
    int32_t nMaxWidth = 0;
    int32_t nMinHeight = 0;
    int32_t nMaxHeight = 0;
    int32_t nMinSpace = 0;
    int32_t nMaxSpace = 0;
    int32_t nMinWHRatio = 0;
    int32_t nMaxWHRatio = 300;
    bool bWidth = false;
    bool bHeight = false;
    bool bSpace = false;
    bool bPostProcess = true;
    bool bRemoveLineNoise = false;
    bool bEraseStart = true;
    bool bSplit = false;
    int32_t nSplitWHRatio = 2000;
    bool bCheckSpace = false;
    bool bAngleCorrection = false;
    std::vector<CLocateMethod> vecCLocateMethod;
    std::vector<tagRECT> vecCharRect; // located elements
    int32_t nLocateType = 0;
    int32_t bInpaintLine = 0;
    int32_t bCheckHeight = 0;
    int32_t nStandardHeight = 0;
    int32_t bRemoveInValidLine = 0;
    int32_t nSmooth = 0;
    LightTypeList vecImageLightType;
};

// Recognition settings of a line or a unit, with the results of one recognition.
class CRecogInfo
{
public:
    int Read(CMarkup& xml);
    int Save(CMarkup& xml);
    // nMaxPointWidth by the width, nMaxPointHeight by the height, then the CLocateInfo; 1.
    int Convert(int width, int height);

    tagRECT lineRect; // offset of the working images in the page
    CRawImage firstImage;
    CRawImage secondImage;
    bool bMatchRegExp = false;
    CStdStringW charOrder;
    bool bConfirmParams = false;
    bool bIgnorePoint = false;
    int32_t nMaxPointWidth = 0;
    int32_t nMaxPointHeight = 0;
    bool bDetectLine = false;
    int32_t nWordFreqType = -1;
    CLocateInfo locateInfo;
    std::vector<CQuelbyInfo> vecQuelby;
    std::vector<OCR_RESULT> vecResult;
    std::vector<OCR_RESULT> vecSavedResult; // the results before correction
    std::vector<libIDCardQuelby::QUELBYINDEX> vecQuelbyIndex;
    LightTypeList vecImageLightType;
};

class CLocateRecogUnit
{
public:
    int Read(CMarkup& xml);
    int Save(CMarkup& xml);

    bool bStart = false;
    int32_t nStartIndexInChar = -1;
    bool bEnd = false;
    int32_t nEndIndexInChar = -1;
    std::vector<CAnchorLocateInfo> vecAnchorLocateInfo;
};

// One field of a text line.
class CRecogUnit
{
public:
    int Read(CMarkup& xml);
    int Save(CMarkup& xml);
    // List "vecRecogUnit", cleared first; 0 when absent.
    static int ReadALLRecogUnit(CMarkup& xml, std::vector<CRecogUnit>& units);
    // With bLocate or bRecog: the unit's anchor references and its CRecogInfo; then, always, every CInsertChar. 1.
    int Convert(int width, int height);
    // Both texts from the first candidates of the result lists (unit text) and saved result lists (uncorrected
    // text), one character per candidate; an empty candidate (code 0 or 65535) shows as U+FFFD so that it cannot
    // cut the text. 1.
    int GetRecogString();

    int32_t nIndex = -1;
    tagRECT rect; // where the unit was found
    bool bLocate = false;
    CLocateRecogUnit locateRecogUnit;
    bool bRecog = false;
    CRecogInfo recogInfo;
    std::vector<CInsertChar> vecCInsertChar;
    CStdStringW strRecogResult;
    CStdStringW strRawResult; // before correction
};
