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

// Path of a font file found under /usr/share/fonts by its file name; empty when there is none. A name may pick one
// face of a collection by its index after '#' ("uming.ttc#2"); the path then keeps that suffix, which GlyphRenderer
// reads. A name without it stands for the file's first face.
std::string FindFont(const std::string& fileName);
// Font files used by the dictionaries, found under /usr/share/fonts.
std::string OcrBFont();
std::vector<std::string> DejaVuFonts();

class GlyphRenderer
{
public:
    // Loads a font file, or the face "#N" at its end names (FindFont); ok() is false when it does not load.
    explicit GlyphRenderer(const std::string& fontPath);
    ~GlyphRenderer();
    GlyphRenderer(const GlyphRenderer&) = delete;
    GlyphRenderer& operator=(const GlyphRenderer&) = delete;
    bool ok() const { return m_face != nullptr; }

    // One glyph at a pixel size, dark ink on white paper with a margin of about half the size; false when the font
    // has no such glyph.
    bool RenderGlyph(uint32_t code, int pixelSize, GreyImage& out);
    // The glyph as a camera's pixel grid takes it: unhinted, its outline shifted by (dx, dy) pixels and its strokes
    // thickened (stroke > 0) or thinned (stroke < 0) by `stroke` pixels in all.
    bool RenderGlyphUnhinted(uint32_t code, int pixelSize, double dx, double dy, double stroke, GreyImage& out);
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

// A small capture of a glyph, the way a low-resolution photo shows it after a page template enlarges it.
struct SmallCapture
{
    int pixelSize = 10;      // pixel size of the capture (glyphs about 5 to 10 pixels high)
    double stroke = 0;       // strokes thickened (> 0) or thinned (< 0) by this many capture pixels
    double dx = 0, dy = 0;   // phase of the capture's pixel grid
    int factor = 4;          // integer enlargement, bilinear
    Degradation degradation; // at the capture's size: contrast, rotation, blur, noise, JPEG (not binarisation)
    // Binarised once enlarged, at the middle between the darkest pixel and the paper moved by the offset.
    bool binarize = false;
    int binarizeOffset = 0;
};

// Random small capture: pixel size 7 .. 14, strokes within a third of a pixel either way, blur up to 1.0 capture
// pixels, enlargement 3 .. 6.
SmallCapture RandomSmallCapture(std::mt19937& rng);
// Renders the capture at its small size, degrades it there, enlarges it as the page resize does (bilinear, the
// source pixel of output pixel x at x / factor) and binarises it when the draw says so.
bool RenderSmallCapture(GlyphRenderer& renderer, uint32_t code, const SmallCapture& capture, std::mt19937& rng,
                        GreyImage& image);
// A character sample of a random small capture, cut at the ink darker than the middle between its darkest pixel
// and the paper (blur leaves thin strokes paler than the ink), tight or loose as MakeSample cuts; `drawn`, when
// given, receives the draw.
bool MakeSmallCaptureSample(GlyphRenderer& renderer, uint32_t code, std::mt19937& rng, GreyImage& sample,
                            int looseX = 1, int looseY = 1, SmallCapture* drawn = nullptr);

} // namespace dictgen
