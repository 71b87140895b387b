// Merge rules for the interpreter tests: a rule from output field 1 (source) to output field 2 (destination), and
// a case of texts before and after.
#pragma once

#include "templates/OutPutResult.h"

namespace fixture {

inline CMergeUnit Rule(int code, const wchar_t* strSrc = L"", const wchar_t* strDest = L"", int pos = 0, int meet = 1,
                       int sync = 0)
{
    CMergeUnit u;
    u.nOperateType = code;
    u.nSrcUnitIndex = 1;
    u.nSrcUnitType = 4;
    u.nDestUnitIndex = 2;
    u.nDestUnitType = 4;
    u.strSrc = strSrc;
    u.strDest = strDest;
    u.nProcessPos = pos;
    u.bMeet = meet;
    u.bSynchronous = sync;
    return u;
}

struct OpCase
{
    const char* what;
    CMergeUnit rule;
    const wchar_t* s;
    const wchar_t* d;
    const wchar_t* s2;
    const wchar_t* d2;
};

} // namespace fixture
