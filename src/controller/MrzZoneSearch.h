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

// The search of FindZone keeping what does not depend on the lines wanted: the binary work images' text chains,
// made the first time a search needs them. A later search whose grey work image is the same, pixel for pixel
// (the same photo loaded again, asked for another zone format), reads the chains kept instead of making them
// again; another work image starts afresh. Find answers what FindZone answers.
class ZoneSearch
{
public:
    std::optional<Zone> Find(CRawImage& source, const Wanted& wanted);
    void Clear() { *this = ZoneSearch(); }

    // The chains of one binary work image and its size.
    struct Chains
    {
        bool made = false;
        std::vector<std::vector<tagRECT>> chains;
        int width = 0, height = 0;
    };

private:
    // One orientation of one binarisation: the page given the quarter turn (or not turned), its tilt, and the
    // chains of the image levelled by the tilt (where it is levelled) and of the image as it is.
    struct Step
    {
        bool made = false;
        bool usable = false;
        double angle = 0.0;
        bool levelled = false;
        Chains levelledChains;
        CRawImage binary; // the turned binary image, for the chains made on first need
        Chains chains;
    };
    struct Binarisation
    {
        bool made = false;
        bool usable = false;
        CRawImage binary;
        Step steps[2];
    };

    bool Same(const CRawImage& grey, double scale) const;
    void Prepare(Binarisation& b, int method, int quarterTurn);

    bool m_kept = false;
    CRawImage m_upright;
    double m_scale = 1.0;
    Binarisation m_binarisations[2];
};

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
