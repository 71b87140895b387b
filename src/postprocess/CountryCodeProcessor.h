// CCountryCodeProcessor: the country names of "country_names.txt" (lines "code|English name|Chinese name"), used to
// put the issuing country before the name of a document whose name varies with it.
#pragma once

#include "base/StdStr.h"

#include <vector>

class CCountryCodeProcessor
{
public:
    // 1 when loaded before or now from dir + "country_names.txt"; 0 when the file cannot be opened. A line whose
    // first "|" is not among its first four characters, or that has no second "|", is skipped.
    int ReadDicFile(const CStdStr<wchar_t>& dir);
    // 1 when not loaded, 2 when no code equals code, else 0 with name the English or Chinese name of the first.
    int GetCountryName(const CStdStr<wchar_t>& code, bool english, CStdStr<wchar_t>& name) const;
    void Free();
    bool Loaded() const { return m_bLoaded; }

private:
    std::vector<CStdStr<wchar_t>> m_vecCode;
    std::vector<CStdStr<wchar_t>> m_vecEnglish;
    std::vector<CStdStr<wchar_t>> m_vecChinese;
    bool m_bLoaded = false;
};
