// CImageScale scales images for the service and the card and document finders: by separate horizontal and
// vertical factors (1-, 8- and 24-bit, bilinear or nearest, double precision), in place by one factor with
// fixed-point bilinear interpolation (11-bit weights), and from one row table into the caller's rows.
// ReSizeImage brings an image towards a target size (1280 x 960 unless set) by an integer enlargement or reduction
// and remembers the size it last worked on and the factor it used.
#pragma once

#include "image/RawImage.h"

class CImageScale
{
public:
    virtual ~CImageScale() = default;

    // dst becomes int(W * sx) x int(H * sy); sampling at (j / sx, i / sy), the last row and column repeated.
    // 1, or 0 (dst untouched) for another bit count, a factor of 0 or below or an empty result.
    static int ImageScale(CRawImage& src, CRawImage& dst, double sx, double sy, int interpolate);
    static int BinnaryImgScale(CRawImage& src, CRawImage& dst, double sx, double sy, int interpolate);
    static int GrayImgScale(CRawImage& src, CRawImage& dst, double sx, double sy, int interpolate);
    static int TrueColorImgScaleEx(CRawImage& src, CRawImage& dst, double sx, double sy, int interpolate);
    static int TrueColorImgScale(CRawImage& src, CRawImage& dst, double sx, double sy, int interpolate);
    // In place to int(W * f + 0.5) x int(H * f + 0.5), 8- and 24-bit; f = 1 changes nothing. 1, or 0 (image
    // unchanged) for another bit count, f of 0 or below or an empty result.
    static int ResizeImage(CRawImage& image, float f);
    // What ResizeImage gives on a copy of source, written to out and source left as it is.
    static int ResizeImage(CRawImage& source, float f, CRawImage& out);
    // In place to exactly width x height by ImageScale (bilinear; factors (width + 0.5) / W and (height + 0.5) / H,
    // so that the truncated sizes come out whole). 1, or 0 (image unchanged) for an empty image, sizes below 1 or a
    // bit count ImageScale does not take.
    static int ScaleToSize(CRawImage& image, int width, int height);
    // Rows of a w x h image into the caller's int(w * f) x int(h * f) rows; f = 1 writes nothing. 1, or 0 for bits
    // other than 8 and 24, null tables, sizes below 1, f of 0 or below or an empty result.
    int ResizeImageEx(unsigned char** src, int w, int h, int bits, unsigned char** dst, float f);
};

// Area-averaging resamplers of 32-bit pixels (three 8-bit channels in the low bytes, a fourth on top): hscale
// turns each of height rows of width pixels into int(f * width) pixels, vscale each column of height pixels into
// int(f * height). Each output pixel averages the equal parts of the source pixels it covers; its top byte is the
// one of the last source pixel used.
void hscale(int* src, int* dst, int width, int height, float f);
void vscale(int* src, int* dst, int width, int height, float f);

class ReSizeImage
{
public:
    int SetReSizeParams(int width, int height);
    // Enlarges an image whose target ratio is above 1.4, reduces one below 0.8, leaves the rest; 1, or 0 for a null
    // image or one without pixels.
    int Process(CRawImage* image);
    // Enlarges by the integer int(x + 0.5): 1 (ratio 1 changes nothing), or 0 for a null or empty image, x of 0
    // or below, or a bit count other than 8 and 24.
    int ResizeImage(CRawImage* image, float x);
    int SetReSizeRatio(float ratio);
    float GetResizeRatio() const { return static_cast<float>(m_nRatio); }
    // Ratio = integer part of the larger target ratio of the last size worked on; 1, or 0 when there is none.
    int CalReSizeRatio();

    int m_nTargetWidth = 1280;
    int m_nTargetHeight = 960;
    // Integer enlargement after an enlargement, the negated reduction factor after a reduction, 0 otherwise.
    int m_nRatio = 0;
    // Size of the image of the last Process (0 x 0 before the first).
    int m_nLastWidth = 0;
    int m_nLastHeight = 0;
};
