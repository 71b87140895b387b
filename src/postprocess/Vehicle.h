// CVehicle: the vehicle types of "VehicleType.txt" (spaces dropped), matched against a recognised type.
#pragma once

#include "base/StdStr.h"
#include "postprocess/FieldDictionary.h"

class CVehicle
{
public:
    // 1 when the list is loaded (now or before), 0 when the file cannot be opened.
    int LoadVehicleType(const CStdStr<wchar_t>& path);
    // The first type with the highest score above 0, the score being the alignment total times the summed lengths
    // over their product (200 for an exact match); the last type of the list when that score is below threshold or
    // no type scores; empty for an empty list. score (when given) receives the best score.
    CStdStr<wchar_t> GetMaxMatchVehicleType(const CStdStr<wchar_t>& text, int threshold, int* score = nullptr) const;
    void Free();

private:
    CFieldDictionaries m_dic; // only its vehicle-type list is used
};
