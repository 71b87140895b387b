// CFilterKeyWord: the keyword filter (type 0x2) of the document-class classifier. For every candidate template
// with keyword information for this filter it cuts the template's key-word regions out of the image, finds the
// character boxes, reads them with the character engine, aligns the text with the template's key words and
// scores the template; templates without keyword information pass through.
#pragma once

#include "classify/ClsInfoBase.h"
#include "classify/FilterBase.h"
#include "classify/TextLine.h"

#include <cstdint>
#include <vector>

// Character height, width and blank in pixels of the image.
struct CHAR_CONFIG
{
    float fCharH = 0.0f;
    float fCharW = 0.0f;
    float fBlank = 0.0f;
};

class CFilterKeyWord : public CFilterBase
{
public:
    // "TypeID", "Order", "FilterThresh", "OutputType" and "MatchType" required; "Name" and the "NOKEYWORD" child's
    // "DefaultThresh" optional.
    bool Init(CMarkup* xml, CStdStr<wchar_t> configDir) override;
    int Filter(CRawImage& image, int xDpi, int yDpi, const std::vector<CTemplate*>& candidates) override;

    bool IsNeed(const CTemplate* t) const { return t != nullptr && t->GetFilterInfo(2, m_nOrder) != nullptr; }
    bool HaveKeywords(const CTemplate& t) const;
    void DistinguishTpls(const std::vector<CTemplate*>& all, std::vector<CTemplate*>& need,
                         std::vector<CTemplate*>& others) const;
    // Reads every region of the template into m_strRecog; an empty region box ends the reading.
    void GetRecogInfo(CRawImage& image, const CTemplate& t);
    void LayoutAnalysis(CRawImage& bilevel, const KEY_WORD_INFO& region, CHAR_CONFIG config);
    void AdjustLayouAnalysisResult(std::vector<CTextLine>& lines, const KEY_WORD_INFO& region, CHAR_CONFIG config);
    void RecogLayout(CRawImage& region, const KEY_WORD_INFO& info);
    void PreProcess(CRawImage& src, CRawImage& dst, const KEY_WORD_INFO& info);
    void GetTplKeyWords(const CTemplate& t);
    // The rate of the text read against the key words; matched is the number of characters aligned equal. A
    // template whose "CharNum" values add up to 0 rates 0 unless the rate is the matched count.
    float GetMatchRate(int& matched);
    float GetTplKeywordCheckThresh(const CTemplate& t) const;
    // Orders the results by "MatchType" (at least two).
    void SetValidTpl(std::vector<CFilterResult>& results) const;
    void SetOutputTpls(const std::vector<CTemplate*>& all, const std::vector<CTemplate*>& accepted,
                       const std::vector<CTemplate*>& others);

    int32_t m_nOrder = 0;
    int32_t m_nXDpi = 0;
    int32_t m_nYDpi = 0;
    std::vector<tagRECT> m_vecCharRects;
    CStdStringW m_strRecog;
    CStdStringW m_strKeyWords;
    int32_t m_nKeyCharTotal = 0;
    // 0 first acceptance, other values ranking.
    int32_t m_nOutputType = 0;
    // 1 matched counts, others fractions; 2 also ranks by count first.
    int32_t m_nMatchType = 0;
    float m_fDefaultThresh = 0.7f;

private:
    void Traverse(CRawImage& image, const std::vector<CTemplate*>& candidates);
};

// The registration of the filter type.
extern const CFilterRegistrar kFilterKeyWordRegistrar;
