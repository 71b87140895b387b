// Canny edge detection: a mean smoothing whose width follows sigma, central-difference gradients, non-maximum
// suppression along the gradient, thresholds taken from the magnitude histogram and hysteresis by edge tracing.
#pragma once

#include "image/RawImage.h"

#include <vector>

class CCanyEdge
{
public:
    // Edges of source as a new 8-bit image of the same size (edges 0, everything else 255). A colour source is
    // first turned grey and a 1-bit one 8-bit, in place. 1 when written, 0 for an empty or unsupported source.
    int CannyFilter(CRawImage& source, CRawImage& target, double sigma, double ratioLow, double ratioHigh);
    // Edges of a width x height grey block (rows without padding) into edges: 255 on an edge, 0 elsewhere.
    void Canny(const unsigned char* pixels, int width, int height, double sigma, double ratioLow, double ratioHigh,
               unsigned char* edges);

    static std::vector<double> MakeGauss(double sigma);
    static void GaussianSmooth(const unsigned char* pixels, int width, int height, double sigma,
                               std::vector<unsigned char>& smoothed);
    static void DirGrad(const std::vector<unsigned char>& smoothed, int width, int height, std::vector<int>& gx,
                        std::vector<int>& gy);
    static void GradMagnitude(const std::vector<int>& gx, const std::vector<int>& gy, std::vector<int>& magnitude);
    static void NonmaxSuppress(const std::vector<int>& magnitude, const std::vector<int>& gx,
                               const std::vector<int>& gy, int width, int height, unsigned char* marks);
    static void EstimateThreshold(const std::vector<int>& magnitude, const unsigned char* marks, size_t count,
                                  double ratioLow, double ratioHigh, int& low, int& high);
    static void Hysteresis(const std::vector<int>& magnitude, int width, int height, int low, int high,
                           unsigned char* marks);
    // Follows an edge from (x, y) over candidates of magnitude low or more, marking them 255. (x, y) must not lie
    // on the border; the border holds no candidates, so the walk stays inside.
    static void TraceEdgeEx(int x, int y, int low, const std::vector<int>& magnitude, int width, unsigned char* marks);
};
