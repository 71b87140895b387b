// CFilterMRZ: the MRZ filter (type 0x4) of the document-class classifier. It decides whether the image carries a
// machine-readable zone of the configured shape at the configured place and, when it does, which candidate
// templates expect the flag characters (document kind, issuing state) the zone holds.
#pragma once

#include "classify/ClsInfoBase.h"
#include "classify/FilterBase.h"
#include "classify/FilterKeyWord.h"
#include "classify/TextLine.h"

#include <cstdint>
#include <vector>

// One expected MRZ line.
struct AMRZLine
{
    // The characters a read may produce; empty means any.
    CStdStringW Charset;
    int32_t CharNum = 0;
    // Share of CharNum that must be present when the match type is not 0.
    float MatchRatio = 0.0f;
    // The line spans at least 0.75 x LineWidth x image width.
    int32_t LineWidth = 0;
};

class CFilterMRZ : public CFilterBase
{
public:
    // "TypeID" and "Order" required; the rest as the filter element lays them out.
    bool Init(CMarkup* markup, CStdStr<wchar_t> directory) override;
    // 0 for an image without size or no templates (the valid templates stay); else 1.
    int Filter(CRawImage& image, int xDpi, int yDpi, const std::vector<CTemplate*>& templates) override;

    bool IsNeeded(const CTemplate& t) const { return t.GetFilterInfo(4, m_nOrder) != nullptr; }
    void GetNoMrzTpl(const std::vector<CTemplate*>& templates, std::vector<CTemplate*>& mrz,
                     std::vector<CTemplate*>& others) const;
    // 1 when the image holds the configured zone (its lines found and read), else 0.
    int IsMrzDoc(CRawImage& image);
    void AnalysisMRZ_Peak(std::vector<CTextLine>& lines, CRawImage& work, CHAR_CONFIG config);
    static float Map_Trapezoidal(int top, int bottom, int mid, int y);
    // Rows of the profile's peaks above the threshold; the peak of a rise and fall lies on the row that rose (the
    // middle of a flat top).
    static int GetPeaks(const std::vector<float>& values, int count, double threshold, std::vector<int>& out);
    void AnalysisMRZ_Slope(std::vector<CTextLine>& lines, CHAR_CONFIG config);
    bool IsValidMrz(const std::vector<CTextLine>& lines, int width, int height);
    void GetMrzContent(CRawImage& region);
    // Two 44-character lines: digit 6 becomes G in the issuing state and the nationality; an issuing state that is
    // no country code next to a "CHN" nationality becomes "CHN".
    static void CheckCountryCode(CStdStringW& line1, CStdStringW& line2);
    static bool IsCountryCode(const CStdStringW& code);
    bool CharInfoMatch() const;
    bool CmpWithTpl(const CTemplate& t, int& number);
    CStdStringW GetRecogFlagEx(const std::vector<RULE_MRZ_LINE>& rules);
    CStdStringW GetRealRecogInfo() const;
    // (m - d) x 100 / m for the Levenshtein distance d and the longer length m; 100 for two empty texts.
    static float GetEditDistance(const CStdStringW& a, const CStdStringW& b);
    bool CmpWithOcrResult(const CTemplate& t, float& distance, const std::vector<int32_t>& positions) const;
    void SetValidTpl(const std::vector<CTemplate*>& templates, const std::vector<CTemplate*>& others,
                     const std::vector<CTemplate*>& matched);
    // The found line a rule reads, or -1 when its index is outside the found lines.
    int MrzLineIndex(const RULE_MRZ_LINE& rule) const;

    int32_t m_nOrder = 0;
    int32_t m_nXDpi = 0;
    int32_t m_nYDpi = 0;
    float m_fCharH = 0.0f;
    float m_fCharW = 0.0f;
    float m_fBlank = 0.0f;
    int32_t m_nCharType = 0;
    float m_fLineBlank = 0.0f;
    int32_t m_nBinarization = 0;
    int32_t m_nRotation = 0;
    std::vector<AMRZLine> m_vecMrzLine;
    float m_fLeft = 0.0f;
    float m_fRight = 0.0f;
    float m_fTop = 0.0f;
    float m_fBottom = 0.0f;
    std::vector<CTextLine> m_vecFoundLine;
    // 0 matched, 1 templates without MRZ information, 2 matched or else those, other values matched or else all.
    int32_t m_nOutputType = 2;
    int32_t m_nOcrMainType = 0;
    int32_t m_nOcrSubType = 0;
    int32_t m_nFilterType = 0;
    int32_t m_nFillingMethod = 0;
    int32_t m_nImgType = 0;
    std::vector<int32_t> m_vecMatchPos;
    std::vector<CStdStringW> m_vecLineText;
    // One result per character of the line's text, in text order.
    std::vector<std::vector<OCR_RESULT>> m_vecLineOcr;
    // 0 exact, 1 windowed, 2 alignment.
    int32_t m_nMatchType = 0;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    bool m_bSizeMatch = true;
    float m_fSizeRatio = 0.97f;
    std::vector<int32_t> m_vecCharCount;
};

// The registration of the filter type.
extern const CFilterRegistrar kFilterMRZRegistrar;
