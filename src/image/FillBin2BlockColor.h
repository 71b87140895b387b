// CFillBin2BlockColor: scan-line flood fill of a region of a 1-bit image with black (colour 1) or white (0).
#pragma once

#include "image/ImageProcessor.h"

class CFillBin2BlockColor : public CImageProcessor
{
public:
    explicit CFillBin2BlockColor(CRawImage* source) : CImageProcessor(source) {}

    int ProcessTo(CRawImage* /*target*/) override { return 1; }
    int Process() override { return 1; }
    // Paints the region of the seed's colour around seed, 8-connected when eight is non-zero, else 4-connected.
    // 0 when the image is not 1-bit, the seed lies outside it or already has the colour; else 1.
    int FillBin2BlockColor(tagPOINT seed, int colour, int eight);
    // Paints pixels from .. to - 1 of a row; 0 when the row is outside or nothing is left after clamping.
    int SetBin2LineColor(int row, int from, int to, int colour);
    // Sets (colour non-zero) or clears one pixel inside the image; 0 when the image is not 1-bit.
    int Setpointcolor(int row, int column, int colour);
    // 1 for black, 0 for white into colour, with x and y clamped into the image; 0 when the image is not 1-bit.
    int GetBincolor(int x, int y, int* colour);
};
