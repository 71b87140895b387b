// How attribute text of the template files becomes values, and the small readers every record shares: the RECT
// element and the light-type list. Each record's reader names the rule of each of its attributes.
#pragma once

#include "base/StdStr.h"
#include "image/ImageTypes.h"
#include "templates/Markup.h"
#include "templates/RecordWeight.h"

#include <cstdint>
#include <vector>

namespace xmlvalue {

// Integer rule: leading white space, an optional sign and the digits up to the first other character, as atoi
// reads them; empty text or text without a leading number gives 0. Values beyond 32 bits saturate.
int32_t Int(const wchar_t* text);
inline int32_t Int(const CMarkup& xml, const wchar_t* name)
{
    return Int(xml.GetAttrib(name).c_str());
}
// Non-zero rule: true when the integer rule gives anything but 0.
inline bool NonZero(const CMarkup& xml, const wchar_t* name)
{
    return Int(xml, name) != 0;
}
// Exactly-one rule: true only when the integer rule gives 1.
inline bool ExactlyOne(const CMarkup& xml, const wchar_t* name)
{
    return Int(xml, name) == 1;
}
// First-character rule: a non-empty text sets the flag to (first character is '1'); an empty or absent one keeps it.
void FirstChar(const CMarkup& xml, const wchar_t* name, bool& flag);
// Whole-text rule: true only when the whole text is "1".
inline bool WholeText(const CMarkup& xml, const wchar_t* name)
{
    return xml.GetAttrib(name) == L"1";
}
// Conditional integer: stored only when the integer rule gives a value above 0.
void Conditional(const CMarkup& xml, const wchar_t* name, int32_t& value);
// Text rule: the attribute text, empty when absent.
inline CStdStringW Text(const CMarkup& xml, const wchar_t* name)
{
    return xml.GetAttrib(name);
}

// Copies text into a fixed array of capacity wide characters, cut to capacity - 1 and zero-terminated.
void CopyFixed(wchar_t* out, size_t capacity, const wchar_t* text);

// value * size / 10000 in 32-bit signed arithmetic (the product is formed in 64 bits and saturated, so absurd
// template values cannot overflow), truncating toward zero.
int32_t Scale(int32_t value, int size);

} // namespace xmlvalue

// The list reader the records share: clear the list (before looking for the wrapper when clearFirst, else only
// once it is found), enter the wrapper, let one working record read item after item and append a copy after each
// success, leave the wrapper. 0 when the wrapper is absent, else 1. Whatever an item does not set keeps the value
// of the previous item. Each copy is charged to the document's work budget; the list ends once it is spent.
template <typename Record>
int ReadRecordList(CMarkup& xml, const wchar_t* wrapper, std::vector<Record>& list, bool clearFirst)
{
    if (clearFirst)
        list.clear();
    if (!xml.FindElem(wrapper))
        return 0;
    list.clear();
    xml.IntoElem();
    Record work;
    while (work.Read(xml) && xml.Charge(RecordWeight(work)))
        list.push_back(work);
    xml.OutOfElem();
    return 1;
}

// Light types of the images a record is read from (LIGHTTYPE values).
using LightTypeList = std::vector<LIGHTTYPE>;

// Reads a "vecImageLightType" list of "LIGHTTYPE" elements when one follows: the list is emptied and refilled;
// without the wrapper it keeps its entries. Returns 1 when the wrapper was found, else 0.
int ReadLightTypeList(CMarkup& xml, LightTypeList& lights);

// Stateless reader of the RECT element.
class CRectInfo
{
public:
    // Finds the next RECT at the current level; 1 with left, top, right and bottom read by the integer rule from
    // "Left", "Top", "Right", "Bottom"; 0 with rect unchanged when there is none.
    int Read(CMarkup& xml, tagRECT& rect);
    int Save(CMarkup& xml, tagRECT& rect);
};

// Converts a template rectangle in place: left and right by the width, top and bottom by the height.
void ConvertRect(tagRECT& rect, int width, int height);
