// Specimen identity cards of Hong Kong, Macau, Taiwan and Thailand, drawn upright in grey on the card's 1280 x 808
// pixels from what each card's published design prints and where: traditional characters in AR PL UMing (its
// Taiwan face) or WenQuanYi Zen Hei, Latin text in DejaVu Sans, Thai text in a TLWG face. Names come from tables of
// common surnames and given-name characters in their traditional forms (with their Cantonese spellings) and of Thai
// names; numbers carry their check characters; Hong Kong names carry their Chinese commercial codes from the
// engine's "chinese_commercial_code.txt". Each drawing moves the whole print and every text by the variation's
// millimetres and picks the faces from the rng.
#pragma once

#include "IdCardGen.h"

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace idcardgen {

// What one regional card shows; the fields a card does not print stay empty. Dates are as printed.
struct RegionalText
{
    std::wstring chineseName, latinName, codes; // Hong Kong, Macau (latin: the English or Portuguese name)
    std::wstring birth, sex, symbols, issue;    // Hong Kong: "01-01-1965", "男 M", "***AZ", "15-09-18"
    std::wstring firstIssue;                    // Hong Kong: "(01-79)" printed before the issue date
    std::wstring number;                        // as printed: "A123456(3)", "1234567(8)", "A123456789", 13 digits
    std::wstring thaiName, title, givenName, lastName; // Thailand: "นาย สมชาย ใจดี", "Mr.", "Somchai", "Jaidee"
    std::wstring birthThai, issueThai, expiry, expiryThai;
};

// Check character of a Hong Kong identity number's letters and six digits ("A123456" gives '3'): the letters and
// digits weighted from 8 down to 2 (a single letter stands after a blank worth 36 at weight 9); the character is
// 11 - sum mod 11, written 'A' for 10 and '0' for 11.
wchar_t HongKongCheckCharacter(const std::wstring& body);

// Check digit of a Taiwan number's letter and first eight digits.
wchar_t TaiwanCheckDigit(const std::wstring& firstNine);

// Check digit of a Thai number's first twelve digits.
wchar_t ThaiCheckDigit(const std::wstring& firstTwelve);

// A Thai number's 13 digits as the card prints them, in groups of 1, 4, 5, 2 and 1: "1 2345 67890 12 3".
std::wstring ThaiPrintedNumber(const std::wstring& digits);

class RegionalRenderer
{
public:
    enum Card { HongKong, Macau, Taiwan, Thailand };

    // Loads the faces and the commercial codes of the engine directory (with a trailing '/').
    explicit RegionalRenderer(const std::string& engineDir);
    ~RegionalRenderer();
    bool ok() const;

    // Draws the texts of one card from rng.
    RegionalText Draw(Card card, std::mt19937& rng) const;
    // The card's face, drawn by the design (v default) or with a variation whose draws come from rng.
    dictgen::GreyImage Page(Card card, const RegionalText& text, const Variation& v, std::mt19937& rng);

private:
    struct Item;
    std::vector<Item> Items(Card card, const RegionalText& t) const;
    std::map<wchar_t, std::wstring> m_codes; // traditional character -> its four-digit commercial code
    std::unique_ptr<dictgen::GlyphRenderer> m_ming, m_zenhei, m_sans, m_sansBold, m_thai, m_thaiAlt;
};

} // namespace idcardgen
