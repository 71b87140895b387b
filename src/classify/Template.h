// Classification templates of the document-class classifier: CTemplate (one document class with its size and
// the information each filter reads) and CMainTemplate (the templates of one main id, in file order).
#pragma once

#include "classify/ClsInfoBase.h"
#include "base/StdStr.h"
#include "templates/Markup.h"

#include <cstdint>
#include <memory>
#include <vector>

class CTemplate
{
public:
    virtual ~CTemplate() = default;

    // Reads the current "Template": "MainID", "SubID" (hexadecimal), "Order", "Name", "Width", "Height" and the
    // information of each "Filter" under its "Classifier" child; always 1.
    int Read(CMarkup& xml);
    // Makes the information of the current element's kind and reads it; a type id without a kind is skipped (0).
    // The information is kept whatever its reader answers.
    int ReadFilterInfo(int typeId, CMarkup& xml);
    // The first information of that type id and index, or null.
    CClsInfoBase* GetFilterInfo(int typeId, int index) const;
    // Such information exists and is not empty.
    bool IsValid(int typeId, int index) const;
    // The "SID" of the size information with that index, or -1 (none, or one read without "SID").
    int GetTplSizeType(int index) const;
    bool IsEmpty() const { return mainId == -1 || subId == -1; }

    float width = 0.0f;
    float height = 0.0f;
    int32_t mainId = -1;
    int32_t subId = -1;
    CStdStringW name;
    int32_t order = -1;
    std::vector<std::unique_ptr<CClsInfoBase>> infos;
};

class CMainTemplate
{
public:
    virtual ~CMainTemplate() = default;

    // Takes the template: 0 for null or one of another main id; the first template sets the group's main id.
    int AddTpl(std::unique_ptr<CTemplate> tpl);
    // Null outside the list.
    CTemplate* At(int i) const;
    int Count() const { return static_cast<int>(templates.size()); }
    void ClearTpl() { templates.clear(); }

    int32_t mainId = -1;
    std::vector<std::unique_ptr<CTemplate>> templates;
};
