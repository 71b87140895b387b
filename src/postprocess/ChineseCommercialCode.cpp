/*
 * Turns strings of code digits into characters by looking up four-digit groups in the dictionary's
 * map, which loadData must fill first.
 */
#include "postprocess/ChineseCommercialCode.h"

int CChineseCommercialCode::loadData(const wchar_t* path)
{
    return m_dic.loadData(CStdStr<wchar_t>(path != nullptr ? path : L""));
}

int CChineseCommercialCode::mapCode(std::wstring& str, int index, std::wstring& out) const
{
    out.clear();
    if (index != 0 && index != 1)
        return 0;
    std::wstring g;
    for (wchar_t c : str)
        if (c >= L'0' && c <= L'9')
            g += c;
    if (g.size() < 8) {
        str.clear();
        return 0;
    }
    // Surplus digits go from the front, so groups align to the end: 123456789 becomes 23456789,
    // read as 2345 and 6789.
    str = g.substr(g.size() % 4);
    const auto& codes = m_dic.CommercialCodes();
    for (size_t p = 0; p + 4 <= str.size(); p += 4) {
        auto it = codes.find(CStdStr<wchar_t>(str.substr(p, 4)));
        if (it != codes.end())
            out += it->second[static_cast<size_t>(index)];
    }
    return 1;
}

void CChineseCommercialCode::Free()
{
    m_dic.Free();
}
