#include "templates/RecordWeight.h"

#include "templates/IDCardTemplate.h"

#include <vector>

namespace {

template <typename Record> uint64_t ListWeight(const std::vector<Record>& list)
{
    uint64_t sum = 0;
    for (const Record& record : list)
        sum += RecordWeight(record);
    return sum;
}

} // namespace

uint64_t RecordWeight(const CAnchor&)
{
    return 1;
}

uint64_t RecordWeight(const CAnchorLocateInfo&)
{
    return 1;
}

uint64_t RecordWeight(const CCharRatio&)
{
    return 1;
}

uint64_t RecordWeight(const CDeriveUnit& unit)
{
    return 1 + unit.vecFlagFind.size();
}

uint64_t RecordWeight(const CFlagFind&)
{
    return 1;
}

uint64_t RecordWeight(const CFormatInfo& info)
{
    return 1 + info.vecCReplaceChar.size();
}

uint64_t RecordWeight(const CInsertChar&)
{
    return 1;
}

uint64_t RecordWeight(const CKeyWord& keyWord)
{
    return 1 + keyWord.vecCLocateAnchor.size();
}

uint64_t RecordWeight(const CLine& line)
{
    return 2 + RecordWeight(line.recogInfo) + ListWeight(line.vecRecogUnit) + ListWeight(line.vecLineKeyWord) +
           line.vecCLocateAnchor.size();
}

uint64_t RecordWeight(const CLocateAnchor&)
{
    return 1;
}

uint64_t RecordWeight(const CLocateInfo& info)
{
    return 1 + ListWeight(info.vecCLocateMethod) + info.vecImageLightType.size();
}

uint64_t RecordWeight(const CLocateLine& locate)
{
    return 1 + RecordWeight(locate.locateInfo);
}

uint64_t RecordWeight(const CLocateMethod& method)
{
    return 1 + method.vecProcessImage.size() + RecordWeight(method.quelbyInfo);
}

uint64_t RecordWeight(const CLocateRecogUnit& locate)
{
    return 1 + locate.vecAnchorLocateInfo.size();
}

uint64_t RecordWeight(const CLocateRegion& locate)
{
    return 1 + locate.vecProcessImage.size() + locate.vecAnchorLocateInfo.size() + locate.vecCLocateAnchor.size() +
           locate.vecImageLightType.size();
}

uint64_t RecordWeight(const CMergeUnit&)
{
    return 1;
}

uint64_t RecordWeight(const COutPutResult& field)
{
    return 2 + RecordWeight(field.formatInfo) + ListWeight(field.vecRecogUnit);
}

uint64_t RecordWeight(const CProcessImage&)
{
    return 1;
}

uint64_t RecordWeight(const CQuelbyInfo& engine)
{
    return 1 + engine.vecCharRatio.size();
}

uint64_t RecordWeight(const CRecogInfo& info)
{
    return 1 + RecordWeight(info.locateInfo) + ListWeight(info.vecQuelby) + info.vecImageLightType.size();
}

uint64_t RecordWeight(const CRecogUnit& unit)
{
    return 1 + RecordWeight(unit.locateRecogUnit) + RecordWeight(unit.recogInfo) + unit.vecCInsertChar.size();
}

uint64_t RecordWeight(const CRegion& region)
{
    return 1 + region.vecImageLightType.size() + RecordWeight(region.locateRegion) + RecordWeight(region.locateLine) +
           ListWeight(region.vecLine) + region.vecProcessImage.size();
}

uint64_t RecordWeight(const CReplaceChar&)
{
    return 1;
}

uint64_t RecordWeight(const CSubTemplate& sub)
{
    return 1 + ListWeight(sub.vecRegion) + ListWeight(sub.vecDeriveUnit) + sub.vecAnchor.size() +
           sub.vecMergeUnit.size() + ListWeight(sub.vecOutPutResult);
}

uint64_t RecordWeight(const CIDCardTemplate& card)
{
    uint64_t weight = 1 + card.vecProcessImage.size() + ListWeight(card.vecRegion) + ListWeight(card.vecDeriveUnit) +
                      card.vecAnchor.size() + ListWeight(card.vecOutPutResult) + card.vecMergeUnit.size() +
                      ListWeight(card.vecAllRecogUnit);
    for (const CAutoProcess::AutoProcessMode& mode : card.vecAutoProcess)
        weight += 1 + mode.vecAutoProcess.size();
    return weight;
}
