// CPlateNo: the check of Chinese plate numbers: a province abbreviation, a letter and five characters of the plate
// alphabet, eight characters on new-energy plates, or a special last character (trailer 挂, police 警, coach 学).
// It trims the characters to the plate, forces the first into the province abbreviations (from its candidates, a
// second reading of its box or the address corrected earlier in the same run), splits ideographs that were two
// plate characters and reads stray ideographs of the body again with the unit's Latin engines. Every change moves
// the character with its rectangle and engine index.
#pragma once

#include "image/RawImage.h"
#include "postprocess/Address.h"
#include "postprocess/CharReader.h"
#include "postprocess/UnitChars.h"
#include "templates/IDCardTemplate.h"

#include <vector>

class CPlateNo
{
public:
    explicit CPlateNo(CCharReader& reader = CLocateCharReader::Instance()) : m_pReader(&reader) {}

    // 0 when the first unit already holds a plate with a special last character; else CheckPlateNo. address is
    // the address checker of the run (null: no address to fall back on).
    int CheckPlateNumber(std::vector<COutPutResult>& fields, int index, const CAddress* address = nullptr);
    int CheckPlateNo(COutPutResult& field, const CAddress* address = nullptr);
    int IsHaveGuaOrJing(std::vector<COutPutResult>& fields, int index);
    // 1 when a plate was found (the characters cut to it), else 0.
    int IsHavePlate(CUnitChars& chars);
    int IsPlateGua(CUnitChars& chars);
    // 0 when one of the first five candidates is a province abbreviation (it becomes the first), else -1.
    static int CheckFirstChar(OCR_RESULT& c);
    bool NeedSplit(CRecogInfo& info, int i, std::vector<tagRECT>& pieces, std::vector<OCR_RESULT>& readings,
                   std::vector<libIDCardQuelby::QUELBYINDEX>& indexes);
    // The brand check's split, then each part's top and bottom moved in past rows without black pixels.
    static int SplitCcW(CRawImage& image, std::vector<tagRECT>& rects, int index);

    // Smooths the located boxes: left to right, the top and bottom of each inner box become the medians of its own
    // and its two neighbours' values (the left neighbour already smoothed). Always 0.
    static int FilterMedian(CLocateInfo& info);
    // The median of three values.
    static int mid(int a, int b, int c);

    static bool IsProvince(uint16_t c);
    static bool IsPlateChar(uint16_t c);
    static bool IsPlateLetter(uint16_t c);

private:
    // Returns true when the unit's check is done.
    bool CheckUnit(CRecogInfo& info, const CAddress* address);
    // Walks the boxes for the province box from the front, joining narrow pieces; the province box's position or
    // -1. joined is set when the box was joined from two.
    static int WalkProvinceBox(CUnitChars& chars, bool& joined);

    CCharReader* m_pReader;
};
