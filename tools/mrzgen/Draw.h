// Drawing helpers shared by the page and scene sources of the generator: the pages (data page, the card's other
// side, the booklet's facing page) at a resolution in pixels per millimetre, and the scene around them.
#pragma once

#include "GlyphRender.h"
#include "MrzGen.h"

#include <opencv2/core.hpp>

#include <map>
#include <memory>
#include <tuple>

namespace mrzgen {

// A glyph as the face draws it alone on a line: the line image (baseline at a fixed row for its pixel size) and
// the ink box of the glyph in it.
struct Glyph
{
    dictgen::GreyImage image;
    dictgen::Box box;
};

struct Generator::Fonts
{
    std::map<Face, std::unique_ptr<dictgen::GlyphRenderer>> zone;
    std::unique_ptr<dictgen::GlyphRenderer> sans, sansBold;
    std::map<std::tuple<int, int, char>, Glyph> glyphs; // (face, pixel size, character)
    std::map<std::pair<int, int>, int> capTop;          // (face, pixel size) -> the row of a capital's top
    std::map<std::pair<int, double>, int> pixelSize;    // (face, cap height) -> pixel size

    dictgen::GlyphRenderer& Zone(Face face);
    const Glyph& GlyphOf(Face face, int pixelSize, char c);
    int CapTop(Face face, int pixelSize);
    int PixelSizeFor(Face face, double capHeight);
};

// A drawn page or composition: colour, coverage (255 inside the paper, 0 outside) and the zone's ink quad in its
// pixels (top-left, top-right, bottom-left, bottom-right as the zone reads).
struct Canvas
{
    cv::Mat bgr;
    cv::Mat mask;
    std::array<cv::Point2f, 4> zone{};
};

// Size of the kind's document in millimetres.
cv::Size2d DocumentMm(ZoneKind kind);
// The data page with its zone, at ppmm pixels per millimetre.
Canvas DrawDataPage(Generator::Fonts& fonts, const Case& c, const Holder& holder, const std::vector<std::string>& lines,
                    double ppmm, std::mt19937& rng);
// The side without a zone: the card's front or the booklet's facing page, of the same size as the data page.
cv::Mat DrawOtherSide(Generator::Fonts& fonts, const Case& c, const Holder& holder, cv::Size size, double ppmm,
                      std::mt19937& rng);

// The table or cloth under the document, BGR at a size.
cv::Mat DrawBackground(cv::Size size, std::mt19937& rng);
// Fingers holding the document at its edges, kept off the zone; `page` is the document's outline in the photo.
void DrawFingers(cv::Mat& photo, const std::array<cv::Point2f, 4>& page, const std::array<cv::Point2f, 4>& zone,
                 std::mt19937& rng);
// Light over the photo: an uneven ramp and a colour cast; with `glare` a bright band across the document.
void Light(cv::Mat& photo, bool glare, const std::array<cv::Point2f, 4>& page, std::mt19937& rng);

} // namespace mrzgen
