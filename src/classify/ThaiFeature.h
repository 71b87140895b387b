// CThaiFeature: the six landmarks of the Thai national identity card (the round emblem, the bar code, the chip, the
// title line, the name and the line of digits below and right of the chip). Each is searched in a region of the
// card placed from an earlier landmark when that one was found and at fixed fractions of the picture otherwise,
// over the connected components of a binarised cut of the region.
#pragma once

#include "image/ImageTypes.h"
#include "image/RawImage.h"

#include <vector>

namespace libIDCardQuelby {

class CThaiFeature
{
public:
    // Writes six x and six y coordinates (-1 for a landmark not found) in the order circle, bar code, chip, title
    // (the centres of their boxes), name, digits (the top-left corners of theirs) and answers 0; 1, with neither
    // array touched, for a picture without pixel data.
    int extractFeature(CRawImage& image, int* x, int* y);

    // One search each: clears its record, fills it when the landmark is found and answers the found flag. The bar
    // code reads the circle, the chip the bar code, the title the circle, the name and digits the chip.
    int calcuCirclePos(CRawImage& image);
    int calcuBarcodePos(CRawImage& image);
    int calcuChipPos(CRawImage& image);
    int calcuTitlePos(CRawImage& image);
    int calcuNamePos(CRawImage& image);
    int calcuDigtalPos(CRawImage& image);

    void resetVar();

    // Adds the triangular profile of each rectangle, by rows (mode 0) or columns (mode 1): a rectangle weighs its
    // width (height) at its middle row (column) and nothing at its first. Other modes add nothing. 1.
    int getProj(const tagRECT* rects, int count, int mode, std::vector<float>& profile);
    static bool sort_vert(const tagRECT& a, const tagRECT& b) { return a.top < b.top; }
    static bool sort_hori(const tagRECT& a, const tagRECT& b) { return a.left < b.left; }

    struct Landmark
    {
        tagRECT rect{};
        bool found = false;
    };
    enum Index { kCircle, kBarcode, kTitle, kChip, kName, kDigits, kLandmarks };
    const Landmark& landmark(Index i) const { return m_landmarks[i]; }

private:
    Landmark m_landmarks[kLandmarks];
};

} // namespace libIDCardQuelby
