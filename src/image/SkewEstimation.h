// Skew of text in 1-bit images from the character boxes: chains of neighbouring characters along text-line bands,
// long horizontal structures, or a random-sample line fit through the box centres.
#pragma once

#include "image/ImageProcessor.h"

#include <cstdint>
#include <random>
#include <vector>

// A chain of neighbouring character boxes, left to right.
using KNNC = std::vector<tagRECT>;

class CSkewEstimation
{
public:
    CSkewEstimation() = default;
    virtual ~CSkewEstimation() = default;

    void SetCCThreshold(int maxWidth, int maxHeight)
    {
        m_nMaxWidth = maxWidth;
        m_nMaxHeight = maxHeight;
    }
    void SetCCThresholdEx(int minWidth, int minHeight, int maxWidth, int maxHeight, int maxRatio, int minRatio)
    {
        m_nMinWidth = minWidth;
        m_nMinHeight = minHeight;
        m_nMaxWidth = maxWidth;
        m_nMaxHeight = maxHeight;
        m_nMaxRatio = maxRatio;
        m_nMinRatio = minRatio;
    }
    void SetSkewMethod(int method) { m_nMethod = method; }
    // Seeds the random source of the random-sample fit; every estimation starts from the same default seed.
    void SetRandomSeed(uint32_t seed) { m_random.seed(seed); }

    // Skew of the text of a 1-bit image in radians, positive when the text rises to the right. The caller sets
    // angle to 0; it stays so when no estimate is found. 1 when the method that ran last succeeded, else 0.
    int CalculateSkew(CRawImage& image, double& angle);

    // The steps, public so that they can be exercised one by one.
    int CalConnectedComponents(CRawImage& image, std::vector<tagRECT>& list);
    int CalculateSkewByWordLine(CRawImage& image, double& angle);
    int CalculateSkewByHorLine(CRawImage& image, double& angle);
    int RansacLineFit(double& angle);
    // Skew from the component boxes alone, for pages whose bands merge or whose chains break (a tilt beyond about
    // ten degrees): the angle within maxAngle at which the box centres, projected across the text lines or along
    // them, gather into the sharpest lines. 1 with the angle written, 0 when too few boxes line up.
    int CalculateSkewByProjection(double maxAngle, double& angle) const;
    int CalWordLinePos(CRawImage& image, std::vector<tagRECT>& lines);
    int CalWordLinePos(const std::vector<tagRECT>& boxes, int width, int height, std::vector<tagRECT>& lines);
    int CalCurLineNCC(const tagRECT& line, std::vector<KNNC>& chains);
    static bool IsValidNNC(const tagRECT& a, const tagRECT& b);
    int EstimateSkew(std::vector<KNNC>& chains, double& angle);
    int EstimateSkew(std::vector<tagRECT>& candidates, CRawImage& processed, double& angle);
    static int EstimateSkewBySingleLine(const KNNC& chain, double& angle);
    int EstimateSkewByLine(std::vector<tagRECT>& candidates, CRawImage& processed, double& angle);
    int CalculateHorLinePos(std::vector<tagRECT>& candidates);
    static int CalculateLineDirection(CRawImage& processed, const tagRECT& box, double& slope);
    static void EraseVerStroke(CRawImage& image, int limit);
    static int LeastSquare(const std::vector<tagPOINT>& points, double& slope);
    static void polyFitNew(const double* xs, const double* ys, int count, double& b, double& a);
    static int mid(int a, int b, int c);
    static bool sort_x(const tagRECT& a, const tagRECT& b) { return a.left < b.left; }
    static bool sort_knnc(const KNNC& a, const KNNC& b) { return a.size() > b.size(); }
    static bool sort_line_length(const tagRECT& a, const tagRECT& b) { return a.right - a.left > b.right - b.left; }
    int UnionCC(std::vector<tagRECT>& list);

    const std::vector<tagRECT>& Components() const { return m_components; }

private:
    bool PassesFilter(const tagRECT& box) const;

    int m_nMaxHeight = 50;
    int m_nMaxWidth = 40;
    int m_nMinHeight = 6;
    int m_nMinWidth = 6;
    int m_nMinRatio = -1;
    int m_nMaxRatio = -1;
    int m_nMethod = 0;
    std::vector<tagRECT> m_components;
    // The random-sample fit draws from this source only, so that its answer depends on nothing outside the
    // operation.
    std::mt19937 m_random{kDefaultSeed};

    static constexpr uint32_t kDefaultSeed = 0x1234ABCDu;
};

// Appends the point (x, y) to the CSimpleArrayLocal<tagPOINT> given as array; a callback of the region walks of
// CConnectAnalyzer. Returns 1.
int FillData(int index, int x, int y, void* array);
