// Specimen resident identity cards, front and back, drawn in grey with WenQuanYi Micro Hei: names from the name
// frequency lists, addresses from the generated province tree ("ProvName.txt"), numbers with their ISO 7064
// MOD 11-2 check character, issuing authorities from the engine's authority list, validity periods. The field
// places are the ones the engine's templates 2 (front) and 3 (back) look in. Photographs come from docpages.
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
    // Clean front and back pages of a card.
    dictgen::GreyImage Front(const CardText& card);
    dictgen::GreyImage Back(const CardText& card);

private:
    // Width of a text's ink drawn at a cap height (pixels).
    double InkWidth(const std::u32string& text, double capHeight);

    struct Place
    {
        std::wstring province, city, county;
    };
    dictgen::GlyphRenderer m_font;
    std::vector<Place> m_places;
    std::vector<std::wstring> m_authorities;
};

// A photograph of a page the way the measure takes it: docpages' random shot (shifts, scale, tilt to 2 degrees,
// light, blur, noise, JPEG); `mild` keeps shifts, scale and tilt small (within half a degree).
dictgen::GreyImage Shoot(const dictgen::GreyImage& page, bool mild, std::mt19937& rng);

} // namespace idcardgen
