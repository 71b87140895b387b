// CClsTemplate: one class of the PCA model's class table: its class id and name.
#pragma once

#include <cstdint>

class CClsTemplate
{
public:
    virtual ~CClsTemplate() = default;

    int32_t nClassId = 0;
    // At most 259 characters and a terminator.
    wchar_t szName[260] = {0};
};
