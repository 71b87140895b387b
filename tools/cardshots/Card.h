// The two sides of the resident identity card drawn flat, in millimetres of an ID-1 card (85.6 x 54 mm) scaled to
// a given number of pixels per millimetre. Every distance of the layout is an estimate of the published design and
// varies from card to card by a millimetre or so; so do the faces, sizes, inks and the security background.
#pragma once

#include "Content.h"
#include "Text.h"

#include <opencv2/core.hpp>

namespace cardshots {

constexpr double kCardWidthMm = 85.6;
constexpr double kCardHeightMm = 54.0;

// The faces a card may be set in, loaded once from the Debian font packages.
struct FaceSet
{
    Fonts fonts;
    std::vector<int> hei;    // labels
    std::vector<int> values; // values: Ming faces first, a Gothic, a Hei other than Micro Hei, a Kai
    std::vector<int> digits; // the number line: OCR-B and plain digit faces
    int ming = -1;           // the face every value falls back to
    // Loads the faces; false when none of the Chinese faces could be opened.
    bool Load();
};

// A drawn side: colour and the card's coverage (0 outside the rounded corners).
struct CardImage
{
    cv::Mat bgr;
    cv::Mat alpha; // CV_8U
    double pxPerMm = 0.0;
};

CardImage DrawFrontSide(Rng& rng, FaceSet& faces, const FrontContent& content, double pxPerMm);
CardImage DrawBackSide(Rng& rng, FaceSet& faces, const BackContent& content, double pxPerMm);

} // namespace cardshots
