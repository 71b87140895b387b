// Edge maps of 8-bit images. CCanny is the ratio-threshold Canny detector: a 7-tap box mean (named Gaussian, sigma
// unused), central differences, non-maximum suppression, thresholds from ratios of the candidates' magnitude
// histogram and a single-path hysteresis (one walk per strong start; side branches stay out unless another start
// reaches them). CCanny and CDetectEdge write 0 (black) on edge pixels and 255 elsewhere.
#pragma once

#include "image/RawImage.h"

#include <vector>

class CCanny
{
public:
    // Does nothing (returns 0) for a source 9 pixels wide or high or less, or not 8-bit; otherwise writes the edge
    // map into target (source size, 8-bit, 300 dpi) and returns 1.
    int Canny(const CRawImage& source, double sigma, double lowRatio, double highRatio, CRawImage& target);

    // The steps over w x h planes, row-major.
    // Separable box mean over 2 * half + 1 taps of weight 1/7, taps outside the image left out.
    static void GaussianSmooth(const unsigned char* src, int w, int h, int half, std::vector<unsigned char>& out);
    static void DirGrad(const std::vector<unsigned char>& p, int w, int h, std::vector<int>& gx, std::vector<int>& gy);
    static void GradMagnitude(const std::vector<int>& gx, const std::vector<int>& gy, std::vector<int>& mag);
    // Labels 128 for candidates, 0 otherwise; the outermost rows and columns are 0.
    static void NonmaxSuppress(const std::vector<int>& mag, const std::vector<int>& gx, const std::vector<int>& gy,
                               int w, int h, std::vector<unsigned char>& label);
    static void EstimateThreshold(const std::vector<int>& mag, const std::vector<unsigned char>& label,
                                  double highRatio, double lowRatio, int& high, int& low);
    static void TraceEdgeEx(int x, int y, int low, std::vector<unsigned char>& label, const std::vector<int>& mag,
                            int w);
    // Strong candidates become 255 with one walk each; everything not 255 then becomes 0.
    static void Hysteresis(const std::vector<int>& mag, int w, int h, double lowRatio, double highRatio,
                           std::vector<unsigned char>& label);
};

class CDetectEdge
{
public:
    // Edge map of rect of an 8-bit image: 0 with the map made; 1 when the crop is not 8-bit, fails or is 9 pixels
    // wide or high or less (target then untouched).
    int GetEdgeResult(const CRawImage& source, tagRECT rect, double lowRatio, double highRatio, CRawImage& target);
    // 1 for a source that is not 8-bit; otherwise CCanny with sigma 1 and 0.
    int GetCannyResult(const CRawImage& source, double lowRatio, double highRatio, CRawImage& target);

    // Operators that the edge search does not use. Each returns 1 without output for a source of another depth.
    int GetEdgeBase(const CRawImage& unused, const CRawImage& image, double lowRatio, double highRatio,
                    CRawImage& target);
    int GaussianSmooth(const CRawImage& source, double sigma, CRawImage& target);
    int GetSobelEdge(const CRawImage& source, std::vector<int>& gx, std::vector<int>& gy, std::vector<int>& mag);
    int GetColorEdgeBase(const CRawImage& source, std::vector<int>& gx, std::vector<int>& gy, std::vector<int>& mag);
    // Colour regions: 255 inside, 2 on region borders.
    int GetColorEdge(const CRawImage& source, CRawImage& target);
    // 0 where 1 to 3 of the 8 neighbours are within 10 grey levels, 255 elsewhere; returns 1.
    int GetSusanResult(const CRawImage& source, CRawImage& target);
    // Strongest Kirsch compass response, complemented (255 - response).
    int GetKirschEdge(const CRawImage& source, CRawImage& target);
    int GetLaplaceEdge(const CRawImage& source, std::vector<std::vector<int>>& matrix);
    int ContrastStretch(const CRawImage& source, CRawImage& target);
    int GrayHistogram(const CRawImage& source, CRawImage& target);
};
