// The filters of the light classifier: CIDClassifierBase and its two kinds, the size filter CSizeClassifier (keeps
// the candidates whose document size fits the image) and the text filter CTextClassifier (has the controller read a
// classification template and keeps the candidates whose text-line patterns fit what was read).
#pragma once

#include "classify/ClassifierHost.h"
#include "classify/IDClassTemplate.h"
#include "engine/QuelbyTypes.h"
#include "templates/Markup.h"
#include "templates/ProcessImgBase.h"

#include <cstdint>
#include <string>
#include <vector>

namespace libIDCardQuelby {

class CIDClassifierBase
{
public:
    virtual ~CIDClassifierBase() = default;

    // Reads the filter's own child elements of the current "Filter" element; 0 on success.
    virtual int Init(const wchar_t* engineDir, CMarkup& xml, int engineType) = 0;
    // Narrows or reorders the candidates in place; 0 lets the chain go on, any other value stops it and becomes
    // the classification's result.
    virtual int Process(std::vector<CIDClassTemplate*>& candidates, std::vector<CRawImagePlus>& images,
                        CClassifierHost& controller) = 0;
    // Releases the filter's data.
    virtual void Free() {}
    virtual int GetIndex() { return m_nIndex; }
    virtual int GetType() { return m_nType; }
    virtual void SetBaseParams(int index, int type, int validThresh)
    {
        m_nIndex = index;
        m_nType = type;
        m_nValidThresh = validThresh;
    }

    int32_t m_nValidThresh = 0;
    int32_t m_nIndex = 0;
    // 1 size filter, 3 text filter.
    int32_t m_nType = 0;
    // Image rotation reported by the filters; shared by all instances. Nothing writes it, so it stays 0.
    static int32_t m_nImageRoate;
};

// One document size: size type and width and height in thousandths of an inch.
struct SIZE_INFO_NODE
{
    int32_t nType = 0;
    int32_t nWidth = 0;
    int32_t nHeight = 0;
};

class CSizeClassifier : public CIDClassifierBase
{
public:
    // Finds "SizeInfoList" (missing: -2) and reads its "SizeInfo" nodes; 0.
    int Init(const wchar_t* engineDir, CMarkup& xml, int engineType) override;
    // Measures the first image and keeps the candidates of the size type that fits it best; always 0.
    int Process(std::vector<CIDClassTemplate*>& candidates, std::vector<CRawImagePlus>& images,
                CClassifierHost& controller) override;
    void Free() override { m_vecSizeInfo.clear(); }

    std::vector<SIZE_INFO_NODE> m_vecSizeInfo;
};

// One document class of the text filter: its type and its text-line patterns.
struct CANDIDATE_TPL_INFO
{
    int32_t nType = 0;
    std::vector<std::wstring> vecTextLines;
};

class CTextClassifier : public CIDClassifierBase
{
public:
    // Finds "RecogInfo" (missing: -1) with its "ValidFieldIndex" list and "ClassInfoList" (missing: -2); 0.
    int Init(const wchar_t* engineDir, CMarkup& xml, int engineType) override;
    // 0, or -1 when the classification template does not recognise, -2 when it reads no character.
    int Process(std::vector<CIDClassTemplate*>& candidates, std::vector<CRawImagePlus>& images,
                CClassifierHost& controller) override;
    void Free() override;

    // Highest score of the feature's text groups against the lines (0 without groups).
    int CalcSimilarity(CTextInfoFeature* feature, std::vector<OCR_RESULT*> const& lines,
                       std::vector<int> const& counts);
    // The class choice and candidate order over the lines read from the classification template.
    void SelectByText(std::vector<CIDClassTemplate*>& candidates, std::vector<OCR_RESULT*> const& lines,
                      std::vector<int> const& counts);
    // True when a's score is greater than b's.
    static bool CompareConf(CIDClassTemplate* a, CIDClassTemplate* b);

    int32_t m_nRecogMainID = 0;
    int32_t m_nRecogSubID = 0;
    std::vector<int32_t> m_vecValidFieldIndex;
    std::vector<CANDIDATE_TPL_INFO> m_vecClassInfo;
};

} // namespace libIDCardQuelby
