// Specimen resident identity cards, front and back, drawn in grey with WenQuanYi Micro Hei: names from the name
// frequency lists, addresses from the generated province tree ("ProvName.txt"), numbers with their ISO 7064
// MOD 11-2 check character, issuing authorities from the engine's authority list, validity periods. The design's
// drawing puts every label and value at one place in one face; a varied drawing moves the print and each label
// and value by a millimetre or two, draws them in other faces and on a patterned paper. Photographs come from
// docpages.
#pragma once

#include "DocPages.h"
#include "GlyphRender.h"

#include <random>
#include <string>
#include <vector>

namespace idcardgen {

// The drawn card in pixels: 85.6 by 54 millimetres at about 380 dpi.
constexpr int kCardWidth = 1280;
constexpr int kCardHeight = 808;

// Pixels per millimetre of the drawn card.
constexpr double kPixelsPerMm = kCardWidth / 85.6;

// How a drawing departs from the design. Offsets are in millimetres, x to the right and y down: the whole print
// by (printX, printY) plus a draw within +-printJitter on each axis, values by (valueX, valueY) from their labels,
// and every label and value by a draw within +-elementJitter of its own.
struct Variation
{
    enum Face {
        Design, // WenQuanYi Micro Hei
        Ming,   // AR PL UMing
        ZenHei, // WenQuanYi Zen Hei
        Drawn,  // one of the three, from the rng per card
    };
    double printX = 0, printY = 0, printJitter = 0;
    double valueX = 0, valueY = 0;
    double elementJitter = 0;
    Face labelFace = Design, valueFace = Design;
    bool pattern = false; // paper tinted from the rng with a fine wavy pattern
};

// The varied drawing the measure tunes on: the print within 1.5 mm, each label and value within 1 mm more, faces
// drawn, patterned paper.
Variation VariedDrawing();

// Where a text was drawn: its ink box on the card (pixels, right and bottom exclusive).
struct Placed
{
    std::wstring text;
    int left = 0, top = 0, right = 0, bottom = 0;
};

// One text of a page: the ink top-left of its place by the design (pixels), its cap height and whether it is
// printed matter (title, label) or a holder's value; `fit` is the right end a longer text is drawn smaller to end
// at (0: none); `follows` moves it with the text before it (a label's English name).
struct PageItem
{
    std::u32string text;
    double x, y, cap;
    bool label;
    double fit = 0;
    bool follows = false;
};

// What a card shows.
struct CardText
{
    std::wstring name, sex, nation, birth, address, number; // front
    std::wstring authority, validity;                       // back
};

// Check character of the first 17 digits of a resident identity number: '0'-'9' or 'X'.
wchar_t CheckCharacter(const std::wstring& first17);

class CardRenderer
{
public:
    // Loads the font, the address paths of the engine directory's "ProvName.txt" and its authorities (the
    // directory with a trailing '/').
    explicit CardRenderer(const std::string& engineDir);
    bool ok() const { return m_font.ok() && !m_places.empty() && !m_authorities.empty(); }

    // Draws the texts of one card from rng.
    CardText Draw(std::mt19937& rng) const;
    // Clean front and back pages of a card, drawn by the design.
    dictgen::GreyImage Front(const CardText& card);
    dictgen::GreyImage Back(const CardText& card);
    // The same pages drawn with a variation whose draws come from rng; `placed`, when given, receives the ink box
    // of every label and value in drawing order.
    dictgen::GreyImage Front(const CardText& card, const Variation& v, std::mt19937& rng,
                             std::vector<Placed>* placed = nullptr);
    dictgen::GreyImage Back(const CardText& card, const Variation& v, std::mt19937& rng,
                            std::vector<Placed>* placed = nullptr);

private:
    using Item = PageItem;
    dictgen::GreyImage Draw(const std::vector<Item>& items, const Variation& v, std::mt19937* rng,
                            std::vector<Placed>* placed);
    std::vector<Item> FrontItems(const CardText& card) const;
    std::vector<Item> BackItems(const CardText& card) const;

    struct Place
    {
        std::wstring province, city, county;
    };
    dictgen::GlyphRenderer m_font;
    dictgen::GlyphRenderer m_ming;
    dictgen::GlyphRenderer m_zenhei;
    std::vector<Place> m_places;
    std::vector<std::wstring> m_authorities;
};

// A photograph of a page the way the measure takes it: docpages' random shot (shifts, scale, tilt to 2 degrees,
// light, blur, noise, JPEG); `mild` keeps shifts, scale and tilt small (within half a degree).
dictgen::GreyImage Shoot(const dictgen::GreyImage& page, bool mild, std::mt19937& rng);

// A photograph taken another way: shifts to 3 per cent, scale within 5 per cent, tilt to 3 degrees, light from a
// gamma between 0.7 and 1.4 with a vignette and a ramp in any direction, blur to 1.6 pixels, noise and JPEG from
// quality 40.
dictgen::GreyImage ShootVaried(const dictgen::GreyImage& page, std::mt19937& rng);

} // namespace idcardgen
