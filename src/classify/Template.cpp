/*
 * Fills a document template from the XML cursor and answers lookups in it by type id and index.
 * Read hands each filter element to ReadFilterInfo, which has a factory create the matching reader
 * and stores it; IsValid and GetTplSizeType then search that list through GetFilterInfo.
 */
#include "classify/Template.h"

#include "classify/Tool.h"
#include "base/CommanfuncIDCard.h"

int CTemplate::Read(CMarkup& xml)
{
    mainId = CTool::str16ToInt(xml.GetAttrib(L"MainID"));
    subId = CTool::str16ToInt(xml.GetAttrib(L"SubID"));
    order = CCommanfuncIDCard::Wtoi(xml.GetAttrib(L"Order").c_str());
    name = xml.GetAttrib(L"Name");
    width = static_cast<float>(CCommanfuncIDCard::Wtof(xml.GetAttrib(L"Width").c_str()));
    height = static_cast<float>(CCommanfuncIDCard::Wtof(xml.GetAttrib(L"Height").c_str()));
    xml.IntoElem();
    if (xml.FindElem(L"Classifier")) {
        xml.IntoElem();
        while (xml.FindElem(L"Filter"))
            ReadFilterInfo(CTool::str16ToInt(xml.GetAttrib(L"TypeID")), xml);
        xml.OutOfElem();
    }
    // Balances the IntoElem above, so the caller's cursor is back on the template element and can
    // move to the next one.
    xml.OutOfElem();
    return 1;
}

int CTemplate::ReadFilterInfo(int typeId, CMarkup& xml)
{
    std::unique_ptr<CClsInfoBase> info = CClsInfoFactory().CreateBaseInfo(typeId);
    if (!info)
        return 0;
    const int code = info->Read(xml);
    infos.push_back(std::move(info));
    return code;
}

CClsInfoBase* CTemplate::GetFilterInfo(int typeId, int index) const
{
    for (const auto& info : infos)
        if (info->typeId == typeId && info->index == index)
            return info.get();
    return nullptr;
}

bool CTemplate::IsValid(int typeId, int index) const
{
    CClsInfoBase* info = GetFilterInfo(typeId, index);
    return info != nullptr && !info->IsEmpty();
}

int CTemplate::GetTplSizeType(int index) const
{
    // The cast gives null both for missing information and for another class, so either case ends
    // in -1.
    const auto* info = dynamic_cast<const CClsSizeInfo*>(GetFilterInfo(1, index));
    return info ? info->sizeType : -1;
}

int CMainTemplate::AddTpl(std::unique_ptr<CTemplate> tpl)
{
    if (!tpl)
        return 0;
    // An empty group takes over the id even after ClearTpl, which leaves the old mainId in place.
    if (templates.empty())
        mainId = tpl->mainId;
    else if (tpl->mainId != mainId)
        return 0;
    templates.push_back(std::move(tpl));
    return 1;
}

CTemplate* CMainTemplate::At(int i) const
{
    if (i < 0 || i >= Count())
        return nullptr;
    return templates[static_cast<size_t>(i)].get();
}
