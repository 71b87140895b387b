// One-dimensional morphology of the black runs of 1-bit images, and the removal of long vertical runs. Each
// operation works in place on the source; n is the length of the element.
#pragma once

#include "image/ImageProcessor.h"

class CMorphoProcessor : public CImageProcessor
{
public:
    explicit CMorphoProcessor(CRawImage* source) : CImageProcessor(source) {}

    // The work is done by the named operations; these do nothing.
    int ProcessTo(CRawImage* /*target*/) override { return 0; }
    int Process() override { return 0; }

    // Each returns 1, or 0 when the source is empty or not 1-bit.
    // A black pixel survives when the row is black from n - 1 columns to its left (or the row start) up to it.
    int binErodeHorz(int n);
    // Every pixel 1 .. n - 1 columns to the left of a black pixel becomes black.
    int binDilateHorz(int n);
    int binOpenHorz(int n);
    int binCloseHorz(int n);
    // A black pixel survives when the column is black from n - 1 rows above it (or the top row) down to it.
    int binErodeVert(int n);
    // Every pixel 1 .. n - 1 rows below a black pixel becomes black.
    int binDilateVert(int n);
    // Opening and closing leave the surviving runs where they were; both always return 1.
    int binOpenVert(int n);
    int binCloseVert(int n);
    // Clears every vertical black run longer than n rows.
    int binVertLineRemoval(int n);
    // Every pixel 1 .. n - 1 rows above a black pixel becomes black: the partner of binErodeVert in an opening or
    // closing, so that the pair restores the ends it trims instead of moving the runs down. 1, or 0 as above.
    int binDilateVertUp(int n);

private:
    bool IsBinary() const;
};
