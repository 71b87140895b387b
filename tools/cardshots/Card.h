// The two sides of the resident identity card drawn flat, in millimetres of an ID-1 card (85.6 x 54 mm) scaled to
// a given number of pixels per millimetre. Every distance of the layout is an estimate of the published design and
// varies from card to card by a millimetre or so; so do the faces, sizes, inks and the security background.
#pragma once

#include "Content.h"
#include "Paint.h"

namespace cardshots {

CardImage DrawFrontSide(Rng& rng, FaceSet& faces, const FrontContent& content, double pxPerMm);
CardImage DrawBackSide(Rng& rng, FaceSet& faces, const BackContent& content, double pxPerMm);

} // namespace cardshots
