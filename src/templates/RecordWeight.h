// The weight of a template record: the bytes a copy of it takes, its own size and the sizes of every record and
// entry of its lists (text beyond a string's own size is not counted). The readers charge each copy they make to
// the document's budget (CMarkup::Charge) by this weight, so the memory of reading a template is bounded whatever
// its lists carry from item to item and however many sub-templates expand it.
#pragma once

#include <cstdint>

class CAnchor;
class CAnchorLocateInfo;
class CCharRatio;
class CDeriveUnit;
class CFlagFind;
class CFormatInfo;
class CIDCardTemplate;
class CInsertChar;
class CKeyWord;
class CLine;
class CLocateAnchor;
class CLocateInfo;
class CLocateLine;
class CLocateMethod;
class CLocateRecogUnit;
class CLocateRegion;
class CMergeUnit;
class COutPutResult;
class CProcessImage;
class CQuelbyInfo;
class CRecogInfo;
class CRecogUnit;
class CRegion;
class CReplaceChar;
class CSubTemplate;

uint64_t RecordWeight(const CAnchor&);
uint64_t RecordWeight(const CAnchorLocateInfo&);
uint64_t RecordWeight(const CCharRatio&);
uint64_t RecordWeight(const CDeriveUnit& unit);
uint64_t RecordWeight(const CFlagFind&);
uint64_t RecordWeight(const CFormatInfo& info);
uint64_t RecordWeight(const CInsertChar&);
uint64_t RecordWeight(const CKeyWord& keyWord);
uint64_t RecordWeight(const CLine& line);
uint64_t RecordWeight(const CLocateAnchor&);
uint64_t RecordWeight(const CLocateInfo& info);
uint64_t RecordWeight(const CLocateLine& locate);
uint64_t RecordWeight(const CLocateMethod& method);
uint64_t RecordWeight(const CLocateRecogUnit& locate);
uint64_t RecordWeight(const CLocateRegion& locate);
uint64_t RecordWeight(const CMergeUnit&);
uint64_t RecordWeight(const COutPutResult& field);
uint64_t RecordWeight(const CProcessImage&);
uint64_t RecordWeight(const CQuelbyInfo& engine);
uint64_t RecordWeight(const CRecogInfo& info);
uint64_t RecordWeight(const CRecogUnit& unit);
uint64_t RecordWeight(const CRegion& region);
uint64_t RecordWeight(const CReplaceChar&);
uint64_t RecordWeight(const CSubTemplate& sub);
// The template without its sub-templates: what each template expanded from it starts as.
uint64_t RecordWeight(const CIDCardTemplate& card);
