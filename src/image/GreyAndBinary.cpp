/*
 * Dispatches on bit depth: colour and grey inputs fill the grey picture and go on to one shared
 * binarisation, while 1-bit input returns before it.
 */
#include "image/GreyAndBinary.h"

namespace {

constexpr int kBlockBinarisation = 6;

} // namespace

bool GreyAndBinary(CRawImage& image, CRawImage& grey, CRawImage& binary, int filter)
{
    switch (image.m_nBitCount) {
    case 24:
        image.TrueColorToGray(&grey, filter);
        break;
    case 8:
        grey = image;
        break;
    case 1:
        binary = image;
        binary.BinToGray(&grey);
        return true;
    default:
        return false;
    }
    grey.GrayToBinary(&binary, kBlockBinarisation);
    return true;
}
