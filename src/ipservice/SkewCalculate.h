// CSkewCalculate: skew of the text of a 1-bit image from chains of neighbouring character boxes along word-line
// bands. The angle is in radians, atan of a slope (strictly between -pi/2 and pi/2), positive when the text rises
// to the right. Rectangles are exclusive at right and bottom.
#pragma once

#include "image/RawImage.h"
#include "image/SkewEstimation.h"

#include <vector>

class CSkewCalculate
{
public:
    CSkewCalculate() = default;
    virtual ~CSkewCalculate() = default;

    // 0 with the angle untouched for an image that is not 1-bit or without a usable chain; 1 with the angle.
    int CalculateSkew(CRawImage& image, double& angle);
    void SetCCThreshold(int maxWidth, int maxHeight)
    {
        m_nMaxCCWidth = maxWidth;
        m_nMaxCCHeight = maxHeight;
    }

    // The steps of CalculateSkew.
    int CalConnectedComponents(CRawImage& image);
    int CalculateSkewByWordLine(CRawImage& image, double& angle);
    int CalWordLinePos(CRawImage& image, std::vector<tagRECT>& lines);
    int CalCurLineNCC(const tagRECT& line, std::vector<KNNC>& chains);
    static bool IsValidNNC(const tagRECT& a, const tagRECT& b);
    static int EstimateSkew(std::vector<KNNC>& chains, double& angle);
    static int EstimateSkewBySingleLine(const KNNC& chain, double& angle);

    // Skew from long horizontal structures (not used by CalculateSkew).
    int CalculateSkewByHorLine(CRawImage& image, double& angle);
    static void EraseVerStroke(CRawImage& image, int length);
    int CalculateHorLinePos(CRawImage& image, std::vector<tagRECT>& lines);
    static int EstimateSkewByLine(CRawImage& image, std::vector<tagRECT>& lines, double& angle);
    // Slope of the midlines of the first black run from the top of each column inside rect.
    static int CalculateLineDirection(CRawImage& image, const tagRECT& rect, double& slope);
    static int LeastSquare(const std::vector<tagPOINT>& points, double& slope);
    // Keeps the rectangles within the size limits and merges overlapping ones until none overlap; 0 when empty.
    int UnionCC(std::vector<tagRECT>& rects);

    static bool sort_x(const tagRECT& a, const tagRECT& b) { return CSkewEstimation::sort_x(a, b); }
    static bool sort_knnc(const KNNC& a, const KNNC& b) { return CSkewEstimation::sort_knnc(a, b); }
    static bool sort_line_length(const tagRECT& a, const tagRECT& b) { return CSkewEstimation::sort_line_length(a, b); }
    static int mid(int a, int b, int c) { return CSkewEstimation::mid(a, b, c); }

    int m_nMaxCCHeight = 50;
    int m_nMaxCCWidth = 40;
    std::vector<tagRECT> m_vecCC;
};
