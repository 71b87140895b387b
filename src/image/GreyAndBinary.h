// The grey and the binary picture of one image, as the card and document finders take them.
#pragma once

#include "image/RawImage.h"

// Grey and block-binarised (GrayToBinary method 6) pictures of an image of 1, 8 or 24 bits. A colour image turns
// grey through TrueColorToGray with the given filter and a grey one is copied; the binary picture is the grey one
// binarised, so one conversion serves both. A 1-bit image is its own binary picture and BinToGray makes the grey
// one. Another depth writes nothing and answers false.
bool GreyAndBinary(CRawImage& image, CRawImage& grey, CRawImage& binary, int filter);
