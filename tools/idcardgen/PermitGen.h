// Specimen permits of Hong Kong, Macau and Taiwan residents, drawn in grey on the identity card's 1280 x 808 page:
// - the residence permit (main id 31 front, 31002 back), laid out as the resident identity card: 姓名, 性别, 出生,
//   住址 and 公民身份号码 on the front, whose 18-character number begins 810000, 820000 or 830000 and ends in its
//   ISO 7064 MOD 11-2 check character; the title, 签发机关, 有效期限, 通行证号码 and 签发次数 on the back;
// - the mainland travel permit of Hong Kong and Macau residents (14): title, Chinese and Latin name, birth date,
//   sex, validity, authority, issue count (换证次数) and the number H or M with eight digits;
// - the mainland travel permit of Taiwan residents (25): the same with the place of issue and an 8-digit number.
// Names, sexes, birth dates, mainland addresses and local authorities come from the identity card's drawing (the
// name lists, ProvName.txt, SidIssueAuthority.txt); the travel permits' names, printed with their romanisation,
// from a table of common surnames and given-name characters. Each page is drawn with a Variation, as the identity
// card's is.
#pragma once

#include "IdCardGen.h"

#include <random>
#include <string>
#include <vector>

namespace idcardgen {

// Where the holder lives: the region the numbers and titles tell.
enum class PermitRegion {
    HongKong,
    Macau,
    Taiwan,
};

// What a permit shows. Dates keep their printed forms: the residence permit's birth "1990年1月5日" and validity
// "2019.03.02-2024.03.02"; the travel permits' "1990.01.05" and "2019.03.02-2029.03.02".
struct PermitText
{
    PermitRegion region = PermitRegion::HongKong;
    std::wstring name, latinName, sex, birth, address, number; // residence permit front (number: 18 characters)
    std::wstring authority, validity, passNumber, issueCount;  // residence permit back
    std::wstring travelName, travelBirth, travelValidity, travelAuthority, travelCount, travelNumber; // 14 and 25
    std::wstring issuePlace;                                                                          // 25
};

// A page's print apart, for a colour photograph: the paper with its pattern and the portrait, and the ink of the
// labels and titles and of the holder's values, each on white.
struct PermitLayers
{
    dictgen::GreyImage paper, labels, values;
};

class PermitRenderer
{
public:
    // Loads the faces and the identity card's lists from the engine directory (with a trailing '/').
    explicit PermitRenderer(const std::string& engineDir);
    bool ok() const;

    // The texts of one permit holder of the region.
    PermitText Draw(PermitRegion region, std::mt19937& rng);

    // The pages, drawn with a variation whose draws come from rng (Variation{} draws the design); `layers`, when
    // given, receives the same print apart. The grey page and the draws from rng are the same either way.
    dictgen::GreyImage ResidenceFront(const PermitText& t, const Variation& v, std::mt19937& rng,
                                      PermitLayers* layers = nullptr);
    dictgen::GreyImage ResidenceBack(const PermitText& t, const Variation& v, std::mt19937& rng,
                                     PermitLayers* layers = nullptr);
    dictgen::GreyImage HongKongMacauPermit(const PermitText& t, const Variation& v, std::mt19937& rng,
                                           PermitLayers* layers = nullptr);
    dictgen::GreyImage TaiwanPermit(const PermitText& t, const Variation& v, std::mt19937& rng,
                                    PermitLayers* layers = nullptr);

private:
    using Item = PageItem;
    dictgen::GreyImage Page(const std::vector<Item>& items, const Variation& v, std::mt19937& rng, bool portrait,
                            PermitLayers* layers);

    CardRenderer m_card;
    dictgen::GlyphRenderer m_font;
    dictgen::GlyphRenderer m_ming;
    dictgen::GlyphRenderer m_zenhei;
};

// The 18-character residence-permit number of a holder: the region's code 810000, 820000 or 830000, the birth
// date as YYYYMMDD, a sequence whose last digit is odd for men, and the check character.
std::wstring PermitNumber(PermitRegion region, int year, int month, int day, bool male, std::mt19937& rng);

} // namespace idcardgen
