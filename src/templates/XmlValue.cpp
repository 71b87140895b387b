/*
 * Turns attribute text into numbers, flags and fixed arrays, and scales template coordinates to
 * pixels. The element readers move the shared CMarkup position and take their numbers through the
 * one Int parser. Rectangles stay in ten-thousandths until ConvertRect passes them through Scale.
 */
#include "templates/XmlValue.h"

#include <algorithm>
#include <climits>

namespace xmlvalue {

int32_t Int(const wchar_t* text)
{
    if (text == nullptr)
        return 0;
    const wchar_t* p = text;
    while (*p == L' ' || *p == L'\t' || *p == L'\n' || *p == L'\v' || *p == L'\f' || *p == L'\r')
        ++p;
    bool negative = false;
    if (*p == L'+' || *p == L'-') {
        negative = *p == L'-';
        ++p;
    }
    int64_t value = 0;
    for (; *p >= L'0' && *p <= L'9'; ++p) {
        value = value * 10 + (*p - L'0');
        // Held one above INT32_MAX so that a long digit string cannot overflow 64 bits while
        // -2147483648 still comes out exactly; the final clamp brings +2147483648 down to
        // 2147483647.
        if (value > static_cast<int64_t>(INT32_MAX) + 1)
            value = static_cast<int64_t>(INT32_MAX) + 1;
    }
    if (negative)
        value = -value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

void FirstChar(const CMarkup& xml, const wchar_t* name, bool& flag)
{
    CStdStringW text = xml.GetAttrib(name);
    if (!text.empty())
        flag = text[0] == L'1';
}

void Conditional(const CMarkup& xml, const wchar_t* name, int32_t& value)
{
    int32_t v = Int(xml, name);
    if (v > 0)
        value = v;
}

void CopyFixed(wchar_t* out, size_t capacity, const wchar_t* text)
{
    if (out == nullptr || capacity == 0)
        return;
    // Clearing the whole array also supplies the terminator: capacity 4 and the text abcdef leave
    // abc and a zero.
    std::fill(out, out + capacity, L'\0');
    if (text == nullptr)
        return;
    for (size_t i = 0; i + 1 < capacity && text[i] != 0; ++i)
        out[i] = text[i];
}

int32_t Scale(int32_t value, int size)
{
    // At size 800 a value of 1234 gives 98, and -5 gives 0.
    int64_t product = static_cast<int64_t>(value) * size / 10000;
    return static_cast<int32_t>(std::clamp<int64_t>(product, INT32_MIN, INT32_MAX));
}

} // namespace xmlvalue

int ReadLightTypeList(CMarkup& xml, LightTypeList& lights)
{
    if (!xml.FindElem(L"vecImageLightType"))
        return 0;
    lights.clear();
    xml.IntoElem();
    // An entry without a leading number still adds an element, of value 0.
    while (xml.FindElem(L"LIGHTTYPE"))
        lights.push_back(static_cast<LIGHTTYPE>(xmlvalue::Int(xml.GetData().c_str())));
    xml.OutOfElem();
    return 1;
}

int CRectInfo::Read(CMarkup& xml, tagRECT& rect)
{
    if (!xml.FindElem(L"RECT"))
        return 0;
    rect.left = xmlvalue::Int(xml, L"Left");
    rect.top = xmlvalue::Int(xml, L"Top");
    rect.right = xmlvalue::Int(xml, L"Right");
    rect.bottom = xmlvalue::Int(xml, L"Bottom");
    return 1;
}

int CRectInfo::Save(CMarkup&, tagRECT&)
{
    return 1;
}

void ConvertRect(tagRECT& rect, int width, int height)
{
    rect.left = xmlvalue::Scale(rect.left, width);
    rect.right = xmlvalue::Scale(rect.right, width);
    rect.top = xmlvalue::Scale(rect.top, height);
    rect.bottom = xmlvalue::Scale(rect.bottom, height);
}
