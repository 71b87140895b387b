// CChineseCommercialCode: the Chinese commercial (telegraph) codes of "chinese_commercial_code.txt", four digits per
// character, with a mainland form (column 0) and a Taiwan form (column 1) of each code.
#pragma once

#include "base/StdStr.h"
#include "postprocess/FieldDictionary.h"

#include <string>

class CChineseCommercialCode
{
public:
    // 1 when the codes are loaded (now or before), 0 when the file cannot be opened.
    int loadData(const wchar_t* path);
    // out := the characters of column index (0 or 1) for every four-digit group of the digits of str that has a code;
    // str becomes those digits less the leading (count mod 4). 0 for another index (str kept) and for fewer than 8
    // digits (str emptied); else 1.
    int mapCode(std::wstring& str, int index, std::wstring& out) const;
    void Free();

private:
    CFieldDictionaries m_dic; // only its commercial-code map is used
};
