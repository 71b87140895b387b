// CAutoCrop: finds documents in a still photo by their printed text and reports one rectangle per document with a
// direction code and a skew value.
//
// Direction codes: 0 undecided (found by frame lines only), 1 upright, 2 the card's top edge faces the image's
// right side, 3 upside down, 4 the top edge faces the image's left side. Skews are radians with RotateEx's sign.
//
// Decided here:
// - Every AutoCrop call starts the text-analysis members (m_bHorText, m_nTextPos, the two line averages,
//   m_vecIDRects, m_vecTextLine, m_fAngle, m_bBackFound) from their defaults, so an object kept for several calls
//   answers like a fresh one. The straight-border settings are kept.
// - The line averages are the mean height and width of the lines one analysis took (0 when it took none); they are
//   never mixed with the sums of an earlier analysis.
//
// The members are grouped by the file that defines them: AutoCrop.cpp (object, dispatcher, orderings) and
// AutoCropIDText.cpp (ID-card text analysis, card-back locator, line skew).
#pragma once

#include "cardcrop/CardGeometry.h"
#include "image/RawImage.h"
#include "ipservice/LiineInfo.h"
#include "ipservice/TextLineInfo.h"

#include <vector>

using libIPLayout::TextLineInfo;

class CAutoCrop
{
public:
    CAutoCrop();
    ~CAutoCrop();

    // Empties the results, stores the type and runs that type's crop (0 ID card, 1 Taiwan ID card, 2 health card,
    // 3 driving licence, 4 vehicle licence, 5 passport, 6 organisation certificate). The image is not changed.
    // Any other type returns 0 with empty results.
    int AutoCrop(CRawImage& image, int type);
    // The citizen-number line's rectangle; false (and zeros) when no such line was found.
    bool GetIDRegion(tagRECT& rect);
    void GetRegion(std::vector<tagRECT>& regions);

    // ---- AutoCropIDText.cpp ---------------------------------------------------------------------------------
    // Text lines of a 1-bit image: accepted line rectangles into rects, their direction into horText, the
    // citizen-number line into m_vecIDRects, the line averages and the text angle. flag is not read.
    void JudgeTextDirection_IDCard(CRawImage& image, std::vector<tagRECT>& rects, bool& horText, bool flag);
    // The same over lines a layout analysis already found in image.
    void JudgeTextLines_IDCard(CRawImage& image, const std::vector<TextLineInfo>& layout, std::vector<tagRECT>& rects,
                               bool& horText);
    // The card back by its two stacked label lines or its spaced title; 1 with backRect and backDirect set.
    int FindCardBackRegion(CRawImage& image, tagRECT region, bool horText, tagRECT& backRect, int& backDirect);
    // Card rectangle and direction projected from the label pair; backRect holds the text region on entry.
    void CardBackResizeRegion(tagRECT first, tagRECT second, bool horText, int& backDirect, tagRECT& backRect);
    // Card rectangle and direction projected from the title line.
    void CardBackResizeRegion(tagRECT title, bool horText, int& backDirect, tagRECT& backRect);
    // Longest chain of neighbouring boxes and its angle in radians; returns the chain length.
    int CalTextAngle(std::vector<tagRECT>& boxes, bool horText, float& angle);
    // Whether b continues a's line.
    bool IsValidNNC(const tagRECT& a, const tagRECT& b, bool horText);
    // Mean of the angles; 0 when either list is empty.
    float CalAngle(std::vector<int>& counts, std::vector<float>& angles);

    // ---- Orderings (strict weak orders) ------------------------------------------------------------------------
    static bool sort_text_top(const TextLineInfo& a, const TextLineInfo& b) { return a.rect.top < b.rect.top; }
    static bool sort_text_left(const TextLineInfo& a, const TextLineInfo& b) { return a.rect.left < b.rect.left; }
    static bool sort_x(const tagRECT& a, const tagRECT& b) { return a.left < b.left; }
    static bool sort_y(const tagRECT& a, const tagRECT& b) { return a.top < b.top; }
    static bool sort_score(const FOUR_LIINES& a, const FOUR_LIINES& b) { return a.fScore > b.fScore; }
    static bool sort_text_line_width_reverse(const TextLineInfo& a, const TextLineInfo& b);
    static bool sort_text_line_width(const TextLineInfo& a, const TextLineInfo& b);
    static bool sort_text_line_height(const TextLineInfo& a, const TextLineInfo& b);
    static bool sort_f_valid(float a, float b) { return a < b; }
    static bool sort_text_long(const std::vector<tagRECT>& a, const std::vector<tagRECT>& b)
    {
        return a.size() > b.size();
    }
    static bool sort_by_Lx(const LIINE_INFO& a, const LIINE_INFO& b) { return a.ptStart.x < b.ptStart.x; }
    static bool sort_by_Ly(const LIINE_INFO& a, const LIINE_INFO& b) { return a.ptStart.y < b.ptStart.y; }
    static bool sort_by_LyMax(const LIINE_INFO& a, const LIINE_INFO& b) { return a.ptStart.y > b.ptStart.y; }
    static bool sort_by_Len(const LIINE_INFO& a, const LIINE_INFO& b) { return a.nLength > b.nLength; }

    std::vector<tagRECT> m_vecRegion;
    std::vector<int> m_vecDirect;
    std::vector<float> m_vecAngle;
    int m_nTextPos = 0;
    int m_nAvgLineHeight = 0;
    int m_nAvgLineWidth = 0;
    int m_nMinCardWidth = 300;
    int m_nMinCardHeight = 200;
    int m_nProdDirect = 0;
    bool m_bProdJudgeDirect = true;
    FOUR_POINTS m_nProdCorner{};
    bool m_bProdQuadCorner = false;
    int m_nImgWidth = 0;
    int m_nImgHeight = 0;
    std::vector<tagRECT> m_vecIDRects;
    bool m_bHorText = true;
    int m_nCardType = 0;
    float m_fAngle = 0.0f;
    float m_fProdScale = 1.0f;
    std::vector<TextLineInfo> m_vecTextLine;
    int m_nProdSrcWidth = 0;
    CRawImage m_imgWork;
    bool m_bBackFound = false;
    int m_nProdCardType = 0;
    int m_nProdCardHeight = 0;
    int m_nProdCardWidth = 0;
    bool m_bProdSpecialCard = false;

private:
    // The text-analysis members back to their defaults.
    void ResetTextState();
    // The citizen-number line among the layout lines, into m_vecIDRects.
    void FindIDNumberLine(CRawImage& image, const std::vector<TextLineInfo>& layout);
};
