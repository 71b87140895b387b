// One document type of "CARDINFO.xml" and one country or region of "COUNTRY_REGION_INFO.xml".
#pragma once

#include "base/StdStr.h"

#include <cstdint>

class CCardDescripInfo
{
public:
    CStdStringW chnName;
    CStdStringW engName;
    int32_t mainId = 0;
    bool autoClass = false;
    int32_t regionCode = 0; // code of the document's country or region
    int32_t sizeType = 0;
};

class CCountryRegionInfo
{
public:
    CStdStringW engName;
    CStdStringW chnName;
    int32_t code = 0;
};
