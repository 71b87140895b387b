/*
 * Hands each request to the process-wide character engine; a single character comes back directly
 * from RecogOneChar, while a region takes two calls, RecogOneRegion and then GetRegionResult.
 */
#include "controller/OcrEngine.h"

#include "engine/Quelby.h"

// Engines loaded through other COcrEngine objects are released too, since they share one registry.
int COcrEngine::FreeQuelbyAll()
{
    return QuelbyFreeALL();
}

int COcrEngine::LoadOneTovel(QUELBYMAINTYPE mainType, int subType, char* directory)
{
    return QuelbyInit(mainType, subType, directory);
}

int COcrEngine::FreeOneTovel(QUELBYMAINTYPE mainType, int subType)
{
    return QuelbyFree(mainType, subType);
}

int COcrEngine::FilterPlus(const wchar_t*)
{
    return QuelbySetFilterPlus();
}

int COcrEngine::SetParameter(QUELBYMAINTYPE mainType, int subType, int filterType, int fillingMethod)
{
    return QuelbySetParameter(mainType, subType, filterType, fillingMethod);
}

// The flat functions take the request by pointer and do not change it.
int COcrEngine::RecogOneChar(const OCR_REGION& region, OCR_RESULT& result)
{
    OCR_REGION request = region;
    return QuelbyRecogChar(&request, &result);
}

int COcrEngine::RecogOneRegion(const OCR_REGION& region)
{
    // The copy gives the flat function the non-const pointer it takes without casting away the
    // caller's const.
    OCR_REGION request = region;
    return QuelbyRecogRegion(&request);
}

int COcrEngine::GetRegionResult(OCR_RESULT* results, int& count)
{
    return QuelbyGetRegionResult(results, &count);
}
