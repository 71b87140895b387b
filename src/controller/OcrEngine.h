// COcrEngine: the engine's forwarding class to the flat character-engine functions. It holds no data; every
// operation calls one Quelby function and answers its result.
#pragma once

#include "engine/QuelbyTypes.h"

class COcrEngine
{
public:
    // Nothing to prepare: the engine registry is process-wide. Returns 1.
    int Init() { return 1; }
    int FreeQuelbyAll();
    int LoadOneTovel(QUELBYMAINTYPE mainType, int subType, char* directory);
    int FreeOneTovel(QUELBYMAINTYPE mainType, int subType);
    // The filter text is not used by the engine's filter call.
    int FilterPlus(const wchar_t* filter);
    int SetParameter(QUELBYMAINTYPE mainType, int subType, int filterType, int fillingMethod);
    int RecogOneChar(const OCR_REGION& region, OCR_RESULT& result);
    int RecogOneRegion(const OCR_REGION& region);
    int GetRegionResult(OCR_RESULT* results, int& count);
};
