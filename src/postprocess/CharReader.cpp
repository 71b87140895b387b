/*
 * Passes each box reading to a character locator built for that call, behind one shared reader
 * object.
 */
#include "postprocess/CharReader.h"

#include "locate/LocateChar.h"

int CLocateCharReader::GetCharQuelby(CRecogInfo& info, int box, libIDCardQuelby::QUELBYINDEX& index, OCR_RESULT& result)
{
    CLocateChar locator;
    return locator.GetCharQuelby(info, box, index, result);
}

CCharReader& CLocateCharReader::Instance()
{
    static CLocateCharReader reader;
    return reader;
}
