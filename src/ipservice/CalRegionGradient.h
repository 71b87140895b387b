// CCalRegionGradient turns a rectangle of an 8-bit grey image into one integer that grows with the picture's
// sharpness: mode 1 Roberts, 2 squared Laplacian, 3 Sobel magnitude, 4 the difference from a 7 x 7 mean, any other
// the squared gradient. Rectangles are exclusive at right and bottom and clipped to the image; sums are 64-bit.
#pragma once

#include "image/RawImage.h"

class CCalRegionGradient
{
public:
    // The measure of mode inside R; 0 for an image that is not 8-bit, or a region with nothing to divide by.
    int GetRegionGradient(CRawImage& image, tagRECT R, int mode);
    // The same on a bare table of 8-bit rows of width x height pixels.
    static int RegionGradient(const unsigned char* const* rows, int width, int height, tagRECT R, int mode);
    // 0 for an image without pixels, a region at most 10 pixels wide or high, or a 1-bit image; a 24-bit image is
    // turned grey first.
    int CheckPixClear(CRawImage image, tagRECT R, int mode);
    // Histogram contrast of the edge pixels (a step above 40 to the left neighbour) inside R.
    int CalRegionHPACM(CRawImage& image, tagRECT R);
    // The centre third weighted 0.236 and the four edge-middle thirds 0.191 each.
    int GetRegionHPACM(CRawImage& image, tagRECT R);
    // Mean of the differences to the four direct and (weighted 0.7072136) four diagonal neighbours.
    int CalPointAcutance(CRawImage& image, tagRECT R);
    // Separable 7 x 7 mean of the whole image into out (w bytes per row), the window cut at the image's edges.
    void GaussianSmooth(const CRawImage& image, int w, int h, double sigma, unsigned char* out);
    // 10 x the mean absolute difference between R and its 7 x 7 mean.
    int TwiceBlur(CRawImage& image, tagRECT R);
};
