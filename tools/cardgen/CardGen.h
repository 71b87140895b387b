// Synthetic cards and camera frames with their truth, for the card and multi-document finders' tests and
// benchmarks: a card canvas is drawn upright (text from real fonts through FreeType, each glyph's box recorded),
// pasted into a frame by a known homography on a textured background with stray edges, and degraded like a
// camera picture (blur, noise, uneven light, JPEG and NV21 round trips). Everything is drawn from one seed, so a
// frame is reproducible from its parameters.
#pragma once

#include <opencv2/core.hpp>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace cardgen {

enum class CardKind {
    kIDFront,      // identity card front: name rows, the label "公民身份号码" and the 18-character number
    kIDBack,       // identity card back: title, the labels "签发机关" and "有效期限" with their values
    kLicence,      // vehicle licence: title row and the date label "发证日期" (880 x 600)
    kBusinessCard, // Latin text lines of a business card
    kInnerFrame,   // a card with a printed inner frame line
    kLatinCard,    // a Latin-text card of ID proportions
    kMilitaryCard, // a service card read on its side: title, four label rows and a number (856 x 540)
    kPoliceCard,   // a portrait service card: title, photo box, label rows and a number (540 x 856)
};

// One drawn character: its code and ink box (right and bottom exclusive) on the canvas.
struct GlyphTruth
{
    char32_t code = 0;
    cv::Rect box;
};

struct Card
{
    CardKind kind = CardKind::kIDFront;
    cv::Mat canvas; // 8-bit grey, upright
    std::vector<GlyphTruth> glyphs;
    cv::Rect innerFrame; // the inner frame line of kInnerFrame cards, else empty
};

struct CardOptions
{
    CardKind kind = CardKind::kIDFront;
    bool lightOnDark = false; // light text on a dark card (business cards)
    uint32_t seed = 1;
};

// The canvas size of a kind: 856 x 540 for every kind but the licence's 880 x 600 and the portrait 540 x 856.
cv::Size CanvasSize(CardKind kind);
// Draws a card. Fonts come from /usr/share/fonts (CJK: WenQuanYi Micro Hei; digits: OCR-B; Latin: DejaVu Sans).
Card RenderCard(const CardOptions& options);

// Where and how the card lands in a frame.
struct Placement
{
    cv::Size frame{1280, 720};
    double cardWidthShare = 0.6;   // card width over frame width before the turn
    double angleDegrees = 0.0;     // small rotation, positive anticlockwise on screen
    double tilt = 0.0;             // perspective strength, 0 none (about 0.1 is a strong tilt)
    int quarterTurns = 0;          // the card's direction code: 0 upright, 1 top to the left, 2 upside down, 3 right
    cv::Point2d centreShift{0, 0}; // shift of the card centre in pixels
};

struct Degrade
{
    double blurSigma = 0.0;
    double noiseSigma = 0.0;
    double lighting = 0.0; // strength of a linear light gradient, 0..1
    int jpegQuality = 0;   // 0: no JPEG round trip
    bool nv21 = false;     // round trip through an NV21 buffer
    int strayEdges = 0;    // random straight edges on the background
    bool texture = true;   // textured background, else flat grey
};

// Truth of one frame. Corners are the frame's geometric top-left, top-right, bottom-left, bottom-right of the
// card (the finders' order); side 4 front, 5 back, 0 another card; direction the corner family's code.
struct FrameTruth
{
    std::array<cv::Point2d, 4> corners;
    std::array<cv::Point2d, 4> innerCorners; // the inner frame line's corners, same order (inner-frame cards)
    int side = 0;
    int direction = 0;
    cv::Rect roi;                   // bounding box of the card in the frame
    cv::Matx33d homography;         // canvas to frame
    std::vector<GlyphTruth> glyphs; // glyph boxes in frame coordinates (bounding boxes of the mapped boxes)
};

struct Frame
{
    cv::Mat grey;              // 8-bit
    cv::Mat bgr;               // 8-bit, 3 channels
    std::vector<uint8_t> nv21; // Y plane then interleaved V, U (filled when requested)
    FrameTruth truth;
};

// The homography that places a canvas of the given size in a frame.
cv::Matx33d PlacementHomography(cv::Size canvas, const Placement& placement);
// Pastes a card into a frame and degrades it; rng draws the background, edges and noise.
Frame MakeFrame(const Card& card, const Placement& placement, const Degrade& degrade, std::mt19937& rng);

// A still photo of several cards (an identity card's front and back side by side or stacked), each with its
// truth in the order given.
struct Photo
{
    cv::Mat grey; // 8-bit
    cv::Mat bgr;  // 8-bit, 3 channels
    std::vector<FrameTruth> cards;
};

// Pastes each card by its own placement into one photo of the first placement's frame size (one background, one
// degradation for the whole photo). A card turned or shifted out of the frame is clipped, its truth kept.
Photo MakePhoto(const std::vector<Card>& cards, const std::vector<Placement>& placements, const Degrade& degrade,
                std::mt19937& rng);

// NV21 bytes of a BGR image (BT.601, full range as the engine's decoder reads them) and back to grey.
std::vector<uint8_t> BgrToNv21(const cv::Mat& bgr);
cv::Mat Nv21ToGrey(const std::vector<uint8_t>& nv21, int width, int height);

// A text line rendered onto a grey image at (x, y) (top-left of the line's ink); returns the glyph boxes. A code
// the font lacks is skipped.
std::vector<GlyphTruth> DrawText(cv::Mat& grey, const std::u32string& text, const std::string& fontPath, int inkHeight,
                                 cv::Point at, uint8_t ink);

// The font files used (empty when missing).
std::string CjkFont();
std::string DigitFont();
std::string LatinFont();

// One line of the truth record: "corners x y x y x y x y side S dir D roi l t r b".
std::string TruthLine(const FrameTruth& truth);

} // namespace cardgen
