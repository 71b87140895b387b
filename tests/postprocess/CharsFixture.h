// Builds recognised characters for the checker tests: one code per character, optional further candidates, and
// boxes laid out left to right so that geometry and the parallel lists can be followed.
#pragma once

#include "engine/QuelbyTypes.h"
#include "templates/RecogUnit.h"

#include <string>
#include <vector>

namespace fixture {

// A character at slot x with the given candidates (best first); the rest of the ten are empty.
inline OCR_RESULT Char(const std::wstring& candidates, int x = 0, int distance = 100)
{
    OCR_RESULT c{};
    c.left = x * 20;
    c.right = x * 20 + 16;
    c.top = 10;
    c.bottom = 40;
    for (int k = 0; k < kQuelbyCandidates; ++k) {
        bool set = static_cast<size_t>(k) < candidates.size();
        c.wCode[k] = set ? static_cast<uint16_t>(candidates[static_cast<size_t>(k)]) : kQuelbyEmptyCode;
        c.wDistance[k] = set ? static_cast<uint16_t>(distance + 10 * k) : kQuelbyEmptyDistance;
    }
    return c;
}

// One character per code of text, boxes at slots 0, 1, 2, ...
inline std::vector<OCR_RESULT> Chars(const std::wstring& text)
{
    std::vector<OCR_RESULT> out;
    for (size_t i = 0; i < text.size(); ++i)
        out.push_back(Char(std::wstring(1, text[i]), static_cast<int>(i)));
    return out;
}

inline std::wstring Text(const std::vector<OCR_RESULT>& chars)
{
    std::wstring s;
    for (const OCR_RESULT& c : chars)
        s += static_cast<wchar_t>(c.wCode[0]);
    return s;
}

// A recognition unit holding chars, with the parallel rectangle and engine-index lists filled so that entry i
// names character i (rectangle left = 1000 + i, engine index = i).
inline CRecogUnit Unit(const std::vector<OCR_RESULT>& chars, int nIndex = 1)
{
    CRecogUnit u;
    u.nIndex = nIndex;
    u.recogInfo.vecResult = chars;
    for (size_t i = 0; i < chars.size(); ++i) {
        tagRECT r;
        r.left = 1000 + static_cast<int>(i);
        r.right = r.left + 1;
        r.bottom = 1;
        u.recogInfo.locateInfo.vecCharRect.push_back(r);
        libIDCardQuelby::QUELBYINDEX q;
        q.nQuelbyIndex = static_cast<int>(i);
        u.recogInfo.vecQuelbyIndex.push_back(q);
    }
    return u;
}

// A unit whose rectangle list holds the characters' own boxes (the unit's image at the page's origin); engine
// index i names character i.
inline CRecogUnit UnitAtBoxes(const std::vector<OCR_RESULT>& chars)
{
    CRecogUnit u = Unit(chars);
    u.recogInfo.locateInfo.vecCharRect.clear();
    for (const OCR_RESULT& c : chars)
        u.recogInfo.locateInfo.vecCharRect.push_back({c.left, c.top, c.right, c.bottom});
    return u;
}

// The original positions of a unit's characters as its parallel lists now name them; -2 when the two lists
// disagree or are not parallel to the characters.
inline std::vector<int> Origins(const CRecogUnit& u)
{
    const auto& info = u.recogInfo;
    std::vector<int> out;
    if (info.locateInfo.vecCharRect.size() != info.vecResult.size() ||
        info.vecQuelbyIndex.size() != info.vecResult.size())
        return {-2};
    for (size_t i = 0; i < info.vecResult.size(); ++i) {
        int a = info.locateInfo.vecCharRect[i].left - 1000, b = info.vecQuelbyIndex[i].nQuelbyIndex;
        out.push_back(a == b ? a : -2);
    }
    return out;
}

} // namespace fixture
