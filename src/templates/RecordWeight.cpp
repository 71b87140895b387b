/*
 * Adds up the bytes a copy of each template record takes. A record's sizeof already covers the
 * records embedded in it, so an overload starts from sizeof and adds what the lists hold, its own
 * and those of embedded records. ListWeight and Inner call back into the overloads, so a template
 * is weighed depth first through regions, lines and units down to plain entries.
 */
#include "templates/RecordWeight.h"

#include "templates/IDCardTemplate.h"

#include <vector>

namespace {

// The bytes of a list of records that own lists of their own: each record's weight.
template <typename Record> uint64_t ListWeight(const std::vector<Record>& list)
{
    uint64_t sum = 0;
    // The element type picks the overload, so nested lists are followed to their end. The header
    // declares the overloads ahead of this template, which lets the definitions below stand in any
    // order.
    for (const Record& record : list)
        sum += RecordWeight(record);
    return sum;
}

// The bytes of a list of plain records (or numbers), which own nothing more.
template <typename Item> uint64_t Items(const std::vector<Item>& list)
{
    // Right only for elements whose weight is their sizeof: a type that gains a list of its own
    // has to move to ListWeight in each owner.
    return static_cast<uint64_t>(list.size()) * sizeof(Item);
}

// The bytes a record held inside another adds beyond its own place there: what its lists hold.
template <typename Record> uint64_t Inner(const Record& record)
{
    // Cannot wrap below zero, since each overload starts from the sizeof of its record. A record
    // of 100 bytes with 40 bytes of list entries gives 40; the 100 are already in the owner's
    // sizeof and would count twice.
    return RecordWeight(record) - sizeof(Record);
}

} // namespace

uint64_t RecordWeight(const CAnchor&)
{
    return sizeof(CAnchor);
}

uint64_t RecordWeight(const CAnchorLocateInfo&)
{
    return sizeof(CAnchorLocateInfo);
}

uint64_t RecordWeight(const CCharRatio&)
{
    return sizeof(CCharRatio);
}

uint64_t RecordWeight(const CDeriveUnit& unit)
{
    return sizeof(CDeriveUnit) + Items(unit.vecFlagFind);
}

uint64_t RecordWeight(const CFlagFind&)
{
    return sizeof(CFlagFind);
}

uint64_t RecordWeight(const CFormatInfo& info)
{
    return sizeof(CFormatInfo) + Items(info.vecCReplaceChar);
}

uint64_t RecordWeight(const CInsertChar&)
{
    return sizeof(CInsertChar);
}

uint64_t RecordWeight(const CKeyWord& keyWord)
{
    return sizeof(CKeyWord) + Items(keyWord.vecCLocateAnchor);
}

uint64_t RecordWeight(const CLine& line)
{
    // reconvertInfo owns no list, so sizeof(CLine) covers it and it needs no term here.
    return sizeof(CLine) + Inner(line.recogInfo) + ListWeight(line.vecRecogUnit) + ListWeight(line.vecLineKeyWord) +
           Items(line.vecCLocateAnchor);
}

uint64_t RecordWeight(const CLocateAnchor&)
{
    return sizeof(CLocateAnchor);
}

uint64_t RecordWeight(const CLocateInfo& info)
{
    return sizeof(CLocateInfo) + ListWeight(info.vecCLocateMethod) + Items(info.vecImageLightType);
}

uint64_t RecordWeight(const CLocateLine& locate)
{
    return sizeof(CLocateLine) + Inner(locate.locateInfo);
}

uint64_t RecordWeight(const CLocateMethod& method)
{
    return sizeof(CLocateMethod) + Items(method.vecProcessImage) + Inner(method.quelbyInfo);
}

uint64_t RecordWeight(const CLocateRecogUnit& locate)
{
    return sizeof(CLocateRecogUnit) + Items(locate.vecAnchorLocateInfo);
}

uint64_t RecordWeight(const CLocateRegion& locate)
{
    return sizeof(CLocateRegion) + Items(locate.vecProcessImage) + Items(locate.vecAnchorLocateInfo) +
           Items(locate.vecCLocateAnchor) + Items(locate.vecImageLightType);
}

uint64_t RecordWeight(const CMergeUnit&)
{
    return sizeof(CMergeUnit);
}

uint64_t RecordWeight(const COutPutResult& field)
{
    return sizeof(COutPutResult) + Inner(field.formatInfo) + ListWeight(field.vecRecogUnit);
}

uint64_t RecordWeight(const CProcessImage&)
{
    return sizeof(CProcessImage);
}

uint64_t RecordWeight(const CQuelbyInfo& engine)
{
    return sizeof(CQuelbyInfo) + Items(engine.vecCharRatio);
}

uint64_t RecordWeight(const CRecogInfo& info)
{
    return sizeof(CRecogInfo) + Inner(info.locateInfo) + ListWeight(info.vecQuelby) + Items(info.vecImageLightType);
}

uint64_t RecordWeight(const CRecogUnit& unit)
{
    return sizeof(CRecogUnit) + Inner(unit.locateRecogUnit) + Inner(unit.recogInfo) + Items(unit.vecCInsertChar);
}

uint64_t RecordWeight(const CRegion& region)
{
    return sizeof(CRegion) + Items(region.vecImageLightType) + Inner(region.locateRegion) + Inner(region.locateLine) +
           ListWeight(region.vecLine) + Items(region.vecProcessImage);
}

uint64_t RecordWeight(const CReplaceChar&)
{
    return sizeof(CReplaceChar);
}

uint64_t RecordWeight(const CSubTemplate& sub)
{
    return sizeof(CSubTemplate) + ListWeight(sub.vecRegion) + ListWeight(sub.vecDeriveUnit) + Items(sub.vecAnchor) +
           Items(sub.vecMergeUnit) + ListWeight(sub.vecOutPutResult);
}

uint64_t RecordWeight(const CIDCardTemplate& card)
{
    uint64_t weight = sizeof(CIDCardTemplate) + Items(card.vecProcessImage) + ListWeight(card.vecRegion) +
                      ListWeight(card.vecDeriveUnit) + Items(card.vecAnchor) + ListWeight(card.vecOutPutResult) +
                      Items(card.vecMergeUnit) + ListWeight(card.vecAllRecogUnit);
    // A mode has no overload of its own, so its size and its list are added by hand.
    for (const CAutoProcess::AutoProcessMode& mode : card.vecAutoProcess)
        weight += sizeof(mode) + Items(mode.vecAutoProcess);
    return weight;
}
