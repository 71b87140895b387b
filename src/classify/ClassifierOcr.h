// CClassifierOcr: how the document-class classifier reads characters. Its own reader calls the character engine's
// flat functions (classify/ClassifierOcr.cpp); tests put a scripted reader in its place. The operations are those
// of the controller's forwarding class to the engine: load one engine, set the engine for the following reads,
// read one character.
#pragma once

#include "engine/QuelbyTypes.h"

class CClassifierOcr
{
public:
    virtual ~CClassifierOcr() = default;
    // Loads the engine of that main and sub type from a UTF-8 directory; 0 when it was loaded.
    virtual int LoadOneTovel(QUELBYMAINTYPE mainType, int subType, char* directory) = 0;
    // Chooses the engine and its settings for the following reads.
    virtual int SetParameter(QUELBYMAINTYPE mainType, int subType, int filterType, int fillingMethod) = 0;
    // Reads the character in the region's rectangle: 0 with the result filled, else the engine's code.
    virtual int RecogOneChar(const OCR_REGION& region, OCR_RESULT& result) = 0;
};

// The engine's reader, which every classifier uses unless it is given another one.
CClassifierOcr& DefaultClassifierOcr();
