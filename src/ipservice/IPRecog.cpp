/*
 * Forwards recognition work to the engine through the table m_pEngine points at, turning engine
 * codes into the bridge's own 0/1 or bool answers. The directory must be stored before RecogInit,
 * which passes it on. RecogChar performs no set-up itself, so RecogKernerInit has to succeed
 * first, as RecogChar2017 arranges on each call.
 */
#include "ipservice/IPRecog.h"

#include "engine/Quelby.h"
#include "ipservice/IPCommanfunc.h"

#include <cstring>

const CIPRecog::EngineEntries CIPRecog::kQuelbyEntries = {&QuelbyInit, &QuelbySetParameter, &QuelbyRecogChar};

int CIPRecog::SetEngineDirectory(const wchar_t* dir)
{
    if (dir == nullptr)
        return -1;
    // This call only measures. A result of 1023 still passes and 1024 is refused, which leaves a
    // byte for the terminator and keeps the earlier directory.
    int needed = CIPCommanfunc::WCharToUTF8Char(nullptr, dir, 0);
    if (needed < 0 || needed >= kInstallDirBytes)
        return -1;
    CIPCommanfunc::WCharToUTF8Char(lpInstallDir, dir, kInstallDirBytes);
    return 0;
}

int CIPRecog::SetPlatform(int platform)
{
    if (platform != kPlatformCard && platform != kPlatformBusinessCard)
        return 0;
    m_currPlatform = platform;
    return 1;
}

void CIPRecog::SetType(int subType)
{
    m_nQuelbySubType = subType;
}

void CIPRecog::ReInit()
{
    m_bInit = false;
}

int CIPRecog::RecogInit(QUELBYMAINTYPE mainType, int subType)
{
    if (m_pEngine->init(mainType, subType, lpInstallDir) != 0)
        return 1;
    m_bInit = true;
    return 0;
}

int CIPRecog::SetRecogParameter(QUELBYMAINTYPE mainType, int a, int b, int c)
{
    return m_pEngine->setParameter(mainType, a, b, c) != 0 ? 1 : 0;
}

bool CIPRecog::RecogKernerInit(QUELBYMAINTYPE mainType, int subType, int a, int b)
{
    if (RecogInit(mainType, subType) != 0)
        return false;
    // The sub type is passed twice, to init and again as the first parameter: sub type 12 gives
    // setParameter(mainType, 12, 257, 1).
    return SetRecogParameter(mainType, subType, a, b) == 0;
}

int CIPRecog::RecogChar(CRawImage* image, OCR_RESULT& result, tagRECT rect)
{
    if (rect.top >= rect.bottom || rect.left >= rect.right)
        return 2;
    OCR_REGION region;
    region.left = rect.left;
    region.top = rect.top;
    region.right = rect.right;
    region.bottom = rect.bottom;
    // A null image still reaches the engine, with the region's image fields as OCR_REGION
    // constructs them.
    if (image != nullptr) {
        region.ppImage = image->Rows();
        region.nBitCount = image->m_nBitCount;
        region.nWidth = image->m_nWidth;
        region.nHeight = image->m_nHeight;
    }
    int code = m_pEngine->recogChar(&region, &result);
    result.left = region.left;
    result.top = region.top;
    result.right = region.right;
    result.bottom = region.bottom;
    return code;
}

int CIPRecog::RecogChar2017(CRawImage* image, OCR_RESULT& result, tagRECT rect, int sub)
{
    if (!RecogKernerInit(QUELBY_CHAR_ENGINE, sub, 257, 1))
        return 1;
    return RecogChar(image, result, rect);
}

bool CIPRecog::SetPlatformRecogInfo()
{
    // On the card platform SetType must come first, since the sub type starts at -1.
    return RecogKernerInit(QUELBY_CHAR_ENGINE, m_currPlatform == kPlatformBusinessCard ? 12 : m_nQuelbySubType, 257, 1);
}
