// Rendered document pages: passport and visa data pages (ID-3 with a zone of two lines of 44), ID-2 cards with two
// lines of 36, ID-1 cards with three lines of 30 and ID-1 cards without a zone, drawn in grey at their physical size
// with OCR-B and DejaVu glyphs; and photographs of them (shifted, scaled, lit, tilted, blurred, noisy, JPEG) or cut
// at a side. They make the classifier's models in the build, and serve the classifier tests and benchmark.
#pragma once

#include "GlyphRender.h"

#include <random>
#include <string>
#include <vector>

namespace docpages {

enum class Kind {
    Passport, // TD3, main id 13
    Visa,     // two lines of 44 starting with "V", main id 1034
    TD2,      // two lines of 36, main id 1036
    TD1,      // three lines of 30, main id 1033
    Card,     // ID-1 card without a zone, main id 18006
};

constexpr Kind kAllKinds[] = {Kind::Passport, Kind::Visa, Kind::TD2, Kind::TD1, Kind::Card};

int ExpectedMainId(Kind kind);
const char* Name(Kind kind);
// Width and height of the document in millimetres.
void SizeMm(Kind kind, double& width, double& height);

// Grey levels of the drawn page.
constexpr int kPaper = 237;

class PageRenderer
{
public:
    PageRenderer();
    bool ok() const { return m_ocrb.ok() && m_sans.ok(); }

    // A clean page of the document's size at dpi; names and numbers are drawn from rng.
    dictgen::GreyImage Render(Kind kind, int dpi, std::mt19937& rng);

    // Draws text with its ink top at y; size is the cap height, or with `width` the width of the whole line.
    static void DrawText(dictgen::GreyImage& page, dictgen::GlyphRenderer& font, const std::string& text, double x,
                         double y, double size, bool width);
    static void DrawText(dictgen::GreyImage& page, dictgen::GlyphRenderer& font, const std::u32string& text, double x,
                         double y, double size, bool width);

private:
    dictgen::GlyphRenderer m_ocrb;
    dictgen::GlyphRenderer m_sans;
};

// How a page is photographed: the frame keeps the page's size; the page is moved by (dx, dy) (shares of its width
// and height), scaled about its centre and turned by tilt degrees, with background grey where it leaves the frame;
// then lit (gain, offset and a left-to-right ramp in grey levels), blurred, made noisy and JPEG-coded.
struct Shot
{
    double dx = 0, dy = 0;
    double scale = 1;
    double tiltDegrees = 0;
    int background = 90;
    double gain = 1, offset = 0, ramp = 0;
    double blurSigma = 0;
    double noiseSigma = 0;
    int jpegQuality = 0; // 0: none
};

// A random shot of the kind the engine's classifier sees: small shifts and scales, up to 2 degrees of tilt, uneven
// light, blur, noise and JPEG.
Shot RandomShot(std::mt19937& rng);
dictgen::GreyImage Photograph(const dictgen::GreyImage& page, const Shot& shot, std::mt19937& rng);

// The page lying whole in a frame with a border of background around it (1 to 4 per cent of each side).
dictgen::GreyImage Framed(const dictgen::GreyImage& page, int background, std::mt19937& rng);
// The page cut at one side: a framed page whose frame ends inside the page, 12 to 35 per cent of the page short of
// one side (left, top, right or bottom by rng).
dictgen::GreyImage CutAtSide(const dictgen::GreyImage& page, int background, std::mt19937& rng);

// PNG writer for the sample folders; false when the file is not written.
bool SavePng(const dictgen::GreyImage& image, const std::string& path);

} // namespace docpages
