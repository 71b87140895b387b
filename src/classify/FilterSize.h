// CFilterSize: the size filter (type 0x1) of the document-class classifier. It compares the physical size of the
// image, from its pixel size and resolution, with the candidates' own sizes or with the filter's size dictionary.
#pragma once

#include "classify/FilterBase.h"

#include <cstdint>
#include <utility>
#include <vector>

struct DICTIONARY_SIZE
{
    int32_t nID = 0;
    float fWidth = 0.0f;
    float fHeight = 0.0f;
};

class CFilterSize : public CFilterBase
{
public:
    CFilterSize() { m_fThresh = 0.95f; }

    // "TypeID" and "Order" required; "OutputType", "FilterThresh" when present; "Name"; every "Dictionary" child
    // needs "ID", "Width" and "Height".
    bool Init(CMarkup* xml, CStdStr<wchar_t> configDir) override;
    // 0 for an unusable image or no candidates; else 1 with the valid templates set.
    int Filter(CRawImage& image, int xDpi, int yDpi, const std::vector<CTemplate*>& candidates) override;

    int GetTplSizeType(const CTemplate& t) const { return t.GetTplSizeType(m_nOrder); }
    // All templates have the same size type (true for none).
    bool IsSameSize(const std::vector<CTemplate*>& templates) const;
    int CmpWithTpls(CRawImage& image, const std::vector<CTemplate*>& candidates);
    int CmpWithFilterDic(CRawImage& image, const std::vector<CTemplate*>& candidates);
    // 1 - ((W - w)^2 + (H - h)^2) / (w^2 + h^2) for the image's size in millimetres; -1 without both sizes.
    float Similarity(CRawImage& image, float width, float height) const;
    std::vector<CFilterResult> Passing(CRawImage& image, const std::vector<std::pair<float, float>>& sizes) const;
    // Nothing to decide alone: 1.
    int Classify(int, int) { return 1; }

    int32_t m_nOrder = 0;
    int32_t m_nXDpi = 0;
    int32_t m_nYDpi = 0;
    std::vector<DICTIONARY_SIZE> m_vecDictionary;
    // 0 the templates' own sizes, 1 the dictionary, other values keep nothing.
    int32_t m_nOutputType = 0;
};

// The registration of the filter type.
extern const CFilterRegistrar kFilterSizeRegistrar;
