// Photographs of documents with a machine-readable zone, and their truth: a data page or card (TD1, TD2, TD3, the
// two visa formats) drawn with its zone in OCR-B or another monospaced face at one of several print qualities, on a
// plain, tinted or guilloche background, placed on a table or in hands, alone, beside the other side of the card or
// in an open booklet, then photographed: perspective, in-plane tilt, quarter turns, size, light and glare, blur,
// noise and JPEG. Render() is deterministic from the case's fields; DrawCase() draws a case from a seed in the mix
// of the world (most photos ordinary, a minority of each hard case).
#pragma once

#include "Zone.h"

#include <opencv2/core.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace mrzgen {

enum class Scene {
    Table,       // the page alone on a table
    Hands,       // held in hands: fingers over the page's edges
    TwoSides,    // an identity card's front beside its back (the zone's side)
    Booklet,     // an open booklet, the data page below the facing page
    BookletSide, // an open booklet lying on its side, the data page under half the photo
};

enum class Quality {
    Clean,
    Faint, // pale, thin ink
    Bold,  // heavy, spread ink
    Worn,  // dot-matrix-like print with worn, broken strokes
};

enum class Face {
    OcrB,
    DejaVuMono,
    LiberationMono,
    TlwgMono, // a typewriter-like face
};

enum class Tint { White, Pink, Green, Blue };

struct Case
{
    ZoneKind kind = ZoneKind::TD3;
    double tilt = 0;        // in-plane turn in degrees, positive when the text rises to the right
    double perspective = 0; // out-of-plane turn of the page in degrees (0 .. 30)
    int turn = 0;           // clockwise quarter turns of the photo: 0 upright, 1 top to the right, 2 upside down, 3 top
                            // to the left (a booklet on its side adds its own quarter turn, see Photo::turn)
    int size = 1500;        // the photo's long side in pixels
    double aspect = 0.75;   // the photo's short side over its long side
    bool portrait = false;  // the photo (before its turn) taller than wide
    double share = 0.7;     // how much of the frame the document fills (the pair or the booklet when two pages)
    Scene scene = Scene::Table;
    bool glare = false;
    bool guilloche = false;
    Tint tint = Tint::White;
    Quality quality = Quality::Clean;
    Face face = Face::OcrB;
    bool wideSpacing = false; // letters spread wider than the zone's pitch
    double blur = 0;          // Gaussian blur in photo pixels
    double noise = 0;         // grey levels of noise
    int jpeg = 90;            // JPEG quality of the written photo; 0 writes PNG
    uint32_t seed = 1;        // the zone's content, the textures and every small draw
};

struct Photo
{
    cv::Mat image; // BGR
    std::vector<std::string> lines;
    // The zone's ink quad in the photo, corners of the zone as it reads: top-left, top-right, bottom-left,
    // bottom-right.
    std::array<cv::Point2f, 4> zone;
    int turn = 0;              // clockwise quarter turns of the zone's reading direction in the photo
    std::vector<uint8_t> file; // the photo as written: JPEG at the case's quality, or PNG
    bool ok = false;           // false when the OCR-B font is missing
};

// The faces whose font files are installed; OCR-B first when it is.
std::vector<Face> InstalledFaces();
const char* Name(Scene scene);
const char* Name(Quality quality);
const char* Name(Face face);
const char* Name(Tint tint);

// Holds the fonts of the faces, loaded once, so that many photos are rendered quickly.
class Generator
{
public:
    Generator();
    ~Generator();
    Generator(const Generator&) = delete;
    Generator& operator=(const Generator&) = delete;
    Photo Render(const Case& c);

    struct Fonts; // the loaded faces and their glyphs, defined by the drawing sources

private:
    std::unique_ptr<Fonts> m_fonts;
};

// One photo of a case with a generator of its own.
Photo Render(const Case& c);

// A case drawn from rng in the world's mix, its kind among `kinds` (all kinds when empty); legible.
Case DrawCase(std::mt19937& rng, const std::vector<ZoneKind>& kinds);
// Raises the photo's size and lowers its blur until a person can read the zone: at least 5 pixels a character,
// blur under a fifth of a character.
void MakeLegible(Case& c);

} // namespace mrzgen
