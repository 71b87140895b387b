// Text on a card through FreeType: outline glyphs only (embedded bitmaps would print one size), any fractional em
// size, a horizontal scale for condensed lines, extra spacing between characters and optional emboldening.
#pragma once

#include <opencv2/core.hpp>

#include <memory>
#include <string>
#include <vector>

namespace cardshots {

// How a run of text is set: em size in pixels, horizontal scale, extra pixels after each character, and stroke
// widening in pixels.
struct TextStyle
{
    int face = 0;
    double em = 20.0;
    double scaleX = 1.0;
    double spacing = 0.0;
    double embolden = 0.0;
    cv::Scalar color{0, 0, 0};
};

class Fonts
{
public:
    Fonts();
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    // Opens face index of a font file; returns its handle, or -1 when the file cannot be opened.
    int Load(const std::string& path, int faceIndex);
    // True when face has a glyph for every character of text (spaces aside).
    bool Covers(int face, const std::string& text) const;
    // Advance width of text in pixels, spacing counted between characters only.
    double Width(const TextStyle& style, const std::string& text);
    // Draws text on a BGR image, the top of the em box at top and the pen starting at x; returns the pen's end.
    double Draw(cv::Mat& bgr, const TextStyle& style, const std::string& text, double x, double top);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace cardshots
