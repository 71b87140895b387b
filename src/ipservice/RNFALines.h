// RNFA line detector. RNFAEdge links Canny edge pixels, strongest first, into chains of consistent gradient
// direction and keeps the chains whose weakest pixel is improbable under the image's own gradient distribution.
// RNFALines cuts the chains into straight pieces by incremental least squares and keeps the pieces whose level-line
// alignment passes a binomial false-alarm test. Line angles come out undirected, 1..180 degrees with 90 vertical
// and a level line 180.
#pragma once

#include "image/RawImage.h"
#include "ipservice/LiineInfo.h"
#include "ipservice/MatData.h"

#include <cstdint>
#include <vector>

struct MyPoint
{
    int x = 0;
    int y = 0;
};

struct MyLine
{
    std::vector<MyPoint> vecPoints;
    double dStartX = 0.0;
    double dStartY = 0.0;
    double dEndX = 0.0;
    double dEndY = 0.0;
    int nDirection = 0; // 1: y = slope x + intercept, 2: x = slope y + intercept
    float fSlope = 0.0f;
    float fIntercept = 0.0f;
};

struct RNFALineEquation
{
    int nType = 0;
    float fSlope = 0.0f;
    float fIntercept = 0.0f;
};

using RNFAChain = std::vector<MyPoint>;

class RNFAEdge
{
public:
    explicit RNFAEdge(int threshold);

    // Clears chains and fills them from an 8- or 24-bit image.
    void Process(CRawImage* image, std::vector<RNFAChain>& chains);
    // Paints the chains black on white at the size of the last image and saves them as PNG to path; 0 without a
    // path or image, when the image cannot be made or the file not written, else 1.
    int DrawRNFAEdge(const std::vector<RNFAChain>& chains, const wchar_t* path) const;

    const CRawImage& Smoothed() const { return m_smooth; }
    // Gradient direction at a pixel of the last image, atan2(dx, -dy) of its Sobel derivatives.
    double Angle(int x, int y) const;
    const std::vector<double>& TailProbabilities() const { return m_tail; }
    int MinChainLength() const { return m_nMinChain; }

    // The chain walk's direction code of Sobel derivatives dx, dy: the sixteenth of a turn that holds
    // atan2(dx, -dy) + pi, 0..15.
    static int DirectionCode(int dx, int dy);
    static constexpr int kMaxDerivative = 1020; // largest |dx| or |dy| of the 3 x 3 Sobel on 8-bit levels

private:
    bool Preprocess(CRawImage& image);
    void CalGradientAndOrientation();
    void ExtractEdgePixel(std::vector<MyPoint>& seeds, MatData<unsigned char>& edges);
    void ExtractEdgeChain(const std::vector<MyPoint>& seeds, MatData<unsigned char>& edges,
                          std::vector<RNFAChain>& chains);
    bool Search(int& x, int& y, bool& flag, MatData<unsigned char>& edges);
    int Code(int x, int y);
    bool ValidateEdgeChain(const RNFAChain& chain) const;

    static constexpr unsigned char kNoCode = 0xFF;
    static constexpr int kMaxMagnitude = 2040; // |dx| + |dy| of the 3 x 3 Sobel on 8-bit levels

    int m_nHeight = 0;
    int m_nWidth = 0;
    int m_nMinChain = 0;
    CRawImage m_smooth;
    double m_dThreshold = 0.0;
    // Row-major planes of the last image: derivatives, magnitudes and sector codes (kNoCode until read).
    std::vector<int16_t> m_gx;
    std::vector<int16_t> m_gy;
    std::vector<uint16_t> m_magnitude;
    std::vector<unsigned char> m_code;
    std::vector<int64_t> m_counts; // pixels of each magnitude
    std::vector<double> m_tail;
    double m_dLargest = 0.0;
};

class RNFALines
{
public:
    explicit RNFALines(int threshold) : m_edge(threshold) {}

    // True when at least one segment survives; false for a missing image, one without pixels, no chain or no
    // segment.
    bool Process(CRawImage* image);
    // Clears lines and appends every segment whose direction shares a bit with mask (outside 1..3 counts as 3);
    // returns 1.
    int GetLine(std::vector<LIINE_INFO>& lines, float scale, int mask);
    // As GetLine, keeping lines near 0, 90, 180 or 270 degrees; true when any is left.
    bool VsGetLine(std::vector<LIINE_INFO>& lines, float scale, int mask);

    // 0 for a segment without points or a scale that is not positive, else 1 with target filled.
    static int LineTran(const MyLine& line, LIINE_INFO& target, float scale);
    static double CalLineLength(const MyLine& line, int byPoints);
    // P[X >= k] for X binomial with n trials of probability p, summed from the top term.
    static double BinProbability(int n, int k, double p);
    // Least-squares fit of n points (y on x when the first and fifth points lie more apart in x, else x on y); the
    // largest absolute residual, or the largest double for n <= 4.
    static double LeastSquaresLineFit(const MyPoint* points, int n, RNFALineEquation& eq);

    const std::vector<MyLine>& Segments() const { return m_vecLines; }
    const std::vector<RNFAChain>& Chains() const { return m_chains; }
    RNFAEdge& Edge() { return m_edge; }

private:
    void LineFit(const RNFAChain& chain);
    void CheckLineValidity();

    std::vector<MyLine> m_vecLines;
    RNFAEdge m_edge;
    std::vector<RNFAChain> m_chains;
    int m_nHeight = 0;
    int m_nWidth = 0;
    int m_nMinLineLength = 0;
    double m_dTests = 0.0;
    double m_dFitThreshold = 2.0;
};
