// CClassifierID: one class of a PCA model, owning the run of sample columns first..last (inclusive) of the
// training matrices.
#pragma once

#include "base/StdStr.h"

class CClassifierID
{
public:
    virtual ~CClassifierID() = default;

    // Counts one more sample, moving the last column on when the class then holds more than one; 0 (nothing
    // counted) while either column is unset (-1), else 1.
    int Add();

    int m_nSampleCount = 0;
    int m_nClassId = -1;
    CStdStr<wchar_t> m_strName = L"Undefined";
    int m_nFirst = -1;
    int m_nLast = -1;
};
