// Rendered and degraded character samples for the dictionary trainer, its accuracy test and the engine benchmark:
// glyphs drawn with FreeType from the system's fonts, degraded like camera and scanner pictures (blur, noise,
// small rotations, JPEG round trips, binarisation jitter), and text lines with their known character boxes.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace dictgen {

// Grey image, one byte per pixel, 0 black, 255 white.
struct GreyImage
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

struct Box
{
    int left = 0, top = 0, right = 0, bottom = 0; // right and bottom exclusive
};

// Path of a font file found under /usr/share/fonts by its file name; empty when there is none.
std::string FindFont(const std::string& fileName);
// Font files used by the dictionaries, found under /usr/share/fonts.
std::string OcrBFont();
std::vector<std::string> DejaVuFonts();

class GlyphRenderer
{
public:
    // Loads a font file; ok() is false when it does not load.
    explicit GlyphRenderer(const std::string& fontPath);
    ~GlyphRenderer();
    GlyphRenderer(const GlyphRenderer&) = delete;
    GlyphRenderer& operator=(const GlyphRenderer&) = delete;
    bool ok() const { return m_face != nullptr; }

    // One glyph at a pixel size, dark ink on white paper with a margin of about half the size; false when the font
    // has no such glyph.
    bool RenderGlyph(uint32_t code, int pixelSize, GreyImage& out);
    // A text line at a pixel size with the ink box of every character (blanks get their advance cell).
    bool RenderLine(const std::u32string& text, int pixelSize, GreyImage& out, std::vector<Box>& boxes);

private:
    void* m_library = nullptr;
    void* m_face = nullptr;
};

// One draw of the degradation parameters.
struct Degradation
{
    double angleDegrees = 0;
    double blurSigma = 0;
    double noiseSigma = 0;
    int ink = 0;                // grey of the ink
    int paper = 255;            // grey of the paper
    int jpegQuality = 0;        // 0: no JPEG round trip
    int binarizeThreshold = -1; // -1: stays grey
};

// Random degradation for a glyph of the given pixel size; `rotate` false keeps the angle 0 (for lines whose
// boxes must stay in place).
Degradation RandomDegradation(std::mt19937& rng, int pixelSize, bool rotate);
// Applies a degradation: contrast, rotation about the centre, Gaussian blur, noise, JPEG, binarisation.
GreyImage Degrade(const GreyImage& image, const Degradation& d, std::mt19937& rng);
// JPEG round trip through libjpeg at a quality.
GreyImage JpegRoundTrip(const GreyImage& image, int quality);
// Box of the pixels darker than threshold inside `within` (the whole image when empty); an empty box when none.
Box InkBox(const GreyImage& image, int threshold, const Box* within = nullptr);

// A character sample cut the way a segmenter cuts it: the ink box of a degraded glyph, each side tight or loose by
// up to looseX pixels (left and right) and looseY pixels (top and bottom). Returns false when the glyph is missing
// or shows no ink.
bool MakeSample(GlyphRenderer& renderer, uint32_t code, int pixelSize, std::mt19937& rng, GreyImage& sample,
                int looseX = 1, int looseY = 1);

} // namespace dictgen
