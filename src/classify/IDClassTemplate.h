// CIDClassTemplate: one classification template of the light classifier file (a document type with the features
// its filters look at), and the features CClassFeatureBase, CTextInfoFeature (text-line patterns of the text filter)
// and CMLInfoFeature (an SVM type, read and kept).
#pragma once

#include "base/StdStr.h"
#include "templates/Markup.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace libIDCardQuelby {

// A feature of a template for the filter of index nIndex; nType 2 machine-learning feature, 3 text feature.
class CClassFeatureBase
{
public:
    virtual ~CClassFeatureBase() = default;
    // Reads the feature's children of the current "FilterInfo" element; 0 on success.
    virtual int ReadXml(CMarkup& xml) = 0;

    int32_t nIndex = 0;
    int32_t nType = 0;
};

class CTextInfoFeature : public CClassFeatureBase
{
public:
    // Finds "ClassInfo" (missing: -1), reads its "Type" and one group of "TextLine" patterns per "TextInfo"; 0.
    int ReadXml(CMarkup& xml) override;

    std::vector<std::vector<std::wstring>> vecTextGroups;
    int32_t nClassType = 0;
};

class CMLInfoFeature : public CClassFeatureBase
{
public:
    // Finds "SvmInfo" (missing: -1) and reads its "Type"; 0.
    int ReadXml(CMarkup& xml) override;

    int32_t nSvmType = 0;
};

class CIDClassTemplate
{
public:
    CIDClassTemplate() = default;
    CIDClassTemplate(const CIDClassTemplate&) = delete;
    CIDClassTemplate& operator=(const CIDClassTemplate&) = delete;
    ~CIDClassTemplate() = default;

    // Reads the next "Template" element at the current level: 0; -1 when there is none; -2 for a "FilterInfo" of a
    // type other than 2 or 3; -3 when a feature fails to read (on -2 and -3 the features are released).
    int ReadXml(CMarkup& xml);
    // 1 when a feature belongs to the filter of that index, else 0.
    int IsHit(int filterIndex) const;
    // The first feature of that filter index, or null.
    CClassFeatureBase* GetClassFeature(int filterIndex) const;
    void AddClassFeature(std::unique_ptr<CClassFeatureBase> feature);
    void FreeFeatures();

    int32_t nMainID = 0;
    int32_t nSubID = 0;
    CStdStringW strName;
    std::vector<std::unique_ptr<CClassFeatureBase>> vecFeatures;
    // Similarity written by the text filter; 0 at the start of each classification.
    int32_t nScore = 0;
    // Size type of the size filter; 4 marks templates of the ClassifyCCJR route.
    int32_t nSizeType = 0;
    bool bIsBase = false;
    bool bEnable = false;
};

} // namespace libIDCardQuelby
