// Specimen motor-vehicle documents drawn in grey on their published designs: the driving licence's laminated page
// (main type 5) and its second page (28), the vehicle licence's main page (6) and its second page (30). The pages
// are 88 by 60 millimetres; each prints its title across the top, its labels in a column at the left with the
// values right of them, and the issuing office's red seal (drawn as the grey a red ring gives). Values are drawn
// from the project's lists: names from the name frequency lists, addresses from "ProvName.txt", brands and model
// series from "BrandModel.txt", vehicle types from "VehicleType.txt"; plates from the province abbreviations and
// the plate alphabet, VINs with their check digit and model-year letter, identity numbers with their check
// character. Each page is drawn with a Variation as the identity card is: print shifts, faces and paper.
#pragma once

#include "IdCardGen.h"

#include <random>
#include <string>
#include <vector>

namespace idcardgen {

// The drawn licence page in pixels: 88 by 60 millimetres at the identity card's scale.
constexpr int kLicenceWidth = 1280;
constexpr int kLicenceHeight = 873;

// What a driving licence shows: the laminated page and its second page.
struct DrivingLicenceText
{
    std::wstring number, name, sex, nationality, address; // 证号 is the holder's identity number
    std::wstring birth, firstIssue, vehicleClass;         // dates as printed, "1985-03-12"
    std::wstring validFrom, validTo;                      // 有效期限 "2015-03-12至2021-03-12"
    std::wstring fileNumber;                              // 档案编号 of the second page, 12 digits
};

// What a vehicle licence shows: the main page and its second page.
struct VehicleLicenceText
{
    std::wstring plate, vehicleType, owner, address, use, brandModel, vin, engine;
    std::wstring registered, issued; // "2016-04-21"
    std::wstring fileNumber, passengers, totalMass, curbMass, dimensions;
    std::wstring inspection; // the stamp "检验有效期至2022年04月"
};

// Check digit (position 8) of a 17-character VIN whose other characters are set: '0'-'9' or 'X'.
wchar_t VinCheckDigit(const std::wstring& vin);

// Model-year letter (position 9) of a VIN for a year from 2001 to 2030.
wchar_t VinYearLetter(int year);

class LicenceRenderer
{
public:
    // Loads the faces and the lists of the engine directory (with a trailing '/').
    explicit LicenceRenderer(const std::string& engineDir);
    bool ok() const { return m_font.ok() && !m_places.empty() && !m_brands.empty() && !m_types.empty(); }

    DrivingLicenceText DrawDriving(std::mt19937& rng) const;
    VehicleLicenceText DrawVehicle(std::mt19937& rng) const;

    // The pages drawn with a variation whose draws come from rng.
    dictgen::GreyImage DrivingPage(const DrivingLicenceText& t, const Variation& v, std::mt19937& rng);
    dictgen::GreyImage DrivingSecondPage(const DrivingLicenceText& t, const Variation& v, std::mt19937& rng);
    dictgen::GreyImage VehiclePage(const VehicleLicenceText& t, const Variation& v, std::mt19937& rng);
    dictgen::GreyImage VehicleSecondPage(const VehicleLicenceText& t, const Variation& v, std::mt19937& rng);

private:
    using Item = PageItem;
    // Where the seal and the holder's photo go (pixels; radius 0 or an empty box: none).
    struct Marks
    {
        double sealX = 0, sealY = 0, sealRadius = 0;
        int photoLeft = 0, photoTop = 0, photoRight = 0, photoBottom = 0;
    };
    dictgen::GreyImage Draw(const std::vector<Item>& items, const Marks& marks, const Variation& v, std::mt19937& rng);
    std::wstring Name(std::mt19937& rng) const;
    std::wstring Address(std::mt19937& rng, std::wstring* province) const;

    struct Place
    {
        std::wstring province, city, county;
    };
    dictgen::GlyphRenderer m_font;
    dictgen::GlyphRenderer m_ming;
    dictgen::GlyphRenderer m_zenhei;
    std::vector<Place> m_places;
    std::vector<std::wstring> m_brands; // lines of BrandModel.txt
    std::vector<std::wstring> m_types;  // lines of VehicleType.txt but the fallback
};

} // namespace idcardgen
