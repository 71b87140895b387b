// What every drawn document shares: the sheet it is printed on in millimetres, the faces, pale security inks,
// the holder's photo, the national emblem, round seals, and text set to a width or wrapped over lines.
#pragma once

#include "Content.h"
#include "Text.h"

#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace cardshots {

constexpr double kPi = 3.14159265358979323846;
constexpr double kCardWidthMm = 85.6;
constexpr double kCardHeightMm = 54.0;

// The faces a document may be set in, loaded once from the Debian font packages.
struct FaceSet
{
    Fonts fonts;
    std::vector<int> hei;    // labels
    std::vector<int> values; // values: Ming faces first, a Gothic, a Hei other than Micro Hei, a Kai
    std::vector<int> digits; // the number line: OCR-B and plain digit faces
    int ming = -1;           // the face every value falls back to
    int kai = -1;
    std::vector<int> traditional; // faces with traditional glyphs: UMing TW and HK, Zen Hei
    std::vector<int> latin;       // DejaVu Sans, Serif and Condensed faces for Latin lines
    std::vector<int> latinBold;
    std::vector<int> thai; // Thai faces of the TLWG collection
    // Loads the faces; false when none of the Chinese faces could be opened.
    bool Load();
};

// How often each face of FaceSet::digits is taken.
extern const std::vector<double> kDigitWeights;

// A drawn side: colour and the document's coverage (0 outside its rounded corners).
struct CardImage
{
    cv::Mat bgr;
    cv::Mat alpha; // CV_8U
    double pxPerMm = 0.0;
};

// The canvas of one side with its scale and size.
struct Sheet
{
    cv::Mat bgr;
    double s = 1.0; // pixels per millimetre
    double wMm = kCardWidthMm, hMm = kCardHeightMm;
    cv::Point2d P(double xMm, double yMm) const { return {xMm * s, yMm * s}; }
    cv::Point Pi(double xMm, double yMm) const
    {
        return {static_cast<int>(std::lround(xMm * s)), static_cast<int>(std::lround(yMm * s))};
    }
};

// A jitter of sd millimetres (or any unit), never beyond cap.
double Jitter(Rng& rng, double sd, double cap);
int PickWeighted(Rng& rng, const std::vector<double>& weights);
// A face of candidates (by weight) that has every character of text; fallback when none has.
int ChooseFace(Rng& rng, const Fonts& fonts, const std::vector<int>& candidates, std::vector<double> weights,
               const std::string& text, int fallback);
// The weights of faces, zero for a face that could not be loaded.
std::vector<double> Weights(const std::vector<int>& faces, const std::vector<double>& weights);
// Any loaded face of candidates, equally likely, that has every character of text; fallback when none has.
int AnyFace(Rng& rng, const Fonts& fonts, const std::vector<int>& candidates, const std::string& text, int fallback);

// Blends a coverage layer (CV_8U, 255 = full ink) into the sheet in one colour at the given opacity.
void BlendInk(cv::Mat& bgr, const cv::Mat& layer, const cv::Scalar& color, double opacity);
cv::Scalar Tint(Rng& rng, cv::Scalar base, double spread);
// The paper of a side: a pale tint with a soft gradient between two colours and fine print grain.
Sheet NewSheet(Rng& rng, double s, cv::Scalar top, cv::Scalar middle, double wMm = kCardWidthMm,
               double hMm = kCardHeightMm);
// The security background: wave families and rosettes in two or three pale inks.
void SecurityBackground(Rng& rng, Sheet& sh, const std::vector<cv::Scalar>& inks, bool back);
// A family of wavy lines across the sheet and a rosette, in one layer.
void WaveFamily(Rng& rng, Sheet& sh, cv::Mat& layer, double y0, double dy, int count);
void Rosette(Rng& rng, Sheet& sh, cv::Mat& layer, cv::Point2d centreMm, double radius, int count);
// The holder's photo: a plain light ground, shoulders, neck, head with hair and a face.
void Portrait(Rng& rng, Sheet& sh, cv::Rect2d boxMm);
void Star(Sheet& sh, cv::Point2d c, double r, double turn, const cv::Scalar& color);
// The national emblem as a small print.
void Emblem(Rng& rng, Sheet& sh, cv::Point2d c, double radius);
// A round red seal: a double ring, a star and text around the upper arc, in translucent ink over the print.
void RoundSeal(Rng& rng, FaceSet& faces, Sheet& sh, cv::Point2d centreMm, double radiusMm, const std::string& text);

// Ink of the labels and of the values.
cv::Scalar LabelInk(Rng& rng, bool front);
cv::Scalar ValueInk(Rng& rng);

// Draws text starting at xMm with the em box's top at topMm, condensed when wider than maxWidthMm; returns the
// pen's end in millimetres.
double DrawFitted(Fonts& fonts, Sheet& sh, TextStyle style, const std::string& text, double xMm, double topMm,
                  double maxWidthMm);
// Splits text into lines no wider than widthPx, at most maxLines (the last one condensed when text is longer).
std::vector<std::string> WrapLines(Fonts& fonts, const TextStyle& style, const std::string& text, double widthPx,
                                   size_t maxLines);
// A label spread over its width as cards print them: characters set apart by spreadEm.
void DrawLabel(Fonts& fonts, Sheet& sh, TextStyle style, const std::string& text, double xMm, double centreMm,
               double spreadEm);

// The label and value styles of a side: a Hei label face, a value face holding every character of values.
struct SideStyles
{
    TextStyle label, value;
};
SideStyles ChooseStyles(Rng& rng, FaceSet& faces, const std::string& labels, const std::string& values, double s,
                        bool front);

// Print softness and the rounded corners (radius in millimetres) of a finished side.
CardImage Finish(Rng& rng, Sheet& sh, double cornerMm = 3.18);

} // namespace cardshots
