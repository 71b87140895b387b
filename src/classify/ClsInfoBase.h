// What a classification template keeps for one filter: CClsInfoBase and its four kinds (size type, key-word
// regions, MRZ flag rules, PCA class ids), read from the template's "Filter" children and made by type id in
// CClsInfoFactory.
#pragma once

#include "base/StdStr.h"
#include "templates/Markup.h"

#include <cstdint>
#include <memory>
#include <vector>

class CClsInfoBase
{
public:
    virtual ~CClsInfoBase() = default;
    // Reads the current element (a template's "Filter"); 1 on success.
    virtual int Read(CMarkup& xml) = 0;
    virtual bool IsEmpty() = 0;
    // "TypeID" (hexadecimal) and "Index" (decimal) of the current element; 1 only when both are present and not
    // empty.
    int ReadBaseInfo(const CMarkup& xml);

    // The "Order" of the filter this information serves.
    int32_t index = 0;
    // 1 size, 2 key words, 4 MRZ, 8 PCA.
    int32_t typeId = 0;
};

class CClsSizeInfo : public CClsInfoBase
{
public:
    // 1 when "SID" is present; without it the size type stays -1.
    int Read(CMarkup& xml) override;
    bool IsEmpty() override { return false; }

    int32_t sizeType = -1;
};

// One "Region" of a keyword information; fields of a missing "KeyWords", "OrcEngine" or "Preprocess" child
// stay 0 (empty text).
struct KEY_WORD_INFO
{
    CStdStringW strContent;
    CStdStringW strCharset;
    int32_t nCharNum = 0;
    float fCharH = 0.0f;
    float fCharW = 0.0f;
    float fBlank = 0.0f;
    int32_t nCharType = 0;
    int32_t nOcrMainType = 0;
    int32_t nOcrSubType = 0;
    int32_t nFilterType = 0;
    int32_t nFillingMethod = 0;
    int32_t nImgType = 0;
    int32_t nBinarization = 0;
    int32_t nRotation = 0;
    float fLeft = 0.0f;
    float fRight = 0.0f;
    float fTop = 0.0f;
    float fBottom = 0.0f;
};

class CClsKeyWordInfo : public CClsInfoBase
{
public:
    int Read(CMarkup& xml) override;
    bool IsEmpty() override { return vecRegions.empty(); }

    std::vector<KEY_WORD_INFO> vecRegions;
    float fCheckThresh = 0.75f;
};

// One flag rule of an MRZ information: the characters expected at positions of one MRZ line.
struct RULE_MRZ_LINE
{
    CStdStringW strFlagPos;
    CStdStringW strFlag;
    int32_t nCharNum = 0;
    int32_t nMrzLineIndex = 0;
};

class CClsMRZInfo : public CClsInfoBase
{
public:
    int Read(CMarkup& xml) override;
    bool IsEmpty() override { return vecRules.empty(); }
    // All rules' "Flag" texts joined in rule order.
    CStdStringW GetFlagInfo() const;
    // Each rule's flags laid out by their positions, one space per skipped position between two flags.
    CStdStringW GetFlagInfoEx() const;

    std::vector<RULE_MRZ_LINE> vecRules;
};

class CClsPcaInfo : public CClsInfoBase
{
public:
    int Read(CMarkup& xml) override;
    bool IsEmpty() override { return vecPcaIds.empty(); }

    std::vector<int32_t> vecPcaIds;
};

class CClsInfoFactory
{
public:
    virtual ~CClsInfoFactory() = default;
    // A new information of that kind (1, 2, 4, 8), or null for another type id.
    std::unique_ptr<CClsInfoBase> CreateBaseInfo(int typeId);
};
