// Fields for the checker benchmarks: one recognition unit over the characters, its rectangle list the characters'
// boxes, and the text of a field's first unit.
#pragma once

#include "templates/IDCardTemplate.h"

#include <string>
#include <vector>

namespace checkerbench {

inline COutPutResult FieldOf(const std::vector<OCR_RESULT>& chars)
{
    COutPutResult f;
    CRecogUnit u;
    u.recogInfo.vecResult = chars;
    for (const OCR_RESULT& c : chars) {
        u.recogInfo.locateInfo.vecCharRect.push_back({c.left, c.top, c.right, c.bottom});
        u.recogInfo.vecQuelbyIndex.emplace_back();
    }
    if (!chars.empty())
        u.rect = {chars.front().left, 0, chars.back().right, 60};
    f.vecRecogUnit.push_back(u);
    return f;
}

inline std::wstring TextOf(const std::vector<OCR_RESULT>& chars)
{
    std::wstring s;
    for (const OCR_RESULT& c : chars)
        s += static_cast<wchar_t>(c.wCode[0]);
    return s;
}

inline std::wstring TextOf(const COutPutResult& f)
{
    return f.vecRecogUnit.empty() ? std::wstring() : TextOf(f.vecRecogUnit[0].recogInfo.vecResult);
}

} // namespace checkerbench
