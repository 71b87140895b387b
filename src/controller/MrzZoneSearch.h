// The wider search for a machine-readable zone, which the MRZ recognisers take where the line search of the fixed
// zone templates finds no zone or the page is tilted: it looks for the zone wherever a person would see one, at any
// size of the page in the photo, tilted up to 20 degrees or lying on its side, on a page whose lighting or portrait
// would mislead one global threshold, and with its chains of characters interrupted by specks or wide letter
// spacing.
#pragma once

#include "image/ImageTypes.h"
#include "image/RawImage.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace mrzzone {

// What a recogniser looks for: lines of about `characters` characters, `lines` of them.
struct Wanted
{
    int characters;
    size_t lines;
};

// How the images are brought to the zone template: given a quarter turn (the Rotate option 1, for a page lying on
// its side; 0 none), then turned by angle (radians, positive when the text rises to the right, so that RotateEx
// levels it), then the crop enlarged by a whole factor, so that its characters are as high as the template reads
// them best. The template itself turns a zone that is upside down.
struct Levelling
{
    int quarterTurn = 0;
    double angle = 0.0;
    int enlarge = 1;

    bool Turns() const { return quarterTurn != 0 || angle != 0.0; }
};

// Turns an image as the levelling says (the quarter turn, then the angle).
void Level(CRawImage& image, const Levelling& level);

// A zone found: how to level it, and the zone's box and crop in the levelled source. When the levelling turns the
// image, the rectangles are kept relative to the centre of the levelled image (its size is known only once the
// source is turned); PlaceIn places them.
struct Zone
{
    Levelling level;
    tagRECT box{};
    tagRECT crop{};
    size_t lines = 0;
};

// The zone of the lines wanted in the source (1, 8 or 24 bits), or nothing. The source is not changed.
std::optional<Zone> FindZone(CRawImage& source, const Wanted& wanted);

// A rectangle of a zone in the image levelled as the zone says, of width x height, clipped to the image.
tagRECT PlaceIn(const Levelling& level, const tagRECT& r, int width, int height);

// Level text chains of a levelled 1-bit image, for the tests and the search: each chain is the boxes of one line of
// text in reading order. Specks much lower than the chain's characters neither join nor cut it; a gap of up to
// twice the character height between neighbours keeps widely spaced letters in one chain.
std::vector<std::vector<tagRECT>> TextChains(CRawImage& binary);

// The angle (radians, positive when the text rises to the right) at which the centres of the boxes line up best,
// searched from -20 to 20 degrees.
double ChainAngle(const std::vector<tagRECT>& boxes);

} // namespace mrzzone
