// CLineDectorOnLSD: straight line segments of a grey image (row-major doubles, 0..255, row 0 at the top) by the
// line segment detector of Grompone von Gioi et al. with its density refinement and rectangle improvement.
//
// End points are in input-image pixels, truncated and clamped to the image; fAngle is the unsigned inclination in
// degrees, 0..90 (not directed). Every entry appends to m_vecLines and writes the number of segments of this run to
// the count; invalid input leaves count and list alone. Working memory that cannot be had ends the run with count 0
// and nothing appended.
#pragma once

#include "image/RawImage.h"

#include <cstdint>
#include <vector>

struct line_raw_data
{
    int32_t nX1 = 0;
    int32_t nY1 = 0;
    int32_t nX2 = 0;
    int32_t nY2 = 0;
    float fAngle = 0.0f;
    float fWidth = 0.0f;
    float fP = 0.0f;
    float fLogNFA = 0.0f;
};

// One group of segments; held for the interface, not used by detection.
struct lines_group
{
    std::vector<line_raw_data> lines;
};

// Angle of (x, y) in degrees, 0 <= a < 360, by the fast polynomial approximation.
float cvFastAtan2(float y, float x);

class CLineDectorOnLSD
{
public:
    CLineDectorOnLSD() = default;
    virtual ~CLineDectorOnLSD();

    // Scale 0.8, for the card frame-line detector.
    void lsdEx(int* count, const double* image, int X, int Y);
    // Scale 1.0, for the card border search.
    void lsdExBL(int* count, const double* image, int X, int Y);
    void lsd_scale(int* count, const double* image, int X, int Y, double scale);
    // Region output (1-based segment numbers per pixel) only when all three region arguments are given.
    void lsd_scale_region(int* count, const double* image, int X, int Y, double scale, std::vector<int>* region,
                          int* regionX, int* regionY);
    // Runs on the detector's own double image, which nothing stores: does nothing while it is absent.
    void lsd(int* count);

    // The detection with every parameter; see the class comment for its outcome.
    void LineSegmentDetection(int* count, const double* image, int X, int Y, double scale, double sigmaScale,
                              double quant, double angTh, double logEps, double densityTh, int nBins,
                              std::vector<int>* region, int* regionX, int* regionY);

    std::vector<lines_group> m_vecGroups1;
    std::vector<lines_group> m_vecGroups2;
    unsigned char m_bFlag = 0;
    int32_t m_nZero[4] = {0, 0, 0, 0};
    int32_t m_nMinusOne[4] = {-1, -1, -1, -1};
    std::vector<line_raw_data> m_vecLines;
    std::vector<lines_group> m_vecGroups3;
    CRawImage m_workImage;
    std::vector<double> m_doubleImage;

    // -log10 of the number of false alarms of k aligned points among n at probability p, minus logNT.
    static double nfa(int n, int k, double p, double logNT);
    static double log_gamma(double x);
};
