// CCharReader: how the field checkers read one character box of a recognition setting again. The library reads
// through the character locator; tests put a reader of their own in its place.
#pragma once

#include "engine/QuelbyTypes.h"
#include "templates/QuelbyIndex.h"
#include "templates/RecogUnit.h"

class CCharReader
{
public:
    virtual ~CCharReader() = default;
    // Reads box `box` of the setting's rectangle list with its engines (every engine when index's engine index is
    // -1, else that one) into index and result: 0 done, 1 no engines, 2 box out of range; a reading no engine
    // accepted leaves confidence 0 and result untouched.
    virtual int GetCharQuelby(CRecogInfo& info, int box, libIDCardQuelby::QUELBYINDEX& index, OCR_RESULT& result) = 0;
};

// The reader of the library: a character locator built for each reading.
class CLocateCharReader : public CCharReader
{
public:
    int GetCharQuelby(CRecogInfo& info, int box, libIDCardQuelby::QUELBYINDEX& index, OCR_RESULT& result) override;
    // The one reader the checkers share; it holds nothing.
    static CCharReader& Instance();
};
