// CEdgeDrawing: straight line segments of a rectangle of an image by anchor-and-routing edge drawing: smoothing,
// Sobel gradients, anchors at ridge maxima, walks along the ridge cut into one-direction chains, a straight fit per
// chain with curves thrown away, and joining of collinear pieces.
//
// LINE_INFO angles are directed, 0..359 whole degrees counter-clockwise with the y axis up. Lines come back in
// source-image pixels, inside the image (0..width - 1, 0..height - 1).
#pragma once

#include "image/RawImage.h"

#include <cstdint>
#include <random>
#include <vector>

struct LINE_INFO
{
    tagPOINT ptStart; // horizontal lines: the smaller x; vertical lines: the smaller y
    tagPOINT ptEnd;
    int32_t nAngle = 0;
};

struct LineEquation
{
    double dSlope = 0.0;
    double dIntercept = 0.0;
    int nType = 2; // 0 fitted, 1 all x equal, 2 fewer than two points
};

class CEdgeDrawing
{
public:
    CEdgeDrawing() = default;
    ~CEdgeDrawing() = default;

    // 0 on success, 1 for |scale| < 1e-6, -1 for an image without pixels (the lists then keep the last run's).
    int EdgeDrawing(CRawImage& image, tagRECT rect, float scale, int gradThreshold, int minChainLength);
    // As EdgeDrawing without the base merge; the list chosen by horizontal (true) or vertical gets the
    // gradient-supported merge, the other comes out unmerged.
    int EdgeDrawingEX(CRawImage& image, tagRECT rect, float scale, int gradThreshold, int minChainLength,
                      bool horizontal);
    void GetLine(std::vector<LINE_INFO>& hor, std::vector<LINE_INFO>& ver) const;

    // Seeds the sampler of the gradient-supported merge.
    void SetRandomSeed(uint32_t seed) { m_random.seed(seed); }

    // Offered without a caller in the engine.
    // Resize by fx and fy, bilinear with 2^-22 fixed-point weights (clamped at 255) or nearest neighbour.
    static int ZoomGrayImg(const CRawImage& source, CRawImage& target, float fx, float fy, bool bilinear);
    // One factor for both axes, the resize of the detection; a factor within 1e-6 of 1 leaves target untouched.
    static int ZoomGrayImgEx(const CRawImage& source, CRawImage& target, float scale);
    // Brightens a grey image whose mean lies in 140..180: v becomes min(255, v * v / mean).
    static void enhance_gray(CRawImage& image);
    static void enhance_grayEx(CRawImage& image);
    // The anchor test alone (differences above 7) on a magnitude and direction plane of w x h; marks 1.
    static void MarkAchor(const std::vector<uint16_t>& mag, const std::vector<unsigned char>& dir, int w, int h,
                          std::vector<unsigned char>& anchors);
    // Walks from every marked anchor, each row right to left, with chains of 50 points or more; returns the
    // number of chains (they are not kept).
    static int ConnectAchor(const std::vector<uint16_t>& mag, const std::vector<unsigned char>& dir, int w, int h,
                            const std::vector<unsigned char>& anchors);

    // The directed angle from start to end.
    static int DirectedAngle(tagPOINT a, tagPOINT b);
    // The joining rules of the base merge, on one list.
    static void MergeBase(std::vector<LINE_INFO>& lines, bool horizontal);

    int m_nWidth = 0;
    int m_nHeight = 0;
    std::vector<LINE_INFO> m_vecHorLines;
    std::vector<LINE_INFO> m_vecVerLines;

private:
    struct Work;
    int Run(CRawImage& image, tagRECT rect, float scale, int gradThreshold, int minChainLength, bool ex,
            bool horizontal);
    void FitChains(const std::vector<std::vector<tagPOINT>>& chains);
    void MergeSupported(std::vector<LINE_INFO>& lines, const std::vector<uint16_t>& mag);
    bool MergeLine(const LINE_INFO& a, const LINE_INFO& b, const std::vector<uint16_t>& mag, LINE_INFO& merged);
    bool GapSupported(tagPOINT a, tagPOINT b, const std::vector<uint16_t>& mag);

    std::mt19937 m_random{5489u};
};
