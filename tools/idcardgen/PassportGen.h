// Specimen data pages of the passport of the People's Republic of China (125 by 88 millimetres): the bilingual
// title, the portrait, the labels "类型/Type", "国家码/Code of Issuing State", "护照号/Passport No.", "姓名/Name",
// "性别/Sex", "国籍/Nationality", "出生日期/Date of birth", "出生地点/Place of birth", "签发日期/Date of issue",
// "签发地点/Place of issue", "有效期至/Date of expiry", "签发机关/Authority" with their values, and the
// machine-readable zone of two lines of 44 in OCR-B with its check digits. Names and their pinyin come from a table of
// common characters, places from the engine's "IssueAndBirth.txt", dates are consistent (a passport runs ten years,
// five for a holder under sixteen, and ends the day before its issue's anniversary). A varied drawing moves the print
// and every label and value by a millimetre or two and draws the Chinese texts in other faces on a patterned paper.
#pragma once

#include "IdCardGen.h"

#include <random>
#include <string>
#include <vector>

namespace idcardgen {

// The drawn page: 125 by 88 millimetres at the card's pixels per millimetre scale of 1280 pixels across.
constexpr int kPassportWidth = 1280;
constexpr int kPassportHeight = 901;
constexpr double kPassportPixelsPerMm = kPassportWidth / 125.0;

// What a data page shows. Dates are printed "05 JAN 1990"; `birthDate`, `issueDate` and `expiryDate` keep them as
// "1990-01-05".
struct PassportText
{
    std::wstring nameChinese, surname, given; // 张伟, ZHANG, WEI
    std::wstring sex;                         // 男 or 女
    std::wstring number;                      // E12345678
    std::wstring birthPlace, birthPlaceRoman; // 北京, BEIJING
    std::wstring issuePlace, issuePlaceRoman;
    std::wstring birthDate, issueDate, expiryDate;
    std::wstring authority; // 国家移民管理局 or 中华人民共和国出入境管理局
    std::vector<std::string> zone;
};

// Printed form "05 JAN 1990" of a date "1990-01-05".
std::wstring PrintedDate(const std::wstring& date);

class PassportRenderer
{
public:
    // Loads the faces and the places of the engine directory's "IssueAndBirth.txt" (the directory with a trailing
    // '/').
    explicit PassportRenderer(const std::string& engineDir);
    bool ok() const;

    PassportText Draw(std::mt19937& rng) const;
    // The page drawn by the design, and drawn with a variation whose draws come from rng.
    dictgen::GreyImage Page(const PassportText& text);
    dictgen::GreyImage Page(const PassportText& text, const Variation& v, std::mt19937& rng);

private:
    struct Item
    {
        std::u32string text;
        double x, y, cap; // millimetres: the ink's top-left, the cap height
        bool chinese;     // drawn in the Chinese face of the variation
        bool label;
    };
    std::vector<Item> Items(const PassportText& t) const;
    dictgen::GreyImage DrawPage(const PassportText& t, const Variation& v, std::mt19937* rng);

    struct Place
    {
        std::wstring chinese, roman;
    };
    dictgen::GlyphRenderer m_hei;
    dictgen::GlyphRenderer m_ming;
    dictgen::GlyphRenderer m_zenhei;
    dictgen::GlyphRenderer m_latin;
    dictgen::GlyphRenderer m_ocrb;
    std::vector<Place> m_places;
};

} // namespace idcardgen
