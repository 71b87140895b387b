// CPreProcess: grey-level operations that normalise the small grey samples (CImgData) of the PCA filter and its
// training: zoom by bilinear interpolation, contrast stretch, directional smoothing and mean and deviation
// normalisation. Each returns 1 on success and 0 for an empty sample or a failed step.
#pragma once

#include "classify/ImgData.h"

#include <array>

class CPreProcess
{
public:
    virtual ~CPreProcess() = default;

    // dst becomes width x height; dst(i, j) samples src at (i / (height / srcHeight), j / (width / srcWidth)).
    int Zoom(CImgData& src, CImgData& dst, int width, int height);
    // The same zoom of srcHeight rows of srcWidth grey pixels read where they lie (a page is not copied first);
    // 0 for a null row table or a size below 1.
    static int Zoom(const unsigned char* const* rows, int srcWidth, int srcHeight, CImgData& dst, int width,
                    int height);
    // The grey value at (y, x): 255 outside the sample, bilinear inside, linear on the last row or column.
    static int Interpolate(CImgData& src, float y, float x);
    static int Interpolate(const unsigned char* const* rows, int srcWidth, int srcHeight, float y, float x);
    // Stretches the grey levels between the 5% darkest and the 5% brightest pixels to 0 .. 255.
    int GrayEnhance(CImgData& sample);
    static void Histogram(CImgData& sample, std::array<int, 256>& histogram);
    static bool Mapping_Table(const std::array<int, 256>& histogram, std::array<unsigned char, 256>& table, int count,
                              double share);
    static void Mapping(CImgData& sample, const std::array<unsigned char, 256>& table);
    // Mode 1: the sample padded by one black pixel is replaced by its directional 3 x 3 smoothing; other modes
    // change nothing.
    int GraySmooth(CImgData& sample, int mode);
    // dst = (width - 2) x (height - 2): the largest of the four directional weighted means around each inner
    // pixel; the last row and column of dst stay 0. src at least 3 x 3.
    static int Smooth_3X3WEIGHTEDDIRECTION(CImgData& src, CImgData& dst);
    // Each pixel becomes deviation x (p - mean) / s + mean0 (s the sample's standard deviation), truncated toward
    // zero (0 below 1 in size) and kept modulo 256; 0 and nothing changed when s is below 1e-6.
    int GrayNormalize(CImgData& sample, float mean, float deviation);
    static float GetAverGray(CImgData& sample);
    static float GetVariance(CImgData& sample, float mean);
};
