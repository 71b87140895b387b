// The XML reader of the template and classifier files: encodings, parsing and the cursor's moves, driven by the
// element names the document itself holds.
#include "templates/Markup.h"

#include <string>
#include <vector>

namespace {

// Walks the current level: every element found by its own name, its attributes and text read, its children
// walked in turn, a bounded depth down.
void Walk(CMarkup& xml, const std::vector<std::wstring>& names, int depth)
{
    if (depth > 32)
        return;
    for (const std::wstring& name : names) {
        while (xml.FindElem(name.c_str())) {
            xml.GetTagName();
            xml.GetAttrib(L"nIndex");
            xml.GetData();
            if (xml.IntoElem()) {
                Walk(xml, names, depth + 1);
                xml.OutOfElem();
            }
        }
        xml.ResetChildPos();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CMarkup xml;
    if (!xml.SetDoc(reinterpret_cast<const char*>(data), size))
        return 0;
    // The names to look for: the tag names of the root's children as the reader finds them, and a few fixed ones.
    std::vector<std::wstring> names = {L"IDCARD", L"CIDCardTemplate", L"vecRegion", L"CRegion", L"RECT"};
    for (size_t i = 0; i + 1 < size && names.size() < 16; ++i)
        if (data[i] == '<' && data[i + 1] >= 'A' && data[i + 1] <= 'z') {
            std::wstring name;
            for (size_t j = i + 1; j < size && name.size() < 24 && data[j] > ' ' && data[j] != '>' && data[j] != '/';
                 ++j)
                name.push_back(static_cast<wchar_t>(data[j]));
            names.push_back(name);
        }
    Walk(xml, names, 0);
    xml.ResetPos();
    Walk(xml, names, 0);
    return 0;
}
