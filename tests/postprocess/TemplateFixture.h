// A small template built in code for the post-processing tests: one region with one line whose recognition units
// carry characters with chosen distances and boxes, and output fields numbered as the test asks.
#pragma once

#include "CharsFixture.h"
#include "templates/IDCardTemplate.h"

#include <string>
#include <vector>

namespace fixture {

// A character with the first two distances d0 and d1, its box at slot x of width 16 and height 30.
inline OCR_RESULT Scored(wchar_t code, uint16_t d0, uint16_t d1, int x = 0)
{
    OCR_RESULT c = Char(std::wstring(1, code), x);
    c.wDistance[0] = d0;
    c.wDistance[1] = d1;
    return c;
}

// A unit of field nIndex over text, placed at rect; every character scores (1 - 100 / 200) = 50.
inline CRecogUnit TextUnit(int nIndex, const std::wstring& text, tagRECT rect = {0, 0, 10, 10})
{
    std::vector<OCR_RESULT> chars;
    for (size_t i = 0; i < text.size(); ++i)
        chars.push_back(Scored(text[i], 100, 200, static_cast<int>(i)));
    CRecogUnit u = Unit(chars, nIndex);
    u.rect = rect;
    return u;
}

inline COutPutResult Field(int nIndex, int type = 20, const wchar_t* name = L"", const wchar_t* nameEng = L"")
{
    COutPutResult f;
    f.nIndex = nIndex;
    f.cellRecogType = type;
    f.cellName = name;
    f.cellNameEng = nameEng;
    return f;
}

// A template of the given main id whose one line holds units.
inline CIDCardTemplate Template(int mainId, std::vector<COutPutResult> fields, std::vector<CRecogUnit> units)
{
    CIDCardTemplate t;
    t.nMainDocumentID = mainId;
    t.vecOutPutResult = std::move(fields);
    CLine line;
    line.vecRecogUnit = std::move(units);
    CRegion region;
    region.vecLine.push_back(std::move(line));
    t.vecRegion.push_back(std::move(region));
    return t;
}

} // namespace fixture
