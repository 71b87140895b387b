// Canny_PLV and the filter kit: border padding, 3 x 3 correlation, kernel generation, mean and Gaussian blurs,
// Sobel and Scharr derivatives on 8-bit CRawImage data. Canny_PLV follows the threshold and gradient-norm
// conventions of the usual Canny (L1 norm, or squared L2 with squared thresholds) and writes 255 on edge pixels and
// 0 elsewhere. Failures return 0; targets are zero-filled from their initialisation on.
#pragma once

#include "image/RawImage.h"
#include "ipservice/MatData.h"

class Canny_PLV
{
public:
    // Swaps low and high when low > high; with l2 each threshold is capped at 32767 and each positive one squared.
    // An even aperture or one outside 3..7 becomes 3 (the derivative is always the 3 x 3 Sobel).
    Canny_PLV(double low, double high, int aperture, bool l2);
    ~Canny_PLV() = default;

    // 1 with the edge map written; 0 for a missing or non-8-bit source (target untouched) or a failed step.
    int Process(CRawImage* source, CRawImage& target);

    int m_nLow = 0;
    int m_nHigh = 0;
    int m_nAperture = 3;
    unsigned char m_bL2 = 0;
    int m_nHeight = 0;
    int m_nWidth = 0;
    CRawImage* m_pImage = nullptr;

private:
    int CannyProcess(const CRawImage& source, CRawImage& target);
};

// Pads the 8-bit source by border pixels on every side: mode 0 replicates the edge pixels, mode 1 fills with value.
int BorderHandle(MatData<unsigned char>& target, CRawImage* source, int border, int mode, int value);
// 3 x 3 correlation of the padded image (border 1) into target; other sizes return 0.
int imFilter(CRawImage& target, const MatData<unsigned char>& padded, const MatData<double>& kernel, int size);
// Replaces the size / 2 frame of the image by copies of the nearest inner pixels.
int imFilterBorder(CRawImage& image, int size);
// Type 1 averaging or type 3 Gaussian kernel of size x size; other types return 0.
int Fspecial(MatData<double>& kernel, int type, int size, double sigma);
// 3 x 3 derivatives with replicated borders into caller-sized h x w matrices.
int Sobel(MatData<int>& gx, MatData<int>& gy, CRawImage* image);
int Scharr(MatData<int>& gx, MatData<int>& gy, CRawImage* image);
// 3 x 3 means; target and source may be the same image. Only size 3 succeeds.
int MeanBlurEX(CRawImage& target, CRawImage& source, int size, int unused);
int MeanBlur(CRawImage& target, CRawImage& source, int size, int unused);
// 3 x 3 Gaussian (fixed tables for sigma 1 and 0.5); the frame stays darkened by the zero padding.
int GaussianBlur(CRawImage& target, CRawImage& source, int size, double sigma);
