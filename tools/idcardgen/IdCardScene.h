// Resident identity cards drawn in colour on the card's published layout and photographed in a scene. The front
// prints its labels in blue, set wide apart, and the values in black beside them: the birth date with year, month
// and day at their own places, the address wrapped on up to three lines left of the portrait, the 18-digit number
// spread along the bottom in a number face. The back carries the emblem, the two title lines, and the authority and
// the validity at the bottom. Both lie on a pale guilloche. Every card draws its faces (WenQuanYi Micro Hei and Zen
// Hei, AR PL UMing, AR PL KaitiM GB; OCR-B, DejaVu Sans or Sans Mono for the number), tints and a shift of a
// millimetre or two per element from the rng. The scene is cardgen's phone photo: a desk, a table, a cloth or a
// hand, perspective to 20 degrees, a turn to 10, shadows, light, blur, noise, JPEG.
#pragma once

#include "IdCardGen.h"

#include <opencv2/core.hpp>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace idcardgen {

class SceneCardRenderer
{
public:
    SceneCardRenderer();
    ~SceneCardRenderer();
    bool ok() const;

    // BGR canvases of kCardWidth x kCardHeight pixels, drawn with draws from rng.
    cv::Mat Front(const CardText& card, std::mt19937& rng);
    cv::Mat Back(const CardText& card, std::mt19937& rng);

private:
    struct Faces;
    std::unique_ptr<Faces> m_faces;
};

// How far a scene photo departs from a level view of the card, in degrees.
struct SceneView
{
    double maxPerspective = 20.0;
    double maxTurn = 10.0;
};

// A phone photo of one card canvas in a drawn scene, JPEG-coded at a drawn quality; `scene` receives the scene's
// name when given.
std::vector<uint8_t> PhotographInScene(const cv::Mat& canvas, std::mt19937& rng, std::string* scene = nullptr,
                                       const SceneView& view = SceneView{});

} // namespace idcardgen
